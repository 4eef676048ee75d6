#pragma once

// GitHubSignIn: GitHub's device sign-in and the request for git, as the sign-in card and the
// git card ask for them. It drives the one sign-in runner and turns its reports into the store's
// fields `signingIn`, `signInCode`, `signInError` and `codeCopied`, always in a task of its own on
// the main thread. Every operation returns at once.

#include "platform/package_installer.h"
#include "tools/sign_in_runner.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>

class Store;

class GitHubSignIn final : public QObject {
    Q_OBJECT

public:
    GitHubSignIn(Store &store, GitInstaller &installer);

    /// Starts GitHub's device sign-in; does nothing while one runs. A GitHub CLI that is missing
    /// or too old is not run: the card says what is wrong instead.
    void beginSignIn();
    /// Puts the code on the clipboard and marks it copied for 2 seconds.
    void copySignInCode();
    /// Puts the code (if any) on the clipboard and opens GitHub's device page.
    void openDevicePage();
    /// Stops the sign-in; the stopped run reports nothing more.
    void cancelSignIn();
    /// Asks the desktop's software installer for git, without waiting for it; when no installer
    /// takes the request, `noGitInstaller` tells the card.
    void installGitTools();

signals:
    /// A sign-in succeeded: the projects must be read again, from GitHub too (`fetch`). Asked even
    /// while a refresh runs; whatever refreshes keeps the request.
    void refreshRequested(bool fetch);

private:
    /// Starts the runner for the sign-in run `run` once the GitHub CLI is known to serve.
    QCoro::Task<> startWhenToolServes(std::uint64_t run);
    /// Ends the sign-in run `run` as the runner reported it, unless the person has moved on.
    void finishSignIn(std::uint64_t run, SignInRunner::Ending ending, const QString &lastLine);

    Store &store_;
    GitInstaller &installer_;
    /// The device sign-in; driven, never replaced.
    SignInRunner runner_;
    /// Counts sign-ins begun and cancelled: a report of an earlier count is stale.
    std::uint64_t run_ = 0;
};
