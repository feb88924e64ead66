/*
 * Builds the request addresses of the microblog calls from the endpoint templates, service by
 * service. The list functions take a template, put in the user where the service wants one, then
 * append count, since-id and paging; the item and user functions fill an id or name into the
 * template or hand it back as a separate value. An empty address means that the service lacks the
 * call, or, for creating a friendship, that no identifier fits. Page and cursor markers such as
 * "%d" stay in the list addresses. The functions keep no state between calls, and each separator
 * they add depends on whether the template already has a query.
 */
#include "microblog_service/runtime/PvMicroBlogRequestRules.h"

#include "microblog_service/api/PvJMicroBlogCommonApi.h"

#include <QUrl>
#include <cstring>

namespace PvMicroBlogRules {

// Limits a requested count to what is asked of the service; zero or less means "no wish" and gives
// the cap. With a cap of 200, 0 gives 200, 50 stays 50 and 500 gives 200.
std::int32_t Cap(std::int32_t count, std::int32_t cap)
{
    return count <= 0 || count >= cap ? cap : count;
}

// Encodes the UTF-8 bytes and leaves only letters, digits and "-._~" as they are, so a space
// becomes "%20" and "&" becomes "%26". The result is plain ASCII, which makes the Latin-1
// conversion lossless.
QString UrlEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Encodes in the form style: a space becomes "+", and some punctuation such as "@" and "!" stays,
// unlike in UrlEncoded. The two give different text for the same name, so they cannot be swapped
// freely. "a b&c" gives "a+b%26c".
QString FormEncoded(const QString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    QString r;
    for (const char ch : text.toUtf8()) {
        // The cast to unsigned matters where char is signed: bytes of 0x80 and above would be
        // negative and index kHex out of bounds below.
        const auto b = static_cast<std::uint8_t>(ch);
        // The test for zero is needed because strchr also finds the terminating null of its
        // string; without it a null byte would pass unencoded instead of becoming "%00".
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || (b != 0 && std::strchr("!$'()*-.@_", ch)))
            r += QLatin1Char(ch);
        else if (b == ' ')
            r += QLatin1Char('+');
        else
            r += QStringLiteral("%") + QLatin1Char(kHex[b >> 4]) + QLatin1Char(kHex[b & 15]);
    }
    return r;
}

} // namespace PvMicroBlogRules

namespace {

using namespace PvMicroBlogRules;
using namespace PvMicroBlogEndpoint;

QString num(std::int32_t n)
{
    return QString::number(n);
}

// The cell's address with its first "%s" filled (encoded); later markers stay.
QString filled(const QString& url, const QString& value)
{
    // Encoding turns a percent sign in the value into "%25", so a name that contains "%s" or "%d"
    // cannot be mistaken for a marker later.
    return TPvJMicroBlogCommonApi::FillMarkers(url, {UrlEncoded(value)});
}

// Prefers the id and falls back to the login name; empty when both are.
QString orName(const TPvJMBMUserNameInfoRec& user)
{
    return user.UserId.isEmpty() ? user.UserName : user.UserId;
}

// "count=N" with "&since_id=S" when S is given.
QString countSince(std::int32_t count, const QString& since)
{
    // Starts without a separator, so the caller must put "?" or "&" in front. Count 20 with
    // since-id 5 gives "count=20&since_id=5".
    return QStringLiteral("count=") + num(count) + (since.isEmpty() ? QString() : QStringLiteral("&since_id=") + UrlEncoded(since));
}

// "?since_id=S&page=%d" with S, "?page=%d" without (lead: the first separator).
QString sincePage(QChar lead, const QString& since)
{
    // The lead goes before whichever parameter comes first; "%d" remains as the page marker.
    return since.isEmpty() ? lead + QStringLiteral("page=%d") : lead + QStringLiteral("since_id=") + UrlEncoded(since) + QStringLiteral("&page=%d");
}

QString netEaseCursor(const TPvMBListRequestInput& in)
{
    // Joins the since-id and the current time in milliseconds with an encoded colon, as in
    // "77%3A1700000000000" for id 77.
    return UrlEncoded(in.SinceId) + QStringLiteral("%3A") + QString::number(in.NowMs);
}

TPvMBListAddressRec none()
{
    return {};
}

} // namespace

namespace PvMicroBlogRules {

// Works in two steps: for SpecUserTimeline the target user goes in first, then each service
// appends its paging. The user must come first, because the second step picks "?" or "&" by
// whether the first has left a query.
TPvMBListAddressRec StatusListAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in)
{
    QString url = MicroBlogEndpointUrl(settings, in.Service, in.Column);
    if (url.isEmpty())
        return none();
    const bool spec = in.Column == SpecUserTimeline;
    const QString& s = in.SinceId;
    const QString& id = in.Target.UserId;
    TPvMBListAddressRec r;
    if (spec) {
        // Services whose template has a "%s" get it filled, the others get a parameter appended.
        // The kind of name differs too: login name for 1, 2 and 4, id for 3 and 7, id or login
        // name for 5 and 6.
        switch (in.Service) {
        case 1: case 4: url = filled(url, in.Target.UserName); break;
        case 2: url = TPvJMicroBlogCommonApi::FillMarkers(url, {FormEncoded(in.Target.UserName)}); break;
        case 3: case 7: url = filled(url, id); break;
        case 5: case 6: url = filled(url, orName(in.Target)); break;
        case 8: case 9:
            // The id wins; the screen name is used only without one. "&" fits because the template
            // already has "?source=".
            url += id.isEmpty() ? QStringLiteral("&screen_name=") + FormEncoded(in.Target.ScreenName) : QStringLiteral("&user_id=") + UrlEncoded(id);
            break;
        case 10: url += QStringLiteral("&name=") + UrlEncoded(id); break;
        case 11: case 13: url += QStringLiteral("?user_id=") + UrlEncoded(id); break;
        case 12:
            url = id.isEmpty() ? TPvJMicroBlogCommonApi::FillMarkers(url, {FormEncoded(in.Target.ScreenName)}) : filled(url, id);
            break;
        default: break;
        }
    }
    switch (in.Service) {
    case 1:
        // The SpecUserTimeline template already holds "?screen_name=", the others have no query.
        // Count 0 without a since-id gives "?include_entities=true&count=200&page=%d" on the
        // latter.
        url += (spec ? u'&' : u'?') + QStringLiteral("include_entities=true&") + countSince(Cap(in.Count, 200), s) + QStringLiteral("&page=%d");
        break;
    case 2:
        url += sincePage(u'?', s);
        break;
    case 3:
    case 12:
        // Only service 3 has a query in its SpecUserTimeline template; service 12 keeps that user
        // in the path, so "?" is still right there.
        url += (spec && in.Service == 3 ? u'&' : u'?') + countSince(Cap(in.Count, 20), s) + QStringLiteral("&page=%d");
        break;
    case 4:
    case 7:
        if (in.Service == 7)
            url += QStringLiteral("&count=20&page=%d");
        // The since-id is not put in the address for these services, so the flag reports that it
        // belongs to the request.
        r.SinceIdInRequest = true;
        break;
    case 5:
    case 6:
        // The template for the own timeline ends in "?userIdOrName=%s", so it is filled from the
        // account, id before name, and paging follows with "&".
        if (in.Column == UserTimeline) {
            url = filled(url, in.Account.UserId.isEmpty() ? in.Account.UserName : in.Account.UserId);
            url += sincePage(u'&', s);
        } else {
            url += sincePage(spec ? u'&' : u'?', s);
        }
        break;
    case 8:
    case 9:
        url += u'&' + countSince(Cap(in.Count, 200), s) + QStringLiteral("&page=%d");
        break;
    case 10:
        // The friends timeline has one "%s" marker, the page time; the other columns have a second
        // for the last id. Whoever fills them must supply the values in this order and number.
        url += QStringLiteral("&pageflag=%d&reqnum=") + num(Cap(in.Count, 70))
               + (in.Column == FriendsTimeline ? QStringLiteral("&pagetime=%s&type=0x1&contenttype=0")
                                               : QStringLiteral("&pagetime=%s&lastid=%s&type=0x1&contenttype=0"));
        r.SinceIdInRequest = true;
        break;
    case 11: {
        // Both user timelines carry "?user_id=" by this point, one from the step above and one
        // from the line below, so the count follows with "&"; the home timeline and the mentions
        // start their query here.
        const bool own = in.Column == UserTimeline || spec;
        if (in.Column == UserTimeline)
            url += QStringLiteral("?user_id=") + UrlEncoded(in.Account.UserId);
        url += (own ? u'&' : u'?') + QStringLiteral("count=") + num(Cap(in.Count, 200));
        // The since-id goes in as part of a max_id cursor with the current time, and the flag is
        // set as well.
        if (!s.isEmpty())
            url += QStringLiteral("&max_id=") + netEaseCursor(in);
        r.SinceIdInRequest = true;
        break;
    }
    case 13:
        // No cap here: a count of zero or less leaves the limit out altogether. The own timeline
        // has "?filter=" in its template and the target's has gained "?user_id=", hence "&" for
        // both.
        if (in.Count > 0)
            url += (in.Column == UserTimeline || spec ? u'&' : u'?') + QStringLiteral("limit=") + num(in.Count);
        r.SinceIdInRequest = true;
        break;
    default:
        break;
    }
    r.Url = url;
    return r;
}

// Always uses the PublicTimeline column and ignores the column and count of the input; the counts
// are fixed. Services 1, 5 and 6 can carry the since-id in the address.
TPvMBListAddressRec PublicTimelineAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in)
{
    QString url = MicroBlogEndpointUrl(settings, in.Service, PublicTimeline);
    if (url.isEmpty())
        return none();
    const QString& s = in.SinceId;
    TPvMBListAddressRec r;
    switch (in.Service) {
    case 1:
        url += QStringLiteral("?include_entities=true&count=200")
               + (s.isEmpty() ? QString() : QStringLiteral("&since_id=") + UrlEncoded(s));
        break;
    case 3: url += QStringLiteral("?count=20"); r.SinceIdInRequest = true; break;
    case 5:
    case 6:
        if (!s.isEmpty())
            url += QStringLiteral("?since_id=") + UrlEncoded(s);
        break;
    // "&" because the template of service 7 already has its key as a query, as those of 8, 9 and
    // 10 below have theirs; service 3 above has none.
    case 7: url += QStringLiteral("&count=20"); r.SinceIdInRequest = true; break;
    case 8:
    case 9: url += QStringLiteral("&count=20"); break;
    case 10: url += QStringLiteral("&reqnum=20"); break;
    default: r.SinceIdInRequest = true; break; // 2, 4, 11, 12
    }
    r.Url = url;
    return r;
}

// Uses the Favorites column whatever the input says. The flag starts as true and is cleared for
// services 1, 11 and 12, the ones whose address takes the since-id.
TPvMBListAddressRec FavoritesAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in)
{
    QString url = MicroBlogEndpointUrl(settings, in.Service, Favorites);
    if (url.isEmpty())
        return none();
    const QString& s = in.SinceId;
    TPvMBListAddressRec r;
    r.SinceIdInRequest = true;
    switch (in.Service) {
    case 1:
        url += QStringLiteral("?include_entities=true&") + countSince(Cap(in.Count, 200), s) + QStringLiteral("&page=%d");
        r.SinceIdInRequest = false;
        break;
    case 2: case 3: case 5: case 6: url += QStringLiteral("?page=%d"); break;
    case 7: url += QStringLiteral("&count=20&page=%d"); break;
    case 8: case 9: url += QStringLiteral("&page=%d"); break;
    case 10:
        url += QStringLiteral("&pageflag=%d&reqnum=") + num(Cap(in.Count, 70)) + QStringLiteral("&pagetime=%s&lastid=%s");
        break;
    case 11:
        // The account's screen name fills the path before the query is added. Here the cursor is
        // sent as since_id, while the status lists of this service send it as max_id.
        url = filled(url, in.Account.ScreenName) + QStringLiteral("?count=") + num(Cap(in.Count, 200));
        if (!s.isEmpty())
            url += QStringLiteral("&since_id=") + netEaseCursor(in);
        r.SinceIdInRequest = false;
        break;
    case 12:
        url += sincePage(u'?', s);
        r.SinceIdInRequest = false;
        break;
    case 13:
        if (in.Count > 0)
            url += QStringLiteral("&limit=") + num(in.Count);
        break;
    default: break; // 4
    }
    r.Url = url;
    return r;
}

// The input's column selects received or sent messages; a service with a cell for only one of them
// gives an empty address for the other.
TPvMBListAddressRec DirectMessagesAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in)
{
    QString url = MicroBlogEndpointUrl(settings, in.Service, in.Column);
    if (url.isEmpty())
        return none();
    const QString& s = in.SinceId;
    TPvMBListAddressRec r;
    switch (in.Service) {
    case 1: url += u'?' + countSince(Cap(in.Count, 200), s) + QStringLiteral("&page=%d"); break;
    case 8:
    case 9: url += u'&' + countSince(Cap(in.Count, 200), s) + QStringLiteral("&page=%d"); break;
    case 2: case 5: case 6: url += sincePage(u'?', s); break;
    case 3:
    case 12: url += u'?' + countSince(Cap(in.Count, 20), s) + QStringLiteral("&page=%d"); break;
    case 10:
        // The request size is fixed at 20, so the input's count has no effect for this service.
        url += QStringLiteral("&pageflag=%d&reqnum=20&pagetime=%s&lastid=%s");
        r.SinceIdInRequest = true;
        break;
    // Has no page marker, unlike the neighbouring cases, so the address is the same for any page.
    case 11: url += u'?' + countSince(Cap(in.Count, 200), s); break;
    case 13:
        if (in.Column == DirectMessagesReceived && in.Count > 0)
            url += QStringLiteral("&limit=") + num(in.Count);
        r.SinceIdInRequest = true;
        break;
    default: r.SinceIdInRequest = true; break; // 4
    }
    r.Url = url;
    return r;
}

// Uses the CommentsTimeline column whatever the input says. Service 10 is the one that needs the
// status id, sent as the root of the thread; the other addresses ignore it.
TPvMBListAddressRec CommentsAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in)
{
    QString url = MicroBlogEndpointUrl(settings, in.Service, CommentsTimeline);
    if (url.isEmpty())
        return none();
    TPvMBListAddressRec r;
    switch (in.Service) {
    case 8:
    case 9: url += u'&' + countSince(Cap(in.Count, 200), in.SinceId) + QStringLiteral("&page=%d"); break;
    case 10:
        url += QStringLiteral("&rootid=") + UrlEncoded(in.StatusId) + QStringLiteral("&pageflag=%d&reqnum=100&pagetime=%s&twitterid=%s");
        r.SinceIdInRequest = true;
        break;
    // The template of service 12 has no query, so this starts one; those of 8, 9 and 10 already
    // have one.
    case 12: url += u'?' + countSince(Cap(in.Count, 20), in.SinceId) + QStringLiteral("&page=%d"); break;
    default: break;
    }
    r.Url = url;
    return r;
}

TPvMBListAddressRec RetweetListAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in)
{
    QString url = MicroBlogEndpointUrl(settings, in.Service, in.Column);
    if (url.isEmpty())
        return none();
    // The since-id goes into the request; the service 1 and Sina forms carry it in the address too.
    TPvMBListAddressRec r;
    // Set for all services here, also for those whose address carries the since-id.
    r.SinceIdInRequest = true;
    // These two columns name a user, so for service 1 a user parameter opens the query and the
    // rest follows with "&".
    const bool byUser = in.Column == RetweetedToUser || in.Column == RetweetedByUser;
    if (in.Service == 1) {
        if (byUser)
            url += in.Target.UserId.isEmpty() ? QStringLiteral("?screen_name=") + UrlEncoded(in.Target.UserName)
                                              : QStringLiteral("?id=") + UrlEncoded(in.Target.UserId);
        url += (byUser ? u'&' : u'?') + QStringLiteral("include_entities=true&") + countSince(Cap(in.Count, 100), in.SinceId)
               + QStringLiteral("&page=%d");
    } else if ((in.Service == 8 || in.Service == 9) && in.Column == RetweetedByMe) {
        // Starts with "?" although other lists of services 8 and 9 use "&": this template is one
        // of those without "?source=".
        url += u'?' + countSince(Cap(in.Count, 200), in.SinceId) + QStringLiteral("&page=%d");
    } else if (in.Service == 11 && in.Column == RetweetsOfMe) {
        url += QStringLiteral("?count=") + num(Cap(in.Count, 200));
    }
    r.Url = url;
    return r;
}

// Serves both Friends and Followers. The since-id plays no part, and the paging style varies: a
// "%s" cursor, a "%d" page, start index or offset, or none.
TPvMBListAddressRec UserListAddress(const TPvMicroBlogApiSettings& settings, const TPvMBListRequestInput& in)
{
    QString url = MicroBlogEndpointUrl(settings, in.Service, in.Column);
    if (url.isEmpty())
        return none();
    const bool friends = in.Column == Friends;
    const TPvJMBMUserNameInfoRec& t = in.Target;
    switch (in.Service) {
    case 1: url += QStringLiteral("?screen_name=") + UrlEncoded(t.UserName) + QStringLiteral("&cursor=%s"); break;
    case 2:
    case 4: url += QStringLiteral("?id=") + UrlEncoded(t.UserName); break;
    case 3:
        // Without an id only the page is sent and no user is named, even if the target has a login
        // name.
        url += t.UserId.isEmpty() ? QStringLiteral("?page=%d") : QStringLiteral("?id=") + UrlEncoded(t.UserId) + QStringLiteral("&page=%d");
        break;
    case 5:
    case 6: url += QStringLiteral("?friendUsername=") + UrlEncoded(t.UserName) + QStringLiteral("&page=%d"); break;
    case 7: url += QStringLiteral("&count=") + num(Cap(in.Count, 20)) + QStringLiteral("&page=%d"); break;
    case 8:
    case 9:
        url += (t.UserId.isEmpty() ? QStringLiteral("&screen_name=") + FormEncoded(t.ScreenName) : QStringLiteral("&user_id=") + UrlEncoded(t.UserId))
               + QStringLiteral("&cursor=%s");
        break;
    case 10:
        // The two lists differ in "mode=1", which is sent for followers only.
        url += QStringLiteral("&reqnum=") + num(Cap(in.Count, 30))
               + (friends ? QStringLiteral("&startindex=%d&install=0") : QStringLiteral("&startindex=%d&mode=1&install=0"));
        break;
    case 11: url += QStringLiteral("?user_id=") + UrlEncoded(t.UserId); break;
    case 12:
        // The order matters: filling replaces the first "%s", so the user must go into the path
        // before the cursor marker is appended. Count 0 gives 20 for friends and 30 for followers.
        url = filled(url, t.UserId) + QStringLiteral("?count=") + num(Cap(in.Count, friends ? 20 : 30)) + QStringLiteral("&cursor=%s");
        break;
    case 13:
        url += QStringLiteral("?user_id=") + UrlEncoded(t.UserId) + QStringLiteral("&limit=") + num(Cap(in.Count, 30))
               + QStringLiteral("&offset=%d");
        break;
    default: break;
    }
    TPvMBListAddressRec r;
    r.Url = url;
    return r;
}

// Puts the id into the address where the template has a marker, or returns it in Value for the
// request to carry. Value is the raw id, while the id in the address is encoded.
TPvMBItemAddressRec ItemAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service, int column, const QString& id)
{
    TPvMBItemAddressRec r;
    r.Url = MicroBlogEndpointUrl(settings, service, column);
    if (r.Url.isEmpty())
        return r;
    // Services 10 and 13 are left out because their favorites templates have no "%s" to fill.
    const bool mainServices = (service >= 1 && service <= 9) || service == 11 || service == 12;
    bool fill = true;
    switch (column) {
    case ShowStatus:
        if (service == 15)
            r.Value = id;
        break;
    case DestroyStatus:
    case DestroyDirectMessage:
        // The delete templates of service 10 have no marker, so the id travels in Value.
        if (service == 10) {
            r.Value = id;
            fill = false;
        }
        break;
    case FavoritesCreate:
        // Set even when the id also goes into the address; FavoritesDestroy below sets it only
        // when it does not.
        r.Value = id;
        fill = mainServices;
        break;
    case FavoritesDestroy:
        fill = mainServices;
        if (!fill)
            r.Value = id;
        break;
    case BlocksCreate:
    case BlocksDestroy:
        // The block templates of services 10, 11 and 13 have no marker. Service 11 is in
        // mainServices, so that flag would be wrong here.
        fill = service != 10 && service != 11 && service != 13;
        if (!fill)
            r.Value = id;
        break;
    default: break; // DestroyComment
    }
    if (fill)
        r.Url = filled(r.Url, id);
    return r;
}

// Identifies the target by what each service accepts, mostly the id first and a name as fallback.
// The account matters for service 15 only.
TPvMBItemAddressRec ShowUserAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service,
                                    const TPvJMBMUserNameInfoRec& target, const TPvJMBMUserNameInfoRec& account)
{
    TPvMBItemAddressRec r;
    QString url = MicroBlogEndpointUrl(settings, service, ShowUser);
    if (url.isEmpty())
        return r;
    const QString& id = target.UserId;
    switch (service) {
    case 1:
        url += id.isEmpty() ? QStringLiteral("?include_entities=true&screen_name=") + UrlEncoded(target.UserName)
                            : QStringLiteral("?include_entities=true&user_id=") + UrlEncoded(id);
        break;
    case 2: url = TPvJMicroBlogCommonApi::FillMarkers(url, {FormEncoded(target.UserName)}); break;
    case 3: case 11: case 13: url = filled(url, orName(target)); break;
    case 4: case 5: case 6: case 10: url = filled(url, target.UserName); break;
    case 7: url = filled(url, id); break;
    case 8:
    case 9:
        if (!id.isEmpty())
            url += QStringLiteral("&user_id=") + UrlEncoded(id);
        else
            url += QStringLiteral("&screen_name=") + FormEncoded(target.ScreenName.isEmpty() ? target.UserName : target.ScreenName);
        break;
    case 12:
        // Neither id nor display name: the login handle is the one name left.
        url = !id.isEmpty() ? filled(url, id)
                            : TPvJMicroBlogCommonApi::FillMarkers(
                                  url, {FormEncoded(target.ScreenName.isEmpty() ? target.UserName : target.ScreenName)});
        break;
    // Without a target id the account's own id is returned, so the call then shows the account
    // itself.
    case 15: r.Value = id.isEmpty() ? account.UserId : id; break;
    default: break;
    }
    r.Url = url;
    return r;
}

// Services 8 to 11 and 13 return the user in Value and leave the address as it is; the others fill
// the template.
TPvMBItemAddressRec FriendShipDestroyAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service,
                                             const TPvJMBMUserNameInfoRec& target)
{
    TPvMBItemAddressRec r;
    QString url = MicroBlogEndpointUrl(settings, service, FriendshipDestroy);
    if (url.isEmpty())
        return r;
    const QString& id = target.UserId;
    switch (service) {
    case 1: case 4: case 5: case 6: url = filled(url, target.UserName); break;
    case 2: url = TPvJMicroBlogCommonApi::FillMarkers(url, {FormEncoded(target.UserName)}); break;
    case 3: case 7: url = filled(url, id); break;
    case 8:
    // Takes the first of id, screen name and login name that is not empty. Value does not say
    // which kind it is.
    case 9: r.Value = !id.isEmpty() ? id : !target.ScreenName.isEmpty() ? target.ScreenName : target.UserName; break;
    case 10: r.Value = target.UserName; break;
    // The template of service 13 is the same as for creating a friendship, so the address alone
    // does not tell the two calls apart.
    case 11: case 13: r.Value = id; break;
    case 12: url = id.isEmpty() ? TPvJMicroBlogCommonApi::FillMarkers(url, {FormEncoded(target.ScreenName)}) : filled(url, id); break;
    default: break;
    }
    r.Url = url;
    return r;
}

// Asks about the pair a and b in that order; swapping them asks the reverse question where
// following is one-way.
TPvMBItemAddressRec FriendShipExistsAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service,
                                            const TPvJMBMUserNameInfoRec& a, const TPvJMBMUserNameInfoRec& b)
{
    TPvMBItemAddressRec r;
    QString url = MicroBlogEndpointUrl(settings, service, FriendshipExists);
    if (url.isEmpty())
        return r;
    switch (service) {
    case 1: case 2: case 4: case 5: case 6: case 7:
        // Both names are passed in one call because the template has two markers, a's before b's.
        url = TPvJMicroBlogCommonApi::FillMarkers(url, {UrlEncoded(a.UserName), UrlEncoded(b.UserName)});
        break;
    case 3: case 8: case 9:
        // These services get ids, although the parameters of their templates are called user_a and
        // user_b.
        url = TPvJMicroBlogCommonApi::FillMarkers(url, {UrlEncoded(a.UserId), UrlEncoded(b.UserId)});
        break;
    // Only b is sent; a does not appear in the address.
    case 10: url += QStringLiteral("&names=") + UrlEncoded(b.UserName) + QStringLiteral("&flag=0"); break;
    case 11:
    case 12:
        url += QStringLiteral("?source_id=") + UrlEncoded(a.UserId) + QStringLiteral("&target_id=") + UrlEncoded(b.UserId);
        break;
    case 15:
        // The template has no place for users, so both ids are returned as raw values.
        r.Value = a.UserId;
        r.Value2 = b.UserId;
        break;
    default: break;
    }
    r.Url = url;
    return r;
}

// Gives the address for one kind of identifier, 1 to 3, in an order of preference that varies by
// service. An empty address means that this kind has nothing to offer, so another kind may still
// succeed.
TPvMBItemAddressRec FriendShipCreateAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service,
                                            const TPvJMBMUserNameInfoRec& target, int kind)
{
    TPvMBItemAddressRec r;
    const QString templ = MicroBlogEndpointUrl(settings, service, FriendshipCreate);
    if (templ.isEmpty() || (target.UserId.isEmpty() && target.UserName.isEmpty() && target.ScreenName.isEmpty()))
        return r;
    const bool onlyName = target.UserId.isEmpty() && target.ScreenName.isEmpty();
    // The identifier of each kind, in order; empty for none.
    const auto pick = [&](const QString& k1, const QString& k2, const QString& k3) -> QString {
        // With the login name as the only identifier, kind 1 returns it whatever its usual place,
        // and kinds 2 and 3 return nothing. So service 1, where the name normally comes third,
        // uses it at kind 1, and the same name is not offered twice.
        if (onlyName)
            return kind == 1 ? target.UserName : QString();
        return kind == 1 ? k1 : kind == 2 ? k2 : kind == 3 ? k3 : QString();
    };
    const TPvJMBMUserNameInfoRec& t = target;
    QString value;
    bool inTemplate = true;
    switch (service) {
    // For a target with id "7" and screen name "x", kind 1 gives "7", kind 2 gives "x" and kind 3
    // the login name, if there is one.
    case 1: case 4: case 5: case 6: case 12: value = pick(t.UserId, t.ScreenName, t.UserName); break;
    case 2: value = kind == 1 ? t.UserName : QString(); break;
    case 3: value = pick(t.UserId, t.UserName, QString()); break;
    case 7: value = kind == 1 ? orName(t) : QString(); break;
    case 8: case 9: value = pick(t.UserId, t.ScreenName, t.UserName); inTemplate = false; break;
    case 10: case 11: value = pick(t.UserName, t.UserId, t.ScreenName); inTemplate = false; break;
    case 13: value = pick(t.UserId, t.UserName, t.ScreenName); inTemplate = false; break;
    default: break;
    }
    // Stops before the template is filled; an empty identifier would otherwise produce an address
    // that names nobody.
    if (value.isEmpty())
        return r;
    if (inTemplate) {
        r.Url = TPvJMicroBlogCommonApi::FillMarkers(templ, {service == 2 ? FormEncoded(value) : UrlEncoded(value)});
        // The identifier is already in the address here, so Value carries the login name; in the
        // other branch Value is the identifier itself, not encoded.
        r.Value = t.UserName;
    } else {
        r.Url = templ;
        r.Value = value;
    }
    return r;
}

// Without a custom key the account's own source text is passed through unchanged. With one,
// services 4, 5 and 6 get "source=KEY&", ending in "&" so that further parameters can follow, and
// the others get nothing, not even the account's text.
QString SourcePart(std::int32_t service, const QString& accountSource, const QString& customConsumerKey)
{
    if (customConsumerKey.isEmpty())
        return accountSource;
    if (service == 4 || service == 5 || service == 6)
        return QStringLiteral("source=") + UrlEncoded(customConsumerKey) + u'&';
    return {};
}

// Returns the raw identifier, not encoded. Services without a case here, such as 7, give an empty
// string, as does a user whose field is empty.
QString Recipient(std::int32_t service, const TPvJMBMUserNameInfoRec& to)
{
    switch (service) {
    case 1: case 2: case 4: case 10: return to.UserName;
    case 11: return to.ScreenName;
    case 3: case 5: case 6: case 8: case 9: case 12: case 13: return to.UserId;
    default: return {};
    }
}

// Without a status id there is nothing to reply to, so services 8 to 12 fall back to a plain
// update. The other services keep ReplyStatus even then.
int ReplyColumn(std::int32_t service, const QString& statusId)
{
    return statusId.isEmpty() && service >= 8 && service <= 12 ? UpdateStatus : ReplyStatus;
}

// Service 12 gets a prefix that names the person replied to, and only when both the comment id and
// the name are known; otherwise the text stays as it is. The result is not encoded.
QString ReplyText(std::int32_t service, const QString& commentId, const QString& repliedScreenName, const QString& text)
{
    if (service != 12 || commentId.isEmpty() || repliedScreenName.isEmpty())
        return text;
    return QStringLiteral("回复@") + repliedScreenName + QStringLiteral("：") + text;
}

// Services 1, 11 and 12 have the status id in the path. The others get the template unchanged, so
// the id must reach them in the request; a service without the call gives an empty string.
QString RetweetAddress(const TPvMicroBlogApiSettings& settings, std::int32_t service, const QString& statusId)
{
    const QString url = MicroBlogEndpointUrl(settings, service, RetweetStatus);
    return service == 1 || service == 11 || service == 12 ? filled(url, statusId) : url;
}

} // namespace PvMicroBlogRules
