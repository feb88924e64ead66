// The program's task hub host over the real application controller, options file, image lists and
// desktop services: only web addresses reach the browser, the shut-down flag and the options are the
// controller's, the default user picture is image 0 of the 50x50 list, and a connected hub's alerts
// show the shared images and open what they are clicked for: a failed job's "Error Details".
#include "app/PvJTaskHubHost.h"
#include "app/PvJTaskHubMicroBlogHost.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/db/DbTestSupport.h"
#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleManager.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/PvJFormMessages.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"
#include "task_hub/frmPvJWizardAlertDetails.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <thread>

using namespace pvtest;

// Stands in for the browser. QDesktopServices calls the handler's slot by its name, which needs
// Q_OBJECT and with it the moc file included at the end.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

namespace task_hub_host_test {

// A top-level window that keeps the form messages it gets as tuples of message, WParam and LParam,
// in order of arrival.
class FormRecorder : public QWidget {
public:
    QList<std::tuple<int, qintptr, qintptr>> received;

protected:
    bool event(QEvent* e) override
    {
        // The type check is what makes the cast below valid. A recorded message counts as handled;
        // other events go on to QWidget, so the window still shows and paints normally.
        if (e->type() == TPvJFormMessageEvent::EventType()) {
            const auto* m = static_cast<TPvJFormMessageEvent*>(e);
            received.append({m->Msg, m->WParam, m->LParam});
            return true;
        }
        return QWidget::event(e);
    }
};

// Refused schemes have a handler too: if the host let one through, it would be recorded and fail
// the test instead of starting a desktop program.
const char* const kSchemes[] = {"http", "https", "file", "mailto", "javascript", "ftp", "data"};

// Answers every "Error Details" window once it runs modally, keeping what it showed.
class DetailsCloser {
public:
    struct Shown {
        QString Caption, Title, Description, Text;
        bool Modal = false;
    };
    QList<Shown> shown;

    DetailsCloser()
    {
        timer.setInterval(5);
        // The window runs its own event loop while the opener is blocked, so a timer has to find
        // and close it. A window that is modal but not yet visible is left for a later tick.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* details = dynamic_cast<TfrmPvJWizardAlertDetails*>(QApplication::activeModalWidget());
            if (!details || !details->isVisible())
                return;
            // The texts are copied out before the click, because the window may be gone once it
            // has closed.
            shown.append({details->windowTitle(), details->lblPageMainTitle->text(), details->lblPageDescription->text(),
                          details->mmoDetails->toPlainText(), details->isModal()});
            details->btnClose->click();
        });
        timer.start();
    }

private:
    QTimer timer;
};

// Each test gets its own host, with the browser and the message box replaced by recorders. The
// application controller and the image module start out null, so a test can check the host without
// them first and then set the globals to its own locals.
class TaskHubHost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useOwnHomeFolders();
        loadEditorLibraries(); // the application controller and the image lists bind theirs
    }
    void SetUp() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
        // Keeps the thread beside the text, so a test can tell where a box was shown and not
        // merely that it was. The answer 1 closes the box at once.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            boxes << r.Text;
            boxThreads << QThread::currentThreadId();
            return 1;
        });
    }
    void TearDown() override
    {
        // The handlers refer to the browser member, so they are removed before the fixture is
        // destroyed.
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        pv::setMessageService(previous);
        // Tests point these globals at locals that are gone once the test body returns; the next
        // test must start from null.
        PvAmbrel = nullptr;
        dmImages = nullptr;
    }

    UrlRecorder browser;
    QStringList boxes;
    QList<Qt::HANDLE> boxThreads;
    pv::MessageService previous;
    TPvJTaskHubHost host;
};

TEST_F(TaskHubHost, OnlyWebAddressesReachTheBrowser)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://blog.example.org/post/1", true},
        {"https://blog.example.org/post/1?x=1#c2", true},
        {"  HTTPS://Blog.Example.org/  ", true},
        {"file:///etc/passwd", false},
        {"mailto:someone@example.org", false},
        {"javascript:alert(1)", false},
        {"ftp://files.example.org/a", false},
        {"data:text/html,<b>x</b>", false},
        {"http://", false},
        {"https:///nohost", false},
        {"/home/user/.ssh/id_rsa", false},
        {"", false},
    };
    for (const auto& [url, opens] : cases) {
        browser.opened.clear();
        host.OpenURL(QString::fromUtf8(url));
        EXPECT_EQ(browser.opened.size(), opens ? 1 : 0) << url;
        // The check is asked directly as well, so its answer and what OpenURL does cannot drift
        // apart.
        EXPECT_EQ(TPvJTaskHubHost::IsWebAddress(QString::fromUtf8(url)), opens) << url;
    }
}

TEST_F(TaskHubHost, ShutDownFlagAndOptionsAreTheApplicationControllers)
{
    // without the controller: not shutting down, the defaults
    EXPECT_FALSE(host.IsShuttingDown());
    EXPECT_EQ(host.IntOption(QStringLiteral("Blog"), QStringLiteral("IncomingBlogMaxComment"), 10), 10);

    TempFolder home;
    const QString options = home.file(QStringLiteral("AppOption.ini"));
    {
        // The file object lives in its own block: its end closes the file and flushes the text
        // before the controller is given the path.
        QFile f(options);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Blog]\nIncomingBlogMaxComment=25\nBrowseAfterPublish=1\n[MicroBlog]\nIncomingMicroblogMaxMessage=x\n");
    }
    TPvAmbrel ambrel(options);
    PvAmbrel = &ambrel;
    EXPECT_EQ(host.IntOption(QStringLiteral("Blog"), QStringLiteral("IncomingBlogMaxComment"), 10), 25);
    EXPECT_EQ(host.IntOption(QStringLiteral("Blog"), QStringLiteral("BrowseAfterPublish"), 0), 1);
    // This key is not in the file, so the caller's default 2 comes back.
    EXPECT_EQ(host.IntOption(QStringLiteral("Blog"), QStringLiteral("IncomingBlogCommentAlert"), 2), 2);
    // The stored value is "x", which is no number, so the default 7 is used instead of 0.
    EXPECT_EQ(host.IntOption(QStringLiteral("MicroBlog"), QStringLiteral("IncomingMicroblogMaxMessage"), 7), 7);
    EXPECT_FALSE(host.IsShuttingDown());
    ambrel.ShuttingDown = true;
    EXPECT_TRUE(host.IsShuttingDown());
}

TEST_F(TaskHubHost, ErrorBoxBroadcastAndTheDefaultUserPicture)
{
    host.ShowErrorMessage(QStringLiteral("The blog list is gone."));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("The blog list is gone.")});
    // a worker's box and address wait for the main thread
    std::thread worker([this] {
        // Neither call may wait for the main thread to act: that thread is about to block in join
        // and handles no events until the worker ends, so a waiting call would deadlock here.
        host.ShowErrorMessage(QStringLiteral("The photo file is locked."));
        host.OpenURL(QStringLiteral("https://photos.example.org/lake"));
    });
    worker.join();
    // Still the one box from the direct call above, since the main thread has not run its event
    // loop since then.
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(browser.opened.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return boxes.size() == 2 && browser.opened.size() == 1; }));
    EXPECT_EQ(boxes.back(), QStringLiteral("The photo file is locked."));
    // Both the direct box and the worker's box ran on the main thread.
    EXPECT_EQ(boxThreads, (QList<Qt::HANDLE>{QThread::currentThreadId(), QThread::currentThreadId()}));

    FormRecorder form;
    form.show();
    // The message is checked right after the call with no events pumped between, so the broadcast
    // has to deliver before it returns.
    host.BroadcastFormMessage(4541, 12, 34);
    ASSERT_EQ(form.received.size(), 1);
    EXPECT_EQ(form.received.front(), std::make_tuple(4541, qintptr(12), qintptr(34)));

    EXPECT_TRUE(host.DefaultUserPicture50().isEmpty()); // no image lists yet
    TdmImages images;
    dmImages = &images;
    const QByteArray picture = host.DefaultUserPicture50();
    ASSERT_FALSE(picture.isEmpty());
    // The bytes must be a complete encoded image that Qt can recognise by itself, since no format
    // is named here.
    const QImage image = QImage::fromData(picture);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(50, 50));
}

TEST_F(TaskHubHost, AConnectedHubsAlertsShowTheSharedImagesAndOpenWhatTheyAreClickedFor)
{
    loadTaskHubLibraries();
    TdmImages images;
    dmImages = &images;
    TdmQeTaskManager hub;
    hub.SetCommunityServiceAddress(QStringLiteral("https://community.example.org/"));
    PvJConnectTaskHubHost(hub);
    EXPECT_NE(dynamic_cast<TPvJTaskHubHost*>(&hub.Host()), nullptr);

    TPvQjAlertInfoRec published;
    published.Kind = 0;
    published.Status.Succeeded = true;
    published.BlogInfo.EntryTitle = QStringLiteral("Spring trip");
    published.BlogInfo.Link = QStringLiteral("https://blog.example.org/spring-trip");
    // The three alerts are copies that differ in one respect each: this one failed, and the local
    // one succeeded but links to a file. Their different outcomes therefore come from the status
    // and the link alone.
    TPvQjAlertInfoRec failed = published;
    failed.Status.Succeeded = false;
    failed.Status.ErrorInfo.BriefMessage = QStringLiteral("Server error");
    failed.Status.ErrorInfo.DetailedMessage = QStringLiteral("HTTP 500");
    TPvQjAlertInfoRec local = published;
    local.BlogInfo.Link = QStringLiteral("file:///etc/passwd");

    DetailsCloser closer;
    for (const TPvQjAlertInfoRec* a : {&published, &failed, &local}) {
        // The record's address travels as an integer, so the record must outlive the call. Send
        // has done its work on return: the alert is already open on the next line.
        ASSERT_TRUE(hub.Window().Send(HUB_SHOW_ALERT, reinterpret_cast<qintptr>(a), 0));
        const auto open = hub.DesktopAlert().OpenAlerts();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_TRUE(open.front()->HasPicture()); // image 79 or 25 of the 32x32 list
        const qsizetype shownBefore = closer.shown.size();
        QTest::mouseClick(open.front(), Qt::LeftButton, {}, QPoint(60, 20));
        EXPECT_TRUE(hub.DesktopAlert().OpenAlerts().empty());
        // the details open after the click has closed its alert
        EXPECT_EQ(closer.shown.size(), shownBefore);
        // Just the failed alert leads to a window, and it needs the event loop to open. For the
        // other two nothing is awaited; the totals after the loop show that they opened none.
        if (a == &failed)
            ASSERT_TRUE(pumpUntil([&] { return closer.shown.size() == 1; }));
    }
    // One address for three clicks: the failed alert carries the same web link but opens its
    // details, and the file link is refused.
    EXPECT_EQ(browser.opened, QStringList{QStringLiteral("https://blog.example.org/spring-trip")});
    EXPECT_TRUE(boxes.isEmpty()); // the details window, not the error box
    ASSERT_EQ(closer.shown.size(), 1);
    EXPECT_EQ(closer.shown.front().Caption, QStringLiteral("Error Details"));
    EXPECT_TRUE(closer.shown.front().Modal);
    EXPECT_EQ(closer.shown.front().Title, QStringLiteral("Post Publishing"));
    EXPECT_EQ(closer.shown.front().Description, QStringLiteral("Below is the detailed information for the error encountered"));
    // No blog name was set in the record, so its line stays in the text with nothing after the
    // colon.
    EXPECT_EQ(closer.shown.front().Text, QStringLiteral("Entry Title: Spring trip\nWeb Jotara Name: \nStatus: Failed\nMessage: Server error\n"
                                                        "Details: HTTP 500"));

    PvJDisconnectTaskHubHost(hub);
    // After disconnecting, the hub answers with some other host, so it no longer depends on this
    // one.
    EXPECT_EQ(dynamic_cast<TPvJTaskHubHost*>(&hub.Host()), nullptr);
    // Deferred deletions normally wait for an event loop that this test does not run, so they are
    // carried out here by naming their event type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A failed job's alert of every kind opens "Error Details" with that kind's page; "&Close" answers 0.
// A click whose details have not opened yet when the program starts shutting down, or the hub is
// disconnected, opens nothing.
TEST_F(TaskHubHost, FailedAlertsOpenTheirErrorDetailsUnlessTheProgramGoes)
{
    loadTaskHubLibraries();
    TdmImages images;
    dmImages = &images;
    TempFolder home;
    TPvAmbrel ambrel(home.file(QStringLiteral("AppOption.ini")));
    PvAmbrel = &ambrel;
    TdmQeTaskManager hub;
    PvJConnectTaskHubHost(hub);

    // Fills the blog, photo and microblog parts whatever the kind is, so the text shows which part
    // the page picked. Kind 5, for example, must show "Lake" and "Summer" and nothing of "Spring
    // trip".
    const auto failedAlert = [](std::uint8_t kind, const char* detailed) {
        TPvQjAlertInfoRec a;
        a.Kind = kind;
        a.Status.Succeeded = false;
        a.Status.ErrorInfo.BriefMessage = QStringLiteral("Server error");
        a.Status.ErrorInfo.DetailedMessage = QString::fromUtf8(detailed);
        a.BlogInfo.EntryTitle = QStringLiteral("Spring trip");
        a.BlogInfo.BlogName = QStringLiteral("Home journal");
        a.PhotoInfo.PhotoName = QStringLiteral("Lake");
        a.PhotoInfo.AlbumName = QStringLiteral("Summer");
        a.MicroBlogInfo.AccountName = QStringLiteral("ann");
        a.MicroBlogInfo.Link = QStringLiteral("https://micro.example.org/ann/1");
        return a;
    };
    // Clicks the alert and checks that it closed, but handles no posted events afterwards. The
    // details are therefore still pending on return, and the caller decides what happens before
    // they open.
    const auto click = [&hub](const TPvQjAlertInfoRec& a) {
        hub.DesktopAlert().ShowAlert(a);
        const auto open = hub.DesktopAlert().OpenAlerts();
        ASSERT_EQ(open.size(), 1u);
        QTest::mouseClick(open.front(), Qt::LeftButton, {}, QPoint(60, 20));
        EXPECT_TRUE(hub.DesktopAlert().OpenAlerts().empty());
    };
    // An empty detailed message is shown as "Unhandled Error", as in the case of kind 5. Kinds 7
    // and 13 still open the window, with an empty title and text.
    const struct {
        std::uint8_t kind;
        const char* detailed;
        const char* title;
        const char* text;
    } cases[] = {
        {1, "HTTP 500", "Post Update", "Entry Title: Spring trip\nWeb Jotara Name: Home journal\nStatus: Failed\nMessage: Server error\nDetails: HTTP 500"},
        {5, "", "Photo Deletion", "Photo Name: Lake\nAlbum Name: Summer\nStatus: Failed\nMessage: Server error\nDetails: Unhandled Error"},
        {6, "Rate limit", "Microblog Message Update", "Account Name: ann\nStatus: Failed\nMessage: Server error\nDetails: Rate limit"},
        {7, "Gone", "", ""}, // no page of its own
        {13, "Gone", "", ""},
    };
    DetailsCloser closer;
    for (const auto& c : cases) {
        closer.shown.clear();
        click(failedAlert(c.kind, c.detailed));
        // The closer records the window before clicking its button, so a filled list means the
        // page's texts are there to compare.
        ASSERT_TRUE(pumpUntil([&] { return !closer.shown.isEmpty(); })) << int(c.kind);
        EXPECT_EQ(closer.shown.front().Caption, QStringLiteral("Error Details"));
        EXPECT_EQ(closer.shown.front().Title, QString::fromUtf8(c.title)) << int(c.kind);
        EXPECT_EQ(closer.shown.front().Text, QString::fromUtf8(c.text)) << int(c.kind);
    }
    EXPECT_TRUE(browser.opened.isEmpty()); // a failed microblog alert opens its details, not its link
    EXPECT_TRUE(boxes.isEmpty());

    // The hub's own call answers what the window ended with.
    closer.shown.clear();
    // Called directly, the window opens within the call, which returns after the closer's timer
    // has clicked "&Close". That is why the count can be checked without pumping.
    EXPECT_EQ(hub.ShowTaskErrorDetails(failedAlert(0, "HTTP 500")), 0);
    EXPECT_EQ(closer.shown.size(), 1);

    // Clicked, then the program starts shutting down before the details open: nothing opens.
    closer.shown.clear();
    click(failedAlert(0, "HTTP 500"));
    // The flag is raised between the click and the posted events, so the pending request is
    // handled during shutdown. It is lowered again so that the next click is stopped by the
    // disconnect alone.
    ambrel.ShuttingDown = true;
    QCoreApplication::sendPostedEvents();
    ambrel.ShuttingDown = false;
    // Clicked, then the hub is disconnected: nothing opens either.
    click(failedAlert(0, "HTTP 500"));
    // The request from the click is still queued here; handling the posted events afterwards must
    // not reach the disconnected host's window.
    PvJDisconnectTaskHubHost(hub);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(closer.shown.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A status picture's frames are the image module's pair; its text is in the entry editor's font.
TEST_F(TaskHubHost, StatusPicturesTakeTheImageModulesFramesAndTheEditorFont)
{
    TPvJTaskHubMicroBlogHost microblog({});
    // Gives the host two fresh in-memory streams and returns what it wrote to them; an untouched
    // stream comes back as an empty array.
    const auto frames = [&microblog] {
        QBuffer zero, one;
        zero.open(QIODevice::ReadWrite);
        one.open(QIODevice::ReadWrite);
        microblog.LoadImageResStreamPair(&zero, &one);
        return std::pair{zero.data(), one.data()};
    };
    // before the image module and the controller: no frames, the default font
    EXPECT_EQ(frames(), (std::pair{QByteArray(), QByteArray()}));
    EXPECT_EQ(microblog.GetArticleEditorFontName(), TPvQjFileDataUtilsAppOptions::DefaultArticleEditorFontName());

    TdmImages images;
    dmImages = &images;
    TempFolder home;
    TPvAmbrel ambrel(home.file(QStringLiteral("AppOption.ini")));
    PvAmbrel = &ambrel;
    // Set on the live controller after the host was created, so the host has to look the font up
    // when asked and not keep the earlier default.
    ambrel.AppOptions()->SetArticleEditorFont({QStringLiteral("DejaVu Serif"), 12, 0});
    const auto [zero, one] = frames();
    // Two different frames are needed; the same picture written to both streams would pass the
    // size checks below.
    EXPECT_NE(zero, one);
    for (const QByteArray& frame : {zero, one}) {
        const QImage picture = QImage::fromData(frame);
        EXPECT_FALSE(picture.isNull());
        EXPECT_GT(picture.width(), 0);
    }
    QBuffer libraryZero;
    libraryZero.open(QIODevice::ReadWrite);
    // Fetches the first frame straight from the image module; the host must have passed on the
    // very same bytes.
    images.ImageRes()->GetBrandImagePair(0, &libraryZero);
    EXPECT_EQ(zero, libraryZero.data());
    EXPECT_EQ(microblog.GetArticleEditorFontName(), QStringLiteral("DejaVu Serif"));
}

// A status picture of an entry is drawn by the program's article manager from the stored entry; an
// entry that does not exist, or no article manager, is refused with its reason.
TEST_F(TaskHubHost, StatusPicturesDrawTheStoredEntry)
{
    TPvJTaskHubMicroBlogHost microblog({});
    TempFolder dir;
    QString error;
    // No article manager has been set up yet, so the call answers 2 and puts the reason in the
    // error text.
    EXPECT_EQ(microblog.RenderArticleToPicture(1, QString(), dir.file(QStringLiteral("none.png")), error), 2);
    EXPECT_FALSE(error.isEmpty());

    TempDatabase file;
    addUnfiledCollection(file.path());
    const pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
    // An opener that does nothing keeps the new entry's task from bringing up an editor window.
    TdmArticleManagerUtils::SetWindowOpener([](const pv::IntfPtr<IPvQjArticleTaskUI>&, const QString&, int) {});
    auto utils = std::make_unique<TdmArticleManagerUtils>();
    // The data module and the article manager both get the token of the sign-in above; the entry
    // is saved to and read from that database.
    utils->SetAuthenticateToken(token);
    TPvQjArticleManager* manager = TPvQjArticleManager::GetInstance(1);
    manager->SetAuthenticateToken(token);
    std::int32_t id = 0;
    {
        // The task lives in this block and is released at its end, so the picture has to be drawn
        // from the saved entry and not from an open editor.
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        manager->NewDefaultArticle(0, task);
        task->LoadContentIntoEditor(true);
        task->InsertText(QStringLiteral("A day at the sea"), false);
        ASSERT_TRUE(task->Save());
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        // Read after the save, because the stored entry's id is what the drawing below asks for.
        id = p->GetArticleId();
    }
    const QString picture = dir.file(QStringLiteral("entry.png"));
    error.clear();
    EXPECT_EQ(microblog.RenderArticleToPicture(id, QStringLiteral("A day"), picture, error), 0) << error.toStdString();
    const QImage drawn(picture);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.width(), 440);
    // Looks for one pixel darker than grey 100 of 255. Both loops test the flag, so the scan ends
    // at the first hit; a picture with a light background and no text would leave it false.
    bool dark = false; // the entry's text is drawn
    for (int y = 0; y < drawn.height() && !dark; ++y)
        for (int x = 0; x < drawn.width() && !dark; ++x)
            dark = qGray(drawn.pixel(x, y)) < 100;
    EXPECT_TRUE(dark);

    error.clear();
    // The database holds the one entry made here, so an id 1000 higher matches nothing. The
    // refusal has to name that id and leave no picture file behind.
    EXPECT_EQ(microblog.RenderArticleToPicture(id + 1000, QString(), dir.file(QStringLiteral("missing.png")), error), 2);
    EXPECT_TRUE(error.contains(QString::number(id + 1000))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing.png"))));
    // The module goes first, while the opener that does nothing is still set; the opener is then
    // cleared for later tests.
    utils.reset();
    TdmArticleManagerUtils::SetWindowOpener({});
}

} // namespace task_hub_host_test

#include "TaskHubHostTest.moc"
