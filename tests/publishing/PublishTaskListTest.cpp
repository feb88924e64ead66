// The publish controller's task list and its outbox: items by key and status, the outbox row of each
// item with its computed task status, counts and change events, cancelling only a running task, and
// calls about missing items that change nothing.
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "publishing/PvLkTaskList.h"
#include "publishing/dmBlogOutbox.h"

#include <gtest/gtest.h>

namespace {

// The texts are built from the ids, so a row can be traced to its post: post 6 of entry 101 on
// list 7 gives "s6", "Entry 101" and "Blog 7".
TPvLkTaskInfoBlogPostRec postInfo(std::int32_t postId, std::int32_t article, std::int32_t blogList, std::int16_t status)
{
    TPvLkTaskInfoBlogPostRec info;
    info.DBPostId = postId;
    info.ServerPostId = QStringLiteral("s%1").arg(postId);
    info.AritcleId = article;
    info.DBBlogListId = blogList;
    info.PostTitle = QStringLiteral("Entry %1").arg(article);
    info.BlogListName = QStringLiteral("Blog %1").arg(blogList);
    info.ArticleDate = 45000.0;
    // The fraction .75 stands for 18:00 and lets a test see the value split into a date and a time
    // column.
    info.Modified = 45001.75;
    info.PostStatus = status;
    info.Signature.Id = 10;
    info.Signature.Size = 2;
    return info;
}

QString countText(const TPvLkTaskListCountRec& c)
{
    return QStringLiteral("%1 all, %2 waiting, %3 running, %4 finished").arg(c.Total).arg(c.Waiting).arg(c.InProgress).arg(c.Finished);
}

// Records each change event as text and each cancel request by its task id, so a test can check
// what the list reported as well as what it holds.
class TaskListOutbox : public ::testing::Test {
protected:
    void SetUp() override
    {
        list->SetOnChange([this](const TPvLkTaskListCountRec& c) { changes << countText(c); });
        list->CancelTask = [this](std::int32_t taskId) { cancelled << taskId; };
    }
    // The outbox rows as "article/blog list:post status/task status".
    QStringList outbox()
    {
        QStringList rows;
        // Walks the real outbox cursor and leaves it at the end. The rows come in the order of the
        // cursor, which the tests compare too.
        pv::DataCursor& c = *list->Outbox().cdsOutboxPost;
        for (c.first(); !c.eof(); c.next())
            rows << QStringLiteral("%1/%2:%3/%4")
                        .arg(c.asInteger(QStringLiteral("AritcleId")))
                        .arg(c.asInteger(QStringLiteral("DBBlogListId")))
                        .arg(c.asInteger(QStringLiteral("PostStatus")))
                        .arg(c.asInteger(QStringLiteral("TaskStatus")));
        return rows;
    }
    // Returns 99 for a task the list does not hold, a value none of the kinds 0, 1 and 2 can be
    // mistaken for.
    std::uint8_t kindOf(std::int32_t taskId)
    {
        pv::IntfPtr<IPvLkTaskItem> item;
        list->FindItem(taskId, item);
        return item ? item->GetStatusKind() : 99;
    }

    pv::IntfPtr<TPvLkTaskList> list = pv::makeIntf<TPvLkTaskList>();
    QStringList changes;
    QList<std::int32_t> cancelled;
};

TEST_F(TaskListOutbox, AStatusGivesTheItemItsKindAndItsKeyItsOperation)
{
    struct Case {
        std::int16_t status;
        std::uint8_t kind;
        std::uint8_t operation;
    };
    // The long codes come in three bands, 60 waiting, 110 in progress and 160 finished, and the
    // last digit is the operation: 112 is kind 1, operation 2. The short codes 1 to 3 run through
    // the kinds for operation 1, and 4 to 6 do so for operation 0.
    const Case cases[] = {
        {60, 0, 0}, {61, 0, 1}, {62, 0, 2}, {110, 1, 0}, {111, 1, 1}, {112, 1, 2}, {160, 2, 0}, {161, 2, 1}, {162, 2, 2},
        {1, 0, 1},  {2, 1, 1},  {3, 2, 1},  {4, 0, 0},   {5, 1, 0},   {6, 2, 0},
        // outside the table: waiting, a publish
        {10, 0, 0}, {113, 0, 0}, {-1, 0, 0},
    };
    std::int32_t taskId = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ++taskId;
        // The entry id grows with the task id (501 gives 7501), so no key repeats and each call
        // appends an item at the end of the list.
        const std::int32_t index = list->AddItem(taskId, postInfo(taskId, 7000 + taskId, 9, c.status));
        EXPECT_EQ(index, list->GetCount() - 1);
        pv::IntfPtr<IPvLkTaskItem> item;
        list->GetItem(index, item);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetStatusKind(), c.kind);
        EXPECT_EQ(item->GetOperation(), c.operation);
        EXPECT_EQ(item->GetTaskId(), taskId);
        TPvLkTaskInfoBlogPostRec info;
        item->GetTaskInfo(info);
        // The item keeps the raw status even when it lies outside the table: 113 reads as waiting
        // but is still stored as 113.
        EXPECT_EQ(info.PostStatus, c.status);
    }
}

TEST_F(TaskListOutbox, AddingAKeyAgainPutsTheListedItemInProgressWithoutASecondOne)
{
    EXPECT_EQ(list->AddItem(11, postInfo(1, 100, 7, 61)), 0);
    EXPECT_EQ(list->AddItem(12, postInfo(2, 100, 8, 60)), 1);
    EXPECT_EQ(outbox(), (QStringList{"100/7:61/0", "100/8:60/0"}));

    // same entry, blog list and operation (61 and 161 both update): the first item goes in progress
    EXPECT_EQ(list->AddItem(99, postInfo(1, 100, 7, 161)), -1);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(outbox(), (QStringList{"100/7:111/1", "100/8:60/0"}));
    EXPECT_EQ(kindOf(11), PvLkTaskStatusKind::InProgress);
    // the task id of the listed item stays
    pv::IntfPtr<IPvLkTaskItem> none;
    list->FindItem(99, none);
    EXPECT_FALSE(none);
    // The repeated add raises an event as well, since it moves one item from waiting to running
    // while the total stays at two.
    EXPECT_EQ(changes, (QStringList{"1 all, 1 waiting, 0 running, 0 finished", "2 all, 2 waiting, 0 running, 0 finished",
                                    "2 all, 1 waiting, 1 running, 0 finished"}));
}

TEST_F(TaskListOutbox, OnlyARunningTaskIsCancelledWhenItsPostGoes)
{
    struct Case {
        const char* name;
        std::int16_t status;
        bool cancel;
    };
    const Case cases[] = {
        {"waiting", 60, false}, {"publishing", 110, true}, {"deleting", 112, true}, {"kind 1 of the short codes", 5, true},
        {"finished", 160, false}, {"failed short code", 6, false},
    };
    std::int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        cancelled.clear();
        // The task id and the post id differ on purpose. In the second case the post is 42 and the
        // task 302: the removal is asked for by post, while the cancel request must name the task.
        list->AddItem(300 + n, postInfo(40 + n, 200 + n, 5, c.status));
        ASSERT_EQ(list->GetCount(), 1);
        list->RemoveItemOfPost(40 + n);
        EXPECT_EQ(cancelled, c.cancel ? QList<std::int32_t>{300 + n} : QList<std::int32_t>{});
        // The item and its outbox row go in all the cases, whether or not a cancel was asked for,
        // so the next case starts with an empty list.
        EXPECT_EQ(list->GetCount(), 0);
        EXPECT_TRUE(outbox().isEmpty());
    }
    // a post the list does not hold: nothing asked, nothing changed
    changes.clear();
    list->RemoveItemOfPost(12345);
    EXPECT_TRUE(cancelled.isEmpty());
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(TaskListOutbox, UpdatesAndRemovalsFollowTheItemIntoItsOutboxRow)
{
    // The three items carry the operations 0, 2 and 1. A status change keeps the operation and
    // moves the code to another band: 60 becomes 110, 62 becomes 162 and 61 becomes 161.
    list->AddItem(21, postInfo(1, 100, 7, 60));
    list->AddItem(22, postInfo(2, 101, 7, 62));
    list->AddItem(23, postInfo(3, 102, 8, 61));
    changes.clear();

    list->UpdateOutboxFromItem2(21); // in progress
    list->UpdateOutboxFromItem(22);  // finished
    list->UpdateItem({0, 102, 8, 1}); // finished, found by key whatever the task id
    EXPECT_EQ(outbox(), (QStringList{"100/7:110/1", "101/7:162/2", "102/8:161/2"}));
    EXPECT_EQ(changes.last(), QStringLiteral("3 all, 0 waiting, 1 running, 2 finished"));

    std::int32_t article = -1, blogList = -1;
    list->GetItemInfo(22, article, blogList);
    EXPECT_EQ(article, 101);
    EXPECT_EQ(blogList, 7);

    // Removes by task id, while the next call finds its item by entry, blog list and operation and
    // is given task id 0.
    list->RemoveMatchingItem(21);
    list->RemoveItemByKey({0, 102, 8, 1});
    EXPECT_EQ(outbox(), QStringList{"101/7:162/2"});
    EXPECT_EQ(changes.last(), QStringLiteral("1 all, 0 waiting, 0 running, 1 finished"));
    // a key with another operation is another task
    list->RemoveItemByKey({22, 101, 7, 0});
    EXPECT_EQ(list->GetCount(), 1);
}

TEST_F(TaskListOutbox, CallsAboutMissingItemsFindNothingAndChangeNothing)
{
    list->AddItem(31, postInfo(1, 100, 7, 60));
    changes.clear();
    list->UpdateOutboxFromItem(999);
    list->UpdateOutboxFromItem2(999);
    // The listed item has operation 0, so this key with operation 2 misses it although the task id
    // is right.
    list->UpdateItem({31, 100, 7, 2});
    list->RemoveMatchingItem(999);
    list->RemoveItemByKey({31, 100, 8, 0});
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(outbox(), QStringList{"100/7:60/0"});

    pv::IntfPtr<IPvLkTaskItem> found;
    // The reference is filled with a listed item before the lookups that follow, so an empty
    // result proves that the call cleared it and did not merely leave it untouched.
    list->GetItem(0, found);
    const pv::IntfPtr<IPvLkTaskItem> listed = found;
    list->FindItem(999, found);
    EXPECT_FALSE(found);
    found = listed;
    list->FindItemByKey({31, 100, 7, 1}, found);
    EXPECT_FALSE(found);
    found = listed;
    list->FindItemBy(2, found);
    EXPECT_FALSE(found);
    list->GetItem(5, found);
    EXPECT_FALSE(found);
    // by ids an absent item leaves the caller's reference as it was
    found = listed;
    list->FindItemByIds(100, 8, found);
    EXPECT_EQ(found, listed);
    pv::IntfPtr<IPvLkTaskItem> byIds;
    list->FindItemByIds(100, 7, byIds);
    EXPECT_EQ(byIds, listed);

    std::int32_t article = -1, blogList = -1;
    // The outputs start at -1 and must stay so, which means a caller has to preset them to notice
    // a missing item.
    list->GetItemInfo(999, article, blogList);
    EXPECT_EQ(article, -1);
    EXPECT_EQ(blogList, -1);
}

TEST_F(TaskListOutbox, FlagsOfAnEntrysItemsChangeWithoutAChangeEvent)
{
    list->AddItem(41, postInfo(1, 100, 7, 60));
    list->AddItem(42, postInfo(2, 100, 8, 60));
    list->AddItem(43, postInfo(3, 101, 7, 60));
    changes.clear();
    // The flags go to the items of entry 100 on both blog lists, tasks 41 and 42. Task 43 has the
    // same blog list as task 41 but another entry, and keeps its zeros.
    list->SetItemFlags(100, 3, 4);
    EXPECT_TRUE(changes.isEmpty());
    for (const auto& [task, a, b] : {std::tuple{41, 3, 4}, std::tuple{42, 3, 4}, std::tuple{43, 0, 0}}) {
        pv::IntfPtr<IPvLkTaskItem> item;
        list->FindItem(task, item);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetFlagA(), a) << task;
        EXPECT_EQ(item->GetFlagB(), b) << task;
    }
}

TEST_F(TaskListOutbox, APendingItemNamesItsTaskAndIsNeverAnEmptyEntry)
{
    EXPECT_EQ(list->AddPendingItem(77), 0);
    EXPECT_EQ(list->AddPendingItem(78), 1);
    // A repeated pending task returns the index of the listed item, unlike AddItem, which returns
    // -1 for a key it already holds.
    EXPECT_EQ(list->AddPendingItem(77), 0); // already listed
    EXPECT_EQ(list->GetCount(), 2);
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
        pv::IntfPtr<IPvLkTaskItem> item;
        list->GetItem(i, item);
        ASSERT_TRUE(item);
        TPvLkTaskKeyRec key;
        item->GetTaskKey(key);
        // Items keep the order in which they were added, so index 0 names task 77 and index 1 task
        // 78.
        EXPECT_EQ(key.TaskId, 77 + i);
        EXPECT_EQ(key.Operation, kPvLkPendingOperation);
        EXPECT_EQ(item->GetStatusKind(), PvLkTaskStatusKind::Waiting);
    }
    // no post to show
    EXPECT_TRUE(outbox().isEmpty());
    list->RemoveMatchingItem(77);
    EXPECT_EQ(list->GetCount(), 1);
    EXPECT_EQ(changes.last(), QStringLiteral("1 all, 1 waiting, 0 running, 0 finished"));
}

TEST_F(TaskListOutbox, TheOutboxComputesTheTaskStatusOfEveryPostStatus)
{
    struct Case {
        std::int16_t status;
        std::int16_t task;
    };
    // This status is not the item's kind. For 113 the item counts as waiting, yet the outbox shows
    // 1. The edges are covered as well: 109 and 115 give 0 around 110 and 114, and 159 and 165
    // give 0 around 160 and 164.
    const Case cases[] = {{113, 1}, {163, 2}, {60, 0},  {2, 1},   {5, 1},   {7, 1},   {210, 1}, {110, 1}, {114, 1}, {115, 0},
                          {3, 2},   {6, 2},   {160, 2}, {164, 2}, {165, 0}, {159, 0}, {109, 0}, {1, 0},   {4, 0},   {211, 0}};
    TdmBlogOutbox& outboxModule = list->Outbox();
    std::int32_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(TdmBlogOutbox::TaskStatusOf(c.status), c.task);
        ++n;
        // The row goes straight into the outbox without passing through the list, so no item
        // stands behind it.
        outboxModule.AddPost(postInfo(n, 600 + n, 3, c.status));
        EXPECT_EQ(outbox().last(), QStringLiteral("%1/3:%2/%3").arg(600 + n).arg(c.status).arg(c.task));
    }
    // a row keeps following its status
    outboxModule.UpdatePostStatus(601, 3, 160);
    EXPECT_EQ(outbox().first(), QStringLiteral("601/3:160/2"));
    outboxModule.UpdatePostStatus(601, 4, 110); // no such row
    outboxModule.DeletePost(601, 4);
    EXPECT_EQ(outbox().size(), qsizetype(std::size(cases)));
}

TEST_F(TaskListOutbox, AnOutboxRowHoldsThePostsFieldsAndTheViewFindsItsItem)
{
    list->AddItem(51, postInfo(5, 100, 7, 60));
    list->AddItem(52, postInfo(6, 101, 7, 110));
    pv::DataCursor& rows = *list->Outbox().cdsOutboxPost;
    // An entry can be on several blog lists, so a row is located by both ids together.
    ASSERT_TRUE(rows.locate(QStringLiteral("AritcleId;DBBlogListId"), {pv::DataValue(101), pv::DataValue(7)}));
    EXPECT_EQ(rows.asInteger(QStringLiteral("DBPostId")), 6);
    EXPECT_EQ(rows.asString(QStringLiteral("ServerPostId")), QStringLiteral("s6"));
    EXPECT_EQ(rows.asString(QStringLiteral("PostTitle")), QStringLiteral("Entry 101"));
    EXPECT_EQ(rows.asString(QStringLiteral("BlogListName")), QStringLiteral("Blog 7"));
    EXPECT_DOUBLE_EQ(rows.asFloat(QStringLiteral("DateModified")), 45001.0);
    EXPECT_DOUBLE_EQ(rows.asFloat(QStringLiteral("TimeModified")), 0.75);
    EXPECT_DOUBLE_EQ(rows.asFloat(QStringLiteral("ArticleDate")), 45000.0);
    EXPECT_EQ(rows.asInteger(QStringLiteral("BlogSignatureId")), 10);
    EXPECT_EQ(rows.asInteger(QStringLiteral("BlogSignatureSize")), 2);

    pv::DataTableModel* view = list->GetOutboxDataSource();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->rowCount(), 2);
    // The display cursor is separate from the one the fields were read from above. Its position
    // stands for the focused row, from which FindOutboxItem gets its item.
    pv::DataCursor& display = *list->Outbox().cdsOutboxPostDisplay;
    for (const auto& [position, task] : {std::pair{0, 51}, std::pair{1, 52}}) {
        ASSERT_TRUE(display.setPosition(position));
        pv::IntfPtr<IPvLkTaskItem> item;
        list->FindOutboxItem(item);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetTaskId(), task);
    }
    list->RemoveMatchingItem(51);
    list->RemoveMatchingItem(52);
    EXPECT_EQ(view->rowCount(), 0);
    // With no row left there is nothing in focus, so the post id reads 0 and the lookup below
    // finds no item.
    EXPECT_EQ(list->Outbox().GetFocusedPostId(), 0);
    pv::IntfPtr<IPvLkTaskItem> none;
    list->FindOutboxItem(none);
    EXPECT_FALSE(none);
}

} // namespace
