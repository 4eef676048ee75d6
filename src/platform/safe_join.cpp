#include "platform/safe_join.h"

#include "platform/byte_text.h"

#include <QStringList>

namespace fs = std::filesystem;

namespace {

/// One path part: not empty, "." or "..", and no NUL; without `controlAllowed`, no control
/// character at all.
bool isPlainPart(const QString &part, bool controlAllowed = false) {
    if (part.isEmpty() || part == u"." || part == u".." || part.contains(QChar(u'\0'))) return false;
    if (controlAllowed) return true;
    for (const QChar c : part)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

/// True when `inner` lies below `outer`, both without "." or ".." parts.
bool isStrictlyInside(const fs::path &inner, const fs::path &outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue; // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    for (; i != inner.end(); ++i)
        if (!i->empty()) return true;
    return false;
}

/// `root` joined with `parts`, none unless the result, with every link on the way resolved, lies
/// strictly inside `root`.
std::optional<fs::path> joinInside(const fs::path &root, const QStringList &parts) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec || base.empty()) return std::nullopt;

    // Follow the path part by part: a link met on the way is resolved before the next part, and
    // once a part does not exist nothing below it can be a link.
    fs::path resolved = base;
    bool existing = true;
    for (const QString &part : parts) {
        resolved /= ByteText::toPath(part);
        if (!existing) continue;
        const fs::file_status status = fs::symlink_status(resolved, ec);
        if (status.type() == fs::file_type::not_found) {
            existing = false;
            continue;
        }
        if (ec) return std::nullopt;
        if (fs::is_symlink(status)) {
            resolved = fs::canonical(resolved, ec);
            if (ec) return std::nullopt;
        }
    }
    if (!isStrictlyInside(resolved, base)) return std::nullopt;
    fs::path joined = root;
    for (const QString &part : parts)
        joined /= ByteText::toPath(part);
    return joined;
}

} // namespace

std::optional<fs::path> safeJoin(const fs::path &root, const QString &relative) {
    const QStringList parts = relative.split(u'/');
    // A hidden part could lead into a repository's own ".git" folder, where a file put there
    // (a hook) would be run by git; the scan never records a hidden folder, so no real project
    // is lost.
    for (const QString &part : parts)
        if (!isPlainPart(part) || part.startsWith(u'.')) return std::nullopt;
    return joinInside(root, parts);
}

std::optional<fs::path> safeJoinFound(const fs::path &root, const QString &relative) {
    const QStringList parts = relative.split(u'/');
    for (const QString &part : parts)
        if (!isPlainPart(part, true)) return std::nullopt;
    return joinInside(root, parts);
}

std::optional<fs::path> safeChild(const fs::path &root, const QString &name) {
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(u'\0')))
        return std::nullopt;
    return joinInside(root, QStringList{name});
}
