#include "microblog_service/runtime/PvLkCovertMicroBlogApi.h"

#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvMicroBlogApi.h"
#include "microblog_service/api/PvMicroBlogApiSettings.h"

using namespace PvMicroBlogEndpoint;

namespace {

void copyBase(std::int32_t service, const TPvMBMicroBlogRetweetStatusRec& from, TPvLkMBMRetweetStatusRec& to)
{
    to.CreatedAt = from.CreatedAt;
    to.Id = from.Id;
    to.Text = TPvLkCovertMicroBlogApi::ServiceText(service, from.Text);
    to.HtmlText = TPvLkCovertMicroBlogApi::ServiceText(service, from.HtmlText);
    to.Source = from.Source;
    if (service >= 1 && service <= 13) {
        const int close = from.Source.indexOf(QStringLiteral("</a>"));
        const int open = close < 0 ? -1 : from.Source.lastIndexOf(u'>', close);
        to.SourceName = open < 0 ? from.Source : from.Source.mid(open + 1, close - open - 1);
        const int href = from.Source.indexOf(QStringLiteral("href=\""));
        if (href >= 0) {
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

TPvJMicroBlogUserInfoRec userInfo(const TPvJMBMUserNameInfoRec& names)
{
    return {names.UserId, names.UserName, names.ScreenName};
}

// A request without an address is not sent: the service lacks it.
bool unsupported(const QString& url, TPvLkExecutionStatusRec& status)
{
    if (!url.isEmpty())
        return false;
    status = {false, 128, {}, {}};
    return true;
}

} // namespace

TPvLkCovertMicroBlogApi::TPvLkCovertMicroBlogApi()
{
    // Nothing ran yet: "unsupported" until the first call completes.
    m_status.Success = false;
    m_status.ErrorCode = 128;
}

TPvLkCovertMicroBlogApi::~TPvLkCovertMicroBlogApi() = default;

QString TPvLkCovertMicroBlogApi::ServiceText(std::int32_t service, const QString& text)
{
    if (service == 1 || service == 3 || service == 10)
        return TPvLibUtils::HTMLDecodeText(text);
    if (service == 4) {
        QString copy = text;
        return copy.replace(QStringLiteral("&#160;"), QStringLiteral(" "));
    }
    return text;
}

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

TPvLkMBMStatusRec TPvLkCovertMicroBlogApi::ConvertStatus(std::int32_t service, const TPvMBMicroBlogStatusRec& status)
{
    TPvLkMBMStatusRec r;
    copyBase(service, status, r);
    copyBase(service, status.RetweetedStatus, r.RetweetedStatus);
    return r;
}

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
    return m_running && m_api && !m_api->GetCancelled();
}

void TPvLkCovertMicroBlogApi::Cancel()
{
    m_cancelled = true;
    SetAbortedStatus(m_status);
    std::lock_guard lock(m_apiLock);
    if (m_api)
        m_api->Cancel();
}

void TPvLkCovertMicroBlogApi::DownloadFile(const QString& url, const QString& fileName, TPvLkExecutionStatusRec& status)
{
    pv::IntfPtr<IPvMicroBlogApi> api = NewMicroBlogApi();
    api->DownloadFile(url, fileName);
    api->GetExecutionStatus(status);
}

IPvMicroBlogApi& TPvLkCovertMicroBlogApi::Connect(const TPvLkMBMMicroBlogInfoRec& info)
{
    m_status = {};
    m_info = info;
    pv::IntfPtr<IPvMicroBlogApi> api = NewMicroBlogApi();
    api->SetMicroBlogType(info.MicroBlogType);
    api->SetCharset(0);
    api->SetOnProgress([this](int& percent) {
        if (m_onProgress)
            m_onProgress(percent);
    });
    api->InitConnection(info.Secure != 0, info.UseProxy ? info.Proxy : TPvJProxyRec{});
    api->SetOAuthInfo({info.OAuthToken, info.OAuthTokenSecret});
    api->SetCustomUserInfo({info.CustomConsumerKey, info.CustomConsumerSecret});
    api->SetUserInfo(userInfo(info.UserNames));
    {
        std::lock_guard lock(m_apiLock);
        m_api = api;
        // A cancel that came before this call stops it too.
        if (m_cancelled)
            m_api->Cancel();
    }
    return *api;
}

void TPvLkCovertMicroBlogApi::TakeStatus()
{
    m_api->GetExecutionStatus(m_status);
}

void TPvLkCovertMicroBlogApi::UpdateStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMUpdateStatusRec& request,
                                           TPvLkMBMUpdateStatusResultRec& result)
{
    const Running running(m_running);
    IPvMicroBlogApi& api = Connect(info);
    const TPvMicroBlogApiSettings settings;
    TPvMBMicroBlogUpdateStatusRec r;
    r.LoginName = info.UserNames.UserName;
    r.Password = info.Password;
    r.Url = MicroBlogEndpointUrl(settings, info.MicroBlogType, PvMicroBlogEndpoint::UpdateStatus);
    r.SourcePart = PvMicroBlogRules::SourcePart(info.MicroBlogType, info.Source, info.CustomConsumerKey);
    r.Text = request.Text;
    if (unsupported(r.Url, m_status))
        return;
    TPvMBMicroBlogUpdateStatusResultRec answer;
    api.UpdateStatus(r, answer);
    TakeStatus();
    if (m_status.Success)
        result.Status = ConvertStatus(info.MicroBlogType, answer.Status);
}

void TPvLkCovertMicroBlogApi::ShowUserInto(const TPvLkMBMMicroBlogInfoRec& info, const TPvJMBMUserNameInfoRec& target,
                                           TPvLkMBMUserProfileRec& profile)
{
    IPvMicroBlogApi& api = Connect(info);
    const TPvMicroBlogApiSettings settings;
    const TPvMBItemAddressRec address = PvMicroBlogRules::ShowUserAddress(settings, info.MicroBlogType, target, info.UserNames);
    TPvMBMicroBlogShowUserRec r;
    r.LoginName = info.UserNames.UserName;
    r.Password = info.Password;
    r.Url = address.Url;
    r.UserId = address.Value;
    if (unsupported(r.Url, m_status))
        return;
    TPvMBMicroBlogShowUserResultRec answer;
    api.ShowUser(r, answer);
    TakeStatus();
    if (m_status.Success && answer.UserFound)
        profile = ConvertProfile(info.MicroBlogType, answer.User);
}

void TPvLkCovertMicroBlogApi::ShowUser(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMShowUserRec& request,
                                       TPvLkMBMShowUserResultRec& result)
{
    const Running running(m_running);
    ShowUserInto(info, request.Target, result.Profile);
}

void TPvLkCovertMicroBlogApi::VerifyCredentials(const TPvLkMBMMicroBlogInfoRec& info,
                                                const TPvLkMBMVerifyCredentialsRec&,
                                                TPvLkMBMVerifyCredentialsResultRec& result)
{
    const Running running(m_running);
    IPvMicroBlogApi& api = Connect(info);
    const TPvMicroBlogApiSettings settings;
    TPvMBMicroBlogVerifyCredentialsRec r;
    r.LoginName = info.UserNames.UserName;
    r.Password = info.Password;
    r.Url = MicroBlogEndpointUrl(settings, info.MicroBlogType, PvMicroBlogEndpoint::VerifyCredentials);
    if (unsupported(r.Url, m_status))
        return;
    TPvMBMicroBlogVerifyCredentialsResultRec answer;
    api.VerifyCredentials(r, answer);
    TakeStatus();
    result.Response = TPvLibUtils::RawStringToText(answer.Response, 0);
    result.Verified = m_status.Success && answer.Verified;
    if (!result.Verified || m_cancelled)
        return;
    const std::int32_t service = info.MicroBlogType;
    if (service == 2 || service == 4) {
        // Their verify answer carries no profile: ask for the user it named.
        const TPvJMBMUserNameInfoRec target{answer.User.User.Id, info.UserNames.UserName, answer.User.User.NickName};
        ShowUserInto(info, target, result.Profile);
        return;
    }
    result.Profile = ConvertProfile(service, answer.User);
    if (result.Profile.User.UserName.isEmpty())
        result.Profile.User.UserName = info.UserNames.UserName;
}

void TPvLkCovertMicroBlogApi::DestroyStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMDestroyStatusRec& request,
                                            TPvLkMBMDestroyStatusResultRec& result)
{
    const Running running(m_running);
    IPvMicroBlogApi& api = Connect(info);
    const TPvMicroBlogApiSettings settings;
    const int column = request.Kind == 2 ? DestroyComment : PvMicroBlogEndpoint::DestroyStatus;
    const TPvMBItemAddressRec address = PvMicroBlogRules::ItemAddress(settings, info.MicroBlogType, column, request.Id);
    TPvMBMicroBlogDestroyStatusRec r;
    r.LoginName = info.UserNames.UserName;
    r.Password = info.Password;
    r.Url = address.Url;
    r.StatusId = address.Value;
    if (unsupported(r.Url, m_status))
        return;
    TPvMBMicroBlogDestroyStatusResultRec answer;
    api.DestroyStatus(r, answer);
    TakeStatus();
    result.Deleted = answer.Deleted;
    if (m_status.Success)
        result.Status = ConvertStatus(info.MicroBlogType, answer.Status);
}

void TPvLkCovertMicroBlogApi::ShowStatus(const TPvLkMBMMicroBlogInfoRec& info, const TPvLkMBMShowStatusRec& request,
                                         TPvLkMBMShowStatusResultRec& result)
{
    const Running running(m_running);
    IPvMicroBlogApi& api = Connect(info);
    const TPvMicroBlogApiSettings settings;
    const TPvMBItemAddressRec address =
        PvMicroBlogRules::ItemAddress(settings, info.MicroBlogType, PvMicroBlogEndpoint::ShowStatus, request.Id);
    TPvMBMicroBlogShowStatusRec r;
    r.Url = address.Url;
    r.StatusId = address.Value;
    if (unsupported(r.Url, m_status))
        return;
    TPvMBMicroBlogShowStatusResultRec answer;
    api.ShowStatus(r, answer);
    TakeStatus();
    if (m_status.Success)
        result.Status = ConvertStatus(info.MicroBlogType, answer.Status);
}
