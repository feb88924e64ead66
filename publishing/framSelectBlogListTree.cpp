#include "publishing/framSelectBlogListTree.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/data/DataTreeModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace framSelectBlogListTreeLocal {
// The choosers' kinds are one below the controller's view types of the same rows: 14 adds the
// category nodes to the accounts and blogs, 15 the template node.
int controllerViewType(int kind)
{
    return kind == 14 || kind == 15 ? kind + 1 : kind;
}
} // namespace framSelectBlogListTreeLocal

TframSelectBlogListTree::TframSelectBlogListTree(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("framSelectBlogListTree"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tvBlogList = new QTreeView(this);
    tvBlogList->setObjectName(QStringLiteral("tvBlogList"));
    tvBlogList->header()->hide();
    tvBlogList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvBlogList->installEventFilter(this);
    layout->addWidget(tvBlogList);
    if (!dmMyArticle)
        return;
    m_controller = dmMyArticle->NewBlogListDataController();
    m_model = new pv::DataTreeModel(m_controller->ViewCursor(), {QStringLiteral("Name")}, QStringLiteral("Id"), QStringLiteral("Pid"), this);
    tvBlogList->setModel(m_model);
    // A change of the tree's data shows it fully expanded.
    connect(m_model, &QAbstractItemModel::modelReset, tvBlogList, &QTreeView::expandAll);
    connect(m_model, &QAbstractItemModel::rowsInserted, tvBlogList, &QTreeView::expandAll);
    connect(tvBlogList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!current.isValid())
            return;
        m_controller->ViewCursor().gotoRow(m_model->rowId(current));
        TPvLkFocusedBlogList node;
        if (OnFocusChanged && GetFocusedBlogList(node))
            OnFocusChanged(node);
    });
    // A click on the expand button toggles the branch only; clicked is not raised for it.
    connect(tvBlogList, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && OnChoose)
            OnChoose();
    });
}

TframSelectBlogListTree::~TframSelectBlogListTree()
{
    tvBlogList->setModel(nullptr);
    delete m_model;
    if (m_controller && dmMyArticle)
        dmMyArticle->FreeBlogListDataController(m_controller);
}

void TframSelectBlogListTree::SetViewKind(int kind)
{
    m_viewKind = kind;
    if (!m_controller)
        return;
    m_controller->SetViewType(framSelectBlogListTreeLocal::controllerViewType(kind));
    m_controller->ViewCursor().first();
    tvBlogList->expandAll();
    showCursorRow();
}

void TframSelectBlogListTree::SetTemplateFolder(const QString& folder)
{
    if (m_controller)
        m_controller->BlogTemplateFolder = folder;
}

bool TframSelectBlogListTree::HasData() const
{
    return m_controller && !m_controller->ViewCursor().isEmpty();
}

void TframSelectBlogListTree::showCursorRow()
{
    if (!m_model || m_controller->ViewCursor().isEmpty())
        return;
    const QModelIndex index = m_model->indexOf(m_controller->ViewCursor().currentRow());
    if (index.isValid())
        tvBlogList->setCurrentIndex(index);
}

bool TframSelectBlogListTree::LocateBlogList(int id)
{
    if (!m_controller || !m_controller->LocateId(id))
        return false;
    showCursorRow();
    return true;
}

bool TframSelectBlogListTree::GetFocusedBlogList(TPvLkFocusedBlogList& node) const
{
    node = {};
    if (!HasData())
        return false;
    const pv::DataCursor& c = m_controller->ViewCursor();
    node.Id = std::int32_t(c.asInteger(QStringLiteral("Id")));
    node.Pid = std::int32_t(c.asInteger(QStringLiteral("Pid")));
    node.Name = c.asString(QStringLiteral("Name"));
    node.ListType = std::uint8_t(c.asInteger(QStringLiteral("BlogListType")));
    return true;
}

bool TframSelectBlogListTree::GetFocusedTemplate(QString& location, bool& isDefault)
{
    location.clear();
    isDefault = false;
    return HasData() && m_controller->GetBlogTemplateFile(location, isDefault);
}

int TframSelectBlogListTree::GetFocusedId() const
{
    return HasData() ? m_controller->GetFocusedId() : 0;
}

int TframSelectBlogListTree::GetFocusedAccountId() const
{
    return HasData() ? m_controller->GetFocusedAccountId() : 0;
}

bool TframSelectBlogListTree::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tvBlogList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && tvBlogList->currentIndex().isValid() && OnChoose) {
            OnChoose();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
