/*
 * Shows microblog messages in five panes, either one pane filling the panel or a set chosen by the
 * filter mode side by side at a fixed width. The constructor builds all panes once; afterwards
 * they are only shown, hidden and refilled. SetLayout drives the rest: it sets the bit mask
 * m_visible, showPanes sizes the panes, applyPaneStates handles the busy state and asks for
 * messages, and activatePane picks the active pane and tells the owner. The panel fetches nothing
 * itself: requests leave through OnLoadMessages, and SetMessageCounts brings in the numbers the
 * footers show.
 */
#include "microblog_ui/frmMicroblogStatusPanel.h"

#include "article_library/PvJGradientPanel.h"
#include "article_library/framSpecialHint.h"
#include "core/dmImages.h"
#include "platform/ColorsGui.h"
#include "platform/Format.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kHeaderHeight = 22;
constexpr int kFooterHeight = 24;

struct KindDef {
    const char* Caption;
    int Icon;
    const char* ViewName;
};

// Indexed by kind minus 1, so the row order defines the kind numbers used throughout: 1 is
// "Updates", 4 "My Message", 5 "Timeline". Moving a row would break the mode sets in SetLayout and
// the cases in IsActiveFocusedOwnMessage.
const KindDef kKinds[TfrmMicroblogStatusPanel::kKindCount] = {
    {"Updates", 58, "framAllFriendsNotes"},
    {"Conversation", 57, "framReplyNotes"},
    {"Private Message", 22, "framPrivateNotes"},
    {"My Message", 47, "framMyNotes"},
    {"Timeline", 52, "framTimeline"},
};

QPixmap glyph16(int index)
{
    // Without the image module the pixmap is null, and the headers and buttons simply show no
    // icon.
    if (!dmImages)
        return {};
    QPixmap p;
    dmImages->GetBitmap16(index, &p);
    return p;
}

TPvJGradientPanel* makeLine(QWidget* parent)
{
    auto* line = new TPvJGradientPanel(parent);
    line->setFixedHeight(1);
    return line;
}

} // namespace

// The widgets of one pane, as plain pointers. Their Qt parents own them, so the destructor deletes
// only this record and no widget.
struct TfrmMicroblogStatusPanel::PaneWidgets {
    int Kind = 0;
    QWidget* Panel = nullptr; // the pane; also its focus panel
    TPvJGradientPanel* pnlHeader = nullptr;
    QLabel* imgHeader = nullptr;
    QLabel* lblHeader = nullptr;
    TPvJGradientPanel* lnHeader = nullptr;
    TframSpecialHint* Hint = nullptr;
    TframNoteCardView* View = nullptr;
    TPvJGradientPanel* lnFooter = nullptr;
    TPvJGradientPanel* pnlFooter = nullptr;
    QLabel* lblFooter = nullptr;
    QToolButton* btnPrevious = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnMoreAction = nullptr;
    // Remembered so that a theme applied while the mouse is over the footer repaints it in the
    // hover colours.
    bool FooterHovered = false;
};

TfrmMicroblogStatusPanel::TfrmMicroblogStatusPanel(QWidget* Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("frmMicroblogStatusPanel"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sbPanes"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The client follows the size of the viewport but never drops below its minimum width.
    // showPanes uses that minimum to make the panel scroll sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_client = new QWidget(m_scroll);
    m_client->setObjectName(QStringLiteral("pnlClient"));
    auto* row = new QHBoxLayout(m_client);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_scroll->setWidget(m_client);
    root->addWidget(m_scroll);

    // The progress panel covers the panes while a state is in progress.
    m_progress = new QWidget(this);
    m_progress->setObjectName(QStringLiteral("pnlProgress"));
    m_progress->setAutoFillBackground(true);
    auto* progressLayout = new QVBoxLayout(m_progress);
    imgProgress = new QLabel(m_progress);
    imgProgress->setObjectName(QStringLiteral("imgProgress"));
    imgProgress->setAlignment(Qt::AlignCenter);
    aniProgress = new QMovie(this);
    imgProgress->setMovie(aniProgress);
    progressLayout->addWidget(imgProgress);
    m_progress->hide();

    for (int kind = 1; kind <= kKindCount; ++kind)
        buildPane(kind);
    // Must come after the panes: showPanes addresses this stretch by the index kKindCount, which
    // is the first position behind them.
    row->addStretch(1);
    // In single-pane mode state 1 neither loads nor activates anything, so no owner callback is
    // needed this early.
    SetLayout(true, 0, 1);
}

TfrmMicroblogStatusPanel::~TfrmMicroblogStatusPanel()
{
    for (PaneWidgets*& p : m_panes) {
        delete p;
        p = nullptr;
    }
}

// Kind 5 is found at index 4. An invalid kind gives null, which the public setters and accessors
// test for.
TfrmMicroblogStatusPanel::PaneWidgets* TfrmMicroblogStatusPanel::pane(int Kind) const
{
    return validKind(Kind) ? m_panes[size_t(Kind - 1)] : nullptr;
}

void TfrmMicroblogStatusPanel::buildPane(int Kind)
{
    const KindDef& def = kKinds[Kind - 1];
    auto* p = new PaneWidgets;
    // Stored before anything else is built, because the handlers and the refreshFooter call at the
    // end find the pane through pane(Kind).
    m_panes[size_t(Kind - 1)] = p;
    p->Kind = Kind;
    p->Panel = new QWidget(m_client);
    p->Panel->setObjectName(QStringLiteral("pnlPane%1").arg(Kind));
    static_cast<QHBoxLayout*>(m_client->layout())->addWidget(p->Panel);
    auto* column = new QVBoxLayout(p->Panel);
    // The one pixel on the right keeps neighbouring panes apart.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);

    p->pnlHeader = new TPvJGradientPanel(p->Panel);
    p->pnlHeader->setObjectName(QStringLiteral("pnlHeader%1").arg(Kind));
    p->pnlHeader->setFixedHeight(kHeaderHeight);
    p->lblHeader = new QLabel(p->pnlHeader);
    p->lblHeader->setObjectName(QStringLiteral("lblHeader%1").arg(Kind));
    p->lblHeader->setTextFormat(Qt::PlainText);
    // Eight leading blanks leave room for the icon drawn over the caption.
    p->lblHeader->setText(pv::Format(QStringLiteral("        %s"), QString::fromLatin1(def.Caption)));
    QFont bold = font();
    bold.setBold(true);
    p->lblHeader->setFont(bold);
    auto* header = new QHBoxLayout(p->pnlHeader);
    header->setContentsMargins(4, 0, 4, 0);
    header->addWidget(p->lblHeader, 1);
    p->imgHeader = new QLabel(p->pnlHeader);
    p->imgHeader->setObjectName(QStringLiteral("imgHeader%1").arg(Kind));
    p->imgHeader->setPixmap(glyph16(def.Icon));
    // The icon is outside the header's layout and placed by hand: 6 pixels from the left and (22 -
    // 16) / 2 = 3 from the top.
    p->imgHeader->setGeometry(6, (kHeaderHeight - 16) / 2, 16, 16);
    p->imgHeader->raise();
    column->addWidget(p->pnlHeader);
    p->lnHeader = makeLine(p->Panel);
    column->addWidget(p->lnHeader);

    p->Hint = new TframSpecialHint(p->Panel);
    p->Hint->setObjectName(QStringLiteral("SpecialHint%1").arg(Kind));
    p->Hint->SetClickable(true);
    p->Hint->hide();
    // The final true marks a click on the hint. loadMessages sends the same event with false when
    // a load takes the new messages in.
    p->Hint->OnClick = [this, Kind](QObject*) {
        if (OnNewMessagesRead)
            OnNewMessagesRead(this, Kind, pane(Kind)->Hint->Count, true);
    };
    column->addWidget(p->Hint);

    p->View = new TframNoteCardView(p->Panel);
    p->View->setObjectName(QString::fromLatin1(def.ViewName));
    p->View->SetEmptyText(QStringLiteral("No message"));
    column->addWidget(p->View, 1);

    p->lnFooter = makeLine(p->Panel);
    column->addWidget(p->lnFooter);
    p->pnlFooter = new TPvJGradientPanel(p->Panel);
    p->pnlFooter->setObjectName(QStringLiteral("pnlFooter%1").arg(Kind));
    p->pnlFooter->setFixedHeight(kFooterHeight);
    auto* footer = new QHBoxLayout(p->pnlFooter);
    footer->setContentsMargins(6, 0, 2, 0);
    footer->setSpacing(1);
    p->lblFooter = new QLabel(p->pnlFooter);
    p->lblFooter->setObjectName(QStringLiteral("lblFooter%1").arg(Kind));
    p->lblFooter->setTextFormat(Qt::PlainText);
    footer->addWidget(p->lblFooter, 1);
    p->btnPrevious = new QToolButton(p->pnlFooter);
    p->btnPrevious->setObjectName(QStringLiteral("btnPrevious%1").arg(Kind));
    p->btnPrevious->setAutoRaise(true);
    p->btnPrevious->hide();
    footer->addWidget(p->btnPrevious);
    p->btnNext = new QToolButton(p->pnlFooter);
    p->btnNext->setObjectName(QStringLiteral("btnNext%1").arg(Kind));
    p->btnNext->setAutoRaise(true);
    p->btnNext->setToolTip(QStringLiteral("Go to Top"));
    p->btnNext->setIcon(QIcon(glyph16(181)));
    footer->addWidget(p->btnNext);
    p->btnMoreAction = new QToolButton(p->pnlFooter);
    p->btnMoreAction->setObjectName(QStringLiteral("btnMoreAction%1").arg(Kind));
    p->btnMoreAction->setArrowType(Qt::DownArrow);
    p->btnMoreAction->setAutoRaise(true);
    footer->addWidget(p->btnMoreAction);
    column->addWidget(p->pnlFooter);

    // The tag carries the kind, which kindOf reads back when the event filter receives one of
    // these objects.
    for (QObject* o : {static_cast<QObject*>(p->pnlHeader), static_cast<QObject*>(p->pnlFooter), static_cast<QObject*>(p->lblFooter),
                       static_cast<QObject*>(p->lnFooter), static_cast<QObject*>(p->btnPrevious), static_cast<QObject*>(p->btnNext),
                       static_cast<QObject*>(p->btnMoreAction)})
        o->setProperty("tag", Kind);
    // Both need the filter, since the label covers most of the footer and receives the mouse
    // release itself when it is pressed.
    p->pnlFooter->installEventFilter(this);
    p->lblFooter->installEventFilter(this);

    connect(p->btnNext, &QToolButton::clicked, this, [this, Kind] {
        // The button acts on its own pane.
        if (m_activeKind != Kind && IsPaneVisible(Kind))
            activatePane(Kind, true, true);
        // GoToTop works on the active pane, so the switch has to come before it.
        GoToTop();
    });
    connect(p->btnMoreAction, &QToolButton::clicked, this, [this, Kind] {
        if (!OnMoreAction)
            return;
        QToolButton* b = pane(Kind)->btnMoreAction;
        // The position is the button's lower left corner on the screen, so a menu opened there
        // hangs below the button.
        OnMoreAction(this, Kind, b->mapToGlobal(QPoint(0, b->height())), pane(Kind)->View->HasMoreMessages());
    });

    TframNoteCardView* v = p->View;
    // The double-clicked card is the focused one (others may stay selected beside it).
    v->OnOpenMessage = [this, Kind](TframNoteCardView* view, int) {
        if (OnMessageOpen)
            OnMessageOpen(this, Kind, view->GetFocusedPostId());
    };
    v->OnGridKeyDown = [this, Kind](TframNoteCardView*, int key, Qt::KeyboardModifiers shift) {
        if (OnMessageKeyDown)
            OnMessageKeyDown(this, Kind, key, shift);
    };
    v->OnGridKeyUp = [this, Kind](TframNoteCardView*, int key, Qt::KeyboardModifiers shift) {
        if (OnMessageKeyUp)
            OnMessageKeyUp(this, Kind, key, shift);
    };
    // Takes a pointer to the callback member and reads it when the event arrives, so handlers
    // assigned after construction are found.
    const auto relay = [this, Kind](KindEvent TfrmMicroblogStatusPanel::*event) {
        return [this, Kind, event](TframNoteCardView*, int postId) {
            if (this->*event)
                (this->*event)(this, Kind, postId);
        };
    };
    v->OnRetweet = relay(&TfrmMicroblogStatusPanel::OnRetweet);
    v->OnReply = relay(&TfrmMicroblogStatusPanel::OnReply);
    v->OnDirectMessage = relay(&TfrmMicroblogStatusPanel::OnDirectMessage);
    v->OnFocus = relay(&TfrmMicroblogStatusPanel::OnFocusUser);
    // Activates without the focus step: activatePane would otherwise scroll a pane that has no
    // selection to its top, moving the cards under the mouse.
    v->OnGridMouseDown = [this, Kind](TframNoteCardView*, Qt::MouseButton) {
        if (m_activeKind != Kind)
            activatePane(Kind, true, false);
        if (OnPaneMouseDown)
            OnPaneMouseDown(this);
    };
    v->OnContextMenu = [this, Kind](TframNoteCardView* view, Qt::MouseButton) {
        if (OnContextMenu)
            OnContextMenu(this, Kind, view->HasSelection());
    };
    v->OnSelectionChanged = [this, Kind](TframNoteCardView*, int postId, int position) {
        if (OnSelectionChanged)
            OnSelectionChanged(this, Kind, postId, position);
        // The footer shows the selected position, so it has to follow each selection change.
        refreshFooter(Kind);
    };
    // The same request as a click on "Show More" in the footer: no reload, and not caused by a
    // layout change.
    v->OnLoadMore = [this, Kind](TframNoteCardView*, int) { loadMessages(Kind, false, false); };
    refreshFooter(Kind);
}

void TfrmMicroblogStatusPanel::SetDataSource(int Kind, pv::DataCursor* DataSource)
{
    if (PaneWidgets* p = pane(Kind))
        p->View->SetDataSource(DataSource);
}

// The mode indexes the three mode sets in SetLayout, so other values are ignored to keep that
// index in range. It is only stored here and takes effect at the next side-by-side layout.
void TfrmMicroblogStatusPanel::SetFilterMode(int Mode)
{
    if (Mode >= 0 && Mode <= 2)
        m_filterMode = Mode;
}

// Only stored. applyPaneStates hands the style to the visible views, so the cards change with the
// next layout that runs it.
void TfrmMicroblogStatusPanel::SetCardStyle(int Style)
{
    if (Style == 0 || Style == 1)
        m_cardStyle = Style;
}

// State 2 focuses the pane and loads visible panes that have no counts yet, 3 reloads all visible
// panes, and 4 shows the progress panel and disables the panes. State 1 with a single pane only
// changes what is visible; side by side it also ends a busy state and activates a pane, without
// loading.
void TfrmMicroblogStatusPanel::SetLayout(bool SinglePane, int Kind, int State)
{
    // Window updates locked for the whole rearrangement.
    setUpdatesEnabled(false);
    if (SinglePane) {
        // The bit number is the kind itself, so kind 5 gives 1u << 5 = 32 and bit 0 stays unused.
        // An invalid kind leaves the mask empty and hides every pane.
        m_visible = validKind(Kind) ? 1u << Kind : 0u;
        showPanes();
        if (State != 1) {
            applyPaneStates(State);
            activatePane(Kind, true, State == 2);
        }
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        // Mode 0 shows kinds 1 to 4, mode 1 kinds 2 to 4 and mode 2 kinds 1 to 3. Kind 5, the
        // timeline, appears only as a single pane.
        static const unsigned kModeSets[3] = {(1u << 1) | (1u << 2) | (1u << 3) | (1u << 4), (1u << 2) | (1u << 3) | (1u << 4),
                                              (1u << 1) | (1u << 2) | (1u << 3)};
        m_visible = kModeSets[m_filterMode];
        showPanes();
        applyPaneStates(State);
        activatePane(Kind, true, State == 2);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    m_singlePane = SinglePane;
    setUpdatesEnabled(true);
}

// Counts the visible panes first, because the width rule of each pane depends on the total. One
// pane stretches over the whole panel; four panes get kPaneWidth each and the client a minimum of
// four times that.
void TfrmMicroblogStatusPanel::showPanes()
{
    int shown = 0;
    for (int kind = 1; kind <= kKindCount; ++kind)
        shown += IsPaneVisible(kind) ? 1 : 0;
    auto* row = static_cast<QHBoxLayout*>(m_client->layout());
    // The stretch after the panes takes the room left beside fixed panes, none beside one pane.
    row->setStretch(kKindCount, shown == 1 ? 0 : 1);
    for (int kind = 1; kind <= kKindCount; ++kind) {
        PaneWidgets* p = pane(kind);
        const bool visible = IsPaneVisible(kind);
        p->Panel->setVisible(visible);
        if (shown == 1) {
            // One pane fills the panel.
            p->Panel->setMinimumWidth(0);
            // A pane that was shown beside others still has a fixed width, which set both limits,
            // so both have to be lifted again.
            p->Panel->setMaximumWidth(QWIDGETSIZE_MAX);
            row->setStretchFactor(p->Panel, 1);
        } else {
            p->Panel->setFixedWidth(kPaneWidth);
            row->setStretchFactor(p->Panel, 0);
        }
    }
    // Side by side the panes ask for room: the panel scrolls rather than squeezing them.
    m_client->setMinimumWidth(shown > 1 ? shown * kPaneWidth : 0);
}

void TfrmMicroblogStatusPanel::applyPaneStates(int State)
{
    const bool busy = State == 4;
    m_progress->setGeometry(rect());
    m_progress->setVisible(busy);
    if (busy) {
        m_progress->raise();
        aniProgress->start();
    } else {
        aniProgress->stop();
    }
    for (int kind = 1; kind <= kKindCount; ++kind) {
        // Hidden panes are neither restyled nor loaded; they catch up when a later layout shows
        // them.
        if (!IsPaneVisible(kind))
            continue;
        PaneWidgets* p = pane(kind);
        p->View->SetCardStyle(m_cardStyle);
        p->View->setVisible(!busy);
        for (QWidget* w : {static_cast<QWidget*>(p->pnlHeader), static_cast<QWidget*>(p->pnlFooter), static_cast<QWidget*>(p->btnNext),
                           static_cast<QWidget*>(p->btnMoreAction)})
            w->setEnabled(!busy);
        // State 3 asks for every visible pane again. State 2 asks only where no counts have
        // arrived: if panes 1 to 4 are visible and only 3 has its counts, requests go out for 1, 2
        // and 4. Returning to a loaded pane thus costs no request.
        if (State == 3 || (State == 2 && !p->View->CountsSet()))
            loadMessages(kind, State == 3, true);
    }
}

// Kind 0 stands for 1, and a kind that is not visible is replaced by the first visible one: in
// filter mode 1, asking for 1 activates 2. The owner is notified even when the active pane stays
// the same, because its width or selection may differ after a layout change.
void TfrmMicroblogStatusPanel::activatePane(int Kind, bool ClearPrevious, bool Focus)
{
    const int previous = m_activeKind;
    int kind = Kind == 0 ? 1 : Kind;
    if (!IsPaneVisible(kind)) {
        kind = 0;
        for (int k = 1; k <= kKindCount && kind == 0; ++k)
            if (IsPaneVisible(k))
                kind = k;
    }
    if (kind == 0)
        return; // nothing is shown
    // Set before the callbacks, since GetActiveFirstSelectedPostId and handlers that query the
    // panel must already see the new pane.
    m_activeKind = kind;
    PaneWidgets* p = pane(kind);
    if (ClearPrevious && previous != 0 && previous != kind)
        pane(previous)->View->ClearSelection();
    // An existing selection keeps its scroll position; only a pane without one goes to the top.
    if (Focus) {
        p->View->FocusGrid();
        if (!p->View->HasSelection())
            p->View->GoToTop();
    }
    if (OnActivePaneChanged)
        OnActivePaneChanged(this, p->Panel, p->Panel->width(), kind, m_singlePane);
    if (OnSelectionChanged)
        OnSelectionChanged(this, kind, GetActiveFirstSelectedPostId(), p->View->GetFocusedRecordNo());
    refreshFooter(kind);
}

// Setting the current kind does nothing, whereas SetLayout activates the pane and notifies the
// owner again.
void TfrmMicroblogStatusPanel::SetActiveKind(int Kind)
{
    if (Kind != m_activeKind)
        activatePane(Kind, true, true);
}

// Before the first activation this falls back to the timeline in single-pane mode and to kind 1
// otherwise. The result is always a kind that has a pane, which is why callers use pane() without
// a null test.
int TfrmMicroblogStatusPanel::activeOrDefaultKind() const
{
    return m_activeKind != 0 ? m_activeKind : (m_singlePane ? 5 : 1);
}

int TfrmMicroblogStatusPanel::GetActiveListKind() const
{
    return activeOrDefaultKind();
}

// Goes to all panes, hidden ones included, so a pane shown later already knows the account.
void TfrmMicroblogStatusPanel::SetActiveAccount(const TPvJActiveAccountInfoRec& Info)
{
    m_account = Info;
    for (PaneWidgets* p : m_panes)
        p->View->SetActiveAccount(Info);
}

void TfrmMicroblogStatusPanel::SetMessageCounts(int Kind, int Loaded, int Total)
{
    if (PaneWidgets* p = pane(Kind)) {
        // SetCounts takes the total first, the reverse of this method's own order.
        p->View->SetCounts(Total, Loaded);
        refreshFooter(Kind);
    }
}

void TfrmMicroblogStatusPanel::ResetMessageCounts()
{
    for (PaneWidgets* p : m_panes)
        p->View->ResetCounts();
}

void TfrmMicroblogStatusPanel::ShowNewMessageHint(int Kind, int Count)
{
    PaneWidgets* p = pane(Kind);
    if (!p)
        return;
    // Stored for 0 as well: that hides the hint and also keeps loadMessages from reporting
    // messages as read.
    p->Hint->Count = Count;
    p->Hint->SetHintText(pv::Format(QStringLiteral("Click to read %d new message(s)."), Count));
    p->Hint->setVisible(Count > 0);
}

void TfrmMicroblogStatusPanel::GoToMessage(int Direction)
{
    pane(activeOrDefaultKind())->View->GoToRecord(Direction);
}

void TfrmMicroblogStatusPanel::GoToTop()
{
    pane(m_activeKind != 0 ? m_activeKind : 1)->View->GoToTop();
}

void TfrmMicroblogStatusPanel::ClearSelection(int Kind)
{
    if (PaneWidgets* p = pane(Kind))
        p->View->ClearSelection();
}

// Kind 0 means every pane. EndUpdateViews must follow with the same kind, so that each BeginUpdate
// gets its EndUpdate.
void TfrmMicroblogStatusPanel::BeginUpdateViews(int Kind)
{
    for (PaneWidgets* p : m_panes)
        if (Kind == 0 || p->Kind == Kind)
            p->View->BeginUpdate();
}

void TfrmMicroblogStatusPanel::EndUpdateViews(int Kind)
{
    for (PaneWidgets* p : m_panes)
        if (Kind == 0 || p->Kind == Kind)
            p->View->EndUpdate();
}

// Appends to the array without clearing it, pane by pane in the order of the kinds. A status
// selected in two panes is listed for each: id 7 in panes 1 and 2 gives {7, 1} and {7, 2}.
void TfrmMicroblogStatusPanel::GetSelectedStatuses(TPvJSelectedStatusInfoArray& Array) const
{
    for (int kind = 1; kind <= kKindCount; ++kind) {
        if (!IsPaneVisible(kind))
            continue;
        TPvQjIntArray ids;
        pane(kind)->View->GetSelectedPostIds(ids);
        for (std::int32_t id : ids)
            Array.append({id, std::uint8_t(kind)});
    }
}

void TfrmMicroblogStatusPanel::GetSelectedNoteIds(TPvQjIntArray& Array) const
{
    for (int kind = 1; kind <= kKindCount; ++kind)
        if (IsPaneVisible(kind))
            pane(kind)->View->GetSelectedNoteIds(Array);
}

// Returns 0 when nothing is selected; activatePane passes that value on to OnSelectionChanged as
// it is.
int TfrmMicroblogStatusPanel::GetActiveFirstSelectedPostId() const
{
    TPvQjIntArray ids;
    pane(activeOrDefaultKind())->View->GetSelectedPostIds(ids);
    return ids.isEmpty() ? 0 : ids.first();
}

int TfrmMicroblogStatusPanel::GetActiveFocusedRecordNo() const
{
    return pane(activeOrDefaultKind())->View->GetFocusedRecordNo();
}

int TfrmMicroblogStatusPanel::GetActiveLoadedCount() const
{
    return pane(activeOrDefaultKind())->View->LoadedCount();
}

bool TfrmMicroblogStatusPanel::HasActiveSelection() const
{
    return pane(activeOrDefaultKind())->View->HasSelection();
}

// Kind 4 lists the account's own messages, so the answer there is true without asking the view.
// Kind 1 and the time before any activation give false.
bool TfrmMicroblogStatusPanel::IsActiveFocusedOwnMessage() const
{
    switch (m_activeKind) {
    case 4:
        return true;
    case 2:
    case 3:
    case 5:
        return pane(m_activeKind)->View->IsFocusedOwnMessage();
    default:
        return false;
    }
}

// With 20 of 50 loaded there is more to show, with 50 of 50 or a total of 0 there is not. The kind
// must be valid, as the pane is not tested here.
bool TfrmMicroblogStatusPanel::footerOffersMore(int Kind) const
{
    const TframNoteCardView* v = pane(Kind)->View;
    return v->TotalCount() > 0 && v->LoadedCount() < v->TotalCount();
}

// With 20 of 50 loaded and the third card selected the text is "3/20 (50) Show More", and without
// a selection "20 (50) Show More". Once all are loaded it reads "50 (50)", and a total of 0 leaves
// it empty. The hand cursor uses the same test as the click in eventFilter, so it appears exactly
// where a click loads more.
void TfrmMicroblogStatusPanel::refreshFooter(int Kind)
{
    PaneWidgets* p = pane(Kind);
    if (!p)
        return;
    const TframNoteCardView* v = p->View;
    const int total = v->TotalCount();
    const int loaded = v->LoadedCount();
    const int position = v->SelectedPosition();
    const bool more = footerOffersMore(Kind);
    QString text;
    if (total > 0) {
        if (position > 0)
            text = more ? pv::Format(QStringLiteral("%d/%d (%d) Show More"), position, loaded, total)
                        : pv::Format(QStringLiteral("%d/%d (%d)"), position, loaded, total);
        else
            text = more ? pv::Format(QStringLiteral("%d (%d) Show More"), loaded, total) : pv::Format(QStringLiteral("%d (%d)"), loaded, total);
    }
    p->lblFooter->setText(text);
    const Qt::CursorShape shape = more ? Qt::PointingHandCursor : Qt::ArrowCursor;
    p->pnlFooter->setCursor(shape);
    p->lblFooter->setCursor(shape);
}

void TfrmMicroblogStatusPanel::loadMessages(int Kind, bool Reload, bool FromLayout)
{
    // Without a load handler the hint is not reported as read either, since nothing would take the
    // messages in.
    if (!OnLoadMessages)
        return;
    // Loading takes the new messages in: their hint is read first.
    if (PaneWidgets* p = pane(Kind); p && p->Hint->Count > 0 && OnNewMessagesRead)
        OnNewMessagesRead(this, Kind, p->Hint->Count, false);
    OnLoadMessages(this, Kind, Reload, FromLayout);
}

// An object without a tag gives 0, for which there is no pane, so eventFilter passes its events
// on.
int TfrmMicroblogStatusPanel::kindOf(QObject* Object) const
{
    return Object ? Object->property("tag").toInt() : 0;
}

bool TfrmMicroblogStatusPanel::eventFilter(QObject* Watched, QEvent* Event)
{
    const int kind = kindOf(Watched);
    PaneWidgets* p = pane(kind);
    if (p && (Watched == p->pnlFooter || Watched == p->lblFooter)) {
        switch (Event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            // The footer panel holds its label, so its own enter and leave cover both.
            if (Watched == p->pnlFooter) {
                p->FooterHovered = Event->type() == QEvent::Enter;
                paintFooter(*p);
            }
            break;
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<QMouseEvent*>(Event);
            const auto* w = static_cast<QWidget*>(Watched);
            // Qt sends the release to the widget that was pressed even if the mouse has left it.
            // The position test lets the user cancel by dragging away.
            if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
                if (footerOffersMore(kind))
                    loadMessages(kind, false, false);
                return true; // a caption would hand it on to its panel
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// The progress panel lies outside the layout, so its size has to be kept in step here.
void TfrmMicroblogStatusPanel::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    m_progress->setGeometry(rect());
}

// Null for a kind without a pane. The accessors that follow keep the same rule, with an empty
// string in place of a text.
TframNoteCardView* TfrmMicroblogStatusPanel::CardView(int Kind) const
{
    const PaneWidgets* p = pane(Kind);
    return p ? p->View : nullptr;
}

TframSpecialHint* TfrmMicroblogStatusPanel::Hint(int Kind) const
{
    const PaneWidgets* p = pane(Kind);
    return p ? p->Hint : nullptr;
}

QWidget* TfrmMicroblogStatusPanel::Pane(int Kind) const
{
    const PaneWidgets* p = pane(Kind);
    return p ? p->Panel : nullptr;
}

QWidget* TfrmMicroblogStatusPanel::Footer(int Kind) const
{
    const PaneWidgets* p = pane(Kind);
    return p ? p->pnlFooter : nullptr;
}

QString TfrmMicroblogStatusPanel::FooterText(int Kind) const
{
    const PaneWidgets* p = pane(Kind);
    return p ? p->lblFooter->text() : QString();
}

// The text includes the eight leading blanks that make room for the icon.
QString TfrmMicroblogStatusPanel::HeaderText(int Kind) const
{
    const PaneWidgets* p = pane(Kind);
    return p ? p->lblHeader->text() : QString();
}

QToolButton* TfrmMicroblogStatusPanel::GoToTopButton(int Kind) const
{
    const PaneWidgets* p = pane(Kind);
    return p ? p->btnNext : nullptr;
}

QToolButton* TfrmMicroblogStatusPanel::MoreActionButton(int Kind) const
{
    const PaneWidgets* p = pane(Kind);
    return p ? p->btnMoreAction : nullptr;
}

void TfrmMicroblogStatusPanel::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    // Kept because the footers are repainted from it whenever the mouse enters or leaves them.
    m_theme = ThemeInfo;
    // Must be set before the paint calls below, which do nothing until a theme is known.
    m_themed = true;
    const QPalette& pal = palette();
    const QColor background = pv::toQColor(m_theme.LightBackground, pal);
    const QColor line = pv::toQColor(m_theme.ThemeBorder, pal);
    for (QWidget* w : {static_cast<QWidget*>(this), m_client, m_progress}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, background);
        w->setPalette(p);
        // A child widget does not paint its palette's window colour unless it fills its own
        // background.
        w->setAutoFillBackground(true);
    }
    for (PaneWidgets* p : m_panes) {
        p->lnHeader->SetColor(line);
        p->lnFooter->SetColor(line);
        p->Hint->SetBottomLineColor(m_theme.ThemeBorder);
        paintHeader(*p);
        paintFooter(*p);
    }
}

void TfrmMicroblogStatusPanel::paintHeader(PaneWidgets& Pane)
{
    if (!m_themed)
        return;
    const QPalette& pal = palette();
    Pane.pnlHeader->SetColors(pv::toQColor(m_theme.ThemeGradientStart, pal), pv::toQColor(m_theme.ThemeGradientEnd, pal));
    pv::setLabelTextColor(Pane.lblHeader, pv::toQColor(m_theme.GroupPanelFontColor, pal));
}

// Called on each theme change and on hover changes from eventFilter; FooterHovered decides between
// the hover colours and the gradient the header uses too.
void TfrmMicroblogStatusPanel::paintFooter(PaneWidgets& Pane)
{
    if (!m_themed)
        return;
    const QPalette& pal = palette();
    // Under the mouse the footer takes the theme's hover colours.
    if (Pane.FooterHovered) {
        Pane.pnlFooter->SetColors(pv::toQColor(m_theme.SelectionBackground, pal), Qt::white);
        pv::setLabelTextColor(Pane.lblFooter, pv::toQColor(m_theme.FontColor, pal));
    } else {
        Pane.pnlFooter->SetColors(pv::toQColor(m_theme.ThemeGradientStart, pal), pv::toQColor(m_theme.ThemeGradientEnd, pal));
        pv::setLabelTextColor(Pane.lblFooter, pv::toQColor(m_theme.GroupPanelFontColor, pal));
    }
}
