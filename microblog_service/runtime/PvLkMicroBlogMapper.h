/*
 * Defines the operations once, as a macro table, and declares the interface through which a job
 * reaches them. The table expands into pure virtual methods here and into the overrides of the
 * implementation, so a new row needs its two records and a converter method of the same name as
 * well. Operations return nothing: a caller sets the account, makes one call, and then asks for
 * the status before the next call replaces it. Progress and cancelling run beside this sequence,
 * through a handler and a call from another thread.
 */
#pragma once
// The task thread's one door to the microblog services: it answers an operation the account's
// service lacks with code 128 and sends nothing, and hands every other one to its converter.
#include "microblog_service/runtime/PvLkMicroBlogMapperTypes.h"
#include "web_service_base/PvLkGeneral.h"

// The operations with a capability test, in slot order: X(name, request record, result record,
// endpoint columns); the operation runs when the service has any of the columns.
#define PV_MICROBLOG_MAPPER_OPERATIONS(X)                                                                              \
    X(UpdateStatus, TPvLkMBMUpdateStatusRec, TPvLkMBMUpdateStatusResultRec, UpdateStatus)                              \
    X(VerifyCredentials, TPvLkMBMVerifyCredentialsRec, TPvLkMBMVerifyCredentialsResultRec, VerifyCredentials)          \
    X(DestroyStatus, TPvLkMBMDestroyStatusRec, TPvLkMBMDestroyStatusResultRec, DestroyStatus)                          \
    X(ShowStatus, TPvLkMBMShowStatusRec, TPvLkMBMShowStatusResultRec, ShowStatus)                                      \
    X(ShowUser, TPvLkMBMShowUserRec, TPvLkMBMShowUserResultRec, ShowUser)                                              \
    X(GetPublicStatus, TPvLkMBMGetPublicStatusRec, TPvLkMBMGetPublicStatusResultRec, PublicTimeline)                   \
    X(GetUserStatus, TPvLkMBMGetUserStatusRec, TPvLkMBMGetUserStatusResultRec, UserTimeline)                           \
    X(GetFriendsStatus, TPvLkMBMGetFriendsStatusRec, TPvLkMBMGetFriendsStatusResultRec, FriendsTimeline)               \
    X(GetFavoritesStatus, TPvLkMBMGetFavoritesStatusRec, TPvLkMBMGetFavoritesStatusResultRec, Favorites)               \
    X(GetRepliesStatus, TPvLkMBMGetRepliesStatusRec, TPvLkMBMGetRepliesStatusResultRec, Mentions)                      \
    X(GetSpecUserStatus, TPvLkMBMGetSpecUserStatusRec, TPvLkMBMGetSpecUserStatusResultRec, SpecUserTimeline)           \
    X(GetRetweetedStatus, TPvLkMBMGetRetweetedStatusRec, TPvLkMBMGetRetweetedStatusResultRec, RetweetsOfMe,            \
      RetweetedByMe, RetweetedToMe)                                                                                    \
    X(GetSpecUserRetweetedStatus, TPvLkMBMGetSpecUserRetweetedStatusRec,                                               \
      TPvLkMBMGetSpecUserRetweetedStatusResultRec, RetweetedByUser, RetweetedToUser)                                   \
    X(GetFriends, TPvLkMBMGetFriendsRec, TPvLkMBMGetFriendsResultRec, Friends)                                         \
    X(GetFollowers, TPvLkMBMGetFollowersRec, TPvLkMBMGetFollowersResultRec, Followers)                                 \
    X(FriendShipCreate, TPvLkMBMFriendShipCreateRec, TPvLkMBMFriendShipCreateResultRec, FriendshipCreate)              \
    X(FriendShipDestroy, TPvLkMBMFriendShipDestroyRec, TPvLkMBMFriendShipDestroyResultRec, FriendshipDestroy)          \
    X(FriendShipExists, TPvLkMBMFriendShipExistsRec, TPvLkMBMFriendShipExistsResultRec, FriendshipExists)              \
    X(FavoritesCreate, TPvLkMBMFavoritesCreateRec, TPvLkMBMFavoritesCreateResultRec, FavoritesCreate)                  \
    X(FavoritesDestroy, TPvLkMBMFavoritesDestroyRec, TPvLkMBMFavoritesDestroyResultRec, FavoritesDestroy)              \
    X(BlocksCreate, TPvLkMBMBlocksCreateRec, TPvLkMBMBlocksCreateResultRec, BlocksCreate)                              \
    X(BlocksDestroy, TPvLkMBMBlocksDestroyRec, TPvLkMBMBlocksDestroyResultRec, BlocksDestroy)                          \
    X(SendDirectMessage, TPvLkMBMSendDirectMessageRec, TPvLkMBMSendDirectMessageResultRec, NewDirectMessage)           \
    X(GetDirectMessages, TPvLkMBMGetDirectMessagesRec, TPvLkMBMGetDirectMessagesResultRec, DirectMessagesReceived)     \
    X(DestroyDirectMessasge, TPvLkMBMDestroyDirectMessasgeRec, TPvLkMBMDestroyDirectMessasgeResultRec,                 \
      DestroyDirectMessage)                                                                                            \
    X(GetComments, TPvLkMBMGetCommentsRec, TPvLkMBMGetCommentsResultRec, CommentsTimeline)                             \
    X(ReplyComment, TPvLkMBMReplyCommentRec, TPvLkMBMReplyCommentResultRec, ReplyComment)                              \
    X(DeleteComment, TPvLkMBMDeleteCommentRec, TPvLkMBMDeleteCommentResultRec, DestroyComment)                         \
    X(UpdateReplierStatus, TPvLkMBMUpdateReplierStatusRec, TPvLkMBMUpdateReplierStatusResultRec, ReplyStatus)          \
    X(UpdateRetweetStatus, TPvLkMBMUpdateRetweetStatusRec, TPvLkMBMUpdateRetweetStatusResultRec, RetweetStatus)        \
    X(UpdateStatusWithPic, TPvLkMBMUpdateStatusWithPicRec, TPvLkMBMUpdateStatusWithPicResultRec, UploadWithPicture)

// The virtual methods take their slots in the order of declaration. A row inserted in the middle
// of the table, or a method between two others, moves the slots of what follows, so everything
// that uses the interface must be rebuilt together.
struct IPvLkMicroBlogMapper : IInterface {
    PV_INTERFACE(IPvLkMicroBlogMapper, IInterface, "{2EC5CD00-1E2C-4E17-9D9C-519CD2E9D715}")
    virtual bool HasFailed() = 0;
    // Overwrites the given record with the outcome of the last operation. The record must be read
    // before another operation runs, because no history is kept.
    virtual void GetExecutionStatus(TPvLkExecutionStatusRec& status) = 0;
    virtual TPvLkProgressEvent GetOnProgress() = 0;
    // The account stays in effect for later calls until it is replaced. The service code in it
    // also decides which operations are supported.
    virtual void SetMicroBlogInfo(const TPvLkMBMMicroBlogInfoRec& info) = 0;
    // The handler takes its percentage by reference and may change it. Passing an empty handler
    // detaches the old one, which matters when the handler captures an object that may go away
    // before the mapper.
    virtual void SetOnProgress(const TPvLkProgressEvent& handler) = 0;
    virtual bool IsActive() = 0;
    // Meant for a thread other than the one inside an operation, since the operations themselves
    // do not return until they are done.
    virtual void Cancel() = 0;
    // Takes plain arguments and its own status record, so a failed download can be ignored without
    // disturbing how the job judges its other calls.
    virtual void DownloadFile(const QString& url, const QString& fileName, TPvLkExecutionStatusRec& status) = 0;
    // Answered from the service code alone, with no request sent, so it can be asked before a
    // picture is prepared.
    virtual bool IsPictureUploadSupported() = 0;
#define PV_MB_MAPPER_DECLARE_PURE(name, Req, Res, ...) virtual void name(const Req& request, Res& result) = 0;
    // The row ShowUser, for example, becomes a method ShowUser that takes a const
    // TPvLkMBMShowUserRec and fills a TPvLkMBMShowUserResultRec. This uniform shape lets the task
    // pass any of them as a member pointer to one helper.
    PV_MICROBLOG_MAPPER_OPERATIONS(PV_MB_MAPPER_DECLARE_PURE)
#undef PV_MB_MAPPER_DECLARE_PURE
    // The sign-in, without a capability test.
    virtual void PrepareLogin(const TPvLkMBMPrepareLoginRec& request, TPvLkMBMPrepareLoginResultRec& result) = 0;
    // The second step of the sign-in: its request carries the token pair that PrepareLogin
    // returned, together with the verifier. The pair travels through the caller, so the two steps
    // may use different mappers.
    virtual void Login(const TPvLkMBMLoginRec& request, TPvLkMBMLoginResultRec& result) = 0;
};

// Gives a new mapper on each call, with empty account data and no handler, so two tasks that each
// make their own share no status.
pv::IntfPtr<IPvLkMicroBlogMapper> NewMicroBlogMapper();
