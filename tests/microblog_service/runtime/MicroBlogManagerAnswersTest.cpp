// The manager's answers given at once: addresses with their names encoded, the rules table and
// the mentioned users.
#include "../api/ApiTestSupport.h"

#include "microblog_service/api/PvMicroBlogApiSettings.h"
#include "microblog_service/runtime/PvLkMicroBlogManager.h"

namespace {

// Asks the manager for answers it returns directly and compares them with fixed texts and numbers.
// The set-up writes two hosts into the settings file before a test makes its manager, so the
// expected addresses do not depend on default hosts. Service 13 shows how out parameters are
// treated: the rules record is left as it was, while the list of names is emptied.
class MicroBlogManagerAnswers : public pvtest::ApiStoreFixture {
protected:
    void SetUp() override
    {
        ApiStoreFixture::SetUp();
        const QByteArray ini = "[HKEY_CURRENT_USER\\" + TPvMicroBlogApiSettings::keyPath().toUtf8() +
                               "]\nTwitterWebHost=web.example\nSinaApiHost=http://api.sina.example\n";
        ASSERT_TRUE(pvtest::writeFile(m_folder.file(QStringLiteral("Registry.ini")), ini));
    }
};

TEST_F(MicroBlogManagerAnswers, HomepagesAndPermalinksFillEncodedNamesIntoTheServicePaths)
{
    auto m = NewMicroBlogManager();
    // The id and the name hold characters that would break a path. Service 1 uses the name,
    // a%20b%3Fx, while services 12 and 8 use the id, u%2F1.
    const TPvJMicroblogUserNameInfoRec user{QStringLiteral("u/1"), QStringLiteral("a b?x"), QStringLiteral("Nick")};
    struct Case {
        int service;
        const char* homepage;
    };
    const Case cases[] = {
        {1, "http://web.example/a%20b%3Fx"},
        {14, ""},
        {0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.service);
        EXPECT_EQ(m->GetUserHomepage({c.service, user}), QString::fromUtf8(c.homepage));
    }
    // Only the end is compared, as the set-up gives no host for service 12.
    EXPECT_TRUE(m->GetUserHomepage({12, user}).endsWith(QLatin1String("/u/u%2F1")));

    TPvLkMicroBlogGetStatusPermalinkRec link;
    link.ServiceCode = 1;
    link.StatusId = QStringLiteral("5");
    link.User = user;
    EXPECT_EQ(m->GetStatusPermalink(link), QStringLiteral("http://web.example/a%20b%3Fx/status/5"));
    // A retweet links the retweeted status, except on services 8, 9 and 12.
    link.RetweetedStatusId = QStringLiteral("9");
    link.RetweetedUser.UserName = QStringLiteral("other");
    EXPECT_EQ(m->GetStatusPermalink(link), QStringLiteral("http://web.example/other/status/9"));
    link.ServiceCode = 8;
    // The retweet fields are still set from the step before, yet the link keeps status 5 and its
    // own author.
    EXPECT_EQ(m->GetStatusPermalink(link), QStringLiteral("http://api.sina.example/u%2F1/statuses/5"));
    link.ServiceCode = 14;
    EXPECT_EQ(m->GetStatusPermalink(link), QString());
}

TEST_F(MicroBlogManagerAnswers, RulesOfTheServicesAndUnknownOnesLeftAlone)
{
    auto m = NewMicroBlogManager();
    TPvLkMicroBlogServerAdditionalInfoRec info;
    m->GetServerAdditionalInfo(8, info);
    EXPECT_EQ(info.ReplyNameType, 1);
    EXPECT_EQ(info.ReplyRule.Flags, 1);
    EXPECT_EQ(info.ReplyRule.ParamBits, 10);
    EXPECT_EQ(info.RetweetRule.Flags, 83);
    EXPECT_EQ(info.RetweetRule.Template, QStringLiteral("[comment] //@[displayname]: [message]"));
    EXPECT_EQ(info.ContentLimit, 140);
    EXPECT_EQ(info.LengthCountType, 1);
    // The record still holds the values of service 8, so the limit has to go from 140 to 0.
    m->GetServerAdditionalInfo(4, info);
    EXPECT_EQ(info.ContentLimit, 0);
    EXPECT_EQ(info.RetweetRule.Template, QStringLiteral("[转]@[username] [message] [comment]"));
    TPvLkMicroBlogServerAdditionalInfoRec kept;
    // A marker value: had the call filled or cleared the record, the 7 would be gone.
    kept.ContentLimit = 7;
    m->GetServerAdditionalInfo(13, kept);
    EXPECT_EQ(kept.ContentLimit, 7);
}

TEST_F(MicroBlogManagerAnswers, MentionedUsersInOrder)
{
    auto m = NewMicroBlogManager();
    QStringList names;
    // The names end in three ways: at a colon, at a full-width comma and at a space. None of these
    // may become part of a name.
    m->GetMentionedUsers(8, QStringLiteral("hi @ann: and @bob，x @carl end"), names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("carl")}));
    // The list still holds three names, so an empty result shows that it was cleared.
    m->GetMentionedUsers(13, QStringLiteral("@ann: x"), names);
    EXPECT_TRUE(names.isEmpty());
}

} // namespace
