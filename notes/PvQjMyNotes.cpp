/*
 * Opens, saves and deletes notes for a set of views, with the records themselves held by the note
 * store. A view's request travels up through the callbacks of the view list into the module, and
 * the outcome comes back down as notifications to the active views. An editor saves through a
 * callback into SaveNote, which writes to the store first and then tells the note views and the
 * recent list. Deleting starts with a question to the user and then goes either to the store or,
 * for published messages, to a request handler set from outside. The last functions pass changes
 * of posts and accounts to the microblog-list views.
 */
#include "notes/PvQjMyNotes.h"

#include "core/PvJObjResourceLinkManager.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/HourglassCursor.h"
#include "core/ui/PvJLibDlg.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "notes/PvQjMicroBlogListViewController.h"
#include "notes/PvQjNoteViewControllers.h"
#include "notes/dmNotes.h"
#include "notes/frmPvJDlgDeleteNoteConfirmation.h"
#include "notes/frmPvJNoteEditor.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QWidget>

TPvQjMyNotes* PvQjMyNotes = nullptr;

namespace {

// Counts the note just saved as well: AddRecentNote puts it in front and keeps at most nine older
// ones behind it.
constexpr int kMaxRecentNotes = 10;
// Owner type of notes among the referees of resource links.
constexpr std::uint8_t kNoteRefereeType = 2;
const QString kSaveError = QStringLiteral("Error saving note.");

// The store's own message wins; the fallback covers a failure reported without text, so the user
// is not shown an empty error.
QString failureText(const TPvQjExecResultRec& result, const QString& fallback)
{
    return result.Message.isEmpty() ? fallback : result.Message;
}

} // namespace

// --- view list ---------------------------------------------------------------------------------

TPvQjCustomNoteViewController* TPvQjMyNotesViewList::CreateViewController(int kind)
{
    // An unknown kind, or the microblog kind while its data module is absent, gives null and adds
    // nothing to the list, so callers have to test the result.
    TPvQjCustomNoteViewController* view = nullptr;
    switch (kind) {
    case PvNoteViewKind::Status:
        view = new TPvQjNoteStatusViewController();
        break;
    case PvNoteViewKind::Tag:
        view = new TPvQjNoteTagViewController();
        break;
    case PvNoteViewKind::MicroBlogList:
        if (!dmMicroBlogList)
            return nullptr;
        view = new TPvQjMicroBlogListViewController();
        break;
    default:
        return nullptr;
    }
    // Each of these lambdas looks up the list's own handler when it is called, not when the view
    // is made. A handler assigned later therefore still takes effect, and an unset one is skipped.
    view->OnNewNote = [this](const TPvQjNoteInfoRec& note) {
        if (OnNewNote)
            OnNewNote(note);
    };
    view->OnOpenNotes = [this](const TPvQjNoteInfoArray& notes, int mode) {
        if (OnOpenNotes)
            OnOpenNotes(notes, mode);
    };
    view->OnDeleteNotes = [this](bool isNoteView, const TPvQjNoteInfoArray& notes) {
        if (OnDeleteNotes)
            OnDeleteNotes(isNoteView, notes);
    };
    AddController(view);
    return view;
}

// The cast is unchecked, so the list may hold only controllers derived from
// TPvQjCustomNoteViewController, as those added by CreateViewController are.
TPvQjCustomNoteViewController* TPvQjMyNotesViewList::NoteView(int index) const
{
    return static_cast<TPvQjCustomNoteViewController*>(Item(index));
}

// --- module ------------------------------------------------------------------------------------

TPvQjMyNotes::TPvQjMyNotes() : m_notes(std::make_unique<TdmNotes>())
{
    dmNotes = m_notes.get();
    ViewList.OnNewNote = [this](const TPvQjNoteInfoRec& note) { OpenNewNote(note); };
    ViewList.OnOpenNotes = [this](const TPvQjNoteInfoArray& notes, int mode) { OpenNotes(notes, mode); };
    ViewList.OnDeleteNotes = [this](bool isNoteView, const TPvQjNoteInfoArray& notes) { DeleteNotes(isNoteView, notes); };
}

// The order matters. Editors are cut off first because their callbacks hold this object; the views
// go next, while m_notes and dmNotes are still valid for them; the notes data goes last.
TPvQjMyNotes::~TPvQjMyNotes()
{
    // Open editors outlive the module: their save goes nowhere after it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<TfrmPvJNoteEditor*>(w)) {
            editor->SetOnSaveNote(nullptr);
            editor->SetOnNewNote(nullptr);
        }
    NoteStore.reset();
    // Takes controllers from the end until none is left, which relies on RemoveController
    // shrinking the list each time.
    while (ViewList.Count() > 0)
        ViewList.RemoveController(ViewList.Item(ViewList.Count() - 1));
    // The global is cleared only while it still points at this object's data, so a pointer set by
    // someone else in the meantime survives.
    if (dmNotes == m_notes.get())
        dmNotes = nullptr;
    m_notes.reset();
}

// Every store access of the module goes through here. A store assigned to NoteStore beforehand is
// kept; otherwise the session's store is fetched on first use, and without an open database the
// call raises instead of returning.
IPvQjDBTaskNote& TPvQjMyNotes::store()
{
    if (!NoteStore && dmQessikDB && dmQessikDB->DBTask())
        NoteStore = dmQessikDB->DBTask()->Note();
    if (!NoteStore)
        throw pv::Exception(QStringLiteral("The database is not open."));
    // The notes data shares this store, but one it already holds is not replaced.
    if (!m_notes->NoteStore)
        m_notes->NoteStore = NoteStore;
    return *NoteStore;
}

void TPvQjMyNotes::GetSupportedViews(TPvQjMyNotesSupportedViewArray& views) const
{
    // Offers two of the three kinds CreateViewController can build; the status view can be created
    // but is not listed here.
    views = {{QStringLiteral("MicroBlogAccountView"), PvNoteViewKind::MicroBlogList, QString(), 0},
             {QStringLiteral("NoteTagView"), PvNoteViewKind::Tag, QString(), 0}};
}

// --- opening -----------------------------------------------------------------------------------

TfrmPvJNoteEditor* TPvQjMyNotes::FindOpenEditor(std::int32_t noteId)
{
    // Id 0 marks a note not stored yet and identifies nothing, so two new notes each get an editor
    // of their own.
    if (noteId == 0)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* editor = qobject_cast<TfrmPvJNoteEditor*>(w);
        // An editor that still exists but is hidden does not count as open.
        if (editor && editor->isVisible() && editor->IsEditingNote(noteId))
            return editor;
    }
    return nullptr;
}

// When the note is already open, its editor only comes forward: the record and mode passed in are
// ignored, so edits in progress are not overwritten.
TfrmPvJNoteEditor* TPvQjMyNotes::OpenEditor(const TPvQjNoteInfoRec& note, int mode)
{
    pv::HourglassCursor hourglass;
    if (TfrmPvJNoteEditor* open = FindOpenEditor(note.Id)) {
        open->ShowEditor();
        return open;
    }
    // The editor has no parent and no pointer to it is kept here. FindOpenEditor and the
    // destructor reach it again through the application's top-level widgets.
    auto* editor = new TfrmPvJNoteEditor(nullptr);
    editor->SetOnSaveNote([this](TPvQjNoteInfoRec& saved, bool& ok, QString& errorText) { EditorSaveNote(saved, ok, errorText); });
    editor->SetOnNewNote([this] { NewNote(); });
    editor->OpenNote(note, static_cast<std::uint8_t>(mode));
    return editor;
}

void TPvQjMyNotes::OpenNote(std::int32_t noteId, int mode, std::int32_t postId)
{
    try {
        TPvLkNoteDataController controller;
        // A positive postId takes precedence: with noteId 5 and postId 12 the note of post 12 is
        // opened and 5 is ignored, while postId 0 opens note 5.
        const bool found = postId > 0 ? GetNoteOfPost(postId, controller) : GetNote(noteId, controller);
        if (found && !controller.Notes.isEmpty())
            OpenEditor(controller.Notes.first(), mode);
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TPvQjMyNotes::OpenNoteRecord(const TPvQjNoteInfoRec& note, int mode)
{
    OpenEditor(note, mode);
}

void TPvQjMyNotes::OpenNewNote(const TPvQjNoteInfoRec& note)
{
    OpenEditor(note, 0);
}

void TPvQjMyNotes::OpenNotes(const TPvQjNoteInfoArray& notes, int mode)
{
    for (const TPvQjNoteInfoRec& note : notes)
        OpenEditor(note, mode);
}

void TPvQjMyNotes::NewNote()
{
    TPvQjNoteInfoRec note;
    note.Id = 0;
    note.Priority = 0;
    note.OwnNote = true;
    OpenEditor(note, 0);
}

// Keeps two outcomes apart: false means that the store answered but has no such note, while a
// failure raises. GetNote and GetNoteOfPost pass the exception on, so their callers have to be
// ready for it.
bool TPvQjMyNotes::readNote(bool ofPost, std::int32_t id, TPvLkNoteDataController& controller)
{
    TPvQjExecResultRec result;
    const bool found = ofPost ? store().GetNoteOfPost(id, controller, result) : store().GetNote(id, controller, result);
    if (result.Failed)
        throw pv::Exception(failureText(result, QStringLiteral("The note cannot be read.")));
    return found;
}

bool TPvQjMyNotes::GetNote(std::int32_t noteId, TPvLkNoteDataController& controller)
{
    return readNote(false, noteId, controller);
}

bool TPvQjMyNotes::GetNoteOfPost(std::int32_t postId, TPvLkNoteDataController& controller)
{
    return readNote(true, postId, controller);
}

bool TPvQjMyNotes::GetRecentNote(int index, TPvLkNoteDataController& controller)
{
    // An index outside the list gives false. Otherwise just the id is taken from the recent list
    // and the note is read again, so the caller gets its stored state and not the copy kept at the
    // last save.
    if (index < 0 || index >= m_recent.size())
        return false;
    return GetNote(m_recent.at(index).Id, controller);
}

// --- saving ------------------------------------------------------------------------------------

bool TPvQjMyNotes::SaveNote(TPvQjNoteInfoRec& note, QString& errorText)
{
    errorText.clear();
    TPvQjExecResultRec result;
    bool saved = false;
    try {
        // The id alone decides between update and insert. Both the returned value and
        // result.Failed must agree before the save counts as done.
        if (note.Id != 0) {
            saved = store().UpdateNote(note, result) && !result.Failed;
        } else {
            // AddNote works on a copy, so a refused insert leaves the caller's record as it was,
            // still with id 0, and a second attempt inserts again.
            TPvQjNoteInfoRec stored = note;
            const std::int32_t id = store().AddNote(stored, result);
            saved = id > 0 && !result.Failed;
            if (saved) {
                note = stored;
                // The id must be set before NoteSaved runs, since the recent list tells notes
                // apart by it.
                note.Id = id;
            }
        }
    } catch (const std::exception& e) {
        result.Message = QString::fromUtf8(e.what());
        saved = false;
    }
    if (!saved) {
        // A store message "Disk full" gives "Error saving note." with "Disk full" on the next
        // line; without a message the first line stands alone.
        errorText = result.Message.isEmpty() ? kSaveError : kSaveError + QStringLiteral("\n") + result.Message;
        return false;
    }
    NoteSaved(note);
    return true;
}

void TPvQjMyNotes::EditorSaveNote(TPvQjNoteInfoRec& note, bool& ok, QString& errorText)
{
    ok = SaveNote(note, errorText);
}

void TPvQjMyNotes::NoteSaved(const TPvQjNoteInfoRec& note)
{
    NotifyNoteSaved(note);
    AddRecentNote(note);
}

void TPvQjMyNotes::NotifyNoteSaved(const TPvQjNoteInfoRec& note)
{
    for (int i = 0; i < ViewList.Count(); ++i) {
        TPvQjCustomNoteViewController* view = ViewList.NoteView(i);
        // Views that do not show notes, such as the microblog-list view, are passed over along
        // with the inactive ones.
        if (!view->Active || !view->IsNoteView())
            continue;
        // Caught inside the loop so that one failing view does not keep the others from hearing of
        // the save, nor turn a successful save into a failed one.
        try {
            view->NoteSaved(note);
        } catch (const std::exception& e) {
            // The note is stored; a view that cannot show it says why.
            ShowErrorMessage(QString::fromUtf8(e.what()));
        }
    }
}

void TPvQjMyNotes::AddRecentNote(const TPvQjNoteInfoRec& note)
{
    // The saved note goes first and its older entry is dropped: with 3, 7, 5 in the list, saving 7
    // gives 7, 3, 5. When ten others are already there, the last one falls out.
    TPvQjNoteInfoArray recent{note};
    for (const TPvQjNoteInfoRec& old : m_recent) {
        if (recent.size() >= kMaxRecentNotes)
            break;
        if (old.Id != note.Id)
            recent.append(old);
    }
    m_recent = recent;
}

// --- deleting ----------------------------------------------------------------------------------

bool TPvQjMyNotes::DeleteNote(const TPvQjNoteInfoRec& note)
{
    TPvQjExecResultRec result;
    bool deleted = false;
    try {
        // An exception leaves deleted at false, so it ends in the same error path as a refusal,
        // before links or views are touched.
        deleted = store().DeleteNote(note.Id, result) && !result.Failed;
    } catch (const std::exception& e) {
        result.Message = QString::fromUtf8(e.what());
    }
    if (!deleted) {
        ShowErrorMessage(failureText(result, QStringLiteral("The note cannot be deleted.")));
        return false;
    }
    try {
        ResourceLinkManager()->RefereeDeleted(note.Id, kNoteRefereeType);
    } catch (const std::exception& e) {
        // The note is gone; links that still name it are reported, and the views follow anyway.
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    for (int i = 0; i < ViewList.Count(); ++i) {
        TPvQjCustomNoteViewController* view = ViewList.NoteView(i);
        // Unlike a save, a deletion is announced to every active view, whether or not it is a note
        // view.
        if (view->Active)
            view->NoteDeleted(note);
    }
    return true;
}

void TPvQjMyNotes::DeleteNoteById(std::int32_t noteId)
{
    try {
        TPvLkNoteDataController controller;
        if (GetNote(noteId, controller) && !controller.Notes.isEmpty())
            DeleteNote(controller.Notes.first());
    } catch (const std::exception& e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// Stops at the first post that cannot be requested; requests made for earlier posts are not taken
// back. A note without posts gives true without needing a handler.
bool TPvQjMyNotes::deletePostsOnline(const TPvQjNoteInfoRec& note, bool archiveOnly, bool keepNote)
{
    for (const TPvLkMicroBlogPostRec& post : note.Posts) {
        QString error;
        if (!OnRequestDeleteStatus) {
            ShowErrorMessage(QStringLiteral("Published messages cannot be deleted: no microblog account can be reached."));
            return false;
        }
        if (!OnRequestDeleteStatus(post, archiveOnly, keepNote, error)) {
            ShowErrorMessage(error.isEmpty() ? QStringLiteral("The message cannot be deleted.") : error);
            return false;
        }
    }
    return true;
}

void TPvQjMyNotes::DeleteNotes(bool isNoteView, const TPvQjNoteInfoArray& notes)
{
    if (notes.isEmpty())
        return;
    const QString hint = QStringLiteral("(If these are not your published messages, then only associated message archive will be deleted.)");
    auto dialog = std::make_unique<TfrmPvJDlgDeleteNoteConfirmation>(QApplication::activeWindow());
    const bool confirmed =
        isNoteView ? dialog->Execute(QStringLiteral("Delete Note"), QStringLiteral("Do you want to delete selected note(s)?"),
                                     QStringLiteral("Delete note && associated message archives"),
                                     QStringLiteral("Delete note, associated message archives && published messages"), hint, false)
                   : dialog->Execute(QStringLiteral("Delete Message"), QStringLiteral("Do you want to delete selected published message(s)?"),
                                     QStringLiteral("Delete published message && associated message archive"),
                                     QStringLiteral("Delete associated message archive only"), hint, true);
    if (!confirmed)
        return;
    // The choice is read before the dialog is destroyed, and the dialog is gone before the
    // hourglass and the deletions start.
    const int choice = dialog->GetChoice();
    dialog.reset();
    pv::HourglassCursor hourglass;
    for (const TPvQjNoteInfoRec& note : notes) {
        // For notes, choice 1 deletes through the store, and the other choice sends online
        // requests with keepNote false and does not call DeleteNote itself. For messages keepNote
        // is true, and choice 2 limits the request to the archive. A failed online request ends
        // the whole run, leaving later notes untouched.
        if (isNoteView) {
            // A note without published messages has nothing to delete online: it goes as with choice 1.
            if (choice == 1 || note.Posts.isEmpty())
                DeleteNote(note);
            else if (!deletePostsOnline(note, false, false))
                return;
        } else if (!deletePostsOnline(note, choice == 2, true)) {
            return;
        }
    }
}

// --- relays ------------------------------------------------------------------------------------

void TPvQjMyNotes::CountPost(const TPvQjNoteInfoRec& note)
{
    m_notes->CountPost(note);
}

void TPvQjMyNotes::AddPostStatistics(const TPvJMicroblogAccountPostStatisticRec& record)
{
    m_notes->AddPostStatistics(record);
}

void TPvQjMyNotes::NotifyNoteChanged(std::int32_t noteId)
{
    for (int i = 0; i < ViewList.Count(); ++i) {
        TPvQjCustomNoteViewController* view = ViewList.NoteView(i);
        if (!view->Active)
            continue;
        // The note is read afresh for each active view, so nothing is read when no view is active,
        // and a note no longer found is not announced.
        TPvLkNoteDataController controller;
        if (GetNote(noteId, controller) && !controller.Notes.isEmpty())
            view->NoteChanged(controller.Notes.first());
    }
}

namespace {

// The active microblog-list views.
QList<TPvQjMicroBlogListViewController*> activeMicroBlogViews(const TPvQjMyNotesViewList& list)
{
    // Returns a separate list of pointers, so callers loop over that and not over the view list
    // itself.
    QList<TPvQjMicroBlogListViewController*> views;
    for (int i = 0; i < list.Count(); ++i)
        if (auto* view = dynamic_cast<TPvQjMicroBlogListViewController*>(list.NoteView(i)); view && view->Active)
            views << view;
    return views;
}

} // namespace

bool TPvQjMyNotes::DeletePostArchive(std::int32_t accountId, const TPvLkMicroBlogPostArray& posts, int flag)
{
    if (!dmMicroBlogAccount)
        return false;
    TPvQjIntArray ids;
    // The store is addressed by PostId, whereas NotifyPostsDeleted finds the rows by ServerPostId,
    // so each record needs both.
    for (const TPvLkMicroBlogPostRec& post : posts)
        ids << post.PostId;
    if (!dmMicroBlogAccount->DeletePostArchive(accountId, ids, flag))
        return false;
    // Rows are dropped only after the archive deletion succeeded; a refusal leaves the views as
    // they are.
    NotifyPostsDeleted(accountId, posts);
    return true;
}

void TPvQjMyNotes::NotifyPostsDeleted(std::int32_t accountId, const TPvLkMicroBlogPostArray& posts)
{
    for (TPvQjMicroBlogListViewController* view : activeMicroBlogViews(ViewList)) {
        if (TframNoteList* list = view->NoteList())
            for (const TPvLkMicroBlogPostRec& post : posts)
                list->DeleteStatusRow(accountId, post.ServerPostId);
        // Runs once per view after all its rows are gone, and also when the view has no note list.
        view->DoSelectionChanged();
    }
}

void TPvQjMyNotes::RefreshAccountListViews(std::int32_t accountId)
{
    for (TPvQjMicroBlogListViewController* view : activeMicroBlogViews(ViewList)) {
        const TPvLkNoteMicroBlogListInfoRec& node = view->SelectedList();
        const int type = node.MicroBlogListType;
        // Both ranges include their ends: types 6, 7 and 8 and the user lists from first to last.
        // A view showing another account or type is left alone.
        if (node.AccountId == accountId && ((type >= 6 && type <= 8) || (type >= PvMicroBlogListType::FirstUserList && type <= PvMicroBlogListType::LastUserList)))
            view->Refresh();
    }
}

void TPvQjMyNotes::AccountChanged(std::int32_t accountId, std::int32_t count)
{
    for (TPvQjMicroBlogListViewController* view : activeMicroBlogViews(ViewList)) {
        const TPvLkNoteMicroBlogListInfoRec& node = view->SelectedList();
        // The hint goes only to a view whose selected node is this account's connections and whose
        // note list exists.
        if (node.AccountId == accountId && node.MicroBlogListType == PvMicroBlogListType::Connections && view->NoteList())
            view->NoteList()->SetFollowerCountHint(count);
    }
}
