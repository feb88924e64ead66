#include "microblog_service/runtime/PvLkMicroBlogMapper.h"

#include "microblog_service/runtime/PvLkCovertMicroBlogApi.h"

#include <algorithm>
#include <initializer_list>

using namespace PvMicroBlogEndpoint;

namespace {

class TPvLkMicroBlogMapperClass final : public pv::InterfacedObject<IPvLkMicroBlogMapper> {
public:
    bool HasFailed() override
    {
        TPvLkExecutionStatusRec status;
        GetExecutionStatus(status);
        return !status.Success;
    }
    void GetExecutionStatus(TPvLkExecutionStatusRec& status) override
    {
        // Each call reports its own outcome: an unsupported call does not stick to later ones.
        if (m_lastUnsupported)
            status = {false, 128, {}, {}};
        else
            m_converter.GetExecutionStatus(status);
    }
    TPvLkProgressEvent GetOnProgress() override { return m_onProgress; }
    void SetMicroBlogInfo(const TPvLkMBMMicroBlogInfoRec& info) override { m_info = info; }
    void SetOnProgress(const TPvLkProgressEvent& handler) override
    {
        m_onProgress = handler;
        m_converter.SetOnProgress(handler);
    }
    bool IsActive() override { return m_converter.IsActive(); }
    void Cancel() override
    {
        if (m_converter.IsActive())
            m_converter.Cancel();
    }
    void DownloadFile(const QString& url, const QString& fileName, TPvLkExecutionStatusRec& status) override
    {
        m_converter.DownloadFile(url, fileName, status);
    }
    bool IsPictureUploadSupported() override { return MicroBlogSupportsPicture(m_info.MicroBlogType); }

    void UpdateStatus(const TPvLkMBMUpdateStatusRec& request, TPvLkMBMUpdateStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::UpdateStatus))
            m_converter.UpdateStatus(m_info, request, result);
    }
    void VerifyCredentials(const TPvLkMBMVerifyCredentialsRec& request,
                           TPvLkMBMVerifyCredentialsResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::VerifyCredentials))
            m_converter.VerifyCredentials(m_info, request, result);
    }
    void DestroyStatus(const TPvLkMBMDestroyStatusRec& request, TPvLkMBMDestroyStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::DestroyStatus))
            m_converter.DestroyStatus(m_info, request, result);
    }
    void ShowStatus(const TPvLkMBMShowStatusRec& request, TPvLkMBMShowStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::ShowStatus))
            m_converter.ShowStatus(m_info, request, result);
    }
    void ShowUser(const TPvLkMBMShowUserRec& request, TPvLkMBMShowUserResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::ShowUser))
            m_converter.ShowUser(m_info, request, result);
    }

    void GetPublicStatus(const TPvLkMBMGetPublicStatusRec& request, TPvLkMBMGetPublicStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::PublicTimeline))
            m_converter.GetPublicStatus(m_info, request, result);
    }
    void GetUserStatus(const TPvLkMBMGetUserStatusRec& request, TPvLkMBMGetUserStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::UserTimeline))
            m_converter.GetUserStatus(m_info, request, result);
    }
    void GetFriendsStatus(const TPvLkMBMGetFriendsStatusRec& request,
                          TPvLkMBMGetFriendsStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::FriendsTimeline))
            m_converter.GetFriendsStatus(m_info, request, result);
    }
    void GetFavoritesStatus(const TPvLkMBMGetFavoritesStatusRec& request,
                            TPvLkMBMGetFavoritesStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::Favorites))
            m_converter.GetFavoritesStatus(m_info, request, result);
    }
    void GetRepliesStatus(const TPvLkMBMGetRepliesStatusRec& request,
                          TPvLkMBMGetRepliesStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::Mentions))
            m_converter.GetRepliesStatus(m_info, request, result);
    }
    void GetSpecUserStatus(const TPvLkMBMGetSpecUserStatusRec& request,
                           TPvLkMBMGetSpecUserStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::SpecUserTimeline))
            m_converter.GetSpecUserStatus(m_info, request, result);
    }
    void GetRetweetedStatus(const TPvLkMBMGetRetweetedStatusRec& request,
                            TPvLkMBMGetRetweetedStatusResultRec& result) override
    {
        // The converter reads each of the three listings the service has.
        if (SupportedAny({RetweetsOfMe, RetweetedByMe, RetweetedToMe}))
            m_converter.GetRetweetedStatus(m_info, request, result);
    }
    void GetSpecUserRetweetedStatus(const TPvLkMBMGetSpecUserRetweetedStatusRec& request,
                                    TPvLkMBMGetSpecUserRetweetedStatusResultRec& result) override
    {
        if (SupportedAny({RetweetedByUser, RetweetedToUser}))
            m_converter.GetSpecUserRetweetedStatus(m_info, request, result);
    }
    void GetFriends(const TPvLkMBMGetFriendsRec& request, TPvLkMBMGetFriendsResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::Friends))
            m_converter.GetFriends(m_info, request, result);
    }
    void GetFollowers(const TPvLkMBMGetFollowersRec& request, TPvLkMBMGetFollowersResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::Followers))
            m_converter.GetFollowers(m_info, request, result);
    }
    void FriendShipCreate(const TPvLkMBMFriendShipCreateRec& request,
                          TPvLkMBMFriendShipCreateResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::FriendshipCreate))
            m_converter.FriendShipCreate(m_info, request, result);
    }
    void FriendShipDestroy(const TPvLkMBMFriendShipDestroyRec& request,
                           TPvLkMBMFriendShipDestroyResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::FriendshipDestroy))
            m_converter.FriendShipDestroy(m_info, request, result);
    }
    void FriendShipExists(const TPvLkMBMFriendShipExistsRec& request,
                          TPvLkMBMFriendShipExistsResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::FriendshipExists))
            m_converter.FriendShipExists(m_info, request, result);
    }
    void FavoritesCreate(const TPvLkMBMFavoritesCreateRec& request, TPvLkMBMFavoritesCreateResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::FavoritesCreate))
            m_converter.FavoritesCreate(m_info, request, result);
    }
    void FavoritesDestroy(const TPvLkMBMFavoritesDestroyRec& request,
                          TPvLkMBMFavoritesDestroyResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::FavoritesDestroy))
            m_converter.FavoritesDestroy(m_info, request, result);
    }
    void BlocksCreate(const TPvLkMBMBlocksCreateRec& request, TPvLkMBMBlocksCreateResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::BlocksCreate))
            m_converter.BlocksCreate(m_info, request, result);
    }
    void BlocksDestroy(const TPvLkMBMBlocksDestroyRec& request, TPvLkMBMBlocksDestroyResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::BlocksDestroy))
            m_converter.BlocksDestroy(m_info, request, result);
    }
    void SendDirectMessage(const TPvLkMBMSendDirectMessageRec& request,
                           TPvLkMBMSendDirectMessageResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::NewDirectMessage))
            m_converter.SendDirectMessage(m_info, request, result);
    }
    void GetDirectMessages(const TPvLkMBMGetDirectMessagesRec& request,
                           TPvLkMBMGetDirectMessagesResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::DirectMessagesReceived))
            m_converter.GetDirectMessages(m_info, request, result);
    }
    void DestroyDirectMessasge(const TPvLkMBMDestroyDirectMessasgeRec& request,
                               TPvLkMBMDestroyDirectMessasgeResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::DestroyDirectMessage))
            m_converter.DestroyDirectMessasge(m_info, request, result);
    }
    void GetComments(const TPvLkMBMGetCommentsRec& request, TPvLkMBMGetCommentsResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::CommentsTimeline))
            m_converter.GetComments(m_info, request, result);
    }
    void ReplyComment(const TPvLkMBMReplyCommentRec& request, TPvLkMBMReplyCommentResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::ReplyComment))
            m_converter.ReplyComment(m_info, request, result);
    }
    void DeleteComment(const TPvLkMBMDeleteCommentRec& request, TPvLkMBMDeleteCommentResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::DestroyComment))
            m_converter.DeleteComment(m_info, request, result);
    }
    void UpdateReplierStatus(const TPvLkMBMUpdateReplierStatusRec& request,
                             TPvLkMBMUpdateReplierStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::ReplyStatus))
            m_converter.UpdateReplierStatus(m_info, request, result);
    }
    void UpdateRetweetStatus(const TPvLkMBMUpdateRetweetStatusRec& request,
                             TPvLkMBMUpdateRetweetStatusResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::RetweetStatus))
            m_converter.UpdateRetweetStatus(m_info, request, result);
    }
    void UpdateStatusWithPic(const TPvLkMBMUpdateStatusWithPicRec& request,
                             TPvLkMBMUpdateStatusWithPicResultRec& result) override
    {
        if (Supported(PvMicroBlogEndpoint::UploadWithPicture))
            m_converter.UpdateStatusWithPic(m_info, request, result);
    }
    void PrepareLogin(TPvLkMBMPrepareLoginResultRec& result) override
    {
        m_lastUnsupported = false;
        m_converter.PrepareLogin(m_info, result);
    }
    void Login(const TPvLkMBMLoginRec& request, TPvLkMBMLoginResultRec& result) override
    {
        m_lastUnsupported = false;
        m_converter.Login(m_info, request, result);
    }

private:
    bool Supported(int column)
    {
        m_lastUnsupported = !MicroBlogSupports(m_info.MicroBlogType, column);
        return !m_lastUnsupported;
    }
    // A merged listing runs when the service has any of its columns.
    bool SupportedAny(std::initializer_list<int> columns)
    {
        m_lastUnsupported = std::none_of(columns.begin(), columns.end(),
                                         [this](int column) { return MicroBlogSupports(m_info.MicroBlogType, column); });
        return !m_lastUnsupported;
    }

    TPvLkCovertMicroBlogApi m_converter;
    TPvLkMBMMicroBlogInfoRec m_info;
    TPvLkProgressEvent m_onProgress;
    bool m_lastUnsupported = false;
};

} // namespace

pv::IntfPtr<IPvLkMicroBlogMapper> NewMicroBlogMapper()
{
    return pv::IntfPtr<IPvLkMicroBlogMapper>(new TPvLkMicroBlogMapperClass);
}
