/*
 * Puts the library's browser into a white panel and relays its completion and status reports to
 * the owner and the status strip. The constructor binds the browser interface and its callbacks,
 * but the view itself exists only after InitializeBrowser succeeds. That view is also entered in
 * the dialog window list, and the destructor takes it out again.
 */
#include "editor_window/framHTMLBrowser.h"

#include "editor_window/PvJBrowserBinders.h"
#include "editor_window/PvJBrowserStatusStrip.h"

#include <QPointer>
#include <QVBoxLayout>

// The header only forward-declares this struct, which keeps the interface type out of it.
struct TframHTMLBrowser::BrowserRef {
    pv::IntfPtr<IPvJWebBrowser> intf;
};

TframHTMLBrowser::TframHTMLBrowser(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framHTMLBrowser"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pnlBrowser = new QWidget(this);
    pnlBrowser->setObjectName(QStringLiteral("pnlBrowser"));
    QPalette pal = pnlBrowser->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pnlBrowser->setPalette(pal);
    pnlBrowser->setAutoFillBackground(true);
    // The library puts its view into this layout.
    auto* inner = new QVBoxLayout(pnlBrowser);
    inner->setContentsMargins(0, 0, 0, 0);
    root->addWidget(pnlBrowser);
    pnlStatus = new TPvJBrowserStatusStrip(this);
    pnlStatus->ShowText(tr("Initializing..."));

    m_browser = std::make_unique<BrowserRef>();
    BindWebBrowser(m_browser->intf);
    if (!m_browser->intf)
        throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("GetWebBrowser")));
    // The browser may outlive a callback's frame for a moment while it is released.
    QPointer<TframHTMLBrowser> self(this);
    // Only state 1 counts as success; any other number is passed on as a failure with its text.
    m_browser->intf->SetOnComplete([self](std::int32_t state, const QString& text) {
        if (self && self->OnComplete)
            self->OnComplete(state == 1, text);
    });
    m_browser->intf->SetOnStatusText([self](const QString& text) {
        if (self)
            self->BrowserStatusText(text);
    });
}

// The list entry holds the view's pointer, so it is removed before the browser is released. The
// callbacks are emptied first too, so that the release does not call back into a half-destroyed
// frame.
TframHTMLBrowser::~TframHTMLBrowser()
{
    if (m_registered)
        PvJRemoveDialogWindow(m_entry);
    if (m_browser && m_browser->intf) {
        m_browser->intf->SetOnComplete({});
        m_browser->intf->SetOnStatusText({});
    }
    m_browser.reset();
}

// Repeated calls do nothing once a view exists. If creation fails, the handle stays null and a
// later call tries again.
void TframHTMLBrowser::InitializeBrowser()
{
    if (m_entry.Handle)
        return;
    m_browser->intf->SetTargetKind(0);
    QWidget* view = m_browser->intf->CreateBrowser(pnlBrowser);
    if (!view)
        return;
    m_entry = {4, view};
    PvJAddDialogWindow(m_entry);
    m_registered = true;
    pnlStatus->raise();
}

void TframHTMLBrowser::SetTargetId(std::int32_t id)
{
    m_browser->intf->SetTargetId(id);
}

void TframHTMLBrowser::SetTargetKind(std::int32_t kind)
{
    if (kind >= 0 && kind <= 2)
        m_browser->intf->SetTargetKind(kind);
}

void TframHTMLBrowser::Navigate(const QString& address)
{
    m_browser->intf->Navigate(address);
}

void TframHTMLBrowser::BrowserStatusText(const QString& text)
{
    if (text.trimmed().isEmpty() || text == QLatin1String("Done")) {
        pnlStatus->hide();
        return;
    }
    pnlStatus->ShowText(text);
}

void TframHTMLBrowser::resizeEvent(QResizeEvent* e)
{
    pv::Frame::resizeEvent(e);
    pnlStatus->Place();
}
