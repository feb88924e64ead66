// The work area's microblog pages on a template database with the real hub: which message kinds a
// latest or archive node loads, purging an archive (and a purge while one runs), forwarding notes to
// accounts as publishing jobs, the page-0 message cards' buttons, and status links that open only
// as web or mail addresses.
#include "common/NoteMessageSupport.h"
#include "microblog_ui/MicroBlogWizardFixture.h"

#include "microblog_ui/PvJMicroblogStatusManagementThread.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "microblog_ui/framMicroblogAccount.h"
#include "microblog_ui/frmMicroblogStatusPanel.h"
#include "microblog_ui/frmPvJWizardSelectRecipient.h"
#include "notes/PvQjMyNotes.h"
#include "notes/card_view/framNoteCardView.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmNotes.h"
#include "notes/framNoteList.h"
#include "platform/data/DataCursor.h"
#include "task_hub/PvJQeTaskStatusUpdate.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <future>

namespace notesmicroblog {

// Serves the main loop until the condition holds (a generous limit only guards against a hang).
template <class F>
bool waitFor(F condition)
{
    // The condition is tested before the deadline, so one that already holds returns at once
    // without serving any events. The result is that of the last test: false means the 60 seconds
    // ran out, and callers assert on it. Each pass serves events for at most 20 ms before testing
    // again.
    QDeadlineTimer limit(60000);
    bool met = false;
    while (!(met = condition()) && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return met;
}

// Builds the modules the work area relies on: statuses, tags and notes, all on the base fixture's
// database. The frame is left out of SetUp and made by workArea, so a test can store its accounts
// and messages before the frame exists.
class NoteListMicroBlog : public mbwizard::MicroBlogWizardFixture {
protected:
    void SetUp() override
    {
        MicroBlogWizardFixture::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // looked for here before db is used.
        if (HasFatalFailure())
            return;
        statuses = std::make_unique<TdmNoteStatus>();
        // The fixture owns the module and the global only borrows it, which is why TearDown has to
        // clear the global as well. The tag module below is handled the same way.
        dmNoteStatus = statuses.get();
        statuses->RefreshStatuses();
        tags = std::make_unique<TdmNoteTag>();
        tags->NoteStore = db->Note();
        dmNoteTag = tags.get();
        tags->RefreshTags();
        module = std::make_unique<TPvQjMyNotes>();
        module->NoteStore = db->Note();
        module->Notes()->NoteStore = db->Note();
    }

    void TearDown() override
    {
        // The order matters: the frame goes first because it works on the modules, each global is
        // cleared before its object is destroyed so that no pointer to a dead module is left
        // behind, and the database goes last.
        frame.reset();
        module.reset();
        dmNoteTag = nullptr;
        tags.reset();
        dmNoteStatus = nullptr;
        statuses.reset();
        MicroBlogWizardFixture::TearDown();
    }

    // Creates the frame on the first call and hands back the same one afterwards, so a test may
    // call this freely. The frame is really shown, because the tests ask child widgets whether
    // they are visible and send mouse clicks to places inside them.
    TframNoteList& workArea()
    {
        if (!frame) {
            frame = std::make_unique<TframNoteList>(nullptr, true);
            frame->DatabaseToken = token;
            frame->FriendsData(1)->Store = db->MicroBlogAccount();
            frame->FriendsData(2)->Store = db->MicroBlogAccount();
            frame->resize(1000, 600);
            frame->show();
        }
        return *frame;
    }

    // A downloaded message of the account, stored as the hub stores it (and so "latest" too).
    TPvQjNoteInfoRec saveMessage(std::int32_t account, const QString& serverId, std::uint8_t postType, int minute, bool favourite = false)
    {
        // The record built here is the one passed to the store and then returned. Tests look rows
        // up by its note id and post id afterwards, so they depend on the save having filled those
        // in. The sender is bob in each message, which the focus test expects to read back.
        TPvQjNoteInfoRec note = pvtest::downloadedMessage(account, mbwizard::kJiwai, serverId, QStringLiteral("text ") + serverId, postType,
                                                          QStringLiteral("bob"), minute);
        note.Posts.first().Favourite = favourite;
        std::uint8_t outcome = 0;
        bool newUser = false;
        TPvQjExecResultRec r;
        EXPECT_TRUE(db->Note()->SaveMessageAsNote(note, false, outcome, newUser, r)) << r.Message.toStdString();
        return note;
    }

    static TPvLkNoteMicroBlogListInfoRec node(std::int32_t account, int type)
    {
        TPvLkNoteMicroBlogListInfoRec n;
        // The id is made from the list type, so nodes of different types differ, while two
        // accounts' nodes of the same type would share one. The account serves both as the parent
        // and as the node's own account.
        n.Id = 1000 + type;
        n.Pid = account;
        n.MicroBlogListType = static_cast<std::uint8_t>(type);
        n.AccountId = account;
        return n;
    }

    static TPvLkMicroBlogFocusFriendFilterInfoRec filterOf(std::uint8_t kind, std::int32_t friendId = 0)
    {
        TPvLkMicroBlogFocusFriendFilterInfoRec f;
        f.Id = friendId;
        f.FriendType = kind;
        return f;
    }

    // Rows held per list kind 1-5 of the area.
    static QList<int> loadedKinds(bool archive)
    {
        // Counts the rows in the shared data sets instead of the cards on screen, so it tells what
        // was loaded even for a pane that is hidden. Kind 1 is at index 0 of the result, kind 5 at
        // index 4.
        QList<int> out;
        for (int kind = 1; kind <= 5; ++kind)
            out << dmNotes->GetMessageDataSet(archive, kind).recordCount();
        return out;
    }

    std::unique_ptr<TdmNoteStatus> statuses;
    std::unique_ptr<TdmNoteTag> tags;
    std::unique_ptr<TPvQjMyNotes> module;
    std::unique_ptr<TframNoteList> frame;
};

TEST_F(NoteListMicroBlog, LatestNodeLoadsEveryKindInCardModeOnlyTheShownOneInBrowserModeNoneForOtherFilters)
{
    const std::int32_t alpha = storeAccount(QStringLiteral("Alpha"), QStringLiteral("alpha"));
    // post types 6 friends (kind 1), 3 a reply (2), 4 a direct message (3), 2 my own (4)
    int minute = 0;
    for (const std::uint8_t type : {6, 6, 3, 4, 2})
        saveMessage(alpha, QStringLiteral("s%1").arg(minute), type, minute++);
    TframNoteList& area = workArea();

    area.ShowList(node(alpha, PvMicroBlogListType::Latest), filterOf(0), false, 0);
    EXPECT_EQ(area.CurrentPage(), 1);
    // The two friends' updates are in kind 1, the reply, the direct message and my own message are
    // one each in kinds 2 to 4, and kind 5 holds all five together.
    EXPECT_EQ(loadedKinds(false), (QList<int>{2, 1, 1, 1, 5}));
    EXPECT_EQ(area.LatestPanel()->CardView(1)->LoadedCount(), 2);
    EXPECT_FALSE(area.LatestPanel()->SinglePane());

    // Browser mode: the one kind the browser shows.
    area.ShowList(node(alpha, PvMicroBlogListType::Latest), filterOf(0), false, 1);
    // The zeros also show that changing to browser mode drops the rows which card mode had loaded
    // for kinds 1 to 4.
    EXPECT_EQ(loadedKinds(false), (QList<int>{0, 0, 0, 0, 5}));
    EXPECT_TRUE(area.LatestPanel()->SinglePane());
    EXPECT_EQ(area.LatestPanel()->ActiveKind(), 5);
    EXPECT_EQ(area.MessageViewMode(), 1);

    // A focus filter of kind 3 loads nothing at all.
    area.ShowList(node(alpha, PvMicroBlogListType::Latest), filterOf(3, 1), false, 0);
    EXPECT_EQ(loadedKinds(false), (QList<int>{0, 0, 0, 0, 0}));

    // Show More on the archive with kind 0 goes to the archive panel's own active kind.
    area.ShowList(node(alpha, PvMicroBlogListType::Archive), filterOf(0), false, 1);
    EXPECT_EQ(area.CurrentPage(), 2);
    EXPECT_EQ(loadedKinds(true), (QList<int>{0, 0, 0, 0, 5}));
    // Emptied first, so that the five rows counted next can only have come from ShowMoreMessages.
    dmNotes->ClearMessages(true);
    area.ShowMoreMessages(0, 50);
    EXPECT_EQ(loadedKinds(true), (QList<int>{0, 0, 0, 0, 5}));
}

TEST_F(NoteListMicroBlog, PurgeEmptiesOneKindOfTheArchiveAndASecondPurgeWhileOneRunsIsDropped)
{
    const std::int32_t alpha = storeAccount(QStringLiteral("Alpha"), QStringLiteral("alpha"));
    int minute = 0;
    for (const std::uint8_t type : {6, 6, 6, 3, 3})
        saveMessage(alpha, QStringLiteral("s%1").arg(minute), type, minute++);
    TframNoteList& area = workArea();
    // Collects the in-progress flag of each notification, so the test can see both the start and
    // the end of a purge and not just the final state.
    QList<bool> purging;
    area.OnMessageViewModeChanged = [&](bool inProgress, int) { purging << inProgress; };

    // Nothing on the latest page.
    area.ShowList(node(alpha, PvMicroBlogListType::Latest), filterOf(0), false, 0);
    area.PurgeArchive(1);
    EXPECT_EQ(area.StatusThread(), nullptr);

    area.ShowList(node(alpha, PvMicroBlogListType::Archive), filterOf(0), false, 0);
    // Three updates in kind 1, two replies in kind 2, and all five in kind 5. This is the state
    // the purge starts from.
    EXPECT_EQ(loadedKinds(true), (QList<int>{3, 2, 0, 0, 5}));

    // The purge is held on its thread until the test lets it go.
    area.PurgeArchive(1);
    ASSERT_NE(area.StatusThread(), nullptr);
    // The hook runs on the purge's thread and blocks there until the main thread fulfils the
    // promise. A shared_future is used because it can be copied into the lambda and waited on more
    // than once, which a plain future does not allow.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    area.StatusThread()->OnCommandRunning = [released](const TPvJMicroblogStatusRequestRec&) { released.wait(); };
    ASSERT_TRUE(waitFor([&] { return area.IsStatusThreadBusy(); }));
    EXPECT_EQ(purging.last(), true);
    EXPECT_TRUE(area.ArchivePanel()->ProgressPanel()->isVisible());

    // Showing the archive meanwhile shows the purge in progress and loads nothing.
    dmNotes->ClearMessages(true);
    // With the data sets and the log both emptied beforehand, the zeros and the single true below
    // can only be the work of this one ShowList call.
    purging.clear();
    area.ShowList(node(alpha, PvMicroBlogListType::Archive), filterOf(0), false, 0);
    EXPECT_EQ(loadedKinds(true), (QList<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(purging, QList<bool>{true});
    EXPECT_TRUE(area.ArchivePanel()->ProgressPanel()->isVisible());

    // A second purge now is dropped.
    area.PurgeArchive(2);
    // Lets the held command go on. The wait that follows must keep serving the main loop, not
    // simply block, so that the work area can be told that the purge has ended.
    release.set_value();
    ASSERT_TRUE(waitFor([&] { return !area.IsStatusThreadBusy(); }));
    EXPECT_EQ(purging.last(), false);
    EXPECT_FALSE(area.ArchivePanel()->ProgressPanel()->isVisible());
    // Only the two posts of type 3 are left in the database. Had the purge of kind 2 been queued
    // instead of dropped, they would be gone as well and the query would return no rows.
    EXPECT_EQ(rows(QStringLiteral("select PQZJMBP_POST_TYPE, count(*) from PV_QZJ_MICRO_BLOG_POST group by PQZJMBP_POST_TYPE")),
              QStringList{QStringLiteral("3|2")});
    // The panes shown are read again: the replies stay, the updates are gone.
    EXPECT_EQ(dmNotes->GetMessageDataSet(true, 1).recordCount(), 0);
    EXPECT_EQ(dmNotes->GetMessageDataSet(true, 2).recordCount(), 2);
}

TEST_F(NoteListMicroBlog, ForwardingWithoutAnAccountOffersTheSetUpAndPublishesNothing)
{
    TframNoteList& area = workArea();
    int setUps = 0;
    area.OnMicroBlogAccountSetup = [&] { ++setUps; };
    // The question comes up both times, but only Yes calls the set-up hook, so two questions go
    // with one set-up. Each answer has to be queued before the call that asks.
    for (const int answer : {kMrNo, kMrYes}) {
        answers.push_back(answer);
        area.ForwardToMicroblog();
    }
    EXPECT_EQ(askedTexts(), QStringList(2, QStringLiteral("You have not yet set up your microblog account. Do you want to set up now?")));
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_QETASK_JOB")), QStringList{QStringLiteral("0")});
}

TEST_F(NoteListMicroBlog, TwoNotesToThreeAccountsMakeSixJobsNoteByNote)
{
    const std::int32_t alpha = storeAccount(QStringLiteral("Alpha"), QStringLiteral("alpha"));
    const std::int32_t bravo = storeAccount(QStringLiteral("Bravo"), QStringLiteral("bravo"));
    const std::int32_t charlie = storeAccount(QStringLiteral("Charlie"), QStringLiteral("charlie"));
    TPvQjExecResultRec r;
    for (const char* text : {"first note", "second note"}) {
        TPvQjNoteInfoRec note;
        note.Content = QString::fromLatin1(text);
        ASSERT_GT(db->Note()->AddNote(note, r), 0) << r.Message.toStdString();
    }
    TframNoteList& area = workArea();
    area.ShowStatusNotes(1);
    area.NoteGrid()->selectAll();
    // The order of this selection is the order the jobs are expected in, so the ids are taken from
    // here and not from the order in which the notes were added.
    const TPvQjNoteInfoArray selected = area.GetSelectedNotes(true);
    ASSERT_EQ(selected.size(), 2);

    QList<QPair<std::int32_t, std::int32_t>> jobs; // (note, account) in the order the hub took them
    TPvJQeTaskStatusUpdateObserver* observer = hub->TaskMaintenance().CreateStatusObserver();
    observer->OnTaskAdded = [&](const TPvJQeTaskTaskInfoRec& job) {
        // Other task types are left out, because the list is compared as a whole and one extra
        // entry would fail it.
        if (job.TaskType == 300)
            jobs.append({job.SourceId, job.TargetId});
    };
    // ForwardToMicroblog opens a modal wizard and does not return until it closes, so the steps
    // are handed over beforehand and run while the wizard is up. Any other modal widget is left
    // alone by the cast.
    uitest::whenModal([&](QWidget* w) {
        auto* wizard = dynamic_cast<TfrmPvJWizardSelectRecipient*>(w);
        if (!wizard)
            return;
        for (const std::int32_t account : {alpha, bravo, charlie}) {
            // The row is looked up by account, so the test does not depend on how the grid sorts
            // them. The click goes to the viewport because visualRect gives viewport coordinates.
            const int row = wizard->framAccount->Model()->rowOfAccount(account);
            const QRect cell = wizard->framAccount->Grid()->visualRect(wizard->framAccount->Model()->index(row, TframMicroblogAccount::colAccount));
            QTest::mouseClick(wizard->framAccount->Grid()->viewport(), Qt::LeftButton, {}, cell.center());
        }
        wizard->acNext->trigger();
        // Cancel is triggered until the wizard is hidden. The limit of five keeps the test from
        // looping for good if it stays open, since the call waiting on the dialog could then not
        // return.
        for (int i = 0; i < 5 && wizard->isVisible(); ++i)
            wizard->acCancel->trigger();
    });
    area.ForwardToMicroblog();
    // The observer's callback refers to the local job list, so it is released before that list
    // goes out of scope.
    hub->TaskMaintenance().FreeStatusObserver(observer);

    const std::int32_t first = selected[0].Id;
    const std::int32_t second = selected[1].Id;
    EXPECT_EQ(jobs, (QList<QPair<std::int32_t, std::int32_t>>{
                        {first, alpha}, {first, bravo}, {first, charlie}, {second, alpha}, {second, bravo}, {second, charlie}}));
}

TEST_F(NoteListMicroBlog, PageZeroCardButtonsRaiseWhatTheStatusPanelsRaise)
{
    const std::int32_t alpha = storeAccount(QStringLiteral("Alpha"), QStringLiteral("alpha"));
    TframNoteList& area = workArea();
    // A friend's update and a system message in the simple post list.
    const TPvQjNoteInfoRec update = saveMessage(alpha, QStringLiteral("p71"), 6, 71, true);
    const TPvQjNoteInfoRec system = saveMessage(alpha, QStringLiteral("p72"), 8, 72, false);
    area.UpdateMessageRow(update);
    area.UpdateMessageRow(system);
    // The favourite flag is stored as Y or N and read back.
    pv::DataCursor& posts = *dmNotes->cdsMicroBlogPost;
    // locate moves the cursor to the post's row and asString then reads from that row. The test
    // must stop if the row is not found, or the flag would be read from whatever row the cursor
    // was on.
    ASSERT_TRUE(posts.locate(QStringLiteral("PQZJMBP_ID"), pv::DataValue(update.Posts.first().PostId)));
    EXPECT_EQ(posts.asString(QStringLiteral("PQZJMBP_FAVOURITE")), QStringLiteral("Y"));
    ASSERT_TRUE(posts.locate(QStringLiteral("PQZJMBP_ID"), pv::DataValue(system.Posts.first().PostId)));
    EXPECT_EQ(posts.asString(QStringLiteral("PQZJMBP_FAVOURITE")), QStringLiteral("N"));

    area.ShowList(node(alpha, 2), filterOf(0), false, 0);
    ASSERT_EQ(area.ViewKind(), TPvQjNoteListViewKind::MessageCards);
    TframNoteCardView* cards = area.MessageCards();
    ASSERT_EQ(cards->CardCount(), 2);

    // All three callbacks write into one list, so the comparison at the end checks the order of
    // the events and their arguments together. A callback that fires twice would show up as an
    // extra entry.
    QStringList events;
    area.OnReply = [&](const TPvQjNoteInfoRec& note) {
        events << QStringLiteral("reply %1 %2").arg(note.Id).arg(note.Posts.value(0).Favourite ? "Y" : "N");
    };
    area.OnFocusSender = [&](const TPvQjNoteInfoRec& note, std::uint8_t&, TPvLkMicroBlogFocusFriendInfoRec&) {
        events << QStringLiteral("focus %1 %2").arg(note.Id).arg(note.Posts.value(0).Sender.Username);
    };
    area.OnRefreshAccount = [&](std::int32_t account) { events << QStringLiteral("refresh %1").arg(account); };
    // Finds the button by its tooltip. If no button has that text nothing is clicked and nothing
    // fails here; the missing event is then caught by the comparison of the whole list.
    const auto click = [&](int card, const QString& hint) {
        for (QToolButton* b : cards->Card(card)->findChildren<QToolButton*>())
            if (b->toolTip() == hint)
                b->click();
    };
    // Cards in the order the rows came: the update, then the system message.
    click(0, QStringLiteral("Reply"));
    click(0, QStringLiteral("Focus"));
    click(1, QStringLiteral("Refresh My Follower List"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("reply %1 Y").arg(update.Id), QStringLiteral("focus %1 bob").arg(update.Id),
                                   QStringLiteral("refresh %1").arg(alpha)}));

    // The simple table shows the same rows.
    area.SetSimpleMessageView(true);
    EXPECT_EQ(area.ShownList(), area.SimpleMessageTable());
    EXPECT_EQ(area.GetRowCount(), 2);
    EXPECT_FALSE(area.LayoutBar()->isVisible());
}

TEST_F(NoteListMicroBlog, StatusLinksOpenOnlyAsWebOrMailAddresses)
{
    const std::int32_t alpha = storeAccount(QStringLiteral("Alpha"), QStringLiteral("alpha"));
    saveMessage(alpha, QStringLiteral("web"), 6, 1);
    saveMessage(alpha, QStringLiteral("script"), 6, 2);
    // The service is replaced by one that picks the link from the server's post id: "web" gets an
    // ordinary web address and the other message a script address.
    dmNotes->MessageServices.StatusPermalink = [](std::int32_t, const QString&, const QString& postId, const QString&, const QString&) {
        return postId == QLatin1String("web") ? QStringLiteral("https://example.test/s/web") : QStringLiteral("javascript:alert(1)");
    };
    TframNoteList& area = workArea();
    area.ShowList(node(alpha, PvMicroBlogListType::Archive), filterOf(0), false, 1);
    TframNoteCardView* view = area.ArchivePanel()->CardView(5);
    ASSERT_EQ(view->CardCount(), 2);
    for (int card = 0; card < 2; ++card) {
        // Cleared for each card, so that a link opened for one card is not counted for the next.
        opened.clear();
        QTest::mouseClick(view->Card(card), Qt::LeftButton, {}, QPoint(200, 5));
        // Either card reports one link, the script address included. The refusal therefore takes
        // place when the links are opened, not when they are collected.
        EXPECT_EQ(area.GetSelectedStatusLinks().size(), 1);
        area.OpenSelectedStatusLinks();
        // newest first: "script", then "web"
        EXPECT_EQ(opened, card == 0 ? QStringList() : QStringList{QStringLiteral("https://example.test/s/web")});
    }
}

} // namespace notesmicroblog
