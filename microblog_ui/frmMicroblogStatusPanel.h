#pragma once
// The timeline view of one microblog account: up to five side-by-side panes of message cards, one
// per list kind (1 updates, 2 conversation, 3 private messages, 4 my messages, 5 timeline), each
// with a header, a hint strip for new messages, a footer with counts and "Show More", and a
// more-actions button. The owner binds each pane to a message data set and handles what the panel
// reports through its events; the panel itself loads nothing.
#include "core/db/PvQjDataClasses.h"
#include "core/ui/PvQjThemeInfo.h"
#include "notes/card_view/framNoteCardView.h"

#include <QList>
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QMovie;
class QScrollArea;
class QToolButton;
class TPvJGradientPanel;
class TframSpecialHint;

namespace pv {
class DataCursor;
} // namespace pv

// One selected card of a visible pane.
struct TPvJSelectedStatusInfoRec {
    std::int32_t PostId = 0;
    std::uint8_t ListKind = 0;
    bool operator==(const TPvJSelectedStatusInfoRec&) const = default;
};
using TPvJSelectedStatusInfoArray = QList<TPvJSelectedStatusInfoRec>;

class TfrmMicroblogStatusPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kKindCount = 5;
    static constexpr int kPaneWidth = 280;

    explicit TfrmMicroblogStatusPanel(QWidget* Owner = nullptr);
    ~TfrmMicroblogStatusPanel() override;

    void SetDataSource(int Kind, pv::DataCursor* DataSource);
    // State: 1 show the pane only (single pane), 2 show (load when counts are not set), 3 reload,
    // 4 in progress; other values apply no load.
    void SetLayout(bool SinglePane, int Kind, int State);
    void SetFilterMode(int Mode);
    void SetActiveAccount(const TPvJActiveAccountInfoRec& Info);
    void SetMessageCounts(int Kind, int Loaded, int Total);
    void ResetMessageCounts();
    void ShowNewMessageHint(int Kind, int Count);
    void SetActiveKind(int Kind);
    int GetActiveListKind() const;
    // 0 first, 1 previous, 2 next, 3 last, 4 select the focused card.
    void GoToMessage(int Direction);
    void GoToTop();
    void ClearSelection(int Kind);
    // One kind, or all five for 0.
    void BeginUpdateViews(int Kind);
    void EndUpdateViews(int Kind);
    // Visible panes only, in the order 1 to 5: a delete never takes notes out of view.
    void GetSelectedStatuses(TPvJSelectedStatusInfoArray& Array) const;
    void GetSelectedNoteIds(TPvQjIntArray& Array) const;
    int GetActiveFirstSelectedPostId() const;
    int GetActiveFocusedRecordNo() const;
    int GetActiveLoadedCount() const;
    bool HasActiveSelection() const;
    bool IsActiveFocusedOwnMessage() const;
    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo);
    // The card style the panes take when their states are applied (0 or 1).
    void SetCardStyle(int Style);

    // The names the note list frame uses.
    void SetListDataSource(int Kind, pv::DataCursor* DataSource) { SetDataSource(Kind, DataSource); }
    void SetFilterKind(std::uint8_t Mode) { SetFilterMode(Mode); }
    // Mode 0 card excerpts (the panes of the filter mode), 1 status browser (one pane).
    void SetViewMode(int Mode, int Kind, int State) { SetLayout(Mode != 0, Kind, State); }
    void SetCounts(int Kind, int Loaded, int Total) { SetMessageCounts(Kind, Loaded, Total); }
    int GetLoadedCount() const { return GetActiveLoadedCount(); }
    bool HasSelection() const { return HasActiveSelection(); }
    bool IsFocusedOwnMessage() const { return IsActiveFocusedOwnMessage(); }

    // State, for the owner and tests.
    int ActiveKind() const { return m_activeKind; }
    bool SinglePane() const { return m_singlePane; }
    int FilterMode() const { return m_filterMode; }
    // Bit (1 << kind) per visible pane.
    unsigned VisiblePanes() const { return m_visible; }
    bool IsPaneVisible(int Kind) const { return validKind(Kind) && (m_visible & (1u << Kind)); }
    int PanelRole = 1; // 1 latest, 2 archive
    TframNoteCardView* CardView(int Kind) const;
    TframSpecialHint* Hint(int Kind) const;
    QWidget* Pane(int Kind) const;
    QWidget* Footer(int Kind) const;
    QString FooterText(int Kind) const;
    QString HeaderText(int Kind) const;
    QToolButton* GoToTopButton(int Kind) const;
    QToolButton* MoreActionButton(int Kind) const;
    QWidget* ProgressPanel() const { return m_progress; }

    using Event = std::function<void(TfrmMicroblogStatusPanel* Sender)>;
    using KindEvent = std::function<void(TfrmMicroblogStatusPanel* Sender, int Kind, int PostId)>;
    std::function<void(TfrmMicroblogStatusPanel* Sender, QWidget* FocusPanel, int Width, int Kind, bool SinglePane)> OnActivePaneChanged;
    KindEvent OnMessageOpen;
    std::function<void(TfrmMicroblogStatusPanel* Sender, int Kind, int Key, Qt::KeyboardModifiers Shift)> OnMessageKeyDown;
    std::function<void(TfrmMicroblogStatusPanel* Sender, int Kind, int Key, Qt::KeyboardModifiers Shift)> OnMessageKeyUp;
    KindEvent OnRetweet;
    KindEvent OnReply;
    KindEvent OnDirectMessage;
    KindEvent OnFocusUser;
    Event OnPaneMouseDown;
    std::function<void(TfrmMicroblogStatusPanel* Sender, int Kind, bool HasSelection)> OnContextMenu;
    std::function<void(TfrmMicroblogStatusPanel* Sender, int Kind, int PostId, int Position)> OnSelectionChanged;
    std::function<void(TfrmMicroblogStatusPanel* Sender, int Kind, bool Reload, bool FromLayout)> OnLoadMessages;
    std::function<void(TfrmMicroblogStatusPanel* Sender, int Kind, int Count, bool GoToTop)> OnNewMessagesRead;
    std::function<void(TfrmMicroblogStatusPanel* Sender, int Kind, QPoint ScreenPoint, bool HasMore)> OnMoreAction;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    struct PaneWidgets;

    static bool validKind(int Kind) { return Kind >= 1 && Kind <= kKindCount; }
    PaneWidgets* pane(int Kind) const;
    void buildPane(int Kind);
    void showPanes();
    void applyPaneStates(int State);
    void activatePane(int Kind, bool ClearPrevious, bool Focus);
    void refreshFooter(int Kind);
    void paintHeader(PaneWidgets& Pane);
    void paintFooter(PaneWidgets& Pane);
    void loadMessages(int Kind, bool Reload, bool FromLayout);
    bool footerOffersMore(int Kind) const;
    int kindOf(QObject* Object) const;
    int activeOrDefaultKind() const;

    std::array<PaneWidgets*, kKindCount> m_panes{};
    QScrollArea* m_scroll = nullptr;
    QWidget* m_client = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* imgProgress = nullptr;
    QMovie* aniProgress = nullptr;
    int m_activeKind = 0;
    bool m_singlePane = true;
    int m_filterMode = 0;
    unsigned m_visible = 0;
    int m_cardStyle = 0;
    TPvJActiveAccountInfoRec m_account;
    TPvQjThemeInfoRec m_theme;
    bool m_themed = false;
};
