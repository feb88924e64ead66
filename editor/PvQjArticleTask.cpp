/*
 * Runs one open entry: it joins the entry's record, the editor that suits the entry's type and the
 * services behind both, and passes editor events on to the handlers its host has set. Initialize
 * comes first because it makes the record; New or Load then fills the record and creates the
 * editor, and calls that need an editor raise until that is done. Content goes from the record's
 * stream into the editor and on saving back into the record, together with pictures and plain
 * text. Rich-text editors are made on the main thread by one shared factory, and background work
 * on them runs under a process-wide lock. Previews and converted pictures are written to a folder
 * of the task's own, which goes when the task's files object does.
 */
#include "editor/PvQjArticleTask.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjSpelling.h"
#include "editor/frmPvQjDlgSpellCheck.h"

#include "companion/PvLkHTMLEditor/PvLkHTMLEditorIntf.h"
#include "companion/PvLkHTMLTask/PvLkHTMLTaskIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/binder/PvJDLLBinder.h"
#include "editor/PvQjArticlePhoto.h"
#include "editor/PvQjArticleTaskPictureItem.h"
#include "editor/PvQjArticleTaskProperties.h"
#include "editor/PvQjArticleTaskWordCounter.h"
#include "editor/PvQjRVEditor.h"
#include "editor/frmPvQjDlgWordCount.h"
#include "platform/DateTime.h"
#include "platform/MessageWindow.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QWidget>
#include <any>

namespace {

// Messages of the factory's window. The numbers must differ, since the window keeps a separate
// handler for each of these.
constexpr int kCreateEditor = 3425;
constexpr int kReleaseEditor = 3426;
constexpr int kDetachEditor = 3464;

// Without an application object the answer is false, also on the thread that will later be the
// main one; Instance tests for that case itself.
bool onMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// One lock for the whole process, made on first use. It is recursive, so a thread that already
// holds it can enter again without blocking itself.
std::recursive_mutex& contentMutex()
{
    static std::recursive_mutex m;
    return m;
}

QString baseName(const QString& fileName) { return QFileInfo(fileName).completeBaseName(); }

// Raises with the file's name and the system's reason, so callers need no test of their own; an
// empty result means an empty file.
QString readUtf8(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw pv::Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    return QString::fromUtf8(f.readAll());
}

void writeUtf8(const QString& fileName, const QString& text)
{
    QFile f(fileName);
    // Truncating matters in BuildPreviewHTML, which writes the finished page over the file the
    // editor has just filled; a shorter page would otherwise keep the old tail.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw pv::Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Factory

struct TPvJArticleTaskThreadSafe::Impl {
    pv::MessageWindow window{QStringLiteral("PvJArticleTaskThreadSafe")};
    // This second reference keeps a rich-text editor alive after its task has let go, so that its
    // control can be destroyed on the main thread.
    QList<QPair<std::int32_t, pv::IntfPtr<IPvQjEditor>>> editors; // main thread only
};

TPvJArticleTaskThreadSafe::TPvJArticleTaskThreadSafe() : m_impl(std::make_unique<Impl>())
{
    // Creation needs arguments and a result, so it travels as a function. Release and detach carry
    // just the editor's number in wParam, and a number that is not in the list is ignored.
    PvQjHandleRunOnMain(m_impl->window, kCreateEditor);
    m_impl->window.setHandler(kReleaseEditor, [this](const pv::Message& m) -> qintptr {
        for (int i = 0; i < m_impl->editors.size(); ++i)
            if (m_impl->editors[i].first == m.wParam) {
                m_impl->editors.removeAt(i);
                break;
            }
        return 0;
    });
    m_impl->window.setHandler(kDetachEditor, [this](const pv::Message& m) -> qintptr {
        for (auto& e : m_impl->editors)
            if (e.first == m.wParam) {
                // Gives the editor no panel as host. LoadContent and SaveContentToImage ask for
                // this when the entry view was not created.
                e.second->SetHostWindow(nullptr);
                break;
            }
        return 0;
    });
}

// Defined here because the unique_ptr needs the complete Impl type to delete it.
TPvJArticleTaskThreadSafe::~TPvJArticleTaskThreadSafe() = default;

// The factory must be built on the main thread, since its window serves messages there. A worker
// that comes first hands the construction over and waits, so the main event loop has to be
// running. The object is kept until the process ends.
TPvJArticleTaskThreadSafe& TPvJArticleTaskThreadSafe::Instance()
{
    static TPvJArticleTaskThreadSafe* instance = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        if (onMainThread() || !QCoreApplication::instance()) {
            instance = new TPvJArticleTaskThreadSafe;
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { instance = new TPvJArticleTaskThreadSafe; }, Qt::BlockingQueuedConnection);
    });
    return *instance;
}

// Returns the number by which the editor is later detached or released; tasks use 0 for having
// none. The info record may point at the caller's local font and icon, because PvQjRunOnMain does
// not return before the function has run.
std::int32_t TPvJArticleTaskThreadSafe::CreateEditor(const TPvQjCreateInfoRec& info, pv::IntfPtr<IPvQjEditor>& target)
{
    std::int32_t id = 0;
    PvQjRunOnMain(m_impl->window, kCreateEditor, [&] {
        pv::IntfPtr<IPvQjEditor> editor(pv::makeIntf<TPvQjRVEditor>().get());
        target = editor;
        editor->Initialize(info);
        id = ++m_counter;
        m_impl->editors.append({id, editor});
    });
    return id;
}

// The payload is a pointer to a function that lives on the sender's stack, so the message has to
// be sent and not posted. any_cast wants the exact type: the pointer must be to a const
// std::function, as PvQjRunOnMain passes it.
void PvQjHandleRunOnMain(pv::MessageWindow& window, int msg)
{
    window.setHandler(msg, [](const pv::Message& m) -> qintptr {
        (*std::any_cast<const std::function<void()>*>(m.payload))();
        return 0;
    });
}

void PvQjRunOnMain(pv::MessageWindow& window, int msg, const std::function<void()>& fn)
{
    // On the main thread the function runs at once, and its exceptions reach the caller directly.
    if (onMainThread()) {
        fn();
        return;
    }
    std::exception_ptr failure;
    // An exception must not leave the message handler on the main thread. It is caught there,
    // carried over and raised again in the waiting thread, so the caller sees the same error on
    // both paths.
    const std::function<void()> call = [&] {
        try {
            fn();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    // A dropped message means the function did not run. Raising here keeps callers from going on
    // with results that were not filled in.
    if (window.send(msg, 0, 0, &call).dropped())
        throw pv::Exception(QStringLiteral("The program is closing."));
    if (failure)
        std::rethrow_exception(failure);
}

// Waits until the main thread has done it, so the caller can use the editor right afterwards.
std::int32_t TPvJArticleTaskThreadSafe::DetachEditor(std::int32_t id)
{
    return static_cast<std::int32_t>(m_impl->window.send(kDetachEditor, id, 0).value);
}

// A worker does not wait for the main thread here. The caller has to drop its own reference first;
// otherwise the control would be destroyed on whichever thread lets go last.
void TPvJArticleTaskThreadSafe::ReleaseEditor(std::int32_t id)
{
    if (onMainThread())
        m_impl->window.send(kReleaseEditor, id, 0);
    else
        m_impl->window.post(kReleaseEditor, id, 0);
}

// The thread that holds the lock may itself be waiting for the main thread to serve a message, as
// in PvQjRunOnMain. If the main thread simply blocked, neither would move on. It therefore tries,
// serves events for up to 5 ms and tries again. Code on the main thread must expect other event
// handlers to run before this returns.
void PvQjLockServingMain(std::recursive_mutex& m)
{
    if (!onMainThread()) {
        m.lock();
        return;
    }
    while (!m.try_lock())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Lock and unlock must happen on the same thread, so an object of this type belongs in a local
// scope and is not handed to another thread.
TPvQjContentLock::TPvQjContentLock() { PvQjLockServingMain(contentMutex()); }
TPvQjContentLock::~TPvQjContentLock() { contentMutex().unlock(); }

TPvQjTaskFiles::~TPvQjTaskFiles()
{
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

// The folder is made at the first request, so a task that writes no file leaves nothing on the
// disk. The name is kept at the very end: after a failure the next call tries again.
QString TPvQjTaskFiles::Folder()
{
    if (m_folder.isEmpty()) {
        QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        QTemporaryDir dir(base + QStringLiteral("/PvJotara-entry-XXXXXX"));
        if (!dir.isValid())
            throw pv::Exception(QStringLiteral("Cannot create a temporary folder: %1").arg(dir.errorString()));
        // The QTemporaryDir object ends with this block and would take the folder with it; the
        // destructor of TPvQjTaskFiles removes it instead.
        dir.setAutoRemove(false);
        // The owner alone may open the folder, since it holds the text of entries.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_folder = dir.path();
    }
    return m_folder;
}

// Makes a name, not a file. The suffix needs its own dot: ".png" gives 32 upper-case hex digits
// followed by ".png". As names are unique, files of one task do not overwrite each other.
QString TPvQjTaskFiles::NewFile(const QString& suffix)
{
    return Folder() + u'/' + QUuid::createUuid().toString(QUuid::Id128).toUpper() + suffix;
}

// ---------------------------------------------------------------------------------------------
// Task

TPvQjArticleTask::TPvQjArticleTask()
{
    // Font1 is a real font, used for previews and the source view. Font2 is the document's default
    // font as the editor names it; MarkDocumentFont compares with its name and its size of -1.
    FDefaultFont.Font1 = {QStringLiteral("Tahoma"), 10, 0};
    FDefaultFont.Font2 = {QStringLiteral("(Default Font)"), -1, 0};
}

TPvQjArticleTask::~TPvQjArticleTask()
{
    // The browser and the editors go first: their handlers point back to this task and use the
    // record and the services, which must still be there.
    FBrowser = {};
    ReleaseRichTextEditor();
    FHTMLEditor = {};
    FProperties = {};
    FDBTask = {};
    FTidyProcess = {};
    FHTMLTask = {};
    FSystemService = {};
}

// Without a valid database session the task cannot work, so this raises before the record is made.
// The tidy, HTML and system services may be absent; the methods that use them test for that.
void TPvQjArticleTask::Initialize(const TPvQjDBAuthenticateToken& token)
{
    FState = 0;
    FDBTask = pv::bindExport<IPvQjDBTask>(QStringLiteral("PvQjDBTask"), QStringLiteral("GetDBTask"));
    if (!FDBTask || !FDBTask->Authenticate(token))
        throw pv::Exception(QStringLiteral("The database session is not valid. Please sign in again."));
    FTidyProcess = pv::bindExport<IPvTidyProcess>(QStringLiteral("PvLkHTMLTask"), QStringLiteral("GetTidyProcess"));
    FHTMLTask = pv::bindExport<IPvLkHTMLTask>(QStringLiteral("PvLkHTMLTask"), QStringLiteral("GetHTMLTask"));
    FSystemService = pv::bindExport<IPvSystemService>(QStringLiteral("PvSystemService"), QStringLiteral("GetSystemService"));
    FProperties = pv::IntfPtr<IPvQjArticleTaskProperties>(pv::makeIntf<TPvQjArticleTaskProperties>(token).get());
}

// Makes an editor for this one call and drops it again; when the library gives none, nothing
// happens.
void TPvQjArticleTask::NotifyHTMLEditorLibrary()
{
    auto editor = pv::bindExport<IPvQjEditor>(QStringLiteral("PvLkHTMLEditor"), QStringLiteral("GetHTMLEditor"));
    if (editor)
        editor->ReservedSetupOp();
}

void TPvQjArticleTask::SetContainers(const TPvQjContainerListArray& panels) { FContainers = panels; }

void TPvQjArticleTask::Finish()
{
    if (FOnTaskFinished)
        FOnTaskFinished(FState);
}

void TPvQjArticleTask::SetThemeColors(std::uint32_t c1, std::uint32_t c2, std::uint32_t c3)
{
    IPvQjEditor* editor = ActiveEditor();
    TPvQjEditorOptionsRec options;
    // The current options are read first because SetEditorOptions takes the whole record; the
    // other settings go back as they were.
    editor->GetEditorOptions(options);
    options.SourceEditor.Gutter.Value1 = static_cast<std::int32_t>(c1);
    options.SourceEditor.Gutter.Value2 = static_cast<std::int32_t>(c2);
    options.SourceEditor.Gutter.Font.Color = c3;
    // Kept for the source view, which may be created later: ActivateView builds its gutter from
    // these three colours.
    FGutterColor = c1;
    FGutterBorderColor = c2;
    FGutterFontColor = c3;
    editor->SetEditorOptions(options);
}

// Kind 0 uses the date and ignores the collection; kinds 1 to 3 use the collection and ignore the
// date. With a higher kind the record is not started afresh. The type is set again at the end, so
// that the record finishes with the type its editor was made for.
void TPvQjArticleTask::New(std::uint8_t kind, std::uint8_t articleType, std::int32_t collectionId, double date)
{
    CreateEditor(articleType);
    if (kind == 0)
        FProperties->NewOnDate(date);
    else if (kind <= 3)
        FProperties->NewInCollection(collectionId);
    FProperties->SetArticleType(articleType);
}

// The record comes first here, unlike in New: the stored type decides which editor is made.
void TPvQjArticleTask::Load(std::int32_t articleId)
{
    FProperties->Load(articleId);
    CreateEditor(FProperties->GetArticleType());
}

void TPvQjArticleTask::LoadContentIntoEditor(bool editable)
{
    // Creates the entry view on the first call; later calls just make it the current view again.
    ActivateView(1);
    IPvQjEditor* editor = ActiveEditor();
    QIODevice* content = FProperties->GetContentStream();
    // A new entry has no content yet: it starts empty.
    if (!content || content->size() == 0)
        editor->Clear();
    else
        editor->LoadContent(content, editable);
    // Set after loading or clearing, so it holds for both ways in.
    editor->SetReadOnly(!editable);
}

std::int32_t TPvQjArticleTask::ReloadBlogPosts()
{
    // The record reloads its posts before the host is told, so the handler sees the new state. Its
    // result, when there is a handler, replaces the record's.
    const std::int32_t result = FProperties->ReloadBlogPosts();
    return FOnBlogPostsChanged ? FOnBlogPostsChanged() : result;
}

// Type 0 also goes into the record, as CreateEditor stores the type it is given.
void TPvQjArticleTask::CreateRichTextEditor() { CreateEditor(0); }

void TPvQjArticleTask::ReleaseRichTextEditor()
{
    if (!FRichTextEditor)
        return;
    FRichTextEditor = {};
    // The factory holds the other reference: the control goes on the main thread.
    if (FEditorId)
        TPvJArticleTaskThreadSafe::Instance().ReleaseEditor(FEditorId);
    FEditorId = 0;
}

void TPvQjArticleTask::ReleaseEditor(std::uint8_t kind)
{
    if (kind == 0)
        ReleaseRichTextEditor();
    else if (kind == 1)
        FHTMLEditor = {};
}

std::int32_t TPvQjArticleTask::GetEditorKind() { return ActiveEditor()->GetEditorKind() + 1; }

// Types 0 and 50 get the rich-text editor, 1 and 51 the HTML editor. Another type gets none, and
// ActiveEditor raises for it afterwards. An editor that already exists is kept and wired again.
// The type is stored first because GetActiveEditor chooses by it.
void TPvQjArticleTask::CreateEditor(std::uint8_t articleType)
{
    FProperties->SetArticleType(articleType);
    QBuffer icon;
    icon.open(QIODevice::ReadWrite);
    if (FOnGetIntroTagIcon)
        FOnGetIntroTagIcon(&icon);
    // The handler leaves the position behind the bytes it wrote; from there the editor would read
    // nothing.
    icon.seek(0);
    // A copy for the time of the call: the info record holds pointers to it and to the icon
    // buffer, and both are gone when this method returns.
    const TPvQjDefaultFontRec fonts = FDefaultFont;
    TPvQjCreateInfoRec info;
    info.Fonts = &fonts;
    info.IntroTagIcon = &icon;
    IPvQjEditor* wire = nullptr;
    if (articleType == 0 || articleType == 50) {
        if (!FRichTextEditor)
            FEditorId = TPvJArticleTaskThreadSafe::Instance().CreateEditor(info, FRichTextEditor);
        wire = FRichTextEditor.get();
    } else if (articleType == 1 || articleType == 51) {
        if (!FHTMLEditor) {
            auto editor = pv::bindExport<IPvQjEditor>(QStringLiteral("PvLkHTMLEditor"), QStringLiteral("GetHTMLEditor"));
            if (!editor)
                throw pv::Exception(QStringLiteral("The HTML editor cannot be created."));
            editor->Initialize(info);
            FHTMLEditor = editor;
        }
        wire = FHTMLEditor.get();
    }
    if (wire)
        WireEditor(wire);
}

// Chooses by the record's type, not by which editors exist: after a change of type the answer can
// be empty although the other editor is still held.
pv::IntfPtr<IPvQjEditor> TPvQjArticleTask::GetActiveEditor()
{
    if (!FProperties)
        return {};
    const std::uint8_t type = FProperties->GetArticleType();
    // Type 50 edits with the rich-text engine it was created with.
    if (type == 0 || type == 50)
        return FRichTextEditor;
    if (type == 1 || type == 51)
        return FHTMLEditor;
    return {};
}

// The plain pointer stays valid as long as the task holds its own reference. Do not keep it across
// ReleaseEditor, or past the end of LoadContent, which drops the HTML editor.
IPvQjEditor* TPvQjArticleTask::ActiveEditor()
{
    IPvQjEditor* editor = GetActiveEditor().get();
    if (!editor)
        throw pv::Exception(QStringLiteral("The entry is not open in an editor."));
    return editor;
}

std::int32_t TPvQjArticleTask::ArticleId() { return FProperties ? FProperties->GetArticleId() : 0; }

// Name and size are judged apart. With the preset default, "(Default Font)" at size 12 is marked
// as having the document's font name but not its size.
TPvQjFontInfoRec TPvQjArticleTask::MarkDocumentFont(const TPvQjFontInfoRec& font) const
{
    TPvQjFontInfoRec f = font;
    f.IsDocumentFontName = f.FontName == FDefaultFont.Font2.Name;
    f.IsDocumentFontSize = f.Size == FDefaultFont.Font2.Size;
    return f;
}

// The handlers look at the FOn fields when an event comes, so the host may set or change them
// after the editor was wired, and an unset one is skipped.
void TPvQjArticleTask::WireEditor(IPvQjEditor* e)
{
    e->SetHTMLParagraphTags(true);
    // Handlers hold the task weakly: the editor lives no longer than the task that wired it.
    e->SetOnCaretPositionChange([this](const TPvQjCaretStateRec& r) { if (FOnCaretPositionChange) FOnCaretPositionChange(r); });
    e->SetOnCurrentFontChange([this](const TPvQjFontInfoRec& f) { if (FOnCurrentFontChange) FOnCurrentFontChange(MarkDocumentFont(f)); });
    e->SetOnParaAlignmentChange([this](std::uint8_t a) { if (FOnParaAlignmentChange) FOnParaAlignmentChange(a); });
    // The host answers first. If either measure is still missing, both come from the entry's
    // record: an answer of 0 by 300 with 640 by 480 stored gives 640 by 480, so the proportions
    // stay right.
    e->SetOnGetImageInfo([this](std::int32_t id, bool& found, TPvQjArticlePictureRec& p) {
        if (FOnGetImageInfo) FOnGetImageInfo(ArticleId(), id, found, p);
        // The size the entry stored for the picture, for a picture whose file cannot be had.
        if (FProperties && (p.Info.Width <= 0 || p.Info.Height <= 0))
            for (const auto& held : FProperties->GetPictures())
                if (held.Id == id && held.Info.Width > 0 && held.Info.Height > 0) {
                    p.Info.Width = held.Info.Width;
                    p.Info.Height = held.Info.Height;
                    break;
                }
    });
    e->SetOnResolvePicture([this](const QString& source, std::int32_t allow, TPvQjArticlePictureRec& p) {
        bool found = false;
        if (FOnResolvePicture) FOnResolvePicture(ArticleId(), source, allow, p, found);
    });
    e->SetOnCheckPicture([this](std::int32_t photoId, TPvQjArticlePictureRec& p, bool& found) {
        if (FOnCheckPicture) FOnCheckPicture(ArticleId(), photoId, p, found);
    });
    e->SetOnRegisterPicture([this](const QString& id, bool& found, std::int32_t kind, TPvQjArticlePictureRec& p) {
        if (!FOnResolvePicture)
            return;
        // The 1 allows a download, so the text may also be a web address.
        FOnResolvePicture(ArticleId(), id, 1, p, found);
        QString file = p.Info.LocalFile;
        // DoPictureConvertion also returns true when it leaves the file alone. In that case too
        // Source and Title follow the local file.
        if (found && DoPictureConvertion(static_cast<std::uint8_t>(kind), file, p.Info.OriginalWidth, p.Info.OriginalHeight)) {
            p.Info.LocalFile = file;
            p.Info.Title = QFileInfo(file).fileName();
            p.Info.Source = file;
        }
    });
    e->SetOnGetNextPictureId([this]() -> std::int32_t {
        if (FOnGetNextPictureId)
            return FOnGetNextPictureId();
        // Picture numbers come from the store's generator; a picture without one would be dropped.
        TPvQjExecResultRec r;
        const auto id = FDBTask ? FDBTask->Article()->NewPictureId(r) : 0;
        if (r.Failed)
            throw pv::Exception(r.Message);
        return static_cast<std::int32_t>(id);
    });
    e->SetOnGetPlaceholderPicture([this](std::int32_t kind, QString& file) { if (FOnGetPlaceholderPicture) FOnGetPlaceholderPicture(kind, file); });
    e->SetOnEmoticonInserted([this](const QString& t, bool v) { if (FOnEmoticonInserted) FOnEmoticonInserted(t, v); });
    e->SetOnGetEmoticon([this](const QString& text, IPvQjEmoticonInfo*& out) {
        pv::IntfPtr<IPvQjEmoticonInfo> found;
        if (FOnGetEmoticon) FOnGetEmoticon(text, found);
        out = found.get();
        // The local pointer releases its reference when the handler ends. This one belongs to the
        // editor, which gets a bare pointer. The replace handler below does the same.
        if (out) out->addRef();
    });
    e->SetOnGetEmoticonLink([this](const QString& t, QString& link) { if (FOnGetEmoticonLink) FOnGetEmoticonLink(t, link); });
    e->SetOnCheckEmoticonTrigger([this](const QString& t, bool& r) { if (FOnIsEmoticonShortcut) FOnIsEmoticonShortcut(t, r); });
    e->SetOnReplaceEmoticonShortcuts([this](const QString& text, bool& found, IPvQjEmoticonInfo*& out) {
        pv::IntfPtr<IPvQjEmoticonInfo> emoticon;
        if (FOnReplaceEmoticonShortcuts) FOnReplaceEmoticonShortcuts(text, found, emoticon);
        out = emoticon.get();
        if (out) out->addRef();
    });
    e->SetOnModified([this](QObject* o, std::int32_t v) { if (FOnModified) FOnModified(o, v); });
    e->SetOnFocusEnter([this] { if (FOnFocusEnter) FOnFocusEnter(); });
    e->SetOnFocusExit([this](QWidget* w) { if (FOnFocusExit) FOnFocusExit(w); });
    e->SetOnContextMenuRequest([this](std::uint8_t kind, std::int32_t a, std::int32_t b) {
        // The top bit is dropped and the kinds 1 to 7 pass; the rest is reported as 0. So 0x83
        // arrives as 3, while 0x88 leaves 8 and arrives as 0. The caret item event below is mapped
        // the same way.
        const std::uint8_t low = kind & 0x7F;
        if (FOnContextMenuRequest) FOnContextMenuRequest(low >= 1 && low <= 7 ? low : 0, a, b);
    });
    e->SetOnCaretItemChange([this](std::uint8_t kind) {
        const std::uint8_t low = kind & 0x7F;
        if (FOnCaretItemChange) FOnCaretItemChange(low >= 1 && low <= 7 ? low : 0);
    });
    e->SetOnGetPopupMenu([this] { if (FOnGetSourcePopupMenu) FOnGetSourcePopupMenu(); });
    e->SetOnHint([this](const QString& text, std::uint8_t kind, bool v) {
        if (FOnHint) FOnHint(kind == 4 ? QStringLiteral("Link to original picture") : text, v);
    });
    e->SetOnHintEnd([this] { if (FOnHintEnd) FOnHintEnd(); });
    e->SetOnTextStyleChange([this](bool sel, const TPvQjFontInfoRec& f) { if (FOnTextStyleChange) FOnTextStyleChange(sel, MarkDocumentFont(f)); });
    e->SetOnGetPhotoFile([this](const QString& file, std::int32_t& h, std::int32_t& w) { if (FOnGetPhotoFile) FOnGetPhotoFile(file, h, w); });
    e->SetOnSearchResult([this](std::int32_t v) { if (FOnSearchResult) FOnSearchResult(v); });
    e->SetOnReplaceAllDone([this](std::int32_t v) { if (FOnReplaceAllDone) FOnReplaceAllDone(v); });
    e->SetOnTidyHTML([this](std::int32_t mode, QString& html, std::int32_t options) { DoTidyHTML(mode, html, options); });
    e->SetOnInsertPictures([this](TPvQjDragDropFilesArray& files) {
        TPvQjInsertPictureSelectionRec selection;
        selection.Kind = 4;
        for (auto& f : files) {
            // A file without a known picture format is skipped and stays unaccepted.
            // FixFileExtension may swap the name for a copy in the task's folder, so the new name
            // goes into the selection while the editor's record keeps the dropped one.
            QString file = f.FileName;
            if (!FixFileExtension(file))
                continue;
            selection.Sources.append(file);
            f.Accepted = true;
        }
        if (!selection.Sources.isEmpty())
            InsertPictureSelection(selection, true);
    });
    e->SetOnInsertPictureFromURL([this](const QString& name) {
        QString file = name;
        // A bitmap becomes a PNG before its extension is looked at; other formats pass through.
        // The -1 values ask for no scaling.
        DoPictureConvertion(2, file, -1, -1);
        if (!FixFileExtension(file))
            return;
        TPvQjInsertPictureSelectionRec selection;
        selection.Kind = 4;
        selection.Sources = {file};
        // With -1 in both, InsertPictureSelection leaves the size that the picture's record has.
        selection.Height = -1;
        selection.Width = -1;
        InsertPictureSelection(selection, true);
    });
    e->SetOnReservedEventB([this](const QString& text, QString& file) {
        file = text;
        // Kind 1 converts whatever the format, so the editor gets back the name of a new PNG in
        // the task's folder; a picture that cannot be read raises.
        return DoPictureConvertion(1, file, -1, -1);
    });
    e->SetOnPreviewPageChange([this](std::int32_t a, std::int32_t b) { if (FOnPreviewPageChange) FOnPreviewPageChange(a, b); });
    e->SetOnGetVideoHTML([this](const QString& a, std::int32_t b, QString& embed, std::int32_t c) {
        // Cleared before the first return, so the editor gets an empty text when there is no
        // service or the input is not of kind 1.
        embed.clear();
        if (!FSystemService)
            return;
        TPvJValidateVideoResultRec info;
        FSystemService->GetVideoEmbedInfo(a, b, info, c);
        if (info.InputKind == 1)
            embed = info.EmbedHTML;
    });
}

// A view without a panel gives null, and ActivateView passes that on to the editor or browser.
QWidget* TPvQjArticleTask::Panel(std::uint8_t view) const
{
    for (const auto& c : FContainers)
        if (c.Tag == view)
            return c.Panel;
    return nullptr;
}

// Views are created when first needed. The number is noted as current even if the view exists
// already; then the method returns early, so FOnViewCreated is raised for the first creation and
// not for a later switch. The handle reported is the host widget for view 1 and the source widget
// for view 4; views 2 and 3 report null.
void TPvQjArticleTask::ActivateView(std::uint8_t view)
{
    FCurrentView = view;
    QWidget* handle = nullptr;
    std::int32_t v1 = 0, v2 = 0;
    switch (view) {
    case 1: {
        IPvQjEditor* editor = ActiveEditor();
        if (editor->IsViewCreated(1))
            return;
        handle = editor->SetHostWindow(Panel(1));
        // The stored editor options are read when the entry view is made, with false for a missing
        // one. Later changes have to reach the editor through its setters.
        if (FDBTask) {
            auto options = FDBTask->Options();
            TPvQjExecResultRec r;
            editor->SetEmoticonAutoChange(options->GetBoolean(QStringLiteral("EMO_AUTO_CHANGE"), false, r));
            editor->SetCtrlClickLinks(options->GetBoolean(QStringLiteral("CTRLLINK"), false, r));
            editor->SetShowBookmarks(options->GetBoolean(QStringLiteral("SHOWBOOKMARK"), false, r));
        }
        break;
    }
    case 2: {
        IPvQjEditor* editor = ActiveEditor();
        if (editor->IsViewCreated(2))
            return;
        editor->CreatePrintPreview(Panel(2));
        break;
    }
    case 3: {
        if (FBrowser)
            return;
        FBrowser = pv::bindExport<IPvLkHTMLBrowser>(QStringLiteral("PvLkHTMLEditor"), QStringLiteral("GetHTMLBrowser"));
        if (!FBrowser)
            throw pv::Exception(QStringLiteral("The preview cannot be created."));
        // Previews may show a downloaded template: its scripts do not run.
        FBrowser->SetOptionA(false);
        FBrowser->SetOptionB(true);
        FBrowser->SetOnBrowserEventA([this](std::int32_t, std::int32_t) { if (FOnBrowserEventA) FOnBrowserEventA(); });
        FBrowser->SetOnBrowserEventB([this](std::int32_t, std::int32_t) { if (FOnBrowserEventB) FOnBrowserEventB(); });
        FBrowser->CreateView(Panel(3));
        break;
    }
    case 4: {
        IPvQjEditor* editor = ActiveEditor();
        if (editor->IsViewCreated(4))
            return;
        editor->CreateSourceView(Panel(4), handle, v1, v2);
        // The source is checked with the same dictionary as the entry view.
        if (auto* source = qobject_cast<QPlainTextEdit*>(handle))
            PvQjUnderlineMisspelt(source, source->document());
        // Starts from a fresh record and not from the editor's current options, so the gutter
        // colours come from the values SetThemeColors kept. The font is fixed-width, at the size
        // of the default font.
        TPvQjEditorOptionsRec o;
        o.SourceEditor.Font = {};
        o.SourceEditor.Font.FontName = QStringLiteral("Courier New");
        o.SourceEditor.Font.Size = FDefaultFont.Font1.Size;
        o.SourceEditor.Gutter.Visible = true;
        o.SourceEditor.Gutter.Value1 = static_cast<std::int32_t>(FGutterColor);
        o.SourceEditor.Gutter.Value2 = static_cast<std::int32_t>(FGutterBorderColor);
        o.SourceEditor.Gutter.Value3 = 10;
        o.SourceEditor.Gutter.Flag = true;
        o.SourceEditor.Gutter.Font.FontName = FDefaultFont.Font1.Name;
        o.SourceEditor.Gutter.Font.Size = 10;
        o.SourceEditor.Gutter.Font.Color = FGutterFontColor;
        editor->SetEditorOptions(o);
        break;
    }
    default:
        break;
    }
    if (FOnViewCreated)
        FOnViewCreated(view, handle, v1, v2);
}

void TPvQjArticleTask::SwitchView(std::uint8_t view)
{
    // The view must exist before the editor is told to show it. The editor is told about view 3 as
    // well, although the browser draws that one.
    ActivateView(view);
    ActiveEditor()->SetViewMode(view);
}

// Rich-text entries offer the entry view alone; HTML entries offer entry, preview and source. New
// records are appended, and the loop below also refills those the caller had in the list.
void TPvQjArticleTask::BuildContainerList(TPvQjEditorEditModeArray& modes)
{
    const std::uint8_t type = FProperties->GetArticleType();
    QList<std::uint8_t> views;
    if (type == 0 || type == 50)
        views = {1};
    else if (type == 1 || type == 51)
        views = {1, 3, 4};
    for (const std::uint8_t v : views) {
        TPvQjEditorEditModeRec m;
        m.View = v;
        modes.append(m);
    }
    TPvJSupportedEditModeInfoArray caps;
    if (IPvQjEditor* editor = GetActiveEditor().get())
        editor->GetCapabilities(caps);
    // Finds what the editor reports for a view; null when it has no such mode or when there is no
    // editor, and the parts then keep what they had.
    auto describe = [&](std::uint8_t view) -> const TPvJSupportedEditModeInfoRec* {
        for (const auto& c : caps)
            if (c.Mode == view)
                return &c;
        return nullptr;
    };
    for (auto& m : modes) {
        // Guards the caption table, which has entries for views 1 to 4 and an empty one at 0.
        if (m.View < 1 || m.View > 4)
            continue;
        m.Value1 = m.Value2 = m.Value3 = 0;
        static const char* captions[] = {"", "Entry", "Print Preview", "Preview", "HTML Source"};
        m.Caption = QString::fromLatin1(captions[m.View]);
        // Entry and source take both parts from the editor. The preview is drawn by the browser,
        // so it borrows the entry view's first part, and like the print preview it gets a fixed
        // second part.
        if (m.View == 1 || m.View == 4) {
            if (const auto* d = describe(m.View)) {
                std::copy(std::begin(d->Field1), std::end(d->Field1), m.Part1);
                std::copy(std::begin(d->Field2), std::end(d->Field2), m.Part2);
            }
        } else {
            if (m.View == 3)
                if (const auto* d = describe(1))
                    std::copy(std::begin(d->Field1), std::end(d->Field1), m.Part1);
            const std::uint8_t second[7] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
            std::copy(std::begin(second), std::end(second), m.Part2);
        }
    }
    // Notes the first view of the list as current without creating it; SwitchView or ActivateView
    // does that.
    if (!modes.isEmpty())
        FCurrentView = modes.first().View;
}

// For an editor view this sets the focus, for the preview it reloads the page. In the print
// preview it does nothing.
void TPvQjArticleTask::RefreshView()
{
    if (FCurrentView == 1 || FCurrentView == 4)
        ActiveEditor()->SetFocus();
    else if (FCurrentView == 3 && FBrowser)
        FBrowser->Refresh();
}

void TPvQjArticleTask::SetEditorFont(const TPvQjFontInfoRec& font)
{
    IPvQjEditor* editor = ActiveEditor();
    TPvQjEditorOptionsRec o;
    // Read first and written back whole, so word wrap and gutter keep their settings; SetWordWrap
    // works the same way for the font.
    editor->GetEditorOptions(o);
    o.SourceEditor.Font = font;
    editor->SetEditorOptions(o);
}

void TPvQjArticleTask::SetWordWrap(bool value)
{
    IPvQjEditor* editor = ActiveEditor();
    TPvQjEditorOptionsRec o;
    editor->GetEditorOptions(o);
    o.SourceEditor.WordWrap = value ? 1 : 0;
    editor->SetEditorOptions(o);
}

void TPvQjArticleTask::FillPrintOptions(TPvJPrintOptionRec& options)
{
    options.Title = FProperties->GetTitle();
    const double time = FProperties->GetEntryTime();
    // Date and time are held apart and added up: 45000 with a time of 0.5 gives 45000.5. With no
    // time set, the date stands alone.
    options.DateTime = pv::isDateTimeSet(time) ? FProperties->GetEntryDate() + time : FProperties->GetEntryDate();
}

std::int32_t TPvQjArticleTask::PrintArticle(const TPvJPrintOptionRec& options)
{
    IPvQjEditor* editor = ActiveEditor();
    // Prints the content held in the record, which replaces what the editor was showing;
    // PrintCurrent prints the editor as it is. Title and date come from the record in both, over
    // what the caller put into the options.
    editor->LoadContent(FProperties->GetContentStream(), true);
    TPvJPrintOptionRec o = options;
    FillPrintOptions(o);
    return editor->Print(o, false);
}

void TPvQjArticleTask::PrintCurrent()
{
    TPvJPrintOptionRec o;
    FillPrintOptions(o);
    ActiveEditor()->Print(o, false);
}

void TPvQjArticleTask::FormatPreview()
{
    TPvJPrintOptionRec o;
    FillPrintOptions(o);
    o.PageNumbers = false;
    ActiveEditor()->FormatPrintPreview(o);
}

void TPvQjArticleTask::ShowWindow()
{
    if (FOnShowWindow)
        FOnShowWindow();
}

void TPvQjArticleTask::RequestClose(bool discard, std::int32_t value)
{
    if (FOnCloseWindow)
        FOnCloseWindow(discard, value);
}

// Brings the record up to date and writes nothing to the database; Save does that afterwards. The
// picture list goes in with the numbers already held and comes back as the content now uses it.
void TPvQjArticleTask::SaveContent()
{
    IPvQjEditor* editor = ActiveEditor();
    auto* stream = new QBuffer;
    stream->open(QIODevice::ReadWrite);
    TPvQjContentSaveInfoRec info;
    info.Stream = stream;
    // The entry's pictures keep their numbers; only new ones are numbered afresh.
    info.Pictures = HeldPictures();
    try {
        editor->SaveContent(info);
    } catch (...) {
        // Until SetContentStream has taken the stream it belongs to this method, so a failed save
        // has to free it here.
        delete stream;
        throw;
    }
    FProperties->SetPictures(info.Pictures);
    // Writing left the position at the end; the next reader starts from the beginning.
    stream->seek(0);
    FProperties->SetContentStream(stream);
    QString text;
    editor->GetPlainText(text);
    FProperties->SetPlainText(text);
}

TPvQjArticlePictureArray TPvQjArticleTask::HeldPictures()
{
    // The stored rows, not the record's list: a publishing export replaces that list with its own.
    TPvQjArticlePictureArray held = FProperties->GetPictures();
    // Without a database, for a new entry or after a failed read there are no stored rows to go
    // by, and the record's own list has to do.
    if (!FDBTask || FProperties->IsNew())
        return held;
    TPvQjExecResultRec r;
    const auto rows = FDBTask->Article()->LoadPictures(FProperties->GetArticleId(), r);
    if (r.Failed)
        return held;
    held.clear();
    for (const auto& row : rows) {
        TPvQjArticlePictureRec p;
        // The number is all that is filled in, as the list serves to keep numbers and not to
        // describe pictures.
        p.Id = static_cast<std::int32_t>(row.Id);
        held.append(p);
    }
    return held;
}

// Returns what the record's Save returns, and raises if the content cannot be taken from the
// editor.
bool TPvQjArticleTask::Save()
{
    SaveContent();
    const std::uint8_t type = FProperties->GetArticleType();
    // Types 50 and 51 exist while editing; both are stored as type 1.
    if (type == 50 || type == 51)
        FProperties->SetArticleType(1);
    try {
        return FProperties->Save();
    } catch (...) {
        // The type decides which editor is active, so after a failure the old one goes back and
        // the user can go on in the same editor.
        FProperties->SetArticleType(type);
        throw;
    }
}

// Fills the files whose names the caller has put into the record. The split pair is tried first
// when asked for, and the whole HTML is written in either case.
void TPvQjArticleTask::GetPublishHTML(bool simplified, bool split, TPvQjHTMLFilesRec& files)
{
    IPvQjEditor* editor = ActiveEditor();
    if (split && !editor->SaveHTMLSplitAtReadMore(files.IntroFile, files.MoreFile, simplified)) {
        // Empty names tell InsertHTMLFiles that there is no split and that the whole file is to be
        // used.
        files.IntroFile.clear();
        files.MoreFile.clear();
    }
    files.Pictures = editor->SaveHTML(files.HTMLFile, simplified);
    // The list goes through the record and is read back, so the caller gets the pictures as the
    // record holds them. This replaces the record's list, which is why HeldPictures prefers the
    // stored rows.
    FProperties->SetPictures(files.Pictures);
    files.Pictures = FProperties->GetPictures();
}

// Goes by the suffix alone, in either case. An unknown one gives 0, which ImportFile still passes
// to the editor; the editor then decides.
std::uint8_t TPvQjArticleTask::GetImportFileKind(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("pvdoc"))
        return 1;
    if (ext == QLatin1String("txt"))
        return 2;
    if (ext == QLatin1String("rtf"))
        return 3;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return 4;
    return 0;
}

// The index counts from 1 and follows the order of GetExportFileFilter. RTF is second in the
// rich-text list, so 2 gives format 4; for HTML entries 2 means HTML and gives 5. An index out of
// range gives 0. Change the table and the filter together.
std::uint8_t TPvQjArticleTask::MapExportFormat(std::int32_t index)
{
    const std::uint8_t type = FProperties->GetArticleType();
    if (type == 0 || type == 50) {
        static const std::uint8_t map[] = {0, 1, 4, 3, 2, 6, 5};
        return index >= 1 && index <= 6 ? map[index] : 0;
    }
    if (type == 1 || type == 51)
        return index == 1 ? 2 : index == 2 ? 5 : 0;
    return 0;
}

// The offered suffixes should match those GetImportFileKind knows. For another entry type the
// caller's text is left as it was.
void TPvQjArticleTask::GetImportFileFilter(QString& filter)
{
    const std::uint8_t type = FProperties->GetArticleType();
    if (type == 0 || type == 50)
        filter = QStringLiteral("Supported File Formats (*.pvdoc;*.rtf;*.txt;*.htm;*.html)|*.pvdoc;*.rtf;*.txt;*.htm;*.html|"
                                "Parvane Documents (*.pvdoc)|*.pvdoc|RTF Files (*.rtf)|*.rtf|Text Files (*.txt)|*.txt|"
                                "HTML (*.htm;*.html)|*.htm;*.html");
    else if (type == 1 || type == 51)
        filter = QStringLiteral("Supported File Formats (*.txt;*.htm;*.html)|*.txt;*.htm;*.html|Text Files (*.txt)|*.txt|"
                                "HTML (*.htm;*.html)|*.htm;*.html");
}

// The position of an entry here is the index MapExportFormat receives; moving one without changing
// the table there would save in a different format.
void TPvQjArticleTask::GetExportFileFilter(QString& filter)
{
    const std::uint8_t type = FProperties->GetArticleType();
    if (type == 0 || type == 50)
        filter = QStringLiteral("Parvane Documents (*.pvdoc)|*.pvdoc|RTF Files (*.rtf)|*.rtf|ANSI Text (*.txt)|*.txt|"
                                "Unicode Text (*.txt)|*.txt|HTML - with CSS (*.htm;*.html)|*.htm;*.html|"
                                "HTML - Simplified (*.htm;*.html)|*.htm;*.html");
    else if (type == 1 || type == 51)
        filter = QStringLiteral("Text (*.txt)|*.txt|HTML (*.htm;*.html)|*.htm;*.html");
}

bool TPvQjArticleTask::ImportFile(const QString& fileName, bool flag, QString& title, double& modifiedTime)
{
    const std::uint8_t kind = GetImportFileKind(fileName);
    // If the editor refuses the file, title and time keep the caller's values.
    if (!ActiveEditor()->ImportFile(fileName, kind, flag))
        return false;
    if (kind == 1)
        title.clear();
    else if (kind == 2 || kind == 3)
        title = baseName(fileName);
    else if (kind == 4) {
        title = FHTMLTask ? FHTMLTask->GetHTMLFileTitle(fileName) : QString();
        if (title.isEmpty())
            title = baseName(fileName);
    }
    modifiedTime = pv::fromQDateTime(QFileInfo(fileName).lastModified());
    return true;
}

bool TPvQjArticleTask::ExportToFile(const QString& fileName, std::int32_t filterIndex, bool flag)
{
    return ActiveEditor()->ExportToFile(fileName, MapExportFormat(filterIndex), flag, FProperties->GetEncodedTitle());
}

// The editor writes its HTML to a new file, the part inside the body tags is cut out and set into
// the template, and the finished page goes over the same file for the browser to open. With
// builtInPage the location is not read.
void TPvQjArticleTask::BuildPreviewHTML(const QString& location, bool builtInPage)
{
    if (!FBrowser)
        ActivateView(3);
    FBrowser->ClearPage();
    QString page;
    if (!builtInPage)
        page = readUtf8(location); // a missing template fails before anything is written
    // Previews are written into the task's own folder, never beside the user's files.
    if (!FPreviewFile.isEmpty())
        QFile::remove(FPreviewFile);
    // The last preview has just been removed, so one preview file at most is kept, each time under
    // a new name.
    FPreviewFile = FFiles.NewFile(QStringLiteral(".html"));
    const QString target = FPreviewFile;
    // When the editor cannot write the file, the browser stays on the page cleared above.
    if (!ActiveEditor()->SaveHTMLForPublish(target, 12))
        return;
    QString body = readUtf8(target);
    // Looks for the plain tag as written here, 6 characters long. "<html><body>Hi</body></html>"
    // is first cut to "Hi</body></html>" and then to "Hi". If a tag is not found, nothing is cut
    // on that side.
    const int open = body.indexOf(QLatin1String("<body>"));
    if (open >= 0)
        body.remove(0, open + 6);
    const int close = body.indexOf(QLatin1String("</body>"));
    if (close >= 0)
        body.truncate(close);
    page = PreviewPage(FDefaultFont.Font1, builtInPage ? QString() : page, FProperties->GetEncodedTitle(), body);
    writeUtf8(target, page);
    FBrowser->Navigate(target);
}

QString TPvQjArticleTask::PreviewPage(const TPvQjFontEntryRec& f, const QString& templateText, const QString& encodedTitle,
                                      const QString& body)
{
    QString page = templateText;
    // An empty template means the built-in page, also when a template file turned out to be empty.
    if (page.isEmpty()) {
        // The lowest byte of the colour is red, as in Windows colour values: 0xFF8040 has red 40,
        // green 80 and blue FF, and gives "#4080ff".
        const QString color = QString::asprintf("#%.2x%.2x%.2x", f.Color & 0xFF, (f.Color >> 8) & 0xFF, (f.Color >> 16) & 0xFF);
        const QString style = QStringLiteral("<style TYPE=\"text/css\">body {BORDER-TOP-STYLE: none; BORDER-RIGHT-STYLE: none; "
                                             "BORDER-LEFT-STYLE: none; BORDER-BOTTOM-STYLE: none; WORD-WRAP: break-word; "
                                             "font-family: \"%1\"; font-size: %2pt; color: %3}</style>")
                                  .arg(f.Name)
                                  .arg(f.Size)
                                  .arg(color);
        // The three values go in with a single arg call, so a percent mark inside the style is not
        // taken for a place to fill. The placeholders are put back as text and replaced below like
        // those of a template.
        page = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                              "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
                              "<html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\"></head>%1"
                              "<body><div><font size=4><b>%2</b></font></div></ br></ br><div>%3</div></body></html>")
                   .arg(style, QStringLiteral("{[pv_title]}"), QStringLiteral("{[pv_content]}"));
    }
    // The title first: a body that holds the title placeholder keeps it as written.
    page.replace(QStringLiteral("{[pv_title]}"), encodedTitle);
    page.replace(QStringLiteral("{[pv_content]}"), body);
    return page;
}

// In the print preview there is nothing to copy from, and the call does nothing.
void TPvQjArticleTask::Copy()
{
    if (FCurrentView == 3 && FBrowser)
        FBrowser->Copy();
    else if (FCurrentView == 1 || FCurrentView == 4)
        ActiveEditor()->Copy();
}

void TPvQjArticleTask::SetFontName(const QString& name)
{
    // An empty name means going back to the document's default font, under the name that
    // MarkDocumentFont recognises.
    ActiveEditor()->SetFontName(name.isEmpty() ? FDefaultFont.Font2.Name : name);
}

// May come before there is an editor: the font is kept, and CreateEditor gives it to the editor
// made later. That is why this asks GetActiveEditor, which does not raise.
void TPvQjArticleTask::SetDefaultFont(const TPvQjDefaultFontRec& font)
{
    FDefaultFont = font;
    if (IPvQjEditor* editor = GetActiveEditor().get())
        editor->SetDefaultFont(font);
    if (FOnTitleFontChange)
        FOnTitleFontChange(font);
}

void TPvQjArticleTask::EditHyperlink(std::uint8_t defaultKind)
{
    IPvQjEditor* editor = ActiveEditor();
    TPvQjHyperlinkInfoRec link;
    editor->GetHyperlinkInfo(link);
    // No target means there is no link at the caret yet, so the kind the caller suggests is
    // preselected.
    if (link.Target.isEmpty())
        link.LinkKind = defaultKind;
    if (!FOnEditHyperlink)
        return;
    // The handler answers through this value: 0 sets the link, 1 removes it. The preset 255 means
    // no change, for instance when the handler leaves it alone.
    std::uint8_t action = 255;
    FOnEditHyperlink(action, link);
    if (action == 0)
        editor->SetHyperlink(link);
    else if (action == 1)
        editor->RemoveHyperlink();
}

bool TPvQjArticleTask::HasHyperlink()
{
    TPvQjHyperlinkInfoRec link;
    ActiveEditor()->GetHyperlinkInfo(link);
    return link.LinkKind != 255;
}

void TPvQjArticleTask::RemoveHyperlink()
{
    if (HasHyperlink())
        ActiveEditor()->RemoveHyperlink();
}

// First turns the selection into picture records, then inserts them in order. Kind 0 names photos
// by number, 1 web-album photos by address and number, 2 web addresses and 4 local files; another
// kind inserts nothing. The second argument is not used.
void TPvQjArticleTask::InsertPictureSelection(const TPvQjInsertPictureSelectionRec& selection, bool)
{
    QList<TPvQjArticlePictureRec> pictures;
    const auto resolve = [this](const QString& source, std::int32_t allowDownload) {
        TPvQjArticlePictureRec p;
        bool found = false;
        // Without a handler the source is taken as a local file and described with the little that
        // is known, so a task can insert pictures without a manager.
        if (FOnResolvePicture) {
            FOnResolvePicture(ArticleId(), source, allowDownload, p, found);
        } else {
            p.Info.Kind = 4;
            p.Info.LocalFile = source;
            p.Info.Source = source;
            p.Info.Properties = {{QStringLiteral("src"), source}};
        }
        return p;
    };
    if (selection.Kind == 0) {
        for (const std::int32_t id : selection.PhotoIds) {
            TPvQjArticlePictureRec p;
            bool found = false;
            if (FOnCheckPicture)
                FOnCheckPicture(ArticleId(), id, p, found);
            pictures.append(p);
        }
    } else if (selection.Kind == 1) {
        // A web-album photo shows from the stored photo and points at its web address; one the store
        // no longer has is fetched from the web like any web picture.
        for (int i = 0; i < selection.Sources.size(); ++i) {
            const QString& url = selection.Sources.at(i);
            // A list of numbers shorter than the list of addresses gives 0 here, and that photo is
            // fetched by its address.
            const std::int32_t id = selection.PhotoIds.value(i);
            TPvQjArticlePictureRec p;
            bool found = false;
            if (id > 0 && FOnCheckPicture)
                FOnCheckPicture(ArticleId(), id, p, found);
            // A stored photo without an address stays as the store described it, with the cached
            // file as its source.
            if (found && !url.isEmpty()) {
                p.Info.Kind = 1;
                p.Info.Source = url;
                PvQjPictureFile::SetProperty(p.Info.Properties, QStringLiteral("src"), url);
            } else if (!found) {
                p = resolve(url, 1);
            }
            pictures.append(p);
        }
    } else if (selection.Kind == 2) {
        // The picture of a web address is fetched in the background (a placeholder meanwhile) and
        // kept in the store, so the entry shows it when it is opened again.
        for (const QString& url : selection.Sources)
            pictures.append(resolve(url, 1));
    } else if (selection.Kind == 4) {
        for (const QString& file : selection.Sources)
            pictures.append(resolve(file, 0));
    }
    IPvQjEditor* editor = ActiveEditor();
    for (int i = 0; i < pictures.size(); ++i) {
        TPvQjArticlePictureRec p = pictures[i];
        if (i > 0) {
            // Moves past the picture just inserted, so the next one follows it and does not go in
            // at the same place. Three pictures get two spaces between them.
            editor->MoveCaretAfterCurrentItem();
            editor->InsertText(QStringLiteral(" "), false);
        }
        // A size is applied when both measures are given. With a width of 200 and a height of -1
        // the picture keeps the size it has.
        if (selection.Height != -1 && selection.Width != -1) {
            p.Info.Height = selection.Height;
            p.Info.Width = selection.Width;
        }
        InsertArticlePicture(p, i == pictures.size() - 1);
    }
}

void TPvQjArticleTask::InsertArticlePicture(const TPvQjArticlePictureRec& picture, bool last)
{
    // The picture goes into the photo store now: its tag then names the stored photo, and the entry
    // keeps it whatever happens to the file.
    TPvQjArticlePictureArray stored{picture};
    if (FDBTask)
        TPvQjArticleTaskProperties::StorePictures(FDBTask.get(), stored);
    // StorePictures may have changed the record, so the work goes on with the one from the list
    // and not with the argument.
    TPvQjArticlePictureRec p = stored.first();
    FProperties->SetPicture(p);
    auto item = pv::makeIntf<TPvQjArticleTaskPictureItem>(p, FDBTask.get());
    TPvQjArticlePictureRec read;
    item->GetPicture(read);
    // The size in p is the one to insert with, perhaps chosen by the user. When the item reports a
    // size, that one is overwritten before the record is read back for the editor.
    if (read.Info.Height != 0 || read.Info.Width != 0) {
        read.Info.Height = p.Info.Height;
        read.Info.Width = p.Info.Width;
        item->SetPicture(read);
    }
    item->GetPicture(p);
    ActiveEditor()->InsertPicture(p, last);
}

// The record and the editor's text both hold the picture, so a change has to go to both.
void TPvQjArticleTask::UpdateArticlePicture(const TPvQjArticlePictureRec& picture)
{
    FProperties->SetPicture(picture);
    ActiveEditor()->ReplacePicture(picture);
}

void TPvQjArticleTask::ApplyPictureProperties(std::uint8_t mode, TPvQjArticlePictureRec& picture)
{
    if (!FOnEditPicture)
        return;
    // The cleaning takes the attributes from before and after the edit, so the old list must be
    // copied before the handler can change it.
    const TPvQjHTMLPropertiesArray before = picture.Info.Properties;
    // The handler answers 0 to insert a new picture or 1 to change the existing one. If it leaves
    // 255, neither the entry's record nor the editor is touched.
    std::uint8_t action = 255;
    FOnEditPicture(mode, action, picture.Info);
    picture.Info.Properties = PvQjCleanPictureAttributes(before, picture.Info.Properties);
    if (action == 0)
        InsertArticlePicture(picture, true);
    else if (action == 1)
        UpdateArticlePicture(picture);
}

void TPvQjArticleTask::EditPictureProperties()
{
    TPvQjArticlePictureRec p;
    if (ActiveEditor()->GetSelectedPicture(p))
        ApplyPictureProperties(0, p);
}

// Sets Id to -1 when no picture is selected; callers test that instead of a result.
void TPvQjArticleTask::GetSelectedPictureRec(TPvQjArticlePictureRec& picture)
{
    if (!ActiveEditor()->GetSelectedPicture(picture))
        picture.Id = -1;
}

void TPvQjArticleTask::GetEmoticonImages(std::uint8_t set, TPvIGVImagesArray& images)
{
    if (FOnGetEmoticonImages)
        FOnGetEmoticonImages(set, images);
}

void TPvQjArticleTask::InsertEmoticon(std::int32_t id)
{
    pv::IntfPtr<IPvQjEmoticonInfo> emoticon;
    if (FOnGetEmoticonById)
        FOnGetEmoticonById(id, emoticon);
    // An emoticon without a picture file counts as not found, because the editor would have
    // nothing to show.
    if (!emoticon || emoticon->GetPictureFile().isEmpty())
        throw pv::Exception(QStringLiteral("TPvQjArticleTask.InsertEmoticon: Can't find selected emoticon with ID: %1").arg(id));
    ActiveEditor()->InsertEmoticon(emoticon.get());
}

void TPvQjArticleTask::GoToBookmark(const QString& name)
{
    ActiveEditor()->GoToBookmark(name);
    // Puts the focus into the editor, so the user can type at the bookmark right away.
    RefreshView();
}

void TPvQjArticleTask::ShowWordCount(QWidget* owner)
{
    IPvQjEditor* editor = ActiveEditor();
    QString text;
    editor->GetText(text);
    TPvQjWordCountRec counts;
    // The counter works on the bare text, which does not settle how many paragraphs the entry has;
    // that number comes from the editor.
    pv::makeIntf<TPvQjArticleTaskWordCounter>()->Count(text, counts);
    TfrmPvQjDlgWordCount dialog(owner);
    dialog.SetCount(TfrmPvQjDlgWordCount::Words, counts.Words);
    dialog.SetCount(TfrmPvQjDlgWordCount::NonAsianWords, counts.NonAsianWords);
    dialog.SetCount(TfrmPvQjDlgWordCount::AsianChars, counts.AsianChars);
    dialog.SetCount(TfrmPvQjDlgWordCount::CharsWithoutSpaces, counts.CharsWithoutSpaces);
    dialog.SetCount(TfrmPvQjDlgWordCount::CharsWithSpaces, counts.CharsWithSpaces);
    dialog.SetCount(TfrmPvQjDlgWordCount::Paragraphs, editor->GetParagraphCount());
    dialog.ShowCounts();
}

void TPvQjArticleTask::FindText(const QString& text, const TPvQjSearchOptionsRec& options)
{
    if (FCurrentView == 3 && FBrowser)
        FBrowser->FindText(text);
    else if (FCurrentView == 1 || FCurrentView == 4)
        ActiveEditor()->FindText(text, options);
}

void TPvQjArticleTask::GetSelectedText(QString& text)
{
    if (FCurrentView == 1)
        ActiveEditor()->GetSelectedText(text);
    else if (FCurrentView == 3 && FBrowser)
        FBrowser->GetSelectedText(text);
}

void TPvQjArticleTask::AddTag(const QString& name)
{
    if (FOnAddTag)
        FOnAddTag(name);
}

void TPvQjArticleTask::SendTagName(const QString& name)
{
    if (FOnSendTagName)
        FOnSendTagName(name);
}

// Lists the known tags and marks those the entry has. Without a handler for the known tags the
// selection stays as it was.
void TPvQjArticleTask::GetTagSelection(TPvLkTagListSelectionArray& selection)
{
    if (!FOnGetAllTags)
        return;
    QStringList known;
    FOnGetAllTags(known);
    // The caller's list may already hold items. With 2 of them, a tag at place 1 of the known ones
    // is item 3 of the list.
    const int start = selection.size();
    for (const QString& k : known)
        selection.append({k, 0, false});
    for (const auto& tag : FProperties->GetTags()) {
        const int i = known.indexOf(tag.Name);
        if (i >= 0) {
            selection[start + i].Selected = true;
        } else {
            // The entry has a tag the host does not list: it is reported to the host and added as
            // selected, so it is not lost from the entry. Names are compared with regard to case.
            AddTag(tag.Name);
            selection.append({tag.Name, tag.TagType, true});
        }
    }
}

std::int32_t TPvQjArticleTask::GetState() { return FState; }
void TPvQjArticleTask::SetState(std::int32_t value) { FState = value; }

void TPvQjArticleTask::GetProperties(pv::IntfPtr<IPvQjArticleTaskProperties>& properties) { properties = FProperties; }

void TPvQjArticleTask::GetArticleInfo(TPvQjArticleInfoRec& info) { FProperties->GetArticleInfo(info); }

void TPvQjArticleTask::GetSelectedPictureItem(pv::IntfPtr<IPvQjArticleTaskItem>& item)
{
    // Emptied first, so the caller gets null when no picture is selected.
    item = {};
    TPvQjArticlePictureRec p;
    if (!ActiveEditor()->GetSelectedPicture(p))
        return;
    auto picture = pv::makeIntf<TPvQjArticleTaskPictureItem>(p, FDBTask.get());
    // The two handlers carry data in opposite directions: a change made on the item goes to the
    // record and the editor, while a notification fetches the selected picture from the editor
    // into the item. Both hold a bare pointer to this task, so the item must not raise them after
    // the task is gone.
    picture->SetOnChanged([this](IPvQjArticleTaskItem* changed) {
        auto pic = pv::queryInterface<IPvQjArticleTaskPictureItem>(pv::IntfPtr<IPvQjArticleTaskItem>(changed));
        if (!pic || changed->GetItemKind() != 2)
            return;
        TPvQjArticlePictureRec rec;
        pic->GetPicture(rec);
        UpdateArticlePicture(rec);
    });
    picture->SetOnNotify([this](IPvQjArticleTaskItem* changed) {
        auto pic = pv::queryInterface<IPvQjArticleTaskPictureItem>(pv::IntfPtr<IPvQjArticleTaskItem>(changed));
        TPvQjArticlePictureRec rec;
        if (pic && changed->GetItemKind() == 2 && ActiveEditor()->GetSelectedPicture(rec))
            pic->SetPicture(rec);
    });
    item = pv::queryInterface<IPvQjArticleTaskItem>(pv::IntfPtr<IPvQjArticleTaskPictureItem>(picture.get()));
}

// ---------------------------------------------------------------------------------------------
// Background work

void TPvQjArticleTask::LoadContent(bool simplified, TPvQjHTMLFilesRec& files)
{
    // Read once at the start, because it decides about the lock before the work and about dropping
    // the editor after it.
    const std::uint8_t type = FProperties->GetArticleType();
    IPvQjEditor* editor = ActiveEditor();
    auto produce = [&] {
        QIODevice* content = FProperties->GetContentStream();
        // LoadContentIntoEditor starts empty in this case; here there would be nothing to publish,
        // so it is an error.
        if (!content || content->size() == 0)
            throw pv::Exception(QStringLiteral("Content stream is empty!"));
        editor->LoadContent(content, true);
        files.ArticleType = type;
        GetPublishHTML(simplified, true, files);
    };
    if (type == 0) {
        // An editor that has no view yet is given an empty host on the main thread before it is
        // used. This happens before the lock is taken, so the lock is not held while waiting for
        // the main thread.
        if (!editor->IsViewCreated(1))
            TPvJArticleTaskThreadSafe::Instance().DetachEditor(FEditorId);
        // Covers loading and writing together, so rich-text work of another task cannot come in
        // between.
        TPvQjContentLock lock;
        produce();
    } else {
        produce();
    }
    // The HTML editor serves for one run and is dropped; CreateEditor has to make a new one before
    // the next.
    if (type == 1 && FHTMLEditor)
        FHTMLEditor = {};
}

// An empty intro name means the content was not split, as GetPublishHTML leaves it. The pictures
// go along so that the editor can match the tags with their records.
void TPvQjArticleTask::InsertHTMLFiles(const TPvQjHTMLFilesRec& files)
{
    if (!files.IntroFile.isEmpty())
        ActiveEditor()->InsertHTMLFragments(files.IntroFile, files.MoreFile, files.Pictures);
    else
        ActiveEditor()->InsertHTML(files.HTMLFile, files.Pictures);
}

void TPvQjArticleTask::ReplaceContentWithHTMLFiles(const TPvQjHTMLFilesRec& files)
{
    ActiveEditor()->Clear();
    InsertHTMLFiles(files);
}

void TPvQjArticleTask::ImportHTMLFiles(const TPvQjHTMLFilesRec& files)
{
    InsertHTMLFiles(files);
    FProperties->SetArticleType(files.ArticleType);
    FProperties->SetCollectionId(-2);
    Save();
}

void TPvQjArticleTask::ConvertHTMLFiles(const TPvQjHTMLFilesRec& files, QIODevice* stream, QString& plainText)
{
    // With no file at all, the stream and the text stay as the caller passed them.
    if (files.IntroFile.isEmpty() && files.MoreFile.isEmpty() && files.HTMLFile.isEmpty())
        return;
    InsertHTMLFiles(files);
    // Saves whatever the editor holds, so it should be empty before the files are inserted.
    ActiveEditor()->SaveToStream(stream);
    ActiveEditor()->GetPlainText(plainText);
}

void TPvQjArticleTask::ConvertHTMLToText(const QString& source, QIODevice* target)
{
    ActiveEditor()->LoadHTML(source);
    ActiveEditor()->SaveTextToStream(target);
}

void TPvQjArticleTask::SaveContentToImage(const QString& fileName, bool flag, TPvJSaveContentToImageResultRec& result)
{
    const std::uint8_t type = FProperties->GetArticleType();
    IPvQjEditor* editor = ActiveEditor();
    auto produce = [&] {
        // Works on a record of its own: if loading or drawing raises, the caller's result is
        // unchanged.
        TPvJSaveContentToImageResultRec r;
        editor->LoadContent(FProperties->GetContentStream(), true);
        editor->SaveSnapshot(fileName, 440, r, flag ? 1 : 0);
        result = r;
    };
    if (type == 0) {
        if (!editor->IsViewCreated(1))
            TPvJArticleTaskThreadSafe::Instance().DetachEditor(FEditorId);
        TPvQjContentLock lock;
        produce();
    } else {
        // The HTML editor is given its empty host directly on the calling thread, and works
        // without the lock that the rich-text editor needs.
        if (!editor->IsViewCreated(1))
            editor->SetHostWindow(nullptr);
        produce();
    }
}

// Kind 1 converts to PNG whatever the format, kind 2 converts bitmaps, and other kinds leave the
// file alone. The result is true in all these cases; a failed conversion raises. After a
// conversion fileName is the new file.
bool TPvQjArticleTask::DoPictureConvertion(std::uint8_t kind, QString& fileName, std::int32_t width, std::int32_t height)
{
    bool convert = kind == 1;
    if (kind == 2)
        convert = PvQjPictureFormat(fileName) == QLatin1String("bmp");
    if (!convert)
        return true;
    QImageReader reader(fileName);
    QImage image = reader.read();
    // Scales to exactly the given size, without keeping the proportions. With -1 for both, or a
    // measure of 0 or less, the picture keeps its own size.
    if (!image.isNull() && !(width == -1 && height == -1) && width > 0 && height > 0)
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Converted pictures go into the task's own folder under a unique name: the user's files stay as they are.
    const QString target = FFiles.NewFile(QStringLiteral(".png"));
    if (image.isNull() || !image.save(target, "PNG") || !QFileInfo::exists(target))
        throw pv::Exception(QStringLiteral("TPvQjArticleTask.DoPictureConvertion: Error converting to png file."));
    fileName = target;
    return true;
}

// False means that the content is no known picture format, and callers then skip the file. A JPEG
// named "a.jpeg" passes as it is; one named "a.png" is copied, and fileName becomes the ".jpg"
// copy.
bool TPvQjArticleTask::FixFileExtension(QString& fileName)
{
    // Names of one format spelled differently count as matching.
    const auto canonical = [](QString ext) {
        ext = ext.toLower();
        return ext == QLatin1String("jpeg") || ext == QLatin1String("jpe") ? QStringLiteral("jpg")
               : ext == QLatin1String("tiff")                             ? QStringLiteral("tif")
                                                                           : ext;
    };
    const QString format = canonical(PvQjPictureFormat(fileName));
    if (format.isEmpty())
        return false;
    if (canonical(QFileInfo(fileName).suffix()) == format)
        return true;
    // A copy under the right extension in the task's own folder: the user's file stays as it is.
    const QString copy = FFiles.NewFile(u'.' + format);
    // If the copy fails the old name stays and the result is still true, since the file does hold
    // a picture.
    if (QFile::copy(fileName, copy))
        fileName = copy;
    return true;
}

void TPvQjArticleTask::DoTidyHTML(std::int32_t mode, QString& html, std::int32_t options)
{
    if (!FTidyProcess)
        return;
    // Mode 0 becomes level 1 and mode 1 level 2; other modes use level 0.
    const std::int32_t level = mode == 0 ? 1 : mode == 1 ? 2 : 0;
    QString output;
    // The editor's HTML is replaced only after a successful run, so a failure leaves the text as
    // it was.
    if (FTidyProcess->TidyHTML(html, level, output, options))
        html = output;
}

// Null unless the source view is the current one and its panel holds the text widget. The spelling
// methods below use this to choose between the program's own dictionary and the active editor.
QPlainTextEdit* TPvQjArticleTask::SourceView() const
{
    if (FCurrentView != 4)
        return nullptr;
    QWidget* panel = Panel(4);
    return panel ? panel->findChild<QPlainTextEdit*>() : nullptr;
}

void TPvQjArticleTask::SpellCheck()
{
    if (QPlainTextEdit* source = SourceView()) {
        // Starts at the beginning of the selection, or at the caret without one. The callback
        // selects the word being asked about and scrolls to it, so the user sees it in the text.
        TfrmPvQjDlgSpellCheck::Run(source, source->document(), source->textCursor().selectionStart(),
                                   [source](const QTextCursor& c) {
                                       source->setTextCursor(c);
                                       source->ensureCursorVisible();
                                   });
        return;
    }
    ActiveEditor()->SpellCheck();
}

// The source view is checked with the program's own dictionary: its words go there directly.
void TPvQjArticleTask::IgnoreAllMisspelled(const QString& word)
{
    if (SourceView())
        TPvQjSpeller::Instance().IgnoreAll(word);
    else
        ActiveEditor()->IgnoreAllMisspelled(word);
}

void TPvQjArticleTask::AddToDictionary(const QString& word)
{
    QString error;
    if (QPlainTextEdit* source = SourceView()) {
        // Adding can fail, and the reason is shown over the source view; in the other branch the
        // editor deals with the word itself.
        if (!TPvQjSpeller::Instance().AddToDictionary(word, &error))
            ShowWarningMessage(error, source);
    } else {
        ActiveEditor()->AddToDictionary(word);
    }
}

void TPvQjArticleTask::Thesaurus()
{
    if (QPlainTextEdit* source = SourceView()) {
        // The callback gives the dialog's cursor back to the source view, so the selection there
        // follows what the dialog did.
        TfrmPvQjDlgThesaurus::Run(source, source->textCursor(), [source](const QTextCursor& c) { source->setTextCursor(c); });
        return;
    }
    ActiveEditor()->Thesaurus();
}
