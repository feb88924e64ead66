// The desktop alerts as real windows under the offscreen platform: what each kind shows, what a click
// does, how long an alert stays, how alerts stack, and that nothing shows while the program shuts down.
#include "platform/Exception.h"
#include "task_hub/dmDesktopAlert.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <functional>
#include "common/TestSupport.h"
#include <gtest/gtest.h>

namespace alert_test {

// Expected texts are written with CR LF as the module builds them, while the window's own text has
// plain line feeds.
QString lines(const char* text)
{
    return QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A module with the shared image lists played by plain squares, recording what clicks ask for.
class Alerts : public ::testing::Test {
protected:
    Alerts()
    {
        TPvJDesktopAlertActions actions;
        actions.Image = [](int size, int index) {
            QImage image(size, size, QImage::Format_ARGB32);
            // The index goes into the red channel, which takes 0 to 255; the highest index in the
            // table below is 107.
            image.fill(QColor(index, 0, 0));
            return image;
        };
        actions.OpenURL = [this](const QString& url) { done << QStringLiteral("open ") + url; };
        actions.MainWindowMessage = [this](int msg, qintptr w, qintptr l) { done << QStringLiteral("main %1 %2 %3").arg(msg).arg(w).arg(l); };
        actions.OpenNote = [this](std::int32_t id, std::int32_t mode, std::int32_t ref) {
            done << QStringLiteral("note %1 %2 %3").arg(id).arg(mode).arg(ref);
        };
        // The text comes from the module's own AlertDetailsText, so the click tests cover that
        // function as well.
        actions.ShowDetails = [this](const TPvQjAlertInfoRec& a) { done << QStringLiteral("details ") + TdmDesktopAlert::AlertDetailsText(a); };
        actions.RunAction = [this](int action) { done << QStringLiteral("action %1").arg(action); };
        alerts.SetActions(actions);
        alerts.CommunityHomeAddress = QStringLiteral("https://community.example.org/");
        // The rule is a function asked when needed, so changing shuttingDown in the middle of a
        // test takes effect at the next ShowAlert.
        alerts.SetShuttingDownRule([this] { return shuttingDown; });
    }
    // Closing a window only schedules its deletion. Delivering the pending delete events here
    // removes the windows while alerts still exists, because members are destroyed after the
    // destructor's body.
    ~Alerts() override
    {
        alerts.CloseAllAlerts();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // ShowAlert returns nothing, so the new window is found by count: exactly one more than before
    // means that the last open alert is the new one. Any other count gives null, which the callers
    // assert on before they use the pointer.
    TPvJDesktopAlertWindow* show(const TPvQjAlertInfoRec& a)
    {
        const std::size_t before = alerts.OpenAlerts().size();
        alerts.ShowAlert(a);
        const auto open = alerts.OpenAlerts();
        return open.size() == before + 1 ? open.back() : nullptr;
    }

    TdmDesktopAlert alerts;
    bool shuttingDown = false;
    QStringList done;
};

// Posts, photos, messages, comments and notices are all filled in whatever the kind, so the kind
// alone decides what is shown. Their links differ, so an opened address tells which part it came
// from. An empty brief leads to "Unhandled Error" in a failed alert.
TPvQjAlertInfoRec alert(std::uint8_t kind, bool succeeded, int errorType = 0, const char* brief = "")
{
    TPvQjAlertInfoRec a;
    a.Kind = kind;
    a.Status.Succeeded = succeeded;
    a.Status.ErrorInfo.ErrorType = errorType;
    a.Status.ErrorInfo.BriefMessage = QString::fromUtf8(brief);
    a.Status.ErrorInfo.DetailedMessage = QStringLiteral("HTTP 500 from the server");
    a.BlogInfo.EntryTitle = QStringLiteral("Spring trip");
    a.BlogInfo.BlogName = QStringLiteral("Home journal");
    a.BlogInfo.Link = QStringLiteral("https://blog.example.org/spring-trip");
    a.PhotoInfo.PhotoName = QStringLiteral("lake.jpg");
    a.PhotoInfo.AlbumName = QStringLiteral("Lakes");
    a.PhotoInfo.Link = QStringLiteral("https://photos.example.org/lake");
    a.MicroBlogInfo.AccountId = 31;
    a.MicroBlogInfo.AccountName = QStringLiteral("ann");
    a.MicroBlogInfo.Link = QStringLiteral("https://micro.example.org/ann/1");
    // These records are filled by position, so a new member in front or between would shift the
    // values. From here come account 31 and the totals 4 and 2; blog list 44 comes from the
    // comment group below.
    a.MicroBlogGroupInfo = {31, QStringLiteral("ann"), 4, 1};
    a.FriendGroupInfo = {31, QStringLiteral("ann"), 0, 2, 3};
    a.FriendInfo = {5, QStringLiteral("ann"), QString(), 2, QStringLiteral("bob"), {}};
    a.MicroBlogMessageInfo.NoteId = 12;
    a.MicroBlogMessageInfo.NoteRef = 3;
    a.MicroBlogMessageInfo.Message = QStringLiteral("see you at eight");
    a.MicroBlogMessageInfo.FallbackHeader = QStringLiteral("bob");
    a.CommentGroupInfo = {1, QStringLiteral("ann"), 44, QStringLiteral("Home journal"), 2, 2};
    a.CommentInfo.BlogListId = 44;
    a.CommentInfo.AccountName = QStringLiteral("ann");
    a.CommentInfo.BlogName = QStringLiteral("Home journal");
    a.CommentInfo.Title = QStringLiteral("Re: Spring trip");
    a.CommentInfo.CommentText = QStringLiteral("Lovely pictures");
    a.CommentInfo.CommentAuthor = QStringLiteral("carl");
    a.CommentInfo.CommentState = 1;
    a.CommentInfo.Link = QStringLiteral("https://blog.example.org/spring-trip#c1");
    a.ServiceNotice.Title = QStringLiteral("Blog Host");
    a.ServiceNotice.Message = QStringLiteral("Maintenance tonight");
    a.ServiceNotice.Link = QStringLiteral("https://community.example.org/notice/7");
    return a;
}

// ---- what each kind shows

struct LookCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique and made of letters, digits and underscores only.
    const char* name;
    // A function instead of a finished record: the alert is built when the test runs, and a case
    // can first change fields of the basic one.
    std::function<TPvQjAlertInfoRec()> make;
    const char* header;
    const char* message;
    // In milliseconds: 3000 for the outcome of a job, up to 30000 for a community notice.
    int time;
    // Side length of the pictures in the list, 32 or 50, which is also the picture's size in the
    // window. 0 means no picture, and the index is then not compared.
    int list;
    int index;
    QColor from;
    QColor to;
    // The usual width; only a notice that brings its own, such as 400, differs.
    int width = 330;
};

// Start and end of the background gradient. Kinds with a plain background use the same colour for
// both ends.
const QColor kSuccessFrom(225, 235, 248), kSuccessTo(191, 219, 255);
const QColor kFailFrom(254, 237, 242), kFailTo(252, 75, 124);
const QColor kWarnFrom(255, 255, 198), kWarnTo(255, 255, 168);
const QColor kWhite(255, 255, 255);

// Each case gets a fixture of its own, so its alert is the only one open.
class AlertLooks : public Alerts, public ::testing::WithParamInterface<LookCase> {};

TEST_P(AlertLooks, TheWindowShowsTheKindsTexts)
{
    const LookCase c = GetParam();
    TPvJDesktopAlertWindow* w = show(c.make());
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->TimerRunning());
    EXPECT_EQ(w->HeaderText(), lines(c.header));
    EXPECT_EQ(w->MessageText(), lines(c.message));
    EXPECT_EQ(w->Look().Message, QString::fromUtf8(c.message)); // the system's own text, CR LF and all
    EXPECT_EQ(w->Look().DisplayTime, c.time);
    EXPECT_EQ(w->Look().ImageList, c.list);
    // The widget has to exist even for an alert without a picture; its place and index matter only
    // when there is a list.
    const QWidget* picture = w->findChild<QWidget*>(QStringLiteral("Picture"));
    ASSERT_NE(picture, nullptr);
    if (c.list != 0) {
        EXPECT_EQ(w->Look().ImageIndex, c.index);
        EXPECT_TRUE(w->HasPicture());
        // the picture at 13 from the top, the header beside it
        EXPECT_EQ(picture->geometry(), QRect(8, 13, c.list, c.list));
    }
    EXPECT_EQ(w->Look().ColorFrom, c.from);
    EXPECT_EQ(w->Look().ColorTo, c.to);
    EXPECT_EQ(w->width(), c.width);
    // laid out: the message below the header, the window around it
    const QWidget* header = w->findChild<QWidget*>(QStringLiteral("Header"));
    const QWidget* message = w->findChild<QWidget*>(QStringLiteral("Message"));
    ASSERT_TRUE(header && message);
    // right() is the last pixel inside, hence the + 1. A 32 picture at x 8 ends at 39, so the
    // header starts at 39 + 1 + 5 = 45; a 50 picture gives 63, and no picture gives 13.
    EXPECT_EQ(header->x(), c.list != 0 ? picture->geometry().right() + 1 + 5 : 13);
    EXPECT_EQ(header->y(), 13);
    // The message follows the header's real height with a gap of 6, so a header that wraps pushes
    // it down instead of being covered.
    EXPECT_EQ(message->y(), header->geometry().bottom() + 1 + 6);
    EXPECT_EQ(message->x(), header->x() + 8);
    // Only a lower bound: at least 12 pixels stay free below the message, and a taller window
    // passes too.
    EXPECT_GE(w->height(), message->geometry().bottom() + 1 + 12);
}

// A failed alert adds its message and a "[Click for details]" line. In these cases error type 100
// gives the yellow warning colours, and types 2, 3 and 4 the red ones. Kind 8 still opens a
// window, but with empty texts and no picture.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AlertLooks,
    ::testing::Values(
        LookCase{"PostPublished", [] { return alert(0, true); }, "Post Publishing",
                 "Entry Title: Spring trip\r\nWeb Jotara Name: Home journal\r\nStatus: Successful", 3000, 32, 79, kSuccessFrom, kSuccessTo},
        LookCase{"PostFailedWithoutMessage", [] { return alert(0, false, 2); }, "Post Publishing",
                 "Entry Title: Spring trip\r\nWeb Jotara Name: Home journal\r\nStatus: Failed\r\nMessage: Unhandled Error\r\n\r\n[Click for details]",
                 3000, 32, 25, kFailFrom, kFailTo},
        LookCase{"PostUpdateAborted", [] { return alert(1, false, 4, "Task aborted."); }, "Post Update",
                 "Entry Title: Spring trip\r\nWeb Jotara Name: Home journal\r\nStatus: Failed\r\nMessage: Task aborted.\r\n\r\n[Click for details]",
                 3000, 32, 107, kFailFrom, kFailTo},
        LookCase{"PostDeletionWarning", [] { return alert(2, false, 100, "Not found"); }, "Post Deletion",
                 "Entry Title: Spring trip\r\nWeb Jotara Name: Home journal\r\nStatus: Failed\r\nMessage: Not found\r\n\r\n[Click for details]",
                 3000, 32, 27, kWarnFrom, kWarnTo},
        LookCase{"PhotoDeleted", [] { return alert(5, true); }, "Photo Deletion",
                 "Photo Name: lake.jpg\r\nAlbum Name: Lakes\r\nStatus: Successful", 3000, 32, 24, kSuccessFrom, kSuccessTo},
        LookCase{"MicroblogDeletionFailed", [] { return alert(7, false, 3, "Status not found"); }, "Microblog Message Deletion",
                 "Account Name: ann\r\nStatus: Failed\r\nMessage: Status not found\r\n\r\n[Click for details]", 3000, 32, 44, kFailFrom, kFailTo},
        LookCase{"MicroblogUpdates",
                 [] { return alert(9, true); }, "New Updates", "Account Name: ann\r\nTotal: 4", 10000, 50, 18, kWhite, kWhite},
        LookCase{"MicroblogReplies",
                 [] {
                     auto a = alert(9, true);
                     // The list kind changes the header and picture, not the text. The basic
                     // record's 1 gives "New Updates" with picture 18, 2 gives "New Reply" with 3,
                     // and 4 gives "Your New Message" with 2.
                     a.MicroBlogGroupInfo.ListKind = 2;
                     return a;
                 },
                 "New Reply", "Account Name: ann\r\nTotal: 4", 10000, 50, 3, kWhite, kWhite},
        LookCase{"MicroblogOwnMessages",
                 [] {
                     auto a = alert(9, true);
                     a.MicroBlogGroupInfo.ListKind = 4;
                     return a;
                 },
                 "Your New Message", "Account Name: ann\r\nTotal: 4", 10000, 50, 2, kWhite, kWhite},
        LookCase{"OneMessageWithTheFallbackHeader", [] { return alert(10, true); }, "bob", "see you at eight", 10000, 50, 0, kWhite, kWhite},
        LookCase{"OneMessageWithItsHeader",
                 [] {
                     auto a = alert(10, true);
                     // A header of its own wins over FallbackHeader; left empty, as in the case
                     // before, the alert is headed "bob".
                     a.MicroBlogMessageInfo.Header = QStringLiteral("Bob Stone");
                     return a;
                 },
                 "Bob Stone", "see you at eight", 10000, 50, 0, kWhite, kWhite},
        LookCase{"NewFollowers", [] { return alert(11, true); }, "Your Follower", "Account Name: ann\r\nTotal: 2", 10000, 50, 5, kWhite, kWhite},
        LookCase{"NewFollowing", [] { return alert(12, true); }, "Your Following", "\"ann\" just started following \"bob\"!", 10000, 50, 0,
                 kWhite, kWhite},
        LookCase{"CommunityNotice",
                 [] {
                     auto a = alert(16, true);
                     // With this flag the notice's own title is not shown. The host notice further
                     // down does show it, with "Alert" added.
                     a.ServiceNotice.FromCommunity = true;
                     return a;
                 },
                 "Velmoor", "Maintenance tonight", 30000, 50, 8, kWhite, kWhite},
        LookCase{"CommunityNoticeWithItsColours",
                 [] {
                     auto a = alert(15, true);
                     a.ServiceNotice.FromCommunity = true;
                     // These colours have red in the lowest byte and blue in the highest: 0x0000FF
                     // comes out as QColor(255, 0, 0) and 0xFF0000 as QColor(0, 0, 255). Reading
                     // them as RRGGBB would swap the two ends.
                     a.ServiceNotice.ColorFrom = 0x0000FF;
                     a.ServiceNotice.ColorTo = 0xFF0000;
                     a.ServiceNotice.Width = 400;
                     return a;
                 },
                 "Velmoor", "Maintenance tonight", 30000, 50, 14, QColor(255, 0, 0), QColor(0, 0, 255), 400},
        LookCase{"HostNotice", [] { return alert(14, false); }, "Blog Host Alert", "Maintenance tonight", 15000, 50, 14,
                 QColor(255, 255, 217), QColor(255, 255, 217)},
        LookCase{"PendingComments", [] { return alert(18, true); }, "2 New Pending Comments",
                 "Web Jotara Name: Home journal\r\nAccount Name: ann", 10000, 50, 11, kWhite, kWhite},
        LookCase{"OneComment", [] { return alert(19, true); }, "Re: Spring trip",
                 "Lovely pictures\r\n\r\nAuthor: carl\r\nWeb Jotara Name: Home journal\r\nAccount Name: ann", 10000, 50, 10, kWhite, kWhite},
        LookCase{"BlogJobsScheduled",
                 [] {
                     auto a = alert(25, true);
                     a.ScheduleCount = 3;
                     return a;
                 },
                 "Blog Scheduled Task", "3 blog publishing scheduled successfully.", 10000, 50, 13, kSuccessFrom, kSuccessTo},
        LookCase{"MicroblogJobsScheduled",
                 [] {
                     auto a = alert(25, true);
                     // Schedule kind 1 changes both the header and the sentence to microblog. The
                     // wording stays the same for a count of 1.
                     a.ScheduleKind = 1;
                     a.ScheduleCount = 1;
                     return a;
                 },
                 "Microblog Scheduled Task", "1 microblog publishing scheduled successfully.", 10000, 50, 13, kSuccessFrom, kSuccessTo},
        LookCase{"KindWithoutALook", [] { return alert(8, true); }, "", "", 3000, 0, -1, kSuccessFrom, kSuccessTo}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Alerts, AnInvalidFriendTypeRaisesAndShowsNothing)
{
    auto group = alert(11, true);
    // Type 0 is refused for the group and type 1 for the single friend. The basic record's own
    // values pass, as the looks table shows for both kinds.
    group.FriendGroupInfo.FriendType = 0;
    auto one = alert(12, true);
    one.FriendInfo.FriendType = 1;
    const std::pair<TPvQjAlertInfoRec, const char*> cases[] = {
        {group, "pvqjamodMicroBlogFriendAutoSyncGroupAlert: Invalid Friend Type"},
        {one, "pvqjamodMicroBlogFriendAutoSyncIndividualAlert: Invalid Friend Type"}};
    for (const auto& [a, text] : cases) {
        try {
            // The error must come before a window joins the list; the check after the loop proves
            // that neither call left one open.
            alerts.ShowAlert(a);
            ADD_FAILURE() << "no error for " << text;
        } catch (const pv::Exception& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(text));
        }
    }
    EXPECT_TRUE(alerts.OpenAlerts().empty());
}

// ---- clicks

struct ClickCase {
    // Like the name of a look, this becomes part of the test's name and must be unique.
    const char* name;
    std::function<TPvQjAlertInfoRec()> make;
    const char* action; // what the program was asked; empty: nothing
};

class AlertClicks : public Alerts, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(AlertClicks, AClickActsAndClosesTheAlert)
{
    const ClickCase c = GetParam();
    TPvJDesktopAlertWindow* w = show(c.make());
    ASSERT_NE(w, nullptr);
    // The id is read while the window surely exists. After the click w may be deleted, so only id
    // and guard are used from there on.
    const std::int32_t id = w->AlertId();
    QPointer<TPvJDesktopAlertWindow> guard(w);
    // The click goes to the window itself and not to a label in it, at a point well within its 330
    // pixels of width.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(40, 20));
    // An empty action must mean an empty list, not a list with one empty line, so the two are
    // built differently.
    EXPECT_EQ(done, c.action[0] ? QStringList{QString::fromUtf8(c.action)} : QStringList{});
    // The alert leaves the list and can no longer be found by its id at once, although the window
    // object lives on until the event loop deletes it.
    EXPECT_TRUE(alerts.OpenAlerts().empty());
    EXPECT_EQ(alerts.FindAlertWindow(id), nullptr);
    // the window goes when the loop turns
    EXPECT_TRUE(pvtest::pumpUntil([&] { return guard.isNull(); }));
}

// A "main" line holds the message number and its two parameters. The first parameter names the
// target: account 31 or blog list 44 from the basic record, and 0 for scheduled jobs. Kind 7 has
// no details text, so its failure shows empty details.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AlertClicks,
    ::testing::Values(
        ClickCase{"PublishedPostOpensItsAddress", [] { return alert(0, true); }, "open https://blog.example.org/spring-trip"},
        ClickCase{"FailedPostShowsTheDetails", [] { return alert(0, false, 2, "Server error"); },
                  "details Entry Title: Spring trip\r\nWeb Jotara Name: Home journal\r\nStatus: Failed\r\nMessage: Server error\r\n"
                  "Details: HTTP 500 from the server"},
        ClickCase{"FailedMicroblogDeletionShowsEmptyDetails", [] { return alert(7, false, 2, "x"); }, "details "},
        ClickCase{"DeletedPhotoOpensItsAddress", [] { return alert(5, true); }, "open https://photos.example.org/lake"},
        ClickCase{"StatusWithABlankPreferredLinkOpensItsLink",
                  [] {
                      auto a = alert(6, true);
                      // A preferred link of blanks counts as none, and the click falls back to
                      // Link. A test for an empty string alone would try to open two spaces.
                      a.MicroBlogInfo.PreferredLink = QStringLiteral("  ");
                      return a;
                  },
                  "open https://micro.example.org/ann/1"},
        ClickCase{"MicroblogNewsShowTheAccountsMessages", [] { return alert(9, true); }, "main 3374 31 4"},
        ClickCase{"OneMessageOpensItsNote", [] { return alert(10, true); }, "note 12 1 3"},
        ClickCase{"NewFollowersShowTheFriends", [] { return alert(11, true); }, "main 3374 31 15"},
        ClickCase{"CommentsShowTheBlogListsComments", [] { return alert(18, true); }, "main 3419 44 2"},
        ClickCase{"ACommentOfAStoredPostShowsItInTheProgram",
                  [] {
                      auto a = alert(19, true);
                      // The flag decides where the comment is shown: with it the program gets a
                      // message for blog list 44, and without it the comment's own link is opened,
                      // as in the next case.
                      a.CommentInfo.OpenInProgram = true;
                      return a;
                  },
                  "main 3419 44 1"},
        ClickCase{"ACommentOfAnotherPostOpensItsLink", [] { return alert(19, true); }, "open https://blog.example.org/spring-trip#c1"},
        ClickCase{"ScheduledBlogJobsShowTheTaskList", [] { return alert(25, true); }, "main 3453 0 2"},
        ClickCase{"ScheduledMicroblogJobsShowTheMessages",
                  [] {
                      auto a = alert(25, true);
                      // The schedule kind that changes the text also changes the click: message
                      // 3369 with 0 and 1 instead of 3453 with 0 and 2.
                      a.ScheduleKind = 1;
                      return a;
                  },
                  "main 3369 0 1"},
        ClickCase{"ANoticeOpensItsLink", [] { return alert(14, true); }, "open https://community.example.org/notice/7"},
        ClickCase{"ANoticeRunsTheProgramsAction",
                  [] {
                      auto a = alert(15, true);
                      // The prefix is matched without regard to case, so this runs action 3 and is
                      // not opened as an address.
                      a.ServiceNotice.Link = QStringLiteral("PVLK://3");
                      return a;
                  },
                  "action 3"},
        ClickCase{"ANoticeWithoutANumberDoesNothing",
                  [] {
                      auto a = alert(15, true);
                      // What follows the prefix is not a number, so no action runs, and the link
                      // is not handed on as an address either.
                      a.ServiceNotice.Link = QStringLiteral("pvlk://signup");
                      return a;
                  },
                  ""},
        ClickCase{"ANoticeRunsTheSignUpAction",
                  [] {
                      auto a = alert(16, true);
                      a.ServiceNotice.Link = QStringLiteral("pvlk://2");
                      return a;
                  },
                  "action 2"},
        ClickCase{"ANoticeWithAnEmptyActionDoesNothing",
                  [] {
                      auto a = alert(15, true);
                      a.ServiceNotice.Link = QStringLiteral("pvlk://");
                      return a;
                  },
                  ""},
        ClickCase{"ANoticeWithAnUnknownActionDoesNothing",
                  [] {
                      auto a = alert(15, true);
                      // 5 is a number but not a known action, unlike 2 and 3 above. The click
                      // closes the alert and does nothing else.
                      a.ServiceNotice.Link = QStringLiteral("pvlk://5");
                      return a;
                  },
                  ""},
        ClickCase{"AKindWithoutLinkOpensNothing", [] { return alert(12, true); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Alerts, AClickOnAnAlertThatIsGoneOpensTheCommunityHome)
{
    TPvJDesktopAlertWindow* w = show(alert(0, true));
    ASSERT_NE(w, nullptr);
    const std::int32_t id = w->AlertId();
    EXPECT_EQ(alerts.GetAlertLink(id), QStringLiteral("https://blog.example.org/spring-trip"));
    // Closing the window directly, without the module's help, also takes the alert out of its
    // records. The id then has no link, and the home address set in the fixture is the answer.
    w->close();
    EXPECT_EQ(alerts.GetAlertLink(id), QStringLiteral("https://community.example.org/"));
    // Called with the id, since there is no window left to click.
    alerts.AlertClicked(id);
    EXPECT_EQ(done, QStringList{QStringLiteral("open https://community.example.org/")});
}

// ---- life

TEST_F(Alerts, IdsGrowAndAnAlertClosesAfterItsTime)
{
    TPvJDesktopAlertWindow* first = show(alert(0, true));
    TPvJDesktopAlertWindow* second = show(alert(13, true));
    ASSERT_TRUE(first && second);
    // Copied before the event loop runs, because both windows are deleted during the wait below.
    const std::int32_t firstId = first->AlertId(), secondId = second->AlertId();
    EXPECT_GT(firstId, 0);
    EXPECT_EQ(secondId, firstId + 1);
    EXPECT_EQ(second->MessageText(), lines("Account Name: ann\r\nStatus: Successful"));
    // A QPointer turns null when its window is deleted, so the wait can watch both without
    // touching freed objects.
    QPointer<TPvJDesktopAlertWindow> a(first), b(second);
    // kind 0 stays 3 seconds, kind 13 five; neither waits for a click
    ASSERT_TRUE(pvtest::pumpUntil([&] { return a.isNull() && b.isNull(); }));
    EXPECT_TRUE(alerts.OpenAlerts().empty());
    TPvJDesktopAlertWindow* third = show(alert(0, true));
    ASSERT_NE(third, nullptr);
    // The count goes on after the earlier alerts are gone. Since their ids are not handed out
    // again, a late click with an old id cannot reach a newer alert.
    EXPECT_GT(third->AlertId(), secondId);
}

TEST_F(Alerts, NothingShowsWhileShuttingDownAndClosingAllEndsEveryAlert)
{
    shuttingDown = true;
    // The alert is dropped quietly, without an error, and is not kept for later: the count below
    // is 4 and not 5.
    alerts.ShowAlert(alert(0, true));
    EXPECT_TRUE(alerts.OpenAlerts().empty());
    shuttingDown = false;
    std::vector<QPointer<TPvJDesktopAlertWindow>> open;
    for (std::uint8_t kind : {0, 5, 9, 25})
        open.emplace_back(show(alert(kind, true)));
    EXPECT_EQ(alerts.OpenAlerts().size(), 4u);
    alerts.CloseAllAlerts();
    EXPECT_TRUE(alerts.OpenAlerts().empty());
    for (const auto& w : open)
        EXPECT_TRUE(w.isNull() || !w->isVisible());
    // Delivers the deletions already scheduled; the loop that follows gives the rest time to
    // finish.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pvtest::pumpUntil([&] {
        for (const auto& w : open)
            if (!w.isNull())
                return false;
        return true;
    }));
    // Being closed is not a click, so no link was opened and no message sent.
    EXPECT_TRUE(done.isEmpty());
}

TEST_F(Alerts, StackedAlertsRiseFromTheCornerAndStartANewColumnAtTheTop)
{
    // The available area leaves out space reserved by the desktop, such as a task bar. The stack
    // stands on its bottom edge, while the upper limit checked below is the top of the whole
    // screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    std::vector<TPvJDesktopAlertWindow*> stacked;
    // Adds alerts until one lands in another column. The limit of 40 ends the loop if none does,
    // and the check of the last alert's x then fails.
    while (stacked.size() < 40) {
        stacked.push_back(show(alert(19, true)));
        ASSERT_NE(stacked.back(), nullptr);
        if (stacked.back()->x() != stacked.front()->x())
            break;
    }
    // The last alert already belongs to the next column, so at least three are needed to have a
    // neighbouring pair in the first.
    ASSERT_GT(stacked.size(), 2u);
    const int width = stacked.front()->width();
    EXPECT_EQ(stacked.front()->geometry().right(), area.right());
    EXPECT_EQ(stacked.front()->geometry().bottom(), area.bottom());
    // Stops before the last alert, which is not in this column. bottom() + 1 is the first row
    // below an alert and must equal the top of the one under it, so the stack has neither gaps nor
    // overlaps.
    for (std::size_t i = 1; i + 1 < stacked.size(); ++i) {
        EXPECT_EQ(stacked[i]->x(), stacked.front()->x());
        EXPECT_EQ(stacked[i]->geometry().bottom() + 1, stacked[i - 1]->y());
        EXPECT_GE(stacked[i]->y(), screen.top());
    }
    // the one that did not fit starts a column further left, at the bottom
    EXPECT_EQ(stacked.back()->x(), stacked.front()->x() - width);
    EXPECT_EQ(stacked.back()->geometry().bottom(), area.bottom());

    // outside the stack: bottom-left and the default corner
    auto left = alert(0, true);
    left.Placement = 1;
    // Placed in the corner itself although the stack's second column is in use, so this placement
    // takes no account of the stacked alerts.
    TPvJDesktopAlertWindow* l = show(left);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->x(), area.left());
    EXPECT_EQ(l->geometry().bottom(), area.bottom());
    auto other = alert(0, true);
    other.Placement = 7;
    TPvJDesktopAlertWindow* o = show(other);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->geometry().right(), area.right());
    // closing one lets the ones above it move down
    const int secondTop = stacked[1]->y();
    stacked.front()->close();
    EXPECT_EQ(stacked[1]->geometry().bottom(), area.bottom());
    EXPECT_GT(stacked[1]->y(), secondTop);
}

} // namespace alert_test
