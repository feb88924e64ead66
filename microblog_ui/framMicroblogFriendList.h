#pragma once
// The focused-friend tree: "All", the accounts' own nodes and the users each account follows closely,
// with a remove button on the focused users. A click on a node reports it as a message filter.
#include "core/ui/PvWidgets.h"
#include "microblog_ui/dmMicroBlogList.h"

#include <cstdint>
#include <functional>

class QModelIndex;
class QTreeView;
class TPvJMicroBlogTreeModel;

class TframMicroblogFriendList : public pv::Frame {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, RemoveColumn = 1, ImageColumn = 2 };

    // Needs the list module (dmMicroBlogList).
    explicit TframMicroblogFriendList(QWidget* owner);
    ~TframMicroblogFriendList() override;

    void BindData();
    void ShowAccount(std::int32_t accountId);
    // Focuses the node, else the root "All"; whether it was found.
    bool SelectFriend(std::int32_t id);
    bool SelectFriendFilter(std::int32_t id, TPvLkMicroBlogFocusFriendFilterInfoRec& filter);
    void ExpandAll();
    // Whether the node of that id shows the remove button (focused users only).
    bool HasRemoveButton(std::int32_t id) const;

    TPvLkMicroBlogFocusedFriendDataController* Controller() const { return m_controller; }
    QTreeView* Tree() const { return m_tree; }

    std::function<void(const TPvLkMicroBlogFocusFriendFilterInfoRec& filter)> OnFriendSelected;

private:
    void clicked(const QModelIndex& index);
    void syncFocus();

    TPvLkMicroBlogFocusedFriendDataController* m_controller = nullptr;
    TPvJMicroBlogTreeModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    bool m_syncing = false;
};
