#include "blog_accounts/dmBloggingDB.h"

#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

TdmBloggingDB* dmBloggingDB = nullptr;

// Least bodies until the blog data is built.
TdmBloggingDB::TdmBloggingDB() = default;
TdmBloggingDB::~TdmBloggingDB() = default;
void TdmBloggingDB::LoadData() { ++LoadCount; }
void TdmBloggingDB::LoadBlogHosts() {}
void TdmBloggingDB::LoadBlogLists() {}
void TdmBloggingDB::SaveBlogList(const pv::DataCursor&, int) {}
void TdmBloggingDB::ReloadAfterAccountRemoval(int accountId) { m_subject.Notify(accountId); }
void TdmBloggingDB::ResetPostProperty(int) {}
void TdmBloggingDB::SetPostStatus(int, std::int16_t) {}
void TdmBloggingDB::DeletePostProperty(int, int) {}
void TdmBloggingDB::NotifyPostPropertiesChanged() {}
QString TdmBloggingDB::GetPostPermalink(int) { return {}; }
void TdmBloggingDB::GetPostPropertyInfo(int, int&, int&, std::uint8_t&, QString&, QString&) {}
int TdmBloggingDB::GetPostArticleId(int) { return 0; }
int TdmBloggingDB::GetPostBlogListId(int) { return 0; }
void TdmBloggingDB::GetPostArticleAndBlogList(int, int& a, int& b) { a = b = 0; }
void TdmBloggingDB::GetPostArticleTitle(int, QString& t) { t.clear(); }
int TdmBloggingDB::GetArticleBlogListNode(int) { return 0; }
void TdmBloggingDB::RemoveOutboxClonePost(int) {}
void TdmBloggingDB::SetBlogListPing(int, int, bool) {}
void TdmBloggingDB::SaveBlogListPings(int, const std::vector<std::pair<int, bool>>&, bool) {}
TPvLkBloggingDBHooks& TdmBloggingDB::Hooks()
{
    static TPvLkBloggingDBHooks hooks;
    return hooks;
}
void TPvLkBlogSubject::Attach(TPvLkBlogObserver* o) { m_observers.push_back(o); }
void TPvLkBlogSubject::Detach(TPvLkBlogObserver*) {}
void TPvLkBlogSubject::Notify(int id) { for (auto* o : m_observers) o->Update(id); }

void TdmBloggingDB::AssignPostGuids(TdmQessikDB& db)
{
    for (int clash = db.RenewGuids(QStringLiteral("PV_QZJ_BLOG_POST"), QStringLiteral("PQZJBP_ID"), QStringLiteral("PQZJBP_GUID")); clash > 0; --clash)
        ShowErrorMessage(QStringLiteral("Primary key existed"));
}

QString TdmBloggingDB::BlogFeedAddress(const QString& listId)
{
    return QStringLiteral("http://%1/feeds/%2/posts/default").arg(kFeedHostName, listId);
}

void TdmBloggingDB::ConvertBloggerListIds(TdmQessikDB& db)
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
    TdmQessikDB::RegisterVersionStep(15, [](TdmQessikDB& db, int) { AssignPostGuids(db); });
    TdmQessikDB::RegisterVersionStep(18, [](TdmQessikDB& db, int) { ConvertBloggerListIds(db); });
}
