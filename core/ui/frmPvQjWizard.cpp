/*
 * Lays out a wizard as header, page control and button row, and changes pages by applying a
 * page-information record. GoNext and GoBack start with an empty record and pass it, with the
 * current page index, to DoNextPage or DoBackPage. An override fills the record and the inherited
 * version hands it to ShowPage, which sets texts, buttons, page and focus. Button state is kept in
 * acBack, acNext and acCancel rather than in the buttons themselves. This class connects none of
 * these three to a handler.
 */
#include "core/ui/frmPvQjWizard.h"

#include "core/ui/PvSkinController.h"
#include "core/ui/PvWidgets.h"
#include "platform/ColorsGui.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Event filter that one wizard shares among its radio buttons. It is a child of the Next action it
// triggers, so it is destroyed with that action and m_next does not outlive its target.
class TPvQjNextOnDoubleClick : public QObject {
public:
    explicit TPvQjNextOnDoubleClick(QAction* next) : QObject(next), m_next(next) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            if (auto* rb = qobject_cast<QRadioButton*>(watched); rb && rb->isEnabled()) {
                rb->setChecked(true);
                // The choice is checked before Next is triggered, so the page change already sees
                // it. With Next disabled or hidden, the double click only picks the choice; the
                // event is consumed either way.
                if (m_next->isEnabled() && m_next->isVisible())
                    m_next->trigger();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction* m_next;
};

} // namespace

void TfrmPvQjWizard::NextOnDoubleClick(QRadioButton* Choice)
{
    // Made on first use, because acNext is its parent and must exist. Qt keeps a filter only once
    // per object, so passing the same choice again does not trigger Next twice.
    if (!m_nextOnDoubleClick)
        m_nextOnDoubleClick = new TPvQjNextOnDoubleClick(acNext);
    Choice->installEventFilter(m_nextOnDoubleClick);
}

TfrmPvQjWizard::TfrmPvQjWizard(QWidget* parent)
    : TfrmPvQjDialog(parent)
{
    setMinimumHeight(402);
    resize(500, 402);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    root->setSpacing(0);

    Panel1 = new pv::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(54);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    auto* header = new QHBoxLayout(Panel1);
    header->setContentsMargins(12, 6, 8, 6);
    auto* texts = new QVBoxLayout();
    lblPageMainTitle = new QLabel(Panel1);
    lblPageMainTitle->setObjectName(QStringLiteral("lblPageMainTitle"));
    lblPageDescription = new QLabel(Panel1);
    lblPageDescription->setObjectName(QStringLiteral("lblPageDescription"));
    lblPageDescription->setIndent(12);
    texts->addWidget(lblPageMainTitle);
    texts->addWidget(lblPageDescription);
    header->addLayout(texts, 1);
    imgNewPost = new QLabel(Panel1);
    imgNewPost->setObjectName(QStringLiteral("imgNewPost"));
    imgNewPost->setFixedSize(32, 32);
    header->addWidget(imgNewPost);
    root->addWidget(Panel1);

    bvTop = new QFrame(this);
    bvTop->setFrameShape(QFrame::HLine);
    bvTop->setFrameShadow(QFrame::Sunken);
    root->addWidget(bvTop);

    cxpcWizardPage = new QTabWidget(this);
    cxpcWizardPage->setObjectName(QStringLiteral("cxpcWizardPage"));
    cxpcWizardPage->setFocusPolicy(Qt::NoFocus);
    cxpcWizardPage->setDocumentMode(true);
    cxtsMain = new QWidget();
    // The name has to be set before AddPage, which uses it as the tab text. As the first page
    // added, cxtsMain gets index 0, the page that an unfilled record points to.
    cxtsMain->setObjectName(QStringLiteral("cxtsMain"));
    AddPage(cxtsMain);
    root->addWidget(cxpcWizardPage, 1);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    root->addWidget(Bevel1);

    acNext = new QAction(tr("&Next"), this);
    acNext->setToolTip(tr("Next"));
    acNext->setObjectName(QStringLiteral("acNext"));
    acBack = new QAction(tr("&Back"), this);
    acBack->setToolTip(tr("Back"));
    acBack->setObjectName(QStringLiteral("acBack"));

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(8, 8, 8, 0);
    buttons->addStretch(1);
    btnBack = new pv::ActionButton(acBack, this);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new pv::ActionButton(acNext, this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    btnClose = new pv::ActionButton(acCancel, this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addSpacing(8);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);

    SetBoldFont(lblPageMainTitle);
    // Hidden tabs cannot be clicked, which leaves page changes to ShowPage, where title and
    // buttons change along with the page.
    SetTabsVisible(false);
    acBack->setText(tr("&Back"));
}

// The page control becomes the page's parent and so owns it. The returned index is the value to
// put into PageIndex. Without the background fill, the window colour set by ApplyPageColors would
// not be painted by the page itself.
int TfrmPvQjWizard::AddPage(QWidget* page)
{
    page->setAutoFillBackground(true);
    return cxpcWizardPage->addTab(page, page->objectName());
}

QWidget* TfrmPvQjWizard::Page(int index) const
{
    return cxpcWizardPage->widget(index);
}

int TfrmPvQjWizard::GetActivePageIndex() const
{
    return cxpcWizardPage->currentIndex();
}

bool TfrmPvQjWizard::IsActivePage(int PageIndex) const
{
    return GetActivePageIndex() == PageIndex;
}

void TfrmPvQjWizard::SetTabsVisible(bool Visible)
{
    cxpcWizardPage->tabBar()->setVisible(Visible);
}

// Changes neither visibility nor captions, and holds only until the next ShowPage, which sets the
// enabled state of each button it shows.
void TfrmPvQjWizard::EnableButtons(bool BackEnabled, bool NextEnabled, bool CancelEnabled)
{
    acBack->setEnabled(BackEnabled);
    acNext->setEnabled(NextEnabled);
    acCancel->setEnabled(CancelEnabled);
}

void TfrmPvQjWizard::CloseWithOk()
{
    SetModalResult(mrOk);
}

void TfrmPvQjWizard::CloseWithCancel()
{
    SetModalResult(mrCancel);
}

// The kind is stored as the action's tag and also picks the text. Kind 0 takes the given caption;
// kinds 1 to 3 pick row kind - 1 of the table, with column 0 for Back, 1 for Next and 2 for
// Cancel. Kind 2 on Next reads table[1][1], "&Finish"; kind 2 on Back finds a null entry and keeps
// the old text. A kind above 3 changes the tag alone.
void TfrmPvQjWizard::setCaption(QAction* action, std::uint8_t kind, const QString& caption, int column)
{
    pv::setWidgetTag(action, kind);
    static const char* const table[3][3] = {
        {"&Back", "&Next", "&Close"},
        {nullptr, "&Finish", "&Cancel"},
        {nullptr, "&OK", "&Skip"},
    };
    if (kind == 0) {
        action->setText(caption);
    } else if (kind <= 3) {
        if (const char* text = table[kind - 1][column])
            action->setText(tr(text));
    }
}

void TfrmPvQjWizard::SetBackCaption(std::uint8_t Kind, const QString& Caption)
{
    setCaption(acBack, Kind, Caption, 0);
}

void TfrmPvQjWizard::SetNextCaption(std::uint8_t Kind, const QString& Caption)
{
    setCaption(acNext, Kind, Caption, 1);
}

void TfrmPvQjWizard::SetCancelCaption(std::uint8_t Kind, const QString& Caption)
{
    setCaption(acCancel, Kind, Caption, 2);
}

void TfrmPvQjWizard::applyButton(QAction* action, const TPvQjBackButtonPropertiesRec& rec, int column)
{
    action->setVisible(rec.Visible);
    // A hidden button keeps its former enabled state, caption and tag; the record that shows it
    // again sets them anew.
    if (!rec.Visible)
        return;
    action->setEnabled(rec.Enabled);
    setCaption(action, rec.CaptionKind, rec.Caption, column);
}

void TfrmPvQjWizard::SetBackButton(const TPvQjBackButtonPropertiesRec& Rec)
{
    applyButton(acBack, Rec, 0);
}

void TfrmPvQjWizard::SetNextButton(const TPvQjNextButtonPropertiesRec& Rec)
{
    applyButton(acNext, Rec, 1);
}

void TfrmPvQjWizard::SetCancelButton(const TPvQjCancelButtonPropertiesRec& Rec)
{
    applyButton(acCancel, Rec, 2);
}

void TfrmPvQjWizard::SetPageTitle(const QString& Title, const QString& Description)
{
    lblPageMainTitle->setText(Title);
    lblPageDescription->setText(Description);
}

void TfrmPvQjWizard::ShowPage(const TPvQjPageInfoRec& PageInfo)
{
    SetPageTitle(PageInfo.Title, PageInfo.Description);
    SetBackButton(PageInfo.BackButton);
    SetNextButton(PageInfo.NextButton);
    SetCancelButton(PageInfo.CancelButton);
    // PageIndex must be an index that AddPage returned, since title and buttons have already been
    // changed for it. Focus follows the switch because the control's page is not showing before
    // that, and it is left alone while the wizard itself is not visible.
    cxpcWizardPage->setCurrentIndex(PageInfo.PageIndex);
    if (PageInfo.FocusControl && isVisible())
        PageInfo.FocusControl->setFocus();
}

bool TfrmPvQjWizard::Execute()
{
    // Through ShowModal: a wizard freed on close stays readable until its caller returns to the loop.
    return ShowModal() == mrOk;
}

void TfrmPvQjWizard::ApplyPageColors(const TPvQjThemeInfoRec& ThemeInfo)
{
    for (int i = 0; i < cxpcWizardPage->count(); ++i) {
        QWidget* page = cxpcWizardPage->widget(i);
        // Starts from the page's own palette, so its other colour roles survive a theme change.
        QPalette p = page->palette();
        p.setColor(QPalette::Window,
                   pv::widgetTag(page) != 0 ? QColor(Qt::white) : pv::toQColor(ThemeInfo.LightBackground));
        page->setPalette(p);
        page->setAutoFillBackground(true);
    }
}

// If no override fills the record, ShowPage receives the defaults: page 0, empty texts and all
// three buttons hidden. An override that wants to stay on the current page can return without
// calling the inherited version, as nothing is changed before that call.
void TfrmPvQjWizard::GoNext()
{
    TPvQjPageInfoRec info;
    DoNextPage(GetActivePageIndex(), info);
}

void TfrmPvQjWizard::GoBack()
{
    TPvQjPageInfoRec info;
    DoBackPage(GetActivePageIndex(), info);
}

void TfrmPvQjWizard::DoNextPage(int, TPvQjPageInfoRec& PageInfo)
{
    ShowPage(PageInfo);
}

void TfrmPvQjWizard::DoBackPage(int, TPvQjPageInfoRec& PageInfo)
{
    ShowPage(PageInfo);
}
