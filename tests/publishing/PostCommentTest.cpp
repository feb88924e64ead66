// Visitor comments on a real database: the store lists a blog's comments by state and period, newest
// first, with the commented entry's title and the text of their markup; the comment data follows the
// post notices without moving the current card; the cards offer the buttons of their state and of
// their job, remove a failed job from the real job list (and say so when it is gone), cancel a
// running one, and open only web addresses.
#include "common/ServiceLibraries.h"
#include "core/db/DbTestSupport.h"

#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmBlogPostComment.h"
#include "publishing/dmBlogPostMaintenance.h"
#include "publishing/framPostComment.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/dmQeTaskManagerBlog.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// SetUp stores both blogs under account 601. The tests load 701, while 702 holds one pending
// comment, so a listing that ignored the blog id would show an extra row.
constexpr int kBlog = 701;
constexpr int kOtherBlog = 702;

// One row of the comment table as SetUp writes it. daysAgo is subtracted from the database's
// current time, so the period filters give the same result whatever day the tests run.
struct StoredComment {
    const char* serverId;
    int status;
    int daysAgo;
    const char* content;
    const char* textContent; // null: none stored
    const char* authorUrl;
    int taskStatus;
    int blog;
};

// Gives each test its own database file with the same six comments, and puts the fixture's modules
// behind the global pointers. Questions and link openings go to recorders, so a test reads
// messages and opened afterwards and no dialog or browser appears.
class PostComments : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pvtest::loadTaskHubLibraries(); }

    // Rows are written parents first: account, blog lists, entry, post, then the comments that
    // refer to the post and a blog. The globals and the two recorders follow, so they are in place
    // before a test body creates its comment data or frame.
    void SetUp() override
    {
        ASSERT_EQ(qdb->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = qdb.get();
        pvtest::addUnfiledCollection(file.path());
        qdb->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, "
                                    "PQZJBA_USERHASH) values (601, 'Travel', 'me', 0, 'H601')"));
        for (int list : {kBlog, kOtherBlog})
            qdb->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) values (?, 'Blog', '1', 601)"),
                         {list});
        // The account and the lists went in through qdb, while the comments below are written with
        // a helper that gets just the file path. Committing here makes the parent rows visible
        // outside qdb's own transaction.
        qdb->Commit();
        TPvQjDBEntryRec e;
        e.CollectionId = -2;
        e.EntryDate = 45000;
        e.Title = QStringLiteral("Harbour walk");
        TPvQjExecResultRec r;
        // The save hands the new entry's id back in e, and the post record below needs it.
        // SavePost does the same for post.Id, which becomes postRow.
        qdb->DBTask()->Article()->SaveEntry(e, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        TPvQjDBBlogPostRec post{0, std::int32_t(e.Id), kBlog, QStringLiteral("55"), true, 0.0, 10};
        qdb->DBTask()->BlogPost()->SavePost(post, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        postRow = std::int32_t(post.Id);

        // Three comments are pending on kBlog: c-today, c-week and c-old. The others differ in
        // state or blog, so they must stay out of that list. c-week's markup and stored text
        // differ on purpose, which shows which of the two was used.
        const StoredComment comments[] = {
            {"c-old", 2, 400, "<p>Last year&#39;s visit</p>", nullptr, "http://reader.example/", 0, kBlog},
            {"c-today", 2, 0, "<p>Lovely <b>photos</b> &amp; words<br/>second line</p>", nullptr, "", 0, kBlog},
            {"c-week", 2, 3, "markup", "Stored text", "javascript:alert(1)", 0, kBlog},
            {"c-approved", 1, 1, "Fine", nullptr, "https://fan.example/", 0, kBlog},
            {"c-spam", 3, 1, "Buy now", nullptr, "", 0, kBlog},
            {"c-elsewhere", 2, 0, "Other blog", nullptr, "", 0, kOtherBlog},
        };
        // The day count is put into the SQL text because it is part of the dateadd expression, so
        // 3 gives dateadd(-3 day to current_timestamp); the other values are bound. A missing
        // textContent is bound as a typed null, not as an empty string, so that row really has no
        // stored text.
        for (const StoredComment& c : comments) {
            pvtest::execOn(file.path(),
                           QStringLiteral("insert into PV_QZJ_POST_COMMENT (PQZJPCM_COMMENT_ID, PQZJPCM_COMMENT_ID_HASH, PQZJPCM_COMMENT_PID_HASH, "
                                          "PQZJPCM_CONTENT, PQZJPCM_TEXT_CONTENT, PQZJPCM_PERMALINK, PQZJPCM_STATUS, PQZJPCM_PUBLISH_DATE, "
                                          "PQZJPCM_PQZJPP_ID, PQZJPCM_PQZJBL_ID, PQZJPCM_AUTHOR_NAME, PQZJPCM_AUTHOR_URL, PQZJPCM_TASK_STATUS) "
                                          "values (?, ?, '', ?, ?, ?, ?, dateadd(-%1 day to current_timestamp), ?, ?, 'Reader', ?, ?)")
                               .arg(c.daysAgo),
                           {QString::fromLatin1(c.serverId), QString::fromLatin1(c.serverId), QString::fromLatin1(c.content),
                            c.textContent ? QVariant(QString::fromLatin1(c.textContent)) : QVariant(QMetaType(QMetaType::QString)),
                            QStringLiteral("http://blog.example/?p=55#%1").arg(QString::fromLatin1(c.serverId)), c.status, postRow, c.blog,
                            QString::fromLatin1(c.authorUrl), c.taskStatus});
        }
        // The database assigns the row ids, so tests look them up by server id. A row such as
        // "c-old=4" is split at the equals sign into c-old and 4, which works as long as no server
        // id contains that sign.
        for (const QString& row : rows(QStringLiteral("select PQZJPCM_COMMENT_ID || '=' || PQZJPCM_ID from PV_QZJ_POST_COMMENT")))
            ids.insert(row.section(QLatin1Char('='), 0, 0), row.section(QLatin1Char('='), 1).toInt());
        maintenance.LoadData(pv::IntfPtr<IPvQjDBTask>(qdb->DBTask()));
        dmBlogPostMaintenance = &maintenance;
        // The recorder reads answer when the question is asked, so a test can switch from Yes to
        // No halfway through. The earlier service is kept because this lambda captures the fixture
        // and must not stay installed after it.
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& m) {
            messages << m.Text;
            return answer;
        });
        // Returning true reports the address as opened without starting a browser.
        previousOpener = pv::setLinkOpener([this](const QString& address) {
            opened << address;
            return true;
        });
    }
    // The recorders and the global pointers refer to members of this fixture, so they are taken
    // back before those members are destroyed. Frames and comment data are locals of the test
    // bodies and are already gone by now.
    void TearDown() override
    {
        pv::setLinkOpener(previousOpener);
        pv::setMessageService(previousMessages);
        if (hub) {
            hub.reset();
            dmQeTaskManager = nullptr;
        }
        dmBlogPostMaintenance = nullptr;
        dmQessikDB = nullptr;
    }

    // For tests that work with real jobs; they call it before they create the frame. Alerts get an
    // empty presenter before the jobs are loaded, so nothing pops up on the desktop.
    void startHub()
    {
        hub = std::make_unique<TdmQeTaskManager>();
        dmQeTaskManager = hub.get();
        hub->DesktopAlert().SetPresenter([](const TPvQjAlertInfoRec&) {});
        hub->SetDatabaseToken(qdb->DBAuthenticateToken, QStringLiteral("passkey"));
        hub->LoadJobs(pv::IntfPtr<IPvQjDBTask>(qdb->DBTask()));
    }
    // A comment job as the hub lists it.
    void listJob(std::uint16_t type, std::int32_t commentId, std::uint8_t status)
    {
        TPvJQeTaskTaskInfoRec job;
        job.TaskType = type;
        job.ReferenceId = commentId;
        job.Description = QStringLiteral("comment");
        job.TargetId = kBlog;
        job.StartTime = pv::Now();
        job.Status = status;
        // Derived from the comment, so jobs of different comments get different ids: row 3 gives
        // 9003. Two jobs for the same comment would share one.
        job.TaskId = 9000 + commentId;
        auto* data = new TPvJQeTaskBlogPostCommentDataInfo;
        data->DBBlogListId = kBlog;
        job.SpecializeData = data;
        hub->TaskMaintenance().AddTask(job);
    }
    // A lookup that returns false and one that raises a pv::Exception both count as not listed.
    // The record that was found is dropped, since callers need just the yes or no.
    bool listed(std::uint16_t type, std::int32_t commentId)
    {
        TPvJQeTaskTaskInfoRec rec;
        try {
            return hub->TaskMaintenance().GetTaskByReference(type, commentId, rec);
        } catch (const pv::Exception&) {
            return false;
        }
    }
    // Reads the database file rather than the loaded comment data, so it shows what was really
    // stored.
    QStringList rows(const QString& sql) const { return pvtest::queryRowsOfFile(file.path(), sql); }
    // Reads rows by index and leaves the cursor's position alone. Tests can therefore check the
    // list and still ask afterwards whether the current card has moved.
    static QStringList serverIds(const TdmBlogPostComment& data)
    {
        QStringList out;
        const pv::DataCursor& c = data.Cursor();
        for (int i = 0; i < c.recordCount(); ++i)
            out << c.valueAt(i, c.fieldIndex(QStringLiteral("PQZJPCM_COMMENT_ID"))).toString();
        return out;
    }
    static int taskStatusAt(const TdmBlogPostComment& data, int row)
    {
        return int(data.Cursor().valueAt(row, data.Cursor().fieldIndex(QStringLiteral("PQZJPCM_TASK_STATUS"))).toInt());
    }

    // Declared first and so destroyed last, after qdb, which has this file open.
    pvtest::TempDatabase file;
    std::unique_ptr<TdmQessikDB> qdb = pvtest::newDataModule();
    TdmBlogPostMaintenance maintenance;
    std::unique_ptr<TdmQeTaskManager> hub;
    std::int32_t postRow = 0;
    QMap<QString, std::int32_t> ids;
    QStringList messages;
    QStringList opened;
    int answer = kMrYes;
    pv::MessageService previousMessages;
    pv::LinkOpener previousOpener;
};

// The pending comments are 0, 3 and 400 days old, which separates the periods: 0 keeps the first,
// 2 keeps the first two, and 7 keeps all three.
TEST_F(PostComments, TheStoreListsABlogsCommentsByStateAndPeriodNewestFirst)
{
    TPvQjExecResultRec r;
    const auto store = qdb->DBTask()->BlogPost();
    struct Case {
        int status;
        int period;
        QStringList expected;
    } cases[] = {
        {2, 7, {"c-today", "c-week", "c-old"}},
        {2, 0, {"c-today"}},
        {2, 2, {"c-today", "c-week"}},
        {1, 7, {"c-approved"}},
        {3, 7, {"c-spam"}},
        {4, 7, {}},
        {2, 99, {"c-today", "c-week", "c-old"}}, // no such period: no condition
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const TPvQjPostCommentRec& row : store->LoadComments(kBlog, std::uint8_t(c.status), c.period, r))
            got << row.CommentId;
        // Checked before the lists are compared, because a failed load could also come back empty
        // and would then pass for the valid empty result of state 4.
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
        EXPECT_EQ(got, c.expected) << "state " << c.status << " period " << c.period;
    }
    // Counting takes no period, so the 400 day old comment is included and the result is 3. A blog
    // id that does not exist counts as 0.
    EXPECT_EQ(store->CountComments(kBlog, 2, r), 3);
    EXPECT_EQ(store->CountComments(kOtherBlog, 2, r), 1);
    EXPECT_EQ(store->CountComments(999, 2, r), 0);

    const TPvQjPostCommentArray pending = store->LoadComments(kBlog, 2, 7, r);
    ASSERT_EQ(pending.size(), 3);
    // the entry's title comes with each comment; the text is the markup's, unless one was stored
    EXPECT_EQ(pending[0].ArticleTitle, QStringLiteral("Harbour walk"));
    // The bold tags disappear, &amp; becomes a plain ampersand and the line break tag becomes a
    // newline. Further down, &#39; in c-old turns into an apostrophe.
    EXPECT_EQ(pending[0].TextContent, QStringLiteral("Lovely photos & words\nsecond line"));
    // The content of this row is "markup", so the result shows that stored text wins over text
    // taken from the content.
    EXPECT_EQ(pending[1].TextContent, QStringLiteral("Stored text"));
    EXPECT_EQ(pending[2].TextContent, QStringLiteral("Last year's visit"));
    EXPECT_EQ(pending[0].PostPropertyId, postRow);
    EXPECT_EQ(pending[0].BlogListId, kBlog);
    EXPECT_EQ(pending[0].Id, ids.value(QStringLiteral("c-today")));
}

// The comment data is never attached to maintenance by hand here. It must pick up the notices
// through the global pointer that SetUp filled before this object was created.
TEST_F(PostComments, NoticesRemoveOrUpdateLoadedCommentsWithoutMovingTheCurrentCard)
{
    TdmBlogPostComment data;
    data.SetStore(qdb->DBTask()->BlogPost());
    data.LoadComments(kBlog, 2, 7);
    ASSERT_EQ(serverIds(data), (QStringList{"c-today", "c-week", "c-old"}));
    // The last row is chosen because both removals below happen above it. Its row number goes from
    // 2 to 1 to 0, so the checks compare the comment id and not the position.
    data.Cursor().setPosition(2); // c-old is the current card

    // The notice concerns a row that is not current. Row 1 must get the status and its message
    // while c-old stays the current card.
    maintenance.NotifyCommentTaskStatus(ids.value(QStringLiteral("c-week")), 62);
    EXPECT_EQ(taskStatusAt(data, 1), 62);
    EXPECT_EQ(data.Cursor().valueAt(1, data.Cursor().fieldIndex(QStringLiteral("StatusMessage"))).toString(), QStringLiteral("Processing..."));
    EXPECT_EQ(data.Cursor().asString(QStringLiteral("PQZJPCM_COMMENT_ID")), QStringLiteral("c-old"));

    // approved on the blog: it leaves the pending list (and the store keeps the new state)
    maintenance.SetCommentStatus(ids.value(QStringLiteral("c-week")), 1);
    // The list was loaded for state 2, and the comment now has state 1, so its row is dropped
    // instead of being shown with the new state.
    EXPECT_EQ(serverIds(data), (QStringList{"c-today", "c-old"}));
    EXPECT_EQ(data.Cursor().asString(QStringLiteral("PQZJPCM_COMMENT_ID")), QStringLiteral("c-old"));
    EXPECT_EQ(rows(QStringLiteral("select PQZJPCM_STATUS from PV_QZJ_POST_COMMENT where PQZJPCM_ID = %1").arg(ids.value("c-week"))),
              QStringList{"1"});

    maintenance.CommentDeleted(ids.value(QStringLiteral("c-today")));
    EXPECT_EQ(serverIds(data), QStringList{"c-old"});

    // comments that are not listed change nothing
    maintenance.NotifyCommentTaskStatus(ids.value(QStringLiteral("c-spam")), 92);
    // This comment does exist and is deleted in the store, but it belongs to the other blog, so
    // the loaded list must stay as it is.
    maintenance.CommentDeleted(ids.value(QStringLiteral("c-elsewhere")));
    EXPECT_EQ(serverIds(data), QStringList{"c-old"});
    // Still 0, which shows that status 92 for the unlisted c-spam was not applied to the one row
    // that is left.
    EXPECT_EQ(taskStatusAt(data, 0), 0);

    TPvJBlogPostCommentRec c;
    ASSERT_TRUE(data.GetCurrentComment(c));
    EXPECT_EQ(c.AuthorInfo.Url, QStringLiteral("http://reader.example/"));
    EXPECT_EQ(c.Permalink, QStringLiteral("http://blog.example/?p=55#c-old"));
    // c-spam has a permalink in the database, but the lookup covers the loaded comments, so an
    // unlisted id gives an empty string.
    EXPECT_EQ(data.GetCommentPermalink(ids.value(QStringLiteral("c-spam"))), QString());
}

TEST_F(PostComments, CardsOfferTheButtonsOfTheirStateAndOfTheirJob)
{
    using F = TframPostComment;
    // The flag adds the spam button to approved and pending comments. A comment already in state 3
    // gets the button that marks it as approved instead.
    struct StateCase {
        int status;
        bool spam;
        QList<int> buttons;
    } states[] = {
        {1, false, {F::btnBrowse, F::btnRemove}},
        {1, true, {F::btnBrowse, F::btnMarkAsSpam, F::btnRemove}},
        {2, true, {F::btnBrowse, F::btnApprove, F::btnMarkAsSpam, F::btnRemove}},
        {2, false, {F::btnBrowse, F::btnApprove, F::btnRemove}},
        {3, true, {F::btnBrowse, F::btnMarkAsApproved, F::btnRemove}},
    };
    for (const StateCase& s : states)
        EXPECT_EQ(F::ButtonsForState(s.status, s.spam), s.buttons) << "state " << s.status << " spam " << s.spam;

    TframPostComment frame;
    frame.Data().SetStore(qdb->DBTask()->BlogPost());
    frame.LoadComments(kBlog, 2, 7);
    ASSERT_EQ(frame.GetCommentCount(), 3);
    // A running or unfinished job replaces the moderation buttons with a single one: Cancel for 52
    // and 92, the task button for 91 and 63. Status 60 looks the same as 0, with no text and the
    // full set for a pending comment.
    struct JobCase {
        int taskStatus;
        QString text;
        QList<int> buttons;
        QString hint;
    } jobs[] = {
        {0, QString(), {F::btnBrowse, F::btnApprove, F::btnMarkAsSpam, F::btnRemove}, QStringLiteral("Browse")},
        {52, QStringLiteral("Processing..."), {F::btnCancel}, QStringLiteral("Cancel")},
        {92, QStringLiteral("Processing..."), {F::btnCancel}, QStringLiteral("Cancel")},
        {91, QStringLiteral("Task failed!"), {F::btnTaskRemove}, QStringLiteral("取消任务")},
        {63, QStringLiteral("Task not completed yet."), {F::btnTaskRemove}, QStringLiteral("取消任务")},
        {60, QString(), {F::btnBrowse, F::btnApprove, F::btnMarkAsSpam, F::btnRemove}, QStringLiteral("Browse")},
    };
    // The same card goes through all statuses in turn, so a button or text left over from the
    // previous case would show up. The step from 63 to 60 also checks that the ordinary buttons
    // come back.
    for (const JobCase& j : jobs) {
        frame.Data().CommentTaskStatus(ids.value(QStringLiteral("c-today")), std::int16_t(j.taskStatus));
        // Row 0 is c-today, the newest of the loaded comments.
        const pv::CardButtonLine line = frame.ButtonLineOf(0);
        QList<int> got;
        for (const pv::CardButton& b : line.buttons)
            got << b.id;
        EXPECT_EQ(line.text, j.text) << j.taskStatus;
        EXPECT_EQ(got, j.buttons) << j.taskStatus;
        ASSERT_FALSE(line.buttons.isEmpty());
        EXPECT_EQ(line.buttons.first().hint, j.hint) << j.taskStatus;
    }
}

// A card knows its job by the task status alone, and the click derives the job type from it: 91
// leads to the DeleteComment job, 62 to the ApproveComment job, and 61 to a search for task type
// 106.
TEST_F(PostComments, TheTaskButtonRemovesTheJobOrSaysItIsGoneAndCancelStopsARunningOne)
{
    startHub();
    TframPostComment frame;
    frame.Data().SetStore(qdb->DBTask()->BlogPost());
    frame.LoadComments(kBlog, 2, 7);
    const std::int32_t today = ids.value(QStringLiteral("c-today"));
    const std::int32_t week = ids.value(QStringLiteral("c-week"));

    // a failed deletion whose job is still listed: the job goes, the card shows its buttons again
    listJob(PvBlogJob::DeleteComment, today, 2);
    frame.Data().CommentTaskStatus(today, 91);
    frame.CardButtonClicked(frame.Data().RowOf(today), TframPostComment::btnTaskRemove);
    EXPECT_FALSE(listed(PvBlogJob::DeleteComment, today));
    // Removing the job also resets the card's status from 91 to 0, which is what brings its normal
    // buttons back.
    EXPECT_EQ(taskStatusAt(frame.Data(), frame.Data().RowOf(today)), 0);
    // The recorder also notes questions, so an empty list means the job was removed without asking
    // and without an error.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // the job is gone: the job list says so and the card keeps its state
    frame.Data().CommentTaskStatus(week, 61);
    // No job was listed for this comment, so the lookup behind the button has to fail.
    frame.CardButtonClicked(frame.Data().RowOf(week), TframPostComment::btnTaskRemove);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The specified task not found! Ref Id: %1; Task Type: 106").arg(week)))
        << messages[0].toStdString();
    EXPECT_EQ(taskStatusAt(frame.Data(), frame.Data().RowOf(week)), 61);

    // Cancel of a job that waits: it leaves the job list
    listJob(PvBlogJob::ApproveComment, week, 0);
    frame.Data().CommentTaskStatus(week, 62);
    // Makes sure the job is there before Cancel; otherwise the check after the click would pass
    // even if Cancel did nothing.
    ASSERT_TRUE(listed(PvBlogJob::ApproveComment, week));
    frame.CardButtonClicked(frame.Data().RowOf(week), TframPostComment::btnCancel);
    EXPECT_FALSE(listed(PvBlogJob::ApproveComment, week));

    // Remove asks first; No sends nothing
    answer = kMrNo;
    // Drops the message about the missing job, so that the comparison below sees the question
    // alone.
    messages.clear();
    // Status 0 gives the card its ordinary state again, the one in which Remove is offered.
    frame.Data().CommentTaskStatus(week, 0);
    frame.CardButtonClicked(frame.Data().RowOf(week), TframPostComment::btnRemove);
    EXPECT_EQ(messages, QStringList{"Do you want to delete selected comments?"});
    EXPECT_FALSE(listed(PvBlogJob::DeleteComment, week));
}

TEST_F(PostComments, BrowsingOpensOnlyWebAddressesAndThePopupSaysWhetherAnAuthorLinkExists)
{
    TframPostComment frame;
    frame.resize(800, 600);
    frame.Data().SetStore(qdb->DBTask()->BlogPost());
    frame.LoadComments(kBlog, 2, 7);
    QList<std::pair<int, bool>> popups;
    // Takes the place of the popup menu and records what it would be given: the state of the
    // comments and whether an author link can be opened.
    frame.OnCommentPopup = [&](int status, bool link) { popups.append({status, link}); };
    // Replaces the selection with the given comments. The Select flag adds to what is selected, so
    // without the clear the rows of the previous case would still count.
    auto select = [&](const QStringList& serverIds) {
        frame.cvPostComment->clearSelection();
        for (const QString& id : serverIds)
            frame.cvPostComment->selectionModel()->select(frame.Data().GetDataSource()->index(frame.Data().RowOf(ids.value(id)), 0),
                                                          QItemSelectionModel::Select);
    };

    select({"c-today", "c-week", "c-old"});
    EXPECT_EQ(frame.GetSelectedCount(), 3);
    frame.BrowseSelectedComments();
    // The comment permalinks are all http addresses, so the three selected comments open three
    // pages, whatever their author addresses are.
    EXPECT_EQ(opened.size(), 3);
    opened.clear();
    // the javascript: address and the empty one are not opened
    frame.BrowseSelectedCommentAuthors();
    EXPECT_EQ(opened, QStringList{"http://reader.example/"});

    // The link flag depends on the whole selection, not on the card under the mouse. In the last
    // case c-today has no author address, yet the flag is true because c-old, selected with it,
    // has one.
    struct Case {
        QStringList selected;
        const char* under;
        bool link;
    } cases[] = {
        {{"c-today"}, "c-today", false},
        {{"c-old"}, "c-old", true},
        {{"c-today", "c-old"}, "c-today", true},
    };
    for (const Case& c : cases) {
        popups.clear();
        select(c.selected);
        frame.CardContextMenu(frame.Data().RowOf(ids.value(QString::fromLatin1(c.under))));
        ASSERT_EQ(popups.size(), 1);
        EXPECT_EQ(popups[0].first, 2);
        EXPECT_EQ(popups[0].second, c.link) << c.under;
    }
    popups.clear();
    // Row -1 stands for a click beside the cards, and no popup may be requested for it.
    frame.CardContextMenu(-1);
    EXPECT_TRUE(popups.isEmpty());
}

TEST_F(PostComments, AClickOnACardsButtonActsOnThatCard)
{
    startHub();
    TframPostComment frame;
    frame.resize(900, 700);
    frame.Data().SetStore(qdb->DBTask()->BlogPost());
    frame.LoadComments(kBlog, 2, 7);
    // The button's rectangle is asked for below, so the frame is shown and pending events are
    // handled first to let the cards be laid out.
    frame.show();
    QApplication::processEvents();
    QList<std::pair<int, int>> clicks;
    QObject::connect(frame.cvPostComment, &pv::CardView::buttonClicked, [&](int row, int id) { clicks.append({row, id}); });
    // c-old is the last card, so code that acted on the first card instead of the clicked one
    // would open the wrong permalink.
    const int row = frame.Data().RowOf(ids.value(QStringLiteral("c-old")));
    const QRect browse = frame.cvPostComment->buttonRect(row, TframPostComment::btnBrowse);
    // An empty rectangle has no usable centre; the click would land somewhere else and the
    // failures after it would mislead.
    ASSERT_FALSE(browse.isEmpty());
    // The event goes to the viewport because a Qt scroll area receives the mouse there, and the
    // rectangle is used in the same coordinates.
    QTest::mouseClick(frame.cvPostComment->viewport(), Qt::LeftButton, {}, browse.center());
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0], std::make_pair(row, int(TframPostComment::btnBrowse)));
    EXPECT_EQ(opened, QStringList{"http://blog.example/?p=55#c-old"});
    // The click also makes its card the current one, so actions that use the cursor afterwards
    // work on the same comment.
    EXPECT_EQ(frame.Data().Cursor().position(), row);
}

TEST_F(PostComments, CardLayoutsAndTheCountFollowTheData)
{
    TframPostComment frame;
    frame.resize(1000, 600);
    frame.Data().SetStore(qdb->DBTask()->BlogPost());
    QList<int> counts;
    // Set before the load so that the first count is heard. The checks look at the last value,
    // since a load may report more than once.
    frame.OnCommentCountChanged = [&](int n) { counts << n; };
    frame.LoadComments(kBlog, 2, 7);
    frame.show();
    QApplication::processEvents();
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), 3);

    // Layout 0 puts cards of 350 next to each other, 1 stacks cards of the same width, and 2
    // stacks cards that fill the view. At a frame width of 1000 two cards need 700, so there is
    // room for them side by side.
    struct Case {
        int kind;
        bool fullWidth;
        bool sideBySide;
    } cases[] = {{0, false, true}, {1, false, false}, {2, true, false}};
    for (const Case& c : cases) {
        frame.SetCardLayout(c.kind);
        // Lays the cards out at once; otherwise the rectangles read below could still belong to
        // the previous layout.
        frame.cvPostComment->doItemsLayout();
        QApplication::processEvents();
        const QRect first = frame.cvPostComment->cardRect(0);
        const QRect second = frame.cvPostComment->cardRect(1);
        const int viewport = frame.cvPostComment->viewport()->width();
        // Full width is checked with a tolerance of 20 for margins, while the fixed width must
        // match exactly.
        if (c.fullWidth)
            EXPECT_GT(first.width(), viewport - 20) << c.kind;
        else
            EXPECT_EQ(first.width(), 350) << c.kind;
        // Equal tops mean the first two cards share a row, so one comparison covers both the side
        // by side and the stacked layouts.
        EXPECT_EQ(second.top() == first.top(), c.sideBySide) << c.kind;
    }

    // a notice that takes a comment out reports the new count
    maintenance.CommentDeleted(ids.value(QStringLiteral("c-week")));
    EXPECT_EQ(counts.last(), 2);
    EXPECT_EQ(frame.GetCommentCount(), 2);
}

} // namespace
