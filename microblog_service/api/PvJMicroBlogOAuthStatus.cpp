// The status operations of the OAuth client: publishing, reading, deleting, verifying, timelines.
#include "foundation/PvErrorAnalyse.h"
#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvJMicroBlogOAuthApi.h"
#include "microblog_service/api/PvJMicroBlogOAuthShared.h"
#include "platform/Format.h"

namespace {

using pvmb::enc;
using pvmb::isJson;
using pvmb::kMethodGet;
using pvmb::kMethodPost;
// The 500th request still passes and the 501st raises, which stops a listing whose service keeps
// offering further pages.
constexpr int kRequestLimit = 500;

} // namespace

// How one member of the listing family reads its pages.
struct TPvJMicroBlogOAuthApi::ListingRule {
    // Chooses the reader for XML replies. TencentSince stops by date for type 10 and by since-id
    // for the others, SinceAll goes by date for every XML service, and ListAll goes by since-id
    // for every XML service.
    enum class Xml { TencentSince, SinceAll, ListAll };
    std::uint8_t operation;
    const char* guard;       // the guard message; the long form names the page, cursor and reply too
    bool longGuard;
    int tencentPage;         // 0: 2, page time, last id; 1: 2, page time; 2: the page template
    // When set, the 501st request is never sent, and a long message would show the address and
    // reply of the page before. When not set, that request is sent and counted afterwards, so the
    // message shows its own address and reply.
    bool countFirst;         // the request counter is checked before the address is built
    Xml xml;
    // Applies to each type isJson accepts, so type 13 is included.
    bool jsonSince;          // NetEase and Sohu read with the since-date reader
    // When set, a page that reports no more ends the loop before the maximum count is applied.
    // With Count 20 and 25 statuses after the last page, all 25 stay; when not set, the list is
    // cut to 20.
    bool noEndsBeforeCut;
};

// For operations that answer with one item. The status listings pass the document root to their
// readers instead.
QDomElement TPvJMicroBlogOAuthApi::singleItemNode() const
{
    const QDomElement root = XmlDocument.documentElement();
    return MicroBlogType == 10 ? XmlChildByName(root, QStringLiteral("data")) : root;
}

// Counts the request about to be made, so callers invoke it before sending. They build the message
// with the count plus one, which is the number this call reaches.
void TPvJMicroBlogOAuthApi::requestGuard(const QString& message)
{
    if (++m_requestCount > kRequestLimit)
        throw pv::Exception(message);
}

// The shared loop of the status listings: build the page's address, send, check, read, then decide
// whether to go on. Req needs Url, SinceDate and Count, Res needs Statuses and Response, and what
// differs between the listings belongs in the rule. The template is defined here, so the functions
// that use it have to stay in this file.
template <class Req, class Res>
void TPvJMicroBlogOAuthApi::runListing(const ListingRule& rule, const Req& request, const QString& sinceId, Res& result)
{
    // Both members outlive the call and feed the page addresses below. A value left by an earlier
    // listing would make this one start in the wrong place.
    PageTime.clear();
    Cursor.clear();
    ResetExecutionStatus();
    // These listings do not call the base-class method of the same name, as ShowStatus does, so
    // the operation code comes from the rule.
    Operation = rule.operation;
    m_http.SetOnProgress({});
    DoProgress(10);
    runFrame([&] {
        // Type 10 pages by time and needs a starting value for its first address: the since-date,
        // or the fixed date 36500 when none is given. With the page template (tencentPage 2)
        // PageTime starts empty.
        if (MicroBlogType == 10 && rule.tencentPage != 2)
            PageTime = TPvLibUtils::DateTimeToUnixText(request.SinceDate > 0 ? request.SinceDate : pv::TDateTime(36500));
        QString address;
        QByteArray reply;
        const auto guard = [&] {
            if (m_requestCount + 1 <= kRequestLimit) {
                ++m_requestCount;
                return;
            }
            // The list is emptied so that the caller does not take a listing stopped by the limit
            // for a complete one.
            result.Statuses.clear();
            // The address is the unsigned one: no signature or token reaches a message.
            const QString message = rule.longGuard
                                        ? pv::Format(QString::fromLatin1(rule.guard), m_requestCount + 1, address, Cursor,
                                                     PageTime, DecodeReplyText(reply))
                                        : pv::Format(QString::fromLatin1(rule.guard), m_requestCount + 1);
            throw pv::Exception(message);
        };
        for (int page = 1; Continue; ++page) {
            if (rule.countFirst)
                guard();
            if (MicroBlogType == 10 && rule.tencentPage == 0) {
                // The first page has no last status and sends "0"; later pages send the id of the
                // last status read so far. If that is 77, the markers become 2, the page time and
                // 77.
                const QString lastId = result.Statuses.isEmpty() ? QStringLiteral("0") : result.Statuses.back().Id;
                address = FillMarkers(request.Url, {QStringLiteral("2"), PageTime, lastId});
            } else if (MicroBlogType == 10 && rule.tencentPage == 1) {
                // No id is sent here, so only a change of PageTime moves the listing to another
                // page.
                address = FillMarkers(request.Url, {QStringLiteral("2"), PageTime});
            } else if (MicroBlogType == 11) {
                if (!FillSinceIdTemplate(request.Url, Cursor, address))
                    break;
            } else if (MicroBlogType == 13) {
                // The address does not depend on the page number. That is enough because type 13
                // never sets more below and ends after one request.
                address = request.Url;
                if (request.SinceDate != 0)
                    address += QStringLiteral("&offset=") + enc(FormatRequestDate(request.SinceDate));
            } else if (!FillPageTemplateEx(request.Url, page, address, PageTime)) {
                break;
            }
            SendSignedRequest(address, kMethodGet, reply);
            // Stored before the reply is checked, so the caller can see a refused answer too.
            result.Response = reply;
            TraceResponse(reply);
            if (!rule.countFirst)
                guard();
            ReportPageProgress(page);
            // A refused page ends the listing, but the statuses read from earlier pages stay in
            // the result.
            if (!CheckReply(reply))
                break;
            bool more = false;
            if (!isJson(MicroBlogType)) {
                const QDomElement root = XmlDocument.documentElement();
                const bool since = rule.xml == ListingRule::Xml::SinceAll
                                   || (rule.xml == ListingRule::Xml::TencentSince && MicroBlogType == 10);
                more = since ? ParseXmlStatusListSince(root, result.Statuses, request.SinceDate)
                             : ParseXmlStatusList(sinceId, root, result.Statuses);
            } else {
                const TPvJJSONRef root = Json.GetRoot();
                const bool read = rule.jsonSince ? ParseJsonStatusListSince(root, result.Statuses, request.SinceDate)
                                                 : ParseJsonStatusList(sinceId, root, result.Statuses);
                // A JSON listing goes on only if the reader wants more, a cursor is present for
                // the next address and no since-id was given. With a since-id it therefore ends
                // after one page.
                more = MicroBlogType != 13 && read && !Cursor.isEmpty() && sinceId.isEmpty();
            }
            if (rule.noEndsBeforeCut && !more)
                break;
            // A Count of zero or less means no maximum. With Count 20 and pages of 15, the second
            // page brings 30 statuses, the list is cut to 20 and no third request is made.
            if (request.Count > 0 && result.Statuses.size() >= request.Count) {
                result.Statuses.resize(request.Count);
                break;
            }
            if (!more)
                break;
        }
    });
    // Reached after a failure as well, because runFrame turns exceptions into the execution
    // status, so the progress does not stop halfway.
    DoProgress(100);
}

// The one listing here that counts a request after sending it. Type 10 pages by time and last id
// and is limited by date; the other XML services are limited by since-id.
void TPvJMicroBlogOAuthApi::GetUserStatus(TPvMBMicroBlogGetUserStatusRec request, TPvMBMicroBlogGetUserStatusResultRec& result)
{
    static const ListingRule rule{4, "MicroBlog GetUserStatus Circle Count: %d; Link: %s;FCursor: %s; TimeStamp: %s; Response: %s",
                                  true, 0, false, ListingRule::Xml::TencentSince, false, false};
    runListing(rule, request, request.SinceId, result);
}

// Every service is read up to the since-date. The since-id does not limit the reading, but a
// non-empty one still keeps a JSON listing to one page.
void TPvJMicroBlogOAuthApi::GetFriendsStatus(TPvMBMicroBlogGetFriendsStatusRec request,
                                             TPvMBMicroBlogGetFriendsStatusResultRec& result)
{
    static const ListingRule rule{7, "MicroBlog GetFriendsStatus Circle Count: %d; Link: %s;FCursor: %s; TimeStamp: %s; Response: %s",
                                  true, 1, true, ListingRule::Xml::SinceAll, true, true};
    runListing(rule, request, request.SinceId, result);
}

// Replies are read by since-id on every service. The since-date still matters for the addresses:
// it sets the starting time of type 10 and the offset of type 13.
void TPvJMicroBlogOAuthApi::GetFavorites(TPvMBMicroBlogGetFavoritesRec request, TPvMBMicroBlogGetFavoritesResultRec& result)
{
    static const ListingRule rule{13, "MicroBlog GetFavorites Circle Count: %d", false, 0, true, ListingRule::Xml::ListAll, false, true};
    runListing(rule, request, request.SinceId, result);
}

// Differs from GetFavorites in its XML reader: type 10 stops at the since-date, the other XML
// services at the since-id.
void TPvJMicroBlogOAuthApi::GetReplies(TPvMBMicroBlogGetRepliesRec request, TPvMBMicroBlogGetRepliesResultRec& result)
{
    static const ListingRule rule{14, "MicroBlog GetReplies Circle Count: %d", false, 0, true, ListingRule::Xml::TencentSince, false, true};
    runListing(rule, request, request.SinceId, result);
}

void TPvJMicroBlogOAuthApi::GetSpecUserStatus(TPvMBMicroBlogGetSpecUserStatusRec request,
                                              TPvMBMicroBlogGetSpecUserStatusResultRec& result)
{
    static const ListingRule rule{17, "MicroBlog GetSpecUserStatus Circle Count: %d", false, 0, true, ListingRule::Xml::ListAll, false, true};
    runListing(rule, request, request.SinceId, result);
}

// Type 10 uses the page template like the other XML services. The maximum count is applied to the
// last page too, unlike in GetSpecUserRetweetedStatus.
void TPvJMicroBlogOAuthApi::GetRetweetedStatus(TPvMBMicroBlogGetRetweetedStatusRec request,
                                               TPvMBMicroBlogGetRetweetedStatusResultRec& result)
{
    static const ListingRule rule{30, "MicroBlog GetRetweetedStatus Circle Count: %d", false, 2, true, ListingRule::Xml::ListAll, false, false};
    runListing(rule, request, request.SinceId, result);
}

void TPvJMicroBlogOAuthApi::GetSpecUserRetweetedStatus(TPvMBMicroBlogGetSpecUserRetweetedStatusRec request,
                                                       TPvMBMicroBlogGetSpecUserRetweetedStatusResultRec& result)
{
    static const ListingRule rule{31, "MicroBlog GetSpecUserRetweetedStatus Circle Count: %d", false, 2, true,
                                  ListingRule::Xml::ListAll, false, true};
    runListing(rule, request, request.SinceId, result);
}

// The answer is handed back as text in result.Response and is not read into statuses.
void TPvJMicroBlogOAuthApi::GetPublicStatus(TPvMBMicroBlogGetPublicStatusRec request,
                                            TPvMBMicroBlogGetPublicStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::GetPublicStatus(request, result);
    ResetExecutionStatus();
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodGet, result.Response);
        TraceResponse(result.Response);
    });
}

void TPvJMicroBlogOAuthApi::Search(TPvMBMicroBlogSearchRec request, TPvMBMicroBlogSearchResultRec& result)
{
    TPvJMicroBlogCommonApi::Search(request, result);
    ResetExecutionStatus();
    runFrame([&] {
        QString address;
        for (int page = 1; Continue; ++page) {
            if (!FillPageTemplate(request.Url, page, address))
                break;
            // Counted before sending, so the request that would pass the limit is not made.
            requestGuard(pv::Format(QStringLiteral("MicroBlog Search Circle Count: %d"), m_requestCount + 1));
            SendSignedRequest(address, kMethodGet, result.Response);
            TraceResponse(result.Response);
            CheckReply(result.Response);
        }
    });
}

void TPvJMicroBlogOAuthApi::ShowStatus(TPvMBMicroBlogShowStatusRec request, TPvMBMicroBlogShowStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::ShowStatus(request, result);
    ResetExecutionStatus();
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodGet, result.Response);
        TraceResponse(result.Response);
        if (!CheckReply(result.Response))
            return;
        if (isJson(MicroBlogType))
            ParseJsonStatus(Json.GetRoot(), result.Status);
        else
            ParseXmlStatus(singleItemNode(), result.Status);
    });
}

// Deletes one status. Types 10 and 13 only set the flag, while the others also return the status
// the service sends back.
void TPvJMicroBlogOAuthApi::DestroyStatus(TPvMBMicroBlogDestroyStatusRec request, TPvMBMicroBlogDestroyStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::DestroyStatus(request, result);
    ResetExecutionStatus();
    // Set before anything is sent, so a refusal or an exception leaves the answer at not deleted.
    result.Deleted = 0;
    runFrame([&] {
        // Type 10 takes the id in the body. The other types get an empty body, so request.Url
        // alone has to name the status.
        const QString body = MicroBlogType == 10 ? QStringLiteral("format=xml&id=") + enc(request.StatusId) : QString();
        SendSignedRequest(request.Url, kMethodPost, result.Response, body);
        TraceResponse(result.Response);
        if (!CheckReply(result.Response))
            return;
        if (MicroBlogType == 10) {
            result.Deleted = 1;
        } else if (MicroBlogType == 13) {
            // An accepted reply is not enough for this type: any success_text other than "ok"
            // leaves Deleted at 0.
            result.Deleted = ReadJsonText(Json.GetRoot(), QStringLiteral("success_text")) == u"ok" ? 1 : 0;
        } else {
            if (isJson(MicroBlogType))
                ParseJsonStatus(Json.GetRoot(), result.Status);
            else
                ParseXmlStatus(singleItemNode(), result.Status);
            result.Deleted = 1;
        }
    });
}

void TPvJMicroBlogOAuthApi::VerifyCredentials(TPvMBMicroBlogVerifyCredentialsRec request,
                                              TPvMBMicroBlogVerifyCredentialsResultRec& result)
{
    TPvJMicroBlogCommonApi::VerifyCredentials(request, result);
    ResetExecutionStatus();
    result.Verified = 0;
    // Catches its own exceptions instead of using runFrame, because a failed check of the account
    // is merged by MergeVerifyFailure, which is also given the HTTP caller.
    try {
        SendSignedRequest(request.Url, kMethodGet, result.Response);
        TraceResponse(result.Response);
        if (CheckReply(result.Response)) {
            if (isJson(MicroBlogType))
                ParseJsonExtendedUserProfile(Json.GetRoot(), result.User);
            else
                ParseXmlExtendedUserProfile(singleItemNode(), result.User);
            // The flag is worked out from the user just read as well as the raw reply, so the
            // profile has to be parsed first.
            result.Verified = VerifiedFlag(result.User, result.Response);
        }
    } catch (const std::exception& e) {
        MergeVerifyFailure(m_http, e);
    }
}

// Finds the first user in the reply's user element other than the signed-in account. Each user is
// an element named after the account and holding the nick. If the own account is ann and an
// element bob holding "Bob" follows, ann's element is cut out and "Bob" is returned. The result is
// empty when the own name is unknown or not listed, or when no one else is.
QString TPvJMicroBlogOAuthApi::ExtractMentionedNick(const QString& text) const
{
    QString users = TPvLibUtils::GetTextBetween(text, QStringLiteral("<user>"), QStringLiteral("</user>"), false);
    const QString name = UserInfo.UserName;
    if (name.isEmpty())
        return {};
    const QString open = u'<' + name + u'>';
    const QString close = QStringLiteral("</") + name + u'>';
    const qsizetype start = users.indexOf(open);
    if (start < 0)
        return {};
    const qsizetype end = users.indexOf(close, start);
    // If the closing tag is missing, everything from the own element to the end is dropped, and
    // the result is then empty unless another element came before it.
    users.remove(start, end < 0 ? users.size() - start : end + close.size() - start);
    const qsizetype gt = users.indexOf(u'>');
    if (gt < 0)
        return {};
    const qsizetype lt = users.indexOf(QLatin1String("</"), gt);
    // Takes the text between the first opening tag and the next closing one. For bob, the tag ends
    // at 4 and the closing one starts at 8, which gives the three characters from 5.
    return lt < 0 ? QString() : users.mid(gt + 1, lt - gt - 1);
}

// Publishes a new status, a reply or a repost, depending on which id is filled. The body is built
// for the service first, then sent and read inside the frame.
void TPvJMicroBlogOAuthApi::UpdateStatus(TPvMBMicroBlogUpdateStatusRec request, TPvMBMicroBlogUpdateStatusResultRec& result)
{
    TPvJMicroBlogCommonApi::UpdateStatus(request, result);
    ResetExecutionStatus();
    const QString text = enc(request.Text);
    const QString& reply = request.InReplyToStatusId;
    const QString& repost = request.RetweetedStatusId;
    QString body;
    switch (MicroBlogType) {
    case 1:
        // A repost sends no body, so request.Url has to name the status. SourcePart is joined
        // without a separator, so a non-empty one has to end with "&".
        body = repost.isEmpty() ? request.SourcePart + (reply.isEmpty() ? QString() : QStringLiteral("in_reply_to_status_id=") + enc(reply) + u'&')
                                      + QStringLiteral("status=") + text
                                : QString();
        break;
    case 3:
        body = request.SourcePart;
        // When both ids are given, the reply wins and the repost id is ignored.
        if (!reply.isEmpty())
            body += QStringLiteral("in_reply_to_status_id=") + enc(reply) + u'&';
        else if (!repost.isEmpty())
            body += QStringLiteral("repost_status_id=") + enc(repost) + u'&';
        body += QStringLiteral("status=") + text;
        break;
    case 8:
    case 9:
        body = request.SourcePart;
        if (!reply.isEmpty()) {
            // A reply is sent as a comment on the status: id 5 with the text "hi" gives
            // "id=5&comment=hi", and a comment id adds cid. A repost uses the same id field, and
            // its text is optional.
            body += QStringLiteral("id=") + enc(reply) + QStringLiteral("&comment=") + text;
            if (!request.CommentId.isEmpty())
                body += QStringLiteral("&cid=") + enc(request.CommentId);
        } else if (!repost.isEmpty()) {
            body += QStringLiteral("id=") + enc(repost);
            if (!request.Text.isEmpty())
                body += QStringLiteral("&status=") + text;
        } else {
            body += QStringLiteral("status=") + text;
        }
        break;
    case 10:
        body = QStringLiteral("format=xml&content=") + text + QStringLiteral("&clientip=127.0.0.1&jing=&wei=&syncflag=0");
        // Replies and reposts share the reid field, so the body does not tell them apart; that is
        // left to request.Url.
        if (!reply.isEmpty() || !repost.isEmpty())
            body += QStringLiteral("&reid=") + enc(reply.isEmpty() ? repost : reply);
        break;
    case 11:
    case 12:
        if (!reply.isEmpty()) {
            // Types 11 and 12 differ only in the name of the reply's text field.
            body = QStringLiteral("id=") + enc(reply) + u'&' + (MicroBlogType == 12 ? QStringLiteral("comment=") : QStringLiteral("status=")) + text;
        } else if (!repost.isEmpty()) {
            body = QStringLiteral("id=") + enc(repost);
            if (!request.Text.isEmpty())
                body += QStringLiteral("&status=") + text;
        } else {
            body = QStringLiteral("status=") + text;
        }
        break;
    case 13:
        // The qualifier is a colon that is already percent-encoded, so it must not go through enc
        // again.
        body = QStringLiteral("content=") + text + QStringLiteral("&qualifier=%3A");
        // A reply puts the id of its target in front and sends no language; only a new entry names
        // one.
        if (!reply.isEmpty())
            body = QStringLiteral("plurk_id=") + enc(reply) + u'&' + body;
        else
            body += IsChineseMarketBuild ? QStringLiteral("&lang=cn") : QStringLiteral("&lang=en");
        break;
    default:
        break;
    }
    runFrame([&] {
        SendSignedRequest(request.Url, kMethodPost, result.Response, body);
        TraceResponse(result.Response);
        // The answer is kept rather than acted on at once, because an empty reply from type 3 is
        // reported as a repeated message whether or not the check accepted it.
        const bool accepted = CheckReply(result.Response);
        if (MicroBlogType == 3 && result.Response.trimmed().isEmpty()) {
            m_firstError = false;
            SetFaultError(QStringLiteral("请勿发重复信息！"));
            return;
        }
        if (!accepted)
            return;
        if (isJson(MicroBlogType))
            ParseJsonStatus(Json.GetRoot(), result.Status);
        else
            ParseXmlStatus(singleItemNode(), result.Status);
        // These services can accept the request and return a status whose text says that it has
        // been deleted. That is reported as an error and not as a published status.
        if ((MicroBlogType == 8 || MicroBlogType == 9) && result.Status.Text == u"此微博已被删除。") {
            SetFaultError(result.Status.Text);
        } else if (MicroBlogType == 10) {
            const QString newId = result.Status.Id;
            // Type 10 gets a second of waiting before the new status is read back by its id.
            pause(1000);
            // From here the execution status describes the reading back and no longer the
            // publishing request.
            ResetExecutionStatus();
            result.Status = TPvMBMicroBlogStatusRec{};
            const QString show = GetApiHostAddress() + QStringLiteral("/api/t/show?format=xml&id=") + enc(newId);
            SendSignedRequest(show, kMethodGet, result.Response);
            if (CheckReply(result.Response))
                ParseXmlStatus(singleItemNode(), result.Status);
            if (result.Status.Text.isEmpty()) {
                const QString nick = ExtractMentionedNick(DecodeReplyText(result.Response));
                if (nick.isEmpty()) {
                    m_firstError = false;
                    SetFaultError(pv::Format(QStringLiteral("信息发布成功，但是由于信息有敏感词，所以信息无法公开：%s"), nick));
                    m_status.ErrorCode = 100;
                }
            }
        }
    });
    applyDuplicateRule();
}

// Works on the finished execution status, so it is called after runFrame. It acts only on a
// failure of type 1 whose message contains the phrase, and drops whatever text surrounds it.
void TPvJMicroBlogOAuthApi::applyDuplicateRule()
{
    if (MicroBlogType == 1 && !m_status.Success && m_status.ErrorMessage.contains(QLatin1String("Status is a duplicate."))) {
        m_firstError = false;
        SetFaultError(QStringLiteral("Status is a duplicate."));
    }
}
