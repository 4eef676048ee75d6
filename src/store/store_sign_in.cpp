// The store's side of the sign-in card and the developer-tools card: it drives the one sign-in
// runner and turns its reports into the published fields, always in a task of its own on the main
// thread.

#include "store/store.h"

#include "platform/desktop.h"
#include "platform/timings.h"

#include <QTimer>
#include <QUrl>

namespace {

const QUrl devicePage(QStringLiteral("https://github.com/login/device"));
const QString didNotFinish = QStringLiteral("Sign-in didn't finish: ");

} // namespace

void Store::beginSignIn() {
    assertMainThread();
    // One run at a time: a second press must not end the run whose code the person is typing.
    if (signingIn_) return;
    setSigningIn(true);
    setSignInCode(std::nullopt);
    setSignInError(std::nullopt);

    const std::uint64_t run = ++signInRun_;
    // The runner may report before `start` returns (no gh); the reports still come as tasks of
    // their own, after this function.
    signIn_.start(
        [this, run](const QString &code) {
            QTimer::singleShot(0, this, [this, run, code] {
                if (run == signInRun_) setSignInCode(code);
            });
        },
        [this, run](bool success, const QString &lastLine) {
            QTimer::singleShot(0, this, [this, run, success, lastLine] { finishSignIn(run, success, lastLine); });
        });
}

void Store::finishSignIn(std::uint64_t run, bool success, const QString &lastLine) {
    // A cancelled run ends with gh's last words; the person asked for that, so no error shows.
    if (run != signInRun_) return;
    setSigningIn(false);
    setSignInCode(std::nullopt);
    if (success) {
        user_.reset(); // read again for the new login
        // Asked even while a refresh runs: the refresh keeps the request and runs again.
        if (onRefreshRequested) onRefreshRequested(true);
        return;
    }
    if (!lastLine.isEmpty() && !lastLine.contains(QStringLiteral("signal"))) setSignInError(didNotFinish + lastLine);
}

void Store::copySignInCode() {
    assertMainThread();
    if (!signInCode_) return;
    Desktop::current().copyText(*signInCode_);
    setCodeCopied(true);
    // Each copy has its own timer; a later copy does not extend the mark.
    QTimer::singleShot(Timings::current().codeCopied, Qt::PreciseTimer, this, [this] { setCodeCopied(false); });
}

void Store::openDevicePage() {
    assertMainThread();
    if (signInCode_) Desktop::current().copyText(*signInCode_);
    Desktop::current().openAddress(devicePage);
}

void Store::cancelSignIn() {
    assertMainThread();
    signIn_.cancel();
    ++signInRun_; // what the cancelled run still reports is stale
    setSigningIn(false);
    setSignInCode(std::nullopt);
}

void Store::installGitTools() {
    assertMainThread();
    // Sent and left alone: the installer shows its own window, and nothing waits for it.
    QTimer::singleShot(0, this, [this] {
        if (requestGitTools) requestGitTools();
    });
}
