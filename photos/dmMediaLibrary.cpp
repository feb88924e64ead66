/*
 * Seeds the built-in media groups into PV_QZJ_MEDIA_GROUP from two constant tables, one per schema
 * step, and finds a group by parent and name. The steps insert what is missing in the transaction
 * of the database they are given and leave the commit to their caller, so a repeated step adds
 * nothing.
 */
#include "photos/dmMediaLibrary.h"

#include "core/db/dmQessikDB.h"
#include "core/db/FirebirdEmbedded.h"

#include <QDate>
#include <QTime>

TdmMediaLibrary* dmMediaLibrary = nullptr;

namespace {

struct BuiltInGroup {
    int id;
    int parent; // 0: none
    int type;
    const char* name;
};

// Parents stand before their children: insertGroup skips a group whose parent is not stored, so -3
// and -4 need -1 inserted first.
const BuiltInGroup kVersion8Groups[] = {
    {-1, 0, 0, "Media Library"}, {-2, 0, 1, "Unclassified Media"}, {-3, -1, 2, "File Attachments"}, {-4, -1, 3, "Hyperlinks"}};
const BuiltInGroup kVersion9Groups[] = {{-6, -1, 5, "Audio"}, {-7, -1, 6, "Video"}, {-8, -1, -1, "Others"}};

// Inserts the group when no row has its id (and its parent is stored).
void insertGroup(TdmQessikDB& db, const BuiltInGroup& g)
{
    auto exists = [&db](int id) {
        return !db.Select(QStringLiteral("select 1 from PV_QZJ_MEDIA_GROUP where PQZJMG_ID = ?"), {id}).isEmpty();
    };
    // A missing parent skips the group quietly. If -1 is gone, for example, "Audio" (-6) is not
    // added and the step carries on.
    if (exists(g.id) || (g.parent != 0 && !exists(g.parent)))
        return;
    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    db.Execute(QStringLiteral("insert into PV_QZJ_MEDIA_GROUP (PQZJMG_ID, PQZJMG_PID, PQZJMG_NAME, PQZJMG_TYPE, PQZJMG_DATE_CREATED, "
                              "PQZJMG_TIME_CREATED, PQZJMG_DATE_MODIFIED, PQZJMG_TIME_MODIFIED) values (?, ?, ?, ?, ?, ?, ?, ?)"),
               {g.id, g.parent == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(g.parent), QString::fromUtf8(g.name), g.type,
                today, now, today, now});
}

} // namespace

// Groups without a parent hold null, and in SQL a comparison "= null" matches nothing, so parent 0
// needs a statement of its own.
int TdmMediaLibrary::FindGroupId(int parentId, const QString& name) const
{
    if (!dmQessikDB || !dmQessikDB->isConnected())
        throw pv::fb::EDatabaseError(QStringLiteral("No jotara is open."));
    const QList<QVariantList> rows =
        parentId == 0 ? dmQessikDB->Select(QStringLiteral("select PQZJMG_ID from PV_QZJ_MEDIA_GROUP where PQZJMG_PID is null and PQZJMG_NAME = ?"),
                                           {name})
                      : dmQessikDB->Select(QStringLiteral("select PQZJMG_ID from PV_QZJ_MEDIA_GROUP where PQZJMG_PID = ? and PQZJMG_NAME = ?"),
                                           {parentId, name});
    return rows.isEmpty() ? 0 : rows.first().value(0).toInt();
}

void TdmMediaLibrary::SeedBuiltInGroups(TdmQessikDB& db)
{
    for (const BuiltInGroup& g : kVersion8Groups)
        insertGroup(db, g);
}

void TdmMediaLibrary::AddVersion9Groups(TdmQessikDB& db)
{
    for (const BuiltInGroup& g : kVersion9Groups)
        insertGroup(db, g);
}

void TdmMediaLibrary::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(8, [](TdmQessikDB& db, int) { SeedBuiltInGroups(db); }, true);
    TdmQessikDB::RegisterVersionStep(9, [](TdmQessikDB& db, int) { AddVersion9Groups(db); }, true);
}
