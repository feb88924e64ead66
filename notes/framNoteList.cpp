/*
 * Shows the notes module's lists in one frame: a stack of pages, of which page 0 is itself a stack
 * holding the note grid, the status, tag and microblog lists, and posts as cards or as a table.
 * ShowView picks the view on page 0 and records it in m_viewKind; together with CurrentPage and
 * m_simpleMode that value decides what selection, counting and focus refer to. Rows come from
 * cursors of the shared data modules, which must exist before the frame is built and whose
 * controllers are handed back in the destructor. Keys and mouse clicks arrive through eventFilter,
 * and what the frame does not do itself, such as opening or deleting a note, is passed on through
 * On... callbacks that may be unset.
 */
#include "notes/framNoteList.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "core/dmImages.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "microblog_ui/PvJMicroblogStatusManagementThread.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "microblog_ui/frmMicroblogConnections.h"
#include "microblog_ui/frmMicroblogStatusPanel.h"
#include "notes/card_view/framNoteCardView.h"
#include "task_hub/framTaskManager.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmNotes.h"
#include "notes/framNoteStatus.h"
#include "notes/framNoteTag.h"
#include "platform/Exception.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTableModel.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// The shared 16x16 picture of an index; none without the image module.
QVariant image16(int index)
{
    // A negative index means "no picture" and gives an empty value, which the view draws as
    // nothing.
    if (!dmImages || index < 0)
        return QVariant();
    QPixmap picture;
    dmImages->GetBitmap16(index, &picture);
    return picture.isNull() ? QVariant() : QVariant(picture);
}

// The image of an important note (the "Important" entry's picture).
constexpr int kImportantImage = 127;
// Long notes are listed by their first characters, on one line.
constexpr int kShownContentLength = 300;

// A list over a cursor with its own captions; an optional first column shows only a picture.
class NoteListModel : public pv::DataTableModel {
public:
    using ImageOf = std::function<QVariant(const pv::DataTable&, pv::RowId)>;

    // An empty image function means no pictures at all. With one, pictures go to column 0, and
    // imageColumn decides whether that column also shows its text.
    NoteListModel(pv::DataCursor& cursor, const QStringList& fields, QStringList captions, ImageOf image, bool imageColumn,
                  QObject* parent)
        : pv::DataTableModel(cursor, fields, parent), m_captions(std::move(captions)), m_image(std::move(image)), m_imageColumn(imageColumn)
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        const bool decorated = index.column() == 0 && m_image;
        // The function gets the table and the row's id, not the view position, so it can read any
        // field of the row and not just those listed.
        if (decorated && role == Qt::DecorationRole)
            return m_image(cursor().table(), rowId(index.row()));
        // Without this the raw value, such as the priority number, would be drawn beside the
        // picture.
        if (decorated && m_imageColumn && (role == Qt::DisplayRole || role == Qt::EditRole))
            return QVariant();
        QVariant v = pv::DataTableModel::data(index, role);
        // Only the displayed text is shortened; other roles still deliver the whole value.
        if (role == Qt::DisplayRole && v.typeId() == QMetaType::QString) {
            QString text = v.toString();
            if (text.size() > kShownContentLength || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
                // Cut first, so that the replacements below run over 300 characters at most,
                // however long the note is.
                text = text.left(kShownContentLength);
                // The pair has to go before the single characters, or each Windows line end would
                // become two spaces: "a\r\nb" is to read "a b".
                text.replace(QLatin1String("\r\n"), QLatin1String(" "));
                text.replace(QLatin1Char('\n'), QLatin1Char(' '));
                text.replace(QLatin1Char('\r'), QLatin1Char(' '));
                v = text;
            }
        }
        return v;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_captions.size())
            return m_captions.at(section);
        // Sections beyond the captions, row headers and other roles keep the base model's answer.
        return pv::DataTableModel::headerData(section, orientation, role);
    }

private:
    QStringList m_captions;
    ImageOf m_image;
    // When true, column 0 is a picture without text.
    bool m_imageColumn;
};

// The note grid: rows dragged from it carry their ids and the tag they are listed under.
class NoteGridView : public QTableView {
public:
    NoteGridView(QWidget* parent, std::function<std::unique_ptr<TPvQjDragRecordControlObject>()> dragObject)
        : QTableView(parent), m_dragObject(std::move(dragObject))
    {
    }

protected:
    void startDrag(Qt::DropActions) override
    {
        // The object is built when the drag starts, so it holds the selection of that moment.
        std::unique_ptr<TPvQjDragRecordControlObject> object = m_dragObject();
        // With no selected note there is nothing to carry, and no drag is started.
        if (!object || object->Keys.isEmpty())
            return;
        auto* drag = new QDrag(this);
        // Ownership moves along: the mime data takes the record object, and the drag takes the
        // mime data.
        drag->setMimeData(new TPvQjDragRecordMimeData(std::move(object)));
        // The result is ignored on purpose of the list: the table's standard startDrag would
        // remove the selected rows from the model after a move, while here the rows stay until the
        // data changes.
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    }

private:
    std::function<std::unique_ptr<TPvQjDragRecordControlObject>()> m_dragObject;
};

// Priority fixed and narrow, the content taking the room, the time readable.
void fitNoteColumns(QTableView* list)
{
    // The sections exist only once a three-column model is set, so this has to follow setModel.
    list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    list->setColumnWidth(0, 37);
    list->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Interactive);
    list->setColumnWidth(2, 150);
}

// A one-column list of names with the picture of each row's type; the list shows it.
NoteListModel* newTypeListModel(pv::DataCursor& cursor, const QString& nameField, const QString& caption, const QString& typeField,
                                int (*imageOf)(int), QTableView* list)
{
    // The type field is looked up by name for each row and need not be among the shown columns.
    // The list owns the model, and imageOf is a plain function pointer, so a lambda passed for it
    // can't capture anything.
    auto* model = new NoteListModel(
        cursor, {nameField}, {caption},
        [typeField, imageOf](const pv::DataTable& t, pv::RowId id) {
            const pv::DataValue type = t.value(id, t.fieldIndex(typeField));
            return type.isNull() ? QVariant() : image16(imageOf(int(type.toInt())));
        },
        false, list);
    list->setModel(model);
    list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return model;
}

void setUpList(QTableView* list)
{
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setWordWrap(false);
    list->setShowGrid(false);
    list->verticalHeader()->hide();
    // Fixed row heights: long lists paint without measuring every row.
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Taken from the font the list has at this moment; a later font change does not alter the row
    // height.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 8);
    list->horizontalHeader()->setHighlightSections(false);
    // Keeps the table from handling context menu events, as the note grid's menu is raised by
    // noteGridMouse.
    list->setContextMenuPolicy(Qt::NoContextMenu);
}

} // namespace

// Builds the three columns priority, content and modification time. SetUpRowList recognises such a
// list by its column count, so a change here has to be followed there.
pv::DataTableModel* TframNoteList::NewNoteRowModel(pv::DataCursor& cursor, const QString& dateCaption, QObject* parent)
{
    auto* model = new NoteListModel(
        cursor, {QStringLiteral("PQZJN_PRIORITY"), QStringLiteral("PQZJN_CONTENT"), QStringLiteral("PQZJN_DATE_TIME_MODIFIED")},
        {QString(), tr("Content"), dateCaption},
        [](const pv::DataTable& t, pv::RowId id) {
            // Priority 1 is the important one; any other value leaves the picture column blank.
            return t.value(id, t.fieldIndex(QStringLiteral("PQZJN_PRIORITY"))).toInt() == 1 ? image16(kImportantImage) : QVariant();
        },
        true, parent);
    return model;
}

void TframNoteList::SetUpRowList(QTableView* list)
{
    setUpList(list);
    // Needs the model to be set beforehand, otherwise only the general settings are applied.
    if (list->model() && list->model()->columnCount() == 3)
        fitNoteColumns(list);
}

TframNoteList::TframNoteList(QWidget* owner, bool withMicroblog) : pv::Frame(owner), m_withMicroblog(withMicroblog)
{
    setObjectName(QStringLiteral("framNoteList"));
    // Checked before any widget is made, because the code below uses all three modules without
    // asking again.
    if (!dmNotes || !dmNoteStatus || !dmNoteTag)
        throw pv::Exception(QStringLiteral("The notes data is not available."));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // Pages without tabs: the frame switches them itself.
    cxpcNotes = new QStackedWidget(this);
    cxpcNotes->setObjectName(QStringLiteral("cxpcNotes"));
    // cxtsSingle is added first and so becomes page 0, the number ShowView and CurrentPage count
    // on.
    root->addWidget(cxpcNotes);
    cxtsSingle = new QWidget(cxpcNotes);
    cxtsSingle->setObjectName(QStringLiteral("cxtsSingle"));
    auto* single = new QVBoxLayout(cxtsSingle);
    single->setContentsMargins(0, 0, 0, 0);
    single->setSpacing(0);
    cxpcNotes->addWidget(cxtsSingle);
    cxgNotes = new QStackedWidget(cxtsSingle);
    cxgNotes->setObjectName(QStringLiteral("cxgNotes"));

    // The note grid.
    auto* grid = new NoteGridView(cxgNotes, [this]() -> std::unique_ptr<TPvQjDragRecordControlObject> { return NewDragObject(); });
    cxgdbtvNotes = grid;
    cxgdbtvNotes->setObjectName(QStringLiteral("cxgdbtvNotes"));
    setUpList(cxgdbtvNotes);
    cxgdbtvNotes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxgdbtvNotes->setDragEnabled(true);
    cxgdbtvNotes->setDragDropMode(QAbstractItemView::DragOnly);
    // Both the model and its cursor outlive single loads: LoadNotes changes the rows behind
    // dsNotes and the grid keeps its model.
    m_noteModel = NewNoteRowModel(dmNotes->dsNotes(), tr("Date Modified"), this);
    cxgdbtvNotes->setModel(m_noteModel);
    fitNoteColumns(cxgdbtvNotes);
    // Two filters are needed: key presses arrive at the table itself, mouse events at its
    // viewport.
    cxgdbtvNotes->installEventFilter(this);
    cxgdbtvNotes->viewport()->installEventFilter(this);
    cxgNotes->addWidget(cxgdbtvNotes);

    // The status list, without the root.
    m_statusController = dmNoteStatus->CreateDataController();
    m_statusController->SetHiddenStatusTypes(1);
    cxgdbtvNotesRootStatus = newList("cxgdbtvNotesRootStatus");
    m_statusModel = newTypeListModel(m_statusController->DataSource(), QStringLiteral("StatusName"), tr("State"),
                                     QStringLiteral("StatusType"), &TframNoteStatus::ImageIndexOf, cxgdbtvNotesRootStatus);
    connect(cxgdbtvNotesRootStatus, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // The controller answers for its cursor's current row, so the cursor is moved to the
        // clicked row before the type is asked for. The tag and microblog lists do the same.
        m_statusController->DataSource().gotoRow(m_statusModel->rowId(index.row()));
        if (OnStatusNodeOpen)
            OnStatusNodeOpen(m_statusController->GetStatusType());
    });
    cxgNotes->addWidget(cxgdbtvNotesRootStatus);

    // The tag list with its name filter.
    m_tagController = dmNoteTag->CreateDataController(true);
    pnlTagList = new QWidget(cxgNotes);
    auto* tagColumn = new QVBoxLayout(pnlTagList);
    tagColumn->setContentsMargins(0, 0, 0, 0);
    tagColumn->setSpacing(2);
    edTagFilter = new QLineEdit(pnlTagList);
    edTagFilter->setObjectName(QStringLiteral("edTagFilter"));
    edTagFilter->setPlaceholderText(tr("Filter tags by name"));
    edTagFilter->setClearButtonEnabled(true);
    edTagFilter->setMaxLength(kNoteTagNameWidth);
    tagColumn->addWidget(edTagFilter);
    cxgdbtvNotesRootTag = newList("cxgdbtvNotesRootTag");
    // newList creates its table under cxgNotes; this one has to sit in the panel below the filter
    // field instead.
    cxgdbtvNotesRootTag->setParent(pnlTagList);
    m_tagModel = newTypeListModel(m_tagController->DataSource(), QStringLiteral("TagName"), tr("Tag"), QStringLiteral("TagType"),
                                  &TframNoteTag::ImageIndexOf, cxgdbtvNotesRootTag);
    tagColumn->addWidget(cxgdbtvNotesRootTag, 1);
    connect(edTagFilter, &QLineEdit::textChanged, this, [this](const QString& text) { SetTagNameFilter(text); });
    connect(cxgdbtvNotesRootTag, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        m_tagController->DataSource().gotoRow(m_tagModel->rowId(index.row()));
        if (OnTagNodeOpen)
            OnTagNodeOpen(m_tagController->GetTagName(), m_tagController->GetTagType());
    });
    cxgNotes->addWidget(pnlTagList);

    // Has to run before the layout bar is added and before ShowView, since both use widgets
    // created there.
    buildMessageViews();
    single->addWidget(lmdpnfLayoutChange);
    single->addWidget(cxgNotes, 1);
    if (m_withMicroblog)
        buildMicroblogPages();
    // Last, because it touches the layout bar, the card view and the lists together.
    ShowView(TPvQjNoteListViewKind::NoteGrid);
}

TframNoteList::~TframNoteList()
{
    // The purge thread ends first (a running purge is waited for, its end not reported here).
    if (m_statusThread) {
        // The callbacks are cut before the thread object is released, since the wait may see it
        // finish and would then call into a frame being destroyed.
        m_statusThread->OnStart = nullptr;
        m_statusThread->OnFinish = nullptr;
        m_statusThread.reset();
    }
    // The callback sits in the shared module and would otherwise outlive the frame. A frame
    // without microblog pages leaves it alone.
    if (dmNotes && m_withMicroblog)
        dmNotes->OnNewCountsChanged = nullptr;
    // Views go before the data they show.
    delete m_latest;
    delete m_archive;
    delete m_taskManager;
    delete m_connections;
    m_latest = m_archive = nullptr;
    m_taskManager = nullptr;
    m_connections = nullptr;
    m_following.reset();
    m_followers.reset();
    // The models go before the controllers whose cursors they watch.
    for (QTableView* list : {cxgdbtvNotes, cxgdbtvNotesRootStatus, cxgdbtvNotesRootTag, cxgdbtvSimpleMicroblogNote, cxgdbtvNotesRootMicroBlogList})
        list->setModel(nullptr);
    // Deleted by hand although they have Qt parents: the parents would do it only after this
    // destructor, when the controllers are gone. Deleting a child early also takes it off its
    // parent's list.
    delete m_noteModel;
    delete m_statusModel;
    delete m_tagModel;
    delete m_simpleModel;
    delete m_listModel;
    // The card view reads a cursor of dmNotes directly and outlives this body as a child widget,
    // so it is disconnected here.
    cxgdbcvNotes->SetDataSource(nullptr);
    if (dmMicroBlogList && m_listController)
        dmMicroBlogList->ReleaseListController(m_listController);
    // The modules are global and may have been destroyed before the frame, so each is checked
    // before its controller is given back.
    if (dmNoteStatus)
        dmNoteStatus->RemoveController(m_statusController);
    if (dmNoteTag)
        dmNoteTag->RemoveController(m_tagController);
}

// The name lists share single selection and a hidden header. The event filter lets eventFilter
// stop their standard copy key.
QTableView* TframNoteList::newList(const char* name)
{
    auto* list = new QTableView(cxgNotes);
    list->setObjectName(QString::fromLatin1(name));
    setUpList(list);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->horizontalHeader()->hide();
    list->installEventFilter(this);
    return list;
}

// Gives the table of the current kind. For MessageCards that is the simple table even while the
// cards are shown, so callers test m_simpleMode first; for TagList it is the table and not the
// panel around it.
QTableView* TframNoteList::ShownList() const
{
    switch (m_viewKind) {
    case TPvQjNoteListViewKind::StatusList:
        return cxgdbtvNotesRootStatus;
    case TPvQjNoteListViewKind::TagList:
        return cxgdbtvNotesRootTag;
    case TPvQjNoteListViewKind::MessageCards:
        return cxgdbtvSimpleMicroblogNote;
    case TPvQjNoteListViewKind::MicroBlogLists:
        return cxgdbtvNotesRootMicroBlogList;
    default:
        return cxgdbtvNotes;
    }
}

void TframNoteList::ShowView(TPvQjNoteListViewKind kind)
{
    // Goes back to page 0 before the kind changes. If the page does change, OnLayoutChanged is
    // raised here with the old kind and once more at the end with the new one.
    showPage(0);
    m_viewKind = kind;
    // Message cards have two forms, the card view and the simple table, and m_simpleMode chooses
    // between them. The layout bar belongs to the first form alone.
    const bool cards = kind == TPvQjNoteListViewKind::MessageCards && !m_simpleMode;
    if (kind == TPvQjNoteListViewKind::TagList)
        cxgNotes->setCurrentWidget(pnlTagList);
    else if (cards)
        cxgNotes->setCurrentWidget(cxgdbcvNotes);
    else
        cxgNotes->setCurrentWidget(ShownList());
    if (cards) {
        lblLayout->setText(tr("Message Layout:"));
        // Applies the remembered layout again; while the choice is disabled SetLayoutChoice turns
        // it into 2.
        SetLayoutChoice(m_layoutIndex);
    }
    // The layout bar belongs to the message cards, and only while the layout may be chosen.
    lmdpnfLayoutChange->setVisible(cards && m_layoutChoiceEnabled);
    lnLayoutTop->setVisible(cards && m_layoutChoiceEnabled);
    if (OnLayoutChanged)
        OnLayoutChanged();
}

void TframNoteList::ShowStatusNotes(int statusType)
{
    // The root has no notes of its own and shows the list of states; any other type loads its
    // notes first and then shows the grid.
    if (statusType != PvNoteStatusType::Root) {
        dmNotes->LoadNotes(statusType);
        ShowView(TPvQjNoteListViewKind::NoteGrid);
    } else {
        ShowView(TPvQjNoteListViewKind::StatusList);
    }
    FocusFirstItem();
}

void TframNoteList::ShowTagNotes(const QString& tagName, int tagType)
{
    // Kept for NewDragObject, which sends it along with dragged notes. It is set before the
    // switch, so it also holds for the types passed on to ShowStatusNotes.
    m_tagName = tagName;
    switch (tagType) {
    case PvNoteTagType::Root:
        // Root and MyTags share one list and differ in the types hidden from it.
        m_tagController->SetHiddenTagTypes(32769);
        ShowView(TPvQjNoteListViewKind::TagList);
        break;
    case PvNoteTagType::MyTags:
        m_tagController->SetHiddenTagTypes(21667);
        ShowView(TPvQjNoteListViewKind::TagList);
        break;
    case PvNoteTagType::Important:
        // Some tag nodes are really states. ShowStatusNotes sets the view and the focus itself,
        // hence the return instead of a break.
        ShowStatusNotes(PvNoteStatusType::Important);
        return;
    case PvNoteTagType::NotPublished:
        ShowStatusNotes(PvNoteStatusType::NotPublished);
        return;
    case PvNoteTagType::Published:
        ShowStatusNotes(PvNoteStatusType::Published);
        return;
    case PvNoteTagType::AllNotes:
        ShowStatusNotes(PvNoteStatusType::AllNotes);
        return;
    case PvNoteTagType::Untagged:
    case PvNoteTagType::UserTag:
        dmNotes->LoadNotesByTag(tagName, tagType);
        ShowView(TPvQjNoteListViewKind::NoteGrid);
        break;
    default:
        // A type not handled above leaves the view and the focus as they are.
        return;
    }
    FocusFirstItem();
}

void TframNoteList::FocusFirstItem()
{
    const int page = CurrentPage();
    // Pages 1 and 2 are status panels that scroll themselves; pages 3 and 4 are left alone.
    if (page == 1 || page == 2) {
        panelOf(page == 2)->GoToTop();
        return;
    }
    if (page != 0)
        return;
    if (m_viewKind == TPvQjNoteListViewKind::MessageCards && !m_simpleMode) {
        // Cards get no first selection; the view is just scrolled to the top.
        cxgdbcvNotes->ClearSelection();
        cxgdbcvNotes->GoToTop();
        return;
    }
    QTableView* list = ShownList();
    // Cleared before the row count is tested, so an empty list ends without a selection.
    list->clearSelection();
    if (list->model()->rowCount() == 0)
        return;
    // Column 0 of the note grid holds only the picture, so the current cell goes to the content
    // column there.
    const QModelIndex first = list->model()->index(0, list == cxgdbtvNotes ? 1 : 0);
    list->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->scrollToTop();
}

// On page 0 the answer depends on whether the shown list has rows, not on whether one is selected.
// The panels of pages 1 and 2 report their real selection, and other pages count as not empty.
bool TframNoteList::IsSelectionEmpty() const
{
    switch (CurrentPage()) {
    case 0:
        return GetRowCount() == 0;
    case 1:
    case 2:
        return !panelOf(CurrentPage() == 2)->HasSelection();
    default:
        return false;
    }
}

// Counts for the view kind on page 0 whatever page is in front; IsSelectionEmpty checks the page
// before calling it.
int TframNoteList::GetRowCount() const
{
    if (m_viewKind == TPvQjNoteListViewKind::MessageCards && !m_simpleMode)
        return cxgdbcvNotes->CardCount();
    return ShownList()->model()->rowCount();
}

QList<int> TframNoteList::selectedPositions() const
{
    QList<int> rows;
    if (!cxgdbtvNotes->selectionModel())
        return rows;
    // Qt returns the rows in no promised order, so they are sorted: picking rows 5, 2 and 3 gives
    // 2, 3, 5. Copying, opening and dragging then follow the order on screen.
    for (const QModelIndex& index : cxgdbtvNotes->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Position is a row of the grid. The model translates it into the table's row id, since the two
// need not agree; it must be a row that exists.
std::int32_t TframNoteList::noteIdAt(int position) const
{
    const pv::DataTable& table = dmNotes->dsNotes().table();
    return std::int32_t(table.value(m_noteModel->rowId(position), table.fieldIndex(QStringLiteral("PQZJN_ID"))).toInt());
}

// The source depends on the page: the panels of pages 1 and 2 or the note grid. With fromStore the
// panel's notes are fetched by id, without it they are built from the selected messages.
TPvQjNoteInfoArray TframNoteList::GetSelectedNotes(bool fromStore)
{
    TPvQjNoteInfoArray notes;
    const int page = CurrentPage();
    if (page == 1 || page == 2) {
        TfrmMicroblogStatusPanel* panel = panelOf(page == 2);
        if (fromStore) {
            TPvQjIntArray ids;
            panel->GetSelectedNoteIds(ids);
            for (const std::int32_t id : ids) {
                TPvQjNoteInfoRec note;
                dmNotes->GetNoteInfo(id, true, note);
                // Id 0 marks a record for which no note was found; it is dropped.
                if (note.Id != 0)
                    notes.append(note);
            }
        } else {
            TPvJSelectedStatusInfoArray statuses;
            panel->GetSelectedStatuses(statuses);
            for (const TPvJSelectedStatusInfoRec& status : statuses) {
                TPvQjNoteInfoRec note;
                dmNotes->GetNoteOfMessage(page == 2, status.PostId, note, false, status.ListKind);
                // Here the posts decide and not the id: a record without posts is left out.
                if (!note.Posts.isEmpty())
                    notes.append(note);
            }
        }
        return notes;
    }
    // Lists of states, tags, microblogs and posts on page 0 give no notes.
    if (page != 0 || m_viewKind != TPvQjNoteListViewKind::NoteGrid)
        return notes;
    for (const int position : selectedPositions()) {
        TPvQjNoteInfoRec note;
        dmNotes->GetNoteInfo(noteIdAt(position), fromStore, note);
        if (note.Id != 0)
            notes.append(note);
    }
    return notes;
}

QStringList TframNoteList::GetSelectedNoteTexts()
{
    QStringList texts;
    for (const TPvQjNoteInfoRec& note : GetSelectedNotes(false))
        texts << note.Content;
    return texts;
}

TPvLkTagInfoRec TframNoteList::GetSelectedTag() const
{
    // The tag list's controller is meaningful only while that list is shown, so a call in another
    // view is an error of the caller.
    if (m_viewKind != TPvQjNoteListViewKind::TagList)
        throw pv::Exception(QStringLiteral("Active View not a Tag View."));
    const QModelIndex current = cxgdbtvNotesRootTag->currentIndex();
    if (current.isValid())
        m_tagController->DataSource().gotoRow(m_tagModel->rowId(current.row()));
    // The type is held in a byte. Without the lower bound a type of -1 would turn into 255.
    return {m_tagController->GetTagName(), static_cast<std::uint8_t>(std::max(0, m_tagController->GetTagType()))};
}

TPvQjNoteInfoRec TframNoteList::GetFocusedNote()
{
    TPvQjNoteInfoRec note;
    // Stays 0 when the grid is not the current view or has no current row, so the caller tests the
    // id for "no note".
    note.Id = 0;
    const QModelIndex current = cxgdbtvNotes->currentIndex();
    if (m_viewKind == TPvQjNoteListViewKind::NoteGrid && current.isValid())
        dmNotes->GetNoteInfo(noteIdAt(current.row()), true, note);
    return note;
}

// Asks the data module whether the note is in the loaded list; the frame's own selection and
// scroll position are not touched.
bool TframNoteList::LocateNote(std::int32_t noteId) const
{
    return dmNotes->IsNoteListed(noteId);
}

void TframNoteList::OpenSelectedNotes()
{
    if (!OnOpenNote)
        return;
    // The selection is collected once before the first call, so a handler that changes the list
    // does not disturb the loop.
    for (const TPvQjNoteInfoRec& note : GetSelectedNotes(true))
        OnOpenNote(note);
}

void TframNoteList::OpenNoteById(std::int32_t noteId)
{
    if (!OnOpenNote || noteId <= 0)
        return;
    TPvQjNoteInfoRec note;
    // Set beforehand so that the test below recognises a note that was not found.
    note.Id = 0;
    dmNotes->GetNoteInfo(noteId, true, note);
    if (note.Id != 0)
        OnOpenNote(note);
}

void TframNoteList::CopySelectedNotes()
{
    pv::HourglassCursor hourglass;
    QString text;
    // A blank line separates the notes: "a" and "b" become "a\r\n\r\nb". Empty notes at the start
    // add no separator, as the text is still empty then.
    for (const QString& part : GetSelectedNoteTexts())
        text = text.isEmpty() ? part : text + QStringLiteral("\r\n\r\n") + part;
    QApplication::clipboard()->setText(text);
}

void TframNoteList::RequestNewNote()
{
    if (OnNewNoteRequest)
        OnNewNoteRequest();
}

// Nothing is deleted here. The owner gets the view that had the key and the key itself, and
// decides.
void TframNoteList::RequestDelete(QObject* sender, int key)
{
    if (OnDeleteRequest)
        OnDeleteRequest(sender, key);
}

void TframNoteList::UpdateNoteListRow(const TPvQjNoteInfoRec& note)
{
    // Same call as in UpdateNoteRow; both names end in one way of saving the row.
    dmNotes->SaveNoteRow(note);
}

void TframNoteList::UpdateNoteRow(const TPvQjNoteInfoRec& note)
{
    dmNotes->SaveNoteRow(note);
}

void TframNoteList::DeleteNoteRow(const TPvQjNoteInfoRec& note)
{
    dmNotes->DeleteNoteRow(note);
}

void TframNoteList::StoreNoteTags(std::int32_t noteId, const QString& tagName, TPvQjNoteInfoRec& note, bool dropFlag)
{
    // The module takes the flag as a number, 1 for dropping.
    dmNotes->ChangeNoteTag(noteId, tagName, note, dropFlag ? 1 : 0);
}

std::unique_ptr<TPvQjNoteTagDragRecordControlObject> TframNoteList::NewDragObject() const
{
    auto object = std::make_unique<TPvQjNoteTagDragRecordControlObject>(cxgdbtvNotes);
    object->TagName = m_tagName;
    // Keys follow the order on screen. Without a selection they stay empty, and startDrag then
    // gives up.
    for (const int position : selectedPositions())
        object->Keys.append(noteIdAt(position));
    return object;
}

void TframNoteList::SetTagNameFilter(const QString& text)
{
    // Typing in the field arrives here with equal texts, so the caret is not disturbed. A call
    // from elsewhere changes the field, and the blocker keeps its textChanged from calling this
    // method a second time.
    if (edTagFilter->text() != text) {
        const QSignalBlocker block(edTagFilter);
        edTagFilter->setText(text);
    }
    // Surrounding spaces do not count: " work " filters by "work", while the field keeps what was
    // typed.
    m_tagController->SetNameFilter(text.trimmed());
}

bool TframNoteList::noteGridKey(QKeyEvent* key)
{
    // Returning true ends the key here. Other keys, such as the arrows or a plain C for the search
    // by typing, go on to the table.
    if (rowListKey(key->key(), key->modifiers(), cxgdbtvNotes))
        return true;
    // With any other modifiers the grid does nothing of its own (Ctrl+Shift+C copies nothing).
    return key->key() == Qt::Key_C && (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier;
}

bool TframNoteList::noteGridMouse(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The event comes from the viewport, so the point is in its coordinates, as indexAt expects.
    const QPoint point = mouse->position().toPoint();
    const bool onRow = cxgdbtvNotes->indexAt(point).isValid();
    // A double click on a row opens the whole selection, one on the free area below asks for a new
    // note.
    if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        if (onRow)
            OpenSelectedNotes();
        else
            RequestNewNote();
        return true;
    }
    // The menu comes with the release, after the press has put the selection right. Its first
    // argument is 1 over a row and 0 over the free area.
    if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton) {
        if (OnNoteContextMenu) {
            const QPoint global = cxgdbtvNotes->viewport()->mapToGlobal(point);
            OnNoteContextMenu(onRow ? 1 : 0, global.x(), global.y());
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton && onRow) {
        // A right click on an unselected row selects it first, as the menu acts on the selection.
        const QModelIndex index = cxgdbtvNotes->indexAt(point);
        // A row that is already selected keeps the whole selection, so a menu command can act on
        // several notes.
        if (!cxgdbtvNotes->selectionModel()->isRowSelected(index.row(), QModelIndex()))
            cxgdbtvNotes->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Consumed, or the table would apply its own selection rules to the right button.
        return true;
    }
    return false;
}

bool TframNoteList::eventFilter(QObject* watched, QEvent* event)
{
    // Exceptions must not pass through Qt's event delivery, and the handlers below read the
    // database.
    try {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (watched == cxgdbtvNotes)
                return noteGridKey(key);
            // The table's standard copy would put the current cell's text on the clipboard; in the
            // lists of names this is suppressed.
            if ((watched == cxgdbtvNotesRootStatus || watched == cxgdbtvNotesRootTag || watched == cxgdbtvNotesRootMicroBlogList)
                && key->matches(QKeySequence::Copy))
                return true;
            if (watched == cxgdbtvSimpleMicroblogNote)
                return rowListKey(key->key(), key->modifiers(), cxgdbtvSimpleMicroblogNote);
        }
        if (watched == cxgdbtvNotes->viewport()
            && (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonRelease
                || event->type() == QEvent::MouseButtonPress))
            return noteGridMouse(event);
    } catch (const std::exception& e) {
        // A failing store is reported where the user acted; the event is handled.
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
        return true;
    }
    return pv::Frame::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Page 0's message views

void TframNoteList::buildMessageViews()
{
    // The layout bar above the message cards.
    lmdpnfLayoutChange = new QWidget(cxtsSingle);
    lmdpnfLayoutChange->setObjectName(QStringLiteral("lmdpnfLayoutChange"));
    auto* bar = new QVBoxLayout(lmdpnfLayoutChange);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    auto* line = new QFrame(lmdpnfLayoutChange);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    lnLayoutTop = line;
    bar->addWidget(lnLayoutTop);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(8); // the label 8 pixels left of the combo
    row->addStretch(1);
    lblLayout = new QLabel(tr("Message Layout:"), lmdpnfLayoutChange);
    lblLayout->setObjectName(QStringLiteral("lblLayout"));
    row->addWidget(lblLayout);
    cxcbLayout = new QComboBox(lmdpnfLayoutChange);
    cxcbLayout->setObjectName(QStringLiteral("cxcbLayout"));
    cxcbLayout->addItems({tr("Top To Bottom"), tr("Left To Right"), tr("List View")});
    row->addWidget(cxcbLayout);
    bar->addLayout(row);
    // Hidden until ShowView decides on it.
    lmdpnfLayoutChange->hide();
    // Connected after the items are added: filling the box changes its index from -1 to 0, and the
    // handler would then reach for the card view, which is created further down.
    connect(cxcbLayout, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_layoutIndex = index;
        applyLayout(index);
        if (OnLayoutChanged)
            OnLayoutChanged();
    });

    // The message cards of the simple post list.
    cxgdbcvNotes = new TframNoteCardView(cxgNotes);
    cxgdbcvNotes->setObjectName(QStringLiteral("cxgdbcvNotes"));
    // The same cursor as the simple table below, so both forms show the same posts and switching
    // needs no loading.
    cxgdbcvNotes->SetDataSource(dmNotes->cdsMicroBlogPost.get());
    cxgdbcvNotes->OnOpenMessage = [this](TframNoteCardView*, int) { OpenNoteById(dmNotes->GetFocusedPostNoteId()); };
    // The view is passed on as the sender, so a delete request names the place it came from.
    cxgdbcvNotes->OnGridKeyDown = [this](TframNoteCardView* view, int key, Qt::KeyboardModifiers modifiers) {
        rowListKey(key, modifiers, view);
    };
    // The card buttons raise what the status panels raise.
    cxgdbcvNotes->OnReply = [this](TframNoteCardView*, int postId) {
        if (OnReply)
            OnReply(noteOfPageCard(postId));
    };
    cxgdbcvNotes->OnRetweet = [this](TframNoteCardView*, int postId) {
        if (OnRetweet)
            OnRetweet(noteOfPageCard(postId));
    };
    cxgdbcvNotes->OnDirectMessage = [this](TframNoteCardView*, int postId) {
        if (OnDirectMessage)
            OnDirectMessage(noteOfPageCard(postId));
    };
    cxgdbcvNotes->OnFocus = [this](TframNoteCardView*, int postId) {
        if (!OnFocusSender)
            return;
        std::uint8_t answer = 0;
        TPvLkMicroBlogFocusFriendInfoRec focus;
        // The answer and the friend record are required by the callback's signature; here they are
        // dropped.
        OnFocusSender(noteOfPageCard(postId), answer, focus);
    };
    cxgdbcvNotes->OnSystemAction = [this](TframNoteCardView*, int postId) {
        if (!OnRefreshAccount)
            return;
        const TPvQjNoteInfoRec note = noteOfPageCard(postId);
        // A message without a post, such as one whose row is gone, falls back to the account of
        // the current node.
        OnRefreshAccount(note.Posts.isEmpty() ? m_node.AccountId : note.Posts.first().AccountId);
    };
    cxgNotes->addWidget(cxgdbcvNotes);

    // The same posts as a simple table.
    cxgdbtvSimpleMicroblogNote = new QTableView(cxgNotes);
    cxgdbtvSimpleMicroblogNote->setObjectName(QStringLiteral("cxgdbtvSimpleMicroblogNote"));
    setUpList(cxgdbtvSimpleMicroblogNote);
    // No image function, so column 0 shows its text like the others.
    m_simpleModel = new NoteListModel(*dmNotes->cdsMicroBlogPost,
                                      {QStringLiteral("PQZJN_CONTENT"), QStringLiteral("SenderDisplay"), QStringLiteral("PQZJMBP_POST_TIME")},
                                      {tr("Content"), tr("Sender"), tr("Posted Time")}, {}, false, this);
    cxgdbtvSimpleMicroblogNote->setModel(m_simpleModel);
    cxgdbtvSimpleMicroblogNote->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    cxgdbtvSimpleMicroblogNote->installEventFilter(this);
    connect(cxgdbtvSimpleMicroblogNote, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const pv::DataTable& t = dmNotes->cdsMicroBlogPost->table();
        // The row is a post, and this column holds the id of the note it belongs to. OpenNoteById
        // ignores an id of 0 or less.
        OpenNoteById(std::int32_t(t.value(m_simpleModel->rowId(index.row()), t.fieldIndex(QStringLiteral("PQZJMBP_PQZJN_ID"))).toInt()));
    });
    cxgNotes->addWidget(cxgdbtvSimpleMicroblogNote);

    // The microblog list root (lists of the microblog module, when it is there).
    cxgdbtvNotesRootMicroBlogList = newList("cxgdbtvNotesRootMicroBlogList");
    if (dmMicroBlogList) {
        m_listController = dmMicroBlogList->CreateListController(true);
        // The field holds the picture's index itself, so the function hands it back unchanged.
        m_listModel = newTypeListModel(
            m_listController->View(), QStringLiteral("MicroBlogListName"), tr("Microblog"), QStringLiteral("ImageIndex"),
            [](int index) { return index; }, cxgdbtvNotesRootMicroBlogList);
        connect(cxgdbtvNotesRootMicroBlogList, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
            m_listController->View().gotoRow(m_listModel->rowId(index.row()));
            if (OnMicroBlogListNodeOpen)
                OnMicroBlogListNodeOpen(m_listController->GetFocusedId());
        });
    } else {
        // GetRowCount and FocusFirstItem use the list's model without a null check, so the list
        // gets an empty one when the module is absent.
        cxgdbtvNotesRootMicroBlogList->setModel(new QStandardItemModel(cxgdbtvNotesRootMicroBlogList));
    }
    cxgNotes->addWidget(cxgdbtvNotesRootMicroBlogList);
}

bool TframNoteList::rowListKey(int key, Qt::KeyboardModifiers modifiers, QObject* sender)
{
    // Enter and Delete on the number pad carry this flag and are to work like the main keys.
    modifiers &= ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && key == Qt::Key_C) {
        CopySelectedNotes();
        return true;
    }
    // Only the unmodified keys have a meaning below; Shift+Delete, for one, returns false and goes
    // on to the view.
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Insert:
        RequestNewNote();
        return true;
    case Qt::Key_Delete:
        RequestDelete(sender, key);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OpenSelectedNotes();
        return true;
    default:
        return false;
    }
}

TPvQjNoteInfoRec TframNoteList::noteOfPageCard(std::int32_t postId)
{
    TPvQjNoteInfoRec note;
    note.Id = 0;
    // A post id of 0 or less gives a record with id 0 and no lookup.
    if (postId > 0)
        dmNotes->GetNoteOfPostRow(postId, note);
    return note;
}

// Pages are known by their position in the stack, so they must be added in the order of the
// numbers used in showPage. An empty stack reports -1, which counts as 0.
int TframNoteList::CurrentPage() const
{
    return cxpcNotes->currentIndex() < 0 ? 0 : cxpcNotes->currentIndex();
}

void TframNoteList::showPage(int page)
{
    QWidget* target = nullptr;
    switch (page) {
    case 1:
        target = m_latest;
        break;
    case 2:
        target = m_archive;
        break;
    case 3:
        target = cxtsTaskList;
        break;
    case 4:
        target = m_connections;
        break;
    default:
        target = cxtsSingle;
        break;
    }
    // A page that was not built has a null pointer and the request is ignored. Showing the page
    // already in front raises no callback.
    if (!target || cxpcNotes->currentWidget() == target)
        return;
    cxpcNotes->setCurrentWidget(target);
    if (OnLayoutChanged)
        OnLayoutChanged();
}

void TframNoteList::SetSimpleMessageView(bool simple)
{
    m_simpleMode = simple;
    // A view that is not in front just remembers the mode; the next ShowView applies it.
    if (m_viewKind == TPvQjNoteListViewKind::MessageCards && CurrentPage() == 0)
        ShowView(TPvQjNoteListViewKind::MessageCards);
}

void TframNoteList::SetLayoutChoiceEnabled(bool enabled)
{
    m_layoutChoiceEnabled = enabled;
    if (!enabled) {
        lmdpnfLayoutChange->hide();
        // Disabling takes effect at once and falls back to layout 2. Enabling sets only the flag,
        // and the bar appears with the next ShowView of the cards.
        SetLayoutChoice(2);
    }
}

void TframNoteList::SetLayoutChoice(int index)
{
    // This comes before the range test, so while the choice is off even an invalid index ends as
    // 2. With it on, -1 or 3 changes nothing.
    if (!m_layoutChoiceEnabled)
        index = 2;
    if (index < 0 || index > 2)
        return;
    {
        // Otherwise the combo box's handler would run as if the user had chosen, raising
        // OnLayoutChanged for a change made by code.
        const QSignalBlocker quiet(cxcbLayout);
        cxcbLayout->setCurrentIndex(index);
    }
    m_layoutIndex = index;
    applyLayout(index);
}

// Layouts 0 and 1 give the same card style, 0, and layout 2 gives style 1. What sets 0 and 1 apart
// is kept in m_layoutIndex and is not applied here.
void TframNoteList::applyLayout(int index)
{
    // Cards of one line side by side, or one full-width card of several lines per row.
    cxgdbcvNotes->SetCardStyle(index == 2 ? 1 : 0);
}

TPvLkNoteMicroBlogListInfoRec TframNoteList::GetSelectedListInfo() const
{
    // The controller is also missing when the microblog module is absent, and the call then fails
    // in the same way as in a wrong view.
    if (CurrentPage() != 0 || m_viewKind != TPvQjNoteListViewKind::MicroBlogLists || !m_listController)
        throw pv::Exception(QStringLiteral("Active View not a Microblog List View."));
    const QModelIndex current = cxgdbtvNotesRootMicroBlogList->currentIndex();
    // Brings the controller's cursor to the list's current row before it is read. Without a
    // current row the cursor stays where it was.
    if (current.isValid())
        m_listController->View().gotoRow(m_listModel->rowId(current.row()));
    TPvLkNoteMicroBlogListInfoRec info;
    m_listController->GetSelectedListInfo(info);
    return info;
}

void TframNoteList::FilterMicroBlogLists(std::uint16_t hiddenTypes)
{
    // Without the microblog module there is no controller, and the request has no effect.
    if (m_listController)
        m_listController->HideKinds(hiddenTypes);
}
