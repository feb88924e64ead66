/*
 * Lets the user pick one article collection from a tree in a modal dialog. A data cursor feeds a
 * tree model, a sorting proxy orders its rows, and the view shows the proxy, so indexes must be
 * mapped between proxy and source in both directions. Whenever the current node changes, the
 * cursor moves to that row and the collection's id, name and type are copied into members. The
 * cursor is shared with whoever supplied it, so browsing the tree moves their position too.
 * Execute preselects a collection before it runs the dialog.
 */
#include "article_library/frmPvJDlgChangeCollection.h"

#include "article_library/dmArticle.h"
#include "core/ui/PvWidgets.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace frmPvJDlgChangeCollectionLocal {

// Columns of the tree: the name shows, the order key and the type stay hidden.
enum { kNameColumn = 0, kSortColumn = 1, kTypeColumn = 2 };

// Built-in collections first (by their order key), then by name.
class CollectionOrder : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        // Reads both keys through sibling columns, so the order doesn't depend on which column the
        // proxy sorts. Keys 1 and 2 settle the order at once, while 5 and 5 fall through to the
        // names. A key that isn't a number converts to 0.
        const qint64 a = left.siblingAtColumn(kSortColumn).data().toLongLong();
        const qint64 b = right.siblingAtColumn(kSortColumn).data().toLongLong();
        if (a != b)
            return a < b;
        return QString::localeAwareCompare(left.siblingAtColumn(kNameColumn).data().toString(),
                                           right.siblingAtColumn(kNameColumn).data().toString()) < 0;
    }
};

} // namespace frmPvJDlgChangeCollectionLocal

TfrmPvJDlgChangeCollection::TfrmPvJDlgChangeCollection(QWidget* parent, pv::DataCursor* Chooser)
    : TfrmPvQjDialog(parent), m_chooser(Chooser)
{
    // A cursor passed by the caller wins over the shared one. It isn't owned here and must outlive
    // the dialog. With neither, the tree stays without a model and the methods below return early.
    if (!m_chooser && dmArticle)
        m_chooser = dmArticle->cdsArticleCategoryChoose.get();
    setObjectName(QStringLiteral("frmPvJDlgChangeCollection"));
    setWindowTitle(tr("Change Collection"));
    auto* root = new QVBoxLayout(this);
    lblPageMainTitle = new QLabel(tr("Select Article Collection"), this);
    lblPageMainTitle->setObjectName(QStringLiteral("lblPageMainTitle"));
    SetBoldFont(lblPageMainTitle);
    lblPageDescription = new QLabel(tr("Select the collection where the article will be placed:"), this);
    lblPageDescription->setObjectName(QStringLiteral("lblPageDescription"));
    root->addWidget(lblPageMainTitle);
    root->addWidget(lblPageDescription);
    cxdbtlSelectFolder = new QTreeView(this);
    cxdbtlSelectFolder->setObjectName(QStringLiteral("cxdbtlSelectFolder"));
    cxdbtlSelectFolder->setHeaderHidden(true);
    cxdbtlSelectFolder->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxdbtlSelectFolder->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxdbtlSelectFolder->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(cxdbtlSelectFolder, 1);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    resize(360, 420);

    // The field list must keep the order of the column enum: 0 the name, 1 the order key, 2 the
    // type.
    if (m_chooser) {
        // Parented to nothing: the destructor frees them after the view has let go.
        m_model = new pv::DataTreeModel(*m_chooser, {QStringLiteral("PQZJAG_NAME"), QStringLiteral("SortField"), QStringLiteral("PQZJAG_TYPE")},
                                        QStringLiteral("PQZJAG_ID"), QStringLiteral("PQZJAG_PID"));
        m_sorted = new frmPvJDlgChangeCollectionLocal::CollectionOrder;
        m_sorted->setSourceModel(m_model);
        // The proxy keeps source order until sort is called with a valid column.
        m_sorted->sort(frmPvJDlgChangeCollectionLocal::kNameColumn);
        cxdbtlSelectFolder->setModel(m_sorted);
        cxdbtlSelectFolder->setColumnHidden(frmPvJDlgChangeCollectionLocal::kSortColumn, true);
        cxdbtlSelectFolder->setColumnHidden(frmPvJDlgChangeCollectionLocal::kTypeColumn, true);
        cxdbtlSelectFolder->expandAll();
        // Must follow setModel, which gives the view a new selection model; a connection made
        // earlier would miss the changes.
        connect(cxdbtlSelectFolder->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current) { focusedNodeChanged(current); });
    }
    // Only a node answers a double click; the empty area below the tree does nothing.
    connect(cxdbtlSelectFolder, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            acOk->trigger();
    });
    InitThemeClient();
}

TfrmPvJDlgChangeCollection::~TfrmPvJDlgChangeCollection()
{
    // Detach the view first, then delete the proxy before the source model it reads from.
    cxdbtlSelectFolder->setModel(nullptr);
    delete m_sorted;
    delete m_model;
}

// Any other value gives 0, including the -1 stored for a collection whose type is null.
int TfrmPvJDlgChangeCollection::NodeImageIndex(int CollectionType)
{
    switch (CollectionType) {
    case 0: return 52;
    case 1: return 26;
    case 2: return 59;
    case 3: return 25;
    case 4: return 29;
    case 5: return 2;
    default: return 0;
    }
}

void TfrmPvJDlgChangeCollection::focusedNodeChanged(const QModelIndex& Current)
{
    if (!m_model || !Current.isValid())
        return;
    // The view hands out proxy indexes, while row ids are known only to the source model.
    const pv::RowId row = m_model->rowId(m_sorted->mapToSource(Current));
    // If the row can't be reached, the previously chosen collection stays in the members.
    if (!m_chooser->gotoRow(row))
        return;
    m_collectionId = m_chooser->asInteger(QStringLiteral("PQZJAG_ID"));
    m_collectionName = m_chooser->asString(QStringLiteral("PQZJAG_NAME"));
    m_collectionType = m_chooser->isNull(QStringLiteral("PQZJAG_TYPE")) ? -1 : int(m_chooser->asInteger(QStringLiteral("PQZJAG_TYPE")));
}

void TfrmPvJDlgChangeCollection::focusCollection(std::int64_t CollectionId)
{
    // On success the cursor already stands on the wanted row, which currentRow below relies on. An
    // unknown id leaves the tree's current node unchanged.
    if (!m_model || !m_chooser->locate(QStringLiteral("PQZJAG_ID"), pv::DataValue(qint64(CollectionId))))
        return;
    const QModelIndex index = m_sorted->mapFromSource(m_model->indexOf(m_chooser->currentRow(), frmPvJDlgChangeCollectionLocal::kNameColumn));
    if (index.isValid()) {
        // Changing the current node triggers focusedNodeChanged, which fills in the collection
        // members.
        cxdbtlSelectFolder->setCurrentIndex(index);
        cxdbtlSelectFolder->scrollTo(index);
    }
}

int TfrmPvJDlgChangeCollection::Execute(std::int64_t CollectionId)
{
    m_openedWithId = CollectionId;
    focusCollection(CollectionId);
    cxdbtlSelectFolder->setFocus();
    const int result = ShowModal();
    // Every result other than mrOk counts as cancel, so callers have just two outcomes to handle.
    return result == mrOk ? mrOk : mrCancel;
}
