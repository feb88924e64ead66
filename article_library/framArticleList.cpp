/*
 * Shows article rows from a data cursor as a tree and reports focus, open and right-click events
 * through callbacks. SetArticles passes the cursor to the data module, rebuild turns the displayed
 * rows into tree items that carry their row ids, and later lookups go from an item through that id
 * back to its record. Focus moves made in code go through focusItem, which mutes the tree's signal
 * and then runs the same focusChanged as a user's move. Set the view mode before the articles,
 * because group rows are hidden while loading, not when the mode changes.
 */
#include "article_library/framArticleList.h"

#include "article_library/dmArticleList.h"
#include "core/ui/HourglassCursor.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

#include <QContextMenuEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Item data slot on column 0 holding the row id, the link from a tree item back to its record.
constexpr int kRowRole = Qt::UserRole + 1;

// A null date gives an empty cell instead of a formatted default date.
QString dateText(const pv::DataRecord& r, const QString& field)
{
    if (r.isNull(field))
        return {};
    return pv::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), r.asDateTime(field));
}

} // namespace

TframArticleList::TframArticleList(QWidget* Owner) : pv::Frame(Owner), m_data(std::make_unique<TdmArticleList>())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tlArticleList = new QTreeWidget(this);
    tlArticleList->setObjectName(QStringLiteral("tlArticleList"));
    tlArticleList->setColumnCount(colCount);
    tlArticleList->setHeaderLabels({QString(), QString(), QStringLiteral("Title"), QStringLiteral("Date Modified"),
                                    QStringLiteral("Last Shared"), QStringLiteral("Entry Date"), QString(), QString(), QString()});
    tlArticleList->setRootIsDecorated(false);
    tlArticleList->setUniformRowHeights(true);
    tlArticleList->setSelectionMode(QAbstractItemView::SingleSelection);
    tlArticleList->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Two filters are needed because key presses arrive at the tree itself, while context menu
    // events arrive at its viewport.
    tlArticleList->installEventFilter(this);
    tlArticleList->viewport()->installEventFilter(this);
    layout->addWidget(tlArticleList);

    // The flag lets code that moves or clears the current item silence this handler and decide for
    // itself when focusChanged runs.
    connect(tlArticleList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem*) {
        if (m_focusHandlerOn)
            focusChanged();
    });
    connect(tlArticleList, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { fire(OnOpenArticle, item); });
    SetViewMode(0);
}

// Defined here, where TdmArticleList is complete, because the header only forward-declares it and
// unique_ptr needs the full type to delete it.
TframArticleList::~TframArticleList() = default;

// Changes columns and icon size but does not reload rows. Mode 1, for example, leaves columns 1,
// 2, 4 and 5 on show and hides the other five; a mode other than 0 or 1 matches no list, so no
// column is shown.
void TframArticleList::SetViewMode(int Mode)
{
    m_viewMode = Mode;
    QList<int> shown;
    if (Mode == 0)
        shown = {colTitle, colEntryDate};
    else if (Mode == 1)
        shown = {colPublishStatus, colTitle, colLastPublished, colEntryDate};
    for (int c = 0; c < colCount; ++c)
        tlArticleList->setColumnHidden(c, !shown.contains(c));
    tlArticleList->header()->setStretchLastSection(Mode == 1);
    tlArticleList->setIconSize(Mode == 0 ? QSize(16, 16) : QSize(0, 0));
}

// Replaces the rows without reporting focus changes, though clearing the tree drops the current
// item. Afterwards m_position keeps its old value until the next focusChanged.
void TframArticleList::SetArticles(const pv::DataCursor& DataSet)
{
    const bool handler = m_focusHandlerOn;
    m_focusHandlerOn = false;
    tlArticleList->setUpdatesEnabled(false);
    // Restores painting and the previous handler state on any way out, including an exception from
    // the data module. Keeping the old value rather than setting true lets the call run inside a
    // section that is already muted.
    struct Restore {
        TframArticleList* f;
        bool handler;
        ~Restore()
        {
            f->tlArticleList->setUpdatesEnabled(true);
            f->m_focusHandlerOn = handler;
        }
    } restore{this, handler};
    // The order matters: the source must be in place before group rows can be hidden, and rebuild
    // reads whatever rows the view holds after that.
    m_data->SetSource(DataSet);
    if (m_viewMode == 1)
        m_data->HideGroupRows();
    rebuild();
    tlArticleList->expandAll();
}

// Works in two passes, since a child row may come before its parent in view order. The first
// creates the items and indexes them by ArticleId, the second attaches them.
void TframArticleList::rebuild()
{
    tlArticleList->clear();
    pv::DataCursor* c = m_data->GetDisplaySource();
    // Without a display source the tree simply stays empty.
    if (!c)
        return;
    const pv::DataTable& table = c->table();
    QHash<qint64, QTreeWidgetItem*> byId;
    // Keeps view order, which a hash would lose, so siblings are attached in the order the cursor
    // shows them.
    QList<QPair<QTreeWidgetItem*, qint64>> pending;
    for (const pv::RowId id : c->viewRows()) {
        const pv::DataRecord r = table.record(id);
        auto* item = new QTreeWidgetItem;
        item->setData(0, kRowRole, QVariant::fromValue<quint32>(id));
        item->setText(colTitle, r.asString(QStringLiteral("ArticleTitle")));
        item->setText(colLastModified, dateText(r, QStringLiteral("LastModified")));
        item->setText(colLastPublished, dateText(r, QStringLiteral("LastPublished")));
        item->setText(colEntryDate, dateText(r, QStringLiteral("ArticleDateTime")));
        item->setText(colPublishStatus, QString::number(r.asInteger(QStringLiteral("PublishStatus"))));
        item->setText(colType, QString::number(r.asInteger(QStringLiteral("ArticleType"))));
        byId.insert(r.asInteger(QStringLiteral("ArticleId")), item);
        pending.append({item, r.asInteger(QStringLiteral("ArticlePID"))});
    }
    // Parents come from the rows on show; a row whose parent is not shown sits at the top.
    for (const auto& [item, pid] : pending) {
        QTreeWidgetItem* parent = byId.value(pid, nullptr);
        // With ArticlePID 3, an item goes under the item whose ArticleId is 3 if that is on show,
        // otherwise to the top level. A row naming itself as parent also goes to the top, as an
        // item cannot be its own child.
        if (parent && parent != item)
            parent->addChild(item);
        else
            tlArticleList->addTopLevelItem(item);
    }
}

// Starts at the last top-level item and follows last children while the branch is expanded, so it
// never ends inside a collapsed group. Returns null for an empty tree.
QTreeWidgetItem* TframArticleList::lastVisible() const
{
    QTreeWidgetItem* item = tlArticleList->topLevelItemCount() ? tlArticleList->topLevelItem(tlArticleList->topLevelItemCount() - 1) : nullptr;
    while (item && item->childCount() && item->isExpanded())
        item = item->child(item->childCount() - 1);
    return item;
}

// Picks a target and leaves the rest to focusItem. Previous and next follow the rows as displayed,
// so they cross group borders and skip collapsed children. A null target, as at either end or with
// no current item, leaves the focus where it is.
void TframArticleList::Navigate(int Direction)
{
    pv::HourglassCursor hourglass;
    QTreeWidgetItem* current = tlArticleList->currentItem();
    QTreeWidgetItem* target = nullptr;
    switch (Direction) {
    case 0: {
        QTreeWidgetItem* first = tlArticleList->topLevelItemCount() ? tlArticleList->topLevelItem(0) : nullptr;
        // Direction 0 aims at the first child of the first top-level row, not at that row itself.
        target = first && first->childCount() ? first->child(0) : nullptr;
        break;
    }
    case 1:
        target = current ? tlArticleList->itemAbove(current) : nullptr;
        break;
    case 2:
        target = current ? tlArticleList->itemBelow(current) : nullptr;
        break;
    case 3:
        target = lastVisible();
        break;
    default:
        break;
    }
    if (target)
        focusItem(target);
}

// Walks the items in tree order and stops at the first match; an id that is not in the tree leaves
// the focus unchanged.
void TframArticleList::FocusArticle(std::int32_t ArticleId)
{
    pv::HourglassCursor hourglass;
    pv::DataCursor* c = m_data->GetDisplaySource();
    if (!c)
        return;
    for (QTreeWidgetItemIterator it(tlArticleList); *it; ++it) {
        const pv::RowId id = (*it)->data(0, kRowRole).value<quint32>();
        if (c->table().record(id).asInteger(QStringLiteral("ArticleId")) == ArticleId) {
            focusItem(*it);
            return;
        }
    }
}

// Muting the signal and calling focusChanged directly makes it run exactly once, even when the
// item is already current and Qt would emit nothing.
void TframArticleList::focusItem(QTreeWidgetItem* item)
{
    const bool handler = m_focusHandlerOn;
    m_focusHandlerOn = false;
    tlArticleList->setCurrentItem(item);
    tlArticleList->scrollToItem(item);
    m_focusHandlerOn = handler;
    focusChanged();
}

// Moves the data cursor before firing, so a handler already finds it on the new row. The position
// is worked out last, so Position() read inside the handler still describes the previous row.
void TframArticleList::focusChanged()
{
    QTreeWidgetItem* item = tlArticleList->currentItem();
    if (item)
        m_data->GetDisplaySource()->gotoRow(item->data(0, kRowRole).value<quint32>());
    fire(OnFocusedArticleChanged, item);
    recomputePosition();
}

// The order of the tests settles overlaps: a list with a single row counts as first row, and the
// sole entry of a sole group counts as first child, though both are also last. No current item
// gives the middle position.
void TframArticleList::recomputePosition()
{
    QTreeWidgetItem* item = tlArticleList->currentItem();
    QTreeWidgetItem* first = tlArticleList->topLevelItemCount() ? tlArticleList->topLevelItem(0) : nullptr;
    if (item && item == first)
        m_position = kListPositionFirstRow;
    else if (item && first && first->childCount() && item == first->child(0))
        m_position = kListPositionFirstChild;
    else if (item && item == lastVisible())
        m_position = kListPositionLastRow;
    else
        m_position = kListPositionMiddle;
}

// Turns the item's record into the (id, kind) pair of the callbacks; an unset callback or a null
// item is skipped, so callers need not check.
void TframArticleList::fire(const TArticleEvent& event, QTreeWidgetItem* item)
{
    if (!event || !item)
        return;
    const pv::DataRecord r = m_data->GetDisplaySource()->table().record(item->data(0, kRowRole).value<quint32>());
    const int type = static_cast<int>(r.asInteger(QStringLiteral("ArticleType")));
    if (type == kArticleListGroupRow)
        event(0, 0);
    else
        event(static_cast<std::int32_t>(r.asInteger(QStringLiteral("ArticleId"))), type == kArticleListHTML ? 2 : 1);
}

void TframArticleList::GetFocusedArticle(TPvJArticleTitleInfoRec& Info) const
{
    m_data->GetFocusedArticle(Info);
}

// The tree is asked first because focusChanged leaves the cursor on its old row when the current
// item goes away.
bool TframArticleList::IsGroupRowFocused() const
{
    return tlArticleList->currentItem() && m_data->IsGroupRowFocused();
}

bool TframArticleList::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == tlArticleList && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier
            && tlArticleList->topLevelItemCount() > 0) {
            // The key is consumed even when no row is current, in which case fire does nothing.
            fire(OnOpenArticle, tlArticleList->currentItem());
            return true;
        }
    }
    if (Watched == tlArticleList->viewport() && Event->type() == QEvent::ContextMenu && OnContextMenu) {
        auto* menu = static_cast<QContextMenuEvent*>(Event);
        // The event was sent to the viewport, so its position is already in the coordinates itemAt
        // expects. Empty space falls through to the default handling.
        if (QTreeWidgetItem* item = tlArticleList->itemAt(menu->pos())) {
            // Focusing first means the focus callback runs before the menu callback, and the
            // cursor is on the clicked row when the menu opens.
            focusItem(item);
            fire(OnContextMenu, item);
            return true;
        }
    }
    return pv::Frame::eventFilter(Watched, Event);
}
