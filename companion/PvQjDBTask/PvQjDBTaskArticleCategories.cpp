/*
 * Keeps the article categories in PV_QZJ_ARTICLE_CATEGORY_VIEW: lists them, adds a name or removes
 * a row by id. Adding and deleting each do their lookup and their write in one inTransaction
 * block, which is told through inBatch whether a batch is already open. Adding a name that matches
 * a stored one returns the stored id instead of a second row. Inside this code an id of 0 means
 * that no row was found.
 */
#include "companion/PvQjDBTask/PvQjDBTaskArticleCategories.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "core/db/FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace pv::dbtask::articlecategories {

namespace {

// The width of the category name column.
constexpr int kCategoryNameLength = 254;

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    return pv::dbtask::runBound(db, sql, params);
}

// Compares under UNICODE_ENUS_CI, so spellings which that collation holds equal count as one
// category. If several rows match, the lowest id wins; no match gives 0.
std::int32_t findId(QSqlDatabase& db, const QString& name)
{
    QSqlQuery q = run(db,
                      QStringLiteral("select PQZJACV_ID from PV_QZJ_ARTICLE_CATEGORY_VIEW where PQZJACV_NAME collate UNICODE_ENUS_CI = "
                                     "cast(? as varchar(254)) order by PQZJACV_ID"),
                      {name});
    return q.next() ? static_cast<std::int32_t>(q.value(0).toLongLong()) : 0;
}

} // namespace

TPvLkArticleViewCategoryArray getCategories(QSqlDatabase& db)
{
    TPvLkArticleViewCategoryArray categories;
    // Ids come from a rising generator: their order is the order of adding.
    QSqlQuery q = run(db, QStringLiteral("select PQZJACV_ID, PQZJACV_NAME from PV_QZJ_ARTICLE_CATEGORY_VIEW order by PQZJACV_ID"));
    while (q.next())
        categories.append({static_cast<std::int32_t>(q.value(0).toLongLong()), q.value(1).toString()});
    return categories;
}

std::int32_t addCategory(QSqlDatabase& db, bool inBatch, const QString& rawName)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        throw pv::fb::EDatabaseError(QStringLiteral("A category needs a name."));
    if (name.size() > kCategoryNameLength)
        throw pv::fb::EDatabaseError(
            QStringLiteral("The category \"%1\" is longer than %2 characters.").arg(name.left(40)).arg(kCategoryNameLength));
    std::int32_t id = 0;
    inTransaction(db, inBatch, [&] {
        // The return below leaves only the lambda. As id is captured by reference, the id found
        // still reaches the check after the block.
        id = findId(db, name);
        if (id != 0)
            return;
        run(db, QStringLiteral("insert into PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_NAME) values (?)"), {name});
        // The insert hands back no id here, so the same lookup is repeated to get it.
        id = findId(db, name);
    });
    if (id == 0)
        throw pv::fb::EDatabaseError(QStringLiteral("The category \"%1\" cannot be stored.").arg(name.left(40)));
    return id;
}

void deleteCategory(QSqlDatabase& db, bool inBatch, std::int32_t id)
{
    inTransaction(db, inBatch, [&] {
        // A delete that matches no row is no SQL error, so the row is looked up first to report an
        // unknown id.
        QSqlQuery q = run(db, QStringLiteral("select 1 from PV_QZJ_ARTICLE_CATEGORY_VIEW where PQZJACV_ID = ?"),
                          {QVariant::fromValue<qlonglong>(id)});
        if (!q.next())
            throw pv::fb::EDatabaseError(QStringLiteral("The category %1 does not exist.").arg(id));
        // Entries filed under it lose it with the row (cascade).
        run(db, QStringLiteral("delete from PV_QZJ_ARTICLE_CATEGORY_VIEW where PQZJACV_ID = ?"), {QVariant::fromValue<qlonglong>(id)});
    });
}

} // namespace pv::dbtask::articlecategories
