#pragma once
// The task thread's one door to the microblog services: it answers an operation the account's
// service lacks with code 128 and sends nothing, and hands every other one to its converter.
#include "microblog_service/runtime/PvLkMicroBlogMapperTypes.h"
#include "web_service_base/PvLkGeneral.h"

struct IPvLkMicroBlogMapper : IInterface {
    PV_INTERFACE(IPvLkMicroBlogMapper, IInterface, "{2EC5CD00-1E2C-4E17-9D9C-519CD2E9D715}")
    virtual bool HasFailed() = 0;
    virtual void GetExecutionStatus(TPvLkExecutionStatusRec& status) = 0;
    virtual TPvLkProgressEvent GetOnProgress() = 0;
    virtual void SetMicroBlogInfo(const TPvLkMBMMicroBlogInfoRec& info) = 0;
    virtual void SetOnProgress(const TPvLkProgressEvent& handler) = 0;
    virtual bool IsActive() = 0;
    virtual void Cancel() = 0;
    virtual void DownloadFile(const QString& url, const QString& fileName, TPvLkExecutionStatusRec& status) = 0;
    virtual bool IsPictureUploadSupported() = 0;
    virtual void UpdateStatus(const TPvLkMBMUpdateStatusRec& request, TPvLkMBMUpdateStatusResultRec& result) = 0;
    virtual void VerifyCredentials(const TPvLkMBMVerifyCredentialsRec& request,
                                   TPvLkMBMVerifyCredentialsResultRec& result) = 0;
    virtual void DestroyStatus(const TPvLkMBMDestroyStatusRec& request, TPvLkMBMDestroyStatusResultRec& result) = 0;
    virtual void ShowStatus(const TPvLkMBMShowStatusRec& request, TPvLkMBMShowStatusResultRec& result) = 0;
    virtual void ShowUser(const TPvLkMBMShowUserRec& request, TPvLkMBMShowUserResultRec& result) = 0;
    // Timelines and status reads.
    virtual void GetPublicStatus(const TPvLkMBMGetPublicStatusRec& request,
                                 TPvLkMBMGetPublicStatusResultRec& result) = 0;
    virtual void GetUserStatus(const TPvLkMBMGetUserStatusRec& request, TPvLkMBMGetUserStatusResultRec& result) = 0;
    virtual void GetFriendsStatus(const TPvLkMBMGetFriendsStatusRec& request,
                                  TPvLkMBMGetFriendsStatusResultRec& result) = 0;
    virtual void GetFavoritesStatus(const TPvLkMBMGetFavoritesStatusRec& request,
                                    TPvLkMBMGetFavoritesStatusResultRec& result) = 0;
    virtual void GetRepliesStatus(const TPvLkMBMGetRepliesStatusRec& request,
                                  TPvLkMBMGetRepliesStatusResultRec& result) = 0;
    virtual void GetSpecUserStatus(const TPvLkMBMGetSpecUserStatusRec& request,
                                   TPvLkMBMGetSpecUserStatusResultRec& result) = 0;
    virtual void GetRetweetedStatus(const TPvLkMBMGetRetweetedStatusRec& request,
                                    TPvLkMBMGetRetweetedStatusResultRec& result) = 0;
    virtual void GetSpecUserRetweetedStatus(const TPvLkMBMGetSpecUserRetweetedStatusRec& request,
                                            TPvLkMBMGetSpecUserRetweetedStatusResultRec& result) = 0;
    // Users and friendships.
    virtual void GetFriends(const TPvLkMBMGetFriendsRec& request, TPvLkMBMGetFriendsResultRec& result) = 0;
    virtual void GetFollowers(const TPvLkMBMGetFollowersRec& request, TPvLkMBMGetFollowersResultRec& result) = 0;
    virtual void FriendShipCreate(const TPvLkMBMFriendShipCreateRec& request,
                                  TPvLkMBMFriendShipCreateResultRec& result) = 0;
    virtual void FriendShipDestroy(const TPvLkMBMFriendShipDestroyRec& request,
                                   TPvLkMBMFriendShipDestroyResultRec& result) = 0;
    virtual void FriendShipExists(const TPvLkMBMFriendShipExistsRec& request,
                                  TPvLkMBMFriendShipExistsResultRec& result) = 0;
    // Favourites and blocks.
    virtual void FavoritesCreate(const TPvLkMBMFavoritesCreateRec& request,
                                 TPvLkMBMFavoritesCreateResultRec& result) = 0;
    virtual void FavoritesDestroy(const TPvLkMBMFavoritesDestroyRec& request,
                                  TPvLkMBMFavoritesDestroyResultRec& result) = 0;
    virtual void BlocksCreate(const TPvLkMBMBlocksCreateRec& request, TPvLkMBMBlocksCreateResultRec& result) = 0;
    virtual void BlocksDestroy(const TPvLkMBMBlocksDestroyRec& request, TPvLkMBMBlocksDestroyResultRec& result) = 0;
    // Direct messages and comments.
    virtual void SendDirectMessage(const TPvLkMBMSendDirectMessageRec& request,
                                   TPvLkMBMSendDirectMessageResultRec& result) = 0;
    virtual void GetDirectMessages(const TPvLkMBMGetDirectMessagesRec& request,
                                   TPvLkMBMGetDirectMessagesResultRec& result) = 0;
    virtual void DestroyDirectMessasge(const TPvLkMBMDestroyDirectMessasgeRec& request,
                                       TPvLkMBMDestroyDirectMessasgeResultRec& result) = 0;
    virtual void GetComments(const TPvLkMBMGetCommentsRec& request, TPvLkMBMGetCommentsResultRec& result) = 0;
    virtual void ReplyComment(const TPvLkMBMReplyCommentRec& request, TPvLkMBMReplyCommentResultRec& result) = 0;
    virtual void DeleteComment(const TPvLkMBMDeleteCommentRec& request, TPvLkMBMDeleteCommentResultRec& result) = 0;
    // The other writes and the sign-in (no capability test for the sign-in).
    virtual void UpdateReplierStatus(const TPvLkMBMUpdateReplierStatusRec& request,
                                     TPvLkMBMUpdateReplierStatusResultRec& result) = 0;
    virtual void UpdateRetweetStatus(const TPvLkMBMUpdateRetweetStatusRec& request,
                                     TPvLkMBMUpdateRetweetStatusResultRec& result) = 0;
    virtual void UpdateStatusWithPic(const TPvLkMBMUpdateStatusWithPicRec& request,
                                     TPvLkMBMUpdateStatusWithPicResultRec& result) = 0;
    virtual void PrepareLogin(TPvLkMBMPrepareLoginResultRec& result) = 0;
    virtual void Login(const TPvLkMBMLoginRec& request, TPvLkMBMLoginResultRec& result) = 0;
};

pv::IntfPtr<IPvLkMicroBlogMapper> NewMicroBlogMapper();
