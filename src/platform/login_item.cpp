/*
 * Keeps the XDG autostart entry beside the settings folder. enable builds the Exec= value with
 * execValue, writes the whole entry atomically through QSaveFile, and returns a reason on failure;
 * disable deletes the file; isEnabled reads it back, looking only at Hidden= inside the [Desktop
 * Entry] group.
 */
#include "platform/login_item.h"

#include "platform/byte_text.h"
#include "platform/defaults.h"

#include <QFile>
#include <QSaveFile>

namespace LoginItem {
namespace {

// The characters the desktop-entry spec calls reserved: any one of them in the path means the
// argument must be quoted.
const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()");

QString entryText(const QString &exec) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Foldwright\n"
                          "Exec=") +
           exec +
           QStringLiteral("\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n");
}

} // namespace

std::filesystem::path file() {
    // The settings file sits in <config>/foldwright/; autostart entries in <config>/autostart/.
    return Defaults::file().parent_path().parent_path() / "autostart" / "foldwright.desktop";
}

std::optional<QString> execValue(const QString &program) {
    if (!program.startsWith(u'/')) return std::nullopt;
    bool needsQuotes = false;
    QString arg;
    for (const QChar c : program) {
        if (c.category() == QChar::Other_Control) return std::nullopt;
        if (reserved.contains(c)) needsQuotes = true;
        // All four are reserved too, so an escape is only ever added when the value ends up
        // quoted.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') arg += u'\\';
        if (c == u'%') arg += u'%'; // "%%" is a percent sign, not a field code
        arg += c;
    }
    // Without reserved characters there is nothing to escape; with them, the backslashes of
    // the quoting rule are escaped once more by the rule for string values, which comes first.
    if (!needsQuotes) return arg;
    QString quoted = u'"' + arg + u'"';
    // Example: /a b\c gives arg /a b\\c, quoted "/a b\\c", and written "/a b\\\\c"; unescaping the
    // string value yields the quoting rule's \\, and unquoting then yields \.
    return quoted.replace(u'\\', QStringLiteral("\\\\"));
}

std::optional<QString> enable(const std::optional<QString> &program) {
    if (!program) return QStringLiteral("The app's location is not known.");
    const auto exec = execValue(*program);
    if (!exec) return QStringLiteral("The app's location can't be written into a start-up entry.");
    const auto target = file();
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return QString::fromStdString(ec.message());
    QSaveFile out(ByteText::fromPath(target));
    if (!out.open(QIODevice::WriteOnly)) return out.errorString();
    out.write(entryText(*exec).toUtf8());
    if (!out.commit()) return out.errorString();
    return std::nullopt;
}

std::optional<QString> disable() {
    std::error_code ec;
    // std::filesystem::remove sets no error when the file is absent, so a missing entry returns
    // none.
    std::filesystem::remove(file(), ec);
    if (ec) return QString::fromStdString(ec.message());
    return std::nullopt;
}

bool isEnabled() {
    QFile in(ByteText::fromPath(file()));
    if (!in.open(QIODevice::ReadOnly)) return false;
    bool inEntry = false;
    for (const QString &raw : QString::fromUtf8(in.readAll()).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            // A later group header ends the entry's group, so a Hidden=true there is not counted.
            inEntry = line == u"[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0 && line.left(equals).trimmed() == u"Hidden" && line.mid(equals + 1).trimmed() == u"true")
            return false;
    }
    // An entry that opens but never says Hidden=true counts as on, even when it is empty.
    return true;
}

} // namespace LoginItem
