/*
 * Shows the status rows as a tree with a picture for each kind and keeps the tree's current row
 * and the data module's cursor together. BindData builds the model and must run before
 * SelectStatus has an effect. A move in the tree sets the cursor and then calls OnStatusChanged;
 * SelectStatus sets the cursor first and then moves the tree to it.
 */
#include "article_library/framArticleStatus.h"

#include "article_library/dmArticleStatusView.h"
#include "core/dmImages.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QIcon>
#include <QPixmap>
#include <QTreeView>
#include <QVBoxLayout>

// Types 2 and 3 share picture 33. An unlisted type gives -1, which fails the index check in
// StatusTreeModel::data.
int TframArticleStatus::StatusImageIndex(int StatusType)
{
    switch (StatusType) {
    case 0: return 52;
    case 1: return 59;
    case 2:
    case 3: return 33;
    case 4: return 66;
    case 5: return 65;
    case 6: return 0;
    case 7: return 39;
    default: return -1;
    }
}

namespace {

// The status rows with the picture of their kind in the first column.
class StatusTreeModel : public pv::DataTreeModel {
public:
    using pv::DataTreeModel::DataTreeModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DecorationRole || index.column() != 0 || !dmImages)
            return pv::DataTreeModel::data(index, role);
        // The type comes from column 1 of the same row; hiding that column in the view does not
        // remove it from the model. Type 4, for example, leads to picture 66.
        const int image = TframArticleStatus::StatusImageIndex(pv::DataTreeModel::data(index.siblingAtColumn(1), Qt::DisplayRole).toInt());
        if (!dmImages->cximgl16x16.isValidIndex(image))
            return pv::DataTreeModel::data(index, role);
        return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(image)));
    }
};

} // namespace

TframArticleStatus::TframArticleStatus(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framArticleStatus"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxdbtlStatusView"));
    m_tree->setHeaderHidden(true);
    root->addWidget(m_tree);
}

// The view lets go of the model before it is deleted. If BindData never created one, the delete
// acts on null and does nothing.
TframArticleStatus::~TframArticleStatus()
{
    m_tree->setModel(nullptr);
    delete m_model;
}

void TframArticleStatus::BindData()
{
    // Repeated calls keep the first model, and a call made before the data module exists can be
    // repeated later.
    if (m_model || !dmArticleStatusView)
        return;
    m_model = new StatusTreeModel(*dmArticleStatusView->cdsArticleStatus,
                                    {QStringLiteral("StatusName"), QStringLiteral("StatusType"), QStringLiteral("SequenceIndex")},
                                    QStringLiteral("Id"), QStringLiteral("Pid"), this);
    m_tree->setModel(m_model);
    m_tree->setColumnHidden(1, true);
    m_tree->setColumnHidden(2, true);
    // Connected after setModel, because that call creates the selection model this signal comes
    // from.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // The cursor must move first, since GetSelectedStatus asks the data module rather than the
        // tree.
        dmArticleStatusView->cdsArticleStatus->gotoRow(m_model->rowId(index));
        if (OnStatusChanged)
            OnStatusChanged(GetSelectedStatus());
    });
    ExpandTree();
}

// The switch is not counted: with nested pairs, the first EndTreeUpdate already turns painting
// back on.
void TframArticleStatus::BeginTreeUpdate()
{
    m_tree->setUpdatesEnabled(false);
}

void TframArticleStatus::EndTreeUpdate()
{
    m_tree->setUpdatesEnabled(true);
}

void TframArticleStatus::ExpandTree()
{
    m_tree->expandAll();
}

void TframArticleStatus::CollapseTree()
{
    m_tree->collapseAll();
}

// Goes through the module's cursor to find the tree index. If this changes the current index, the
// handler from BindData runs, so OnStatusChanged also fires for selections made in code.
void TframArticleStatus::SelectStatus(int StatusType)
{
    if (!dmArticleStatusView || !m_model)
        return;
    dmArticleStatusView->FocusStatusType(StatusType);
    const QModelIndex index = m_model->indexOf(dmArticleStatusView->cdsArticleStatus->currentRow());
    if (index.isValid())
        m_tree->setCurrentIndex(index);
}

int TframArticleStatus::GetSelectedStatus() const
{
    return dmArticleStatusView ? dmArticleStatusView->GetFocusedStatusType() : 0;
}
