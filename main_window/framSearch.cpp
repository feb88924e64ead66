/*
 * Runs a keyword search over entries, notes and photos through a search thread, opens web searches
 * in browser pages, and shows the results as tabs. StartSearch reads and checks the controls,
 * RunSearch clears the old results and starts the thread, and its callback hands a summary to
 * ShowResults, which builds a cursor and a model for the view of a module. Tabs 0 to 3 are fixed
 * as info, entries, notes and photos, and web pages follow from 4, so much of the code uses a page
 * kind of 1 to 3 directly as a tab index. The m_searching flag keeps a second search from starting
 * meanwhile.
 */
#include "main_window/framSearch.h"

#include "article_library/framSpecialHint.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/framSearchBrowser.h"
#include "notes/PvQjMyNotes.h"
#include "notes/framNoteList.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/PvQjMyPhotos.h"
#include "platform/Exception.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "platform/data/DataTableModel.h"
#include "platform/widgets/CommandIcons.h"
#include "core/PvJSearchManager.h"
#include "core/frmPvQjOptions.h"
#include "editor_window/framWebSearchTextBox.h"

#include <QAction>
#include <QApplication>
#include <QCache>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kWebCaptionLength = 17;
// Used at creation and whenever SetPaneWidth is given zero or less.
constexpr int kDefaultPaneWidth = 220;
// A lower limit for the title column; a longer title may still make it wider.
constexpr int kTitleColumnWidth = 220;

// One factory shared by every search frame. As a function-local static it is built on first use,
// so it does not depend on the order in which other statics are set up. While it is empty,
// addWebPage builds a TframSearchBrowser itself.
TframSearch::WebPageFactory& webPageFactory()
{
    static TframSearch::WebPageFactory factory;
    return factory;
}

// The entry grid's columns: field, caption and how a date-time shows.
struct EntryColumn {
    const char* field;
    const char* caption;
    // Null leaves the value to the base model; otherwise data() formats the field as a date-time
    // with this pattern.
    const char* format;
};
// The row order here is the column order of the grid, and Fields(), data() and headerData() all
// index this table by column. Title has to stay first because fitEntryColumns widens column 0.
const EntryColumn kEntryColumns[] = {
    {"PQZJAR_ARTICLE_TITLE", "Title", nullptr},
    {"LastModified", "Last Modified", "yyyy-mm-dd hh:nn"},
    {"ArticleDateTime", "Date", "yyyy-mm-dd hh:nn"},
    {"PQZJAG_NAME", "Collection", nullptr},
    {"PQZJAR_DATE_CREATED", "Date Created", "yyyy-mm-dd"},
    {"PQZJAR_TIME_CREATED", "Time Created", "hh:nn"},
    {"PQZJAR_DATE_MODIFIED", "Date Modified", "yyyy-mm-dd"},
    {"PQZJAR_TIME_MODIFIED", "Time Modified", "hh:nn"},
    {"PQZJAR_LAST_PUB_DATETIME", "Last Shared", "yyyy-mm-dd hh:nn"},
};

// Shows the found entries with the captions and date formats of kEntryColumns. It must be built
// with Fields(), or column numbers and table rows no longer match.
class EntryResultModel : public pv::DataTableModel {
public:
    using pv::DataTableModel::DataTableModel;
    static QStringList Fields()
    {
        QStringList fields;
        for (const EntryColumn& c : kEntryColumns)
            fields << QString::fromLatin1(c.field);
        return fields;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The size check keeps the lookup inside kEntryColumns, whatever column the base model is
        // asked for.
        if (role == Qt::DisplayRole && index.isValid() && index.column() < int(std::size(kEntryColumns))) {
            if (const char* format = kEntryColumns[index.column()].format) {
                const pv::DataValue v = cursor().table().value(rowId(index.row()), fieldOfColumn(index.column()));
                // A value of -70000.0 stands for "no date", as it does in EntryRows, and shows as
                // a blank cell just like null.
                if (v.isNull() || v.toFloat() == -70000.0)
                    return QString();
                return pv::FormatDateTime(QString::fromLatin1(format), v.toFloat());
            }
        }
        // Other roles, and columns without a format such as Title, take the base model's answer.
        return pv::DataTableModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < int(std::size(kEntryColumns)))
            return QString::fromLatin1(kEntryColumns[section].caption);
        return pv::DataTableModel::headerData(section, orientation, role);
    }
};

// Title takes what the grid leaves; the other columns fit their contents.
void fitEntryColumns(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    // Stretching is off while the columns are measured, so the last one also starts from the width
    // of its contents. It goes back on at the end, and the last column then takes whatever width
    // is left over.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(40);
    grid->resizeColumnsToContents();
    // The title keeps room to be read; the grid scrolls sideways when the columns need more.
    grid->setColumnWidth(0, std::max(grid->columnWidth(0), kTitleColumnWidth));
    header->setStretchLastSection(true);
}

// The photo cards: the thumbnail in a square of the row height, the description under it.
constexpr int kPhotoRowHeight = 110;
constexpr int kPhotoCardWidth = 130;
// 110 + 30 = 140 pixels; the extra 30 hold the margins and one line of description, as worked out
// in PhotoCardDelegate::paint.
constexpr int kPhotoCardHeight = kPhotoRowHeight + 30;
// The cache counts four bytes a pixel. A 110 x 110 thumbnail costs 48,400, so about 346 of that
// size fit before older ones are dropped.
constexpr int kThumbnailCacheBytes = 16 * 1024 * 1024;

// Column 0 the photo id, 1 the description, 2 the shortcut mark; thumbnails decoded as cards come
// into view and kept in a bounded cache.
class PhotoResultModel : public pv::DataTableModel {
public:
    // Looks up the thumbnail and name fields once, since they are read by index without being
    // columns of the model. The model works on the caller's cursor, so that cursor has to outlive
    // it; RunSearch and ShowResults therefore reset the model first.
    explicit PhotoResultModel(pv::DataCursor& cursor)
        : pv::DataTableModel(cursor, {QStringLiteral("PQZJP_ID"), QStringLiteral("PQZJP_DESCRIPTION"), QStringLiteral("ShortCut")}),
          m_thumbnailField(cursor.fieldIndex(QStringLiteral("PQZJP_THUMBNAIL"))),
          m_nameField(cursor.fieldIndex(QStringLiteral("PQZJP_NAME"))),
          m_thumbnails(kThumbnailCacheBytes)
    {
    }
    // The tooltip shows the photo's name, which is not among the three columns, so it is read
    // straight from the table.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.isValid() && role == Qt::ToolTipRole)
            return cursor().table().value(rowId(index.row()), m_nameField).toString();
        return pv::DataTableModel::data(index, role);
    }
    // Returns the picture of a row, decoding it on first use. Missing or unreadable bytes give a
    // null pixmap, which is cached as well, so that a bad thumbnail is not decoded again at every
    // repaint.
    QPixmap Thumbnail(int row) const
    {
        // The cache is keyed by row id instead of view row, so an entry belongs to the record and
        // not to its position.
        const pv::RowId id = rowId(row);
        if (const QPixmap* kept = m_thumbnails.object(id))
            return *kept;
        auto* picture = new QPixmap;
        const QByteArray bytes = cursor().table().value(id, m_thumbnailField).toBytes();
        // The format comes from the bytes, whatever extension the row names.
        if (!bytes.isEmpty())
            picture->loadFromData(bytes);
        // The copy must be taken before the insert: QCache owns the picture from then on and
        // deletes it at once if its cost exceeds the limit. Copying is cheap because QPixmap
        // shares its data.
        const QPixmap shown = *picture;
        // The cost is the decoded size, so 100 x 80 pixels count as 32,000. A null pixmap has size
        // 0 and is counted as 1.
        m_thumbnails.insert(id, picture, std::max<qsizetype>(1, qsizetype(picture->width()) * picture->height() * 4));
        return shown;
    }

private:
    int m_thumbnailField;
    int m_nameField;
    // Mutable because Thumbnail() is const, being called while painting, and still has to fill the
    // cache.
    mutable QCache<pv::RowId, QPixmap> m_thumbnails;
};

// Paints one photo card: thumbnail or empty frame, shortcut mark, description, then selection and
// focus. It fits only a view whose model is a PhotoResultModel.
class PhotoCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The same size for every card, which the view relies on through setUniformItemSizes(true).
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kPhotoCardWidth, kPhotoCardHeight}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // An unchecked cast: putting a proxy model between the view and PhotoResultModel would
        // break it.
        const auto* model = static_cast<const PhotoResultModel*>(index.model());
        const QRect card = option.rect.adjusted(2, 2, -2, -2);
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        if (selected)
            painter->fillRect(card, option.palette.color(QPalette::Highlight));
        // Centres the square in the card. For a 130 x 140 item the card is 126 x 136 after the
        // margins, so the box starts (126 - 110) / 2 = 8 pixels from its left edge and 2 from its
        // top.
        const QRect box(card.left() + (card.width() - kPhotoRowHeight) / 2, card.top() + 2, kPhotoRowHeight, kPhotoRowHeight);
        const QPixmap picture = model->Thumbnail(index.row());
        if (!picture.isNull()) {
            // Shrinks a large picture to the box but does not enlarge a small one: 400 x 200
            // becomes 110 x 55, while 50 x 40 is first scaled to 110 x 88 and then bounded back to
            // 50 x 40.
            const QSize size = picture.size().scaled(box.size(), Qt::KeepAspectRatio).boundedTo(picture.size());
            painter->drawPixmap(QRect(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                                      size.width(), size.height()),
                                picture);
        } else {
            painter->setPen(option.palette.color(QPalette::Mid));
            // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's size, so
            // right and bottom are pulled in to keep the frame inside the box.
            painter->drawRect(box.adjusted(0, 0, -1, -1));
        }
        // Column 2 is the ShortCut field; any value other than zero puts the link mark on the
        // picture.
        if (index.siblingAtColumn(2).data().toInt() != 0) {
            const QPixmap mark = QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon).pixmap(16, 16);
            // Lower left corner of the box. QRect::bottom() is the last row inside the rectangle,
            // hence the + 1 to make the mark end exactly on it.
            painter->drawPixmap(box.left(), box.bottom() - mark.height() + 1, mark);
        }
        // The rest of the card under the box. In a card 136 high the box ends at row 111, so the
        // text starts at row 115 and has 135 - 111 - 4 = 20 pixels.
        const QRect text(card.left() + 2, box.bottom() + 4, card.width() - 4, card.bottom() - box.bottom() - 4);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(index.siblingAtColumn(1).data().toString(), Qt::ElideRight, text.width()));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->drawRect(card.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};

// Shortens a keyword for the tab: 21 characters or more become the first 17 plus three dots, 20 in
// all, while a keyword of 20 characters stays whole.
QString webCaption(const QString& keyword)
{
    return keyword.size() >= 21 ? keyword.left(kWebCaptionLength) + QStringLiteral("...") : keyword;
}

} // namespace

// Takes effect for every frame at its next web search; pages already open stay as they are. An
// empty factory brings back the built-in browser page.
void TframSearch::SetWebPageFactory(WebPageFactory Factory)
{
    webPageFactory() = std::move(Factory);
}

// Builds the conditions pane and the result tabs, then wires the signals. The thread object exists
// from the start, but nothing is searched before RunSearch.
TframSearch::TframSearch(QWidget* Owner, TPvJDataSearchThread::DBTaskFactory Factory)
    : pv::Frame(Owner), m_thread(std::make_unique<TPvJDataSearchThread>(std::move(Factory)))
{
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    root->addWidget(splitter);

    auto* conditions = new QWidget(splitter);
    conditions->setObjectName(QStringLiteral("nbgSearchConditions"));
    auto* c = new QVBoxLayout(conditions);
    c->addWidget(new QLabel(tr("Search Conditions"), conditions));
    c->addWidget(new QLabel(tr("Search from:"), conditions));
    cbEntry = new QCheckBox(tr("Entry"), conditions);
    cbNote = new QCheckBox(tr("Note"), conditions);
    cbPhoto = new QCheckBox(tr("Photo"), conditions);
    cbWeb = new QCheckBox(tr("Web"), conditions);
    cbEntry->setChecked(true);
    // Notes are searched when the criteria or the box ask; the box shows since notes have their module.
    cbNote->setObjectName(QStringLiteral("cbNote"));
    cbPhoto->setObjectName(QStringLiteral("cbPhoto"));
    cbSearchEngine = new QComboBox(conditions);
    cbSearchEngine->setObjectName(QStringLiteral("cbSearchEngine"));
    cbSearchEngine->addItems({tr("Google"), tr("Wikipedia")});
    // Set before the change signal is connected further down, so showing the stored default does
    // not store it again.
    cbSearchEngine->setCurrentIndex(TPvJSearchManager().GetDefaultSearchEngine() == 1 ? 1 : 0);
    // Matches the unticked Web box; from here on the toggled signal of cbWeb keeps the two in
    // step.
    cbSearchEngine->setEnabled(false);
    edKeyword = new QLineEdit(conditions);
    edKeyword->setObjectName(QStringLiteral("edKeyword"));
    cbNewWindow = new QCheckBox(tr("Show result in new window"), conditions);
    acStartSearch = new QAction(tr("Go"), this);
    acStartSearch->setObjectName(QStringLiteral("acStartSearch"));
    acStartSearch->setToolTip(tr("Start Search"));
    pv::SetCommandIcon(acStartSearch, QStringLiteral("system-search"));
    acShowHideInfoBar = new QAction(tr("Hide Information Pane"), this);
    acShowHideInfoBar->setObjectName(QStringLiteral("acShowHideInfoBar"));
    acShowHideInfoBar->setToolTip(acShowHideInfoBar->text());
    acOptions = new QAction(tr("Options"), this);
    acOptions->setObjectName(QStringLiteral("acOptions"));
    acOptions->setToolTip(tr("Options"));
    auto* go = new QToolButton(conditions);
    // The button follows its action, so disabling acStartSearch during a search greys out the
    // button too.
    go->setDefaultAction(acStartSearch);
    go->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QWidget* w : std::initializer_list<QWidget*>{cbEntry, cbNote, cbPhoto, cbWeb, cbSearchEngine})
        c->addWidget(w);
    c->addWidget(new QLabel(tr("Keyword:"), conditions));
    c->addWidget(edKeyword);
    c->addWidget(cbNewWindow);
    c->addWidget(go);
    c->addStretch();

    auto* results = new QWidget(splitter);
    auto* r = new QVBoxLayout(results);
    r->setContentsMargins(0, 0, 0, 0);
    m_hint = new TframSpecialHint(results);
    m_hint->hide();
    r->addWidget(m_hint);
    pcResults = new QTabWidget(results);
    r->addWidget(pcResults, 1);
    m_tipsPage = new QLabel(tr("No search result."), pcResults);
    static_cast<QLabel*>(m_tipsPage)->setAlignment(Qt::AlignCenter);
    pcResults->addTab(m_tipsPage, tr("Info"));
    // The loop adds the module tabs in this order after the info tab, which gives Entry, Note and
    // Photo the tab indexes 1, 2 and 3 that the rest of the class counts on.
    const QString names[3] = {tr("Entry"), tr("Note"), tr("Photo")};
    for (int i = 0; i < 3; ++i) {
        // Each stack holds three pages, added in a fixed order: 0 the result view, 1 the "No
        // search result." label, 2 the "Searching..." label. RunSearch, ShowResults,
        // updateEmptyPanel and EmptyPanelShown use these numbers, so the order of the addWidget
        // calls matters.
        m_moduleStacks[i] = new QStackedWidget(pcResults);
        m_modulePages[i] = m_moduleStacks[i];
        QWidget* grid = nullptr;
        if (i == 0) {
            m_entryGrid = new QTableView(m_moduleStacks[i]);
            m_entryGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
            m_entryGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
            m_entryGrid->verticalHeader()->hide();
            m_entryGrid->setObjectName(QStringLiteral("grdEntryResult"));
            m_entryGrid->setWordWrap(false);
            m_entryGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            m_entryGrid->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(m_entryGrid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { OpenSelectedRecords(); });
            connect(m_entryGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
                // No menu over empty space. The position is in viewport coordinates, so the
                // viewport and not the grid has to map it to the screen.
                if (m_entryGrid->indexAt(pos).isValid() && OnRecordPopup)
                    OnRecordPopup(m_entryGrid->viewport()->mapToGlobal(pos));
            });
            grid = m_entryGrid;
        } else if (i == 1) {
            m_noteGrid = new QTableView(m_moduleStacks[i]);
            m_noteGrid->setObjectName(QStringLiteral("grdNoteResult"));
            TframNoteList::SetUpRowList(m_noteGrid);
            m_noteGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
            m_noteGrid->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(m_noteGrid, &QTableView::doubleClicked, this, [this](const QModelIndex&) { OpenSelectedRecords(); });
            connect(m_noteGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
                if (m_noteGrid->indexAt(pos).isValid() && OnRecordPopup)
                    OnRecordPopup(m_noteGrid->viewport()->mapToGlobal(pos));
            });
            grid = m_noteGrid;
        } else {
            m_photoCards = new QListView(m_moduleStacks[i]);
            m_photoCards->setObjectName(QStringLiteral("cvPhotoResult"));
            m_photoCards->setViewMode(QListView::IconMode);
            m_photoCards->setMovement(QListView::Static);
            m_photoCards->setResizeMode(QListView::Adjust);
            m_photoCards->setUniformItemSizes(true);
            m_photoCards->setWrapping(true);
            m_photoCards->setSelectionMode(QAbstractItemView::ExtendedSelection);
            m_photoCards->setEditTriggers(QAbstractItemView::NoEditTriggers);
            m_photoCards->setItemDelegate(new PhotoCardDelegate(m_photoCards));
            m_photoCards->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(m_photoCards, &QListView::doubleClicked, this, [this](const QModelIndex&) { OpenSelectedRecords(); });
            connect(m_photoCards, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
                if (m_photoCards->indexAt(pos).isValid() && OnRecordPopup)
                    OnRecordPopup(m_photoCards->viewport()->mapToGlobal(pos));
            });
            grid = m_photoCards;
        }
        m_moduleStacks[i]->addWidget(grid);
        m_emptyLabels[i] = new QLabel(tr("No search result."), m_moduleStacks[i]);
        m_emptyLabels[i]->setAlignment(Qt::AlignCenter);
        m_moduleStacks[i]->addWidget(m_emptyLabels[i]);
        auto* busy = new QLabel(tr("Searching..."), m_moduleStacks[i]);
        busy->setAlignment(Qt::AlignCenter);
        m_moduleStacks[i]->addWidget(busy);
        pcResults->addTab(m_modulePages[i], names[i]);
    }
    // At creation the result area shows only "No search result.".
    pcResults->tabBar()->hide();
    // The module tabs stay hidden until RunSearch shows the ones being searched.
    for (int i = 1; i <= 3; ++i)
        pcResults->setTabVisible(i, false);
    pcResults->setTabsClosable(false);
    splitter->addWidget(conditions);
    splitter->addWidget(results);
    m_splitter = splitter;
    m_conditions = conditions;
    splitter->setChildrenCollapsible(false);
    // Index 1 is the results pane, which takes the extra width when the window grows.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kDefaultPaneWidth, 600});
    connect(acShowHideInfoBar, &QAction::triggered, this, [this] { SetInfoPaneShown(!InfoPaneShown()); });
    connect(acOptions, &QAction::triggered, this, [this] {
        // The dialog is a child of this frame and may be destroyed with it while it is open. The
        // QPointer then turns null and the delete below does nothing.
        QPointer<TfrmPvQjOptions> options = new TfrmPvQjOptions(this);
        options->ShowOptionsPage(0, 0);
        delete options.data();
    });
    // The frame's own choice of engine becomes the default without telling the other windows.
    connect(cbSearchEngine, &QComboBox::currentIndexChanged, this,
            [](int index) { TPvJSearchManager().SetDefaultSearchEngine(static_cast<std::int16_t>(index)); });

    connect(cbWeb, &QCheckBox::toggled, cbSearchEngine, &QWidget::setEnabled);
    connect(acStartSearch, &QAction::triggered, this, [this] { StartSearch(); });
    connect(edKeyword, &QLineEdit::returnPressed, this, [this] { StartSearch(); });
    connect(pcResults, &QTabWidget::currentChanged, this, [this](int) { pageChanged(); });
    connect(pcResults, &QTabWidget::tabCloseRequested, this, [this](int index) {
        // Indexes 0 to 3 are the info and module tabs, which must stay because other code
        // addresses them by index.
        if (index < 4)
            return;
        QWidget* page = pcResults->widget(index);
        // removeTab only takes the page out of the tabs without destroying it, hence the delete
        // after it.
        pcResults->removeTab(index);
        delete page;
        // A count of 4 means the last web page has gone. The first module tab still visible comes
        // to the front, or the info tab if no module was searched.
        if (pcResults->count() == 4) {
            for (int i = 1; i <= 3; ++i)
                if (pcResults->isTabVisible(i)) {
                    pcResults->setCurrentIndex(i);
                    return;
                }
            pcResults->setCurrentIndex(0);
        }
    });
}

// The thread is stopped before any member goes, because its callback works on this frame's
// members.
TframSearch::~TframSearch()
{
    CancelSearch();
}

// The flag is cleared after the join returns, so RunSearch cannot get past its check while the old
// search is still being stopped.
void TframSearch::CancelSearch()
{
    m_thread->CancelAndJoin();
    m_searching = false;
}

// Turns the controls into criteria, with Modules as a set of bits: Entry and Web ticked give
// kSearchEntries | kSearchWeb. Engine is filled in just for a web search, otherwise it keeps the
// record's default.
TPvJSearchInfoRec TframSearch::ReadCriteria() const
{
    TPvJSearchInfoRec c;
    if (cbEntry->isChecked())
        c.Modules |= kSearchEntries;
    if (cbNote->isChecked())
        c.Modules |= kSearchNotes;
    if (cbPhoto->isChecked())
        c.Modules |= kSearchPhotos;
    if (cbWeb->isChecked()) {
        c.Modules |= kSearchWeb;
        c.Engine = static_cast<std::int16_t>(cbSearchEngine->currentIndex());
    }
    // Trimming makes a keyword of blanks count as empty, which StartSearch rejects.
    c.Keyword = edKeyword->text().trimmed();
    return c;
}

// The reverse of ReadCriteria; it fills the controls without starting a search. An engine other
// than 1 selects the first one. When the engine changes here, the combo box signal stores it as
// the default, just as a choice by hand does.
void TframSearch::SetCriteria(const TPvJSearchInfoRec& Criteria)
{
    cbEntry->setChecked(Criteria.Modules & kSearchEntries);
    cbNote->setChecked(Criteria.Modules & kSearchNotes);
    cbPhoto->setChecked(Criteria.Modules & kSearchPhotos);
    cbWeb->setChecked(Criteria.Modules & kSearchWeb);
    if (Criteria.Modules & kSearchWeb)
        cbSearchEngine->setCurrentIndex(Criteria.Engine == 1 ? 1 : 0);
    edKeyword->setText(Criteria.Keyword);
}

// The way in from the Go action and the Return key. It checks the input, reports what is missing
// and moves the focus there, then either searches here or passes the criteria on for a new window.
void TframSearch::StartSearch()
{
    const bool newWindow = cbNewWindow->isChecked();
    // A running search blocks another one in this frame, but not one that goes to a new window.
    if (!newWindow && m_searching)
        return;
    const TPvJSearchInfoRec criteria = ReadCriteria();
    if (criteria.Modules == 0) {
        ShowInfoMessage(tr("Please specify if you want to search in Entry, Photo or Web."), this);
        cbEntry->setFocus();
        return;
    }
    if (criteria.Keyword.isEmpty()) {
        ShowInfoMessage(tr("Please enter a keyword for your search."), this);
        edKeyword->setFocus();
        return;
    }
    if (newWindow) {
        if (OnOpenInNewWindow)
            OnOpenInNewWindow(criteria);
        return;
    }
    RunSearch(criteria);
}

// Starts a search without checking the criteria or updating the controls; a caller that wants them
// shown calls SetCriteria first. A call during a running search is ignored.
void TframSearch::RunSearch(const TPvJSearchInfoRec& Criteria)
{
    if (m_searching)
        return;
    m_criteria = Criteria;
    m_hint->hide();
    pcResults->tabBar()->show();
    // The tab changes below would otherwise report page after page through currentChanged. With
    // the signals blocked, the single pageChanged() at the end reports the final state.
    const QSignalBlocker block(pcResults);
    // A web-only search skips this block: it leaves m_searching alone and keeps the module results
    // of the search before.
    if (Criteria.Modules & (kSearchEntries | kSearchNotes | kSearchPhotos)) {
        m_searching = true;
        acStartSearch->setEnabled(false);
        // Order matters: the view lets go of the model, then the model is destroyed, and last the
        // cursor the model reads from.
        m_entryGrid->setModel(nullptr);
        m_entryModel.reset();
        m_entryCursor.reset();
        m_noteGrid->setModel(nullptr);
        m_noteModel.reset();
        m_noteCursor.reset();
        m_photoCards->setModel(nullptr);
        m_photoModel.reset();
        m_photoCursor.reset();
        const QString names[3] = {tr("Entry"), tr("Note"), tr("Photo")};
        const std::uint8_t bits[3] = {kSearchEntries, kSearchNotes, kSearchPhotos};
        // Finds the leftmost tab to bring to the front. With Note and Photo searched it becomes 2.
        // It cannot stay -1, because the enclosing condition guarantees at least one of the three
        // bits.
        int first = -1;
        for (int i = 0; i < 3; ++i) {
            const bool shown = Criteria.Modules & bits[i];
            // Puts back the plain caption, removing the count of the previous search.
            pcResults->setTabText(i + 1, names[i]);
            pcResults->setTabVisible(i + 1, shown);
            m_moduleStacks[i]->setCurrentIndex(2);
            if (shown && first < 0)
                first = i + 1;
        }
        pcResults->setCurrentIndex(first);
        if (OnSearchStarted)
            OnSearchStarted(Criteria.Keyword);
        // The flag is cleared first and the results are in place before OnSearchDone runs, so its
        // handler can read the new rows.
        m_thread->Start(Criteria, this, [this](const TPvJSearchSummaryRec& summary) {
            m_searching = false;
            ShowResults(summary);
            if (OnSearchDone)
                OnSearchDone(summary);
        });
    }
    // Every web search adds a tab of its own. It comes to the front only when nothing but the web
    // is searched; otherwise the first module tab stays active.
    if (Criteria.Modules & kSearchWeb)
        addWebPage(Criteria.Keyword, Criteria.Engine, Criteria.Modules == kSearchWeb);
    pageChanged();
}

// Adds a page for a web search, from the factory if one is set, else a TframSearchBrowser. If no
// page results, an error is shown and the tabs stay unchanged.
void TframSearch::addWebPage(const QString& Keyword, std::int16_t Engine, bool Activate)
{
    QWidget* page = nullptr;
    if (webPageFactory()) {
        page = webPageFactory()(pcResults, Keyword, Engine);
    } else {
        try {
            auto* browser = new TframSearchBrowser(pcResults);
            // The page is not in the tabs yet, so the count equals the index it is about to get: 4
            // for the first web page.
            browser->InitializeBrowser(pcResults->count());
            browser->OnContextMenu = [this](int x, int y) {
                if (OnWebContextMenu)
                    OnWebContextMenu(QPoint(x, y));
            };
            browser->framWebSearchTextBox->OnEngineMenu = [this](int x, int y) {
                if (OnEngineMenu)
                    OnEngineMenu(QPoint(x, y));
            };
            browser->Search(Keyword, Engine);
            browser->OnClose = [this, browser](int) {
                // The index is looked up at closing time, since closing other tabs may have
                // shifted it.
                const int index = pcResults->indexOf(browser);
                if (index >= 0)
                    emit pcResults->tabCloseRequested(index);
            };
            page = browser;
        } catch (const pv::Exception&) {
            page = nullptr;
        }
    }
    if (!page) {
        ShowErrorMessage(tr("The web search cannot be shown."), this);
        return;
    }
    const int index = pcResults->addTab(page, webCaption(Keyword));
    if (Activate)
        pcResults->setCurrentIndex(index);
}

// Replaces the contents of all three views with those of the summary, then updates captions, empty
// labels and the hint. A module without a table in the summary is left with no model.
void TframSearch::ShowResults(const TPvJSearchSummaryRec& Summary)
{
    // Kept because countOf, and with it the captions and the reported counts, reads from
    // m_summary.
    m_summary = Summary;
    m_entryGrid->setModel(nullptr);
    m_entryModel.reset();
    m_entryCursor.reset();
    if (Summary.Entries) {
        m_entryCursor = std::make_unique<pv::DataCursor>(Summary.Entries);
        m_entryModel = std::make_unique<EntryResultModel>(
            *m_entryCursor, EntryResultModel::Fields());
        m_entryGrid->setModel(m_entryModel.get());
        fitEntryColumns(m_entryGrid);
        if (m_entryModel->rowCount() > 0)
            m_entryGrid->selectRow(0);
    }
    m_noteGrid->setModel(nullptr);
    m_noteModel.reset();
    m_noteCursor.reset();
    if (Summary.Notes) {
        m_noteCursor = std::make_unique<pv::DataCursor>(Summary.Notes);
        // The model comes back as a raw pointer and m_noteModel takes ownership of it.
        m_noteModel.reset(TframNoteList::NewNoteRowModel(*m_noteCursor, tr("Last Modified"), nullptr));
        m_noteGrid->setModel(m_noteModel.get());
        TframNoteList::SetUpRowList(m_noteGrid);
        if (m_noteModel->rowCount() > 0)
            m_noteGrid->selectRow(0);
    }
    m_photoCards->setModel(nullptr);
    m_photoModel.reset();
    m_photoCursor.reset();
    if (Summary.Photos) {
        m_photoCursor = std::make_unique<pv::DataCursor>(Summary.Photos);
        m_photoModel = std::make_unique<PhotoResultModel>(*m_photoCursor);
        m_photoCards->setModel(m_photoModel.get());
        if (m_photoModel->rowCount() > 0)
            m_photoCards->selectionModel()->setCurrentIndex(m_photoModel->index(0, 0), QItemSelectionModel::ClearAndSelect);
    }
    const QString names[3] = {tr("Entry (%1)"), tr("Note (%1)"), tr("Photo (%1)")};
    for (int i = 0; i < 3; ++i) {
        // A hidden tab means the module was not part of this search.
        if (!pcResults->isTabVisible(i + 1))
            continue;
        // The number comes from the summary's Results and not from the rows in the model. With 12
        // entries the caption reads "Entry (12)" and the grid shows; with 0 the empty label does.
        const int count = countOf(i + 1);
        pcResults->setTabText(i + 1, names[i].arg(count));
        m_moduleStacks[i]->setCurrentIndex(count > 0 ? 0 : 1);
    }
    updateEmptyPanel();
    // A failure changes the hint but not the views, so whatever tables came with the summary
    // remain on show.
    if (Summary.Failed) {
        m_hint->SetHintStyle(2);
        m_hint->SetHintText(tr("The search failed: %1").arg(Summary.ErrorMessage));
    } else {
        m_hint->SetHintStyle(1);
        m_hint->SetHintText(Summary.Total == 0 ? tr("No record found in Jotara database.")
                                               : tr("%1 records found in Jotara database.").arg(Summary.Total));
    }
    m_hint->show();
    acStartSearch->setEnabled(true);
    // The current tab may be the same as before, but its count is new and has to be reported.
    pageChanged();
}

// Chooses between view and empty label by the count. A stack on page 2 is still searching and is
// left alone.
void TframSearch::updateEmptyPanel()
{
    for (int i = 0; i < 3; ++i)
        if (m_moduleStacks[i]->currentIndex() != 2)
            m_moduleStacks[i]->setCurrentIndex(countOf(i + 1) >= 1 ? 0 : 1);
}

// Maps a page to its kind. Whatever is neither the info page nor a module page counts as web,
// which covers pages from the factory as well.
int TframSearch::kindOf(QWidget* page) const
{
    if (page == m_tipsPage)
        return kSearchPageTips;
    for (int i = 0; i < 3; ++i)
        if (page == m_modulePages[i])
            return i + 1;
    return kSearchPageWeb;
}

// The summary numbers modules from 0 and the page kinds from 1, so kind 3, photos, looks for
// Module 2. A module without a result record counts as 0.
int TframSearch::countOf(int kind) const
{
    for (const TPvJSearchModuleResultRec& r : m_summary.Results)
        if (r.Module == kind - 1)
            return r.Count;
    return 0;
}

void TframSearch::pageChanged()
{
    // Closing is a setting of the whole tab bar and not of one tab, so it is switched with the
    // active page; the close handler ignores tabs 0 to 3.
    pcResults->setTabsClosable(false);
    const int kind = ActivePageKind();
    // Only web pages carry a close button.
    if (kind == kSearchPageWeb)
        pcResults->setTabsClosable(true);
    if (OnActivePageChanged)
        OnActivePageChanged(kind, ActivePageCount());
}

int TframSearch::ActivePageKind() const
{
    return kindOf(pcResults->currentWidget());
}

// Info and web pages have no count and give 0.
int TframSearch::ActivePageCount() const
{
    const int kind = ActivePageKind();
    return kind >= 1 && kind <= 3 ? countOf(kind) : 0;
}

QString TframSearch::HintText() const
{
    return m_hint->GetHintText();
}

bool TframSearch::HintShown() const
{
    // Asks whether the hint itself was hidden, so the answer also holds while the whole frame is
    // not on screen.
    return !m_hint->isHidden();
}

// Takes the kind as a tab index, which holds for the module kinds 1 to 3.
QString TframSearch::PageCaption(int Kind) const
{
    return pcResults->tabText(Kind);
}

bool TframSearch::PageVisible(int Kind) const
{
    return pcResults->isTabVisible(Kind);
}

// The info page counts as empty and a web page does not. A module counts as empty on its label
// page 1, so the answer is false while it is still searching.
bool TframSearch::EmptyPanelShown() const
{
    const int kind = ActivePageKind();
    if (kind < 1 || kind > 3)
        return kind == kSearchPageTips;
    return m_moduleStacks[kind - 1]->currentIndex() == 1;
}

// Ids of the selected entries in the order the selection model gives them; empty when no results
// are loaded.
QList<std::int64_t> TframSearch::SelectedEntryIds() const
{
    QList<std::int64_t> ids;
    if (!m_entryModel || !m_entryGrid->selectionModel())
        return ids;
    // The id is not a grid column, so it is read from the table through the row id.
    const int field = m_entryCursor->fieldIndex(QStringLiteral("PQZJAR_ID"));
    for (const QModelIndex& row : m_entryGrid->selectionModel()->selectedRows())
        ids << m_entryCursor->table().value(m_entryModel->rowId(row.row()), field).toInt();
    return ids;
}

// As for entries, but sorted into row order, whatever order the rows were picked in.
QList<std::int64_t> TframSearch::SelectedNoteIds() const
{
    QList<std::int64_t> ids;
    if (!m_noteModel || !m_noteGrid->selectionModel())
        return ids;
    QList<int> rows;
    for (const QModelIndex& row : m_noteGrid->selectionModel()->selectedRows())
        rows << row.row();
    std::sort(rows.begin(), rows.end());
    const int field = m_noteCursor->fieldIndex(QStringLiteral("PQZJN_ID"));
    for (const int row : rows)
        ids << m_noteCursor->table().value(m_noteModel->rowId(row), field).toInt();
    return ids;
}

QList<std::int64_t> TframSearch::SelectedPhotoIds() const
{
    QList<std::int64_t> ids;
    if (!m_photoModel || !m_photoCards->selectionModel())
        return ids;
    QList<int> rows;
    for (const QModelIndex& index : m_photoCards->selectionModel()->selectedIndexes())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    // std::unique removes only neighbouring duplicates and so relies on the sort above; a row must
    // give its id once.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int field = m_photoCursor->fieldIndex(QStringLiteral("PQZJP_ID"));
    for (const int row : rows)
        ids << m_photoCursor->table().value(m_photoModel->rowId(row), field).toInt();
    return ids;
}

// Opens what is selected on the active page. An empty selection is ignored silently, while a
// missing module brings an error message. Info and web pages do nothing.
void TframSearch::OpenSelectedRecords()
{
    if (ActivePageKind() == kSearchPagePhotos) {
        const QList<std::int64_t> ids = SelectedPhotoIds();
        if (ids.isEmpty())
            return;
        // Checked before either way of opening, even when PvQjMyPhotos then does the work.
        if (!PhotoHooks().OpenPhotoEditor) {
            ShowErrorMessage(tr("The photo cannot be opened."), this);
            return;
        }
        pv::HourglassCursor hourglass;
        // Through the photos module when it runs, as My Album opens them.
        for (const std::int64_t id : ids) {
            if (PvQjMyPhotos)
                PvQjMyPhotos->OpenPhoto(id);
            else
                PhotoHooks().OpenPhotoEditor(id);
        }
        return;
    }
    if (ActivePageKind() == kSearchPageNotes) {
        const QList<std::int64_t> ids = SelectedNoteIds();
        if (ids.isEmpty())
            return;
        if (!PvQjMyNotes) {
            ShowErrorMessage(tr("The note cannot be opened."), this);
            return;
        }
        pv::HourglassCursor hourglass;
        for (const std::int64_t id : ids)
            PvQjMyNotes->OpenNote(static_cast<std::int32_t>(id), 0, 0);
        return;
    }
    if (ActivePageKind() != kSearchPageEntries)
        return;
    const QList<std::int64_t> ids = SelectedEntryIds();
    if (ids.isEmpty())
        return;
    if (!dmArticleManagerUtils) {
        ShowErrorMessage(tr("The entry cannot be opened."), this);
        return;
    }
    pv::HourglassCursor hourglass;
    for (const std::int64_t id : ids)
        dmArticleManagerUtils->OpenArticle(static_cast<std::int32_t>(id));
}

// Tests the pane's own hidden state, so it is right even before the window has been shown.
bool TframSearch::InfoPaneShown() const
{
    return !m_conditions->isHidden();
}

void TframSearch::SetInfoPaneShown(bool Shown)
{
    // The width is saved before hiding so that the pane comes back as wide as it was. A width of 0
    // is not taken over.
    if (!Shown && InfoPaneShown() && m_conditions->width() > 0)
        m_paneWidth = m_conditions->width();
    m_conditions->setVisible(Shown);
    // The results pane gets the remainder, at least 1: with a splitter of 200 and a pane of 220
    // the difference is -20 and 1 is used.
    if (Shown)
        m_splitter->setSizes({m_paneWidth, std::max(1, m_splitter->width() - m_paneWidth)});
    const QString text = Shown ? tr("Hide Information Pane") : tr("Show Information Pane");
    acShowHideInfoBar->setText(text);
    acShowHideInfoBar->setToolTip(text);
    // Called on every call, even if the pane already was in the wanted state.
    if (OnInfoPaneChanged)
        OnInfoPaneChanged(Shown);
}

// The actual width while the pane is shown, otherwise the width it will have when it is shown
// again.
int TframSearch::PaneWidth() const
{
    return InfoPaneShown() && m_conditions->width() > 0 ? m_conditions->width() : m_paneWidth;
}

// Zero or less gives the default of 220. For a hidden pane the width is just kept, and
// SetInfoPaneShown applies it later.
void TframSearch::SetPaneWidth(int Width)
{
    m_paneWidth = Width > 0 ? Width : kDefaultPaneWidth;
    if (InfoPaneShown())
        m_splitter->setSizes({m_paneWidth, std::max(1, m_splitter->width() - m_paneWidth)});
}

// Throws unless a web page is active, so callers check ActivePageKind first. The result is null
// when the page is not a TframSearchBrowser, which a factory may cause.
TframSearchBrowser* TframSearch::ActiveWebPage() const
{
    if (ActivePageKind() != kSearchPageWeb)
        throw pv::Exception(QStringLiteral("Not a web browser tab!"));
    return qobject_cast<TframSearchBrowser*>(pcResults->currentWidget());
}

// Copies the found entries into title records in row order, either the selected ones or all.
// SelectedOnly with nothing selected gives an empty array.
TPvJArticleTitleInfoArray TframSearch::EntryRows(bool SelectedOnly) const
{
    TPvJArticleTitleInfoArray rows;
    if (!m_entryModel)
        return rows;
    QList<int> indexes;
    if (SelectedOnly && m_entryGrid->selectionModel()) {
        for (const QModelIndex& row : m_entryGrid->selectionModel()->selectedRows())
            indexes << row.row();
        std::sort(indexes.begin(), indexes.end());
    } else {
        // Also reached for SelectedOnly when the grid has no selection model; all rows are then
        // returned.
        for (int i = 0; i < m_entryModel->rowCount(); ++i)
            indexes << i;
    }
    const pv::DataTable& table = m_entryCursor->table();
    // Looks fields up by name, so it also reaches those that are not grid columns, such as
    // ArticleFormat.
    const auto value = [&](pv::RowId id, const char* field) { return table.value(id, table.fieldIndex(QString::fromLatin1(field))); };
    const auto date = [&](pv::RowId id, const char* field) {
        const pv::DataValue v = value(id, field);
        // Null becomes the same "no date" value that EntryResultModel::data shows as blank.
        return v.isNull() ? -70000.0 : v.toFloat();
    };
    for (const int i : indexes) {
        const pv::RowId id = m_entryModel->rowId(i);
        TPvJArticleTitleInfoRec e;
        e.ArticleId = static_cast<std::int32_t>(value(id, "PQZJAR_ID").toInt());
        e.Title = value(id, "PQZJAR_ARTICLE_TITLE").toString();
        e.SourceType = static_cast<std::uint8_t>(value(id, "ArticleFormat").toInt());
        // Only an icon index of exactly 1 marks a draft, and the same goes for the lock below.
        e.Draft = value(id, "DraftIconIndex").toInt() == 1;
        e.Locked = value(id, "LockIconIndex").toInt() == 1;
        e.ArticleDateTime = date(id, "ArticleDateTime");
        e.LastModified = date(id, "LastModified");
        e.LastShared = date(id, "PQZJAR_LAST_PUB_DATETIME");
        e.PublishState = static_cast<std::int32_t>(value(id, "ProcessedPublishStatus").toInt());
        rows.append(e);
    }
    return rows;
}
