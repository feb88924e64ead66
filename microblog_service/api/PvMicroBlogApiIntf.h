/*
 * Sets the common contract of the service clients. One macro lists the operations, and each place
 * that expands it turns a row into a declaration, so an operation is added or changed in a single
 * row. A caller first chooses the service and hands over account, tokens and application pair,
 * then calls operations that take a request record and fill a result record. Success or failure is
 * read separately, through the execution status of the base interface. Signing in is a pair of
 * calls, PrepareLogin and then Login.
 */
#pragma once
// The interface of the microblog service clients (the OAuth client and the client without OAuth).
#include "microblog_service/api/PvMicroBlogApiTypes.h"
#include "web_service_base/PvLkGeneral.h"

// The thirty API operations in slot order: X(operation code, name, request record, result record).
#define PV_MICROBLOG_API_OPERATIONS(X)                                                                       \
    X(3, GetPublicStatus, TPvMBMicroBlogGetPublicStatusRec, TPvMBMicroBlogGetPublicStatusResultRec)           \
    X(4, GetUserStatus, TPvMBMicroBlogGetUserStatusRec, TPvMBMicroBlogGetUserStatusResultRec)                 \
    X(5, UpdateStatus, TPvMBMicroBlogUpdateStatusRec, TPvMBMicroBlogUpdateStatusResultRec)                    \
    X(6, VerifyCredentials, TPvMBMicroBlogVerifyCredentialsRec, TPvMBMicroBlogVerifyCredentialsResultRec)     \
    X(7, GetFriendsStatus, TPvMBMicroBlogGetFriendsStatusRec, TPvMBMicroBlogGetFriendsStatusResultRec)        \
    X(8, ShowStatus, TPvMBMicroBlogShowStatusRec, TPvMBMicroBlogShowStatusResultRec)                          \
    X(9, DestroyStatus, TPvMBMicroBlogDestroyStatusRec, TPvMBMicroBlogDestroyStatusResultRec)                 \
    X(10, ShowUser, TPvMBMicroBlogShowUserRec, TPvMBMicroBlogShowUserResultRec)                               \
    X(11, GetFriends, TPvMBMicroBlogGetFriendsRec, TPvMBMicroBlogGetFriendsResultRec)                         \
    X(12, GetFollowers, TPvMBMicroBlogGetFollowersRec, TPvMBMicroBlogGetFollowersResultRec)                   \
    X(13, GetFavorites, TPvMBMicroBlogGetFavoritesRec, TPvMBMicroBlogGetFavoritesResultRec)                   \
    X(14, GetReplies, TPvMBMicroBlogGetRepliesRec, TPvMBMicroBlogGetRepliesResultRec)                         \
    X(15, SendDirectMessage, TPvMBMicroBlogDirectMessagessRec, TPvMBMicroBlogDirectMessagesResultRec)         \
    X(16, Search, TPvMBMicroBlogSearchRec, TPvMBMicroBlogSearchResultRec)                                     \
    X(17, GetSpecUserStatus, TPvMBMicroBlogGetSpecUserStatusRec, TPvMBMicroBlogGetSpecUserStatusResultRec)    \
    X(18, GetDirectMessages, TPvMBMicroBlogGetDirectMessagesRec, TPvMBMicroBlogGetDirectMessagesResultRec)    \
    X(19, DestroyDirectMessasge, TPvMBMicroBlogDestroyDirectMessasgeRec,                                      \
      TPvMBMicroBlogDestroyDirectMessasgeResultRec)                                                           \
    X(20, FriendShipCreate, TPvMBMicroBlogFriendShipCreateRec, TPvMBMicroBlogFriendShipCreateResultRec)       \
    X(21, FriendShipDestroy, TPvMBMicroBlogFriendShipDestroyRec, TPvMBMicroBlogFriendShipDestroyResultRec)    \
    X(22, FriendShipExists, TPvMBMicroBlogFriendShipExistsRec, TPvMBMicroBlogFriendShipExistsResultRec)       \
    X(23, FavoritesCreate, TPvMBMicroBlogFavoritesCreateRec, TPvMBMicroBlogFavoritesCreateResultRec)          \
    X(24, FavoritesDestroy, TPvMBMicroBlogFavoritesDestroyRec, TPvMBMicroBlogFavoritesDestroyResultRec)       \
    X(25, BlocksCreate, TPvMBMicroBlogBlocksCreateRec, TPvMBMicroBlogBlocksCreateResultRec)                   \
    X(26, BlocksDestroy, TPvMBMicroBlogBlocksDestroyRec, TPvMBMicroBlogBlocksDestroyResultRec)                \
    X(27, GetComments, TPvMBMicroBlogGetCommentsRec, TPvMBMicroBlogGetCommentsResultRec)                      \
    X(28, ReplyComment, TPvMBMicroBlogReplyCommentRec, TPvMBMicroBlogReplyCommentResultRec)                   \
    X(29, DeleteComment, TPvMBMicroBlogDeleteCommentRec, TPvMBMicroBlogDeleteCommentResultRec)                \
    X(30, GetRetweetedStatus, TPvMBMicroBlogGetRetweetedStatusRec, TPvMBMicroBlogGetRetweetedStatusResultRec) \
    X(31, GetSpecUserRetweetedStatus, TPvMBMicroBlogGetSpecUserRetweetedStatusRec,                            \
      TPvMBMicroBlogGetSpecUserRetweetedStatusResultRec)                                                      \
    X(32, UpdateStatusWithPic, TPvMBMicroBlogUpdateStatusWithPicRec, TPvMBMicroBlogUpdateStatusWithPicResultRec)

// Every method returns void, so a caller that ignores the execution status cannot tell an empty
// answer from a failed call. The methods resemble those of IPvMicroBlogApi, but neither interface
// derives from the other.
struct IPvJMicroBlogCommonApi : IPvLkGeneral {
    // The identifier differs from the facade's, so a query for one interface does not stand for
    // the other.
    PV_INTERFACE(IPvJMicroBlogCommonApi, IPvLkGeneral, "{80A420D3-7F77-4DB7-9572-BB3D6A4627BA}")
    virtual void SetUseProxy(const TPvLkUseProxyRec& proxy) = 0;
    // The code is a plain number; the converter's branches use for instance 1 for Twitter, 2 for
    // Jiwai, 10 for Tencent Weibo, 12 for Sohu Weibo and 15 for Renren.
    virtual void SetMicroBlogType(std::int32_t code) = 0;
    virtual void SetExtraText(const QString& text) = 0;
    virtual void SetUserInfo(const TPvJMicroBlogUserInfoRec& info) = 0;
    // Takes the token and its secret as one record, so the two are replaced together.
    virtual void SetOAuthInfo(const TPvJMicroBlogOAuthInfoRec& info) = 0;
    virtual void SetCustomUserInfo(const TPvJMicroBlogCustomUserInfoRec& info) = 0;
    // First half of the sign-in: yields the request token pair and the address to authorize at.
    // The pair has to be kept for Login.
    virtual void PrepareLogin(TPvJMicroBlogPrepareLoginResultRec& result) = 0;
    // Second half of the sign-in: takes the request token pair from PrepareLogin with the verifier
    // and yields the access token pair.
    virtual void Login(TPvJMicroBlogLoginInfoRec info, TPvJMicroBlogLoginResultRec& result) = 0;
// Row 5, for example, becomes UpdateStatus(TPvMBMicroBlogUpdateStatusRec request,
// TPvMBMicroBlogUpdateStatusResultRec& result). The operation code is not used in this expansion.
#define PV_MB_DECLARE_PURE(code, name, Req, Res) virtual void name(Req request, Res& result) = 0;
    // The row order fixes the order of the virtual methods. A row put in the middle moves every
    // later slot, so all code built against the interface has to be rebuilt together.
    PV_MICROBLOG_API_OPERATIONS(PV_MB_DECLARE_PURE)
#undef PV_MB_DECLARE_PURE
    // The sign-in's answer comes to a listener on 127.0.0.1 (oauth_callback) instead of a code.
    virtual void SetLoopbackSignIn(bool on) = 0;
};
