#pragma once
// The database-task library's interfaces: what the program and the library share.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"
#include "companion/PvQjDBTask/PvQjBlogAccountRecords.h" // IWYU pragma: export
// ping services, trackbacks and blog templates
#include "companion/PvQjDBTask/IPvQjDBTaskPings.h" // IWYU pragma: export

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Outcome of a store call that can fail; callers that check it raise Message when Failed.
struct TPvQjExecResultRec {
    bool Failed = false;
    std::int64_t Code = 0; // Firebird error code when the engine gave one
    QString Message;
};

// One article row as the article store keeps it.
struct TPvQjDBArticleRec {
    std::int64_t Id = 0;
    std::int64_t GroupId = 0;
    QString Guid;
    QString Title;
    QString Text;
    QByteArray Content;
    int ArticleType = 0;
    double ArticleDate = 0.0; // date-time double, whole days
};

// One picture of an article as the article store keeps it: its number, the photo it shows and
// its picture kind.
struct TPvQjDBArticlePictureRec {
    std::int64_t Id = 0;
    std::int64_t ArticleId = 0;
    std::int64_t PhotoId = 0;
    std::uint8_t Kind = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
};

// A tag or tag-tree node handed between the store and the tag views.
struct TPvLkTagInfoRec {
    QString Name;
    std::uint8_t TagType = 15;
};
using TPvLkTagInfoArray = QList<TPvLkTagInfoRec>;

// One photo of the local photo store: what is read, and what a new photo or a save of its
// properties hands to the store.
struct TPvQjPhotoInfoRec {
    std::int64_t Id = 0;
    std::uint8_t ImageType = 0; // 0 bytes stored, 2 only web copies, 4 only the link
    QString ImageLink;
    QString Name;
    QString Description;
    QString Comment;
    QString Guid;
    QString Hash;               // SHA-1 hex of the photo's bytes, or of a web picture's address
    std::int64_t FileTypeId = 0;
    QString FileExt;
    std::int64_t ThumbnailFileTypeId = 0;
    QString ThumbnailExt;
    QByteArray Thumbnail;       // filled by the reading modes that ask for it
    QByteArray Image;
    // Written by AddPhoto (not read back by GetPhoto).
    std::int32_t AlbumId = 0;   // the local album a new photo joins (-1 "Unclassified")
    std::int64_t LocationId = 0; // 0: none
    double DateTaken = 0.0;     // date-time double (whole days)
    std::uint8_t License = 0;
    std::uint8_t Origin = 0;    // 0 an ordinary photo, 1 a picture of an entry, 2 from albums
    TPvLkTagInfoArray Tags;
};

// One row of a photo list as the store reads it; the thumbnail is fetched apart (GetThumbnails).
// Dates are date-time doubles: whole days for dates, the fraction of a day for times.
struct TPvQjPhotoListRowRec {
    std::int64_t Id = 0;
    QString Name;
    QString Description;
    QString Comment;
    std::uint8_t Origin = 0;
    std::int64_t LocationId = 0; // 0: none
    std::int64_t FileTypeId = 0;
    std::int64_t ThumbnailFileTypeId = 0;
    double DateTaken = 0.0;      // 0: not known
    QString ImageLink;
    std::uint8_t ImageType = 0;
    QString Guid;
    QString Hash;
    std::uint8_t License = 0;
    QString Tags;
    QString FileExt;
    QString ThumbnailExt;
    double DateCreated = 0.0;
    double TimeCreated = 0.0;
    double DateModified = 0.0;
    double TimeModified = 0.0;
    // The web copy the row stands for in a target's list; 0 and -1 when the row is no copy.
    std::int64_t WebPhotoId = 0;
    std::int64_t WebAlbumId = 0;
    std::int32_t UploadMethod = -1;
};
using TPvQjPhotoListRowArray = QList<TPvQjPhotoListRowRec>;

struct TPvQjPhotoThumbnailRec {
    std::int64_t PhotoId = 0;
    QByteArray Thumbnail;
    QString Ext;
};

struct IPvQjDBTaskOptions : IInterface {
    PV_INTERFACE(IPvQjDBTaskOptions, IInterface, "{5D0F2E1B-6C43-4C8A-9B0E-2F5A7C1D3E41}")
    virtual int GetInteger(const QString& code, int defaultValue, TPvQjExecResultRec& result) = 0;
    virtual QString GetText(const QString& code, const QString& defaultValue, TPvQjExecResultRec& result) = 0;
    virtual bool GetBoolean(const QString& code, bool defaultValue, TPvQjExecResultRec& result) = 0;
    virtual void SetInteger(const QString& code, int value, TPvQjExecResultRec& result) = 0;
    virtual void SetText(const QString& code, const QString& value, TPvQjExecResultRec& result) = 0;
    virtual void SetBoolean(const QString& code, bool value, TPvQjExecResultRec& result) = 0;
    virtual bool HasIntOption(const QString& code, TPvQjExecResultRec& result) = 0;
    virtual bool HasTextOption(const QString& code, TPvQjExecResultRec& result) = 0;
    // Whether an integer or a text option of the code exists.
    virtual bool HasOption(const QString& code, TPvQjExecResultRec& result) = 0;
    // An integer option read as one byte: defaultValue when it is not stored, not a byte, or the read fails.
    virtual void GetByteOption(const QString& code, std::uint8_t& value, std::uint8_t defaultValue, TPvQjExecResultRec& result) = 0;
    // The sign-in new blog accounts start with; the password sealed with passkey (one that does not
    // open comes back empty). Empty texts clear them.
    virtual void GetDefaultCredentials(QString& userName, QString& password, const QString& passkey, TPvQjExecResultRec& result) = 0;
    virtual void SetDefaultCredentials(const QString& userName, const QString& password, const QString& passkey,
                                       TPvQjExecResultRec& result) = 0;
    // --- ping services: the ping settings and the ids of the services chosen to be pinged
    virtual void GetPingProviders(TPvQjPingSettingsRec& settings, TPvLkIntegerArray& ids, TPvQjExecResultRec& result) = 0;
};

// --- Article data of the library views ---
// One article row as the store hands it to the library views (dates are date-time
// doubles; ArticleTime -70000.0 when unset).
struct TPvQjDBArticleRowRec {
    std::uint8_t ArticleType = 0;
    bool Draft = false;
    bool Locked = false;
    QString Title;
    double ArticleDate = 0.0;
    double ArticleTime = -70000.0;
    double ModifiedDate = 0.0;
    double ModifiedTime = 0.0;
    std::int64_t CollectionId = 0;
    std::int64_t Mood = 0;
    std::int64_t Weather = 0;
    int Temperature = 0;
    int TemperatureUnit = 0;
    std::int64_t ArticleId = 0;
};

// One recently modified article (dates are date-time doubles).
struct TPvQjRecentArticleRec {
    std::int64_t Id = 0;
    QString Title;
    double ModifiedDate = 0.0;
    double ModifiedTime = 0.0;
};
using TPvQjRecentArticleArray = QList<TPvQjRecentArticleRec>;

// Entries of one month of a year.
struct TPvJArticleYearlyCountRec {
    int Month = 0;
    int Count = 0;
};
using TPvJArticleYearlyCountArray = QList<TPvJArticleYearlyCountRec>;

// A whole entry as the article store keeps it: the row with its tags and categories.
struct TPvQjDBEntryRec {
    std::int64_t Id = 0;
    std::int64_t CollectionId = 0;
    QString Guid;
    int ArticleType = 0;
    double EntryDate = 0.0;       // date-time double, whole days
    double EntryTime = -70000.0;  // fraction of a day; -70000.0 none
    QString Title;
    QString PlainText;
    QByteArray Content;
    QString Excerpt;
    QString Slug;
    QString PostPassword;
    bool Draft = false;
    bool Locked = false;
    std::int32_t Mood = 0;
    std::int32_t Weather = 0;
    std::int32_t Temperature = 0;
    std::int32_t TemperatureUnit = 0;
    std::int32_t AllowComments = 255;
    std::int32_t AllowPings = 255;
    double PublicationDateTime = -70000.0;
    double LastPublishDateTime = -70000.0;
    double SaveDateTime = 0.0;    // when it was last saved (read back from the row's stamps)
    QStringList Tags;
    QStringList Categories;
    // the trackbacks and pingbacks the entry sends (PV_QZJ_ARTICLE_TBACK_PBACK); new ones have Id 0
    TPvLkArticlePingServerInfoArray PingServers;
};

// One blog post of an entry as the blog-post store keeps it.
struct TPvQjDBBlogPostRec {
    std::int64_t Id = 0;
    std::int64_t ArticleId = 0;
    std::int64_t BlogListId = 0;
    QString PostId;
    bool WantPublish = false;
    double PostDateTime = 0.0;
    std::int32_t PostStatus = 0;
    // Page fields (PQZJPP_TYPE 1 a page, 0 or NULL a post): the parent page's row, its server id and
    // title, the page order and the template (server id; its row and description when stored).
    bool IsPage = false;
    std::int64_t ParentRowId = 0;
    QString ParentServerId;
    QString ParentTitle;
    std::int32_t PageOrder = 0;
    QString TemplateId;
    std::int64_t TemplateRowId = 0;
    QString TemplateDescription;
};

// One page template of a blog list: its row id, its server id and description.
struct TPvQjDBPageTemplateRec {
    std::int64_t Id = 0;
    QString ServerTemplateId;
    QString Description;
};
using TPvQjDBPageTemplateArray = QList<TPvQjDBPageTemplateRec>;

// The post row of an entry on a blog list as a publish job reads it (PostRowId 0: none stored).
struct TPvLkPostTaskInfoRec {
    std::int64_t PostRowId = 0;
    QString ServerPostId;       // empty while the post is not on its blog
    bool IsPage = false;
    std::int32_t PostStatus = -1;
};

// A post row added for a publish job; Action 110 for a new post.
struct TPvQjDBNewPostRec {
    std::int64_t ArticleId = 0;
    std::int64_t BlogListId = 0;
    std::int32_t Action = 110;
    bool Publish = true;        // false: goes to the blog as a draft
    bool UseForPing = false;
    bool IsPage = false;
    std::int32_t SignatureId = 0;
    std::int32_t SignatureSize = 0;
};

// One of the user's own article categories as the store keeps it.
struct TPvLkArticleViewCategoryRec {
    std::int32_t Id = 0;
    QString Name;
};
using TPvLkArticleViewCategoryArray = QList<TPvLkArticleViewCategoryRec>;

struct IPvQjDBTaskArticle : IInterface {
    PV_INTERFACE(IPvQjDBTaskArticle, IInterface, "{8A3C6E20-41B7-4F0D-A5C2-9E7B1D4F6A53}")
    // A new id from the article generator, for a row saved later.
    virtual std::int64_t ReserveId(TPvQjExecResultRec& result) = 0;
    // Inserts the row when its id is not stored yet, updates it otherwise; fills Id and Guid.
    virtual void Save(TPvQjDBArticleRec& article, TPvQjExecResultRec& result) = 0;
    virtual bool Load(std::int64_t id, TPvQjDBArticleRec& article, TPvQjExecResultRec& result) = 0;
    // Several saves in one transaction: Begin, saves, Commit (or Rollback). A batch begun inside an
    // open one is a savepoint of it: its Commit keeps its work for the enclosing batch, its Rollback
    // undoes only its own work.
    virtual void BeginBatch(TPvQjExecResultRec& result) = 0;
    virtual void CommitBatch(TPvQjExecResultRec& result) = 0;
    virtual void RollbackBatch() = 0;
    // Adds the article category names that are missing.
    virtual void AddCategories(const QStringList& names, TPvQjExecResultRec& result) = 0;
    // A new article picture number from the picture generator.
    virtual std::int64_t NewPictureId(TPvQjExecResultRec& result) = 0;
    // Stores a picture of a saved article (a new number when Id is 0; fills Id).
    virtual void SavePicture(TPvQjDBArticlePictureRec& picture, TPvQjExecResultRec& result) = 0;
    // The photo and kind of a picture number; false when no picture has it.
    virtual bool GetPicture(std::int64_t id, std::int64_t& photoId, std::uint8_t& kind, TPvQjExecResultRec& result) = 0;
    // Every known tag name, in name order (appended to tags).
    virtual void GetAllTags(QStringList& tags, TPvQjExecResultRec& result) = 0;
    // Adds a tag name to the known tags (blank names and known ones change nothing).
    virtual void AddTag(const QString& name, TPvQjExecResultRec& result) = 0;

    // --- The user's own article categories ---
    // Appends every stored category in the order they were added.
    virtual void GetCategories(TPvLkArticleViewCategoryArray& categories, TPvQjExecResultRec& result) = 0;
    // Stores the trimmed name (Id is ignored); the new id, or that of the name stored already
    // (letter case aside). 0 with result.Failed when refused (blank or too long).
    virtual std::int32_t AddCategory(const TPvLkArticleViewCategoryRec& category, TPvQjExecResultRec& result) = 0;
    // Deletes the category and files its entries under no category; false when refused.
    virtual bool DeleteCategory(std::int32_t id, TPvQjExecResultRec& result) = 0;

    // --- Article data of the library views (lists, tags, months, states) ---
    // Every known tag with its node kind (15), in name order.
    virtual TPvLkTagInfoArray GetTags(TPvQjExecResultRec& result) = 0;
    // Forgets a known tag and takes it off every article (letter case aside), in one transaction.
    virtual void DeleteTag(const QString& name, TPvQjExecResultRec& result) = 0;
    // Gives the article the tag (once, letter case aside; the tag becomes known) and fills info
    // with the article's row; flag is the drop flag of the view (kept for the caller).
    virtual void AssignTag(std::int64_t articleId, const QString& tagName, TPvQjDBArticleRowRec& info, std::uint8_t flag,
                           TPvQjExecResultRec& result) = 0;
    // Deletes the article with its tags, categories and pictures; an unknown id fails.
    virtual void DeleteArticle(std::int64_t articleId, TPvQjExecResultRec& result) = 0;
    // An unknown id fails.
    virtual void SetPublishStatus(std::int64_t articleId, std::uint8_t status, TPvQjExecResultRec& result) = 0;
    // The count most recently modified articles, newest first.
    virtual TPvQjRecentArticleArray LoadRecentArticles(int count, TPvQjExecResultRec& result) = 0;
    // The same, read through the modification-date index from the day sinceDay (a date-time
    // double) on; a caller that knows the modification dates names the count-th newest one.
    // Falls back to every entry when fewer than count are found from that day.
    virtual TPvQjRecentArticleArray LoadRecentArticlesSince(int count, double sinceDay, TPvQjExecResultRec& result) = 0;
    // (month, count) of the months of year that hold articles; empty on failure.
    virtual TPvJArticleYearlyCountArray GetMonthCounts(int year, TPvQjExecResultRec& result) = 0;

    // Whole entries. Each runs inside the open batch when there is one; checks column widths first.
    // Inserts or updates the row (Id 0 takes a new id), replaces its tags and categories.
    virtual void SaveEntry(TPvQjDBEntryRec& entry, TPvQjExecResultRec& result) = 0;
    // False (entry untouched) when no entry has the id.
    virtual bool LoadEntry(std::int64_t id, TPvQjDBEntryRec& entry, TPvQjExecResultRec& result) = 0;
    // The entry's pictures become exactly these (rows of other numbers are removed).
    virtual void ReplacePictures(std::int64_t articleId, const QList<TPvQjDBArticlePictureRec>& pictures,
                                 TPvQjExecResultRec& result) = 0;
    virtual QList<TPvQjDBArticlePictureRec> LoadPictures(std::int64_t articleId, TPvQjExecResultRec& result) = 0;
    // The collection's name; false when no collection has the id.
    virtual bool GetCollection(std::int64_t id, QString& name, TPvQjExecResultRec& result) = 0;
    // Marks the entry's post on that blog list as the one pinged back and clears the mark of its
    // other posts; an entry without a post there keeps its marks.
    virtual void SetPingbackBlogList(std::int64_t articleId, std::int64_t blogListId, TPvQjExecResultRec& result) = 0;
    // The blog list of the entry's post marked as the one pinged back; 0 when no post carries the mark.
    virtual void GetPingbackBlogList(std::int64_t articleId, std::int64_t& blogListId, TPvQjExecResultRec& result) = 0;
    // Whether any of the entries holds a picture (false for an empty list).
    virtual void ArticlesContainMedia(const QList<std::int64_t>& articleIds, bool& contains, TPvQjExecResultRec& result) = 0;
    // The blog-list tree node stored with the entry (PQZJAR_PING_BLOG_LIST); 0 when none is stored or
    // no entry has the id.
    virtual std::int32_t GetBlogListNode(std::int64_t articleId, TPvQjExecResultRec& result) = 0;
};

// One stored link of an owner (a note, a calendar item) to a resource, with what the resource shows.
struct TPvQjDBResourceLinkRec {
    std::int64_t Id = 0;
    std::int64_t RefereeId = 0;
    std::uint8_t RefereeType = 0; // 3 a photo
    QString Description;
    QString Title;
    QByteArray Thumbnail;
    QString ThumbnailExt;
};

// Links between items and media-library resources (referees); photos are referee type 3.
struct IPvQjDBTaskMediaLibrary : IInterface {
    PV_INTERFACE(IPvQjDBTaskMediaLibrary, IInterface, "{BDCE7409-19C6-4E11-92C2-49818AF3FA7F}")
    // Thumbnail bytes, thumbnail file extension (as stored, e.g. "png") and title of a photo;
    // false with everything empty when no photo has the id.
    virtual bool GetLinkedResource(std::int64_t refereeId, QByteArray& thumbnail, QString& extension, QString& title,
                                   TPvQjExecResultRec& result) = 0;
    // Stores a link and returns its id; an existing identical link is kept and its id returned.
    virtual std::int64_t AddLink(std::int64_t ownerId, std::uint8_t ownerType, std::uint8_t refereeType,
                                 std::int64_t refereeId, const QString& description, TPvQjExecResultRec& result) = 0;
    // The owner's links in the order they were stored, photos with thumbnail, extension and title.
    virtual QList<TPvQjDBResourceLinkRec> LoadLinks(std::int64_t ownerId, std::uint8_t ownerType,
                                                    TPvQjExecResultRec& result) = 0;
    virtual void DeleteLink(std::int64_t ownerId, std::uint8_t ownerType, std::uint8_t refereeType,
                            std::int64_t refereeId, TPvQjExecResultRec& result) = 0;
    // Every owner's links to the referee.
    virtual void DeleteLinksOfReferee(std::int64_t refereeId, std::uint8_t refereeType, TPvQjExecResultRec& result) = 0;
};

// The data work a schema version leaves to a store, run by the schema engine after the version's
// statements (versions without work for the store do nothing). Every upgrade may run again after
// an interrupted upgrade: it only fills or converts what is not done yet and never deletes what a
// user stored.

// One node of the account/blog-list tree as the blog-list store gives it (accounts, then their
// blog lists). Sign-in secrets are never part of it: see TPvLkBlogAccountSecretsRec.
struct TPvLkAccountBlogListTreeRec {
    std::int32_t Id = 0;
    std::int32_t Pid = 0;
    QString Name;
    QString ServerBlogListId;
    std::uint8_t Features = 0; // 1 new media, 2 alerts, 4 pages, 8 comments
    bool SimpleHTML = false;
    QByteArray AccountPicture; // 16x16 PNG, empty when none
    std::int32_t AccountIconIndex = -1;
    QByteArray AlertPicture;   // 50x50 PNG, empty when none
    std::int32_t AlertIconIndex = -1;
    std::int32_t HostId = 0;
    std::uint8_t BlogListType = 0;
    QString Permalink;
    QString APILink;
    TPvLkBlogListStorageRec Storage[4]; // photo, music, video, other files
    bool TemplateExist = false;
    std::int32_t Extra = 0;
};
using TPvLkAccountBlogListTreeArray = QList<TPvLkAccountBlogListTreeRec>;

// The sign-in secrets of one blog account, opened for a caller that signs in with them.
struct TPvLkBlogAccountSecretsRec {
    QString UserName;
    QString Password;
    QString Token;
    QString TokenSecret;
};

// Published posts and pages of one account or blog list.
struct TPvQjPostCountRec {
    std::int64_t Id = 0;
    int PostCount = 0;
    int PageCount = 0;
};
using TPvQjPostCountArray = QList<TPvQjPostCountRec>;

// Stored comments of one blog list by moderation state (Unused is kept for the record's layout).
struct TPvQjCommentStatisticRec {
    std::int64_t BlogListId = 0;
    int Unused = 0;
    int Approved = 0;
    int Pending = 0;
    int Spam = 0;
};
using TPvQjCommentStatisticArray = QList<TPvQjCommentStatisticRec>;

struct IPvQjDBTaskBlogAccount : IInterface {
    PV_INTERFACE(IPvQjDBTaskBlogAccount, IInterface, "{B5FCB839-E02B-44DA-B416-1FA590EA343D}")
    // Versions 105, 4300, 4302 and 4400.
    virtual void Upgrade(int version, TPvQjExecResultRec& result) = 0;

    // Removes the account with its blog lists; false when no account has the id.
    virtual bool DeleteAccount(std::int64_t accountId, TPvQjExecResultRec& result) = 0;
    // The account's user name, password and tokens, opened with the database passkey (sealed
    // values that do not open come back empty); false when no account has the id.
    virtual bool GetAccountSecrets(std::int64_t accountId, const QString& passkey, TPvLkBlogAccountSecretsRec& secrets,
                                   TPvQjExecResultRec& result) = 0;
    // Published posts (PQZJPP_TYPE 0) and pages (1) per account, or per blog list of one account;
    // only ids that have any.
    virtual TPvQjPostCountArray GetAccountPostCounts(TPvQjExecResultRec& result) = 0;
    virtual TPvQjPostCountArray GetBlogListPostCounts(std::int64_t accountId, TPvQjExecResultRec& result) = 0;
    // Name, user name and sign-in secrets of an account; the password and the tokens are sealed
    // with passkey. Tokens blank after trimming keep the stored ones. False when no account has
    // the id; a value too long for its column fails the call and writes nothing.
    virtual bool UpdateAccountBasicInfo(std::int64_t accountId, const QString& name, const TPvLkBlogAccountSecretsRec& secrets,
                                        const QString& passkey, TPvQjExecResultRec& result) = 0;

    // Saves the account with its blog lists in one transaction; a refusal writes nothing. The user
    // name is kept plain with its digest, password, token and token secret sealed with passkey. A
    // blog list is matched by the account and its server id (a known one keeps its id); categories
    // by their server id (else name), labels and page templates by name; nothing stored is removed.
    // On success the record holds the ids (account, blog lists and the arrays' BlogListId).
    // isNew false for an account that is no longer stored fails (but for the community account).
    virtual void SaveAccount(bool isNew, TPvLkBlogAccountCompleteInfoRec& info, const QString& passkey,
                             TPvQjExecResultRec& result) = 0;
    // Whether one of the accounts has this user name (letter case aside).
    virtual bool IsAccountSetUp(const QList<std::int32_t>& accountIds, const QString& userName, TPvQjExecResultRec& result) = 0;
    // The stored user name as it is (older rows hold it enciphered); empty when no account has the id.
    virtual QString GetUserName(std::int32_t accountId, TPvQjExecResultRec& result) = 0;
    // The whole account, its secrets opened with passkey; false (record untouched) when none has the id.
    virtual bool GetAccount(std::int32_t accountId, const QString& passkey, TPvQjBlogAccountInfoRec& account,
                            TPvQjExecResultRec& result) = 0;
    // The account from the columns every stored layout has (id, name, user name, host; the password
    // only when it was stored plain); false when none has the id or the read failed.
    virtual bool FindAccount(std::int32_t accountId, TPvQjBlogAccountInfoRec& account) = 0;
};

// One stored visitor comment as the comment cards list it (the commented entry's title joined).
struct TPvQjPostCommentRec {
    std::int64_t Id = 0;
    std::int64_t Pid = 0;
    QString CommentId;
    QString CommentIdHash;
    QString CommentPid;
    QString CommentPidHash;
    QString ArticleTitle;
    QString Content;
    // Plain text; the content with its markup removed when none was stored.
    QString TextContent;
    QString Permalink;
    std::uint8_t Status = 0;
    double PublishDate = -70000.0;
    double UpdateDate = -70000.0;
    std::int64_t PostPropertyId = 0;
    QString ServerPostId;
    std::int64_t BlogListId = 0;
    QString AuthorName;
    QString AuthorUrl;
    QString AuthorEmail;
    QString AuthorIp;
    QString UserId;
    std::int16_t TaskStatus = 0;
    double Modified = -70000.0;
    double Created = -70000.0;
};
using TPvQjPostCommentArray = QList<TPvQjPostCommentRec>;
// --- Comment browser and link library: records ---
// A post with comments as the comment browser lists it (Id is the post row, PQZJPP_ID).
struct TPvLkSimpleCommentPostListRec {
    std::int64_t Id = 0;
    QString ServerPostId;
    std::int64_t BlogListId = 0;
    double PublishDate = 0.0; // date-time double; 0 when the post keeps none
    QString Title;
    std::int32_t CommentCount = 0;
};
using TPvLkSimpleCommentPostListArray = QList<TPvLkSimpleCommentPostListRec>;
// One stored comment as the comment browser shows it. The editor's post records already use the
// name of an incoming comment for another record, hence this one.
struct TPvLkBrowserCommentRec {
    std::int64_t Id = 0;
    QString ServerId;
    QString ServerIdHash;
    QString Title; // the commented entry's title (comments keep none of their own)
    QString Author;
    double Date = 0.0; // date-time double; 0 when the blog gave none
    QString Content;
    QString Link;
    std::int64_t PostId = 0;
    bool IsRead = true;
};
using TPvLkBrowserCommentArray = QList<TPvLkBrowserCommentRec>;
// One published post or page of the link library (ids PQZJPP_ID and PQZJAR_ID; date and time as
// date-time doubles, the time without a date).
struct TPvLkArchivePostRec {
    std::int64_t PostId = 0;
    std::int64_t ArticleId = 0;
    QString Title;
    double PostDate = 0.0;
    double PostTime = 0.0;
    QString Permalink;
};
using TPvLkArchivePostArray = QList<TPvLkArchivePostRec>;

struct IPvQjDBTaskBlogPost : IInterface {
    PV_INTERFACE(IPvQjDBTaskBlogPost, IInterface, "{960E29E2-5D19-421B-912E-AB325AA0716E}")
    // Version 4300.
    virtual void Upgrade(int version, TPvQjExecResultRec& result) = 0;
    // An entry's posts by id; one post by id (false when none); saving inserts when Id is 0 (fills Id).
    virtual QList<TPvQjDBBlogPostRec> LoadPosts(std::int64_t articleId, TPvQjExecResultRec& result) = 0;
    virtual bool LoadPost(std::int64_t id, TPvQjDBBlogPostRec& post, TPvQjExecResultRec& result) = 0;
    virtual void SavePost(TPvQjDBBlogPostRec& post, TPvQjExecResultRec& result) = 0;
    // Stored comments per blog list: approved (state 1), pending (2) and spam (3).
    virtual TPvQjCommentStatisticArray GetCommentStatistics(TPvQjExecResultRec& result) = 0;
    // The post is no longer on its blog: server id cleared, status -1. False when no such post;
    // blogListId is the post's blog list.
    virtual bool ResetPostProperty(std::int64_t postRowId, std::int64_t& blogListId, TPvQjExecResultRec& result) = 0;
    // The title of the entry whose post on the blog list has that server id; false when none is stored.
    virtual bool GetPostTitle(std::int64_t blogListId, const QString& serverPostId, QString& title, TPvQjExecResultRec& result) = 0;
    // The entry's post row on the blog list; false (info cleared) when none is stored.
    virtual bool GetPostTaskInfo(std::int64_t articleId, std::int64_t blogListId, TPvQjExecResultRec& result,
                                 TPvLkPostTaskInfoRec& info) = 0;
    // Adds a publish job's post row (mode 2; other modes fail) and returns its id; a row stored for
    // the same entry and blog list fails.
    virtual std::int64_t AddPost(int mode, const TPvQjDBNewPostRec& post, TPvQjExecResultRec& result) = 0;
    // What a job will do with a stored row (action 110 new, 111 edit), its publish flag and
    // signature; the post time stays. An unknown row fails.
    virtual void SetPostAction(std::int64_t postRowId, std::int32_t action, bool publish, std::int32_t signatureId,
                               std::int32_t signatureSize, TPvQjExecResultRec& result) = 0;
    // Stored comments by their row id (PQZJPCM_ID). Removing one: false when none has the id.
    virtual bool DeleteComment(std::int64_t commentId, TPvQjExecResultRec& result) = 0;
    // Its moderation state (1 approved, 2 awaiting approval, 3 spam, 4 trash; another value fails): false
    // when no comment has the id.
    virtual bool SetCommentStatus(std::int64_t commentId, std::uint8_t status, TPvQjExecResultRec& result) = 0;
    // The stored comments of one blog list by state; zero counts when it has none.
    virtual void GetCommentStatistic(std::int64_t blogListId, TPvQjCommentStatisticRec& counts, TPvQjExecResultRec& result) = 0;

    // --- Posts and pages of a blog list ---
    // Published posts (kind 0 or NULL, a server id stored) of an account's blog lists, or of one blog list.
    virtual std::int32_t CountAccountPosts(std::int64_t accountId, TPvQjExecResultRec& result) = 0;
    virtual std::int32_t CountBlogListPosts(std::int64_t blogListId, TPvQjExecResultRec& result) = 0;

    // --- Post archive of an entry ---
    // The stored addresses of the entry's posts by blog list (posts without one left out).
    virtual QHash<std::int64_t, QString> GetPostPermalinks(std::int64_t articleId, TPvQjExecResultRec& result) = 0;
    // The status of the entry's post on the blog list; false when none is stored.
    virtual bool SetBlogListPostStatus(std::int64_t articleId, std::int64_t blogListId, std::int32_t status,
                                       TPvQjExecResultRec& result) = 0;
    // --- Visitor comments of a blog list ---
    // The comments of the blog list in one moderation state and list period (0 today ... 7 all, as
    // the lists' filter row), newest first.
    virtual TPvQjPostCommentArray LoadComments(std::int64_t blogListId, std::uint8_t status, int period, TPvQjExecResultRec& result) = 0;
    virtual std::int32_t CountComments(std::int64_t blogListId, std::uint8_t status, TPvQjExecResultRec& result) = 0;
    // --- Comment browser and link library ---
    // Posts with comments of an account's blog lists, or of one blog list, newest first; filter 0
    // all, 1 "Last Updated": the posts with a comment stored or changed on the day of the node's
    // latest comment change.
    virtual void LoadAccountCommentPosts(std::int64_t accountId, int filter, TPvLkSimpleCommentPostListArray& posts,
                                         TPvQjExecResultRec& result) = 0;
    virtual void LoadBlogListCommentPosts(std::int64_t blogListId, int filter, TPvLkSimpleCommentPostListArray& posts,
                                          TPvQjExecResultRec& result) = 0;
    // The comments of a post row, oldest first.
    virtual void LoadPostComments(std::int64_t postId, TPvLkBrowserCommentArray& comments, TPvQjExecResultRec& result) = 0;
    // How many posts of the blog list LoadBlogListCommentPosts lists with that filter.
    virtual void CountCommentPosts(int filter, std::int64_t blogListId, std::int32_t& count, TPvQjExecResultRec& result) = 0;
    // Published posts (pages with pages set) that have an address, of an account's blog lists or of
    // one blog list.
    virtual void LoadPosts(bool byAccount, std::int64_t id, bool pages, TPvLkArchivePostArray& posts,
                           TPvQjExecResultRec& result) = 0;
};

// A blog-list profile ("blog group"): id, name, kind (0 built-in, 2 a user group, 3 the visible blog
// lists) and its blog lists, filled only on request.
struct TPvJBlogListProfileRec {
    std::int64_t ProfileId = 0;
    QString ProfileName;
    std::int16_t ProfileType = 0;
    QList<std::int64_t> Ids;
};
using TPvJBlogListProfileArray = QList<TPvJBlogListProfileRec>;
// Blog categories: one row of the stored tree of accounts (kind 5), blog lists (kind 6, under their
// account) and categories (kind 8, under their blog list).
struct TPvLkBlogListCategoryTreeListRec {
    std::int32_t Id = 0;
    std::int32_t Pid = 0;
    QString Name;
    QString ServerCategoryId;
    std::int16_t CategoryType = 0;
    std::int32_t DBBlogListId = 0;
    bool Selected = false;
};
using TPvLkBlogListCategoryTreeListArray = QList<TPvLkBlogListCategoryTreeListRec>;

struct IPvQjDBTaskBlogList : IInterface {
    PV_INTERFACE(IPvQjDBTaskBlogList, IInterface, "{DDD316B5-0A1A-4B14-8D2D-B159AB4E8EBE}")
    // Version 4901.
    virtual void Upgrade(int version, TPvQjExecResultRec& result) = 0;
    // The ids of the stored blog lists of one kind (PQZJBL_TYPE), ascending.
    virtual QList<std::int64_t> GetBlogListIds(int kind, TPvQjExecResultRec& result) = 0;
    // Stores a blog-list profile under the given id with exactly these blog lists (an existing
    // profile of that id is renamed and its lists replaced). The kind is the profile's use
    // (3: the visible blog lists); the schema keeps no column for it.
    virtual void SaveProfile(std::int64_t profileId, const QString& name, int kind, const QList<std::int64_t>& blogListIds,
                             TPvQjExecResultRec& result) = 0;
    virtual QList<std::int64_t> GetProfileBlogLists(std::int64_t profileId, TPvQjExecResultRec& result) = 0;
    // Run once after the program rewrote list identifiers (version 18).
    virtual void FinishListIdUpgrade(TPvQjExecResultRec& result) = 0;

    // Every account (kind 9 for the community account 1, else 14) followed by its blog lists
    // (kinds 11 to 13 for the community journals by their stored kind, else 15), by id.
    virtual TPvLkAccountBlogListTreeArray LoadAccountBlogListTree(const QString& communityUserText, int schemaVersion,
                                                                  TPvQjExecResultRec& result) = 0;
    // One upload target of a blog list (media kind 0 photo, 1 music, 2 video, 3 other files);
    // target id 0 clears it.
    virtual void SaveStorageTarget(std::int64_t blogListId, int mediaKind, const TPvLkBlogListStorageRec& target,
                                   TPvQjExecResultRec& result) = 0;
    // Whether the blog list serves as a web album (PQZJBL_AS_WEB_ALBUM).
    virtual void SetUseAsWebAlbum(std::int64_t blogListId, bool flag, TPvQjExecResultRec& result) = 0;
    // The folder of the blog list's downloaded template below templateRoot (its id, ending in a
    // separator); false when the blog list has no stored template.
    virtual bool GetBlogTemplateFolder(std::int64_t blogListId, const QString& templateRoot, QString& folder,
                                       TPvQjExecResultRec& result) = 0;
    // Every stored blog list by id: ids, names, addresses, account, the four upload targets and the kind.
    virtual TPvLkBlogListInfoArray GetBlogLists(TPvQjExecResultRec& result) = 0;
    // The account's blog list of that server id; false (record untouched) when none.
    virtual bool FindBlogList(std::int32_t accountId, const QString& serverListId, TPvLkBlogListInfoRec& blogList,
                              TPvQjExecResultRec& result) = 0;
    // Keeps a downloaded template of the blog list (its text and digest); false when no blog list has the id.
    virtual bool SaveTemplate(std::int64_t blogListId, const QString& templateText, TPvQjExecResultRec& result) = 0;
    // --- blog templates: every account (kind 1) followed by its blog lists (kind 2, path below templateRoot)
    virtual void GetBlogListTemplates(const QString& templateRoot, TPvLkBlogListTemplateArray& templates, TPvQjExecResultRec& result) = 0;

    // --- Page templates ---
    // The stored page templates of a blog list, by row id.
    virtual TPvQjDBPageTemplateArray GetPageTemplates(std::int64_t blogListId, TPvQjExecResultRec& result) = 0;
    // Blog groups (profiles): the saved record gets its new id when it had none (0); every stored
    // profile by id with its kind (3 the visibility profile -10001, else 2; lists not filled);
    // removing one fails when no profile has the id.
    virtual void SaveProfile(TPvJBlogListProfileRec& profile, TPvQjExecResultRec& result) = 0;
    virtual TPvJBlogListProfileArray GetProfiles(TPvQjExecResultRec& result) = 0;
    virtual void DeleteProfile(std::int64_t profileId, TPvQjExecResultRec& result) = 0;

    // ---- blog categories
    // Every account, then every blog list, then every category, each by id.
    virtual void GetCategoryTree(TPvLkBlogListCategoryTreeListArray& rows, TPvQjExecResultRec& result) = 0;
    // Stores new categories of one blog list (a category without a server id is known by its name);
    // each element gets its row's id. A category the blog list already has keeps its row.
    virtual void SaveCategories(TPvLkSaveBlogListCategoryRec& categories, TPvQjExecResultRec& result) = 0;
};

#include "companion/PvQjDBTask/IPvQjDBTaskMicroBlog.h" // IWYU pragma: export
struct TPvLkMicroBlogPostRec;

struct IPvQjDBTaskMicroBlogAccount : IInterface {
    PV_INTERFACE(IPvQjDBTaskMicroBlogAccount, IInterface, "{60A2328A-A1C4-4440-B05B-FD8F24439A88}")
    // Versions 4302, 8102 and 8604.
    virtual void Upgrade(int version, TPvQjExecResultRec& result) = 0;

    // The account's row (its secrets opened with the passkey); false, record untouched, when unknown.
    virtual bool GetAccount(std::int32_t accountId, const QString& passkey, TPvLkMicroBlogAccountRec& account,
                            TPvQjExecResultRec& result) = 0;
    // Stores a post of a note: a new row when post.PostId is 0 or names a row of another note or
    // account, else that row is rewritten. The row's id (also in post.PostId); 0 when refused.
    virtual std::int32_t SavePost(TPvLkMicroBlogPostRec& post, std::int32_t option, TPvQjExecResultRec& result) = 0;
    // The note holding the account's post of that service id; 0 when none.
    virtual std::int32_t FindNoteOfPost(std::int32_t accountId, const QString& serverPostId, TPvQjExecResultRec& result) = 0;
    // A stored user of the account's service by user id (key kind 0), user name (1) or display name (2).
    virtual bool GetFriend(std::int32_t accountId, const QString& key, int keyKind, TPvLkMicroBlogFriendRec& user,
                           TPvQjExecResultRec& result) = 0;
    // Stores the user (its texts; its pictures when given) and links it to the account with the friend
    // kind's flag set. The user's key; 0 when refused (blank user id).
    virtual std::int32_t SaveFriend(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendRec& user,
                                    TPvQjExecResultRec& result) = 0;
    // The user no longer follows or is followed by the account; false when it was not linked.
    virtual bool DeleteFriend(std::int32_t accountId, const QString& serverUserId, TPvQjExecResultRec& result) = 0;
    // The whole list of one friend kind: each user stored and linked, links of that kind to users not
    // in the list cleared. needDetails: the users that have no stored picture yet.
    virtual void MergeFriendList(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendArray& users,
                                 TPvLkMicroBlogFriendArray& needDetails, TPvQjExecResultRec& result) = 0;
    // The details of a stored user (texts, pictures when given); false when the user is not stored.
    virtual bool SaveUserDetail(std::int32_t accountId, const TPvLkMicroBlogFriendRec& user, TPvQjExecResultRec& result) = 0;
    // The picture of a stored user (the account's own when userId is the account's); empty when none.
    virtual QByteArray LoadUserPicture(std::int32_t accountId, const QString& serverUserId, TPvQjExecResultRec& result) = 0;
    virtual std::int32_t GetFollowerCount(std::int32_t accountId, TPvQjExecResultRec& result) = 0;
    virtual bool SetFollowerCount(std::int32_t accountId, std::int32_t count, TPvQjExecResultRec& result) = 0;
    // The newest status of a list kind (1 home, 2 replies, 3 direct messages, 4 own statuses) that the
    // account holds: its id and its date.
    virtual void SetLatestIds(std::int32_t accountId, int listKind, const QString& newestId, double newestDate,
                              TPvQjExecResultRec& result) = 0;
    virtual void GetListLatestIds(std::int32_t accountId, int listKind, QString& newestId, double& newestDate,
                                  TPvQjExecResultRec& result) = 0;

    // ---- friends
    // One page of the account's users of a friend type (2 the people it follows, 3 its followers),
    // in the order they were linked; each with its 50x50 picture.
    virtual void GetFriends(std::int32_t accountId, int friendType, int offset, int pageSize, TPvLkMicroBlogFriendArray& friends,
                            TPvQjExecResultRec& result) = 0;
    virtual void GetFriendCounts(std::int32_t accountId, std::int32_t& following, std::int32_t& followers, TPvQjExecResultRec& result) = 0;
    // Users whose user name or display name holds the text (any letter case; "%" and "_" are plain
    // characters; "*" alone lists all). Mode 3: every stored user of the account's service; 0: the
    // users the account follows or is followed by.
    virtual void FindFriends(std::int32_t accountId, const QString& text, int mode, TPvLkMicroBlogFriendArray& friends,
                             TPvQjExecResultRec& result) = 0;
    // Maintenance of stored messages. Command 1 purges: the account's posts of list kind arg2 go, and
    // the notes they leave without a post unless written in the program, in one transaction.
    virtual void RunStatusMaintenance(int command, std::int32_t accountId, std::uint8_t arg1, std::uint8_t arg2,
                                      TPvQjExecResultRec& result) = 0;
    // ---- focus (list kinds: 1 updates, 2 conversation, 3 private messages; 14 the three of them)
    // Every account without its secrets, by id: the list tree's account nodes.
    virtual QList<TPvLkMicroBlogAccountRec> GetListAccounts(TPvQjExecResultRec& result) = 0;
    // Each account's own node (by id), then the users each account focuses (by name), with their
    // 16x16 pictures and list-kind bits (2 updates, 4 conversation, 8 private messages).
    virtual void GetFocusFriends(TPvLkMicroBlogFocusFriendDataController& controller, TPvQjExecResultRec& result) = 0;
    // Focuses the stored user for the list kind, or stops (kind 0 or 14: every kind); the count of the
    // account's stored messages of the user in that kind (0 for kind 0). 0 for a user not stored.
    virtual int SetFocusState(std::int32_t accountId, const QString& serverUserId, bool focused, int listKind,
                              TPvQjExecResultRec& result) = 0;
    // The same count, the focus left as it is.
    virtual int CountUserMessages(std::int32_t accountId, const QString& serverUserId, int listKind, TPvQjExecResultRec& result) = 0;
    // Stores the user of user.AccountId and focuses it for the list kinds of the flag's bits (0: every
    // kind); user.Id becomes the user's key. The focus row's id.
    virtual std::int32_t AddFocusedFriend(TPvLkMicroBlogFriendRec& user, int flag, TPvQjExecResultRec& result) = 0;
    // ---- accounts
    // Every account by id, its secrets opened with the passkey.
    virtual TPvLkMicroBlogAccountArray GetAccounts(const QString& passkey, TPvQjExecResultRec& result) = 0;
    // Stores the account, its secrets sealed with the passkey: a new row when AccountId is 0 (the new
    // id goes into the record), else that row. False with the reason when refused: a name another
    // account holds in any letter case, a value too long for its column, an id no longer stored.
    virtual bool UpdateAccount(TPvLkMicroBlogAccountRec& account, const QString& passkey, TPvQjExecResultRec& result) = 0;
    // The account with its users' links, focused users and posts; false (refused) for an unknown id.
    virtual bool DeleteAccount(std::int32_t accountId, TPvQjExecResultRec& result) = 0;
    // The account's post rows of these ids go; their notes stay.
    virtual bool DeletePostArchive(std::int32_t accountId, const QList<std::int32_t>& posts, int flag, TPvQjExecResultRec& result) = 0;
    // The account's post rows of these ids were deleted at the service; the note holding the first one.
    virtual std::int32_t MarkPostDeletedOnline(std::int32_t accountId, const QList<std::int32_t>& posts, TPvQjExecResultRec& result) = 0;
    // The picture of the account's own user, or of the stored user of the account's service.
    virtual bool SaveUserPicture(std::int32_t accountId, const QString& serverUserId, const QByteArray& picture,
                                 TPvQjExecResultRec& result) = 0;

};

// A photo's key and file extension come from the database; they become part of a file name only
// when the key is plain hex (1 to 64 digits) and the extension plain letters and digits (1 to 10).
namespace PvPhotoFileName {
inline bool IsPlain(const QString& text, int maxLength, bool hexOnly)
{
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool hexLetter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!(digit || (hexOnly ? hexLetter : letter)))
            return false;
    }
    return true;
}
inline bool IsSafeKey(const QString& key) { return IsPlain(key, 64, true); }
inline bool IsSafeExtension(const QString& ext) { return IsPlain(ext, 10, false); }
} // namespace PvPhotoFileName

// Reading modes of GetPhoto.
namespace PvPhotoReadMode {
inline constexpr int Everything = 0; // thumbnail and image bytes too
inline constexpr int Thumbnail = 1;  // the thumbnail, not the image
inline constexpr int Image = 2;      // the image, not the thumbnail
inline constexpr int InfoOnly = 3;   // neither
} // namespace PvPhotoReadMode

struct IPvQjDBTaskPhoto : IInterface {
    PV_INTERFACE(IPvQjDBTaskPhoto, IInterface, "{1A584390-744C-4427-A306-38E4443AEF8D}")
    // Version 5004.
    virtual void Upgrade(int version, TPvQjExecResultRec& result) = 0;
    // False (photo emptied but for nothing) when no photo has the id.
    virtual bool GetPhoto(std::int64_t id, int mode, TPvQjPhotoInfoRec& photo, TPvQjExecResultRec& result) = 0;
    // The stored bytes of the photo (empty when none).
    virtual QByteArray GetPhotoImage(std::int64_t id, TPvQjExecResultRec& result) = 0;
    // The same into a buffer of the caller's, whose room is used again when no one else holds it
    // and it is large enough; emptied when the photo has no bytes, and on failure (false).
    virtual bool ReadPhotoImage(std::int64_t id, QByteArray& into, TPvQjExecResultRec& result) = 0;
    // The id of the photo stored under the key (its hash); 0 when none.
    virtual std::int64_t FindPhotoByKey(const QString& key, TPvQjExecResultRec& result) = 0;
    // Stores a picture under its key with its thumbnail and bytes; ext is the picture's file
    // extension. A photo already stored under the key is kept. Returns the photo's id.
    virtual std::int64_t StorePicture(const QString& key, const QString& ext, const QByteArray& thumbnail,
                                      const QByteArray& image, TPvQjExecResultRec& result) = 0;

    // mode 1 adds the photo (its Id is then the new photo's id; it joins AlbumId and its Tags).
    // A photo whose Hash is stored already is not added again: existed is set and Id names the
    // stored one. mode 0 saves the properties of photo Id (option 1: name, description, comment,
    // location, date taken, licence and the tags, which replace the photo's tags).
    virtual void AddPhoto(int mode, TPvQjPhotoInfoRec& photo, TPvQjExecResultRec& result, int option, bool& existed) = 0;
    // Adds the tag to the photo (add) or takes it off; a tag not yet known is added to the tags.
    virtual void SetPhotoTag(std::int64_t photoId, const QString& tagName, bool add, TPvQjExecResultRec& result) = 0;
    // The same for many photos in one write; photos that are gone are passed over.
    virtual void SetPhotoTags(const QList<std::int64_t>& photoIds, const QString& tagName, bool add, TPvQjExecResultRec& result) = 0;
    // False (title empty) when no photo has the id.
    virtual bool GetPhotoTitle(std::int64_t photoId, QString& title, TPvQjExecResultRec& result) = 0;
    // The photo's picture as a file: its linked file when it is only linked and still there, else
    // a copy of its stored bytes in a folder of this user. False when neither can be had.
    virtual bool ExtractPhotoToFile(std::int64_t photoId, QString& fileName, TPvQjExecResultRec& result) = 0;
    // The photos of a tag-tree node: 5 all photos, 8 those with a web copy, 11 those without,
    // 15 those tagged tagName; other types list nothing.
    virtual TPvQjPhotoListRowArray LoadPhotos(const QString& tagName, int tagType, TPvQjExecResultRec& result) = 0;
    // The stored bytes of a photo that other stores keep (origin 1 or 2) are dropped; the photo stays.
    virtual void ClearOriginal(std::int64_t photoId, int option, TPvQjExecResultRec& result) = 0;
    // The thumbnails of the photos that have one, in no particular order.
    virtual QList<TPvQjPhotoThumbnailRec> GetThumbnails(const QList<std::int64_t>& photoIds, TPvQjExecResultRec& result) = 0;
    // The user's photo tags (type 15), by name.
    virtual TPvLkTagInfoArray GetTags(TPvQjExecResultRec& result) = 0;
    // False when a tag of that name (letter case aside) exists already or the name is refused.
    virtual bool AddTag(const QString& name, TPvQjExecResultRec& result) = 0;
    // Deletes the tag and its photo links; false when there is no such tag.
    virtual bool DeleteTag(const QString& name, TPvQjExecResultRec& result) = 0;
};

#include "companion/PvQjDBTask/IPvQjDBTaskNote.h" // IWYU pragma: export
#include "companion/PvQjDBTask/IPvQjDBTaskBlogRules.h" // IWYU pragma: export
#include "companion/PvQjDBTask/IPvQjDBTaskDBInfo.h" // IWYU pragma: export

// --- Records of the photo-manager store ---
// One web album of a photo-service account (AlbumId is the service's id of it).
struct TPvLkPhotoServiceAlbumRec {
    std::int32_t Id = 0;
    std::int32_t AccountId = 0;
    QString AlbumId;
    QString Name;
    QString Description;
    QString Permalink;
    std::uint8_t AlbumType = 0;
};
// How an account signs in: kind 1 or 3 a stored token, 2 a Google account (user and password).
struct TPvLkPhotoServiceAuthenticateRec {
    std::uint8_t AuthKind = 0;
    QString Token;
    QString UserName;
    QString Password;
};
// One group of a photo-service account (GroupId is the service's id of it).
struct TPvLkPhotoServiceGroupRec {
    std::int32_t Id = 0;
    QString GroupId;
    QString Name;
    QString Description;
};
struct TPvLkPhotoServiceAccountRec {
    std::int32_t AccountId = 0;
    QString Name;
    TPvLkPhotoServiceAuthenticateRec Authenticate;
    QString UserId;
    std::int32_t ServiceId = 0;
    QString HomePage;
    QList<TPvLkPhotoServiceAlbumRec> Albums;
    QList<TPvLkPhotoServiceGroupRec> Groups;
    bool UseTitle = false; // uploads are named by the photo's title, not its hash
    std::int32_t ApiKind = 0; // the blog host's engine id
};
// One FTP folder target with its server (Folder is the target folder under RootFolder).
struct TPvLkFTPServiceInfoRec {
    std::int32_t DirectoryId = 0;
    std::int32_t AccountId = 0;
    QString Name;
    QString Folder;
    QString Host;
    std::int32_t Port = 21;
    QString UserName;
    QString Password;
    QString RootFolder;
    QString WebAddress;
    bool Passive = true;
    bool UseTitle = false; // uploads are named by the photo's title, not its hash
    std::int32_t ApiKind = 0; // the blog host's engine id
};
// One blog list that takes media uploads, with its account's sign-in (opened with the passkey).
struct TPvLkBlogMediaTargetRec {
    std::int32_t BlogListId = 0;
    std::int32_t AccountId = 0;
    QString ServerBlogId;
    QString Name;
    QString BlogUrl;
    QString ApiUrl;
    QString UserName;
    QString Password;
    bool UseTitle = false; // uploads are named by the photo's title, not its hash
    std::int32_t ApiKind = 0; // the blog host's engine id
    std::int32_t HostId = 0;  // the account's blog host
};
// Whether a target's uploads are named by the photo's title: no table has a column for it, so it
// is kept as a boolean option per target (kind 'W' photo-service account, 'F' FTP account, 'B'
// blog list), unset meaning off.
namespace PvPhotoUploadTitle {
inline QString OptionCode(char kind, std::int32_t id)
{
    return QStringLiteral("USETITLE_") + QLatin1Char(kind) + QString::number(id);
}
} // namespace PvPhotoUploadTitle
// Upload methods of a stored web copy.
namespace PvPhotoUploadMethod {
inline constexpr std::uint8_t Service = 0;
inline constexpr std::uint8_t FTP = 1;
inline constexpr std::uint8_t Blog = 2;
} // namespace PvPhotoUploadMethod
// One stored web copy of a local photo. Permissions: 1 public, 2 contact, 4 friend, 8 family.
struct TPvLkPhotoPostRec {
    std::int32_t PhotoId = 0;
    QString WebPhotoId;
    QString WebAddress;
    QString WebAddressHash; // SHA-1 hex of the web address
    std::int32_t TargetId = 0;
    std::uint8_t UploadMethod = PvPhotoUploadMethod::Service;
    std::int32_t Permissions = 1;
    QString PhotoHash; // SHA-1 hex of the bytes sent (a resized copy's); empty: the photo's own
};

// One stored copy of a local photo on a photo service: the web album it went to (or the account,
// for its default album), its ids at the service and the account.
struct TPvLkWebPhotoCopyRec {
    std::int64_t Id = 0;
    std::int32_t PhotoId = 0;
    std::int32_t TargetId = 0;
    QString WebPhotoId;
    QString WebAlbumId; // "PV_LK_DEFAULT_ALBUM" for the account's own photos
    std::int32_t AccountId = 0;
};

// One photo of a web album listed for an import: its key (the photo's id at the service) and
// address. Download is set by the store for the photos that are not stored for the album yet.
struct TPvLkPhotoDownloadInfoRec {
    QString Key;
    QString URL;
    std::uint8_t Download = 0;
};
// One web album (by its local id) with the photos its service listed.
struct TPvLkPhotoListRec {
    std::int32_t AlbumId = 0;
    std::uint8_t AlbumFlag = 0;
    QString AlbumName;
    QString WebAlbumId;
    QList<TPvLkPhotoDownloadInfoRec> Photos;
};
struct TPvLkPackPhotoDownloadRec {
    QList<TPvLkPhotoListRec> Albums;
    std::uint8_t Option1 = 0; // thumbnails only
    std::uint8_t Option2 = 0;
};
// A photo brought in from a web album. Extensions are without the dot; without an original only
// the thumbnail is stored and the photo is known by the hash of its address.
struct TPvLkImportedPhotoInfoRec {
    std::uint8_t ThumbnailOnly = 0;
    QString Title;
    QString Description;
    QString Format;
    QString PhotoURL;
    QString PhotoURLHash;
    TPvLkTagInfoArray Tags;
    QString ThumbnailExt;
    QString OriginalExt;
    std::int32_t AlbumId = 0;
    std::uint8_t AlbumFlag = 0;
    std::int32_t ServiceId = 0;
    QString WebPhotoId;
    QByteArray Thumbnail;
    QByteArray Original;
    QString OriginalHash;
};

// The store the program reaches at root position 17 (web photo accounts, albums and uploads).
// Sealed passwords are opened with the database passkey (those that do not open come back empty).
struct IPvQjDBTaskPhotoManager : IInterface {
    PV_INTERFACE(IPvQjDBTaskPhotoManager, IInterface, "{4FB7D433-8C2A-4581-B8D1-3478785651D6}")
    // Version 7002.
    virtual void Upgrade(int version, TPvQjExecResultRec& result) = 0;
    // Writes the picture stored under the key into folder as "<key>.<extension>" (unless that
    // file exists) and names it in fileName; false when none is stored, or key or extension are
    // not safe as a file name.
    virtual bool GetStoredPictureFile(const QString& key, const QString& folder, QString& fileName,
                                      TPvQjExecResultRec& result) = 0;
    // The account with its web albums; false when no account has the id.
    virtual bool GetServiceAccount(std::int32_t accountId, const QString& passkey, TPvLkPhotoServiceAccountRec& account,
                                   TPvQjExecResultRec& result) = 0;
    // The FTP folder target with its server; false when no folder has the id.
    virtual bool GetFTPTarget(std::int32_t directoryId, const QString& passkey, TPvLkFTPServiceInfoRec& target,
                              TPvQjExecResultRec& result) = 0;
    // The web address of the photo (by key, or by the hash of the copy that was sent) already
    // uploaded to the target by the method; false
    // (address empty) when there is none.
    virtual bool FindUploadedCopy(const QString& photoKey, std::int32_t targetId, std::uint8_t uploadMethod,
                                  QString& webAddress, TPvQjExecResultRec& result) = 0;
    // Stores a web copy (one per photo, target and method: a second save updates it); returns its id.
    virtual std::int64_t SavePhotoPost(const TPvLkPhotoPostRec& post, TPvQjExecResultRec& result) = 0;
    // The account a web album (or web group) belongs to; 0 when no album has the id.
    virtual std::int32_t GetServiceAlbumAccount(std::int32_t albumId, TPvQjExecResultRec& result) = 0;
    // The blog list (target type 11), or the first blog list of the account (type 10), whose
    // account takes media; false when there is none.
    virtual bool GetBlogMediaTarget(std::int32_t targetId, std::uint8_t targetType, const QString& passkey,
                                    TPvLkBlogMediaTargetRec& target, TPvQjExecResultRec& result) = 0;
    // The photos' stored copies on photo services, by photo in the order given, then by id.
    virtual QList<TPvLkWebPhotoCopyRec> GetWebCopies(const QList<std::int32_t>& photoIds, TPvQjExecResultRec& result) = 0;
    // The names of the photo's tags, in the order they were given.
    virtual QStringList GetPhotoTags(std::int32_t photoId, TPvQjExecResultRec& result) = 0;
    // Sets the download flag of every photo of the pack that its album does not hold yet (by key).
    virtual void MarkPhotosToDownload(TPvLkPackPhotoDownloadRec& pack, TPvQjExecResultRec& result) = 0;
    // Stores an imported photo with its tags and its web copy in its album; a photo already stored
    // under the same hash is kept and only gains the album and tags. Returns the photo's id.
    virtual std::int64_t SaveImportedPhoto(const TPvLkImportedPhotoInfoRec& photo, TPvQjExecResultRec& result) = 0;
};

// One calendar of the organizer.
struct TPvJSchedulerResourceInfoRec {
    std::int64_t Id = 0;
    std::uint32_t Color = 0;     // RGB colour value
    QString Name;
    std::uint8_t ResourceType = 0; // 0 default calendar, 1 user calendar
    bool Selected = true;        // shown in the views
};
using TPvJSchedulerResourceInfoArray = QList<TPvJSchedulerResourceInfoRec>;

// Event kinds of the organizer.
namespace PvJSchedulerEventType {
inline constexpr int Single = 0;
inline constexpr int Series = 1;
inline constexpr int Occurrence = 2;      // a member of a series as shown; never stored
inline constexpr int ChangedOccurrence = 3; // stored with ParentId and RecurrenceIndex
inline constexpr int DeletedOccurrence = 4; // stored with ParentId and RecurrenceIndex
} // namespace PvJSchedulerEventType

// One event of the organizer. Times are local wall times (date-time doubles); RecurrenceInfo holds
// the series rule as RFC 5545 RRULE text ("FREQ=WEEKLY;BYDAY=MO"); ResourceID is the calendar id as
// text. ReminderDate, while set, is the next instant the reminder is due.
struct TPvJSchedulerEventInfoRec {
    std::int32_t Id = 0;
    std::int32_t ParentId = 0;
    std::int32_t EventType = 0;
    bool AllDay = false;
    double Start = -70000.0;
    double Finish = -70000.0;
    std::int32_t Options = 0;
    QString Caption;
    std::int32_t RecurrenceIndex = -1;
    QByteArray RecurrenceInfo;
    QString ResourceID;
    double ReminderDate = -70000.0;
    std::int32_t ReminderMinutes = 0;
    std::int32_t State = 0;
    std::int32_t LabelColor = 0;
    double ActualStart = -70000.0;
    double ActualFinish = -70000.0;
    QString EventMessage;
    QString Location;
};
using TPvJSchedulerEventInfoArray = QList<TPvJSchedulerEventInfoRec>;

struct IPvQjDBTaskScheduler : IInterface {
    PV_INTERFACE(IPvQjDBTaskScheduler, IInterface, "{14794916-6847-42EC-8012-6FE9B210D012}")
    // Stores a new calendar when Id is 0, else updates the calendar of that id; returns its id
    // (0 when nothing was stored, with the reason in result).
    virtual std::int64_t AddCalendar(TPvJSchedulerResourceInfoRec& calendar, TPvQjExecResultRec& result) = 0;
    // Every calendar, by id.
    virtual TPvJSchedulerResourceInfoArray GetCalendars(TPvQjExecResultRec& result) = 0;
    // The calendar and its events go.
    virtual bool DeleteCalendar(std::int64_t id, TPvQjExecResultRec& result) = 0;
    virtual bool UpdateCalendar(std::int64_t id, bool show, TPvQjExecResultRec& result) = 0;
    // Stores a new event when Id is 0, else updates it; returns its id, 0 on failure (reason in result).
    virtual std::int32_t AddEvent(TPvJSchedulerEventInfoRec& event, TPvQjExecResultRec& result) = 0;
    // A series takes its changed and deleted occurrences along.
    virtual bool DeleteEvent(std::int32_t id, TPvQjExecResultRec& result) = 0;
    // Every stored event that overlaps [start, finish], series whose span overlaps it included, with
    // the exceptions of those series.
    virtual TPvJSchedulerEventInfoArray LoadEvents(double start, double finish, TPvQjExecResultRec& result) = 0;
    virtual bool GetEvent(std::int32_t id, TPvJSchedulerEventInfoRec& event, TPvQjExecResultRec& result) = 0;
    // Events whose reminder is set and due at or before the instant, earliest first.
    virtual TPvJSchedulerEventInfoArray GetDueReminders(double until, TPvQjExecResultRec& result) = 0;
    // The earliest set reminder (-70000.0 when none).
    virtual double NextReminderDate(TPvQjExecResultRec& result) = 0;
    // Stores the reminder date alone (-70000.0 clears it).
    virtual bool SetReminderDate(std::int32_t id, double reminderDate, TPvQjExecResultRec& result) = 0;
    // Version 8401.
    virtual void Upgrade(int version, TPvQjExecResultRec& result) = 0;
    // The earliest set reminder later than the instant (-70000.0 when none).
    virtual double NextReminderDateAfter(double after, TPvQjExecResultRec& result) = 0;
};

// What the blog service needs of one blog list to publish on it; the secrets opened with the passkey.
struct TPvLkBlogPublishTargetRec {
    std::int32_t BlogListId = 0;
    std::int32_t AccountId = 0;
    std::int32_t ApiKind = 0; // the blog host's engine id
    std::int32_t HostId = 0;
    QString ServerBlogId;
    QString Name;
    QString BlogUrl;
    QString ApiUrl;
    QString UserName;
    QString Password;
};

// The state of an entry's post on one blog list (a post-property row).
struct TPvLkBlogPostStateRec {
    std::int64_t Id = 0;
    std::int64_t ArticleId = 0;
    std::int64_t BlogListId = 0;
    QString ServerPostId;
    QString Permalink;
    std::int32_t PostStatus = -1;
    std::uint8_t PostType = 0; // 0 post, 1 page
    double PostDateTime = 0.0;  // local time; 0 when not set
    // A page's settings: its parent page's server id (empty for none), its order and template.
    QString PageParentServerId;
    std::int32_t PageOrder = 0;
    QString PageTemplate;
};

// A comment of a blog post as the blog service stores it. Status: 1 approved, 2 awaiting approval, 3 spam, 4 trash.
struct TPvLkStoredCommentRec {
    QString CommentId;
    QString ParentId;
    QString ServerPostId;
    QString Author;
    QString AuthorUrl;
    QString AuthorEmail;
    QString Content;
    QString Permalink;
    double Created = 0.0; // local time; 0 when not known
    std::uint8_t Status = 1;
};

// A category of a blog: its id at the server (the name where the blog gives none) and its name.
struct TPvLkBlogCategoryRec {
    QString CategoryId;
    QString Name;
};

// A trackback or pingback of an entry, sent from each of its posts: type 0 pingback, 1 trackback; the
// address that takes the ping and the other blog's post it is about.
struct TPvLkEntryPingRec {
    std::uint8_t Type = 0;
    QString PingUrl;
    QString TargetLink;
};

// The blog service library's store: publishing targets, post states and comments.
struct IPvQjDBTaskBlogService : IInterface {
    PV_INTERFACE(IPvQjDBTaskBlogService, IInterface, "{4F7B2C1E-9A3D-4E8B-B6C5-2D1E0F9A8B37}")
    virtual bool GetPublishTarget(std::int32_t blogListId, const QString& passkey, TPvLkBlogPublishTargetRec& target,
                                  TPvQjExecResultRec& result) = 0;
    // False when the entry has no row for that blog list.
    virtual bool GetPostState(std::int64_t articleId, std::int64_t blogListId, TPvLkBlogPostStateRec& post,
                              TPvQjExecResultRec& result) = 0;
    // Writes server id, permalink, status, type and date of the row (made when Id is 0; fills Id).
    virtual void SavePostState(TPvLkBlogPostStateRec& post, TPvQjExecResultRec& result) = 0;
    // The rows of these entries that stand for a post on a blog (a server id is stored).
    virtual QList<TPvLkBlogPostStateRec> GetPublishedPosts(const QList<std::int64_t>& articleIds, TPvQjExecResultRec& result) = 0;
    // The row that stands for a post of the blog list by its server id; false when none.
    virtual bool FindPostByServerId(std::int64_t blogListId, const QString& serverPostId, TPvLkBlogPostStateRec& post,
                                    TPvQjExecResultRec& result) = 0;
    // Stores a comment of the blog list's post row unless one with its id is stored already (false then).
    virtual bool AddComment(std::int64_t blogListId, std::int64_t postRowId, const TPvLkStoredCommentRec& comment,
                            TPvQjExecResultRec& result) = 0;
    // The blog lists of an account, ascending.
    virtual QList<std::int32_t> GetAccountBlogLists(std::int64_t accountId, TPvQjExecResultRec& result) = 0;
    // The comment synchronisation point of a blog list (PQZJBL_COMMENT_SYNC); empty when none.
    virtual QString GetCommentSync(std::int64_t blogListId, TPvQjExecResultRec& result) = 0;
    virtual void SetCommentSync(std::int64_t blogListId, const QString& value, TPvQjExecResultRec& result) = 0;
    // The categories of a post row, replacing those it had; the blog list's category table gains the
    // ones it did not hold (a known one keeps its row and takes the name given).
    virtual void SetPostCategories(std::int64_t postRowId, std::int64_t blogListId, const QList<TPvLkBlogCategoryRec>& categories,
                                   TPvQjExecResultRec& result) = 0;
    virtual QList<TPvLkBlogCategoryRec> GetPostCategories(std::int64_t postRowId, TPvQjExecResultRec& result) = 0;
    // The trackbacks and pingbacks of an entry, in the order they were stored.
    virtual QList<TPvLkEntryPingRec> GetEntryPings(std::int64_t articleId, TPvQjExecResultRec& result) = 0;
    // Every row, of any blog list, that stands for a post with this server id.
    virtual QList<TPvLkBlogPostStateRec> GetPostsByServerId(const QString& serverPostId, TPvQjExecResultRec& result) = 0;
    // The address a picture file went up to for the entry's post on the blog list, by an attempt that
    // did not finish, while the file's content hash is the same; empty when none.
    virtual QString GetPostUpload(std::int64_t articleId, std::int64_t blogListId, const QString& fileName, const QString& contentHash,
                                  TPvQjExecResultRec& result) = 0;
    virtual void SavePostUpload(std::int64_t articleId, std::int64_t blogListId, const QString& fileName, const QString& contentHash,
                                const QString& url, TPvQjExecResultRec& result) = 0;
    // Forgets the uploads of the entry's post on the blog list (its post is done).
    virtual void ClearPostUploads(std::int64_t articleId, std::int64_t blogListId, TPvQjExecResultRec& result) = 0;
};

struct IPvQjDBTask : IInterface {
    PV_INTERFACE(IPvQjDBTask, IInterface, "{228C82B1-FF7D-4877-AB61-0D1FDE4645B7}")
    // The login of the embedded connection (a setting; the engine does not check it).
    virtual void SetConnectionLogin(const QString& user, const QString& password) = 0;
    // Whether the file has a real password. Failures fill result (with the engine's code).
    virtual bool IsPasswordProtected(const QString& path, TPvQjExecResultRec& result) = 0;
    // 0 signed in (token filled), 1 or 2 password refused, 7 outdated format, 8 file unreadable.
    virtual int SignIn(const QString& path, const QString& password, TPvQjDBAuthenticateToken& token,
                       int mode) = 0;
    // Acts for the database the token was issued for; false when the token is not valid.
    virtual bool Authenticate(const TPvQjDBAuthenticateToken& token) = 0;
    // Ends every session of the file: its tokens stop working.
    virtual void SignOut(const QString& path) = 0;
    virtual pv::IntfPtr<IPvQjDBTaskOptions> Options() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskArticle> Article() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskMediaLibrary> MediaLibrary() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskBlogAccount> BlogAccount() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskBlogPost> BlogPost() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskBlogList> BlogList() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> MicroBlogAccount() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskPhoto> Photo() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskNote> Note() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskPhotoManager> PhotoManager() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskScheduler> Scheduler() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskBlogService> BlogService() = 0;
    virtual pv::IntfPtr<IPvQjDBTaskBlogRules> BlogRules() = 0;
    // The job store.
    virtual pv::IntfPtr<IPvQjDBTaskDBInfo> DBInfo() = 0;
};
