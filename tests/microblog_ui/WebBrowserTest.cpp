// The tweet browser: its markup filter and templates as tables, and the page itself in the real viewer
// of the HTML editor library (offscreen: the DOM is read, not the pixels), with the sender's address
// from the real hub and its microblog library.
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "microblog_ui/framWebBrowser.h"
#include "platform/DateTime.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Chromium refuses to start as root with its sandbox on; only the tests turn it off.
const bool kSandboxOff = [] {
    // Runs during static initialisation, before main builds the application object. Later would be
    // too late: Qt reads AA_ShareOpenGLContexts when the application is constructed, and the web
    // engine looks at the variable when it starts. The returned true merely gives the constant a
    // value.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Upper limit in milliseconds. QTest::qWaitFor returns as soon as its condition holds, so a
// generous value costs time only in a failing run.
constexpr int kWaitMs = 60000;
// Serves both as HostId of the test status and in the direct question to the hub, so the expected
// home page and the one shown belong to the same host.
constexpr std::int32_t kJiwai = 2;

// ---- the filter and the templates

TEST(WebBrowserMarkup, StatusHtmlKeepsSimpleMarkupAndWebLinksOnly)
{
    struct Case {
        const char* html;
        const char* expected;
    };
    // Script and style go together with their text, while form, input and iframe lose just their
    // tags. An inner element left open is closed before its parent, a stray end tag vanishes, and
    // attributes come out in double quotes with inner quotes escaped. In the last row the first
    // ">" ends one tag of unknown name, "<scr<script>", so "ipt>x" remains as text and is escaped.
    // Placeholder-like text passes unchanged, which is why the template must not be filled a
    // second time.
    const Case cases[] = {
        {"<script>document.title='x'</script>hi", "hi"},
        {"<SCRIPT type=\"text/javascript\">x()</SCRIPT >after", "after"},
        {"<style>body{display:none}</style", ""},
        {"<iframe src=\"http://e.example/\"></iframe>after", "after"},
        {"<img src=x onerror=\"document.title='x'\">", ""},
        {"<img src=\"http://p.example/a.png\" onerror=\"x()\" alt=\"A\">", "<img src=\"http://p.example/a.png\" alt=\"A\">"},
        {"<img src=\"file:///etc/passwd\">", ""},
        {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=\" JaVaScRiPt:alert(1)\" onclick=\"x()\">x</a>", "<a>x</a>"},
        {"<a href=\"data:text/html,x\">d</a>", "<a>d</a>"},
        {"<a href='https://e.example/?a=1&amp;b=2' onmouseover='x()' title='a\"b'>l</a>",
         "<a href=\"https://e.example/?a=1&amp;b=2\" title=\"a&quot;b\">l</a>"},
        {"<div style=\"background:url(javascript:x)\" class=\"c\">t</div>", "<div>t</div>"},
        {"<b>bold<i>both</b> plain", "<b>bold<i>both</i></b> plain"},
        {"</b>stray<br/>line", "stray<br>line"},
        {"<!-- <script>x()</script> -->ok", "ok"},
        {"<form action=\"http://e.example/\"><input value=\"v\">f</form>", "f"},
        {"a &amp; b < c &lt;script&gt;", "a &amp; b &lt; c &lt;script&gt;"},
        {"[PvTweetId] %0:s", "[PvTweetId] %0:s"},
        {"<scr<script>ipt>x</script>", "ipt&gt;x"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; the input markup is
    // printed to tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(TframWebBrowser::SanitizeStatusHtml(QString::fromUtf8(c.html)), QString::fromUtf8(c.expected)) << c.html;
    // Plain content is escaped as a whole; blank HTML content falls back to it.
    EXPECT_EQ(TframWebBrowser::StatusContentHtml(QStringLiteral("<b>a</b> & b"), QStringLiteral("  ")),
              QStringLiteral("&lt;b&gt;a&lt;/b&gt; &amp; b"));
    // With both contents given, the HTML one wins and the plain one is not shown.
    EXPECT_EQ(TframWebBrowser::StatusContentHtml(QStringLiteral("plain"), QStringLiteral("<b>html</b>")),
              QStringLiteral("<b>html</b>"));
}

TEST(WebBrowserMarkup, PlaceholdersAreFilledInOnePass)
{
    // The value of [PvA] is itself the name of another placeholder, so a second pass over the
    // result would turn it into "b".
    const QHash<QString, QString> values{{QStringLiteral("[PvA]"), QStringLiteral("[PvB]")},
                                         {QStringLiteral("[PvB]"), QStringLiteral("b")}};
    // Traced: [PvA] gives the literal "[PvB]"; %0:s gives "%1:s[PvA]", which is not expanded
    // again; the template's own [PvB] gives "b" and %1:s gives "one". The unknown [PvC] stays as
    // it is, whereas %5:s, beyond the two arguments, becomes empty and leaves two spaces side by
    // side.
    EXPECT_EQ(TframWebBrowser::FillTemplate(QStringLiteral("[PvA] %0:s [PvB] %1:s [PvC] %5:s [PvA]"), values,
                                            {QStringLiteral("%1:s[PvA]"), QStringLiteral("one")}),
              QStringLiteral("[PvB] %1:s[PvA] b one [PvC]  [PvB]"));
}

TEST(WebBrowserMarkup, ExtraLineJoinsTimeAndSource)
{
    const double time = pv::EncodeDate(2024, 3, 5) + pv::EncodeTime(14, 30, 0, 0);
    // Built with the same DateTimeToStr as the stored time, so the expectation does not depend on
    // the date format in force. It is escaped because the extra line is HTML.
    const QString published = QStringLiteral("Published on ") + pv::DateTimeToStr(time).toHtmlEscaped();
    struct Case {
        double time;
        TPvLkMicroBlogSourceRec source;
        QString expected;
    };
    // The two parts are independent: a time of 0 or a negative one like -70000 drops "Published
    // on", a blank source name drops "via" even when an address is present. An address that is not
    // a web address leaves the bare, escaped name. The space before "via" appears only when a time
    // precedes it.
    const Case cases[] = {
        {time, {QStringLiteral("Web"), QStringLiteral("http://src.example/app")},
         published + QStringLiteral(" via <a href=\"http://src.example/app\">Web</a>")},
        {time, {QStringLiteral("Phone"), QString()}, published + QStringLiteral(" via Phone")},
        {0, {QStringLiteral("<i>Tool</i>"), QStringLiteral("javascript:alert(1)")}, QStringLiteral("via &lt;i&gt;Tool&lt;/i&gt;")},
        {0, {QStringLiteral("  "), QStringLiteral("http://src.example/")}, QString()},
        {-70000.0, {}, QString()},
        {time, {}, published},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TframWebBrowser::ExtraLine(c.time, c.source), c.expected) << c.expected.toStdString();
}

TEST(WebBrowserMarkup, AvatarComesFromTheWebAddressOrTheWrittenPicture)
{
    pvtest::TempFolder dir;
    // The space in the folder name matters: it must come out as %20 in the file address checked
    // below.
    const QString folder = dir.file(QStringLiteral("Tweet Browser"));
    TPvQjMicroBlogPostTargetRec sender;
    sender.Id = 5;
    // The length is given explicitly: one byte 0x89 plus the 11 characters of "PNG picture" make
    // 12. The hex escape ends before "P", which is no hex digit. The bytes are no real image; they
    // only have to arrive on disk unchanged.
    sender.Picture = QByteArray("\x89PNG picture", 12);
    sender.PictureURL = QStringLiteral("http://pics.example/5.png");
    EXPECT_EQ(TframWebBrowser::AvatarAddress(sender, folder), QStringLiteral("http://pics.example/5.png"));
    // A usable web address takes precedence, and then the picture bytes are not written at all.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/5.png")));

    // No usable address: the picture is written as <Id>.png and addressed as a file.
    sender.PictureURL = QStringLiteral("javascript:alert(1)");
    const QString address = TframWebBrowser::AvatarAddress(sender, folder);
    EXPECT_TRUE(address.startsWith(QStringLiteral("file:///"))) << address.toStdString();
    EXPECT_TRUE(address.endsWith(QStringLiteral("/Tweet%20Browser/5.png"))) << address.toStdString();
    // Decoding the address must lead back to the plain path, with %20 turned into a space again.
    EXPECT_EQ(QUrl(address).toLocalFile(), folder + QStringLiteral("/5.png"));
    EXPECT_EQ(pvtest::readFile(folder + QStringLiteral("/5.png")), sender.Picture);

    // Two senders not stored never share a file.
    TPvQjMicroBlogPostTargetRec a, b;
    // Neither record gets an Id, so a file name made from the Id alone would be the same for both
    // and the second picture would replace the first. Only the UserId tells them apart.
    a.UserId = QStringLiteral("a");
    b.UserId = QStringLiteral("b");
    a.Picture = b.Picture = sender.Picture;
    EXPECT_NE(TframWebBrowser::AvatarAddress(a, folder), TframWebBrowser::AvatarAddress(b, folder));

    // A picture that cannot be written is left out; so is a sender without one.
    const QString blocked = dir.file(QStringLiteral("plain-file"));
    // A plain file stands where a folder is needed, so "sub" cannot be created beneath it. Unlike
    // missing write permission, this also fails for root.
    ASSERT_TRUE(pvtest::writeFile(blocked, "x"));
    EXPECT_EQ(TframWebBrowser::AvatarAddress(sender, blocked + QStringLiteral("/sub")), QString());
    sender.Picture.clear();
    // The 5.png written earlier still lies in the folder, yet it is not reused: with no picture in
    // the record and no usable address the result is empty.
    EXPECT_EQ(TframWebBrowser::AvatarAddress(sender, folder), QString());
}

// ---- the page

// Catches what the viewer hands to the desktop's browser.
class OpenedLinks : public QObject {
    Q_OBJECT
public:
    // URL handlers are registered for the whole process, and Qt calls the slot by its name "open".
    // That lookup needs the Q_OBJECT macro here and the moc include at the end of the file.
    OpenedLinks()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers would otherwise keep pointing at a destroyed object and swallow links opened by
    // later tests.
    ~OpenedLinks() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Addresses in the order they were handed over; a test waits until the list is no longer
    // empty, because a click in the page is handled asynchronously.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Gives each test a fresh widget with a browser in it and a temporary folder of its own. The usual
// course is initialize(), then ShowPost, then read() to question the DOM by script. A hub exists
// only in a test that calls makeHub().
class WebBrowserPage : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the libraries are loaded a single time and
    // shared by the tests that follow.
    static void SetUpTestSuite()
    {
        pvtest::useMicroBlogPeerSettings();
        pvtest::loadTaskHubLibraries();
        pvtest::loadServiceLibraries({"PvLkHTMLEditor", "PvLkImageRes", "PvLkSystemRes"});
    }

    void SetUp() override
    {
        // TMPDIR is redirected before the browser is created, so its cache folder ends up below
        // m_temp whenever it asks for the path. The space in "tmp dir" also makes the page's own
        // address need encoding.
        m_oldTemp = qgetenv("TMPDIR");
        QDir().mkpath(m_temp.file(QStringLiteral("tmp dir")));
        qputenv("TMPDIR", m_temp.file(QStringLiteral("tmp dir")).toUtf8());
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        // The host is passed as parent and owns the browser; TearDown deletes the pair by
        // resetting the host alone.
        browser = new TframWebBrowser(host.get());
        browser->resize(900, 700);
        browser->OnSelectionChanged = [this](std::int32_t a, std::int32_t) { selections << a; };
    }
    // The widgets go first, while the hub they may ask is still there. The global pointer is
    // cleared before the hub is destroyed, so it does not dangle at any moment.
    void TearDown() override
    {
        host.reset();
        dmQeTaskManager = nullptr;
        hub.reset();
        qputenv("TMPDIR", m_oldTemp);
    }

    // Publishes the hub through the global dmQeTaskManager, which is where the browser finds it.
    // Call it before the status is shown, since the sender's home page comes from there.
    void makeHub()
    {
        hub = std::make_unique<TdmQeTaskManager>();
        dmQeTaskManager = hub.get();
    }

    // Loading is asynchronous: qWaitFor keeps the event loop running until the page reports ready.
    // The result is false after kWaitMs, so callers wrap it in ASSERT_TRUE.
    bool initialize()
    {
        host->show();
        browser->InitializeBrowser();
        return QTest::qWaitFor([this] { return browser->PageReady(); }, kWaitMs);
    }

    // Turns the asynchronous script call into a plain return value. The answer passes through
    // QVariant::toString, so a boolean reads "true", a count "0" and a JavaScript null an empty
    // string. The two bracketed texts mark a failure and show up in the message of the comparison.
    QString read(const QString& js)
    {
        auto* view = qobject_cast<QWebEngineView*>(browser->View());
        if (!view)
            return QStringLiteral("<no view>");
        // Shared ownership, because the callback may still arrive after the wait has timed out and
        // this function has returned. The optional tells "no answer yet" from an empty answer.
        auto answer = std::make_shared<std::optional<QString>>();
        // ApplicationWorld shares the DOM with the page but not its JavaScript variables, so the
        // test's scripts and the page's own do not disturb each other.
        view->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld, [answer](const QVariant& v) { *answer = v.toString(); });
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, kWaitMs))
            return QStringLiteral("<no answer>");
        return **answer;
    }
    QString root() { return read(QStringLiteral("document.getElementById('PvRootSection').innerHTML")); }

    // The smallest status the tests build on. PostId 7 becomes the prefix of the element ids, as
    // in "7.UserInfo" and "7.Extra". It has no picture, time, source or retweet; tests add what
    // they need.
    static TPvLkMicroBlogPostRec plainPost()
    {
        TPvLkMicroBlogPostRec post;
        post.PostId = 7;
        post.ServerPostId = QStringLiteral("s700");
        post.HostId = kJiwai;
        post.Sender.Id = 5;
        post.Sender.UserId = QStringLiteral("u5");
        post.Sender.Username = QStringLiteral("ann");
        post.Sender.DisplayName = QStringLiteral("Ann Lee");
        post.PostHTMLContent = QStringLiteral("Hello <b>world</b>");
        return post;
    }

    // Declared first and therefore destroyed last, after the widgets and the hub.
    pvtest::TempFolder m_temp;
    QByteArray m_oldTemp;
    std::unique_ptr<TdmQeTaskManager> hub;
    std::unique_ptr<QWidget> host;
    // Not owned here; the pointer is invalid once host has been reset.
    TframWebBrowser* browser = nullptr;
    // First argument of each selection report; the second is ignored.
    QList<int> selections;
};

TEST_F(WebBrowserPage, NothingIsClearedBeforeTheFirstStatusAndThePageLivesInTheCacheFolder)
{
    EXPECT_TRUE(browser->NotInitialised());
    browser->ClearContent(); // no view yet: nothing happens
    ASSERT_TRUE(initialize());
    // The host window is shown by now, so a false here is due to the label being hidden, not to an
    // unshown window. Its text stays.
    EXPECT_FALSE(browser->ProgressLabel()->isVisible());
    EXPECT_EQ(browser->ProgressLabel()->text(), QStringLiteral("Initializing..."));
    EXPECT_TRUE(browser->BrowserFolder().endsWith(QStringLiteral("/Cache/Tweet Browser"))) << browser->BrowserFolder().toStdString();
    EXPECT_TRUE(browser->BrowserFolder().startsWith(m_temp.path()));
    EXPECT_EQ(QFileInfo(browser->PageFile()).dir().path(), browser->BrowserFolder());
    EXPECT_TRUE(browser->PageFile().endsWith(QStringLiteral(".html")));
    // The style sheet names the two pictures written beside the page.
    EXPECT_FALSE(browser->StyleSheet().contains(QStringLiteral("[PvBack")));
    // Captures the file name between the quotes of url('...'). The loop below counts a match in
    // its increment, and exactly two are expected.
    const QRegularExpression url(QStringLiteral("url\\('([^']+)'\\)"));
    int pictures = 0;
    for (auto it = url.globalMatch(browser->StyleSheet()); it.hasNext(); ++pictures) {
        const QString name = it.next().captured(1);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_TRUE(QFile::exists(browser->BrowserFolder() + u'/' + name)) << name.toStdString();
    }
    EXPECT_EQ(pictures, 2);
    EXPECT_TRUE(pvtest::readFile(browser->PageFile()).startsWith("<html><head><style type=\"text/css\">body{font-family: Segoe Print"));

    // Still no status: the section a test put there stays.
    read(QStringLiteral("document.getElementById('PvRootSection').innerHTML='<p>kept</p>'; 'x'"));
    // Unlike the first call, a view and a loaded page exist now. What holds the call back is that
    // no status has been shown yet.
    browser->ClearContent();
    EXPECT_EQ(root(), QStringLiteral("<p>kept</p>"));
    EXPECT_TRUE(browser->NotInitialised());
}

TEST_F(WebBrowserPage, AStatusShowsItsRetweetAvatarSourceAndTheSendersAddress)
{
    makeHub();
    TPvLkMicroBlogPostRec post = plainPost();
    // The width of 50 is checked again below through naturalWidth, which proves that the page
    // really decoded the file. Fresh QImage memory is uninitialised, hence the fill.
    QImage picture(50, 50, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The buffer writes straight into the record's byte array, so the picture needs no copying
    // afterwards.
    QBuffer png(&post.Sender.Picture);
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    post.PostDateTime = pv::EncodeDate(2024, 3, 5) + pv::EncodeTime(14, 30, 0, 0);
    post.Source = {QStringLiteral("Web"), QStringLiteral("http://src.example/web")};
    // The retweet's id is what switches its block on; content without an id shows none.
    post.Retweet.PostId = QStringLiteral("r900");
    // Only the plain content is set, so it has to be escaped; read back as text, it must still
    // contain the angle brackets.
    post.Retweet.Content = QStringLiteral("plain <original>");
    post.Retweet.Sender.Id = 6;
    post.Retweet.Sender.UserId = QStringLiteral("u6");
    post.Retweet.Sender.Username = QStringLiteral("bob");
    post.Retweet.Sender.DisplayName = QStringLiteral("Bob");
    post.Retweet.Sender.PictureURL = QStringLiteral("https://pics.example/bob.png");
    post.Retweet.Source = {QStringLiteral("Phone"), QString()};

    // Asked before the page is ready: it shows once it is.
    browser->ShowPost(post);
    ASSERT_TRUE(initialize());
    // A ready page does not yet mean the waiting status is in it, so the test polls for the
    // element with id 7.
    ASSERT_TRUE(QTest::qWaitFor([&] { return read(QStringLiteral("!!document.getElementById('7')")) == u"true"; }, kWaitMs));
    EXPECT_FALSE(browser->NotInitialised());

    TPvJMicroblogUserNameInfoRec ann{QStringLiteral("u5"), QStringLiteral("ann"), QStringLiteral("Ann Lee")};
    const QString annHome = hub->GetMicroBlogUserHomepage(kJiwai, ann);
    // Without this check an empty address would equal the empty string that a missing href gives,
    // and the comparison below would prove nothing.
    ASSERT_TRUE(annHome.startsWith(QStringLiteral("http"))) << annHome.toStdString();
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('a').getAttribute('href')")), annHome);
    // The data-user-id attribute carries the server's id of the status, "s700", and not the user's
    // id "u5". In the retweet block it is likewise the retweet's PostId.
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('a').getAttribute('data-user-id')")), QStringLiteral("s700"));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('a').title")), QStringLiteral("ann"));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('.PvStyleTweetContent').innerHTML")),
              QStringLiteral("Hello <b>world</b>"));

    // The avatar from the picture stream: a file beside the page, addressed as a file.
    const QString avatar = read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('img').getAttribute('src')"));
    // getAttribute returns the address as written, while the src property would return a resolved
    // one, so the encoding itself is compared.
    EXPECT_EQ(avatar, QUrl::fromLocalFile(browser->BrowserFolder() + QStringLiteral("/5.png")).toString(QUrl::FullyEncoded));
    EXPECT_TRUE(avatar.contains(QStringLiteral("/Tweet%20Browser/5.png")));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('img').alt")), QStringLiteral("Ann Lee"));
    // The page reaches the picture beside it (and the style sheet's two pictures).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('img').naturalWidth")) == u"50"; }, 10000));
    EXPECT_EQ(pvtest::readFile(browser->BrowserFolder() + QStringLiteral("/5.png")), post.Sender.Picture);

    // The retweet block inside the content section, its own sender, content and "via" without address.
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.RetweetContent').parentElement.id")), QStringLiteral("7.ContentSection"));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.RetweetContent').querySelector('img').getAttribute('src')")),
              QStringLiteral("https://pics.example/bob.png"));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.RetweetContent').querySelector('a').getAttribute('data-user-id')")),
              QStringLiteral("r900"));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.RetweetContent').querySelector('a').textContent")), QStringLiteral("Bob"));
    EXPECT_TRUE(read(QStringLiteral("document.getElementById('7.RetweetContent').textContent")).contains(QStringLiteral("plain <original>")));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.RetweetContent').querySelector('.PvStyleTweetExtraContent').textContent")),
              QStringLiteral("via Phone"));

    // The status's own extra line: time and "via" with its address (the last extra block).
    const QString extra = read(QStringLiteral("var e=document.querySelectorAll('.PvStyleTweetExtraContent'); e[e.length-1].innerHTML"));
    // The retweet's extra block comes earlier in the document, which makes the last one the
    // status's own. The leading line break belongs to it even when the rest is empty.
    EXPECT_EQ(extra, QStringLiteral("<br>Published on %1 via <a href=\"http://src.example/web\">Web</a>")
                         .arg(pv::DateTimeToStr(post.PostDateTime).toHtmlEscaped()));

    // The whole status reports its clicks with its id.
    QStringList clicks;
    // Joins id and event name, so the click expected below reads "7/click". The click lands on the
    // inner content element but is reported for the enclosing status.
    browser->OnElementEvent = [&](const QString& id, const QString& name) { clicks << id + u'/' + name; };
    read(QStringLiteral("document.getElementById('7.Extra') ? 'x' : 'x'"));
    read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('.PvStyleTweetContent').click(); 'x'"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !clicks.isEmpty(); }, kWaitMs));
    EXPECT_EQ(clicks.first(), QStringLiteral("7/click"));

    // The next status replaces it.
    TPvLkMicroBlogPostRec next = plainPost();
    next.PostId = 8;
    browser->ShowPost(next);
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7') === null && !!document.getElementById('8')")), QStringLiteral("true"));
    // A status has been shown by now, so this time the section really is emptied.
    browser->ClearContent();
    EXPECT_EQ(root(), QString());
}

TEST_F(WebBrowserPage, OutsideTextStaysTextAndLinksGoOnlyToTheWeb)
{
    // Without a hub there is no address: the name is shown without a link.
    TPvLkMicroBlogPostRec post = plainPost();
    // Quotes and tags are mixed so that the value would break out of an attribute as well as out
    // of element text if it were inserted raw.
    post.Sender.DisplayName = QStringLiteral("<b>Eve</b>\" onclick=\"x()");
    post.Sender.Username = QStringLiteral("\"><script>document.title='pwn'</script>");
    post.Sender.PictureURL = QStringLiteral("javascript:alert(1)");
    post.ServerPostId = QStringLiteral("\" onmouseover=\"x()");
    post.PostHTMLContent = QStringLiteral(
        "<script>document.title='pwn'</script><img src=x onerror=\"document.title='pwn'\">"
        "<a id=\"bad\" href=\"javascript:document.title='pwn'\">bad</a> [PvTweetId] [PvDisplayName] %0:s "
        "<a href=\"http://web.example/page%2Fx?q=%1A\">good</a>");
    post.Source = {QStringLiteral("<i>Tool</i>"), QStringLiteral("javascript:alert(1)")};
    ASSERT_TRUE(initialize());
    browser->ShowPost(post);

    EXPECT_EQ(read(QStringLiteral("document.querySelectorAll('#PvRootSection script, #PvRootSection iframe').length")), QStringLiteral("0"));
    // Counts the elements with at least one attribute whose name starts with "on", in upper or
    // lower case.
    EXPECT_EQ(read(QStringLiteral("Array.from(document.querySelectorAll('#PvRootSection *')).filter(function(e){"
                                  "return Array.from(e.attributes).some(function(a){return /^on/i.test(a.name);});}).length")),
              QStringLiteral("0"));
    // The file scheme is allowed by this pattern because an avatar written beside the page uses
    // it.
    EXPECT_EQ(read(QStringLiteral("Array.from(document.querySelectorAll('#PvRootSection [href], #PvRootSection [src]')).filter(function(e){"
                                  "var v=e.getAttribute('href')||e.getAttribute('src');return !/^(https?|file):/.test(v);}).length")),
              QStringLiteral("0"));
    EXPECT_EQ(read(QStringLiteral("document.querySelectorAll('#PvRootSection img').length")), QStringLiteral("0"));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('a').hasAttribute('href')")), QStringLiteral("false"));
    // textContent undoes the escaping, so equality with the original value shows that the whole
    // name arrived as text, neither parsed nor shortened.
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('a').textContent")), post.Sender.DisplayName);
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('a').title")), post.Sender.Username);
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('a').getAttribute('data-user-id')")), post.ServerPostId);
    const QString content = read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('.PvStyleTweetContent').textContent"));
    // The script vanished with its text and the picture left nothing. "bad" stays as the text of a
    // link without address, and the placeholders of the content are not filled.
    EXPECT_EQ(content, QStringLiteral("bad [PvTweetId] [PvDisplayName] %0:s good"));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('bad')")), QString()) << "ids of outside markup are dropped";
    EXPECT_TRUE(read(QStringLiteral("document.getElementById('7.Extra').textContent")).contains(QStringLiteral("via <i>Tool</i>")));
    EXPECT_NE(read(QStringLiteral("document.title")), QStringLiteral("pwn"));

    // A "%" of the status (here "%0:s", "%2F" and "%1A") does not upset the page.
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('.PvStyleTweetContent a[href]').getAttribute('href')")),
              QStringLiteral("http://web.example/page%2Fx?q=%1A"));

    // A link of the status opens in the desktop's browser, never in the view.
    OpenedLinks opened;
    // The selector a[href] skips "bad", whose href was dropped, and finds "good". The handler
    // object has to exist before the click.
    read(QStringLiteral("document.getElementById('7.UserInfo').querySelector('.PvStyleTweetContent a[href]').click(); 'x'"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, kWaitMs));
    // The escapes arrive undecoded: %2F has not become a slash and %1A is still three characters.
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("http://web.example/page%2Fx?q=%1A"))});
    EXPECT_EQ(QUrl(read(QStringLiteral("location.href"))).toLocalFile(), browser->PageFile());
}

// Local addresses of a status (files, the program's resources, inline data) reach no link or picture
// of the page: only web addresses and the page's own avatar file do.
TEST_F(WebBrowserPage, LocalAddressesOfAStatusReachNoLinkOrPicture)
{
    const QStringList local{QStringLiteral("file:///etc/passwd"), QStringLiteral("FILE:/etc/hosts"),
                            QStringLiteral("qrc:/icons/a.png"), QStringLiteral("data:image/png;base64,iVBORw0KGgo="),
                            QStringLiteral("blob:http://e.example/1"), QStringLiteral("/etc/passwd"),
                            QStringLiteral("//e.example/x.png")};
    QString markup;
    // arg replaces both occurrences of %1, so each address is tried in a link and in a picture.
    for (const QString& address : local)
        markup += QStringLiteral("<a href=\"%1\">l</a><img src=\"%1\">").arg(address);
    TPvLkMicroBlogPostRec post = plainPost();
    // One web picture is added so that the expected result is not empty; otherwise a page showing
    // nothing would pass too.
    post.PostHTMLContent = markup + QStringLiteral("<img src=\"http://pics.example/ok.png\">");
    post.Sender.PictureURL = local.first();
    post.Source = {QStringLiteral("Tool"), local.first()};
    post.Retweet.PostId = QStringLiteral("r1");
    post.Retweet.HTMLContent = markup;
    post.Retweet.Sender.UserId = QStringLiteral("u6");
    post.Retweet.Sender.PictureURL = QStringLiteral("qrc:/avatar.png");
    post.Retweet.Source = {QStringLiteral("Phone"), QStringLiteral("file:///home")};
    ASSERT_TRUE(initialize());
    browser->ShowPost(post);
    const QString addresses = read(QStringLiteral(
        "Array.from(document.querySelectorAll('#PvRootSection [href], #PvRootSection [src]')).map(function(e){"
        "return e.getAttribute('href')||e.getAttribute('src');}).join(' ')"));
    EXPECT_EQ(addresses, QStringLiteral("http://pics.example/ok.png")) << addresses.toStdString();
}

TEST_F(WebBrowserPage, AStatusWithoutTimeOrSourceHasAnEmptyExtraLineAndNoRetweet)
{
    ASSERT_TRUE(initialize());
    TPvLkMicroBlogPostRec post = plainPost();
    // Zero means no time, as in ExtraLine; with no source either, only the line break remains.
    post.PostDateTime = 0;
    post.Retweet.Content = QStringLiteral("no id: no block");
    browser->ShowPost(post);
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.Extra').innerHTML")), QStringLiteral("<br>"));
    EXPECT_EQ(read(QStringLiteral("document.getElementById('7.ContentSection').children.length")), QStringLiteral("1"));
    EXPECT_EQ(read(QStringLiteral("document.querySelectorAll('.PvStyleRetweetContent').length")), QStringLiteral("0"));
    EXPECT_EQ(read(QStringLiteral("document.querySelectorAll('img.PvStyleTweetAvatar').length")), QStringLiteral("0"));

    // Select all and copy reach the viewer; the selection is reported and kept.
    browser->SelectAll();
    // The selection is reported asynchronously, so its arrival is awaited before the recorded
    // values are examined.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser->HasSelection(); }, kWaitMs));
    EXPECT_TRUE(selections.contains(1));

    // Several statuses show one below the other.
    TPvLkMicroBlogPostRec second = plainPost();
    second.PostId = 9;
    // The call replaces what is shown, so 7 appears once although it was already there, and the
    // order is that of the list.
    browser->ShowPosts({post, second});
    EXPECT_EQ(read(QStringLiteral("Array.from(document.getElementById('PvRootSection').children).map(function(e){return e.id;}).join(',')")),
              QStringLiteral("7,9"));
}

} // namespace

#include "WebBrowserTest.moc"
