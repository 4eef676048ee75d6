#pragma once

// The app's settings: one JSON object in $XDG_CONFIG_HOME/foldwright/defaults.json (else
// ~/.config/foldwright/defaults.json). Every read sees the latest write, from any thread; a value
// of the wrong JSON type counts as absent; writes replace the file atomically.

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace Defaults {

std::filesystem::path file();

std::optional<QString> string(const QString &key);
std::optional<bool> boolean(const QString &key);
/// Any JSON number.
std::optional<double> number(const QString &key);
/// A JSON array of texts; an array holding anything else counts as absent.
std::optional<QStringList> stringList(const QString &key);

void set(const QString &key, const QString &value);
void set(const QString &key, const char *value);
void set(const QString &key, bool value);
void set(const QString &key, double value);
void set(const QString &key, const QStringList &value);
void remove(const QString &key);

} // namespace Defaults
