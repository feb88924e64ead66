// The embedded browsers on loopback pages: navigation, completion, address changes, find and copy, pages that
// must not reach the program, and a page that never finishes.
#include "EditViewFixture.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <memory>
#include <optional>

namespace {

// Chromium refuses to start as root with its sandbox on; only the tests turn it off.
const bool kSandboxOff = [] {
    // Both settings have to be in place before the application object and the web engine start.
    // Initialising a constant at namespace scope does that ahead of main; its value is not used.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

using htmltest::As;
using htmltest::Export;

// An upper bound, not a delay: qWaitFor returns as soon as its condition holds.
constexpr int kWaitMs = 60000;

// Catches what the library hands to the desktop's browser.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    OpenedLinks()
    {
        // While this object lives, Qt passes addresses of these three schemes to the slot named
        // here instead of to the desktop. The slot is looked up by name at run time, so renaming
        // it would break the link without a compile error.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~OpenedLinks() override
    {
        // Qt would otherwise keep a handler that points to a destroyed object.
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Each test makes its own server and has to check peer.started() before it uses an address.
struct Server {
    pvtest::PythonPeer peer{pvtest::programPath(PV_TEST_SOURCE_DIR "/browser_test_server.py")};
    QString url(const char* path) const { return peer.baseUrl() + QString::fromLatin1(path); }
};

// A library browser with a host widget and a record of what it reports. The handlers are set in
// the constructor, before a test creates the view, so the first events are recorded too. Tests
// choose the kind of view themselves through CreateBrowser, Embed or CreateView.
struct Browser {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    pv::IntfPtr<IPvLkHTMLBrowser> b = As<IPvLkHTMLBrowser>(Export("GetHTMLBrowser"));
    int completed = 0;
    QStringList addresses;
    QList<QPair<int, int>> eventsA;

    Browser()
    {
        host->resize(800, 600);
        b->SetOnDocumentComplete([this] { ++completed; });
        b->SetOnAddressChange([this](const QString& a) { addresses.append(a); });
        b->SetOnBrowserEventA([this](std::int32_t x, std::int32_t y) { eventsA.append({x, y}); });
    }
    ~Browser()
    {
        // The handlers write into this object's members. Releasing the browser here, before the
        // members are destroyed, means that a late callback still finds its lists, and the browser
        // goes before the widget that hosts it.
        b.reset();
        host.reset();
    }
    bool open(const QString& address)
    {
        // The count is taken before navigating, so a completion reported from within Navigate is
        // not missed, and a second page is not mistaken for done because of the first. Any
        // completion raises the count, so tests check the address or title to know which page it
        // was.
        const int before = completed;
        b->Navigate(address);
        return QTest::qWaitFor([&] { return completed > before; }, kWaitMs);
    }
    QString script(const QString& js)
    {
        QString result;
        b->ExecuteScript(js, result);
        return result;
    }
};

// What a page's own script world sees, read from the program's world (works with page scripts off).
QString Read(QWidget* host, const QString& js)
{
    return htmltest::ReadPage(host, js);
}

} // namespace

TEST(HTMLBrowser, NavigatesFindsAndCopies)
{
    Server server;
    ASSERT_TRUE(server.peer.started()) << server.peer.errorText().toStdString();
    Browser br;
    ASSERT_NE(br.b->CreateBrowser(br.host.get()), nullptr);
    br.host->show();
    ASSERT_TRUE(br.open(server.url("/page/One")));
    EXPECT_EQ(br.b->GetAddress(), server.url("/page/One"));
    EXPECT_TRUE(br.addresses.contains(server.url("/page/One")));
    // Only the first and the last pair are pinned; what comes between them is left open.
    EXPECT_EQ(br.eventsA.first(), qMakePair(0, 0));
    EXPECT_EQ(br.eventsA.last(), qMakePair(1, 1));
    EXPECT_EQ(br.script(QStringLiteral("document.title")), QStringLiteral("One"));

    EXPECT_TRUE(br.b->FindText(QStringLiteral("searchable")));
    EXPECT_FALSE(br.b->FindText(QStringLiteral("nowhere-on-the-page")));

    // The closing 'x' gives the script a plain string as its value. The selection is made in the
    // page's process and becomes known to the program later, hence the wait for CanCopy.
    br.script(QStringLiteral("window.getSelection().selectAllChildren(document.getElementById('t')); 'x'"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return br.b->CanCopy(); }, kWaitMs));
    QString selected;
    br.b->GetSelectedText(selected);
    EXPECT_EQ(selected, QStringLiteral("Hello searchable words"));
    // Text left from before could otherwise satisfy the wait below without any copy having been
    // made.
    QApplication::clipboard()->clear();
    br.b->Copy();
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::clipboard()->text() == QStringLiteral("Hello searchable words"); },
                                kWaitMs));

    // A redirect reports the address reached.
    ASSERT_TRUE(br.open(server.url("/redirect")));
    // Only the last entry is compared, so the address before the redirect may be reported as well.
    EXPECT_EQ(br.addresses.last(), server.url("/page/moved"));

    // Addresses of other kinds are refused with a status text and no load.
    QString status;
    // There is no wait after the Navigate below, so the refusal has to be reported before that
    // call returns.
    br.b->SetOnStatusText([&](const QString& t) { status = t; });
    const int loads = br.completed;
    br.b->Navigate(QStringLiteral("javascript:alert(1)"));
    EXPECT_TRUE(status.startsWith(QStringLiteral("This address cannot be shown")));
    EXPECT_EQ(br.completed, loads);
}

TEST(HTMLBrowser, OutsidePagesReachNeitherTheProgramNorLocalFiles)
{
    Server server;
    ASSERT_TRUE(server.peer.started());
    {
        // The comment view runs the page's scripts: they still find no channel to the program.
        Browser br;
        br.b->Embed(br.host.get());
        ASSERT_TRUE(br.open(server.url("/script")));
        // The title tells how the page was treated: "no-channel" here, where its script ran, and
        // "static" in the preview below, where it did not.
        EXPECT_EQ(br.script(QStringLiteral("document.title")), QStringLiteral("no-channel"));
        ASSERT_TRUE(br.open(server.url("/fileprobe")));
        // The probe's result may reach the title after the load has completed, so the title is
        // polled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return br.script(QStringLiteral("document.title")) == QStringLiteral("blocked"); },
                                    kWaitMs));
    }
    {
        // The preview of an entry or a downloaded template runs none of them.
        Browser br;
        br.b->CreateView(br.host.get());
        ASSERT_TRUE(br.open(server.url("/script")));
        EXPECT_EQ(Read(br.host.get(), QStringLiteral("document.title")), QStringLiteral("static"));
    }
}

TEST(HTMLBrowser, LinksLeavingAShownFileGoToTheDesktopBrowser)
{
    Server server;
    ASSERT_TRUE(server.peer.started());
    pvtest::TempFolder dir;
    const QString file = dir.file(QStringLiteral("preview.html"));
    pvtest::writeFile(file, QStringLiteral("<html><body><a id=\"out\" href=\"%1\">web</a>"
                                           "<a id=\"local\" href=\"file:///etc/hostname\">local</a></body></html>")
                                .arg(server.url("/page/web"))
                                .toUtf8());
    // Declared before the browser, so it is destroyed after it and the handlers stay registered
    // for as long as the browser can hand out a link.
    OpenedLinks opened;
    Browser br;
    br.b->CreateView(br.host.get());
    br.b->SetOptionA(true); // the clicks below are made by script
    ASSERT_TRUE(br.open(file));
    for (const char* id : {"local", "out"})
        br.script(QStringLiteral("document.getElementById('%1').click(); 'x'").arg(QString::fromLatin1(id)));
    // The web link is clicked last, so by the time it arrives here the click on the local link has
    // been made as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, kWaitMs));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(server.url("/page/web"))}) << "local files never open";
    // The page was opened by its plain path, so both sides are compared as QUrl and not as text.
    EXPECT_EQ(QUrl(br.b->GetAddress()), QUrl::fromLocalFile(file)) << "the preview stays where it was";
}

TEST(HTMLBrowser, APageThatNeverFinishesHoldsNothingUp)
{
    Server server;
    ASSERT_TRUE(server.peer.started());
    {
        Browser br;
        br.b->CreateBrowser(br.host.get());
        br.b->Navigate(server.url("/never"));
        // The first event shows that the browser has taken up the navigation. A completion cannot
        // be awaited, as this page never finishes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !br.eventsA.isEmpty(); }, kWaitMs));
        // Another address replaces the stalled one.
        ASSERT_TRUE(br.open(server.url("/page/After")));
        // The title confirms that the completion counted by open belongs to the new page and not
        // to the stalled one.
        EXPECT_EQ(br.script(QStringLiteral("document.title")), QStringLiteral("After"));
    }
    {
        // Released while the page still loads.
        Browser br;
        br.b->CreateBrowser(br.host.get());
        br.b->Navigate(server.url("/never"));
        // Leaving the block right after this runs the destructor in the middle of the load; the
        // test gets to its end only if that release returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !br.eventsA.isEmpty(); }, kWaitMs));
    }
}

TEST(WebBrowser, CompletesWithTheAddressReachedAndRefusesOtherSchemes)
{
    Server server;
    ASSERT_TRUE(server.peer.started());
    QWidget host;
    auto wb = As<IPvJWebBrowser>(Export("GetWebBrowser"));
    ASSERT_TRUE(wb);
    QList<QPair<int, QString>> done;
    // A completion carries a state and a text: 1 with the address reached, or 0 with the reason
    // for a refusal.
    wb->SetOnComplete([&](std::int32_t state, const QString& text) { done.append({state, text}); });
    ASSERT_NE(wb->CreateBrowser(&host), nullptr);
    wb->SetTargetId(42);
    wb->SetTargetKind(1);
    // The second kind must not replace the first: after 1 and then 7, the getter still gives 1.
    wb->SetTargetKind(7);
    EXPECT_EQ(wb->GetTargetId(), 42);
    EXPECT_EQ(wb->GetTargetKind(), 1);

    wb->Navigate(server.url("/redirect"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty(); }, kWaitMs));
    EXPECT_EQ(done.last(), qMakePair(1, server.url("/page/moved")));

    wb->Navigate(QStringLiteral("file:///etc/hostname"));
    // Exactly two entries, checked without waiting: the redirect completed once, not once for each
    // address, and the refusal is reported within Navigate.
    ASSERT_EQ(done.size(), 2);
    EXPECT_EQ(done.last().first, 0);
    EXPECT_TRUE(done.last().second.startsWith(QStringLiteral("This address cannot be shown")));
    // Released by hand while the list its handler writes to still exists; left to the end of the
    // scope, the list would be destroyed first.
    wb.reset();
}

TEST(MicroBlogViewer, SectionsTakeMarkupAndRegisteredElementsReportClicks)
{
    pvtest::TempFolder dir;
    const QString page = dir.file(QStringLiteral("empty.html"));
    // The div's id is the section name that InsertHTML and ClearSection are given below.
    pvtest::writeFile(page, "<html><head><style>p{color:red}</style></head><body><div id=\"PvRootSection\"></div></body></html>");
    QWidget host;
    auto viewer = As<IPvJMicroBlogViewer>(Export("GetMicroBlogViewer"));
    ASSERT_TRUE(viewer);
    QStringList clicks;
    viewer->SetOnElementEvent([&](const QString& id, const QString& name) { clicks.append(id + u'/' + name); });
    ASSERT_NE(viewer->CreateIn(&host), nullptr);
    auto* view = host.findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    bool loaded = false;
    // The end of the load is taken from the web view itself, connected before the load starts so
    // that the signal cannot be missed. A failed load leaves the flag false and the wait runs out.
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool ok) { loaded = ok; });
    ASSERT_TRUE(viewer->LoadFromFile(page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, kWaitMs));

    // Registering returns attribute text that has to be placed in the element's own tag, here at
    // %1. Clicks are then reported under the registered id, 1001, and not under the element's id,
    // s1.
    const QString attr = viewer->RegisterElementEvent(QStringLiteral("1001"), QStringLiteral("click"));
    viewer->InsertHTML(QStringLiteral("PvRootSection"),
                       QStringLiteral("<div id=\"s1\" %1>status <b>one</b><script>document.title='ran'</script>"
                                      "</div>")
                           .arg(attr),
                       1);
    EXPECT_EQ(Read(&host, QStringLiteral("document.getElementById('PvRootSection').innerText.trim()")),
              QStringLiteral("status one"));
    // The call for the unregistered 999 is made ahead of the real click, so if it were passed on
    // it would show up in the list beside 1001.
    Read(&host, QStringLiteral("window.pvbridge.elementEvent('999', 'click'); document.getElementById('s1').click(); 'x'"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clicks.isEmpty(); }, kWaitMs));
    // Leaves time for a surplus report to arrive after the first one, before the list is compared
    // as a whole.
    QTest::qWait(200);
    EXPECT_EQ(clicks, QStringList{QStringLiteral("1001/click")}) << "unregistered elements report nothing";
    // The inserted markup carried a script that sets this title, so any other title shows that it
    // did not run.
    EXPECT_NE(Read(&host, QStringLiteral("document.title")), QStringLiteral("ran"));

    viewer->ClearSection(QStringLiteral("PvRootSection"));
    // A null QString equals an empty one, so this asks for a section with no content left; the
    // element itself must still exist.
    EXPECT_EQ(Read(&host, QStringLiteral("document.getElementById('PvRootSection').innerHTML")), QString());
    viewer.reset();
}

#include "BrowserTest.moc"
#include "common/ProgramPath.h"
