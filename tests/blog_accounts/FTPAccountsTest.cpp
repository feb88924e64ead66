// The FTP accounts in memory: the stored accounts with one "None" row, and the views over the same
// rows, each with its own filter.
#include "blog_accounts/dmFTPAccounts.h"
#include "companion/PvQjDBTask/IPvQjDBTaskOnlineStorage.h"
#include "core/db/DbTestSupport.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <gtest/gtest.h>

namespace ftpaccountstest {

class FTPAccounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        store = PvQjOnlineStorageOf(pv::IntfPtr<IPvQjDBTask>(db->DBTask()));
        ASSERT_TRUE(store);
    }
    void TearDown() override
    {
        dmQessikDB = nullptr;
        store = {};
        if (db)
            db->CloseDatabase();
    }

    // A new account through the store, as the online storage wizard saves it.
    std::int32_t addAccount(const QString& name, const QString& password)
    {
        TPvLkSaveFTPAccountRec rec;
        rec.Account.Name = name;
        rec.Account.UserName = name.toLower();
        rec.Account.Password = password;
        rec.Account.HostName = QStringLiteral("ftp://%1.example").arg(name.toLower());
        rec.Account.Port = 2100 + name.size();
        rec.Account.RemotePath = QStringLiteral("/www/");
        rec.Account.URL = QStringLiteral("https://%1.example/").arg(name.toLower());
        rec.Folders << TPvLkFTPDirectoryInfoRec{0, QStringLiteral("PV_LK_DEFAULT_ALBUM"), 1};
        TPvQjExecResultRec r;
        EXPECT_TRUE(store->SaveFTPAccount(rec, db->Passkey, r)) << r.Message.toStdString();
        return rec.Account.Id;
    }

    // Each row of a view as "id|name|host|user|port|remote path|web address|permanent|default".
    static QStringList shown(pv::DataCursor& view)
    {
        QStringList out;
        for (view.first(); !view.eof(); view.next())
            out << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                       .arg(view.asInteger(QStringLiteral("PQZJF_ID")))
                       .arg(view.asString(QStringLiteral("PQZJF_NAME")), view.asString(QStringLiteral("PQZJF_HOSTNAME")),
                            view.asString(QStringLiteral("PQZJF_USERNAME")))
                       .arg(view.asInteger(QStringLiteral("PQZJF_PORT")))
                       .arg(view.asString(QStringLiteral("PQZJF_REMOTE_PATH")), view.asString(QStringLiteral("PQZJF_URL_LINK")),
                            view.asString(QStringLiteral("IsPermanent")), view.asString(QStringLiteral("IsDefault")));
        return out;
    }
    QStringList ids(pv::DataCursor& view)
    {
        QStringList out;
        for (view.first(); !view.eof(); view.next())
            out << QString::number(view.asInteger(QStringLiteral("PQZJF_ID")));
        return out;
    }

    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    pv::IntfPtr<IPvQjDBTaskOnlineStorage> store;
    TdmFTPAccounts data;
};

const QString kNoneRow = QStringLiteral("-1|None|||0|||N|N");

TEST_F(FTPAccounts, WithoutAccountsOnlyTheComboAndPostAlertViewsHoldNone)
{
    data.Reload();
    EXPECT_EQ(data.cdsFTPAccount->recordCount(), 0);
    EXPECT_EQ(data.cdsFTPAccountCloneFileUpload->recordCount(), 0);
    EXPECT_EQ(data.cdsFTPAccountMaintenance->recordCount(), 0);
    EXPECT_EQ(shown(*data.cdsFTPAccountCloneCombo), QStringList{kNoneRow});
    EXPECT_EQ(shown(*data.cdsFTPAccountPostAlert), QStringList{kNoneRow});
    EXPECT_FALSE(data.cdsFTPAccount->controlsDisabled());
}

TEST_F(FTPAccounts, StoredAccountsShowAfterTheNextLoadWithTheirPasswordsAsStored)
{
    data.Reload();
    const std::int32_t first = addAccount(QStringLiteral("Home"), QStringLiteral("first secret"));
    const std::int32_t second = addAccount(QStringLiteral("Office"), QStringLiteral("second secret"));
    EXPECT_EQ(data.cdsFTPAccount->recordCount(), 0); // not before the next load

    data.Reload();
    const QStringList accounts{QStringLiteral("%1|Home|ftp://home.example|home|2104|/www/|https://home.example/|Y|N").arg(first),
                               QStringLiteral("%1|Office|ftp://office.example|office|2106|/www/|https://office.example/|Y|N").arg(second)};
    EXPECT_EQ(shown(*data.cdsFTPAccount), accounts);
    EXPECT_EQ(shown(*data.cdsFTPAccountCloneFileUpload), accounts);
    EXPECT_EQ(shown(*data.cdsFTPAccountMaintenance), accounts);
    EXPECT_EQ(shown(*data.cdsFTPAccountCloneCombo), accounts + QStringList{kNoneRow});
    EXPECT_EQ(shown(*data.cdsFTPAccountPostAlert), accounts + QStringList{kNoneRow});

    // The sealed value whole (longer than a password field of 50 would keep), never the clear text.
    TPvQjExecResultRec r;
    const TPvLkFTPInfoArray stored = store->GetFTPAccounts(r);
    ASSERT_EQ(stored.size(), 2);
    data.cdsFTPAccount->first();
    const QString password = data.cdsFTPAccount->asString(QStringLiteral("PQZJF_PASSWORD"));
    EXPECT_EQ(password, stored[0].Password);
    EXPECT_GT(password.size(), 50);
    EXPECT_FALSE(password.contains(QStringLiteral("secret")));
}

TEST_F(FTPAccounts, LongAndEmptyAddressesComeBackWhole)
{
    TPvLkSaveFTPAccountRec rec;
    rec.Account.Name = QStringLiteral("Deep");
    rec.Account.HostName = QStringLiteral("ftp://files.example");
    rec.Account.RemotePath = QStringLiteral("/") + QString(300, QChar(0x00E9)) + QStringLiteral("/");
    rec.Account.URL = QString();
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->SaveFTPAccount(rec, db->Passkey, r)) << r.Message.toStdString();
    data.Reload();
    ASSERT_EQ(data.cdsFTPAccount->recordCount(), 1);
    EXPECT_EQ(data.cdsFTPAccount->asString(QStringLiteral("PQZJF_REMOTE_PATH")), rec.Account.RemotePath);
    EXPECT_EQ(data.cdsFTPAccount->asString(QStringLiteral("PQZJF_HOSTNAME")), rec.Account.HostName);
    EXPECT_TRUE(data.cdsFTPAccount->isNull(QStringLiteral("PQZJF_URL_LINK")));
    EXPECT_TRUE(data.cdsFTPAccount->isNull(QStringLiteral("PQZJF_PASSWORD")));
}

TEST_F(FTPAccounts, EveryLoadLeavesExactlyOneNoneRow)
{
    addAccount(QStringLiteral("Home"), QStringLiteral("pw"));
    for (int i = 0; i < 3; ++i)
        data.Reload();
    EXPECT_EQ(data.FTPAccountTable->rowCount(), 2);
    EXPECT_EQ(ids(*data.cdsFTPAccountCloneCombo).filter(QStringLiteral("-1")).size(), 1);

    // A removed account goes at the next load; "None" stays alone in its place.
    const std::int32_t id = data.cdsFTPAccount->asInteger(QStringLiteral("PQZJF_ID"));
    TPvQjExecResultRec r;
    ASSERT_TRUE(store->DeleteFTPAccount(id, r));
    data.LoadFTPAccounts();
    EXPECT_EQ(ids(*data.cdsFTPAccountPostAlert), QStringList{QStringLiteral("-1")});
    EXPECT_EQ(data.FTPAccountTable->changeCount(), 0);
}

TEST_F(FTPAccounts, AChangeThroughOneViewShowsInTheOthers)
{
    const std::int32_t home = addAccount(QStringLiteral("Home"), QStringLiteral("pw"));
    const std::int32_t office = addAccount(QStringLiteral("Office"), QStringLiteral("pw"));
    data.Reload();

    ASSERT_TRUE(data.cdsFTPAccountCloneCombo->locate(QStringLiteral("PQZJF_ID"), pv::DataValue(home)));
    data.cdsFTPAccountCloneCombo->edit();
    data.cdsFTPAccountCloneCombo->setValue(QStringLiteral("PQZJF_NAME"), pv::DataValue(QStringLiteral("Home renamed")));
    data.cdsFTPAccountCloneCombo->post();
    ASSERT_TRUE(data.cdsFTPAccount->locate(QStringLiteral("PQZJF_ID"), pv::DataValue(home)));
    EXPECT_EQ(data.cdsFTPAccount->asString(QStringLiteral("PQZJF_NAME")), QStringLiteral("Home renamed"));

    // An account no longer permanent leaves the maintenance view only.
    data.cdsFTPAccount->edit();
    data.cdsFTPAccount->setValue(QStringLiteral("IsPermanent"), pv::DataValue(QStringLiteral("N")));
    data.cdsFTPAccount->post();
    EXPECT_EQ(ids(*data.cdsFTPAccountMaintenance), QStringList{QString::number(office)});
    EXPECT_EQ(ids(*data.cdsFTPAccountCloneFileUpload), (QStringList{QString::number(home), QString::number(office)}));
    EXPECT_EQ(ids(*data.cdsFTPAccountPostAlert).size(), 3);
}

TEST_F(FTPAccounts, AFailedReadReachesTheCallerAndTheViewsRepaintAgain)
{
    db->Execute(QStringLiteral("alter table PV_QZJ_FTP drop PQZJF_URL_LINK"));
    db->Commit();
    EXPECT_ANY_THROW(data.Reload());
    EXPECT_FALSE(data.cdsFTPAccount->controlsDisabled());
}

} // namespace ftpaccountstest
