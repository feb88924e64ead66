/*
 * Loads a blog list's pages into a data module and shows them as a read-only tree. The module's
 * cursor feeds a tree model, and a proxy over it supplies captions and readable cells; both are
 * built once, on the first load. The tree's current row and the cursor are kept in step in both
 * directions: selecting a row moves the cursor, and locating a page moves the cursor first and
 * then the tree. GetCurrentPageInfo therefore answers for the selected row.
 */
#include "publishing/framPages.h"

#include "core/ui/HourglassCursor.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTreeModel.h"
#include "publishing/dmBlogPost.h"

#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The order must match the Column enum, since the proxy and the column hiding address these fields
// by number; kCaptions follows the same order.
const QStringList kFields{QStringLiteral("PQZJAR_ARTICLE_TITLE"), QStringLiteral("PQZJPP_ORDER"), QStringLiteral("PostDateTime"),
                          QStringLiteral("BlogName"), QStringLiteral("Published"), QStringLiteral("DraftIconIndex"),
                          QStringLiteral("PQZJPP_TYPE")};
const QStringList kCaptions{QStringLiteral("Parent Page"), QStringLiteral("Page Order"), QStringLiteral("Publication Time"),
                            QStringLiteral("Blog"), QStringLiteral("Published"), QStringLiteral("Draft"), QString()};

// Captions, the centred order, readable cells, and the main-page row in bold.
class PagesModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kCaptions.size())
            return kCaptions.at(section);
        return QIdentityProxyModel::headerData(section, o, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The kind is read from the type column of the same row, so each cell of the main-page row
        // turns bold although that column is hidden.
        const QModelIndex typeCell = index.siblingAtColumn(TframPages::colType);
        if (role == Qt::FontRole && QIdentityProxyModel::data(typeCell, Qt::DisplayRole).toInt() == TdmBlogPost::kMainPageKind) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role == Qt::TextAlignmentRole && index.column() == TframPages::colPageOrder)
            return int(Qt::AlignCenter);
        // The flag is read through the edit role, and a false value gives an empty cell instead of
        // a word.
        if (role == Qt::DisplayRole && index.column() == TframPages::colPublished)
            return QIdentityProxyModel::data(index, Qt::EditRole).toBool() ? QStringLiteral("Published") : QString();
        if (role == Qt::DisplayRole && index.column() == TframPages::colDraft)
            return QIdentityProxyModel::data(index, role).toInt() == 1 ? QStringLiteral("Draft") : QString();
        return QIdentityProxyModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
    }
};

} // namespace

TframPages::TframPages(QWidget* owner) : QWidget(owner), m_data(std::make_unique<TdmBlogPost>())
{
    setObjectName(QStringLiteral("framPages"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cxdbtlPages = new QTreeView(this);
    cxdbtlPages->setObjectName(QStringLiteral("cxdbtlPages"));
    cxdbtlPages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxdbtlPages->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxdbtlPages->setAlternatingRowColors(true);
    cxdbtlPages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // the title takes the room the other columns leave
    cxdbtlPages->header()->setStretchLastSection(false);
    layout->addWidget(cxdbtlPages);
}

void TframPages::bindModel()
{
    // the list's columns come with its first load
    if (m_model)
        return;
    auto* tree = new pv::DataTreeModel(m_data->Cursor(), kFields, QStringLiteral("PQZJPP_ID"), QStringLiteral("PQZJPP_PID"));
    auto* proxy = new PagesModel(this);
    proxy->setSourceModel(tree);
    // The tree model becomes the proxy's child, so resetting m_model deletes both.
    tree->setParent(proxy);
    m_model.reset(proxy);
    cxdbtlPages->setModel(proxy);
    // The view gets a new selection model with setModel, so this connection has to come after it.
    connect(cxdbtlPages->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { syncCursor(); });
    cxdbtlPages->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxdbtlPages->header()->setSectionResizeMode(colTitle, QHeaderView::Stretch);
    // Column choices made before the first load were only stored, as there were no columns to
    // hide; they are applied now.
    SetVisibleColumns(m_visible);
}

TframPages::~TframPages()
{
    // The view is detached before its model is deleted, and the model goes while m_data, whose
    // cursor it reads, still exists.
    cxdbtlPages->setModel(nullptr);
    m_model.reset();
}

void TframPages::syncCursor()
{
    if (!m_model)
        return;
    auto* proxy = static_cast<QIdentityProxyModel*>(m_model.get());
    auto* tree = static_cast<pv::DataTreeModel*>(proxy->sourceModel());
    // The view's index belongs to the proxy and must be mapped back before the tree model can name
    // its cursor row.
    const QModelIndex current = proxy->mapToSource(cxdbtlPages->currentIndex());
    if (current.isValid())
        m_data->Cursor().gotoRow(tree->rowId(current));
}

void TframPages::LoadPages(std::int32_t blogListId)
{
    pv::HourglassCursor hourglass;
    m_data->LoadPosts(blogListId, 1, PvBlogPostPeriod::All);
    m_data->SetShowMainPageRow(true);
    // The model is bound only after the load because the cursor has its fields from then on.
    bindModel();
    cxdbtlPages->expandAll();
    m_data->GotoFirst();
    // Making the first row current also runs syncCursor through the selection signal; an empty
    // tree is left without a current row.
    const QModelIndex first = m_model->index(0, 0);
    if (first.isValid())
        cxdbtlPages->setCurrentIndex(first);
}

bool TframPages::LocatePage(std::int64_t postPropertyId)
{
    // False before the first load or when the page is not found. Once the cursor has found the
    // page the answer is true, whether or not the tree has an index for it.
    if (!m_model || !m_data->LocatePost(postPropertyId))
        return false;
    auto* proxy = static_cast<QIdentityProxyModel*>(m_model.get());
    auto* tree = static_cast<pv::DataTreeModel*>(proxy->sourceModel());
    const QModelIndex at = proxy->mapFromSource(tree->indexOf(m_data->Cursor().currentRow()));
    if (at.isValid())
        cxdbtlPages->setCurrentIndex(at);
    return true;
}

void TframPages::GetCurrentPageInfo(TPvJPageInfoRec& info) const
{
    m_data->GetCurrentPageInfo(info);
}

void TframPages::SetVisibleColumns(int bits)
{
    m_visible = bits;
    if (!m_model)
        return;
    // Bit c shows column c. The default 61 is 1 + 4 + 8 + 16 + 32, so bit 1 is clear and the page
    // order is hidden while the other captioned columns show. The type column stays hidden even if
    // its bit is set.
    for (int c = 0; c < colCount; ++c)
        cxdbtlPages->setColumnHidden(c, c == colType || !(bits & (1 << c)));
}

void TframPages::SetShowBorder(bool show)
{
    cxdbtlPages->setFrameShape(show ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TframPages::SetFocusToList()
{
    cxdbtlPages->setFocus();
}

void TframPages::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The frame accepts focus only to hand it on, so the arrow keys reach the tree.
    SetFocusToList();
}
