/*
 * Shows the controller's focused-friend view as a tree and keeps the tree's current node and the
 * view's current row in step. The constructor takes the controller from dmMicroBlogList and
 * BindData puts a model over its view; the destructor undoes this in reverse. A move or click in
 * the tree goes to the controller through gotoRow, and a click then either removes the user or
 * reports a filter. In the other direction SelectFriend moves the controller first and syncFocus
 * copies its row to the tree, with m_syncing holding back the echo.
 */
#include "microblog_ui/framMicroblogFriendList.h"

#include "microblog_ui/framMicroBlogList.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Works from an index in any column, because the type is read from the sibling cell in
// RemoveColumn, which is bound to FriendType.
bool isFocusedUser(const QModelIndex& index)
{
    return index.siblingAtColumn(TframMicroblogFriendList::RemoveColumn).data().toInt() == PvMicroBlogFriendNodeType::Focused;
}

// The remove column: a small button on focused users, an empty label elsewhere.
class RemoveButtonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // The cell's display text is the FriendType number. It is cleared so that the style draws
        // the background and selection without the digits.
        plain.text.clear();
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
        if (!isFocusedUser(index))
            return;
        QStyleOptionButton button;
        button.rect = option.rect.adjusted(1, 1, -1, -1);
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        button.text = QStringLiteral("x");
        style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(20, QStyledItemDelegate::sizeHint(option, index).height());
    }
};

} // namespace

TframMicroblogFriendList::TframMicroblogFriendList(QWidget* owner) : pv::Frame(owner)
{
    setObjectName(QStringLiteral("framMicroblogFriendList"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxdbtlFriendList"));
    m_tree->setHeaderHidden(true);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    root->addWidget(m_tree);
    // BindData reads m_controller->View(), so the controller has to be there first. The destructor
    // hands it back.
    m_controller = dmMicroBlogList->CreateFocusedFriendController();
    BindData();
}

TframMicroblogFriendList::~TframMicroblogFriendList()
{
    // Teardown runs from the tree inwards: the selection signal is cut, the tree lets go of the
    // model, the model is deleted, and the controller is released last. The model is a child of
    // the frame, but Qt would delete it after this body, when the controller behind its view is
    // already released.
    if (m_tree->selectionModel())
        disconnect(m_tree->selectionModel(), nullptr, this, nullptr);
    m_tree->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    if (dmMicroBlogList)
        dmMicroBlogList->ReleaseFocusedFriendController(m_controller);
}

void TframMicroblogFriendList::BindData()
{
    // A second call returns here, which keeps the signals from being connected twice.
    if (m_model)
        return;
    // The field order has to match the Column enum: FriendName is column 0, FriendType 1 and
    // ImageIndex 2.
    m_model = new TPvJMicroBlogTreeModel(m_controller->View(),
                                         {QStringLiteral("FriendName"), QStringLiteral("FriendType"), QStringLiteral("ImageIndex")}, this);
    m_tree->setModel(m_model);
    m_tree->setColumnHidden(ImageColumn, true);
    m_tree->setItemDelegateForColumn(RemoveColumn, new RemoveButtonDelegate(m_tree));
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(RemoveColumn, QHeaderView::Fixed);
    m_tree->header()->resizeSection(RemoveColumn, 20);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (index.isValid() && !m_syncing)
            m_controller->View().gotoRow(m_model->rowId(index));
    });
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex& index) { clicked(index); });
    // QTreeView shows new or reset nodes collapsed, so the tree is expanded again after each of
    // these changes. The connections come after setModel, so the view has handled the change
    // before ExpandAll runs.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { ExpandAll(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { ExpandAll(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { ExpandAll(); });
    ExpandAll();
}

void TframMicroblogFriendList::clicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // RemoveFocused and GetFocusedFilter take no node but act on the controller's current one, so
    // the row is moved first, even when the clicked node was already current in the tree.
    m_controller->View().gotoRow(m_model->rowId(index));
    if (index.column() == RemoveColumn) {
        // the column is a button on focused users only; elsewhere a label
        if (isFocusedUser(index))
            m_controller->RemoveFocused();
        return;
    }
    if (OnFriendSelected) {
        TPvLkMicroBlogFocusFriendFilterInfoRec filter;
        m_controller->GetFocusedFilter(filter);
        OnFriendSelected(filter);
    }
}

void TframMicroblogFriendList::syncFocus()
{
    if (m_controller->View().isEmpty())
        return;
    const QModelIndex index = m_model->indexOf(m_controller->View().currentRow(), 0);
    if (!index.isValid())
        return;
    // setCurrentIndex emits currentChanged before it returns; the flag stops that handler from
    // moving the view a second time.
    m_syncing = true;
    m_tree->setCurrentIndex(index);
    m_syncing = false;
}

void TframMicroblogFriendList::ShowAccount(std::int32_t accountId)
{
    m_controller->ShowAccount(accountId);
    ExpandAll();
}

bool TframMicroblogFriendList::SelectFriend(std::int32_t id)
{
    const bool found = m_controller->SelectFriend(id);
    syncFocus();
    return found;
}

// The filter is filled whether or not the id was found; after a miss it describes the node the
// controller has focused instead.
bool TframMicroblogFriendList::SelectFriendFilter(std::int32_t id, TPvLkMicroBlogFocusFriendFilterInfoRec& filter)
{
    const bool found = SelectFriend(id);
    m_controller->GetFocusedFilter(filter);
    return found;
}

void TframMicroblogFriendList::ExpandAll()
{
    m_tree->expandAll();
}

bool TframMicroblogFriendList::HasRemoveButton(std::int32_t id) const
{
    const QModelIndex index = m_model->indexOfId(id);
    return index.isValid() && isFocusedUser(index);
}
