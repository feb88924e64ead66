// The program's task hub host over the real application controller, options file, image lists and
// desktop services: only web addresses reach the browser, the shut-down flag and the options are the
// controller's, the default user picture is image 0 of the 50x50 list, and a connected hub's alerts
// show the shared images and open what they are clicked for.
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

#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>
#include <thread>

using namespace pvtest;

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

namespace task_hub_host_test {

class FormRecorder : public QWidget {
public:
    QList<std::tuple<int, qintptr, qintptr>> received;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == TPvJFormMessageEvent::EventType()) {
            const auto* m = static_cast<TPvJFormMessageEvent*>(e);
            received.append({m->Msg, m->WParam, m->LParam});
            return true;
        }
        return QWidget::event(e);
    }
};

const char* const kSchemes[] = {"http", "https", "file", "mailto", "javascript", "ftp", "data"};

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
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            boxes << r.Text;
            boxThreads << QThread::currentThreadId();
            return 1;
        });
    }
    void TearDown() override
    {
        for (const char* scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        pv::setMessageService(previous);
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
        QFile f(options);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Blog]\nIncomingBlogMaxComment=25\nBrowseAfterPublish=1\n[MicroBlog]\nIncomingMicroblogMaxMessage=x\n");
    }
    TPvAmbrel ambrel(options);
    PvAmbrel = &ambrel;
    EXPECT_EQ(host.IntOption(QStringLiteral("Blog"), QStringLiteral("IncomingBlogMaxComment"), 10), 25);
    EXPECT_EQ(host.IntOption(QStringLiteral("Blog"), QStringLiteral("BrowseAfterPublish"), 0), 1);
    EXPECT_EQ(host.IntOption(QStringLiteral("Blog"), QStringLiteral("IncomingBlogCommentAlert"), 2), 2);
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
        host.ShowErrorMessage(QStringLiteral("The photo file is locked."));
        host.OpenURL(QStringLiteral("https://photos.example.org/lake"));
    });
    worker.join();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(browser.opened.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return boxes.size() == 2 && browser.opened.size() == 1; }));
    EXPECT_EQ(boxes.back(), QStringLiteral("The photo file is locked."));
    EXPECT_EQ(boxThreads, (QList<Qt::HANDLE>{QThread::currentThreadId(), QThread::currentThreadId()}));

    FormRecorder form;
    form.show();
    host.BroadcastFormMessage(4541, 12, 34);
    ASSERT_EQ(form.received.size(), 1);
    EXPECT_EQ(form.received.front(), std::make_tuple(4541, qintptr(12), qintptr(34)));

    EXPECT_TRUE(host.DefaultUserPicture50().isEmpty()); // no image lists yet
    TdmImages images;
    dmImages = &images;
    const QByteArray picture = host.DefaultUserPicture50();
    ASSERT_FALSE(picture.isEmpty());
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
    TPvQjAlertInfoRec failed = published;
    failed.Status.Succeeded = false;
    failed.Status.ErrorInfo.BriefMessage = QStringLiteral("Server error");
    failed.Status.ErrorInfo.DetailedMessage = QStringLiteral("HTTP 500");
    TPvQjAlertInfoRec local = published;
    local.BlogInfo.Link = QStringLiteral("file:///etc/passwd");

    for (const TPvQjAlertInfoRec* a : {&published, &failed, &local}) {
        ASSERT_TRUE(hub.Window().Send(HUB_SHOW_ALERT, reinterpret_cast<qintptr>(a), 0));
        const auto open = hub.DesktopAlert().OpenAlerts();
        ASSERT_EQ(open.size(), 1u);
        EXPECT_TRUE(open.front()->HasPicture()); // image 79 or 25 of the 32x32 list
        QTest::mouseClick(open.front(), Qt::LeftButton, {}, QPoint(60, 20));
        EXPECT_TRUE(hub.DesktopAlert().OpenAlerts().empty());
    }
    EXPECT_EQ(browser.opened, QStringList{QStringLiteral("https://blog.example.org/spring-trip")});
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Entry Title: Spring trip\r\nWeb Jotara Name: \r\nStatus: Failed\r\nMessage: Server error\r\n"
                                                "Details: HTTP 500")});

    PvJDisconnectTaskHubHost(hub);
    EXPECT_EQ(dynamic_cast<TPvJTaskHubHost*>(&hub.Host()), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A status picture's frames are the image module's pair; its text is in the entry editor's font.
TEST_F(TaskHubHost, StatusPicturesTakeTheImageModulesFramesAndTheEditorFont)
{
    TPvJTaskHubMicroBlogHost microblog({});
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
    ambrel.AppOptions()->SetArticleEditorFont({QStringLiteral("DejaVu Serif"), 12, 0});
    const auto [zero, one] = frames();
    EXPECT_NE(zero, one);
    for (const QByteArray& frame : {zero, one}) {
        const QImage picture = QImage::fromData(frame);
        EXPECT_FALSE(picture.isNull());
        EXPECT_GT(picture.width(), 0);
    }
    QBuffer libraryZero;
    libraryZero.open(QIODevice::ReadWrite);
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
    EXPECT_EQ(microblog.RenderArticleToPicture(1, QString(), dir.file(QStringLiteral("none.png")), error), 2);
    EXPECT_FALSE(error.isEmpty());

    TempDatabase file;
    addUnfiledCollection(file.path());
    const pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
    TdmArticleManagerUtils::SetWindowOpener([](const pv::IntfPtr<IPvQjArticleTaskUI>&, const QString&, int) {});
    auto utils = std::make_unique<TdmArticleManagerUtils>();
    utils->SetAuthenticateToken(token);
    TPvQjArticleManager* manager = TPvQjArticleManager::GetInstance(1);
    manager->SetAuthenticateToken(token);
    std::int32_t id = 0;
    {
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        manager->NewDefaultArticle(0, task);
        task->LoadContentIntoEditor(true);
        task->InsertText(QStringLiteral("A day at the sea"), false);
        ASSERT_TRUE(task->Save());
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        id = p->GetArticleId();
    }
    const QString picture = dir.file(QStringLiteral("entry.png"));
    error.clear();
    EXPECT_EQ(microblog.RenderArticleToPicture(id, QStringLiteral("A day"), picture, error), 0) << error.toStdString();
    const QImage drawn(picture);
    ASSERT_FALSE(drawn.isNull());
    EXPECT_EQ(drawn.width(), 440);
    bool dark = false; // the entry's text is drawn
    for (int y = 0; y < drawn.height() && !dark; ++y)
        for (int x = 0; x < drawn.width() && !dark; ++x)
            dark = qGray(drawn.pixel(x, y)) < 100;
    EXPECT_TRUE(dark);

    error.clear();
    EXPECT_EQ(microblog.RenderArticleToPicture(id + 1000, QString(), dir.file(QStringLiteral("missing.png")), error), 2);
    EXPECT_TRUE(error.contains(QString::number(id + 1000))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("missing.png"))));
    utils.reset();
    TdmArticleManagerUtils::SetWindowOpener({});
}

} // namespace task_hub_host_test

#include "TaskHubHostTest.moc"
