#pragma once

// StatusReport: the store as plain text, for `--status`. It only reads the store.

#include <QString>

class Store;

class StatusReport final {
public:
    explicit StatusReport(const Store &store) : store_(store) {}

    /// Who is signed in, whether GitHub answered, where projects live, one line per project and
    /// the badge's count.
    QString report() const;

private:
    const Store &store_;
};
