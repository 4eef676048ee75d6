/*
 * Turns a RepoState into the one-line form the status report prints. std::visit with an Overloaded
 * set picks one lambda per case: counts are written as decimal numbers, and the three cases that
 * carry a sentence (attention, working, failed) pass it through PlainText::quoted, so quotes or
 * line breaks in it stay inside one quoted item.
 */
#include "tools/repo_state.h"

#include "platform/overloaded.h"
#include "tools/plain_text.h"

namespace {

QString number(int n) { return QString::number(n); }

} // namespace

QString RepoState::plainText() const {
    using PlainText::quoted;
    return std::visit(
        Overloaded{
            [](const Behind &s) { return QStringLiteral("behind(%1)").arg(number(s.count)); },
            [](const Unsaved &s) {
                // Example: unsaved(3, 0) prints unsaved(files: 3, commits: 0); a zero count is
                // still written out.
                return QStringLiteral("unsaved(files: %1, commits: %2)").arg(number(s.files), number(s.commits));
            },
            [](const Both &s) {
                return QStringLiteral("both(behind: %1, files: %2, commits: %3)")
                    .arg(number(s.behind), number(s.files), number(s.commits));
            },
            [](const NoUpstream &s) { return QStringLiteral("noUpstream(files: %1)").arg(number(s.files)); },
            [](const Attention &s) { return QStringLiteral("attention(") + quoted(s.text) + u')'; },
            [](const Working &s) { return QStringLiteral("working(") + quoted(s.text) + u')'; },
            [](const Failed &s) { return QStringLiteral("failed(") + quoted(s.text) + u')'; },
            [](const Checking &) { return QStringLiteral("checking"); },
            [](const NotOnMac &) { return QStringLiteral("notOnMac"); },
            [](const UpToDate &) { return QStringLiteral("upToDate"); },
        },
        value);
}
