#include "companion/PvLkHTMLEditor/PvLkHTMLEditView.h"

#include "companion/PvLkHTMLEditor/PvLkWebSupport.h"
#include "core/PvLkContextLabel.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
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

namespace {

using pvhtml::JsonString;

constexpr int kReadyWaitMs = 20000;

// The program's own pages: pictures from local files, nothing kept on disk, no plug-ins or windows, and
// no script of the shown markup (the program works from its own script world).
QWebEngineProfile* EditorProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = pvhtml::NewPrivateProfile();
        QWebEngineSettings* s = profile->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    }
    return profile;
}

// A font name goes into the page's style sheet: nothing that could end the rule or the element.
QString SafeFontName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_')
            out += c;
    return out;
}

class EditPage final : public QWebEnginePage {
public:
    explicit EditPage(QObject* parent) : QWebEnginePage(EditorProfile(), parent) {}

protected:
    // The editing page never goes anywhere: links open in the desktop's browser when followed.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
        if (type == NavigationTypeLinkClicked) {
            pv::openOutsideLink(url.toString(QUrl::FullyEncoded));
            return false;
        }
        return type == NavigationTypeTyped || type == NavigationTypeOther;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

} // namespace

// The page's end of the channel.
class TPvLkHTMLEditBridge final : public QObject {
    Q_OBJECT
public:
    std::function<void()> onChanged;
    std::function<void(const QString&)> onCaret;
    bool ready = false;

public slots:
    void pageReady() { ready = true; }
    void contentChanged()
    {
        if (onChanged)
            onChanged();
    }
    void caretMoved(const QString& state)
    {
        if (onCaret)
            onCaret(state);
    }
};

struct TPvLkHTMLEditView::Impl {
    QPointer<QWebEngineView> view;
    QPointer<EditPage> page;
    TPvLkHTMLEditBridge* bridge = nullptr;
    bool loaded = false;
};

TPvLkHTMLEditView::TPvLkHTMLEditView(QWidget* host, const QString& content, const QString& fontName, int fontSize,
                                     std::function<void()> onChanged)
    : d(std::make_unique<Impl>())
{
    d->view = new QWebEngineView(host);
    d->page = new EditPage(d->view);
    d->view->setPage(d->page);
    if (host) {
        QLayout* layout = host->layout();
        if (!layout) {
            layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(d->view);
    }
    d->bridge = new TPvLkHTMLEditBridge;
    d->bridge->setParent(d->page);
    d->bridge->onChanged = std::move(onChanged);
    auto* channel = new QWebChannel(d->page);
    channel->registerObject(QStringLiteral("pvedit"), d->bridge);
    d->page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("pvedit"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(
        QStringLiteral("window.pveditReady = function() {"
                       "  var observer = new MutationObserver(function() { window.pvedit.contentChanged(); });"
                       "  var watch = function() { observer.observe(document.body,"
                       "    {subtree: true, childList: true, characterData: true, attributes: true}); };"
                       "  window.pvSetContent = function(html) { observer.disconnect(); document.body.innerHTML = html;"
                       "    observer.takeRecords(); watch(); };"
                       "  window.pvCaretState = function() {"
                       "    var s = getSelection(), r = s.rangeCount ? s.getRangeAt(0) : null;"
                       "    var n = r ? r.startContainer : document.body, el = n.nodeType == 1 ? n : n.parentElement;"
                       "    if (!el || !document.body.contains(el)) el = document.body;"
                       "    var top = el; while (top.parentNode && top.parentNode != document.body && top != document.body) top = top.parentNode;"
                       "    var st = {line: 1, column: 1};"
                       "    if (top != document.body) {"
                       "      for (var c = document.body.firstChild; c && c != top; c = c.nextSibling)"
                       "        if (c.nodeType != 3 || c.data.trim()) ++st.line;"
                       "      var q = document.createRange(); q.setStart(top, 0);"
                       "      if (r) { q.setEnd(r.startContainer, r.startOffset); st.column = q.toString().length + 1; } }"
                       "    var li = el.closest('li'); st.list = li ? (li.parentElement.nodeName == 'OL' ? 2 : 1) : 0;"
                       "    st.listNo = li ? Array.prototype.indexOf.call(document.querySelectorAll('ol,ul'), li.parentElement) : -1;"
                       "    var cs = getComputedStyle(el); st.align = cs.textAlign; st.font = cs.fontFamily;"
                       "    st.size = Math.round(parseFloat(cs.fontSize) * 0.75); st.color = cs.color;"
                       "    ['bold','italic','underline','strikeThrough','superscript','subscript'].forEach(function(c) {"
                       "      st[c] = document.queryCommandState(c); });"
                       "    st.selected = r ? !r.collapsed : false; st.table = !!el.closest('td,th');"
                       "    var one = r && r.startContainer == r.endContainer && r.endOffset - r.startOffset == 1"
                       "      ? r.startContainer.childNodes[r.startOffset] : null;"
                       "    st.picture = one && one.nodeName == 'IMG' ? (one.getAttribute('data-pvtag') || '') : null;"
                       "    return JSON.stringify(st); };"
                       "  window.pvReportCaret = function() { window.pvedit.caretMoved(window.pvCaretState()); };"
                       "  document.addEventListener('selectionchange', window.pvReportCaret);"
                       "  watch(); window.pvedit.pageReady(); };\n")
        + pvhtml::ChannelClientScript(QStringLiteral("pvedit")));
    d->page->scripts().insert(script);
    QObject::connect(d->page, &QWebEnginePage::loadFinished, d->page, [impl = d.get()](bool) { impl->loaded = true; });

    const QString page =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                       "body{font-family:%1;font-size:%2pt;margin:8px;word-wrap:break-word;min-height:90vh;outline:none}"
                       "div[data-pvreadmore]{border-top:2px dashed #888;height:0;margin:10px 0}"
                       "img{max-width:100%}</style></head><body contenteditable=\"true\">%3</body></html>")
            .arg(JsonString(SafeFontName(fontName)),
                 QString::number(fontSize > 0 ? fontSize : 11), content);
    // A file base lets the entry's pictures show from their local files.
    d->page->setHtml(page, QUrl(QStringLiteral("file:///")));
}

TPvLkHTMLEditView::~TPvLkHTMLEditView()
{
    delete d->view.data();
}

void TPvLkHTMLEditView::WarmUp()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app))
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            static bool done = false;
            if (done)
                return;
            done = true;
            // A blank page of the profile starts the engine; it goes once loaded, or when the program ends.
            auto* page = new QWebEnginePage(EditorProfile());
            QObject::connect(page, &QWebEnginePage::loadFinished, page, &QObject::deleteLater);
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, page, [page] { delete page; });
            page->setHtml(QString());
        },
        Qt::QueuedConnection);
}

QWidget* TPvLkHTMLEditView::Widget() const
{
    return d->view;
}

bool TPvLkHTMLEditView::WaitReady()
{
    if (d->bridge && d->bridge->ready)
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!d->page || (d->bridge && d->bridge->ready))
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(kReadyWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return d->page && d->bridge->ready;
}

void TPvLkHTMLEditView::SetOnCaret(std::function<void(const QString&)> onCaret)
{
    d->bridge->onCaret = std::move(onCaret);
}

void TPvLkHTMLEditView::ReportCaret()
{
    Run(QStringLiteral("window.pvReportCaret(); 'ok'"));
}

QString TPvLkHTMLEditView::Run(const QString& script)
{
    if (!WaitReady())
        return QString();
    return pvhtml::RunAndWait(d->page, script, QWebEngineScript::ApplicationWorld);
}

QString TPvLkHTMLEditView::Content()
{
    return Run(QStringLiteral("document.body.innerHTML"));
}

void TPvLkHTMLEditView::SetContent(const QString& html)
{
    Run(QStringLiteral("window.pvSetContent(%1); 'ok'").arg(JsonString(html)));
}

void TPvLkHTMLEditView::Exec(const QString& command, const QString& value)
{
    // Without a caret in the page yet, commands work at its end.
    Run(QStringLiteral("(function(){ var s = document.getSelection();"
                       " if (!s.rangeCount || !document.body.contains(s.anchorNode)) {"
                       " var r = document.createRange(); r.selectNodeContents(document.body); r.collapse(false);"
                       " s.removeAllRanges(); s.addRange(r); }"
                       " document.execCommand(%1, false, %2); return 'ok'; })()")
            .arg(JsonString(command), JsonString(value)));
}

void TPvLkHTMLEditView::InsertHTML(const QString& html)
{
    Exec(QStringLiteral("insertHTML"), html);
}

bool TPvLkHTMLEditView::FindInPage(const QString& text, bool backward, bool matchCase, bool wrap)
{
    // The match becomes the selection, as the commands that follow a search expect.
    return Run(QStringLiteral("String(window.find(%1, %2, %3, %4))")
                   .arg(JsonString(text), matchCase ? QStringLiteral("true") : QStringLiteral("false"),
                        backward ? QStringLiteral("true") : QStringLiteral("false"),
                        wrap ? QStringLiteral("true") : QStringLiteral("false")))
           == QLatin1String("true");
}

void TPvLkHTMLEditView::Trigger(Action action)
{
    if (!WaitReady())
        return;
    // Commands that only touch the page run as script, so that what follows sees their outcome.
    switch (action) {
    case Cut: d->page->triggerAction(QWebEnginePage::Cut); break;
    case Copy: d->page->triggerAction(QWebEnginePage::Copy); break;
    case Paste: d->page->triggerAction(QWebEnginePage::Paste); break;
    case Undo: Run(QStringLiteral("document.execCommand('undo'); 'ok'")); break;
    case Redo: Run(QStringLiteral("document.execCommand('redo'); 'ok'")); break;
    case SelectAll: Run(QStringLiteral("document.execCommand('selectAll'); 'ok'")); break;
    }
}

bool TPvLkHTMLEditView::Find(const QString& text, bool backward, bool matchCase)
{
    if (!WaitReady() || text.isEmpty())
        return false;
    QWebEnginePage::FindFlags flags;
    if (backward)
        flags |= QWebEnginePage::FindBackward;
    if (matchCase)
        flags |= QWebEnginePage::FindCaseSensitively;
    struct State {
        QEventLoop loop;
        bool done = false;
        bool found = false;
    };
    auto state = std::make_shared<State>();
    d->page->findText(text, flags, [state](const QWebEngineFindTextResult& r) {
        state->found = r.numberOfMatches() > 0;
        state->done = true;
        state->loop.quit();
    });
    if (!state->done) {
        QTimer::singleShot(kReadyWaitMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    return state->found;
}

bool TPvLkHTMLEditView::CanTrigger(Action action) const
{
    if (!d->page)
        return false;
    const QWebEnginePage::WebAction a = action == Undo ? QWebEnginePage::Undo
                                        : action == Redo ? QWebEnginePage::Redo
                                        : action == Paste ? QWebEnginePage::Paste
                                        : action == Cut ? QWebEnginePage::Cut
                                        : action == Copy ? QWebEnginePage::Copy
                                                         : QWebEnginePage::SelectAll;
    return d->page->action(a)->isEnabled();
}

QString TPvLkHTMLEditView::SelectedText() const
{
    return d->page ? d->page->selectedText() : QString();
}

void TPvLkHTMLEditView::SetReadOnly(bool value)
{
    Run(QStringLiteral("document.body.contentEditable = %1; 'ok'").arg(value ? QStringLiteral("'false'") : QStringLiteral("'true'")));
}

void TPvLkHTMLEditView::Focus()
{
    if (d->view)
        d->view->setFocus();
}

#include "PvLkHTMLEditView.moc"
