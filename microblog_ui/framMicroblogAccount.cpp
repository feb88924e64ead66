/*
 * Lists the microblog accounts in a grid where they can be ticked as publishing targets and given
 * a publishing time. The rows come from a shared list controller filtered to account nodes; the
 * model adds two button columns that have no field behind them. Clicks and the Space key are
 * caught in eventFilter, which first moves the controller's cursor to the row and then runs the
 * action on that current row. The three Show methods switch between picking accounts, reviewing
 * the ticked ones and showing one account for a user. Ticks and times live in the controller's
 * table, not in the grid.
 */
#include "microblog_ui/framMicroblogAccount.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "microblog_ui/PvJMicroBlogImages.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/frmPvJWizardMicroBlogAccount.h"
#include "platform/data/DataCursor.h"
#include "task_hub/frmPvJDlgSetScheduleTime.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace pv::mbaccountpicker {

// The bound fields in column order; the two button columns follow.
const QStringList kFields{QStringLiteral("Selection"),     QStringLiteral("HostId"),    QStringLiteral("DisplayTitle"),
                          QStringLiteral("UserAtAccount"), QStringLiteral("Permalink"), QStringLiteral("DisplayScheduleInfo")};

const QString kAlreadyCancelled = QStringLiteral("Schedule for this blog has already been cancelled.");

// Lets eventFilter keep a double click on a button from counting as a choice of the account.
bool isButtonColumn(int column)
{
    return column == TframMicroblogAccount::colClearSchedule || column == TframMicroblogAccount::colSetSchedule;
}

// Paints the schedule columns' cells as push buttons.
class ButtonDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // No real button exists in the cell: this draws one, with its caption taken from the model,
    // and eventFilter recognises the click by its column. The state is fixed, so the picture does
    // not change while the mouse is held down.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionButton button;
        // One pixel is left free on each side, so a cell 28 wide carries a button 26 wide and
        // neighbouring buttons do not touch.
        button.rect = option.rect.adjusted(1, 1, -1, -1);
        button.text = index.data(Qt::DisplayRole).toString();
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        const QWidget* widget = option.widget;
        // A view normally passes its widget, whose own style then applies; the application's style
        // covers the case where it is null.
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
    }
};

} // namespace pv::mbaccountpicker


// ---- model

TPvJMicroblogAccountModel::TPvJMicroblogAccountModel(pv::DataCursor& cursor, QObject* parent) : pv::DataTableModel(cursor, pv::mbaccountpicker::kFields, parent) {}

// The count includes the button columns, which the base model does not know from the field list.
// As a table has no child rows, a valid parent gets 0.
int TPvJMicroblogAccountModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : TframMicroblogAccount::colCount;
}

QVariant TPvJMicroblogAccountModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the current count too, so an index kept from before rows went
    // away gives an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (index.column()) {
    // The button columns must be answered in full here, because the base model has no field to
    // read for them.
    case TframMicroblogAccount::colClearSchedule:
        if (role == Qt::DisplayRole)
            return QStringLiteral("Clear");
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Publish now");
        return {};
    case TframMicroblogAccount::colSetSchedule:
        if (role == Qt::DisplayRole)
            return QStringLiteral("...");
        if (role == Qt::ToolTipRole)
            return QStringLiteral("Time To Publish");
        return {};
    case TframMicroblogAccount::colIcon: {
        if (role != Qt::DecorationRole)
            return {};
        // The column is bound to HostId, and the number read through EditRole picks the provider's
        // picture. The other roles return nothing, so the bare number is not shown beside the
        // icon.
        const QPixmap icon = PvJMicroBlogImages::ProviderPixmap(static_cast<std::int32_t>(pv::DataTableModel::data(index, Qt::EditRole).toInt()));
        return icon.isNull() ? QVariant() : QVariant(QIcon(icon));
    }
    default:
        return pv::DataTableModel::data(index, role);
    }
}

QVariant TPvJMicroblogAccountModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    // Both columns carry the same caption because the frame shows just one of them at a time: the
    // account's title, or the user at that account.
    case TframMicroblogAccount::colAccount:
    case TframMicroblogAccount::colUserAtAccount:
        return QStringLiteral("Microblog");
    case TframMicroblogAccount::colHomepage:
        return QStringLiteral("Homepage");
    case TframMicroblogAccount::colSchedule:
        return QStringLiteral("Schedule Date");
    default:
        return QString();
    }
}

Qt::ItemFlags TPvJMicroblogAccountModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ticks change through the frame, which drops the time of an unticked row
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Refuses each edit, so a view or delegate cannot change a tick past ToggleFocused and leave the
// time and the reported count behind.
bool TPvJMicroblogAccountModel::setData(const QModelIndex&, const QVariant&, int)
{
    return false;
}

// Gives the grid row of an account, or -1 when the present filter does not show it. The cursor is
// searched without being moved.
int TPvJMicroblogAccountModel::rowOfAccount(std::int32_t id) const
{
    const int position = cursor().find(QStringLiteral("Id"), {pv::DataValue(id)});
    return position < 0 ? -1 : rowOf(cursor().rowAt(position));
}

// ---- frame

TframMicroblogAccount::TframMicroblogAccount(QWidget* owner) : pv::Frame(owner)
{
    setObjectName(QStringLiteral("framMicroblogAccount"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("cxgAccounts"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->setShowGrid(false);
    m_grid->setWordWrap(false);
    layout->addWidget(m_grid);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("pnlNoAccount"));
    auto* panelLayout = new QVBoxLayout(m_panel);
    m_panelLabel = new QLabel(tr("Set up Microblog."), m_panel);
    m_panelLabel->setAlignment(Qt::AlignCenter);
    panelLayout->addWidget(m_panelLabel);
    m_setup = new QPushButton(tr("&Setup"), m_panel);
    m_setup->setObjectName(QStringLiteral("btnSetup"));
    // In a dialog a push button is auto-default unless told otherwise, and Enter could then start
    // the set-up.
    m_setup->setAutoDefault(false);
    panelLayout->addWidget(m_setup, 0, Qt::AlignHCenter);
    m_panel->adjustSize();
    // The panel is not part of the layout; it floats over the grid with a fixed size, and
    // placePanel gives it its position.
    m_panel->setFixedSize(m_panel->sizeHint());
    m_panel->hide();
    connect(m_setup, &QPushButton::clicked, this, [this] { RunAccountSetup(); });

    m_controller = dmMicroBlogList->CreateListController(true);
    // The filter is set before the model is built, so the grid starts with account rows and not
    // with the whole tree.
    m_controller->ShowAccountsOnly();
    m_model = new TPvJMicroblogAccountModel(m_controller->View(), this);
    m_grid->setModel(m_model);
    // The view does not take ownership of a delegate, so the grid is passed as parent to have both
    // deleted with it.
    m_grid->setItemDelegateForColumn(colClearSchedule, new pv::mbaccountpicker::ButtonDelegate(m_grid));
    m_grid->setItemDelegateForColumn(colSetSchedule, new pv::mbaccountpicker::ButtonDelegate(m_grid));
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(colAccount, QHeaderView::Stretch);
    header->setSectionResizeMode(colUserAtAccount, QHeaderView::Stretch);
    header->setMinimumSectionSize(20);
    m_grid->setColumnWidth(colSelection, 24);
    m_grid->setColumnWidth(colIcon, 24);
    m_grid->setColumnWidth(colSchedule, 150);
    m_grid->setColumnWidth(colClearSchedule, 48);
    m_grid->setColumnWidth(colSetSchedule, 28);
    m_grid->setColumnHidden(colHomepage, true);
    m_grid->setColumnHidden(colUserAtAccount, true);
    SetScheduleColumnsVisible(false);
    SetSelectionMode(false);

    // The connection needs the selection model that setModel created. m_syncing keeps a move made
    // by syncFocus from being written back to the cursor it came from.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        if (index.isValid() && !m_syncing)
            focusRow(index.row());
    });
    // A reset clears the grid's current cell, so the focus must be restored from the cursor as
    // well as the panel updated.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        dataChanged();
        syncFocus();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { dataChanged(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { dataChanged(); });
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);
    dataChanged();
    syncFocus();
}

TframMicroblogAccount::~TframMicroblogAccount()
{
    m_grid->viewport()->removeEventFilter(this);
    m_grid->removeEventFilter(this);
    // Detaching the model changes the current cell, so the handler is cut off first. The model
    // goes before the controller because it reads through the controller's cursor.
    disconnect(m_grid->selectionModel(), nullptr, this, nullptr);
    m_grid->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    // The controller belongs to the list module, so it is touched only while the module exists.
    // Because the table is shared, ticks left in it would still be there for the next frame; the
    // reset therefore comes before the release.
    if (dmMicroBlogList) {
        // the ticks and times were for this pick only
        m_controller->ResetTargets();
        dmMicroBlogList->ReleaseListController(m_controller);
    }
}

// Moves the controller's cursor to a grid row. False means that the row does not exist or could
// not be reached, and callers then leave out their action, which would otherwise hit another
// account.
bool TframMicroblogAccount::focusRow(int row)
{
    const pv::RowId id = m_model->rowId(row);
    return id != pv::kNoRow && m_controller->View().gotoRow(id);
}

void TframMicroblogAccount::syncFocus()
{
    // An empty view has no current row to look up, and a row that the model does not show leaves
    // the grid as it is.
    if (m_controller->View().isEmpty())
        return;
    const int row = m_model->rowOf(m_controller->View().currentRow());
    if (row < 0)
        return;
    const QModelIndex index = m_model->index(row, colAccount);
    // Rows alone are compared, so a current cell in another column of the same row stays where it
    // is.
    if (index.row() == m_grid->currentIndex().row())
        return;
    m_syncing = true;
    m_grid->setCurrentIndex(index);
    m_syncing = false;
}

void TframMicroblogAccount::dataChanged()
{
    const bool none = !m_controller->HasAccounts();
    m_panel->setVisible(none);
    if (none) {
        // The panel and the grid overlap, so it has to be lifted above the grid, and placed again
        // in case the frame changed in the meantime.
        m_panel->raise();
        placePanel();
    }
}

// Dividing by 2.0 keeps the half pixel for rounding: a frame 401 wide and a panel 120 wide give
// 140.5, so x becomes 141. In a frame smaller than the panel the result is negative, and the panel
// sticks out evenly on both sides.
void TframMicroblogAccount::placePanel()
{
    // centred: the rounded halves of the free width and height
    m_panel->move(qRound((width() - m_panel->width()) / 2.0), qRound((height() - m_panel->height()) / 2.0));
}

void TframMicroblogAccount::resizeEvent(QResizeEvent* event)
{
    pv::Frame::resizeEvent(event);
    // No layout moves the panel, so it must be centred again at each new size.
    placePanel();
}

void TframMicroblogAccount::GoFirst()
{
    m_controller->GoFirst();
    syncFocus();
}

// When the account is not found the grid keeps its current cell and false is returned.
bool TframMicroblogAccount::LocateAccount(std::int32_t id)
{
    const bool found = m_controller->LocateId(id);
    if (found)
        syncFocus();
    return found;
}

std::int32_t TframMicroblogAccount::GetFocusedId() const
{
    return m_controller->GetFocusedId();
}

// The id comes from the node's Id, not its AccountId field: in this view the rows are account
// nodes, and their id serves as the account id. The passed record is reset first, so nothing from
// an earlier call remains in it.
void TframMicroblogAccount::GetCurrentAccountInfo(TPvLkMicroBlogAccountSimpleInfoRec& info) const
{
    TPvLkNoteMicroBlogListInfoRec node;
    m_controller->GetSelectedListInfo(node);
    info = {};
    info.AccountId = node.Id;
    info.HostId = node.HostId;
    info.AccountName = node.MicroBlogListName;
    info.ScheduleTime = node.ScheduleTime;
}

void TframMicroblogAccount::GetCurrentAccountHostInfo(TPvLkMicroBlogAccountHostInfoInfoRec& info) const
{
    TPvLkMicroBlogAccountSimpleInfoRec account;
    GetCurrentAccountInfo(account);
    info = {};
    info.AccountId = account.AccountId;
    info.AccountName = account.AccountName;
    // Without a focused account or without the account module, ServerInfo keeps its default values
    // while the id and name are still filled in.
    if (account.AccountId != 0 && dmMicroBlogAccount)
        dmMicroBlogAccount->GetServerInfo(account.HostId, info.ServerInfo);
}

// Adds to the given array without clearing it, so a caller that wants just the ticked accounts
// must pass an empty one.
void TframMicroblogAccount::GetSelectedAccounts(TPvLkMicroBlogAccountSimpleInfoArray& accounts) const
{
    TPvLkNoteMicroBlogListInfoArray nodes;
    m_controller->GetSelectedLists(nodes);
    for (const TPvLkNoteMicroBlogListInfoRec& node : nodes)
        accounts.append({node.Id, node.HostId, node.MicroBlogListName, node.ScheduleTime});
}

int TframMicroblogAccount::GetSelectedCount() const
{
    TPvLkNoteMicroBlogListInfoArray nodes;
    m_controller->GetSelectedLists(nodes);
    return static_cast<int>(nodes.size());
}

// Has to be called after each change of the ticks, since the controller does not tell the frame's
// owner; the count is taken fresh from the controller each time.
void TframMicroblogAccount::selectionChanged()
{
    if (OnSelectionChanged)
        OnSelectionChanged(GetSelectedCount());
}

void TframMicroblogAccount::SetTargets(const TPvJAccountWithScheduleInfoArray& targets)
{
    m_controller->SetTargets(targets);
    syncFocus();
    selectionChanged();
}

void TframMicroblogAccount::SelectAll()
{
    m_controller->SelectAll();
    selectionChanged();
}

void TframMicroblogAccount::UnselectAll()
{
    m_controller->UnselectAll();
    selectionChanged();
}

// Besides showing the tick column, the mode changes the mouse and keyboard: when it is on, a click
// or Space ticks the account; when it is off, a double click chooses it. Existing ticks are left
// alone.
void TframMicroblogAccount::SetSelectionMode(bool value)
{
    m_selectionMode = value;
    m_grid->setColumnHidden(colSelection, !value);
}

// Callers read the focused id before they change the filter and call syncFocus afterwards, because
// this moves the controller's cursor but not the grid. Id 0 stands for no account and leads to the
// first row.
void TframMicroblogAccount::refocus(std::int32_t id)
{
    // a new filter starts at the first row: the focused account stays focused where it is shown
    if (id == 0 || !m_controller->LocateId(id))
        m_controller->GoFirst();
}

void TframMicroblogAccount::ShowAccounts()
{
    // Must be read before the filter changes, as the cursor may stand on a different row
    // afterwards.
    const std::int32_t focused = GetFocusedId();
    m_controller->ShowAccountsOnly();
    refocus(focused);
    m_grid->setColumnHidden(colAccount, false);
    m_grid->setColumnHidden(colUserAtAccount, true);
    SetScheduleColumnsVisible(false);
    syncFocus();
}

void TframMicroblogAccount::ShowSelectedWithSchedule()
{
    ShowsUser = false;
    m_grid->setColumnHidden(colAccount, false);
    m_grid->setColumnHidden(colUserAtAccount, true);
    // The focus is saved ahead of the filter here too; if the focused account is not ticked,
    // refocus falls back to the first ticked one.
    const std::int32_t focused = GetFocusedId();
    m_controller->ShowSelectedAccounts();
    refocus(focused);
    SetScheduleColumnsVisible(true);
    syncFocus();
}

void TframMicroblogAccount::ShowAccountForUser(std::int32_t accountId, const QString& user)
{
    ShowsUser = true;
    m_grid->setColumnHidden(colAccount, true);
    m_grid->setColumnHidden(colUserAtAccount, false);
    // the user is joined to that account's row, whatever was shown before
    m_controller->ShowAccount(accountId);
    // If the account is not in the list, the focus is not on it, and the check keeps the user's
    // name from being written to some other row.
    if (m_controller->GetFocusedId() == accountId)
        m_controller->SetUserAtAccount(user);
    SetScheduleColumnsVisible(true);
    syncFocus();
}

void TframMicroblogAccount::SetScheduleColumnsVisible(bool value)
{
    m_grid->setColumnHidden(colSchedule, !value);
    m_grid->setColumnHidden(colClearSchedule, !value);
    m_grid->setColumnHidden(colSetSchedule, !value);
}

bool TframMicroblogAccount::ScheduleColumnsVisible() const
{
    // The three schedule columns are switched together, so one of them speaks for all.
    return !m_grid->isColumnHidden(colSchedule);
}

// The dialog starts with the time of the current row, and nothing is stored unless Execute returns
// true. With no owner form set, the active window serves as parent, so the dialog opens above it.
void TframMicroblogAccount::EditSchedule()
{
    if (m_controller->View().isEmpty())
        return;
    QWidget* parent = OwnerForm ? OwnerForm.data() : QApplication::activeWindow();
    TfrmPvJDlgSetScheduleTime dialog(parent);
    pv::TDateTime time = m_controller->GetScheduleTime();
    std::int32_t interval = 0;
    std::uint8_t mode = 0;
    if (dialog.Execute(1, time, interval, mode))
        m_controller->ApplySchedule(mode, interval, time);
}

void TframMicroblogAccount::ClearSchedule()
{
    if (m_controller->View().isEmpty())
        return;
    // Clearing means storing the not-set time, which stands for publishing at once. A row that has
    // no time is left untouched and the user gets a message instead.
    if (m_controller->HasSchedule())
        m_controller->SetSchedule(pv::kDateTimeNotSet);
    else
        ShowInfoMessage(pv::mbaccountpicker::kAlreadyCancelled, OwnerForm ? OwnerForm.data() : window());
}

void TframMicroblogAccount::ToggleFocused()
{
    if (m_controller->View().isEmpty())
        return;
    m_controller->ToggleSelection();
    // The tick is read after the toggle, so this is the case of an account just unticked. The
    // controller is called directly, because the frame's own ClearSchedule would bring up its
    // message for an account without a time.
    if (!m_controller->IsSelected())
        m_controller->ClearSchedule();
    selectionChanged();
}

void TframMicroblogAccount::FocusGrid()
{
    m_grid->setFocus();
}

void TframMicroblogAccount::RunAccountSetup()
{
    // a new account at once; its nodes reach the grid through the list module
    ShowMicroBlogAccountWizard(1, 0, window());
}

bool TframMicroblogAccount::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_grid->indexAt(mouse->position().toPoint());
            // focusRow comes before the choice of action, since clearing, editing and ticking all
            // work on the controller's current row. A click below the last row has no valid index
            // and does nothing. The schedule buttons work with or without selection mode; other
            // columns tick the row only when it is on.
            if (mouse->button() == Qt::LeftButton && index.isValid() && focusRow(index.row())) {
                if (index.column() == colClearSchedule)
                    ClearSchedule();
                else if (index.column() == colSetSchedule)
                    EditSchedule();
                else if (m_selectionMode)
                    ToggleFocused();
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex index = m_grid->indexAt(mouse->position().toPoint());
            // In selection mode a double click is left to the release branch, where its two
            // releases tick and untick the row again. Otherwise it reports the account, once the
            // cursor has reached that row.
            if (!m_selectionMode && index.isValid() && !pv::mbaccountpicker::isButtonColumn(index.column()) && focusRow(index.row()) && OnAccountDblClick) {
                OnAccountDblClick(GetFocusedId());
                return true;
            }
        }
    } else if (watched == m_grid && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space && m_selectionMode) {
            ToggleFocused();
            // Consumed here, so the grid does not also handle Space as its own selection key.
            return true;
        }
    }
    return pv::Frame::eventFilter(watched, event);
}
