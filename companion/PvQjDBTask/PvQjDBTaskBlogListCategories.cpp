/*
 * Builds one flat list of accounts, blog lists and categories linked by parent ids, and adds
 * categories to a blog list. Saving matches each category by its server id within the blog list,
 * inserts those not yet stored under a free id, and writes the stored id and name back into the
 * caller's record. The whole set is saved in one transaction.
 */
#include "companion/PvQjDBTask/PvQjDBTaskBlogListCategories.h"

#include "companion/PvQjDBTask/PvQjDBTaskQuery.h"
#include "core/db/FirebirdEmbedded.h"
#include "platform/Exception.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace pv::dbtask::blogcategories {

namespace {

// The columns' widths: the short name and the server id hold 100 characters, the name 254.
constexpr int kIdWidth = 100;
// Cutting to these widths happens in saveCategories before binding, so long names are shortened
// rather than refused.
constexpr int kShortNameWidth = 100;
constexpr int kNameWidth = 254;

// The ids in the tree come from three tables, so CategoryType is needed to tell which kind of row
// an id belongs to.
constexpr std::int16_t kAccountKind = 5;
constexpr std::int16_t kBlogListKind = 6;
constexpr std::int16_t kCategoryKind = 8;

// Categories count the shared generator down (labels count it up), as the account's save numbers
// them: the next value that no category has taken.
std::int64_t freeCategoryId(QSqlDatabase& db)
{
    // Each try moves the generator, even when the number turns out to be taken. With the generator
    // at -4 and -5 in use, the first try is rejected and the second returns -6. Firebird does not
    // undo generator steps on rollback, so gaps are normal.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        QSqlQuery q = runBound(db, QStringLiteral("select gen_id(PV_QZJ_BLOG_CATEGORY_GEN, -1) from RDB$DATABASE"));
        if (!q.next())
            break;
        const qlonglong id = q.value(0).toLongLong();
        // Counting down from a positive value passes through 0, which is never handed out as an
        // id.
        if (id == 0)
            continue;
        QSqlQuery used = runBound(db, QStringLiteral("select 1 from PV_QZJ_BLOG_CATEGORY where PQZJBC_ID = ?"), {big(id)});
        if (!used.next())
            return id;
    }
    throw pv::Exception(QStringLiteral("No free id was found for a category or label."));
}

} // namespace

TPvLkBlogListCategoryTreeListArray getCategoryTree(QSqlDatabase& db)
{
    TPvLkBlogListCategoryTreeListArray out;
    {
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJBA_ID, PQZJBA_NAME from PV_QZJ_BLOG_ACCOUNT order by PQZJBA_ID"));
        while (q.next()) {
            TPvLkBlogListCategoryTreeListRec r;
            r.Id = q.value(0).toInt();
            r.Name = columnText(q.value(1));
            r.CategoryType = kAccountKind;
            out.append(r);
        }
    }
    {
        QSqlQuery q = runBound(db, QStringLiteral("select PQZJBL_ID, PQZJBL_PQZJBA_ID, PQZJBL_NAME from PV_QZJ_BLOG_LIST order by PQZJBL_ID"));
        while (q.next()) {
            TPvLkBlogListCategoryTreeListRec r;
            r.Id = q.value(0).toInt();
            r.Pid = q.value(1).toInt();
            r.Name = columnText(q.value(2));
            r.CategoryType = kBlogListKind;
            // A blog list names itself here and a category names its parent, so either kind of
            // node leads straight to its blog list.
            r.DBBlogListId = r.Id;
            out.append(r);
        }
    }
    QSqlQuery q = runBound(db, QStringLiteral("select PQZJBC_ID, PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_NAME, PQZJBC_CATEGORY_ID "
                                              "from PV_QZJ_BLOG_CATEGORY order by PQZJBC_ID"));
    while (q.next()) {
        TPvLkBlogListCategoryTreeListRec r;
        r.Id = q.value(0).toInt();
        r.Pid = q.value(1).toInt();
        r.Name = columnText(q.value(2));
        r.ServerCategoryId = columnText(q.value(3));
        r.CategoryType = kCategoryKind;
        r.DBBlogListId = r.Pid;
        out.append(r);
    }
    return out;
}

void saveCategories(QSqlDatabase& db, bool inBatch, TPvLkSaveBlogListCategoryRec& categories)
{
    Transaction tx(db, inBatch);
    {
        // Checked inside the transaction and before any insert, so a vanished blog list ends the
        // call with a clear message.
        QSqlQuery q = runBound(db, QStringLiteral("select 1 from PV_QZJ_BLOG_LIST where PQZJBL_ID = ?"), {big(categories.BlogListId)});
        if (!q.next())
            throw pv::Exception(QStringLiteral("The blog does not exist any more."));
    }
    // Server ids already handled in this call. A repeated entry skips the lookup and insert but
    // still reads the row below, so "News" and " News " without ids both receive the same stored
    // id.
    QSet<QString> done;
    for (TPvLkSaveCategoryRec& c : categories.Categories) {
        const QString name = c.Name.trimmed();
        // a category the user adds has no id on the blog yet: its name stands for it until a publish
        const QString serverId = (c.CategoryId.trimmed().isEmpty() ? name : c.CategoryId.trimmed()).left(kIdWidth);
        if (serverId.isEmpty())
            throw pv::Exception(QStringLiteral("A category needs a name."));
        const QString shown = (name.isEmpty() ? serverId : name).left(kNameWidth);
        if (!done.contains(serverId)) {
            QSqlQuery found = runBound(db,
                                       QStringLiteral("select PQZJBC_ID from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = ? and "
                                                      "PQZJBC_CATEGORY_ID = ?"),
                                       {big(categories.BlogListId), serverId});
            // An existing row is left as it is; a different name sent for the same server id does
            // not rename it.
            if (!found.next())
                runBound(db,
                         QStringLiteral("insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_ID, PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_ID, PQZJBC_NAME, "
                                        "PQZJBC_CATEGORY_NAME) values (?, ?, ?, ?, ?)"),
                         {big(freeCategoryId(db)), big(categories.BlogListId), serverId, shown.left(kShortNameWidth), shown});
            done.insert(serverId);
        }
        // Read back whether the row is new or old, so the caller gets the stored id and the stored
        // name, which may differ from the name it sent.
        QSqlQuery id = runBound(db,
                                QStringLiteral("select PQZJBC_ID, PQZJBC_CATEGORY_NAME from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = ? "
                                               "and PQZJBC_CATEGORY_ID = ?"),
                                {big(categories.BlogListId), serverId});
        if (!id.next())
            throw pv::Exception(QStringLiteral("The category \"%1\" cannot be stored.").arg(shown.left(40)));
        // The entries are filled in while the loop runs, ahead of the commit, so they should be
        // relied on only after the call has returned normally.
        c.Id = id.value(0).toInt();
        c.CategoryId = serverId;
        c.Name = columnText(id.value(1));
    }
    tx.commit();
}

} // namespace pv::dbtask::blogcategories
