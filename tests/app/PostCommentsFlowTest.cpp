// Visitor comments as the user meets them: the program started in this process on a real database, a
// real blog (WordPress on 127.0.0.1), offscreen windows. A comment left on a published post comes in
// with the editor's "Sync Comment" as pending, shows as a card under the blog's comments in My
// Articles, and Approve, Mark as Spam and Remove change it on the blog ("Processing..." meanwhile).
// What the blog holds is read back through python's own XML-RPC client.
#include "PeerProgramSuite.h"
#include "../editor/ArticlePictureFixture.h"
#include "../editor/ArticleTestSupport.h"
#include "app/PvJAppStartup.h"
#include "article_library/framDataFilterPanel.h"
#include "article_library/framMyArticle.h"
#include "core/PvAmbrel.h"
#include "core/db/DBCrypto.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "peers/BlogPeerAccount.h"
#include "platform/data/DataCursor.h"
#include "publishing/framPostComment.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/dmQeTaskManagerBlog.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

// Ids in the store build on this one: the account is 8501 + 200 = 8701 and the second test's
// unreachable blog is 8501 + 1 = 8502, so the fixtures don't collide in the shared database.
constexpr std::int32_t kPcBlog = 8501;

// The cases share one database, blog peer and running program, started once for the suite, so rows
// left by an earlier case are still there in the next. Helpers read two sides separately: the
// database file for what the program stored, and XML-RPC for what the blog holds. Jobs run while
// events are pumped, so cases start an action and then poll one of these sides.
class PostCommentsFlow : public pvtest::PeerProgramSuite<PostCommentsFlow> {
protected:
    // A failed start returns here without an assertion; the checks in SetUp then fail each case
    // with a readable reason before its body runs.
    static void SetUpTestSuite()
    {
        if (!StartPeerAndProgram())
            return;
        // the account on the known WordPress host, whose comments can be moderated
        pvtest::PeerAccountRec account;
        account.Host = 2;
        // 8701, the account id under which the second test inserts its own blog row.
        account.Account = kPcBlog + 200;
        account.Blog = kPcBlog;
        account.SupportsPages = true;
        pvtest::StorePeerAccount(database->path(), *peer, dmQessikDB->Passkey, account);
        SessionReady();
    }
    void SetUp() override
    {
        ASSERT_TRUE(peer && !peer->xmlrpc().isEmpty()) << "the blog peer did not start";
        ASSERT_TRUE(started) << "the program did not start";
        // Stands in for message boxes, which nobody could answer offscreen: the text is recorded
        // and the first button's result returned, or kMrOk when there are no buttons. A
        // confirmation is therefore accepted through whichever button it lists first.
        previousMessages = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return r.Buttons.isEmpty() ? kMrOk : r.Buttons.first().Result;
        });
    }
    // Windows close while the replacement service is still installed, so a message raised by
    // closing gets an answer. The old service must be back before the fixture dies, since the
    // lambda captures this.
    void TearDown() override
    {
        pvtest::CloseEntryWindows();
        pv::setMessageService(previousMessages);
    }

    // Gives back an unsaved entry, or null after recording a failure; callers assert on the
    // pointer before using it.
    TfrmPvJRichTextEditor* Write(const QString& title)
    {
        TfrmPvJRichTextEditor* form = pvtest::NewEntryWindow(title, title + QStringLiteral(" at dusk"));
        EXPECT_TRUE(form);
        if (!form)
            return nullptr;
        return form;
    }
    // Asks the window's task for its properties; the test calls it after SaveArticle(), when the
    // entry has the id that the publish request needs.
    static std::int32_t IdOf(TfrmPvJRichTextEditor* form)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        return p->GetArticleId();
    }
    QStringList Rows(const QString& sql) const { return pvtest::queryRowsOfFile(database->path(), sql); }
    // Empty until a publish has stored the blog's post id for this entry: value(0) of an empty
    // result is an empty string. Publish() relies on that as its wait condition.
    QString ServerPostId(std::int32_t articleId) const
    {
        return Rows(QStringLiteral("select PQZJPP_POST_ID from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = %1 and PQZJPP_PQZJBL_ID = %2")
                        .arg(articleId)
                        .arg(kPcBlog))
            .value(0)
            .trimmed();
    }
    // Builds a request for one entry and one blog, naming the blog both as target and in the blog
    // list, then waits for the post id to reach the store. On a timeout the result is empty, which
    // the caller must check.
    QString Publish(std::int32_t id, const QString& title)
    {
        TPvLkNMPublishBlogToRec request;
        TPvLkArticleToPostRec article;
        article.ArticleId = id;
        article.Title = title;
        request.Articles << article;
        TPvJPublishTargetInfoRec target;
        target.TargetId = kPcBlog;
        request.Targets << target;
        TPvJPublishBlogListInfoRec info;
        info.BlogId = kPcBlog;
        request.BlogListInfos << info;
        TPvJQeTaskTaskInfoArray unused;
        dmQeTaskManager->UIPublishPost(request, 0, unused);
        // The wait's own result is dropped because the lookup below tells the same: no id means
        // the publish did not finish.
        edtest::ProcessEventsUntil([&] { return !ServerPostId(id).isEmpty(); });
        return ServerPostId(id);
    }
    // A visitor's comment: the peer's author user, whose comments wait for approval.
    QString Comment(const QString& postId, const QString& text)
    {
        const QJsonValue id = pvtest::BlogPeerCall(*peer, QStringLiteral("wp.newComment"),
                                         {1, peer->authorUser(), peer->authorPassword(), postId.toInt(), QJsonObject{{"content", text}}});
        // Going through QVariant accepts the id as a JSON number or as a string; a fault object
        // turns into an empty string.
        return id.toVariant().toString();
    }
    // Asks as the blog's own user, not as the commenting author. Any fault counts as "gone", so a
    // permanently deleted comment gives a status to compare rather than an error.
    QString StatusOnBlog(const QString& commentId) const
    {
        const QJsonObject c = pvtest::BlogPeerCall(*peer, QStringLiteral("wp.getComment"), {1, peer->user(), peer->password(), commentId.toInt()}).toObject();
        return c.contains(QStringLiteral("faultCode")) ? QStringLiteral("gone") : c.value(QStringLiteral("status")).toString();
    }
    // Maps the blog's comment id to the store's own key, which the cards and jobs use. With no
    // matching row, the empty string converts to 0, so 0 means "not stored".
    std::int32_t StoredId(const QString& serverId) const
    {
        return Rows(QStringLiteral("select PQZJPCM_ID from PV_QZJ_POST_COMMENT where PQZJPCM_PQZJBL_ID = %1 and PQZJPCM_COMMENT_ID = '%2'")
                        .arg(kPcBlog)
                        .arg(serverId.toInt()))
            .value(0)
            .toInt();
    }
    // Clears the selection first so that the following Approve or Remove acts on this card alone.
    // A failed assertion leaves just this helper; the calling test goes on.
    static void SelectCard(TframPostComment* list, std::int32_t commentId)
    {
        list->cvPostComment->clearSelection();
        const int row = list->Data().RowOf(commentId);
        ASSERT_GE(row, 0);
        list->cvPostComment->selectionModel()->select(list->Data().GetDataSource()->index(row, 0), QItemSelectionModel::Select);
    }
    // Gives -1 when the card is not in the list, distinct from the values the tests meet: 0 idle,
    // 61 failed, 62 in progress.
    static int TaskStatusOf(TframPostComment* list, std::int32_t commentId)
    {
        const int row = list->Data().RowOf(commentId);
        return row < 0 ? -1 : int(list->Data().Cursor().valueAt(row, list->Data().Cursor().fieldIndex(QStringLiteral("PQZJPCM_TASK_STATUS"))).toInt());
    }

    QStringList messages;
    pv::MessageService previousMessages;
};

// Each of the four comments has its own part, by index in serverIds: 0 is approved, 2 marked as
// spam, 1 removed and 3 cancelled. The steps build on each other, since a handled comment leaves
// the pending list the next step works on.
TEST_F(PostCommentsFlow, ACommentSyncedFromTheBlogIsApprovedMarkedAsSpamAndRemovedThere)
{
    TfrmPvJRichTextEditor* form = Write(QStringLiteral("Lighthouse keepers"));
    ASSERT_TRUE(form);
    // a new entry has nothing to sync
    EXPECT_FALSE(form->Action(QStringLiteral("acSyncComment"))->isEnabled());
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_TRUE(form->Action(QStringLiteral("acSyncComment"))->isEnabled());
    const std::int32_t entry = IdOf(form);
    const QString postId = Publish(entry, QStringLiteral("Lighthouse keepers"));
    ASSERT_FALSE(postId.isEmpty());

    QStringList serverIds;
    for (const char* text : {"Beautiful light", "Was it cold up there?", "Cheap watches here", "One more thought"})
        serverIds << Comment(postId, QString::fromLatin1(text));
    // Confirms the starting point: if the blog published comments at once, the later checks for
    // pending ones would say nothing about the sync.
    for (const QString& id : serverIds)
        ASSERT_EQ(StatusOnBlog(id), QStringLiteral("hold")) << id.toStdString();

    // Sync Comment: pending comments come in, and the window says so while it runs
    form->Action(QStringLiteral("acSyncComment"))->trigger();
    // Checked before events are pumped, so the text must be set within trigger() itself.
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblPublishStatus"))->text(), QStringLiteral("Comment synchronization in progress..."));
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] {
        for (const QString& id : serverIds)
            if (StoredId(id) == 0)
                return false;
        return true;
    })) << messages.join('|').toStdString();
    // 2 is the store's value for pending, the counterpart of the blog's "hold" and the same number
    // the comment filter uses below.
    for (const QString& id : serverIds)
        EXPECT_EQ(Rows(QStringLiteral("select PQZJPCM_STATUS from PV_QZJ_POST_COMMENT where PQZJPCM_ID = %1").arg(StoredId(id))), QStringList{"2"});

    // the blog's comments node in My Articles: the pending ones as cards
    TframMyArticle frame;
    frame.resize(1000, 700);
    frame.ShowNode(false, 3, kPcBlog, 17, 0, QStringLiteral("Comments"));
    ASSERT_EQ(frame.DataKind, PvMyArticleData::Comments);
    EXPECT_EQ(frame.FilterPanel->CommentStatus(), 2);
    auto* list = dynamic_cast<TframPostComment*>(frame.CommentList());
    ASSERT_TRUE(list);
    EXPECT_EQ(frame.cxpcArticles->currentWidget(), frame.CommentPage());
    EXPECT_EQ(frame.GetRecordCount(), 4);
    TPvJBlogPostCommentRec first;
    ASSERT_TRUE(list->Data().GetComment(StoredId(serverIds[0]), first));
    EXPECT_EQ(first.ArticleTitle, QStringLiteral("Lighthouse keepers"));
    EXPECT_EQ(first.TextContent, QStringLiteral("Beautiful light"));

    // Approve: "Processing..." while the job runs, then approved on the blog and gone from the list
    const std::int32_t approved = StoredId(serverIds[0]);
    SelectCard(list, approved);
    frame.ApproveComments();
    // Read straight after the call, without pumping events: the card must turn busy at once, not
    // when the job gets going.
    EXPECT_EQ(TaskStatusOf(list, approved), 62);
    EXPECT_EQ(list->ButtonLineOf(list->Data().RowOf(approved)).text, QStringLiteral("Processing..."));
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return StatusOnBlog(serverIds[0]) == QLatin1String("approve"); }));
    // A separate wait, because the blog can already say "approve" before the program has handled
    // the answer and dropped the card.
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return list->Data().RowOf(approved) < 0; }));

    // Mark as Spam from the card's own button
    const std::int32_t spam = StoredId(serverIds[2]);
    // This path names the card by row and needs no selection. The row is looked up now because
    // approving the first comment may have shifted it.
    list->CardButtonClicked(list->Data().RowOf(spam), TframPostComment::btnMarkAsSpam);
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return StatusOnBlog(serverIds[2]) == QLatin1String("spam"); }));
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return list->Data().RowOf(spam) < 0; }));
    // Under filter 3 the card is back, so marking as spam changes the stored status and keeps the
    // row, unlike Remove.
    frame.FilterComments(3);
    EXPECT_GE(list->Data().RowOf(spam), 0);

    // Remove (answered Yes): the blog moves it to its trash, the store forgets it
    frame.FilterComments(2);
    const std::int32_t removed = StoredId(serverIds[1]);
    SelectCard(list, removed);
    // Drops earlier texts so that value(0) below is the question this deletion asks.
    messages.clear();
    frame.DeleteComments();
    EXPECT_EQ(messages.value(0), QStringLiteral("Do you want to delete selected comments?"));
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] {
        const QString s = StatusOnBlog(serverIds[1]);
        return s == QLatin1String("trash") || s == QLatin1String("gone");
    }));
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return StoredId(serverIds[1]) == 0; }));
    EXPECT_LT(list->Data().RowOf(removed), 0);

    // Cancel while an approval runs: the job leaves the job list and the card does not stay busy
    const std::int32_t cancelled = StoredId(serverIds[3]);
    SelectCard(list, cancelled);
    frame.ApproveComments();
    // Without a running job there would be nothing to cancel and the waits below would pass for
    // the wrong reason.
    ASSERT_EQ(TaskStatusOf(list, cancelled), 62);
    list->CardButtonClicked(list->Data().RowOf(cancelled), TframPostComment::btnCancel);
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] {
        TPvJQeTaskTaskInfoRec rec;
        try {
            // A missing job can show as a false result or as an exception; both count as having
            // left the list.
            return !dmQeTaskManager->TaskMaintenance().GetTaskByReference(PvBlogJob::ApproveComment, cancelled, rec);
        } catch (const pv::Exception&) {
            return true;
        }
    }));
    // Also satisfied by -1: if the approval got through before the cancel, the card may be gone.
    // The blog's status is left unchecked because either outcome is possible.
    EXPECT_TRUE(edtest::ProcessEventsUntil([&] { return TaskStatusOf(list, cancelled) != 62; })) << TaskStatusOf(list, cancelled);
}

TEST_F(PostCommentsFlow, ABlogThatDoesNotAnswerFailsTheJobAndTheTaskButtonRemovesIt)
{
    // a second blog of the account whose address answers nobody, with one pending comment stored
    const std::int32_t deadBlog = kPcBlog + 1;
    pvtest::execOn(database->path(),
                   QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_API_LINK, PQZJBL_URL) "
                                  "values (?, 'Gone blog', '1', ?, 'http://127.0.0.1:9/xmlrpc.php', 'http://127.0.0.1:9/')"),
                   {deadBlog, kPcBlog + 200});
    // Stored as pending (2) with no job (0), the state in which the card offers Approve. The row's
    // key is not given here, so it is read back afterwards.
    pvtest::execOn(database->path(),
                   QStringLiteral("insert into PV_QZJ_POST_COMMENT (PQZJPCM_COMMENT_ID, PQZJPCM_COMMENT_ID_HASH, PQZJPCM_COMMENT_PID_HASH, "
                                  "PQZJPCM_CONTENT, PQZJPCM_STATUS, PQZJPCM_PUBLISH_DATE, PQZJPCM_PQZJBL_ID, PQZJPCM_AUTHOR_NAME, PQZJPCM_TASK_STATUS) "
                                  "values ('77', 'h77', '', 'Anyone there?', 2, current_timestamp, ?, 'Reader', 0)"),
                   {deadBlog});
    const std::int32_t comment =
        Rows(QStringLiteral("select PQZJPCM_ID from PV_QZJ_POST_COMMENT where PQZJPCM_PQZJBL_ID = %1").arg(deadBlog)).value(0).toInt();
    ASSERT_GT(comment, 0);

    TframMyArticle frame;
    frame.ShowNode(false, 3, deadBlog, 18, 0, QStringLiteral("Pending"));
    auto* list = dynamic_cast<TframPostComment*>(frame.CommentList());
    ASSERT_TRUE(list);
    // Comments left by the other test belong to blog 8501, so this node must show just the one
    // card, at row 0.
    ASSERT_EQ(list->GetCommentCount(), 1);
    list->CardButtonClicked(0, TframPostComment::btnApprove);
    EXPECT_EQ(TaskStatusOf(list, comment), 62);
    // The job has to try the connection and fail, which takes pumped events; the status then goes
    // from 62 to 61.
    ASSERT_TRUE(edtest::ProcessEventsUntil([&] { return TaskStatusOf(list, comment) == 61; })) << TaskStatusOf(list, comment);
    EXPECT_EQ(list->ButtonLineOf(0).text, QStringLiteral("Task failed!"));
    // the comment stays pending here
    EXPECT_EQ(Rows(QStringLiteral("select PQZJPCM_STATUS from PV_QZJ_POST_COMMENT where PQZJPCM_ID = %1").arg(comment)), QStringList{"2"});

    // the task button takes the failed job off the job list; the card offers its buttons again
    list->CardButtonClicked(0, TframPostComment::btnTaskRemove);
    // Expected without pumping events, so the button resets the card within the click itself.
    EXPECT_EQ(TaskStatusOf(list, comment), 0);
    TPvJQeTaskTaskInfoRec rec;
    // Starts as true so that the check passes after a definite "not found", by result or by
    // exception.
    bool listed = true;
    try {
        listed = dmQeTaskManager->TaskMaintenance().GetTaskByReference(PvBlogJob::ApproveComment, comment, rec);
    } catch (const pv::Exception&) {
        listed = false;
    }
    EXPECT_FALSE(listed);
    // Approve is expected second on the button line; value(1) yields a default entry if the line
    // is shorter, rather than reading past its end.
    EXPECT_EQ(list->ButtonLineOf(0).buttons.value(1).id, int(TframPostComment::btnApprove));
}

} // namespace
