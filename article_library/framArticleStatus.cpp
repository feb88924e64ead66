#include "article_library/framArticleStatus.h"

#include "article_library/dmArticleStatusView.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QTreeView>
#include <QVBoxLayout>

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

TframArticleStatus::~TframArticleStatus()
{
    m_tree->setModel(nullptr);
    delete m_model;
}

void TframArticleStatus::BindData()
{
    if (m_model || !dmArticleStatusView)
        return;
    m_model = new pv::DataTreeModel(*dmArticleStatusView->cdsArticleStatus,
                                    {QStringLiteral("StatusName"), QStringLiteral("StatusType"), QStringLiteral("SequenceIndex")},
                                    QStringLiteral("Id"), QStringLiteral("Pid"), this);
    m_tree->setModel(m_model);
    m_tree->setColumnHidden(1, true);
    m_tree->setColumnHidden(2, true);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        dmArticleStatusView->cdsArticleStatus->gotoRow(m_model->rowId(index));
        if (OnStatusChanged)
            OnStatusChanged(GetSelectedStatus());
    });
    ExpandTree();
}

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
