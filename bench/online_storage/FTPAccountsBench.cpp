// Figure of the FTP accounts data over 1,000 stored accounts, median of 10 runs:
// TdmFTPAccounts::Reload (the accounts with their sealed passwords, the "None" row and every view);
// goal under 30 ms.
#include "bench/BenchFigure.h"
#include "blog_accounts/dmFTPAccounts.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr int kAccounts = 1000;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = pvtest::newDataModule();
    if (db->SignIn(file.path(), kNoPasswordMarker, false) != 0)
        qFatal("sign-in failed");
    dmQessikDB = db.get();

    // Every account holds a sealed password of the usual length (one sealing, stored 1,000 times).
    const QString sealed = pv::DBCrypto::encrypt(QStringLiteral("a password"), db->Passkey, pv::DBCrypto::kRandomKeyIterations);
    for (int i = 0; i < kAccounts; ++i) {
        db->Execute(QStringLiteral("insert into PV_QZJ_FTP (PQZJF_NAME, PQZJF_PORT, PQZJF_USERNAME, PQZJF_PASSWORD, PQZJF_HOSTNAME, "
                                   "PQZJF_REMOTE_PATH, PQZJF_URL_LINK) values (?, 21, ?, ?, ?, '/www/photos/', ?)"),
                    {QStringLiteral("Account %1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("user%1").arg(i), sealed,
                     QStringLiteral("ftps://files%1.example").arg(i), QStringLiteral("https://www%1.example/photos/").arg(i)});
    }
    db->Commit();

    TdmFTPAccounts data;
    dmFTPAccounts = &data;
    data.Reload(); // first read of the table outside the figure
    PvBenchPrintFigure("FTP accounts Reload, 1,000 accounts (goal < 30)", [&](int) { data.Reload(); });
    if (data.cdsFTPAccount->recordCount() != kAccounts || data.cdsFTPAccountCloneCombo->recordCount() != kAccounts + 1)
        qFatal("the accounts were not loaded");
    std::printf("rows %d, sealed password %lld characters\n", data.FTPAccountTable->rowCount(), qlonglong(sealed.size()));
    dmFTPAccounts = nullptr;
    dmQessikDB = nullptr;
    db->CloseDatabase();
    return 0;
}
