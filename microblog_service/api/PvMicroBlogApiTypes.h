/*
 * Carries the data between the callers and the API clients, without behaviour of its own. Request
 * records hold a ready address plus the fields the client sends, and result records pair the raw
 * reply with what was read from it. Operations with equal fields share a base record but keep a
 * type each, and templates pick the fields to fill by asking at compile time whether a member
 * exists. Renaming a member can therefore drop a value without a compiler error.
 */
#pragma once
// The records of the microblog API clients: the account records, the records replies are read
// into, and one request and one result record per operation. Ids stay the texts the service sent.
#include "platform/DateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

// The account: user id, user name (login handle) and screen name.
struct TPvJMicroBlogUserInfoRec {
    QString UserId;
    QString UserName;
    QString ScreenName;
};

// Filled by position in Connect, token first. Both members are texts, so swapping them here would
// compile and send them the wrong way round.
struct TPvJMicroBlogOAuthInfoRec {
    QString Token;
    QString TokenSecret;
};

// The account's own application pair; an empty member means the configured one.
struct TPvJMicroBlogCustomUserInfoRec {
    QString ConsumerKey;
    QString ConsumerSecret;
};

// The token pair has to reach Login unchanged, as the facade that made it is not kept for that
// step.
struct TPvJMicroBlogPrepareLoginResultRec {
    QString RequestToken;
    QString RequestTokenSecret;
    QString AuthorizeUrl;
};

// Login fills this by position with an empty Extra as third member, so a new member belongs at the
// end.
struct TPvJMicroBlogLoginInfoRec {
    QString RequestToken;
    QString RequestTokenSecret;
    QString Extra;
    QString Verifier;
};

// The lasting pair of the account; later calls get it through TPvJMicroBlogOAuthInfoRec.
struct TPvJMicroBlogLoginResultRec {
    QString AccessToken;
    QString AccessTokenSecret;
};

// ---- Reply records ----

struct TPvMBMicroBlogUserRec {
    QString Id;
    // The login handle, which goes into status links; NickName is the display name.
    QString UserName;
    QString NickName;
    QString Location;
    QString Description;
    QString ProfileImageUrl;
    QString Url;
    std::uint8_t Protected = 0;
    // The counts start at 0, so a count the reply lacked looks the same as a real zero.
    std::int32_t FollowersCount = 0;
    std::int32_t FriendsCount = 0;
    std::int32_t StatusesCount = 0;
};

// Holds what a status and the status it repeats have in common. A record cannot contain itself, so
// this base is split off and the nesting ends after one level.
struct TPvMBMicroBlogRetweetStatusRec {
    // 0 stands for no date and loses every comparison when the newest item is sought.
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString HtmlText;
    // May be plain text or an HTML link; the converter takes the name and the address out of it.
    QString Source;
    QString ThumbnailPic;
    QString MiddlePic;
    QString OriginalPic;
    std::uint8_t Truncated = 0;
    // A link to the replied status needs both this id and InReplyToUserName; either alone is not
    // enough.
    QString InReplyToStatusId;
    QString InReplyToUserId;
    std::uint8_t Favorited = 0;
    QString InReplyToUserName;
    QString InReplyToNickName;
    TPvMBMicroBlogUserRec User;
};

struct TPvMBMicroBlogStatusRec : TPvMBMicroBlogRetweetStatusRec {
    // Present in every status. When nothing was repeated its Id stays empty, and so no link is
    // made for it.
    TPvMBMicroBlogRetweetStatusRec RetweetedStatus;
};

// A status without its poster or pictures, for use inside a user profile where the user is already
// known.
struct TPvMBMicroBlogStatusInfoRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString Source;
    std::uint8_t Truncated = 0;
    QString InReplyToStatusId;
    QString InReplyToUserId;
    std::uint8_t Favorited = 0;
    QString InReplyToUserName;
    QString InReplyToNickName;
};

struct TPvMBMicroBlogBasicUserProfileRec {
    TPvMBMicroBlogUserRec User;
    TPvMBMicroBlogStatusInfoRec Status;
};

// ConvertProfile passes on User, CreatedAt, FavouritesCount, UtcOffset, TimeZone and Status. The
// colours, the background and the two Profile counts end here.
struct TPvMBMicroBlogExtendedUserProfileRec {
    TPvMBMicroBlogUserRec User;
    QString ProfileBackgroundColor;
    QString ProfileTextColor;
    QString ProfileLinkColor;
    QString ProfileSidebarFillColor;
    QString ProfileSidebarBorderColor;
    std::int32_t ProfileFriendsCount = 0;
    pv::TDateTime CreatedAt = 0;
    std::int32_t FavouritesCount = 0;
    QString UtcOffset;
    QString TimeZone;
    QString ProfileBackgroundImageUrl;
    std::uint8_t ProfileBackgroundTile = 0;
    std::int32_t ProfileStatusesCount = 0;
    TPvMBMicroBlogStatusInfoRec Status;
};

// Names each party twice: as single id and name fields and as a full user record. Both forms are
// converted.
struct TPvMBMicroBlogDirectMessageInfoRec {
    QString Id;
    QString SenderId;
    QString Text;
    QString RecipientId;
    pv::TDateTime CreatedAt = 0;
    QString SenderUserName;
    QString SenderNickName;
    QString RecipientUserName;
    QString RecipientNickName;
    TPvMBMicroBlogUserRec Sender;
    TPvMBMicroBlogUserRec Recipient;
};

struct TPvMBMicroBlogBasicCommentRec {
    pv::TDateTime CreatedAt = 0;
    QString Id;
    QString Text;
    QString Source;
    std::uint8_t Favorited = 0;
    std::uint8_t Truncated = 0;
    TPvMBMicroBlogUserRec User;
};

// Comment is the item itself, and its id and date mark the newest of a list. Status and
// ReplyComment give its surroundings.
struct TPvMBMicroBlogCommentInfoRec {
    TPvMBMicroBlogStatusRec Status;
    TPvMBMicroBlogBasicCommentRec ReplyComment;
    TPvMBMicroBlogBasicCommentRec Comment;
};

using TPvMBMicroBlogStatusArray = QList<TPvMBMicroBlogStatusRec>;
using TPvMBMicroBlogBasicUserProfileArray = QList<TPvMBMicroBlogBasicUserProfileRec>;
using TPvMBMicroBlogDirectMessageInfoArray = QList<TPvMBMicroBlogDirectMessageInfoRec>;
using TPvMBMicroBlogCommentInfoArray = QList<TPvMBMicroBlogCommentInfoRec>;

// ---- Request records ----

struct TPvMBMicroBlogGetPublicStatusRec {
    // This record has no Count and no login fields, so the code that fills it skips both at
    // compile time.
    QString SinceId;
    pv::TDateTime SinceDate = 0;
    QString Url;
};

// The account's list requests; Count 0 or less means no limit.
struct TPvMBMicroBlogListRequestRec {
    // The presence of LoginName makes Send fill in name and password from the account; callers
    // leave both empty.
    QString LoginName;
    QString Password;
    // Copied from the caller's request only if the address rule asks for it; otherwise it stays
    // empty.
    QString SinceId;
    pv::TDateTime SinceDate = 0;
    std::int32_t Count = 0;
    // The complete address. An empty one means that the service lacks the operation, and nothing
    // is sent.
    QString Url;
};
// The derived records add nothing, but distinct types let the helper templates deduce the request
// record from the operation passed to them.
struct TPvMBMicroBlogGetUserStatusRec : TPvMBMicroBlogListRequestRec {};
struct TPvMBMicroBlogGetFriendsStatusRec : TPvMBMicroBlogListRequestRec {};
struct TPvMBMicroBlogGetFavoritesRec : TPvMBMicroBlogListRequestRec {};
struct TPvMBMicroBlogGetRepliesRec : TPvMBMicroBlogListRequestRec {};
struct TPvMBMicroBlogGetDirectMessagesRec : TPvMBMicroBlogListRequestRec {};
struct TPvMBMicroBlogGetCommentsRec : TPvMBMicroBlogListRequestRec {};
struct TPvMBMicroBlogGetRetweetedStatusRec : TPvMBMicroBlogListRequestRec {};

struct TPvMBMicroBlogGetSpecUserStatusRec {
    QString SinceId;
    pv::TDateTime SinceDate = 0;
    std::int32_t Count = 0;
    QString Url;
    // Filled for service 15 only; for the other services the address names the user.
    QString UserId;
};

// Has neither login fields nor a user id, so the address alone says whose retweets are meant.
struct TPvMBMicroBlogGetSpecUserRetweetedStatusRec {
    QString SinceId;
    pv::TDateTime SinceDate = 0;
    std::int32_t Count = 0;
    QString Url;
};

// Serves three writes: a plain status sets only the text, a reply adds InReplyToStatusId and
// CommentId, and a retweet sets RetweetedStatusId.
struct TPvMBMicroBlogUpdateStatusRec {
    QString LoginName;
    QString Password;
    QString Url;
    QString InReplyToStatusId;
    QString Reserved1;
    QString RetweetedStatusId;
    QString Reserved2;
    QString CommentId;
    // The form prefix computed from service, source and the account's own consumer key.
    QString SourcePart;
    QString Text;
};

struct TPvMBMicroBlogUpdateStatusWithPicRec {
    QString LoginName;
    QString Password;
    QString Url;
    QString SourcePart;
    QString Text;
    QString InReplyToStatusId;
    QString PicturePath;
    QString PictureFileName;
    QString ContentType;
};

struct TPvMBMicroBlogVerifyCredentialsRec {
    QString LoginName;
    QString Password;
    QString Url;
};

// Without a LoginName member, this request carries no name or password.
struct TPvMBMicroBlogShowStatusRec {
    QString Url;
    QString StatusId;
};

struct TPvMBMicroBlogDestroyStatusRec {
    QString LoginName;
    QString Password;
    QString Url;
    QString StatusId;
};

struct TPvMBMicroBlogShowUserRec {
    QString LoginName;
    QString Password;
    QString Url;
    QString UserId;
};

struct TPvMBMicroBlogUserListRequestRec {
    QString LoginName;
    QString Password;
    QString Url;
    std::int32_t Count = 0;
};
struct TPvMBMicroBlogGetFriendsRec : TPvMBMicroBlogUserListRequestRec {};
struct TPvMBMicroBlogGetFollowersRec : TPvMBMicroBlogUserListRequestRec {};

// Recipient holds the value after the service's rule was applied, and a blank one stops the
// message before it is sent.
struct TPvMBMicroBlogDirectMessagessRec {
    QString LoginName;
    QString Password;
    QString Url;
    QString Recipient;
    QString InReplyToId;
    QString Text;
    QString SourcePart;
};

struct TPvMBMicroBlogSearchRec {
    QString Text1;
    QString Text2;
    QString Url;
};

struct TPvMBMicroBlogDestroyDirectMessasgeRec {
    QString LoginName;
    QString Password;
    QString Url;
    QString MessageId;
};

// Target and Url change with each kind of identifier tried, while UserId and ScreenName are the
// same in every try.
struct TPvMBMicroBlogFriendShipCreateRec {
    QString LoginName;
    QString Password;
    QString Target;
    QString Url;
    QString UserId;
    QString ScreenName;
};

struct TPvMBMicroBlogFriendShipDestroyRec {
    QString LoginName;
    QString Password;
    QString Target;
    QString Url;
};

struct TPvMBMicroBlogFriendShipExistsRec {
    QString LoginName;
    QString Password;
    QString Url;
    QString UserIdA;
    QString UserIdB;
};

// ItemRequest finds the id field by the name StatusId, so the name is part of the contract.
struct TPvMBMicroBlogStatusIdRequestRec {
    QString LoginName;
    QString Password;
    QString Url;
    QString StatusId;
};
struct TPvMBMicroBlogFavoritesCreateRec : TPvMBMicroBlogStatusIdRequestRec {};
struct TPvMBMicroBlogFavoritesDestroyRec : TPvMBMicroBlogStatusIdRequestRec {};

// As with StatusId above, ItemRequest looks for the name UserId.
struct TPvMBMicroBlogUserIdRequestRec {
    QString LoginName;
    QString Password;
    QString Url;
    QString UserId;
};
struct TPvMBMicroBlogBlocksCreateRec : TPvMBMicroBlogUserIdRequestRec {};
struct TPvMBMicroBlogBlocksDestroyRec : TPvMBMicroBlogUserIdRequestRec {};

struct TPvMBMicroBlogReplyCommentRec {
    QString LoginName;
    QString Password;
    QString Reserved;
    QString StatusId;
    QString CommentId;
    QString Text;
    QString Url;
    QString SourcePart;
};

// Has no id field, so the comment to delete can be named only by Url.
struct TPvMBMicroBlogDeleteCommentRec {
    QString LoginName;
    QString Password;
    QString Url;
};

// ---- Result records: Response holds the reply bytes as received ----

struct TPvMBMicroBlogStatusResultRec {
    QByteArray Response;
    TPvMBMicroBlogStatusRec Status;
};
struct TPvMBMicroBlogUpdateStatusResultRec : TPvMBMicroBlogStatusResultRec {};
struct TPvMBMicroBlogUpdateStatusWithPicResultRec : TPvMBMicroBlogStatusResultRec {};
struct TPvMBMicroBlogShowStatusResultRec : TPvMBMicroBlogStatusResultRec {};
struct TPvMBMicroBlogFavoritesCreateResultRec : TPvMBMicroBlogStatusResultRec {};
struct TPvMBMicroBlogFavoritesDestroyResultRec : TPvMBMicroBlogStatusResultRec {};

struct TPvMBMicroBlogDestroyStatusResultRec {
    QByteArray Response;
    TPvMBMicroBlogStatusRec Status;
    // Kept apart from the execution status, and handed on even if the call failed.
    std::uint8_t Deleted = 0;
};

struct TPvMBMicroBlogStatusListResultRec {
    QByteArray Response;
    TPvMBMicroBlogStatusArray Statuses;
};
struct TPvMBMicroBlogGetPublicStatusResultRec : TPvMBMicroBlogStatusListResultRec {};
struct TPvMBMicroBlogGetUserStatusResultRec : TPvMBMicroBlogStatusListResultRec {};
struct TPvMBMicroBlogGetFriendsStatusResultRec : TPvMBMicroBlogStatusListResultRec {};
struct TPvMBMicroBlogGetFavoritesResultRec : TPvMBMicroBlogStatusListResultRec {};
struct TPvMBMicroBlogGetRepliesResultRec : TPvMBMicroBlogStatusListResultRec {};
struct TPvMBMicroBlogGetSpecUserStatusResultRec : TPvMBMicroBlogStatusListResultRec {};
struct TPvMBMicroBlogGetRetweetedStatusResultRec : TPvMBMicroBlogStatusListResultRec {};
struct TPvMBMicroBlogGetSpecUserRetweetedStatusResultRec : TPvMBMicroBlogStatusListResultRec {};

// A call may succeed and still refuse the account, so Verified counts only together with the
// execution status.
struct TPvMBMicroBlogVerifyCredentialsResultRec {
    QByteArray Response;
    TPvMBMicroBlogExtendedUserProfileRec User;
    std::uint8_t Verified = 0;
};

struct TPvMBMicroBlogBlocksResultRec {
    QByteArray Response;
    TPvMBMicroBlogExtendedUserProfileRec User;
};
struct TPvMBMicroBlogBlocksCreateResultRec : TPvMBMicroBlogBlocksResultRec {};
struct TPvMBMicroBlogBlocksDestroyResultRec : TPvMBMicroBlogBlocksResultRec {};

struct TPvMBMicroBlogShowUserResultRec {
    // A profile is taken over only if this is non-zero and the call succeeded.
    std::int32_t UserFound = 0;
    QByteArray Response;
    TPvMBMicroBlogExtendedUserProfileRec User;
};

struct TPvMBMicroBlogFriendShipResultRec {
    QByteArray Response;
    // FriendShipCreate reads 4 as now followed and 5 as followed already; 0 means nothing was
    // learnt.
    std::uint8_t Relation = 0;
    TPvMBMicroBlogBasicUserProfileRec User;
};
struct TPvMBMicroBlogFriendShipCreateResultRec : TPvMBMicroBlogFriendShipResultRec {};
struct TPvMBMicroBlogFriendShipDestroyResultRec : TPvMBMicroBlogFriendShipResultRec {};

struct TPvMBMicroBlogUserListResultRec {
    QByteArray Response;
    TPvMBMicroBlogBasicUserProfileArray Users;
};
struct TPvMBMicroBlogGetFriendsResultRec : TPvMBMicroBlogUserListResultRec {};
struct TPvMBMicroBlogGetFollowersResultRec : TPvMBMicroBlogUserListResultRec {};

struct TPvMBMicroBlogDirectMessagesResultRec {
    QByteArray Response;
    TPvMBMicroBlogDirectMessageInfoRec Message;
};

struct TPvMBMicroBlogDestroyDirectMessasgeResultRec {
    QByteArray Response;
    std::uint8_t Deleted = 0;
    TPvMBMicroBlogDirectMessageInfoRec Message;
};

struct TPvMBMicroBlogGetDirectMessagesResultRec {
    QByteArray Response;
    TPvMBMicroBlogDirectMessageInfoArray Messages;
};

struct TPvMBMicroBlogReplyCommentResultRec {
    QByteArray Response;
    TPvMBMicroBlogCommentInfoRec Comment;
};

struct TPvMBMicroBlogDeleteCommentResultRec {
    QByteArray Response;
    std::uint8_t Deleted = 0;
    TPvMBMicroBlogCommentInfoRec Comment;
};

struct TPvMBMicroBlogGetCommentsResultRec {
    QByteArray Response;
    TPvMBMicroBlogCommentInfoArray Comments;
};

struct TPvMBMicroBlogFriendShipExistsResultRec {
    QByteArray Response;
    std::uint8_t Exists = 0;
};

// Nothing is read out of a search reply here: the caller gets the bytes alone.
struct TPvMBMicroBlogSearchResultRec {
    QByteArray Response;
};
