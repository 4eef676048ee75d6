/*
 * Decodes the release feed's JSON into a `Release` and picks this computer's archive and its
 * signature from among the assets. `decodeRelease` parses without exceptions and requires string
 * values for the tag and the page, plus an array of assets. It fails as a whole when any asset
 * lacks a string name or download address. `dmgURL` and `signatureURL` both locate the archive
 * through `archiveAsset`, so they always agree on which asset it is, and they parse addresses
 * strictly only when asked.
 */
#include "update/release.h"

#include "tools/plain_text.h"

#include <QSysInfo>

#include <nlohmann/json.hpp>

namespace GitHub {
namespace {

using nlohmann::json;

// A missing key and a value of any other JSON type, numbers included, both give none.
std::optional<QString> text(const json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<Release::Asset> decodeAsset(const json &object) {
    if (!object.is_object()) return std::nullopt;
    const auto name = text(object, "name");
    const auto address = text(object, "browser_download_url");
    if (!name || !address) return std::nullopt;
    // Only the name is made printable; the address is kept as given and checked when it is parsed.
    return Release::Asset{PlainText::printable(*name), *address};
}

std::optional<QUrl> parsed(const QString &text) {
    // StrictMode makes a malformed address invalid instead of repairing it.
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid()) return std::nullopt;
    return address;
}

/// The first asset whose name ends with the archive suffix.
const Release::Asset *archiveAsset(const std::vector<Release::Asset> &assets) {
    const QString suffix = archiveSuffix();
    for (const Release::Asset &asset : assets)
        if (asset.name.endsWith(suffix, Qt::CaseSensitive)) return &asset;
    return nullptr;
}

} // namespace

QString archiveSuffix() {
#if defined(__x86_64__)
    // Fixed at compile time, so an x86-64 build matches names such as
    // "app-1.4.0-linux-x86_64.tar.gz".
    return QStringLiteral("-linux-x86_64.tar.gz");
#elif defined(__aarch64__)
    return QStringLiteral("-linux-aarch64.tar.gz");
#else
    // Other processors use Qt's name for the build architecture.
    return QStringLiteral("-linux-") + QSysInfo::buildCpuArchitecture() + QStringLiteral(".tar.gz");
#endif
}

std::optional<QUrl> Release::dmgURL() const {
    const Asset *archive = archiveAsset(assets);
    if (!archive) return std::nullopt;
    return parsed(archive->browser_download_url);
}

std::optional<QUrl> Release::signatureURL() const {
    const Asset *archive = archiveAsset(assets);
    if (!archive) return std::nullopt;
    // For an archive named "a-linux-x86_64.tar.gz", the signature asset must be named exactly
    // "a-linux-x86_64.tar.gz.minisig".
    const QString name = archive->name + QStringLiteral(".minisig");
    for (const Asset &asset : assets)
        if (asset.name == name) return parsed(asset.browser_download_url);
    return std::nullopt;
}

std::optional<Release> decodeRelease(const QByteArray &bytes) {
    // With no callback and exceptions off, malformed JSON yields a discarded value. That value is
    // not an object, so the next check rejects it.
    const json object = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!object.is_object()) return std::nullopt;
    const auto tag = text(object, "tag_name");
    const auto page = text(object, "html_url");
    const auto assets = object.find("assets");
    if (!tag || !page || assets == object.end() || !assets->is_array()) return std::nullopt;
    // The tag and the names are shown and printed: nothing in them may steer a terminal.
    Release release{PlainText::printable(*tag), *page, {}};
    release.assets.reserve(assets->size());
    for (const json &entry : *assets) {
        auto asset = decodeAsset(entry);
        // One bad asset discards the whole release, not just that asset.
        if (!asset) return std::nullopt;
        release.assets.push_back(std::move(*asset));
    }
    return release;
}

} // namespace GitHub
