/*
 * Runs one web search in a page and keeps the address line, search box and status strip in step
 * with the browser. InitializeBrowser creates the view, and Search builds the address and
 * navigates to it; a search typed into the page's own box goes through ownSearch, which also tells
 * the owner. The flag m_loading links Search, the document-complete callback and
 * BrowserStatusText, deciding when "Done" may hide the strip. Colours come from the theme client
 * through applyTheme.
 */
#include "editor_window/framSearchBrowser.h"

#include "core/ui/PvJObjThemeManager.h"
#include "editor_window/PvJBrowserBinders.h"
#include "editor_window/PvJBrowserStatusStrip.h"
#include "editor_window/framWebSearchTextBox.h"
#include "platform/ColorsGui.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A child widget does not paint its palette's window colour by default, so auto-fill has to be
// switched on as well.
void fillWith(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}
} // namespace

struct TframSearchBrowser::BrowserRef {
    pv::IntfPtr<IPvLkHTMLBrowser> intf;
};

TframSearchBrowser::TframSearchBrowser(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framSearchBrowser"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    pnlToolbar = new QWidget(this);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    auto* bar = new QHBoxLayout(pnlToolbar);
    bar->setContentsMargins(4, 3, 4, 3);
    cxteAddress = new QLineEdit(pnlToolbar);
    cxteAddress->setObjectName(QStringLiteral("cxteAddress"));
    cxteAddress->setReadOnly(true);
    QFont f = cxteAddress->font();
    f.setPointSize(10);
    cxteAddress->setFont(f);
    framWebSearchTextBox = new TframWebSearchTextBox(pnlToolbar);
    framWebSearchTextBox->setMinimumWidth(200);
    framWebSearchTextBox->OnSearch = [this](const QString& text, const TPvJSearchEngineInfoRec& engine) {
        ownSearch(text, engine);
    };
    btnClose = new QToolButton(pnlToolbar);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoRaise(true);
    btnClose->setText(QStringLiteral("\u2715"));
    btnClose->setToolTip(tr("Close Current Search"));
    connect(btnClose, &QToolButton::clicked, this, [this] {
        if (OnClose)
            OnClose(m_pageIndex);
    });
    bar->addWidget(cxteAddress, 1);
    bar->addWidget(framWebSearchTextBox);
    bar->addWidget(btnClose);
    root->addWidget(pnlToolbar);

    pnlBrowser = new QWidget(this);
    pnlBrowser->setObjectName(QStringLiteral("pnlBrowser"));
    pnlBrowser->setFocusPolicy(Qt::StrongFocus);
    // Focus that lands on the panel is passed to the library's view in eventFilter.
    pnlBrowser->installEventFilter(this);
    // The library puts its view into this layout.
    auto* inner = new QVBoxLayout(pnlBrowser);
    inner->setContentsMargins(0, 0, 0, 0);
    root->addWidget(pnlBrowser, 1);
    pnlStatus = new TPvJBrowserStatusStrip(this);
    pnlStatus->hide();

    m_browser = std::make_unique<BrowserRef>();
    BindHTMLBrowser(m_browser->intf);
    if (!m_browser->intf)
        throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("GetHTMLBrowser")));
    m_browser->intf->SetOptionA(false);
    // The callbacks hold a guarded pointer that turns null once the frame is destroyed, so a late
    // call from the library does nothing.
    QPointer<TframSearchBrowser> self(this);
    m_browser->intf->SetOnDocumentComplete([self] {
        if (!self)
            return;
        // Cleared before any later "Done" arrives, so that BrowserStatusText hides the strip for
        // it.
        self->m_loading = false;
        self->pnlStatus->hide();
    });
    // Redirects and followed links replace the address that Search put in the line.
    m_browser->intf->SetOnAddressChange([self](const QString& address) {
        if (self)
            self->cxteAddress->setText(address);
    });
    m_browser->intf->SetOnStatusText([self](const QString& text) {
        if (self)
            self->BrowserStatusText(text);
    });
    m_browser->intf->SetOnContextMenu([self](std::int32_t x, std::int32_t y) {
        if (self && self->OnContextMenu)
            self->OnContextMenu(x, y);
    });

    // Created last because applyTheme uses the toolbar, address line, search box and status strip,
    // which must all exist by then.
    m_themeClient = std::make_unique<TPvQjThemeClient>();
    m_themeClient->OnApplyTheme = [this](const TPvQjThemeInfoRec& info) { applyTheme(info); };
    m_themeClient->ApplyCurrentTheme();
}

TframSearchBrowser::~TframSearchBrowser()
{
    if (m_registered)
        PvJRemoveDialogWindow(m_entry);
    // The theme callback captures a plain pointer to this frame, so the client goes before the
    // rest is taken down.
    m_themeClient.reset();
    if (m_browser && m_browser->intf) {
        m_browser->intf->SetOnDocumentComplete({});
        m_browser->intf->SetOnAddressChange({});
        m_browser->intf->SetOnStatusText({});
        m_browser->intf->SetOnContextMenu({});
    }
    m_browser.reset();
}

// The page index is stored before the early return, so calling this again with a new index
// renumbers the page without creating a second view. The index is what OnClose and OnSearch
// report. After a failed creation the handle stays null and the next call tries again.
void TframSearchBrowser::InitializeBrowser(int PageIndex)
{
    m_pageIndex = PageIndex;
    if (m_entry.Handle)
        return;
    QWidget* view = m_browser->intf->CreateBrowser(pnlBrowser);
    if (!view)
        return;
    m_entry = {0, view};
    PvJAddDialogWindow(m_entry);
    m_registered = true;
    pnlStatus->raise();
}

void TframSearchBrowser::Search(const QString& Keyword, std::int16_t Engine)
{
    m_keyword = Keyword;
    framWebSearchTextBox->SetSearchEngine(Engine);
    m_browser->intf->SetOptionB(Engine == 0);
    framWebSearchTextBox->SetText(Keyword);
    // An empty address means there is nothing to navigate to. The keyword and engine are still
    // shown in the search box, and the strip explains why no results appear.
    const QString address = PvJBuildWebSearchAddress(PvJWebSearchHost(), Keyword, Engine);
    cxteAddress->setText(address);
    if (address.isEmpty()) {
        m_loading = false;
        pnlStatus->ShowText(tr("Web search is not configured."));
        return;
    }
    // Set before Navigate, so that a status report arriving during that call already sees the page
    // as loading.
    m_loading = true;
    m_browser->intf->Navigate(address);
}

// Handles a search from the page's own box. Without an OnSearch handler, or with blank text such
// as three spaces, nothing happens. Otherwise the results load in this page first and the owner is
// told afterwards, with NewPage false because no other page is needed.
void TframSearchBrowser::ownSearch(const QString& text, const TPvJSearchEngineInfoRec& engine)
{
    if (!OnSearch || text.trimmed().isEmpty())
        return;
    Search(text, std::int16_t(engine.Engine));
    OnSearch(m_pageIndex, text, false, engine);
}

void TframSearchBrowser::CopySelection()
{
    m_browser->intf->Copy();
}

bool TframSearchBrowser::CanCopy()
{
    return m_browser->intf->CanCopy();
}

// Unlike other texts, "Done" depends on the loading state: while m_loading is true it is shown
// like any message, and once the document is complete it hides the strip. Only a truly empty text
// counts as empty here, so a single space would be shown.
void TframSearchBrowser::BrowserStatusText(const QString& text)
{
    if (text.isEmpty() || (text == QLatin1String("Done") && !m_loading)) {
        pnlStatus->hide();
        return;
    }
    pnlStatus->ShowText(text);
}

bool TframSearchBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // Before InitializeBrowser has created a view there is nothing to focus, hence the handle
    // test. The event is not consumed and still reaches the base class.
    if (watched == pnlBrowser && event->type() == QEvent::FocusIn && m_entry.Handle)
        m_browser->intf->SetFocus();
    return pv::Frame::eventFilter(watched, event);
}

void TframSearchBrowser::resizeEvent(QResizeEvent* e)
{
    // The strip lies over the frame outside its layout, so it has to be placed again after every
    // resize.
    pv::Frame::resizeEvent(e);
    pnlStatus->Place();
}

// Painting is held back until all parts have their new colours, so the change appears in one step.
// Each theme colour is converted with a palette colour as its fallback; the toolbar takes the
// gradient's start and the status strip its end.
void TframSearchBrowser::applyTheme(const TPvQjThemeInfoRec& info)
{
    setUpdatesEnabled(false);
    const QPalette pal = palette();
    const QColor start = pv::toQColor(info.ThemeGradientStart, pal, pal.color(QPalette::Window));
    const QColor end = pv::toQColor(info.ThemeGradientEnd, pal, pal.color(QPalette::Window));
    const QColor border = pv::toQColor(info.ThemeBorder, pal, pal.color(QPalette::Mid));
    fillWith(pnlToolbar, start);
    pnlStatus->SetColors(end, pv::toQColor(info.FontColor, pal, pal.color(QPalette::WindowText)));
    framWebSearchTextBox->ApplyColors(start, end, pv::toQColor(info.SelectionBackground, pal, pal.color(QPalette::Highlight)),
                                      border);
    cxteAddress->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(border.name()));
    setUpdatesEnabled(true);
}
