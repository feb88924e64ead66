// The account wizard's community pages against the community peer: sign-up checks and the
// service's field errors, sign-in, a new password, a personal web jotara and the journals shares
// go to.
#include "ConfigureFixture.h"

#include "publishing/dmBlogListProfile.h"
#include "publishing/framSelectBlogListTree.h"
#include "core/db/DBCrypto.h"

#include <QLabel>
#include <QRadioButton>

using namespace wizardtest;

namespace {

using W = TfrmPvJWizardBlogAccount;
// Built from the wizard's own constant, so the checks on marked fields follow a change of that
// colour.
const QColor kRefused = QColor::fromRgb(W::kFieldErrorColor);
// Expected in two places: when a new user's details are refused after sign-up, and when a sign-in
// uses a wrong password.
const QString kUserInfoRefused = QStringLiteral("Your user info may be incorrect or you may have insufficient user privilege. Please verify "
                                                "your user info or user privilege and try again.");

// Adds the routes to the sign-up and sign-in pages to the configuration fixture. A failed ASSERT
// in these helpers returns to the calling drive, which then goes on from whatever page is shown.
class CommunityPages : public ConfigureFixture {
protected:
    // Mode 6 without an account: page 26, then the sign-up page.
    static void toSignUp(W* w)
    {
        ASSERT_EQ(page(w), W::pgCommunityUser);
        w->rbCreateNewSNS->setChecked(true);
        next(w);
        ASSERT_EQ(page(w), W::pgSignUp);
        EXPECT_EQ(w->acNext->text(), QStringLiteral("Sign &Up"));
    }
    // Sets all five fields on every call, so a second attempt in the same wizard keeps nothing
    // from the first.
    static void fillSignUp(W* w, const QString& user, const QString& password, const QString& confirm, const QString& email,
                           const QString& name)
    {
        w->edtSignUpUserName->setText(user);
        w->edtSignUpPassword->setText(password);
        w->edtSignUpConfirm->setText(confirm);
        w->edtSignUpEmail->setText(email);
        w->edtSignUpActualName->setText(name);
    }
    static void toSignIn(W* w)
    {
        ASSERT_EQ(page(w), W::pgCommunityUser);
        w->rbUseExistingSNS->setChecked(true);
        next(w);
        ASSERT_EQ(page(w), W::pgSignIn);
        EXPECT_EQ(w->acNext->text(), QStringLiteral("Sign &In"));
        // Without a stored account the user name can be typed. ExistingAccountKeepsItsUserName
        // checks the opposite case, where it is fixed.
        EXPECT_FALSE(w->edtSNSUserName->isReadOnly());
    }
};

struct SignUpCase {
    const char* name;
    const char* user;
    const char* password;
    const char* confirm;
    const char* email;
    const char* actual;
    const char* message; // nullptr: the request goes out
    // An index into the fields array of the test. It is not read when message is nullptr.
    int field;           // 0 user, 1 password, 2 confirmation, 3 e-mail, 4 actual name
};
// GoogleTest finds this function by its name and prints the case's name in its output, where it
// would otherwise dump the struct's bytes.
void PrintTo(const SignUpCase& c, std::ostream* os) { *os << c.name; }

class SignUpChecks : public CommunityPages, public ::testing::WithParamInterface<SignUpCase> {};

// Each check stops at its field with its warning; nothing reaches the service until all pass.
TEST_P(SignUpChecks, StopAtTheFirstFaultyField)
{
    const SignUpCase c = GetParam();
    run(6, 0, QString(), [&](W* w) {
        toSignUp(w);
        fillSignUp(w, QString::fromUtf8(c.user), QString::fromUtf8(c.password), QString::fromUtf8(c.confirm),
                   QString::fromUtf8(c.email), QString::fromUtf8(c.actual));
        next(w);
        if (c.message) {
            EXPECT_EQ(shown(), QStringList{warning(QString::fromUtf8(c.message))});
            EXPECT_EQ(page(w), W::pgSignUp);
            // In the order of SignUpCase::field, so the two must be changed together.
            QLineEdit* fields[] = {w->edtSignUpUserName, w->edtSignUpPassword, w->edtSignUpConfirm, w->edtSignUpEmail,
                                   w->edtSignUpActualName};
            EXPECT_EQ(w->focusWidget(), fields[c.field]);
            EXPECT_EQ(w->TaskState, W::tsIdle);
            // A refused form must not reach the service, so no request may have been recorded by
            // the peer.
            EXPECT_TRUE(peerPaths().isEmpty());
        } else {
            EXPECT_TRUE(shown().isEmpty()) << shown().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(w->TaskKind, W::tkSignUp);
            // Lets the request finish before the drive returns, so the wizard is not closed in the
            // middle of a step.
            ASSERT_TRUE(settled(w));
            // Only the first request matters here, as others may follow a sign-up. value(0) gives
            // an empty string for an empty list, so a missing request fails the check without an
            // index error.
            EXPECT_EQ(peerPaths().value(0), QStringLiteral("/signup"));
        }
    });
}

// The checks go field by field and stop at the first fault. NoPassword also has a confirmation
// that differs, yet the missing password is reported. NoConfirmation differs from its password
// too, yet the empty field is what counts. Surrounding blanks are not counted in the user name: "
// abcd " has 4 characters and fails, while "abcde" has the 5 that are needed.
INSTANTIATE_TEST_SUITE_P(
    Fields, SignUpChecks,
    ::testing::Values(SignUpCase{"NoUser", "  ", "pw", "pw", "a@b.c", "A", "Please enter your username.", 0},
                      SignUpCase{"FourCharacters", " abcd ", "pw", "pw", "a@b.c", "A", "Username must have at least 5 characters.", 0},
                      SignUpCase{"NoPassword", "abcde", " ", "pw", "a@b.c", "A", "Please enter your password.", 1},
                      SignUpCase{"Backslash", "abcde", "p\\w", "p\\w", "a@b.c", "A", "\"\\\" is not allowed for password.", 1},
                      SignUpCase{"NoConfirmation", "abcde", "pw", "", "a@b.c", "A", "Please confirm your password.", 2},
                      SignUpCase{"Mismatch", "abcde", "pw", "px", "a@b.c", "A", "Your password does not match.", 2},
                      SignUpCase{"NoEmail", "abcde", "pw", "pw", " ", "A", "Please enter your email.", 3},
                      SignUpCase{"NoName", "abcde", "pw", "pw", "a@b.c", "", "Please enter your actual name.", 4},
                      SignUpCase{"AllGiven", "abcde", "pw", "pw", "a@b.c", "A", nullptr, 0}),
    [](const auto& info) { return info.param.name; });

struct NameCase {
    const char* name;
    const char* jotara;
    const char* title;
    const char* message; // nullptr: the request goes out
    // Says which of the two fields must have the focus after a refusal. It has no effect when
    // message is nullptr.
    bool onTitle;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class WebJotaraNames : public CommunityPages, public ::testing::WithParamInterface<NameCase> {};

// Mode 7 with a loaded community account opens directly on the new-jotara page, where there is
// nothing to go back to. A faulty name or title must stop there with its warning, and a good pair
// must start the creation.
TEST_P(WebJotaraNames, FollowTheNameRules)
{
    const NameCase c = GetParam();
    // The rows have to be stored before the account is loaded from them, so this order matters in
    // each test that starts with an existing account.
    fill();
    loadCommunityAccount();
    run(7, 0, QString(), [&](W* w) {
        ASSERT_EQ(page(w), W::pgNewWebJotara);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Personal Web Jotara"));
        EXPECT_FALSE(w->acBack->isEnabled());
        w->edtWebJotaraName->setText(QString::fromUtf8(c.jotara));
        w->edtWebJotaraTitle->setText(QString::fromUtf8(c.title));
        next(w);
        if (c.message) {
            EXPECT_EQ(shown(), QStringList{warning(QString::fromUtf8(c.message))});
            EXPECT_EQ(page(w), W::pgNewWebJotara);
            EXPECT_EQ(w->focusWidget(), c.onTitle ? w->edtWebJotaraTitle : w->edtWebJotaraName);
            EXPECT_TRUE(peerPaths().isEmpty());
        } else {
            EXPECT_TRUE(shown().isEmpty()) << shown().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(w->TaskKind, W::tkCreateBlog);
            // Made: the step goes on to the account's journals.
            ASSERT_TRUE(pvtest::pumpUntil([&] { return w->TaskKind != W::tkCreateBlog || w->TaskState != W::tsRunning; }));
            // The expected key uses the trimmed name: " abc12 " must give "blog-abc12", which
            // shows that the blanks were not sent.
            EXPECT_EQ(w->NewBlogKey, QStringLiteral("blog-") + QString::fromUtf8(c.jotara).trimmed());
            EXPECT_EQ(peerPaths().value(0), QStringLiteral("/createblog"));
            // The journals are still being read at this point. The step is run to its end so the
            // wizard can close, and its outcome is left to other tests.
            settled(w);
        }
    });
}

// Each name breaks one rule. "12345" is long enough but has no letter, and "ab cd1" has a blank
// inside, which trimming does not remove. NoTitle uses a valid name, so the check reaches the
// title. LettersAndDigits passes with exactly 5 characters once trimmed.
INSTANTIATE_TEST_SUITE_P(
    Names, WebJotaraNames,
    ::testing::Values(NameCase{"Empty", " ", "T", "Please enter your web jotara name.", false},
                      NameCase{"FourCharacters", "ab12", "T", "Web jotara name must have at least 5 characters.", false},
                      NameCase{"DigitsOnly", "12345", "T", "Web jotara name must have at least 1 alphabetic character.", false},
                      NameCase{"Space", "ab cd1", "T", "Empty space is not allowed for web jotara name.", false},
                      NameCase{"Hyphen", "ab-cd1", "T", "\"-\" is not allowed for web jotara name.", false},
                      NameCase{"Underscore", "abcd_", "T", "\"_\" is not allowed for web jotara name.", false},
                      NameCase{"NoTitle", "abcd1", " ", "Please enter your web jotara title.", true},
                      NameCase{"LettersAndDigits", " abc12 ", "Trips", nullptr, false}),
    [](const auto& info) { return info.param.name; });

// The service refuses user name and e-mail: both fields say why, in light red, the user name has
// the focus and one box names both; a later sign-up clears the marks.
TEST_F(CommunityPages, RefusedSignUpMarksTheFields)
{
    run(6, 0, QString(), [&](W* w) {
        toSignUp(w);
        fillSignUp(w, QStringLiteral("taken"), QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("t@x.y"), QStringLiteral("T"));
        next(w);
        ASSERT_TRUE(settled(w));
        // Two refused fields give a single box. Its texts are joined by an empty line, with the
        // user name's first.
        EXPECT_EQ(shown(), QStringList{error(QStringLiteral("This username is already taken.\r\n\r\nThis email is already registered."))});
        EXPECT_EQ(page(w), W::pgSignUp);
        EXPECT_EQ(w->TaskState, W::tsFailed);
        EXPECT_EQ(w->lblSignUpUserNameHint->text(), QStringLiteral("This username is already taken."));
        // isHidden reports the label's own state. isVisible would also depend on whether its
        // parents are on screen.
        EXPECT_FALSE(w->lblSignUpUserNameHint->isHidden());
        EXPECT_EQ(w->lblSignUpEmailHint->text(), QStringLiteral("This email is already registered."));
        EXPECT_FALSE(w->lblSignUpEmailHint->isHidden());
        EXPECT_EQ(base(w->edtSignUpUserName), kRefused);
        EXPECT_EQ(base(w->edtSignUpEmail), kRefused);
        EXPECT_EQ(w->focusWidget(), w->edtSignUpUserName);

        // Signed up, but the new user's details are refused: back on the sign-up page, marks gone.
        asked.clear();
        fillSignUp(w, QStringLiteral("newuser"), QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("n@x.y"), QStringLiteral("N"));
        next(w);
        // The box appears only after the sign-up has been accepted and the user-info request that
        // follows has been refused, so the test waits for it before it looks at the page.
        ASSERT_TRUE(pvtest::pumpUntil([&] { return !asked.empty(); }));
        ASSERT_TRUE(settled(w));
        EXPECT_EQ(shown(), QStringList{error(kUserInfoRefused)});
        EXPECT_EQ(page(w), W::pgSignUp);
        EXPECT_TRUE(w->lblSignUpUserNameHint->isHidden());
        EXPECT_NE(base(w->edtSignUpUserName), kRefused);
        EXPECT_NE(base(w->edtSignUpEmail), kRefused);
        // The name just signed up has been carried over to the sign-in field, although the wizard
        // went back to the sign-up page.
        EXPECT_EQ(w->edtSNSUserName->text(), QStringLiteral("newuser"));
        // Reading the paths also empties the record. This list holds both sign-ups, since nothing
        // was read in between, and the list read after the third attempt starts afresh.
        EXPECT_EQ(peerPaths(), (QStringList{"/signup", "/signup", "/userinfo"}));
        // The service accepted the sign-up, but without verified user details nothing may be
        // saved.
        EXPECT_FALSE(PvAmbrel->CommunityAccounts()->HasAccount());

        // Signed up and verified: the account is saved with its journals, page 28 without Back.
        asked.clear();
        fillSignUp(w, QStringLiteral("alice"), QStringLiteral("secret"), QStringLiteral("secret"), QStringLiteral("a@x.y"),
                   QStringLiteral("Alice"));
        next(w);
        ASSERT_TRUE(settled(w));
        EXPECT_TRUE(asked.empty()) << shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(page(w), W::pgConfigureWebJotara);
        EXPECT_FALSE(w->acBack->isEnabled());
        EXPECT_EQ(peerPaths(), (QStringList{"/signup", "/userinfo", "/bloglists"}));
    });
    EXPECT_TRUE(PvAmbrel->CommunityAccounts()->HasAccount());
    // rows() returns text, hence "2" for the count. Account id 1 is the one the community account
    // is stored under.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = 1")), QStringList{QStringLiteral("2")});
}

// Signing in saves the community account (password sealed) with its journals; page 28 follows.
TEST_F(CommunityPages, SignInSavesTheAccountWithItsJournals)
{
    run(6, 0, QString(), [&](W* w) {
        toSignIn(w);
        w->edtSNSUserName->setText(QStringLiteral("alice"));
        w->edtSNSPassword->setText(QStringLiteral("secret"));
        next(w);
        ASSERT_TRUE(settled(w));
        EXPECT_TRUE(asked.empty()) << shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(page(w), W::pgConfigureWebJotara);
        EXPECT_FALSE(w->acBack->isEnabled());
        EXPECT_TRUE(w->AccountSaved);
    });
    // The held account has the password in the clear, while the stored column, read further down,
    // must not contain it.
    const TPvQjBlogAccountInfoRec& held = PvAmbrel->CommunityAccounts()->Account();
    EXPECT_EQ(held.UserName, QStringLiteral("alice"));
    EXPECT_EQ(held.Password, QStringLiteral("secret"));
    EXPECT_EQ(held.HostId, kCommunityHostId);
    // rows() joins the columns of a row with a bar. The stored name is the service's "Alice A.",
    // not the user name typed at sign-in.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBA_NAME, PQZJBA_PQZJBH_ID from PV_QZJ_BLOG_ACCOUNT")), QStringList{QStringLiteral("Alice A.|89")});
    const QString stored = rows(QStringLiteral("select PQZJBA_PASSWORD from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = 1")).value(0);
    EXPECT_FALSE(stored.contains(QStringLiteral("secret")));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = 1")), QStringList{QStringLiteral("2")});
}

// A new password of the existing account is checked at the service and stored; the wizard closes
// after saying so.
TEST_F(CommunityPages, NewPasswordIsVerifiedAndStored)
{
    fill();
    // Changed between fill() and loadCommunityAccount(), so that the account is loaded with "old".
    // The sign-in page can then show the old password, and the later change to "secret" is a real
    // one.
    pvtest::execOn(file.path(), QStringLiteral("update PV_QZJ_BLOG_ACCOUNT set PQZJBA_PASSWORD = ? where PQZJBA_ID = 1"),
                   {pv::DBCrypto::encrypt(QStringLiteral("old"), db->Passkey)});
    loadCommunityAccount();
    const int result = run(6, 0, QString(), [&](W* w) {
        w->rbConfigureCommunityUser->setChecked(true);
        next(w);
        ASSERT_EQ(page(w), W::pgSignIn);
        EXPECT_EQ(w->edtSNSPassword->text(), QStringLiteral("old"));
        w->edtSNSPassword->setText(QStringLiteral("secret"));
        next(w);
        // The wizard closes itself after a successful check, so there is no page left to look at.
        // The result and the message are checked after run().
        settled(w);
    });
    EXPECT_EQ(result, kMrOk);
    EXPECT_EQ(shown(), QStringList{info(QStringLiteral("Your password has been updated."))});
    EXPECT_EQ(PvAmbrel->CommunityAccounts()->Account().Password, QStringLiteral("secret"));
    TPvLkBlogAccountSecretsRec secrets;
    // Asks for the account's secrets again instead of trusting the held record, which was compared
    // one step earlier.
    ASSERT_TRUE(module->MasterController().GetAccountSecrets(1, secrets));
    EXPECT_EQ(secrets.Password, QStringLiteral("secret"));
}

// A new web jotara is made, the account's journals read again and saved; page 30 follows without
// Back or Cancel. Retrieving the settings ends on the same page.
TEST_F(CommunityPages, NewWebJotaraAndRetrievedSettingsEndOnTheSharedJournals)
{
    fill();
    loadCommunityAccount();
    run(7, 0, QString(), [&](W* w) {
        w->edtWebJotaraName->setText(QStringLiteral("trips1"));
        w->edtWebJotaraTitle->setText(QStringLiteral("Trips"));
        next(w);
        ASSERT_TRUE(settled(w));
        EXPECT_TRUE(asked.empty()) << shown().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(w->NewBlogKey, QStringLiteral("blog-trips1"));
        EXPECT_EQ(page(w), W::pgCommunityBlogs);
        EXPECT_FALSE(w->acBack->isEnabled());
        EXPECT_FALSE(w->acCancel->isEnabled());
        // The order counts: the journals are read after the creation, so that the list covers the
        // new one.
        EXPECT_EQ(peerPaths(), (QStringList{"/createblog", "/bloglists"}));
        next(w);
    });
    // Sorted by name, so the comparison does not depend on the order in which the rows were
    // stored.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_NAME from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = 1 order by PQZJBL_NAME")),
              (QStringList{"Alice's Notes", "Shared"}));
    // Second way to the same page, in a new wizard: retrieving the settings reads the journals
    // without creating anything, so a single request is expected.
    run(6, 0, QString(), [&](W* w) {
        w->rbConfigureWebJotara->setChecked(true);
        next(w);
        w->rbRetrieveWebJotara->setChecked(true);
        next(w);
        ASSERT_TRUE(settled(w));
        EXPECT_EQ(page(w), W::pgCommunityBlogs);
        EXPECT_EQ(peerPaths(), (QStringList{"/bloglists"}));
    });
}

// Adding a blog without the community account: Yes sets it up on the community pages, then the
// new-account page follows.
TEST_F(CommunityPages, AddingABlogSetsUpTheCommunityAccountFirst)
{
    run(1, 0, QString(), [&](W* w) {
        // Kept for the comparison below: after the detour through the community pages, the wizard
        // must have its own title again.
        const QString title = w->windowTitle();
        ASSERT_EQ(page(w), W::pgMain);
        // The answer has to be ready before Next, since the question is asked and answered inside
        // that call.
        answers = {kMrYes};
        next(w);
        ASSERT_EQ(shown().size(), 1);
        EXPECT_TRUE(shown().first().contains(QStringLiteral("you will need to set up your web jotara account first")));
        toSignIn(w);
        w->edtSNSUserName->setText(QStringLiteral("alice"));
        w->edtSNSPassword->setText(QStringLiteral("secret"));
        next(w);
        ASSERT_TRUE(settled(w));
        // The same sign-in ends on the configuration page in mode 6. Here it must lead back to the
        // blog that was to be added.
        EXPECT_EQ(page(w), W::pgNewAccount);
        EXPECT_EQ(w->windowTitle(), title);
        EXPECT_TRUE(w->IsNew);
        // The community account has just been saved with an id of its own. The blog being added
        // must still count as new, with id 0, so that saving it cannot overwrite that account.
        EXPECT_EQ(w->AccountId, 0);
    });
    EXPECT_TRUE(PvAmbrel->CommunityAccounts()->HasAccount());
}

// Sign-in failures come back to the sign-in page with the service's text; an account without a
// journal also opens the service's address for making one. Nothing is stored.
TEST_F(CommunityPages, SignInFailuresReturnToTheSignInPage)
{
    struct Case {
        const char* user;
        const char* password;
        QString message;
        // nullptr means that no address may be opened.
        const char* opened;
    };
    const Case cases[] = {
        {"alice", "wrong", error(kUserInfoRefused), nullptr},
        {"noblog", "x", info(QStringLiteral("You must have at least one blog in your account.")), "https://velmoor.example/create"},
    };
    run(6, 0, QString(), [&](W* w) {
        toSignIn(w);
        // Both failures run in the same open wizard, which also shows that the page can be used
        // again after a refused sign-in.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.user);
            asked.clear();
            opened.clear();
            w->edtSNSUserName->setText(QString::fromUtf8(c.user));
            w->edtSNSPassword->setText(QString::fromUtf8(c.password));
            next(w);
            EXPECT_EQ(w->TaskKind, W::tkVerifySignIn);
            ASSERT_TRUE(settled(w));
            ASSERT_EQ(shown().size(), 1);
            // Only the start is compared, so the box may carry more text after the expected
            // message.
            EXPECT_TRUE(shown().first().startsWith(c.message)) << shown().first().toStdString();
            EXPECT_EQ(opened, c.opened ? QStringList{QString::fromUtf8(c.opened)} : QStringList());
            EXPECT_EQ(page(w), W::pgSignIn);
            EXPECT_EQ(w->acNext->text(), QStringLiteral("Sign &In"));
            EXPECT_EQ(w->TaskState, W::tsFailed);
        }
        // Empty fields are caught before anything is sent.
        const struct {
            const char* user;
            const char* password;
            const char* message;
        } empty[] = {{" ", "x", "Please enter your username."}, {"alice", "", "Please enter your password."}};
        // Called for its side effect: it drops the requests of the failed sign-ins above, so the
        // check after the loop sees only what the empty fields might have sent.
        peerPaths();
        for (const auto& e : empty) {
            asked.clear();
            w->edtSNSUserName->setText(QString::fromUtf8(e.user));
            w->edtSNSPassword->setText(QString::fromUtf8(e.password));
            next(w);
            EXPECT_EQ(shown(), QStringList{warning(QString::fromUtf8(e.message))});
            EXPECT_EQ(page(w), W::pgSignIn);
        }
        EXPECT_TRUE(peerPaths().isEmpty());
    });
    EXPECT_FALSE(PvAmbrel->CommunityAccounts()->HasAccount());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT")), QStringList{QStringLiteral("0")});
}

// A user-info reply outside the community mode, or for a step that was cancelled, changes nothing.
TEST_F(CommunityPages, StrayUserInfoRepliesAreIgnored)
{
    run(6, 0, QString(), [&](W* w) {
        toSignIn(w);
        // A refused reply made by hand, with an error text and a home page. If the wizard acted on
        // it, there would be a box or an opened address to notice.
        TPvJQeTaskGetUserInfoCompleteRec refused;
        refused.Kind = 1;
        refused.ErrorBrief = QStringLiteral("The username or password is incorrect.");
        refused.HomePage = QStringLiteral("https://velmoor.example/create");
        // Mode 2 has a running step of the right kind, so only the mode can make the wizard ignore
        // the reply. Mode 6 is the right mode, but its step was aborted, so only the state can.
        for (std::uint8_t mode : {std::uint8_t(2), std::uint8_t(6)}) {
            w->Mode = mode;
            w->TaskKind = W::tkVerifySignIn;
            w->TaskState = mode == 6 ? W::tsAborted : W::tsRunning;
            w->DoGetUserInfoComplete(refused);
        }
        // Restores mode and state, so that the page check and the closing of the wizard work on an
        // ordinary idle sign-in page.
        w->Mode = 6;
        w->TaskState = W::tsIdle;
        EXPECT_TRUE(asked.empty());
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(page(w), W::pgSignIn);
    });
}

// The community service refuses a journal's name and title: both fields marked, the title
// focused, one box with the service's texts.
TEST_F(CommunityPages, RefusedWebJotaraMarksTheFields)
{
    fill();
    loadCommunityAccount();
    run(7, 0, QString(), [&](W* w) {
        w->edtWebJotaraName->setText(QStringLiteral("taken"));
        w->edtWebJotaraTitle->setText(QStringLiteral("a <b> title"));
        next(w);
        ASSERT_TRUE(settled(w));
        // All texts come in one box, the title's first, then the name's, then the general one. The
        // focus follows the same order and goes to the title.
        EXPECT_EQ(shown(), QStringList{error(QStringLiteral("The title may not hold markup.\r\n\r\nThis web jotara name is already taken."
                                                            "\r\n\r\nThe web jotara was not created."))});
        EXPECT_EQ(page(w), W::pgNewWebJotara);
        EXPECT_EQ(w->TaskState, W::tsFailed);
        EXPECT_EQ(base(w->edtWebJotaraName), kRefused);
        EXPECT_EQ(base(w->edtWebJotaraTitle), kRefused);
        EXPECT_EQ(w->lblWebJotaraNameHint->text(), QStringLiteral("This web jotara name is already taken."));
        EXPECT_EQ(w->lblWebJotaraTitleHint->text(), QStringLiteral("The title may not hold markup."));
        EXPECT_EQ(w->focusWidget(), w->edtWebJotaraTitle);
        // No key may remain from a refused creation, as the wizard would otherwise hold a journal
        // that does not exist.
        EXPECT_TRUE(w->NewBlogKey.isEmpty());
    });
}

// Page 30 shows the journals shares go to checked; Finish stores the checked ones and asks the
// main window to show the blog-list view.
TEST_F(CommunityPages, SharedJournalsAreStoredAsTheVisibilityProfile)
{
    fill();
    loadCommunityAccount();
    // Stores journal 801 as the one shares go to, before the wizard opens. Page 30 must then show
    // it, and nothing else, as checked.
    TdmBlogListProfile::SaveCommunityVisibility(*db, {801});
    const int result = run(6, 0, QString(), [&](W* w) {
        ASSERT_EQ(page(w), W::pgWebJotara);
        w->rbConfigureWebJotara->setChecked(true);
        next(w);
        ASSERT_EQ(page(w), W::pgConfigureWebJotara);
        EXPECT_TRUE(w->acBack->isEnabled());
        w->rbManageWebJotara->setChecked(true);
        next(w);
        ASSERT_EQ(page(w), W::pgCommunityBlogs);
        EXPECT_EQ(w->acNext->text(), QStringLiteral("&Finish"));
        TPvLkSelectedBlogListInfoArray checked;
        w->framTree->GetSelectedBlogLists(checked);
        ASSERT_EQ(checked.size(), 1u);
        EXPECT_EQ(checked.front().Id, 801);
        // An entry with just an id is enough for SetSelection. The tree then has 801 and 802
        // checked, and Finish must store both.
        checked.push_back({});
        checked.back().Id = 802;
        w->framTree->SetSelection(checked);
        next(w);
    });
    EXPECT_EQ(result, kMrOk);
    EXPECT_EQ(TdmBlogListProfile::GetProfileBlogLists(*db, TdmBlogListProfile::kVisibilityProfileId), (QList<std::int64_t>{801, 802}));
    // Exactly one message may be posted, and the tuple holds its number followed by its two
    // parameters.
    ASSERT_EQ(recorder.posted.size(), 1);
    EXPECT_EQ(recorder.posted.first(), std::make_tuple(2246, qintptr(1), qintptr(1)));
}

// An existing account: page 24 first, the user name fixed, the password page saves; Back walks
// the pages back to 24.
TEST_F(CommunityPages, ExistingAccountKeepsItsUserName)
{
    fill();
    loadCommunityAccount();
    run(6, 0, QString(), [&](W* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Velmoor Account"));
        ASSERT_EQ(page(w), W::pgWebJotara);
        EXPECT_FALSE(w->acBack->isEnabled());
        w->rbConfigureCommunityUser->setChecked(true);
        next(w);
        ASSERT_EQ(page(w), W::pgSignIn);
        // With an account in place the page changes its password, so the button says Save where a
        // first sign-in says Sign In.
        EXPECT_EQ(w->acNext->text(), QStringLiteral("&Save"));
        EXPECT_TRUE(w->edtSNSUserName->isReadOnly());
        EXPECT_EQ(w->edtSNSUserName->text(), QStringLiteral("alice"));
        back(w);
        EXPECT_EQ(page(w), W::pgWebJotara);
        w->rbConfigureWebJotara->setChecked(true);
        next(w);
        w->rbSignUpWebJotara->setChecked(true);
        next(w);
        ASSERT_EQ(page(w), W::pgNewWebJotara);
        // Reached from the configuration page, so Back is on. When mode 7 opens the wizard
        // directly on this page, Back is off.
        EXPECT_TRUE(w->acBack->isEnabled());
        back(w);
        EXPECT_EQ(page(w), W::pgConfigureWebJotara);
        back(w);
        EXPECT_EQ(page(w), W::pgWebJotara);
    });
}

// Cancel while a community step runs returns to the page that started it; the late reply is
// dropped.
TEST_F(CommunityPages, CancelReturnsToTheStepsPage)
{
    run(6, 0, QString(), [&](W* w) {
        toSignIn(w);
        w->edtSNSUserName->setText(QStringLiteral("slow"));
        w->edtSNSPassword->setText(QStringLiteral("x"));
        next(w);
        // The peer answers the user "slow" late, which leaves time to cancel while the progress
        // page is shown.
        ASSERT_EQ(page(w), W::pgProgress);
        // Watch the reply reach the wizard.
        bool replied = false;
        // The handler in place is kept and still called from the wrapper, so the late reply takes
        // its normal way into the wizard and the test merely learns that it came.
        auto slot = hub->OnGetUserInfoComplete;
        hub->OnGetUserInfoComplete = [&replied, slot](const TPvJQeTaskGetUserInfoCompleteRec& r) {
            replied = true;
            if (slot)
                slot(r);
        };
        w->acCancel->trigger();
        EXPECT_EQ(page(w), W::pgSignIn);
        EXPECT_EQ(w->TaskState, W::tsAborted);
        // Without this wait, the checks below could pass simply because the reply had not arrived
        // yet.
        ASSERT_TRUE(pvtest::pumpUntil([&] { return replied; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(page(w), W::pgSignIn);
        EXPECT_TRUE(asked.empty()) << shown().join(QLatin1Char('\n')).toStdString();
    });
    EXPECT_FALSE(PvAmbrel->CommunityAccounts()->HasAccount());
}

} // namespace
