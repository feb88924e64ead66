#pragma once
// Between the mapper and the API facade: builds each service's request from the endpoint table
// and the request rules, runs it on a fresh facade and converts the answer back.
#include "microblog_service/runtime/PvLkMicroBlogMapperTypes.h"
#include "microblog_service/api/PvMicroBlogApi.h"

#include <atomic>
#include <initializer_list>
#include <mutex>

class TPvLkCovertMicroBlogApi {
public:
    TPvLkCovertMicroBlogApi();
    ~TPvLkCovertMicroBlogApi();
    TPvLkCovertMicroBlogApi(const TPvLkCovertMicroBlogApi&) = delete;
    TPvLkCovertMicroBlogApi& operator=(const TPvLkCovertMicroBlogApi&) = delete;

    void SetOnProgress(const TPvLkProgressEvent& handler) { m_onProgress = handler; }
    bool IsActive();
    void Cancel();
    void GetExecutionStatus(TPvLkExecutionStatusRec& status) const { status = m_status; }
    bool HasError() const { return !m_status.Success; }
    void DownloadFile(const QString& url, const QString& fileName, TPvLkExecutionStatusRec& status);

    void UpdateStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMUpdateStatusRec& request,
                      TPvLkMBMUpdateStatusResultRec& result);
    void VerifyCredentials(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMVerifyCredentialsRec& request,
                           TPvLkMBMVerifyCredentialsResultRec& result);
    void DestroyStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMDestroyStatusRec& request,
                       TPvLkMBMDestroyStatusResultRec& result);
    void ShowStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMShowStatusRec& request,
                    TPvLkMBMShowStatusResultRec& result);
    void ShowUser(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMShowUserRec& request,
                  TPvLkMBMShowUserResultRec& result);

    // Timelines and status reads.
    void GetPublicStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetPublicStatusRec& request,
                         TPvLkMBMGetPublicStatusResultRec& result);
    void GetUserStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetUserStatusRec& request,
                       TPvLkMBMGetUserStatusResultRec& result);
    void GetFriendsStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetFriendsStatusRec& request,
                          TPvLkMBMGetFriendsStatusResultRec& result);
    void GetRepliesStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetRepliesStatusRec& request,
                          TPvLkMBMGetRepliesStatusResultRec& result);
    void GetSpecUserStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetSpecUserStatusRec& request,
                           TPvLkMBMGetSpecUserStatusResultRec& result);
    void GetFavoritesStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetFavoritesStatusRec& request,
                            TPvLkMBMGetFavoritesStatusResultRec& result);
    void GetRetweetedStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetRetweetedStatusRec& request,
                            TPvLkMBMGetRetweetedStatusResultRec& result);
    void GetSpecUserRetweetedStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                    const TPvLkMBMGetSpecUserRetweetedStatusRec& request,
                                    TPvLkMBMGetSpecUserRetweetedStatusResultRec& result);

    // Users and friendships.
    void GetFriends(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetFriendsRec& request,
                    TPvLkMBMGetFriendsResultRec& result);
    void GetFollowers(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetFollowersRec& request,
                      TPvLkMBMGetFollowersResultRec& result);
    void FriendShipCreate(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMFriendShipCreateRec& request,
                          TPvLkMBMFriendShipCreateResultRec& result);
    void FriendShipDestroy(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMFriendShipDestroyRec& request,
                           TPvLkMBMFriendShipDestroyResultRec& result);
    void FriendShipExists(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMFriendShipExistsRec& request,
                          TPvLkMBMFriendShipExistsResultRec& result);

    // Favourites and blocks.
    void FavoritesCreate(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMFavoritesCreateRec& request,
                         TPvLkMBMFavoritesCreateResultRec& result);
    void FavoritesDestroy(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMFavoritesDestroyRec& request,
                          TPvLkMBMFavoritesDestroyResultRec& result);
    void BlocksCreate(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMBlocksCreateRec& request,
                      TPvLkMBMBlocksCreateResultRec& result);
    void BlocksDestroy(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMBlocksDestroyRec& request,
                       TPvLkMBMBlocksDestroyResultRec& result);

    // Direct messages and comments.
    void SendDirectMessage(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMSendDirectMessageRec& request,
                           TPvLkMBMSendDirectMessageResultRec& result);
    void GetDirectMessages(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetDirectMessagesRec& request,
                           TPvLkMBMGetDirectMessagesResultRec& result);
    void DestroyDirectMessasge(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMDestroyDirectMessasgeRec& request,
                               TPvLkMBMDestroyDirectMessasgeResultRec& result);
    void GetComments(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetCommentsRec& request,
                     TPvLkMBMGetCommentsResultRec& result);
    void ReplyComment(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMReplyCommentRec& request,
                      TPvLkMBMReplyCommentResultRec& result);
    void DeleteComment(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMDeleteCommentRec& request,
                       TPvLkMBMDeleteCommentResultRec& result);

    // The other writes and the sign-in.
    void UpdateReplierStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMUpdateReplierStatusRec& request,
                             TPvLkMBMUpdateReplierStatusResultRec& result);
    void UpdateRetweetStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMUpdateRetweetStatusRec& request,
                             TPvLkMBMUpdateRetweetStatusResultRec& result);
    void UpdateStatusWithPic(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMUpdateStatusWithPicRec& request,
                             TPvLkMBMUpdateStatusWithPicResultRec& result);
    void PrepareLogin(const TPvLkMBMMicroBlogInfoRec& info, TPvLkMBMPrepareLoginResultRec& result);
    void Login(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMLoginRec& request, TPvLkMBMLoginResultRec& result);

    // Conversions, public for the task layer's own records.
    static TPvLkMBMStatusRec ConvertStatus(std::int32_t service, const TPvMBMicroBlogStatusRec& status);
    // With the host of the service's status pages (Twitter only; empty: no permalinks).
    static TPvLkMBMStatusRec ConvertStatus(std::int32_t service, const TPvMBMicroBlogStatusRec& status,
                                           const QString& permalinkHost);
    static QString PermalinkHost(std::int32_t service);
    static TPvLkMBMUserRec ConvertUser(std::int32_t service, const TPvMBMicroBlogUserRec& user);
    static TPvLkMBMUserProfileRec ConvertProfile(std::int32_t service, const TPvMBMicroBlogExtendedUserProfileRec& profile);
    static QString ServiceText(std::int32_t service, const QString& text);
    static TPvLkMBMBasicUserRec ConvertBasicUser(std::int32_t service, const TPvMBMicroBlogBasicUserProfileRec& user);
    static TPvLkMBMDirectMessageInfoRec ConvertMessage(std::int32_t service, const TPvMBMicroBlogDirectMessageInfoRec& message);
    static TPvLkMBMCommentInfoRec ConvertComment(std::int32_t service, const TPvMBMicroBlogCommentInfoRec& comment);

private:
    IPvMicroBlogApi& Connect(const TPvLkMBMMicroBlogInfoRec& info);
    void TakeStatus();
    // A status list read by one facade call; merged (and the newest taken from it) when it is a
    // further call of the operation.
    template <class ApiReq, class ApiRes, class Call>
    bool ReadStatusList(const TPvLkMBMMicroBlogInfoRec& info, const TPvMBListAddressRec& address,
                        const TPvLkMBMListRequestRec& request, bool credentials, Call call, bool further,
                        TPvLkMBMStatusListResultRec& result);
    // The retweet listings of the columns in turn, each further one merged.
    template <class ApiReq, class ApiRes, class Call>
    void ReadRetweetLists(const TPvLkMBMMicroBlogInfoRec& info, std::initializer_list<int> columns,
                          const TPvLkMBMListRequestRec& request, const TPvJMBMUserNameInfoRec& target, bool credentials,
                          Call call, TPvLkMBMStatusListResultRec& result);
    template <class ApiReq, class ApiRes, class Call>
    void ReadUserList(const TPvLkMBMMicroBlogInfoRec& info, int column, const TPvLkMBMUserListRequestRec& request,
                      Call call, TPvLkMBMBasicUserArray& users);
    // A request naming one status, message, comment or user by the table's column; false when
    // nothing was sent (the service lacks it, or no id was given).
    template <class ApiReq, class ApiRes, class Call>
    bool ItemCall(const TPvLkMBMMicroBlogInfoRec& info, int column, const QString& id, const QString& missing, Call call,
                  ApiRes& answer);
    void FinishSingleList(std::int32_t service, TPvLkMBMStatusListResultRec& result) const;
    TPvMBListRequestInput ListInput(const TPvLkMBMMicroBlogInfoRec& info, int column,
                                    const TPvLkMBMListRequestRec& request) const;
    bool FurtherCallAllowed() const { return m_status.Success && !m_cancelled; }
    // Bad input fails the call before anything is sent.
    void FailArgument(const QString& message);
    bool MissingId(const QString& id, const QString& message);
    void ShowUserInto(const TPvLkMBMMicroBlogInfoRec& info, const TPvJMBMUserNameInfoRec& target,
                      TPvLkMBMUserProfileRec& profile);

    // Cancel and IsActive read the facade from another thread while the operation swaps it.
    std::mutex m_apiLock;
    pv::IntfPtr<IPvMicroBlogApi> m_api;
    TPvLkMBMMicroBlogInfoRec m_info;
    TPvLkExecutionStatusRec m_status;
    TPvLkProgressEvent m_onProgress;
    std::atomic<bool> m_cancelled{false};
    // Services 1 and 2 report the two halves of a merged listing as one progress: 0, 1 or 50.
    std::atomic<int> m_progressPhase{0};
    // Set while an operation runs: the facade kept after it is no call to stop.
    std::atomic<bool> m_running{false};
    struct Running {
        explicit Running(std::atomic<bool>& flag) : m_flag(flag) { m_flag = true; }
        ~Running() { m_flag = false; }
        std::atomic<bool>& m_flag;
    };
};
