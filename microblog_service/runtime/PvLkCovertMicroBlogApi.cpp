/*
 * Runs microblog operations for a caller: it turns account and request into an API record, sends
 * it through a new facade, and converts the answer into the caller's records. Nearly every
 * operation goes through Send, which refuses calls that cannot work, connects, and leaves the
 * outcome in m_status; the two sign-in steps connect directly. Timelines may join several
 * listings, and then the newest item is tracked across them. Cancel may come from another thread,
 * so the current facade is exchanged under m_apiLock. After a call the caller has to look at the
 * status, because results read before a failure are partly kept.
 */
#include "microblog_service/runtime/PvLkCovertMicroBlogApi.h"

#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvMicroBlogApi.h"
#include "microblog_service/api/PvMicroBlogApiSettings.h"

#include <QDateTime>
#include <QUrl>

using namespace PvMicroBlogEndpoint;

namespace {

// Converts the fields a status and its repeated status share. Texts meant for reading go through
// ServiceText; ids, dates, picture addresses and reply names are copied as they came.
void copyBase(std::int32_t service, const TPvMBMicroBlogRetweetStatusRec& from, TPvLkMBMRetweetStatusRec& to)
{
    to.CreatedAt = from.CreatedAt;
    to.Id = from.Id;
    to.Text = TPvLkCovertMicroBlogApi::ServiceText(service, from.Text);
    to.HtmlText = TPvLkCovertMicroBlogApi::ServiceText(service, from.HtmlText);
    to.Source = from.Source;
    // For these services the source may be an HTML link, whose text becomes the name and whose
    // target becomes the address. For other codes SourceName and SourceUrl are left alone.
    if (service >= 1 && service <= 13) {
        const int close = from.Source.indexOf(QStringLiteral("</a>"));
        // Searches backwards from the closing tag for the end of the opening one. With the closing
        // tag at 15 and the bracket at 11, the name is the 3 characters from 12. Without a closing
        // tag the whole source is the name.
        const int open = close < 0 ? -1 : from.Source.lastIndexOf(u'>', close);
        to.SourceName = open < 0 ? from.Source : from.Source.mid(open + 1, close - open - 1);
        const int href = from.Source.indexOf(QStringLiteral("href=\""));
        if (href >= 0) {
            // 6 is the length of the searched text, from the h up to and including the quote, so
            // start is the first character of the address. An address without a closing quote is
            // not taken.
            const int start = href + 6;
            const int end = from.Source.indexOf(u'"', start);
            if (end >= 0)
                to.SourceUrl = from.Source.mid(start, end - start);
        }
    }
    to.ThumbnailPic = from.ThumbnailPic;
    to.MiddlePic = from.MiddlePic;
    to.OriginalPic = from.OriginalPic;
    to.Truncated = from.Truncated;
    to.InReplyToStatusId = from.InReplyToStatusId;
    to.InReplyToUserId = from.InReplyToUserId;
    to.Favorited = from.Favorited;
    to.InReplyToUserName = from.InReplyToUserName;
    to.InReplyToNickName = from.InReplyToNickName;
    to.User = TPvLkCovertMicroBlogApi::ConvertUser(service, from.User);
}

// Twitter's page of a status: the poster's login handle (not the display name) and the id.
QString covertPermalink(const QString& webHost, const QString& userName, const QString& id)
{
    // Handle and id are percent-encoded, so a slash or question mark in them cannot change the
    // shape of the address. Handle abc and id 42 give a path of abc/status/42.
    return QStringLiteral("http://") + webHost + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(userName))
           + QStringLiteral("/status/") + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// Reads the names from the API record, not from the converted one. An empty host means the service
// has no such links, and then nothing is set.
void covertAddPermalinks(const QString& webHost, const TPvMBMicroBlogRetweetStatusRec& from, TPvLkMBMRetweetStatusRec& to)
{
    if (webHost.isEmpty())
        return;
    // Each link is made only if both its parts are known, since half an address would lead to a
    // wrong page.
    if (!from.User.UserName.isEmpty() && !from.Id.isEmpty())
        to.Permalink = covertPermalink(webHost, from.User.UserName, from.Id);
    if (!from.InReplyToStatusId.isEmpty() && !from.InReplyToUserName.isEmpty())
        to.InReplyToPermalink = covertPermalink(webHost, from.InReplyToUserName, from.InReplyToStatusId);
}

// Comments have their own smaller record, without pictures or links, and so do not go through
// copyBase.
TPvLkMBMBasicCommentRec covertBasicComment(std::int32_t service, const TPvMBMicroBlogBasicCommentRec& from)
{
    TPvLkMBMBasicCommentRec r;
    r.CreatedAt = from.CreatedAt;
    r.Id = from.Id;
    r.Text = TPvLkCovertMicroBlogApi::ServiceText(service, from.Text);
    r.Source = from.Source;
    r.Favorited = from.Favorited;
    r.Truncated = from.Truncated;
    r.User = TPvLkCovertMicroBlogApi::ConvertUser(service, from.User);
    return r;
}

// Filled by position: id, login handle, screen name. The order must match the members of the
// record.
TPvJMicroBlogUserInfoRec userInfo(const TPvJMBMUserNameInfoRec& names)
{
    return {names.UserId, names.UserName, names.ScreenName};
}

// Uses new settings on each call, so a stored host that was changed applies from the next request
// on. An empty result marks a column the service lacks.
QString endpointUrl(const TPvLkMBMMicroBlogInfoRec& info, int column)
{
    return MicroBlogEndpointUrl(TPvMicroBlogApiSettings(), info.MicroBlogType, column);
}

// The form prefix of a write.
QString sourcePart(const TPvLkMBMMicroBlogInfoRec& info)
{
    return PvMicroBlogRules::SourcePart(info.MicroBlogType, info.Source, info.CustomConsumerKey);
}

// A request without an address is not sent: the service lacks it.
bool unsupported(const QString& url, TPvLkExecutionStatusRec& status)
{
    if (!url.isEmpty())
        return false;
    // 128 is the code for an unsupported operation, the same one the constructor sets. The error
    // class and message stay empty.
    status = {false, 128, {}, {}};
    return true;
}

} // namespace

TPvLkCovertMicroBlogApi::TPvLkCovertMicroBlogApi()
{
    // Nothing ran yet: "unsupported" until the first call completes.
    m_status.Success = false;
    // Without this a status asked for before the first call would not tell that nothing has run.
    m_status.ErrorCode = 128;
}

TPvLkCovertMicroBlogApi::~TPvLkCovertMicroBlogApi() = default;

// Makes a service's text readable. Services 1, 3 and 10 get their HTML references decoded, service
// 4 only has its non-breaking space reference turned into a plain space, and others keep the text.
// Apply it once per text: a second decoding would also turn references that the writer typed
// literally into characters.
QString TPvLkCovertMicroBlogApi::ServiceText(std::int32_t service, const QString& text)
{
    if (service == 1 || service == 3 || service == 10)
        return TPvLibUtils::HTMLDecodeText(text);
    if (service == 4) {
        // The replacement works in place, so it needs a copy of the constant argument.
        QString copy = text;
        return copy.replace(QStringLiteral("&#160;"), QStringLiteral(" "));
    }
    return text;
}

// Converts the names, the location and the description, but not the two addresses, which must stay
// exactly as sent.
TPvLkMBMUserRec TPvLkCovertMicroBlogApi::ConvertUser(std::int32_t service, const TPvMBMicroBlogUserRec& user)
{
    TPvLkMBMUserRec r;
    r.Id = user.Id;
    r.UserName = ServiceText(service, user.UserName);
    r.NickName = ServiceText(service, user.NickName);
    r.Location = ServiceText(service, user.Location);
    r.Description = ServiceText(service, user.Description);
    r.ProfileImageUrl = user.ProfileImageUrl;
    r.Url = user.Url;
    r.Protected = user.Protected;
    r.FollowersCount = user.FollowersCount;
    r.FriendsCount = user.FriendsCount;
    r.StatusesCount = user.StatusesCount;
    return r;
}

// Convenient for a single status. It looks the host up each time, so list readers use the overload
// that takes a host they have fetched once.
TPvLkMBMStatusRec TPvLkCovertMicroBlogApi::ConvertStatus(std::int32_t service, const TPvMBMicroBlogStatusRec& status)
{
    return ConvertStatus(service, status, PermalinkHost(service));
}

// Only service 1 has a host here; the empty text for the others switches the status links off.
QString TPvLkCovertMicroBlogApi::PermalinkHost(std::int32_t service)
{
    return service == 1 ? TPvMicroBlogApiSettings().Value(QStringLiteral("TwitterWebHost")) : QString();
}

// Status and repeated status take the same two steps, one after the other. The links come from the
// unconverted names, so they do not depend on what copyBase did to the texts.
TPvLkMBMStatusRec TPvLkCovertMicroBlogApi::ConvertStatus(std::int32_t service, const TPvMBMicroBlogStatusRec& status,
                                                         const QString& permalinkHost)
{
    TPvLkMBMStatusRec r;
    copyBase(service, status, r);
    copyBase(service, status.RetweetedStatus, r.RetweetedStatus);
    covertAddPermalinks(permalinkHost, status, r);
    covertAddPermalinks(permalinkHost, status.RetweetedStatus, r.RetweetedStatus);
    return r;
}

TPvLkMBMBasicUserRec TPvLkCovertMicroBlogApi::ConvertBasicUser(std::int32_t service,
                                                              const TPvMBMicroBlogBasicUserProfileRec& user)
{
    TPvLkMBMBasicUserRec r;
    r.User = ConvertUser(service, user.User);
    // The status record has the same type on both sides, so it is copied whole and then only its
    // text is replaced by the converted one.
    r.Status = user.Status;
    r.Status.Text = ServiceText(service, user.Status.Text);
    return r;
}

// The flat name fields and the two full user records repeat each other, so both are converted the
// same way and agree afterwards.
TPvLkMBMDirectMessageInfoRec TPvLkCovertMicroBlogApi::ConvertMessage(std::int32_t service,
                                                                    const TPvMBMicroBlogDirectMessageInfoRec& message)
{
    TPvLkMBMDirectMessageInfoRec r;
    r.Id = message.Id;
    r.SenderId = message.SenderId;
    r.Text = ServiceText(service, message.Text);
    r.RecipientId = message.RecipientId;
    r.CreatedAt = message.CreatedAt;
    r.SenderUserName = ServiceText(service, message.SenderUserName);
    r.SenderNickName = ServiceText(service, message.SenderNickName);
    r.RecipientUserName = ServiceText(service, message.RecipientUserName);
    r.RecipientNickName = ServiceText(service, message.RecipientNickName);
    r.Sender = ConvertUser(service, message.Sender);
    r.Recipient = ConvertUser(service, message.Recipient);
    return r;
}

// Combines the status commented on, the comment answered and the comment itself. Parts the service
// did not send come out as empty records.
TPvLkMBMCommentInfoRec TPvLkCovertMicroBlogApi::ConvertComment(std::int32_t service, const TPvMBMicroBlogCommentInfoRec& comment)
{
    TPvLkMBMCommentInfoRec r;
    r.Status = ConvertStatus(service, comment.Status);
    r.ReplyComment = covertBasicComment(service, comment.ReplyComment);
    r.Comment = covertBasicComment(service, comment.Comment);
    return r;
}

// The status inside a profile gets the same treatment as in ConvertBasicUser: copied whole, then
// its text converted.
TPvLkMBMUserProfileRec TPvLkCovertMicroBlogApi::ConvertProfile(std::int32_t service,
                                                              const TPvMBMicroBlogExtendedUserProfileRec& profile)
{
    TPvLkMBMUserProfileRec r;
    r.User = ConvertUser(service, profile.User);
    r.CreatedAt = profile.CreatedAt;
    r.FavouritesCount = profile.FavouritesCount;
    r.UtcOffset = profile.UtcOffset;
    r.TimeZone = profile.TimeZone;
    r.Status = profile.Status;
    r.Status.Text = ServiceText(service, profile.Status.Text);
    return r;
}

bool TPvLkCovertMicroBlogApi::IsActive()
{
    std::lock_guard lock(m_apiLock);
    // m_api stays set after an operation has ended, so the facade alone does not prove activity;
    // m_running has to be asked as well.
    return m_running && m_api && !m_api->GetCancelled();
}

void TPvLkCovertMicroBlogApi::Cancel()
{
    // Kept for the calls to come, even when no facade exists yet: none of them is sent.
    m_cancelled = true;
    // The flag is set before the lock is taken, and Connect tests it after storing its facade
    // under the same lock. So either this call finds the new facade, or Connect finds the flag; a
    // cancel cannot fall between the two.
    std::lock_guard lock(m_apiLock);
    if (!m_running)
        return; // the outcome of the last call stays as it was
    // Gives the running call an aborted outcome at once; TakeStatus later replaces it with what
    // the facade reports.
    SetAbortedStatus(m_status);
    if (m_api)
        m_api->Cancel();
}

// Works with a facade of its own and writes the outcome to the caller's record. m_api and m_status
// are not touched, so Cancel does not reach a download, and the status of the last operation
// survives it.
void TPvLkCovertMicroBlogApi::DownloadFile(const QString& url, const QString& fileName, TPvLkExecutionStatusRec& status)
{
    pv::IntfPtr<IPvMicroBlogApi> api = NewMicroBlogApi();
    api->DownloadFile(url, fileName);
    api->GetExecutionStatus(status);
}

// Makes a new facade for each request, so no setting of an earlier call is carried over. The
// service code is set first, because a facade has no client until the code chooses one. The
// returned reference is kept alive by m_api and is valid until the next Connect.
IPvMicroBlogApi& TPvLkCovertMicroBlogApi::Connect(const TPvLkMBMMicroBlogInfoRec& info)
{
    // Clears the outcome of the call before, so an old error cannot be taken for the new one.
    m_status = {};
    m_info = info;
    pv::IntfPtr<IPvMicroBlogApi> api = NewMicroBlogApi();
    api->SetMicroBlogType(info.MicroBlogType);
    api->SetCharset(0);
    // Only services 1 and 2 join a second listing to a timeline, so only their progress is split
    // in two.
    const bool halves = info.MicroBlogType == 1 || info.MicroBlogType == 2;
    // Maps the progress of one request to that of the whole operation. In phase 1 a value of 80
    // becomes 40, in phase 50 it becomes 90, and in phase 0 it passes unchanged. The division
    // drops fractions, so 99 becomes 49. The handler uses this object, which must outlive the
    // request.
    api->SetOnProgress([this, halves](int& percent) {
        const int phase = m_progressPhase;
        if (halves && phase == 1)
            percent = percent / 2;
        else if (halves && phase == 50)
            percent = percent / 2 + 50;
        if (m_onProgress)
            m_onProgress(percent);
    });
    // A proxy in the account record is passed on only if UseProxy is set; otherwise an empty
    // record is given.
    api->InitConnection(info.Secure != 0, info.UseProxy ? info.Proxy : TPvJProxyRec{});
    api->SetOAuthInfo({info.OAuthToken, info.OAuthTokenSecret});
    api->SetCustomUserInfo({info.CustomConsumerKey, info.CustomConsumerSecret});
    api->SetUserInfo(userInfo(info.UserNames));
    {
        // The facade is published only now, fully set up, so a Cancel from another thread never
        // meets one that is half prepared.
        std::lock_guard lock(m_apiLock);
        m_api = api;
        // A cancel that came before this call stops it too.
        if (m_cancelled)
            m_api->Cancel();
    }
    return *api;
}

// Needs a facade, so it may be called only after Connect. It overwrites the whole status,
// including one that Cancel has written meanwhile.
void TPvLkCovertMicroBlogApi::TakeStatus()
{
    m_api->GetExecutionStatus(m_status);
}

// The common path of the requests. It returns true if the operation was called, not if it
// succeeded, so callers also look at m_status.Success. If it returns false, answer is untouched
// and m_status holds the reason: unsupported, missing id or cancelled.
template <class ApiReq, class ApiRes>
bool TPvLkCovertMicroBlogApi::Send(const TPvLkMBMMicroBlogInfoRec& info, void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&),
                                   ApiReq& r, ApiRes& answer, const Needs& needs)
{
    // The address is tested before the id, so an operation the service lacks is reported as
    // unsupported even if the id is missing too. Both tests come before Connect, and no facade is
    // made for a refused call.
    if (unsupported(r.Url, m_status) || (needs.Id && MissingId(*needs.Id, QString::fromUtf8(needs.Missing))))
        return false;
    // Saves the connection if a cancel has already come. One that comes later is caught in
    // Connect.
    if (m_cancelled) {
        SetAbortedStatus(m_status);
        return false;
    }
    // Decided at compile time: records without a LoginName member are sent without name and
    // password.
    if constexpr (requires { r.LoginName; }) {
        r.LoginName = info.UserNames.UserName;
        r.Password = info.Password;
    }
    IPvMicroBlogApi& api = Connect(info);
    (api.*op)(r, answer);
    // Must follow each operation directly, since the operation itself returns nothing and the next
    // Connect replaces the facade.
    TakeStatus();
    return true;
}

// For operations whose answer is one status. After a failure the caller's record keeps what it
// held before.
template <class ApiReq, class ApiRes>
void TPvLkCovertMicroBlogApi::SendForStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                            void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), ApiReq& r,
                                            TPvLkMBMStatusRec& status, const Needs& needs)
{
    ApiRes answer;
    if (Send(info, op, r, answer, needs) && m_status.Success)
        status = ConvertStatus(info.MicroBlogType, answer.Status);
}

void TPvLkCovertMicroBlogApi::UpdateStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMUpdateStatusRec& request,
                                           TPvLkMBMUpdateStatusResultRec& result)
{
    // Marks the operation as running until the method returns. IsActive and Cancel rely on it, so
    // each public operation needs one mark around all its requests.
    const Running running(m_running);
    TPvMBMicroBlogUpdateStatusRec r;
    // The column has to be qualified: inside this class the plain name UpdateStatus means the
    // method.
    r.Url = endpointUrl(info, PvMicroBlogEndpoint::UpdateStatus);
    r.SourcePart = sourcePart(info);
    r.Text = request.Text;
    SendForStatus(info, &IPvMicroBlogApi::UpdateStatus, r, result.Status);
}

// Fetches a profile as part of an operation. It sets no running mark, because its callers already
// hold one, and it replaces m_status with the outcome of its own request. The profile changes only
// if the call succeeded and the user was found.
void TPvLkCovertMicroBlogApi::ShowUserInto(const TPvLkMBMMicroBlogInfoRec& info, const TPvJMBMUserNameInfoRec& target,
                                           TPvLkMBMUserProfileRec& profile)
{
    // The rule receives both the wanted user and the account's own names, and returns an address
    // together with the value that names the user in the request.
    const TPvMBItemAddressRec address =
        PvMicroBlogRules::ShowUserAddress(TPvMicroBlogApiSettings(), info.MicroBlogType, target, info.UserNames);
    TPvMBMicroBlogShowUserRec r;
    r.Url = address.Url;
    r.UserId = address.Value;
    TPvMBMicroBlogShowUserResultRec answer;
    if (Send(info, &IPvMicroBlogApi::ShowUser, r, answer) && m_status.Success && answer.UserFound)
        profile = ConvertProfile(info.MicroBlogType, answer.User);
}

void TPvLkCovertMicroBlogApi::ShowUser(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMShowUserRec& request,
                                       TPvLkMBMShowUserResultRec& result)
{
    const Running running(m_running);
    ShowUserInto(info, request.Target, result.Profile);
}

// Checks the account and returns its profile. For services 2 and 4 this takes two requests, and
// the status at the end is then that of the second, while Verified keeps the result of the first.
void TPvLkCovertMicroBlogApi::VerifyCredentials(const TPvLkMBMMicroBlogInfoRec& info,
                                                const TPvLkMBMVerifyCredentialsRec&,
                                                TPvLkMBMVerifyCredentialsResultRec& result)
{
    const Running running(m_running);
    TPvMBMicroBlogVerifyCredentialsRec r;
    r.Url = endpointUrl(info, PvMicroBlogEndpoint::VerifyCredentials);
    TPvMBMicroBlogVerifyCredentialsResultRec answer;
    if (!Send(info, &IPvMicroBlogApi::VerifyCredentials, r, answer))
        return;
    // The reply text is handed on before the outcome is judged, so a refusal can be shown to the
    // user as well.
    result.Response = TPvLibUtils::RawStringToText(answer.Response, 0);
    // Both are needed: a failed call must not count as verified, and a call that went through may
    // still carry a refusal.
    result.Verified = m_status.Success && answer.Verified;
    // A cancel that came during the first request stops here, before a second one is prepared.
    if (!result.Verified || m_cancelled)
        return;
    const std::int32_t service = info.MicroBlogType;
    if (service == 2 || service == 4) {
        // Their verify answer carries no profile: ask for the user it named.
        const TPvJMBMUserNameInfoRec target{answer.User.User.Id, info.UserNames.UserName, answer.User.User.NickName};
        // Writes straight into the result; if the user cannot be read, the profile stays as it
        // was.
        ShowUserInto(info, target, result.Profile);
        return;
    }
    result.Profile = ConvertProfile(service, answer.User);
    // Falls back to the login name from the account if the answer lacks a handle.
    if (result.Profile.User.UserName.isEmpty())
        result.Profile.User.UserName = info.UserNames.UserName;
}

void TPvLkCovertMicroBlogApi::DestroyStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMDestroyStatusRec& request,
                                            TPvLkMBMDestroyStatusResultRec& result)
{
    // Kind 2 is a reply that was posted as a comment, as UpdateReplierStatus reports it in its own
    // Kind. Such an item is removed through the comment address.
    const int column = request.Kind == 2 ? DestroyComment : PvMicroBlogEndpoint::DestroyStatus;
    RemoveItem(info, column, request.Id, nullptr, &IPvMicroBlogApi::DestroyStatus, result.Deleted,
               [&](const auto& answer) { result.Status = ConvertStatus(info.MicroBlogType, answer.Status); });
}

void TPvLkCovertMicroBlogApi::ShowStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMShowStatusRec& request,
                                         TPvLkMBMShowStatusResultRec& result)
{
    const Running running(m_running);
    // The id goes into the address, the record or both, as the service's rule decides; see
    // ItemRequest.
    auto r = ItemRequest<TPvMBMicroBlogShowStatusRec>(info, PvMicroBlogEndpoint::ShowStatus, request.Id);
    SendForStatus(info, &IPvMicroBlogApi::ShowStatus, r, result.Status);
}

// ---- Timelines and status reads ----

void TPvLkCovertMicroBlogApi::FailArgument(const QString& message)
{
    // Describes a fault in the caller's arguments. The error code stays 0, so the class name and
    // the message are what tells it apart from a network failure.
    m_status = {false, 0, QStringLiteral("EPvArgumentError"), message};
}

// An id made only of spaces counts as missing. The result is true if the call must stop, and
// m_status is already filled then.
bool TPvLkCovertMicroBlogApi::MissingId(const QString& id, const QString& message)
{
    if (!id.trimmed().isEmpty())
        return false;
    FailArgument(message);
    return true;
}

// Collects what the address rules need. The target user and the status id are not part of it; a
// method that needs them sets them before it asks for the address.
TPvMBListRequestInput TPvLkCovertMicroBlogApi::ListInput(const TPvLkMBMMicroBlogInfoRec& info, int column,
                                                         const TPvLkMBMListRequestRec& request) const
{
    TPvMBListRequestInput in;
    in.Service = info.MicroBlogType;
    in.Column = column;
    in.SinceId = request.SinceId;
    in.Count = request.Count;
    in.Account = info.UserNames;
    // The current time in milliseconds, taken once per address, so the rule itself does not have
    // to read the clock.
    in.NowMs = QDateTime::currentMSecsSinceEpoch();
    return in;
}

// Reads one listing and adds it to the result. With further false it is the first listing:
// whatever was read is kept, even after a failure. With further true it is joined to an earlier
// one, and the newest item is compared across both. The return value tells whether the listing
// succeeded.
template <class ApiReq, class ApiRes>
bool TPvLkCovertMicroBlogApi::ReadStatusList(const TPvLkMBMMicroBlogInfoRec& info, const TPvMBListAddressRec& address,
                                             const TPvLkMBMListRequestRec& request,
                                             void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), bool further,
                                             TPvLkMBMStatusListResultRec& result, const QString& userId)
{
    ApiReq r;
    // The rule says whether the starting id belongs in the record; if not, the field stays empty.
    if (address.SinceIdInRequest)
        r.SinceId = request.SinceId;
    r.SinceDate = request.SinceDate;
    // The record of the public timeline has no Count, so the assignment must vanish at compile
    // time for it.
    if constexpr (requires { r.Count; })
        r.Count = request.Count;
    // Only the request for a given user's timeline has this field; elsewhere userId is ignored.
    if constexpr (requires { r.UserId; })
        r.UserId = userId;
    r.Url = address.Url;
    ApiRes answer;
    if (!Send(info, op, r, answer))
        return false;
    const std::int32_t service = info.MicroBlogType;
    // Looked up once for the list, as each lookup with new settings may read the store.
    const QString host = PermalinkHost(service);
    if (!further) {
        // Items read before a failure are kept; the status still tells the failure. Reserved
        // first: growing a list of large records step by step copies and faults in pages anew.
        result.Statuses.reserve(result.Statuses.size() + answer.Statuses.size());
        for (const auto& status : answer.Statuses)
            result.Statuses.append(ConvertStatus(service, status, host));
        return m_status.Success;
    }
    // Unlike the first listing, a failed further one adds nothing. An empty one changes nothing
    // either, and leaving early protects the access to its first item below.
    if (!m_status.Success || answer.Statuses.isEmpty())
        return m_status.Success;
    const TPvMBMicroBlogStatusRec& first = answer.Statuses.first();
    // The first item is taken as the newest of this listing. The comparison is strict, so with
    // equal dates the id from the earlier listing stays.
    if (first.CreatedAt > result.NewestCreatedAt) {
        result.NewestId = first.Id;
        result.NewestCreatedAt = first.CreatedAt;
        // If a single status was asked for and this listing has a newer one, the older one makes
        // room. With 10:00 in the first listing and 10:05 here, only the items of this listing
        // remain.
        if (request.Count == 1)
            result.Statuses.clear();
    }
    result.Statuses.reserve(result.Statuses.size() + answer.Statuses.size());
    // The listings are joined one behind the other, not sorted by date. NewestId and
    // NewestCreatedAt tell the newest, not the position.
    for (const auto& status : answer.Statuses)
        result.Statuses.append(ConvertStatus(service, status, host));
    return true;
}

// Sets the newest item from a first listing. It must run before a further listing is read, because
// that one compares its dates with the value set here. An empty list gives date 0, so any dated
// item that follows counts as newer.
void TPvLkCovertMicroBlogApi::FinishSingleList(std::int32_t service, TPvLkMBMStatusListResultRec& result) const
{
    result.NewestId.clear();
    result.NewestCreatedAt = 0;
    if (result.Statuses.isEmpty())
        return;
    // Tencent Weibo lists its newest status last.
    const TPvLkMBMStatusRec& newest = service == 10 ? result.Statuses.last() : result.Statuses.first();
    result.NewestId = newest.Id;
    result.NewestCreatedAt = newest.CreatedAt;
}

// The whole course of a timeline made of one listing. The address rule is a parameter, since
// public, ordinary and favourites lists each have their own.
template <class ApiReq, class ApiRes>
void TPvLkCovertMicroBlogApi::ReadSingleList(const TPvLkMBMMicroBlogInfoRec& info, ListAddressRule rule, int column,
                                             const TPvLkMBMListRequestRec& request,
                                             void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&),
                                             TPvLkMBMStatusListResultRec& result, bool firstIsNewest)
{
    const Running running(m_running);
    ReadStatusList(info, rule(TPvMicroBlogApiSettings(), ListInput(info, column, request)), request, op, false, result);
    // Passing 0 in place of the service avoids the Tencent Weibo exception, so the first item is
    // taken as the newest.
    FinishSingleList(firstIsNewest ? 0 : info.MicroBlogType, result);
}

void TPvLkCovertMicroBlogApi::GetPublicStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetPublicStatusRec& request,
                                              TPvLkMBMGetPublicStatusResultRec& result)
{
    // The public timeline's newest is its first item for every service.
    ReadSingleList(info, PvMicroBlogRules::PublicTimelineAddress, PublicTimeline, request,
                   &IPvMicroBlogApi::GetPublicStatus, result, true);
}

// Services 1 and 2 merge a second listing into some timelines; each reports half of the progress.
template <class ApiReq, class ApiRes>
bool TPvLkCovertMicroBlogApi::ReadFirstHalf(const TPvLkMBMMicroBlogInfoRec& info, int column,
                                            const TPvLkMBMListRequestRec& request,
                                            void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&),
                                            TPvLkMBMStatusListResultRec& result)
{
    // Sends the progress of this request to the lower half. For services other than 1 and 2 the
    // phase has no effect.
    m_progressPhase = 1;
    const TPvMBListAddressRec address =
        PvMicroBlogRules::StatusListAddress(TPvMicroBlogApiSettings(), ListInput(info, column, request));
    const bool read = ReadStatusList(info, address, request, op, false, result);
    // Comes before any second half, which needs the newest date as its measure.
    FinishSingleList(info.MicroBlogType, result);
    return read;
}

// Adds the other listing and moves its progress into the upper half. Its outcome replaces that of
// the first half in m_status.
template <class ApiReq, class ApiRes>
void TPvLkCovertMicroBlogApi::ReadSecondHalf(const TPvLkMBMMicroBlogInfoRec& info, const TPvMBListAddressRec& address,
                                             const TPvLkMBMListRequestRec& request,
                                             void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&),
                                             TPvLkMBMStatusListResultRec& result)
{
    // Returning here keeps the successful status of the first half. Send would report the missing
    // address as an unsupported operation.
    if (address.Url.isEmpty())
        return;
    m_progressPhase = 50;
    ReadStatusList(info, address, request, op, true, result);
}

// Reads the account's own timeline. For service 1 a second listing with the account's retweets
// follows if the first has succeeded and holds fewer items than wanted.
void TPvLkCovertMicroBlogApi::GetUserStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetUserStatusRec& request,
                                            TPvLkMBMGetUserStatusResultRec& result)
{
    const Running running(m_running);
    const TPvMicroBlogApiSettings settings;
    const bool read = ReadFirstHalf(info, UserTimeline, request, &IPvMicroBlogApi::GetUserStatus, result);
    // Twitter: the retweets by the user fill a timeline that came back short.
    const qsizetype received = result.Statuses.size();
    // With a Count of 0 or less, which means no limit, no number received is smaller, so the
    // second listing is not asked for.
    if (read && info.MicroBlogType == 1 && received < request.Count && FurtherCallAllowed()) {
        TPvLkMBMListRequestRec rest = request;
        // Only the gap is requested: of 20 wanted with 15 received, the second listing is asked
        // for 5.
        rest.Count = request.Count - std::int32_t(received);
        ReadSecondHalf(info, PvMicroBlogRules::RetweetListAddress(settings, ListInput(info, RetweetedByMe, rest)), rest,
                       &IPvMicroBlogApi::GetRetweetedStatus, result);
    }
    // Back to whole progress, or the next operation of this object would report only half of its
    // own.
    m_progressPhase = 0;
}

void TPvLkCovertMicroBlogApi::GetFriendsStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                               const TPvLkMBMGetFriendsStatusRec& request,
                                               TPvLkMBMGetFriendsStatusResultRec& result)
{
    const Running running(m_running);
    // The second listing below uses the same request with the full Count, so the joined list can
    // be longer than Count.
    const bool read = ReadFirstHalf(info, FriendsTimeline, request, &IPvMicroBlogApi::GetFriendsStatus, result);
    // Jiwai's friends timeline leaves out the user's own statuses.
    if (read && info.MicroBlogType == 2 && FurtherCallAllowed())
        ReadSecondHalf(info, PvMicroBlogRules::StatusListAddress(TPvMicroBlogApiSettings(), ListInput(info, UserTimeline, request)),
                       request, &IPvMicroBlogApi::GetUserStatus, result);
    m_progressPhase = 0;
}

void TPvLkCovertMicroBlogApi::GetRepliesStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                               const TPvLkMBMGetRepliesStatusRec& request,
                                               TPvLkMBMGetRepliesStatusResultRec& result)
{
    ReadSingleList(info, PvMicroBlogRules::StatusListAddress, Mentions, request, &IPvMicroBlogApi::GetReplies, result);
}

void TPvLkCovertMicroBlogApi::GetSpecUserStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                                const TPvLkMBMGetSpecUserStatusRec& request,
                                                TPvLkMBMGetSpecUserStatusResultRec& result)
{
    const Running running(m_running);
    TPvMBListRequestInput in = ListInput(info, SpecUserTimeline, request);
    // The target has to be set before the address is built, since for most services the address is
    // where the user is named.
    in.Target = request.Target;
    const TPvMBListAddressRec address = PvMicroBlogRules::StatusListAddress(TPvMicroBlogApiSettings(), in);
    // Renren names the user in the request; the others in the address.
    const QString userId = info.MicroBlogType == 15 ? request.Target.UserId : QString();
    ReadStatusList(info, address, request, &IPvMicroBlogApi::GetSpecUserStatus, false, result, userId);
    // Runs after a failure too, so NewestId always matches the items that were kept.
    FinishSingleList(info.MicroBlogType, result);
}

void TPvLkCovertMicroBlogApi::GetFavoritesStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                                 const TPvLkMBMGetFavoritesStatusRec& request,
                                                 TPvLkMBMGetFavoritesStatusResultRec& result)
{
    ReadSingleList(info, PvMicroBlogRules::FavoritesAddress, Favorites, request, &IPvMicroBlogApi::GetFavorites, result);
}

// Joins several retweet listings in the order of columns. Columns without an address are passed
// over, a failure ends the reading, and the items gathered so far stay in the result.
template <class ApiReq, class ApiRes>
void TPvLkCovertMicroBlogApi::ReadRetweetLists(const TPvLkMBMMicroBlogInfoRec& info, std::initializer_list<int> columns,
                                               const TPvLkMBMListRequestRec& request, const TPvJMBMUserNameInfoRec& target,
                                               void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&),
                                               TPvLkMBMStatusListResultRec& result)
{
    const TPvMicroBlogApiSettings settings;
    // Stays true until a listing has actually been requested, not merely until the first column is
    // done. Otherwise a skipped first column would make the next one count as a further listing.
    bool first = true;
    for (const int column : columns) {
        TPvMBListRequestInput in = ListInput(info, column, request);
        in.Target = target;
        const TPvMBListAddressRec address = PvMicroBlogRules::RetweetListAddress(settings, in);
        if (address.Url.isEmpty())
            continue;
        // Asked only between two requests; the first one is left to the checks in Send.
        if (!first && !FurtherCallAllowed())
            break;
        const bool read = ReadStatusList(info, address, request, op, !first, result);
        // With 0 the first item is the newest, whatever the service.
        if (first)
            FinishSingleList(0, result);
        first = false;
        // Stops at the failed listing, so m_status keeps its error and no later success hides it.
        if (!read)
            break;
    }
    // No column had an address, so no request was made and the status must say that the service
    // lacks the operation.
    if (first)
        m_status = {false, 128, {}, {}};
}

void TPvLkCovertMicroBlogApi::GetRetweetedStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                                 const TPvLkMBMGetRetweetedStatusRec& request,
                                                 TPvLkMBMGetRetweetedStatusResultRec& result)
{
    const Running running(m_running);
    // The empty target stands for the account itself; the listings for another user are read by
    // GetSpecUserRetweetedStatus.
    ReadRetweetLists(info, {RetweetsOfMe, RetweetedByMe, RetweetedToMe}, request, {}, &IPvMicroBlogApi::GetRetweetedStatus,
                     result);
}

void TPvLkCovertMicroBlogApi::GetSpecUserRetweetedStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                                         const TPvLkMBMGetSpecUserRetweetedStatusRec& request,
                                                         TPvLkMBMGetSpecUserRetweetedStatusResultRec& result)
{
    const Running running(m_running);
    ReadRetweetLists(info, {RetweetedByUser, RetweetedToUser}, request, request.Target,
                     &IPvMicroBlogApi::GetSpecUserRetweetedStatus, result);
}

// ---- Users and friendships ----

template <class ApiReq, class ApiRes>
void TPvLkCovertMicroBlogApi::ReadUserList(const TPvLkMBMMicroBlogInfoRec& info, int column,
                                           const TPvLkMBMUserListRequestRec& request,
                                           void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), TPvLkMBMBasicUserArray& users)
{
    const Running running(m_running);
    // Built by hand, as a user list has no starting id and ListInput expects a request that does.
    TPvMBListRequestInput in;
    in.Service = info.MicroBlogType;
    in.Column = column;
    in.Count = request.Count;
    in.Target = request.Target;
    in.Account = info.UserNames;
    ApiReq r;
    r.Url = PvMicroBlogRules::UserListAddress(TPvMicroBlogApiSettings(), in).Url;
    r.Count = request.Count;
    ApiRes answer;
    if (!Send(info, op, r, answer))
        return;
    // Users read before a failure are kept; the status still tells the failure.
    users.clear();
    // The list is emptied only after the call was made, so a refused call leaves the caller's
    // users as they were.
    for (const auto& user : answer.Users)
        users.append(ConvertBasicUser(info.MicroBlogType, user));
}

void TPvLkCovertMicroBlogApi::GetFriends(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetFriendsRec& request,
                                         TPvLkMBMGetFriendsResultRec& result)
{
    ReadUserList(info, Friends, request, &IPvMicroBlogApi::GetFriends, result.Users);
}

void TPvLkCovertMicroBlogApi::GetFollowers(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetFollowersRec& request,
                                           TPvLkMBMGetFollowersResultRec& result)
{
    ReadUserList(info, Followers, request, &IPvMicroBlogApi::GetFollowers, result.Users);
}

// Follows a user. The target may be known by several identifiers, and each is tried until the
// service reports that the user is followed. Services differ in what their answer contains, so the
// switch decides whether the user is taken from the answer or fetched with a further request.
// Relation tells the state reached, and m_status the outcome of the last request.
void TPvLkCovertMicroBlogApi::FriendShipCreate(const TPvLkMBMMicroBlogInfoRec& info,
                                               const TPvLkMBMFriendShipCreateRec& request,
                                               TPvLkMBMFriendShipCreateResultRec& result)
{
    const Running running(m_running);
    const TPvMicroBlogApiSettings settings;
    const std::int32_t service = info.MicroBlogType;
    const TPvJMBMUserNameInfoRec& target = request.Target;
    // The states as the client reports them in Relation; any other value lets the loop go on to
    // the next identifier.
    constexpr std::uint8_t kNowFollowed = 4;
    constexpr std::uint8_t kAlreadyFollowed = 5;
    std::uint8_t state = 0;
    // Set if the user is followed but the answer holds no usable profile, so that one is requested
    // after the loop.
    bool fetch = false;
    bool tried = false;
    // One try per kind of identifier the target is known by. A kind the target lacks is passed
    // over before a facade is connected, so the last call's outcome stays the operation's.
    for (int kind = 1; kind <= 3 && !m_cancelled; ++kind) {
        // Kinds 1 to 3 are the identifiers, and the rule returns an empty address for a kind that
        // cannot be used with this target.
        const TPvMBItemAddressRec address = PvMicroBlogRules::FriendShipCreateAddress(settings, service, target, kind);
        if (address.Url.isEmpty())
            continue;
        tried = true;
        TPvMBMicroBlogFriendShipCreateRec r;
        r.Target = address.Value;
        r.Url = address.Url;
        r.UserId = target.UserId;
        r.ScreenName = target.ScreenName;
        TPvMBMicroBlogFriendShipCreateResultRec answer;
        // The return value is not needed: if nothing was sent, answer still has Relation 0 and
        // m_status holds the reason.
        Send(info, &IPvMicroBlogApi::FriendShipCreate, r, answer);
        state = answer.Relation;
        const bool ok = m_status.Success;
        // Cleared in each round, so only the last try decides about the extra request.
        fetch = false;
        switch (service) {
        case 2:
            // Jiwai answers a user already followed with an empty reply, which the client reads
            // as a failure with that state.
            if (!ok && state == kAlreadyFollowed) {
                // The wanted state exists already, so the failure is turned into a success.
                m_status.Success = true;
                fetch = true;
            } else if (ok) {
                result.User = ConvertBasicUser(service, answer.User);
            }
            break;
        case 1:
        case 4:
            // "Already followed" only as the client read it from the service's answer, never
            // from a refused login.
            if (ok && state == kAlreadyFollowed)
                fetch = true;
            else if (ok)
                result.User = ConvertBasicUser(service, answer.User);
            break;
        case 5:
        case 6:
        case 10:
            // For these services the user is fetched in both states; the record in the answer is
            // not used even after a new follow.
            fetch = ok && (state == kNowFollowed || state == kAlreadyFollowed);
            break;
        case 3:
        case 8:
        case 9:
        case 12:
            // A new follow brings the user in the answer; for one already followed the profile has
            // to be fetched.
            if (ok && state == kAlreadyFollowed)
                fetch = true;
            else if (ok)
                result.User = ConvertBasicUser(service, answer.User);
            break;
        // Takes the user only after a new follow. If the user was followed before, the state alone
        // is reported and no further request is made.
        default: // 7, 11, 13
            if (ok && state == kNowFollowed)
                result.User = ConvertBasicUser(service, answer.User);
            break;
        }
        // If kind 1 gives 0 and kind 2 gives 4, the loop ends here and kind 3 is not sent.
        if (state == kNowFollowed || state == kAlreadyFollowed)
            break;
    }
    // The state of the last try, or 0 if there was none.
    result.Relation = state;
    if (!tried) {
        FailArgument(QStringLiteral("No user to follow was given."));
        return;
    }
    if (fetch && !m_cancelled) {
        TPvLkMBMUserProfileRec profile;
        // Read into a local record first, so a failed fetch leaves result.User as it was. From
        // here on m_status tells the outcome of this fetch, while Relation still shows that the
        // user is followed.
        ShowUserInto(info, target, profile);
        if (m_status.Success) {
            // Only user and status fit into the basic record; the rest of the profile is dropped.
            result.User.User = profile.User;
            result.User.Status = profile.Status;
        }
    }
}

// Needs one request only: the rule settles on one identifier, where FriendShipCreate goes through
// several.
void TPvLkCovertMicroBlogApi::FriendShipDestroy(const TPvLkMBMMicroBlogInfoRec& info,
                                                const TPvLkMBMFriendShipDestroyRec& request,
                                                TPvLkMBMFriendShipDestroyResultRec& result)
{
    const Running running(m_running);
    const TPvMBItemAddressRec address =
        PvMicroBlogRules::FriendShipDestroyAddress(TPvMicroBlogApiSettings(), info.MicroBlogType, request.Target);
    TPvMBMicroBlogFriendShipDestroyRec r;
    r.Target = address.Value;
    r.Url = address.Url;
    TPvMBMicroBlogFriendShipDestroyResultRec answer;
    // Without a successful call result.User is not touched, so the caller must not take an old
    // value for the answer.
    if (Send(info, &IPvMicroBlogApi::FriendShipDestroy, r, answer) && m_status.Success)
        result.User = ConvertBasicUser(info.MicroBlogType, answer.User);
}

void TPvLkCovertMicroBlogApi::FriendShipExists(const TPvLkMBMMicroBlogInfoRec& info,
                                               const TPvLkMBMFriendShipExistsRec& request,
                                               TPvLkMBMFriendShipExistsResultRec& result)
{
    const Running running(m_running);
    // Cleared first, so that a refused or failed call cannot leave an earlier yes in the result.
    result.Exists = 0;
    const TPvMBItemAddressRec address = PvMicroBlogRules::FriendShipExistsAddress(
        TPvMicroBlogApiSettings(), info.MicroBlogType, request.UserA, request.UserB);
    TPvMBMicroBlogFriendShipExistsRec r;
    r.Url = address.Url;
    // The rule returns both users in the form the service wants; the order of A and B has to be
    // kept, as following has a direction.
    r.UserIdA = address.Value;
    r.UserIdB = address.Value2;
    TPvMBMicroBlogFriendShipExistsResultRec answer;
    if (Send(info, &IPvMicroBlogApi::FriendShipExists, r, answer) && m_status.Success)
        result.Exists = answer.Exists;
}

// ---- Favourites and blocks ----

template <class ApiReq>
ApiReq TPvLkCovertMicroBlogApi::ItemRequest(const TPvLkMBMMicroBlogInfoRec& info, int column, const QString& id)
{
    // Builds the request for one item. Address and id come from the same rule, so they always
    // belong to the same service and column.
    const TPvMBItemAddressRec address =
        PvMicroBlogRules::ItemAddress(TPvMicroBlogApiSettings(), info.MicroBlogType, column, id);
    ApiReq r;
    r.Url = address.Url;
    // Puts the id into the one id field the record has, chosen at compile time. A record with none
    // of the three, such as the one for deleting a comment, gets only the address.
    if constexpr (requires { r.StatusId; })
        r.StatusId = address.Value;
    else if constexpr (requires { r.UserId; })
        r.UserId = address.Value;
    else if constexpr (requires { r.MessageId; })
        r.MessageId = address.Value;
    return r;
}

// Shared by setting and removing a favourite. The request type is deduced from the operation, so
// column and operation are all that differs, and the caller must pass a matching pair.
template <class ApiReq, class ApiRes>
void TPvLkCovertMicroBlogApi::OrganizeFavourite(const TPvLkMBMMicroBlogInfoRec& info, int column,
                                                const TPvLkMBMItemIdRequestRec& request,
                                                void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), TPvLkMBMStatusRec& status)
{
    const Running running(m_running);
    auto r = ItemRequest<ApiReq>(info, column, request.Id);
    // The id is passed by pointer together with its message; a blank one ends the call before
    // connecting.
    SendForStatus(info, op, r, status, {&request.Id, "No status was given."});
}

template <class ApiReq, class ApiRes>
void TPvLkCovertMicroBlogApi::MaintainBlock(const TPvLkMBMMicroBlogInfoRec& info, int column,
                                            const TPvLkMBMItemIdRequestRec& request,
                                            void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&), TPvLkMBMBlocksResultRec& result)
{
    const Running running(m_running);
    auto r = ItemRequest<ApiReq>(info, column, request.Id);
    ApiRes answer;
    // A call that was not made leaves Success and Profile as they were; the reason is in m_status.
    if (!Send(info, op, r, answer, {&request.Id, "No user was given."}))
        return;
    // Set after each call that was made, so a failure is recorded here as well as in the status.
    result.Success = m_status.Success ? 1 : 0;
    if (m_status.Success)
        result.Profile = ConvertProfile(info.MicroBlogType, answer.User);
}

// Shared by the deletions. The answers hold a status, a message or a comment, so the caller
// supplies take to convert its own kind; it runs only after a successful call.
template <class ApiReq, class ApiRes, class Take>
void TPvLkCovertMicroBlogApi::RemoveItem(const TPvLkMBMMicroBlogInfoRec& info, int column, const QString& id,
                                         const char* missing, void (IPvMicroBlogApi::*op)(ApiReq, ApiRes&),
                                         std::uint8_t& deleted, Take take)
{
    const Running running(m_running);
    auto r = ItemRequest<ApiReq>(info, column, id);
    ApiRes answer;
    // The id is tested only if a message for a missing one was given. DestroyStatus passes none,
    // so that test does not apply to it.
    if (!Send(info, op, r, answer, {missing ? &id : nullptr, missing}))
        return;
    // Copied before success is looked at, so the caller gets the flag as the client read it, even
    // from a failed call.
    deleted = answer.Deleted;
    if (m_status.Success)
        take(answer);
}

void TPvLkCovertMicroBlogApi::FavoritesCreate(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMFavoritesCreateRec& request,
                                              TPvLkMBMFavoritesCreateResultRec& result)
{
    OrganizeFavourite(info, PvMicroBlogEndpoint::FavoritesCreate, request, &IPvMicroBlogApi::FavoritesCreate, result.Status);
}

void TPvLkCovertMicroBlogApi::FavoritesDestroy(const TPvLkMBMMicroBlogInfoRec& info,
                                               const TPvLkMBMFavoritesDestroyRec& request,
                                               TPvLkMBMFavoritesDestroyResultRec& result)
{
    OrganizeFavourite(info, PvMicroBlogEndpoint::FavoritesDestroy, request, &IPvMicroBlogApi::FavoritesDestroy, result.Status);
}

void TPvLkCovertMicroBlogApi::BlocksCreate(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMBlocksCreateRec& request,
                                           TPvLkMBMBlocksCreateResultRec& result)
{
    MaintainBlock(info, PvMicroBlogEndpoint::BlocksCreate, request, &IPvMicroBlogApi::BlocksCreate, result);
}

void TPvLkCovertMicroBlogApi::BlocksDestroy(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMBlocksDestroyRec& request,
                                            TPvLkMBMBlocksDestroyResultRec& result)
{
    MaintainBlock(info, PvMicroBlogEndpoint::BlocksDestroy, request, &IPvMicroBlogApi::BlocksDestroy, result);
}

// ---- Direct messages and comments ----

void TPvLkCovertMicroBlogApi::SendDirectMessage(const TPvLkMBMMicroBlogInfoRec& info,
                                                const TPvLkMBMSendDirectMessageRec& request,
                                                TPvLkMBMSendDirectMessageResultRec& result)
{
    const Running running(m_running);
    TPvMBMicroBlogDirectMessagessRec r;
    r.Url = endpointUrl(info, NewDirectMessage);
    // The rule picks the form of the recipient the service expects. The check below looks at this
    // result, so a recipient who lacks just that form is refused too.
    r.Recipient = PvMicroBlogRules::Recipient(info.MicroBlogType, request.Recipient);
    r.InReplyToId = request.InReplyToId;
    r.Text = request.Text;
    r.SourcePart = sourcePart(info);
    TPvMBMicroBlogDirectMessagesResultRec answer;
    // A message without its recipient would go nowhere or to everyone: it is not sent.
    if (Send(info, &IPvMicroBlogApi::SendDirectMessage, r, answer,
             {&r.Recipient, "No recipient was given for the direct message."})
        && m_status.Success)
        result.Message = ConvertMessage(info.MicroBlogType, answer.Message);
}

// Joins the received and the sent messages, in this order. The first listing is kept even if it
// failed halfway, the second only if it succeeded. The newest message is tracked across both, as
// for the timelines.
void TPvLkCovertMicroBlogApi::GetDirectMessages(const TPvLkMBMMicroBlogInfoRec& info,
                                                const TPvLkMBMGetDirectMessagesRec& request,
                                                TPvLkMBMGetDirectMessagesResultRec& result)
{
    const Running running(m_running);
    const TPvMicroBlogApiSettings settings;
    const std::int32_t service = info.MicroBlogType;
    bool first = true;
    for (const int column : {DirectMessagesReceived, DirectMessagesSent}) {
        const TPvMBListAddressRec address = PvMicroBlogRules::DirectMessagesAddress(settings, ListInput(info, column, request));
        // Without an address for received messages the operation is unsupported. If only the one
        // for sent messages is missing, the received ones are the whole answer and their status
        // stays.
        if (address.Url.isEmpty()) {
            if (first)
                m_status = {false, 128, {}, {}};
            break;
        }
        if (!first && !FurtherCallAllowed())
            break;
        TPvMBMicroBlogGetDirectMessagesRec r;
        // The starting id is passed in the record only if the rule has not dealt with it
        // otherwise.
        if (address.SinceIdInRequest)
            r.SinceId = request.SinceId;
        r.SinceDate = request.SinceDate;
        r.Count = request.Count;
        r.Url = address.Url;
        TPvMBMicroBlogGetDirectMessagesResultRec answer;
        // The return value is not needed: a call that was not made leaves answer empty and the
        // reason in m_status, and both are handled below.
        Send(info, &IPvMicroBlogApi::GetDirectMessages, r, answer);
        if (first) {
            // Messages read before a failure are kept; the status still tells the failure.
            for (const auto& message : answer.Messages)
                result.Messages.append(ConvertMessage(service, message));
            // The first message counts as the newest; an empty list gives an empty id and date 0.
            result.NewestId = result.Messages.isEmpty() ? QString() : result.Messages.first().Id;
            result.NewestCreatedAt = result.Messages.isEmpty() ? 0 : result.Messages.first().CreatedAt;
            first = false;
            // After a failure the sent messages are not asked for, so that their success cannot
            // cover the error.
            if (!m_status.Success)
                break;
            continue;
        }
        if (!m_status.Success || answer.Messages.isEmpty())
            break;
        // Strictly newer, so with equal dates the received message stays the newest.
        if (answer.Messages.first().CreatedAt > result.NewestCreatedAt) {
            result.NewestId = answer.Messages.first().Id;
            result.NewestCreatedAt = answer.Messages.first().CreatedAt;
            // If one message was wanted and the sent one is newer, the received one is dropped.
            if (request.Count == 1)
                result.Messages.clear();
        }
        for (const auto& message : answer.Messages)
            result.Messages.append(ConvertMessage(service, message));
    }
}

void TPvLkCovertMicroBlogApi::DestroyDirectMessasge(const TPvLkMBMMicroBlogInfoRec& info,
                                                    const TPvLkMBMDestroyDirectMessasgeRec& request,
                                                    TPvLkMBMDestroyDirectMessasgeResultRec& result)
{
    // The same id is checked, sent and named in the address; the message text turns on the check
    // for a blank one.
    RemoveItem(info, DestroyDirectMessage, request.Id, "No message was given.", &IPvMicroBlogApi::DestroyDirectMessasge,
               result.Deleted, [&](const auto& answer) { result.Message = ConvertMessage(info.MicroBlogType, answer.Message); });
}

void TPvLkCovertMicroBlogApi::GetComments(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMGetCommentsRec& request,
                                          TPvLkMBMGetCommentsResultRec& result)
{
    const Running running(m_running);
    TPvMBListRequestInput in;
    in.Service = info.MicroBlogType;
    in.Column = CommentsTimeline;
    in.SinceId = request.SinceId;
    in.Count = request.Count;
    in.Account = info.UserNames;
    // The status whose comments are wanted goes to the address rule only; the request record has
    // no field for it.
    in.StatusId = request.StatusId;
    const TPvMBListAddressRec address = PvMicroBlogRules::CommentsAddress(TPvMicroBlogApiSettings(), in);
    TPvMBMicroBlogGetCommentsRec r;
    if (address.SinceIdInRequest)
        r.SinceId = request.SinceId;
    r.SinceDate = request.SinceDate;
    r.Count = request.Count;
    r.Url = address.Url;
    TPvMBMicroBlogGetCommentsResultRec answer;
    if (!Send(info, &IPvMicroBlogApi::GetComments, r, answer))
        return;
    // Comments read before a failure are kept; the status still tells the failure.
    result.Comments.clear();
    // Earlier contents are cleared and replaced, whereas the timeline readers add to their list.
    for (const auto& comment : answer.Comments)
        result.Comments.append(ConvertComment(info.MicroBlogType, comment));
    // Takes the id of the comment itself, not of the status or of the comment answered, since the
    // next request has to start from it.
    result.NewestId = result.Comments.isEmpty() ? QString() : result.Comments.first().Comment.Id;
    result.NewestCreatedAt = result.Comments.isEmpty() ? 0 : result.Comments.first().Comment.CreatedAt;
}

void TPvLkCovertMicroBlogApi::ReplyComment(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMReplyCommentRec& request,
                                           TPvLkMBMReplyCommentResultRec& result)
{
    const Running running(m_running);
    TPvMBMicroBlogReplyCommentRec r;
    r.StatusId = request.StatusId;
    r.CommentId = request.CommentId;
    r.Text = request.Text;
    r.Url = endpointUrl(info, PvMicroBlogEndpoint::ReplyComment);
    r.SourcePart = sourcePart(info);
    TPvMBMicroBlogReplyCommentResultRec answer;
    // Only the status is required. CommentId may be empty, and then the text is a comment on the
    // status itself.
    if (Send(info, &IPvMicroBlogApi::ReplyComment, r, answer, {&request.StatusId, "No status was given."})
        && m_status.Success)
        result.Comment = ConvertComment(info.MicroBlogType, answer.Comment);
}

void TPvLkCovertMicroBlogApi::DeleteComment(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMDeleteCommentRec& request,
                                            TPvLkMBMDeleteCommentResultRec& result)
{
    // Uses the same address column as DestroyStatus with Kind 2, but reads the answer as a
    // comment.
    RemoveItem(info, DestroyComment, request.Id, "No comment was given.", &IPvMicroBlogApi::DeleteComment, result.Deleted,
               [&](const auto& answer) { result.Comment = ConvertComment(info.MicroBlogType, answer.Comment); });
}

// ---- The other writes and the sign-in ----

void TPvLkCovertMicroBlogApi::UpdateReplierStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                                  const TPvLkMBMUpdateReplierStatusRec& request,
                                                  TPvLkMBMUpdateReplierStatusResultRec& result)
{
    const Running running(m_running);
    const std::int32_t service = info.MicroBlogType;
    // The column depends on the service and on whether there is a status to reply to. It is kept
    // in a variable because it later decides the kind of the result.
    const int column = PvMicroBlogRules::ReplyColumn(service, request.InReplyToStatusId);
    TPvMBMicroBlogUpdateStatusRec r;
    r.Url = endpointUrl(info, column);
    r.InReplyToStatusId = request.InReplyToStatusId;
    r.CommentId = request.CommentId;
    r.SourcePart = sourcePart(info);
    // The text is adapted by a rule that knows the service, the comment answered and the name of
    // the person replied to.
    r.Text = PvMicroBlogRules::ReplyText(service, request.CommentId, request.RepliedUser.ScreenName, request.Text);
    TPvMBMicroBlogUpdateStatusResultRec answer;
    if (!Send(info, &IPvMicroBlogApi::UpdateStatus, r, answer))
        return;
    // Status and Kind are set only after success, so a failed reply leaves both untouched.
    if (!m_status.Success)
        return;
    result.Status = ConvertStatus(service, answer.Status);
    // These services post a reply to a status as a comment on it; a reply to no status went out
    // as a plain status.
    const bool asComment = service == 8 || service == 9 || service == 12 || service == 15;
    // Kind 2 marks a comment and 0 a status. Service 9 with the reply column gives 2, service 9
    // with another column gives 0, and service 1 gives 0 in either case. DestroyStatus needs this
    // value to delete the item at the right address.
    result.Kind = asComment && column == ReplyStatus ? 2 : 0;
    if (service == 12) {
        // Sohu Weibo's answer does not name what it replied to.
        result.Status.InReplyToStatusId = request.InReplyToStatusId;
        // These names come from the caller's request, not from the service.
        result.Status.InReplyToUserId = request.RepliedUser.UserId;
        result.Status.InReplyToUserName = request.RepliedUser.UserName;
        result.Status.InReplyToNickName = request.RepliedUser.ScreenName;
    }
}

void TPvLkCovertMicroBlogApi::UpdateRetweetStatus(const TPvLkMBMMicroBlogInfoRec& info,
                                                  const TPvLkMBMUpdateRetweetStatusRec& request,
                                                  TPvLkMBMUpdateRetweetStatusResultRec& result)
{
    const Running running(m_running);
    TPvMBMicroBlogUpdateStatusRec r;
    // The id is given to the address rule and also to the record, as the id may belong in either.
    r.Url = PvMicroBlogRules::RetweetAddress(TPvMicroBlogApiSettings(), info.MicroBlogType, request.RetweetedStatusId);
    r.RetweetedStatusId = request.RetweetedStatusId;
    r.SourcePart = sourcePart(info);
    r.Text = request.Text;
    SendForStatus(info, &IPvMicroBlogApi::UpdateStatus, r, result.Status,
                  {&request.RetweetedStatusId, "No status was given."});
}

void TPvLkCovertMicroBlogApi::UpdateStatusWithPic(const TPvLkMBMMicroBlogInfoRec& info,
                                                  const TPvLkMBMUpdateStatusWithPicRec& request,
                                                  TPvLkMBMUpdateStatusWithPicResultRec& result)
{
    const Running running(m_running);
    TPvMBMicroBlogUpdateStatusWithPicRec r;
    // Pictures have a column of their own, so a service may take plain statuses and still lack
    // this operation.
    r.Url = endpointUrl(info, UploadWithPicture);
    r.SourcePart = sourcePart(info);
    r.Text = request.Text;
    r.InReplyToStatusId = request.InReplyToStatusId;
    // Path, file name and content type are passed on unchecked; a file that cannot be read has to
    // show up in the status of the call.
    r.PicturePath = request.PicturePath;
    r.PictureFileName = request.PictureFileName;
    r.ContentType = request.ContentType;
    SendForStatus(info, &IPvMicroBlogApi::UpdateStatusWithPic, r, result.Status);
}

void TPvLkCovertMicroBlogApi::PrepareLogin(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMPrepareLoginRec& request,
                                           TPvLkMBMPrepareLoginResultRec& result)
{
    const Running running(m_running);
    // Connects directly, because there is no address here to check. A cancel that came before is
    // still honoured, as Connect passes it to the new facade.
    IPvMicroBlogApi& api = Connect(info);
    // Has to be set before PrepareLogin, which is where the request for the sign-in starts.
    api.SetLoopbackSignIn(request.Loopback != 0);
    TPvJMicroBlogPrepareLoginResultRec answer;
    api.PrepareLogin(answer);
    TakeStatus();
    // After a failure no half-filled token pair reaches the caller.
    if (!m_status.Success)
        return;
    result.RequestToken = answer.RequestToken;
    result.RequestTokenSecret = answer.RequestTokenSecret;
    result.AuthorizeUrl = answer.AuthorizeUrl;
}

void TPvLkCovertMicroBlogApi::Login(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMLoginRec& request,
                                    TPvLkMBMLoginResultRec& result)
{
    const Running running(m_running);
    // This is a new facade that knows nothing of PrepareLogin, so the caller has to bring the
    // request token pair along.
    IPvMicroBlogApi& api = Connect(info);
    TPvJMicroBlogLoginResultRec answer;
    // Filled by position: token, secret, an empty Extra, verifier.
    api.Login({request.RequestToken, request.RequestTokenSecret, {}, request.Verifier}, answer);
    TakeStatus();
    if (!m_status.Success)
        return;
    // The pair is only returned. Connect reads the tokens from the account record, so the caller
    // has to store them there for later calls.
    result.AccessToken = answer.AccessToken;
    result.AccessTokenSecret = answer.AccessTokenSecret;
}
