#pragma once

#include <QString>

/// Why an update could not be prepared: one complete sentence for the person, shown by the footer
/// and printed by --update-now.
struct UpdateError {
    explicit UpdateError(QString text) : message(std::move(text)) {}

    QString message;

    bool operator==(const UpdateError &) const = default;
};
