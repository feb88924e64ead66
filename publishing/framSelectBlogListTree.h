#pragma once
// The target-blog tree: the user's blog accounts and blog lists from one private blog-list data
// controller, with check boxes for publish targets and template downloads, homepages, upload targets
// and schedule times. The editor's choosers use it as a plain blog-list picker (OnChoose).
#include "article_library/PvLkBlogListDataController.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QModelIndex;
class QPushButton;
class QTreeView;
struct TPvLkSelectedAlbumRec;
namespace pv {
class DataTreeModel;
}
namespace framSelectBlogListTreeLocal {
class TreeModel;
class ButtonDelegate;
} // namespace framSelectBlogListTreeLocal

// The tree's focused node.
struct TPvLkFocusedBlogList {
    std::int32_t Id = 0;
    std::int32_t Pid = 0;
    QString Name;
    std::uint8_t ListType = 0;
    std::uint8_t SupportNewMedia = 0;
    std::int32_t Extra = 0;
};

// The tree's display options, one byte each in this order.
struct TPvLkSelectBlogListTreeOptions {
    bool BoldByStatus = false;
    std::uint8_t Reserved = 0;
    bool ShowHeaders = true;
    bool ShowBorder = true;
    bool ShowRootLines = true;
    bool ToggleOnClick = false;
    bool FocusFirstChildOnClick = false;
    bool AutoSelectSingle = false;
    bool ExpandAfterRefresh = true;
};
static_assert(sizeof(TPvLkSelectBlogListTreeOptions) == 9);

class TframSelectBlogListTree : public QWidget {
public:
    // Columns of the tree view (model columns; the name column carries the tree).
    enum Column {
        colName,
        colStatus,
        colHomepage,
        colSelected,
        colTemplateSelection,
        colListType,
        colUploadStatus,
        colAssignTarget,
        colRemoveTarget,
        colAlbumName,
        colSupportNewMedia,
        colTemplateExist,
        colWantBold,
        colScheduleDate,
        colClearTime,
        colSetTime,
        colCount
    };
    // Bits of SetVisibleColumns.
    enum VisibleColumn : std::uint16_t {
        vcName = 1 << 0,
        vcHomepage = 1 << 1,
        vcSelected = 1 << 2,
        vcTemplateSelection = 1 << 3,
        vcUploadStatus = 1 << 4,
        vcAssignTarget = 1 << 5,
        vcRemoveTarget = 1 << 6,
        vcAlbumName = 1 << 7,
        vcSupportNewMedia = 1 << 8,
        vcTemplateIcons = 1 << 9,
        vcStatus = 1 << 10,
    };

    // mediaKind: the upload target the assign and remove buttons work on (0 photo, 1 music,
    // 2 video, 3 other files).
    explicit TframSelectBlogListTree(QWidget* parent = nullptr, int mediaKind = 0);
    ~TframSelectBlogListTree() override;

    // Runs the web-journal account sign-up when no OnSetupAccount is set (the program fills it).
    static std::function<void(QWidget* owner, int kind)>& SetupAccountRunner();

    // Options and columns.
    void SetDisplayOptions(const TPvLkSelectBlogListTreeOptions& options);
    const TPvLkSelectBlogListTreeOptions& DisplayOptions() const { return m_options; }
    void SetVisibleColumns(int flags);
    int VisibleColumns() const { return m_visibleColumns; }
    void SetViewKind(int kind);
    int ViewKind() const { return m_viewKind; }
    void SetShowSchedule(bool value);
    void SetShowSelection(bool value);
    bool ShowSelection() const { return IsSelectionVisible(); }
    bool IsSelectionVisible() const;
    void SetShowAssignTarget(bool value);
    void SetShowNameWithCount(bool value);
    void SetShowSupportNewMedia(bool value);
    void SetAlternateRowColors(bool value);
    void SetShowIcons(bool value);
    void SetBoldStatus();
    int MediaKind() const { return m_mediaKind; }

    // Selection (kind 0 publish targets, 1 template downloads).
    void CheckAll(int kind);
    void UncheckAll(int kind);
    bool HasSelection();
    void GetSelectedBlogLists(TPvLkSelectedBlogListInfoArray& list);
    void GetSelectedTemplateBlogLists(TPvLkSelectedBlogListInfoArray& list);
    // Checks exactly the listed blog lists; an empty list changes nothing.
    void SetSelection(const TPvLkSelectedBlogListInfoArray& list);
    int GetSelectedCount();
    void SelectSingleBlogList();
    bool AllSelectedHaveUploadTarget() const;

    // Lookups.
    QString GetBlogListName(int id);
    void GetBlogListInfo(int id, TPvLkSelectedBlogListInfoRec& info);
    bool IsBlogList(int id);
    bool IsEmpty() const;
    int FirstTemplateBlogList() const;
    // The focused node; zeros and an empty name (and false) when no account is shown.
    bool GetFocusedBlogList(TPvLkFocusedBlogList& node) const;
    int GetFocusedId() const;
    // The account a focused blog list belongs to (its own id for an account node).
    int GetFocusedAccountId() const;
    int GetNextNodeId() const;
    int GetPriorNodeId() const;
    // The focused blog list's local template page; for the template node the built-in page folder
    // (isDefault set). False when the blog list's template has not been downloaded.
    bool GetTemplatePath(QString& path, bool& isDefault);
    bool GetFocusedTemplate(QString& location, bool& isDefault) { return GetTemplatePath(location, isDefault); }
    // The folder the downloaded blog templates are kept in (the program's cache folder by default).
    void SetTemplateFolder(const QString& folder);
    // False while the blog-list data is not loaded (no rows to choose from).
    bool HasData() const;

    // Focus.
    bool LocateBlogList(int id);
    bool LocateExtraNode(int extra, int kind);
    void FocusFirstChildOf(int id);
    void GoFirst();
    void FocusTree();

    // Data.
    void RefreshTree();
    void RefreshData();
    void RefreshAccounts() {}
    void ApplyProfile(const std::vector<int>& ids, bool visible);
    void FilterByAccount(int accountId);
    void FilterBuiltInNodes();
    bool DeleteFocusedAccount();
    void BeginChanges();
    void CancelChanges();

    // Upload targets and schedule times of the focused blog list.
    void RemoveTarget();
    void SaveUploadTargets();
    void AssignOnlineStorage();
    // Why the assign-target button is off; empty when it works.
    QString AssignTargetUnavailableReason() const;
    void SetScheduleTime();
    void ClearScheduleTime();

    // No-account panel: kind 0 "Set up", 1 "Sign up" (with the tree still shown when showTree).
    void UpdateNoAccountPanel();
    void ShowNoAccountPanel(int kind, bool showTree);
    bool IsNoAccountPanelShown() const;

    // The model index of a node's cell (invalid when the node is not shown).
    QModelIndex IndexOf(int id, int column = colName) const;
    TPvLkBlogListDataController* Controller() const { return m_controller; }

    // Events.
    std::function<void(const TPvLkFocusedBlogList& focused)> OnNodeClick;
    std::function<void(int id, const QString& name, int listType)> OnNodeDblClick;
    std::function<void(const TPvLkFocusedBlogList& focused)> OnFocusedChanged;
    std::function<void(QObject* sender, int key, Qt::KeyboardModifiers shift)> OnTreeKeyUp;
    std::function<void(const TPvLkFocusedBlogList& focused, int x, int y)> OnNodeRightClick;
    std::function<void(int kind)> OnSetupAccount;
    std::function<void(int checkedCount)> OnSelectionChanged;
    // The editor's choosers: a node was clicked, or Enter pressed in the tree.
    std::function<void()> OnChoose;
    // Kept for the choosers: the same as OnFocusedChanged.
    std::function<void(const TPvLkFocusedBlogList& focused)> OnFocusChanged;

    QTreeView* tvBlogList = nullptr;
    QFrame* pnlNoAccount = nullptr;
    QLabel* lblNoAccount = nullptr;
    QPushButton* btnSetup = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class framSelectBlogListTreeLocal::TreeModel;
    friend class framSelectBlogListTreeLocal::ButtonDelegate;

    void ControllerChanged();
    void showCursorRow();
    void applyColumnVisibility();
    void expandAllIfWanted();
    bool hasAccountNode() const;
    void readFocused(TPvLkFocusedBlogList& node) const;
    void setAllFlags(int kind, bool value);
    void toggleSelection(const QModelIndex& index, int column);
    void selectionChanged();
    void nodeClicked(const QModelIndex& index, const QPoint& pos);
    void nodeDoubleClicked(const QModelIndex& index);
    void buttonClicked(const QModelIndex& index);
    void openHomepage(const QModelIndex& index);
    void setupClicked();
    void updateSetupButton();
    bool focusIndex(const QModelIndex& index);

    TPvLkBlogListDataController* m_controller = nullptr;
    pv::DataTreeModel* m_source = nullptr;
    framSelectBlogListTreeLocal::TreeModel* m_model = nullptr;
    framSelectBlogListTreeLocal::ButtonDelegate* m_delegate = nullptr;
    TPvLkSelectBlogListTreeOptions m_options;
    int m_visibleColumns = 0;
    bool m_showAssignTarget = false;
    bool m_showSchedule = false;
    bool m_showSupportNewMedia = false;
    bool m_showSelection = true;
    bool m_showNameWithCount = false;
    bool m_showIcons = true;
    int m_viewKind = 0;
    int m_mediaKind = 0;
    int m_panelKind = 0;
    bool m_panelShown = false;
    TPvLkFocusedBlogList m_focused;
};
