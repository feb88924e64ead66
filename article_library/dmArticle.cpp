#include "article_library/dmArticle.h"

#include "core/ObjStringUtils.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QTime>

TdmArticle* dmArticle = nullptr;

namespace {

struct BuiltInCollection {
    int id;
    int parent; // 0: none
    int type;
    const char* name;
};

// The collections of step 1; -2 is renamed at step 9.
const BuiltInCollection kVersion1Collections[] = {
    {-1, 0, 0, "My Entries"}, {-2, 0, 1, "Unclassified"}, {-3, -1, 2, "Entries"},       {-4, -1, 2, "Jotaras"},
    {-5, -1, 2, "Lyrics"},    {-6, -1, 2, "News"},        {-7, -1, 2, "Personal"},      {-8, 0, 3, "Unsaved Entries"},
};
const BuiltInCollection kNotes = {-9, 0, 4, "My Notes"};
const BuiltInCollection kDrafts = {TdmArticle::kDraftsId, 0, 5, "My Drafts"};

// Inserts the collection when no row has its id; a stored one is left as it is.
void writeBuiltInCollection(TdmQessikDB& db, const BuiltInCollection& c)
{
    if (!db.Select(QStringLiteral("select 1 from PV_QZJ_ARTICLE_GROUP where PQZJAG_ID = ?"), {c.id}).isEmpty())
        return;
    const QDate today = QDate::currentDate();
    const QTime now = QTime::currentTime();
    db.Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_PID, PQZJAG_TYPE, PQZJAG_DATE_CREATED, "
                              "PQZJAG_TIME_CREATED, PQZJAG_DATE_MODIFIED, PQZJAG_TIME_MODIFIED) values (?, ?, ?, ?, ?, ?, ?, ?)"),
               {c.id, QString::fromUtf8(c.name), c.parent == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(c.parent), c.type, today,
                now, today, now});
}

} // namespace

void TdmArticle::SeedBuiltInGroups(TdmQessikDB& db)
{
    for (const BuiltInCollection& c : kVersion1Collections)
        writeBuiltInCollection(db, c);
}

void TdmArticle::AddVersion9Groups(TdmQessikDB& db)
{
    db.Execute(QStringLiteral("update PV_QZJ_ARTICLE_GROUP set PQZJAG_NAME = ?, PQZJAG_DATE_MODIFIED = ?, PQZJAG_TIME_MODIFIED = ? "
                              "where PQZJAG_ID = ? and PQZJAG_NAME = ?"),
               {QStringLiteral("Unclassified Entries"), QDate::currentDate(), QTime::currentTime(), kUnclassifiedId,
                QStringLiteral("Unclassified")});
    writeBuiltInCollection(db, kNotes);
}

void TdmArticle::AddDraftsGroup(TdmQessikDB& db)
{
    writeBuiltInCollection(db, kDrafts);
}

void TdmArticle::UpgradeVersion17(TdmQessikDB& db)
{
    for (int clash = db.RenewGuids(QStringLiteral("PV_QZJ_ARTICLE"), QStringLiteral("PQZJAR_ID"), QStringLiteral("PQZJAR_GUID")); clash > 0; --clash)
        ShowErrorMessage(QStringLiteral("Primary key existed"));
}

void TdmArticle::UpgradeVersion18(TdmQessikDB& db)
{
    // The keywords of the articles' blog properties become tags of the articles.
    for (const QVariantList& row : db.Select(QStringLiteral("select PQZJABP_PQZJAR_ID, PQZJABP_KEYWORD from PV_QZJ_ARTICLE_BLOG_PROP "
                                                            "where PQZJABP_KEYWORD is not null"))) {
        const QString text = row.value(1).typeId() == QMetaType::QByteArray ? QString::fromUtf8(row.value(1).toByteArray())
                                                                               : row.value(1).toString();
        QStringList tags;
        TObjStringUtils::SplitKeywords(text, tags);
        for (QString tag : tags) {
            tag = tag.trimmed();
            if (tag.isEmpty())
                continue;
            // A tag the article has already (in any letter case) stays once.
            db.Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_TAG (PQZJAT_PQZJAR_ID, PQZJAT_TAG_NAME) select ?, cast(? as varchar(100)) "
                                      "from RDB$DATABASE where not exists (select 1 from PV_QZJ_ARTICLE_TAG where PQZJAT_PQZJAR_ID = ? "
                                      "and PQZJAT_TAG_NAME collate UNICODE_ENUS_CI = cast(? as varchar(100)))"),
                       {row.value(0), tag.left(100), row.value(0), tag.left(100)});
        }
    }

    // Folders at any depth below "My Drafts": their articles become drafts in "Unclassified Entries".
    QHash<qlonglong, qlonglong> parentOf;
    for (const QVariantList& row : db.Select(QStringLiteral("select PQZJAG_ID, PQZJAG_PID from PV_QZJ_ARTICLE_GROUP where PQZJAG_TYPE = 2")))
        parentOf.insert(row.value(0).toLongLong(), row.value(1).isNull() ? 0 : row.value(1).toLongLong());
    QList<qlonglong> belowDrafts;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        QSet<qlonglong> seen; // a damaged tree with a cycle ends the walk
        qlonglong parent = it.value();
        while (parent != kDraftsId && parentOf.contains(parent) && !seen.contains(parent)) {
            seen.insert(parent);
            parent = parentOf.value(parent);
        }
        if (parent == kDraftsId)
            belowDrafts.append(it.key());
    }
    for (const qlonglong folder : belowDrafts)
        db.Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_PQZJAG_ID = ?, PQZJAR_DRAFT = 'Y' where PQZJAR_PQZJAG_ID = ?"),
                   {kUnclassifiedId, folder});
    if (!belowDrafts.isEmpty())
        db.Execute(QStringLiteral("delete from PV_QZJ_ARTICLE_GROUP where PQZJAG_PID = ?"), {kDraftsId});
}

void TdmArticle::RegisterVersionSteps()
{
    TdmQessikDB::RegisterVersionStep(1, [](TdmQessikDB& db, int) { SeedBuiltInGroups(db); }, true);
    TdmQessikDB::RegisterVersionStep(9, [](TdmQessikDB& db, int) { AddVersion9Groups(db); }, true);
    TdmQessikDB::RegisterVersionStep(14, [](TdmQessikDB& db, int) { AddDraftsGroup(db); }, true);
    TdmQessikDB::RegisterVersionStep(17, [](TdmQessikDB& db, int) { UpgradeVersion17(db); });
    TdmQessikDB::RegisterVersionStep(18, [](TdmQessikDB& db, int) { UpgradeVersion18(db); });
}
