#pragma once
// The client of the services that sign their requests with OAuth 1.0 (codes 1, 3, 8 to 13): the
// sign-in (request token, the service's page in the browser, the PIN or the loopback answer
// exchanged for the access token) and the operations, each signed afresh.
#include "foundation/PvOAuthRequest.h"
#include "microblog_service/api/PvJMicroBlogCommonApi.h"

#include <functional>

class TPvJMicroBlogOAuthApi : public TPvJMicroBlogCommonApi {
public:
    TPvJMicroBlogOAuthApi();
    ~TPvJMicroBlogOAuthApi() override;

    void ResetExecutionStatus() override;
    bool GetCancelled() override;
    void Cancel() override;

    void SetOAuthInfo(const TPvJMicroBlogOAuthInfoRec& info) override { m_token = info; }
    void SetCustomUserInfo(const TPvJMicroBlogCustomUserInfoRec& info) override { m_custom = info; }
    void PrepareLogin(TPvJMicroBlogPrepareLoginResultRec& result) override;
    void Login(TPvJMicroBlogLoginInfoRec info, TPvJMicroBlogLoginResultRec& result) override;

    void GetPublicStatus(TPvMBMicroBlogGetPublicStatusRec request, TPvMBMicroBlogGetPublicStatusResultRec& result) override;
    void GetUserStatus(TPvMBMicroBlogGetUserStatusRec request, TPvMBMicroBlogGetUserStatusResultRec& result) override;
    void UpdateStatus(TPvMBMicroBlogUpdateStatusRec request, TPvMBMicroBlogUpdateStatusResultRec& result) override;
    void VerifyCredentials(TPvMBMicroBlogVerifyCredentialsRec request, TPvMBMicroBlogVerifyCredentialsResultRec& result) override;
    void GetFriendsStatus(TPvMBMicroBlogGetFriendsStatusRec request, TPvMBMicroBlogGetFriendsStatusResultRec& result) override;
    void ShowStatus(TPvMBMicroBlogShowStatusRec request, TPvMBMicroBlogShowStatusResultRec& result) override;
    void DestroyStatus(TPvMBMicroBlogDestroyStatusRec request, TPvMBMicroBlogDestroyStatusResultRec& result) override;
    void GetFavorites(TPvMBMicroBlogGetFavoritesRec request, TPvMBMicroBlogGetFavoritesResultRec& result) override;
    void GetReplies(TPvMBMicroBlogGetRepliesRec request, TPvMBMicroBlogGetRepliesResultRec& result) override;
    void Search(TPvMBMicroBlogSearchRec request, TPvMBMicroBlogSearchResultRec& result) override;
    void GetSpecUserStatus(TPvMBMicroBlogGetSpecUserStatusRec request, TPvMBMicroBlogGetSpecUserStatusResultRec& result) override;
    void GetRetweetedStatus(TPvMBMicroBlogGetRetweetedStatusRec request, TPvMBMicroBlogGetRetweetedStatusResultRec& result) override;
    void GetSpecUserRetweetedStatus(TPvMBMicroBlogGetSpecUserRetweetedStatusRec request,
                                    TPvMBMicroBlogGetSpecUserRetweetedStatusResultRec& result) override;
    void ShowUser(TPvMBMicroBlogShowUserRec request, TPvMBMicroBlogShowUserResultRec& result) override;
    void FriendShipCreate(TPvMBMicroBlogFriendShipCreateRec request, TPvMBMicroBlogFriendShipCreateResultRec& result) override;
    void FriendShipDestroy(TPvMBMicroBlogFriendShipDestroyRec request, TPvMBMicroBlogFriendShipDestroyResultRec& result) override;
    void FriendShipExists(TPvMBMicroBlogFriendShipExistsRec request, TPvMBMicroBlogFriendShipExistsResultRec& result) override;
    void FavoritesCreate(TPvMBMicroBlogFavoritesCreateRec request, TPvMBMicroBlogFavoritesCreateResultRec& result) override;
    void FavoritesDestroy(TPvMBMicroBlogFavoritesDestroyRec request, TPvMBMicroBlogFavoritesDestroyResultRec& result) override;
    void BlocksCreate(TPvMBMicroBlogBlocksCreateRec request, TPvMBMicroBlogBlocksCreateResultRec& result) override;
    void BlocksDestroy(TPvMBMicroBlogBlocksDestroyRec request, TPvMBMicroBlogBlocksDestroyResultRec& result) override;
    void GetFriends(TPvMBMicroBlogGetFriendsRec request, TPvMBMicroBlogGetFriendsResultRec& result) override;
    void GetFollowers(TPvMBMicroBlogGetFollowersRec request, TPvMBMicroBlogGetFollowersResultRec& result) override;
    void SendDirectMessage(TPvMBMicroBlogDirectMessagessRec request, TPvMBMicroBlogDirectMessagesResultRec& result) override;
    void DestroyDirectMessasge(TPvMBMicroBlogDestroyDirectMessasgeRec request,
                               TPvMBMicroBlogDestroyDirectMessasgeResultRec& result) override;
    void GetDirectMessages(TPvMBMicroBlogGetDirectMessagesRec request, TPvMBMicroBlogGetDirectMessagesResultRec& result) override;
    void GetComments(TPvMBMicroBlogGetCommentsRec request, TPvMBMicroBlogGetCommentsResultRec& result) override;
    void UpdateStatusWithPic(TPvMBMicroBlogUpdateStatusWithPicRec request,
                             TPvMBMicroBlogUpdateStatusWithPicResultRec& result) override;
    void ReplyComment(TPvMBMicroBlogReplyCommentRec request, TPvMBMicroBlogReplyCommentResultRec& result) override;
    void DeleteComment(TPvMBMicroBlogDeleteCommentRec request, TPvMBMicroBlogDeleteCommentResultRec& result) override;

    // The account's own member when set, else the configured one.
    QString GetConsumerKey() const;
    QString GetConsumerSecret() const;
    // The address of the API host kind of the running operation (scheme and authority).
    QString GetApiHostAddress() const;
    // Its authority: the realm of the requests.
    QString GetApiHost() const;
    QString GetRequestTokenURL() const;
    QString GetAuthorizeURL() const;
    QString GetAccessTokenURL() const;

    // Sign-in through a listener on 127.0.0.1 (oauth_callback) instead of the PIN: the listener
    // stays with the request token (TPvJMicroBlogLoopbackSignIns) until the access-token step.
    void SetLoopbackSignIn(bool on) override { m_loopback = on; }

    // method: 0 POST, 1 GET. Raises on a transport failure.
    void SendSignedRequest(const QString& url, std::uint8_t method, QByteArray& reply, QString body = QString());
    QString ExtractMentionedNick(const QString& text) const;
    // A multipart body signed with OAuth: only the extra parameters take part in the signature.
    void SendSignedMultipart(const QString& url, const QString& contentType, QByteArray& reply, QIODevice* body,
                             const QString& extraParams);

protected:
    // Runs an operation: exceptions become the execution status, merged with the wrapper's.
    void runFrame(const std::function<void()>& body);
    void mergeException(const QString& errorClass, const QString& message);
    void prepareSigner(const QString& url, std::uint8_t method);
    void pause(int milliseconds);
    // The wait between requests (setting RequestPause, 100 ms unless set).
    int requestPause() const;
    void requestGuard(const QString& message);
    // Reads a single item: Tencent Weibo's is the child "data" of the root.
    QDomElement singleItemNode() const;
    // The friend and follower listings: pages by cursor or start index, as the service wants.
    void userListing(const QString& guard, bool friends, const TPvMBMicroBlogUserListRequestRec& request,
                     TPvMBMicroBlogUserListResultRec& result);
    // Twitter's refusal of a repeated text becomes its own plain message.
    void applyDuplicateRule();
    // The shared steps of the favourite and block pairs.
    void favoriteRequest(const TPvMBMicroBlogStatusIdRequestRec& request, TPvMBMicroBlogStatusResultRec& result);
    void blockRequest(const TPvMBMicroBlogUserIdRequestRec& request, TPvMBMicroBlogBlocksResultRec& result);

    void pagedListing(const std::function<bool(int, QString&)>& address, const std::function<bool()>& read,
                      const std::function<bool()>& cut,
                      const std::function<void(const QString&, const QByteArray&)>& failGuard, QByteArray& response);
    // The Authorization line of a POST: realm (unless left out), the signer's pairs and the token.
    QString authorizationLine(bool realm, bool token) const;

    struct ListingRule;
    template <class Req, class Res>
    void runListing(const ListingRule& rule, const Req& request, const QString& sinceId, Res& result);

    TPvJIndyCaller m_http;
    QStringList m_headerLines;
    TPvJCustomHeaderRec m_header;
    TPvOAuthRequest m_signer;
    TPvJMicroBlogOAuthInfoRec m_token;
    TPvJMicroBlogCustomUserInfoRec m_custom;
    int m_requestCount = 0;
    int m_httpStatus = 0; // the HTTP status of a refused request of the last frame, 0 when none
    bool m_loopback = false;
};
