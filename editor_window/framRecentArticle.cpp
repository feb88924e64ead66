/*
 * Lists recent entries in a two-column grid and opens the one double-clicked. SetSource stores a
 * provider shared by all frames; each frame asks it once, in its constructor, and builds its own
 * cursor and model over the result. A double click goes through OpenAt, which turns the grid row
 * into an entry id with ArticleIdAt and passes it to the article manager. The provider therefore
 * has to be set before a frame is created, or that frame's grid stays without a model.
 */
#include "editor_window/framRecentArticle.h"

#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "platform/data/DataCursor.h"
#include "platform/DateTime.h"
#include "platform/data/DataTableModel.h"

#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, so SetSource works however early it is called.
TframRecentArticle::SourceProvider& recentSource()
{
    static TframRecentArticle::SourceProvider provider;
    return provider;
}

// Shows the stored modification time as a local date and time. A date-time field already comes
// formatted; only a bare number (a list built with a float field) is turned into one here.
class RecentArticleModel final : public pv::DataTableModel {
public:
    using pv::DataTableModel::DataTableModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant value = pv::DataTableModel::data(index, role);
        // Only the display text of column 1 is converted; other roles still receive the raw
        // number.
        if (role == Qt::DisplayRole && index.column() == 1 && value.typeId() == QMetaType::Double)
            return QLocale().toString(pv::toQDateTime(value.toDouble()), QLocale::ShortFormat);
        return value;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return section == 0 ? QStringLiteral("Title") : QStringLiteral("Last Modified");
        return pv::DataTableModel::headerData(section, orientation, role);
    }
};

} // namespace

void TframRecentArticle::SetSource(SourceProvider provider)
{
    recentSource() = std::move(provider);
}

TframRecentArticle::TframRecentArticle(QWidget* Owner) : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framRecentArticle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("cxgRecentArticle"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid);

    // Two cases give null here: no provider was set, or the provider has no list at present.
    const pv::DataCursor* source = recentSource() ? recentSource()() : nullptr;
    if (source) {
        // Its own position over the same rows, kept up to date by the article data.
        m_cursor = std::make_unique<pv::DataCursor>(*source, false);
        m_model = std::make_unique<RecentArticleModel>(
            *m_cursor, QStringList{QStringLiteral("PQZJAR_ARTICLE_TITLE"), QStringLiteral("LastModifiedDateTime")});
        m_grid->setModel(m_model.get());
        m_grid->horizontalHeader()->resizeSection(0, 260);
    }
    // Only rows take double clicks: the header and the empty area below the rows do not.
    connect(m_grid, &QTableView::doubleClicked, this, &TframRecentArticle::OpenAt);
}

// The grid is a child widget and is deleted by the base class after the members are gone, so it
// must let go of the model first. The model in turn reads through m_cursor and is destroyed before
// it.
TframRecentArticle::~TframRecentArticle()
{
    m_grid->setModel(nullptr);
    m_model.reset();
}

// Maps the grid row to the model's row id, then moves the frame's own cursor there to read the
// field. With 5 rows, rows 0 to 4 are looked up, while -1 and 5 give 0, as does a row the cursor
// can no longer find.
std::int64_t TframRecentArticle::ArticleIdAt(int row) const
{
    if (!m_model || row < 0 || row >= m_model->rowCount() || !m_cursor->gotoRow(m_model->rowId(row)))
        return 0;
    return m_cursor->asInteger(QStringLiteral("PQZJAR_ID"));
}

void TframRecentArticle::OpenAt(const QModelIndex& index)
{
    if (!index.isValid() || !dmArticleManagerUtils)
        return;
    const std::int64_t id = ArticleIdAt(index.row());
    if (id == 0)
        return;
    pv::HourglassCursor hourglass;
    // Qt does not support exceptions leaving a slot, so a failed open is caught here and shown as
    // a message.
    try {
        dmArticleManagerUtils->OpenArticle(std::int32_t(id));
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
}
