/*
 * Answers questions about a service from its numeric code, without a job or a network request.
 * Addresses are put together from a host setting, a fixed path and percent-encoded ids or names,
 * so webHost, apiHost and enc feed both address builders. Rules come from one constant table, and
 * the list of offered services joins that table with descriptions the caller passes in. No result
 * is kept between calls, and a code that a method does not know gives an empty answer or leaves
 * the record alone.
 */
#include "microblog_service/runtime/PvLkMicroBlogManagerAnswers.h"

#include "microblog_service/api/PvMicroBlogApiSettings.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace PvMicroBlogManagerAnswers {
namespace {

// The web host setting of each service; a service without one is reached on its API host.
QString webHost(std::int32_t service)
{
    // The service code is the index, so the order matters; entry 0 only fills the place of code 0,
    // which the range check rejects. Codes 5 and 6 share one host setting, as do 8 and 9.
    static const char* const names[] = {"",           "TwitterWebHost", "JiwaiApiHost", "FanfouWebHost",
                                        "ZuosaApiHost", "DiguApiHost",  "DiguApiHost",  "Follow5ApiHost",
                                        "SinaWebHost",  "SinaWebHost",  "TencentWebHost", "NetEaseWebHost",
                                        "SohuApiHost",  "PlurkWebHost"};
    if (service < 1 || service > 13)
        return {};
    QString host = TPvMicroBlogApiSettings().Value(QString::fromLatin1(names[service]));
    // A setting may be a bare host name; one that already has a scheme keeps it.
    if (!host.contains(QLatin1String("://")))
        host.prepend(QStringLiteral("http://"));
    while (host.endsWith(u'/'))
        host.chop(1);
    return host;
}

// Unlike webHost this adds no scheme: apart from its trailing slashes the setting is used as it is
// stored.
QString apiHost(const char* name)
{
    QString host = TPvMicroBlogApiSettings().Value(QString::fromLatin1(name));
    while (host.endsWith(u'/'))
        host.chop(1);
    return host;
}

// Names and ids go into the path percent-encoded, so that none can change the address.
QString enc(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

} // namespace

QString UserHomepage(const TPvLkMicroBlogGetUserHomepageRec& rec)
{
    const std::int32_t s = rec.ServiceCode;
    // These four services address a user by id, the others by user name; for service 12 and id 345
    // the result is the host followed by /u/345.
    const bool byId = s == 7 || s == 8 || s == 9 || s == 12;
    const QString who = enc(byId ? rec.User.UserId : rec.User.UserName);
    switch (s) {
    case 1: case 3: case 4: case 8: case 9: case 10: case 11: case 13:
        return webHost(s) + u'/' + who;
    case 2:
        return webHost(s) + u'/' + who + u'/';
    case 12:
        return webHost(s) + QStringLiteral("/u/") + who;
    case 7:
        return webHost(s) + QStringLiteral("/f5/mwfm/profile?aid=") + who;
    case 5: case 6:
        return webHost(5) + u'/' + who;
    default:
        return {};
    }
}

QString StatusPermalink(const TPvLkMicroBlogGetStatusPermalinkRec& rec)
{
    const std::int32_t s = rec.ServiceCode;
    // A retweet leads to the original status, except on services 8, 9 and 12, which open the
    // retweeting status itself. With StatusId 20 and RetweetedStatusId 10, service 3 gives
    // /statuses/10 and service 12 gives /m/20.
    const bool retweet = !rec.RetweetedStatusId.isEmpty() && s != 8 && s != 9 && s != 12;
    const QString id = enc(retweet ? rec.RetweetedStatusId : rec.StatusId);
    // The user has to come from the same side as the id, because some services put both into the
    // path.
    const TPvJMicroblogUserNameInfoRec& user = retweet ? rec.RetweetedUser : rec.User;
    switch (s) {
    case 1: case 11:
        return webHost(s) + u'/' + enc(user.UserName) + QStringLiteral("/status/") + id;
    case 2:
        return webHost(s) + u'/' + enc(user.UserName) + QStringLiteral("/statuses/") + id;
    case 8: case 9:
        return apiHost("SinaApiHost") + u'/' + enc(user.UserId) + QStringLiteral("/statuses/") + id;
    case 3:
        return webHost(s) + QStringLiteral("/statuses/") + id;
    case 4:
        return webHost(s) + QStringLiteral("/Status/") + id;
    case 5: case 6:
        return webHost(5) + QStringLiteral("/detail/") + id;
    case 7:
        return webHost(s) + QStringLiteral("/f5/mwfm/home?c=note&nid=") + id;
    case 10:
        return webHost(s) + QStringLiteral("/t/") + id;
    case 12:
        return webHost(s) + QStringLiteral("/m/") + id;
    default:
        return {};
    }
}

void ServerAdditionalInfo(std::int32_t service, TPvLkMicroBlogServerAdditionalInfoRec& info)
{
    // A row serves two codes; a row for a single service names it twice.
    struct Row {
        std::int32_t services[2];
        std::uint8_t a, b, c, d;
        const char* reply;
        std::uint8_t e, f;
        const char* retweet;
        std::uint8_t g;
        std::int32_t limit;
        std::uint8_t i;
    };
    static const Row rows[] = {
        {{1, 1}, 0, 1, 3, 9, "@[username] [comment]", 37, 0, "", 1, 140, 1},
        {{2, 7}, 0, 0, 0, 0, "", 0, 0, "", 1, 140, 0},
        {{3, 3}, 0, 2, 1, 9, "@[username] [comment]", 11, 13, "转：@[username] [message] [comment]", 0, 140, 1},
        {{4, 4}, 0, 0, 3, 9, "@[username] [comment]", 74, 13, "[转]@[username] [message] [comment]", 0, 0, 0},
        {{5, 6}, 1, 0, 3, 8, "[comment]", 74, 14, "转载:@[displayname] [message] [comment]", 1, 140, 0},
        {{8, 9}, 1, 1, 1, 10, "@[displayname] [comment]", 83, 14, "[comment] //@[displayname]: [message]", 0, 140, 1},
        {{10, 10}, 0, 1, 1, 9, "@[username] [comment]", 83, 13, "[comment] || @[username]: [message]", 0, 140, 1},
        {{11, 11}, 1, 1, 1, 10, "@[displayname] [comment]", 83, 14, "[comment] ||@[displayname]: [message]", 1, 163, 1},
        {{12, 12}, 1, 1, 1, 10, "@[displayname] [comment]", 71, 0, "", 0, 300, 1},
        {{15, 15}, 1, 3, 1, 10, "@[displayname] [comment]", 0, 0, "", 1, 240, 0},
    };
    for (const Row& r : rows) {
        if (service != r.services[0] && service != r.services[1])
            continue;
        // Values from an earlier use of the record are cleared, but only once a row was found.
        info = {};
        info.ReplyNameType = r.a;
        info.AuthenticationType = r.b;
        info.ReplyRule = {r.c, r.d, QString::fromUtf8(r.reply)};
        info.RetweetRule = {r.e, r.f, QString::fromUtf8(r.retweet)};
        info.PrivateMessageRecipient = r.g;
        info.ContentLimit = r.limit;
        // Derived rather than stored: a nonzero first number of the retweet rule gives 1, so
        // service 1 with 37 gets 1 and service 15 with 0 gets 0.
        info.LengthCountType = r.e != 0 ? 1 : 0;
        info.PictureSupported = r.i;
        return;
    }
}

QStringList MentionedUsers(std::int32_t service, const QString& text)
{
    if (!((service >= 1 && service <= 12) || service == 15))
        return {};
    // The name is the shortest run after @ that ends at a plain or full-width colon or comma, or
    // at white space: "@ann: hi @bob, ok" gives ann and bob. A name counts only with such a
    // character after it, and repeated names stay in the list.
    static const QRegularExpression mention(QStringLiteral("@(.+?)[:，：,\\s]"));
    QStringList names;
    for (auto it = mention.globalMatch(text); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

QList<std::int32_t> ServicesForHostKind(std::uint8_t hostKind)
{
    // Kind 4 must be tested before the range below, which includes it.
    if (hostKind == 4)
        return {1, 9, 10, 11, 12, 3, 5, 6, 8};
    if (hostKind >= 1 && hostKind <= 10)
        return {1};
    return {};
}

int AddMicroBlogServerInfo(TPvLkMicroBlogServerInfoArray& list, std::int32_t service, const QString& name,
                           const QByteArray* icon, const TPvLkMicroBlogServerAdditionalInfoRec& info,
                           const QString& text1, const QString& text2, const QString& text3)
{
    TPvLkMicroBlogServerInfoRec row;
    row.ServiceCode = service;
    row.Name = name;
    row.Text1 = text1;
    row.Text2 = text2;
    row.Text3 = text3;
    // Without an icon the row's pointer stays unset.
    if (icon)
        row.Icon = std::make_shared<QByteArray>(*icon);
    row.AdditionalInfo = info;
    list.append(row);
    return 0;
}

TPvLkMicroBlogServerInfoArray SupportedMicroBlogs(std::uint8_t hostKind, const TPvLkSupportedMicroBlogInfoArray& descriptions)
{
    TPvLkMicroBlogServerInfoArray list;
    // Walking the codes rather than the descriptions keeps the display order, whatever order the
    // descriptions come in.
    for (std::int32_t service : ServicesForHostKind(hostKind)) {
        const auto it = std::find_if(descriptions.begin(), descriptions.end(),
                                     [service](const TPvLkSupportedMicroBlogInfoRec& d) { return d.ServiceCode == service; });
        if (it == descriptions.end())
            continue;
        // A fresh record for each service keeps the rules of the one before out of this row.
        TPvLkMicroBlogServerAdditionalInfoRec info;
        ServerAdditionalInfo(service, info);
        // An empty icon is passed as null, so the row has no icon instead of one without data.
        AddMicroBlogServerInfo(list, service, it->Name, it->Icon.isEmpty() ? nullptr : &it->Icon, info, it->Text1,
                               it->Text2, it->Text3);
    }
    return list;
}

} // namespace PvMicroBlogManagerAnswers
