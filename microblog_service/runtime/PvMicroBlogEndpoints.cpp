/*
 * Turns a service code and a column into the address template of a remote call, or into an empty
 * string where the service lacks that call. The flat list of cells is expanded once, on first use,
 * into a grid of services by columns that lookups then read without locking. The path lookup holds
 * the range check; the support tests, the choice of the host setting and the full address go
 * through it, so an unknown pair ends as an empty string or false and not as a bad index. The full
 * address gets its keys and host here, while its "%s" markers stay for the caller to fill.
 */
#include "microblog_service/runtime/PvMicroBlogEndpoints.h"

#include "foundation/PvLibUtils.h"
#include "microblog_service/api/PvMicroBlogApiSettings.h"

#include <QStringList>
#include <array>

namespace {

// One line of the table: the column, the services sharing the text, the path and query.
// "{key}" stands for Follow5's application key, "{source}" for Sina Weibo's.
struct Cell {
    // Holds the numeric value of a PvMicroBlogEndpoint::Column enumerator. The enumerators carry
    // no explicit values and count from 0, so 2 is UpdateStatus and 35 is UploadWithPicture.
    // Inserting or moving an enumerator would silently give the numbers below another meaning; a
    // new one belongs directly before ColumnCount.
    int column;
    // Decimal service codes from 1 to 15, separated by commas. They are parsed when the grid is
    // built, so a wrong code shows up at run time and not at compile time.
    const char* services;
    // Starts with a slash, because the host is joined with its own trailing slashes removed. The
    // grid keeps this pointer and not a copy, which works because string literals live as long as
    // the program.
    const char* path;
};

// A pair that no line names stays empty; service 14 has no line at all and so supports nothing. If
// two lines named the same pair, the later one would win. Whether a path already has a query
// matters outside this table: the request rules append parameters with a "?" or "&" chosen per
// service and column. The user timeline of service 3 has no query and gets "?", that of service 8
// has one and gets "&". Adding or dropping a query here needs the matching change there.
const Cell kCells[] = {
    {0, "1", "/1/statuses/public_timeline.xml"},
    {0, "2,3,4,5,6", "/statuses/public_timeline.xml"},
    {0, "7", "/api/statuses/public_timeline.xml?api_key={key}"},
    {0, "8,9", "/statuses/public_timeline.xml?source={source}"},
    {0, "10", "/api/statuses/public_timeline?format=xml&pos=0"},
    {0, "11,12", "/statuses/public_timeline.json"},
    {1, "1", "/1/statuses/user_timeline.xml"},
    {1, "2,3,4", "/statuses/user_timeline.xml"},
    {1, "5,6", "/statuses/user_timeline.xml?userIdOrName=%s"},
    {1, "7", "/api/statuses/user_timeline.xml?api_key={key}"},
    {1, "8,9", "/statuses/user_timeline.xml?source={source}"},
    {1, "10", "/api/statuses/broadcast_timeline?format=xml"},
    {1, "11,12", "/statuses/user_timeline.json"},
    {1, "13", "/APP/Timeline/getPlurks?filter=only_user"},
    {1, "15", "/restserver.do"},
    {2, "1", "/1/statuses/update.xml"},
    {2, "2,3,4,5,6", "/statuses/update.xml"},
    {2, "7", "/api/statuses/update.xml"},
    {2, "8,9", "/statuses/update.xml?source={source}"},
    {2, "10", "/api/t/add"},
    {2, "11,12", "/statuses/update.json"},
    {2, "13", "/APP/Timeline/plurkAdd"},
    {2, "15", "/restserver.do"},
    {3, "1", "/1/account/verify_credentials.xml"},
    {3, "2,3,4", "/account/verify_credentials.xml"},
    {3, "5,6", "/account/verify.xml?isAllInfo=true"},
    {3, "7", "/api/users/verify_credentials.xml?api_key={key}"},
    {3, "8,9", "/account/verify_credentials.xml?source={source}"},
    {3, "10", "/api/user/info?format=xml"},
    {3, "11,12", "/account/verify_credentials.json"},
    {3, "13", "/APP/Profile/getOwnProfile"},
    {3, "15", "/restserver.do"},
    {4, "1", "/1/statuses/home_timeline.xml"},
    {4, "2,4,5,6", "/statuses/friends_timeline.xml"},
    {4, "3", "/statuses/home_timeline.xml"},
    {4, "7", "/api/statuses/friends_timeline.xml?api_key={key}"},
    {4, "8,9", "/statuses/friends_timeline.xml?source={source}"},
    {4, "10", "/api/statuses/home_timeline?format=xml"},
    {4, "11", "/statuses/home_timeline.json"},
    {4, "12", "/statuses/friends_timeline.json"},
    {4, "13", "/APP/Timeline/getPlurks"},
    {5, "1", "/1/statuses/show/%s.xml"},
    {5, "2,3,5,6", "/statuses/show/%s.xml"},
    {5, "4", "/statuses/show.xml?id=%s"},
    {5, "7", "/api/statuses/show.xml?api_key={key}&id=%s"},
    {5, "8,9", "/statuses/show/%s.xml?source={source}"},
    {5, "10", "/api/t/show?format=xml&id=%s"},
    {5, "11,12", "/statuses/show/%s.json"},
    {5, "13", "/APP/Timeline/getPlurk?plurk_id=%s&favorers_detail=true&limited_detail=true&replurkers_detail=true"},
    {5, "15", "/restserver.do"},
    {6, "1", "/1/statuses/destroy/%s.xml"},
    {6, "2,5,6", "/statuses/destroy/%s.xml"},
    {6, "3", "/statuses/destroy.xml?id=%s"},
    // Written with two slashes after the host in the service's old table: one is meant.
    {6, "4", "/statuses/destroy.xml?id=%s"},
    {6, "7", "/api/statuses/destroy.xml?api_key={key}&id=%s"},
    {6, "8,9", "/statuses/destroy/%s.xml?source={source}"},
    {6, "10", "/api/t/del"},
    {6, "11,12", "/statuses/destroy/%s.json"},
    {6, "13", "/APP/Timeline/plurkDelete?plurk_id=%s"},
    {7, "1", "/1/users/show.xml"},
    {7, "2,5,6", "/users/show/%s.xml"},
    {7, "3,4", "/users/show.xml?id=%s"},
    {7, "7", "/api/users/show.xml?api_key={key}&id=%s"},
    {7, "8,9", "/users/show.xml?source={source}"},
    {7, "10", "/api/user/other_info?format=xml&name=%s"},
    {7, "11", "/users/show.json?id=%s"},
    {7, "12", "/users/show/%s.json"},
    {7, "13", "/APP/Profile/getPublicProfile?user_id=%s"},
    {7, "15", "/restserver.do"},
    {8, "1", "/1/statuses/update.xml"},
    {8, "2,3,4,5,6", "/statuses/update.xml"},
    {8, "7", "/api/statuses/reply.xml"},
    {8, "8,9", "/statuses/comment.xml"},
    {8, "10", "/api/t/comment"},
    {8, "11", "/statuses/reply.json"},
    {8, "12", "/statuses/comment.json"},
    {8, "13", "/APP/Responses/responseAdd"},
    {8, "15", "/restserver.do"},
    {9, "1", "/1/statuses/retweet/%s.xml"},
    {9, "2,3,4,5,6", "/statuses/update.xml"},
    {9, "8,9", "/statuses/repost.xml"},
    {9, "10", "/api/t/re_add"},
    {9, "11", "/statuses/retweet/%s.json"},
    {9, "12", "/statuses/transmit/%s.json"},
    {10, "1", "/1/direct_messages/new.xml"},
    {10, "2,3,4", "/direct_messages/new.xml"},
    {10, "5,6", "/messages/handle/new.xml"},
    {10, "10", "/api/private/add"},
    {10, "11,12", "/direct_messages/new.json"},
    {10, "13", "/APP/Timeline/plurkAdd"},
    {11, "1", "/1/statuses/friends.xml"},
    {11, "2,5,6", "/statuses/friends.xml"},
    {11, "3,4", "/users/friends.xml"},
    {11, "7", "/api/users/friends.xml?api_key={key}"},
    {11, "8,9", "/statuses/friends.xml?source={source}"},
    {11, "10", "/api/friends/idollist?format=xml"},
    {11, "11", "/statuses/friends.json"},
    {11, "12", "/statuses/friends/%s.json"},
    {11, "13", "/APP/FriendsFans/getFriendsByOffset"},
    {11, "15", "/restserver.do"},
    {12, "1", "/1/statuses/followers.xml"},
    {12, "2,5,6", "/statuses/followers.xml"},
    {12, "3,4", "/users/followers.xml"},
    {12, "7", "/api/users/followers.xml?api_key={key}"},
    {12, "8,9", "/statuses/followers.xml?source={source}"},
    {12, "10", "/api/friends/fanslist?format=xml"},
    {12, "11", "/statuses/followers.json"},
    {12, "12", "/statuses/followers/%s.json"},
    {12, "13", "/APP/FriendsFans/getFansByOffset"},
    {13, "1", "/1/favorites.xml"},
    {13, "3,4,5,6", "/favorites.xml"},
    {13, "8,9", "/favorites.xml?source={source}"},
    {13, "10", "/api/fav/list_t?format=xml"},
    {13, "11", "/favorites/%s.json"},
    {13, "12", "/favourites.json"},
    {13, "13", "/APP/Timeline/getPlurks?filter=only_favorite"},
    {14, "1", "/1/statuses/mentions.xml"},
    {14, "2,3,5,6", "/statuses/replies.xml"},
    {14, "4", "/statuses/mentions.xml"},
    {14, "8,9", "/statuses/mentions.xml?source={source}"},
    {14, "10", "/api/statuses/mentions_timeline?format=xml"},
    {14, "11", "/statuses/mentions.json"},
    {14, "12", "/statuses/mentions_timeline.json"},
    {15, "1", "/1/statuses/user_timeline.xml?screen_name=%s"},
    {15, "2", "/statuses/user_timeline/%s.xml"},
    {15, "3,4", "/statuses/user_timeline.xml?id=%s"},
    {15, "5,6", "/statuses/user_timeline.xml?userIdOrName=%s"},
    {15, "7", "/api/statuses/user_timeline.xml?api_key={key}&id=%s"},
    {15, "8,9", "/statuses/user_timeline.xml?source={source}"},
    {15, "10", "/api/statuses/user_timeline?format=xml"},
    {15, "11", "/statuses/user_timeline.json"},
    {15, "12", "/statuses/user_timeline/%s.json"},
    {15, "13", "/APP/Timeline/getPublicPlurks"},
    {15, "15", "/restserver.do"},
    {16, "1", "/1/direct_messages.xml"},
    {16, "2", "/direct_messages.xml"},
    {16, "3,4", "/direct_messages/inbox.xml"},
    {16, "5,6", "/messages/100.xml"},
    {16, "10", "/api/private/recv?format=xml"},
    {16, "11,12", "/direct_messages.json"},
    {16, "13", "/APP/Timeline/getPlurks?filter=only_private"},
    {17, "1", "/1/direct_messages/sent.xml"},
    {17, "2,3", "/direct_messages/sent.xml"},
    {17, "4", "/direct_messages/outbox.xml"},
    {17, "10", "/api/private/send?format=xml"},
    {17, "11,12", "/direct_messages/sent.json"},
    {18, "1", "/1/direct_messages/destroy/%s.xml"},
    {18, "2", "/direct_messages/destroy/%s.xml"},
    {18, "3,4", "/direct_messages/destroy.xml?id=%s"},
    {18, "5,6", "/messages/handle/destroy/%s.xml"},
    {18, "10", "/api/private/del"},
    {18, "11,12", "/direct_messages/destroy/%s.json"},
    {18, "13", "/APP/Timeline/plurkDelete?plurk_id=%s"},
    {19, "1", "/1/friendships/create/%s.xml"},
    {19, "2", "/friendships/create/%s.xml"},
    {19, "3,4", "/friendships/create.xml?id=%s"},
    {19, "5,6", "/friendships/create.xml?userIdOrName=%s"},
    {19, "7", "/api/follow/create.xml?api_key={key}&id=%s"},
    {19, "8,9", "/friendships/create.xml?source={source}"},
    {19, "10", "/api/friends/add"},
    {19, "11", "/friendships/create.json"},
    {19, "12", "/friendships/create/%s.json"},
    {19, "13", "/APP/FriendsFans/setFollowing"},
    {20, "1", "/1/friendships/destroy/%s.xml"},
    {20, "2", "/friendships/destroy/%s.xml"},
    {20, "3,4", "/friendships/destroy.xml?id=%s"},
    {20, "5,6", "/friendships/destroy.xml?userIdOrName=%s"},
    {20, "7", "/api/follow/destroy.xml?api_key={key}&id=%s"},
    {20, "8,9", "/friendships/destroy.xml?source={source}"},
    {20, "10", "/api/friends/del"},
    {20, "11", "/friendships/destroy.json"},
    {20, "12", "/friendships/destroy/%s.json"},
    {20, "13", "/APP/FriendsFans/setFollowing"},
    {21, "1", "/1/friendships/exists.xml?user_a=%s&user_b=%s"},
    {21, "3,4", "/friendships/exists.xml?user_a=%s&user_b=%s"},
    {21, "5,6", "/friendships/exists.xml?userIdOrNameA=%s&userIdOrNameB=%s"},
    {21, "7", "/api/follow/exists.xml?api_key={key}&id=%s&fid=%s"},
    // The service's old table put a second "?" before the key, which ran into user B's name.
    {21, "8,9", "/friendships/exists.xml?user_a=%s&user_b=%s&source={source}"},
    {21, "10", "/api/friends/check?format=xml"},
    {21, "11,12", "/friendships/show.json"},
    {21, "15", "/restserver.do"},
    {22, "1", "/1/favorites/create/%s.xml"},
    {22, "3,5,6", "/favorites/create/%s.xml"},
    {22, "4", "/favorites/create.xml?id=%s"},
    {22, "8,9", "/favorites/create/%s.xml?source={source}"},
    {22, "10", "/api/fav/addt"},
    {22, "11,12", "/favorites/create/%s.json"},
    {22, "13", "/APP/Timeline/favoritePlurks"},
    {23, "1", "/1/favorites/destroy/%s.xml"},
    {23, "3,5,6", "/favorites/destroy/%s.xml"},
    {23, "4", "/favorites/destroy.xml?id=%s"},
    {23, "8,9", "/favorites/destroy/%s.xml?source={source}"},
    {23, "10", "/api/fav/delt"},
    {23, "11", "/favorites/destroy/%s.json"},
    {23, "12", "/favourites/destroy/%s.json"},
    {23, "13", "/APP/Timeline/unfavoritePlurks"},
    {24, "1", "/1/blocks/create/%s.xml"},
    {24, "3,4", "/blocks/create.xml?id=%s"},
    {24, "10", "/api/friends/addblacklist"},
    {24, "11", "/blocks/create.json"},
    {24, "13", "/APP/Blocks/block"},
    {25, "1", "/1/blocks/destroy/%s.xml"},
    {25, "3,4", "/blocks/destroy.xml?id=%s"},
    {25, "10", "/api/friends/delblacklist"},
    {25, "11", "/blocks/destroy.json"},
    {25, "13", "/APP/Blocks/unblock"},
    {26, "8,9", "/statuses/comments_timeline.xml?source={source}"},
    {26, "10", "/api/t/re_list?format=xml&flag=1"},
    {26, "12", "/statuses/comments_timeline.xml"},
    {27, "8,9", "/statuses/reply.xml?source={source}"},
    {27, "10", "/api/t/comment"},
    {27, "11", "/statuses/reply.json"},
    {27, "12", "/statuses/comment.xml"},
    {27, "15", "/restserver.do"},
    {28, "8,9", "/statuses/comment_destroy/%s.xml?source={source}"},
    {28, "12", "/statuses/comment_destroy/%s.xml"},
    {29, "1", "/1/statuses/retweeted_by_me.xml"},
    {29, "8,9", "/statuses/repost_by_me.xml"},
    {30, "1", "/1/statuses/retweeted_to_me.xml"},
    {31, "1", "/1/statuses/retweets_of_me.xml"},
    {31, "11", "/statuses/retweets_of_me.json"},
    {32, "1", "/1/statuses/retweeted_to_user.xml"},
    {33, "1", "/1/statuses/retweeted_by_user.xml"},
    {33, "8,9", "/statuses/repost_by_me.xml"},
    {34, "1", "/1/direct_messages/%s.xml"},
    {35, "1", "/1/statuses/update_with_media.xml"},
    {35, "3", "/photos/upload.xml"},
    {35, "8,9", "/statuses/upload.xml"},
    {35, "10", "/api/t/add_pic"},
    {35, "11,12", "/statuses/upload.json"},
};

// Highest service code, and the number of rows. Codes start at 1, so code 15 is row 14. A further
// service needs this raised before its lines are added to the list.
constexpr int kServices = 15;
using Table = std::array<std::array<const char*, PvMicroBlogEndpoint::ColumnCount>, kServices>;

// Gives the grid, indexed by service code minus one and then by column. The caller must check both
// indexes first, since the array access does not.
const Table& table()
{
    // Initialising a function-local static is thread-safe in C++, so the first calls may come from
    // several threads at once. After that the grid is constant and needs no lock.
    static const Table t = [] {
        // The empty braces set the pointers to null, which is how an unlisted pair is later told
        // from a listed one.
        Table rows{};
        // The services "8,9" with column 3 write the same pointer to rows[7][3] and rows[8][3].
        // The indexes are not checked here: a code that is not a number parses as 0 and would land
        // outside the array, as would a column of ColumnCount or more, so the list itself must
        // hold to both ranges.
        for (const Cell& cell : kCells)
            for (const QString& s : QString::fromLatin1(cell.services).split(u','))
                rows[size_t(s.toInt() - 1)][size_t(cell.column)] = cell.path;
        return rows;
    }();
    return t;
}

// Service codes count from 1 and columns from 0, hence the different lower bounds. ColumnCount is
// the number of columns and not a column, so it is refused.
bool inRange(std::int32_t service, int column)
{
    return service >= 1 && service <= kServices && column >= 0 && column < PvMicroBlogEndpoint::ColumnCount;
}

} // namespace

// Returns the cell as written in the list, with "{key}", "{source}" and "%s" still in it. Use
// MicroBlogEndpointUrl for an address with the keys filled in.
QString MicroBlogEndpointPath(std::int32_t service, int column)
{
    // Must come before the lookup, which does not check its indexes: service 0 would otherwise
    // become a huge unsigned row number.
    if (!inRange(service, column))
        return {};
    const char* path = table()[size_t(service - 1)][size_t(column)];
    // A null pointer, the mark of an unlisted pair, becomes an empty string, so callers have a
    // single test for "not supported" and for "out of range".
    return path ? QString::fromLatin1(path) : QString();
}

// Tests the path and not the full address, so the answer depends on the table alone and not on the
// settings. Service 7 has no line for RetweetStatus, for example, and gives false.
bool MicroBlogSupports(std::int32_t service, int column)
{
    return !MicroBlogEndpointPath(service, column).isEmpty();
}

// By the table this holds for services 1, 3 and 8 to 12; adding a line for column 35 is enough to
// extend it.
bool MicroBlogSupportsPicture(std::int32_t service)
{
    return MicroBlogSupports(service, PvMicroBlogEndpoint::UploadWithPicture);
}

// Picks the setting by service; the column matters for service 1, whose calls are spread over
// three hosts, and otherwise only decides whether there is a host at all.
QString MicroBlogEndpointHostSetting(std::int32_t service, int column)
{
    // Keeps a host name from being returned for a call the service lacks. MicroBlogEndpointUrl has
    // already passed the same test when it gets here, but other callers may not have.
    if (!MicroBlogSupports(service, column))
        return {};
    switch (service) {
    case 1:
        // Direct message display and picture upload each have a host of their own; the other
        // columns of service 1 share the general one.
        if (column == PvMicroBlogEndpoint::ShowDirectMessage)
            return QStringLiteral("TwitterSecureApiHost");
        return column == PvMicroBlogEndpoint::UploadWithPicture ? QStringLiteral("TwitterUploadHost")
                                                                : QStringLiteral("TwitterApiHost");
    case 2: return QStringLiteral("JiwaiApiHost");
    case 3: return QStringLiteral("FanfouApiHost");
    case 4: return QStringLiteral("ZuosaApiHost");
    // Codes 5 and 6 share one host setting, as 8 and 9 do below, in line with the cells they share
    // in the table.
    case 5:
    case 6: return QStringLiteral("DiguApiHost");
    case 7: return QStringLiteral("Follow5ApiHost");
    case 8:
    case 9: return QStringLiteral("SinaApiHost");
    case 10: return QStringLiteral("TencentOpenHost");
    case 11: return QStringLiteral("NetEaseApiHost");
    case 12: return QStringLiteral("SohuApiHost");
    case 13: return QStringLiteral("PlurkHost");
    case 15: return QStringLiteral("RenrenApiHost");
    default: return {};
    }
}

// Fills in what the settings supply, the keys and the host, and leaves the "%s" markers. The
// settings are read on each call, so a changed host or key takes effect with the next address.
QString MicroBlogEndpointUrl(const TPvMicroBlogApiSettings& settings, std::int32_t service, int column)
{
    QString path = MicroBlogEndpointPath(service, column);
    // Returns before the host is joined; otherwise an unsupported call would come out as a bare
    // host and look like a usable address.
    if (path.isEmpty())
        return {};
    // The keys are settings: percent-encoded, so that they cannot add query pairs.
    const auto key = [&](const char* name) { return TPvLibUtils::URLEncode(settings.Value(QString::fromLatin1(name)), true); };
    // Both replacements run for any service; where the path lacks the marker they change nothing.
    path.replace(QStringLiteral("{key}"), key("Follow5ApiKey"));
    // Services 8 and 9 both take the key stored under ConsumerKey8, as they share their cells.
    path.replace(QStringLiteral("{source}"), key("ConsumerKey8"));
    QString host = settings.Value(MicroBlogEndpointHostSetting(service, column)).trimmed();
    // Table paths begin with a slash, so the slashes at the end of the host go: "host//" and
    // "/statuses/update.xml" give "host/statuses/update.xml". The loop handles several slashes and
    // stops on an empty string.
    while (host.endsWith(u'/'))
        host.chop(1);
    // With an empty host setting the result is the path alone. An empty result therefore tells of
    // the table and not of the settings.
    return host + path;
}
