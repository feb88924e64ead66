/*
 * Keeps a headerless tree and a controller's cursor on the same status row. A move in the tree
 * positions the cursor and then fires OnStatusChanged, while LocateStatusType starts at the cursor
 * and moves the tree. The constructor uses dmNoteStatus unchecked, so that module has to exist
 * first.
 */
#include "notes/framNoteStatus.h"

#include "notes/dmNoteStatus.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"

#include <QTreeView>
#include <QVBoxLayout>

TframNoteStatus::TframNoteStatus(QWidget* owner) : pv::Frame(owner)
{
    setObjectName(QStringLiteral("framNoteStatus"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxtlNoteStatus"));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(m_tree);
    m_controller = dmNoteStatus->CreateDataController();
    m_model = new pv::DataTreeModel(m_controller->DataSource(),
                                    {QStringLiteral("StatusName"), QStringLiteral("StatusType"), QStringLiteral("SequenceIndex")},
                                    QStringLiteral("Id"), QStringLiteral("Pid"), this);
    m_tree->setModel(m_model);
    m_tree->setColumnHidden(1, true);
    m_tree->setColumnHidden(2, true);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        // GetStatusType is asked of the controller, so the cursor has to be on the new row before
        // the callback runs.
        m_controller->DataSource().gotoRow(m_model->rowId(index));
        if (OnStatusChanged)
            OnStatusChanged(m_controller->GetStatusType());
    });
}

TframNoteStatus::~TframNoteStatus()
{
    // No notification may reach a half-destroyed frame.
    m_tree->selectionModel()->disconnect(this);
    // The view lets go of the model before the delete, and the model goes before the controller
    // whose data source it was built on.
    m_tree->setModel(nullptr);
    delete m_model;
    if (dmNoteStatus)
        dmNoteStatus->RemoveController(m_controller);
}

int TframNoteStatus::ImageIndexOf(int statusType)
{
    // The status type is the position: 0 gives 46, 3 gives 48, while 5 and -1 give -1.
    static const int images[] = {46, 44, 45, 48, 47};
    return statusType >= 0 && statusType <= 4 ? images[statusType] : -1;
}

bool TframNoteStatus::LocateStatusType(int statusType)
{
    const bool found = m_controller->LocateStatusType(statusType);
    // Landing on a different row runs the currentChanged handler, so a locate from code can fire
    // OnStatusChanged too.
    if (found)
        m_tree->setCurrentIndex(m_model->indexOf(m_controller->DataSource().currentRow()));
    return found;
}

int TframNoteStatus::GetStatusType() const
{
    return m_controller->GetStatusType();
}

void TframNoteStatus::ExpandAll()
{
    m_tree->expandAll();
}

void TframNoteStatus::CollapseAll()
{
    m_tree->collapseAll();
}
