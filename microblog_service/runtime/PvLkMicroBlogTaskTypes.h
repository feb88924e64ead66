/*
 * Carries a job's data in and out of the task layer as plain records without behaviour. A request
 * record goes into one prepare operation of the task, and its completion record comes back through
 * the handler of the same kind. Both begin with a TaskAction, and the manager's requests add the
 * account and the service by value, so a job keeps its own copy. Numbers start at 0 and strings
 * and lists start empty, so an unfilled result reads as no success and no data. Handlers get the
 * record by non-const reference and should copy or move out what they want to keep.
 */
#pragma once
// The records of the microblog task layer: what the manager or a caller of the exported task hands
// to a job, and what the job reports in its completion and progress events.
#include "microblog_service/runtime/PvLkMicroBlogMapperTypes.h"

#include <QList>
#include <cstdint>
#include <functional>

using TPvJMBTUserNameInfoRec = TPvJMBMUserNameInfoRec;

// Holds a plain password as well as an OAuth token pair, so one record serves services with either
// kind of sign-in. Copying a request copies these credentials with it.
struct TPvLkMBAccountInfoRec {
    std::int32_t AccountID = 0;
    TPvJMBTUserNameInfoRec UserNames;
    QString Password;
    QString OAuthToken;
    QString OAuthTokenSecret;
    // In OAuth the consumer pair identifies the application and the token pair above identifies
    // the user's grant. A token is issued for one consumer, so changing this pair makes the stored
    // tokens unusable.
    QString CustomConsumerKey;
    QString CustomConsumerSecret;
};

// Copied one to one from the mapper's user.
using TPvLkMBTaskUserRec = TPvLkMBMUserRec;
using TPvLkMBTaskUserArray = QList<TPvLkMBTaskUserRec>;

// The fields that a status and the status it retweets have in common. They form a base of their
// own because a struct cannot hold a member of its own type by value, so nesting ends after one
// level. Copying a full status into this type drops its RetweetedStatus and RetweetedUser.
struct TPvLkMBTaskRetweetStatusRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    // Ids are text, so QString's own ordering compares them character by character: "9" sorts
    // after "10". Compare ids of different lengths as numbers if their order matters.
    QString Text;
    QString HtmlText;
    QString Source;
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
    QString SourceName;
    QString SourceUrl;
};

// The status's own poster travels beside it in each completion; the retweeted poster stays here,
// since nothing else would carry it up to the manager's retweet record.
struct TPvLkMBTaskStatusRec : TPvLkMBTaskRetweetStatusRec {
    // No flag says whether the status is a retweet. A record that nobody filled has an empty Id
    // and a CreatedAt of 0.
    TPvLkMBTaskRetweetStatusRec RetweetedStatus;
    TPvLkMBTaskUserRec RetweetedUser;
};
using TPvLkMBTaskStatusArray = QList<TPvLkMBTaskStatusRec>;

// Unlike a status of the manager's kinds, a comment carries its writer inside, so it needs no
// parallel list of users.
struct TPvLkMBTBasicCommentRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString Source;
    QString SourceName;
    QString SourceUrl;
    std::uint8_t Favorited = 0;
    std::uint8_t Truncated = 0;
    TPvLkMBTaskUserRec User;
};

// Joins a comment with the status it belongs to. ReplyComment and Comment have the same type, so
// the compiler does not catch a mix-up between them; each has its own User, apart from the
// status's poster above.
struct TPvLkMBTCommentInfoRec {
    TPvLkMBTaskStatusRec Status; // the status commented on
    TPvLkMBTaskUserRec User;     // its poster
    TPvLkMBTBasicCommentRec ReplyComment;
    TPvLkMBTBasicCommentRec Comment;
};
using TPvLkMBTCommentInfoArray = QList<TPvLkMBTCommentInfoRec>;

// The user of the simple kinds 1 to 3.
struct TPvLkMBTUserRec {
    QString Id;
    QString UserName;
    QString NickName;
    QString Location;
    QString Description;
    QString ProfileImageUrl;
    QString Url;
    std::int32_t Protected = 0;
};

// The poster is inside the record here, while TPvLkMBTaskStatusRec leaves it to a field or list
// beside it. There is no place for a retweeted status, so code that needs one must use the
// manager's kinds.
struct TPvLkMBTStatusRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString HtmlText;
    QString Source;
    QString InReplyToUserName;
    QString InReplyToNickName;
    TPvLkMBTUserRec User;
};
using TPvLkMBTStatusArray = QList<TPvLkMBTStatusRec>;

// ---- requests of the simple kinds (the exported task only)

struct TPvLkMBTGetPublicStatusRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkMicroBlogInfoRec Service;
    QString Text;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
};

// The simple kinds give user name and password directly instead of an account record, so there is
// no AccountID to report back.
struct TPvLkMBTGetUserStatusRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkMicroBlogInfoRec Service;
    QString UserName;
    QString Password;
    QString UserId;
};

// With no AccountID in this kind, Tag is what the caller can use, beside TaskAction, to match a
// completion to its own update.
struct TPvLkMBTUpdateStatusRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkMicroBlogInfoRec Service;
    std::int32_t Tag = 0; // echoed in the completion
    QString UserName;
    QString Password;
    QString Text;
    QString Extra;
};

struct TPvLkMBTVerifyCredentialsRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkMicroBlogInfoRec Service;
    QString UserName;
    QString Password;
    QString Text;
};

// Check Success before the list: an empty list alone does not tell a failed call from one that
// found nothing. The completion for a user's statuses is an alias of this type, so the compiler
// accepts a handler of one kind in the setter of the other.
struct TPvLkMBTGetPublicStatusCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Success = 0;
    TPvLkMBTStatusArray Statuses;
};
using TPvLkMBTGetUserStatusCompleteRec = TPvLkMBTGetPublicStatusCompleteRec;

struct TPvLkMBTUpdateStatusCompleteRec {
    TPvLkTaskActionRec TaskAction;
    QString Text; // left empty
    std::int32_t Tag = 0;
    std::uint8_t Success = 0;
    TPvLkMBTStatusRec Status;
};

// Verified and Success are separate answers and both start at 0, so a Verified of 0 has to be read
// together with Success.
struct TPvLkMBTVerifyCredentialsCompleteRec {
    TPvLkTaskActionRec TaskAction;
    QString Text; // left empty
    std::uint8_t Verified = 0;
    std::uint8_t Success = 0;
};

// ---- requests of the manager's kinds

struct TPvLkMBTaskVerifyAccountRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
};
// First step of a two-step sign-in. Its completion gives a request token pair and the address
// where the user signs in; the Login request then takes that pair together with the verifier.
struct TPvLkMBTaskPrepareLoginRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    std::uint8_t Loopback = 0; // 1: the answer comes to a listener on 127.0.0.1
};

// Mode: 1 the user's profile, 2 friends, 3 followers.
struct TPvLkMBTaskBackupUserGroupRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    TPvJMBTUserNameInfoRec Target; // empty: the account's own
    std::int32_t Value = 0;
};

// Group: 1 own, 2 friends, 3 replies, 4 direct messages, 5 a user's, 6 favourites, 7 comments.
struct TPvLkMBTaskBackupStatusGroupRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Group = 0;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    TPvJMBTUserNameInfoRec Target;
    // The lower bound can be given as an id, a date or both. The completion's NewestId and
    // NewestCreatedAt have the same types, so a caller can keep them as the bound for a later run.
    QString SinceId;
    std::int32_t Reserved = 0; // not passed on
    pv::TDateTime SinceDate = 0;
    std::int32_t Count = 0;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::uint8_t Flag = 0;
};

// Mode: 1 update, 2 reply, 3 direct message, 4 retweet, 5 comment reply.
struct TPvLkMBTaskPublishStatusRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    TPvJMBTUserNameInfoRec OtherUser;
    QString ReplyToStatusId;
    QString Text;
    QString CommentedStatusId;
    QString SecondId;
    QString PictureFile;
};

// Mode: 1 status, 2 direct message, 3 comment.
struct TPvLkMBTaskDeleteStatusRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    QString Id;
    std::uint8_t Flag = 0; // echoed
    std::uint8_t Kind = 0; // 2: the status is a comment
};

// Mode: 1 follow, 2 unfollow, 3 test.
struct TPvLkMBTaskFriendShipMaintainanceRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    TPvJMBTUserNameInfoRec Target;
    std::uint8_t Option = 0;
};

// Tag1 and Tag2 have counterparts of the same name and type in the completion.
struct TPvLkMBTaskShowUserRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    std::uint8_t Tag1 = 0;
    TPvJMBTUserNameInfoRec Target; // empty: the account's own
    std::uint8_t Tag2 = 0;
};

// Mode: 1 add, 2 remove.
struct TPvLkMBTaskOrganizeFavouriteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    QString StatusId;
};

struct TPvLkMBTaskGetStatusGroupLatestIDRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    // Groups 1 to 7 use bits 1 to 7 and bit 0 belongs to no group. Own statuses and replies
    // together are (1 << 1) + (1 << 3) = 10, and comments alone are 1 << 7 = 128. The byte is then
    // full, so a group 8 would need a wider type here.
    std::uint8_t Groups = 0; // bit n: group n
};

// Mode: 1 block, 2 unblock.
struct TPvLkMBTaskBlocksMaintainanceRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    QString UserId;
};

// Comments can also be had as group 7 of a status backup. This kind reports them through its own
// completion, without the status, poster and recipient lists.
struct TPvLkMBTaskGetCommentsRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Tag = 0;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    QString SinceId;
    pv::TDateTime SinceDate = 0;
    std::int32_t Count = 0;
};

// Publishing in mode 5 also replies to a comment, but it reports through the publish completion.
// Choose the request by the handler that is to receive the answer.
struct TPvLkMBTaskReplyCommentRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Tag = 0;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    QString StatusId;
    QString CommentId;
    QString Text;
};

// Deleting a status in mode 3 also removes a comment, but its answer goes to the delete-status
// handler instead of the delete-comment one.
struct TPvLkMBTaskDeleteCommentRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0; // not read
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    QString CommentId;
};

// Second step of the sign-in. The token pair must be the one from the matching prepare completion,
// because in OAuth a verifier is valid just for the request token it was issued with.
struct TPvLkMBTaskLoginRec {
    TPvLkTaskActionRec TaskAction;
    TPvLkMBAccountInfoRec Account;
    TPvLkMicroBlogInfoRec Service;
    QString RequestToken;
    QString RequestTokenSecret;
    QString Verifier;
};

// ---- completions and progress of the manager's kinds

struct TPvLkMBTaskVerifyAccountCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    std::uint8_t Verified = 0;
    // Some services have no site icon address (see PvMicroBlogTask::SiteIconUrl), so a receiver
    // must allow for an empty name.
    QString SiteIconFile;
    TPvLkMBTaskUserRec User;
};

// Shared by both backup kinds, so the Mode byte means different things: 3 is followers in a user
// backup but replies in a status backup. The handler that was called tells which reading applies.
struct TPvLkMBTaskBackupProgressRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::uint8_t Mode = 0; // the mode or group
    std::int32_t Progress = 0;
};
using TPvLkMBTaskBackupUserGroupProgressRec = TPvLkMBTaskBackupProgressRec;
using TPvLkMBTaskBackupStatusGroupProgressRec = TPvLkMBTaskBackupProgressRec;

// One list serves the three modes, so a single profile (mode 1) also arrives as a list.
struct TPvLkMBTaskUserInfoRec {
    std::uint8_t Mode = 0;
    TPvLkMBTaskUserArray Users;
};

struct TPvLkMBTaskBackupUserGroupCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    TPvLkMBTaskUserInfoRec Users;
};

// Statuses and Posters are parallel lists. Sorting or removing in one must be repeated in the
// other: dropping just Statuses[0] would put the second status beside the first one's poster.
// Recipients has entries for group 4 alone, so test its size before indexing it.
struct TPvLkMBTaskBackupStatusGroupCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Group = 0;
    // The whole account comes back here, password and tokens included, where the other completions
    // of the manager's kinds carry just AccountID.
    TPvLkMBAccountInfoRec Account;
    std::int32_t ServiceCode = 0;
    TPvLkMBTaskStatusArray Statuses;
    TPvLkMBTaskUserArray Posters;    // same index as the statuses
    TPvLkMBTaskUserArray Recipients; // direct messages only
    QString NewestId;
    pv::TDateTime NewestCreatedAt = 0;
    TPvLkMBTCommentInfoArray Comments; // group 7 only
};

// Result: how the text went out: 0 a status, 1 a direct message, 2 a comment.
struct TPvLkMBTaskPublishStatusCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    // May differ from the requested mode, so a receiver should decide by this field and Result,
    // not by what it asked for.
    std::uint8_t Mode = 0; // the mode actually used
    TPvLkMBTaskStatusRec Status;
    TPvLkMBTaskUserRec Poster;
    TPvLkMBTaskUserRec OtherUser; // user id, user name and screen name only
    TPvLkMBTCommentInfoRec Comment;
    std::uint8_t Result = 0;
};

// Has room for both a status and a comment, since one request kind deletes either. Deleted starts
// at 0, so a record that was not filled reads as not deleted.
struct TPvLkMBTaskDeleteStatusCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    TPvLkMBTaskStatusRec Status;
    TPvLkMBTaskUserRec User;
    std::uint8_t Deleted = 0;
    std::uint8_t Flag = 0;
    std::uint8_t Mode = 0;
    TPvLkMBTCommentInfoRec Comment;
};

// Mode 3 asks about a friendship without changing it, so Result and Exists are separate fields and
// Mode has to be read first.
struct TPvLkMBTaskFriendShipMaintainanceCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::uint8_t Result = 0;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    TPvLkMBTaskUserRec User;
    std::uint8_t Exists = 0;
};

struct TPvLkMBTaskShowUserCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    std::uint8_t Tag1 = 0;
    TPvLkMBTaskUserRec User;
    std::uint8_t Tag2 = 0;
};

// There is no success byte of its own here beside TaskAction.
struct TPvLkMBTaskOrganizeFavouriteCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::int32_t AccountID = 0;
    TPvLkMBTaskStatusRec Status;
    TPvLkMBTaskUserRec User;
};

// Each entry names its own group, so match entries by Group and not by their position in the list
// or by the bits that were asked for.
struct TPvLkMBTaskStatusGroupInfoRec {
    std::uint8_t Group = 0;
    TPvLkMBTaskStatusRec Status;
};
using TPvLkMBTaskStatusGroupInfoArray = QList<TPvLkMBTaskStatusGroupInfoRec>;

struct TPvLkMBTaskGetStatusGroupLatestIDCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    TPvLkMBTaskStatusGroupInfoArray Entries;
};

struct TPvLkMBTaskBlocksMaintainanceCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    TPvLkMBTaskUserRec User;
    std::uint8_t Result = 0;
};

struct TPvLkMBTaskGetCommentsCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Tag = 0;
    std::int32_t AccountID = 0;
    QString NewestId;
    pv::TDateTime NewestCreatedAt = 0;
    TPvLkMBTCommentInfoArray Comments;
};

struct TPvLkMBTaskReplyCommentCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::uint8_t Tag = 0;
    TPvLkMBTCommentInfoRec Comment;
};

struct TPvLkMBTaskDeleteCommentCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::uint8_t Deleted = 0;
    TPvLkMBTCommentInfoRec Comment;
};

// Keep the token pair until the user has signed in: the Login request needs both strings again,
// and the secret is not part of what the user brings back.
struct TPvLkMBTaskPrepareLoginCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    QString RequestToken;
    QString RequestTokenSecret;
    QString SignInUrl;
};

// This token pair has the same form as the one in TPvLkMBAccountInfoRec, where later requests
// carry it. It replaces the request token pair, which has served its purpose.
struct TPvLkMBTaskLoginCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    QString OAuthToken;
    QString OAuthTokenSecret;
};

// ---- event handlers

template <class Rec>
using TPvLkMBTaskEvent = std::function<void(Rec&)>;
// The handler takes a number beside the record, so a completion handler and a progress handler
// cannot be stored in each other's place.
template <class Rec>
using TPvLkMBTaskProgressEvent = std::function<void(Rec&, std::int32_t)>;

// What the manager hands to a task it creates: the task copies OnTaskFinished, the host kind and
// the entries of its job's kind.
struct TPvLkMBTaskEventRec {
    // An entry left unset is an empty std::function, and calling one throws
    // std::bad_function_call, so test it first. The fifteen completion entries match the kinds 5
    // to 19 that the manager starts; the simple kinds have none. A new kind needs an entry here
    // and a setter on the task.
    TPvLkMBTaskEvent<TPvLkTaskActionRec> OnTaskFinished;
    TPvLkMBTaskEvent<TPvLkMBTaskVerifyAccountCompleteRec> OnVerifyAccountComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskBackupUserGroupCompleteRec> OnBackupUserGroupComplete;
    TPvLkMBTaskProgressEvent<TPvLkMBTaskBackupUserGroupProgressRec> OnBackupUserGroupProgress;
    TPvLkMBTaskEvent<TPvLkMBTaskBackupStatusGroupCompleteRec> OnBackupStatusGroupComplete;
    TPvLkMBTaskProgressEvent<TPvLkMBTaskBackupStatusGroupProgressRec> OnBackupStatusGroupProgress;
    TPvLkMBTaskEvent<TPvLkMBTaskPublishStatusCompleteRec> OnPublishStatusComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskDeleteStatusCompleteRec> OnDeleteStatusComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskFriendShipMaintainanceCompleteRec> OnFriendShipMaintainanceComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskOrganizeFavouriteCompleteRec> OnOrganizeFavouriteComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskShowUserCompleteRec> OnShowUserComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskGetStatusGroupLatestIDCompleteRec> OnGetStatusGroupLatestIDComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskBlocksMaintainanceCompleteRec> OnBlocksMaintainanceComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskGetCommentsCompleteRec> OnGetCommentsComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskReplyCommentCompleteRec> OnReplyCommentComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskDeleteCommentCompleteRec> OnDeleteCommentComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskPrepareLoginCompleteRec> OnPrepareLoginComplete;
    TPvLkMBTaskEvent<TPvLkMBTaskLoginCompleteRec> OnLoginComplete;
    std::uint8_t HostKind = 0;
};
