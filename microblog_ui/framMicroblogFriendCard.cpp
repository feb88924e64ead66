/*
 * Shows the friends held by a data cursor as cards, or as a plain list of display names, and hands
 * what the user does with them to callbacks. One table model over the cursor feeds both views:
 * focusing a card moves the cursor, and a model reset puts the focus back on the cursor's row. A
 * mask of visible lines is turned into card rows, with a parallel list of line bits that maps a
 * grid line back to its meaning. Columns are looked up in the current model, so the rows are
 * rebuilt whenever the data source or the card style changes.
 */
#include "microblog_ui/framMicroblogFriendCard.h"

#include "foundation/PvLinkOpener.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"
#include "platform/widgets/HourglassCursor.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace pv::friendcard {
// The text the friends data shows for a missing value: never a link.
const QString kNoAddress = QStringLiteral("N/A");
} // namespace pv::friendcard

// ---- the grid

TPvJFriendCardGrid::TPvJFriendCardGrid(QWidget* parent) : pv::CardView(parent) {}

void TPvJFriendCardGrid::setEmptyText(const QString& text)
{
    m_emptyText = text;
    viewport()->update();
}

// Moves the focus by delta cards, stopping at both ends, and selects just the target. With five
// cards and card 3 focused, 1 gives 4, a further 1 stays at 4, and -5 gives 0. While no card is
// focused, whatever the delta, the target is card 0.
void TPvJFriendCardGrid::stepCard(int delta)
{
    if (!model() || model()->rowCount() == 0)
        return;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    const int target = current < 0 ? 0 : qBound(0, current + delta, model()->rowCount() - 1);
    const QModelIndex index = model()->index(target, modelColumn());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

// Steps one card per event however large the delta is; a negative delta goes to the next card.
void TPvJFriendCardGrid::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        stepCard(delta < 0 ? 1 : -1);
    // Accepted even when no card moved, so a surrounding scroll area does not start scrolling at
    // the end of the list.
    event->accept();
}

// Returns the link under the point, or an empty string. Hover, press and release share this test,
// so the hand cursor appears just where a click would open something. The row is handed out even
// when there is no link there.
QString TPvJFriendCardGrid::addressAt(const QPoint& point, int* row) const
{
    int r = -1;
    const int line = lineAt(point, &r);
    if (row)
        *row = r;
    if (line < 0 || rows().at(line).kind != pv::CardRow::Link)
        return {};
    const QString text = lineText(r, line).trimmed();
    // The placeholder for a missing value, text that strict URL parsing rejects and links the
    // opener does not accept all count as no address.
    if (text.isEmpty() || text == rows().at(line).inertText || !pv::isOpenableLink(QUrl(text, QUrl::StrictMode)))
        return {};
    return text;
}

void TPvJFriendCardGrid::mouseMoveEvent(QMouseEvent* event)
{
    if (addressAt(event->position().toPoint()).isEmpty())
        viewport()->unsetCursor();
    else
        viewport()->setCursor(Qt::PointingHandCursor);
    pv::CardView::mouseMoveEvent(event);
}

void TPvJFriendCardGrid::mousePressEvent(QMouseEvent* event)
{
    // Looked up before the base class handles the press, since that can move the focus or scroll
    // the cards. A press of another button forgets the address, so its release opens nothing.
    m_pressAddress = event->button() == Qt::LeftButton ? addressAt(event->position().toPoint(), &m_pressRow) : QString();
    pv::CardView::mousePressEvent(event);
}

void TPvJFriendCardGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // Copied and cleared before the base class runs, so one press can open at most one link.
    const QString pressed = m_pressAddress;
    m_pressAddress.clear();
    pv::CardView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || pressed.isEmpty())
        return;
    int row = -1;
    // The release must hit the same address on the same card. When two friends share a URL,
    // pressing on one and releasing on the other opens nothing.
    if (addressAt(event->position().toPoint(), &row) == pressed && row == m_pressRow) {
        pv::openOutsideLink(pressed);
        emit linkClicked(row, pressed);
    }
}

void TPvJFriendCardGrid::paintEvent(QPaintEvent* event)
{
    pv::CardView::paintEvent(event);
    // Drawn over the finished base painting, and only when there are no cards. A blank text, such
    // as the single space set by the frame's constructor, draws nothing.
    if ((model() && model()->rowCount() > 0) || m_emptyText.trimmed().isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_emptyText);
}

// ---- the frame

TframMicroblogFriendCard::TframMicroblogFriendCard(QWidget* owner, bool ownData) : QFrame(owner)
{
    setObjectName(QStringLiteral("framMicroblogFriendCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TPvJFriendCardGrid(this);
    m_grid->setObjectName(QStringLiteral("grdFriends"));
    m_grid->setCardLayout(2);
    m_grid->setCaptionWidth(70);
    // The grid fetches the buttons through this callback, which is why changing the list type or
    // the direct message button takes only a repaint and no new rows.
    m_grid->ButtonsOf = [this](int) {
        pv::CardButtonLine line;
        line.buttons = Buttons();
        return line;
    };
    m_grid->LineBitOf = [this](int line) { return line >= 0 && line < m_lineBits.size() ? m_lineBits.at(line) : 0; };
    layout->addWidget(m_grid);
    m_schedule = new QTableView(this);
    m_schedule->setObjectName(QStringLiteral("tvSchedule"));
    m_schedule->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_schedule->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_schedule->verticalHeader()->hide();
    m_schedule->horizontalHeader()->setStretchLastSection(true);
    m_schedule->hide();
    layout->addWidget(m_schedule);
    connect(m_grid, &pv::CardView::buttonClicked, this, [this](int row, int id) { buttonClicked(row, id); });
    connect(m_grid, &pv::CardView::cardContextMenu, this, [this](int, const QPoint&) {
        if (OnContextMenu)
            OnContextMenu(this);
    });
    // The filter sees mouse events before the grid does, so OnMouseDown runs while the previous
    // card is still the current one.
    m_grid->viewport()->installEventFilter(this);
    // Without data of its own the frame stays empty until SetDataSource is called, and FindFriends
    // and ClearFriends do nothing.
    if (ownData) {
        m_friends = std::make_unique<TdmMicroBlogFriends>();
        SetDataSource(m_friends->dsFriends());
    }
    SetEmptyText(QStringLiteral(" "));
    SetCardStyle(0);
    SetBorder(false);
    SetMultiSelect(true);
}

// The two views are child widgets and are deleted after this frame's members, so they are detached
// first rather than left pointing at a destroyed model.
TframMicroblogFriendCard::~TframMicroblogFriendCard()
{
    // the model goes before the cursor it follows
    m_grid->setModel(nullptr);
    m_schedule->setModel(nullptr);
    m_model.reset();
}

// The last button depends on the list type: a follower can be followed, anyone else can be
// removed. With direct messages visible there are four buttons, otherwise three.
QList<pv::CardButton> TframMicroblogFriendCard::Buttons() const
{
    QList<pv::CardButton> buttons{{PvFriendCardButton::Reply, QStringLiteral("Reply"), {}}};
    if (m_directMessageVisible)
        buttons.append({PvFriendCardButton::DirectMessage, QStringLiteral("Direct Message"), {}});
    buttons.append({PvFriendCardButton::Focus, QStringLiteral("Focus"), {}});
    if (m_listType == PvFriendCardListType::Follower)
        buttons.append({PvFriendCardButton::Follow, QStringLiteral("Follow"), {}});
    else
        buttons.append({PvFriendCardButton::RemoveFriend, QStringLiteral("Remove from friend list"), {}});
    return buttons;
}

void TframMicroblogFriendCard::SetListType(int listType)
{
    // Any value other than Follower is treated as Following.
    m_listType = listType == PvFriendCardListType::Follower ? PvFriendCardListType::Follower : PvFriendCardListType::Following;
    m_grid->viewport()->update();
}

// Replaces the cursor behind both views; null leaves them empty. The cursor is not owned here and
// must outlive its use by the model.
void TframMicroblogFriendCard::SetDataSource(pv::DataCursor* dataSource)
{
    // Qt does not delete the previous selection model when a view gets another model. The old ones
    // are remembered here and deleted once the views have let go of them, which also ends the
    // currentChanged connection.
    QItemSelectionModel* old = m_grid->selectionModel();
    QItemSelectionModel* oldSchedule = m_schedule->selectionModel();
    m_grid->setModel(nullptr);
    m_schedule->setModel(nullptr);
    delete old;
    delete oldSchedule;
    m_model.reset();
    m_cursor = dataSource;
    if (m_cursor) {
        m_model = std::make_unique<pv::DataTableModel>(*m_cursor);
        m_grid->setModel(m_model.get());
        connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
            // the data's current row follows the focused card
            if (m_cursor && current.isValid())
                m_cursor->gotoRow(m_model->rowId(current.row()));
        });
        connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] { followCursor(); });
        m_schedule->setModel(m_model.get());
        // The plain list shows this one column; if the field is not found, the index is -1 and
        // every column is hidden.
        const int name = fieldColumn(QStringLiteral("DisplayUsername"));
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_schedule->setColumnHidden(c, c != name);
    }
    applyRows();
}

void TframMicroblogFriendCard::followCursor()
{
    // after a reload the focused card is the data's current row (nothing selected)
    if (!m_cursor || !m_model || m_cursor->isEmpty())
        return;
    const int row = m_model->rowOf(m_cursor->currentRow());
    // NoUpdate moves the focus without touching the selection. The currentChanged handler then
    // sends the cursor to the row it is already on.
    if (row >= 0)
        m_grid->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

// Goes from field name to the table's field index, then to the model column showing that field, as
// the two numberings can differ. Gives -1 without a data source or when no column shows the field.
int TframMicroblogFriendCard::fieldColumn(const QString& name) const
{
    if (!m_model || !m_cursor)
        return -1;
    const int field = m_cursor->table().fieldIndex(name);
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->fieldOfColumn(c) == field)
            return c;
    return -1;
}

void TframMicroblogFriendCard::applyRows()
{
    struct Line {
        int bit;
        const char* caption;
        const char* field;
        pv::CardRow::Kind kind;
    };
    static const Line lines[] = {
        {PvFriendCardLine::Picture, "", "Picture", pv::CardRow::Picture},
        {PvFriendCardLine::Buttons, "", "", pv::CardRow::Buttons},
        {PvFriendCardLine::Username, "Username", "Username", pv::CardRow::Text},
        {PvFriendCardLine::DisplayName, "Nick Name", "DisplayName", pv::CardRow::Text},
        {PvFriendCardLine::AboutMe, "About Me", "AboutMe", pv::CardRow::Memo},
        {PvFriendCardLine::Location, "Location", "Location", pv::CardRow::Text},
        {PvFriendCardLine::URL, "URL", "ExtraURL", pv::CardRow::Link},
    };
    QList<pv::CardRow> rows;
    m_lineBits.clear();
    for (const Line& l : lines) {
        if (!(m_rowMask & l.bit))
            continue;
        pv::CardRow row;
        row.caption = QString::fromLatin1(l.caption);
        row.kind = l.kind;
        // The button line has no field behind it, hence -1.
        row.column = l.kind == pv::CardRow::Buttons ? -1 : fieldColumn(QString::fromLatin1(l.field));
        row.selectionStyle = l.kind != pv::CardRow::Picture && l.kind != pv::CardRow::Buttons;
        row.maxLines = l.kind == pv::CardRow::Memo ? 3 : 0;
        row.inertText = pv::friendcard::kNoAddress;
        rows.append(row);
        m_lineBits.append(l.bit);
    }
    m_grid->setRows(rows);
}

// Both views share the rows but keep separate selections; the friend getters read the card grid's,
// whichever view is visible.
void TframMicroblogFriendCard::SetScheduleView(bool on)
{
    m_grid->setVisible(!on);
    m_schedule->setVisible(on);
}

void TframMicroblogFriendCard::SetEmptyText(const QString& text)
{
    m_grid->setEmptyText(text);
}

QString TframMicroblogFriendCard::EmptyText() const
{
    return m_grid->emptyText();
}

void TframMicroblogFriendCard::SetBorder(bool on)
{
    m_grid->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TframMicroblogFriendCard::SetMultiSelect(bool on)
{
    m_grid->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TframMicroblogFriendCard::FocusGrid()
{
    m_grid->setFocus();
}

// Style 0 shows all lines, 1 the picture and both names, and any other value none.
void TframMicroblogFriendCard::SetCardStyle(int style)
{
    m_rowMask = style == 0 ? PvFriendCardLine::All
                : style == 1 ? PvFriendCardLine::Picture | PvFriendCardLine::Username | PvFriendCardLine::DisplayName
                             : 0;
    applyRows();
}

void TframMicroblogFriendCard::SetDirectMessageButtonVisible(bool visible)
{
    m_directMessageVisible = visible;
    m_grid->viewport()->update();
}

// Takes 0 for first, 1 for previous, 2 for next and 3 for last; other values move nothing. First
// and last step by the full row count and rely on the clamping in stepCard: from card 2 of 5, 2 +
// 5 = 7 becomes 4.
void TframMicroblogFriendCard::GoTo(int direction)
{
    pv::HourglassCursor hourglass;
    if (!m_model || m_model->rowCount() == 0)
        return;
    switch (direction) {
    case 0:
        m_grid->stepCard(-m_model->rowCount());
        break;
    case 1:
        m_grid->stepCard(-1);
        break;
    case 2:
        m_grid->stepCard(1);
        break;
    case 3:
        m_grid->stepCard(m_model->rowCount());
        break;
    default:
        break;
    }
}

void TframMicroblogFriendCard::SelectFirstCard()
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    const QModelIndex first = m_model->index(0, 0);
    m_grid->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    m_grid->scrollTo(first);
}

void TframMicroblogFriendCard::ClearSelection()
{
    // The focused card stays current, so GetCurrentFriend still returns it afterwards.
    if (m_grid->selectionModel())
        m_grid->selectionModel()->clearSelection();
}

bool TframMicroblogFriendCard::HasSelection() const
{
    return m_grid->selectionModel() && m_grid->selectionModel()->hasSelection();
}

bool TframMicroblogFriendCard::IsEmpty() const
{
    return !m_model || m_model->rowCount() == 0;
}

void TframMicroblogFriendCard::ClearFriends()
{
    if (m_friends)
        m_friends->ClearFriends();
}

// Reads the record by row id without moving the cursor. The result is blanked first, so a bad row
// or a vanished record yields an empty friend instead of the caller's old values.
void TframMicroblogFriendCard::friendAt(int row, TPvLkMicroBlogFriendRec& user) const
{
    user = TPvLkMicroBlogFriendRec();
    if (!m_model || !m_cursor || row < 0 || row >= m_model->rowCount())
        return;
    const pv::DataRecord r = m_cursor->table().record(m_model->rowId(row));
    if (r.isEmpty())
        return;
    user.Id = std::int32_t(r.asInteger(QStringLiteral("Id")));
    user.ServerUserId = r.asString(QStringLiteral("ServerUserId"));
    user.AccountId = std::int32_t(r.asInteger(QStringLiteral("AccountId")));
    user.HostId = std::int32_t(r.asInteger(QStringLiteral("HostId")));
    user.Username = r.asString(QStringLiteral("Username"));
    user.DisplayName = r.asString(QStringLiteral("DisplayName"));
    user.ProtectUpdate = r.asBoolean(QStringLiteral("ProtectUpdate")) ? 1 : 0;
    user.PictureURL = r.asString(QStringLiteral("PictureURL"));
}

void TframMicroblogFriendCard::GetCurrentFriend(TPvLkMicroBlogFriendRec& user) const
{
    const QModelIndex current = m_grid->currentIndex();
    friendAt(current.isValid() ? current.row() : -1, user);
}

// Returns the selected friends from top to bottom, replacing the contents of users.
void TframMicroblogFriendCard::GetSelectedFriends(TPvLkMicroBlogFriendArray& users) const
{
    users.clear();
    if (!m_grid->selectionModel())
        return;
    QModelIndexList selected = m_grid->selectionModel()->selectedIndexes();
    // A row can appear once per selected column and in any order. Sorting puts duplicates side by
    // side, so comparing with the last row is enough: 4, 1, 4 becomes 1, 4, 4 and yields rows 1
    // and 4.
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    int last = -1;
    for (const QModelIndex& index : selected) {
        if (index.row() == last)
            continue;
        last = index.row();
        TPvLkMicroBlogFriendRec user;
        friendAt(index.row(), user);
        // A record with neither a local id nor a server id identifies nobody and is left out.
        if (user.Id != 0 || !user.ServerUserId.isEmpty())
            users.append(user);
    }
}

bool TframMicroblogFriendCard::FindFriends(std::int32_t accountId, const QString& text, bool all)
{
    if (!m_friends)
        return false;
    const bool found = m_friends->FindFriends(accountId, text, all);
    // A model reset clears the selection, so the first card is selected unless something still is.
    // This happens whatever the search returned.
    if (!HasSelection())
        SelectFirstCard();
    return found;
}

// The friend comes from the clicked card, not from the selection. Handlers get a reference to a
// local record and must copy what they keep beyond the call.
void TframMicroblogFriendCard::buttonClicked(int row, int buttonId)
{
    TPvLkMicroBlogFriendRec user;
    friendAt(row, user);
    const auto fire = [&](const std::function<void(TframMicroblogFriendCard*, const TPvLkMicroBlogFriendRec&)>& handler) {
        if (handler)
            handler(this, user);
    };
    switch (buttonId) {
    case PvFriendCardButton::Reply:
        fire(OnReply);
        break;
    case PvFriendCardButton::DirectMessage:
        fire(OnDirectMessage);
        break;
    case PvFriendCardButton::Focus:
        fire(OnFocus);
        break;
    case PvFriendCardButton::RemoveFriend:
        // Checked against the list type again, matching the choice made in Buttons.
        if (m_listType == PvFriendCardListType::Following)
            fire(OnRemoveFriend);
        break;
    case PvFriendCardButton::Follow:
        if (m_listType == PvFriendCardListType::Follower)
            fire(OnFollow);
        break;
    default:
        break;
    }
}

bool TframMicroblogFriendCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->viewport()) {
        if (event->type() == QEvent::MouseButtonPress && OnMouseDown) {
            OnMouseDown(this, static_cast<QMouseEvent*>(event)->button());
        } else if (event->type() == QEvent::MouseButtonDblClick && OnCellDoubleClick) {
            const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
            TPvJFriendCardCellInfo cell;
            const int line = m_grid->lineAt(point, &cell.Row);
            // Translates the visible line into its bit, so handlers need not know the card style;
            // 0 means no line was hit.
            cell.Line = line >= 0 && line < m_lineBits.size() ? m_lineBits.at(line) : 0;
            TPvLkMicroBlogFriendRec user;
            friendAt(cell.Row, user);
            cell.FriendId = user.Id;
            if (cell.Row >= 0)
                OnCellDoubleClick(this, cell);
        }
    }
    // The event is passed on after the callbacks, so the grid still does its own focusing and
    // selecting.
    return QFrame::eventFilter(watched, event);
}
