/*
 * Decides from a folder's name alone whether it is a Mac package: the extension without its dot,
 * lowered, is looked up in a fixed set.
 */
#include "platform/package_folder.h"

#include "platform/byte_text.h"

#include <QString>

#include <set>

namespace PackageFolder {

bool is(const std::filesystem::path &folder) {
    static const std::set<QString> extensions{
        "app",           "appex",        "bundle",        "framework",   "kext",       "plugin",      "xpc",
        "pkg",           "mpkg",         "xcodeproj",     "xcworkspace", "playground", "xcarchive",   "xcassets",
        "rtfd",          "pages",        "numbers",       "key",         "logicx",     "band",        "fcpbundle",
        "photoslibrary", "musiclibrary", "imovielibrary", "tvlibrary",   "scriptd",    "sparsebundle"};
    // Example: Notes.RTFD gives .RTFD, then RTFD, then rtfd, a member; a name without an extension
    // gives empty and is refused.
    const QString extension = ByteText::fromPath(folder.extension()).mid(1).toLower();
    return !extension.isEmpty() && extensions.count(extension) > 0;
}

} // namespace PackageFolder
