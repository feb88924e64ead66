/*
 * Shows microblog accounts and their lists as a tree, or a notice with a set-up button while the
 * controller reports no accounts. The controller's view cursor feeds the tree model, and both
 * sides follow each other: picking a node moves the cursor and then calls OnListSelected, while
 * SelectList and LocateAccountList move the cursor first and bring the tree after it. Queries such
 * as GetFocusedId go to the controller, so they answer from the cursor and not from the tree. Row
 * changes in the model arrive at dataChanged, which chooses between tree and notice and expands
 * the nodes.
 */
#include "microblog_ui/framMicroBlogList.h"

#include "core/dmImages.h"
#include "core/ui/PvJObjThemeManager.h"
#include "platform/ColorsGui.h"
#include "platform/data/DataCursor.h"

#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

// ---- tree model

TPvJMicroBlogTreeModel::TPvJMicroBlogTreeModel(pv::DataCursor& cursor, const QStringList& fields, QObject* parent)
    : pv::DataTreeModel(cursor, fields, QStringLiteral("Id"), QStringLiteral("Pid"), parent)
{
}

// Only the icon and the font of the first column are worked out here, from the row's record; other
// roles and columns keep the base model's answer. An empty QVariant makes the view fall back to
// its default, so a row without an image or bold mark is drawn as plain text.
QVariant TPvJMicroBlogTreeModel::data(const QModelIndex& index, int role) const
{
    if (index.column() != 0 || (role != Qt::DecorationRole && role != Qt::FontRole))
        return pv::DataTreeModel::data(index, role);
    const pv::DataRecord r = cursor().table().record(rowId(index));
    if (r.isEmpty())
        return {};
    if (role == Qt::FontRole) {
        // The field is looked up before it is read, because this model also runs over tables that
        // have no WantBold.
        if (r.table().fieldIndex(QStringLiteral("WantBold")) < 0 || !r.asBoolean(QStringLiteral("WantBold")))
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    // A null ImageIndex is turned into -1 so that it is not taken for image 0, the first one of
    // the list.
    const int image = r.isNull(QStringLiteral("ImageIndex")) ? -1 : int(r.asInteger(QStringLiteral("ImageIndex")));
    if (!dmImages || !dmImages->cximgl16x16.isValidIndex(image))
        return {};
    return QIcon(QPixmap::fromImage(dmImages->cximgl16x16.image(image)));
}

QModelIndex TPvJMicroBlogTreeModel::indexOfId(std::int32_t id) const
{
    // find gives a position within the cursor's rows, not a row id, so rowAt has to translate it
    // before the model can be asked for an index.
    const int position = cursor().find(QStringLiteral("Id"), {pv::DataValue(id)});
    return position < 0 ? QModelIndex() : indexOf(cursor().rowAt(position), 0);
}

// ---- frame

TframMicroBlogList::TframMicroBlogList(QWidget* owner, bool shared) : pv::Frame(owner)
{
    setObjectName(QStringLiteral("framMicroBlogList"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("cxdbtlMicroBlogList"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both objects are watched because Qt sends key events to the tree itself but mouse events to
    // its viewport; eventFilter tells them apart by the watched object.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    root->addWidget(m_tree);

    // the notice: a cover over the frame with the centred text and button
    m_cover = new QWidget(this);
    m_cover->setObjectName(QStringLiteral("lmdpnlCover"));
    auto* coverLayout = new QVBoxLayout(m_cover);
    coverLayout->addStretch(1);
    m_notice = new QFrame(m_cover);
    m_notice->setObjectName(QStringLiteral("lmdpnlNotice"));
    auto* noticeLayout = new QVBoxLayout(m_notice);
    m_label = new QLabel(tr("Set up Microblog."), m_notice);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    noticeLayout->addWidget(m_label);
    m_setup = new QPushButton(tr("&Setup"), m_notice);
    m_setup->setObjectName(QStringLiteral("cxbtnSetup"));
    noticeLayout->addWidget(m_setup, 0, Qt::AlignHCenter);
    coverLayout->addWidget(m_notice, 0, Qt::AlignCenter);
    coverLayout->addStretch(1);
    root->addWidget(m_cover);
    connect(m_setup, &QPushButton::clicked, this, [this] {
        if (OnSetupClick)
            OnSetupClick(this);
    });

    m_controller = dmMicroBlogList->CreateListController(shared);
    m_theme = std::make_unique<TPvQjThemeClient>();
    m_theme->OnApplyTheme = [this](const TPvQjThemeInfoRec& theme) {
        m_tree->setProperty("skinName", theme.SkinName);
        applyNoticeStyle();
    };
    // Binding needs the controller, the tree and the cover, so it follows all three. The theme is
    // applied last, as its callback styles the tree and the notice.
    BindData();
    SetShowBorder(false);
    m_theme->ApplyCurrentTheme();
}

TframMicroBlogList::~TframMicroBlogList()
{
    // the tree's events go before the controller does
    if (m_tree->selectionModel())
        disconnect(m_tree->selectionModel(), nullptr, this, nullptr);
    m_tree->removeEventFilter(this);
    m_tree->viewport()->removeEventFilter(this);
    // The model reads through the controller's cursor, so it is taken off the tree and deleted
    // before the controller is released.
    m_tree->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    if (dmMicroBlogList)
        dmMicroBlogList->ReleaseListController(m_controller);
}

void TframMicroBlogList::BindData()
{
    // A second call changes nothing, so the signals below are not connected twice.
    if (m_model)
        return;
    // a controller of its own holds names and kinds only
    const QStringList fields = m_controller->Shared() ? QStringList{QStringLiteral("DisplayTitle"), QStringLiteral("MicroBlogListType"),
                                                                    QStringLiteral("ImageIndex"), QStringLiteral("WantBold")}
                                                      : QStringList{QStringLiteral("MicroBlogListName"), QStringLiteral("MicroBlogListType")};
    m_model = new TPvJMicroBlogTreeModel(m_controller->View(), fields, this);
    m_tree->setModel(m_model);
    // Just the first field is meant to be seen. In a shared tree, for instance, DisplayTitle stays
    // visible while the kind, image and bold columns are hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->setColumnHidden(column, true);
    // setModel gives the tree a new selection model, so this connection has to come after it. The
    // cursor is moved before the info is read; otherwise OnListSelected would be told about the
    // node left behind.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (!index.isValid() || m_syncing)
            return;
        m_controller->View().gotoRow(m_model->rowId(index));
        if (OnListSelected) {
            TPvLkNoteMicroBlogListInfoRec info;
            m_controller->GetSelectedListInfo(info);
            OnListSelected(info);
        }
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { dataChanged(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { dataChanged(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { dataChanged(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { dataChanged(); });
    dataChanged();
}

// Runs after each reset, layout change, insertion or removal of rows. Since it expands the whole
// tree, nodes the user had collapsed open again, unless m_updating holds it back.
void TframMicroBlogList::dataChanged()
{
    if (m_updating > 0)
        return;
    const bool accounts = m_controller->HasAccounts();
    m_tree->setRootIsDecorated(accounts);
    m_tree->setVisible(accounts);
    m_cover->setVisible(!accounts);
    if (accounts)
        m_tree->expandAll();
}

void TframMicroBlogList::SetShowBorder(bool value)
{
    m_showBorder = value;
    m_tree->setFrameShape(value ? QFrame::StyledPanel : QFrame::NoFrame);
    applyNoticeStyle();
}

void TframMicroBlogList::applyNoticeStyle()
{
    // the notice's bevel: the theme's line colour, as wide as the border asks
    const QColor bevel = pv::toQColor(m_theme ? m_theme->ThemeInfo().ThemeBorder : 0);
    m_notice->setStyleSheet(QStringLiteral("QFrame#lmdpnlNotice { border: %1px solid %2; }").arg(m_showBorder ? 1 : 0).arg(bevel.name()));
}

// Does nothing when the view is empty, when the cursor's row is not shown, or when the tree
// already stands on it. An actual move goes through the currentChanged handler, so selecting a
// list from code reports it to OnListSelected just like a click.
void TframMicroBlogList::syncFocus()
{
    if (m_controller->View().isEmpty())
        return;
    const QModelIndex index = m_model->indexOf(m_controller->View().currentRow(), 0);
    if (index.isValid() && index != m_tree->currentIndex())
        m_tree->setCurrentIndex(index);
}

bool TframMicroBlogList::SelectList(std::int32_t id)
{
    const bool found = m_controller->LocateId(id);
    if (found)
        syncFocus();
    return found;
}

bool TframMicroBlogList::LocateAccountList(std::int32_t accountId, int kind)
{
    const bool found = m_controller->LocateAccountList(accountId, kind);
    if (found)
        syncFocus();
    return found;
}

void TframMicroBlogList::GetSelectedListInfo(TPvLkNoteMicroBlogListInfoRec& info) const
{
    m_controller->GetSelectedListInfo(info);
}

int TframMicroBlogList::GetSelectedListType() const
{
    return m_controller->GetFocusedType();
}

std::int32_t TframMicroBlogList::GetFocusedId() const
{
    return m_controller->GetFocusedId();
}

std::int32_t TframMicroBlogList::GetFocusedAccountId() const
{
    return m_controller->GetFocusedAccountId();
}

// Takes a bit mask by node kind: 1 << 5 = 32 hides the Archive lists, and the user lists 10 to 12
// need 1024 + 2048 + 4096 = 7168. The explicit dataChanged brings the expansion and the notice in
// line with the new filter.
void TframMicroBlogList::HideKinds(std::uint16_t kinds)
{
    m_controller->HideKinds(kinds);
    dataChanged();
}

void TframMicroBlogList::ExpandAll()
{
    m_tree->expandAll();
}

void TframMicroBlogList::FullCollapse()
{
    m_tree->collapseAll();
}

// While m_updating is above zero, model signals skip dataChanged, so new counts do not expand
// nodes the user has collapsed. Painting is off meanwhile, which spares the tree a redraw for each
// changed row.
void TframMicroBlogList::UpdateNewMessageCounts(std::int32_t accountId, int unread)
{
    ++m_updating;
    m_tree->setUpdatesEnabled(false);
    m_controller->UpdateNewMessageCounts(accountId, unread);
    m_tree->setUpdatesEnabled(true);
    --m_updating;
}

void TframMicroBlogList::RemoveUserListNodes(std::int32_t accountId)
{
    dmMicroBlogList->RemoveUserListNodes(accountId);
}

bool TframMicroBlogList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers shifts = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        // Acts on the release and ignores auto-repeat, so holding the key down asks for one
        // deletion. Shift, Ctrl and Alt rule it out, but the keypad modifier is not in the mask,
        // so Del on the keypad works too.
        if (key->key() == Qt::Key_Delete && !(key->modifiers() & shifts) && !key->isAutoRepeat() && OnDeleteKey) {
            TPvLkNoteMicroBlogListInfoRec info;
            m_controller->GetSelectedListInfo(info);
            OnDeleteKey(info);
        }
    } else if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            const QModelIndex index = m_tree->indexAt(mouse->position().toPoint());
            if (index.isValid()) {
                // The clicked node becomes current first, which moves the cursor through
                // currentChanged; GetSelectedListType below then gives the kind of the node under
                // the mouse. Column 0 is used because the other columns are hidden.
                m_tree->setCurrentIndex(index.siblingAtColumn(0));
                if (OnContextMenu) {
                    const QPoint global = mouse->globalPosition().toPoint();
                    OnContextMenu(GetSelectedListType(), global.x(), global.y());
                }
            }
        }
    }
    return pv::Frame::eventFilter(watched, event);
}
