#pragma once
// Lets the user pick the collection the selected entries move to; it only collects the answer, the
// caller moves them. Shows the article data's collection chooser as a tree.
#include "core/ui/frmPvQjDialog.h"

#include <cstdint>

class QLabel;
class QModelIndex;
class QSortFilterProxyModel;
class QTreeView;
namespace pv {
class DataCursor;
class DataTreeModel;
} // namespace pv

class TfrmPvJDlgChangeCollection : public TfrmPvQjDialog {
    Q_OBJECT
public:
    // Chooser: the collections to show (without one, the article data's chooser). It must outlive
    // the dialog.
    explicit TfrmPvJDlgChangeCollection(QWidget* parent = nullptr, pv::DataCursor* Chooser = nullptr);
    ~TfrmPvJDlgChangeCollection() override;

    // Focuses the collection and shows the dialog modally: 1 (OK) or 2 (Cancel).
    int Execute(std::int64_t CollectionId);

    // The focused collection (0, empty and -1 while none is focused).
    std::int64_t CollectionId() const { return m_collectionId; }
    QString CollectionName() const { return m_collectionName; }
    int CollectionType() const { return m_collectionType; }
    std::int64_t OpenedWithId() const { return m_openedWithId; }

    // The tree-icon position of a collection type.
    static int NodeImageIndex(int CollectionType);

    QLabel* lblPageMainTitle = nullptr;
    QLabel* lblPageDescription = nullptr;
    QTreeView* cxdbtlSelectFolder = nullptr;

private:
    void focusedNodeChanged(const QModelIndex& Current);
    void focusCollection(std::int64_t CollectionId);

    pv::DataCursor* m_chooser = nullptr;
    // Both owned here (deleted in the destructor, after the view lets go of them).
    pv::DataTreeModel* m_model = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    std::int64_t m_collectionId = 0;
    QString m_collectionName;
    int m_collectionType = -1;
    std::int64_t m_openedWithId = 0;
};
