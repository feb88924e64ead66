// The endpoint table: which operations each service offers, and the addresses built from it.
#include "../api/ApiTestSupport.h"

#include "microblog_service/runtime/PvMicroBlogEndpoints.h"

#include <QSet>

namespace {

using namespace PvMicroBlogEndpoint;

// Both ends are included, so range(26, 28) gives {26, 27, 28}. A from greater than to gives an
// empty set.
QSet<int> range(int from, int to)
{
    QSet<int> s;
    for (int i = from; i <= to; ++i)
        s.insert(i);
    return s;
}

// Complement over the valid columns 0 to ColumnCount - 1. It lets a row of the table below name
// the few columns a service offers instead of the many it lacks.
QSet<int> allBut(const QSet<int>& kept)
{
    return range(0, ColumnCount - 1) - kept;
}

TEST(MicroBlogEndpoints, EachServiceLacksExactlyItsEmptyColumns)
{
    // Maps a service number to the columns it must not support; + is set union, so service 2 lacks
    // 13 and 21 to 35. Rows 7 and 15 list the offered columns through allBut. Service 14 lacks 0
    // to 35, which matches only while ColumnCount is 36, so a new column means revisiting these
    // rows.
    const QMap<int, QSet<int>> empty{
        {1, {26, 27, 28}},
        {2, QSet<int>{13} + range(21, 35)},
        {3, range(26, 34)},
        {4, range(26, 35)},
        {5, QSet<int>{17} + range(24, 35)},
        {6, QSet<int>{17} + range(24, 35)},
        {7, allBut(QSet<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 15, 19, 20, 21})},
        {8, {10, 16, 17, 18, 24, 25, 30, 31, 32, 34}},
        {9, {10, 16, 17, 18, 24, 25, 30, 31, 32, 34}},
        {10, range(28, 34)},
        {11, {26, 28, 29, 30, 32, 33, 34}},
        {12, QSet<int>{24, 25} + range(29, 34)},
        {13, QSet<int>{0, 9, 14, 17, 21} + range(26, 35)},
        {14, range(0, 35)},
        {15, allBut(QSet<int>{1, 2, 3, 5, 7, 8, 11, 15, 21, 27})},
    };
    for (int service = 1; service <= 15; ++service) {
        // Adds the service number to a failure message, since the compared sets alone don't tell
        // which service differs.
        SCOPED_TRACE(service);
        QSet<int> lacking;
        for (int column = 0; column < ColumnCount; ++column)
            if (!MicroBlogSupports(service, column))
                lacking.insert(column);
        // Set equality catches both a column that vanished and one that appeared. A service with
        // no row would get an empty set from value() and so be expected to support every column.
        EXPECT_EQ(lacking, empty.value(service));
    }
    // Pairs just outside services 1 to 15 and columns 0 to 35 must be refused and give an empty
    // path, not read past the table.
    for (const auto& [service, column] : {std::pair{0, 0}, std::pair{16, 0}, std::pair{-1, 2}, std::pair{1, 36}, std::pair{1, -1}}) {
        EXPECT_FALSE(MicroBlogSupports(service, column));
        EXPECT_TRUE(MicroBlogEndpointPath(service, column).isEmpty());
    }
    QSet<int> pictures;
    // Runs from 0 to 16, one past each end, so an unknown service must not claim picture support
    // either.
    for (int service = 0; service <= 16; ++service)
        if (MicroBlogSupportsPicture(service))
            pictures.insert(service);
    // The parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(pictures, (QSet<int>{1, 3, 8, 9, 10, 11, 12}));
    // Services 5 and 6, and 8 and 9, must agree on paths column by column, so changing one of a
    // pair means changing the other.
    for (int column = 0; column < ColumnCount; ++column) {
        EXPECT_EQ(MicroBlogEndpointPath(5, column), MicroBlogEndpointPath(6, column));
        EXPECT_EQ(MicroBlogEndpointPath(8, column), MicroBlogEndpointPath(9, column));
    }
}

class EndpointAddresses : public pvtest::ApiStoreFixture {};

TEST_F(EndpointAddresses, HostsAndKeysComeFromTheSettings)
{
    struct Case {
        int service;
        int column;
        const char* url;
    };
    TPvMicroBlogApiSettings defaults;
    // The %s marks stay unfilled in the built address. The rows with an empty url expect no
    // address at all, not a bare host.
    const Case byDefault[] = {
        {1, UserTimeline, "http://api.twitter.com/1/statuses/user_timeline.xml"},
        {1, ShowDirectMessage, "https://api.twitter.com/1/direct_messages/%s.xml"},
        {1, UploadWithPicture, "https://upload.twitter.com/1/statuses/update_with_media.xml"},
        {7, ShowStatus, "http://api.follow5.com/api/statuses/show.xml?api_key=B2A572EEC2ABABF6&id=%s"},
        {8, FriendsTimeline, "http://api.t.sina.com.cn/statuses/friends_timeline.xml?source=5142207368"},
        {10, ShowUser, "https://open.t.qq.com/api/user/other_info?format=xml&name=%s"},
        {10, UpdateStatus, "https://open.t.qq.com/api/t/add"},
        {13, Favorites, "http://www.plurk.com/APP/Timeline/getPlurks?filter=only_favorite"},
        {15, Friends, "http://api.renren.com/restserver.do"},
        // Two cells of the services' old table were broken: one slash, and the key as a pair of its own.
        {4, DestroyStatus, "http://api.zuosa.com/statuses/destroy.xml?id=%s"},
        {9, FriendshipExists, "http://api.t.sina.com.cn/friendships/exists.xml?user_a=%s&user_b=%s&source=5142207368"},
        {14, UserTimeline, ""},
        {2, Favorites, ""},
    };
    for (const auto& c : byDefault) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(MicroBlogEndpointUrl(defaults, c.service, c.column).toStdString(), c.url);
    }

    // Must succeed before the settings below are constructed, hence ASSERT. The values are awkward
    // on purpose: a host ending in a slash, keys holding &, = and a space, and a host set to
    // nothing.
    ASSERT_TRUE(pvtest::writeFile(m_folder.file(QStringLiteral("Registry.ini")),
                                  "[HKEY_CURRENT_USER\\" + TPvMicroBlogApiSettings::keyPath().toUtf8()
                                      + "]\nSinaApiHost=http://127.0.0.1:8/\nConsumerKey8=k&x=1\nFollow5ApiKey=f 5\n"
                                        "DiguApiHost=\n"));
    TPvMicroBlogApiSettings stored;
    // The host's trailing slash must not double up with the path's. The key k&x=1 becomes
    // k%26x%3d1, so it can't break into a second parameter, while %s is left unescaped.
    EXPECT_EQ(MicroBlogEndpointUrl(stored, 8, ShowStatus).toStdString(), "http://127.0.0.1:8/statuses/show/%s.xml?source=k%26x%3d1");
    // The file has no host entry for this service, so the default host stays while the key is
    // replaced; its space becomes %20, not a plus.
    EXPECT_EQ(MicroBlogEndpointUrl(stored, 7, UserTimeline).toStdString(),
              "http://api.follow5.com/api/statuses/user_timeline.xml?api_key=f%205");
    // An unset host leaves no address to send to.
    EXPECT_EQ(MicroBlogEndpointUrl(stored, 5, UserTimeline).toStdString(), "/statuses/user_timeline.xml?userIdOrName=%s");
}

} // namespace
