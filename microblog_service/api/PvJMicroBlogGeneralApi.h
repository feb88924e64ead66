#pragma once
// The client of the services that do not sign with OAuth (codes 2, 4 to 7 and 15; 0 and 14 have no
// addresses): Basic authentication from the request's login, reads as GET, writes as POST with
// form bodies, XML replies, listings paged here.
#include "microblog_service/api/PvJMicroBlogCommonApi.h"

#include <functional>

class TPvJMicroBlogGeneralApi : public TPvJMicroBlogCommonApi {
public:
    void GetPublicStatus(TPvMBMicroBlogGetPublicStatusRec request, TPvMBMicroBlogGetPublicStatusResultRec& result) override;
    void GetUserStatus(TPvMBMicroBlogGetUserStatusRec request, TPvMBMicroBlogGetUserStatusResultRec& result) override;
    void UpdateStatus(TPvMBMicroBlogUpdateStatusRec request, TPvMBMicroBlogUpdateStatusResultRec& result) override;
    void VerifyCredentials(TPvMBMicroBlogVerifyCredentialsRec request, TPvMBMicroBlogVerifyCredentialsResultRec& result) override;
    void GetFriendsStatus(TPvMBMicroBlogGetFriendsStatusRec request, TPvMBMicroBlogGetFriendsStatusResultRec& result) override;
    void ShowStatus(TPvMBMicroBlogShowStatusRec request, TPvMBMicroBlogShowStatusResultRec& result) override;
    void DestroyStatus(TPvMBMicroBlogDestroyStatusRec request, TPvMBMicroBlogDestroyStatusResultRec& result) override;
    void ShowUser(TPvMBMicroBlogShowUserRec request, TPvMBMicroBlogShowUserResultRec& result) override;
    void GetFriends(TPvMBMicroBlogGetFriendsRec request, TPvMBMicroBlogGetFriendsResultRec& result) override;
    void GetFollowers(TPvMBMicroBlogGetFollowersRec request, TPvMBMicroBlogGetFollowersResultRec& result) override;
    void GetFavorites(TPvMBMicroBlogGetFavoritesRec request, TPvMBMicroBlogGetFavoritesResultRec& result) override;
    void GetReplies(TPvMBMicroBlogGetRepliesRec request, TPvMBMicroBlogGetRepliesResultRec& result) override;
    void SendDirectMessage(TPvMBMicroBlogDirectMessagessRec request, TPvMBMicroBlogDirectMessagesResultRec& result) override;
    void Search(TPvMBMicroBlogSearchRec request, TPvMBMicroBlogSearchResultRec& result) override;
    void GetSpecUserStatus(TPvMBMicroBlogGetSpecUserStatusRec request, TPvMBMicroBlogGetSpecUserStatusResultRec& result) override;
    void GetDirectMessages(TPvMBMicroBlogGetDirectMessagesRec request, TPvMBMicroBlogGetDirectMessagesResultRec& result) override;
    void DestroyDirectMessasge(TPvMBMicroBlogDestroyDirectMessasgeRec request,
                               TPvMBMicroBlogDestroyDirectMessasgeResultRec& result) override;
    void FriendShipCreate(TPvMBMicroBlogFriendShipCreateRec request, TPvMBMicroBlogFriendShipCreateResultRec& result) override;
    void FriendShipDestroy(TPvMBMicroBlogFriendShipDestroyRec request, TPvMBMicroBlogFriendShipDestroyResultRec& result) override;
    void FriendShipExists(TPvMBMicroBlogFriendShipExistsRec request, TPvMBMicroBlogFriendShipExistsResultRec& result) override;
    void FavoritesCreate(TPvMBMicroBlogFavoritesCreateRec request, TPvMBMicroBlogFavoritesCreateResultRec& result) override;
    void FavoritesDestroy(TPvMBMicroBlogFavoritesDestroyRec request, TPvMBMicroBlogFavoritesDestroyResultRec& result) override;
    void BlocksCreate(TPvMBMicroBlogBlocksCreateRec request, TPvMBMicroBlogBlocksCreateResultRec& result) override;
    void BlocksDestroy(TPvMBMicroBlogBlocksDestroyRec request, TPvMBMicroBlogBlocksDestroyResultRec& result) override;
    void GetComments(TPvMBMicroBlogGetCommentsRec request, TPvMBMicroBlogGetCommentsResultRec& result) override;
    void ReplyComment(TPvMBMicroBlogReplyCommentRec request, TPvMBMicroBlogReplyCommentResultRec& result) override;
    void DeleteComment(TPvMBMicroBlogDeleteCommentRec request, TPvMBMicroBlogDeleteCommentResultRec& result) override;
    void UpdateStatusWithPic(TPvMBMicroBlogUpdateStatusWithPicRec request,
                             TPvMBMicroBlogUpdateStatusWithPicResultRec& result) override;

    enum class Send { None, Get, PostEmpty, PostForm };

private:
    // Reset, custom header (form or not) and, when basic, the Basic line of the login.
    void begin(bool form, bool basic, const QString& login, const QString& password);
    // Runs an operation: exceptions become the execution status, merged with the wrapper's.
    // Answers whether the body ran to its end.
    bool frame(const std::function<void()>& body);
    // One request; answers whether CheckReply found the reply usable.
    bool send(Send how, const QString& url, QByteArray& response, const QString& body = QString());
    // The paged loop: read() answers whether to go on; the list is cut at count.
    void paged(const QString& guard, const QString& templ, bool retry, const std::function<bool()>& read,
               const std::function<qsizetype()>& size, const std::function<void(qsizetype)>& cut, int count,
               QByteArray& response);
    void userListing(const QString& guard, const TPvMBMicroBlogUserListRequestRec& request,
                     TPvMBMicroBlogUserListResultRec& result);
    // The operations with an empty body or a GET, by service.
    Send sendByService(Send forTwoAndFour, Send forFiveAndSix, Send forSeven) const;
    QDomElement root() const { return XmlDocument.documentElement(); }
    int m_requestCount = 0;
};
