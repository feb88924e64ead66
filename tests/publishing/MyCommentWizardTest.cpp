// The "My Comment" wizard's pages: where Next and Back lead from each page and choice, the buttons
// each page shows, the address checks, what discovery results make of the result page, and the
// hub's discovery event, which the wizard holds only while it is open and which answers only the
// request it started. The pane: Configure opens the entry's own page, the real wizard runs modally.
#include "common/ServiceLibraries.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "publishing/dmArticlePingServer.h"
#include "publishing/framMyComment.h"
#include "publishing/frmPvJWizardMyCommentSetup.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using W = TfrmPvJWizardMyCommentSetup;

// The expected state of one wizard page. The captions include their mnemonic mark, and back and
// nextOn say whether those actions are enabled.
struct PageLook {
    int page;
    const char* title;
    bool back;
    const char* next;
    bool nextOn;
    const char* cancel;
};

// Gives each test an empty set of entries for the wizard to write to, and collects the messages
// with their icons.
class MyCommentWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Messages are recorded and answered with OK at once, so no box waits for a user.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            icons << r.Icon;
            return kMrOk;
        });
        // New entries are numbered from 101 upwards, well away from the ids 11 and 12 that the
        // configuring test loads.
        entries.NewId = [this] { return ++lastId; };
    }
    void TearDown() override { pv::setMessageService(previous); }

    static void DoubleClick(QWidget* w)
    {
        // A lone double click event at a point inside the widget, with no press or release before
        // it. The global position is mapped from the same point so that the two agree.
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::LeftButton, Qt::LeftButton, {});
        // sendEvent delivers before it returns, so the page can be checked right after the call.
        QApplication::sendEvent(w, &e);
    }
    // The where text goes into each failure, because one table of steps calls this many times from
    // the same line.
    static void ExpectLook(W& w, const PageLook& look, const std::string& where)
    {
        EXPECT_EQ(w.GetActivePageIndex(), look.page) << where;
        EXPECT_EQ(w.lblPageMainTitle->text(), QString::fromLatin1(look.title)) << where;
        EXPECT_EQ(w.acBack->isEnabled(), look.back) << where;
        EXPECT_EQ(w.acNext->text(), QString::fromLatin1(look.next)) << where;
        EXPECT_EQ(w.acNext->isEnabled(), look.nextOn) << where;
        EXPECT_EQ(w.acCancel->text(), QString::fromLatin1(look.cancel)) << where;
    }

    TdmArticlePingServer entries;
    std::int32_t lastId = 100;
    pv::MessageService previous;
    QStringList messages;
    QList<TPvJMessageIcon> icons;
};

// The first page is the one with nothing to go back to while Next works, and its last button reads
// Close where the other pages have Cancel.
const PageLook kMain{W::pgMain, "Notification Protocol", false, "&Next", true, "&Close"};
const PageLook kPermalink{W::pgPermalink, "Auto Discovery", true, "&Next", true, "&Cancel"};
const PageLook kPingback{W::pgPingback, "Pingback", true, "&Finish", true, "&Cancel"};
const PageLook kTrackBack{W::pgTrackBack, "TrackBack", true, "&Finish", true, "&Cancel"};
// While discovery runs, both Back and Next are off, which leaves Cancel as the way out.
const PageLook kProgress{W::pgProgress, "Auto Discovery", false, "&Next", false, "&Cancel"};
const PageLook kResult{W::pgResult, "Notification Protocol Found", true, "&Next", true, "&Cancel"};

TEST_F(MyCommentWizard, NextAndBackFollowTheChosenMethod)
{
    W w;
    std::int32_t started = 0;
    // Hands out the task ids 1, 2 and so on. The counter doubles as the number of searches started
    // and supplies the id that the Found step has to report.
    w.StartDiscovery = [&](const QString&) { return ++started; };
    w.PrepareAdd(entries);
    ExpectLook(w, kMain, "start");
    EXPECT_EQ(w.lblPageDescription->text(), QStringLiteral("Choose the method for notifying target blog about your comment"));
    EXPECT_TRUE(w.rbTrackBack->isChecked());
    // a step: the button pressed (or the radio double-clicked) and the page it leads to
    enum Step { Next, Back, PickTrackBack, PickPingback, PickDiscovery, DblDiscovery, Found, DblFoundPingback };
    // One continuous walk: each step starts on the page where the step before it ended, so a row
    // cannot be moved or removed without checking its neighbours. Back from the result page leads
    // to the permalink, skipping the progress page.
    const struct {
        Step step;
        PageLook look;
    } steps[] = {
        {PickTrackBack, kTrackBack}, {Back, kMain},       {PickPingback, kPingback}, {Back, kMain},
        {PickDiscovery, kPermalink}, {Back, kMain},       {DblDiscovery, kPermalink}, {Next, kProgress},
        {Found, kResult},            {Back, kPermalink},  {Next, kProgress},          {Found, kResult},
        {Next, kTrackBack},          {Back, kResult},     {DblFoundPingback, kPingback}, {Back, kResult},
        {Back, kPermalink},          {Back, kMain},       {PickPingback, kPingback},  {Back, kMain},
    };
    // Typed before Auto Discovery is chosen for the first time, so that the reset made by that
    // choice can be seen further down.
    w.edPermalink->setText(QStringLiteral("http://target.example/post/1"));
    int n = 0;
    for (const auto& s : steps) {
        // Steps are counted from 0, matching their position in the table.
        const std::string where = "step " + std::to_string(n++);
        switch (s.step) {
        case Next: w.acNext->trigger(); break;
        case Back: w.acBack->trigger(); break;
        // The radio button is set first because Next reads the choice; both happen within the one
        // step.
        case PickTrackBack: w.rbTrackBack->setChecked(true), w.acNext->trigger(); break;
        case PickPingback: w.rbPingback->setChecked(true), w.acNext->trigger(); break;
        case PickDiscovery: w.rbAutoDiscovery->setChecked(true), w.acNext->trigger(); break;
        // A double click on the radio button both chooses the method and moves on, so no Next
        // follows.
        case DblDiscovery: DoubleClick(w.rbAutoDiscovery); break;
        case DblFoundPingback: DoubleClick(w.rbFoundPingback); break;
        case Found: {
            TPvLkAutoDiscoverPingURLCompleteRec r;
            r.Kind = 0;
            // The id of the latest search. The wizard ignores a result that carries any other id.
            r.TaskId = started;
            r.PingUrl = QStringLiteral("http://target.example/xmlrpc.php");
            r.TrackbackUrl = QStringLiteral("http://target.example/post/1/trackback/");
            w.PingAutoDiscoveryComplete(r);
            break;
        }
        }
        ExpectLook(w, s.look, where);
        // Step 4 chose Auto Discovery after Pingback and blanked the field. Choosing the same
        // method again in step 6 does not bring the text back, so it is typed again here;
        // otherwise Next in step 7 would be refused for want of a permalink.
        if (s.step == DblDiscovery)
            EXPECT_EQ(w.edPermalink->text(), QStringLiteral("http://")) << "the field was reset when Auto Discovery was chosen";
        if (s.step == DblDiscovery)
            w.edPermalink->setText(QStringLiteral("http://target.example/post/1"));
    }
    // Steps 7 and 10 are the two that leave the permalink page by Next, and each starts a search
    // of its own.
    EXPECT_EQ(started, 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // the result page filled the pages it led to
    EXPECT_EQ(w.edTrackBackURL->text(), QStringLiteral("http://target.example/post/1/trackback/"));
    // ... but choosing Pingback on page 0 (after Auto Discovery) starts it blank again
    EXPECT_EQ(w.edPingbackURL->text(), QStringLiteral("http://"));
    // Step 14 moved on from the found Pingback, which also fills the target; step 18 then chose
    // Pingback on the first page and cleared both fields.
    EXPECT_EQ(w.edTargetURL->text(), QStringLiteral("http://"));
    // The walk reaches the last pages but never presses Finish there, so no entry is stored.
    EXPECT_TRUE(entries.Rows().isEmpty());
}

TEST_F(MyCommentWizard, ChoosingAnotherMethodResetsItsFieldsTheSameOneKeepsThem)
{
    W w;
    w.PrepareAdd(entries);
    w.rbPingback->setChecked(true);
    w.acNext->trigger();
    w.edPingbackURL->setText(QStringLiteral("http://a.example/xmlrpc.php"));
    w.edTargetURL->setText(QStringLiteral("http://a.example/p/1"));
    w.acBack->trigger();
    w.acNext->trigger(); // Pingback again: kept
    // Leaving the page does not clear it. The reset depends on whether the method chosen on the
    // first page differs from the one chosen before.
    EXPECT_EQ(w.edPingbackURL->text(), QStringLiteral("http://a.example/xmlrpc.php"));
    w.acBack->trigger();
    w.rbTrackBack->setChecked(true);
    w.acNext->trigger();
    w.edTrackBackURL->setText(QStringLiteral("http://a.example/tb"));
    w.acBack->trigger();
    w.rbPingback->setChecked(true);
    w.acNext->trigger(); // Pingback after TrackBack: both fields blank
    EXPECT_EQ(w.edPingbackURL->text(), QStringLiteral("http://"));
    EXPECT_EQ(w.edTargetURL->text(), QStringLiteral("http://"));
    w.acBack->trigger();
    w.rbTrackBack->setChecked(true);
    w.acNext->trigger();
    // The address typed for TrackBack earlier is gone as well, because Pingback was chosen in
    // between.
    EXPECT_EQ(w.edTrackBackURL->text(), QStringLiteral("http://"));
}

// Each address field: blank, the bare start text in any case, blanks around, other schemes.
TEST_F(MyCommentWizard, AddressesAreTrimmedAndTheBareStartTextCountsAsEmpty)
{
    // All cases share one set of entries, so their order counts: the fifth stores the TrackBack
    // address after trimming, and the sixth is refused as a duplicate because of it. An address
    // with another scheme, such as mailto, gets the same message as an empty one.
    const struct {
        int page; // the page whose field is typed
        QString text;
        const char* message; // "" when taken
    } cases[] = {
        {W::pgTrackBack, QStringLiteral(""), "Please enter your TrackBack URL."},
        {W::pgTrackBack, QStringLiteral("HTTP://"), "Please enter your TrackBack URL."},
        {W::pgTrackBack, QStringLiteral("  http://  "), "Please enter your TrackBack URL."},
        {W::pgTrackBack, QStringLiteral("mailto:me@example.org"), "Please enter your TrackBack URL."},
        {W::pgTrackBack, QStringLiteral("  http://tb.example/7  "), ""},
        {W::pgTrackBack, QStringLiteral("http://tb.example/7"), "The link has already been added."},
        {W::pgPingback, QStringLiteral("Http://"), "Please enter your Pingback URL."},
        {W::pgPingback, QStringLiteral(" https://p.example/xmlrpc.php "), ""},
        {W::pgPermalink, QStringLiteral("hTtP://"), "Please enter your Permalink."},
        {W::pgPermalink, QStringLiteral("   "), "Please enter your Permalink."},
        {W::pgPermalink, QStringLiteral("  http://target.example/p/9  "), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A new wizard for each case, so nothing typed earlier remains in the fields; just the
        // stored entries carry over.
        W w;
        QString asked;
        w.StartDiscovery = [&](const QString& permalink) {
            asked = permalink;
            return 5;
        };
        w.PrepareAdd(entries);
        (c.page == W::pgTrackBack ? w.rbTrackBack : c.page == W::pgPingback ? w.rbPingback : w.rbAutoDiscovery)->setChecked(true);
        // Choosing the method resets the field to its start text, so the case's own text can be
        // entered only after this step.
        w.acNext->trigger();
        QLineEdit* field = c.page == W::pgTrackBack ? w.edTrackBackURL : c.page == W::pgPingback ? w.edPingbackURL : w.edPermalink;
        field->setText(c.text);
        // The target is checked after the address. With a usable one in place, the message seen
        // below can come from the Pingback address alone.
        if (c.page == W::pgPingback)
            w.edTargetURL->setText(QStringLiteral("http://p.example/post/") + QString::number(lastId));
        // Keeps just what the next press reports.
        messages.clear();
        w.acNext->trigger();
        EXPECT_EQ(messages, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        // An empty message text marks an address that is accepted, so its first character is the
        // terminating zero.
        const bool taken = *c.message == 0;
        if (c.page == W::pgPermalink) {
            EXPECT_EQ(w.GetActivePageIndex(), taken ? int(W::pgProgress) : int(W::pgPermalink));
            EXPECT_EQ(asked, taken ? QStringLiteral("http://target.example/p/9") : QString());
            // A progress bar whose minimum and maximum are both 0 shows a busy animation; a
            // maximum of 1 leaves it at rest.
            EXPECT_EQ(w.aniIdentifying->maximum(), taken ? 0 : 1) << "the animation runs while discovery does";
        } else {
            // A ModalResult of 0 means that the wizard has not finished.
            EXPECT_EQ(w.ModalResult(), taken ? mrOk : 0);
            EXPECT_EQ(w.GetActivePageIndex(), c.page) << "a refused address keeps the page";
        }
        // The accepted address is also written back to the field without the blanks around it.
        if (taken)
            EXPECT_EQ(field->text(), c.text.trimmed());
    }
    // the target post of a Pingback is checked after its address
    W w;
    // A fresh wizard with a good Pingback address and a bare target, so the address check passes
    // and the target check is the one to refuse.
    w.PrepareAdd(entries);
    w.rbPingback->setChecked(true);
    w.acNext->trigger();
    w.edPingbackURL->setText(QStringLiteral("http://q.example/xmlrpc.php"));
    w.edTargetURL->setText(QStringLiteral("HTTP://"));
    messages.clear();
    w.acNext->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter your Target Blog Article URL.")});
    // Three cases were accepted, but the permalink one started a search and stored nothing. The
    // Pingback refused just above is not here either.
    ASSERT_EQ(entries.Rows().size(), 2);
    EXPECT_EQ(entries.Rows()[0].PingURL, QStringLiteral("http://tb.example/7"));
    // Type 1 is stored for a TrackBack and 0 for a Pingback.
    EXPECT_EQ(entries.Rows()[0].Type, 1);
    EXPECT_EQ(entries.Rows()[1].PingURL, QStringLiteral("https://p.example/xmlrpc.php"));
    EXPECT_EQ(entries.Rows()[1].Type, 0);
}

// What discovery reports: the result page's buttons, or back to the permalink with a message.
TEST_F(MyCommentWizard, DiscoveryResultsFillTheResultPageOrReturnToThePermalink)
{
    const QString ping = QStringLiteral("http://t.example/xmlrpc.php");
    const QString track = QStringLiteral("http://t.example/p/1/trackback/");
    const QString failure =
        QStringLiteral("An error has occurred when executing Auto Discovery. Please make sure that the target blog's permalink is correct.");
    // In these results kind 0 means found, 1 failed and 2 nothing found. A kind of 0 with both
    // addresses empty is treated like 2, so the kind alone does not decide the page.
    const struct {
        const char* name;
        std::uint8_t kind;
        QString ping, track;
        int page;
        const char* message;
        bool trackOn, pingOn;
        const char* checked; // the result button selected
    } cases[] = {
        {"both", 0, ping, track, W::pgResult, "", true, true, "TrackBack"},
        {"only a pingback", 0, ping, {}, W::pgResult, "", false, true, "Pingback"},
        {"only a trackback", 0, {}, track, W::pgResult, "", true, false, "TrackBack"},
        {"found but empty", 0, {}, {}, W::pgPermalink, "No Ping URL found.", false, false, ""},
        {"nothing found", 2, {}, {}, W::pgPermalink, "No Ping URL found.", false, false, ""},
        {"failed", 1, {}, {}, W::pgPermalink, "", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        W w;
        // Must be the id carried by the result record below, or the wizard would drop the result
        // and stay on the progress page.
        w.StartDiscovery = [](const QString&) { return 41; };
        w.PrepareAdd(entries);
        w.rbAutoDiscovery->setChecked(true);
        w.acNext->trigger();
        // Entered after the method is chosen, since that choice blanks the field. The same text is
        // expected later as the Pingback target.
        w.edPermalink->setText(QStringLiteral("http://t.example/p/1"));
        w.acNext->trigger();
        // The result is meant for a running search, so the case stops here if none was started.
        ASSERT_EQ(w.GetActivePageIndex(), W::pgProgress);
        messages.clear();
        icons.clear();
        TPvLkAutoDiscoverPingURLCompleteRec r{c.kind, c.ping, c.track, 41};
        w.PingAutoDiscoveryComplete(r);
        EXPECT_EQ(w.GetActivePageIndex(), c.page);
        // The failure is the case with the Error icon checked too. Its long text is kept in
        // failure, which is why its message column is empty.
        if (c.kind == 1) {
            EXPECT_EQ(messages, QStringList{failure});
            EXPECT_EQ(icons, QList<TPvJMessageIcon>{TPvJMessageIcon::Error});
        } else {
            EXPECT_EQ(messages, *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
        }
        // The remaining checks concern the result page, which these cases never reach.
        if (c.page != W::pgResult)
            continue;
        EXPECT_EQ(w.rbFoundTrackBack->isEnabled(), c.trackOn);
        EXPECT_EQ(w.lblFoundTrackBack->isEnabled(), c.trackOn);
        // An address that was not found shows as N/A beside a disabled button, and the tooltip
        // stays empty.
        EXPECT_EQ(w.lblFoundTrackBack->text(), c.trackOn ? track : QStringLiteral("N/A"));
        EXPECT_EQ(w.rbFoundTrackBack->toolTip(), c.trackOn ? track : QString());
        EXPECT_EQ(w.rbFoundPingback->isEnabled(), c.pingOn);
        EXPECT_EQ(w.lblFoundPingback->text(), c.pingOn ? ping : QStringLiteral("N/A"));
        // When both addresses are found, TrackBack is the one selected; Pingback is selected when
        // it is the only one. The expression picks whichever button is checked and compares its
        // caption.
        EXPECT_EQ((w.rbFoundTrackBack->isChecked() ? w.rbFoundTrackBack : w.rbFoundPingback)->text(), QString::fromLatin1(c.checked));
        // Next takes the address found and, for a Pingback, the permalink typed
        w.acNext->trigger();
        if (QString::fromLatin1(c.checked) == QLatin1String("Pingback")) {
            EXPECT_EQ(w.GetActivePageIndex(), W::pgPingback);
            EXPECT_EQ(w.edPingbackURL->text(), ping);
            EXPECT_EQ(w.edTargetURL->text(), QStringLiteral("http://t.example/p/1"));
        } else {
            EXPECT_EQ(w.GetActivePageIndex(), W::pgTrackBack);
            EXPECT_EQ(w.edTrackBackURL->text(), track);
        }
    }
}

TEST_F(MyCommentWizard, WithoutABlogServiceDiscoveryFailsAsAnErrorBox)
{
    // StartDiscovery is left unset and no hub exists, so the search cannot begin. The wizard must
    // end on the permalink page, where the address can be tried again, and not stay on the
    // progress page.
    W w; // no hub here
    w.PrepareAdd(entries);
    w.rbAutoDiscovery->setChecked(true);
    w.acNext->trigger();
    w.edPermalink->setText(QStringLiteral("http://t.example/p/1"));
    w.acNext->trigger();
    EXPECT_EQ(w.GetActivePageIndex(), W::pgPermalink);
    EXPECT_EQ(icons, QList<TPvJMessageIcon>{TPvJMessageIcon::Error});
}

TEST_F(MyCommentWizard, ConfiguringOpensTheEntrysPageWithBackOffAndChangesThatEntry)
{
    // Each entry is given as its id, address, target permalink and type. A TrackBack entry has no
    // target, hence the empty string in the first one.
    entries.LoadEntries(3, {{11, QStringLiteral("http://a.example/tb"), QString(), 1},
                            {12, QStringLiteral("http://b.example/xmlrpc.php"), QStringLiteral("http://b.example/p/1"), 0}});
    for (int row : {0, 1}) {
        // The current row decides which entry PrepareEdit loads, and the type of that entry
        // decides the page: type 1 opens TrackBack, type 0 Pingback.
        entries.SetCurrent(row);
        W w;
        w.PrepareEdit(entries);
        EXPECT_TRUE(w.Editing());
        EXPECT_EQ(w.GetActivePageIndex(), row == 0 ? int(W::pgTrackBack) : int(W::pgPingback));
        EXPECT_FALSE(w.acBack->isEnabled());
        EXPECT_EQ(w.acNext->text(), QStringLiteral("&Finish"));
        if (row == 0) {
            EXPECT_EQ(w.edTrackBackURL->text(), QStringLiteral("http://a.example/tb"));
            w.edTrackBackURL->setText(QStringLiteral("http://a.example/tb2"));
        } else {
            EXPECT_EQ(w.edPingbackURL->text(), QStringLiteral("http://b.example/xmlrpc.php"));
            EXPECT_EQ(w.edTargetURL->text(), QStringLiteral("http://b.example/p/1"));
            w.edTargetURL->setText(QStringLiteral("http://b.example/p/2"));
        }
        w.acBack->trigger(); // off: nothing happens
        // The entry's page is the single page of an edit, so Next is already Finish and writes the
        // fields to the entry.
        w.acNext->trigger();
        EXPECT_EQ(w.ModalResult(), mrOk);
    }
    ASSERT_EQ(entries.Rows().size(), 2);
    // The ids stay 11 and 12, so the entries were changed in place; an entry removed and added
    // again would have been given a new id from NewId.
    EXPECT_EQ(entries.Rows()[0].Id, 11);
    EXPECT_EQ(entries.Rows()[0].PingURL, QStringLiteral("http://a.example/tb2"));
    EXPECT_EQ(entries.Rows()[1].Id, 12);
    EXPECT_EQ(entries.Rows()[1].BlogPermalink, QStringLiteral("http://b.example/p/2"));
    // Cancel leaves the entries as they were
    W w;
    // The current row is still 1 from the last pass of the loop, so this opens the Pingback entry
    // again.
    w.PrepareEdit(entries);
    w.edTargetURL->setText(QStringLiteral("http://b.example/p/3"));
    w.acCancel->trigger();
    EXPECT_EQ(entries.Rows()[1].BlogPermalink, QStringLiteral("http://b.example/p/2"));
}

// The hub's event: taken on creation, answered only for the wizard's own request and from a worker
// through the wizard's thread, given up when the wizard closes, so a late result reaches nothing.
class MyCommentWizardHub : public MyCommentWizard {
protected:
    static void SetUpTestSuite() { pvtest::loadTaskHubLibraries(); }
    void SetUp() override
    {
        // The message service is replaced first and the hub is published last. The hub has to be
        // in dmQeTaskManager before a test creates its wizard, because the wizard takes the event
        // on creation.
        MyCommentWizard::SetUp();
        hub = std::make_unique<TdmQeTaskManager>();
        dmQeTaskManager = hub.get();
    }
    void TearDown() override
    {
        // The global is cleared before the hub is destroyed, so nothing can reach a dead hub
        // through it; the message service is restored last.
        dmQeTaskManager = nullptr;
        hub.reset();
        MyCommentWizard::TearDown();
    }
    // Raises the hub's event on a worker, as the blog service does; true when a handler took it.
    bool RaiseFromWorker(const TPvLkAutoDiscoverPingURLCompleteRec& r)
    {
        bool taken = false;
        // Joining before taken is read makes the read well ordered. It also blocks the wizard's
        // thread for that time, so the handler has to queue the result and return: one that waited
        // for the wizard to process it would never finish.
        std::thread worker([&] { taken = hub->OnPingAutoDiscoveryComplete(r); });
        worker.join();
        return taken;
    }
    static void Pump()
    {
        // Several rounds, because handling one event may post another. Deferred deletions are sent
        // separately, since processEvents does not run them outside an event loop.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    std::unique_ptr<TdmQeTaskManager> hub;
};

TEST_F(MyCommentWizardHub, OnlyTheWizardsOwnRequestIsAnsweredAndClosingGivesTheEventUp)
{
    // Created on the heap because the wizard deletes itself on close; the QPointer then turns
    // null, which the test checks later.
    QPointer<W> w = new W;
    EXPECT_TRUE(bool(hub->OnPingAutoDiscoveryComplete));
    w->StartDiscovery = [](const QString&) { return 77; };
    w->PrepareAdd(entries);
    w->show();
    w->rbAutoDiscovery->setChecked(true);
    w->acNext->trigger();
    w->edPermalink->setText(QStringLiteral("http://t.example/p/1"));
    w->acNext->trigger();
    // The results below carry 77 or 78, so the rest of the test depends on the wizard waiting for
    // exactly this id.
    ASSERT_EQ(w->DiscoveryTaskId(), 77);
    // another request's result changes nothing
    EXPECT_TRUE(RaiseFromWorker({0, QStringLiteral("http://other.example/xmlrpc.php"), {}, 78}));
    // The handler reports the result for 78 as taken all the same. It is the wizard that compares
    // ids and drops it, so the page must be checked after the queue has been emptied.
    Pump();
    EXPECT_EQ(w->GetActivePageIndex(), W::pgProgress);
    EXPECT_TRUE(RaiseFromWorker({0, QStringLiteral("http://t.example/xmlrpc.php"), {}, 77}));
    EXPECT_EQ(w->GetActivePageIndex(), W::pgProgress) << "delivered through the wizard's own thread";
    Pump();
    EXPECT_EQ(w->GetActivePageIndex(), W::pgResult);
    EXPECT_EQ(w->lblFoundPingback->text(), QStringLiteral("http://t.example/xmlrpc.php"));

    // discovery running again; its result is on the way when the user cancels
    w->acBack->trigger();
    // The replaced StartDiscovery returns 77 again, so the result raised next does match the
    // running search. Nothing but the closing can keep it from being shown.
    w->acNext->trigger();
    ASSERT_EQ(w->GetActivePageIndex(), W::pgProgress);
    EXPECT_TRUE(RaiseFromWorker({2, {}, {}, 77}));
    // If the late result were handled, it would add "No Ping URL found." to this list.
    messages.clear();
    // The result is queued but not yet delivered at this point. The event must be free as soon as
    // the click returns, before any deletion has run.
    w->btnClose->click();
    EXPECT_FALSE(bool(hub->OnPingAutoDiscoveryComplete)) << "given up on close";
    Pump();
    EXPECT_TRUE(w.isNull()) << "the wizard frees itself on close";
    EXPECT_TRUE(messages.isEmpty()) << "the late result reached the closed wizard";
    // a result after close reaches nothing
    EXPECT_FALSE(RaiseFromWorker({0, QStringLiteral("http://t.example/xmlrpc.php"), {}, 77}));
    // The raise reported false because no handler was set any more, so nothing should be waiting
    // in the queue either.
    Pump();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MyCommentWizardHub, AWizardFreedWithoutClosingGivesTheEventUp)
{
    {
        // Never shown and never closed, so the destructor is the one place where the event can be
        // given up.
        W w;
        EXPECT_TRUE(bool(hub->OnPingAutoDiscoveryComplete));
    }
    // Otherwise the hub would keep a handler that refers to a destroyed wizard.
    EXPECT_FALSE(bool(hub->OnPingAutoDiscoveryComplete));
    EXPECT_FALSE(RaiseFromWorker({2, {}, {}, 1}));
}

// The pane with the real wizard run modally: Add through Auto Discovery, Configure, Remove.
TEST_F(MyCommentWizard, ThePaneRunsTheWizardModallyAndShowsTheEmptyPanelWhenNothingIsLeft)
{
    TframMyComment frame;
    frame.resize(500, 300);
    frame.show();
    int changes = 0;
    frame.OnCommentsChanged = [&] { ++changes; };
    EXPECT_TRUE(frame.lmdpnfNoMyComment->isVisible());
    // Centred across the pane but 10 pixels below the middle: in a pane 300 high, a panel 100 high
    // sits at 110 and not at 100.
    EXPECT_EQ(frame.lmdpnfNoMyComment->y(), (frame.height() - frame.lmdpnfNoMyComment->height() + 20) / 2);
    EXPECT_EQ(frame.lmdpnfNoMyComment->x(), (frame.width() - frame.lmdpnfNoMyComment->width()) / 2);
    // the modal wizard, driven as the user would: the script runs on the wizard shown
    std::function<void(W&)> script;
    QStringList seenPages;
    // Captures by reference, so each call uses whatever script holds when the wizard is up. Call
    // it before the click that opens the wizard, since that click returns only after the wizard
    // has closed.
    const auto drive = [&] {
        // The zero timer fires once an event loop runs, which here is the modal loop of the
        // wizard, so the wizard is already the active modal window.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            // Without a modal window there is nothing to drive, and the failure is recorded in
            // place of using a null pointer.
            if (!w) {
                ADD_FAILURE() << "no wizard came";
                return;
            }
            seenPages << w->lblPageMainTitle->text();
            script(*w);
            // A script that leaves the wizard open would keep the modal call from returning, so it
            // is closed here.
            if (w->isVisible())
                w->btnClose->click();
        });
    };
    script = [](W& w) {
        w.rbTrackBack->setChecked(true);
        w.btnNext->click();
        // Typed after the first Next, because choosing a method on the first page may reset the
        // field.
        w.edTrackBackURL->setText(QStringLiteral("http://x.example/tb"));
        w.btnNext->click();
    };
    drive();
    frame.btnAdd->click();
    // One notice for the whole run of the wizard, given once the entry is added.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(frame.lmdpnfNoMyComment->isVisible());
    ASSERT_EQ(frame.cxgMyComment->topLevelItemCount(), 1);
    EXPECT_EQ(frame.cxgMyComment->topLevelItem(0)->text(2), QStringLiteral("TrackBack"));
    // Configure (a double click on the row): its page, Back off; Cancel changes nothing
    script = [](W& w) {
        EXPECT_EQ(w.GetActivePageIndex(), W::pgTrackBack);
        EXPECT_FALSE(w.btnBack->isEnabled());
        // A changed address makes the cancel meaningful: it must not show up in the pane's entries
        // afterwards.
        w.edTrackBackURL->setText(QStringLiteral("http://x.example/changed"));
        w.btnClose->click();
    };
    drive();
    // The rectangle is in viewport coordinates, so the events are sent to the viewport and mapped
    // from it, not from the tree widget.
    const QRect row = frame.cxgMyComment->visualItemRect(frame.cxgMyComment->topLevelItem(0));
    // press, release, double click, release: as a mouse gives them
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        const QPointF at(row.center());
        // A release reports the left button as the one that changed but no button as still held,
        // unlike the press and the double click.
        QMouseEvent e(type, at, frame.cxgMyComment->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        // The double click does not return until the wizard it opened is closed, so the last
        // release arrives after the script has run.
        QApplication::sendEvent(frame.cxgMyComment->viewport(), &e);
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(frame.GetPingServers().value(0).PingURL, QStringLiteral("http://x.example/tb"));
    // Exactly two wizards came up. The second title shows that the double click opened one, and
    // that it started on the entry's own page and not on the choice of method.
    EXPECT_EQ(seenPages, (QStringList{QStringLiteral("Notification Protocol"), QStringLiteral("TrackBack")}));
    // Closed wizards are freed by deferred deletion, so this has to run before looking for any
    // that remain.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QApplication::topLevelWidgets().size() >= 1);
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<W*>(top)) << "a wizard was left behind";

    frame.acRemove->trigger(); // no question
    EXPECT_TRUE(messages.isEmpty());
    // Removal counts as the second change; the cancelled Configure in between gave no notice.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(frame.lmdpnfNoMyComment->isVisible());
    EXPECT_EQ(frame.lblNoMyComment->text(), QStringLiteral("No comment yet."));
    EXPECT_EQ(frame.btnAdd->text(), QStringLiteral("Add"));
    // With no entry left, there is nothing for Configure or Remove to act on, so both are off.
    EXPECT_FALSE(frame.acEditComment->isEnabled());
    EXPECT_FALSE(frame.acRemove->isEnabled());
}

} // namespace
