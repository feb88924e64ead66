#pragma once
// One list of microblog messages as cards: the sender's picture, the action buttons, the sender,
// the message text, the posting time and the posting application. It shows a message data set
// of the notes data, reports user actions through events with the post id (record key) of the
// focused card, and opens links itself (http, https and mailto only). Texts are shown plain.
// Cards are painted (no widget per card), so thousands of messages show at once; pictures are
// decoded once per sender.
#include "core/db/PvQjDataClasses.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QToolButton;

namespace pv {
class CardView;
class DataCursor;
class DataTableModel;
} // namespace pv

// The account whose messages are shown, with its service's retweet rule.
struct TPvJActiveAccountInfoRec {
    std::int32_t AccountId = 0;
    std::int32_t HostId = 0;
    std::uint8_t RetweetFlags = 0;      // 64: the service retweets one's own messages
    std::uint8_t RetweetFormatBits = 0;
    std::uint8_t DefaultRetweetFormat = 0;
};

// Button sets of a card.
enum class TPvJCardButtonSet { None, Friend, Own, OwnWithoutRetweet, System };

class TframNoteCardView : public QFrame {
    Q_OBJECT
public:
    explicit TframNoteCardView(QWidget* owner = nullptr);
    ~TframNoteCardView() override;

    // The cursor must outlive the frame or be replaced first.
    void SetDataSource(pv::DataCursor* dataSource);
    void SetEmptyText(const QString& text);
    // 0: content one line, spacer and via rows shown; 1: content three lines, both hidden.
    void SetCardStyle(int style);
    void BeginUpdate();
    void EndUpdate();
    void ClearSelection();
    // 0 first, 1 previous, 2 next, 3 last, 4 select the focused card and show it.
    void GoToRecord(int direction);
    void GoToTop();
    void FocusGrid();
    bool HasSelection() const;
    bool HasMoreMessages() const;
    int GetFocusedRecordNo() const;
    int GetFocusedNoteId() const;
    int GetFocusedPostId() const;
    bool IsFocusedOwnMessage() const;
    // Append in selection order (the array is not emptied).
    void GetSelectedNoteIds(TPvQjIntArray& ids) const;
    void GetSelectedPostIds(TPvQjIntArray& ids) const;

    void SetActiveAccount(const TPvJActiveAccountInfoRec& account);
    void SetCounts(int total, int loaded);
    void ResetCounts();
    bool CountsSet() const { return m_countsSet; }
    int TotalCount() const { return m_total; }
    int LoadedCount() const { return m_loaded; }
    // 1-based place of the card when exactly one is selected, else 0.
    int SelectedPosition() const { return m_selected.size() == 1 ? m_selected.front() + 1 : 0; }

    // What the cards show, for the owner and for tests. Card gives a widget form of one card, made
    // on demand and never shown: its buttons, texts and frame act as the painted card does.
    int CardCount() const;
    QWidget* Card(int index) const;
    // The painted grid (focus, keys, wheel and mouse go to it).
    pv::CardView* Grid() const;
    static TPvJCardButtonSet ButtonSetOf(int postType, bool ownMessage, std::uint8_t retweetFlags);
    // Sender pictures decoded so far by all views (each sender's once).
    static int PictureDecodeCount();
    QString EmptyText() const;

    std::function<void(TframNoteCardView*, int noteId)> OnOpenMessage;
    std::function<void(TframNoteCardView*, int postId)> OnRetweet;
    std::function<void(TframNoteCardView*, int postId)> OnReply;
    std::function<void(TframNoteCardView*, int postId)> OnDirectMessage;
    std::function<void(TframNoteCardView*, int postId)> OnFocus;
    std::function<void(TframNoteCardView*, int postId)> OnSystemAction;
    std::function<void(TframNoteCardView*, int postId, int position)> OnSelectionChanged;
    std::function<void(TframNoteCardView*, int postId)> OnLoadMore;
    std::function<void(TframNoteCardView*, Qt::MouseButton button)> OnContextMenu;
    std::function<void(TframNoteCardView*, int key, Qt::KeyboardModifiers shift)> OnGridKeyDown;
    std::function<void(TframNoteCardView*, int key, Qt::KeyboardModifiers shift)> OnGridKeyUp;
    std::function<void(TframNoteCardView*, Qt::MouseButton button)> OnGridMouseDown;
    std::function<void(TframNoteCardView*, Qt::KeyboardModifiers shift, int y, int x)> OnGridMouseMove;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CardWidgets;
    struct Fields;
    class PaintedGrid;
    friend class PaintedGrid;

    void rebuild();
    void setGridRows();
    CardWidgets* buildCard(int position) const;
    QString textAt(int position, int field) const;
    void gridPressed(int position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void gridDoubleClicked(int position);
    void gridLinkClicked(int position, int line);
    bool isActiveLink(int position, int line) const;
    void pageMove(int direction);
    void showSelection();
    void selectOnly(int position);
    void toggle(int position);
    void reportSelection();
    int postIdAt(int position) const;
    int valueAt(int position, int field) const;
    int cardOf(QObject* object) const;
    int isFrame(QObject* object) const; // the card whose frame it is, else -1
    void buttonClicked(int position, int index);
    void linkClicked(QLabel* label);
    void applyStyle(CardWidgets& card) const;
    void dropCardWidgets() const;

    pv::DataCursor* m_cursor = nullptr;
    std::unique_ptr<pv::DataTableModel> m_model;
    std::unique_ptr<Fields> m_fields;
    PaintedGrid* m_grid = nullptr;
    QString m_emptyText;
    mutable std::vector<std::pair<int, std::unique_ptr<CardWidgets>>> m_cards; // made on demand
    std::vector<int> m_selected; // positions in selection order
    int m_position = 0;          // 1-based place of the single selected card, 0 none
    int m_lock = 0;
    bool m_pending = false;
    int m_style = -1;
    TPvJActiveAccountInfoRec m_account;
    int m_total = 0;
    int m_loaded = 0;
    bool m_countsSet = false;
};
