// The user operations of the OAuth client: profiles, following, favourites and blocks.
#include "microblog_service/api/PvJMicroBlogOAuthApi.h"
#include "microblog_service/api/PvJMicroBlogOAuthShared.h"
#include "platform/Format.h"

using pvmb::enc;
using pvmb::isJson;
using pvmb::kMethodGet;
using pvmb::kMethodPost;

namespace {

// Relation values reported by FriendShipCreate. This one is set before the request goes out, so a
// refusal or an early return leaves it in place. FriendShipDestroy does not use these constants:
// its Relation is a plain 0 or 1.
constexpr std::uint8_t kNotFollowing = 2;
constexpr std::uint8_t kFollowing = 4;
constexpr std::uint8_t kAlreadyFollowing = 5;

} // namespace

// Fetches one extended profile and reports through UserFound whether the reply held a user.
// request.Url is read after the base-class call, which therefore has to stay first.
void TPvJMicroBlogOAuthApi::ShowUser(TPvMBMicroBlogShowUserRec request, TPvMBMicroBlogShowUserResultRec& result)
{
    TPvJMicroBlogCommonApi::ShowUser(request, result);
    ResetExecutionStatus();
    result.UserFound = 0;
    // A refused request (401 included) fails through the frame: an unauthorised reader is no empty profile.
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodGet, result.Response);
        TraceResponse(result.Response);
        if (CheckReply(result.Response)) {
            if (isJson(MicroBlogType))
                ParseJsonExtendedUserProfile(Json.GetRoot(), result.User);
            else
                ParseXmlExtendedUserProfile(singleItemNode(), result.User);
        }
        // This runs after a failed reply check too, so the parsed Id decides the outcome, not the
        // check. With an Id, UserFound becomes 1 and the lambda ends; with an empty Id, UserFound
        // stays 0 and ReportMissingUser gets the raw reply.
        if (!result.User.User.Id.isEmpty()) {
            result.UserFound = 1;
            return;
        }
        ReportMissingUser(result.Response);
    });
}

// Posts a follow request for request.Target and sorts the outcome into the three Relation
// constants. The decision falls in two places: inside the frame for an accepted reply, and after
// it for a refusal that really means the user is already followed.
void TPvJMicroBlogOAuthApi::FriendShipCreate(TPvMBMicroBlogFriendShipCreateRec request,
                                             TPvMBMicroBlogFriendShipCreateResultRec& result)
{
    TPvJMicroBlogCommonApi::FriendShipCreate(request, result);
    ResetExecutionStatus();
    result.Relation = kNotFollowing;
    const QString user = URLEncodeText(request.Target, true);
    QString body;
    // The form pair that names the user differs by service. Types without a case, such as 1, 3 and
    // 12, post an empty body, so for them request.Url is the part of this request that can carry
    // the target.
    switch (MicroBlogType) {
    case 8:
    case 9:
        body = QStringLiteral("id=") + user;
        break;
    case 10:
        body = QStringLiteral("format=xml&name=") + enc(request.Target);
        break;
    case 11:
        body = QStringLiteral("screen_name=") + user;
        break;
    case 13:
        // Following and unfollowing differ for type 13 in the follow flag: true here, false in
        // FriendShipDestroy.
        body = QStringLiteral("user_id=") + user + QStringLiteral("&follow=true");
        break;
    default:
        break;
    }
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodPost, result.Response, body);
        TraceResponse(result.Response);
        if (!CheckReply(result.Response))
            return;
        // Type 13 answers with a short text instead of a profile. Just the exact value "ok" counts
        // as followed; with another text the reply still passed the check, but Relation stays
        // kNotFollowing and result.User is not filled.
        if (MicroBlogType == 13) {
            if (ReadJsonText(Json.GetRoot(), QStringLiteral("success_text")) == u"ok")
                result.Relation = kFollowing;
            return;
        }
        // A type 10 reply matches neither branch: it is checked but not parsed, so result.User is
        // left alone while Relation still becomes kFollowing.
        if (MicroBlogType == 11 || MicroBlogType == 12)
            ParseJsonBasicUserProfile(Json.GetRoot(), result.User);
        else if (MicroBlogType != 10)
            ParseXmlBasicUserProfile(XmlDocument.documentElement(), result.User);
        result.Relation = kFollowing;
    });
    // A user already followed is refused by Twitter and Sina Weibo with HTTP 403 (a refused login
    // is 401) and by Sohu Weibo with HTTP 400; the status itself is read, not a number somewhere
    // in the message.
    const bool already = (MicroBlogType == 3 && m_status.ErrorMessage.contains(QStringLiteral("已经是你关注的人了")))
                         || (!m_status.Success && (MicroBlogType == 1 || MicroBlogType == 8 || MicroBlogType == 9)
                             && m_httpStatus == 403)
                         || (!m_status.Success && MicroBlogType == 12 && m_httpStatus == 400);
    // This must come after the frame, because it reads the status and HTTP code the request left
    // behind. For example, type 8 with a 403 ends with Relation 5 and Success true, while a 401
    // keeps Relation 2 and the failure. ErrorMessage is not cleared here, so callers should judge
    // by Success and Relation.
    if (already) {
        result.Relation = kAlreadyFollowing;
        m_status.Success = true;
    }
}

// Mirrors FriendShipCreate without the already-following rule: a refused request stays a failure.
// Relation is a flag here, 1 once the reply has passed the check and been read, otherwise 0.
void TPvJMicroBlogOAuthApi::FriendShipDestroy(TPvMBMicroBlogFriendShipDestroyRec request,
                                              TPvMBMicroBlogFriendShipDestroyResultRec& result)
{
    TPvJMicroBlogCommonApi::FriendShipDestroy(request, result);
    ResetExecutionStatus();
    result.Relation = 0;
    const QString user = URLEncodeText(request.Target, true);
    QString body;
    switch (MicroBlogType) {
    case 8:
    case 9:
        body = QStringLiteral("id=") + user;
        break;
    case 10:
        body = QStringLiteral("format=xml&name=") + enc(request.Target);
        break;
    case 11:
        body = QStringLiteral("user_id=") + user;
        break;
    case 13:
        body = QStringLiteral("user_id=") + user + QStringLiteral("&follow=false");
        break;
    default:
        break;
    }
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodPost, result.Response, body);
        TraceResponse(result.Response);
        if (!CheckReply(result.Response))
            return;
        if (MicroBlogType == 13)
            ReadJsonText(Json.GetRoot(), QStringLiteral("success_text"));
        else if (isJson(MicroBlogType))
            ParseJsonBasicUserProfile(Json.GetRoot(), result.User);
        else
            ParseXmlBasicUserProfile(singleItemNode(), result.User);
        result.Relation = 1;
    });
}

// Asks whether a relation exists and folds each service's reply format into Exists. A 0 can mean
// "no" as well as "request failed", so the execution status has to be read along with it.
void TPvJMicroBlogOAuthApi::FriendShipExists(TPvMBMicroBlogFriendShipExistsRec request,
                                             TPvMBMicroBlogFriendShipExistsResultRec& result)
{
    TPvJMicroBlogCommonApi::FriendShipExists(request, result);
    ResetExecutionStatus();
    result.Exists = 0;
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodGet, result.Response);
        TraceResponse(result.Response);
        if (!CheckReply(result.Response))
            return;
        bool exists = false;
        // Type 10 reports the two directions separately and both must be true. If isidol is true
        // and isfans is false, Exists is 0.
        if (MicroBlogType == 10) {
            const QDomElement root = XmlDocument.documentElement();
            exists = ParseBoolText(ReadXmlText(root, QStringLiteral("isidol"), true))
                     && ParseBoolText(ReadXmlText(root, QStringLiteral("isfans"), true));
        } else if (MicroBlogType == 11 || MicroBlogType == 12) {
            // These types nest the answer: the flag is "following" inside the "source" object, so
            // one direction is enough here, unlike type 10.
            const TPvJJSONRef source = JsonChildByName(Json.GetRoot(), QStringLiteral("source"));
            exists = ParseBoolText(ReadJsonText(source, QStringLiteral("following")));
        } else if (!isJson(MicroBlogType)) {
            exists = ParseBoolText(ReadXmlText(XmlDocument.documentElement(), QStringLiteral("friends"), true));
        } else {
            exists = ParseBoolText(ReadJsonText(Json.GetRoot(), QStringLiteral("friends")));
        }
        result.Exists = exists ? 1 : 0;
    });
}

// Shared by FavoritesCreate and FavoritesDestroy. The body is the same for adding and removing, so
// the difference has to be in the request by the time it arrives here, through the URL. It takes
// the base records by reference so that both pairs of request and result types fit.
void TPvJMicroBlogOAuthApi::favoriteRequest(const TPvMBMicroBlogStatusIdRequestRec& request, TPvMBMicroBlogStatusResultRec& result)
{
    ResetExecutionStatus();
    QString body;
    // Type 13 expects a list even for one status, and %5B and %5D are the encoded square brackets:
    // StatusId 123 gives ids=%5B123%5D, which decodes to ids=[123]. Types other than 10 and 13
    // post an empty body.
    if (MicroBlogType == 10)
        body = QStringLiteral("format=xml&id=") + enc(request.StatusId);
    else if (MicroBlogType == 13)
        body = QStringLiteral("ids=%5B") + enc(request.StatusId) + QStringLiteral("%5D");
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodPost, result.Response, body);
        TraceResponse(result.Response);
        // For type 13 the check is the whole result: no status is parsed, and result.Status keeps
        // what it held.
        if (!CheckReply(result.Response) || MicroBlogType == 13)
            return;
        if (isJson(MicroBlogType))
            ParseJsonStatus(Json.GetRoot(), result.Status);
        else
            ParseXmlStatus(singleItemNode(), result.Status);
    });
}

// The base-class call goes first because favoriteRequest then sends request.Url as it finds it.
void TPvJMicroBlogOAuthApi::FavoritesCreate(TPvMBMicroBlogFavoritesCreateRec request, TPvMBMicroBlogFavoritesCreateResultRec& result)
{
    TPvJMicroBlogCommonApi::FavoritesCreate(request, result);
    favoriteRequest(request, result);
}

void TPvJMicroBlogOAuthApi::FavoritesDestroy(TPvMBMicroBlogFavoritesDestroyRec request,
                                             TPvMBMicroBlogFavoritesDestroyResultRec& result)
{
    TPvJMicroBlogCommonApi::FavoritesDestroy(request, result);
    favoriteRequest(request, result);
}

// Shared by BlocksCreate and BlocksDestroy in the same way as favoriteRequest: the body names the
// user but not the action. The same UserId field is sent as "name" for type 10 and as "user_id"
// for types 11 and 13.
void TPvJMicroBlogOAuthApi::blockRequest(const TPvMBMicroBlogUserIdRequestRec& request, TPvMBMicroBlogBlocksResultRec& result)
{
    ResetExecutionStatus();
    QString body;
    if (MicroBlogType == 10)
        body = QStringLiteral("format=xml&name=") + enc(request.UserId);
    else if (MicroBlogType == 11 || MicroBlogType == 13)
        body = QStringLiteral("user_id=") + enc(request.UserId);
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodPost, result.Response, body);
        TraceResponse(result.Response);
        // Type 13 stops after the check, so a successful block or unblock leaves result.User
        // unfilled for that service.
        if (!CheckReply(result.Response) || MicroBlogType == 13)
            return;
        if (isJson(MicroBlogType))
            ParseJsonExtendedUserProfile(Json.GetRoot(), result.User);
        else
            ParseXmlExtendedUserProfile(singleItemNode(), result.User);
    });
}

// As with the favourites, blockRequest reads the URL after the base-class call, and nothing in the
// posted body separates this operation from BlocksDestroy.
void TPvJMicroBlogOAuthApi::BlocksCreate(TPvMBMicroBlogBlocksCreateRec request, TPvMBMicroBlogBlocksCreateResultRec& result)
{
    TPvJMicroBlogCommonApi::BlocksCreate(request, result);
    blockRequest(request, result);
}

void TPvJMicroBlogOAuthApi::BlocksDestroy(TPvMBMicroBlogBlocksDestroyRec request, TPvMBMicroBlogBlocksDestroyResultRec& result)
{
    TPvJMicroBlogCommonApi::BlocksDestroy(request, result);
    blockRequest(request, result);
}

// Posts a comment or a reply to one and reads the created comment back. Which ids are sent, and
// whether CommentId matters at all, depends on the service.
void TPvJMicroBlogOAuthApi::ReplyComment(TPvMBMicroBlogReplyCommentRec request, TPvMBMicroBlogReplyCommentResultRec& result)
{
    TPvJMicroBlogCommonApi::ReplyComment(request, result);
    ResetExecutionStatus();
    const QString text = enc(request.Text);
    const QString status = enc(request.StatusId);
    QString body;
    switch (MicroBlogType) {
    case 8:
    case 9:
        // SourcePart is joined directly to "id=", so it must be empty or end with its own "&";
        // otherwise the two pairs would run together.
        body = request.SourcePart + QStringLiteral("id=") + status;
        // The cid pair is left out when there is no CommentId, which makes the post a comment on
        // the status itself.
        if (!request.CommentId.isEmpty())
            body += QStringLiteral("&cid=") + enc(request.CommentId);
        body += QStringLiteral("&comment=") + text;
        break;
    case 10:
        // The client address is a fixed loopback value and jing and wei are sent empty. The reid
        // pair is added just when there is a status to refer to.
        body = QStringLiteral("format=xml&content=") + text + QStringLiteral("&clientip=127.0.0.1&jing=&wei=");
        if (!request.StatusId.isEmpty())
            body += QStringLiteral("&reid=") + status;
        break;
    case 11:
        // Type 11 has room for one id, so CommentId wins and StatusId is the fallback. With
        // StatusId 7 and CommentId 9 the body starts with id=9; without a CommentId it starts with
        // id=7.
        body = QStringLiteral("id=") + (request.CommentId.isEmpty() ? status : enc(request.CommentId)) + QStringLiteral("&status=") + text;
        break;
    case 12:
        body = QStringLiteral("id=") + status + QStringLiteral("&comment=") + text;
        break;
    default:
        break;
    }
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodPost, result.Response, body);
        TraceResponse(result.Response);
        if (!CheckReply(result.Response))
            return;
        if (isJson(MicroBlogType))
            ParseJsonComment(Json.GetRoot(), result.Comment);
        else
            ParseXmlComment(singleItemNode(), result.Comment);
    });
}

// Deleted turns to 1 when the reply check passes; the content of the reply is not parsed further.
void TPvJMicroBlogOAuthApi::DeleteComment(TPvMBMicroBlogDeleteCommentRec request, TPvMBMicroBlogDeleteCommentResultRec& result)
{
    TPvJMicroBlogCommonApi::DeleteComment(request, result);
    ResetExecutionStatus();
    result.Deleted = 0;
    runFrame([&] {
        // Only Sina and Sohu Weibo delete comments; elsewhere the empty reply is judged as it stands.
        if (MicroBlogType == 8 || MicroBlogType == 9 || MicroBlogType == 12) {
            SendSignedRequest(request.Url, kMethodPost, result.Response);
            TraceResponse(result.Response);
        }
        if (CheckReply(result.Response))
            result.Deleted = 1;
    });
}

// Sends one private message and reads the sent message back into result.Message. Two service
// quirks are handled around the parsing: an empty reply for type 12 and missing addressee data for
// type 13.
void TPvJMicroBlogOAuthApi::SendDirectMessage(TPvMBMicroBlogDirectMessagessRec request,
                                              TPvMBMicroBlogDirectMessagesResultRec& result)
{
    TPvJMicroBlogCommonApi::SendDirectMessage(request, result);
    ResetExecutionStatus();
    const QString text = enc(request.Text);
    // Recipients are percent-encoded UTF-8 everywhere: a name with "&" or "=" must not add form pairs.
    const QString to = enc(request.Recipient);
    QString body;
    switch (MicroBlogType) {
    case 1:
    case 3:
        // As in ReplyComment, SourcePart goes in front without a separator and has to bring its
        // own.
        body = request.SourcePart + QStringLiteral("user=") + to + QStringLiteral("&text=") + text;
        if (!request.InReplyToId.isEmpty())
            body += QStringLiteral("&in_reply_to_id=") + enc(request.InReplyToId);
        break;
    case 8:
    case 9:
        body = request.SourcePart + QStringLiteral("text=") + URLEncodeText(request.Text, true) + QStringLiteral("&user_id=") + to;
        break;
    case 10:
        body = QStringLiteral("format=xml&content=") + text + QStringLiteral("&clientip=127.0.0.1&jing=&wei=&name=") + to;
        break;
    case 11:
    case 12:
        body = QStringLiteral("user=") + to + QStringLiteral("&text=") + text;
        break;
    case 13:
        // Type 13 takes the addressee as a bracketed list and the message language from the build:
        // recipient 42 gives limited_to=%5B42%5D, that is [42]. The qualifier %3A is an encoded
        // colon.
        body = QStringLiteral("content=") + text + QStringLiteral("&qualifier=%3A&limited_to=%5B") + to + QStringLiteral("%5D")
               + (IsChineseMarketBuild ? QStringLiteral("&lang=cn") : QStringLiteral("&lang=en"));
        break;
    default:
        break;
    }
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodPost, result.Response, body);
        TraceResponse(result.Response);
        // An empty type 12 reply is turned into a message saying that the recipient must be one of
        // the sender's own followers. It has to be tested before CheckReply, which would otherwise
        // judge the empty text in its own way.
        if (MicroBlogType == 12 && result.Response.isEmpty()) {
            SetServerError(QStringLiteral("发送对象必须是自己的粉丝"));
            return;
        }
        if (!CheckReply(result.Response))
            return;
        if (isJson(MicroBlogType))
            ParseJsonDirectMessage(Json.GetRoot(), result.Message);
        else
            ParseXmlDirectMessage(singleItemNode(), result.Message);
        // For type 13 the recipient is taken from the request and the sender's id is copied into
        // the nested Sender record, so callers can use either form of the ids. This must follow
        // the parsing, which fills SenderId.
        if (MicroBlogType == 13) {
            result.Message.Sender.Id = result.Message.SenderId;
            result.Message.RecipientId = request.Recipient;
            result.Message.Recipient.Id = request.Recipient;
        }
    });
    // Placed outside the frame so that the early returns in the lambda also reach it.
    applyDuplicateRule();
}

// Deletes a private message. Type 12 may need two requests, because sent and received messages are
// addressed separately; the other types need one.
void TPvJMicroBlogOAuthApi::DestroyDirectMessasge(TPvMBMicroBlogDestroyDirectMessasgeRec request,
                                                  TPvMBMicroBlogDestroyDirectMessasgeResultRec& result)
{
    TPvJMicroBlogCommonApi::DestroyDirectMessasge(request, result);
    ResetExecutionStatus();
    result.Deleted = 0;
    runFrame([&] {
        if (MicroBlogType == 12) {
            // A received message is not found among the sent ones: then it is deleted as received.
            SendSignedRequest(request.Url + QStringLiteral("?type=out"), kMethodPost, result.Response);
            if (DecodeReplyText(result.Response).contains(QLatin1String("<code>404</code>"))) {
                // The status of the first attempt is reset so that its 404 does not count against
                // the second. The second reply then overwrites result.Response, and the trace and
                // check below see just that last reply.
                ResetExecutionStatus();
                SendSignedRequest(request.Url + QStringLiteral("?type=in"), kMethodPost, result.Response);
            }
        } else {
            const QString body = MicroBlogType == 10 ? QStringLiteral("format=xml&id=") + enc(request.MessageId) : QString();
            SendSignedRequest(request.Url, kMethodPost, result.Response, body);
        }
        TraceResponse(result.Response);
        if (!CheckReply(result.Response))
            return;
        // Not all services have their reply parsed: for type 10, for instance, result.Message
        // stays unfilled and Deleted alone tells the outcome.
        if (MicroBlogType == 13)
            ReadJsonText(Json.GetRoot(), QStringLiteral("success_text"));
        else if (MicroBlogType == 11)
            ParseJsonDirectMessage(Json.GetRoot(), result.Message);
        else if (!isJson(MicroBlogType) && MicroBlogType != 10)
            ParseXmlDirectMessage(XmlDocument.documentElement(), result.Message);
        result.Deleted = 1;
    });
}

// Collects users page by page for GetFriends and GetFollowers. Each round builds an address, sends
// it, reads the next cursor and appends the parsed users. The guard text is a format string and
// must take, in this order, a number and three strings: request count, address, cursor and last
// reply. The friends flag matters for type 12 alone.
void TPvJMicroBlogOAuthApi::userListing(const QString& guard, bool friends, const TPvMBMicroBlogUserListRequestRec& request,
                                        TPvMBMicroBlogUserListResultRec& result)
{
    constexpr int kPageSize = 30;
    constexpr int kRequestLimit = 500;
    ResetExecutionStatus();
    // The transfer's own progress callback is removed because progress is reported per page here,
    // between the fixed 10 at the start and 100 at the end. This method does not put the callback
    // back.
    m_http.SetOnProgress({});
    DoProgress(10);
    runFrame([&] {
        QString cursor;
        QString address;
        QByteArray reply;
        // Continue is tested before each page, so clearing it ends the loop without another
        // request and keeps the users gathered so far.
        for (int page = 1; Continue; ++page) {
            // Stops a listing whose cursor never comes to an end. A count of 500 still passes; 501
            // throws before the request is sent. The users are cleared first, so the runaway
            // result is not handed on as a list.
            if (++m_requestCount > kRequestLimit) {
                result.Users.clear();
                // The address is the unsigned one: no signature or token reaches a message.
                throw pv::Exception(pv::Format(guard, m_requestCount, address, cursor, DecodeReplyText(reply)));
            }
            bool go = true;
            // The services page in three ways: by cursor (1, 8, 9, 11, 12), by offset (10, 13) and
            // by page number (the rest). Each helper fills address and returns whether there is a
            // page to fetch.
            switch (MicroBlogType) {
            case 1:
                if (page == 1)
                    cursor = QStringLiteral("-1");
                go = FillTemplateIfSet(request.Url, cursor, address);
                if (go)
                    cursor.clear();
                break;
            case 8:
            case 9:
                if (page == 1)
                    cursor = QStringLiteral("-1");
                go = FillTemplateUnlessZero(request.Url, cursor, address);
                if (go)
                    cursor = QStringLiteral("0");
                break;
            case 10:
            case 13:
                // These services want the offset of the first user, not a page number: pages 1, 2
                // and 3 give 0, 30 and 60.
                go = FillPageTemplate(request.Url, kPageSize * (page - 1), address);
                break;
            case 11:
                // Unlike types 1, 8, 9 and 12, the first page is requested with an empty cursor,
                // not "-1".
                go = FillSinceIdTemplate(request.Url, cursor, address);
                if (go)
                    cursor = QStringLiteral("-1");
                break;
            case 12:
                if (page == 1)
                    cursor = QStringLiteral("-1");
                go = FillSinceIdTemplate(request.Url, cursor, address);
                break;
            default:
                go = FillPageTemplate(request.Url, page, address);
                break;
            }
            // This stands outside the switch on purpose: here break leaves the paging loop, while
            // a break inside a case would leave just the switch.
            if (!go)
                break;
            SendSignedRequest(address, kMethodGet, reply);
            // Response is overwritten on each page and ends up holding the last reply, whereas
            // result.Users keeps growing.
            result.Response = reply;
            TraceResponse(reply);
            ReportPageProgress(page);
            const bool partial = result.Users.size() % kPageSize != 0;
            if (!CheckReply(reply)) {
                // Tencent Weibo answers past its last full page with an error: the list is whole.
                if (MicroBlogType == 10 && partial)
                    m_status.Success = true;
                break;
            }
            // The cursor for the next round comes from the current reply, so it is read after the
            // check and before the loop turns. Types that page by offset or number have no entry
            // here.
            if (MicroBlogType == 1 || MicroBlogType == 8 || MicroBlogType == 9)
                cursor = ReadXmlText(XmlDocument.documentElement(), QStringLiteral("next_cursor"));
            else if (MicroBlogType == 11)
                cursor = ReadJsonText(Json.GetRoot(), QStringLiteral("next_cursor"));
            else if (MicroBlogType == 12)
                cursor = ReadJsonText(Json.GetRoot(), QStringLiteral("cursor_id"));
            bool more = false;
            if (!isJson(MicroBlogType)) {
                more = ParseXmlUserList(XmlDocument.documentElement(), result.Users);
            } else {
                // The user array sits under "users" for type 11 and for the friends list of type
                // 12; the follower list of type 12 and the other JSON replies are read from the
                // root.
                const bool inUsers = MicroBlogType == 11 || (MicroBlogType == 12 && friends);
                const TPvJJSONRef root = Json.GetRoot();
                more = ParseJsonUserList(inUsers ? JsonChildByName(root, QStringLiteral("users")) : root, result.Users);
            }
            if (!more)
                break;
            // A Count of 0 or less means no limit. Pages arrive whole, so the list can overshoot
            // and is cut: with Count 50 and pages of 30, the second page brings 60 users and the
            // last 10 are dropped.
            if (request.Count > 0 && result.Users.size() >= request.Count) {
                result.Users.resize(request.Count);
                break;
            }
            // A total that is no multiple of the page size means the last page was short: 45 users
            // leave 15 over, so no further request is made. Exactly 60 users cannot be told from a
            // full page, so offset 60 is asked for as well.
            if ((MicroBlogType == 10 || MicroBlogType == 13) && result.Users.size() % kPageSize != 0)
                break;
            // Spaces out the requests. The exits above come first, so there is no wait after the
            // final page.
            pause(requestPause());
        }
    });
    DoProgress(100);
}

// The base-class call comes before userListing, which uses request.Url as the template for the
// page addresses. The %d and %s places in the text must keep matching the arguments passed there.
void TPvJMicroBlogOAuthApi::GetFriends(TPvMBMicroBlogGetFriendsRec request, TPvMBMicroBlogGetFriendsResultRec& result)
{
    TPvJMicroBlogCommonApi::GetFriends(request, result);
    userListing(QStringLiteral("MicroBlog GetFriends Circle Count: %d; Link: %s;FCursor: %s; Response: %s"), true, request, result);
}

// Differs from GetFriends in the base call, the guard text and the false flag, which makes type 12
// read its users from the root of the reply.
void TPvJMicroBlogOAuthApi::GetFollowers(TPvMBMicroBlogGetFollowersRec request, TPvMBMicroBlogGetFollowersResultRec& result)
{
    TPvJMicroBlogCommonApi::GetFollowers(request, result);
    userListing(QStringLiteral("MicroBlog GetFollowers Circle Count: %d; Link: %s;FCursor: %s; Response: %s"), false, request, result);
}
