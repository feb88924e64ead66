// Share and Delete of My Articles hand the selected entries to publishing through the frame's share
// services, which the program fills (publishing lies above this library: recorders take its place).
// Each record carries its entry's own draft and lock flags, the wizard's box follows them, locked
// entries go through "Aritcles Locked", and Delete hands shared entries over with their posts.
#include "ArticleFixture.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/dmArticleStatusView.h"
#include "article_library/framMyArticle.h"
#include "article_library/frmPvJDlgDeleteArticleConfirmation.h"
#include "core/PvQjFileStorage.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QRadioButton>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// The year comes from the clock while month and day are fixed, so the entries lie in the running
// year whenever the tests are run.
const int kShareYear = QDate::currentDate().year();
const QDate kShareDay(kShareYear, 4, 12);

// Answers the next modal dialog once it is up.
void answerShareModal(std::function<void(QWidget*)> answer)
{
    // A zero timer fires once an event loop runs, so this has to be armed before the command that
    // opens the dialog: the dialog's own loop then delivers the answer. While no modal widget is
    // up yet, the function arms itself again.
    QTimer::singleShot(0, [answer] {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else
            answerShareModal(answer);
    });
}

// One call of PublishArticles, kept by value so that it can be checked after the command has
// returned. The start value 255 is none of the modes the tests expect (0, 1 and 2), so a mode that
// was not passed on would show.
struct ShareCall {
    TPvLkArticleToPostArray articles;
    std::uint8_t draftMode = 255;
    QList<std::int32_t> targets;
};

// On one day: a draft, a plain entry and a locked one; the draft has posts on three blogs of which two
// count as targets (on the blog, and a job on its way) and one does not (never asked to publish).
class MyArticleShare : public ::testing::Test {
protected:
    // The database fixture comes first, so it is built before the status view and destroyed after
    // it. In the same way the folder precedes the storage that works on a file inside it.
    pvtest::ArticleFixture f;
    std::unique_ptr<TdmArticleStatusView> statuses = std::make_unique<TdmArticleStatusView>();
    pvtest::TempFolder home;
    std::unique_ptr<TPvQjFileStorage> storage = std::make_unique<TPvQjFileStorage>(home.file(QStringLiteral("settings")));
    // The recorders hold one element for each service call, so the size of a list is the number of
    // calls and an empty list means the service was not reached.
    QList<ShareCall> shared;
    QList<TPvLkArticleToPostArray> lockedAsked;
    int lockedAnswer = 1;
    QList<TPvJArticleTitleInfoArray> deleted;

    MyArticleShare()
    {
        dmArticleStatusView = statuses.get();
        PvQjFileStorage = storage.get();
        // The fifth value sets the draft flag and the sixth the lock flag, which makes 11 a draft,
        // 12 plain and 13 locked. The tests rely on these ids and flags.
        f.insert({11, QStringLiteral("Harbour at dawn"), kShareDay, -2, true});
        f.insert({12, QStringLiteral("Market day"), kShareDay});
        f.insert({13, QStringLiteral("Closed diary"), kShareDay, -2, false, true});
        f.db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PASSWORD, "
                                     "PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) values (71, 'Blog', 'writer', 'x', 0, '')"));
        for (const int list : {81, 82, 83})
            f.db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID) "
                                         "values (?, ?, '1', 71)"),
                          {list, QStringLiteral("Blog %1").arg(list)});
        // All three posts belong to entry 11 and carry "N", so that column cannot tell them apart.
        // Blog 81 counts through its post id 417, blog 82 through its status 110 without a post
        // id, and blog 83 has neither, which gives the targets {81, 82}.
        const struct {
            int id, list;
            const char* postId;
            const char* want;
            int status;
        } posts[] = {{91, 81, "417", "N", 10}, {92, 82, "", "N", 110}, {93, 83, "", "N", 0}};
        for (const auto& p : posts)
            f.db->Execute(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, "
                                         "PQZJPP_WANT_PUBLISH, PQZJPP_POST_STATUS, PQZJPP_GUID) values (?, 11, ?, ?, ?, ?, ?)"),
                          {p.id, p.list, QString::fromLatin1(p.postId), QString::fromLatin1(p.want), p.status,
                           QStringLiteral("G%1").arg(p.id)});
        f.db->Commit();
        // The loaded entries are a copy of the store, so this has to follow the inserts and the
        // commit; frames built later list what is loaded here.
        f.article->LoadData();

        TPvJMyArticleShareServices& services = TframMyArticle::ShareServices();
        services.PublishArticles = [this](QWidget*, const TPvLkArticleToPostArray& articles, std::uint8_t draftMode,
                                          const QList<std::int32_t>& targets) {
            shared << ShareCall{articles, draftMode, targets};
            return true;
        };
        // The list arrives by reference. It is recorded before the flags are cleared, so
        // lockedAsked shows the locks as the frame handed them in, while the frame goes on with
        // the cleared ones when the answer is 1.
        services.ConfirmLockedArticles = [this](QWidget*, TPvLkArticleToPostArray& articles) {
            lockedAsked << articles;
            if (lockedAnswer == 1)
                for (TPvLkArticleToPostRec& a : articles)
                    a.Locked = 0;
            return lockedAnswer;
        };
        services.DeleteArticlePosts = [this](const TPvJArticleTitleInfoArray& articles) { deleted << articles; };
    }
    ~MyArticleShare() override
    {
        // The services are shared by all frames and outlive this fixture, and the lambdas in them
        // hold its this pointer. They are emptied here, while the members are still alive, so that
        // no later test calls into a destroyed fixture.
        TframMyArticle::ShareServices() = {};
        PvQjFileStorage = nullptr;
        dmArticleStatusView = nullptr;
    }

    void showDay(TframMyArticle& frame) { frame.ShowNode(false, 0, 0, 0, pvtest::dayOf(kShareDay), QString()); }
    // Picks rows by title, so the tests need not know the sort order. It relies on GetAllTitleInfo
    // giving the entries in the order of the model's rows. Each select call adds to the selection,
    // hence the clearing first, and the actions are refreshed last because their state follows the
    // selection.
    static void select(TframMyArticle& frame, const QStringList& titles)
    {
        frame.cxgArticleList->clearSelection();
        TPvJArticleTitleInfoArray all;
        frame.GetAllTitleInfo(all);
        for (int row = 0; row < all.size(); ++row)
            if (titles.contains(all.at(row).Title))
                frame.cxgArticleList->selectionModel()->select(frame.cxgArticleList->model()->index(row, 0),
                                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        frame.UpdateActions();
    }
    // Sorted, because the order in which the entries are handed over is not part of what the tests
    // check.
    static QList<std::int32_t> idsOf(const TPvLkArticleToPostArray& articles)
    {
        QList<std::int32_t> ids;
        for (const TPvLkArticleToPostRec& a : articles)
            ids << a.ArticleId;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(MyArticleShare, EachRecordCarriesItsEntrysFlagsAndTheBoxFollowsThem)
{
    TframMyArticle frame;
    showDay(frame);
    ASSERT_EQ(frame.GetRecordCount(), 3);
    // The mode runs opposite to the Draft flag of a record: 0 stands for a draft, 1 for a
    // published entry and 2 for a mix of both, whereas Draft is 1 for a draft.
    struct Case {
        const char* name;
        QStringList titles;
        std::uint8_t draftMode;
        QList<std::int32_t> targets;
    };
    const Case cases[] = {
        // a single entry goes to the blogs it is on or on its way to
        {"one draft", {QStringLiteral("Harbour at dawn")}, 0, {81, 82}},
        {"one published entry, no posts", {QStringLiteral("Market day")}, 1, {}},
        // several: grayed while they differ, no preset target
        {"a draft and a published one", {QStringLiteral("Harbour at dawn"), QStringLiteral("Market day")}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared.clear();
        select(frame, c.titles);
        ASSERT_TRUE(frame.acPublishBlog->isEnabled());
        frame.acPublishBlog->trigger();
        ASSERT_EQ(shared.size(), 1);
        const ShareCall& call = shared.first();
        EXPECT_EQ(call.draftMode, c.draftMode);
        // call refers to this same element, so sorting the targets here also orders call.targets
        // for the comparison below.
        std::sort(shared.first().targets.begin(), shared.first().targets.end());
        EXPECT_EQ(call.targets, c.targets);
        ASSERT_EQ(call.articles.size(), c.titles.size());
        for (const TPvLkArticleToPostRec& a : call.articles) {
            // The expected flag depends on the id of each record. In the mixed case 11 must carry
            // 1 and 12 must carry 0, which would fail if one flag were used for the whole
            // selection.
            EXPECT_EQ(a.Draft, a.ArticleId == 11 ? 1 : 0) << a.ArticleId;
            EXPECT_EQ(a.Locked, 0);
            EXPECT_EQ(a.IsPage, 0);
            EXPECT_EQ(a.Title, a.ArticleId == 11 ? QStringLiteral("Harbour at dawn") : QStringLiteral("Market day"));
        }
    }
    EXPECT_TRUE(lockedAsked.isEmpty());
}

TEST_F(MyArticleShare, NothingSelectedOrNoPublishingSendsNothingAndSaysWhy)
{
    TframMyArticle frame;
    showDay(frame);
    // ShowNode leaves the first row selected, so the empty list is needed here to clear it.
    select(frame, {});
    f.messages.clear();
    frame.acPublishBlog->trigger();
    EXPECT_TRUE(shared.isEmpty());
    ASSERT_EQ(f.messages.size(), 1);
    // The recorded message has something in front of the bar, so just its end is compared.
    EXPECT_TRUE(f.messages.first().endsWith(QStringLiteral("|Please select at least one entry to post."))) << f.messages.first().toStdString();

    // Without publishing the command waits and says why.
    TframMyArticle::ShareServices() = {};
    frame.UpdateActions();
    EXPECT_FALSE(frame.acPublishBlog->isEnabled());
    EXPECT_EQ(frame.acPublishBlog->statusTip(), TPvJBlogListActions::kPublishingReason);

    // No blog account and no community account: the set-up is offered instead.
    int setUps = 0;
    // Publishing has to be filled again first: without it the command is off, as checked above,
    // and the set-up question would not be reached.
    TframMyArticle::ShareServices().PublishArticles = [this](QWidget*, const TPvLkArticleToPostArray& a, std::uint8_t m,
                                                             const QList<std::int32_t>& t) {
        shared << ShareCall{a, m, t};
        return true;
    };
    // The fixture leaves this service empty, and there the same entry is shared. Once it is filled
    // and answers false, the trigger leads to one set-up call and nothing is published.
    TframMyArticle::ShareServices().CommunityAccountExists = [] { return false; };
    TframMyArticle::ShareServices().AskSetUpCommunityAccount = [&](QWidget*) { ++setUps; };
    frame.UpdateActions();
    select(frame, {QStringLiteral("Market day")});
    frame.acPublishBlog->trigger();
    EXPECT_EQ(setUps, 1);
    EXPECT_TRUE(shared.isEmpty());
}

TEST_F(MyArticleShare, LockedEntriesGoThroughTheDialogAndCancelStops)
{
    TframMyArticle frame;
    showDay(frame);
    struct Case {
        const char* name;
        int answer;
        int shares;
    };
    // Cancel comes first and must leave the lock as it was, because the second case expects entry
    // 13 to arrive locked again.
    const Case cases[] = {{"cancel stops", 2, 0}, {"OK goes on with all of them, unlocked", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared.clear();
        lockedAsked.clear();
        lockedAnswer = c.answer;
        select(frame, {QStringLiteral("Closed diary"), QStringLiteral("Market day")});
        frame.acPublishBlog->trigger();
        // The question gets the whole selection, 12 as well as 13, with the lock flag telling
        // which of them is locked.
        ASSERT_EQ(lockedAsked.size(), 1);
        EXPECT_EQ(idsOf(lockedAsked.first()), (QList<std::int32_t>{12, 13}));
        for (const TPvLkArticleToPostRec& a : lockedAsked.first())
            EXPECT_EQ(a.Locked, a.ArticleId == 13 ? 1 : 0) << a.ArticleId;
        ASSERT_EQ(shared.size(), c.shares);
        if (c.shares) {
            EXPECT_EQ(idsOf(shared.first().articles), (QList<std::int32_t>{12, 13}));
            EXPECT_EQ(shared.first().draftMode, 1);
            for (const TPvLkArticleToPostRec& a : shared.first().articles)
                EXPECT_EQ(a.Locked, 0);
        }
    }
}

TEST_F(MyArticleShare, DeleteWithSharedPostsHandsTheSharedEntriesToPublishing)
{
    // A publication time is what makes entry 11 count as shared here. It is written straight to
    // the store, so the entries have to be loaded again before the frame lists them.
    f.db->Execute(QStringLiteral("update PV_QZJ_ARTICLE set PQZJAR_LAST_PUB_DATETIME = ? where PQZJAR_ID = 11"),
                  {QDateTime(kShareDay, QTime(9, 0))});
    f.db->Commit();
    f.article->LoadData();
    TframMyArticle frame;
    showDay(frame);
    select(frame, {QStringLiteral("Harbour at dawn"), QStringLiteral("Market day")});
    // Armed before the trigger, because the trigger does not return until the dialog has been
    // closed.
    answerShareModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfrmPvJDlgDeleteArticleConfirmation*>(modal);
        ASSERT_TRUE(dialog);
        dialog->rbLocalWeb->setChecked(true);
        dialog->btnYes->click();
    });
    f.messages.clear();
    frame.acDeleteArticle->trigger();
    // the shared one goes to publishing (which deletes it once its posts are gone), the other at once
    ASSERT_EQ(deleted.size(), 1);
    // Of the two selected entries just 11 is handed over. The recorder deletes nothing, so 11 must
    // still be in the store afterwards, while 12 is already gone.
    ASSERT_EQ(deleted.first().size(), 1);
    EXPECT_EQ(deleted.first().first().ArticleId, 11);
    EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.rows(QStringLiteral("select PQZJAR_ID from PV_QZJ_ARTICLE where PQZJAR_ID in (11, 12) order by 1")),
              QStringList{QStringLiteral("11")});
}

} // namespace
