#pragma once

// Test keys and signatures made with the minisign tool, in the test's temp folder.

#include "kit/git_fixture.h"
#include "kit/temp_home.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace kit {

struct MinisignKey {
    std::filesystem::path publicFile;
    std::filesystem::path secretFile;
    /// The public key's base64 line, as Info.ini holds it.
    QString base64;
    /// The key id as the tool prints it.
    QString id;

    /// A fresh unencrypted key pair in `folder`.
    static MinisignKey make(const std::filesystem::path &folder) {
        std::filesystem::create_directories(folder);
        MinisignKey key{folder / "key.pub", folder / "key.sec", {}, {}};
        const ShellResult made = runNow(QStringLiteral("/usr/bin/minisign"),
                                        {"-G", "-W", "-p", QString::fromStdString(key.publicFile.string()), "-s",
                                         QString::fromStdString(key.secretFile.string())});
        EXPECT_TRUE(made.ok()) << made.err.toStdString();
        const QStringList lines = QString::fromStdString(readFile(key.publicFile)).split(u'\n');
        key.base64 = lines.value(1).trimmed();
        key.id = lines.value(0).section(u' ', -1).trimmed();
        return key;
    }

    /// Signs `file` into `signature` (prehashed, minisign's default) with `trustedComment`.
    void sign(const std::filesystem::path &file, const std::filesystem::path &signature,
              const QString &trustedComment) const {
        const ShellResult signedFile = runNow(QStringLiteral("/usr/bin/minisign"),
                                              {"-S", "-s", QString::fromStdString(secretFile.string()), "-m",
                                               QString::fromStdString(file.string()), "-x",
                                               QString::fromStdString(signature.string()), "-t", trustedComment});
        EXPECT_TRUE(signedFile.ok()) << signedFile.err.toStdString();
    }
};

/// The signature file with its trusted comment line replaced, leaving the global signature as it was.
inline void replaceTrustedComment(const std::filesystem::path &signature, const std::string &comment) {
    QStringList lines = QString::fromStdString(readFile(signature)).split(u'\n');
    lines[2] = QString::fromStdString("trusted comment: " + comment);
    writeFile(signature, lines.join(u'\n').toStdString());
}

} // namespace kit
