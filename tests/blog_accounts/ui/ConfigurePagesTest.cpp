// The account wizard's configure and remove modes on a real database: the main page's choices, the
// account grid, removing (the community account refused), renaming and new credentials.
#include "ConfigureFixture.h"

#include <QRadioButton>
#include <QTableView>

using namespace wizardtest;

namespace {

using W = TfrmPvJWizardBlogAccount;

class ConfigurePages : public ConfigureFixture {
protected:
    // From page 0 to the account grid in the chosen mode.
    static void toAccounts(W* w, bool removeMode)
    {
        ASSERT_EQ(page(w), W::pgMain);
        (removeMode ? w->rbRemoveAccount : w->rbConfigureAccount)->setChecked(true);
        next(w);
        ASSERT_EQ(page(w), W::pgAccounts);
    }
    // Page 3 of an account through the grid and page 10.
    static void toProperties(W* w, int accountId)
    {
        toAccounts(w, false);
        ASSERT_TRUE(w->AccountController->LocateId(accountId));
        next(w);
        ASSERT_EQ(page(w), W::pgConfigure);
        EXPECT_TRUE(w->rbConfigureProperties->isChecked());
        next(w);
        ASSERT_EQ(page(w), W::pgAccountDetails);
    }
};

// Configure and remove are offered only when there is an account to act on.
TEST_F(ConfigurePages, MainPageOffersWhatTheAccountsAllow)
{
    for (bool withAccounts : {false, true}) {
        SCOPED_TRACE(withAccounts);
        if (withAccounts)
            fill();
        run(1, 0, QString(), [&](W* w) {
            EXPECT_EQ(page(w), W::pgMain);
            EXPECT_EQ(w->rbConfigureAccount->isEnabled(), withAccounts);
            EXPECT_EQ(w->rbRemoveAccount->isEnabled(), withAccounts);
            EXPECT_EQ(w->lblRemoveAccountDesc->isEnabled(), withAccounts);
            EXPECT_TRUE(w->rbAddAccount->isChecked());
            EXPECT_FALSE(w->acBack->isEnabled());
            EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Close"));
            EXPECT_EQ(w->EditMode, W::emNew);
        });
    }
}

// Remove mode: Next is off, Close ends with OK; the community account stays, another goes only
// after Yes.
TEST_F(ConfigurePages, RemoveModeDeletesAfterAskingButNeverTheCommunityAccount)
{
    fill();
    const int result = run(1, 0, QString(), [&](W* w) {
        toAccounts(w, true);
        EXPECT_EQ(w->EditMode, W::emRemove);
        EXPECT_EQ(w->lblPageMainTitle->text(), QStringLiteral("Remove Blog Account"));
        EXPECT_FALSE(w->acNext->isEnabled());
        EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Close"));
        EXPECT_FALSE(w->grdAccounts->isColumnHidden(w->grdAccounts->model()->columnCount() - 1));

        ASSERT_TRUE(w->AccountController->LocateId(1));
        w->DeleteFocusedAccount();
        EXPECT_EQ(shown(), QStringList{info(QStringLiteral("You are not allowed to remove this account now, because Jotara requires "
                                                           "the presence of Velmoor account in order to function properly."))});
        EXPECT_EQ(storedName(1), QStringLiteral("Alice A."));

        const struct {
            int answer;
            bool gone;
        } cases[] = {{kMrNo, false}, {kMrYes, true}};
        for (const auto& c : cases) {
            asked.clear();
            answers = {c.answer};
            ASSERT_TRUE(w->AccountController->LocateId(601));
            w->DeleteFocusedAccount();
            EXPECT_EQ(shown().value(0), mark(TPvJMessageIcon::Question, QStringLiteral("Are you sure you want to remove \"Travel\" ?")));
            EXPECT_EQ(storedName(601).isEmpty(), c.gone);
        }
        w->acCancel->trigger();
    });
    EXPECT_EQ(result, kMrOk);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST where PQZJBL_PQZJBA_ID = 601")), QStringList{QStringLiteral("0")});
}

// Configure mode: the delete column is hidden; page 10 shows the account's values, Back walks
// 19 to 10, 10 to 9 (clearing what was loaded) and 9 to 0.
TEST_F(ConfigurePages, ConfigureModeWalksBackToTheStart)
{
    fill();
    run(1, 0, QString(), [&](W* w) {
        toAccounts(w, false);
        EXPECT_EQ(w->EditMode, W::emConfigure);
        EXPECT_TRUE(w->acNext->isEnabled());
        EXPECT_EQ(w->acCancel->text(), QStringLiteral("&Cancel"));
        EXPECT_TRUE(w->grdAccounts->isColumnHidden(w->grdAccounts->model()->columnCount() - 1));
        ASSERT_TRUE(w->AccountController->LocateId(601));
        next(w);
        ASSERT_EQ(page(w), W::pgConfigure);
        EXPECT_EQ(w->AccountId, 601);
        EXPECT_EQ(w->edtAccountName->text(), QStringLiteral("Travel"));
        EXPECT_EQ(w->edtUserName->text(), QStringLiteral("me"));
        EXPECT_EQ(w->edtPassword->text(), QStringLiteral("s3cret"));
        w->rbRefreshAccount->setChecked(true);
        next(w);
        ASSERT_EQ(page(w), W::pgRefresh);
        EXPECT_TRUE(w->acBack->isEnabled());
        back(w);
        EXPECT_EQ(page(w), W::pgConfigure);
        back(w);
        EXPECT_EQ(page(w), W::pgAccounts);
        EXPECT_TRUE(w->rbConfigureProperties->isChecked());
        EXPECT_TRUE(w->edtAccountName->text().isEmpty());
        EXPECT_TRUE(w->edtPassword->text().isEmpty());
        back(w);
        EXPECT_EQ(page(w), W::pgMain);
    });
}

struct RenameCase {
    const char* name;
    int account;
    const char* newName;
    const char* message; // nullptr: saved
};
void PrintTo(const RenameCase& c, std::ostream* os) { *os << c.name; }

class Rename : public ConfigurePages, public ::testing::WithParamInterface<RenameCase> {};

// A new name is checked against the name rules and the other accounts (without case); a good one
// is stored, shown in the tree and, for the community account, held by its manager.
TEST_P(Rename, FollowsTheNameRules)
{
    const RenameCase c = GetParam();
    fill();
    loadCommunityAccount();
    const QString before = storedName(c.account);
    bool saved = false;
    const int result = run(1, 0, QString(), [&](W* w) {
        toProperties(w, c.account);
        EXPECT_EQ(w->acNext->text(), QStringLiteral("&Finish"));
        w->edtAccountName->setText(QString::fromUtf8(c.newName));
        next(w);
        if (c.message) {
            EXPECT_EQ(shown(), QStringList{info(QString::fromUtf8(c.message))});
            EXPECT_EQ(page(w), W::pgAccountDetails);
            EXPECT_EQ(w->focusWidget(), w->edtAccountName);
        }
        saved = w->AccountSaved;
    });
    if (c.message) {
        EXPECT_EQ(storedName(c.account), before);
        EXPECT_FALSE(saved);
        return;
    }
    EXPECT_TRUE(shown().isEmpty()) << shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(result, kMrOk);
    EXPECT_TRUE(saved);
    const QString expected = QString::fromUtf8(c.newName).trimmed();
    EXPECT_EQ(storedName(c.account), expected);
    EXPECT_EQ(module->MasterController().GetBlogListName(c.account), expected);
    if (c.account == 1)
        EXPECT_EQ(PvAmbrel->CommunityAccounts()->Account().Name, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Rename,
    ::testing::Values(RenameCase{"Empty", 601, "  ", "Please enter a valid Blog Account Name."},
                      RenameCase{"OtherAccountsName", 601, "EMPTY",
                                 "This Blog Account Name has already existed. Please enter a different name."},
                      RenameCase{"OwnName", 601, "Travel", nullptr},
                      RenameCase{"NewName", 601, " Trips ", nullptr},
                      RenameCase{"CommunityAccount", 1, "Alice's Journals", nullptr}),
    [](const auto& info) { return info.param.name; });

// New credentials are stored sealed: the database never holds the password itself, the store
// opens it again.
TEST_F(ConfigurePages, NewPasswordIsStoredSealed)
{
    fill();
    const QString password = QStringLiteral("n\u00C4w & <'\"");
    const int result = run(1, 0, QString(), [&](W* w) {
        toProperties(w, 601);
        w->edtPassword->setText(password);
        next(w);
    });
    ASSERT_EQ(result, kMrOk) << shown().join(QLatin1Char('\n')).toStdString();
    const QString stored = rows(QStringLiteral("select PQZJBA_PASSWORD from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = 601")).value(0);
    EXPECT_FALSE(stored.contains(QStringLiteral("n\u00C4w")));
    TPvLkBlogAccountSecretsRec secrets;
    ASSERT_TRUE(module->MasterController().GetAccountSecrets(601, secrets));
    EXPECT_EQ(secrets.Password, password);
    EXPECT_EQ(secrets.UserName, QStringLiteral("me"));
}

} // namespace
