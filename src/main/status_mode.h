#pragma once

// `--status`: a refresh, then the report of every project on standard output.

#include <QCoroTask>
#include <QString>

class Store;

namespace StatusMode {

/// Refreshes `store` (fetching from GitHub unless `fetch` is false), scans the projects folder,
/// lists its loose folders and answers the text to print: the report and a line break.
QCoro::Task<QString> produce(Store *store, bool fetch);

/// The whole mode: a main loop, `produce` with the shared store, the text on standard output.
/// Answers the exit code, always 0: sign-in, owner, git and GitHub troubles show in the text.
int run(int argc, char **argv, bool fetch);

} // namespace StatusMode
