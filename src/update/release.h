#pragma once

// The latest release as the release feed describes it; the names are the feed's JSON keys.
// Values are made only by decoding the feed:
//
//     std::optional<GitHub::Release> release = GitHub::decodeRelease(body);
//     if (release && GitHub::isNewer(release->tag_name, InstallLocation::version())) offer(*release);

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace GitHub {

struct Release {
    struct Asset {
        QString name;
        QString browser_download_url;
        bool operator==(const Asset &) const = default;
    };

    /// The version tag, such as "v1.4.0".
    QString tag_name;
    /// The release's web page.
    QString html_url;
    /// In the feed's order.
    std::vector<Asset> assets;

    /// The address of the release's installable archive for this computer: the first asset
    /// whose name ends with `archiveSuffix()` (case counts). None when there is no such asset or
    /// its address does not parse; later assets are not tried then.
    std::optional<QUrl> dmgURL() const;
    /// The address of that archive's minisign signature: the asset named as the archive followed
    /// by ".minisig". None when there is no archive, no such asset, or its address does not parse.
    std::optional<QUrl> signatureURL() const;

    bool operator==(const Release &) const = default;
};

/// How the name of the archive for this computer ends: "-linux-" + the processor + ".tar.gz".
QString archiveSuffix();

/// One release object. Every key is required and must be of its JSON type, also in each asset;
/// other keys are ignored. None when the document does not decode as a whole. Control characters
/// in the tag and the asset names are replaced (`PlainText::printable`).
std::optional<Release> decodeRelease(const QByteArray &json);

} // namespace GitHub
