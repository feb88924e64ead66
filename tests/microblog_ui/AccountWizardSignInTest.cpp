// The account wizard's sign-in half: the start page, the pages that add, configure and remove an
// account, the sign-in by password and by a code the service's page shows, verification and the
// sealed store, against the real hub, the microblog peer and a template database.
#include "AccountWizardSignInFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace mbsignintest {
namespace {

using AccountWizardSignIn = AccountWizardSignInFixture;

// This text is also the tail of kTwitterUserPath, so a search by substring such as requestsWith
// finds the checks of both services with it, while peerRequest compares the whole path and does
// not.
const QString kUserPath = QStringLiteral("/account/verify_credentials.xml");
const QString kTwitterUserPath = QStringLiteral("/1/account/verify_credentials.xml");

// Scripts one GET answer of the peer under its "jiwai" kind. The extra object changes how the
// answer is given: the tests pass a status, a delay, a truncation or a repeat through it.
void replyJiwai(const QString& path, const QString& body, const QJsonObject& extra = {})
{
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("GET"), path, body, extra);
}

// The user the service reports for a password sign-in: its check and its profile.
void replyJiwaiUser(const QString& id, const QString& name, int followers = 5, const QJsonObject& extra = {})
{
    // The extra object goes to the check alone, so a status, delay or truncation strikes the
    // verification while the profile below stays good.
    replyJiwai(kUserPath, userXml(id, name, followers), extra);
    // The profile is scripted under the id and under the name, so the answer does not depend on
    // which of the two a request uses, and it repeats so that the number of requests does not
    // matter either.
    for (const QString& who : {id, name})
        replyJiwai(QStringLiteral("/users/show/%1.xml").arg(who), userXml(id, name, followers), QJsonObject{{"repeat", true}});
}

// The requests of the peer's log whose path holds the text.
QStringList requestsWith(const QStringList& requests, const QString& text)
{
    // Order and duplicates are kept, so the size of the result counts requests and not distinct
    // paths.
    QStringList out;
    for (const QString& r : requests)
        if (r.contains(text))
            out << r;
    return out;
}

// Answers scripted for the same path without a repeat are used up in the order they were scripted.
// The wrong-code test relies on it: its first access request gets the 401, its second the token
// pair.
void replyTwitter(const QString& path, const QString& body, const QJsonObject& extra = {})
{
    MicroBlogPeer::instance().reply(QStringLiteral("twitter"), QStringLiteral("GET"), path, body, extra);
}

// Two wizards run against the same store, first empty and then with one account, because the start
// page's choices depend on what is stored when the wizard opens.
TEST_F(AccountWizardSignIn, TheStartPageOffersConfigureAndRemoveOnlyWithAccounts)
{
    // An ASSERT inside the lambda leaves the lambda alone: run still closes and deletes the
    // wizard, and the expectations after run are still evaluated. Whatever they need must
    // therefore hold a sensible value even when the lambda stopped early.
    run(0, 0, [&](Wizard* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Microblog Account Setup"));
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Microblog Account Setup"));
        EXPECT_TRUE(w->rbAddAccount->isChecked());
        EXPECT_FALSE(w->rbConfigureAccount->isEnabled());
        EXPECT_FALSE(w->rbRemoveAccount->isEnabled());
        EXPECT_FALSE(w->lblConfigureAccount->isEnabled());
        EXPECT_FALSE(w->lblRemoveAccount->isEnabled());
        EXPECT_FALSE(w->acBack->isEnabled());
        EXPECT_TRUE(w->acNext->isEnabled());
    });

    const std::int32_t only = storeAccount(QStringLiteral("Work"), QStringLiteral("walter"));
    run(0, 0, [&](Wizard* w) {
        EXPECT_TRUE(w->rbConfigureAccount->isEnabled());
        EXPECT_TRUE(w->rbRemoveAccount->isEnabled());
        EXPECT_TRUE(w->lblRemoveAccount->isEnabled());
        // the last account removed: back on the start page the disabled choice gives way
        w->rbRemoveAccount->setChecked(true);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageSelectAccount);
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Remove Microblog Account"));
        // When removing, the list is the last page: there is nothing to go on to, so Next is off
        // and the cancel action serves as Close.
        EXPECT_FALSE(w->acNext->isEnabled());
        EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Close"));
        // The account is deleted through the data module and not through the wizard's grid, so the
        // expectations below hold only if the start page looks at the stored accounts again when
        // Back returns to it.
        ASSERT_TRUE(accounts->DeleteAccount(only));
        back(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageMain);
        // The remove choice was checked when it lost its last account. The selection has to move
        // to adding, or Next would follow a choice the user can no longer make.
        EXPECT_TRUE(w->rbAddAccount->isChecked());
        EXPECT_FALSE(w->rbRemoveAccount->isEnabled());
    });
}

// Sign-in by user name and password: verified at the service, stored with the password sealed, the
// newest ids asked for, then the backup page.
TEST_F(AccountWizardSignIn, APasswordAccountIsVerifiedStoredSealedAndReachesTheBackupPage)
{
    // userXml builds the display name from the screen name, which is why "walter" is expected back
    // as "Name walter" further down.
    replyJiwaiUser(QStringLiteral("u7"), QStringLiteral("walter"), 12);
    // The same value is looked for in three places: in the login the peer received, in the account
    // read back, and, where it must not appear, in the raw column.
    const QString password = QStringLiteral("s3cret-pa55");
    // Collected while the wizard walks through its pages and compared in one go after it is gone,
    // which checks the order as well as the texts.
    QStringList titles;
    run(0, 0, [&](Wizard* w) {
        toAccountPage(w, mbwizard::kJiwai);
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Microblog Account Properties"));
        EXPECT_TRUE(w->pnlUserPassword->isVisible());
        EXPECT_TRUE(w->edUsername->isEnabled());
        EXPECT_FALSE(w->btnVerify->isVisible());
        EXPECT_EQ(w->edPassword->echoMode(), QLineEdit::Password);
        // The blanks around the name are deliberate: the account is looked up and compared below
        // as "My Microblog", so the wizard has to trim it.
        fill(w, QStringLiteral("  My Microblog "), QStringLiteral("walter"), password);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
        titles << w->lblPageMainTitle->text();
        EXPECT_TRUE(w->rbDefaultSource->isChecked());
        EXPECT_FALSE(w->edAppKey->isEnabled());
        EXPECT_EQ(w->edAppSecret->echoMode(), QLineEdit::Password);
        next(w);
        // Checked without waiting: Next itself has to switch to the progress page, before an
        // answer of the service is handled.
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageProgress);
        titles << w->lblPageMainTitle->text() << w->lblStatus->text();
        EXPECT_FALSE(w->acNext->isEnabled());
        EXPECT_TRUE(w->acCancel->isEnabled());
        // Waiting lets the hub's completions arrive: the backup page is reached once the check was
        // answered and the account stored.
        ASSERT_TRUE(waitPage(w, Wizard::kPageBackup));
        titles << w->lblPageMainTitle->text();
        // A positive id shows that the account was stored. It stays 0 when the store refuses, as a
        // later test checks.
        EXPECT_GT(w->Account.AccountId, 0);
    });
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Message Source"), QStringLiteral("Requesting Service"),
                                   QStringLiteral("Validating account info..."), QStringLiteral("Back Up Your Messages")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(asked.empty());

    // the service saw the typed login; then the newest ids were asked for
    const QJsonObject verify = peerRequest(kUserPath);
    // The peer reports the basic login as user name, colon and password, so one comparison covers
    // both fields.
    EXPECT_EQ(verify[QStringLiteral("basic")].toString(), QStringLiteral("walter:") + password);

    const TPvLkMicroBlogAccountRec stored = storedAccount(QStringLiteral("My Microblog"));
    // storedAccount hands back a default record when the name is not found, so the id is asserted
    // before the other fields are compared.
    ASSERT_GT(stored.AccountId, 0);
    EXPECT_EQ(stored.AccountName, QStringLiteral("My Microblog"));
    EXPECT_EQ(stored.Username, QStringLiteral("walter"));
    EXPECT_EQ(stored.Password, password);
    EXPECT_EQ(stored.AccountUserId, QStringLiteral("u7"));
    EXPECT_EQ(stored.DisplayName, QStringLiteral("Name walter"));
    EXPECT_EQ(stored.HostId, mbwizard::kJiwai);
    // With the default message source chosen, no key pair of the account's own may be stored.
    EXPECT_TRUE(stored.AppKey.isEmpty());
    EXPECT_TRUE(stored.PrivateKey.isEmpty());
    EXPECT_FALSE(stored.Homepage.isEmpty());
    // The column is read with plain SQL because GetAccount opens the secrets: only the raw text
    // shows whether the password was sealed. If no row is found the value is empty and the prefix
    // check fails, so a missing row does not pass unnoticed.
    const QString column =
        rows(QStringLiteral("select PQZJMBA_PASSWORD from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1").arg(stored.AccountId)).value(0);
    EXPECT_TRUE(column.startsWith(QLatin1String("PV1$"))) << column.toStdString();
    EXPECT_FALSE(column.contains(password));
}

// The two halves meet through the buttons: Skip on the backup page goes past the follow page (no
// official account on this service) to the summary, and Finish without sharing ends the wizard
// with OK, posting nothing.
TEST_F(AccountWizardSignIn, SkippingTheBackupEndsOnTheSummaryAndFinishClosesWithOk)
{
    replyJiwaiUser(QStringLiteral("u8"), QStringLiteral("vera"), 0);
    QStringList pages;
    // run hands back the result the modal wizard ended with, so the mrOk expected below has to
    // come from Finish.
    const int result = run(0, 0, [&](Wizard* w) {
        toAccountPage(w, mbwizard::kJiwai);
        fill(w, QStringLiteral("Vera"), QStringLiteral("vera"), QStringLiteral("pw"));
        next(w);
        // The first Next leads to the message source page, the second accepts the default source
        // and starts the verification.
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageBackup));
        EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Skip"));
        // On this page the cancel action is labelled Skip and moves on to a later page instead of
        // leaving the wizard.
        cancel(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageSummary));
        pages << w->lblPageMainTitle->text() << w->acNext->text();
        w->cbShare->setChecked(false);
        next(w);
        // Read inside the lambda because run deletes the wizard as soon as its modal loop has
        // returned.
        EXPECT_TRUE(w->Finished);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Setup Complete"), QStringLiteral("&Finish")}));
    for (const QString& path : peerRequests())
        EXPECT_FALSE(path.contains(QLatin1String("update"))) << path.toStdString();
    EXPECT_GT(storedAccount(QStringLiteral("Vera")).AccountId, 0);
}

// Each bad input stops on its page with its message and the focus where the fault is.
TEST_F(AccountWizardSignIn, TheAccountAndMessageSourcePagesRefuseBadInputInOrder)
{
    // One account is on the service the test adds to, the other on a different one: "walter" must
    // be refused there as a duplicate and "olga" accepted.
    storeAccount(QStringLiteral("Work"), QStringLiteral("walter"));
    storeAccount(QStringLiteral("Elsewhere"), QStringLiteral("olga"), kTwitter);
    struct Case {
        const char* name;
        const char* account;
        const char* user;
        const char* password;
        const char* message;
        const char* focus;
    };
    // Each row has a single fault and is otherwise valid, so the message and the focus can be
    // traced to one check. The second row, " wORK ", matches the stored "Work" only after trimming
    // and without regard to case; the last, "WALTER", likewise matches "walter".
    const Case cases[] = {
        {"a blank name", "   ", "new", "pw", "Please enter a valid Microblog Account Name.", "edAccountName"},
        {"a name taken in another case", " wORK ", "new", "pw",
         "This Microblog Account Name has already existed. Please enter a different name.", "edAccountName"},
        {"a blank user name", "Fresh", "  ", "pw", "Please enter a valid Username.", "edUsername"},
        {"a blank password", "Fresh", "new", "  ", "Please enter a valid Password.", "edPassword"},
        {"the user already set up at the service", "Fresh", "WALTER", "pw", "This microblog account has already been set up.",
         "edUsername"},
    };
    run(0, 0, [&](Wizard* w) {
        toAccountPage(w, mbwizard::kJiwai);
        // the edits stop at their limits
        for (auto [edit, limit] : {std::pair{w->edAccountName, 50}, std::pair{w->edUsername, 100}, std::pair{w->edPassword, 50}}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            // The edit is emptied first so that the length measured below comes from the typed
            // keys alone. One key more than the limit is typed: 51 into the account name must
            // leave 50.
            edit->clear();
            QTest::keyClicks(edit, QString(limit + 1, u'x'));
            EXPECT_EQ(edit->text().size(), limit);
        }
        // Moves the mark past the boxes recorded so far, so that each case below sees just its own
        // message.
        newAsked();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // fill sets all three edits, so nothing of the previous case is left in a field this
            // one does not care about.
            fill(w, QString::fromUtf8(c.account), QString::fromUtf8(c.user), QString::fromUtf8(c.password));
            next(w);
            // The list must hold exactly one text: the page stops at the first fault and does not
            // go on to report another.
            EXPECT_EQ(newAsked(), QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
            // The focus widget can be null, and the next line dereferences it.
            ASSERT_TRUE(w->focusWidget());
            EXPECT_EQ(w->focusWidget()->objectName(), QString::fromLatin1(c.focus));
        }
        // the same user at another service is no duplicate
        fill(w, QStringLiteral("Fresh"), QStringLiteral("olga"), QStringLiteral("pw"));
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
        EXPECT_TRUE(newAsked().isEmpty());

        // an own message source needs both halves
        w->rbOwnSource->setChecked(true);
        EXPECT_TRUE(w->edAppKey->isEnabled());
        EXPECT_TRUE(w->edAppSecret->isEnabled());
        w->edAppKey->clear();
        // Typed like the account fields above: 33 keys must leave 32.
        QTest::keyClicks(w->edAppKey, QString(33, u'k'));
        EXPECT_EQ(w->edAppKey->text().size(), 32);
        const struct {
            const char* key;
            const char* secret;
            const char* message;
            const char* focus;
        } sources[] = {
            {"  ", "s", "Please enter a valid App Key.", "edAppKey"},
            {"k", " ", "Please enter a valid Private Key.", "edAppSecret"},
        };
        // As with the account page, each row leaves one half blank and fills the other, so each
        // message belongs to one edit.
        for (const auto& s : sources) {
            SCOPED_TRACE(s.message);
            w->edAppKey->setText(QString::fromLatin1(s.key));
            w->edAppSecret->setText(QString::fromLatin1(s.secret));
            next(w);
            EXPECT_EQ(newAsked(), QStringList{QString::fromLatin1(s.message)});
            EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
            EXPECT_EQ(w->focusWidget()->objectName(), QString::fromLatin1(s.focus));
        }
        // the default source takes neither
        w->rbDefaultSource->setChecked(true);
        EXPECT_FALSE(w->edAppKey->isEnabled());
        // The edits still hold the last refused pair, a key with a blank secret. Back has to leave
        // the page without checking it.
        back(w);
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
        back(w);
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageSelectHost);
        // Going back as far as the service list drops what was typed for the account, the name and
        // the password included, so nothing carries over to another service.
        EXPECT_TRUE(w->edAccountName->text().isEmpty());
        EXPECT_TRUE(w->edPassword->text().isEmpty());
    });
    // The two accounts stored at the start are still the only ones: the walk through the pages
    // stored nothing.
    EXPECT_EQ(storedCount(), 2);
}

// A refused or failed verification shows the hub's error and returns to the account page; Next then
// verifies again.
TEST_F(AccountWizardSignIn, ARefusedOrUnreachableVerificationReturnsToTheAccountPage)
{
    // A case is the kind of failing answer the peer gives to the check: a status other than 200,
    // or an answer cut short.
    struct Case {
        const char* name;
        int status;
        bool truncate;
    };
    // The first case is an answer that says no, the second a success status whose answer never
    // completes. Both have to end in the same place for the user.
    const Case cases[] = {{"the service refuses the login", 401, false}, {"the connection breaks off", 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer and the error list start afresh for each case, so the single error expected
        // below is the one of this case.
        MicroBlogPeer::instance().reset();
        errors.clear();
        QJsonObject extra{{"status", c.status}};
        if (c.truncate)
            extra[QStringLiteral("truncate")] = true;
        // The failing answer carries no repeat, so it is spent on the first try and the good one
        // scripted later inside the lambda serves the second.
        replyJiwaiUser(QStringLiteral("u7"), QStringLiteral("walter"), 5, extra);
        run(0, 0, [&](Wizard* w) {
            toAccountPage(w, mbwizard::kJiwai);
            fill(w, QStringLiteral("Mine"), QStringLiteral("walter"), QStringLiteral("wrong"));
            next(w);
            next(w);
            // The second Next left the account page for the progress page, so arriving here means
            // the failure has come back.
            ASSERT_TRUE(waitPage(w, Wizard::kPageAccountInfo));
            EXPECT_EQ(errors.size(), 1);
            EXPECT_FALSE(w->VerifyOnly);
            EXPECT_EQ(w->edAccountName->text(), QStringLiteral("Mine"));
            // the second try goes through
            replyJiwaiUser(QStringLiteral("u7"), QStringLiteral("walter"));
            // The password typed is still "wrong": the peer answers by its script and does not
            // judge the login, so the retry depends on the new answer alone.
            next(w);
            next(w);
            EXPECT_TRUE(waitPage(w, Wizard::kPageBackup));
        });
        EXPECT_GT(storedAccount(QStringLiteral("Mine")).AccountId, 0);
        // The next case adds the same name and user again, and both would be refused as duplicates
        // if this account stayed.
        ASSERT_TRUE(accounts->DeleteAccount(storedAccount(QStringLiteral("Mine")).AccountId));
    }
}

// The peer not listening at all: the failure comes back as the hub's error.
TEST_F(AccountWizardSignIn, AServiceThatIsDownFailsTheVerification)
{
    // The settings file in the test's configuration directory, where the service's API address is
    // changed for the length of this test.
    const QString store = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Parvane/Registry.ini");
    // Puts the peer's address back from a destructor, so that it also happens when an ASSERT
    // leaves the test early. Without it later tests in the same process would go on using the dead
    // address.
    struct Restore {
        QString file;
        ~Restore()
        {
            pvtest::writeMicroBlogSettings(file, {{QStringLiteral("JiwaiApiHost"), MicroBlogPeer::instance().address(QStringLiteral("jiwai"))}});
        }
    } restore{store};
    // A loopback port on which nothing is expected to listen: the connection is refused without
    // any wait for a remote machine.
    pvtest::writeMicroBlogSettings(store, {{QStringLiteral("JiwaiApiHost"), QStringLiteral("http://127.0.0.1:1")}});
    run(0, 0, [&](Wizard* w) {
        toAccountPage(w, mbwizard::kJiwai);
        fill(w, QStringLiteral("Mine"), QStringLiteral("walter"), QStringLiteral("pw"));
        next(w);
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageAccountInfo));
    });
    // The failure is reported once, and an account that could not be verified is not stored.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(storedCount(), 0);
}

TEST_F(AccountWizardSignIn, CancelDuringVerificationReturnsToTheAccountPageQuietly)
{
    // The delay keeps the check unanswered while Cancel is pressed. Without it the verification
    // could be over first and the test would cancel a different page.
    replyJiwaiUser(QStringLiteral("u7"), QStringLiteral("walter"), 5, QJsonObject{{"delay", 3}});
    run(0, 0, [&](Wizard* w) {
        toAccountPage(w, mbwizard::kJiwai);
        fill(w, QStringLiteral("Mine"), QStringLiteral("walter"), QStringLiteral("pw"));
        next(w);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageProgress);
        // On the progress page Cancel ends the running request and not the wizard, which is why
        // the window must still be visible afterwards.
        cancel(w);
        EXPECT_TRUE(w->isVisible());
        ASSERT_TRUE(waitPage(w, Wizard::kPageAccountInfo));
        // The progress page had switched Next off. It has to be usable again, or the user could
        // not try once more.
        EXPECT_TRUE(w->acNext->isEnabled());
    });
    // A cancelled request is the user's own doing, so neither the hub's error nor a message box
    // may appear.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(storedCount(), 0);
}

// The store refuses what the wizard's checks let through (another account took the name while the
// service answered): its reason shows, the wizard stays on the account page, nothing follows.
TEST_F(AccountWizardSignIn, ARefusedStoreShowsTheReasonAndAsksForNothingMore)
{
    // The delay opens the gap this test needs: the wizard's own name check has passed, but the
    // account is not stored yet.
    replyJiwaiUser(QStringLiteral("u7"), QStringLiteral("walter"), 5, QJsonObject{{"delay", 1}});
    run(0, 0, [&](Wizard* w) {
        toAccountPage(w, mbwizard::kJiwai);
        fill(w, QStringLiteral("Shared"), QStringLiteral("walter"), QStringLiteral("pw"));
        next(w);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageProgress);
        // The rival account goes straight to the store while the request runs. Its name differs
        // from "Shared" in case alone, so the store has to compare without regard to case to
        // refuse the wizard's account.
        storeAccount(QStringLiteral("SHARED"), QStringLiteral("someone"));
        ASSERT_TRUE(waitPage(w, Wizard::kPageAccountInfo));
        // The id is still 0, so the wizard does not take the refused account for a stored one.
        EXPECT_EQ(w->Account.AccountId, 0);
        // no late step moves the wizard on
        QTest::qWait(300);
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
    });
    // The refusal comes from the local store and not from a request, so it is shown as a message
    // box of the wizard and recorded in asked.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].icon, TPvJMessageIcon::Error);
    EXPECT_EQ(asked[0].text, QStringLiteral("Another microblog account already has the name \"Shared\"."));
    // The one account is the rival stored during the request.
    EXPECT_EQ(storedCount(), 1);
    // the check and the user's profile only: no newest ids, no backups
    for (const QString& request : peerRequests())
        EXPECT_TRUE(request == QStringLiteral("GET ") + kUserPath || request.startsWith(QLatin1String("GET /users/show/")))
            << request.toStdString();
}

// Sign-in by the code the service's page shows: the test's browser reads it off the authorize page;
// a wrong code fails at the service and the code is asked again.
TEST_F(AccountWizardSignIn, TheCodeFromTheAuthorizePageSignsInAfterAWrongOne)
{
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    // The secrets by which the peer judges signatures: the own source's key, then both tokens,
    // since the request token signs the access request and the access token signs what follows.
    peer.credentials(QJsonObject{{"my-key", "my-secret"}}, QJsonObject{{"rt", "rts"}, {"at", "ats"}});
    replyTwitter(QStringLiteral("/oauth/request_token"), QStringLiteral("oauth_token=rt&oauth_token_secret=rts"));
    replyTwitter(QStringLiteral("/oauth/authorize"), QStringLiteral("<html><body>Your code: <b id=\"pin\">4711</b></body></html>"),
                 QJsonObject{{"type", "text/html"}, {"repeat", true}});
    // Two answers for one path, used in order: the first code is refused whatever it is, the
    // second accepted. The peer does not compare codes, so the test checks afterwards which ones
    // were sent.
    replyTwitter(QStringLiteral("/oauth/access_token"), QStringLiteral("no"), QJsonObject{{"status", 401}});
    replyTwitter(QStringLiteral("/oauth/access_token"), QStringLiteral("oauth_token=at&oauth_token_secret=ats"));
    replyTwitter(kTwitterUserPath, userXml(QStringLiteral("t9"), QStringLiteral("tweety"), 3));
    // The test's browser: the service library opens the authorize address of the request token in
    // the desktop's browser (its own opener, out of the test's reach), where the user reads the code.
    const QString authorize = peer.address(QStringLiteral("twitter")) + QStringLiteral("/oauth/authorize?oauth_token=rt");
    QString code;
    run(0, 0, [&](Wizard* w) {
        toAccountPage(w, kTwitter);
        EXPECT_FALSE(w->pnlUserPassword->isVisible());
        // The name contains markup on purpose. The authorization page must show it escaped, while
        // the store must keep it exactly as typed.
        fill(w, QStringLiteral("Bird <b>& co</b>"));
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
        w->rbOwnSource->setChecked(true);
        // The blanks around the key must be trimmed before it signs anything: the peer knows
        // "my-key", and the stored key is compared with that as well.
        w->edAppKey->setText(QStringLiteral(" my-key "));
        w->edAppSecret->setText(QStringLiteral("my-secret"));
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageStartAuthorize);
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Authorization Required"));
        // the name is text inside the page's markup
        EXPECT_TRUE(w->lblAuthorize->text().contains(QStringLiteral("<b>Bird &lt;b&gt;&amp; co&lt;/b&gt;</b>")));
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageAuthVerifier));
        EXPECT_TRUE(w->edVerifier->isVisible());
        EXPECT_TRUE(w->lblVerifierDescription->text().startsWith(QStringLiteral("Please enter the verification code")));
        EXPECT_EQ(w->edVerifier->maxLength(), 100);
        // Takes the word between the pin element's opening tag and the next tag, "4711" in the
        // scripted page. Without a match the capture is empty and the next expectation fails. The
        // call blocks the wizard's thread until the page has been read.
        code = QRegularExpression(QStringLiteral("id=\"pin\">(\\w+)<")).match(QString::fromUtf8(httpGet(authorize))).captured(1);
        EXPECT_EQ(code, QStringLiteral("4711"));

        // a blank code is asked for
        w->edVerifier->setText(QStringLiteral("  "));
        next(w);
        // The blank code is stopped in the wizard and sends no request: the list of verifiers
        // compared at the end has no entry for it.
        EXPECT_EQ(newAsked(), QStringList{QStringLiteral("Please enter your Verification Code.")});
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageAuthVerifier);

        // a wrong code: the service refuses, the code step comes again, emptied
        w->edVerifier->setText(QStringLiteral("0000"));
        next(w);
        // The error is awaited before the page because the wizard stood on this same page when
        // Next was pressed; the page alone would be weak proof that the refused login has come
        // back.
        ASSERT_TRUE(pvtest::pumpUntil([&] { return errors.size() == 1; }));
        ASSERT_TRUE(waitPage(w, Wizard::kPageAuthVerifier));
        EXPECT_TRUE(w->edVerifier->text().isEmpty());

        // The code is entered with blanks around it, as a pasted one may be. The peer must receive
        // it as plain "4711".
        w->edVerifier->setText(QStringLiteral(" ") + code + QStringLiteral(" "));
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageBackup));
    });
    // Still the single error of the wrong code: the second try added none.
    EXPECT_EQ(errors.size(), 1);

    // every request signed with the own source; the second access request carried the page's code
    QStringList verifiers;
    for (const auto& entry : peer.log()) {
        const QJsonObject o = entry.toObject();
        // The authorize page was fetched by the test's plain GET, which carries no signature to
        // check.
        if (o[QStringLiteral("path")].toString() == QLatin1String("/oauth/authorize"))
            continue;
        // The outer object holds the peer's verdict on the signature, the inner one of the same
        // name the parameters that were sent.
        const QJsonObject oauth = o[QStringLiteral("oauth")].toObject();
        EXPECT_TRUE(oauth[QStringLiteral("valid")].toBool()) << o[QStringLiteral("path")].toString().toStdString();
        if (o[QStringLiteral("path")].toString() == QLatin1String("/oauth/access_token"))
            verifiers << oauth[QStringLiteral("oauth")].toObject()[QStringLiteral("oauth_verifier")].toString();
    }
    EXPECT_EQ(verifiers, (QStringList{QStringLiteral("0000"), QStringLiteral("4711")}));

    // Looked up by the raw name: the escaping seen on the authorization page must not have reached
    // the store.
    const TPvLkMicroBlogAccountRec stored = storedAccount(QStringLiteral("Bird <b>& co</b>"));
    ASSERT_GT(stored.AccountId, 0);
    // No user name was typed in this sign-in; it comes from the user the service reported for the
    // access token.
    EXPECT_EQ(stored.Username, QStringLiteral("tweety"));
    EXPECT_TRUE(stored.Password.isEmpty());
    EXPECT_EQ(stored.Token, QStringLiteral("at"));
    EXPECT_EQ(stored.TokenSecret, QStringLiteral("ats"));
    EXPECT_EQ(stored.AppKey, QStringLiteral("my-key"));
    EXPECT_EQ(stored.PrivateKey, QStringLiteral("my-secret"));
    EXPECT_EQ(stored.HostId, kTwitter);
    // rows gives each row as one text with its columns separated by a bar, so splitting yields the
    // three secrets. If no row were found the split would leave one empty text, which fails the
    // prefix check below.
    const QStringList sealed = rows(QStringLiteral("select PQZJMBA_TOKEN, PQZJMBA_TOKEN_SECRET, PQZJMBA_APP_SECRET_KEY from "
                                                   "PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1")
                                        .arg(stored.AccountId))
                                   .value(0)
                                   .split(u'|');
    for (const QString& column : sealed)
        EXPECT_TRUE(column.startsWith(QLatin1String("PV1$"))) << column.toStdString();
}

// The user a browser sign-in reports is checked against the stored accounts of the service.
TEST_F(AccountWizardSignIn, ABrowserSignInOfAUserAlreadySetUpIsRefusedAfterVerification)
{
    // The stored user is "Tweety" and the service reports "tweety", so the comparison must ignore
    // case. It cannot be made earlier, because the user is unknown until the sign-in has finished.
    storeAccount(QStringLiteral("Old"), QStringLiteral("Tweety"), kTwitter);
    MicroBlogPeer& peer = MicroBlogPeer::instance();
    replyTwitter(QStringLiteral("/oauth/request_token"), QStringLiteral("oauth_token=rt&oauth_token_secret=rts"));
    replyTwitter(QStringLiteral("/oauth/access_token"), QStringLiteral("oauth_token=at&oauth_token_secret=ats"));
    replyTwitter(kTwitterUserPath, userXml(QStringLiteral("t9"), QStringLiteral("tweety")));
    run(0, 0, [&](Wizard* w) {
        toAccountPage(w, kTwitter);
        fill(w, QStringLiteral("New"));
        // Three steps: to the message source page, to the authorization page, and from there to
        // the token request.
        next(w);
        next(w);
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageAuthVerifier));
        // Any code will do here, as the scripted access answer accepts the request regardless.
        w->edVerifier->setText(QStringLiteral("1"));
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageAccountInfo));
        EXPECT_EQ(newAsked(), QStringList{QStringLiteral("This microblog account has already been set up.")});
    });
    EXPECT_EQ(storedCount(), 1);
    EXPECT_FALSE(peerRequests().contains(QStringLiteral("GET /1/statuses/user_timeline.xml")));
    // The request token, the access token and the check of the user: after the refusal nothing
    // more was asked of the service.
    EXPECT_EQ(peer.log().size(), 3);
}

// Configuring: the stored values in the fields, a new password checked with "&Verify", then stored
// with an own message source.
TEST_F(AccountWizardSignIn, ConfiguringVerifiesTheNewPasswordAndStoresTheOwnSource)
{
    const std::int32_t id = storeAccount(QStringLiteral("Work"), QStringLiteral("walter"));
    // The check is needed twice, for the Verify button and again for Next, so its answer has to
    // repeat.
    replyJiwaiUser(QStringLiteral("u7"), QStringLiteral("walter"), 40, QJsonObject{{"repeat", true}});
    run(0, 0, [&](Wizard* w) {
        w->rbConfigureAccount->setChecked(true);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageSelectAccount);
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Existing Mircoblog Accounts"));
        // Column 3 holds the delete cells, which belong to removing; the removal test finds the
        // same column shown.
        EXPECT_TRUE(w->cxgAccounts->isColumnHidden(3));
        // No row is chosen first: Next works with the account that is current when the list opens.
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
        EXPECT_EQ(w->EditMode, 1);
        EXPECT_EQ(w->edAccountName->text(), QStringLiteral("Work"));
        EXPECT_EQ(w->edUsername->text(), QStringLiteral("walter"));
        EXPECT_FALSE(w->edUsername->isEnabled());
        EXPECT_EQ(w->edPassword->text(), QStringLiteral("pw-walter"));
        // The Verify button is tied to a changed password: hidden while the field holds the stored
        // one, shown as soon as it differs.
        EXPECT_FALSE(w->btnVerify->isVisible());
        w->edPassword->setText(QStringLiteral("new-pw"));
        EXPECT_TRUE(w->btnVerify->isVisible());
        w->btnVerify->click();
        // This wait works because no box has been shown in this test yet. newAsked moves a mark
        // but does not empty asked, so after an earlier box the condition would be true at once.
        ASSERT_TRUE(pvtest::pumpUntil([&] { return !asked.empty(); }));
        EXPECT_EQ(newAsked(), QStringList{QStringLiteral("Account validation passed.")});
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
        // The check by button must not leave its mark behind, since the Next below has to store
        // the account and not just verify it.
        EXPECT_FALSE(w->VerifyOnly);
        // the own name passes; the changes are stored through Next
        w->edAccountName->setText(QStringLiteral("wORK"));
        // "wORK" equals the stored name but for its case. It passes because the name belongs to
        // the account being edited; the add test sees the same kind of match refused.
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
        w->rbOwnSource->setChecked(true);
        w->edAppKey->setText(QStringLiteral("own-key"));
        w->edAppSecret->setText(QStringLiteral("own-secret"));
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageConfigureSuccess));
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Update Successful"));
        EXPECT_FALSE(w->acNext->isEnabled());
        EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Close"));
    });
    TPvLkMicroBlogAccountRec stored;
    // Read by id and not by name, since the name is one of the values that changed.
    accounts->GetAccount(id, false, stored);
    EXPECT_EQ(stored.AccountName, QStringLiteral("wORK"));
    EXPECT_EQ(stored.Password, QStringLiteral("new-pw"));
    EXPECT_EQ(stored.AppKey, QStringLiteral("own-key"));
    EXPECT_EQ(stored.PrivateKey, QStringLiteral("own-secret"));
    EXPECT_EQ(storedCount(), 1);
    // both checks carried the new password; nothing was backed up
    const QStringList requests = peerRequests();
    // One check came from the Verify button and one from Next: a password verified by hand is
    // verified again before it is stored.
    EXPECT_EQ(requestsWith(requests, kUserPath).size(), 2);
    EXPECT_TRUE(requestsWith(requests, QStringLiteral("statuses")).isEmpty()) << requests.join(u' ').toStdString();
    for (const auto& entry : MicroBlogPeer::instance().log())
        if (entry.toObject()[QStringLiteral("path")].toString() == kUserPath)
            EXPECT_EQ(entry.toObject()[QStringLiteral("basic")].toString(), QStringLiteral("walter:new-pw"));

    // opened for the account directly, the own source is chosen with its pair
    run(2, id, [&](Wizard* w) {
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
        EXPECT_FALSE(w->acBack->isEnabled());
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
        EXPECT_TRUE(w->rbOwnSource->isChecked());
        EXPECT_EQ(w->edAppKey->text(), QStringLiteral("own-key"));
        EXPECT_EQ(w->edAppSecret->text(), QStringLiteral("own-secret"));
    });
}

// Configuring a browser sign-in account authorizes again; the new access pair is verified, then stored.
TEST_F(AccountWizardSignIn, ConfiguringABrowserAccountAuthorizesVerifiesAndStoresTheNewPair)
{
    // The service will report the same user this account already has, so the duplicate check must
    // not count the account against itself.
    const std::int32_t id = storeAccount(QStringLiteral("Bird"), QStringLiteral("tweety"), kTwitter);
    replyTwitter(QStringLiteral("/oauth/request_token"), QStringLiteral("oauth_token=rt&oauth_token_secret=rts"));
    replyTwitter(QStringLiteral("/oauth/access_token"), QStringLiteral("oauth_token=at2&oauth_token_secret=ats2"));
    replyTwitter(kTwitterUserPath, userXml(QStringLiteral("id-tweety"), QStringLiteral("tweety")));
    run(2, id, [&](Wizard* w) {
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
        EXPECT_FALSE(w->pnlUserPassword->isVisible());
        EXPECT_FALSE(w->btnVerify->isVisible());
        // The new name is typed before the browser sign-in and has to survive it: it is stored
        // together with the new pair.
        w->edAccountName->setText(QStringLiteral("Bird Two"));
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageStartAuthorize);
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageAuthVerifier));
        w->edVerifier->setText(QStringLiteral("99"));
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageConfigureSuccess));
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The new pair is checked once, between the access request and the store.
    EXPECT_EQ(requestsWith(peerRequests(), kTwitterUserPath).size(), 1);
    TPvLkMicroBlogAccountRec stored;
    accounts->GetAccount(id, false, stored);
    EXPECT_EQ(stored.AccountName, QStringLiteral("Bird Two"));
    EXPECT_EQ(stored.Token, QStringLiteral("at2"));
    EXPECT_EQ(stored.TokenSecret, QStringLiteral("ats2"));
    EXPECT_EQ(stored.Username, QStringLiteral("tweety"));
    EXPECT_EQ(storedCount(), 1);
}

// Authorizing an account again as the user another stored account holds is refused as adding it
// would be; the account keeps its user and access pair.
TEST_F(AccountWizardSignIn, AuthorizingAgainAsTheUserOfAnotherAccountIsRefused)
{
    const std::int32_t id = storeAccount(QStringLiteral("Bird"), QStringLiteral("tweety"), kTwitter);
    storeAccount(QStringLiteral("Cat"), QStringLiteral("sylvester"), kTwitter);
    replyTwitter(QStringLiteral("/oauth/request_token"), QStringLiteral("oauth_token=rt&oauth_token_secret=rts"));
    replyTwitter(QStringLiteral("/oauth/access_token"), QStringLiteral("oauth_token=at2&oauth_token_secret=ats2"));
    // The service reports the user of the account "Cat", in another case than the stored
    // "sylvester", so once more the match has to ignore case.
    replyTwitter(kTwitterUserPath, userXml(QStringLiteral("id-sylvester"), QStringLiteral("Sylvester")));
    run(2, id, [&](Wizard* w) {
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageStartAuthorize);
        next(w);
        ASSERT_TRUE(waitPage(w, Wizard::kPageAuthVerifier));
        w->edVerifier->setText(QStringLiteral("99"));
        next(w);
        // The refusal leads back to the account page and not to the success page, although
        // authorization and check both went through.
        ASSERT_TRUE(waitPage(w, Wizard::kPageAccountInfo));
        EXPECT_EQ(newAsked(), QStringList{QStringLiteral("This microblog account has already been set up.")});
    });
    TPvLkMicroBlogAccountRec stored;
    accounts->GetAccount(id, false, stored);
    EXPECT_EQ(stored.AccountName, QStringLiteral("Bird"));
    EXPECT_EQ(stored.Username, QStringLiteral("tweety"));
    // The old token is not spelled out in this test, so it is enough that the refused one did not
    // replace it.
    EXPECT_NE(stored.Token, QStringLiteral("at2"));
    EXPECT_EQ(storedCount(), 2);
}

TEST_F(AccountWizardSignIn, RemovingAnAccountAsksFirstAndStaysOnTheList)
{
    storeAccount(QStringLiteral("Work"), QStringLiteral("walter"));
    const std::int32_t alpha = storeAccount(QStringLiteral("Alpha"), QStringLiteral("al"));
    run(0, 0, [&](Wizard* w) {
        w->rbRemoveAccount->setChecked(true);
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageSelectAccount);
        QTableView* grid = w->cxgAccounts;
        ASSERT_FALSE(grid->isColumnHidden(3));
        ASSERT_EQ(grid->model()->rowCount(), 2);
        // Finds a row by the name in column 1, so the test does not depend on how the grid orders
        // the accounts; -1 when the name is not listed.
        const auto rowOf = [grid](const QString& name) {
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                if (grid->model()->index(r, 1).data().toString() == name)
                    return r;
            return -1;
        };
        // Sends a real click to the middle of the row's delete cell. It goes to the viewport,
        // because that is the widget in which an item view receives its mouse events.
        const auto clickDelete = [grid](int row) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 3)).center());
        };
        // The reply to the question must be in place before the click brings the question up.
        answers = {kMrNo};
        clickDelete(rowOf(QStringLiteral("Alpha")));
        ASSERT_TRUE(pvtest::pumpUntil([&] { return !asked.empty(); }));
        EXPECT_EQ(newAsked(), QStringList{QStringLiteral("Are you sure you want to remove \"Alpha\" ?")});
        EXPECT_EQ(grid->model()->rowCount(), 2);
        answers = {kMrYes};
        clickDelete(rowOf(QStringLiteral("Alpha")));
        // Waits for the row to go and not for a question: asked still holds the first one, so a
        // wait on it would end at once.
        ASSERT_TRUE(pvtest::pumpUntil([&] { return grid->model()->rowCount() == 1; }));
        EXPECT_EQ(newAsked(), QStringList{QStringLiteral("Are you sure you want to remove \"Alpha\" ?")});
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageSelectAccount);
        EXPECT_EQ(grid->model()->index(0, 1).data().toString(), QStringLiteral("Work"));
        // the name cell is no button
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
        // Leaves time for a question that would come late; without the pause the check below could
        // pass too early.
        QTest::qWait(50);
        EXPECT_TRUE(newAsked().isEmpty());
    });
    EXPECT_EQ(storedCount(), 1);
    // The count alone would not tell which account went, so the removed id is looked up as well.
    EXPECT_TRUE(rows(QStringLiteral("select PQZJMBA_ID from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1").arg(alpha)).isEmpty());
}

// Adding at once asks for the community account first while the community service is configured,
// and goes no further, also after a set-up; without the service it starts on the service page.
TEST_F(AccountWizardSignIn, AddingAtOnceAsksForTheCommunityAccountOnlyWhileTheServiceIsConfigured)
{
    const QString question = QStringLiteral("To share your feeling and thoughts with other members of web jotara community, you will need to "
                                            "set up your web jotara account first. Do you want to set up now?");
    int setUps = 0;
    // The hook belongs to the class and outlives this test, while the function put into it counts
    // in a local variable. Returning true reports a set-up that succeeded.
    TPvJSNSAccountManager::AccountSetupRunner() = [&](TPvLkBlogAccountCompleteInfoRec&) {
        ++setUps;
        return true;
    };
    // Empties the hook on every way out of the test. Being declared after the counter, it is
    // destroyed before it, so the hook never refers to a counter that is gone.
    struct Reset {
        ~Reset() { TPvJSNSAccountManager::AccountSetupRunner() = {}; }
    } reset;
    // The question depends on there being no community account yet; with one the rest of the test
    // would prove nothing.
    ASSERT_FALSE(PvAmbrel->CommunityAccounts()->HasAccount());

    hub->SetCommunityServiceAddress(QStringLiteral("http://127.0.0.1:9/"));
    // Both answers must end the same way: Run returns 0 and the wizard never shows. They differ in
    // the set-up, which runs for Yes.
    for (int answer : {kMrNo, kMrYes}) {
        SCOPED_TRACE(answer);
        answers = {answer};
        bool shown = false;
        // The flag is set by run once the wizard is modal, so a false value shows that Run
        // returned before opening it.
        EXPECT_EQ(run(1, 0, [](Wizard*) {}, &shown), 0);
        EXPECT_FALSE(shown);
        EXPECT_EQ(newAsked(), QStringList{question});
    }
    EXPECT_EQ(setUps, 1);

    hub->SetCommunityServiceAddress(QString());
    bool shown = false;
    run(1, 0, [&](Wizard* w) {
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageSelectHost);
        EXPECT_FALSE(w->acBack->isEnabled());
        EXPECT_EQ(w->RunMode, 1);
        // a double-click on a service is Next
        chooseProvider(w, mbwizard::kJiwai);
        // chooseProvider selects the cell in column 1, the service's name, so the clicks below do
        // not hit one of the link columns.
        const QModelIndex cell = w->cxgProviders->currentIndex();
        QTest::mouseClick(w->cxgProviders->viewport(), Qt::LeftButton, {}, w->cxgProviders->visualRect(cell).center());
        QTest::mouseDClick(w->cxgProviders->viewport(), Qt::LeftButton, {}, w->cxgProviders->visualRect(cell).center());
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageAccountInfo);
        // The double-click must also take over the chosen service, as Next does, and not merely
        // change the page.
        EXPECT_EQ(w->Provider.ServiceCode, mbwizard::kJiwai);
        EXPECT_TRUE(w->acBack->isEnabled());
    }, &shown);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(newAsked().isEmpty());
}

// The provider grid: the service's links open through the link opener; "Find out more >>" shows only
// with its address configured.
TEST_F(AccountWizardSignIn, LinksOpenTheirAddressesAndFindOutMoreNeedsItsSetting)
{
    constexpr std::int32_t kExample = 98;
    // ensureProvider builds both addresses from the lower-cased name: "Example" gives the paths
    // /example and /example/join that the link cells must open. A service already listed under
    // this code would be left as it is.
    ensureProvider(kExample, QStringLiteral("Example"), 0);
    run(0, 0, [&](Wizard* w) {
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageSelectHost);
        chooseProvider(w, kExample);
        QTableView* grid = w->cxgProviders;
        const int row = grid->currentIndex().row();
        EXPECT_TRUE(grid->isColumnHidden(4));
        for (int column : {2, 3})
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
        // Exactly two addresses, in the order of the clicks: column 2 opens the service's page,
        // column 3 its join page.
        ASSERT_TRUE(pvtest::pumpUntil([&] { return opened.size() == 2; }));
        EXPECT_EQ(opened, (QStringList{QStringLiteral("http://example.com/example"), QStringLiteral("http://example.com/example/join")}));
        // Following the links neither left the page nor changed the service, so Next goes on with
        // the one chosen above.
        next(w);
        fill(w, QStringLiteral("Mine"), QStringLiteral("me"), QStringLiteral("pw"));
        next(w);
        ASSERT_EQ(w->GetActivePageIndex(), Wizard::kPageOwnAppKey);
        EXPECT_FALSE(w->lblFindOutMore->isVisible());
    });
    // The list still holds the two links of the first run, and the comparison below is with the
    // whole list.
    opened.clear();
    setOption(QStringLiteral("Services"), QStringLiteral("MicroBlogAppKeyAddress"), QStringLiteral("http://example.com/appkey"));
    run(0, 0, [&](Wizard* w) {
        toAccountPage(w, kExample);
        fill(w, QStringLiteral("Mine"), QStringLiteral("me"), QStringLiteral("pw"));
        next(w);
        ASSERT_TRUE(w->lblFindOutMore->isVisible());
        // The signal carries the text "more" and not an address, so the address opened must come
        // from the setting.
        emit w->lblFindOutMore->linkActivated(QStringLiteral("more"));
        EXPECT_EQ(opened, QStringList{QStringLiteral("http://example.com/appkey")});
    });
}

// Each hub event holds one handler: a later wizard takes them over, and an earlier one that goes
// clears none of them; completions of requests that are not the wizard's own change nothing.
TEST_F(AccountWizardSignIn, TheWizardClearsOnlyItsOwnHandlersAndActsOnlyOnItsOwnTasks)
{
    // The two wizards are created directly and not through run, because both have to exist at the
    // same time and neither needs to be shown.
    auto* first = new Wizard();
    auto* second = new Wizard();
    // Lists the owner of each hub event the wizard handles. The comparisons below expect ten equal
    // entries, so the number there must follow when an event is added or dropped here.
    const auto owners = [&] {
        return QList<const void*>{hub->OnMicroBlogAccountVerified.Owner(),   hub->OnMicroBlogUserDetailReady.Owner(),
                                  hub->OnMicroBlogFriendListComplete.Owner(), hub->OnMicroBlogFriendListProgress.Owner(),
                                  hub->OnMicroBlogBackupProgress.Owner(),     hub->OnMicroBlogBackupComplete.Owner(),
                                  hub->OnMicroBlogFollowComplete.Owner(),     hub->OnMicroBlogLatestIdsComplete.Owner(),
                                  hub->OnMicroBlogGetTokenComplete.Owner(),   hub->OnMicroBlogLoginComplete.Owner()};
    };
    EXPECT_EQ(owners(), QList<const void*>(10, second));
    // The first wizard lost its events to the second; its destructor has to see that and leave
    // them alone.
    delete first;
    EXPECT_EQ(owners(), QList<const void*>(10, second));
    delete second;
    EXPECT_EQ(owners(), QList<const void*>(10, nullptr));

    // The delay keeps the wizard's own check running while the completions that do not concern it
    // are sent in by hand.
    replyJiwaiUser(QStringLiteral("u7"), QStringLiteral("walter"), 5, QJsonObject{{"delay", 1}});
    run(0, 0, [&](Wizard* w) {
        toAccountPage(w, mbwizard::kJiwai);
        fill(w, QStringLiteral("Mine"), QStringLiteral("walter"), QStringLiteral("pw"));
        next(w);
        next(w);
        // The check must be running, since the completions below are built from its id.
        ASSERT_NE(w->TaskId, 0);
        TPvLkQeTaskMicroBlogAccountVerifiedInfoRec other;
        // An id that is not the wizard's task: this completion has to be dropped although its type
        // is the one being waited for.
        other.TaskId = w->TaskId + 1000;
        other.Status.Kind = 1;
        hub->OnMicroBlogAccountVerified(other);
        TPvJQeTaskMicroBlogAccountLoginCompleteInfoRec login;
        login.TaskId = w->TaskId; // the running task, but no login is waited for
        hub->OnMicroBlogLoginComplete(login);
        TPvJQeTaskMicroBlogLatestIdsCompleteRec ids;
        // Again the right id with the wrong type: the wizard waits for the check and not for the
        // newest ids. Comparing ids alone would not be enough to reject it.
        ids.TaskId = w->TaskId;
        hub->OnMicroBlogLatestIdsComplete(ids);
        // The completions were called directly, so any effect would already show here, without
        // waiting.
        EXPECT_EQ(w->GetActivePageIndex(), Wizard::kPageProgress);
        EXPECT_EQ(w->Account.Token, QString());
        // The real answer must still be taken: the ignored completions may not have used up or
        // cleared the running task.
        ASSERT_TRUE(waitPage(w, Wizard::kPageBackup));
    });
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(storedCount(), 1);
}

} // namespace
} // namespace mbsignintest
