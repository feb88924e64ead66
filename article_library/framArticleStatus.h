#pragma once
// The status tree of My Articles over the fixed status data.
#include "core/ui/PvWidgets.h"

#include <functional>

class QTreeView;
namespace pv {
class DataTreeModel;
}

class TframArticleStatus : public pv::Frame {
    Q_OBJECT
public:
    explicit TframArticleStatus(QWidget* Owner = nullptr);
    ~TframArticleStatus() override;

    void BindData();
    void BeginTreeUpdate();
    void EndTreeUpdate();
    void ExpandTree();
    void CollapseTree();
    // By status type, through the status data module.
    void SelectStatus(int StatusType);
    int GetSelectedStatus() const;

    // The picture of a status kind in the 16-pixel list; -1 keeps the tree's own.
    static int StatusImageIndex(int StatusType);

    QTreeView* Tree() const { return m_tree; }
    std::function<void(int StatusType)> OnStatusChanged;

private:
    QTreeView* m_tree = nullptr;
    pv::DataTreeModel* m_model = nullptr;
};
