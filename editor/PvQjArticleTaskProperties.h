/*
 * Most accessors only read or write one field of the record in memory; nothing reaches the
 * database until Save or SaveAsImported. An article begins with NewInCollection, NewOnDate or
 * Load, each of which replaces the record and its content buffers. The record refers to two
 * streams that this object owns, so pointers handed out earlier end with that replacement. Blog
 * posts are kept beside the record in their own list and have their own reload methods.
 */
#pragma once
// The record object of one article task: the article's fields, its blog posts, loading and saving
// them through the database-task library (record, tags, categories, pictures and posts in one
// transaction).
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "editor/PvQjArticleTaskIntf.h"

#include <QBuffer>
#include <memory>

// The entry store behind a record object, for callers that run New, the import and Save in one
// transaction: they open its batch, and Save commits it (or rolls it back on failure).
struct IPvQjArticleTaskEntryStore : IInterface {
    PV_INTERFACE(IPvQjArticleTaskEntryStore, IInterface, "{7751B111-ECD7-4A02-83D6-1E21D0D4DDF8}")
    virtual pv::IntfPtr<IPvQjDBTaskArticle> EntryStore() = 0;
};

// Offers two interfaces on one object: the article itself and access to its entry store, which
// lets a caller open a batch on the database task that Save also uses.
class TPvQjArticleTaskProperties final : public pv::InterfacedObject<IPvQjArticleTaskProperties, IPvQjArticleTaskEntryStore> {
public:
    // Binds its own database-task instance and signs it in with the token; a token the library
    // refuses raises.
    explicit TPvQjArticleTaskProperties(const TPvQjDBAuthenticateToken& token);
    // For callers that already hold a signed-in instance (tests, the store's own users).
    explicit TPvQjArticleTaskProperties(pv::IntfPtr<IPvQjDBTask> dbTask);
    ~TPvQjArticleTaskProperties() override;

    // Comes from the same database task as the store used in Save; a store from another instance
    // would not share its batch.
    pv::IntfPtr<IPvQjDBTaskArticle> EntryStore() override { return FDBTask->Article(); }
    std::int32_t ReloadBlogPosts() override;
    std::uint8_t GetArticleType() override { return FInfo.ArticleType; }
    void SetArticleType(std::uint8_t v) override { FInfo.ArticleType = v; }
    std::uint8_t GetTaskMode() override { return FInfo.TaskMode; }
    void SetTaskMode(std::uint8_t v) override { FInfo.TaskMode = v; }
    std::int32_t GetArticleId() override { return FInfo.ArticleId; }
    // Changes the id without loading anything. An id of 0 marks the article as new and any other
    // as existing, so setting an id on a fresh article ends its new state.
    void SetArticleId(std::int32_t v) override
    {
        FInfo.ArticleId = v;
        FIsNew = v == 0;
    }
    std::int32_t GetExtraNumber() override { return FInfo.ExtraNumber; }
    void SetExtraNumber(std::int32_t v) override { FInfo.ExtraNumber = v; }
    QString GetTitle() override { return FInfo.Title; }
    void SetTitle(const QString& v) override { FInfo.Title = v; }
    QString GetEncodedTitle() override;
    double GetEntryDate() override { return FInfo.EntryDate; }
    void SetEntryDate(double v) override { FInfo.EntryDate = v; }
    double GetEntryTime() override { return FInfo.EntryTime; }
    void SetEntryTime(double v) override { FInfo.EntryTime = v; }
    QString GetExtraText() override { return FInfo.ExtraText; }
    void SetExtraText(const QString& v) override { FInfo.ExtraText = v; }
    std::uint8_t GetDraft() override { return FInfo.Draft; }
    void SetDraft(std::uint8_t v) override { FInfo.Draft = v; }
    std::uint8_t GetLocked() override { return FInfo.Locked; }
    void SetLocked(std::uint8_t v) override { FInfo.Locked = v; }
    std::uint8_t GetExtraFlag() override { return FInfo.ExtraFlag; }
    void SetExtraFlag(std::uint8_t v) override { FInfo.ExtraFlag = v; }
    std::int32_t GetCollectionId() override { return FInfo.CollectionInfo.Id; }
    // Touches the id only; the collection name beside it stays until SetCollectionInfo replaces
    // both.
    void SetCollectionId(std::int32_t v) override { FInfo.CollectionInfo.Id = v; }
    TPvQjArticleCollectionInfoRec GetCollectionInfo() override { return FInfo.CollectionInfo; }
    void SetCollectionInfo(const TPvQjArticleCollectionInfoRec& v) override { FInfo.CollectionInfo = v; }
    TPvQjArticleCategoryInfoArray GetCategories() override { return FInfo.Categories; }
    void SetCategories(const TPvQjArticleCategoryInfoArray& v) override { FInfo.Categories = v; }
    TPvLkTagInfoArray GetTags() override { return FInfo.Tags; }
    void SetTags(const TPvLkTagInfoArray& v) override { FInfo.Tags = v; }
    TPvLkArticlePingServerInfoArray GetPingServers() override { return FInfo.PingServers; }
    void SetPingServers(const TPvLkArticlePingServerInfoArray& v) override { FInfo.PingServers = v; }
    std::uint8_t GetAllowComments() override { return FInfo.AllowComments; }
    void SetAllowComments(std::uint8_t v) override { FInfo.AllowComments = v; }
    std::uint8_t GetAllowPings() override { return FInfo.AllowPings; }
    void SetAllowPings(std::uint8_t v) override { FInfo.AllowPings = v; }
    std::int32_t GetPictureItemId(std::int32_t pictureId) override;
    void GetPicture(std::int32_t pictureId, TPvQjArticlePictureRec& picture) override;
    void SetPicture(const TPvQjArticlePictureRec& picture) override;
    TPvQjArticlePictureArray GetPictures() override { return FInfo.Pictures; }
    // Replaces the list as given. The photo id protection and the size mode calculation of
    // SetPicture do not apply here.
    void SetPictures(const TPvQjArticlePictureArray& v) override { FInfo.Pictures = v; }
    std::int32_t GetMood() override { return FInfo.Mood; }
    void SetMood(std::int32_t v) override { FInfo.Mood = v; }
    std::int32_t GetWeather() override { return FInfo.Weather; }
    void SetWeather(std::int32_t v) override { FInfo.Weather = v; }
    std::int32_t GetTemperature() override { return FInfo.Temperature; }
    void SetTemperature(std::int32_t v) override { FInfo.Temperature = v; }
    std::int32_t GetTemperatureUnit() override { return FInfo.TemperatureUnit; }
    void SetTemperatureUnit(std::int32_t v) override { FInfo.TemperatureUnit = v; }
    QString GetPlainText() override { return FInfo.PlainText; }
    void SetPlainText(const QString& v) override { FInfo.PlainText = v; }
    QString GetExcerpt() override { return FInfo.Excerpt; }
    void SetExcerpt(const QString& v) override { FInfo.Excerpt = v; }
    QIODevice* GetContentStream() override;
    void SetContentStream(QIODevice* stream) override;
    // Unlike GetContentStream this does not rewind, so the caller reads from wherever the last
    // user stopped.
    QIODevice* GetSecondStream() override { return FInfo.SecondStream; }
    // Takes ownership just as SetContentStream does: the caller must not delete the stream
    // afterwards, and the previous one is gone.
    void SetSecondStream(QIODevice* stream) override;
    QString GetSlug() override { return FInfo.Slug; }
    void SetSlug(const QString& v) override { FInfo.Slug = v; }
    QString GetPostPassword() override { return FInfo.PostPassword; }
    void SetPostPassword(const QString& v) override { FInfo.PostPassword = v; }
    TPvQjPublicationTimeRec GetPublicationTime() override { return FInfo.PublicationTime; }
    void SetPublicationTime(const TPvQjPublicationTimeRec& v) override { FInfo.PublicationTime = v; }
    double GetLastPublishDateTime() override { return FInfo.LastPublishDateTime; }
    void SetLastPublishDateTime(double v) override { FInfo.LastPublishDateTime = v; }
    // Date and time are kept apart in the record and joined here as day number plus fraction.
    double GetSaveDateTime() override { return FInfo.SaveDate + FInfo.SaveTime; }
    void SetSaveDateTime(double v) override;
    TPvJAttachmentInfoRec GetAttachmentInfo() override { return FInfo.AttachmentInfo; }
    void SetAttachmentInfo(const TPvJAttachmentInfoRec& v) override { FInfo.AttachmentInfo = v; }
    bool IsNew() override { return FIsNew; }
    // A copy of the fields, but its stream pointers still lead to the buffers owned here and must
    // not be deleted by the caller.
    void GetArticleInfo(TPvQjArticleInfoRec& info) override { info = FInfo; }
    // Hands out the live list, not a copy, so changes made through it are part of the next Save.
    pv::IntfPtr<IPvLkBlogPostList> GetBlogPostList() override;
    std::int32_t AddBlogPost(std::int32_t blogListId) override;
    // Refreshes a single post from its row and leaves the other posts in the list alone, unlike
    // ReloadBlogPosts, which rebuilds the whole list.
    void ReloadPostProperty(std::int32_t postPropertyId) override;
    void GetPropertiesRec(TPvQjArticleTaskPropertiesRec& rec) override;
    // Copies the bytes out of the record's streams and leaves their ownership with the caller. The
    // blog post list is not changed.
    void SetPropertiesRec(const TPvQjArticleTaskPropertiesRec& rec) override;
    void NewInCollection(std::int32_t collectionId) override;
    void NewOnDate(double date) override;
    void Load(std::int32_t articleId) override;
    // The result is true whenever it returns; a failure arrives as an exception after the
    // rollback.
    bool Save() override;
    void SaveAsImported() override;

    // Writes every picture that is not in the photo store yet into it (content hash as key) and
    // gives it its photo id. Raises for a picture that cannot be read.
    static void StorePictures(IPvQjDBTask* dbTask, TPvQjArticlePictureArray& pictures);

private:
    // Also empties the post list and renews both buffers, so stream pointers obtained earlier are
    // invalid afterwards.
    void Clear();
    // Shared by both public ways of starting an article; it reserves the id in the database, so it
    // can raise even though nothing is saved yet.
    void New(std::int32_t collectionId, double date);
    QString DefaultTitle();
    // Builds a snapshot of FInfo, including the content bytes. Later changes to the streams do not
    // affect it.
    TPvQjDBEntryRec EntryRecord();
    void LoadPosts();

    // Set by SetSaveDateTime and dropped only by a successful Save, so a retry after a failure
    // still uses the chosen moment.
    bool FSaveTimeSet = false;
    // Its two stream fields are plain pointers to what m_content and m_second own; code that
    // assigns a whole record must point them back.
    TPvQjArticleInfoRec FInfo;
    TPvQjBlogCategoryArray LoadPostCategories(std::int64_t postRowId, std::int32_t blogListId);
    pv::IntfPtr<IPvQjDBTask> FDBTask;
    pv::IntfPtr<IPvLkBlogPostList> FBlogPosts;
    // True from the start of a new article until a Save or Load succeeds or a nonzero id is set.
    bool FIsNew = false;
    // Together with m_second this is the sole owner of the streams. Each reset must be followed by
    // updating the matching pointer in FInfo.
    std::unique_ptr<QIODevice> m_content;
    std::unique_ptr<QIODevice> m_second;
};
