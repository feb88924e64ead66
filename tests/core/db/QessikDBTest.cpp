#include "DbTestSupport.h"

#include "core/db/DBCrypto.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/SchemaScript.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <thread>

using namespace pvtest;
using pv::fb::EDatabaseError;

namespace {

// Expects the call to throw a database error whose message starts with text.
template <class F>
void expectError(F&& f, const QString& text)
{
    try {
        f();
        ADD_FAILURE() << "no error, expected: " << text.toStdString();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(text)) << e.message().toStdString();
    }
}

} // namespace

TEST(DBCrypto, PasswordHashIsSaltedAndChecked)
{
    const QString a = pv::DBCrypto::hashPassword(QStringLiteral("secret"));
    const QString b = pv::DBCrypto::hashPassword(QStringLiteral("secret"));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(QStringLiteral("secret")));
    EXPECT_TRUE(pv::DBCrypto::verifyPassword(QStringLiteral("secret"), a));
    EXPECT_FALSE(pv::DBCrypto::verifyPassword(QStringLiteral("Secret"), a));
    // Digests of older files: SHA-1, 40 upper-case hexadecimal digits.
    EXPECT_TRUE(pv::DBCrypto::verifyPassword(QStringLiteral("abc"), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D")));
    EXPECT_FALSE(pv::DBCrypto::verifyPassword(QStringLiteral("abd"), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D")));
    for (const char* bad : {"", "PBKDF2-SHA256$0$AA==$AA==", "PBKDF2-SHA256$99999999$AA==$AA==", "garbage"})
        EXPECT_FALSE(pv::DBCrypto::verifyPassword(QString(), QString::fromLatin1(bad))) << bad;
}

TEST(DBCrypto, CipherRoundTripAndWrongKey)
{
    const QString c = pv::DBCrypto::encrypt(QStringLiteral("{PASSKEY}"), QStringLiteral("pw"), 1000);
    EXPECT_EQ(pv::DBCrypto::decrypt(c, QStringLiteral("pw")), QStringLiteral("{PASSKEY}"));
    EXPECT_TRUE(pv::DBCrypto::decrypt(c, QStringLiteral("other")).isEmpty());
    QString damaged = c;
    damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    EXPECT_TRUE(pv::DBCrypto::decrypt(damaged, QStringLiteral("pw")).isEmpty());
    const QString keyless = pv::DBCrypto::encrypt(QStringLiteral("x"), QString(), 1000);
    EXPECT_EQ(pv::DBCrypto::decrypt(keyless, QString()), QStringLiteral("x"));
}

TEST(QessikDB, SignInWithPasswordsAndChangePassword)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    EXPECT_EQ(db->Version, pv::kDatabaseVersion);
    EXPECT_FALSE(db->Passkey.isEmpty());
    const QString passkey = db->Passkey;
    ASSERT_TRUE(db->ChangePassword(QStringLiteral("n3w pässword")));
    db->WriteInfoInteger(false, QStringLiteral("PROTECTED"), true, 1);
    // The stored check is a salted slow hash, never the password or a bare digest.
    EXPECT_TRUE(db->GetInfoText(QStringLiteral("PASSWORD")).startsWith(QStringLiteral("PBKDF2-SHA256$")));
    db->CloseDatabase();

    TPvQjExecResultRec r;
    EXPECT_TRUE(newDBTask()->IsPasswordProtected(file.path(), r));
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 3);
    EXPECT_EQ(db->SignIn(file.path(), QStringLiteral("wrong"), false), 3);
    EXPECT_TRUE(db->DatabasePath.isEmpty());
    ASSERT_EQ(db->SignIn(file.path(), QStringLiteral("n3w pässword"), false), 0);
    EXPECT_EQ(db->Passkey, passkey); // the passkey never changes
    EXPECT_EQ(db->Version, pv::kDatabaseVersion);
}

TEST(QessikDB, VersionRowsAndPasskeyFallback)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    // A passkey enciphered without a key still opens.
    db->WriteInfoText(false, QStringLiteral("PASSKEY"), true, pv::DBCrypto::encrypt(db->Passkey, QString(), 1000));
    const QString passkey = db->Passkey;
    db->LoadDatabaseInfo();
    EXPECT_EQ(db->Passkey, passkey);

    // A plain version row is read up to 4299; 4300 or more is refused.
    db->WriteInfoInteger(true, QStringLiteral("VERSION"), true, 4299);
    db->LoadDatabaseInfo();
    EXPECT_EQ(db->Version, 4299);
    db->WriteInfoInteger(false, QStringLiteral("VERSION"), true, 4300);
    expectError([&] { db->LoadDatabaseInfo(); },
                QStringLiteral("This jotara cannot be accessed because some important metadata is invalid."));
    db->DeletePlainVersion();
    db->LoadDatabaseInfo();
    EXPECT_EQ(db->Version, pv::kDatabaseVersion);

    // StoreVersion: insert below 4300 when the row is missing, update otherwise.
    db->DeleteInfoText(QStringLiteral("VERSION"));
    db->Commit();
    db->StoreVersion(4299, 9000);
    db->Commit();
    db->LoadDatabaseInfo();
    EXPECT_EQ(db->Version, 9000);
    db->StoreVersion(4300, pv::kDatabaseVersion);
    db->Commit();
    db->LoadDatabaseInfo();
    EXPECT_EQ(db->Version, pv::kDatabaseVersion);

    expectError([&] { db->GetInfoText(QStringLiteral("NOPE")); }, QStringLiteral("Unable to locate DB code."));
    expectError([&] { db->WriteInfoText(false, QStringLiteral("NOPE"), true, QStringLiteral("x")); },
                QStringLiteral("Unable to locate DBINFOEX code."));
    EXPECT_FALSE(db->HasInfoText(QStringLiteral("NOPE")));
}

TEST(QessikDB, NewIdsFromIdProcedures)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    const QVariant first = db->GetNewId(QStringLiteral("PV_GET_PQZJAR_ID"), QStringLiteral("PQZJAR_ID"));
    const QVariant second = db->GetNewId(QStringLiteral("PV_GET_PQZJAR_ID"), QStringLiteral("PQZJAR_ID"));
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(second.toLongLong(), first.toLongLong() + 1);
    // A procedure without parameters gives Null.
    EXPECT_FALSE(db->GetNewId(QStringLiteral("PREPARE_ARTICLE_POST_COUNT"), QStringLiteral("X")).isValid());
}

TEST(QessikDB, BadFilesGiveTheEngineErrorAndStayAsTheyWere)
{
    TempFolder folder;
    const QString text = folder.file(QStringLiteral("notes.PVQJ"));
    ASSERT_TRUE(writeFile(text, QByteArray(9000, 'n')));
    auto db = newDataModule();
    try {
        db->SignIn(text, kNoPasswordMarker, false);
        ADD_FAILURE() << "signed in to a text file";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.code(), pv::fb::kNotADatabase) << e.message().toStdString();
    }
    TPvQjExecResultRec r;
    newDBTask()->IsPasswordProtected(text, r);
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(r.Code, pv::fb::kNotADatabase);
    EXPECT_EQ(readFile(text), QByteArray(9000, 'n'));
    EXPECT_TRUE(db->DatabasePath.isEmpty());
}

TEST(QessikDB, FileOpenedByAnotherProcessIsRefused)
{
    TempDatabase file;
    const QByteArray before = readFile(file.path());
    // Another process holds the file open through its own embedded engine.
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("/usr/bin/isql-fb"), {QStringLiteral("-q"), file.path()});
    ASSERT_TRUE(isql.waitForStarted(10000));
    isql.write("select 'READY' from rdb$database;\n");
    QByteArray out;
    for (int i = 0; i < 100 && !out.contains("READY\n"); ++i) {
        isql.waitForReadyRead(200);
        out += isql.readAll();
    }
    ASSERT_TRUE(out.contains("READY")) << out.toStdString();

    auto db = newDataModule();
    try {
        db->SignIn(file.path(), kNoPasswordMarker, false);
        ADD_FAILURE() << "signed in to a file another process holds";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.code(), pv::fb::kIoError) << e.message().toStdString();
    }
    EXPECT_TRUE(db->DatabasePath.isEmpty());
    isql.write("quit;\n");
    isql.closeWriteChannel();
    isql.waitForFinished(10000);
    // Free again once the other process is gone.
    EXPECT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    db->CloseDatabase();
    EXPECT_EQ(readFile(file.path()).size(), before.size());
}

// A process started while the database is open (a browser, a helper) does not inherit the file: once
// the program closes it, the file opens again while that process still runs.
TEST(QessikDB, AProcessStartedMeanwhileDoesNotKeepTheFile)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    TPvQjExecResultRec r;
    db->DBTask()->Options()->SetInteger(QStringLiteral("BEFORE_CHILD"), 1, r); // the library's attachment too
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted(10000));
    db->CloseDatabase();
    const QString other = pv::fb::uniqueConnectionName(QStringLiteral("again"));
    pv::fb::Error error;
    EXPECT_TRUE(pv::fb::openConnection(other, file.path(), &error)) << error.message.toStdString();
    pv::fb::closeConnection(other);
    child.kill();
    child.waitForFinished(10000);
}

// The session's transaction stays open from sign-in on; it still sees what other connections commit.
TEST(QessikDB, SessionSeesRowsTheTaskLibraryCommits)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    ASSERT_TRUE(db->InTransaction());
    const QString sql = QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = 'FROM_TASK'");
    EXPECT_TRUE(queryRows(db->connectionName(), sql).isEmpty());
    TPvQjExecResultRec r;
    db->DBTask()->Options()->SetInteger(QStringLiteral("FROM_TASK"), 7, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    EXPECT_EQ(queryRows(db->connectionName(), sql), QStringList{QStringLiteral("7")});
    EXPECT_TRUE(db->InTransaction());
}

// A Select outside a transaction ends the transaction it starts: none stays open on the session's
// attachment (it would keep old row versions for the rest of the session) and each later Select sees
// what another connection committed meanwhile. Inside the caller's transaction it reads that
// transaction's own rows and leaves it open; a failed Select never leaves one behind.
TEST(QessikDB, SelectEndsOnlyTheTransactionItStarted)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    ASSERT_TRUE(db->InTransaction());
    const QList<QVariantList> me = db->Select(QStringLiteral("select current_connection from rdb$database"));
    ASSERT_EQ(me.size(), 1);
    EXPECT_TRUE(db->InTransaction()); // the session's own stays
    db->Commit();
    // Transactions the session's attachment has started and not ended, seen from a connection of its own.
    const QString active = QStringLiteral("select count(*) from MON$TRANSACTIONS where MON$ATTACHMENT_ID = %1")
                               .arg(me[0].value(0).toLongLong());
    const QString select = QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = 'OTHER'");
    auto values = [&] {
        QStringList out;
        for (const QVariantList& row : db->Select(select))
            out << row.value(0).toString();
        return out;
    };

    EXPECT_TRUE(values().isEmpty());
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(queryRowsOfFile(file.path(), active), QStringList{QStringLiteral("0")});
    for (const char* value : {"1", "2"}) {
        execOn(file.path(), QStringLiteral("update or insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values ('OTHER', ?) "
                                           "matching (PQZJO_CODE)"),
               {QString::fromLatin1(value)});
        EXPECT_EQ(values(), QStringList{QString::fromLatin1(value)});
        EXPECT_FALSE(db->InTransaction());
    }
    EXPECT_EQ(queryRowsOfFile(file.path(), active), QStringList{QStringLiteral("0")});

    expectError([&] { db->Select(QStringLiteral("select * from NO_SUCH_TABLE")); }, QString());
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(queryRowsOfFile(file.path(), active), QStringList{QStringLiteral("0")});

    // The caller's transaction: its uncommitted row is read, and it stays open, after a failure too.
    db->Execute(QStringLiteral("update PV_QZJ_OPTIONS set PQZJO_VALUE = 3 where PQZJO_CODE = 'OTHER'"));
    EXPECT_EQ(values(), QStringList{QStringLiteral("3")});
    expectError([&] { db->Select(QStringLiteral("select * from NO_SUCH_TABLE")); }, QString());
    EXPECT_TRUE(db->InTransaction());
    EXPECT_EQ(queryRowsOfFile(file.path(), active), QStringList{QStringLiteral("1")});
    db->Rollback();
    EXPECT_EQ(values(), QStringList{QStringLiteral("2")});
}

// Another connection changes a row the session then updates: after that change is committed the
// session's update builds on it; while it is still open the session is refused at once.
TEST(QessikDB, UpdateOfARowAnotherConnectionChanged)
{
    const QString select = QStringLiteral("select PQZJO_VALUE from PV_QZJ_OPTIONS where PQZJO_CODE = 'SHARED'");
    const QString update = QStringLiteral("update PV_QZJ_OPTIONS set PQZJO_VALUE = PQZJO_VALUE + 10 where PQZJO_CODE = 'SHARED'");
    for (const bool otherCommits : {true, false}) {
        SCOPED_TRACE(otherCommits ? "other committed" : "other still open");
        TempDatabase file;
        auto db = newDataModule();
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        db->Execute(QStringLiteral("insert into PV_QZJ_OPTIONS (PQZJO_CODE, PQZJO_VALUE) values ('SHARED', 1)"));
        db->Commit();
        db->StartTransaction();
        EXPECT_EQ(queryRows(db->connectionName(), select), QStringList{QStringLiteral("1")});

        const QString other = pv::fb::uniqueConnectionName(QStringLiteral("other"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(other, file.path(), &error)) << error.message.toStdString();
        {
            QSqlDatabase o = QSqlDatabase::database(other, false);
            ASSERT_TRUE(o.transaction());
            ASSERT_TRUE(QSqlQuery(o).exec(QStringLiteral("update PV_QZJ_OPTIONS set PQZJO_VALUE = 2 where PQZJO_CODE = 'SHARED'")));
            if (otherCommits) {
                ASSERT_TRUE(o.commit());
                db->Execute(update);
                db->Commit();
                EXPECT_EQ(queryRows(other, select), QStringList{QStringLiteral("12")});
            } else {
                try {
                    db->Execute(update);
                    ADD_FAILURE() << "the update did not report the conflict";
                } catch (const EDatabaseError& e) {
                    EXPECT_EQ(e.code(), pv::fb::kUpdateConflict) << e.message().toStdString();
                    EXPECT_TRUE(e.message().contains(QStringLiteral("update conflicts with concurrent update"))) << e.message().toStdString();
                }
                // The session's transaction goes on; the other's change stands.
                EXPECT_TRUE(db->InTransaction());
                db->Rollback();
                ASSERT_TRUE(o.commit());
                EXPECT_EQ(queryRows(db->connectionName(), select), QStringList{QStringLiteral("2")});
            }
        }
        pv::fb::closeConnection(other);
    }
}

// The session connection and its transaction belong to the thread that signed in.
TEST(QessikDB, OtherThreadsNeverTouchTheSessionTransaction)
{
    TempDatabase file;
    auto db = newDataModule();
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
    ASSERT_TRUE(db->InTransaction());
    std::thread worker([&] {
        EXPECT_FALSE(db->OwnsConnection());
        expectError([&] { db->Execute(QStringLiteral("delete from PV_QZJ_OPTIONS")); },
                    QStringLiteral("The jotara connection belongs to another thread."));
        db->Rollback(); // does nothing here
    });
    worker.join();
    EXPECT_TRUE(db->InTransaction());
    EXPECT_FALSE(queryRows(db->connectionName(), QStringLiteral("select * from PV_QZJ_OPTIONS")).isEmpty());
}
