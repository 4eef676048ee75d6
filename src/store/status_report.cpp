#include "store/status_report.h"

#include "platform/byte_text.h"
#include "store/store.h"
#include "tools/plain_text.h"
#include "tools/tools.h"

#include <QStringList>

namespace {

/// The git card's title: the report must not look clean on a machine without git.
const QString gitNeeded = QStringLiteral("This computer needs git");

} // namespace

QString StatusReport::report() const {
    QStringList lines;
    lines << QStringLiteral("Signed in: ") + store_.fields().auth.plainText();
    // Names from outside (folders, repositories, branches, the notice that may quote them) never
    // break a line, reach the terminal as control characters or hide characters from the eye.
    using PlainText::escaped;
    if (store_.fields().ghProblem)
        lines << *store_.fields().ghProblem; // why nobody is signed in
    else if (store_.fields().notice)
        lines << escaped(*store_.fields().notice);
    else if (store_.fields().gitMissing)
        lines << (store_.fields().oldGit ? Tools::oldGitText(*store_.fields().oldGit) : gitNeeded);
    else
        lines << QStringLiteral("GitHub reachable");
    lines << QString();

    if (store_.fields().needsOwner) {
        QStringList choices;
        for (const GitHub::Account &account : store_.fields().accounts)
            choices << (account.isPersonal ? escaped(account.login) + QStringLiteral(" (own account)")
                                           : escaped(account.login));
        lines << QStringLiteral("Choose where projects live: ") + choices.join(QStringLiteral(", "));
    } else {
        lines << QStringLiteral("Projects live in: ") + escaped(store_.owner());
    }

    const auto row = [&lines](bool isLocal, const QString &path, const QString &repoName, const RepoState &state,
                              const std::optional<QString> &branch) {
        QString line = isLocal ? QStringLiteral("HERE ") : QStringLiteral("     ");
        line += u' ' + PlainText::column(path, 30) + u' ' + PlainText::column(repoName, 22) + u' ' + state.plainText();
        if (branch) line += QStringLiteral(" [") + escaped(*branch) + u']';
        lines << line;
    };
    if (const std::optional<ClaudeSettingsRow> &settings = store_.claudeSettings())
        row(true, ByteText::fromPath(settings->clone), settings->repoName, settings->state, settings->branch);
    for (const Project &p : store_.projects())
        row(p.isLocal, p.relativePath, p.repoName, p.state, p.branch);

    lines << QString() << QStringLiteral("Needs action: ") + QString::number(store_.needsCount());
    return lines.join(u'\n');
}
