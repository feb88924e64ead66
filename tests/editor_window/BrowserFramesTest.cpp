// The sign-in browser frame and the web-search frames against a loopback server, with the HTML editor
// library loaded as the program loads it.
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/ui/UiTestSupport.h"
#include "editor_window/PvJBrowserStatusStrip.h"
#include "editor_window/PvJDialogWindows.h"
#include "editor_window/PvJWebSearch.h"
#include "editor_window/framHTMLBrowser.h"
#include "editor_window/framSearchBrowser.h"
#include "editor_window/framWebSearchTextBox.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include "common/ProgramPath.h"

namespace {

// Chromium refuses to start as root with its sandbox on; only the tests turn it off.
const bool kSandboxOff = [] {
    // The initializer of this constant runs before main(), and so before the application object is
    // built. Qt needs the context-sharing attribute set by then, and the browser process reads the
    // variable when it starts.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// An upper limit only: qWaitFor() returns as soon as its condition holds, so a slow machine gets
// time and a fast one loses none.
constexpr int kWaitMs = 60000;

// One call of a dialog window handler. The default comparison checks the mode and the pointer
// itself, so a test can show that the very window announced earlier is the one withdrawn.
struct Entry {
    int mode;
    QWidget* handle;
    bool operator==(const Entry&) const = default;
};

// Each test gets its own server process and records which windows the frames announce and
// withdraw. The library folder must be set before the HTML editor library is loaded, and the
// handlers must be in place before a frame creates its browser, or the first entry is missed.
class BrowserFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started()) << server.errorText().toStdString();
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvLkHTMLEditor"));
        PvJSetDialogWindowHandlers(
            [this](const TPvQjHandleInfoRec& e) {
                added.append({e.Mode, e.Handle});
                // The returned number is the index of the new entry, so the first window gets 0.
                return int(added.size()) - 1;
            },
            [this](const TPvQjHandleInfoRec& e) { removed.append({e.Mode, e.Handle}); });
    }
    void TearDown() override
    {
        // The handlers capture this fixture and must not outlive it. Frames local to a test body
        // are gone by now, so their withdrawals have already been recorded.
        PvJSetDialogWindowHandlers({}, {});
        PvJSetWebSearchHostSource({});
    }
    QString url(const char* path) const { return server.baseUrl() + QString::fromLatin1(path); }
    // The paths the server was asked for since the last call, without the page icons.
    QStringList requests()
    {
        // Reading empties the server's output, which is why a second call reports only newer
        // requests. A line such as "GET /page/SignIn" loses its first 4 characters and leaves the
        // path.
        QStringList paths;
        for (const QByteArray& line : server.readAllStdout().split('\n'))
            if (line.startsWith("GET ") && !line.startsWith("GET /favicon"))
                paths << QString::fromUtf8(line.mid(4).trimmed());
        return paths;
    }

    uitest::ThemeSandbox themes;
    pvtest::PythonPeer server{pvtest::programPath(PV_TEST_SOURCE_DIR "/browser_frames_server.py")};
    QList<Entry> added, removed;
};

} // namespace

TEST_F(BrowserFrames, SignInBrowserReportsTheAddressReachedAndItsWindow)
{
    auto frame = std::make_unique<TframHTMLBrowser>();
    frame->resize(640, 480);
    frame->show();
    EXPECT_EQ(frame->pnlStatus->Text(), QStringLiteral("Initializing..."));
    QList<QPair<bool, QString>> done;
    frame->OnComplete = [&](bool ok, const QString& text) { done.append({ok, text}); };

    frame->InitializeBrowser();
    ASSERT_NE(frame->BrowserWindow(), nullptr);
    // The sign-in browser announces its window with mode 4, the search browser further down with
    // mode 0.
    EXPECT_EQ(added, QList<Entry>{(Entry{4, frame->BrowserWindow()})});
    frame->SetTargetId(12);
    frame->SetTargetKind(1);

    frame->Navigate(url("/page/SignIn"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty(); }, kWaitMs));
    EXPECT_EQ(done.last(), qMakePair(true, url("/page/SignIn")));

    // Only web pages are shown.
    frame->Navigate(QStringLiteral("file:///etc/hostname"));
    // Waiting for the second entry accepts the refusal whether it is reported at once or later
    // from the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.size() == 2; }, kWaitMs));
    EXPECT_FALSE(done.last().first);

    // The pointer is kept because the frame is about to be destroyed; afterwards it is only
    // compared, never followed.
    QWidget* view = frame->BrowserWindow();
    frame.reset();
    EXPECT_EQ(removed, QList<Entry>{(Entry{4, view})});
}

TEST_F(BrowserFrames, StatusStripsFollowTheStatusText)
{
    TframHTMLBrowser signIn;
    signIn.resize(401, 300);
    signIn.show();
    struct Case {
        const char* text;
        bool shown;
    };
    // The hiding texts follow a shown one, so each change is visible. Blank text and "Done" hide
    // the strip, and any other text in this list shows it.
    for (const Case c : {Case{"Loading page", true}, Case{"Done", false}, Case{"Waiting", true}, Case{"  ", false},
                         Case{"", false}}) {
        signIn.BrowserStatusText(QString::fromLatin1(c.text));
        EXPECT_EQ(signIn.pnlStatus->isVisible(), c.shown) << c.text;
        if (c.shown) {
            EXPECT_EQ(signIn.pnlStatus->Text(), QString::fromLatin1(c.text));
            EXPECT_EQ(signIn.pnlStatus->geometry().left(), 0);
            EXPECT_EQ(signIn.pnlStatus->geometry().bottom(), signIn.height() - 1);
            // 401 / 2 is 200.5, so an odd width tells rounding up from cutting off, which would
            // give 200.
            EXPECT_EQ(signIn.pnlStatus->width(), 201) << "half the frame's width, rounded";
        }
    }

    // The search frame keeps "Done" on screen while its page still loads.
    PvJSetWebSearchHostSource([this] { return server.baseUrl(); });
    TframSearchBrowser search;
    search.resize(600, 400);
    search.show();
    search.InitializeBrowser(0);
    search.Search(QStringLiteral("word"), 0);
    // The load needs the event loop, which has not run since Search(), so the frame is certain to
    // be still loading when "Done" arrives.
    ASSERT_TRUE(search.Loading());
    search.BrowserStatusText(QStringLiteral("Done"));
    EXPECT_TRUE(search.pnlStatus->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.Loading(); }, kWaitMs));
    EXPECT_FALSE(search.pnlStatus->isVisible());
    search.BrowserStatusText(QStringLiteral("Done"));
    EXPECT_FALSE(search.pnlStatus->isVisible());
    search.BrowserStatusText(QStringLiteral("http://127.0.0.1/x"));
    EXPECT_TRUE(search.pnlStatus->isVisible());
    search.BrowserStatusText(QString());
    EXPECT_FALSE(search.pnlStatus->isVisible());
}

TEST_F(BrowserFrames, SearchFrameAsksTheConfiguredHostWithTheKeywordEncoded)
{
    // The host ends with a slash while the expected address has just one before the page name, so
    // the two must not be joined blindly.
    PvJSetWebSearchHostSource([this] { return server.baseUrl() + QStringLiteral("/"); });
    auto frame = std::make_unique<TframSearchBrowser>();
    frame->resize(800, 500);
    frame->show();
    frame->InitializeBrowser(3);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added.first().mode, 0);
    // The result is dropped on purpose: it empties the request record, so that the later
    // comparison sees only what the search asks for.
    requests();

    frame->Search(QStringLiteral("a&b c#d"), 1);
    // Left as they are, the & would begin a new key and the # would cut off the rest as a
    // fragment. Encoded as %26 and %23 they stay part of q. Engine 1 is sent as s=w, engine 0 as
    // s=g.
    const QString expected = QStringLiteral("/pv_search.php?q=a%26b%20c%23d&s=w&l=en");
    EXPECT_EQ(frame->cxteAddress->text(), server.baseUrl() + expected);
    EXPECT_EQ(frame->framWebSearchTextBox->Text(), QStringLiteral("a&b c#d"));
    EXPECT_EQ(frame->framWebSearchTextBox->SearchEngine(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->Loading(); }, kWaitMs));
    EXPECT_EQ(requests(), QStringList{expected}) << "the keyword adds no keys of its own";

    // Its own box searches only with a listener and a keyword that is not blank.
    QList<std::tuple<int, QString, bool, int>> searches;
    frame->framWebSearchTextBox->SetText(QStringLiteral("ignored"));
    // No listener is set yet, so Return must not search; the unchanged keyword checked below
    // covers this press as well as the blank one.
    QTest::keyClick(frame->framWebSearchTextBox->cxteText, Qt::Key_Return);
    frame->OnSearch = [&](int page, const QString& text, bool newPage, const TPvJSearchEngineInfoRec& engine) {
        searches.append({page, text, newPage, engine.Engine});
    };
    frame->framWebSearchTextBox->SetText(QStringLiteral("   "));
    QTest::keyClick(frame->framWebSearchTextBox->cxteText, Qt::Key_Return);
    EXPECT_TRUE(searches.isEmpty());
    EXPECT_EQ(frame->Keyword(), QStringLiteral("a&b c#d"));
    frame->framWebSearchTextBox->SetSearchEngine(0);
    frame->framWebSearchTextBox->SetText(QStringLiteral("next"));
    QTest::mouseClick(frame->framWebSearchTextBox->btnSearch, Qt::LeftButton);
    ASSERT_EQ(searches.size(), 1);
    // The page number 3 is the one given to InitializeBrowser(), and the frame also runs the
    // search itself, as the request checked next shows.
    EXPECT_EQ(searches.first(), std::make_tuple(3, QStringLiteral("next"), false, 0));
    EXPECT_EQ(frame->Keyword(), QStringLiteral("next"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->Loading(); }, kWaitMs));
    EXPECT_EQ(requests(), QStringList{QStringLiteral("/pv_search.php?q=next&s=g&l=en")});

    int closed = -1;
    frame->OnClose = [&](int page) { closed = page; };
    QTest::mouseClick(frame->btnClose, Qt::LeftButton);
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(frame->btnClose->toolTip(), QStringLiteral("Close Current Search"));

    QWidget* view = added.first().handle;
    frame.reset();
    EXPECT_EQ(removed, QList<Entry>{(Entry{0, view})});
}

TEST_F(BrowserFrames, SearchWithoutAWebHostSaysSoAndLoadsNothing)
{
    QString host;
    // The source captures host by reference and is asked anew by each search, so changing the
    // variable is enough to try the next value on the same frame.
    PvJSetWebSearchHostSource([&] { return host; });
    TframSearchBrowser frame;
    frame.resize(600, 400);
    frame.show();
    frame.InitializeBrowser(0);
    requests();
    for (const char* h : {"", "   ", "ftp://127.0.0.1", "file:///tmp", "127.0.0.1"}) {
        host = QString::fromLatin1(h);
        frame.Search(QStringLiteral("word"), 0);
        EXPECT_FALSE(frame.Loading()) << h;
        EXPECT_TRUE(frame.cxteAddress->text().isEmpty()) << h;
        EXPECT_TRUE(frame.pnlStatus->isVisible()) << h;
        EXPECT_EQ(frame.pnlStatus->Text(), QStringLiteral("Web search is not configured.")) << h;
    }
    // A load started by mistake would reach the server only after some event processing, so the
    // test allows it that time before it checks that nothing was requested.
    QTest::qWait(100);
    EXPECT_TRUE(requests().isEmpty());
}

TEST(WebSearch, AddressOfTheSearchPage)
{
    struct Case {
        const char* host;
        const char* keyword;
        int engine;
        const char* address;
    };
    // Blanks around the host and a slash at its end are dropped, while a path such as /base is
    // kept. A host without http or https, or one with a query of its own, gives an empty address.
    // The keyword "a&s=x" must not be able to choose the engine, and é is encoded as its two UTF-8
    // bytes, %C3%A9.
    const Case cases[] = {
        {"https://search.example.org", "moon", 0, "https://search.example.org/pv_search.php?q=moon&s=g&l=en"},
        {" http://127.0.0.1:8080/ ", "two words", 1, "http://127.0.0.1:8080/pv_search.php?q=two%20words&s=w&l=en"},
        {"https://h.example/base", "a&s=x", 0, "https://h.example/base/pv_search.php?q=a%26s%3Dx&s=g&l=en"},
        {"https://h.example", "\u00e9t\u00e9", 1, "https://h.example/pv_search.php?q=%C3%A9t%C3%A9&s=w&l=en"},
        {"", "moon", 0, ""},
        {"ftp://h.example", "moon", 0, ""},
        {"javascript:alert(1)", "moon", 0, ""},
        {"https://h.example/?x=1", "moon", 0, ""},
        {"h.example", "moon", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PvJBuildWebSearchAddress(QString::fromUtf8(c.host), QString::fromUtf8(c.keyword), c.engine),
                  QString::fromLatin1(c.address))
            << c.host << " " << c.keyword;
    EXPECT_EQ(PvJSearchEngineInfo(0).Name, QStringLiteral("Google"));
    EXPECT_EQ(PvJSearchEngineInfo(0).ImageIndex, 89);
    EXPECT_EQ(PvJSearchEngineInfo(1).Name, QStringLiteral("Wikipedia"));
    EXPECT_EQ(PvJSearchEngineInfo(1).ImageIndex, 90);
}

TEST(WebSearch, TextBoxEngineAndSearchEvents)
{
    uitest::ThemeSandbox themes;
    TframWebSearchTextBox box;
    box.resize(240, 24);
    box.show();
    EXPECT_EQ(box.cxteText->placeholderText(), QStringLiteral("Web Search"));
    EXPECT_EQ(box.cxteText->font().pointSize(), 10);
    EXPECT_FALSE(box.btnSearch->icon().isNull()) << "the search button shows a picture without the shared list too";
    QList<int> changes;
    box.OnSearchEngineChange = [&](std::int16_t e) { changes.append(e); };
    // Engine 0 is already chosen in a new box, so this call reports nothing; only the first switch
    // to 1 does. The unknown 7 is ignored, and the engine information read below still belongs to
    // 1.
    box.SetSearchEngine(0);
    box.SetSearchEngine(1);
    box.SetSearchEngine(1);
    box.SetSearchEngine(7);
    EXPECT_EQ(changes, QList<int>{1}) << "the engine already chosen, or an unknown one, changes nothing";
    EXPECT_EQ(box.GetSearchEngineInfo().Name, QStringLiteral("Wikipedia"));

    QList<QPair<QString, int>> searches;
    box.OnSearch = [&](const QString& text, const TPvJSearchEngineInfoRec& e) { searches.append({text, e.Engine}); };
    // The listener gets the text as typed, with its & unencoded; encoding belongs to building the
    // address. Return and the button must lead to the same event.
    box.SetText(QStringLiteral("tea & cake"));
    QTest::keyClick(box.cxteText, Qt::Key_Return);
    QTest::mouseClick(box.btnSearch, Qt::LeftButton);
    EXPECT_EQ(searches, (QList<QPair<QString, int>>{{"tea & cake", 1}, {"tea & cake", 1}}));

    QList<QPoint> menus;
    box.OnEngineMenu = [&](int x, int y) { menus.append({x, y}); };
    QTest::mouseClick(box.btnEngine, Qt::LeftButton);
    QTest::mouseClick(box.btnArrow, Qt::LeftButton);
    // Both buttons open the menu at one place, in screen coordinates: the left edge of the engine
    // button, 2 pixels below it. A click on the arrow must not move it under the arrow.
    const QPoint expected = box.btnEngine->mapToGlobal(QPoint(0, box.btnEngine->height() + 2));
    EXPECT_EQ(menus, (QList<QPoint>{expected, expected}));
}
