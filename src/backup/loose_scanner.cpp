#include "backup/loose_scanner.h"

#include "backup/backup_marker.h"
#include "platform/byte_text.h"
#include "platform/finder_order.h"
#include "platform/package_folder.h"
#include "platform/safe_files.h"
#include "tools/git.h"
#include "tools/shell.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace fs = std::filesystem;

namespace LooseScanner {
namespace {

constexpr double sizeTimeout = 300;
const QString duTool = QStringLiteral("/usr/bin/du");

bool isHidden(const fs::path &path) { return path.filename().string().starts_with('.'); }

/// True at the first visible plain file anywhere below `folder`. Hidden folders are not
/// entered, links are not followed, and what cannot be read is passed over.
bool hasAnyFile(const fs::path &folder) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (isHidden(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (!statusError && fs::is_regular_file(status)) return true;
    }
    return false;
}

} // namespace

std::vector<LooseFolder> find(const fs::path &folder, const std::set<QString> &covered,
                              const std::set<QString> &hidden) {
    std::vector<fs::path> children;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!isHidden(it->path())) children.push_back(it->path());
    if (ec) return {};

    std::vector<LooseFolder> found;
    for (const fs::path &child : children) {
        const QString name = ByteText::fromPath(child.filename());
        if (name.startsWith(u'_') || covered.count(name) || hidden.count(name)) continue;
        std::error_code statusError;
        const fs::file_status status = fs::symlink_status(child, statusError);
        if (statusError) continue;
        if (!fs::is_directory(status) || PackageFolder::is(child)) continue;
        // A ".git" file (a linked copy of another repository, or a submodule) or a link: the
        // history lives elsewhere, so the folder is a working copy of another project.
        if (SafeFiles::exists(child / ".git") && !SafeFiles::isFolder(child / ".git")) continue;
        const Git::ConfigFile git = Git::readConfig(child);
        // Git data that cannot be read belongs to a project, which the project list shows.
        if (git.unreadable) continue;
        const std::optional<QString> &config = git.text;
        // A backup that was ended after GitHub's tool added "origin" still needs its Back up.
        if (config && config->contains(QStringLiteral("[remote \"origin\"]")) && !BackupMarker::present(child))
            continue;
        if (!hasAnyFile(child)) continue;
        found.push_back(LooseFolder{name, config.has_value(), std::nullopt, LooseFolder::State::idle()});
    }
    // Sorted by position, then taken in that order: listing order stays for equal names.
    std::vector<std::size_t> order(found.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return FinderOrder::less(found[a].name, found[b].name); });
    std::vector<LooseFolder> sorted;
    sorted.reserve(found.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(found[i]));
    return sorted;
}

QCoro::Task<std::optional<std::int64_t>> sizeKB(fs::path folder) {
    QStringList args;
    args << QString("-sk") << QString("--") << ByteText::fromPath(folder);
    // A run that could not read every file still prints its total: the exit status is not read.
    const ShellResult measured =
        co_await Shell::run(duTool, args, std::nullopt, Shell::Environment(), std::nullopt, sizeTimeout);
    co_return sizeFromOutput(measured.out);
}

std::optional<std::int64_t> sizeFromOutput(const QString &out) {
    static const QRegularExpression separators(QStringLiteral("[\\t ]+"));
    static const QRegularExpression integer(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QStringList pieces = out.split(separators, Qt::SkipEmptyParts);
    if (pieces.isEmpty() || !integer.match(pieces.first()).hasMatch()) return std::nullopt;
    bool ok = false;
    const qlonglong value = pieces.first().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

} // namespace LooseScanner
