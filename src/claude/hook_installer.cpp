#include "claude/hook_installer.h"

#include "claude/claude_config.h"
#include "platform/install_location.h"
#include "platform/safe_files.h"
#include "platform/user_folders.h"
#include "tools/shell_quote.h"

#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace HookInstaller {
namespace {

// Keys stay in the order they were read, so the person's file keeps its order when rewritten.
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

const std::string hookOption = "--autosave-hook";

struct SettingsBytes {
    enum class Kind { Missing, Read, Unreadable };
    Kind kind = Kind::Unreadable;
    std::string bytes;

    bool operator==(const SettingsBytes &) const = default;
};

/// The file's bytes. Missing only when nothing at all is at the path: a link that leads nowhere,
/// a folder or a device is unreadable, so it is never replaced.
SettingsBytes readSettings(const fs::path &path) {
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0)
        return {errno == ENOENT ? SettingsBytes::Kind::Missing : SettingsBytes::Kind::Unreadable, {}};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return {};
    SettingsBytes result;
    struct stat file {};
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
        char chunk[8192];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            if (got == 0) {
                result.kind = SettingsBytes::Kind::Read;
                break;
            }
            result.bytes.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (result.kind != SettingsBytes::Kind::Read) result.bytes.clear();
    return result;
}

/// True when the person has taken the write permission from the file (through its links), or we
/// may not write it.
bool readOnly(const fs::path &path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return false;
    return (file.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0;
}

/// Replaces the file at `path` (through its links, which stay) with `bytes`, or creates it
/// when `existed` is false, never over a file that appeared meanwhile.
bool writeAtomically(const fs::path &path, const std::string &bytes, bool existed) {
    fs::path target = path;
    mode_t mode = 0600;
    if (existed) {
        std::error_code ec;
        target = fs::canonical(path, ec);
        struct stat file {};
        if (ec || ::stat(target.c_str(), &file) != 0) return false;
        mode = file.st_mode & 07777;
    }
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".foldwright-XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, mode) == 0 && SafeFiles::writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    bool moved = false;
    if (written && closed) {
        moved = existed ? ::rename(temp.c_str(), target.c_str()) == 0
                        : ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
    }
    if (!moved) ::unlink(temp.c_str());
    return moved;
}

bool isListOfObjects(const json &value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const json &v) { return v.is_object(); });
}

bool isOurs(const json &hook) {
    const auto command = hook.find("command");
    return command != hook.end() && command->is_string() &&
           command->get_ref<const std::string &>().find(hookOption) != std::string::npos;
}

bool runs(const json &hook, const std::string &hookCommand) {
    const auto command = hook.find("command");
    return command != hook.end() && command->is_string() && command->get_ref<const std::string &>() == hookCommand;
}

/// The Stop list without our hooks, except the first that runs `keep` (when given), which stays
/// where it is; entries left with no hook are dropped. `kept` says whether one stayed.
json stopWithoutOurs(const json &stop, const std::optional<std::string> &keep, bool &kept) {
    kept = false;
    json list = json::array();
    for (const json &entry : stop) {
        const auto hooks = entry.find("hooks");
        json remaining = json::array();
        if (hooks != entry.end() && isListOfObjects(*hooks))
            for (const json &hook : *hooks) {
                if (!isOurs(hook)) {
                    remaining.push_back(hook);
                } else if (keep && !kept && runs(hook, *keep)) {
                    remaining.push_back(hook);
                    kept = true;
                }
            }
        if (remaining.empty()) continue;
        json changed = entry;
        changed["hooks"] = std::move(remaining);
        list.push_back(std::move(changed));
    }
    return list;
}

void change(json &settings, bool enabled, const std::string &hookCommand) {
    const auto oldHooks = settings.find("hooks");
    json hooks = oldHooks != settings.end() && oldHooks->is_object() ? *oldHooks : json::object();
    const auto oldStop = hooks.find("Stop");
    bool kept = false;
    json stop = stopWithoutOurs(oldStop != hooks.end() && isListOfObjects(*oldStop) ? *oldStop : json::array(),
                                enabled ? std::optional<std::string>(hookCommand) : std::nullopt, kept);
    if (enabled && !kept) {
        // In the order earlier versions wrote it, so that computers sharing the file write the
        // same bytes.
        json hook = {{"command", hookCommand}, {"timeout", 5}, {"type", "command"}};
        stop.push_back({{"hooks", json::array({std::move(hook)})}});
    }
    if (stop.empty())
        hooks.erase("Stop");
    else
        hooks["Stop"] = std::move(stop);
    if (hooks.empty())
        settings.erase("hooks");
    else
        settings["hooks"] = std::move(hooks);
}

} // namespace

fs::path settingsFile() { return ClaudeConfig::shared().claudeDir() / "settings.json"; }

QString command() {
    const QString tail = QString::fromLatin1(InstallLocation::appTail);
    const QString personal = ShellQuote::doubleQuoted(QString::fromLatin1(InstallLocation::personalPlace) + tail);
    const QString shared = ShellQuote::doubleQuoted(QString::fromLatin1(InstallLocation::sharedPlace) + tail);
    // "$HOME" stays outside the quoting helper: the shell that runs the hook expands it.
    return QStringLiteral("for app in \"$HOME\"") + personal + u' ' + shared +
           QStringLiteral("; do if [ -x \"$app\" ]; then \"$app\" --autosave-hook; exit 0; fi; done; exit 0");
}

void set(bool enabled) {
    const ClaudeConfig claude = ClaudeConfig::shared();
    std::error_code ec;
    if (!fs::is_directory(claude.claudeDir(), ec)) return;
    if (!InstallLocation::isInstalled()) return;
    follow(claude, enabled, command());
}

Result follow(const ClaudeConfig &claude, bool enabled, const QString &hookCommand) {
    // Taking it out would stop auto-save on the computers that have it on, and their apps would
    // put it back: the file would flip at every start.
    if (!enabled && claude.sharesSettings()) return Result::Shared;
    return update(claude.claudeDir() / "settings.json", enabled, hookCommand);
}

Result update(const fs::path &settings, bool enabled, const QString &hookCommand) {
    const SettingsBytes before = readSettings(settings);
    if (before.kind == SettingsBytes::Kind::Unreadable) return Result::LeftAlone;
    json original = json::object();
    if (before.kind == SettingsBytes::Kind::Read) {
        original = json::parse(before.bytes, nullptr, false);
        if (!original.is_object()) return Result::LeftAlone;
    }
    json object = original;
    change(object, enabled, hookCommand.toStdString());
    // The same settings in another layout (Claude Code's own, say) are not written again.
    if (before.kind == SettingsBytes::Kind::Read && object == original) return Result::Unchanged;

    std::string bytes;
    try {
        bytes = object.dump(2) + "\n";
    } catch (const json::exception &) {
        return Result::Failed;
    }
    // Written only over what was read: unchanged bytes, or a file that changed meanwhile, stay.
    const SettingsBytes now = readSettings(settings);
    if (now != before) return Result::LeftAlone;
    if (now.kind == SettingsBytes::Kind::Read && now.bytes == bytes) return Result::Unchanged;
    if (before.kind == SettingsBytes::Kind::Read && readOnly(settings)) {
        qWarning("Foldwright: %s is read-only, so the auto-save hook in it was left as it is.", settings.c_str());
        return Result::ReadOnly;
    }
    return writeAtomically(settings, bytes, before.kind == SettingsBytes::Kind::Read) ? Result::Written
                                                                                      : Result::Failed;
}

} // namespace HookInstaller
