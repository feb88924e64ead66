/*
 * Holds the plain data that passes between a job and the mapper: the account, then a request and a
 * result record for each operation. Shared shapes sit in base records, and most operations derive
 * an empty record of their own from them, which keeps the signatures distinct while the fields
 * stay in one place. The task fills a base once and wraps it in braces to get the derived request,
 * which works as long as the records remain aggregates without constructors. Fields that no one
 * fills keep the defaults given here.
 */
#pragma once
// The service-neutral records the task thread hands to the mapper and reads back.
#include "foundation/PvLkTypeSubSystem.h"
#include "microblog_service/api/PvMicroBlogApiTypes.h"
#include "microblog_service/runtime/PvMicroBlogRequestRules.h"

// The account and service a mapper acts for.
struct TPvLkMBMMicroBlogInfoRec {
    // The job's login variant fills just the user name here and leaves the ids empty.
    TPvJMBMUserNameInfoRec UserNames;
    QString Password;
    // Selects the service, and with it the operations the mapper lets through; it must be set
    // before the first capability test.
    std::int32_t MicroBlogType = 0;
    QString Description; // shown in job descriptions
    QString Source;      // the form prefix of write requests
    std::int32_t Secure = 0;
    std::uint8_t UseProxy = 0;
    TPvJProxyRec Proxy;
    // The token pair of a signed-in account. It stays empty for jobs that bring only a user name
    // and password, and for the sign-in itself.
    QString OAuthToken;
    QString OAuthTokenSecret;
    QString CustomConsumerKey;
    QString CustomConsumerSecret;
};

// The same fields as the API's user; the converter applies the service's text rules.
using TPvLkMBMUserRec = TPvMBMicroBlogUserRec;

// One status without a nested retweet. It is a separate base because a record cannot contain
// itself by value, so the nesting ends after one level.
struct TPvLkMBMRetweetStatusRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString HtmlText;
    QString Source;
    QString SourceName;
    QString SourceUrl;
    QString ThumbnailPic;
    QString MiddlePic;
    QString OriginalPic;
    std::uint8_t Truncated = 0;
    QString InReplyToStatusId;
    QString InReplyToUserId;
    std::uint8_t Favorited = 0;
    QString InReplyToUserName;
    QString InReplyToNickName;
    QString Permalink;
    QString InReplyToPermalink;
    TPvLkMBMUserRec User;
};

struct TPvLkMBMStatusRec : TPvLkMBMRetweetStatusRec {
    // The status that was passed on. With an ordinary status it stays at its defaults, so an empty
    // Id here means there is none.
    TPvLkMBMRetweetStatusRec RetweetedStatus;
};

struct TPvLkMBMUserProfileRec {
    TPvLkMBMUserRec User;
    pv::TDateTime CreatedAt = 0;
    std::int32_t FavouritesCount = 0;
    QString UtcOffset;
    QString TimeZone;
    TPvMBMicroBlogStatusInfoRec Status; // the latest status
};

struct TPvLkMBMUpdateStatusRec {
    QString Extra;
    QString Text;
};
struct TPvLkMBMUpdateStatusResultRec {
    TPvLkMBMStatusRec Status;
};

struct TPvLkMBMVerifyCredentialsRec {
    QString Extra;
};
// Carries two different answers: the execution status says whether the call worked, and Verified
// says whether the service accepted the account. A call can succeed with Verified false, so both
// have to be checked.
struct TPvLkMBMVerifyCredentialsResultRec {
    QString Response;
    bool Verified = false;
    TPvLkMBMUserProfileRec Profile;
};

struct TPvLkMBMDestroyStatusRec {
    QString Extra;
    QString Id;
    std::uint8_t Kind = 0; // 2: a comment
};
struct TPvLkMBMDestroyStatusResultRec {
    // The service's own answer, separate from whether the call failed. The task copies it only
    // after a successful call.
    std::uint8_t Deleted = 0;
    TPvLkMBMStatusRec Status;
};

struct TPvLkMBMShowUserRec {
    QString Extra;
    TPvJMBMUserNameInfoRec Target;
};
struct TPvLkMBMShowUserResultRec {
    TPvLkMBMUserProfileRec Profile;
};

struct TPvLkMBMShowStatusRec {
    QString Extra;
    QString Id;
};
struct TPvLkMBMShowStatusResultRec {
    TPvLkMBMStatusRec Status;
};

struct TPvLkMBMBasicUserRec {
    TPvLkMBMUserRec User;
    TPvMBMicroBlogStatusInfoRec Status; // the latest status
};

struct TPvLkMBMBasicCommentRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString Source;
    std::uint8_t Favorited = 0;
    std::uint8_t Truncated = 0;
    TPvLkMBMUserRec User;
};

// The three parts are held by value, so a part that is missing from an answer is a record with
// default fields and not a null.
struct TPvLkMBMCommentInfoRec {
    TPvLkMBMStatusRec Status;
    TPvLkMBMBasicCommentRec ReplyComment;
    TPvLkMBMBasicCommentRec Comment;
};

// The two user records are what a backup stores as poster and recipient. The flat recipient names
// are read separately when a message is deleted.
struct TPvLkMBMDirectMessageInfoRec {
    QString Id;
    QString SenderId;
    QString Text;
    QString RecipientId;
    pv::TDateTime CreatedAt = 0;
    QString SenderUserName;
    QString SenderNickName;
    QString RecipientUserName;
    QString RecipientNickName;
    TPvLkMBMUserRec Sender;
    TPvLkMBMUserRec Recipient;
};

using TPvLkMBMStatusArray = QList<TPvLkMBMStatusRec>;
using TPvLkMBMBasicUserArray = QList<TPvLkMBMBasicUserRec>;
using TPvLkMBMDirectMessageInfoArray = QList<TPvLkMBMDirectMessageInfoRec>;
using TPvLkMBMCommentInfoArray = QList<TPvLkMBMCommentInfoRec>;

// ---- Listings ----

// The list requests of the timelines. Param1, Param2 and Flag are the task layer's own values,
// passed on unchanged.
struct TPvLkMBMListRequestRec {
    QString Extra;
    // Pairs with SinceDate: both come from the NewestId and NewestCreatedAt of an earlier listing,
    // so they should be stored and sent together.
    QString SinceId;
    pv::TDateTime SinceDate = 0; // the creation time of the newest item already held; 0: none
    std::int32_t Count = 0;      // 0 or less: as many as the service gives
    std::int32_t Param1 = 0;
    std::int32_t Param2 = 0;
    std::uint8_t Flag = 0;
};
// These records add no fields. Their separate types let a template deduce request and result from
// the operation's pointer, and {list} turns a filled base into any of them. A constructor added to
// one of them would end that.
struct TPvLkMBMGetPublicStatusRec : TPvLkMBMListRequestRec {};
struct TPvLkMBMGetUserStatusRec : TPvLkMBMListRequestRec {};
struct TPvLkMBMGetFriendsStatusRec : TPvLkMBMListRequestRec {};
struct TPvLkMBMGetRepliesStatusRec : TPvLkMBMListRequestRec {};
struct TPvLkMBMGetFavoritesStatusRec : TPvLkMBMListRequestRec {};
struct TPvLkMBMGetDirectMessagesRec : TPvLkMBMListRequestRec {};
struct TPvLkMBMGetRetweetedStatusRec : TPvLkMBMListRequestRec {};

// A listing of another user's statuses.
struct TPvLkMBMSpecUserListRequestRec : TPvLkMBMListRequestRec {
    TPvJMBMUserNameInfoRec Target;
};
// The base of the list fields lies two levels down here, so the task assigns the base part through
// a cast and then sets Target, where the records above take {list} directly.
struct TPvLkMBMGetSpecUserStatusRec : TPvLkMBMSpecUserListRequestRec {};
struct TPvLkMBMGetSpecUserRetweetedStatusRec : TPvLkMBMSpecUserListRequestRec {};

// Not derived from the list request: it has one parameter and no flag, so a filled list record
// cannot be wrapped into it and the task builds it by a helper of its own.
struct TPvLkMBMGetCommentsRec {
    QString Extra;
    QString StatusId; // the status whose comments are read
    QString SinceId;
    pv::TDateTime SinceDate = 0;
    std::int32_t Count = 0;
    std::int32_t Param = 0;
};

// The newest item's id and time, then the items. A listing that failed part-way keeps the items
// read before the failure; the execution status reports the failure.
struct TPvLkMBMStatusListResultRec {
    // The start mark for the next listing. After a failure it may lie beyond items that were never
    // read, so it must not be stored as a since-id then.
    QString NewestId;
    pv::TDateTime NewestCreatedAt = 0;
    TPvLkMBMStatusArray Statuses;
};
struct TPvLkMBMGetPublicStatusResultRec : TPvLkMBMStatusListResultRec {};
struct TPvLkMBMGetUserStatusResultRec : TPvLkMBMStatusListResultRec {};
struct TPvLkMBMGetFriendsStatusResultRec : TPvLkMBMStatusListResultRec {};
struct TPvLkMBMGetRepliesStatusResultRec : TPvLkMBMStatusListResultRec {};
struct TPvLkMBMGetSpecUserStatusResultRec : TPvLkMBMStatusListResultRec {};
struct TPvLkMBMGetFavoritesStatusResultRec : TPvLkMBMStatusListResultRec {};
struct TPvLkMBMGetRetweetedStatusResultRec : TPvLkMBMStatusListResultRec {};
struct TPvLkMBMGetSpecUserRetweetedStatusResultRec : TPvLkMBMStatusListResultRec {};

// The field name Messages matters: the task chooses at compile time how to treat a listing by
// whether its result has Messages, Comments or Statuses. Renaming one of them means changing those
// tests too.
struct TPvLkMBMGetDirectMessagesResultRec {
    QString NewestId;
    pv::TDateTime NewestCreatedAt = 0;
    TPvLkMBMDirectMessageInfoArray Messages;
};

// Recognised by its Comments field in the same way.
struct TPvLkMBMGetCommentsResultRec {
    QString NewestId;
    pv::TDateTime NewestCreatedAt = 0;
    TPvLkMBMCommentInfoArray Comments;
};

// ---- Users and friendships ----

struct TPvLkMBMUserListRequestRec {
    // One shape for both directions of the relation; the operation that is called decides whether
    // the users follow the target or are followed by it.
    QString Extra;
    TPvJMBMUserNameInfoRec Target;
    std::int32_t Count = 0;
};
struct TPvLkMBMGetFriendsRec : TPvLkMBMUserListRequestRec {};
struct TPvLkMBMGetFollowersRec : TPvLkMBMUserListRequestRec {};

// The common part to which the task reduces either answer before it reads the users. Nothing may
// be added to the derived records that this assignment must not lose.
struct TPvLkMBMUserListResultRec {
    TPvLkMBMBasicUserArray Users;
};
struct TPvLkMBMGetFriendsResultRec : TPvLkMBMUserListResultRec {};
struct TPvLkMBMGetFollowersResultRec : TPvLkMBMUserListResultRec {};

struct TPvLkMBMFriendShipCreateRec {
    QString Extra;
    TPvJMBMUserNameInfoRec Target;
    std::uint8_t Option = 0;
};
// Relation: 4 now followed, 5 already followed; other values as the client reports them.
struct TPvLkMBMFriendShipCreateResultRec {
    // Read by the task even when the call failed, so it should be filled, where it is known,
    // before the failure is reported.
    std::uint8_t Relation = 0;
    TPvLkMBMBasicUserRec User;
};

struct TPvLkMBMFriendShipDestroyRec {
    QString Extra;
    TPvJMBMUserNameInfoRec Target;
};
struct TPvLkMBMFriendShipDestroyResultRec {
    TPvLkMBMBasicUserRec User;
};

struct TPvLkMBMFriendShipExistsRec {
    QString Extra;
    TPvJMBMUserNameInfoRec UserA; // the account
    TPvJMBMUserNameInfoRec UserB;
};
struct TPvLkMBMFriendShipExistsResultRec {
    // Means something only after a successful call; 0 is also the value before any answer.
    std::uint8_t Exists = 0;
};

// ---- Favourites and blocks ----

struct TPvLkMBMItemIdRequestRec {
    QString Id; // the status (favourites) or user (blocks)
    QString Extra;
};
// All four are made from the same base with {request}, so one helper serves favourites and blocks
// alike.
struct TPvLkMBMFavoritesCreateRec : TPvLkMBMItemIdRequestRec {};
struct TPvLkMBMFavoritesDestroyRec : TPvLkMBMItemIdRequestRec {};
struct TPvLkMBMBlocksCreateRec : TPvLkMBMItemIdRequestRec {};
struct TPvLkMBMBlocksDestroyRec : TPvLkMBMItemIdRequestRec {};

// Both favourites results name their field Status because one generic lambda reads either of them;
// the names have to stay equal.
struct TPvLkMBMFavoritesCreateResultRec {
    TPvLkMBMStatusRec Status;
};
struct TPvLkMBMFavoritesDestroyResultRec {
    TPvLkMBMStatusRec Status;
};

// Shared for the same reason: Success and Profile are read by one lambda for blocking and
// unblocking.
struct TPvLkMBMBlocksResultRec {
    std::uint8_t Success = 0;
    TPvLkMBMUserProfileRec Profile;
};
struct TPvLkMBMBlocksCreateResultRec : TPvLkMBMBlocksResultRec {};
struct TPvLkMBMBlocksDestroyResultRec : TPvLkMBMBlocksResultRec {};

// ---- Direct messages and comments ----

struct TPvLkMBMSendDirectMessageRec {
    QString Extra;
    TPvJMBMUserNameInfoRec Recipient;
    QString Text;
    QString InReplyToId; // the message answered
};
struct TPvLkMBMSendDirectMessageResultRec {
    TPvLkMBMDirectMessageInfoRec Message;
};

// The spelling is the one in the operation table, which builds method names from it. It can only
// change together with the table, the converter and the task.
struct TPvLkMBMDestroyDirectMessasgeRec {
    QString Extra;
    QString Id;
};
struct TPvLkMBMDestroyDirectMessasgeResultRec {
    std::uint8_t Deleted = 0;
    TPvLkMBMDirectMessageInfoRec Message;
};

struct TPvLkMBMReplyCommentRec {
    QString Extra;
    QString StatusId;
    QString CommentId; // the comment answered
    QString Text;
};
struct TPvLkMBMReplyCommentResultRec {
    TPvLkMBMCommentInfoRec Comment;
};

struct TPvLkMBMDeleteCommentRec {
    QString Extra;
    QString Id;
};
// Deleted and Comment are read by a template that serves two kinds of job.
struct TPvLkMBMDeleteCommentResultRec {
    std::uint8_t Deleted = 0;
    TPvLkMBMCommentInfoRec Comment;
};

// ---- Writes ----

struct TPvLkMBMUpdateReplierStatusRec {
    QString Extra;
    TPvJMBMUserNameInfoRec RepliedUser;
    QString InReplyToStatusId;
    QString CommentId; // the comment answered
    QString Text;
};
struct TPvLkMBMUpdateReplierStatusResultRec {
    TPvLkMBMStatusRec Status;
    // The task passes this on as the result of a publishing job, so the receiver knows whether to
    // file the answer as a status or as a comment.
    std::uint8_t Kind = 0; // 2: the service posted the reply as a comment
};

struct TPvLkMBMUpdateRetweetStatusRec {
    QString Extra;
    TPvJMBMUserNameInfoRec User;
    QString RetweetedStatusId;
    QString Text;
};
struct TPvLkMBMUpdateRetweetStatusResultRec {
    TPvLkMBMStatusRec Status;
};

struct TPvLkMBMUpdateStatusWithPicRec {
    QString Extra;
    QString InReplyToStatusId;
    QString Text;
    // The full path from which the picture is read; the field below holds just the last part of
    // it, and the content type is derived from its extension.
    QString PicturePath;
    QString PictureFileName;
    QString ContentType;
};
struct TPvLkMBMUpdateStatusWithPicResultRec {
    TPvLkMBMStatusRec Status;
};

// ---- Sign-in ----

struct TPvLkMBMPrepareLoginRec {
    std::uint8_t Loopback = 0; // 1: the answer comes to a listener on 127.0.0.1
};
// The receiver must keep the token pair while the user visits AuthorizeUrl, because Login needs
// both values again with the verifier.
struct TPvLkMBMPrepareLoginResultRec {
    QString RequestToken;
    QString RequestTokenSecret;
    QString AuthorizeUrl;
};

struct TPvLkMBMLoginRec {
    QString RequestToken;
    QString RequestTokenSecret;
    QString Verifier;
};
// The pair that later requests carry as OAuthToken and OAuthTokenSecret in the account record.
struct TPvLkMBMLoginResultRec {
    QString AccessToken;
    QString AccessTokenSecret;
};
