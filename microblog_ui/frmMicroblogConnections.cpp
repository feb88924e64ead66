/*
 * Builds two card panels side by side and routes what the user does in either of them to the
 * owner's callbacks, together with the list type it concerns. One wiring routine serves both
 * panels: its lambdas capture the type, and Panel and Card turn a type back into widgets. Clicks
 * and mouse presses pass through SetActivePanel, which keeps the active type in m_active and moves
 * the selected look and the keyboard focus along with it. Data, counts, hints and themes travel
 * the other way, from the owner's setters straight to the panels and cards.
 */
#include "microblog_ui/frmMicroblogConnections.h"

#include "article_library/framCardPanel.h"
#include "core/dmImages.h"
#include "platform/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace pv::connections {
constexpr int kFollowingIcon = 157;
constexpr int kFollowerIcon = 55;
} // namespace pv::connections
using namespace pv::connections;

TfrmMicroblogConnections::TfrmMicroblogConnections(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("frmMicroblogConnections"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    pnlFollowing = new TframCardPanel(this);
    pnlFollowing->setObjectName(QStringLiteral("pnlFollowing"));
    pnlFollower = new TframCardPanel(this);
    pnlFollower->setObjectName(QStringLiteral("pnlFollower"));
    // Each card is parented to its panel's background widget, so Qt deletes it with the panel.
    // setUpPanel adds it to that widget's layout, which must therefore exist already.
    framFollowing = new TframMicroblogFriendCard(pnlFollowing->GetBackgroundPanel());
    framFollower = new TframMicroblogFriendCard(pnlFollower->GetBackgroundPanel());
    layout->addWidget(pnlFollowing);
    layout->addWidget(pnlFollower, 1);
    pnlFollowing->SetHeaderText(QStringLiteral("Following"));
    pnlFollower->SetHeaderText(QStringLiteral("Follower"));
    if (dmImages) {
        dmImages->AssignImage16(kFollowingIcon, pnlFollowing->imgHeader);
        dmImages->AssignImage16(kFollowerIcon, pnlFollower->imgHeader);
    }
    setUpPanel(pnlFollowing, framFollowing, PvFriendCardListType::Following);
    setUpPanel(pnlFollower, framFollower, PvFriendCardListType::Follower);
    // m_active is still 0 here, so there is no old panel to deselect. After this call it names one
    // of the two panels.
    SetActivePanel(PvFriendCardListType::Following);
}

TfrmMicroblogConnections::~TfrmMicroblogConnections() = default;

void TfrmMicroblogConnections::setUpPanel(TframCardPanel* panel, TframMicroblogFriendCard* card, int listType)
{
    panel->setProperty("tag", listType);
    card->SetListType(listType);
    panel->GetBackgroundPanel()->layout()->addWidget(card);
    panel->OnClick = [this, listType](QObject*) { SetActivePanel(listType); };
    // The panel is activated first, so a handler that asks ActivePanel() already gets this list
    // type.
    panel->OnShowMore = [this, listType](QObject*) {
        SetActivePanel(listType);
        if (OnShowMore)
            OnShowMore(listType);
    };
    panel->OnMoreAction = [this, listType](QObject*, int x, int y) {
        if (OnMoreAction)
            OnMoreAction(listType, x, y);
    };
    card->OnMouseDown = [this, listType](TframMicroblogFriendCard*, Qt::MouseButton) { SetActivePanel(listType); };
    // The relay keeps a reference to the callback member, not a copy. The owner assigns its
    // handlers after construction, and a copy taken here would stay empty.
    const auto relay = [](std::function<void(int, const TPvLkMicroBlogFriendRec&)>& target, int type) {
        return [&target, type](TframMicroblogFriendCard*, const TPvLkMicroBlogFriendRec& user) {
            if (target)
                target(type, user);
        };
    };
    card->OnReply = relay(OnReply, listType);
    card->OnDirectMessage = relay(OnDirectMessage, listType);
    card->OnFocus = relay(OnFocus, listType);
    card->OnRemoveFriend = relay(OnRemoveFriend, listType);
    card->OnFollow = relay(OnFollow, listType);
    card->OnContextMenu = [this, listType](TframMicroblogFriendCard* sender) {
        if (OnContextMenu)
            OnContextMenu(listType, sender->HasSelection());
    };
    card->OnCellDoubleClick = [this, listType](TframMicroblogFriendCard*, const TPvJFriendCardCellInfo& cell) {
        if (OnCellDoubleClick)
            OnCellDoubleClick(listType, cell);
    };
    if (listType == PvFriendCardListType::Follower) {
        // The hint goes before the owner is told, so a new hint set from within the handler stays
        // visible.
        panel->OnHintClick = [this](QObject*) {
            pnlFollower->HideSpecialHint();
            if (OnFollowerHintClick)
                OnFollowerHintClick();
        };
    }
}

// A type other than 1 or 2 gives null, which the setters and SetActivePanel use to ignore it.
TframCardPanel* TfrmMicroblogConnections::Panel(int listType) const
{
    return listType == PvFriendCardListType::Follower ? pnlFollower : listType == PvFriendCardListType::Following ? pnlFollowing : nullptr;
}

TframMicroblogFriendCard* TfrmMicroblogConnections::Card(int listType) const
{
    return listType == PvFriendCardListType::Follower ? framFollower : listType == PvFriendCardListType::Following ? framFollowing : nullptr;
}

void TfrmMicroblogConnections::SetDataSource(int listType, pv::DataCursor* dataSource)
{
    if (TframMicroblogFriendCard* card = Card(listType))
        card->SetDataSource(dataSource);
}

void TfrmMicroblogConnections::SetFooterCounts(int listType, int shown, int total)
{
    if (TframCardPanel* panel = Panel(listType))
        panel->SetItemCount(shown, total);
}

void TfrmMicroblogConnections::SetFollowerHint(int count)
{
    if (count > 0)
        pnlFollower->SetSpecialHintText(pv::Format(QStringLiteral("You have %d followers now, click to refresh."), count));
    else
        pnlFollower->HideSpecialHint();
}

void TfrmMicroblogConnections::HideFollowingDirectMessage(bool hide)
{
    framFollowing->SetDirectMessageButtonVisible(!hide);
}

void TfrmMicroblogConnections::ApplyTheme(const TPvQjThemeInfoRec& themeInfo)
{
    pnlFollowing->ApplyThemeInfo(themeInfo);
    pnlFollower->ApplyThemeInfo(themeInfo);
}

// Only a real change touches the two panels: going from 1 to 2 clears the card selection and the
// selected look of "Following", then marks "Follower". Activating the current type again keeps its
// card selection and just returns the focus to the grid.
void TfrmMicroblogConnections::SetActivePanel(int listType)
{
    if (!Panel(listType))
        return;
    if (m_active != listType) {
        if (TframCardPanel* old = Panel(m_active)) {
            Card(m_active)->ClearSelection();
            old->SetSelected(false);
        }
        m_active = listType;
        Panel(listType)->SetSelected(true);
    }
    Card(listType)->FocusGrid();
}

void TfrmMicroblogConnections::Refresh()
{
    const int active = m_active ? m_active : PvFriendCardListType::Following;
    Panel(active)->SetSelected(true);
    Card(active)->FocusGrid();
    Card(active)->SelectFirstCard();
}

void TfrmMicroblogConnections::resizeEvent(QResizeEvent* event)
{
    // The follower panel has the only stretch and gets the rest. At a width of 801 the following
    // panel is fixed at 400, the spacing takes 4 and the follower panel 397.
    QWidget::resizeEvent(event);
    // the following panel always takes half the width
    pnlFollowing->setFixedWidth(qMax(0, event->size().width() / 2));
}
