#include "notes/dmToDoTask.h"

#include "core/db/dmQessikDB.h"

#include <QDate>
#include <QTime>

TdmToDoTask* dmToDoTask = nullptr;

void TdmToDoTask::SeedBuiltInCategories(TdmQessikDB& db)
{
    // "Uncategorized" keeps id -1; the others get ids from the generator (id 0).
    static const struct {
        int id;
        const char* name;
    } categories[] = {{-1, "Uncategorized"}, {0, "Business"},      {0, "Favorites"}, {0, "Friends"},
                      {0, "Ideas"},          {0, "Miscellaneous"}, {0, "Personal"}};
    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    for (const auto& c : categories) {
        const QString name = QString::fromUtf8(c.name);
        if (!db.Select(QStringLiteral("select 1 from PV_QZJ_TODO_CATEGORY where PQZJTDC_NAME = ? or PQZJTDC_ID = ?"),
                       {name, c.id == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(c.id)})
                 .isEmpty())
            continue;
        db.Execute(QStringLiteral("insert into PV_QZJ_TODO_CATEGORY (PQZJTDC_ID, PQZJTDC_NAME, PQZJTDC_DATE_CREATED, PQZJTDC_TIME_CREATED, "
                                  "PQZJTDC_DATE_MODIFIED, PQZJTDC_TIME_MODIFIED) values (?, ?, ?, ?, ?, ?)"),
                   {c.id, name, today, now, today, now});
    }
}

void TdmToDoTask::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(1, [](TdmQessikDB& db, int) { SeedBuiltInCategories(db); }, true);
}
