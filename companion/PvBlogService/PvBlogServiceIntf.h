#pragma once
// The blog protocols: blog manager and rule manager, as the program binds them.
// Requests queue their work and return a task id at once (0 when nothing was queued); results come
// back through the events on the library's own threads. An event setter keeps one handler; an empty
// one stops the event.
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/DateTime.h"
#include "platform/Interfaces.h"
#include "companion/PvBlogService/PvLkBlogCommunityIntf.h"
#include "companion/PvBlogService/PvLkRuleManagerIntf.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The publishing interface of a blog list: the engine id of its blog host.
namespace PvBlogApi {
inline constexpr std::int32_t WordPress = 1;
inline constexpr std::int32_t MovableType = 2;
inline constexpr std::int32_t MetaWeblog = 3;
inline constexpr std::int32_t Blogger = 4;
inline constexpr std::int32_t AtomPub = 5;
// Atom with the Google account sign-in: the engine of blog host 1, whose blog lists are identified
// by their posts feed (/feeds/<id>/posts/default).
inline constexpr std::int32_t GData = 6;
// The interface a blog list is spoken to with: blog host 1 speaks Atom with the Google sign-in,
// whatever engine its row names.
inline std::int32_t OfHost(std::int32_t hostId, std::int32_t engineId)
{
    return hostId == 1 ? GData : engineId;
}
} // namespace PvBlogApi

// Status codes a request ends with beside those of the transport.
namespace PvBlogError {
inline constexpr std::uint8_t Aborted = 4;
inline constexpr std::uint8_t ReadTimeout = 7;
inline constexpr std::uint8_t CertificateNotVerified = 11;
inline constexpr std::uint8_t InvalidReply = 95;
inline constexpr std::uint8_t ServerFault = 97;
inline constexpr std::uint8_t HtmlReply = 98;
inline constexpr std::uint8_t LoginRefused = 109;
inline constexpr std::uint8_t Unreachable = 111;
inline constexpr std::uint8_t NotSupported = 128;
inline constexpr std::uint8_t PictureFailed = 142;
} // namespace PvBlogError

// The signature a post carries: its id, icon size and the HTML added at the post's end. Named apart
// from the program's signature record, which holds the stored signature's texts.
struct TPvLkPostSignatureRec {
    std::int32_t Id = 0;
    std::uint8_t Size = 0;
    QString Text;
};

// One blog target of a post: the job's service task id and type name it in every report.
struct TPvJPostBlogListInfoRec {
    std::int32_t BlogListId = 0;
    std::uint8_t UseForPing = 0;
    std::uint8_t SignatureUsed = 0;
    TPvLkPostSignatureRec Signature;
    std::int32_t TaskId = 0;
    std::int16_t TaskType = 0;
};
using TPvJPostBlogListInfoArray = QList<TPvJPostBlogListInfoRec>;

struct TPvLkPublishPostTaskRec {
    std::int32_t ArticleId = 0;
    std::uint8_t IsPage = 0;
    TPvJPostBlogListInfoArray Targets;
};
using TPvLkPublishPostTaskArray = QList<TPvLkPublishPostTaskRec>;

// A weblog ping service, told after a post is published (weblogUpdates.extendedPing, or
// weblogUpdates.ping where it lacks that).
struct TPvLkPingServerRec {
    std::int32_t Id = 0;
    QString Name;
    QString Link;
};
using TPvLkPingServerArray = QList<TPvLkPingServerRec>;

struct TPvLkPublishPostRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkPublishPostTaskArray Tasks;
    TPvJPostBlogListInfoArray BlogLists;
    // The ping services the ids of the publish start report name. A post starts with the ids of them
    // all when its target is used for pings, else with none; the start handler may replace them.
    TPvLkPingServerArray PingServers;
};

// One post's end. Value is the post row id; Flag 1 when the post stays a draft.
struct TPvLkPublishPostCompleteRec {
    TPvLkTaskActionRec TaskAction; // TaskID and the job's task type in Reserved
    bool NewPost = false;
    std::int32_t Value = 0;
    std::int32_t BlogListId = 0;
    std::int32_t ArticleId = 0;
    std::uint8_t Flag = 0;
    QString Permalink;
    bool PingPending = false;
    QStringList Categories;
    QString Text; // the post's id at the server
    std::int32_t Value2 = 0; // the post status code stored (10, 11, 211)
    std::int32_t Value3 = 0;
};

struct TPvJDBPostInfoRec {
    std::int32_t ArticleId = 0;
    std::int32_t BlogListId = 0;
    std::int32_t PostRowId = 0;
    std::uint8_t IsPage = 0;
    std::int32_t TaskId = 0;
    std::int16_t TaskType = 0;
};
using TPvJDBPostInfoArray = QList<TPvJDBPostInfoRec>;

struct TPvLkDeletePostRec {
    TPvLkTaskActionRec TaskAction;
    TPvJDBPostInfoArray Posts;
};

struct TPvLkDeletePostCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t ArticleId = 0;
    std::int32_t BlogListId = 0;
    std::int32_t PostRowId = 0;
    std::uint8_t PostKind = 0; // 0 post, 1 page
};

// One delete task made for a post of the given articles (GetArticlesDeleteTasks).
// Trackbacks and pingbacks of a published post, each with its own status.
struct TPvLkPingResultRec {
    QString Url;
    std::uint8_t Kind = 0; // 0 trackback, 1 pingback
    TPvLkExecutionStatusRec Status;
};

struct TPvLkPingBlogCompleteRec {
    TPvLkTaskActionRec TaskAction; // TaskID and the job's task type in Reserved
    std::int32_t ArticleId = 0;
    std::int32_t Value = 0; // the post row id
    bool NewPost = false;
    bool IsPage = false;
    QList<TPvLkPingResultRec> Pings;
};

// One ping service told of a published post; ends after the post's completion, before the
// weblog ping completion.
struct TPvLkPingServerCompleteRec {
    TPvLkTaskActionRec TaskAction; // TaskID and the job's task type in Reserved
    std::int32_t ArticleId = 0;
    std::int32_t BlogListId = 0;
    std::int32_t PingServiceId = 0;
};

struct TPvCLkGetPingAutoDiscoveryRec {
    TPvLkTaskActionRec TaskAction;
    QString URL;
};

// The pingback and trackback addresses a page names; both empty when it names none.
struct TPvLkPingAutoDiscoveryCompleteRec {
    TPvLkTaskActionRec TaskAction;
    QString URL;
    QString PingUrl;
    QString TrackbackUrl;
};

struct TPvLkDeletePostTaskRec {
    std::int32_t TaskId = 0;
    std::int32_t ArticleId = 0;
    std::int32_t BlogListId = 0;
    std::int32_t PostRowId = 0;
    std::uint8_t IsPage = 0;
};
using TPvLkDeletePostTaskArray = QList<TPvLkDeletePostTaskRec>;

// What FindRunningPostTask answers: the task still working on (article, blog list), if any.
struct TPvLkRunningPostTaskRec {
    bool Found = false;
    std::int32_t TaskId = 0;
    std::int16_t TaskType = 0;
};

struct TPvLkGetBlogListsRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountId = 0;
    std::int32_t HostId = 0; // the publishing interface (PvBlogApi), or 89: the community host (HomeUrl the homepage)
    QString UserName;
    QString Password;
    QString HomeUrl;
    QString ApiUrl;
    QString Token;
};

struct TPvLkServerBlogRec {
    QString BlogId;
    QString Name;
    QString Url;
    QString ApiUrl;
    bool IsAdmin = false;
    // the community host's blogs (host 89) only
    QString PhotoUploadUrl;
    std::int32_t Kind = 0;
    QStringList Categories, Labels, Tags;
};

struct TPvLkTaskGetBlogListCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountId = 0;
    QList<TPvLkServerBlogRec> Blogs;
    // the community host's account pictures (host 89), with the addresses they came from
    QByteArray AvatarPicture, PhotoPicture;
    QString AvatarUrl, PhotoUrl;
};

// A comment as the blog holds it. Status: 1 approved, 2 awaiting approval, 3 spam, 4 trash.
struct TPvLkBlogCommentRec {
    QString CommentId;
    QString ParentId;
    QString PostId;
    QString Author;
    QString AuthorUrl;
    QString AuthorEmail;
    QString Content;
    QString Link;
    pv::TDateTime Created = pv::kDateTimeNotSet;
    std::uint8_t Status = 1;
};

struct TPvLkGetCommentRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t ArticleId = 0;
};

struct TPvLkCommentsReceivedRec {
    TPvLkTaskActionRec TaskAction; // action code 72
    std::int32_t ArticleId = 0;
    std::int32_t BlogListId = 0;
    QList<TPvLkBlogCommentRec> Comments;
};

struct TPvLkCommentSyncCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t ArticleId = 0;
    std::int32_t NewComments = 0;
};

// Moderation of a comment on the blog. Kind: 1 approve, 2 back to awaiting approval, 3 spam.
struct TPvJEditCommentInfoRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Kind = 1;
    std::uint8_t Flag = 1;
    std::int32_t CommentId = 0; // the local comment, echoed
    std::int32_t BlogListId = 0;
    QString CommentText;
    QString ServerCommentId;
};

struct TPvJDeleteCommentInfoRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t CommentId = 0;
    std::int32_t BlogListId = 0;
    QString CommentText;
    QString ServerCommentId;
};

struct TPvLkCommentTaskCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t ChangeKind = 0; // the edit's kind; 0 for a deletion
    std::int32_t CommentId = 0;
    std::int32_t BlogListId = 0;
};

// A blog's page template: a test post is published, its page saved into Folder (index.htm with
// {[pv_title]} and {[pv_content]}, its style sheets and pictures as files named by the library,
// scripts removed), and the test post deleted.
struct TPvLkGetTemplateRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t BlogListId = 0;
    QString Folder;
};

struct TPvLkGetTemplateCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t BlogListId = 0;
    QString TemplateFile; // the index.htm written
    QString Notice;       // why the test post is still on the blog, when it is
    std::uint8_t Flag = 0; // 1 when the test post could not be deleted
};

// A planned task of an account. Kind 0: its blogs' comments are fetched every Interval minutes
// while option AutoSyncComments is set; kind 1: the community host's notices of the account
// (Text1 and Text2 its user name and password; account -1 asks without them).
struct TPvLkPlanningTaskRec {
    std::uint8_t Kind = 0;
    std::int32_t Interval = 30;
    std::int32_t AccountId = 0;
    std::int32_t Value2 = 0;
    std::int32_t Value3 = 0;
    QString Text1;
    QString Text2;
};
struct TPvLkPlanningTaskInfoRec {
    QList<TPvLkPlanningTaskRec> Tasks;
};

// Options of SetOptions.
namespace PvBlogOption {
inline constexpr std::uint8_t AutoSyncComments = 1;
} // namespace PvBlogOption

// A picture of a post: the file to upload and the address the post's HTML refers to it by; the
// address the server gives the upload replaces that one.
struct TPvLkBlogPictureRec {
    QString FileName;
    QString Placeholder;
    QString MimeType;
};

// What a blog post carries, given by the program for one entry and blog list.
struct TPvLkBlogPostContentRec {
    QString Title;
    QString IntroHTML;
    QString MoreHTML;
    QStringList Categories;
    QString Keywords;
    QString Excerpt;
    QString Slug;
    pv::TDateTime PostDate = pv::kDateTimeNotSet; // local time; not set: the server's now
    bool Draft = false;
    std::int8_t AllowComments = -1; // -1 the blog's default
    std::int8_t AllowPings = -1;
    QList<TPvLkBlogPictureRec> Pictures;
    // After publishing: trackbacks sent to these addresses, pingbacks to the pages these links show
    // (pages that name no pingback address are passed over).
    QStringList TrackbackUrls;
    QStringList PingbackLinks;
};

// A post or page read from a blog, to be kept as an entry.
struct TPvLkImportedPostRec {
    std::int32_t BlogListId = 0;
    std::uint8_t Kind = 0; // 0 post, 1 page
    std::int32_t CollectionId = 0;
    QString ServerPostId;
    QString Title;
    QString IntroHTML;
    QString MoreHTML;
    QStringList Categories;
    QString Keywords;
    QString Excerpt;
    QString Permalink;
    QString Status;
    pv::TDateTime Created = pv::kDateTimeNotSet; // local time
};

// The library's view of the program's entries; filled by the program (SetArticleManagerValue).
// Called on the library's threads.
struct IPvLkBlogArticleSource : IInterface {
    PV_INTERFACE(IPvLkBlogArticleSource, IInterface, "{6E0C4D7A-21B5-4F3C-9A8E-3D5B7C1F2A90}")
    // False with a reason when the entry cannot be published.
    virtual bool GetPostContent(std::int32_t articleId, std::int32_t blogListId, TPvLkBlogPostContentRec& content,
                                QString& reason) = 0;
    // Saves the post as an entry: a new one when articleId is 0 (filled in), else that entry overwritten.
    virtual bool SaveImportedPost(const TPvLkImportedPostRec& post, std::int32_t& articleId, QString& reason) = 0;
};

// Import of posts, pages and comments. Counts: -1 skip, 0 all, n the last n.
struct TPvLkImportPostRec {
    TPvLkTaskActionRec TaskAction;
    QList<QPair<std::int32_t, std::int32_t>> BlogLists; // (blog list id, target id)
    std::int32_t CollectionId = 0;
    std::uint8_t Options[5] = {0, 0, 1, 0, 0}; // the fourth: overwrite entries already imported
    std::int32_t PostCount = 0;
    std::int32_t CommentCount = 0;
    std::int32_t PageCount = 0;
    std::uint8_t Flag = 1;
};

// Why an item was not imported: 6 its id is stored already, 7 skipped as present, 8 the comment's post is
// not stored, 9 the comment is present; any other code is a failure with its message.
struct TPvLkFailedImportRec {
    QString ServerPostId;
    QString Title;
    pv::TDateTime PostDateTime = pv::kDateTimeNotSet;
    std::int32_t Reason = 0;
    QString ErrorMessage;
};

struct TPvLkBlogImportPostCompleteRec {
    std::int32_t BlogListId = 0;
    std::uint8_t Kind = 0; // 0 posts, 1 pages, 2 comments
    TPvLkTaskActionRec TaskAction;
    std::uint8_t CategoryStatus = 0;
    std::int32_t Total = -1; // -1: the blog's interface cannot tell
    std::int32_t Saved = 0;
    std::int32_t Failed = 0;
    std::int32_t Skipped = 0;
    QList<TPvLkFailedImportRec> FailedItems;
};

struct TPvLkImportPostCompleteRec {
    TPvLkTaskActionRec TaskAction;
    QList<TPvLkBlogImportPostCompleteRec> Results;
};

struct TPvLkImportSectionRec {
    std::int32_t BlogListId = 0;
    std::uint8_t Kind = 0;
};

// A post row changed by the library (kind 0: stored or overwritten by an import).
struct TPvLkPostPropertyChangedRec {
    std::uint8_t Kind = 0;
    std::int32_t BlogListId = 0;
    std::int32_t PostRowId = 0;
    std::int32_t ArticleId = 0;
};

using TPvLkPublishStartEvent = std::function<void(std::int32_t taskId, TPvLkIntegerArray& pingIds)>;
using TPvLkPublishCompleteEvent = std::function<void(TPvLkPublishPostCompleteRec&)>;
using TPvLkDeletePostCompleteEvent = std::function<void(TPvLkDeletePostCompleteRec&)>;
using TPvLkGetBlogListsCompleteEvent = std::function<void(TPvLkTaskGetBlogListCompleteRec&)>;
using TPvLkCommentsReceivedEvent = std::function<void(TPvLkCommentsReceivedRec&)>;
using TPvLkCommentSyncCompleteEvent = std::function<void(TPvLkCommentSyncCompleteRec&)>;
using TPvLkBlogErrorEvent = std::function<void(const QString&)>;
using TPvLkBlogNotifyEvent = std::function<void()>;
using TPvLkBlogProgressEvent = std::function<void(std::int32_t taskId, std::int32_t position)>;
using TPvLkWeblogPingCompleteEvent = std::function<void(TPvLkPingBlogCompleteRec&)>;
using TPvLkPingServerCompleteEvent = std::function<void(TPvLkPingServerCompleteRec&)>;
using TPvLkPingAutoDiscoveryEvent = std::function<void(TPvLkPingAutoDiscoveryCompleteRec&)>;
using TPvLkCommentTaskCompleteEvent = std::function<void(TPvLkCommentTaskCompleteRec&)>;
using TPvLkGetTemplateCompleteEvent = std::function<void(TPvLkGetTemplateCompleteRec&)>;
using TPvLkImportCountEvent = std::function<void(std::int32_t value)>;
using TPvLkImportSectionEvent = std::function<void(TPvLkImportSectionRec&)>;
using TPvLkImportCompleteEvent = std::function<void(TPvLkImportPostCompleteRec&)>;
using TPvLkPostPropertyChangedEvent = std::function<void(TPvLkPostPropertyChangedRec&)>;

// A web sign-in (hosts that authorise in the browser). PrepareLogin asks the host for a request
// token, opens its authorisation page in the system browser and catches the answer on a one-shot
// loopback address; Login trades the request token (with the verifier caught when none is given)
// for the account's access token.
struct TPvJBMPrepareLoginRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostId = 0;
};
struct TPvJBMLoginRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostId = 0;
    QString Token;
    QString TokenSecret;
    QString Verifier; // empty: the one caught on the loopback address
};
// PrepareLogin's end: the request token; AuthorizeUrl stays empty when the browser was opened.
struct TPvLkWebAuthCompleteRec {
    TPvLkTaskActionRec TaskAction;
    QString Token;
    QString TokenSecret;
    QString AuthorizeUrl;
};
// Login's end: the access token and the account's user name at the host.
struct TPvLkGetTokenCompleteRec {
    TPvLkTaskActionRec TaskAction;
    QString Token;
    QString TokenSecret;
    QString UserName;
};
using TPvLkWebAuthCompleteEvent = std::function<void(TPvLkWebAuthCompleteRec&)>;
using TPvLkGetTokenCompleteEvent = std::function<void(TPvLkGetTokenCompleteRec&)>;

// Verification-code kinds: what the job was doing when the blog's sign-in asked for a code.
namespace PvBlogVerifyKind {
inline constexpr std::uint8_t SignIn = 1;
inline constexpr std::uint8_t Publish = 2;
inline constexpr std::uint8_t Delete = 3;
} // namespace PvBlogVerifyKind
// Answer kinds (the first byte of TPvJVerifyCodeReturnInfoRec.Answer, or the event's result).
namespace PvBlogVerifyAnswer {
inline constexpr std::uint8_t Cancel = 0;
inline constexpr std::uint8_t Answered = 1;
inline constexpr std::uint8_t NewPicture = 2;
inline constexpr std::uint8_t Later = 4; // the answer comes through AnswerVerificationCode
} // namespace PvBlogVerifyAnswer
namespace PvBlogError {
inline constexpr std::uint8_t VerificationWrong = 136;
inline constexpr std::uint8_t VerificationCancelled = 141;
} // namespace PvBlogError

// A verification code a job of a stored account needs; the picture was fetched over http or https.
struct TPvLkBlogVerifyCodeRec {
    TPvLkTaskActionRec TaskAction; // the task the answer names
    std::int32_t BlogListId = 0;
    std::uint8_t CodeKind = 0; // PvBlogVerifyKind
    QByteArray Picture;
    QString PictureFormat; // read from the picture's bytes: "png", "jpeg", "gif", "bmp" or "webp"
    QString Answer; // an answer given at once (result not 4)
};
// After an answer: result 1; a refused code (or a new picture asked for) brings the new picture,
// an accepted one none.
struct TPvLkVerificationCheckedRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Result = 0;
    QByteArray Picture;
    QString PictureFormat;
};
// result starts as 4 (answer later); another value answers at once with request.Answer.
using TPvLkVerificationCodeRequiredEvent = std::function<void(TPvLkBlogVerifyCodeRec& request, std::uint8_t& result)>;
using TPvLkVerificationCheckedEvent = std::function<void(TPvLkVerificationCheckedRec&)>;

// A new account's sign-in (the account wizard's; no stored account yet) that meets a captcha asks
// here and is answered in place. The record carries the fetched picture; the handler fills
// CaptchaAnswer, or sets Cancelled, or sets Value to PvBlogVerifyAnswer::NewPicture to be asked again
// with a new picture. Anything else leaves the code unanswered.
using TPvLkCaptchaRequiredEvent = std::function<void(TPvLkCaptchaRequireRec&)>;

// The end of one blog list's part of an import (its posts, pages and comments). Handled is the
// program's answer: set when it has shown the outcome; a failure nobody handled goes to OnErrorMessage.
struct TPvLkBlogListBackupCompleteRec {
    TPvLkTaskActionRec TaskAction; // the import's; its status is this blog list's (the first failure)
    std::int32_t BlogListId = 0;
    bool Handled = false;
};
using TPvLkBlogListBackupCompleteEvent = std::function<void(TPvLkBlogListBackupCompleteRec&)>;

// The library is done with an entry whose posts were deleted for its removal (GetArticlesDeleteTasks):
// Flag set when every post is gone, so the entry itself may go; clear when one could not be deleted.
struct TPvLkArticleChangedRec {
    std::uint8_t Flag = 0;
    std::int32_t ArticleId = 0;
};
using TPvLkArticleChangedEvent = std::function<void(TPvLkArticleChangedRec&)>;

// Asked when a post starts, after OnPublishPostStart: the ping services of (kind, article), where
// kind is 0 post, 1 page. The ids come in as the start report left them; the handler may replace them.
using TPvLkPublishPostPingListEvent =
    std::function<void(bool newPost, std::int32_t articleId, TPvLkIntegerArray& pingIds, std::uint8_t postKind)>;

// Two values of a task: OnInternetUnavailable (task id, the failure's code), OnRepublishItemDone.
using TPvLkBlogTaskValueEvent = std::function<void(std::int32_t taskId, std::int32_t value)>;

struct IPvLkBlogManager : IInterface {
    PV_INTERFACE(IPvLkBlogManager, IInterface, "{0D70BFD2-05B9-4959-BF81-BDA61207CC2C}")
    virtual void SetOnErrorMessage(const TPvLkBlogErrorEvent& handler) = 0;
    virtual void SetOnPublishPostStart(const TPvLkPublishStartEvent& handler) = 0;
    virtual void SetOnPublishPostComplete(const TPvLkPublishCompleteEvent& handler) = 0;
    virtual void SetOnDeletePostComplete(const TPvLkDeletePostCompleteEvent& handler) = 0;
    virtual void SetOnGetBlogListsComplete(const TPvLkGetBlogListsCompleteEvent& handler) = 0;
    virtual void SetOnCommentsReceived(const TPvLkCommentsReceivedEvent& handler) = 0;
    virtual void SetOnCommentSyncComplete(const TPvLkCommentSyncCompleteEvent& handler) = 0;
    virtual void SetOnUserInfoRejected(const TPvLkBlogNotifyEvent& handler) = 0;
    virtual void SetOnTaskProgress(const TPvLkBlogProgressEvent& handler) = 0;
    virtual void SetOnWeblogPingComplete(const TPvLkWeblogPingCompleteEvent& handler) = 0;
    virtual void SetOnPingServerComplete(const TPvLkPingServerCompleteEvent& handler) = 0;
    virtual void SetOnGetPingAutoDiscoveryComplete(const TPvLkPingAutoDiscoveryEvent& handler) = 0;
    virtual void SetOnGetTemplateComplete(const TPvLkGetTemplateCompleteEvent& handler) = 0;
    virtual void SetOnEditCommentComplete(const TPvLkCommentTaskCompleteEvent& handler) = 0;
    virtual void SetOnDeleteCommentComplete(const TPvLkCommentTaskCompleteEvent& handler) = 0;
    virtual void SetOnImportStart(const TPvLkBlogNotifyEvent& handler) = 0;
    virtual void SetOnImportProgress(const TPvLkImportCountEvent& handler) = 0; // position in percent
    virtual void SetOnImportBlogBegin(const TPvLkImportCountEvent& handler) = 0; // item count
    virtual void SetOnImportSectionBegin(const TPvLkImportSectionEvent& handler) = 0;
    virtual void SetOnPostPropertyChanged(const TPvLkPostPropertyChangedEvent& handler) = 0;
    virtual void SetOnImportComplete(const TPvLkImportCompleteEvent& handler) = 0;

    // True (the default): dates leave as instants (UTC, the *_gmt fields, Atom zones). False, for servers
    // that ignore zones: XML-RPC blogs get the blog's own time without a zone, by the offset the blog
    // names (WordPress), else this machine's; Atom dates keep their zone.
    virtual void SetUseTimeZone(bool value) = 0;
    // Workers open their own database-task instance with the token; passwords open with the passkey.
    virtual void SetDatabaseToken(const TPvQjDBAuthenticateToken& token, const QString& passkey) = 0;
    virtual void SetArticleManagerValue(const pv::IntfPtr<IPvLkBlogArticleSource>& source) = 0;
    virtual void SetOptions(std::uint8_t options) = 0;
    // Planned tasks are looked at every `seconds` while active. New comments found by a planned
    // synchronisation arrive through OnCommentsReceived, each run's count through
    // OnCommentSyncComplete with article id 0; the first run of a blog list alerts none.
    virtual void SetPlanningActive(bool active, std::int32_t seconds) = 0;
    // Adds the tasks, or registers them again (a task paused by refused credentials runs again).
    virtual void AddPlanningTask(const TPvLkPlanningTaskInfoRec& tasks) = 0;
    virtual void RemovePlanningTask(std::int32_t accountId) = 0;
    // A certificate file that https blogs are checked against besides the system's (empty: none).
    virtual void SetCAFile(const QString& fileName) = 0;
    // Time-outs of every transfer in milliseconds (0: the transport's own, 30 s to connect, 60 s of silence).
    virtual void SetTimeouts(std::int32_t connectMs, std::int32_t readMs) = 0;
    // Where Google account sign-ins for Google-hosted blogs go (empty: the service's own address).
    virtual void SetGoogleLoginURL(const QString& url) = 0;
    // Stops every request: running ones end aborted, queued ones too; later reports are dropped.
    virtual void BeforeDestroy() = 0;

    virtual std::int32_t PublishPost(const TPvLkPublishPostRec& request) = 0;
    virtual std::int32_t DeletePost(const TPvLkDeletePostRec& request) = 0;
    virtual TPvLkDeletePostTaskArray GetArticlesDeleteTasks(const TPvLkIntegerArray& articleIds) = 0;
    virtual std::int32_t GetComments(const TPvLkGetCommentRec& request) = 0;
    virtual std::int32_t GetBlogLists(const TPvLkGetBlogListsRec& request) = 0;
    virtual std::int32_t ImportPost(const TPvLkImportPostRec& request) = 0;
    virtual std::int32_t GetPingAutoDiscovery(const TPvCLkGetPingAutoDiscoveryRec& request) = 0;
    virtual std::int32_t GetTemplate(const TPvLkGetTemplateRec& request) = 0;
    virtual std::int32_t EditComment(const TPvJEditCommentInfoRec& request) = 0;
    virtual std::int32_t DeleteComment(const TPvJDeleteCommentInfoRec& request) = 0;
    virtual void FindRunningPostTask(std::int32_t articleId, std::int32_t blogListId, TPvLkRunningPostTaskRec& info) = 0;
    // Cancels the task with that service task id (a post of a publish request, or a whole request).
    virtual void CancelTask(std::int32_t taskId, std::int32_t flags) = 0;
    virtual void CancelPostTask(std::int32_t articleId, std::int32_t blogListId) = 0;

    // The community host (PvLkBlogManagerCommunity.cpp): its address is [Services] CommunityAddress of
    // the settings file unless set here, https but for loopback hosts; credentials travel in the
    // request body only. Planning kind 1 fetches an account's notices every Interval minutes (account
    // -1 without credentials) and raises OnAlert when there is a general notice or an item.
    virtual void SetOnGetUserInfoComplete(const TPvLkGetUserInfoCompleteEvent& handler) = 0;
    virtual void SetOnSignUpComplete(const TPvLkSignUpCompleteEvent& handler) = 0;
    virtual void SetOnCreateBlogComplete(const TPvLkCreateBlogCompleteEvent& handler) = 0;
    virtual void SetOnAlert(const TPvLkAlertEvent& handler) = 0;
    virtual void SetCommunityAddress(const QString& address) = 0;
    virtual std::int32_t GetUserInfo(const TPvLkGetUserinfoRec& request) = 0;
    virtual std::int32_t SignUp(const TPvJSignUpRec& request) = 0;
    virtual std::int32_t CreateBlog(const TPvJCreateBlogRec& request) = 0;

    // Account sign-in (PvLkBlogManagerAccount.cpp).
    virtual void SetOnWebAuthComplete(const TPvLkWebAuthCompleteEvent& handler) = 0;
    virtual void SetOnGetTokenComplete(const TPvLkGetTokenCompleteEvent& handler) = 0;
    // An INI file whose [BlogHosts] section overrides built-in addresses and application keys.
    virtual void SetSettingsFile(const QString& fileName) = 0;
    // How long a web sign-in waits for the browser's answer (0: five minutes).
    virtual void SetWebLoginTimeout(std::int32_t ms) = 0;
    // Opens the sign-in pages in place of the desktop's browser (tests); empty restores it.
    virtual void SetLinkOpener(const std::function<bool(const QString& address)>& opener) = 0;
    virtual std::int32_t PrepareLogin(const TPvJBMPrepareLoginRec& request) = 0;
    virtual std::int32_t Login(const TPvJBMLoginRec& request) = 0;

    // Verification codes of the jobs of stored accounts (PvLkBlogManagerVerification.cpp).
    virtual void SetOnVerificationCodeRequired(const TPvLkVerificationCodeRequiredEvent& handler) = 0;
    virtual void SetOnVerificationCodeChecked(const TPvLkVerificationCheckedEvent& handler) = 0;
    // How long a job waits for an answer (0: ten minutes); an unanswered code fails the sign-in.
    virtual void SetVerificationTimeout(std::int32_t ms) = 0;
    // The answer to the pending request of the task the record names; False when it has none.
    virtual bool AnswerVerificationCode(const TPvJVerifyCodeReturnInfoRec& answer) = 0;

    // A new account's sign-in meets a captcha (the stored accounts' jobs ask OnVerificationCodeRequired).
    virtual void SetOnCaptchaRequired(const TPvLkCaptchaRequiredEvent& handler) = 0;
    // Each blog list of an import, at its end.
    virtual void SetOnBlogListBackupComplete(const TPvLkBlogListBackupCompleteEvent& handler) = 0;
    // Republishing imported posts elsewhere: no request starts one yet, so these never fire.
    virtual void SetOnRepublishStart(const TPvLkImportCountEvent& handler) = 0; // the total
    virtual void SetOnRepublishItemDone(const TPvLkBlogTaskValueEvent& handler) = 0;
    virtual void SetOnArticleChanged(const TPvLkArticleChangedEvent& handler) = 0;
    virtual void SetOnGetPublishPostPingList(const TPvLkPublishPostPingListEvent& handler) = 0;
    // Once per request whose transfer found no host or no route while no network interface but the
    // loopback one is up.
    virtual void SetOnInternetUnavailable(const TPvLkBlogTaskValueEvent& handler) = 0;
    // Replaces the question whether a network interface other than the loopback one is up (tests);
    // empty restores the system's answer. Holds for the rule manager too.
    virtual void SetNetworkProbe(const std::function<bool()>& probe) = 0;
};

