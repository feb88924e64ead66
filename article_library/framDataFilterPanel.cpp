/*
 * Offers a date range, a clickable hint and a comment-status button with arrows in one
 * fixed-height strip, and passes the user's choices to its owner through callbacks. A new range
 * travels from the combo box's signal to OnFilterChange, after which layoutPanel runs. The panel's
 * height and visibility both derive from which of the filter row and the hint strip are hidden, so
 * layoutPanel has to follow each change to either. Statuses are bits 0 to 4 of a set, and the
 * arrows walk round that set. The status button opens no menu itself: its request reaches the
 * owner once and is then held back until ResetStatusDropDown.
 */
#include "article_library/framDataFilterPanel.h"

#include "article_library/PvJGradientPanel.h"
#include "article_library/framSpecialHint.h"
#include "core/dmImages.h"
#include "core/ui/PvQjThemeInfo.h"
#include "platform/ColorsGui.h"
#include "platform/widgets/CommandIcons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>

namespace {

// The position in this list is the filter index that IsDateInFilter switches on and OnFilterChange
// reports, so reordering the captions changes what an index means. kAll must stay the index of
// "All".
const char* const kItems[] = {"Today", "Yesterday", "Last 7 Days", "This Month", "Last Month", "This Year", "Last Year", "All"};
constexpr int kAll = 7;

struct CommentStatusLook {
    int status;
    const char* caption;
    int image; // of the 16-pixel list
};
// Statuses 0 and 4 fit into a set but have no entry here, so SetCommentStatus ignores them.
const CommentStatusLook kCommentStatuses[] = {{1, "Approved", 79}, {2, "Pending", 88}, {3, "Spam", 82}};

const CommentStatusLook* commentStatusLook(int status)
{
    for (const CommentStatusLook& look : kCommentStatuses)
        if (look.status == status)
            return &look;
    return nullptr;
}

int statusCount(TPvJCommentStatusSet set)
{
    int n = 0;
    for (int s = 0; s <= 4; ++s)
        n += (set & PvJCommentStatusBit(s)) ? 1 : 0;
    return n;
}

} // namespace

TPvJStatusDropButton::TPvJStatusDropButton(QWidget* Parent)
    : QToolButton(Parent)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Only there so that the style draws the arrow; it is never opened.
    setMenu(new QMenu(this));
    SetDropDown(false);
}

// The popup mode doubles as the button's state: the mouse and key handlers read it back to tell a
// drop-down button from a plain one.
void TPvJStatusDropButton::SetDropDown(bool Value)
{
    setPopupMode(Value ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

void TPvJStatusDropButton::mousePressEvent(QMouseEvent* Event)
{
    if (popupMode() == QToolButton::MenuButtonPopup && Event->button() == Qt::LeftButton) {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QRect arrow = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
        // A press on the arrow ends here, so the button neither goes down nor sends a click. A
        // press beside the arrow goes on to the normal handling.
        if (arrow.contains(Event->position().toPoint())) {
            if (OnDropDown)
                OnDropDown();
            return;
        }
    }
    if (popupMode() == QToolButton::DelayedPopup) {
        // A plain button: no held-down menu either.
        QAbstractButton::mousePressEvent(Event);
        return;
    }
    QToolButton::mousePressEvent(Event);
}

void TPvJStatusDropButton::keyPressEvent(QKeyEvent* Event)
{
    // Alt+Down is the keyboard's way to the same request as a press on the arrow.
    if (popupMode() == QToolButton::MenuButtonPopup && Event->key() == Qt::Key_Down && (Event->modifiers() & Qt::AltModifier)) {
        if (OnDropDown)
            OnDropDown();
        return;
    }
    QToolButton::keyPressEvent(Event);
}

TframDataFilterPanel::TframDataFilterPanel(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framDataFilterPanel"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_filterRow = new TPvJGradientPanel(this);
    m_filterRow->setObjectName(QStringLiteral("pnlFilter"));
    m_filterRow->setFixedHeight(kFilterRowHeight);
    auto* row = new QHBoxLayout(m_filterRow);
    m_filterLabel = new QLabel(tr("Filter:"), m_filterRow);
    cxcbLayout = new QComboBox(m_filterRow);
    cxcbLayout->setObjectName(QStringLiteral("cxcbLayout"));
    for (const char* item : kItems)
        cxcbLayout->addItem(tr(item));
    cxcbLayout->setCurrentIndex(kAll);
    btnPreviousStatus = new QToolButton(m_filterRow);
    btnPreviousStatus->setObjectName(QStringLiteral("btnPreviousStatus"));
    btnPreviousStatus->setAutoRaise(true);
    btnPreviousStatus->setIcon(pv::CommandIcon(QStringLiteral("go-previous")));
    cxbtnPostCommentStatus = new TPvJStatusDropButton(m_filterRow);
    cxbtnPostCommentStatus->setObjectName(QStringLiteral("cxbtnPostCommentStatus"));
    cxbtnPostCommentStatus->OnDropDown = [this] { statusDropDownRequested(); };
    btnNextStatus = new QToolButton(m_filterRow);
    btnNextStatus->setObjectName(QStringLiteral("btnNextStatus"));
    btnNextStatus->setAutoRaise(true);
    btnNextStatus->setIcon(pv::CommandIcon(QStringLiteral("go-next")));
    connect(btnPreviousStatus, &QToolButton::clicked, this, [this] { stepStatus(false); });
    connect(btnNextStatus, &QToolButton::clicked, this, [this] { stepStatus(true); });
    row->addWidget(btnPreviousStatus);
    row->addWidget(cxbtnPostCommentStatus);
    row->addWidget(btnNextStatus);
    row->addStretch(1);
    row->addWidget(m_filterLabel);
    row->addSpacing(8 - row->spacing());
    row->addWidget(cxcbLayout);
    root->addWidget(m_filterRow);
    lnFilter = new TPvJGradientPanel(this);
    lnFilter->setObjectName(QStringLiteral("lnFilter"));
    lnFilter->setFixedHeight(1);
    root->addWidget(lnFilter);
    SpecialHint = new TframSpecialHint(this);
    SpecialHint->setObjectName(QStringLiteral("SpecialHint"));
    SpecialHint->SetClickable(true);
    SpecialHint->hide();
    // A click on the hint the owner leaves unhandled shows all entries again.
    SpecialHint->OnClick = [this](QObject*) {
        bool handled = false;
        if (OnHintClick)
            OnHintClick(handled);
        if (!handled)
            SetFilterIndex(kAll);
    };
    root->addWidget(SpecialHint);
    connect(cxcbLayout, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (OnFilterChange)
            OnFilterChange(index);
        layoutPanel();
    });
    HideStatusButtons();
    layoutPanel();
}

int TframDataFilterPanel::GetFilterIndex() const
{
    return cxcbLayout->currentIndex();
}

void TframDataFilterPanel::SetFilterIndex(int Index)
{
    // The combo box signals only an actual change, so OnFilterChange stays silent when the index
    // is already the current one.
    cxcbLayout->setCurrentIndex(Index);
}

// Compares calendar units, not lengths of time, so one date can match several items: the last day
// of a month, seen from the first day of the next, is both "Yesterday" and "Last Month". An
// invalid date passes for "All" alone.
bool TframDataFilterPanel::IsDateInFilter(int Index, const QDate& Date, const QDate& Today)
{
    if (Index == kAll)
        return true;
    if (!Date.isValid() || !Today.isValid())
        return false;
    const qint64 days = Date.daysTo(Today);
    // Counting months from year 0 carries over the turn of the year: January of year 2 is 25,
    // December of year 1 is 24, and the difference of 1 makes it last month.
    const int months = (Today.year() * 12 + Today.month()) - (Date.year() * 12 + Date.month());
    const int years = Today.year() - Date.year();
    switch (Index) {
    case 0: return days == 0;
    case 1: return days == 1;
    // Today counts as the first of the seven days, so differences 0 to 6 match; a date in the
    // future gives a negative difference and fails.
    case 2: return days >= 0 && days < 7;
    case 3: return months == 0;
    case 4: return months == 1;
    case 5: return years == 0;
    case 6: return years == 1;
    default: return false;
    }
}

void TframDataFilterPanel::SetFilterVisible(bool Value)
{
    m_filterRow->setVisible(Value);
    lnFilter->setVisible(Value);
    layoutPanel();
}

void TframDataFilterPanel::SetFilterLabel(const QString& Text)
{
    m_filterLabel->setText(Text);
}

void TframDataFilterPanel::SetHintText(const QString& Text)
{
    SpecialHint->SetHintText(Text);
    // A text of blanks alone hides the strip as an empty one does.
    SpecialHint->setVisible(!Text.trimmed().isEmpty());
    layoutPanel();
}

QString TframDataFilterPanel::HintText() const
{
    return SpecialHint->GetHintText();
}

bool TframDataFilterPanel::HintVisible() const
{
    // Asks for the strip's own hidden flag, because isVisible would also be false while a parent
    // window is not shown.
    return !SpecialHint->isHidden();
}

void TframDataFilterPanel::SetWarningStyle(bool Value)
{
    SpecialHint->SetHintStyle(Value ? 2 : 1);
}

void TframDataFilterPanel::ApplyThemeColors(const TPvQjThemeInfoRec& Theme)
{
    m_filterRow->SetColors(pv::toQColor(Theme.ThemeGradientStart), pv::toQColor(Theme.ThemeGradientEnd));
    lnFilter->SetColor(pv::toQColor(Theme.ThemeBorder));
    pv::setLabelTextColor(m_filterLabel, pv::toQColor(Theme.FontColor));
    SpecialHint->ApplyThemeColors(Theme);
}

int TframDataFilterPanel::NextCommentStatus(TPvJCommentStatusSet Set, int Status)
{
    // Without one of the bits 0 to 4 the loop below would never end.
    if (!(Set & 0x1F))
        return Status;
    // Steps before it tests, so Status itself comes last, after a full round. With the set {1, 3}
    // and status 3 it tries 4, 0 and 1 and returns 1. A negative or too large Status starts over
    // at 0.
    int s = Status;
    do
        s = s + 1 >= 5 || s < 0 ? 0 : s + 1;
    while (!(Set & PvJCommentStatusBit(s)));
    return s;
}

int TframDataFilterPanel::PreviousCommentStatus(TPvJCommentStatusSet Set, int Status)
{
    if (!(Set & 0x1F))
        return Status;
    // The same walk downwards: with the set {1, 3} and status 1 it tries 0, 4 and 3 and returns 3.
    // A Status outside 0 to 4 starts at 4.
    int s = Status;
    do
        s = s <= 0 || s > 4 ? 4 : s - 1;
    while (!(Set & PvJCommentStatusBit(s)));
    return s;
}

// Stores the set and settles the arrows' visibility before it calls SetCommentStatus, which reads
// both to build the arrows' hints. A single status is selected at once, as there is nothing to
// choose.
void TframDataFilterPanel::SetCommentStatusSet(TPvJCommentStatusSet Set)
{
    m_statusSet = Set;
    const int count = statusCount(Set);
    if (count == 0) {
        HideStatusButtons();
        return;
    }
    cxbtnPostCommentStatus->SetDropDown(count > 1);
    cxbtnPostCommentStatus->show();
    btnPreviousStatus->setVisible(count > 1);
    btnNextStatus->setVisible(count > 1);
    if (count == 1)
        SetCommentStatus(NextCommentStatus(Set, 0));
    else
        SetCommentStatus(m_status); // the arrows' hints follow the new set
}

// Changes the look without calling OnStatusChange, so an owner can set the status without being
// called back; stepStatus does the reporting for the arrows.
void TframDataFilterPanel::SetCommentStatus(int Status)
{
    const CommentStatusLook* look = commentStatusLook(Status);
    if (!look)
        return;
    m_status = Status;
    cxbtnPostCommentStatus->setText(tr(look->caption));
    QPixmap glyph;
    if (dmImages)
        dmImages->GetBitmap16(look->image, &glyph);
    cxbtnPostCommentStatus->setIcon(QIcon(glyph));
    // A hidden arrow means that there is no second status to switch to, so the hints are left
    // alone.
    if (btnNextStatus->isHidden())
        return;
    const auto hint = [this](int status) {
        const CommentStatusLook* other = commentStatusLook(status);
        return tr("Switch to \"%1\"").arg(other ? tr(other->caption) : QString());
    };
    btnNextStatus->setToolTip(hint(NextCommentStatus(m_statusSet, Status)));
    btnPreviousStatus->setToolTip(hint(PreviousCommentStatus(m_statusSet, Status)));
}

void TframDataFilterPanel::HideStatusButtons()
{
    cxbtnPostCommentStatus->hide();
    btnPreviousStatus->hide();
    btnNextStatus->hide();
}

void TframDataFilterPanel::ResetStatusDropDown()
{
    m_dropDownArmed = true;
}

void TframDataFilterPanel::stepStatus(bool Forward)
{
    if (!(m_statusSet & 0x1F))
        return;
    const int status = Forward ? NextCommentStatus(m_statusSet, m_status) : PreviousCommentStatus(m_statusSet, m_status);
    SetCommentStatus(status);
    if (OnStatusChange)
        OnStatusChange(status);
}

void TframDataFilterPanel::statusDropDownRequested()
{
    // One request until the owner re-arms: its menu stays the only one open.
    if (!m_dropDownArmed)
        return;
    // Disarmed before the owner is called, so a further press while its menu is open sends
    // nothing.
    m_dropDownArmed = false;
    const QPoint at = cxbtnPostCommentStatus->mapToGlobal(QPoint(0, cxbtnPostCommentStatus->height()));
    if (OnStatusDropDown)
        OnStatusDropDown(at, m_statusSet);
}

void TframDataFilterPanel::layoutPanel()
{
    // Filter row and strip, or either alone; two pixels of lines below.
    const bool row = !m_filterRow->isHidden();
    // The hidden flags hold even while the parent is not shown, which isVisible would not. With
    // the filter row alone the height is 31 + 2 = 33.
    const bool hint = !SpecialHint->isHidden();
    setFixedHeight((row ? kFilterRowHeight : 0) + (hint ? TframSpecialHint::kHeight : 0) + 2);
    setVisible(row || hint);
}
