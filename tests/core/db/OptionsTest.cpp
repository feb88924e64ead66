/*
 * Checks how option values are stored and read back in a real Firebird file: defaults, missing
 * codes, booleans, refused writes and use from several threads. Each test builds its own fixture,
 * which signs in to a fresh database and loads the options. Values are then set and read through
 * the options object, while direct SQL on the session's connection checks or alters the rows
 * behind it. The thread tests rely on the session's transaction staying open after sign-in, and on
 * workers being joined before the fixture they use by reference goes away.
 */
#include "DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"
#include "core/db/dmOptions.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace pvtest;

namespace {

// The member order matters: destruction runs in reverse, so the options object goes before the
// data module it was built on, and both go before the temporary folder that holds the file.
struct OptionsFixture {
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmOptions> options;
    OptionsFixture()
    {
        // Sign-in must come first, because the options are loaded from the database it opens; 0
        // means success.
        EXPECT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
    }
    // Reads on the session's own connection, so it also sees changes the session has not committed
    // yet.
    QStringList rows(const QString& sql) { return queryRows(db->connectionName(), sql); }
};

} // namespace

TEST(Options, NewDatabaseHoldsTheDefaults)
{
    OptionsFixture f;
    struct Case {
        const char* code;
        int value;
    };
    for (const Case& c : {Case{"FONTBACKCOLOR", 65535}, Case{"LASTACCESSPROFILE", -1}, Case{"DAYSELECTEDBACKCOLOR", 13721984},
                          Case{"LWidth", 1024}, Case{"DEF_TEMPLATE", -1}, Case{"DEF_ARTICLE_TITLE", 1}, Case{"SYNCTITLEWITHDATE", 1},
                          Case{"DEFAULTEDITOR", 0}, Case{"NUMPOST", 10}}) {
        // The start value 12345 and the fallback 777 differ from all the expected values, so a
        // match proves that the stored default was read.
        int value = 12345;
        EXPECT_TRUE(f.options->GetIntOption(QString::fromLatin1(c.code), value, 777)) << c.code;
        EXPECT_EQ(value, c.value) << c.code;
    }
    QString text;
    EXPECT_TRUE(f.options->GetTextOption(QStringLiteral("FONTNAME"), text, QString()));
    EXPECT_EQ(text, QStringLiteral("Arial"));
    EXPECT_TRUE(f.options->GetTextOption(QStringLiteral("JOTARAINITIAL"), text, QString()));
    EXPECT_EQ(text, QStringLiteral("New Entry"));
    // Exactly one row per code.
    EXPECT_EQ(f.rows(QStringLiteral("select count(*) - count(distinct PQZJO_CODE) from PV_QZJ_OPTIONS")), QStringList{QStringLiteral("0")});
}

TEST(Options, MissingCodeStoresItsDefaultOnce)
{
    OptionsFixture f;
    int value = 0;
    // The getter returns false when the code was missing, hands back the given default and stores
    // it. The next call therefore returns true and still gives 5, although its default is 9.
    EXPECT_FALSE(f.options->GetIntOption(QStringLiteral("NEW_ONE"), value, 5));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(f.options->GetIntOption(QStringLiteral("NEW_ONE"), value, 9));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = 'NEW_ONE'")), QStringList{QStringLiteral("5")});
    // Codes differing in case are different options.
    EXPECT_FALSE(f.options->GetIntOption(QStringLiteral("new_one"), value, 6));
    EXPECT_EQ(value, 6);
    // Another module on the same file sees the stored values.
    TdmOptions second(*f.db);
    second.LoadOptions();
    // The fallback of 0 differs from the stored 5, so the value must have come from the file.
    EXPECT_TRUE(second.GetIntOption(QStringLiteral("NEW_ONE"), value, 0));
    EXPECT_EQ(value, 5);
}

// 2 has a nonzero lowest byte and reads as true, while 256 is 0x100, whose lowest byte is 0, and
// reads as false. Each call passes the opposite of the expected result as its default, so a
// fallback could not pass unnoticed.
TEST(Options, BooleansCountTheLowestByte)
{
    OptionsFixture f;
    bool flag = false;
    f.options->SetIntOption(QStringLiteral("B2"), 2);
    f.options->SetIntOption(QStringLiteral("B256"), 256);
    EXPECT_TRUE(f.options->GetBoolOption(QStringLiteral("B2"), flag, false));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(f.options->GetBoolOption(QStringLiteral("B256"), flag, true));
    EXPECT_FALSE(flag);
    f.options->SetBoolOption(QStringLiteral("B2"), false);
    f.options->GetBoolOption(QStringLiteral("B2"), flag, true);
    EXPECT_FALSE(flag);
}

TEST(Options, FailedWriteLeavesMemoryAndDatabaseUnchanged)
{
    OptionsFixture f;
    f.options->SetTextOption(QStringLiteral("SIGN"), QStringLiteral("first"));
    int value = 0;
    f.options->SetIntOption(QStringLiteral("KEEP"), 1);
    // A code longer than the column refuses the write.
    EXPECT_THROW(f.options->SetIntOption(QStringLiteral("THIS_CODE_IS_FAR_TOO_LONG_FOR_IT"), 1), pv::Exception);
    EXPECT_THROW(f.options->SetTextOption(QStringLiteral("THIS_CODE_IS_FAR_TOO_LONG_FOR_IT"), QStringLiteral("x")), pv::Exception);
    EXPECT_TRUE(f.options->GetIntOption(QStringLiteral("KEEP"), value, 0));
    EXPECT_EQ(value, 1);
    QString text;
    EXPECT_TRUE(f.options->GetTextOption(QStringLiteral("SIGN"), text, QString()));
    EXPECT_EQ(text, QStringLiteral("first"));
    // The checks above cover the values held in memory; after the reload the same text has to come
    // from the database.
    f.options->ReloadOptions();
    EXPECT_TRUE(f.options->GetTextOption(QStringLiteral("SIGN"), text, QString()));
    EXPECT_EQ(text, QStringLiteral("first"));
}

TEST(Options, InstallDefaultsAddsOnlyMissingCodes)
{
    OptionsFixture f;
    // 33 differs from the default, so it shows whether the install overwrites a code that is
    // already present.
    f.options->SetIntOption(QStringLiteral("PDFLEFT"), 33);
    f.db->Execute(QStringLiteral("delete from PV_QZJ_OPTIONS where PQZJO_CODE in ('PDFRIGHT', 'CALBACKCOLOR')"));
    f.db->Execute(QStringLiteral("delete from PV_QZJ_OPTIONS_EX where PQZJOX_CODE = 'FONTNAME'"));
    f.db->Commit();
    TdmOptions::InstallDefaultOptions(*f.db);
    // The deletes went straight to the tables, past the options object, so it has to read them
    // again before the restored defaults can be checked.
    f.options->ReloadOptions();
    int value = 0;
    f.options->GetIntOption(QStringLiteral("PDFLEFT"), value, 0);
    EXPECT_EQ(value, 33);
    f.options->GetIntOption(QStringLiteral("PDFRIGHT"), value, 0);
    EXPECT_EQ(value, 20);
    f.options->GetIntOption(QStringLiteral("CALBACKCOLOR"), value, 0);
    EXPECT_EQ(value, 16777215);
    QString text;
    f.options->GetTextOption(QStringLiteral("FONTNAME"), text, QString());
    EXPECT_EQ(text, QStringLiteral("Arial"));
}

namespace {

// Runs body on a thread of its own; an escaping exception fails the test instead of ending the process.
void onWorker(std::vector<std::thread>& threads, std::function<void()> body)
{
    threads.emplace_back([body = std::move(body)] {
        try {
            body();
        } catch (const pv::Exception& e) {
            ADD_FAILURE() << "worker: " << e.message().toStdString();
        }
    });
}

// Attachments to the file other than the counting one, seen from a connection of its own.
int attachments(const QString& path)
{
    const QString name = pv::fb::uniqueConnectionName(QStringLiteral("count"));
    pv::fb::Error error;
    if (!pv::fb::openConnection(name, path, &error)) {
        ADD_FAILURE() << error.message.toStdString();
        return -1;
    }
    // The system flag filter leaves out the engine's internal attachments, and current_connection
    // leaves out this one.
    const QStringList rows = queryRows(name, QStringLiteral("select count(*) from MON$ATTACHMENTS "
                                                            "where MON$SYSTEM_FLAG = 0 and MON$ATTACHMENT_ID <> current_connection"));
    pv::fb::closeConnection(name);
    return rows.value(0).toInt();
}

} // namespace

// Workers read and write while the main thread holds an open transaction with a change of its own.
TEST(Options, WorkerThreadsWriteThroughTheirOwnConnections)
{
    OptionsFixture f;
    // Left uncommitted on purpose: the open transaction now holds the PDFLEFT row, which the
    // workers later try to write.
    f.db->Execute(QStringLiteral("update PV_QZJ_OPTIONS set PQZJO_VALUE = 99 where PQZJO_CODE = 'PDFLEFT'"));
    ASSERT_TRUE(f.db->InTransaction());
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w) {
        onWorker(threads, [&f, w] {
            for (int k = 0; k < 5; ++k) {
                const QString code = QStringLiteral("W%1_%2").arg(w).arg(k);
                // The values are distinct per worker and step, from 0 to 4 for worker 0 up to 30
                // to 34 for worker 3. Their sum is 5 * (0 + 10 + 20 + 30) + 4 * (0 + 1 + 2 + 3 +
                // 4) = 340 over 20 rows, which the query after the join expects.
                f.options->SetIntOption(code, w * 10 + k);
                int value = -1;
                EXPECT_TRUE(f.options->GetIntOption(code, value, 0));
                EXPECT_EQ(value, w * 10 + k);
            }
            f.options->SetTextOption(QStringLiteral("T%1").arg(w), QStringLiteral("text %1").arg(w));
            int value = 0;
            EXPECT_FALSE(f.options->GetIntOption(QStringLiteral("MISSING%1").arg(w), value, 5)); // stores the default
            // Failures stay on this thread: a refused code, and the row the main thread holds (at once, no waiting).
            EXPECT_THROW(f.options->SetIntOption(QStringLiteral("THIS_CODE_IS_FAR_TOO_LONG_FOR_IT"), 1), pv::Exception);
            try {
                f.options->SetIntOption(QStringLiteral("PDFLEFT"), w);
                ADD_FAILURE() << "a row held by the main thread was written";
            } catch (const pv::fb::EDatabaseError& e) {
                EXPECT_EQ(e.code(), pv::fb::kUpdateConflict) << e.message().toStdString();
            }
            // One worker reloads while the others may still be writing, so reloading is exercised
            // alongside concurrent access.
            if (w == 0)
                f.options->ReloadOptions();
        });
    }
    for (auto& t : threads)
        t.join();

    // The main thread's transaction and its change are untouched.
    EXPECT_TRUE(f.db->InTransaction());
    // 99 is visible here because the query runs inside the transaction that wrote it.
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = 'PDFLEFT'")), QStringList{QStringLiteral("99")});
    f.db->Rollback();
    int value = 0;
    EXPECT_TRUE(f.options->GetIntOption(QStringLiteral("PDFLEFT"), value, 0));
    // The rollback drops 99, and the workers' refused writes of 0 to 3 must not have reached the
    // options object, so the default 20 remains.
    EXPECT_EQ(value, 20);
    // Every worker's rows are stored.
    EXPECT_EQ(f.rows(QStringLiteral("select count(*), sum(PQZJO_VALUE) from PV_QZJ_OPTIONS where PQZJO_CODE like 'W%'")),
              QStringList{QStringLiteral("20|340")});
    EXPECT_EQ(f.rows(QStringLiteral("select count(*) from PV_QZJ_OPTIONS where PQZJO_CODE like 'MISSING%' and PQZJO_VALUE = 5")),
              QStringList{QStringLiteral("4")});
    // In a LIKE pattern the underscore stands for exactly one character, so this finds T0 to T3,
    // one text per worker.
    EXPECT_EQ(f.rows(QStringLiteral("select count(*) from PV_QZJ_OPTIONS_EX where PQZJOX_CODE like 'T_'")), QStringList{QStringLiteral("4")});
    QString text;
    EXPECT_TRUE(f.options->GetTextOption(QStringLiteral("T3"), text, QString()));
    EXPECT_EQ(text, QStringLiteral("text 3"));
}

// A thread's connection closes when the thread ends, or with the database while the thread lives on.
TEST(Options, ThreadConnectionsCloseWithTheThreadOrTheDatabase)
{
    OptionsFixture f;
    // The session has attachments of its own, so later counts are compared with this starting
    // number.
    const int base = attachments(f.file.path());
    std::vector<std::thread> threads;
    onWorker(threads, [&f] { f.options->SetIntOption(QStringLiteral("ENDED"), 1); });
    threads.back().join();
    EXPECT_EQ(attachments(f.file.path()), base);

    // The two promises fix the order: the worker writes, the main thread counts and closes the
    // database, and only then does the worker try again. The thread uses both by reference, so it
    // is joined before they go out of scope.
    std::promise<void> written, closed;
    onWorker(threads, [&] {
        f.options->SetIntOption(QStringLiteral("LIVING"), 1);
        written.set_value();
        closed.get_future().wait();
        try {
            f.options->SetIntOption(QStringLiteral("LIVING"), 2);
            ADD_FAILURE() << "written after the database closed";
        } catch (const pv::fb::EDatabaseError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("No jotara is open."));
        }
    });
    written.get_future().wait();
    // The extra attachment is the connection of the living worker, which stays open between its
    // calls.
    EXPECT_EQ(attachments(f.file.path()), base + 1);
    f.db->CloseDatabase();
    // Closing the database ends the session's attachments and also the one of the worker that is
    // still waiting.
    EXPECT_EQ(attachments(f.file.path()), 0);
    closed.set_value();
    threads.back().join();
}
