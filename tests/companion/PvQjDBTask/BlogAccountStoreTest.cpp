// The blog-account store's save of a whole account (one transaction, secrets sealed, known blogs
// keep their ids, nothing stored removed), its reads, the blog-list lookups and template, and the
// options the account wizard keeps (byte options, default credentials).
#include "core/db/DbTestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

using namespace pvtest;

namespace {

// The tests seal with this passkey and read back with it; reads with another string show what a
// caller without the right passkey gets.
const QString kPasskey = QStringLiteral("passkey-of-this-file");
// The mix of a non-ASCII letter, markup characters, both kinds of quote and blanks makes the round
// trip fail if the text is cut, escaped or re-encoded on its way through the store.
const QString kPassword = QStringLiteral("Ä & < ' \" pw");
const QString kToken = QStringLiteral("token-7f3a9c");
const QString kTokenSecret = QStringLiteral("secret-0b1e");

// A blank server id means the blog has given the category none yet; the store then files it under
// its name. The parent is named by server id, not by stored id, because stored ids do not exist
// before the save.
TPvLkSaveCategoryRec category(const QString& serverId, const QString& name, const QString& parent = {})
{
    TPvLkSaveCategoryRec c;
    c.CategoryId = serverId;
    c.Name = name;
    c.ParentCategoryId = parent;
    return c;
}

// An account of host 7 with blogs of the given server ids; each blog gets categories, labels and templates.
TPvLkBlogAccountCompleteInfoRec account(const QStringList& serverIds)
{
    // The account and blog ids are left at 0 here. The save writes the stored ids back into this
    // same record, so the tests can tell a saved record from an unsaved one.
    TPvLkBlogAccountCompleteInfoRec info;
    TPvQjBlogAccountInfoRec& a = info.Account;
    a.Name = QStringLiteral("My Blog");
    a.UserName = QStringLiteral("Author");
    a.Password = kPassword;
    a.Token = kToken;
    a.TokenSecret = kTokenSecret;
    a.HostId = 7;
    a.HostCapabilities = 1;
    a.Features = 4;
    a.BlogHomePage = QStringLiteral("https://blog.example/");
    a.AccountPicture = QByteArray("PNG16");
    a.AlertPicture = QByteArray("PNG50");
    // Each pass appends exactly one element to each of the five arrays, so index i means the same
    // blog in all of them. A blog added to one array alone would shift the others out of step.
    for (const QString& id : serverIds) {
        TPvLkBlogListInfoRec l;
        l.ListId = id;
        l.Name = QStringLiteral("Blog ") + id;
        l.Url = QStringLiteral("https://blog.example/") + id;
        l.ApiUrl = QStringLiteral("https://blog.example/xmlrpc.php");
        info.BlogLists << l;
        // The leading 0 is the blog list id, unknown until the save fills it in. "Trains" names
        // its parent by server id "1", which is "Travel" just before it, and "Food" has no server
        // id at all.
        info.Categories << TPvLkSaveBlogListCategoryRec{0, {category(QStringLiteral("1"), QStringLiteral("Travel")),
                                                            category(QStringLiteral("2"), QStringLiteral("Trains"), QStringLiteral("1")),
                                                            category({}, QStringLiteral("Food"))}};
        info.Labels << TPvLkBlogListBlogLabelRec{0, {{0, QStringLiteral("red")}, {0, QStringLiteral("blue")}}};
        info.Tags << TPvLkBlogListTagRec{0, {{QStringLiteral("tag"), 15}}};
        info.PageTemplates << TPvJBlogListPageTemplateRec{0, {QStringLiteral("default"), QStringLiteral("wide.php")}};
    }
    return info;
}

// Every test works on a database file of its own and goes through the store interfaces of one
// signed-in task. Results are then checked twice where it matters: through the store's own reads
// and by plain SQL on the file, which shows what was really written.
class BlogAccountStore : public ::testing::Test {
protected:
    // A failed assertion here is fatal in SetUp, so googletest does not run the test body against
    // a task that is not signed in.
    void SetUp() override { ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0); }

    // Each row comes back as one string with its columns joined by "|", so a row of name and type
    // reads "Blog b1|1".
    QStringList rows(const QString& sql) const { return queryRowsOfFile(file.path(), sql); }
    QString count(const char* table) const
    {
        // The table name is pasted into the statement, since SQL cannot bind one; pass literals
        // only. With no row returned, value(0) gives an empty string, which matches no expected
        // count.
        return rows(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))).value(0);
    }
    // The record is passed by reference because the save writes the stored ids into it. The
    // assertion leaves only this helper, so after a failed save the calling test still runs on and
    // reports its own failures too.
    void save(bool isNew, TPvLkBlogAccountCompleteInfoRec& info)
    {
        TPvQjExecResultRec r;
        task->BlogAccount()->SaveAccount(isNew, info, kPasskey, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }

    // Members are destroyed in reverse order, so the task's reference is released before the
    // temporary database goes. Keep the file declared first.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
};

// Covers the whole way of a new account: ids written back into the record, rows as they stand in
// the file, then the read through the store with the right passkey and a wrong one.
TEST_F(BlogAccountStore, ANewAccountIsStoredWithItsBlogsAndItsSecretsSealed)
{
    TPvLkBlogAccountCompleteInfoRec info = account({QStringLiteral("b1"), QStringLiteral("b2")});
    save(true, info);

    const std::int32_t id = info.Account.Id;
    // Id 1 belongs to the community account, which is saved under that fixed id further down, so
    // an ordinary new account has to be numbered above it.
    ASSERT_GT(id, 1);
    // The sizes are asserted before the loop indexes the arrays; a save that dropped a blog would
    // otherwise lead to reads past the end.
    ASSERT_EQ(info.BlogLists.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(info.BlogLists[i].Id, 0);
        EXPECT_EQ(info.BlogLists[i].AccountId, id);
        // the parallel arrays name the same stored blog list
        EXPECT_EQ(info.Categories[i].BlogListId, info.BlogLists[i].Id);
        EXPECT_EQ(info.Labels[i].BlogListId, info.BlogLists[i].Id);
        EXPECT_EQ(info.Tags[i].BlogListId, info.BlogLists[i].Id);
        EXPECT_EQ(info.PageTemplates[i].BlogListId, info.BlogLists[i].Id);
        EXPECT_NE(info.Categories[i].Categories[0].Id, 0);
        // "Trains" hangs below "Travel"
        EXPECT_EQ(info.Categories[i].Categories[1].ParentId, info.Categories[i].Categories[0].Id);
    }

    // The user name is plain with its digest; host, features and pictures as given.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_USERHASH, PQZJBA_PQZJBH_ID, PQZJBA_NEW_MEDIA, "
                                  "PQZJBA_SUPPORT_ALERT, PQZJBA_SUPPORT_PAGE, octet_length(PQZJBA_ACCOUNT_ICO) from PV_QZJ_BLOG_ACCOUNT")),
              QStringList{QStringLiteral("My Blog|Author|%1|7|Y|N|Y|5")
                              .arg(QString::fromLatin1(QCryptographicHash::hash("author", QCryptographicHash::Sha1).toHex()))});
    // Password, token and token secret are never stored as typed.
    const QStringList sealed = rows(QStringLiteral("select PQZJBA_PASSWORD, PQZJBA_TOKEN, PQZJBA_TOKEN_SECRET from PV_QZJ_BLOG_ACCOUNT"));
    // One account gives one row, and the three sealed columns are split at "|". The check for
    // exactly 3 parts also catches a sealed text that contains the separator itself.
    ASSERT_EQ(sealed.size(), 1);
    const QStringList columns = sealed[0].split(QLatin1Char('|'));
    ASSERT_EQ(columns.size(), 3);
    for (const QString& c : columns)
        EXPECT_TRUE(c.startsWith(QStringLiteral("PV1$"))) << c.toStdString();
    // The search runs over the joined row, so a clear text that ended up in the wrong column is
    // caught as well.
    for (const QString& clear : {kPassword, kToken, kTokenSecret})
        EXPECT_FALSE(sealed[0].contains(clear));

    // The helper sets no kind, and such a blog is stored with type 1. Ordering by id gives the
    // order in which the blogs stood in the record.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_NAME, PQZJBL_TYPE from PV_QZJ_BLOG_LIST order by PQZJBL_ID")),
              (QStringList{QStringLiteral("Blog b1|1"), QStringLiteral("Blog b2|1")}));
    // Two blogs with three categories each make 6 rows; categories are kept per blog and not
    // shared, even when their server ids and names are equal.
    EXPECT_EQ(count("PV_QZJ_BLOG_CATEGORY"), QStringLiteral("6"));
    // "distinct" folds the two blogs' equal rows, 6 into 3. "Food" came without a server id and
    // has its name in the id column, the key it is found by until the blog gives it one.
    EXPECT_EQ(rows(QStringLiteral("select distinct PQZJBC_CATEGORY_ID, PQZJBC_CATEGORY_NAME from PV_QZJ_BLOG_CATEGORY order by 1")),
              (QStringList{QStringLiteral("1|Travel"), QStringLiteral("2|Trains"), QStringLiteral("Food|Food")}));
    // Two labels per blog make 4 rows, and so do two templates per blog below.
    EXPECT_EQ(count("PV_QZJ_BLOG_LABEL"), QStringLiteral("4"));
    EXPECT_EQ(count("PV_QZJ_BLOG_PAGE_TEMPLATE"), QStringLiteral("4"));

    // Read back, the secrets opened with the passkey; with another passkey they stay closed.
    TPvQjBlogAccountInfoRec back;
    TPvQjExecResultRec r;
    ASSERT_TRUE(task->BlogAccount()->GetAccount(id, kPasskey, back, r));
    EXPECT_EQ(back.Name, QStringLiteral("My Blog"));
    EXPECT_EQ(back.UserName, QStringLiteral("Author"));
    EXPECT_EQ(back.Password, kPassword);
    EXPECT_EQ(back.Token, kToken);
    EXPECT_EQ(back.TokenSecret, kTokenSecret);
    EXPECT_EQ(back.HostId, 7);
    EXPECT_EQ(back.BlogHomePage, QStringLiteral("https://blog.example/"));
    EXPECT_EQ(back.AlertPicture, QByteArray("PNG50"));
    // A wrong passkey does not make the read fail: the account is still returned, with its secrets
    // blank. The record still holds the opened secrets of the read before, so this also shows that
    // they are cleared.
    ASSERT_TRUE(task->BlogAccount()->GetAccount(id, QStringLiteral("another"), back, r));
    EXPECT_TRUE(back.Password.isEmpty());
    EXPECT_TRUE(back.Token.isEmpty());
    // An id that is not stored gives false without setting Failed; callers can tell "not there"
    // from "could not be read".
    EXPECT_FALSE(task->BlogAccount()->GetAccount(id + 100, kPasskey, back, r));
    EXPECT_FALSE(r.Failed);
}

// A save of a known account merges: blogs are matched by server id, what the new record lacks
// stays stored, and blank secrets or pictures do not overwrite.
TEST_F(BlogAccountStore, ASecondSaveKeepsKnownBlogsAndRemovesNothing)
{
    TPvLkBlogAccountCompleteInfoRec first = account({QStringLiteral("b1"), QStringLiteral("b2")});
    save(true, first);
    const std::int32_t b1 = first.BlogLists[0].Id;
    const std::int32_t travel = first.Categories[0].Categories[0].Id;

    // The refresh: b1 renamed with one more category, b2 gone from the reply, b3 new; no tokens.
    TPvLkBlogAccountCompleteInfoRec again = account({QStringLiteral("b1"), QStringLiteral("b3")});
    // The account id together with isNew = false selects the stored account to update. The blog
    // ids stay 0, so the store has to find b1 by its server id.
    again.Account.Id = first.Account.Id;
    again.Account.Token.clear();
    again.Account.TokenSecret.clear();
    again.Account.AccountPicture.clear();
    again.BlogLists[0].Name = QStringLiteral("Renamed");
    // This goes to index 0, which is b1, and brings its categories from 3 to 4.
    again.Categories[0].Categories << category(QStringLiteral("9"), QStringLiteral("Books"));
    save(false, again);

    EXPECT_EQ(again.Account.Id, first.Account.Id);
    EXPECT_EQ(again.BlogLists[0].Id, b1);
    EXPECT_EQ(again.Categories[0].Categories[0].Id, travel);
    // Index 1 is b3 in this record and b2 in the first one. Matching by position instead of server
    // id would hand b2's row to b3.
    EXPECT_NE(again.BlogLists[1].Id, first.BlogLists[1].Id);
    EXPECT_EQ(count("PV_QZJ_BLOG_ACCOUNT"), QStringLiteral("1"));
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_NAME from PV_QZJ_BLOG_LIST order by PQZJBL_ID")),
              (QStringList{QStringLiteral("Renamed"), QStringLiteral("Blog b2"), QStringLiteral("Blog b3")}));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = %1").arg(b1)),
              QStringList{QStringLiteral("4")});
    // The first save stored 2 x 2 = 4 labels. b1's two are recognised and not added again, b2's
    // two stay, and b3 adds two, which makes 6.
    EXPECT_EQ(count("PV_QZJ_BLOG_LABEL"), QStringLiteral("6"));
    // blank tokens and no picture keep the stored ones
    TPvQjBlogAccountInfoRec back;
    TPvQjExecResultRec r;
    ASSERT_TRUE(task->BlogAccount()->GetAccount(first.Account.Id, kPasskey, back, r));
    EXPECT_EQ(back.Token, kToken);
    EXPECT_EQ(back.AccountPicture, QByteArray("PNG16"));

    // FindBlogList matches by account and server id.
    TPvLkBlogListInfoRec found;
    ASSERT_TRUE(task->BlogList()->FindBlogList(first.Account.Id, QStringLiteral("b1"), found, r));
    EXPECT_EQ(found.Id, b1);
    EXPECT_EQ(found.Name, QStringLiteral("Renamed"));
    EXPECT_EQ(found.ApiUrl, QStringLiteral("https://blog.example/xmlrpc.php"));
    // The -5 is a marker: a lookup that finds nothing has to leave the caller's record alone. "B1"
    // is a miss because server ids are compared with letter case, and the second lookup misses
    // because the account differs.
    TPvLkBlogListInfoRec untouched;
    untouched.Id = -5;
    EXPECT_FALSE(task->BlogList()->FindBlogList(first.Account.Id, QStringLiteral("B1"), untouched, r));
    EXPECT_FALSE(task->BlogList()->FindBlogList(first.Account.Id + 1, QStringLiteral("b1"), untouched, r));
    EXPECT_EQ(untouched.Id, -5);
}

// Each case is refused with a message of its own, and neither the tables nor the caller's record
// may change, so that the caller can correct the record and save it again.
TEST_F(BlogAccountStore, ARefusedSaveWritesNothingAndLeavesTheRecordAsItWas)
{
    TPvLkBlogAccountCompleteInfoRec other = account({QStringLiteral("x")});
    other.Account.Name = QStringLiteral("Taken");
    save(true, other);

    // "change" is a plain function pointer, so the lambdas in the table cannot capture anything;
    // each one spoils a fresh record in a single respect where possible.
    struct Case {
        const char* name;
        void (*change)(TPvLkBlogAccountCompleteInfoRec&);
        bool isNew;
        const char* passkey;
        const char* message;
    };
    const Case cases[] = {
        {"no user name", [](TPvLkBlogAccountCompleteInfoRec& i) { i.Account.UserName = QStringLiteral("  "); i.Account.Token.clear(); },
         true, "k", "The account has no user name."},
        {"long user name", [](TPvLkBlogAccountCompleteInfoRec& i) { i.Account.UserName = QString(101, QLatin1Char('u')); }, true, "k",
         "The user name is too long to be stored."},
        {"long password", [](TPvLkBlogAccountCompleteInfoRec& i) { i.Account.Password = QString(400, QLatin1Char('p')); }, true, "k",
         "The password is too long to be stored."},
        {"name of another account", [](TPvLkBlogAccountCompleteInfoRec& i) { i.Account.Name = QStringLiteral("Taken"); }, true, "k",
         "Another blog account already has this name."},
        {"account no longer stored", [](TPvLkBlogAccountCompleteInfoRec& i) { i.Account.Id = 4242; }, false, "k",
         "The blog account is no longer stored."},
        {"no passkey", [](TPvLkBlogAccountCompleteInfoRec&) {}, true, "", "No database is open."},
    };
    // The four counts are joined into one string for a single comparison. After the save of
    // "Taken" with one blog it reads "1/1/3/2": accounts, blog lists, categories, labels.
    // RDB$DATABASE is Firebird's one-row system table, so the select gives exactly one row.
    const QStringList before = rows(QStringLiteral("select (select count(*) from PV_QZJ_BLOG_ACCOUNT) || '/' || "
                                                   "(select count(*) from PV_QZJ_BLOG_LIST) || '/' || (select count(*) from PV_QZJ_BLOG_CATEGORY) "
                                                   "|| '/' || (select count(*) from PV_QZJ_BLOG_LABEL) from RDB$DATABASE"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvLkBlogAccountCompleteInfoRec info = account({QStringLiteral("a"), QStringLiteral("b")});
        c.change(info);
        // Taken after the change, because the case of the missing account sets the id to 4242
        // itself; the refused save must leave that value, not 0.
        const std::int32_t idBefore = info.Account.Id;
        TPvQjExecResultRec r;
        task->BlogAccount()->SaveAccount(c.isNew, info, QString::fromLatin1(c.passkey), r);
        EXPECT_TRUE(r.Failed);
        if (c.message)
            EXPECT_EQ(r.Message, QString::fromLatin1(c.message));
        EXPECT_EQ(info.Account.Id, idBefore);
        EXPECT_EQ(info.BlogLists[0].Id, 0);
        EXPECT_EQ(rows(QStringLiteral("select (select count(*) from PV_QZJ_BLOG_ACCOUNT) || '/' || "
                                      "(select count(*) from PV_QZJ_BLOG_LIST) || '/' || (select count(*) from PV_QZJ_BLOG_CATEGORY) "
                                      "|| '/' || (select count(*) from PV_QZJ_BLOG_LABEL) from RDB$DATABASE")),
                  before);
    }
}

// Here the refusal comes from the engine in the middle of the writing, not from a check
// beforehand, so only a rollback of the transaction can leave the tables empty.
TEST_F(BlogAccountStore, AnEngineFailureAfterTheFirstBlogUndoesTheWholeSave)
{
    // the engine refuses the second blog only, after the account and the first blog were written
    execOn(file.path(), QStringLiteral("alter table PV_QZJ_BLOG_LIST add constraint CK_NOT_B check (PQZJBL_NAME <> 'Blog b')"));
    TPvLkBlogAccountCompleteInfoRec info = account({QStringLiteral("a"), QStringLiteral("b")});
    TPvQjExecResultRec r;
    task->BlogAccount()->SaveAccount(true, info, kPasskey, r);
    EXPECT_TRUE(r.Failed);
    // The constraint's name can only come from the engine, so finding it shows that the engine's
    // own message reaches the caller, and that the save failed for the intended reason.
    EXPECT_TRUE(r.Message.contains(QStringLiteral("CK_NOT_B"))) << r.Message.toStdString();
    EXPECT_EQ(info.Account.Id, 0);
    for (const char* table : {"PV_QZJ_BLOG_ACCOUNT", "PV_QZJ_BLOG_LIST", "PV_QZJ_BLOG_CATEGORY", "PV_QZJ_BLOG_LABEL", "PV_QZJ_BLOG_PAGE_TEMPLATE"})
        EXPECT_EQ(count(table), QStringLiteral("0")) << table;

    // the store goes on working after the failure
    info = account({QStringLiteral("a")});
    save(true, info);
    // Had the undone "Blog a" survived the failure, this would count 2.
    EXPECT_EQ(count("PV_QZJ_BLOG_LIST"), QStringLiteral("1"));
}

// This account differs from the others in three ways: its id is given by the caller, a user key
// takes the place of the token, and it may be announced as new more than once.
TEST_F(BlogAccountStore, TheCommunityAccountKeepsItsIdItsHostAndItsUserKey)
{
    TPvLkBlogAccountCompleteInfoRec info = account({QStringLiteral("j1")});
    // The id is set although the save is announced as new; the store has to keep it and not assign
    // the next free one.
    info.Account.Id = 1;
    info.Account.HostId = 89;
    info.Account.Token.clear();
    info.Account.TokenSecret.clear();
    info.Account.UserKey = QStringLiteral("key-42");
    info.BlogLists[0].Kind = 3;
    save(true, info);
    EXPECT_EQ(info.Account.Id, 1);
    // The test inserts no host row itself, so host 89 has to be there with its name once the
    // account is saved.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBH_NAME from PV_QZJ_BLOG_HOST where PQZJBH_ID = 89")), QStringList{QStringLiteral("Velmoor")});
    // The user key shares the token column and is stored in clear, without the "PV1$" prefix that
    // sealed values carry. The read below has to tell the two apart and return it as UserKey, with
    // Token blank.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBA_TOKEN from PV_QZJ_BLOG_ACCOUNT where PQZJBA_ID = 1")), QStringList{QStringLiteral("key-42")});
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_TYPE from PV_QZJ_BLOG_LIST")), QStringList{QStringLiteral("3")});

    // saved again, as the sign-in does whether or not it believes the account new
    save(true, info);
    save(false, info);
    EXPECT_EQ(count("PV_QZJ_BLOG_ACCOUNT"), QStringLiteral("1"));
    EXPECT_EQ(count("PV_QZJ_BLOG_HOST"), rows(QStringLiteral("select count(*) from PV_QZJ_BLOG_HOST")).value(0));

    TPvQjBlogAccountInfoRec back;
    TPvQjExecResultRec r;
    ASSERT_TRUE(task->BlogAccount()->GetAccount(1, kPasskey, back, r));
    EXPECT_EQ(back.UserKey, QStringLiteral("key-42"));
    EXPECT_TRUE(back.Token.isEmpty());
    EXPECT_EQ(back.Password, kPassword);

    // renamed through the basic-information path, which reads the secrets and writes them back:
    // the user key is no token and survives
    TPvLkBlogAccountSecretsRec secrets;
    // The secrets come without the user key and with a blank token. Writing them back unchanged
    // must not blank the shared column.
    ASSERT_TRUE(task->BlogAccount()->GetAccountSecrets(1, kPasskey, secrets, r));
    EXPECT_TRUE(secrets.Token.isEmpty());
    secrets.Password = QStringLiteral("changed");
    ASSERT_TRUE(task->BlogAccount()->UpdateAccountBasicInfo(1, QStringLiteral("Renamed"), secrets, kPasskey, r));
    ASSERT_TRUE(task->BlogAccount()->GetAccount(1, kPasskey, back, r));
    EXPECT_EQ(back.UserKey, QStringLiteral("key-42"));
    EXPECT_EQ(back.Password, QStringLiteral("changed"));
    EXPECT_EQ(back.Name, QStringLiteral("Renamed"));
}

// The digest stored with an account is that of the lower-cased name. The older row has an empty
// digest and an enciphered name, so it can be listed among the ids but not recognised as "Author".
TEST_F(BlogAccountStore, UserNamesAreFoundLetterCaseAsideAndOlderRowsReadAsTheyAre)
{
    TPvLkBlogAccountCompleteInfoRec info = account({});
    save(true, info);
    const std::int32_t id = info.Account.Id;
    // an account of an older file: plain password, user name enciphered
    execOn(file.path(), QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                                       "PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values (950, 'Old', 'x9Zq==', 'plain-pw', 3, '')"));

    struct Case {
        const char* name;
        QList<std::int32_t> ids;
        const char* user;
        bool setUp;
    };
    // The second case puts 950 first, so the lookup has to go on past an account that does not
    // match. The fourth shows that only the given ids count: "Author" is stored, but not under
    // 950. An empty id list and a blank name give false, not a failure.
    const Case cases[] = {
        {"same name", {id}, "Author", true},
        {"other letter case", {950, id}, "aUTHOR", true},
        {"padded", {id}, "  Author ", true},
        {"other account only", {950}, "Author", false},
        {"unknown name", {id}, "Someone", false},
        {"no accounts", {}, "Author", false},
        {"blank name", {id}, " ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvQjExecResultRec r;
        EXPECT_EQ(task->BlogAccount()->IsAccountSetUp(c.ids, QString::fromLatin1(c.user), r), c.setUp);
        EXPECT_FALSE(r.Failed);
    }

    TPvQjExecResultRec r;
    EXPECT_EQ(task->BlogAccount()->GetUserName(id, r), QStringLiteral("Author"));
    // The older name is handed out exactly as stored, still enciphered. An unknown id gives an
    // empty string; Qt compares null and empty strings as equal, so callers should not rely on
    // which one it is.
    EXPECT_EQ(task->BlogAccount()->GetUserName(950, r), QStringLiteral("x9Zq=="));
    EXPECT_EQ(task->BlogAccount()->GetUserName(951, r), QString());

    TPvQjBlogAccountInfoRec found;
    // FindAccount takes no passkey. A password stored in clear can therefore be returned, while a
    // sealed one is left blank.
    ASSERT_TRUE(task->BlogAccount()->FindAccount(950, found));
    EXPECT_EQ(found.Name, QStringLiteral("Old"));
    EXPECT_EQ(found.Password, QStringLiteral("plain-pw"));
    EXPECT_EQ(found.HostId, 3);
    ASSERT_TRUE(task->BlogAccount()->FindAccount(id, found));
    EXPECT_TRUE(found.Password.isEmpty()); // sealed: not opened without the passkey
    EXPECT_FALSE(task->BlogAccount()->FindAccount(951, found));
}

// No folder is given until a template has been saved for the list, and the digest of the template
// is stored beside it.
TEST_F(BlogAccountStore, ATemplateIsKeptWithItsBlogList)
{
    TPvLkBlogAccountCompleteInfoRec info = account({QStringLiteral("b1")});
    save(true, info);
    const std::int32_t list = info.BlogLists[0].Id;
    auto lists = task->BlogList();
    TPvQjExecResultRec r;
    QString folder;
    EXPECT_FALSE(lists->GetBlogTemplateFolder(list, QStringLiteral("/tmp/root"), folder, r));

    EXPECT_TRUE(lists->SaveTemplate(list, QStringLiteral("<html>Ä</html>"), r));
    EXPECT_FALSE(r.Failed);
    // The digest is SHA-1 over the UTF-8 bytes, in lower-case hex. "Ä" takes two bytes in UTF-8,
    // so hashing the text in another encoding would give a different value.
    EXPECT_EQ(rows(QStringLiteral("select PQZJBL_BLOG_TEMPLATE_HASH from PV_QZJ_BLOG_LIST where PQZJBL_ID = %1").arg(list)),
              QStringList{QString::fromLatin1(QCryptographicHash::hash(QStringLiteral("<html>Ä</html>").toUtf8(), QCryptographicHash::Sha1).toHex())});
    EXPECT_TRUE(lists->GetBlogTemplateFolder(list, QStringLiteral("/tmp/root"), folder, r));
    // Saving to a list that is not stored returns false with Failed unset, the same distinction
    // the account reads make.
    EXPECT_FALSE(lists->SaveTemplate(list + 1000, QStringLiteral("<html/>"), r));
    EXPECT_FALSE(r.Failed);
}

TEST_F(BlogAccountStore, ByteOptionsAndDefaultCredentials)
{
    auto options = task->Options();
    TPvQjExecResultRec r;
    struct Case {
        const char* name;
        int stored; // -1: not stored
        std::uint8_t expected;
    };
    // "not stored" has to stay first: all cases share one database, and each later case leaves the
    // option set. Values outside 0 to 255 give the default 1; cutting 256 down to a byte would
    // give 0.
    const Case cases[] = {{"not stored", -1, 1}, {"off", 0, 0}, {"on", 1, 1}, {"largest byte", 255, 255}, {"past a byte", 256, 1},
                          {"negative", -2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored != -1)
            options->SetInteger(QStringLiteral("ENABLE_WEB_JOTARA"), c.stored, r);
        // 77 is neither the default nor an expected value, so a call that leaves the variable
        // unwritten shows up.
        std::uint8_t value = 77;
        options->GetByteOption(QStringLiteral("ENABLE_WEB_JOTARA"), value, 1, r);
        EXPECT_FALSE(r.Failed);
        // A std::uint8_t is printed as a character by googletest; as int, a mismatch shows its
        // number.
        EXPECT_EQ(int(value), int(c.expected));
    }

    QString user, password;
    options->GetDefaultCredentials(user, password, kPasskey, r);
    EXPECT_TRUE(user.isEmpty() && password.isEmpty());
    options->SetDefaultCredentials(QStringLiteral("writer"), kPassword, kPasskey, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Firebird's "starting" matches by prefix and picks up both rows, the user name in clear and
    // the password sealed.
    const QStringList stored = rows(QStringLiteral("select PQZJOX_VALUE from PV_QZJ_OPTIONS_EX where PQZJOX_CODE starting 'DEFAULT_CRED'"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored.contains(QStringLiteral("writer")));
    EXPECT_FALSE(stored.join(QString()).contains(kPassword));
    options->GetDefaultCredentials(user, password, kPasskey, r);
    EXPECT_EQ(user, QStringLiteral("writer"));
    EXPECT_EQ(password, kPassword);
    // Both variables still hold the values of the read before. The user name needs no passkey, but
    // the password has to be cleared and not left over.
    options->GetDefaultCredentials(user, password, QStringLiteral("other"), r);
    EXPECT_EQ(user, QStringLiteral("writer"));
    EXPECT_TRUE(password.isEmpty());

    // Saving blanks deletes the two rows instead of storing empty values, so the next read is the
    // same as before anything was saved.
    options->SetDefaultCredentials(QString(), QString(), kPasskey, r);
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_OPTIONS_EX where PQZJOX_CODE starting 'DEFAULT_CRED'")),
              QStringList{QStringLiteral("0")});
    options->GetDefaultCredentials(user, password, kPasskey, r);
    EXPECT_TRUE(user.isEmpty() && password.isEmpty());
}

// A category added here is known by its name until the blog lists it under an id: a refresh that
// brings it, and a publish of an entry that still names it by its name, keep its one row.
TEST_F(BlogAccountStore, ACategoryAddedHereKeepsItsOneRowOnceTheBlogGivesItAnId)
{
    TPvLkBlogAccountCompleteInfoRec first = account({QStringLiteral("b1")});
    save(true, first);
    const std::int32_t blog = first.BlogLists[0].Id;
    TPvQjExecResultRec r;
    // Neither category has a server id, so both rows start with their names as ids:
    // "Ferries|Ferries" and "Locks|Locks".
    TPvLkSaveBlogListCategoryRec added{blog, {category({}, QStringLiteral("Ferries")), category({}, QStringLiteral("Locks"))}};
    task->BlogList()->SaveCategories(added, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    const QString ferries = QString::number(added.Categories[0].Id);
    const QString locks = QString::number(added.Categories[1].Id);
    // Gives "stored id|server id" for each row of that name in the blog. A duplicate would add a
    // second element, so comparing with a one-element list also proves that there is one row.
    const auto stored = [&](const char* name) {
        return rows(QStringLiteral("select PQZJBC_ID || '|' || PQZJBC_CATEGORY_ID from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = %1 "
                                   "and PQZJBC_CATEGORY_NAME = '%2'")
                        .arg(blog)
                        .arg(QLatin1String(name)));
    };

    // the refresh lists Ferries under the blog's id; Locks is not on the blog yet
    TPvLkBlogAccountCompleteInfoRec again = account({QStringLiteral("b1")});
    again.Account.Id = first.Account.Id;
    again.Categories[0].Categories << category(QStringLiteral("31"), QStringLiteral("Ferries"));
    save(false, again);
    // The refresh finds the row by name, keeps its stored id and replaces the name in the id
    // column by 31. The stored id has to survive, because links to the category would otherwise be
    // lost.
    EXPECT_EQ(QString::number(again.Categories[0].Categories.last().Id), ferries);
    EXPECT_EQ(stored("Ferries"), QStringList{ferries + QStringLiteral("|31")});
    EXPECT_EQ(stored("Locks"), QStringList{locks + QStringLiteral("|Locks")});

    // a post of an entry that still names Ferries by its name links the row that has the blog's id
    ASSERT_EQ(executeOnFile(file.path(), QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (40000, 'Entries', 0)")),
              QString());
    ASSERT_EQ(executeOnFile(file.path(),
                            QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                                           "values (5001, 'By the river', 0, ?, 40000)"),
                            {QString(32, QLatin1Char('5'))}),
              QString());
    TPvLkBlogPostStateRec post;
    post.ArticleId = 5001;
    post.BlogListId = blog;
    task->BlogService()->SavePostState(post, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Needs the post's id, which SavePostState has written into the record. Both categories are
    // given by name alone, so the store must find "Ferries" although its row now has the id 31.
    task->BlogService()->SetPostCategories(post.Id, blog, {{QString(), QStringLiteral("Ferries")}, {QString(), QStringLiteral("Locks")}}, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(stored("Ferries"), QStringList{ferries + QStringLiteral("|31")});
    EXPECT_EQ(stored("Locks"), QStringList{locks + QStringLiteral("|Locks")});
    QStringList linked;
    for (const TPvLkBlogCategoryRec& c : task->BlogService()->GetPostCategories(post.Id, r))
        linked << c.CategoryId;
    // The links lead to the existing rows: "Ferries" reads back with the blog's id, "Locks" still
    // with its name.
    EXPECT_EQ(linked, (QStringList{QStringLiteral("31"), QStringLiteral("Locks")}));
}

} // namespace
