/*
 * Lists the articles about to be published that are locked, lets a menu change their draft and
 * lock flags in memory, and on OK removes the locks in the database. Execute copies the articles
 * into cdsArticleModeTable, one row each, and keeps the originals in m_articles;
 * GetPostableArticles later joins the two by position. Two cursors share that table: the filtered
 * one feeds the grid, and the unfiltered m_all makes the edits. Menu actions change only the
 * table; the database is written in Execute, after OK.
 */
#include "publishing/frmPvJDlgArticleModeNotForPost.h"

#include "article_library/dmArticle.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvWidgets.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

// One holder for the whole program, shared by every instance of the dialog. Until
// SetMainViewRefresh fills it the function is empty, and calling an empty std::function throws, so
// Execute tests it before each call.
std::function<void()>& amnpMainViewRefresh()
{
    static std::function<void()> refresh;
    return refresh;
}

// The order of the fields is the order of the values that Execute passes to appendRow; change both
// together.
std::vector<DataField> amnpModeFields()
{
    DataField title(QStringLiteral("ArticleTitle"), FieldType::WideString);
    title.displayLabel = QStringLiteral("Title");
    DataField unlock(QStringLiteral("Unlock"), FieldType::Boolean);
    unlock.displayLabel = QStringLiteral("Unlock?");
    return {title,
            {QStringLiteral("ArticleId"), FieldType::Integer},
            {QStringLiteral("DraftMode"), FieldType::Integer},
            {QStringLiteral("LockMode"), FieldType::Integer},
            unlock};
}

} // namespace

void TfrmPvJDlgArticleModeNotForPost::SetMainViewRefresh(std::function<void()> refresh)
{
    amnpMainViewRefresh() = std::move(refresh);
}

TfrmPvJDlgArticleModeNotForPost::TfrmPvJDlgArticleModeNotForPost(QWidget* parent)
    : TfrmPvQjDialog(parent), cdsArticleModeTable(pv::DataTable::create(amnpModeFields()))
{
    setObjectName(QStringLiteral("frmPvJDlgArticleModeNotForPost"));
    setWindowTitle(QStringLiteral("Aritcles Locked"));
    // Edits go through a cursor of their own without a filter, so a row stays reachable by its id
    // even when the new LockMode takes it out of the grid's view.
    m_all = std::make_unique<pv::DataCursor>(cdsArticleModeTable);
    cdsArticleMode = std::make_unique<pv::DataCursor>(cdsArticleModeTable);
    cdsArticleMode->setFilter(QStringLiteral("LockMode = 1"));
    cdsArticleMode->setFiltered(true);
    m_model = std::make_unique<pv::DataTableModel>(*cdsArticleMode);

    auto* root = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    m_actionMenu = bar->addMenu(QStringLiteral("&Action"));
    acUnsetUnlockAll = m_actionMenu->addAction(QStringLiteral("Unset && Unlock &All"));
    acSetDraftLockAll = m_actionMenu->addAction(QStringLiteral("Set Draft && Lock All"));
    m_actionMenu->addSeparator();
    acUnsetDraft = m_actionMenu->addAction(QStringLiteral("Unset &Draft for Selected Article"));
    acSetDraft = m_actionMenu->addAction(QStringLiteral("Set Draft for Selected Article"));
    m_actionMenu->addSeparator();
    acUnlock = m_actionMenu->addAction(QStringLiteral("Un&lock Selected Article"));
    acLock = m_actionMenu->addAction(QStringLiteral("Lock Selected Article"));
    root->setMenuBar(bar);

    m_text = new QLabel(QStringLiteral("Articles below have already been set with \"Publish Lock\". If you proceed with the "
                                       "publication, all of them will be unlocked."),
                        this);
    m_text->setWordWrap(true);
    root->addWidget(m_text);
    root->addSpacing(m_text->fontMetrics().height());
    m_hint = new QLabel(QStringLiteral("Click 'OK' to unlock the articles and continue publishing, or click 'Cancel' to abort publishing."),
                        this);
    m_hint->setWordWrap(true);
    root->addWidget(m_hint);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdArticleMode"));
    m_grid->setModel(m_model.get());
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu of the menu bar doubles as the grid's context menu. The position comes in viewport
    // coordinates, hence the mapping through the viewport and not the grid.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_actionMenu->popup(m_grid->viewport()->mapToGlobal(at)); });
    root->addWidget(m_grid, 1);

    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });

    connect(acUnsetUnlockAll, &QAction::triggered, this, [this] { setAll(0, 0); });
    connect(acSetDraftLockAll, &QAction::triggered, this, [this] { setAll(1, 1); });
    connect(acUnsetDraft, &QAction::triggered, this, [this] { setCurrent("DraftMode", 0); });
    connect(acSetDraft, &QAction::triggered, this, [this] { setCurrent("DraftMode", 1); });
    connect(acUnlock, &QAction::triggered, this, [this] { setCurrent("LockMode", 0); });
    connect(acLock, &QAction::triggered, this, [this] { setCurrent("LockMode", 1); });
    resize(560, 360);
    InitThemeClient();
}

// The grid is a child widget, destroyed by the base class after this class's members are gone, so
// it has to let go of the model here.
TfrmPvJDlgArticleModeNotForPost::~TfrmPvJDlgArticleModeNotForPost()
{
    // the model listens to its cursor: it goes first
    m_grid->setModel(nullptr);
    m_model.reset();
}

// Works from a copy of the row ids, because posting LockMode 0 shrinks the view during the loop.
// Only rows in the view change: with three articles of which two are locked, setAll(0, 0) edits
// those two and the third keeps its draft flag.
void TfrmPvJDlgArticleModeNotForPost::setAll(int draftMode, int lockMode)
{
    // every row in the view; a row whose lock goes leaves it
    const std::vector<pv::RowId> rows = cdsArticleMode->viewRows();
    for (const pv::RowId id : rows) {
        if (!m_all->gotoRow(id))
            continue;
        m_all->edit();
        m_all->setValue(QStringLiteral("DraftMode"), draftMode);
        m_all->setValue(QStringLiteral("LockMode"), lockMode);
        m_all->post();
    }
}

void TfrmPvJDlgArticleModeNotForPost::setCurrent(const char* field, int value)
{
    // With an empty grid there is no current index and the action does nothing.
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    // A grid position is no record number: when the first article is not locked, grid row 0 is the
    // second record. The row id bridges the two.
    const pv::RowId id = m_model->rowId(current.row());
    if (id == pv::kNoRow || !m_all->gotoRow(id))
        return;
    m_all->edit();
    m_all->setValue(QString::fromLatin1(field), value);
    m_all->post();
}

int TfrmPvJDlgArticleModeNotForPost::Execute(TPvLkArticleToPostArray& articles)
{
    {
        // The inner block ends the hourglass before the dialog opens.
        pv::HourglassCursor hourglass;
        cdsArticleModeTable->emptyTable();
        m_articles = articles;
        m_wasLocked.clear();
        m_unlocked = false;
        for (const TPvLkArticleToPostRec& a : articles) {
            cdsArticleModeTable->appendRow({DataValue(a.Title), DataValue(a.ArticleId), DataValue(int(a.Draft)), DataValue(int(a.Locked)),
                                            DataValue(false)});
            // Remembered apart from the table, since the menu can overwrite LockMode before OK.
            m_wasLocked.append(a.Locked != 0);
        }
        // Gives the "Selected Article" actions a target from the start.
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, 0));
    }
    const int result = ShowModal();
    // Without OK neither the caller's articles nor the database has been touched.
    if (result != mrOk)
        return result;

    // Every entry listed as locked is unlocked, also one whose row the menu unlocked: the text
    // promised all of them, and a locked entry must not be published behind its lock.
    const std::vector<pv::RowId> rows = cdsArticleModeTable->rowIds();
    bool unlockedAny = false;
    try {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!m_wasLocked.value(qsizetype(i)))
                continue;
            // Tested inside the loop, so it raises only when there is a lock to remove.
            if (!dmArticle)
                throw pv::Exception(QStringLiteral("Database not connected."));
            dmArticle->SetArticleLock(cdsArticleModeTable->record(rows[i]).asInteger(QStringLiteral("ArticleId")), false);
            unlockedAny = true;
        }
    } catch (...) {
        // A failure at the third lock leaves two already removed in the database. The main view is
        // refreshed to show those before the exception goes on, and m_unlocked stays false.
        if (unlockedAny && amnpMainViewRefresh())
            amnpMainViewRefresh()();
        throw;
    }
    // Has to be set before GetPostableArticles below, which reads it to clear every Locked flag
    // whatever the rows say.
    m_unlocked = true;
    if (amnpMainViewRefresh())
        amnpMainViewRefresh()();
    GetPostableArticles(articles);
    return result;
}

void TfrmPvJDlgArticleModeNotForPost::GetPostableArticles(TPvLkArticleToPostArray& articles) const
{
    // Starts from the originals so that all other fields come through unchanged; only the two
    // flags are replaced, and any nonzero value becomes 1.
    articles = m_articles;
    const std::vector<pv::RowId> rows = cdsArticleModeTable->rowIds();
    for (qsizetype i = 0; i < articles.size() && i < qsizetype(rows.size()); ++i) {
        const pv::DataRecord r = cdsArticleModeTable->record(rows[std::size_t(i)]);
        articles[i].Draft = std::uint8_t(r.asInteger(QStringLiteral("DraftMode")) != 0);
        articles[i].Locked = m_unlocked ? 0 : std::uint8_t(r.asInteger(QStringLiteral("LockMode")) != 0);
    }
}
