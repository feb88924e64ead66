/*
 * Shows the content of a chosen node: ShowNode turns the node's kind, id and sub kind into a
 * DataKind, loads the rows and binds one shared grid to the matching cursor, or brings another
 * page of the stack to the front. TPvJMyArticleGridModel formats the rows, with the columns that
 * columnsOf gives for the current GridView. The model reads cursors that belong to other objects,
 * so detachViews has to drop it before such a cursor goes away. A new date range is stored as an
 * option and then ShowNode runs again with the remembered node. Selection, keys, double clicks and
 * drags all depend on m_view, which must match the bound cursor.
 */
#include "article_library/framMyArticle.h"

#include "article_library/PvJBlogListActions.h"
#include "article_library/PvLkBlogListDataController.h"
#include "task_hub/framTaskManager.h"
#include "core/controls/PvQjDragRecordControlObject.h"
#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "article_library/dmArticleStatusView.h"
#include "article_library/dmArticleTag.h"
#include "article_library/dmMyArticle.h"
#include "article_library/framDataFilterPanel.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvJObjThemeManager.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/data/DataTableModel.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <QSignalBlocker>
#include <cmath>
#include <utility>

namespace framMyArticleLocal {

// Stands for "no date" in a date held as a double. It is compared with ==, so it has to be handed
// on unchanged and not calculated with.
constexpr double kNoDate = -70000.0;
// Characters of an entry's text shown under its title.
constexpr int kPreviewLength = 160;

// How a column shows its value.
enum class Show { Text, Date, Time, DateTime, Flag };

// One grid column. The field name is also the key by which visibility, widths and the preview find
// a column, so it has to match the table's field exactly.
struct Column {
    const char* field;
    const char* caption;
    Show show;
};

QDate dateOfDouble(double value)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(value)));
}

// The visible columns of each list (the rest of the design's columns are hidden there).
const QList<Column>& columnsOf(TframMyArticle::GridView view)
{
    // Each list is built once and returned by reference. The order here is the column order of the
    // model and of the header, so a position in the list serves as the section number.
    static const QList<Column> day = {
        {"ProcessedPublishStatus", "", Show::Flag}, {"PQZJAR_ARTICLE_TITLE", "Title", Show::Text},
        {"CollectionName", "Collection", Show::Text}, {"PQZJAR_ARTICLE_TIME", "Time", Show::Time},
        {"PQZJAR_DATE_MODIFIED", "Date Modified", Show::Date}, {"PQZJAR_TIME_MODIFIED", "Time Modified", Show::Time},
        {"PQZJAR_LAST_PUB_DATETIME", "Last Shared", Show::DateTime}};
    static const QList<Column> entries = {
        {"ProcessedPublishStatus", "", Show::Flag}, {"PQZJAR_ARTICLE_TITLE", "Title", Show::Text},
        {"ArticleDateTime", "Date", Show::DateTime}, {"CollectionName", "Collection", Show::Text},
        {"PQZJAR_ARTICLE_DATE", "Article Date", Show::Date}, {"PQZJAR_DATE_MODIFIED", "Date Modified", Show::Date},
        {"PQZJAR_TIME_MODIFIED", "Time Modified", Show::Time}, {"PQZJAR_LAST_PUB_DATETIME", "Last Shared", Show::DateTime}};
    static const QList<Column> summary = {
        {"Name", "Web Jotara", Show::Text}, {"DisplayPostCount", "Post Count", Show::Text}, {"DisplayTaskCount", "Task Count", Show::Text}};
    static const QList<Column> status = {{"StatusName", "Status", Show::Text}};
    static const QList<Column> tags = {{"TagName", "Tag", Show::Text}};
    static const QList<Column> months = {{"MonthName", "Month", Show::Text}, {"ArticleCount", "Total Entry", Show::Text}};
    static const QList<Column> posts = {
        {"PQZJAR_ARTICLE_TITLE", "Title", Show::Text},          {"PostDateTime", "Last Shared", Show::DateTime},
        {"PQZJAR_ARTICLE_DATE", "Article Date", Show::Date},    {"BlogName", "Web Jotara", Show::Text},
        {"CollectionName", "Collection Name", Show::Text},      {"PQZJAR_DATE_MODIFIED", "Date Modified", Show::Date},
        {"PQZJAR_TIME_MODIFIED", "Time Modified", Show::Time}};
    static const QList<Column> pages = {
        {"PQZJAR_ARTICLE_TITLE", "Title", Show::Text}, {"PQZJPP_ORDER", "Page Order", Show::Text},
        {"PostDateTime", "Publication Time", Show::DateTime}, {"BlogName", "Web Jotara", Show::Text}};
    static const QList<Column> none;
    switch (view) {
    case TframMyArticle::gvPostList: return posts;
    case TframMyArticle::gvPageList: return pages;
    case TframMyArticle::gvDayList: return day;
    case TframMyArticle::gvEntryList: return entries;
    case TframMyArticle::gvSummary: return summary;
    case TframMyArticle::gvStatusRoot: return status;
    case TframMyArticle::gvTagRoot: return tags;
    case TframMyArticle::gvMonthRoot: return months;
    default: return none;
    }
}

} // namespace framMyArticleLocal

// Captions and date, time and flag texts over the data kit's table model (which it owns).
class TPvJMyArticleGridModel : public QIdentityProxyModel {
public:
    TPvJMyArticleGridModel(pv::DataCursor& cursor, QList<framMyArticleLocal::Column> columns, QObject* parent)
        : QIdentityProxyModel(parent), m_columns(std::move(columns))
    {
        QStringList fields;
        for (const auto& c : m_columns)
            fields << QString::fromLatin1(c.field);
        // The source model gets the fields in the order of m_columns, so a column number means the
        // same in both models. As a child of this model it is deleted along with it. The cursor is
        // taken by reference and has to outlive both.
        m_source = new pv::DataTableModel(cursor, fields, this);
        setSourceModel(m_source);
    }
    pv::DataTableModel* table() const { return m_source; }
    // The start of each entry's text by entry id, shown under the title while set.
    void setPreviews(QHash<qint64, QString> previews)
    {
        m_previews = std::move(previews);
        // The flag is separate from the map, so previews can be on while an entry has no text to
        // show.
        m_previewOn = true;
        emitTitles();
    }
    void clearPreviews()
    {
        m_previews.clear();
        m_previewOn = false;
        emitTitles();
    }
    pv::RowId rowId(int row) const { return m_source->rowId(row); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return QString::fromLatin1(m_columns.at(section).caption);
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        using framMyArticleLocal::Show;
        // Other roles, and columns outside the list, go straight to the source model.
        if (role != Qt::DisplayRole || !index.isValid() || index.column() >= m_columns.size())
            return QIdentityProxyModel::data(index, role);
        const Show show = m_columns.at(index.column()).show;
        // Looks the preview up by the entry's id and not by its row, so it stays with its entry
        // when rows move. Without a preview the title stands alone, with no empty second line.
        if (m_previewOn && qstrcmp(m_columns.at(index.column()).field, "PQZJAR_ARTICLE_TITLE") == 0) {
            const pv::DataTable& t = m_source->cursor().table();
            const QString preview = m_previews.value(t.value(rowId(index.row()), t.fieldIndex(QStringLiteral("PQZJAR_ID"))).toInt());
            const QString title = QIdentityProxyModel::data(index, role).toString();
            return preview.isEmpty() ? title : title + QLatin1Char('\n') + preview;
        }
        if (show == Show::Text)
            return QIdentityProxyModel::data(index, role);
        // Dates, times and flags are formatted from the raw number in the table, not from the
        // source model's display text.
        const pv::DataValue value = m_source->cursor().table().value(rowId(index.row()), m_source->fieldOfColumn(index.column()));
        if (value.isNull())
            return QVariant();
        const double v = value.toFloat();
        if (show == Show::Flag)
            return v > 0 ? QStringLiteral("\u25CF") : QString();
        if (v == framMyArticleLocal::kNoDate)
            return QVariant();
        const QDate date = framMyArticleLocal::dateOfDouble(v);
        // The fraction is the part of the day: 0.75 * 86400000 = 64800000 ms, which is 18:00. A
        // fraction just below 1 can round up to the full 86400000; the modulo turns that into
        // 00:00, where the time would otherwise be invalid.
        const QTime time = QTime(0, 0).addMSecs(int(std::llround((v - std::floor(v)) * 86400000.0)) % 86400000);
        switch (show) {
        case Show::Date: return QLocale().toString(date, QLocale::ShortFormat);
        case Show::Time: return QLocale().toString(time, QLocale::ShortFormat);
        default: return QLocale().toString(QDateTime(date, time), QLocale::ShortFormat);
        }
    }

private:
    void emitTitles()
    {
        // An empty list has no last row to name in the signal.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    }

    QList<framMyArticleLocal::Column> m_columns;
    pv::DataTableModel* m_source = nullptr;
    QHash<qint64, QString> m_previews;
    bool m_previewOn = false;
};

namespace fmaLocal = framMyArticleLocal;

// Builds the two fixed pages, connects the filter panel and fetches a controller from each data
// module that exists. A missing module leaves its controller null, which bindView and ShowNode
// check before they use it.
TframMyArticle::TframMyArticle(QWidget* Owner) : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framMyArticle"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FilterPanel = new TframDataFilterPanel(this);
    layout->addWidget(FilterPanel);
    cxpcArticles = new QStackedWidget(this);
    cxpcArticles->setObjectName(QStringLiteral("cxpcArticles"));
    layout->addWidget(cxpcArticles, 1);
    m_gridPage = new QWidget(cxpcArticles);
    auto* gridLayout = new QVBoxLayout(m_gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    cxgArticleList = new QTreeView(m_gridPage);
    cxgArticleList->setObjectName(QStringLiteral("cxgArticleList"));
    cxgArticleList->setRootIsDecorated(false);
    cxgArticleList->setUniformRowHeights(true);
    cxgArticleList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxgArticleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxgArticleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both objects are watched, because keys arrive at the tree itself while mouse events arrive
    // at its viewport.
    cxgArticleList->installEventFilter(this);
    cxgArticleList->viewport()->installEventFilter(this);
    gridLayout->addWidget(cxgArticleList);
    cxpcArticles->addWidget(m_gridPage);
    // The lists of posts, pages, comments and jobs come with publishing; their nodes say so here.
    m_messagePage = new QWidget(cxpcArticles);
    auto* messageLayout = new QVBoxLayout(m_messagePage);
    lblPageMessage = new QLabel(m_messagePage);
    lblPageMessage->setObjectName(QStringLiteral("lblPageMessage"));
    lblPageMessage->setAlignment(Qt::AlignCenter);
    lblPageMessage->setWordWrap(true);
    messageLayout->addWidget(lblPageMessage);
    cxpcArticles->addWidget(m_messagePage);

    TPvQjFileDataUtilsAppOptions* options = PvAmbrel ? PvAmbrel->AppOptions() : nullptr;
    // Set before OnFilterChange is assigned, so restoring the stored range does not store it again
    // or start a ShowNode while the frame is still being built. Without options the range is 5,
    // "This Year".
    FilterPanel->SetFilterIndex(options ? options->GetMyArticleDataFilter() : 5);
    FilterPanel->OnFilterChange = [this](int index) { filterChanged(index); };
    FilterPanel->OnHintClick = [this](bool& handled) { hintClicked(handled); };
    FilterPanel->OnStatusChange = [this](int status) { FilterComments(status); };
    FilterPanel->OnStatusDropDown = [this](QPoint point, TPvJCommentStatusSet set) {
        if (OnCommentStatusMenu)
            OnCommentStatusMenu(point, int(set));
    };
    FilterPanel->SetFilterVisible(false);
    m_theme = std::make_unique<TPvQjThemeClient>();
    // The handler has to be in place before ApplyCurrentTheme, so that the current theme colours
    // the panel at once.
    m_theme->OnApplyTheme = [this](const TPvQjThemeInfoRec& theme) { FilterPanel->ApplyThemeColors(theme); };
    m_theme->ApplyCurrentTheme();

    if (dmArticleTag) {
        m_tags = dmArticleTag->CreateController(true);
        m_tags->SetShowAll(false);
    }
    if (dmArticleMonthViewMode)
    {
        m_months = dmArticleMonthViewMode->CreateController();
        m_months->SetShowRoot(false);
    }
    if (dmMyArticle) {
        m_blogLists = dmMyArticle->NewBlogListDataController();
        m_blogLists->SetViewType(PvBlogListView::Summary);
    }
    createActions();
    createMenus();
    wirePostCommands();
    UpdateActions();
}

TframMyArticle::~TframMyArticle()
{
    // the list's model reads the post list's cursor: it goes first
    detachViews();
    m_posts.reset();
    if (m_comments) {
        // From here on, nothing the comment list reports reaches a handler.
        m_comments->OnCommentCountChanged = nullptr;
        m_comments->OnCommentPopup = nullptr;
    }
    // The controllers go back to the module that made them, as long as that module still exists.
    if (m_tags && dmArticleTag)
        dmArticleTag->UnregisterController(m_tags);
    if (m_months && dmArticleMonthViewMode)
        dmArticleMonthViewMode->UnregisterController(m_months);
    if (m_blogLists && dmMyArticle)
        dmMyArticle->FreeBlogListDataController(m_blogLists);
}

bool TframMyArticle::IsEntryList(int kind)
{
    using namespace PvMyArticleData;
    return kind == Day || kind == Month || kind == Category || kind == Status || kind == Tag;
}

// Null while no list is bound, for example on the message page.
pv::DataCursor* TframMyArticle::shownCursor() const
{
    return m_model ? &m_model->table()->cursor() : nullptr;
}

// Takes the model off the grid and deletes it; a call with nothing bound does nothing. This has to
// happen before a cursor that the model reads is destroyed.
void TframMyArticle::detachViews()
{
    if (!m_model)
        return;
    // Fetched before setModel, which gives the view a new selection model but does not delete the
    // old one.
    QItemSelectionModel* selection = cxgArticleList->selectionModel();
    cxgArticleList->setModel(nullptr);
    delete selection;
    delete m_model;
    m_model = nullptr;
}

// Builds the model anew for one view. m_view changes even if there is no cursor to bind, so the
// code that switches on it must still allow for a null m_model.
void TframMyArticle::bindView(GridView view)
{
    detachViews();
    m_view = view;
    pv::DataCursor* cursor = nullptr;
    switch (view) {
    case gvDayList:
    case gvEntryList:
        // A table without fields has nothing to show yet, so the grid stays empty.
        if (dmArticle && dmArticle->cdsArticleTable->fieldCount() > 0)
            cursor = dmArticle->cdsArticleClone.get();
        break;
    case gvSummary:
        if (m_blogLists)
            cursor = &m_blogLists->ViewCursor();
        break;
    case gvStatusRoot:
        if (dmArticleStatusView)
            cursor = dmArticleStatusView->cdsStatusSummaryView.get();
        break;
    case gvTagRoot:
        if (m_tags)
            cursor = &m_tags->View();
        break;
    case gvMonthRoot:
        if (m_months)
            cursor = &m_months->View();
        break;
    case gvPostList:
    case gvPageList:
        if (m_posts && m_posts->Cursor().table().fieldCount() > 0)
            cursor = &m_posts->Cursor();
        break;
    default:
        break;
    }
    // Comes before the cursor check, so a view without data shows an empty grid and not the page
    // of the previous node.
    cxpcArticles->setCurrentWidget(m_gridPage);
    if (!cursor)
        return;
    m_model = new TPvJMyArticleGridModel(*cursor, fmaLocal::columnsOf(view), this);
    cxgArticleList->setModel(m_model);
    // Passes on later changes to the rows. The connections belong to the model and end with it, so
    // binding again does not add up calls.
    const auto countChanged = [this] {
        if (OnRecordCountChanged && m_view != gvMonthRoot)
            OnRecordCountChanged(GetRecordCount());
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, countChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, countChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, countChanged);
    // setModel has just made a new selection model, so this connection has to be made again at
    // each binding and only after setModel.
    connect(cxgArticleList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    // Needs the model in place, because the header has no sections to hide before that.
    applyColumnVisibility();
    ApplyPreview();
    // Room for the title and the collection; the state column holds one mark.
    const QList<fmaLocal::Column>& cols = fmaLocal::columnsOf(view);
    for (int i = 0; i < cols.size(); ++i) {
        const QLatin1String field(cols.at(i).field);
        cxgArticleList->header()->resizeSection(i, field == QLatin1String("ProcessedPublishStatus") ? 28
                                                   : field == QLatin1String("PQZJAR_ARTICLE_TITLE")  ? 280
                                                   : field == QLatin1String("CollectionName")        ? 170
                                                                                                     : 120);
    }
}

// Turns the text under the titles on or off to match its action. It works on the rows present at
// the time of the call, so rows loaded later get no preview until it runs again.
void TframMyArticle::ApplyPreview()
{
    const bool on = acDateViewShowPreview->isChecked() && m_model && (m_view == gvDayList || m_view == gvEntryList);
    // With uniform heights the tree measures one row and uses that height for the rest, which
    // would not fit titles with and without a second line.
    cxgArticleList->setUniformRowHeights(!on);
    if (!m_model)
        return;
    if (!on) {
        m_model->clearPreviews();
        return;
    }
    QHash<qint64, QString> previews;
    if (dmQessikDB) {
        QList<qint64> ids;
        const pv::DataTable& t = m_model->table()->cursor().table();
        const int idField = t.fieldIndex(QStringLiteral("PQZJAR_ID"));
        for (int row = 0; row < m_model->rowCount(); ++row)
            ids << t.value(m_model->rowId(row), idField).toInt();
        // The list holds no text (it loads fast without it): the starts are read here, a batch at a time.
        constexpr int kBatch = 100;
        // Ids go out in groups of at most 100: 250 ids make three statements with 100, 100 and 50
        // of them. mid cuts the last group short by itself.
        for (int from = 0; from < ids.size(); from += kBatch) {
            const QList<qint64> batch = ids.mid(from, kBatch);
            QVariantList params;
            for (qint64 id : batch)
                params << QVariant::fromValue(id);
            // One question mark for each id, so the ids travel as parameters and the number of
            // marks always matches the number of values in the batch.
            QStringList marks(batch.size(), QStringLiteral("?"));
            const auto rows = dmQessikDB->Select(QStringLiteral("select PQZJAR_ID, cast(substring(PQZJAR_ARTICLE_TEXT from 1 for %1) as varchar(%1)) "
                                                                "from PV_QZJ_ARTICLE where PQZJAR_ID in (%2)")
                                                     .arg(fmaLocal::kPreviewLength)
                                                     .arg(marks.join(QLatin1Char(','))),
                                                 params);
            for (const QVariantList& r : rows)
                previews.insert(r.value(0).toLongLong(), r.value(1).toString().simplified());
        }
    }
    m_model->setPreviews(std::move(previews));
}

void TframMyArticle::applyColumnVisibility()
{
    // Finds the column by field, because its position differs between the lists:
    // PQZJAR_DATE_MODIFIED is column 4 of the day list but column 5 of the entry list. A field
    // that the list lacks is passed over.
    const auto hide = [this](const char* field, bool hidden) {
        const QList<fmaLocal::Column>& cols = fmaLocal::columnsOf(m_view);
        for (int i = 0; i < cols.size(); ++i)
            if (qstrcmp(cols.at(i).field, field) == 0)
                cxgArticleList->setColumnHidden(i, hidden);
    };
    if (m_view == gvDayList) {
        hide("CollectionName", !acDateViewColumnCollection->isChecked());
        hide("PQZJAR_DATE_MODIFIED", !acDateViewColumnDateModified->isChecked());
        hide("PQZJAR_TIME_MODIFIED", !acDateViewColumnTimeModified->isChecked());
    } else if (m_view == gvEntryList) {
        hide("PQZJAR_ARTICLE_DATE", !acCollectionViewColumnArticleDate->isChecked());
        hide("PQZJAR_DATE_MODIFIED", !acCollectionViewColumnDateModified->isChecked());
        hide("PQZJAR_TIME_MODIFIED", !acCollectionViewColumnTimeModified->isChecked());
    }
}

// Shows or hides the date range row and loads the stored range into it. Callers that filter must
// call this before they load, since they read the range back from the panel.
void TframMyArticle::setFilterRow(bool on, const QString& optionName, const QString& label)
{
    m_filterRowOn = on;
    // the comment list shows its status buttons again after this
    FilterPanel->HideStatusButtons();
    FilterPanel->SetFilterVisible(on);
    // A hint keeps the panel in view even without the filter row.
    FilterPanel->setVisible(on || !FilterPanel->HintText().isEmpty());
    if (!on)
        return;
    TPvQjFileDataUtilsAppOptions* options = PvAmbrel ? PvAmbrel->AppOptions() : nullptr;
    int index = 5;
    if (options)
        index = optionName == QLatin1String("PostCommentDataFilter") ? options->GetPostCommentDataFilter() : options->GetMyArticleDataFilter();
    const QSignalBlocker quiet(FilterPanel);
    // The blocker quiets the panel itself, but the combo box inside it still signals. Without
    // taking the handler out, setting the index would reach filterChanged, which stores the range
    // and starts ShowNode again from within ShowNode.
    auto handler = std::exchange(FilterPanel->OnFilterChange, nullptr);
    FilterPanel->SetFilterIndex(index);
    FilterPanel->OnFilterChange = handler;
    FilterPanel->SetFilterLabel(label);
}

// Setting the view to gvNone keeps the key, drag and double-click handlers from acting on the list
// that was there before.
void TframMyArticle::showMessagePage(const QString& text)
{
    detachViews();
    m_view = gvNone;
    lblPageMessage->setText(text);
    cxpcArticles->setCurrentWidget(m_messagePage);
}

// Callers set m_view to the list they want before the call, because the failure path binds
// whatever m_view names. After a failure the exception goes on, so the caller's own bindView and
// total hint are skipped.
void TframMyArticle::loadEntries(const std::function<void()>& load)
{
    // A failing store leaves the list bound to what it holds; the error goes to the caller.
    if (!dmArticle)
        return;
    try {
        load();
    } catch (...) {
        bindView(m_view);
        throw;
    }
}

// Shows a node and remembers its arguments, so that filterChanged can repeat the call with another
// range. With ShowUnsaved the entry list is bound to the rows already held, without a load.
void TframMyArticle::ShowNode(bool ShowUnsaved, int Kind, int Id, int Sub, double Date, const QString& Name)
{
    using namespace PvMyArticleData;
    NodeKind = Kind;
    NodeId = Id;
    SubKind = Sub;
    NodeDate = Date;
    NodeName = Name;
    setUpdatesEnabled(false);
    // Turns painting back on whichever way the method ends, including an exception from a load.
    // Without it a failed load would leave the frame frozen.
    struct Unlock {
        TframMyArticle* f;
        ~Unlock() { f->setUpdatesEnabled(true); }
    } unlock{this};
    // The grid lets go of the old model first, so it does not follow each row while the table is
    // being refilled.
    detachViews();
    acShowHideBlogCalendar->setVisible(!(Kind == 0 || Kind == 9));
    const QString entryFilter = QStringLiteral("MyArticleDataFilter");
    // Clears the previous node's hint before setFilterRow runs, which would keep the panel visible
    // for a text still in it.
    SetTotalHint(0, 0, fmaLocal::kNoDate);
    if (ShowUnsaved) {
        DataKind = Unsaved;
        setFilterRow(false, {}, {});
        m_view = gvEntryList;
        bindView(gvEntryList);
    } else {
        switch (Kind) {
        case 0:
            DataKind = Day;
            setFilterRow(false, {}, {});
            m_view = gvDayList;
            // Filter index 7 is "All": a day node is bounded by its Date, not by the filter row.
            loadEntries([&] { dmArticle->LoadArticles(0, 0, 7, QString(), Date); });
            bindView(gvDayList);
            break;
        case 3:
            setFilterRow(false, {}, {});
            if (Sub == 0 || Sub == 1) {
                DataKind = BlogSummary;
                // The summary's own view: the accounts and groups, not the tree's built-in helpers.
                if (m_blogLists) {
                    m_blogLists->SetViewType(PvBlogListView::Summary);
                    // If the task list gives no count function, the job count is passed as 0.
                    if (Sub == 1)
                        m_blogLists->RefreshAccountPostCounts(ShareServices().TaskListCount ? ShareServices().TaskListCount() : 0);
                }
                bindView(gvSummary);
            } else if (PvBlogListKind::IsAccount(Sub)) {
                DataKind = Account;
                if (m_blogLists) {
                    // An account uses the same summary cursor, narrowed to the rows whose Pid is
                    // this node's id.
                    m_blogLists->ViewCursor().setFilter(QStringLiteral("Pid = %1").arg(Id));
                    m_blogLists->ViewCursor().setFiltered(true);
                }
                bindView(gvSummary);
            } else if (Sub == 2) {
                DataKind = Jobs;
                showJobs();
            } else if (PvBlogListKind::IsBlogList(Sub)) {
                DataKind = Posts;
                showPostList(0);
            } else if (Sub == 16) {
                DataKind = Pages;
                showPostList(1);
            } else if (Sub >= 17 && Sub <= 20) {
                DataKind = Comments;
                showComments(Sub);
            }
            break;
        case 5: {
            // The status focused in the status view wins over Sub, which counts only when that
            // module is missing. Status 0 is the list of statuses itself and status 2 leads to the
            // jobs.
            const int status = dmArticleStatusView ? dmArticleStatusView->GetFocusedStatusType() : Sub;
            if (status == 0) {
                DataKind = StatusRoot;
                setFilterRow(false, {}, {});
                bindView(gvStatusRoot);
            } else if (status == 2) {
                DataKind = Jobs;
                setFilterRow(false, {}, {});
                showJobs();
            } else {
                DataKind = Status;
                setFilterRow(true, entryFilter, QStringLiteral("Date Modified:"));
                m_view = gvEntryList;
                // Comes after setFilterRow, which has just put the stored range into the panel
                // that is read here.
                loadEntries([&] { dmArticle->LoadArticles(5, status, FilterPanel->GetFilterIndex(), QString(), fmaLocal::kNoDate); });
                bindView(gvEntryList);
                // Comes after bindView, because the hint compares the total with the rows now in
                // the grid.
                SetTotalHint(1, dmArticle ? dmArticle->CountArticlesByStatus(status) : 0, fmaLocal::kNoDate);
            }
            break;
        }
        case 6:
            // Categories come with publishing: a category node lists nothing yet.
            DataKind = Id == -1 || Id == -3 ? CategoryBranch : Category;
            setFilterRow(false, {}, {});
            showMessagePage(QStringLiteral("Categories are listed once sharing is available."));
            break;
        case 7:
            if (Sub == 0 || Sub == 14) {
                DataKind = TagRoot;
                setFilterRow(false, {}, {});
                if (m_tags)
                    m_tags->SetExcludedTypes(Sub == 0 ? 49153 : 21117);
                bindView(gvTagRoot);
            } else if ((Sub >= 2 && Sub <= 6) || Sub == 9) {
                // Maps a sub kind to its status: 2 to 6 give 3 to 7, and 9 gives 1. The condition
                // above keeps the zero entries from being used. UpdateNodeTotal holds the same
                // table, and both have to agree or the hint would count another status than the
                // list shows.
                static const int statusOfSub[] = {0, 0, 3, 4, 5, 6, 7, 0, 0, 1};
                const int status = statusOfSub[Sub];
                DataKind = Status;
                setFilterRow(true, entryFilter, QStringLiteral("Date:"));
                m_view = gvEntryList;
                loadEntries([&] { dmArticle->LoadArticles(5, status, FilterPanel->GetFilterIndex(), QString(), fmaLocal::kNoDate); });
                bindView(gvEntryList);
                SetTotalHint(1, dmArticle ? dmArticle->CountArticlesByStatus(status) : 0, fmaLocal::kNoDate);
            } else {
                DataKind = Tag;
                setFilterRow(true, entryFilter, QStringLiteral("Date:"));
                m_view = gvEntryList;
                loadEntries([&] { dmArticle->LoadArticles(7, Sub, FilterPanel->GetFilterIndex(), Name, fmaLocal::kNoDate); });
                bindView(gvEntryList);
                SetTotalHint(3, dmArticle ? dmArticle->CountArticlesByTag(Sub == 12 ? QString() : Name) : 0, fmaLocal::kNoDate);
            }
            break;
        case 9:
            setFilterRow(false, {}, {});
            // Sub -1 stands for the overview of months; otherwise Sub and Id together pick the
            // month to load.
            if (Sub == -1) {
                DataKind = Months;
                bindView(gvMonthRoot);
            } else {
                DataKind = Month;
                m_view = gvEntryList;
                loadEntries([&] { dmArticle->LoadArticlesOfMonth(Sub, Id); });
                bindView(gvEntryList);
            }
            break;
        default:
            break;
        }
    }
    BlogListActions->ShowNode(NodeKind == 3 || DataKind == Jobs, DataKind == Jobs);
    // The selection and the count come last, when the new list is bound. The count has to be
    // reported here because the signals connected in bindView announce only changes after the
    // binding.
    selectFirstRow();
    UpdateActions();
    if (OnRecordCountChanged)
        OnRecordCountChanged(GetRecordCount());
}

void TframMyArticle::selectFirstRow()
{
    if (!m_model)
        return;
    cxgArticleList->clearSelection();
    const QModelIndex first = m_model->index(0, 0);
    // An empty list is left without a current row.
    if (!first.isValid())
        return;
    cxgArticleList->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Sets the hint text and records its kind for the click. The total hints depend on the bound list
// and on DataKind, so both have to be up to date before the call.
void TframMyArticle::SetTotalHint(int Kind, int Total, double Date)
{
    // These two kinds leave the present hint untouched, where an unknown kind would clear it.
    if (Kind == 7 || Kind == 9)
        return;
    QString text;
    const auto allOf = [&](const char* what) {
        // Offers the full list only if it differs from the shown one: with a total of 40 and 12
        // rows the hint names 40, while 40 of 40 leaves the text empty and so hides the strip.
        if (Total > 0 && Total != GetRecordCount())
            text = QStringLiteral("Please click here to display all %1 %2.").arg(Total).arg(QString::fromLatin1(what));
    };
    switch (Kind) {
    case 1:
    case 2:
    case 3:
    case 8: allOf("entries"); break;
    case 4:
    case 5: allOf("posts"); break;
    case 6: allOf("comments"); break;
    case 10:
        if (Total > 0 && Date != fmaLocal::kNoDate)
            text = QStringLiteral("%1 entries found on %2, click here to edit these entries")
                       .arg(Total)
                       .arg(QLocale().toString(fmaLocal::dateOfDouble(Date), QLocale::ShortFormat));
        break;
    default: break;
    }
    FilterPanel->SetHintText(text);
    // hintClicked reads this back to decide what a click on the hint does.
    FilterPanel->setProperty("Tag", Kind);
    FilterPanel->SetWarningStyle(false);
    // Setting the text has just changed the panel's visibility, so this has to follow it. The
    // kinds named here keep the panel even when there is no hint.
    FilterPanel->setVisible(FilterPanel->HintVisible() || DataKind == PvMyArticleData::Status || DataKind == PvMyArticleData::Tag
                            || DataKind == PvMyArticleData::Posts || DataKind == PvMyArticleData::Comments);
}

// Counts again after a row was changed or removed, so the hint matches both the stored total and
// the rows left in the list. Node kinds other than 5 and 7 keep their hint.
void TframMyArticle::UpdateNodeTotal()
{
    if (!dmArticle)
        return;
    switch (NodeKind) {
    case 5:
        if (dmArticleStatusView)
            SetTotalHint(1, dmArticle->CountArticlesByStatus(dmArticleStatusView->GetFocusedStatusType()), fmaLocal::kNoDate);
        break;
    case 7:
        if ((SubKind >= 2 && SubKind <= 6) || SubKind == 9) {
            static const int statusOfSub[] = {0, 0, 3, 4, 5, 6, 7, 0, 0, 1};
            SetTotalHint(1, dmArticle->CountArticlesByStatus(statusOfSub[SubKind]), fmaLocal::kNoDate);
        } else if (SubKind == 15) {
            SetTotalHint(3, dmArticle->CountArticlesByTag(NodeName), fmaLocal::kNoDate);
        }
        break;
    default:
        break;
    }
}

// Comments and jobs are counted by their own pages, but only while that page is in front.
// Otherwise the grid's rows count, with 0 when nothing is bound.
int TframMyArticle::GetRecordCount() const
{
    if (DataKind == PvMyArticleData::Comments && m_comments && cxpcArticles->currentWidget() == m_commentPage)
        return m_comments->GetCommentCount();
    if (DataKind == PvMyArticleData::Jobs && TaskManager && cxpcArticles->currentWidget() == TaskManager)
        return TaskManager->RecordCount();
    return m_model ? m_model->rowCount() : 0;
}

QList<int> TframMyArticle::selectedRows() const
{
    QList<int> rows;
    if (!m_model || !cxgArticleList->selectionModel())
        return rows;
    for (const QModelIndex& index : cxgArticleList->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model gives no fixed order. Sorting makes index 0 the topmost selected row, on
    // which GetSelectedId and GetSelectedArticleId rely.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TframMyArticle::GetSelectedCount() const
{
    if (DataKind == PvMyArticleData::Comments && m_comments && cxpcArticles->currentWidget() == m_commentPage)
        return m_comments->GetSelectedCount();
    return int(selectedRows().size());
}

// Index counts the selected rows from the top, and one out of range gives 0. Which field holds the
// id depends on the view, so the result may be an article, a post, a status, a month or another
// row id, and callers have to know the view.
std::int64_t TframMyArticle::GetSelectedId(int Index) const
{
    const QList<int> rows = selectedRows();
    if (Index < 0 || Index >= rows.size())
        return 0;
    const pv::DataTable& table = m_model->table()->cursor().table();
    const pv::RowId id = m_model->rowId(rows.at(Index));
    switch (m_view) {
    case gvDayList:
    case gvEntryList: return table.value(id, table.fieldIndex(QStringLiteral("PQZJAR_ID"))).toInt();
    case gvStatusRoot: return table.value(id, table.fieldIndex(QStringLiteral("StatusType"))).toInt();
    case gvMonthRoot: return table.value(id, table.fieldIndex(QStringLiteral("Month"))).toInt();
    case gvPostList:
    case gvPageList: return table.value(id, table.fieldIndex(QStringLiteral("PQZJPP_ID"))).toInt();
    default: return table.value(id, table.fieldIndex(QStringLiteral("Id"))).toInt();
    }
}

// In the post and page lists GetSelectedId gives the id of the post, so the article's id is read
// from its own field here. Views that list no articles give 0.
std::int64_t TframMyArticle::GetSelectedArticleId(int Index) const
{
    if (m_view == gvPostList || m_view == gvPageList) {
        const QList<int> rows = selectedRows();
        if (Index < 0 || Index >= rows.size())
            return 0;
        const pv::DataTable& table = m_model->table()->cursor().table();
        return table.value(m_model->rowId(rows.at(Index)), table.fieldIndex(QStringLiteral("PQZJPP_PQZJAR_ID"))).toInt();
    }
    return m_view == gvDayList || m_view == gvEntryList ? GetSelectedId(Index) : 0;
}

// Reads one row of the bound list by field name. It needs a bound model and a view that carries
// the article fields; the two callers check the view first.
TPvJArticleTitleInfoRec TframMyArticle::titleInfoAt(int row) const
{
    if (m_view == gvPostList || m_view == gvPageList)
        return postTitleInfoAt(row);
    TPvJArticleTitleInfoRec info;
    const pv::DataTable& t = m_model->table()->cursor().table();
    const pv::RowId id = m_model->rowId(row);
    const auto value = [&](const char* field) { return t.value(id, t.fieldIndex(QString::fromLatin1(field))); };
    info.ArticleId = std::int32_t(value("PQZJAR_ID").toInt());
    info.Title = value("PQZJAR_ARTICLE_TITLE").toString();
    info.SourceType = std::uint8_t(value("ArticleFormat").toInt());
    info.Draft = value("DraftIconIndex").toInt() != 0;
    info.Locked = value("LockIconIndex").toInt() != 0;
    info.ArticleDateTime = value("ArticleDateTime").toFloat();
    const pv::DataValue modified = value("LastModified");
    // A null date becomes kNoDate, so receivers can tell a missing date from a real one.
    info.LastModified = modified.isNull() ? fmaLocal::kNoDate : modified.toFloat();
    const pv::DataValue shared = value("PQZJAR_LAST_PUB_DATETIME");
    info.LastShared = shared.isNull() ? fmaLocal::kNoDate : shared.toFloat();
    info.PublishState = int(value("ProcessedPublishStatus").toInt());
    return info;
}

TPvJArticleTitleInfoRec TframMyArticle::postTitleInfoAt(int row) const
{
    TPvJArticleTitleInfoRec info;
    const pv::DataTable& t = m_model->table()->cursor().table();
    const pv::RowId id = m_model->rowId(row);
    const auto value = [&](const char* field) { return t.value(id, t.fieldIndex(QString::fromLatin1(field))); };
    info.ArticleId = std::int32_t(value("PQZJAR_ID").toInt());
    info.Title = value("PQZJAR_ARTICLE_TITLE").toString();
    info.SourceType = std::uint8_t(value("ArticleFormat").toInt());
    info.PostId = std::int32_t(value("PQZJPP_ID").toInt());
    info.Draft = value("DraftIconIndex").toInt() != 0;
    info.Locked = value("LockIconIndex").toInt() != 0;
    info.ArticleDateTime = value("ArticleDateTime").toFloat();
    // For a post both times are taken from PostDateTime.
    info.LastModified = value("PostDateTime").toFloat();
    info.LastShared = value("PostDateTime").toFloat();
    return info;
}

void TframMyArticle::GetSelectedTitleInfo(TPvJArticleTitleInfoArray& Titles) const
{
    // Cleared before the check, so a view without articles returns an empty array and not the
    // caller's old content.
    Titles.clear();
    if (m_view != gvDayList && m_view != gvEntryList && m_view != gvPostList && m_view != gvPageList)
        return;
    for (int row : selectedRows())
        Titles << titleInfoAt(row);
}

void TframMyArticle::GetAllTitleInfo(TPvJArticleTitleInfoArray& Titles) const
{
    Titles.clear();
    if (m_view != gvDayList && m_view != gvEntryList && m_view != gvPostList && m_view != gvPageList)
        return;
    for (int row = 0; row < m_model->rowCount(); ++row)
        Titles << titleInfoAt(row);
}

bool TframMyArticle::HasSelectedArticles() const
{
    using namespace PvMyArticleData;
    const bool kind = DataKind == Day || DataKind == Month || DataKind == Status || DataKind == Tag || DataKind == Posts || DataKind == Pages;
    return kind && GetSelectedCount() > 0;
}

// Takes a saved article into the list and selects it. An article whose date lies outside the
// chosen range is not put into the list: only the total is counted again, and the result is false.
bool TframMyArticle::UpdateArticle(const TPvQjDBArticleRowRec& Info)
{
    if (!dmArticle)
        return false;
    // The filter row decides, not the panel: the panel also shows for a hint alone, and is hidden
    // with the page while another module is in front.
    if (m_filterRowOn && FilterPanel->GetFilterIndex() != 7 && !FilterPanel->IsDateInFilter(fmaLocal::dateOfDouble(Info.ArticleDate))) {
        UpdateNodeTotal();
        return false;
    }
    const bool result = dmArticle->UpdateArticleRow(Info);
    if (m_model && (m_view == gvDayList || m_view == gvEntryList)) {
        cxgArticleList->clearSelection();
        // Looks the article up by its id after the update, since its row may be new or may have
        // moved.
        for (int row = 0; row < m_model->rowCount(); ++row) {
            if (GetSelectedIdOfRow(row) == Info.ArticleId) {
                cxgArticleList->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
        }
    }
    UpdateNodeTotal();
    return result;
}

// Meant for the day and entry lists, whose table holds PQZJAR_ID.
std::int64_t TframMyArticle::GetSelectedIdOfRow(int row) const
{
    const pv::DataTable& t = m_model->table()->cursor().table();
    return t.value(m_model->rowId(row), t.fieldIndex(QStringLiteral("PQZJAR_ID"))).toInt();
}

// The hint is counted again even when no row was removed.
bool TframMyArticle::RemoveArticle(std::int64_t ArticleId)
{
    const bool removed = dmArticle && dmArticle->RemoveArticleRow(ArticleId);
    UpdateNodeTotal();
    return removed;
}

// Selects the entries of one day and offers them in the hint. The date is kept in HintDate, so a
// later click on the hint can repeat the selection.
int TframMyArticle::SelectEntriesOnDate(double Date)
{
    HintDate = Date;
    int count = 0;
    if (m_model && (m_view == gvEntryList || m_view == gvDayList)) {
        cxgArticleList->clearSelection();
        const pv::DataTable& t = m_model->table()->cursor().table();
        const int field = t.fieldIndex(QStringLiteral("ArticleDateTime"));
        QItemSelection selection;
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const pv::DataValue v = t.value(m_model->rowId(row), field);
            // Floor drops the time of day: 10.25 and 10.75 both belong to day 10.
            if (!v.isNull() && std::floor(v.toFloat()) == std::floor(Date)) {
                selection.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
                ++count;
            }
        }
        // The rows are collected first and selected in one step, so the actions are updated once
        // and not for each row.
        cxgArticleList->selectionModel()->select(selection, QItemSelectionModel::Select);
    }
    SetTotalHint(10, count, Date);
    return count;
}

// Stores the range before it shows the node again, because setFilterRow reads the stored option
// back; in the other order the row would return to the old range. Comments keep a range of their
// own.
void TframMyArticle::filterChanged(int index)
{
    if (TPvQjFileDataUtilsAppOptions* options = PvAmbrel ? PvAmbrel->AppOptions() : nullptr) {
        if (DataKind == PvMyArticleData::Comments)
            options->SetPostCommentDataFilter(std::uint8_t(index));
        else
            options->SetMyArticleDataFilter(std::uint8_t(index));
    }
    ShowNode(false, NodeKind, NodeId, SubKind, NodeDate, NodeName);
}

void TframMyArticle::hintClicked(bool& handled)
{
    const int tag = FilterPanel->property("Tag").toInt();
    // The date hint of a month node selects the entries of that day and opens them; here the date
    // range plays no part.
    if (NodeKind == 9 && tag == 10) {
        if (SelectEntriesOnDate(HintDate) > 0)
            BrowseArticles(2);
        handled = true;
    } else if (NodeKind == 7 || NodeKind == 9) {
        // Unhandled means that the panel itself switches to "All", which comes back through
        // OnFilterChange and reloads the node.
        handled = false;
    } else if (tag >= 1 && tag <= 5) {
        // "display all": the same node without a date range.
        FilterPanel->SetFilterIndex(7);
        handled = true;
    }
}

// A double click beside the rows starts a new article in the day and entry lists; the other lists
// ignore it.
void TframMyArticle::doubleClicked(const QPoint& point)
{
    const QModelIndex index = cxgArticleList->indexAt(point);
    switch (m_view) {
    case gvDayList:
    case gvEntryList:
        if (!index.isValid())
            NewArticle();
        else if (DataKind == PvMyArticleData::Category)
            EditArticles();
        else
            BrowseArticles(0);
        break;
    case gvTagRoot:
        if (index.isValid() && OnOpenTag && m_tags)
            OnOpenTag(GetSelectedId(0));
        break;
    case gvStatusRoot:
        if (index.isValid() && dmArticleStatusView)
            dmArticleStatusView->FocusStatusType(int(GetSelectedId(0)));
        break;
    case gvMonthRoot:
        if (index.isValid() && OnMonthOpen)
            OnMonthOpen(int(GetSelectedId(0)));
        break;
    case gvSummary:
        if (index.isValid() && OnBlogSummaryOpen) {
            const pv::DataTable& t = m_model->table()->cursor().table();
            const pv::RowId row = m_model->rowId(index.row());
            // The job row of the summary is reported as -2 and the other rows by their Id.
            const bool jobs = t.value(row, t.fieldIndex(QStringLiteral("BlogListType"))).toInt() == PvBlogListKind::TaskList;
            OnBlogSummaryOpen(jobs ? -2 : int(t.value(row, t.fieldIndex(QStringLiteral("Id"))).toInt()));
        }
        break;
    default:
        break;
    }
}

// A result of true consumes the key; with false the tree handles it in its own way.
bool TframMyArticle::keyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    const bool entries = m_view == gvDayList || m_view == gvEntryList;
    const bool hasRow = GetRecordCount() > 0 && GetSelectedCount() > 0;
    const bool posts = m_view == gvPostList || m_view == gvPageList;
    if (key == Qt::Key_C && modifiers == Qt::ControlModifier) {
        if (posts && hasRow)
            BlogListActions->CopyPermalinks();
        // Ctrl+C is consumed even when there is nothing to copy, which keeps the tree's own
        // copying of the current cell from running.
        return true;
    }
    if (posts && key == Qt::Key_Delete && modifiers == Qt::NoModifier && hasRow) {
        if (BlogListActions->acDeleteBlog->isEnabled())
            BlogListActions->acDeleteBlog->trigger();
        return true;
    }
    // From here on only plain keys in the day and entry lists count; with a modifier the tree gets
    // the key.
    if (!entries || modifiers != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Insert: NewArticle(); return true;
    case Qt::Key_Delete:
        if (!hasRow)
            return false;
        DeleteArticles();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!hasRow)
            return false;
        EditArticles();
        return true;
    default: return false;
    }
}

// Drags the ids of the selected articles, in list order. Other views hold rows that are not
// articles, so they start no drag.
void TframMyArticle::startDrag()
{
    if (m_view != gvDayList && m_view != gvEntryList)
        return;
    auto object = std::make_unique<TPvQjArticleTagDragRecordControlObject>(cxgArticleList);
    for (int i = 0; i < GetSelectedCount(); ++i)
        object->Keys << GetSelectedId(i);
    if (object->Keys.isEmpty())
        return;
    // The entry list names the node it belongs to; the day list sends an empty name.
    object->NodeName = m_view == gvEntryList ? NodeName : QString();
    auto* drag = new QDrag(cxgArticleList);
    // The record object passes to the mime data, and the drag takes over the mime data, so nothing
    // is deleted here.
    drag->setMimeData(new TPvQjDragRecordMimeData(std::move(object)));
    drag->exec(Qt::CopyAction | Qt::MoveAction);
}

// Leads the grid's keys and mouse events to the handlers above. Exceptions from them are caught
// and shown here, because they must not travel through Qt's event loop; the event then counts as
// handled.
bool TframMyArticle::eventFilter(QObject* watched, QEvent* event)
{
    try {
        if (watched == cxgArticleList && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (keyPressed(key->key(), key->modifiers()))
                return true;
        } else if (watched == cxgArticleList->viewport()) {
            switch (event->type()) {
            case QEvent::MouseButtonDblClick:
                doubleClicked(static_cast<QMouseEvent*>(event)->position().toPoint());
                return true;
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                m_pressPoint = mouse->position().toPoint();
                // A press only prepares a drag, and only with the left button on a row. The event
                // goes on to the tree, so the row is selected as usual.
                m_dragArmed = mouse->button() == Qt::LeftButton && cxgArticleList->indexAt(m_pressPoint).isValid();
                break;
            }
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // A drag begins once the pointer has moved the system's drag distance, so a click
                // with a slight movement remains a click.
                if (m_dragArmed && (mouse->buttons() & Qt::LeftButton)
                    && (mouse->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
                    // Disarmed before the drag starts, since exec runs its own event loop until
                    // the drop and a move arriving meanwhile must not start a second drag.
                    m_dragArmed = false;
                    startDrag();
                    return true;
                }
                break;
            }
            default:
                break;
            }
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return true;
    }
    return pv::Frame::eventFilter(watched, event);
}
