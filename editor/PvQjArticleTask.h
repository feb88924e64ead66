#pragma once
// One open article: its record object, its editor (the rich-text engine or the HTML editor library)
// and the services they need, behind the three task interfaces. Rich-text editors are made and let
// go on the main thread by the process-wide editor factory.
#include "companion/PvLkHTMLEditor/PvLkHTMLEditorIntf.h"
#include "companion/PvLkHTMLTask/PvLkHTMLTaskIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/dmResourceManager.h"
#include "system_service/PvSystemServiceIntf.h"
#include "editor/PvQjArticleTaskIntf.h"

#include <QStringList>
#include <memory>
#include <mutex>


// Process-wide: makes rich-text editors on the main thread whatever thread asks, hands out their ids,
// detaches and releases them there.
class QPlainTextEdit;
class TPvJArticleTaskThreadSafe {
public:
    // Creates the factory on the main thread on first use.
    static TPvJArticleTaskThreadSafe& Instance();
    // A new engine, initialised with info, into target; returns its id (1 for the first).
    std::int32_t CreateEditor(const TPvQjCreateInfoRec& info, pv::IntfPtr<IPvQjEditor>& target);
    // Takes the editor's control off its window (it keeps working without one).
    std::int32_t DetachEditor(std::int32_t id);
    // Drops the factory's reference on the main thread (the widget dies there).
    void ReleaseEditor(std::int32_t id);
    std::int32_t Counter() const { return m_counter; }

    ~TPvJArticleTaskThreadSafe();

private:
    TPvJArticleTaskThreadSafe();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::int32_t m_counter = 0;
};

// Loading stored content into a rich-text editor on background tasks: one at a time in the process.
// On the main thread the wait keeps handling the main thread's queue, so a worker holding the lock
// while it waits for the main thread always gets its answer.
class TPvQjContentLock {
public:
    TPvQjContentLock();
    ~TPvQjContentLock();
    TPvQjContentLock(const TPvQjContentLock&) = delete;
    TPvQjContentLock& operator=(const TPvQjContentLock&) = delete;
};

// Waits for m on any thread without blocking the main thread's queue.
void PvQjLockServingMain(std::recursive_mutex& m);

namespace pv {
class MessageWindow;
}
// Lets window (made on the main thread) run calls sent as message msg.
void PvQjHandleRunOnMain(pv::MessageWindow& window, int msg);
// Runs fn on the main thread: at once there, else through window, waiting; its exception is raised
// again on the calling thread. A closed window raises.
void PvQjRunOnMain(pv::MessageWindow& window, int msg, const std::function<void()>& fn);

// Temporary files of one task (previews, converted pictures): a private folder removed with the task.
class TPvQjTaskFiles {
public:
    ~TPvQjTaskFiles();
    QString Folder();
    // A new unique file name in the folder with the given suffix.
    QString NewFile(const QString& suffix);

private:
    QString m_folder;
};

#define PVAT_IMPL_OP(kind, result, name, params, args) PVAT_IMPL_##kind(result, name, params, args)
#define PVAT_IMPL_FWD(result, name, params, args) \
    result name params override { return ActiveEditor()->name args; }
#define PVAT_IMPL_OWN(result, name, params, args) result name params override;
#define PVAT_IMPL_NOP(result, name, params, args) \
    result name params override {}
#define PVAT_IMPL_EVENT(name, type)                                    \
    type Get##name() override { return F##name; }                      \
    void Set##name(const type& value) override { F##name = value; }    \
    type F##name;
#define PVAT_NO_EVENT(name, type)

class TPvQjArticleTask final : public pv::InterfacedObject<IPvQjArticleTaskUI, IPvQjArticleTaskLite, IPvQjArticleTask> {
public:
    TPvQjArticleTask();
    ~TPvQjArticleTask() override;

    PVAT_OPS_A(PVAT_IMPL_OP, PVAT_NO_EVENT)
    PVAT_OPS_B(PVAT_IMPL_OP, PVAT_NO_EVENT)
    PVAT_OPS_C(PVAT_IMPL_OP, PVAT_NO_EVENT)
    PVAT_STATE_OPS(PVAT_IMPL_OP, PVAT_NO_EVENT)
    PVAT_PROPERTY_OPS(PVAT_IMPL_OP, PVAT_NO_EVENT)
    PVAT_EVENTS_TASK(PVAT_IMPL_OP, PVAT_IMPL_EVENT)

    // Background tasks.
    void LoadContent(bool simplified, TPvQjHTMLFilesRec& files) override;
    void ImportHTMLFiles(const TPvQjHTMLFilesRec& files) override;
    void ConvertHTMLFiles(const TPvQjHTMLFilesRec& files, QIODevice* stream, QString& plainText) override;
    void ConvertHTMLToText(const QString& source, QIODevice* target) override;
    void SaveContentToImage(const QString& fileName, bool flag, TPvJSaveContentToImageResultRec& result) override;

    // The content becomes the HTML of the files (intro and more joined by the read-more mark).
    void ReplaceContentWithHTMLFiles(const TPvQjHTMLFilesRec& files);

    // Internal operations the tests reach.
    void CreateEditor(std::uint8_t articleType);
    pv::IntfPtr<IPvQjEditor> GetActiveEditor();
    std::int32_t EditorId() const { return FEditorId; }
    std::uint8_t CurrentView() const { return FCurrentView; }
    void ActivateView(std::uint8_t view);
    static std::uint8_t GetImportFileKind(const QString& fileName);
    std::uint8_t MapExportFormat(std::int32_t filterIndex);
    bool DoPictureConvertion(std::uint8_t kind, QString& fileName, std::int32_t width, std::int32_t height);
    // True when the file holds a picture; a name whose extension does not match its format becomes a copy
    // with the right one.
    bool FixFileExtension(QString& fileName);
    void DoTidyHTML(std::int32_t mode, QString& html, std::int32_t options);
    // The preview page: the template's text, or the built-in page when it is empty, with title and body.
    static QString PreviewPage(const TPvQjFontEntryRec& font, const QString& templateText, const QString& encodedTitle,
                               const QString& body);
    // The task's private folder for previews and converted pictures.
    QString TempFolder() { return FFiles.Folder(); }
    std::uint32_t GutterColor() const { return FGutterColor; }
    std::uint32_t GutterBorderColor() const { return FGutterBorderColor; }
    std::uint32_t GutterFontColor() const { return FGutterFontColor; }

private:
    IPvQjEditor* ActiveEditor();
    QWidget* Panel(std::uint8_t view) const;
    // The HTML source view while it is the current view, else null.
    QPlainTextEdit* SourceView() const;
    void WireEditor(IPvQjEditor* editor);
    void SaveContent();
    // The pictures the entry holds in the store (the record's list without a store to ask).
    TPvQjArticlePictureArray HeldPictures();
    void InsertHTMLFiles(const TPvQjHTMLFilesRec& files);
    void ApplyPictureProperties(std::uint8_t mode, TPvQjArticlePictureRec& picture);
    void ReleaseRichTextEditor();
    void FillPrintOptions(TPvJPrintOptionRec& options);
    TPvQjFontInfoRec MarkDocumentFont(const TPvQjFontInfoRec& font) const;
    std::int32_t ArticleId();

    pv::IntfPtr<IPvQjEditor> FRichTextEditor;
    pv::IntfPtr<IPvQjEditor> FHTMLEditor;
    std::int32_t FEditorId = 0;
    pv::IntfPtr<IPvQjDBTask> FDBTask;
    pv::IntfPtr<IPvTidyProcess> FTidyProcess;
    pv::IntfPtr<IPvLkHTMLTask> FHTMLTask;
    std::int32_t FState = 0;
    std::uint8_t FCurrentView = 0;
    pv::IntfPtr<IPvLkHTMLBrowser> FBrowser;
    pv::IntfPtr<IPvQjArticleTaskProperties> FProperties;
    pv::IntfPtr<IPvSystemService> FSystemService;
    TPvQjDefaultFontRec FDefaultFont;
    TPvQjContainerListArray FContainers;
    std::uint32_t FGutterColor = 16640474;
    std::uint32_t FGutterBorderColor = 16640474;
    std::uint32_t FGutterFontColor = 0;
    TPvQjTaskFiles FFiles;
    QString FPreviewFile;
};
