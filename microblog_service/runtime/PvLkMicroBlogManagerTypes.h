#pragma once
// The records of the microblog manager's interface: what the program fills to ask for a job and
// what it receives in the completion and progress events. Both sides of the library border use
// this one declaration.
#include "foundation/PvLkTypeSubSystem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

struct TPvJMicroblogUserNameInfoRec {
    QString UserId;
    QString UserName; // the login handle
    QString NickName; // the display name
};

struct TPvJMicroblogAccountInfoRec {
    std::int32_t AccountID = 0;
    TPvJMicroblogUserNameInfoRec UserNames;
    QString Password;
    QString OAuthToken;
    QString OAuthTokenSecret;
    QString CustomConsumerKey;
    QString CustomConsumerSecret;
};

// Picture: set only while a picture-path event runs (a downloaded picture or a copy of the default).
struct TPvLkMicroBlogUserRec {
    QString UserId;
    QString UserName;
    QString NickName;
    QString Location;
    QString Description;
    QString HomeUrl;
    std::uint8_t Protected = 0;
    std::int32_t FollowersCount = 0;
    std::int32_t FriendsCount = 0;
    std::int32_t StatusesCount = 0;
    QString PictureUrl;
    std::shared_ptr<QByteArray> Picture;
};
using TPvLkMicroBlogUserArray = QList<TPvLkMicroBlogUserRec>;

struct TPvLkMicroBlogRetweetStatusRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString HtmlText;
    QString Source;
    std::uint8_t Truncated = 0;
    std::uint8_t Favorited = 0;
    QString SourceName;
    QString SourceUrl;
    TPvLkMicroBlogUserRec User;
};

struct TPvLkMicroBlogStatusRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString HtmlText;
    QString Source;
    std::uint8_t Truncated = 0;
    QString InReplyToStatusId;
    QString InReplyToUserId;
    std::uint8_t Favorited = 0;
    QString SourceName;
    QString SourceUrl;
    TPvLkMicroBlogRetweetStatusRec RetweetedStatus;
};

struct TPvLkMicroBlogBasicCommentRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString Source;
    QString SourceName;
    QString SourceUrl;
    std::uint8_t Favorited = 0;
    std::uint8_t Truncated = 0;
    TPvLkMicroBlogUserRec User;
};

struct TPvLkMicroBlogCommentRec {
    TPvLkMicroBlogStatusRec Status;
    TPvLkMicroBlogUserRec User;
    TPvLkMicroBlogBasicCommentRec ReplyComment;
    TPvLkMicroBlogBasicCommentRec Comment;
};
using TPvLkMicroBlogCommentArray = QList<TPvLkMicroBlogCommentRec>;

struct TPvLkMicroBlogStatusInfoRec {
    TPvLkMicroBlogStatusRec Status;
    TPvLkMicroBlogUserRec User;
    TPvLkMicroBlogUserRec SecondUser; // the recipient of a direct message, else the in-reply-to user
};
using TPvLkMicroBlogStatusInfoArray = QList<TPvLkMicroBlogStatusInfoRec>;

struct TPvLkMicroBlogUserInfoRec {
    std::uint8_t Mode = 0;
    TPvLkMicroBlogUserArray Users;
};

struct TPvLkMicroBlogStatusGroupInfoRec {
    std::uint8_t Group = 0;
    TPvLkMicroBlogStatusRec Status;
};
using TPvLkMicroBlogStatusGroupInfoArray = QList<TPvLkMicroBlogStatusGroupInfoRec>;

// ---- requests

struct TPvLkMicroBlogVerifyAccountRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
};
struct TPvLkMicroBlogPrepareLoginRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    // 1: the service's answer comes to a listener on 127.0.0.1 instead of a typed code; services
    // that sign in without a code use it anyway.
    std::uint8_t Loopback = 0;
};

struct TPvLkMicroBlogLoginRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    QString RequestToken;
    QString RequestTokenSecret;
    QString Verifier;
};

// Groups: bit 1 the user's profile, bit 2 friends, bit 3 followers.
struct TPvLkMicroBlogBackupUserGroupRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Groups = 0;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    TPvJMicroblogUserNameInfoRec Target; // empty: the account's own
    std::int32_t FriendsValue = 0;
    std::int32_t FollowersValue = 0;
};

// Groups: bit n is status group n, 1 to 6.
struct TPvLkMicroBlogBackuStatusGroupRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Groups = 0;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    TPvJMicroblogUserNameInfoRec Target;
    QString SinceId;
    std::int64_t SinceIdValue = 0;
    std::int32_t Count = 0;
    std::int32_t Value1 = 0; // not read
    std::int32_t Value2 = 0; // not read
    std::int32_t Value3 = 0; // not read
};

// Mode: 1 update, 2 reply, 3 direct message, 4 retweet, 5 comment reply.
struct TPvLkMicroBlogPublishStatusRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    TPvJMicroblogUserNameInfoRec OtherUser;
    QString ReplyToStatusId;
    QString Text;
    QString CommentedStatusId;
    QString SecondId;
    QString PictureFile;
    std::int32_t ArticleRef = 0; // 0: none
    QString ArticleText;
    std::int32_t ArticleValue1 = 0;
    std::int32_t ArticleValue2 = 0;
    std::uint8_t ArticleFlag = 0;
    std::int32_t Reserved = 0; // not read
};

// Mode: 1 status, 2 direct message, 3 comment.
struct TPvLkMicroBlogDeleteStatusRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    QString Id;
    std::uint8_t DeleteOnline = 0;
    std::uint8_t Flag = 0; // handed back
    std::uint8_t Kind = 0; // 2: the status is a comment
};

// Mode: 1 follow, 2 unfollow, 3 test.
struct TPvLkMicroBlogFriendShipMaintainanceRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    TPvJMicroblogUserNameInfoRec Target;
    std::uint8_t Option = 0;
};

// Mode: 1 add, 2 remove.
struct TPvLkMicroBlogOrganizeFavouriteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    QString StatusId;
};

// Mode: 1 block, 2 unblock.
struct TPvLkMicroBlogBlocksMaintainanceRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    QString UserId;
};

// RequestKind: 0 from the program, 1 or 2 the manager's own follow-ups.
struct TPvLkMicroBlogGetUserDetailRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    std::uint8_t Flag = 0; // handed back
    TPvLkMicroBlogUserRec User;
    std::uint8_t RequestKind = 0;
};

struct TPvLkMicroBlogGetStatusGroupLatestIDRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    std::uint8_t Groups = 0; // bit n: group n
};

// ---- completions and progress

struct TPvLkMicroBlogPrepareLoginCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    QString RequestToken;
    QString RequestTokenSecret;
    QString SignInUrl;
};

struct TPvLkMicroBlogLoginCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    QString OAuthToken;
    QString OAuthTokenSecret;
};

struct TPvLkMicroBlogVerifyAccountCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::uint8_t Verified = 0;
    QString SiteIconFile;
    TPvLkMicroBlogUserRec User;
};

struct TPvLkMicroBlogBackupProgressRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::uint8_t Group = 0; // the user-group mode or status group
    std::int32_t Progress = 0;
};
using TPvLkMicroBlogBackupUserGroupProgressRec = TPvLkMicroBlogBackupProgressRec;
using TPvLkMicroBlogBackupStatusGroupProgressRec = TPvLkMicroBlogBackupProgressRec;

struct TPvLkMicroBlogBackupUserGroupCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    TPvLkMicroBlogUserInfoRec Users;
};

struct TPvLkMicroBlogBackupStatusGroupCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Group = 0;
    std::int32_t AccountID = 0;
    TPvLkMicroBlogStatusInfoArray Statuses;
    QString NewestId;
    pv::TDateTime NewestCreatedAt = 0;
    QByteArray Reserved = QByteArray(16, '\0');
    TPvLkMicroBlogCommentArray Comments; // group 7 only
};

// Result: 0 sent as a status, 1 as a direct message, 2 as a comment.
struct TPvLkMicroBlogPublishStatusCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::uint8_t Mode = 0;
    TPvLkMicroBlogStatusRec Status;
    TPvLkMicroBlogUserRec User;
    TPvLkMicroBlogUserRec OtherUser;
    TPvLkMicroBlogCommentRec Comment;
    std::uint8_t Result = 0;
};

struct TPvLkMicroBlogDeleteStatusCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    TPvLkMicroBlogStatusRec Status;
    TPvLkMicroBlogUserRec User;
    std::uint8_t Deleted = 0;
    std::uint8_t Flag = 0;
    TPvLkMicroBlogCommentRec Comment;
};

struct TPvLkMicroBlogFriendShipMaintainanceCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::uint8_t Result = 0;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    TPvLkMicroBlogUserRec User;
    std::uint8_t Exists = 0;
};

struct TPvLkMicroBlogGetUserDetailCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    std::uint8_t Flag = 0;
    TPvLkMicroBlogUserRec User;
    QString SiteIconFile;
    std::uint8_t RequestKind = 0;
};

struct TPvLkMicroBlogOrganizeFavouriteCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::int32_t AccountID = 0;
    std::uint8_t Favorited = 0;
};

struct TPvLkMicroBlogBlocksMaintainanceCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::uint8_t Mode = 0;
    std::int32_t AccountID = 0;
    TPvLkMicroBlogUserRec User;
    std::uint8_t Result = 0;
};

struct TPvLkMicroBlogGetStatusGroupLatestIDCompleteRec {
    TPvLkTaskActionRec TaskAction;
    std::int32_t AccountID = 0;
    std::int32_t ServiceCode = 0;
    TPvLkMicroBlogStatusGroupInfoArray Entries;
};

// What OnSaveArticleToImage completes: the status comes preset to failure; PictureFile is the answer.
struct TPvLkSaveArticleToImageInfoRec {
    TPvLkExecutionStatusRec ExecutionStatus;
    std::int32_t ArticleRef = 0;
    QString ArticleText;
    std::int32_t ArticleValue1 = 0;
    std::int32_t ArticleValue2 = 0;
    std::uint8_t ArticleFlag = 0;
    std::int32_t Reserved = 0;
    QString PictureFile;
};

// ---- questions answered at once

struct TPvLkMicroBlogGetUserHomepageRec {
    std::int32_t ServiceCode = 0;
    TPvJMicroblogUserNameInfoRec User;
};

struct TPvLkMicroBlogGetStatusPermalinkRec {
    std::int32_t ServiceCode = 0;
    QString StatusId;
    QString RetweetedStatusId;
    TPvJMicroblogUserNameInfoRec User;
    TPvJMicroblogUserNameInfoRec RetweetedUser;
};

// ---- handlers

template <class Rec>
using TPvLkMicroBlogEvent = std::function<void(Rec&)>;
using TPvLkMicroBlogErrorEvent = std::function<void(const QString& errorClass, const QString& message)>;
using TPvLkMicroBlogQueryFriendEvent = std::function<void(std::int32_t serviceCode, TPvLkMicroBlogUserRec& user)>;
// Kept for the program; the library never calls it.
using TPvLkMicroBlogQueryAccountEvent = std::function<void(std::int32_t accountId, TPvJMicroblogAccountInfoRec& account)>;

// Reply and retweet rules of a service; templates use "[username]", "[displayname]", "[comment]"
// and "[message]".
struct TPvJMicroblogReplyRuleRec {
    std::uint8_t Flags = 0;     // 1 reply to a user, 2 reply to a status
    std::uint8_t ParamBits = 0; // 1 user name, 2 display name, 4 message, 8 comment
    QString Template;
};

struct TPvJMicroblogRetweetRuleRec {
    std::uint8_t Flags = 0;
    std::uint8_t ParamBits = 0;
    QString Template;
};

struct TPvLkMicroBlogServerAdditionalInfoRec {
    std::uint8_t ReplyNameType = 0; // 0 the user name, 1 the display name
    std::uint8_t AuthenticationType = 0;
    TPvJMicroblogReplyRuleRec ReplyRule;
    TPvJMicroblogRetweetRuleRec RetweetRule;
    std::uint8_t PrivateMessageRecipient = 0;
    std::int32_t ContentLimit = 0; // 0: none
    std::uint8_t LengthCountType = 0; // 0 bytes of the ANSI code page, 1 UTF-16 units
    std::uint8_t PictureSupported = 0;
};

// Kind: 0 to 2 user-group modes 1 to 3; 3 to 6 status groups 1 to 4; 8 status group 6.
struct TPvLkMicroBlogAutoUpdateTaskRec {
    std::uint8_t Kind = 0;
    std::int32_t Interval = 1; // in ticks
};
using TPvLkMicroBlogAutoUpdateTaskArray = QList<TPvLkMicroBlogAutoUpdateTaskRec>;

struct TPvLkMicroBlogAutoUpdateInfoRec {
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    TPvLkMicroBlogAutoUpdateTaskArray Tasks;
};

// The program fills in the newest status it holds for the group.
struct TPvLkMicroBlogAutoUpdateNeedInfoRec {
    std::int32_t HostID = 0;
    TPvJMicroblogAccountInfoRec Account;
    std::uint8_t Group = 0;
    QString NewestId;
    std::int64_t NewestIdValue = 0;
};

// One supported service: its code, name, three description texts, its icon (PNG bytes) and its
// reply and retweet rules.
struct TPvLkMicroBlogServerInfoRec {
    std::int32_t ServiceCode = 0;
    QString Name;
    QString Text1;
    QString Text2;
    QString Text3;
    std::int32_t Reserved = 0;
    std::shared_ptr<QByteArray> Icon; // empty: none
    TPvLkMicroBlogServerAdditionalInfoRec AdditionalInfo;
};
using TPvLkMicroBlogServerInfoArray = QList<TPvLkMicroBlogServerInfoRec>;
