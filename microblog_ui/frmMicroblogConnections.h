#pragma once
// The connections of a microblog account: two card panels side by side, "Following" and
// "Follower", each with the users as friend cards. One panel is active at a time. The notes work
// area binds the data and handles the events.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/ui/PvQjThemeInfo.h"
#include "microblog_ui/framMicroblogFriendCard.h"

#include <QWidget>
#include <functional>

class TframCardPanel;

namespace pv {
class DataCursor;
}

class TfrmMicroblogConnections : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMicroblogConnections(QWidget* owner = nullptr);
    ~TfrmMicroblogConnections() override;

    // Type 1 following, 2 followers.
    void SetDataSource(int listType, pv::DataCursor* dataSource);
    void SetFriendsDataSource(int listType, pv::DataCursor* dataSource) { SetDataSource(listType, dataSource); }
    void SetFooterCounts(int listType, int shown, int total);
    // A count above 0 shows the refresh hint on the follower panel, else it is hidden.
    void SetFollowerHint(int count);
    void SetFollowerCountHint(int count) { SetFollowerHint(count); }
    void HideFollowingDirectMessage(bool hide);
    void ApplyTheme(const TPvQjThemeInfoRec& themeInfo);
    // Re-selects the active panel and selects its first card.
    void Refresh();
    void SetActivePanel(int listType);
    int ActivePanel() const { return m_active; }

    TframCardPanel* Panel(int listType) const;
    TframMicroblogFriendCard* Card(int listType) const;

    std::function<void(int listType)> OnShowMore;
    std::function<void(int listType, int x, int y)> OnMoreAction;
    std::function<void()> OnFollowerHintClick;
    std::function<void(int listType, const TPvLkMicroBlogFriendRec&)> OnDirectMessage;
    std::function<void(int listType, const TPvLkMicroBlogFriendRec&)> OnReply;
    std::function<void(int listType, const TPvLkMicroBlogFriendRec&)> OnFocus;
    std::function<void(int listType, const TPvLkMicroBlogFriendRec&)> OnFollow;
    std::function<void(int listType, const TPvLkMicroBlogFriendRec&)> OnRemoveFriend;
    std::function<void(int listType, bool hasSelection)> OnContextMenu;
    std::function<void(int listType, const TPvJFriendCardCellInfo&)> OnCellDoubleClick;

    TframCardPanel* pnlFollowing = nullptr;
    TframCardPanel* pnlFollower = nullptr;
    TframMicroblogFriendCard* framFollowing = nullptr;
    TframMicroblogFriendCard* framFollower = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUpPanel(TframCardPanel* panel, TframMicroblogFriendCard* card, int listType);

    int m_active = 0;
};
