#pragma once
// The one object that makes article tasks: it holds the services every task needs, tracks the open
// tasks, wires their events to its handlers and passes editor settings to all of them. Handlers
// that tasks raise on worker threads run on the main thread.
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "editor/PvEmoticonUtils.h"
#include "editor/PvLkTaggingUtils.h"
#include "editor/PvQjArticleFileDownload.h"
#include "editor/PvQjArticlePhoto.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QBuffer>
#include <QStringList>
#include <memory>
#include <mutex>

namespace pv {
class MessageWindow;
}

using TPvQjManagerEvent = std::function<void(QWidget* form)>;

// A post read from a blog, to be kept as an entry.
struct TPvQjImportedEntryRec {
    std::int32_t CollectionId = -2;
    QString Title;
    QString IntroHTML;
    QString MoreHTML; // after the read-more mark; no mark when blank
    QString Excerpt;
    double Created = -70000.0; // local date-time; not set: now
    QStringList Tags;
    QStringList Categories;
};

// What an entry's post carries to one blog list besides its content.
struct TPvQjPostLinksRec {
    QStringList Categories; // the post's categories on that blog list
    QStringList TrackbackUrls;
    QStringList PingbackLinks; // pages of other blogs to send pingbacks about
};

// The row the entry lists show of a saved entry.
TPvQjDBArticleRowRec PvQjSavedArticleRow(IPvQjArticleTaskProperties& properties);

struct IPvQjArticleManager : IInterface {
    PV_INTERFACE(IPvQjArticleManager, IInterface, "{A8FE4A88-ADC8-45D4-A1C5-AF59A74A8D60}")
    virtual void SetAuthenticateToken(const TPvQjDBAuthenticateToken& token) = 0;
    virtual void NewArticle(std::int32_t collectionId, std::uint8_t articleType, pv::IntfPtr<IPvQjArticleTaskUI>& task) = 0;
    virtual void NewArticleOnDate(std::uint8_t articleType, pv::IntfPtr<IPvQjArticleTaskUI>& task, double date) = 0;
    virtual void NewArticleInRootCollection(std::uint8_t articleType, pv::IntfPtr<IPvQjArticleTaskUI>& task) = 0;
    virtual void NewDefaultArticle(std::uint8_t articleType, pv::IntfPtr<IPvQjArticleTaskUI>& task) = 0;
    virtual void OpenArticle(std::int32_t articleId, pv::IntfPtr<IPvQjArticleTaskUI>& task) = 0;
    virtual void OpenArticleForViewing(std::int32_t articleId, pv::IntfPtr<IPvQjArticleTaskUI>& task) = 0;
    virtual void NewImportTask(pv::IntfPtr<IPvQjArticleTaskUI>& task) = 0;
    virtual void CreateUntrackedTask(pv::IntfPtr<IPvQjArticleTaskUI>& task) = 0;
    virtual void FindOpenArticle(std::int32_t articleId, pv::IntfPtr<IPvQjArticleTaskUI>& task) = 0;
    virtual void SetDefaultFont(const TPvQjDefaultFontRec& font) = 0;
    virtual void SetEditorFont(const TPvQjFontInfoRec& font) = 0;
    virtual void GetEmoticons(std::uint8_t set, TPvQjEmoticonInfoArray& emoticons) = 0;
    // The picker pictures of a set, each in a new stream that the caller frees.
    virtual void GetEmoticonImages(std::uint8_t set, TPvIGVImagesArray& images) = 0;
    virtual void PreloadEditors() = 0;
    virtual void OpenArticleInSharedTask(std::int32_t articleId, std::uint8_t editorKind, const QString& fileName, bool flag,
                                         TPvJSaveContentToImageResultRec& result) = 0;
    virtual void NewBackgroundHTMLTask(pv::IntfPtr<IPvQjArticleTaskLite>& task) = 0;
    virtual void GetSharedTask(std::int32_t articleId, std::uint8_t editorKind, pv::IntfPtr<IPvQjArticleTaskLite>& task) = 0;
    virtual void NewBackgroundRichTextTask(pv::IntfPtr<IPvQjArticleTaskLite>& task) = 0;
    virtual std::int32_t FindTaskIndex(std::int32_t articleId) = 0;
    virtual std::uint8_t GetDefaultEditor() = 0;
    virtual void ReloadBlogPostsOfAllTasks() = 0;
    virtual void* GetManagerObject() = 0;
    virtual void Reserved() = 0;
    virtual void SetEmoticonAutoChange(bool value) = 0;
    virtual void SetCtrlClickLinks(bool value) = 0;
    virtual void SetShowBookmarks(bool value) = 0;
    virtual TPvQjNotifyEvent GetOnSpareEvent() = 0;
    virtual void SetOnSpareEvent(const TPvQjNotifyEvent& handler) = 0;
    virtual TPvQjManagerEvent GetOnShowEditorOptions() = 0;
    virtual void SetOnShowEditorOptions(const TPvQjManagerEvent& handler) = 0;
};

class TPvQjArticleManager final : public pv::InterfacedObject<IPvQjArticleManager> {
public:
    // Mode 0 the current instance, 1 creates it when missing, 2 forgets it.
    static TPvQjArticleManager* GetInstance(int mode);

    TPvQjArticleManager();
    ~TPvQjArticleManager() override;

    void SetAuthenticateToken(const TPvQjDBAuthenticateToken& token) override;
    void NewArticle(std::int32_t collectionId, std::uint8_t articleType, pv::IntfPtr<IPvQjArticleTaskUI>& task) override;
    void NewArticleOnDate(std::uint8_t articleType, pv::IntfPtr<IPvQjArticleTaskUI>& task, double date) override;
    void NewArticleInRootCollection(std::uint8_t articleType, pv::IntfPtr<IPvQjArticleTaskUI>& task) override;
    void NewDefaultArticle(std::uint8_t articleType, pv::IntfPtr<IPvQjArticleTaskUI>& task) override;
    void OpenArticle(std::int32_t articleId, pv::IntfPtr<IPvQjArticleTaskUI>& task) override;
    void OpenArticleForViewing(std::int32_t articleId, pv::IntfPtr<IPvQjArticleTaskUI>& task) override;
    void NewImportTask(pv::IntfPtr<IPvQjArticleTaskUI>& task) override;
    void CreateUntrackedTask(pv::IntfPtr<IPvQjArticleTaskUI>& task) override;
    void FindOpenArticle(std::int32_t articleId, pv::IntfPtr<IPvQjArticleTaskUI>& task) override;
    void SetDefaultFont(const TPvQjDefaultFontRec& font) override;
    void SetEditorFont(const TPvQjFontInfoRec& font) override;
    void GetEmoticons(std::uint8_t set, TPvQjEmoticonInfoArray& emoticons) override;
    void GetEmoticonImages(std::uint8_t set, TPvIGVImagesArray& images) override;
    void PreloadEditors() override;
    void OpenArticleInSharedTask(std::int32_t articleId, std::uint8_t editorKind, const QString& fileName, bool flag,
                                 TPvJSaveContentToImageResultRec& result) override;
    void NewBackgroundHTMLTask(pv::IntfPtr<IPvQjArticleTaskLite>& task) override;
    void GetSharedTask(std::int32_t articleId, std::uint8_t editorKind, pv::IntfPtr<IPvQjArticleTaskLite>& task) override;
    void NewBackgroundRichTextTask(pv::IntfPtr<IPvQjArticleTaskLite>& task) override;
    std::int32_t FindTaskIndex(std::int32_t articleId) override;
    std::uint8_t GetDefaultEditor() override;
    void ReloadBlogPostsOfAllTasks() override;
    void* GetManagerObject() override { return this; }
    void Reserved() override {}
    void SetEmoticonAutoChange(bool value) override;
    void SetCtrlClickLinks(bool value) override;
    void SetShowBookmarks(bool value) override;
    TPvQjNotifyEvent GetOnSpareEvent() override { return FOnSpareEvent; }
    void SetOnSpareEvent(const TPvQjNotifyEvent& handler) override { FOnSpareEvent = handler; }
    TPvQjManagerEvent GetOnShowEditorOptions() override { return FOnShowEditorOptions; }
    void SetOnShowEditorOptions(const TPvQjManagerEvent& handler) override { FOnShowEditorOptions = handler; }

    // The stored entry's publish HTML in files (split at the read-more mark where it has one; the
    // caller names the three files) and its record without streams. Raises when the entry cannot be read.
    void GetPublishContent(std::int32_t articleId, bool simplified, TPvQjHTMLFilesRec& files, TPvQjArticleInfoRec& info);
    // The stored post's categories on the blog list (none while the entry has no post there) and the
    // entry's trackbacks and pingbacks. Raises when the store cannot be read.
    void GetPostLinks(std::int32_t articleId, std::int32_t blogListId, TPvQjPostLinksRec& links);
    // Keeps a post read from a blog as an entry: a new one in the entry's collection when articleId is
    // 0 (filled in), else that entry's title and text replaced, the rest of it kept; tags and
    // categories join those it has. Row: what the entry lists show of it. Raises with the reason.
    void SaveImportedEntry(const TPvQjImportedEntryRec& entry, std::int32_t& articleId, TPvQjDBArticleRowRec& row);

    QString CreateTrace() const { return FCreateTrace; }
    int TaskCount() const { return static_cast<int>(FTasks.size()); }
    // "file:/" prefixes go; every "/" stays (the platform's separator).
    static QString NormalizePictureSource(const QString& source, bool& web);
    // The placeholder picture of a kind (0 downloading, 1 and 2 failed), written when missing.
    QString GetPlaceholderFile(int kind);

private:
    pv::IntfPtr<IPvQjArticleTask> CreateTask(bool minimal);
    void AddTask(const pv::IntfPtr<IPvQjArticleTask>& task, pv::IntfPtr<IPvQjArticleTaskUI>& out);
    pv::IntfPtr<IPvQjArticleTask> CreateTaskForArticle(std::int32_t articleId, std::uint8_t taskMode);
    void NewTracked(std::uint8_t kind, std::uint8_t type, std::int32_t collection, double date,
                    pv::IntfPtr<IPvQjArticleTaskUI>& out);
    void DoTaskFinished(std::int32_t serial);
    void DoResolvePicture(std::int32_t articleId, const QString& source, std::int32_t allowDownload,
                          TPvQjArticlePictureRec& picture, bool& found);
    void DoGetImageInfo(std::int32_t pictureId, bool& found, TPvQjArticlePictureRec& picture);
    void FillFromEmoticon(IPvQjEmoticonInfo* emoticon, const QString& source, TPvQjArticlePictureRec& picture);
    // Runs fn on the main thread (at once there); the manager's services belong to it.
    void OnMain(const std::function<void()>& fn);
    void Step(const char* name);

    QString FCreateTrace;
    std::int32_t FTaskCounter = 0;
    pv::IntfPtr<IPvQjDBTask> FDBTask;
    pv::IntfPtr<IPvLkImageResIntf> FImageRes;
    pv::IntfPtr<IPvSystemService> FSystemService;
    TPvQjDBAuthenticateToken FAuthenticateToken;
    pv::IntfPtr<IPvQjArticleFileDownload> FFileDownload;
    pv::IntfPtr<IPvQjArticlePhoto> FArticlePhoto;
    pv::IntfPtr<TPvLkTaggingUtils> FTaggingUtils;
    pv::IntfPtr<TPvEmoticonUtils> FEmoticonUtils;
    std::unique_ptr<TPvQjDefaultFontRec> FDefaultFont;
    QBuffer FIntroTagIcon;
    pv::IntfPtr<IPvQjArticleTask> FSharedTask;
    QList<pv::IntfPtr<IPvQjArticleTask>> FTasks;
    TPvQjNotifyEvent FOnSpareEvent;
    TPvQjManagerEvent FOnShowEditorOptions;
    std::recursive_mutex FBackgroundLock;
    std::recursive_mutex FSharedUse; // one user at a time of the shared rich-text task
    std::unique_ptr<pv::MessageWindow> FWindow;
};
