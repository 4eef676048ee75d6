#include "store/github_sign_in.h"

#include "platform/desktop.h"
#include "platform/timings.h"
#include "store/store.h"
#include "tools/github.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

const QUrl devicePage(QStringLiteral("https://github.com/login/device"));
const QString didNotFinish = QStringLiteral("Sign-in didn't finish: ");

} // namespace

GitHubSignIn::GitHubSignIn(Store &store, GitInstaller &installer) : store_(store), installer_(installer) {}

void GitHubSignIn::beginSignIn() {
    store_.assertMainThread();
    // One run at a time: a second press must not end the run whose code the person is typing.
    if (store_.fields().signingIn) return;
    store_.set(&StoreFields::signingIn, true);
    store_.set(&StoreFields::signInCode, std::nullopt);
    store_.set(&StoreFields::signInError, std::nullopt);

    const std::uint64_t run = ++run_;
    startWhenToolServes(run);
}

QCoro::Task<> GitHubSignIn::startWhenToolServes(std::uint64_t run) {
    // A gh older than 2.17 would log in and then fail to hand out the token, for ever; a missing
    // one is said in words the person can act on.
    const QPointer<GitHubSignIn> self(this);
    const std::optional<QString> problem = co_await GitHub::toolProblem();
    if (!self || run != run_) co_return; // cancelled meanwhile
    store_.set(&StoreFields::ghProblem, problem);
    if (problem) {
        store_.set(&StoreFields::signingIn, false);
        store_.set(&StoreFields::signInError, *problem);
        co_return;
    }
    // The runner may report before `start` returns (gh gone meanwhile); the reports still come
    // as tasks of their own, after this function.
    runner_.start(
        [this, run](const QString &code) {
            QTimer::singleShot(0, this, [this, run, code] {
                if (run == run_) store_.set(&StoreFields::signInCode, code);
            });
        },
        [this, run](SignInRunner::Ending ending, const QString &lastLine) {
            QTimer::singleShot(0, this, [this, run, ending, lastLine] { finishSignIn(run, ending, lastLine); });
        });
}

void GitHubSignIn::finishSignIn(std::uint64_t run, SignInRunner::Ending ending, const QString &lastLine) {
    // A cancelled run ends with gh's last words; the person asked for that, so no error shows.
    if (run != run_) return;
    store_.set(&StoreFields::signingIn, false);
    store_.set(&StoreFields::signInCode, std::nullopt);
    switch (ending) {
    case SignInRunner::Ending::succeeded:
        store_.setUser(std::nullopt); // read again for the new login
        store_.set(&StoreFields::signInAgain, false);
        emit refreshRequested(true);
        return;
    case SignInRunner::Ending::failed:
        if (!lastLine.isEmpty()) store_.set(&StoreFields::signInError, didNotFinish + lastLine);
        return;
    case SignInRunner::Ending::stopped:
        // Someone ended gh on purpose; its last words are no error of the person's.
        return;
    }
}

void GitHubSignIn::copySignInCode() {
    store_.assertMainThread();
    if (!store_.fields().signInCode) return;
    Desktop::current().copyText(*store_.fields().signInCode);
    store_.set(&StoreFields::codeCopied, true);
    // Each copy has its own timer; a later copy does not extend the mark.
    QTimer::singleShot(Timings::current().codeCopied, Qt::PreciseTimer, this,
                       [this] { store_.set(&StoreFields::codeCopied, false); });
}

void GitHubSignIn::openDevicePage() {
    store_.assertMainThread();
    if (store_.fields().signInCode) Desktop::current().copyText(*store_.fields().signInCode);
    Desktop::current().openAddress(devicePage);
}

void GitHubSignIn::cancelSignIn() {
    store_.assertMainThread();
    runner_.cancel();
    ++run_; // what the cancelled run still reports is stale
    store_.set(&StoreFields::signingIn, false);
    store_.set(&StoreFields::signInCode, std::nullopt);
}

void GitHubSignIn::installGitTools() {
    store_.assertMainThread();
    // A new request has no answer yet; one that an installer takes changes nothing.
    if (store_.fields().noGitInstaller) store_.set(&StoreFields::noGitInstaller, false);
    // Sent and left alone: the installer shows its own window, and nothing waits for it.
    QTimer::singleShot(
        0, this, [this] { installer_.requestGit(this, [this] { store_.set(&StoreFields::noGitInstaller, true); }); });
}
