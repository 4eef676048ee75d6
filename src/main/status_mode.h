#pragma once

// `--status`: a refresh, then the report of every project on standard output.

#include <QCoroTask>
#include <QString>

class Application;
class Store;

namespace StatusMode {

/// Refreshes the application's store (fetching from GitHub unless `fetch` is false), scans the projects folder,
/// lists its loose folders and answers the text to print: the report, a line break, the loose
/// folders' lines.
QCoro::Task<QString> produce(Application &app, bool fetch);

/// One line per loose folder: "NOT ON GITHUB  name  size  → repository" ("?" while the size is
/// not known, "  (too big)" before the arrow when it is over the backup limit).
QString looseLines(const Store &store);

/// The whole mode: a main loop, `produce` with the shared application, the text on standard output.
/// Answers the exit code, always 0: sign-in, owner, git and GitHub troubles show in the text.
int run(int argc, char **argv, bool fetch);

} // namespace StatusMode
