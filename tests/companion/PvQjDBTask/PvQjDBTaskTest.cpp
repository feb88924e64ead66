/*
 * Checks the database task library from outside: it loads the binary, calls its exported factory
 * and drives the returned interface against temporary Firebird databases. Most tests start from a
 * signed-in session, whose sign-in fills a token that other task instances must present before
 * their store calls work. Options, blog accounts and articles are written through that session and
 * read back through it or through a second instance. Outcomes travel in a result record passed to
 * the calls, so a test reads its Failed flag after the call it cares about. Some tests also open a
 * plain SQL connection to the same file, to prepare rows or to hold one locked.
 */
#include "core/db/DbTestSupport.h"

#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/SchemaScript.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <chrono>
#include <dlfcn.h>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

// A signed-in session over a fresh database.
struct Session {
    // Members are destroyed in reverse order, so the task goes before the temporary database it
    // works on. Keep the file first.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    // The ASSERT macros return from the enclosing function and cannot be used in a constructor. A
    // failed sign-in is therefore only recorded, and the test body still runs.
    Session() { EXPECT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0); }
};

} // namespace

TEST(PvQjDBTaskLibrary, ExportsOnlyTheFactoryAndGivesNewInstances)
{
    const QString path = pvtest::programPath(PV_BIN_DIR "/libPvQjDBTask.so");
    // RTLD_NOW resolves undefined functions at load time, so a missing dependency fails here and
    // not at a later call. RTLD_LOCAL keeps the library's symbols out of the lookups of libraries
    // loaded afterwards.
    void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto factory = reinterpret_cast<void (*)(IInterface**)>(dlsym(handle, "GetDBTask"));
    ASSERT_NE(factory, nullptr);
    // This is the mangled name of the TPvQjDBTask default constructor, an ordinary C++ symbol that
    // would be found if the library exported its class.
    EXPECT_EQ(dlsym(handle, "_ZN11TPvQjDBTaskC1Ev"), nullptr); // no other symbol is visible
    IInterface* a = nullptr;
    IInterface* b = nullptr;
    factory(&a);
    factory(&b);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto ia = pv::IntfPtr<IInterface>::adopt(a);
    auto ib = pv::IntfPtr<IInterface>::adopt(b);
    EXPECT_FALSE(pv::sameObject(a, b));
    EXPECT_TRUE(pv::supports(a, QUuid::fromString(QStringLiteral("{228C82B1-FF7D-4877-AB61-0D1FDE4645B7}"))));
    // Both objects must be released while the library is still mapped, because releasing them runs
    // code inside it. After dlclose that code may be gone.
    ia = nullptr;
    ib = nullptr;
    dlclose(handle);
}

TEST(PvQjDBTaskLibrary, SignInResults)
{
    TempDatabase file;
    auto task = newDBTask();
    TPvQjDBAuthenticateToken token;
    // SignIn answers with a number: 1 for a wrong password, 0 for success, and 7 below for a
    // database without the expected tables. A refused sign-in leaves Value2 empty.
    EXPECT_EQ(task->SignIn(file.path(), QStringLiteral("not the password"), token, 1), 1);
    EXPECT_TRUE(token.Value2.isEmpty());
    EXPECT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
    EXPECT_EQ(token.Value2.size(), 64);

    // A Firebird file without the information tables is of another technology.
    TempFolder folder;
    const QString bare = folder.file(QStringLiteral("bare.fdb"));
    pv::fb::Error error;
    ASSERT_TRUE(pv::fb::createDatabase(bare, &error));
    EXPECT_EQ(task->SignIn(bare, kNoPasswordMarker, token, 1), 7);
}

TEST(PvQjDBTaskLibrary, OnlyTheSessionTokenAuthenticates)
{
    Session s;
    auto other = newDBTask();
    TPvQjExecResultRec r;
    // Not signed in yet: store calls fail with a result, never an exception.
    other->Options()->GetInteger(QStringLiteral("NUMPOST"), 0, r);
    EXPECT_TRUE(r.Failed);

    TPvQjDBAuthenticateToken forged = s.token;
    // Changes exactly one character and keeps the length: a leading '0' becomes '1', and anything
    // else becomes '0'. The forged value thus differs from the real one whatever it starts with.
    forged.Value2[0] = forged.Value2[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_FALSE(other->Authenticate(forged));
    EXPECT_FALSE(other->Authenticate({s.token.Value1, QString()}));
    other->Options()->GetInteger(QStringLiteral("NUMPOST"), 0, r);
    EXPECT_TRUE(r.Failed);

    // The same instance that refused two bad tokens accepts the real one, so a failed attempt does
    // not lock it out. The 10 read next comes from the database, as the default passed is 0.
    ASSERT_TRUE(other->Authenticate(s.token));
    EXPECT_EQ(other->Options()->GetInteger(QStringLiteral("NUMPOST"), 0, r), 10);
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();

    // Signing out ends the session for new instances.
    s.task->SignOut(s.file.path());
    EXPECT_FALSE(newDBTask()->Authenticate(s.token));
}

TEST(PvQjDBTaskLibrary, OptionsWithDefaults)
{
    Session s;
    auto options = s.task->Options();
    TPvQjExecResultRec r;
    struct Case {
        QString code;
        int def;
        int expected;
    };
    // The stored option has a default unlike its value, so getting 3 and not 9 shows that the
    // database wins. The absent code has to give back its default, 42.
    for (const Case& c : {Case{QStringLiteral("TB_THREAD_COUNT"), 9, 3}, Case{QStringLiteral("MISSING"), 42, 42}}) {
        EXPECT_EQ(options->GetInteger(c.code, c.def, r), c.expected) << c.code.toStdString();
        EXPECT_FALSE(r.Failed);
    }
    EXPECT_FALSE(options->HasIntOption(QStringLiteral("NEWCODE"), r));
    options->SetInteger(QStringLiteral("NEWCODE"), 7, r);
    EXPECT_TRUE(options->HasIntOption(QStringLiteral("NEWCODE"), r));
    // The first SetInteger had to create the row and this one has to overwrite it, so both ways of
    // storing are covered.
    options->SetInteger(QStringLiteral("NEWCODE"), 8, r);
    EXPECT_EQ(options->GetInteger(QStringLiteral("NEWCODE"), 0, r), 8);
    options->SetBoolean(QStringLiteral("FLAG"), true, r);
    EXPECT_TRUE(options->GetBoolean(QStringLiteral("FLAG"), false, r));
    EXPECT_EQ(options->GetText(QStringLiteral("TITLE"), QStringLiteral("dflt"), r), QStringLiteral("dflt"));
    // The check mark lies outside Latin-1, so the text survives only if the whole path to the
    // column and back keeps Unicode.
    options->SetText(QStringLiteral("TITLE"), QStringLiteral("Grüße ✓"), r);
    EXPECT_EQ(options->GetText(QStringLiteral("TITLE"), QString(), r), QStringLiteral("Grüße ✓"));
    EXPECT_TRUE(options->HasTextOption(QStringLiteral("TITLE"), r));
    // The code is 21 characters long, one more than the 20 that its own text mentions, and the
    // store must report this in the result record.
    options->SetInteger(QStringLiteral("A_CODE_LONGER_THAN_20"), 1, r);
    EXPECT_TRUE(r.Failed);
    // Option codes reach the database as parameters, never as SQL text.
    options->SetText(QStringLiteral("X' or '1'='1"), QStringLiteral("v"), r);
    // The record still held the failure of the too long code, so this also shows that a successful
    // call clears it.
    EXPECT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(options->GetText(QStringLiteral("TITLE"), QString(), r), QStringLiteral("Grüße ✓"));
}

TEST(PvQjDBTaskLibrary, ConnectionsSeeOtherCommitsAndNeverWaitOnAHeldRow)
{
    Session s;
    TPvQjExecResultRec r;
    auto options = s.task->Options();
    options->SetInteger(QStringLiteral("SEEN"), 1, r);
    options->SetInteger(QStringLiteral("HELD"), 1, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    s.task->Article()->BeginBatch(r); // one transaction over the calls below
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    // Reads the row inside the batch before the other connection changes it. A snapshot
    // transaction would keep answering 1 from here on, so the 2 expected later proves that commits
    // of others become visible within the open batch.
    EXPECT_EQ(options->GetInteger(QStringLiteral("SEEN"), 0, r), 1);

    // Another connection commits a change, then holds a row in a transaction it keeps open; a store
    // that waited for the row would get it once the hold ends.
    constexpr auto kHoldAtMost = std::chrono::seconds(20);
    std::promise<void> held;
    std::promise<void> release;
    std::thread other([&, done = release.get_future()] {
        const QString name = pv::fb::uniqueConnectionName(QStringLiteral("other"));
        pv::fb::Error error;
        // Qt allows a connection to be used only in the thread that created it, so this one is
        // opened, used and closed inside the lambda.
        if (pv::fb::openConnection(name, s.file.path(), &error, pv::fb::TransactionMode::ReadCommittedNoWait)) {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            // No transaction has been started on this connection yet, so the update commits by
            // itself and the main thread can see it.
            QSqlQuery(db).exec(QStringLiteral("update PV_QZJ_OPTIONS set PQZJO_VALUE = 2 where PQZJO_CODE = 'SEEN'"));
            db.transaction();
            QSqlQuery(db).exec(QStringLiteral("update PV_QZJ_OPTIONS set PQZJO_VALUE = 3 where PQZJO_CODE = 'HELD'"));
            // Signalled only once the HELD row has its uncommitted update. Any earlier and the
            // main thread could store its own value before the row is locked.
            held.set_value();
            // The limit prevents a deadlock. If the store in the main thread waited for the row,
            // release would never be signalled; after 20 seconds the rollback frees the row, the
            // store succeeds and the check for a failure reports it.
            done.wait_for(kHoldAtMost);
            db.rollback();
            // Drops the handle first, because Qt expects no QSqlDatabase copy to be in use when
            // its connection is removed.
            db = QSqlDatabase();
            pv::fb::closeConnection(name);
        } else {
            // Signals on a failed open too, or the main thread would wait forever. The SEEN check
            // then fails with 1 in place of 2.
            held.set_value();
        }
    });
    held.get_future().wait();
    EXPECT_EQ(options->GetInteger(QStringLiteral("SEEN"), 0, r), 2);
    options->SetInteger(QStringLiteral("HELD"), 4, r);
    EXPECT_TRUE(r.Failed);
    release.set_value();
    other.join();
    s.task->Article()->RollbackBatch();
    // The 1 was committed before the batch began; the other connection's 3 was rolled back and the
    // 4 was refused.
    EXPECT_EQ(options->GetInteger(QStringLiteral("HELD"), 0, r), 1);
}

TEST(PvQjDBTaskLibrary, BlogAccountKeepsTheLongestSecretsSealed)
{
    Session s;
    TPvQjExecResultRec r;
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("acc"));
    pv::fb::Error error;
    ASSERT_TRUE(pv::fb::openConnection(c, s.file.path(), &error));
    // The query and the database handle are temporaries that end with this statement, so none is
    // left when the connection is closed.
    QSqlQuery(QSqlDatabase::database(c, false))
        .exec(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values (5, 'Blog', 1, '')"));
    pv::fb::closeConnection(c);
    const QString passkey = pv::DBCrypto::newGuidText();
    // The longest values the services issue, in characters of three UTF-8 bytes.
    TPvLkBlogAccountSecretsRec longest{QStringLiteral("me"), QString(pv::kLongestSecret, QChar(0x20AC)),
                                       QString(pv::kLongestAccessToken, QChar(0x20AC)), QString(pv::kLongestSecret, QChar(0x20AC))};
    auto accounts = s.task->BlogAccount();
    // Each secret is made of euro signs, which take three UTF-8 bytes each, so n characters become
    // 3n bytes. Storage sized for one byte per character would cut them or fail here.
    EXPECT_TRUE(accounts->UpdateAccountBasicInfo(5, QStringLiteral("Blog"), longest, passkey, r));
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    TPvLkBlogAccountSecretsRec back;
    ASSERT_TRUE(accounts->GetAccountSecrets(5, passkey, back, r));
    EXPECT_EQ(back.Password, longest.Password);
    EXPECT_EQ(back.Token, longest.Token);
    EXPECT_EQ(back.TokenSecret, longest.TokenSecret);
}

TEST(PvQjDBTaskLibrary, ArticlesRoundTrip)
{
    Session s;
    TPvQjExecResultRec r;
    auto article = s.task->Article();
    const auto first = article->ReserveId(r);
    EXPECT_EQ(article->ReserveId(r), first + 1);

    // Articles need a group; the seeded groups come from the article module, so make one here.
    auto other = newDBTask();
    // Reading back through a second instance shows that the article reached the database and is
    // not just remembered by the object that saved it.
    ASSERT_TRUE(other->Authenticate(s.token));
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("grp"));
    pv::fb::Error error;
    ASSERT_TRUE(pv::fb::openConnection(c, s.file.path(), &error));
    QSqlQuery(QSqlDatabase::database(c, false)).exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'U', 1)"));
    pv::fb::closeConnection(c);

    TPvQjDBArticleRec a;
    a.GroupId = -2;
    a.Title = QStringLiteral("Tag für Tag");
    a.Text = QStringLiteral("plain");
    // The length is explicit because the leading zero byte would end a C string: three raw bytes
    // plus the seven of " binary" make 10.
    a.Content = QByteArray("\x00\x01\xff binary", 10);
    a.ArticleDate = 45000;
    // Save writes the new Id and Guid back into the record. The second Save, with the Id now set,
    // changes that same article, as the load by Id shows.
    article->Save(a, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_GT(a.Id, first);
    EXPECT_EQ(a.Guid.size(), 32);
    a.Title = QStringLiteral("changed");
    article->Save(a, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();

    TPvQjDBArticleRec back;
    ASSERT_TRUE(other->Article()->Load(a.Id, back, r));
    EXPECT_EQ(back.Title, QStringLiteral("changed"));
    EXPECT_EQ(back.Content, a.Content);
    EXPECT_EQ(back.Guid, a.Guid);
    EXPECT_EQ(back.ArticleDate, 45000);
    // An unknown id is a normal answer: Load returns false while the result record reports no
    // failure.
    EXPECT_FALSE(other->Article()->Load(-99, back, r));
    EXPECT_FALSE(r.Failed);
}

TEST(PvQjDBTaskLibrary, EachThreadUsesItsOwnInstance)
{
    Session s;
    TPvQjExecResultRec r;
    s.task->Options()->SetInteger(QStringLiteral("MAIN"), 1, r);
    std::vector<std::thread> workers;
    std::atomic<int> ok{0};
    for (int t = 0; t < 3; ++t) {
        // The loop counter is captured by value because it changes while the threads run. The rest
        // is captured by reference and stays alive until the joins below.
        workers.emplace_back([&, t] {
            auto mine = newDBTask();
            if (!mine->Authenticate(s.token))
                return;
            TPvQjExecResultRec wr;
            auto options = mine->Options();
            const QString code = QStringLiteral("WORKER%1").arg(t);
            for (int i = 0; i < 20; ++i)
                options->SetInteger(code, i, wr);
            // The loop ends with i = 19, so that is the value to expect, and the default of -1
            // cannot be mistaken for it. MAIN was stored by the main instance before the threads
            // started.
            if (!wr.Failed && options->GetInteger(code, -1, wr) == 19 && options->GetInteger(QStringLiteral("MAIN"), 0, wr) == 1)
                ++ok;
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(ok.load(), 3);
    EXPECT_EQ(s.task->Options()->GetInteger(QStringLiteral("WORKER2"), -1, r), 19);
}
