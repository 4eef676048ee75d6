#include "kit/fake_desktop.h"
#include "kit/fake_git_installer.h"
#include "kit/temp_home.h"
#include "kit/wait.h"
#include "store/github_sign_in.h"
#include "store/store.h"
#include "tools/github.h"

#include <csignal>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

/// gh waits for approval: it prints a code and then sleeps.
json waiting(const std::string &code) {
    return json::array({{{"err", "! First copy your one-time code: " + code + "\n"}}, {{"sleep", 60}}});
}

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

class GitHubSignIn_ : public kit::TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        installFakeGh();
        github = fakeGitHub();
        store = std::make_unique<Store>();
        signIn = std::make_unique<GitHubSignIn>(*store, installer);
        QObject::connect(signIn.get(), &GitHubSignIn::refreshRequested,
                         [this](bool fetch) { refreshes.push_back(fetch); });
    }
    void TearDown() override {
        signIn.reset();
        store.reset();
        TempHome::TearDown();
    }

    size_t logins() const {
        size_t n = 0;
        for (const kit::GhCall &call : github.calls())
            if (call.args.size() >= 2 && call.args[0] == "auth" && call.args[1] == "login") ++n;
        return n;
    }

    kit::FakeGitHub github{{}, {}};
    kit::FakeGitInstaller installer;
    std::unique_ptr<Store> store;
    std::unique_ptr<GitHubSignIn> signIn;
    std::vector<bool> refreshes;
};

TEST_F(GitHubSignIn_, ShowsTheCodeAndASuccessAsksForARefreshEvenWhileOneRuns) {
    // Given gh's usual device flow while a refresh is running, we expect the code on the card, then
    // the card back at its start and a refresh with fetching asked for (the running refresh keeps
    // it).
    store->set(&StoreFields::signInError, QString("old"));
    store->set(&StoreFields::refreshing, true);
    signIn->beginSignIn();
    EXPECT_TRUE(store->fields().signingIn);
    EXPECT_EQ(store->fields().signInCode, std::nullopt);
    EXPECT_EQ(store->fields().signInError, std::nullopt) << "a new sign-in clears the last error";

    ASSERT_TRUE(kit::waitUntil([&] { return store->fields().signInCode.has_value(); }));
    EXPECT_EQ(store->fields().signInCode, "1A2B-3C4D");
    EXPECT_TRUE(store->fields().signingIn);

    ASSERT_TRUE(kit::waitUntil([&] { return !store->fields().signingIn; }));
    EXPECT_EQ(store->fields().signInCode, std::nullopt);
    EXPECT_EQ(store->fields().signInError, std::nullopt);
    EXPECT_EQ(refreshes, std::vector<bool>{true});
    EXPECT_EQ(store->identity(), std::nullopt) << "the user is read again";
}

struct FailureCase {
    const char *name;
    json script;
    std::optional<QString> error;
};

class SignInFailure : public GitHubSignIn_, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SignInFailure, ShowsGhsLastLineUnlessItIsEmptyOrASignal) {
    github.setLoginScript(GetParam().script);
    signIn->beginSignIn();
    ASSERT_TRUE(kit::waitUntil([&] { return !store->fields().signingIn; }));
    EXPECT_EQ(store->fields().signInError, GetParam().error);
    EXPECT_EQ(store->fields().signInCode, std::nullopt);
    EXPECT_TRUE(refreshes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Finishes, SignInFailure,
    ::testing::Values(
        FailureCase{
            "lastLine",
            json::array({{{"err", "code ABCD-1234\n"}}, {{"err", "error: authorization expired\n\n"}}, {{"exit", 1}}}),
            QString("Sign-in didn't finish: error: authorization expired")},
        FailureCase{"silent", json::array({{{"exit", 1}}}), std::nullopt},
        FailureCase{"signal", json::array({{{"err", "gh: killed by signal 15\n"}}, {{"exit", 1}}}), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(GitHubSignIn_, AGhThatCannotSignInIsNotRunAndTheCardSaysWhy) {
    // Given no gh, or gh 2.4 (which logs in but can never hand out the token), we expect no login
    // started and the card saying what is needed; with a gh that serves, the sign-in runs.
    std::filesystem::remove(home() / ".local/bin/gh");
    signIn->beginSignIn();
    ASSERT_TRUE(kit::waitUntil([&] { return !store->fields().signingIn; }));
    EXPECT_EQ(store->fields().signInError, QString::fromUtf8(GitHub::missingToolText));
    EXPECT_EQ(store->fields().ghProblem, QString::fromUtf8(GitHub::missingToolText));

    installFakeGh();
    github.setVersion("2.4.0");
    signIn->beginSignIn();
    ASSERT_TRUE(kit::waitUntil([&] { return !store->fields().signingIn; }));
    EXPECT_EQ(store->fields().signInError,
              "The GitHub CLI (gh) on this computer is too old (version 2.4.0). Foldwright needs 2.17 or newer.");
    EXPECT_EQ(logins(), 0u);
    EXPECT_TRUE(refreshes.empty());

    // A newer gh in its place (another file, as an upgrade makes) signs in.
    std::filesystem::remove(home() / ".local/bin/gh");
    std::filesystem::copy_file(FOLDWRIGHT_FAKE_GH, home() / ".local/bin/gh");
    github.setVersion("2.23.0");
    signIn->beginSignIn();
    ASSERT_TRUE(kit::waitUntil([&] { return !store->fields().signingIn; }));
    EXPECT_EQ(logins(), 1u);
    EXPECT_EQ(store->fields().signInError, std::nullopt);
    EXPECT_EQ(store->fields().ghProblem, std::nullopt);
    EXPECT_EQ(refreshes, std::vector<bool>{true});
}

TEST_F(GitHubSignIn_, ASuccessfulSignInEndsTheOfferToSignInAgain) {
    store->set(&StoreFields::signInAgain, true);
    signIn->beginSignIn();
    ASSERT_TRUE(kit::waitUntil([&] { return !store->fields().signingIn; }));
    EXPECT_FALSE(store->fields().signInAgain);
}

TEST_F(GitHubSignIn_, WhenNoSoftwareInstallerAnswersTheCardSaysSo) {
    // Given a request for git that no installer takes, we expect the store to say so; a new
    // request clears it until its own answer.
    installer.answers = false;
    signIn->installGitTools();
    ASSERT_TRUE(kit::waitUntil([&] { return store->fields().noGitInstaller; }));
    EXPECT_EQ(installer.requests, 1);

    installer.answers = true;
    signIn->installGitTools();
    EXPECT_FALSE(store->fields().noGitInstaller);
    kit::runPosted();
    EXPECT_EQ(installer.requests, 2);
    EXPECT_FALSE(store->fields().noGitInstaller);
}

TEST_F(GitHubSignIn_, ASecondPressWhileOneRunsDoesNothing) {
    github.setLoginScript(waiting("ABCD-1234"));
    signIn->beginSignIn();
    ASSERT_TRUE(kit::waitUntil([&] { return store->fields().signInCode.has_value(); }));
    signIn->beginSignIn();
    kit::runPosted();
    EXPECT_EQ(logins(), 1u);
    EXPECT_TRUE(store->fields().signingIn);
    EXPECT_EQ(store->fields().signInCode, "ABCD-1234") << "the code the person is typing stays";
    signIn->cancelSignIn();
}

TEST_F(GitHubSignIn_, CancelShowsNoErrorForTheCancelledRun) {
    // Given a sign-in waiting for approval, we expect Cancel to return the card to its start at
    // once and gh's last words after its end not to show as an error.
    github.setLoginScript(waiting("ABCD-1234"));
    signIn->beginSignIn();
    ASSERT_TRUE(kit::waitUntil([&] { return store->fields().signInCode.has_value(); }));
    const pid_t pid = github.calls().at(0).entry["pid"].get<pid_t>();

    signIn->cancelSignIn();
    EXPECT_FALSE(store->fields().signingIn);
    EXPECT_EQ(store->fields().signInCode, std::nullopt);
    // The runner reaps gh itself and reports at once, so once gh is gone its finish was handed to
    // the sign-in service, which takes it up on a later turn of the main loop.
    ASSERT_TRUE(kit::waitUntil([&] { return gone(pid); }));
    kit::runPosted();
    EXPECT_FALSE(store->fields().signingIn);
    EXPECT_EQ(store->fields().signInError, std::nullopt);
    EXPECT_TRUE(refreshes.empty());

    // A new sign-in after it runs as usual.
    github.setLoginScript(json::array({{{"err", "code BBBB-2222\n"}}, {{"sleep", 0.3}}, {{"err", "done\n"}}}));
    signIn->beginSignIn();
    ASSERT_TRUE(kit::waitUntil([&] { return !store->fields().signingIn; }));
    EXPECT_EQ(refreshes, std::vector<bool>{true});
}

TEST_F(GitHubSignIn_, CopyPutsTheCodeOnTheClipboardAndMarksItForTwoSeconds) {
    kit::FakeDesktop desktop;
    int changes = 0;
    QObject::connect(store.get(), &Store::changed, [&] { ++changes; });
    signIn->copySignInCode();
    EXPECT_TRUE(desktop.copied.empty()) << "no code, no copy";
    EXPECT_FALSE(store->fields().codeCopied);
    EXPECT_EQ(changes, 0);

    store->set(&StoreFields::signInCode, QString("ABCD-1234"));
    changeTimings([](Timings &timings) { timings.codeCopied = 0ms; });
    signIn->copySignInCode();
    EXPECT_EQ(desktop.copied, std::vector<QString>{"ABCD-1234"});
    EXPECT_TRUE(store->fields().codeCopied);
    store->set(&StoreFields::signInCode, std::nullopt); // the mark goes all the same
    kit::afterTimersOf(0ms);
    EXPECT_FALSE(store->fields().codeCopied);

    // Each copy has its own timer: a later copy does not extend the mark.
    store->set(&StoreFields::signInCode, QString("ABCD-1234"));
    signIn->copySignInCode();
    changeTimings([](Timings &timings) { timings.codeCopied = 1h; });
    signIn->copySignInCode();
    kit::afterTimersOf(0ms);
    EXPECT_FALSE(store->fields().codeCopied) << "the first copy's timer ended the mark";
}

TEST_F(GitHubSignIn_, TheDevicePageIsGitHubsOverHttpsWithTheCodeCopied) {
    kit::FakeDesktop desktop;
    signIn->openDevicePage();
    EXPECT_TRUE(desktop.copied.empty());
    store->set(&StoreFields::signInCode, QString("ABCD-1234"));
    signIn->openDevicePage();
    EXPECT_EQ(desktop.copied, std::vector<QString>{"ABCD-1234"});
    EXPECT_FALSE(store->fields().codeCopied);
    const QUrl page("https://github.com/login/device");
    EXPECT_EQ(desktop.opened, (std::vector<QUrl>{page, page}));
}

TEST_F(GitHubSignIn_, InstallingGitAsksTheInstallerAndChangesNoField) {
    int changes = 0;
    QObject::connect(store.get(), &Store::changed, [&] { ++changes; });
    signIn->installGitTools();
    ASSERT_TRUE(kit::waitUntil([&] { return installer.requests > 0; }));
    kit::runPosted();
    EXPECT_EQ(installer.requests, 1);
    EXPECT_EQ(changes, 0);
}
