#include "blog_accounts/dmBloggingDB.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"

TdmBloggingDB* dmBloggingDB = nullptr;

void TdmBloggingDB::UpgradeVersion15(TdmQessikDB& db)
{
    for (int clash = db.RenewGuids(QStringLiteral("PV_QZJ_BLOG_POST"), QStringLiteral("PQZJBP_ID"), QStringLiteral("PQZJBP_GUID")); clash > 0; --clash)
        ShowErrorMessage(QStringLiteral("Primary key existed"));
}

QString TdmBloggingDB::BlogFeedAddress(const QString& listId)
{
    return QStringLiteral("http://%1/feeds/%2/posts/default").arg(kFeedHostName, listId);
}

void TdmBloggingDB::UpgradeVersion18(TdmQessikDB& db)
{
    const QList<QVariantList> lists =
        db.Select(QStringLiteral("select PQZJBL_ID, PQZJBL_LIST_ID from PV_QZJ_BLOG_ACCOUNT, PV_QZJ_BLOG_LIST "
                                 "where PQZJBA_ID = PQZJBL_PQZJBA_ID and PQZJBA_PQZJBH_ID = ?"),
                  {kFeedBlogHostId});
    for (const QVariantList& row : lists) {
        const QVariant value = row.value(1);
        const QString listId = (value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString()).trimmed();
        // An identifier that is an address already was converted by an earlier run.
        if (listId.isEmpty() || listId.contains(QLatin1Char('/')))
            continue;
        db.Execute(QStringLiteral("update PV_QZJ_BLOG_LIST set PQZJBL_LIST_ID = ? where PQZJBL_ID = ?"),
                   {BlogFeedAddress(listId), row.value(0)});
    }
    if (IPvQjDBTask* task = db.DBTask()) {
        TPvQjExecResultRec ignored;
        task->BlogList()->FinishListIdUpgrade(ignored);
    }
}

void TdmBloggingDB::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(15, [](TdmQessikDB& db, int) { UpgradeVersion15(db); });
    TdmQessikDB::RegisterVersionStep(18, [](TdmQessikDB& db, int) { UpgradeVersion18(db); });
}
