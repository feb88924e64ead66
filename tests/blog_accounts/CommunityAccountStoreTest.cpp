// The community account saved through the account writer and read back by the community account
// manager, as the sign-in's community pages do it.
#include "blog_accounts/PvJSNSAccountManager.h"
#include "blog_accounts/dmCreateBlogAccount.h"
#include "core/db/DbTestSupport.h"

#include <gtest/gtest.h>

using pvtest::queryRows;

namespace {

// The ä takes two bytes in UTF-8 but one 16-bit unit in UTF-16, so the search through the database
// file has to try both encodings.
const QString kPassword = QStringLiteral("s3cret-Pässword");

// Returns a fresh copy with every call, so a test can change single fields and still use a new
// call as the untouched reference.
TPvQjBlogAccountInfoRec communityAccount()
{
    TPvQjBlogAccountInfoRec a;
    a.Present = true;
    a.Id = 1;
    a.UserId = QStringLiteral("42");
    a.UserKey = QStringLiteral("key-42");
    a.Name = QStringLiteral("Alice A.");
    a.UserName = QStringLiteral("alice");
    a.UserNameHash = QStringLiteral("522b276a356bdf39013dfabea2cd43e141ecc9e8");
    a.Password = kPassword;
    a.HostId = kCommunityHostId;
    a.Enabled = 1;
    a.BlogHomePage = QStringLiteral("https://alice.velmoor.example/");
    return a;
}

TPvLkCommunityBlogRec journal(const QString& listId, const QString& name, int kind, const QStringList& categories,
                              const QStringList& labels = {})
{
    TPvLkCommunityBlogRec b;
    b.ListId = listId;
    b.Name = name;
    b.Url = QStringLiteral("https://%1.velmoor.example/").arg(listId);
    b.ApiLink = QStringLiteral("https://velmoor.example/api/") + listId;
    b.PhotoUploadUrl = QStringLiteral("https://velmoor.example/up/") + listId;
    b.Kind = kind;
    b.Categories = categories;
    b.Labels = labels;
    b.Tags = {QStringLiteral("tag")};
    return b;
}

class CommunityAccountStore : public ::testing::Test {
protected:
    // What the sign-in's community pages do with a signed-in account and its journals.
    bool save(const TPvQjBlogAccountInfoRec& account, const std::vector<TPvLkCommunityBlogRec>& journals, bool isNew, QString& error)
    {
        TPvJAddAccountBlogListInfoArray blogs;
        for (const TPvLkCommunityBlogRec& j : journals)
            blogs.push_back({j, {}, {}, -70000.0});
        // These flags are required outputs of SaveAccount that the tests do not look at.
        bool a = false, b = false, c = false;
        TPvLkBlogAccountCompleteInfoRec saved;
        if (!TdmCreateBlogAccount().SaveAccount(isNew, account, blogs, a, b, c, saved, error))
            return false;
        // The manager takes the account as the writer returned it, and just after a successful
        // save. A refused save leaves the manager as it was and puts the reason in error.
        manager.SetAccount(saved.Account);
        return true;
    }

    void SetUp() override
    {
        db = pvtest::newDataModule();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // Set once the sign-in has succeeded: a failed assertion above returns early and leaves
        // the global unset.
        dmQessikDB = db.get();
    }
    void TearDown() override
    {
        dmQessikDB = nullptr;
        if (db)
            db->CloseDatabase();
    }
    QStringList rows(const QString& sql) { return queryRows(db->connectionName(), sql); }

    // Declared before db so that it is destroyed after the module that has the file open.
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db;
    TPvJSNSAccountManager manager;
};

// Follows one account through its whole life: first save, second save over the same rows, reading
// by a new manager, and a last attempt with the database closed.
TEST_F(CommunityAccountStore, SavedResavedAndReadBack)
{
    EXPECT_FALSE(manager.LoadAccount(true)); // nothing stored yet

    QString error;
    const std::vector<TPvLkCommunityBlogRec> first = {
        journal(QStringLiteral("b1"), QStringLiteral("Notes"), 1, {QStringLiteral("Travel"), QStringLiteral("Food")},
                {QStringLiteral("red")}),
        journal(QStringLiteral("b2"), QStringLiteral("Group"), 2, {}),
        journal(QStringLiteral("b3"), QStringLiteral("Other"), 7, {QStringLiteral("Misc")}),
    };
    ASSERT_TRUE(save(communityAccount(), first, true, error)) << error.toStdString();
    EXPECT_TRUE(manager.Account().Present);
    EXPECT_EQ(manager.Account().Id, 1);

    EXPECT_EQ(rows(QStringLiteral("select PQZJBH_NAME from PV_QZJ_BLOG_HOST where PQZJBH_ID = 89")),
              QStringList{QStringLiteral("Velmoor")});
    // There is no where clause, so this also shows that the saved account is the only one in the
    // table.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USER_ID, "
                                  "PQZJBA_TOKEN from PV_QZJ_BLOG_ACCOUNT")),
              QStringList{QStringLiteral("1|Alice A.|alice|89|42|key-42")});
    // Journal kinds 1 and 2 become list kinds 2 and 3, any other kind 1.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_NAME, PQZJBL_TYPE, PQZJBL_PQZJBA_ID, PQZJBL_EXPIRY_DATE from PV_QZJ_BLOG_LIST "
                                  "order by PQZJBL_NAME")),
              (QStringList{QStringLiteral("Group|3|1|"), QStringLiteral("Notes|2|1|"), QStringLiteral("Other|1|1|")}));
    EXPECT_EQ(rows(QStringLiteral("select c.PQZJBC_CATEGORY_NAME from PV_QZJ_BLOG_CATEGORY c join PV_QZJ_BLOG_LIST l "
                                  "on l.PQZJBL_ID = c.PQZJBC_PQZJBL_ID where l.PQZJBL_NAME = 'Notes' order by 1")),
              (QStringList{QStringLiteral("Food"), QStringLiteral("Travel")}));
    EXPECT_EQ(rows(QStringLiteral("select PQZJBLB_NAME from PV_QZJ_BLOG_LABEL")), QStringList{QStringLiteral("red")});

    // The password is sealed with the database's passkey, never stored as typed.
    const QStringList stored = rows(QStringLiteral("select PQZJBA_PASSWORD from PV_QZJ_BLOG_ACCOUNT"));
    // Asserted rather than expected, because stored[0] is read next and would be out of range for
    // an empty result.
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral("PV1$")));
    EXPECT_FALSE(stored[0].contains(kPassword));

    // A re-save (new password, renamed journal, one more category and journal) updates in place.
    TPvQjBlogAccountInfoRec changed = communityAccount();
    changed.Password = QStringLiteral("correct horse battery staple and more 40"); // longer than a short column would take
    changed.Name = QStringLiteral("Alice B.");
    std::vector<TPvLkCommunityBlogRec> second = first;
    // The journal keeps its list id b1, so the save has to find the stored list by that id and
    // rename it. Matching by name would add a fifth list.
    second[0].Name = QStringLiteral("Notes Renamed");
    second[0].Categories << QStringLiteral("Books");
    // The labels are now red, red and blue. "red" is repeated within the list and is already
    // stored, yet the table must end up with one row for each name.
    second[0].Labels << QStringLiteral("red") << QStringLiteral("blue");
    second.push_back(journal(QStringLiteral("b4"), QStringLiteral("Fourth"), 1, {}));
    ASSERT_TRUE(save(changed, second, false, error)) << error.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_HOST where PQZJBH_ID = 89")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(rows(QStringLiteral("select PQZJBA_ID, PQZJBA_NAME from PV_QZJ_BLOG_ACCOUNT")),
              QStringList{QStringLiteral("1|Alice B.")});
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_NAME from PV_QZJ_BLOG_LIST order by PQZJBL_NAME")),
              (QStringList{QStringLiteral("Fourth"), QStringLiteral("Group"), QStringLiteral("Notes Renamed"),
                           QStringLiteral("Other")}));
    // Travel, Food and Books from the first journal and Misc from the third make 4. Adding them
    // again without a check for existing rows would give 7.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_CATEGORY")), QStringList{QStringLiteral("4")});
    EXPECT_EQ(rows(QStringLiteral("select PQZJBLB_NAME from PV_QZJ_BLOG_LABEL order by 1")),
              (QStringList{QStringLiteral("blue"), QStringLiteral("red")}));

    // Read back by a fresh manager, as after the next sign-in.
    TPvJSNSAccountManager other;
    ASSERT_TRUE(other.LoadAccount(true));
    const TPvQjBlogAccountInfoRec& a = other.Account();
    EXPECT_TRUE(a.Present);
    EXPECT_TRUE(other.HasAccount());
    EXPECT_EQ(a.Id, 1);
    EXPECT_EQ(a.HostId, kCommunityHostId);
    EXPECT_EQ(a.Name, QStringLiteral("Alice B."));
    EXPECT_EQ(a.UserName, QStringLiteral("alice"));
    // The stored text is sealed, so equality with the typed password shows that loading opens it
    // again.
    EXPECT_EQ(a.Password, changed.Password);
    EXPECT_EQ(a.UserId, QStringLiteral("42"));
    EXPECT_EQ(a.UserKey, QStringLiteral("key-42"));
    EXPECT_EQ(a.UserNameHash, communityAccount().UserNameHash);
    EXPECT_EQ(a.BlogHomePage, QStringLiteral("https://alice.velmoor.example/"));
    EXPECT_EQ(a.Enabled, 1);

    // Not even the database file holds the typed password.
    const QString path = db->DatabasePath;
    db->CloseDatabase();
    const QByteArray bytes = pvtest::readFile(path);
    // An empty result would contain no password either, so the searches below mean something only
    // if the file was really read.
    ASSERT_FALSE(bytes.isEmpty());
    for (const QString& pw : {kPassword, QStringLiteral("n3w-secret")}) {
        EXPECT_FALSE(bytes.contains(pw.toUtf8()));
        // Searches for the UTF-16 form. Its length is doubled because size() counts 16-bit units,
        // not bytes.
        EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char*>(pw.utf16()), pw.size() * 2)));
    }
    EXPECT_FALSE(other.LoadAccount(true)); // closed database: nothing read, the held account stays
    EXPECT_EQ(other.Account().UserName, QStringLiteral("alice"));
}

// Each case breaks one field of an otherwise valid account, so the expected message can come from
// that field alone. The cases share one database, and the counts after the loop cover all of them
// together.
TEST_F(CommunityAccountStore, RefusedSaveLeavesNothing)
{
    struct Case {
        const char* what;
        TPvQjBlogAccountInfoRec account;
        const char* error;
    };
    TPvQjBlogAccountInfoRec longName = communityAccount();
    longName.UserName = QString(101, QLatin1Char('u'));
    TPvQjBlogAccountInfoRec longPassword = communityAccount();
    longPassword.Password = QString(400, QLatin1Char('p')); // sealed, past the widest password column
    TPvQjBlogAccountInfoRec noName = communityAccount();
    // Two blanks rather than an empty text: a name made of spaces has to be refused like a missing
    // one.
    noName.UserName = QStringLiteral("  ");
    const Case cases[] = {
        {"user name", longName, "The user name is too long to be stored."},
        {"password", longPassword, "The password is too long to be stored."},
        {"empty", noName, "The account has no user name."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(save(c.account, {journal(QStringLiteral("b1"), QStringLiteral("N"), 0, {})},
                                                  true, error));
        EXPECT_EQ(error, QString::fromLatin1(c.error));
        // save hands the account to the manager after success only, so the manager is still empty
        // after each refusal.
        EXPECT_FALSE(manager.Account().Present);
    }
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_ACCOUNT")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST")), QStringList{QStringLiteral("0")});
}

// The name is taken by an account on host 5 while the new one belongs to host 89, so account names
// have to be unique across hosts.
TEST_F(CommunityAccountStore, NameClashRollsBackTheWholeSave)
{
    // Another account already owns the name: the host row and lists written before the clash go too.
    db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                               "values ('Alice A.', 5, 'x')"));
    // Committed first, so that the rollback of the failed save cannot remove the clashing account
    // along with the rest.
    db->Commit();
    QString error;
    EXPECT_FALSE(save(communityAccount(), {journal(QStringLiteral("b1"), QStringLiteral("N"), 0, {})},
                                              true, error));
    // The caller gets a readable sentence for the clash rather than an exception, in the same way
    // as for the refused fields above.
    EXPECT_EQ(error, QStringLiteral("Another blog account already has this name."));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_HOST where PQZJBH_ID = 89")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_LIST")), QStringList{QStringLiteral("0")});
}

} // namespace
