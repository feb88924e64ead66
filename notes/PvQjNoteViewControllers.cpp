/*
 * Connects a navigation tree of statuses or tags to the shared note list and passes the user's
 * actions on to callbacks set from outside. A node focused in the tree reaches ShowStatus or
 * ShowTag, which fill the list and then call DoSelectionChanged so that the actions fit the new
 * selection. The list is looked up through the data display on each use, so the methods cope with
 * its absence. Activate hangs the view's handlers on the list and has an effect only once the list
 * is in that display. Notes changed elsewhere come back through NoteSaved, NoteUpdated,
 * NoteChanged and NoteDeleted, which decide whether the row stays in the shown node.
 */
#include "notes/PvQjNoteViewControllers.h"

#include "core/ui/PvJLibDlg.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/framNoteList.h"
#include "notes/framNoteStatus.h"
#include "notes/framNoteTag.h"

#include <QAction>
#include <QCursor>
#include <QTreeView>

namespace {

// The frame a display wraps; none while it has no control.
QWidget* frameOf(const TPvQjCustomDisplay* display)
{
    // A missing display, an empty control and a control of another kind all end as null here, so
    // callers have one case to test.
    const auto* control = display ? dynamic_cast<const TPvQjFrameControl*>(display->Control.get()) : nullptr;
    return control ? control->Frame.data() : nullptr;
}

// Off, with the reason in its status tip and under its hint.
void disableWithReason(QAction* action, const QString& reason)
{
    // The reason is appended to the present hint, so a second call for the same action would add
    // another line.
    action->setEnabled(false);
    action->setStatusTip(reason);
    action->setToolTip(action->toolTip() + QStringLiteral("\n") + reason);
}

} // namespace

// --- common ------------------------------------------------------------------------------------

TPvQjCustomNoteViewController::TPvQjCustomNoteViewController() : m_actionOwner(std::make_unique<QObject>())
{
    // Both controls must exist before a derived constructor runs: those constructors cast the
    // navigation control to TPvQjFrameControl and put their tree into it.
    NavigationDisplay->Control = std::make_unique<TPvQjFrameControl>();
    DataDisplay->Control = std::make_unique<TPvQjFrameControl>();
    // Action(tag) reads ViewActions by index, so these six calls have to stay in tag order without
    // gaps.
    addAction(0, "acNewNote", QStringLiteral("New"), QStringLiteral("New Note"));
    addAction(1, "acEditNote", QStringLiteral("Edit"), QStringLiteral("Edit Note"));
    addAction(2, "acDeleteNote", QStringLiteral("Delete"), QStringLiteral("Delete Note"));
    addAction(3, "acBrowseNote", QStringLiteral("Browse"), QStringLiteral("Browse Note"));
    addAction(4, "acCopyNote", QStringLiteral("&Copy note to clipboard"), QStringLiteral("Copy note to clipboard"));
    addAction(5, "acShareNote", QStringLiteral("Share"), QStringLiteral("Share"));
    // Notes are shared to microblogs once accounts can be kept; browsing a note has nothing to open.
    disableWithReason(Action(3), QStringLiteral("A note has no page to browse."));
    disableWithReason(Action(5), QStringLiteral("Sharing notes comes with the microblog accounts."));
    // Edit, Delete and Copy start disabled until a selection is reported. Browse and Share are not
    // touched by updateNoteActions and so keep their disabled state.
    updateNoteActions(false);
}

TPvQjCustomNoteViewController::~TPvQjCustomNoteViewController() = default;

// The action belongs to m_actionOwner, which is also the context of the connection, so the handler
// that captures this controller goes away together with the action. Tags from 6 up are left out of
// ViewActions; a derived view keeps the returned pointer itself.
QAction* TPvQjCustomNoteViewController::addAction(int tag, const char* name, const QString& caption, const QString& hint)
{
    auto* action = new QAction(caption, m_actionOwner.get());
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setData(tag);
    QObject::connect(action, &QAction::triggered, m_actionOwner.get(), [this, action] { ExecuteAction(action); });
    if (tag < 6)
        ViewActions << action;
    return action;
}

// Dispatches on the tag stored in the action's data. The targets are virtual, so a derived view
// changes what an action does by overriding the method; a tag without a case does nothing.
void TPvQjCustomNoteViewController::ExecuteAction(QAction* action)
{
    switch (action->data().toInt()) {
    case 0:
        NewNote();
        break;
    case 1:
        EditNote();
        break;
    case 2:
        DeleteNote();
        break;
    case 3:
        BrowseNote();
        break;
    case 4:
        CopyNote();
        break;
    default:
        break;
    }
}

// Runs the work at once, before returning, which is why callers may capture their locals by
// reference. Exceptions not derived from std::exception pass through to the caller.
bool TPvQjCustomNoteViewController::guarded(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

// Resolved anew on each call, since the frame in the display can be set later than construction.
// Null also when the frame is of another type.
TframNoteList* TPvQjCustomNoteViewController::NoteList() const
{
    return qobject_cast<TframNoteList*>(frameOf(DataDisplay.get()));
}

// The number is the row count of the list, whatever is selected in it, and 0 without a list.
int TPvQjCustomNoteViewController::GetSelectedValue()
{
    return NoteList() ? NoteList()->GetRowCount() : 0;
}

// Overwrites the whole record, so an override calls this first and adds its own defaults
// afterwards.
void TPvQjCustomNoteViewController::GetDefaultNote(TPvQjNoteInfoRec& note)
{
    note = TPvQjNoteInfoRec();
    note.Id = 0;
    note.Priority = 0;
    note.OwnNote = true;
}

// Without a list the record is left as the caller passed it in.
void TPvQjCustomNoteViewController::GetFocusedNote(TPvQjNoteInfoRec& note)
{
    if (NoteList())
        note = NoteList()->GetFocusedNote();
}

void TPvQjCustomNoteViewController::GetSelectedNotes(bool fromStore, TPvQjNoteInfoArray& notes)
{
    if (NoteList())
        notes = NoteList()->GetSelectedNotes(fromStore);
}

// The selection is reported even without a list, so that the actions are worked out again.
void TPvQjCustomNoteViewController::NoteUpdated(const TPvQjNoteInfoRec& note)
{
    if (NoteList())
        NoteList()->UpdateNoteRow(note);
    DoSelectionChanged();
}

void TPvQjCustomNoteViewController::NoteDeleted(const TPvQjNoteInfoRec& note)
{
    if (NoteList())
        NoteList()->DeleteNoteRow(note);
    DoSelectionChanged();
}

void TPvQjCustomNoteViewController::NewNote()
{
    TPvQjNoteInfoRec note;
    GetDefaultNote(note);
    if (OnNewNote)
        OnNewNote(note);
}

// With no list the array stays empty, so the one test for emptiness covers both a missing list and
// a missing selection.
void TPvQjCustomNoteViewController::EditNote()
{
    guarded([this] {
        TPvQjNoteInfoArray notes;
        GetSelectedNotes(true, notes);
        if (OnOpenNotes && !notes.isEmpty())
            OnOpenNotes(notes, 0);
    });
}

// IsNoteView decides both how the selection is read and what the callback is told, so the two
// always agree. No row is removed here; that happens in NoteDeleted.
void TPvQjCustomNoteViewController::DeleteNote()
{
    guarded([this] {
        TPvQjNoteInfoArray notes;
        GetSelectedNotes(IsNoteView(), notes);
        if (OnDeleteNotes && !notes.isEmpty())
            OnDeleteNotes(IsNoteView(), notes);
    });
}

void TPvQjCustomNoteViewController::CopyNote()
{
    if (NoteList())
        guarded([this] { NoteList()->CopySelectedNotes(); });
}

// Wraps the single note in an array and uses mode 0, the same call EditNote makes for a selection.
void TPvQjCustomNoteViewController::openFromWorkArea(const TPvQjNoteInfoRec& note)
{
    if (OnOpenNotes)
        OnOpenNotes({note}, 0);
}

// Assigning replaces the handlers of whichever view was attached before, so the view activated
// last receives the list's events. The handlers hold a plain pointer to this controller, which
// must therefore outlive their use.
void TPvQjCustomNoteViewController::AttachDataEvents()
{
    TframNoteList* list = NoteList();
    if (!list)
        return;
    list->OnOpenNote = [this](const TPvQjNoteInfoRec& note) { openFromWorkArea(note); };
    list->OnNewNoteRequest = [this] { NewNote(); };
    list->OnDeleteRequest = [this](QObject*, int) { DeleteNote(); };
}

void TPvQjCustomNoteViewController::Activate()
{
    AttachDataEvents();
}

void TPvQjCustomNoteViewController::updateNoteActions(bool editable)
{
    Action(1)->setEnabled(editable);
    Action(2)->setEnabled(editable);
    Action(4)->setEnabled(editable);
}

// --- statuses ----------------------------------------------------------------------------------

TPvQjNoteStatusViewController::TPvQjNoteStatusViewController()
{
    // Made without a parent and held by a QPointer: if something else deletes the frame first, the
    // pointer becomes null, and the delete in the destructor does nothing.
    m_frame = new TframNoteStatus(nullptr);
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = m_frame.data();
    // The Active test keeps a hidden view's tree from replacing what another view shows in the
    // shared list.
    m_frame->OnStatusChanged = [this](int statusType) {
        if (Active)
            guarded([this, statusType] { ShowStatus(statusType); });
    };
}

TPvQjNoteStatusViewController::~TPvQjNoteStatusViewController()
{
    delete m_frame.data();
}

TframNoteStatus* TPvQjNoteStatusViewController::StatusFrame() const
{
    return m_frame.data();
}

// Root stands in for a missing tree, and DoSelectionChanged disables the note actions for Root.
int TPvQjNoteStatusViewController::SelectedStatus() const
{
    return m_frame ? m_frame->GetStatusType() : PvNoteStatusType::Root;
}

void TPvQjNoteStatusViewController::ShowStatus(int statusType)
{
    if (NoteList())
        NoteList()->ShowStatusNotes(statusType);
    DoSelectionChanged();
}

// Priority 1 is what NoteSaved demands under Important, so a note begun there also appears there
// once saved; with priority 0 it would be turned away.
void TPvQjNoteStatusViewController::GetDefaultNote(TPvQjNoteInfoRec& note)
{
    TPvQjCustomNoteViewController::GetDefaultNote(note);
    if (SelectedStatus() == PvNoteStatusType::Important)
        note.Priority = 1;
}

// Admits a saved note to the list only where the selected status can take it. With Important
// selected, a note of priority 0 returns early, leaving both list and actions as they were;
// statuses without a case do the same.
void TPvQjNoteStatusViewController::NoteSaved(const TPvQjNoteInfoRec& note)
{
    switch (SelectedStatus()) {
    case PvNoteStatusType::Important:
        if (note.Priority != 1)
            return;
        break;
    case PvNoteStatusType::AllNotes:
    case PvNoteStatusType::NotPublished:
        break;
    default:
        return;
    }
    if (NoteList())
        NoteList()->UpdateNoteListRow(note);
    DoSelectionChanged();
}

// A note without a row is treated as newly saved. One that has a row but has gained posts leaves
// the NotPublished list; in the other cases its row is refreshed.
void TPvQjNoteStatusViewController::NoteChanged(const TPvQjNoteInfoRec& note)
{
    if (!NoteList() || !NoteList()->LocateNote(note.Id))
        NoteSaved(note);
    else if (SelectedStatus() == PvNoteStatusType::NotPublished && !note.Posts.isEmpty())
        NoteDeleted(note);
    else
        NoteUpdated(note);
}

void TPvQjNoteStatusViewController::DoSelectionChanged()
{
    updateNoteActions(SelectedStatus() != PvNoteStatusType::Root && NoteList() && !NoteList()->IsSelectionEmpty());
    TPvQjCustomNoteViewController::DoSelectionChanged();
}

void TPvQjNoteStatusViewController::Refresh()
{
    guarded([this] { ShowStatus(SelectedStatus()); });
}

// A node that is already current is kept, so calling this again does not move the user's place in
// the tree.
void TPvQjNoteStatusViewController::InitView()
{
    // The tree binds itself to its controller when made; a fresh view starts at "All Notes".
    if (m_frame && !m_frame->Tree()->currentIndex().isValid())
        m_frame->LocateStatusType(PvNoteStatusType::AllNotes);
    ExpandAll();
}

void TPvQjNoteStatusViewController::ExpandAll()
{
    if (m_frame)
        m_frame->ExpandAll();
}

void TPvQjNoteStatusViewController::CollapseAll()
{
    if (m_frame)
        m_frame->CollapseAll();
}

// Opening a status node in the list moves the tree instead of filling the list directly, which
// keeps tree and list on the same node.
void TPvQjNoteStatusViewController::Activate()
{
    TPvQjCustomNoteViewController::Activate();
    if (TframNoteList* list = NoteList())
        list->OnStatusNodeOpen = [this](int statusType) {
            if (m_frame)
                m_frame->LocateStatusType(statusType);
        };
}

// --- tags --------------------------------------------------------------------------------------

std::function<bool(QString&)>& TPvQjNoteTagViewController::AskTagName()
{
    // One function shared by all tag views, returned by reference so the program can assign it.
    // Assigning does not refresh New Tag; the next updateTagActions does.
    static std::function<bool(QString&)> ask;
    return ask;
}

TPvQjNoteTagViewController::TPvQjNoteTagViewController()
{
    acNewTag = addAction(6, "acNewNoteTag", QStringLiteral("&New Tag"), QStringLiteral("New Tag"));
    acDeleteTag = addAction(7, "acDeleteNoteTag", QStringLiteral("&Delete Tag"), QStringLiteral("Delete tag"));
    // addAction has wired both to ExecuteAction, which has no case for tags 6 and 7. That
    // connection is replaced by direct calls to NewTag and DeleteTag.
    QObject::disconnect(acNewTag, nullptr, m_actionOwner.get(), nullptr);
    QObject::disconnect(acDeleteTag, nullptr, m_actionOwner.get(), nullptr);
    QObject::connect(acNewTag, &QAction::triggered, m_actionOwner.get(), [this] { NewTag(); });
    QObject::connect(acDeleteTag, &QAction::triggered, m_actionOwner.get(), [this] { DeleteTag(); });

    m_frame = new TframNoteTag(nullptr, true);
    static_cast<TPvQjFrameControl*>(NavigationDisplay->Control.get())->Frame = m_frame.data();
    m_frame->SetShowRoot(true);
    m_frame->SetHeadersVisible(false);
    m_frame->SetDeleteColumnVisible(false);
    m_frame->SetCheckMode(false);
    m_frame->SetHiddenTagTypes(0);
    // While inactive or while InitView is binding the tree, a focus change updates the actions but
    // leaves the shared list alone.
    m_frame->OnTagFocused = [this](const QString& name, int tagType) {
        if (Active && !m_binding)
            guarded([&] { ShowTag(name, tagType); });
        else
            updateTagActions();
    };
    m_frame->OnNoteDropped = [this](std::int64_t noteId, const QString& tagName, bool dropFlag) { NotesDropped(noteId, tagName, dropFlag); };
    // The callback receives screen coordinates, as QCursor::pos gives them.
    m_frame->OnClick = [this] {
        if (OnTagFrameClick) {
            const QPoint p = QCursor::pos();
            OnTagFrameClick(p.x(), p.y());
        }
    };
    updateTagActions();
}

TPvQjNoteTagViewController::~TPvQjNoteTagViewController()
{
    delete m_frame.data();
}

TframNoteTag* TPvQjNoteTagViewController::TagFrame() const
{
    return m_frame.data();
}

// Without a current node the answer is Root with an empty name. A negative type is raised to 0
// before narrowing, because -1 would otherwise become 255.
TPvLkTagInfoRec TPvQjNoteTagViewController::SelectedTag() const
{
    if (!m_frame || !m_frame->Tree()->currentIndex().isValid())
        return {QString(), PvNoteTagType::Root};
    QString name;
    m_frame->GetTagName(name);
    return {name, static_cast<std::uint8_t>(std::max(0, m_frame->GetTagType()))};
}

// OnTagSelected comes last, so its receiver finds the list filled and the actions set. If filling
// the list throws, it is not called.
void TPvQjNoteTagViewController::ShowTag(const QString& name, int tagType)
{
    if (NoteList())
        NoteList()->ShowTagNotes(name, tagType);
    DoSelectionChanged();
    if (OnTagSelected)
        OnTagSelected(name, tagType);
}

// Tells whether the note belongs under the selected node. Nodes without a case of their own need a
// tag on the note with the same type and exactly the same name.
bool TPvQjNoteTagViewController::NoteMatchesTag(const TPvQjNoteInfoRec& note) const
{
    const TPvLkTagInfoRec tag = SelectedTag();
    // A post counts once it has a server id; one whose id is empty or just blanks leaves the note
    // unpublished.
    const auto published = [&note] {
        for (const TPvLkMicroBlogPostRec& post : note.Posts)
            if (!post.ServerPostId.trimmed().isEmpty())
                return true;
        return false;
    };
    switch (tag.TagType) {
    case PvNoteTagType::Important:
        return note.Priority == 1;
    case PvNoteTagType::NotPublished:
        return !published();
    case PvNoteTagType::Published:
        return published();
    case PvNoteTagType::AllNotes:
        return true;
    default:
        for (const TPvLkTagInfoRec& t : note.Tags)
            if (t.Name == tag.Name && t.TagType == tag.TagType)
                return true;
        return false;
    }
}

// A note that was edited out of the selected node loses its row. With a user tag selected, saving
// the note without that tag ends in DeleteNoteRow.
void TPvQjNoteTagViewController::NoteSaved(const TPvQjNoteInfoRec& note)
{
    if (NoteList()) {
        if (NoteMatchesTag(note))
            NoteList()->UpdateNoteListRow(note);
        else
            NoteList()->DeleteNoteRow(note);
    }
    DoSelectionChanged();
}

void TPvQjNoteTagViewController::NoteUpdated(const TPvQjNoteInfoRec& note)
{
    if (NoteList()) {
        if (NoteMatchesTag(note))
            NoteList()->UpdateNoteRow(note);
        else
            NoteList()->DeleteNoteRow(note);
    }
    DoSelectionChanged();
}

void TPvQjNoteTagViewController::NoteChanged(const TPvQjNoteInfoRec& note)
{
    NoteUpdated(note);
}

// StoreNoteTags fills the local record. An Id still 0 afterwards means there is no note to show,
// so the list is left as it is.
void TPvQjNoteTagViewController::NotesDropped(std::int64_t noteId, const QString& tagName, bool dropFlag)
{
    if (!NoteList())
        return;
    guarded([&] {
        TPvQjNoteInfoRec note;
        NoteList()->StoreNoteTags(std::int32_t(noteId), tagName, note, dropFlag);
        if (note.Id != 0)
            NoteSaved(note);
    });
}

// A false answer from the name dialog ends the call before the tree is touched.
void TPvQjNoteTagViewController::NewTag()
{
    if (!m_frame || !AskTagName())
        return;
    QString name;
    if (!AskTagName()(name))
        return;
    guarded([&] { m_frame->AddTag(name); });
}

void TPvQjNoteTagViewController::DeleteTag()
{
    if (m_frame)
        guarded([this] { m_frame->ConfirmDeleteTag(); });
}

// The options are kept even without a tree. Hidden types are applied first, so that the tag is
// then sought among the entries that remain.
void TPvQjNoteTagViewController::SetOptions(const TPvQjNoteTagViewOptionRec& options)
{
    m_options = options;
    if (!m_frame)
        return;
    m_frame->SetHiddenTagTypes(options.HiddenTagTypes);
    m_frame->LocateTag(options.Tag.TagType, options.Tag.Name);
}

bool TPvQjNoteTagViewController::LocateTag(int tagType, const QString& name)
{
    return m_frame && m_frame->LocateTag(tagType, name);
}

bool TPvQjNoteTagViewController::LocateFirstUserTag()
{
    return m_frame && m_frame->LocateFirstUserTag();
}

TPvLkTagInfoRec TPvQjNoteTagViewController::GetWorkAreaSelectedTag() const
{
    return NoteList() ? NoteList()->GetSelectedTag() : TPvLkTagInfoRec{QString(), PvNoteTagType::Root};
}

// Gives the new note what NoteMatchesTag will look for: the user tag itself, or priority 1 under
// Important. A note started under another node gets no extra mark.
void TPvQjNoteTagViewController::GetDefaultNote(TPvQjNoteInfoRec& note)
{
    TPvQjCustomNoteViewController::GetDefaultNote(note);
    const TPvLkTagInfoRec tag = SelectedTag();
    if (tag.TagType == PvNoteTagType::UserTag)
        note.Tags.append({tag.Name, PvNoteTagType::UserTag});
    else if (tag.TagType == PvNoteTagType::Important)
        note.Priority = 1;
}

// Note actions need a real node, a selection and the list in its grid form. New Tag depends on the
// name dialog being set, and Delete Tag on a user tag being current.
void TPvQjNoteTagViewController::updateTagActions()
{
    const int type = SelectedTag().TagType;
    const bool editable = type != PvNoteTagType::Root && type != PvNoteTagType::MyTags && NoteList() && !NoteList()->IsSelectionEmpty()
                          && NoteList()->ViewKind() == TPvQjNoteListViewKind::NoteGrid;
    updateNoteActions(editable);
    acNewTag->setEnabled(bool(AskTagName()));
    acDeleteTag->setEnabled(m_frame && m_frame->Tree()->currentIndex().isValid() && type == PvNoteTagType::UserTag);
}

void TPvQjNoteTagViewController::DoSelectionChanged()
{
    updateTagActions();
    TPvQjCustomNoteViewController::DoSelectionChanged();
}

void TPvQjNoteTagViewController::Refresh()
{
    const TPvLkTagInfoRec tag = SelectedTag();
    guarded([&] { ShowTag(tag.Name, tag.TagType); });
}

void TPvQjNoteTagViewController::InitView()
{
    if (!m_frame)
        return;
    // Bound without showing every node it passes; a fresh view starts at "All Notes".
    m_binding = true;
    m_frame->BeginUpdate();
    m_frame->EndUpdate();
    if (!m_frame->Tree()->currentIndex().isValid())
        m_frame->LocateTag(PvNoteTagType::AllNotes, QString());
    m_binding = false;
    ExpandAll();
    updateTagActions();
}

void TPvQjNoteTagViewController::ExpandAll()
{
    if (m_frame)
        m_frame->ExpandAll();
}

void TPvQjNoteTagViewController::CollapseAll()
{
    if (m_frame)
        m_frame->CollapseAll();
}

// A set OnNoteOpen takes the note entirely; OnOpenNotes is then not called.
void TPvQjNoteTagViewController::openFromWorkArea(const TPvQjNoteInfoRec& note)
{
    if (OnNoteOpen)
        OnNoteOpen(note);
    else
        TPvQjCustomNoteViewController::openFromWorkArea(note);
}

void TPvQjNoteTagViewController::Activate()
{
    TPvQjCustomNoteViewController::Activate();
    TframNoteList* list = NoteList();
    if (!list)
        return;
    list->OnTagNodeOpen = [this](const QString& name, int tagType) { LocateTag(tagType, name); };
    // The callback is looked up when the menu is asked for, so it may be set or changed after
    // activation.
    list->OnNoteContextMenu = [this](int onRow, int x, int y) {
        if (OnNoteContextMenu)
            OnNoteContextMenu(onRow, x, y);
    };
}
