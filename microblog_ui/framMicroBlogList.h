#pragma once
// The microblog list tree (accounts with their "Latest", "Archive" and "Connections" lists) bound to
// a list controller of the list module; while no account exists a centred notice with a set-up
// button stands in its place. The notes navigation hosts it and reacts to its events.
#include "core/ui/PvWidgets.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "platform/data/DataTreeModel.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTreeView;
class TPvQjThemeClient;

// A tree over a microblog tree's rows: the 16x16 image of the row's ImageIndex beside the first
// column, bold where the row's WantBold is set (when the table has that field).
class TPvJMicroBlogTreeModel : public pv::DataTreeModel {
public:
    TPvJMicroBlogTreeModel(pv::DataCursor& cursor, const QStringList& fields, QObject* parent);
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The index of the row of that id in the first column; invalid when not shown.
    QModelIndex indexOfId(std::int32_t id) const;
};

class TframMicroBlogList : public pv::Frame {
    Q_OBJECT
public:
    // Needs the list module (dmMicroBlogList).
    TframMicroBlogList(QWidget* owner, bool shared);
    ~TframMicroBlogList() override;

    void BindData();
    void SetShowBorder(bool value);
    bool ShowBorder() const { return m_showBorder; }

    bool SelectList(std::int32_t id);
    bool LocateAccountList(std::int32_t accountId, int kind);
    void GetSelectedListInfo(TPvLkNoteMicroBlogListInfoRec& info) const;
    int GetSelectedListType() const;
    std::int32_t GetFocusedId() const;
    std::int32_t GetFocusedAccountId() const;
    void HideKinds(std::uint16_t kinds);
    void ExpandAll();
    void FullCollapse();
    void UpdateNewMessageCounts(std::int32_t accountId, int unread);
    // The account's user-list nodes (kinds 10-12) go.
    void RemoveUserListNodes(std::int32_t accountId);

    TPvLkNoteMicroBlogListDataController* Controller() const { return m_controller; }
    QTreeView* Tree() const { return m_tree; }
    QWidget* Notice() const { return m_cover; }
    QPushButton* SetupButton() const { return m_setup; }

    std::function<void(const TPvLkNoteMicroBlogListInfoRec& info)> OnListSelected;
    std::function<void(const TPvLkNoteMicroBlogListInfoRec& info)> OnDeleteKey;
    // Screen position of the release.
    std::function<void(int listType, int x, int y)> OnContextMenu;
    std::function<void(QObject* sender)> OnSetupClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dataChanged();
    void applyNoticeStyle();
    // The tree's current node follows the controller's cursor.
    void syncFocus();

    TPvLkNoteMicroBlogListDataController* m_controller = nullptr;
    TPvJMicroBlogTreeModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QWidget* m_cover = nullptr;
    QFrame* m_notice = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_setup = nullptr;
    std::unique_ptr<TPvQjThemeClient> m_theme;
    bool m_showBorder = false;
    bool m_syncing = false;
    int m_updating = 0;
};
