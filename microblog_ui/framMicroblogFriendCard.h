#pragma once
// Microblog users as cards (one per friend or follower): picture, action buttons, user name,
// display name, introduction, location and web address. The web address opens in the desktop's
// browser; the wheel moves card by card. Bound to a friends data set, its own or one it is given.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "platform/widgets/CardView.h"

#include <QFrame>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QTableView;
class TdmMicroBlogFriends;

namespace pv {
class DataCursor;
class DataTableModel;
} // namespace pv

// List types of a card: the people followed, the followers.
namespace PvFriendCardListType {
inline constexpr int Following = 1;
inline constexpr int Follower = 2;
} // namespace PvFriendCardListType

// Buttons of a card.
namespace PvFriendCardButton {
inline constexpr int Reply = 1;
inline constexpr int DirectMessage = 2;
inline constexpr int Focus = 3;
inline constexpr int RemoveFriend = 4; // following cards
inline constexpr int Follow = 5;       // follower cards
} // namespace PvFriendCardButton

// Lines of a card by their bit in the row mask.
namespace PvFriendCardLine {
inline constexpr int Picture = 1;
inline constexpr int Buttons = 2;
inline constexpr int Username = 4;
inline constexpr int DisplayName = 8;
inline constexpr int AboutMe = 16;
inline constexpr int Location = 32;
inline constexpr int URL = 64;
inline constexpr int All = 127;
} // namespace PvFriendCardLine

// The cell a double-click hit: the card's place, the line's bit (0 outside any line) and the user's id.
struct TPvJFriendCardCellInfo {
    int Row = -1;
    int Line = 0;
    std::int32_t FriendId = 0;
};

// The card list itself: moves card by card on the wheel and opens real web addresses.
class TPvJFriendCardGrid : public pv::CardView {
    Q_OBJECT
public:
    explicit TPvJFriendCardGrid(QWidget* parent = nullptr);
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_emptyText; }
    // The line bit of rows()[line]; 0 for none.
    std::function<int(int line)> LineBitOf;
    // Moves the current card by one and makes it the only selected one.
    void stepCard(int delta);

signals:
    void linkClicked(int row, const QString& address);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The real web address under a viewport point (empty for none, or for "N/A").
    QString addressAt(const QPoint& point, int* row = nullptr) const;

    QString m_emptyText;
    QString m_pressAddress;
    int m_pressRow = -1;
};

class TframMicroblogFriendCard : public QFrame {
    Q_OBJECT
public:
    // With ownData the frame makes its own friends data and binds to it (freed with the frame).
    explicit TframMicroblogFriendCard(QWidget* owner = nullptr, bool ownData = false);
    ~TframMicroblogFriendCard() override;

    void SetListType(int listType);
    int ListType() const { return m_listType; }
    // The cursor must outlive the frame or be replaced first.
    void SetDataSource(pv::DataCursor* dataSource);
    void SetEmptyText(const QString& text);
    QString EmptyText() const;
    void SetBorder(bool on);
    void SetMultiSelect(bool on);
    void FocusGrid();
    // 0 every line, 1 picture, user name and display name, other values none.
    void SetCardStyle(int style);
    int RowMask() const { return m_rowMask; }
    void SetDirectMessageButtonVisible(bool visible);
    bool DirectMessageButtonVisible() const { return m_directMessageVisible; }
    // 0 first, 1 previous, 2 next, 3 last card.
    void GoTo(int direction);
    void SelectFirstCard();
    void ClearSelection();
    bool HasSelection() const;
    bool IsEmpty() const;
    void ClearFriends();
    void GetCurrentFriend(TPvLkMicroBlogFriendRec& user) const;
    // One record per selected card, in card order.
    void GetSelectedFriends(TPvLkMicroBlogFriendArray& users) const;
    // The own data's search; then the first card is selected when none is. False without own data.
    bool FindFriends(std::int32_t accountId, const QString& text, bool all);

    // The table of scheduled posts: the users' "Name" in place of the cards.
    void SetScheduleView(bool on);
    QTableView* ScheduleView() const { return m_schedule; }

    TdmMicroBlogFriends* Friends() const { return m_friends.get(); }
    TPvJFriendCardGrid* Grid() const { return m_grid; }
    // The buttons a card of this frame shows.
    QList<pv::CardButton> Buttons() const;

    std::function<void(TframMicroblogFriendCard*, const TPvLkMicroBlogFriendRec&)> OnReply;
    std::function<void(TframMicroblogFriendCard*, const TPvLkMicroBlogFriendRec&)> OnDirectMessage;
    std::function<void(TframMicroblogFriendCard*, const TPvLkMicroBlogFriendRec&)> OnFocus;
    std::function<void(TframMicroblogFriendCard*, const TPvLkMicroBlogFriendRec&)> OnRemoveFriend;
    std::function<void(TframMicroblogFriendCard*, const TPvLkMicroBlogFriendRec&)> OnFollow;
    std::function<void(TframMicroblogFriendCard*)> OnContextMenu;
    std::function<void(TframMicroblogFriendCard*, Qt::MouseButton)> OnMouseDown;
    std::function<void(TframMicroblogFriendCard*, const TPvJFriendCardCellInfo&)> OnCellDoubleClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyRows();
    void bindModel();
    void buttonClicked(int row, int buttonId);
    void friendAt(int row, TPvLkMicroBlogFriendRec& user) const;
    int fieldColumn(const QString& name) const;
    void followCursor();

    std::unique_ptr<TdmMicroBlogFriends> m_friends;
    pv::DataCursor* m_cursor = nullptr;
    std::unique_ptr<pv::DataTableModel> m_model;
    TPvJFriendCardGrid* m_grid = nullptr;
    QTableView* m_schedule = nullptr;
    int m_listType = PvFriendCardListType::Following;
    int m_rowMask = PvFriendCardLine::All;
    QList<int> m_lineBits; // bit of each shown line
    bool m_directMessageVisible = true;
};
