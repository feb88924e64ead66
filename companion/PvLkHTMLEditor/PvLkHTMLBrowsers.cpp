/*
 * Puts three Qt WebEngine browsers behind the program's interfaces and supplies the helpers that
 * run script in a page and wait for its answer. A browser has no page until its create call builds
 * a view; before that its page calls do nothing or answer with empty values, and later create
 * calls return the same view. All three share one profile and one page class, which decides
 * whether an address loads here, goes to the desktop's browser or is refused. Page signals reach
 * the owner through the handlers it sets. Waiting for script runs a nested event loop, so other
 * events can be handled before such a call returns.
 */
#include "companion/PvLkHTMLEditor/PvLkHTMLBrowsers.h"

#include "companion/PvLkHTMLEditor/PvLkHTMLEditorIntf.h"
#include "companion/PvLkHTMLEditor/PvLkWebSupport.h"
#include "core/PvLkContextLabel.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

namespace pvhtml {

namespace {

// A script that never answers must not hold the caller for ever.
constexpr int kScriptWaitMs = 15000;

// Pages from outside live here: nothing on disk, no file access from local pages, no plug-ins, no windows
// opened by script. The program's own editing page has a profile of its own.
QWebEngineProfile* OutsideProfile()
{
    // One profile serves every outside page. It belongs to the application object, and the
    // QPointer turns null when that goes, so a stale pointer is never handed out.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = NewPrivateProfile();
        QWebEngineSettings* s = profile->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
        s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
        s->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
        s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    }
    return profile;
}

// The list of what may load: any other scheme, and an address with no scheme at all, is refused.
bool IsShownScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file")
           || scheme == QLatin1String("about") || scheme == QLatin1String("data");
}

// A window a page asks for: its first address goes to the desktop's browser, then it goes.
class LinkCatcher final : public QWebEnginePage {
public:
    explicit LinkCatcher(QObject* parent) : QWebEnginePage(OutsideProfile(), parent) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        // Returning false keeps the address from loading in this hidden page. Deletion is deferred
        // because the object is still inside its own method; a catcher that never gets an address
        // goes with its parent page.
        pv::openOutsideLink(url.toString(QUrl::FullyEncoded));
        deleteLater();
        return false;
    }
};

// The viewer's end of its channel. The channel lives in the program's own script world only, so the
// shown markup (whose scripts are off anyway) cannot call it; even so only registered elements report.
class ElementBridge final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Filled by RegisterElementEvent. An id that is not in here is ignored even if the page's
    // markup names it.
    QSet<QString> elements;
    std::function<void(const QString&, const QString&)> onElement;

public slots:
    // Has to be a slot for the web channel to offer it to script. Only the id is checked; the
    // event name is passed on as it came.
    void elementEvent(const QString& id, const QString& name)
    {
        if (elements.contains(id) && onElement)
            onElement(id, name);
    }
};

class OutsidePage final : public QWebEnginePage {
public:
    explicit OutsidePage(QObject* parent) : QWebEnginePage(OutsideProfile(), parent) {}

    bool linksOutside = false;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Mail addresses are handled before anything else, whatever frame or action they come
        // from, since no page can show them.
        if (url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0) {
            pv::openOutsideLink(url.toString(QUrl::FullyEncoded));
            return false;
        }
        // A jump within the shown page stays here: with a.html open, a.html#notes scrolls. This
        // must come before the next test, which would send such a click to the desktop's browser.
        // The plain name url is the parameter, hence this->url() for the page now shown.
        if (url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment) && url.hasFragment())
            return true;
        // Only clicks in the main frame leave the program. Loads started by code, redirects and
        // clicks inside subframes fall through to the scheme test.
        if (type == NavigationTypeLinkClicked && isMainFrame && (linksOutside || this->url().isLocalFile())) {
            pv::openOutsideLink(url.toString(QUrl::FullyEncoded));
            return false;
        }
        return IsShownScheme(url);
    }

    QWebEnginePage* createWindow(WebWindowType) override { return new LinkCatcher(this); }

    // Swallows the console output of outside pages, which the base class would otherwise log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

// Text without a scheme is taken as a file, so page.html becomes a file address and is not guessed
// to be a web host. Blank text gives an invalid address, which the callers test for.
QUrl AddressToUrl(const QString& address)
{
    return QUrl::fromUserInput(address.trimmed(), QString(), QUrl::AssumeLocalFile);
}

// The page is a child of the view and the view a child of parent, so deleting either ancestor
// removes what is below it. With a null parent the caller alone has to delete the view.
QWebEngineView* MakeView(QWidget* parent, OutsidePage*& page)
{
    auto* view = new QWebEngineView(parent);
    page = new OutsidePage(view);
    view->setPage(page);
    if (parent) {
        // An existing layout is reused, because a widget can have only one; a new one gets no
        // margins so the view fills its parent.
        auto* layout = parent->layout();
        if (!layout) {
            layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(view);
    }
    return view;
}

// ---- The preview, web-search and comment browser ----

class TPvLkHTMLBrowser final : public pv::InterfacedObject<IPvLkHTMLBrowser> {
public:
    // The parent widget may have deleted the view already; the QPointer is then null and the
    // delete does nothing. If the view still lives, deleting it here ends the signal connections
    // whose lambdas hold this.
    ~TPvLkHTMLBrowser() override { delete m_view.data(); }

    void CreateView(QWidget* parent) override { Make(parent, false); }
    QWidget* CreateBrowser(QWidget* parent) override { return Make(parent, true); }
    void Embed(QWidget* parent) override { Make(parent, true); }

    void SetOptionA(bool value) override
    {
        m_scripts = value;
        // Records that the owner made a choice, so that Make can tell an explicit false from a
        // value never set.
        m_scriptsSet = true;
        if (m_page)
            m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, value);
    }

    void SetOptionB(bool value) override
    {
        m_linksOutside = value;
        if (m_page)
            m_page->linksOutside = value;
    }

    void ClearPage() override
    {
        if (m_page)
            m_page->setHtml(QString());
    }

    void Navigate(const QString& address) override
    {
        if (!m_page)
            return;
        const QUrl url = AddressToUrl(address);
        // A refused address is reported as status text only; no load starts, so the completion
        // handler is not called.
        if (!url.isValid() || !IsShownScheme(url)) {
            if (m_onStatusText)
                m_onStatusText(QStringLiteral("This address cannot be shown: %1").arg(address));
            return;
        }
        m_page->load(url);
    }

    void Refresh() override
    {
        if (m_page)
            m_page->triggerAction(QWebEnginePage::Reload);
    }

    void Copy() override
    {
        if (m_page)
            m_page->triggerAction(QWebEnginePage::Copy);
    }

    bool CanCopy() override { return m_page && m_page->hasSelection(); }

    void SetFocus() override
    {
        if (m_view)
            m_view->setFocus();
    }

    bool FindText(const QString& text) override
    {
        if (!m_page || text.isEmpty())
            return false;
        struct State {
            QEventLoop loop;
            bool done = false;
            bool found = false;
        };
        // Shared with the callback, which keeps its own reference: an answer that comes after the
        // wait has ended writes to live memory and is then dropped.
        auto state = std::make_shared<State>();
        m_page->findText(text, {}, [state](const QWebEngineFindTextResult& r) {
            state->found = r.numberOfMatches() > 0;
            state->done = true;
            state->loop.quit();
        });
        // The callback may already have run, and its quit would then be lost on a loop not yet
        // started; without this test the call would sit out the full wait. After 15 seconds found
        // is still false, so the search counts as having no match.
        if (!state->done) {
            QTimer::singleShot(kScriptWaitMs, &state->loop, &QEventLoop::quit);
            state->loop.exec();
        }
        return state->found;
    }

    void GetSelectedText(QString& text) override { text = m_page ? m_page->selectedText() : QString(); }

    void ExecuteScript(const QString& script, QString& result) override
    {
        // Runs in the page's own world, so the script sees the variables and functions of the
        // page.
        result = RunAndWait(m_page, script, QWebEngineScript::MainWorld);
    }

    QString GetAddress() override { return m_page ? m_page->url().toString() : QString(); }

    void SetOnBrowserEventA(const TPvLkBrowserValuesEvent& h) override { m_onEventA = h; }
    void SetOnBrowserEventB(const TPvLkBrowserValuesEvent& h) override { m_onEventB = h; }
    void SetOnDocumentComplete(const TPvLkBrowserNotifyEvent& h) override { m_onComplete = h; }
    void SetOnAddressChange(const TPvLkBrowserTextEvent& h) override { m_onAddress = h; }
    void SetOnStatusText(const TPvLkBrowserTextEvent& h) override { m_onStatusText = h; }
    void SetOnContextMenu(const TPvLkBrowserValuesEvent& h) override { m_onContextMenu = h; }
    void SetOnProgress(const TPvLkBrowserProgressEvent& h) override { m_onProgress = h; }

private:
    QWidget* Make(QWidget* parent, bool scriptsByDefault)
    {
        // Only the first create call counts: a later one gets the same view back, and its parent
        // and script default are ignored.
        if (m_view)
            return m_view;
        OutsidePage* page = nullptr;
        m_view = MakeView(parent, page);
        m_page = page;
        // Previews show downloaded templates: their scripts stay off unless asked for.
        page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, m_scriptsSet ? m_scripts : scriptsByDefault);
        page->linksOutside = m_linksOutside;
        m_view->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(m_view.data(), &QWidget::customContextMenuRequested, m_view.data(), [this](const QPoint& p) {
            if (m_onContextMenu)
                m_onContextMenu(p.x(), p.y());
        });
        QObject::connect(page, &QWebEnginePage::loadStarted, m_view.data(), [this] {
            if (m_onEventA)
                m_onEventA(0, 0);
        });
        QObject::connect(page, &QWebEnginePage::loadProgress, m_view.data(), [this](int p) {
            if (m_onProgress)
                m_onProgress(p);
        });
        QObject::connect(page, &QWebEnginePage::loadFinished, m_view.data(), [this](bool ok) {
            // A finished load reports in a fixed order: progress 100, event A with 1 and the
            // outcome, the status text, then completion. Completion also comes after a failed
            // load, so only event A and the text tell the two apart.
            if (m_onProgress)
                m_onProgress(100);
            if (m_onEventA)
                m_onEventA(1, ok ? 1 : 0);
            if (m_onStatusText)
                m_onStatusText(ok ? QStringLiteral("Done") : QStringLiteral("The page could not be loaded."));
            if (m_onComplete)
                m_onComplete();
        });
        QObject::connect(page, &QWebEnginePage::urlChanged, m_view.data(), [this](const QUrl& url) {
            if (m_onAddress)
                m_onAddress(url.toString());
        });
        QObject::connect(page, &QWebEnginePage::linkHovered, m_view.data(), [this](const QString& link) {
            if (m_onStatusText)
                m_onStatusText(link);
        });
        QObject::connect(page, &QWebEnginePage::selectionChanged, m_view.data(), [this] {
            if (m_onEventB)
                m_onEventB(m_page && m_page->hasSelection() ? 1 : 0, 0);
        });
        return m_view;
    }

    QPointer<QWebEngineView> m_view;
    QPointer<OutsidePage> m_page;
    bool m_scripts = false;
    bool m_scriptsSet = false;
    bool m_linksOutside = false;
    TPvLkBrowserValuesEvent m_onEventA, m_onEventB, m_onContextMenu;
    TPvLkBrowserNotifyEvent m_onComplete;
    TPvLkBrowserTextEvent m_onAddress, m_onStatusText;
    TPvLkBrowserProgressEvent m_onProgress;
};

// ---- The browser frame ----

class TPvJWebBrowser final : public pv::InterfacedObject<IPvJWebBrowser> {
public:
    ~TPvJWebBrowser() override { delete m_view.data(); }

    QWidget* CreateBrowser(QWidget* parent) override
    {
        if (m_view)
            return m_view;
        OutsidePage* page = nullptr;
        m_view = MakeView(parent, page);
        m_page = page;
        QObject::connect(page, &QWebEnginePage::loadFinished, m_view.data(), [this](bool ok) {
            // The text has two meanings: the final address when the first value is 1, the message
            // to show when it is 0.
            if (m_onComplete)
                m_onComplete(ok ? 1 : 0, ok ? m_page->url().toString() : QStringLiteral("The page could not be loaded."));
        });
        QObject::connect(page, &QWebEnginePage::linkHovered, m_view.data(), [this](const QString& link) {
            if (m_onStatusText)
                m_onStatusText(link);
        });
        return m_view;
    }

    void SetTargetId(std::int32_t id) override { m_targetId = id; }

    void SetTargetKind(std::int32_t kind) override
    {
        // Values outside 0 to 2 are ignored and the earlier kind stays: after 1, a call with 3
        // leaves 1.
        if (kind >= 0 && kind <= 2)
            m_targetKind = kind;
    }

    std::int32_t GetTargetId() override { return m_targetId; }
    std::int32_t GetTargetKind() override { return m_targetKind; }

    void Navigate(const QString& address) override
    {
        if (!m_page)
            return;
        const QUrl url = AddressToUrl(address);
        // The address must carry http or https itself. AddressToUrl turns a bare host name into a
        // file address, which ends here as a refusal with code 0.
        const QString scheme = url.scheme().toLower();
        // The frame shows the web only.
        if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            if (m_onComplete)
                m_onComplete(0, QStringLiteral("This address cannot be shown: %1").arg(address));
            return;
        }
        m_page->load(url);
    }

    void SetOnComplete(const std::function<void(std::int32_t, const QString&)>& h) override { m_onComplete = h; }
    void SetOnStatusText(const TPvLkBrowserTextEvent& h) override { m_onStatusText = h; }

private:
    QPointer<QWebEngineView> m_view;
    QPointer<OutsidePage> m_page;
    std::int32_t m_targetId = 0;
    std::int32_t m_targetKind = 0;
    std::function<void(std::int32_t, const QString&)> m_onComplete;
    TPvLkBrowserTextEvent m_onStatusText;
};

// ---- The microblog status viewer ----

class TPvJMicroBlogViewer final : public pv::InterfacedObject<IPvJMicroBlogViewer> {
public:
    ~TPvJMicroBlogViewer() override { delete m_view.data(); }

    QWidget* CreateIn(QWidget* parent) override
    {
        if (m_view)
            return m_view;
        OutsidePage* page = nullptr;
        m_view = MakeView(parent, page);
        m_page = page;
        // Statuses are outside text: none of their scripts run; links open in the desktop's browser.
        page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        // The page is the program's own file: it shows the pictures written beside it.
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        page->linksOutside = true;
        // The bridge belongs to the page, so it goes with the view; the destructor deletes that
        // before the handlers called from this lambda are gone.
        m_bridge = new ElementBridge(page);
        m_bridge->onElement = [this](const QString& id, const QString& name) {
            if (m_onElement)
                m_onElement(id, name);
        };
        auto* channel = new QWebChannel(page);
        channel->registerObject(QStringLiteral("pvbridge"), m_bridge);
        page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
        QWebEngineScript connect;
        connect.setName(QStringLiteral("pvbridge"));
        connect.setWorldId(QWebEngineScript::ApplicationWorld);
        // Injected as each document is created, so the bridge is connected again after every load.
        // Subframes do not get it.
        connect.setInjectionPoint(QWebEngineScript::DocumentCreation);
        connect.setRunsOnSubFrames(false);
        connect.setSourceCode(ChannelClientScript(QStringLiteral("pvbridge")));
        page->scripts().insert(connect);
        QObject::connect(page, &QWebEnginePage::selectionChanged, m_view.data(), [this] {
            if (m_onSelection)
                m_onSelection(m_page && m_page->hasSelection() ? 1 : 0, 0);
        });
        return m_view;
    }

    bool LoadFromFile(const QString& fileName) override
    {
        if (!m_page || fileName.isEmpty())
            return false;
        m_page->load(QUrl::fromLocalFile(fileName));
        // True means only that the load was started, not that the file exists or has been shown.
        return true;
    }

    // Returns the attributes to write into the element's tag: for reply7 and click that is
    // data-pvelement="reply7" data-pvevent="click". They do nothing by themselves; the script in
    // InsertHTML finds them and attaches the listener, so the element must lie inside a section
    // filled that way.
    QString RegisterElementEvent(const QString& elementId, const QString& eventName) override
    {
        if (!m_bridge)
            return QString();
        m_bridge->elements.insert(elementId);
        // The page itself runs no script: the program's own world listens for the event.
        return QStringLiteral("data-pvelement=\"%1\" data-pvevent=\"%2\"")
            .arg(elementId.toHtmlEscaped(), eventName.toHtmlEscaped());
    }

    // Position 0 empties the section first, and the empty markup then adds nothing.
    void ClearSection(const QString& sectionId) override { InsertHTML(sectionId, QString(), 0); }

    // Position 0 replaces the section's content and any other value appends to it. An unknown
    // section id changes nothing. Elements already bound are marked with pvBound, so a second
    // insertion into the same section does not make them report twice.
    void InsertHTML(const QString& sectionId, const QString& html, std::int32_t position) override
    {
        // Wrapping each text in a one-item JSON list escapes quotes and line breaks. The id s1
        // becomes ["s1"], and the [0] in the script takes it out again.
        const QString id = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{sectionId}).toJson(QJsonDocument::Compact));
        const QString markup = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{html}).toJson(QJsonDocument::Compact));
        // Runs in the program's own script world: the page cannot see or call it.
        RunAndWait(m_page,
                   QStringLiteral("(function(){var s=document.getElementById(%1[0]);if(!s)return '';"
                                  "if(%3===0)s.innerHTML='';s.insertAdjacentHTML('beforeend',%2[0]);"
                                  "s.querySelectorAll('[data-pvelement]').forEach(function(e){if(e.pvBound)return;"
                                  "e.pvBound=true;e.addEventListener(e.getAttribute('data-pvevent'),function(ev){"
                                  "ev.stopPropagation();if(window.pvbridge)window.pvbridge.elementEvent("
                                  "e.getAttribute('data-pvelement'),e.getAttribute('data-pvevent'));});});return 'ok';})()")
                       .arg(id, markup, QString::number(position)), // one pass: "%1" in the markup stays text
                   QWebEngineScript::ApplicationWorld);
    }

    void CopySelection() override
    {
        if (m_page)
            m_page->triggerAction(QWebEnginePage::Copy);
    }

    void SelectAll() override
    {
        if (m_page)
            m_page->triggerAction(QWebEnginePage::SelectAll);
    }

    bool IsFocused() override
    {
        if (!m_view)
            return false;
        const QWidget* focus = QApplication::focusWidget();
        // The web engine gives keyboard focus to an inner widget, so testing the view alone would
        // miss it.
        return focus && (focus == m_view || m_view->isAncestorOf(focus));
    }

    void SetOnElementEvent(const std::function<void(const QString&, const QString&)>& h) override { m_onElement = h; }
    void SetOnSelectionChanged(const TPvLkBrowserValuesEvent& h) override { m_onSelection = h; }

private:
    QPointer<QWebEngineView> m_view;
    QPointer<OutsidePage> m_page;
    QPointer<ElementBridge> m_bridge;
    std::function<void(const QString&, const QString&)> m_onElement;
    TPvLkBrowserValuesEvent m_onSelection;
};

} // namespace

QString JsonString(const QString& text)
{
    // A JSON document needs a list or object at the top, so the text is wrapped and the outer
    // brackets are cut off: a"b becomes ["a\"b"], and dropping the first and last byte leaves
    // "a\"b" with its quotes, ready to paste into script.
    const QByteArray json = QJsonDocument::fromVariant(QVariantList{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Runs script and waits for its answer; the answer of a script that comes too late is dropped.
QWebEngineProfile* NewPrivateProfile()
{
    // Each call makes a new profile owned by the application object. The cache stays in memory and
    // cookies are not kept, so nothing carries over to the next run.
    auto* profile = new QWebEngineProfile(qApp);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    QWebEngineSettings* s = profile->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    return profile;
}

QString RunAndWait(QWebEnginePage* page, const QString& script, unsigned world)
{
    if (!page)
        return QString();
    // Held by shared pointer because the callback can outlive this call; the loop and the result
    // must still exist when a late answer arrives.
    struct State {
        QEventLoop loop;
        QString result;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    page->runJavaScript(script, world, [state](const QVariant& v) {
        // The answer is reduced to text. A script that ends in an object, or in nothing, gives an
        // empty string, so scripts should return strings or numbers.
        state->result = v.toString();
        state->done = true;
        state->loop.quit();
    });
    // Skips the loop when the answer is already there, since a quit sent before exec has no
    // effect.
    if (!state->done) {
        QTimer::singleShot(kScriptWaitMs, &state->loop, &QEventLoop::quit);
        // Ends the wait at once if the page is deleted meanwhile, for example by an event handled
        // in this loop.
        QObject::connect(page, &QObject::destroyed, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    // An empty string can mean an empty answer, a wait that ran out or a page that went away;
    // callers cannot tell which.
    return state->done ? state->result : QString();
}

QString ChannelClientScript(const QString& name)
{
    // Qt ships the channel's client code as a resource. The second part connects it, so pvbridge
    // becomes window.pvbridge, and window.pvbridgeReady is called if it exists. The name is filled
    // into that part alone, which leaves percent signs in Qt's code untouched. The connection
    // completes later, so script must test for the object before using it.
    QFile api(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    api.open(QIODevice::ReadOnly);
    return QString::fromUtf8(api.readAll())
           + QStringLiteral("\nnew QWebChannel(qt.webChannelTransport, function(c) { window.%1 = c.objects.%1; "
                            "if (window.%1Ready) window.%1Ready(); });")
                 .arg(name);
}

// The factories return the object without a view; the owner must call its create method before it
// can show anything.
pv::IntfPtr<IInterface> NewHTMLBrowser()
{
    return pv::IntfPtr<IInterface>(pv::makeIntf<TPvLkHTMLBrowser>());
}

pv::IntfPtr<IInterface> NewWebBrowser()
{
    return pv::IntfPtr<IInterface>(pv::makeIntf<TPvJWebBrowser>());
}

pv::IntfPtr<IInterface> NewMicroBlogViewer()
{
    return pv::IntfPtr<IInterface>(pv::makeIntf<TPvJMicroBlogViewer>());
}

} // namespace pvhtml

#include "PvLkHTMLBrowsers.moc"
