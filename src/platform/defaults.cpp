#include "platform/defaults.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unistd.h>

namespace Defaults {
namespace {

using nlohmann::json;

std::mutex &lock() {
    static std::mutex m;
    return m;
}

json load() {
    std::ifstream in(file(), std::ios::binary);
    if (!in) return json::object();
    std::stringstream text;
    text << in.rdbuf();
    json parsed = json::parse(text.str(), nullptr, false);
    return parsed.is_object() ? parsed : json::object();
}

/// Writes next to the file, then renames over it: a reader never sees half a file.
void store(const json &all) {
    const auto target = file();
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    const auto temp = target.parent_path() / (".defaults.json." + std::to_string(::getpid()) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << all.dump(2) << "\n";
        out.flush();
        if (!out) {
            std::filesystem::remove(temp, ec);
            return;
        }
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) std::filesystem::remove(temp, ec);
}

std::optional<json> value(const QString &key) {
    std::lock_guard guard(lock());
    const json all = load();
    auto it = all.find(key.toStdString());
    if (it == all.end()) return std::nullopt;
    return *it;
}

void change(const QString &key, const std::optional<json> &newValue) {
    std::lock_guard guard(lock());
    json all = load();
    if (newValue)
        all[key.toStdString()] = *newValue;
    else
        all.erase(key.toStdString());
    store(all);
}

} // namespace

std::filesystem::path file() {
    const char *config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    if (config && *config == '/')
        base = config;
    else {
        const char *home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : "") / ".config";
    }
    return base / "foldwright" / "defaults.json";
}

std::optional<QString> string(const QString &key) {
    auto v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

std::optional<bool> boolean(const QString &key) {
    auto v = value(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<double> number(const QString &key) {
    auto v = value(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<QStringList> stringList(const QString &key) {
    auto v = value(key);
    if (!v || !v->is_array()) return std::nullopt;
    QStringList list;
    for (const json &item : *v) {
        if (!item.is_string()) return std::nullopt;
        list << QString::fromStdString(item.get<std::string>());
    }
    return list;
}

void set(const QString &key, const QString &v) { change(key, json(v.toStdString())); }
void set(const QString &key, const char *v) { change(key, json(std::string(v))); }
void set(const QString &key, bool v) { change(key, json(v)); }
void set(const QString &key, double v) { change(key, json(v)); }
void set(const QString &key, const QStringList &v) {
    json array = json::array();
    for (const QString &s : v)
        array.push_back(s.toStdString());
    change(key, array);
}
void remove(const QString &key) { change(key, std::nullopt); }

} // namespace Defaults
