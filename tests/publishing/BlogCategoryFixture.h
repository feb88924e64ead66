/*
 * Builds a small tree of blogs in a temporary database around each test and turns results into
 * text, so that one assertion can compare a whole view. Setting up signs in, points the two
 * globals at the fixture's own objects, collects message boxes in a list and commits the rows. It
 * does not load the module, so LoadCategories has to follow once the data is ready. The insert
 * helpers leave the commit to their caller.
 */
#pragma once
// A real database with blog accounts, blogs and their stored categories, the category module over
// it and the message boxes answered by the test.
#include "core/db/DbTestSupport.h"

#include "core/ui/PvJLibDlg.h"
#include "publishing/dmBlogListCategory.h"

#include <gtest/gtest.h>

namespace bcattest {

using namespace pvtest;
using Ctl = TPvLkBlogListCategoryDataController;

class BlogCategoryTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // The global borrows the pointer while db keeps ownership, so TearDown has to clear it
        // before the members are destroyed.
        dmQessikDB = db.get();
        dmBlogListCategory = &module;
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        // The community account 1 with one journal; "Travel" with two blogs; "Empty" without any.
        account(1, QStringLiteral("Community"));
        account(601, QStringLiteral("Travel"));
        account(602, QStringLiteral("Empty"));
        blog(10, 1, QStringLiteral("Journal"));
        blog(701, 601, QStringLiteral("Roads"));
        blog(702, 601, QStringLiteral("Rivers"));
        // stored categories count down from -1, as the account's save numbers them
        category(-11, 701, QStringLiteral("7"), QStringLiteral("Hiking"));
        category(-12, 701, QStringLiteral("9"), QStringLiteral("Bridges"));
        // Server id and name are the same here, unlike the two categories of blog 701, which have
        // numeric server ids.
        category(-13, 10, QStringLiteral("Notes"), QStringLiteral("Notes"));
        db->Commit();
    }
    void TearDown() override
    {
        // The installed handler captures this, so it must be replaced before the fixture goes
        // away.
        pv::setMessageService(previous);
        dmBlogListCategory = nullptr;
        dmQessikDB = nullptr;
    }
    void account(int id, const QString& name)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                   "values (?, ?, 'me', 7, '')"),
                    {id, name});
    }
    void blog(int id, int accountId, const QString& name)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (?, ?, 'x', ?, 1)"),
                    {id, name, accountId});
    }
    // The one name fills both name columns; serverId is kept apart so that tests can match on
    // either.
    void category(int id, int blogId, const QString& serverId, const QString& name)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_CATEGORY (PQZJBC_ID, PQZJBC_PQZJBL_ID, PQZJBC_CATEGORY_ID, PQZJBC_NAME, "
                                   "PQZJBC_CATEGORY_NAME) values (?, ?, ?, ?, ?)"),
                    {id, blogId, serverId, name, name});
    }
    // Gives 0 when no row matches, which no category stored by SetUp uses as its id.
    int storedId(int blogId, const QString& serverId)
    {
        const QStringList rows = queryRowsOfFile(file.path(), QStringLiteral("select PQZJBC_ID from PV_QZJ_BLOG_CATEGORY where PQZJBC_PQZJBL_ID = %1 "
                                                                             "and PQZJBC_CATEGORY_ID = '%2'")
                                                                  .arg(blogId)
                                                                  .arg(serverId));
        return rows.isEmpty() ? 0 : rows[0].toInt();
    }
    // Every row of a cursor's view as "kind:name(pid)".
    static QStringList view(const pv::DataCursor& c)
    {
        QStringList out;
        // Walks the rows the filter lets through, in view order, without moving the cursor; Hiking
        // comes out as "8:Hiking(701)".
        for (const pv::RowId row : c.viewRows()) {
            const pv::DataRecord r = c.table().record(row);
            out << QStringLiteral("%1:%2(%3)").arg(r.asInteger(QStringLiteral("CategoryType"))).arg(r.asString(QStringLiteral("CategoryName")))
                       .arg(r.asInteger(QStringLiteral("Pid")));
        }
        return out;
    }
    static QStringList ticked(Ctl& c, int blogId)
    {
        TPvQjBlogCategoryArray selected;
        c.GetSelectedCategories(blogId, selected);
        QStringList out;
        for (const TPvQjBlogCategoryRec& s : selected)
            out << s.CategoryName;
        return out;
    }

    // Members are destroyed in reverse order: the module goes before the database object it works
    // over, and that goes before its file.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    TdmBlogListCategory module;
    pv::MessageService previous;
    QStringList messages;
};

} // namespace bcattest
