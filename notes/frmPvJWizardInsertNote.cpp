/*
 * Runs a wizard that lets the user pick stored notes, by tag or from the microblog lists, and
 * hands them back to a modal caller. Focusing a tag or list updates the tag box, the Next caption
 * and the list below, and NextStep then either opens a group's member or collects the selected
 * notes and closes with OK. m_source decides which half of the state counts: m_tagType, m_tagName
 * and lvNotes for tags, m_listType, framNoteList and MicroBlogView for microblogs. The microblog
 * view is borrowed from the My Notes module, so it is set up after the pages exist and given back
 * in the destructor.
 */
#include "notes/frmPvJWizardInsertNote.h"

#include "core/controls/PvcxPopupEdit.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "microblog_ui/framMicroBlogList.h"
#include "notes/PvQjMicroBlogListViewController.h"
#include "notes/PvQjMyNotes.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmNotes.h"
#include "notes/framNoteList.h"
#include "notes/framNoteTag.h"
#include "platform/DateTime.h"
#include "platform/data/DataTable.h"

#include <QAction>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Roles of the list's items: a note's id, or a tag's type and name when a group is listed.
constexpr int kNoteIdRole = Qt::UserRole;
constexpr int kTagTypeRole = Qt::UserRole + 1;
constexpr int kTagNameRole = Qt::UserRole + 2;
// Shown characters of a note's first line.
constexpr int kPreviewLength = 200;

// Groups hold tags instead of notes. This one test switches the Next caption, the selection mode
// of lvNotes and what NextStep does with the picked row.
bool isGroup(int tagType)
{
    return tagType == PvNoteTagType::Root || tagType == PvNoteTagType::MyTags;
}

// The root and an account list other lists, not messages.
bool isListGroup(int listType)
{
    return listType == PvMicroBlogListType::Root || listType == PvMicroBlogListType::Account;
}

// Only the text before the first line break counts, trimmed before it is measured. A first line of
// 250 characters becomes 200 plus three dots, one of 200 stays as it is.
QString preview(const QString& content)
{
    QString line = content.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.size() > kPreviewLength)
        line = line.left(kPreviewLength) + QStringLiteral("...");
    return line;
}

} // namespace

// Builds the widgets, then the pages, then the optional microblog source. buildSourcePage has to
// run before CreateMicroBlogSource, which disables rbFromMicroBlog when that source cannot be
// offered.
TfrmPvJWizardInsertNote::TfrmPvJWizardInsertNote(QWidget* parent)
    : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardInsertNote"));
    // Made for one use and freed by its caller, who reads the result after the modal run.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Insert Note"));
    resize(560, 480);

    QWidget* page = Page(0);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    cxpeTag = new TPvcxPopupEdit(page);
    cxpeTag->setObjectName(QStringLiteral("cxpeTag"));
    cxpeTag->Properties()->SetViewStyle(TPvcxPopupEditProperties::vsHideCursor);
    btnNewNote = new QPushButton(tr("&New Note"), page);
    btnNewNote->setObjectName(QStringLiteral("btnNewNote"));
    btnNewNote->setAutoDefault(false);
    // New notes are written in My Notes; the wizard only picks stored ones.
    btnNewNote->setEnabled(false);
    btnNewNote->setToolTip(tr("Write new notes in My Notes, then insert them here."));
    top->addWidget(cxpeTag, 1);
    top->addSpacing(8);
    top->addWidget(btnNewNote);
    layout->addLayout(top);

    // The tag source lists in lvNotes, the microblog source in the notes list frame.
    m_lists = new QStackedWidget(page);
    m_lists->setObjectName(QStringLiteral("pnlNote"));
    lvNotes = new QTreeWidget(m_lists);
    lvNotes->setObjectName(QStringLiteral("lvNotes"));
    lvNotes->setRootIsDecorated(false);
    lvNotes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvNotes->setHeaderLabels({tr("Note"), tr("Modified")});
    lvNotes->header()->setStretchLastSection(false);
    lvNotes->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    lvNotes->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_lists->addWidget(lvNotes);
    layout->addWidget(m_lists, 1);

    // The tag tree lives in the popup of the tag box.
    framNoteTag = new TframNoteTag(page, true);
    framNoteTag->SetHeadersVisible(false);
    framNoteTag->resize(250, 200);
    framNoteTag->hide();
    framNoteTag->ExpandAll();
    cxpeTag->Properties()->SetPopupControl(framNoteTag);
    // The selection is stored before the list is loaded, because LoadList reads m_tagName for a
    // user tag.
    framNoteTag->OnTagFocused = [this](const QString& name, int tagType) {
        UpdateTagSelection(name, tagType);
        LoadList(tagType);
    };
    // A click ends the choice and closes the popup; moving the focus alone refreshes the list and
    // leaves the popup open.
    framNoteTag->OnClick = [this] { cxpeTag->CloseUp(); };

    acInsert = new QAction(tr("&Insert"), this);
    acInsert->setObjectName(QStringLiteral("acInsert"));
    acInsert->setToolTip(tr("Insert"));
    // Starts disabled; updateButtons turns it on once a suitable tag has selected notes.
    acInsert->setEnabled(false);
    connect(acInsert, &QAction::triggered, this, [this] { NextStep(); });
    addAction(acInsert);

    connect(acNext, &QAction::triggered, this, [this] { NextStep(); });
    connect(acBack, &QAction::triggered, this, [this] { PreviousStep(); });
    connect(lvNotes, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    // A double click selects the row first, so NextStep finds it selected and opens the tag or
    // inserts the note.
    connect(lvNotes, &QTreeWidget::itemDoubleClicked, this, [this] { NextStep(); });

    // Page 1 only holds the borrowed list tree while it is not dropped down.
    auto* treePage = new QWidget;
    treePage->setObjectName(QStringLiteral("cxtsTree"));
    // The order of the pages matters: kTreePage is 1 and kSourcePage is 2, so this page is added
    // before the source page.
    AddPage(treePage);
    buildSourcePage();
    CreateMicroBlogSource();
    InitThemeClient();
}

// Runs while the child widgets still exist, since the base class deletes them only after this
// body; FreeMicroBlogSource needs cxpeTag and framNoteTag.
TfrmPvJWizardInsertNote::~TfrmPvJWizardInsertNote()
{
    FreeMicroBlogSource();
}

// The table pairs the address of a button member with its texts, so the loop can create the button
// and store it through that address. The two buttons share a parent, which makes them exclude one
// another.
void TfrmPvJWizardInsertNote::buildSourcePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxtsSource"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    const struct {
        QRadioButton** button;
        const char* name;
        QString caption;
        QString description;
    } choices[] = {
        {&rbFromTag, "rbFromTag", tr("From Tag"), tr("Insert notes by tags.")},
        {&rbFromMicroBlog, "rbFromMicroBlog", tr("From Microblog"), tr("Insert notes that are already published to microblogs.")},
    };
    for (const auto& c : choices) {
        auto* button = new QRadioButton(c.caption, page);
        button->setObjectName(QString::fromLatin1(c.name));
        SetBoldFont(button);
        NextOnDoubleClick(button);
        auto* description = new QLabel(c.description, page);
        description->setWordWrap(true);
        description->setIndent(20);
        layout->addWidget(button);
        layout->addWidget(description);
        layout->addSpacing(12);
        *c.button = button;
    }
    layout->addStretch(1);
    rbFromTag->setChecked(true);
    AddPage(page);
}

// Success shows in MicroBlogView alone: while it is null, MicroBlogSourceOffered is false, Back is
// not offered and ShowNotePage falls back to the tag source.
void TfrmPvJWizardInsertNote::CreateMicroBlogSource()
{
    // Offered with the notes module and the accounts' lists; the tag source needs neither.
    if (!PvQjMyNotes || !dmMicroBlogList || !dmNotes || !dmNoteStatus || !dmNoteTag) {
        rbFromMicroBlog->setEnabled(false);
        return;
    }
    // The wizard's list shows the Latest and Archive nodes on the status panels, so it is made with
    // them; the module's own work area keeps receiving the new-message counts.
    const auto countsHook = dmNotes->OnNewCountsChanged;
    framNoteList = new TframNoteList(m_lists, true);
    dmNotes->OnNewCountsChanged = countsHook;
    framNoteList->setObjectName(QStringLiteral("framNoteList"));
    framNoteList->SetLayoutChoiceEnabled(false);
    framNoteList->SetSimpleMessageView(true);
    m_lists->addWidget(framNoteList);

    // The list is remembered next to the view so that FreeMicroBlogSource can tell whether the
    // view still belongs to a living module.
    m_viewList = &PvQjMyNotes->ViewList;
    // The cast relies on the kind asked for here. The view stays registered in the module's list,
    // so it is given back through RemoveController and not deleted by the wizard.
    MicroBlogView = static_cast<TPvQjMicroBlogListViewController*>(m_viewList->CreateViewController(PvNoteViewKind::MicroBlogList));
    if (!MicroBlogView) {
        rbFromMicroBlog->setEnabled(false);
        return;
    }
    TPvQjCustomControl* tree = MicroBlogView->NavigationDisplay->Control.get();
    // The navigation tree is parked on the tree page, from where the popup of the tag box borrows
    // it in ShowNotePage.
    tree->SetParentControl(Page(kTreePage));
    tree->SetAlign(0);
    tree->SetHeight(200);
    tree->SetWidth(250);
    // Makes the view list its messages in the wizard's own frame; set before InitView and before
    // the first Refresh.
    static_cast<TPvQjFrameControl*>(MicroBlogView->DataDisplay->Control.get())->Frame = framNoteList;
    MicroBlogView->HideSpecialLists();
    MicroBlogView->OnOpenMessage = [this](const TPvQjNoteInfoRec&) { NextStep(); };
    // Records the focused node, whose type tells NextStep whether to open a list or take messages,
    // and then closes the popup.
    MicroBlogView->OnListSelected = [this](const TPvLkNoteMicroBlogListInfoRec& node) {
        UpdateListSelection(node.MicroBlogListName, node.MicroBlogListType);
        cxpeTag->CloseUp();
    };
    MicroBlogView->OnSelectionChanged = [this](int) { updateButtons(); };
    MicroBlogView->OnFocusedMessageChanged = [this](const TPvQjNoteInfoRec&) { updateButtons(); };
    MicroBlogView->InitView();
    MicroBlogView->ExpandAll();
}

// Undoes CreateMicroBlogSource and also works when that stopped early, leaving framNoteList or
// MicroBlogView null.
void TfrmPvJWizardInsertNote::FreeMicroBlogSource()
{
    // The tree goes with its view: the tag box must not hold it then.
    cxpeTag->CloseUp();
    cxpeTag->Properties()->SetPopupControl(framNoteTag);
    // Keeps the module's hook across the deletion of the frame, as was done around its creation.
    const auto countsHook = dmNotes ? dmNotes->OnNewCountsChanged : nullptr;
    delete framNoteList;
    framNoteList = nullptr;
    if (dmNotes)
        dmNotes->OnNewCountsChanged = countsHook;
    // A module gone meanwhile has freed the view with its list.
    if (!MicroBlogView || PvQjMyNotes == nullptr || &PvQjMyNotes->ViewList != m_viewList || m_viewList->IndexOf(MicroBlogView) < 0) {
        // The tests run from left to right: m_viewList is used only after it proved to be the list
        // of the present module, and the view is only looked up, not called. When it is gone, just
        // the pointer is dropped.
        MicroBlogView = nullptr;
        return;
    }
    // The hooks capture this wizard, so they are cleared before the view is switched off and
    // removed; a late event would otherwise reach a wizard that is being destroyed.
    MicroBlogView->OnOpenMessage = nullptr;
    MicroBlogView->OnListSelected = nullptr;
    MicroBlogView->OnSelectionChanged = nullptr;
    MicroBlogView->OnFocusedMessageChanged = nullptr;
    MicroBlogView->Active = false;
    m_viewList->RemoveController(MicroBlogView);
    MicroBlogView = nullptr;
}

void TfrmPvJWizardInsertNote::ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo)
{
    TfrmPvQjWizard::ApplyTheme(ThemeInfo);
    ApplyPageColors(ThemeInfo);
}

// Returns before the wizard is built when the tag module is absent, because the constructor needs
// it. Closing with OK but without notes counts as a cancel, and notes is assigned only on success.
bool TfrmPvJWizardInsertNote::Execute(QWidget* owner, TPvQjNoteInfoArray& notes)
{
    if (!dmNoteTag)
        return false;
    TfrmPvJWizardInsertNote wizard(owner);
    wizard.ShowNotePage();
    // The base class is named because the static Execute of this class hides the inherited one.
    if (!wizard.TfrmPvQjWizard::Execute() || wizard.Result().isEmpty())
        return false;
    notes = wizard.Result();
    return true;
}

// The texts keep the order of the chosen notes. After a cancel the caller's list is left as it
// was, since it is cleared only once Execute has succeeded.
bool TfrmPvJWizardInsertNote::PickNoteTexts(QWidget* owner, QStringList& texts)
{
    TPvQjNoteInfoArray notes;
    if (!Execute(owner, notes))
        return false;
    texts.clear();
    for (const TPvQjNoteInfoRec& n : notes)
        texts << n.Content;
    return true;
}

// A store assigned to NoteStore beforehand wins; otherwise the session's store is fetched on first
// use and kept. The result can be null when there is no database, so callers test it.
IPvQjDBTaskNote* TfrmPvJWizardInsertNote::store()
{
    if (!NoteStore && dmQessikDB && dmQessikDB->DBTask())
        NoteStore = dmQessikDB->DBTask()->Note();
    return NoteStore.get();
}

// Switches the page, the popup tree and the visible list together. A request for the microblog
// source without a view becomes the tag source, so MicroBlogView is not null in the second half.
void TfrmPvJWizardInsertNote::ShowNotePage(int source)
{
    if (source == kMicroBlogSource && !MicroBlogSourceOffered())
        source = kTagSource;
    m_source = source;
    TPvQjPageInfoRec info;
    info.PageIndex = kNotePage;
    info.Title = source == kTagSource ? tr("Insert Note") : tr("Tag");
    info.Description = source == kTagSource ? tr("Select a note from relevant tag") : tr("Select a note from tag");
    // Back reaches the source page only when there is a choice of source.
    info.BackButton = {MicroBlogSourceOffered(), 0, tr("&Back"), MicroBlogSourceOffered()};
    info.NextButton = {true, 0, tr("&Insert"), true};
    info.CancelButton = {true, 0, tr("&Close"), true};
    info.FocusControl = source == kTagSource ? static_cast<QWidget*>(lvNotes) : framNoteList;
    // Has to come before the updateButtons calls below, which do nothing until the note page is
    // the active one.
    ShowPage(info);
    cxpeTag->CloseUp();
    // LocateFirstUserTag serves as a test for whether user tags exist, as the focus then moves on
    // to My Tags. If either cannot be located, All Notes is focused.
    if (source == kTagSource) {
        if (MicroBlogView)
            MicroBlogView->Active = false;
        cxpeTag->Properties()->SetPopupControl(framNoteTag);
        m_lists->setCurrentWidget(lvNotes);
        // With user tags the wizard opens on "My Tags", whose list offers them.
        if (!framNoteTag->LocateFirstUserTag() || !framNoteTag->LocateTag(PvNoteTagType::MyTags, QString()))
            framNoteTag->LocateTag(PvNoteTagType::AllNotes, QString());
        showFocusedTag();
        updateButtons();
        return;
    }
    cxpeTag->Properties()->SetPopupControl(MicroBlogView->ListFrame());
    m_lists->setCurrentWidget(framNoteList);
    TPvLkNoteMicroBlogListInfoRec node;
    // Without a current node the record keeps its default values, and the tag box and m_listType
    // are filled from those.
    if (MicroBlogView->ListFrame()->Tree()->currentIndex().isValid())
        MicroBlogView->ListFrame()->GetSelectedListInfo(node);
    UpdateListSelection(node.MicroBlogListName, node.MicroBlogListType);
    MicroBlogView->Active = true;
    MicroBlogView->Activate();
    // Loads the focused list into the notes list.
    MicroBlogView->Refresh();
    updateButtons();
}

// The checked button follows m_source, so coming Back from either list shows the choice that led
// there.
void TfrmPvJWizardInsertNote::ShowSourcePage()
{
    TPvQjPageInfoRec info;
    info.PageIndex = kSourcePage;
    info.Title = tr("Note Source");
    info.Description = tr("Determine the source of note");
    info.BackButton = {false, 0, tr("&Back"), true};
    info.NextButton = {true, 0, tr("&Next"), true};
    info.CancelButton = {true, 0, tr("&Cancel"), true};
    info.FocusControl = m_source == kTagSource ? rbFromTag : rbFromMicroBlog;
    (m_source == kTagSource ? rbFromTag : rbFromMicroBlog)->setChecked(true);
    ShowPage(info);
}

// Does nothing on other pages, or when the tag source is the only one.
void TfrmPvJWizardInsertNote::PreviousStep()
{
    if (GetActivePageIndex() == kNotePage && MicroBlogSourceOffered())
        ShowSourcePage();
}

// The comparison saves a second load when the focus hook has just listed the same tag. m_listed is
// false until the first load, so the first call is not skipped.
void TfrmPvJWizardInsertNote::showFocusedTag()
{
    // Moving the tree's focus lists the tag already; a tag focused before is listed here.
    QString name;
    framNoteTag->GetTagName(name);
    if (m_listed && name == m_tagName && framNoteTag->GetTagType() == m_tagType)
        return;
    UpdateTagSelection(name, framNoteTag->GetTagType());
    LoadList(m_tagType);
}

// When the tag cannot be located, the current selection and list stay untouched.
bool TfrmPvJWizardInsertNote::FocusTag(int tagType, const QString& name)
{
    if (!framNoteTag->LocateTag(tagType, name))
        return false;
    showFocusedTag();
    return true;
}

// Stores and shows the tag but does not load it; callers follow with LoadList.
void TfrmPvJWizardInsertNote::UpdateTagSelection(const QString& name, int tagType)
{
    m_tagName = name;
    m_tagType = tagType;
    cxpeTag->setText(name);
    SetNextCaption(0, isGroup(tagType) ? tr("&Open") : tr("&Insert"));
    updateButtons();
}

bool TfrmPvJWizardInsertNote::focusedIsGroup() const
{
    return isGroup(m_tagType);
}

// Fills lvNotes with tags for a group and with notes otherwise. The rows carry different roles in
// the two cases, so NextStep checks focusedIsGroup before reading them.
void TfrmPvJWizardInsertNote::LoadList(int tagType)
{
    m_listed = true;
    lvNotes->clear();
    if (isGroup(tagType)) {
        // The group's member nodes, in the tree's order.
        const int groupId = framNoteTag->Controller() ? framNoteTag->Controller()->GetTagId() : 0;
        struct Member {
            int type;
            QString name;
        };
        QList<Member> members;
        const pv::DataTable& t = *dmNoteTag->cdsNoteTagTable;
        // Members are the records whose Pid is the id of the focused group.
        for (const pv::RowId id : t.rowIds()) {
            const pv::DataRecord r = t.record(id);
            if (r.asInteger(QStringLiteral("Pid")) == groupId)
                members.append({int(r.asInteger(QStringLiteral("TagType"))), r.asString(QStringLiteral("TagName"))});
        }
        // Sorts by type first and by name without regard to case within a type: (2, "b"), (2,
        // "A"), (1, "z") becomes z, A, b.
        std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
            return a.type != b.type ? a.type < b.type : a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        for (const Member& m : members) {
            auto* item = new QTreeWidgetItem(lvNotes, {m.name, QString()});
            item->setData(0, kTagTypeRole, m.type);
            item->setData(0, kTagNameRole, m.name);
        }
        // Only one tag can be opened at a time. The first row is preselected so that Next is
        // available at once.
        lvNotes->setSelectionMode(QAbstractItemView::SingleSelection);
        if (lvNotes->topLevelItemCount() > 0)
            lvNotes->setCurrentItem(lvNotes->topLevelItem(0));
        updateButtons();
        return;
    }
    // Several notes may be inserted together, so this reverts the single selection a group may
    // have left behind.
    lvNotes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    IPvQjDBTaskNote* s = store();
    if (!s) {
        updateButtons();
        return;
    }
    TPvQjNoteRowArray rows;
    TPvQjExecResultRec result;
    {
        // The block ends the hourglass before an error message can open.
        pv::HourglassCursor hourglass;
        switch (tagType) {
        case PvNoteTagType::AllNotes:
            s->LoadAllNotes(rows, result);
            break;
        case PvNoteTagType::Important:
            s->LoadNotesByPriority(1, rows, result);
            break;
        case PvNoteTagType::NotPublished:
            s->LoadNotesByPublished(false, rows, result);
            break;
        case PvNoteTagType::Published:
            s->LoadNotesByPublished(true, rows, result);
            break;
        case PvNoteTagType::Untagged:
            s->LoadNotesByTag(QString(), rows, result);
            break;
        case PvNoteTagType::UserTag:
            s->LoadNotesByTag(m_tagName, rows, result);
            break;
        // An unknown type loads nothing and leaves the list empty.
        default:
            break;
        }
    }
    if (result.Failed)
        ShowErrorMessage(result.Message, this);
    for (const TPvQjNoteRowRec& row : rows) {
        auto* item = new QTreeWidgetItem(lvNotes, {preview(row.Content), pv::DateTimeToStr(row.DateTimeModified)});
        // The row keeps just the id; NextStep reads the note again from the store when it is
        // inserted.
        item->setData(0, kNoteIdRole, row.Id);
        item->setToolTip(0, row.Content.left(1000));
    }
    updateButtons();
}

// The microblog counterpart of UpdateTagSelection. It loads nothing, because the view fills the
// notes list itself.
void TfrmPvJWizardInsertNote::UpdateListSelection(const QString& name, int listType)
{
    m_listType = listType;
    cxpeTag->setText(name);
    acInsert->setEnabled(false);
    SetNextCaption(0, isListGroup(listType) ? tr("&Open") : tr("&Insert"));
    updateButtons();
}

// Called after changes of selection, tag, list or page. Next needs a selected row in both sources,
// whether that row is a note or a member of a group.
void TfrmPvJWizardInsertNote::updateButtons()
{
    if (GetActivePageIndex() != kNotePage)
        return;
    if (m_source == kMicroBlogSource) {
        const bool any = framNoteList && !framNoteList->IsSelectionEmpty();
        acInsert->setEnabled(false);
        EnableButtons(true, any, true);
        return;
    }
    const bool selection = !lvNotes->selectedItems().isEmpty();
    // Stricter than Next: with two notes selected under All Notes, Next is enabled and this action
    // is not.
    acInsert->setEnabled(selection && (m_tagType == PvNoteTagType::Untagged || m_tagType == PvNoteTagType::UserTag));
    EnableButtons(MicroBlogSourceOffered(), selection, true);
}

// The common target of Next, the Insert action and double clicks; the page, the source and the
// focused node decide what it does.
void TfrmPvJWizardInsertNote::NextStep()
{
    // Tested first, because on this page m_source still holds the earlier choice and the radio
    // buttons hold the new one.
    if (GetActivePageIndex() == kSourcePage) {
        ShowNotePage(rbFromTag->isChecked() ? kTagSource : kMicroBlogSource);
        return;
    }
    if (m_source == kMicroBlogSource) {
        microBlogNextStep();
        return;
    }
    if (focusedIsGroup()) {
        const QTreeWidgetItem* item = lvNotes->currentItem();
        // A current row may be unselected, and then nothing opens. Type and name are copied out of
        // the item before the call, since FocusTag refills the list and deletes the item.
        if (item && item->isSelected())
            FocusTag(item->data(0, kTagTypeRole).toInt(), item->data(0, kTagNameRole).toString());
        return;
    }
    m_result.clear();
    // The selection in list order.
    QList<std::int32_t> ids;
    // Walks the rows because selectedItems does not promise their order.
    for (int i = 0; i < lvNotes->topLevelItemCount(); ++i)
        if (lvNotes->topLevelItem(i)->isSelected())
            ids << lvNotes->topLevelItem(i)->data(0, kNoteIdRole).toInt();
    if (ids.isEmpty()) {
        ShowInfoMessage(tr("Please select a note to insert."), this);
        return;
    }
    IPvQjDBTaskNote* s = store();
    if (!s)
        return;
    for (const std::int32_t id : ids) {
        TPvLkNoteDataController controller;
        TPvQjExecResultRec result;
        if (!s->GetNote(id, controller, result) || result.Failed || controller.Notes.isEmpty()) {
            // A note deleted meanwhile: say so and let the user pick again.
            ShowErrorMessage(result.Message.isEmpty() ? tr("The note no longer exists.") : result.Message, this);
            // The result is all or nothing: with three notes selected and the second one gone, the
            // first is dropped too. The reload then removes stale rows from the list.
            m_result.clear();
            LoadList(m_tagType);
            return;
        }
        m_result.append(controller.Notes.first());
    }
    CloseWithOk();
}

// On the root or an account this opens the picked list and the wizard stays; on a list of messages
// it takes the selection and closes.
void TfrmPvJWizardInsertNote::microBlogNextStep()
{
    if (!MicroBlogView)
        return;
    if (isListGroup(m_listType)) {
        // The list the group's table has focused opens in the tree (and so in the notes list).
        TPvLkNoteMicroBlogListInfoRec picked;
        try {
            picked = MicroBlogView->GetWorkAreaSelectedListInfo();
        } catch (const std::exception&) {
            return;
        }
        // An Id of 0 is the record's sign that no list was picked.
        if (picked.Id != 0)
            MicroBlogView->ListFrame()->SelectList(picked.Id);
        return;
    }
    m_result.clear();
    TPvQjNoteInfoArray notes;
    {
        pv::HourglassCursor hourglass;
        MicroBlogView->GetSelectedNotes(true, notes);
    }
    if (notes.isEmpty()) {
        ShowInfoMessage(tr("Please select a note to insert."), this);
        return;
    }
    m_result = notes;
    CloseWithOk();
}
