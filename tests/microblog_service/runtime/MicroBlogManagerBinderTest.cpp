// The manager as the program reaches it: every library loaded through the binder, the manager
// bound by its export, one request driven to the peer through the blog rules of PvBlogService, and
// the services offered with the descriptions of PvLkSystemRes.
#include "MapperFixture.h"

#include "companion/PvBlogService/PvLkBlogRuleIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "microblog_service/runtime/PvMicroBlogServiceIntf.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QDir>
#include <QImage>

#include <condition_variable>
#include <mutex>
#include "common/ProgramPath.h"

namespace {

using namespace pvtest::oauth;

class MicroBlogManagerBinder : public pvtest::mapper::MapperPeer {
protected:
    void SetUp() override
    {
        MapperPeer::SetUp();
        // The library reads the user's own settings: here a store of this test, pointing at the peer.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QDir().mkpath(m_config.path() + QStringLiteral("/Parvane"));
        pvtest::writeMicroBlogSettings(m_config.path() + QStringLiteral("/Parvane/Registry.ini"),
                                       {{QStringLiteral("JiwaiApiHost"), MicroBlogPeer::instance().address(QStringLiteral("jiwai"))},
                                        {QStringLiteral("OfficialAccountId2"), QStringLiteral("7")},
                                        {QStringLiteral("OfficialAccountName2"), QStringLiteral("ours")},
                                        {QStringLiteral("OfficialAccountNick2"), QStringLiteral("Ours")}});
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        for (const char* library : {"PvSystemService", "PvInetService", "PvBlogService", "PvLkSystemRes", "PvMicroBlogService"})
            ASSERT_TRUE(LoadServiceLibrary(QString::fromLatin1(library))) << library;
    }
    pvtest::TempFolder m_config;
};

TEST_F(MicroBlogManagerBinder, TheBoundManagerRunsAJobThroughTheBlogRulesAndDescribesItsServices)
{
    const auto system =
        pv::bindExport<IPvSystemService>(QStringLiteral("PvSystemService"), QStringLiteral("GetSystemService"));
    ASSERT_TRUE(system);
    system->SetHostKind(4);
    const auto m =
        pv::bindExport<IPvLkMicroBlogManager>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogManager"));
    ASSERT_TRUE(m);

    // The blog rules: a host id is a service code; 14 and unknown ids have no record.
    const auto rule = pv::bindExport<IPvLkBlogRule>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogRule"));
    ASSERT_TRUE(rule);
    TPvLkMicroBlogInfoRec info;
    EXPECT_TRUE(rule->GetMicroBlogInfo(12, info));
    EXPECT_EQ(info.ServiceCode, 12);
    for (std::int32_t unknown : {0, 14, 16, -3})
        EXPECT_FALSE(rule->GetMicroBlogInfo(unknown, info)) << unknown;

    // Handlers come back as they were set.
    std::mutex lock;
    std::condition_variable cv;
    QList<TPvLkMicroBlogPublishStatusCompleteRec> published;
    const TPvLkMicroBlogEvent<TPvLkMicroBlogPublishStatusCompleteRec> onPublished =
        [&](TPvLkMicroBlogPublishStatusCompleteRec& rec) {
            std::lock_guard guard(lock);
            published.append(rec);
            cv.notify_all();
        };
    EXPECT_FALSE(m->GetOnPublishStatusComplete());
    m->SetOnPublishStatusComplete(onPublished);
    ASSERT_TRUE(m->GetOnPublishStatusComplete());
    EXPECT_FALSE(m->GetOnQueryAccount());
    m->SetOnQueryAccount([](std::int32_t, TPvJMicroblogAccountInfoRec&) {});
    EXPECT_TRUE(m->GetOnQueryAccount());

    // One publish end to end on the peer, one for a host id the rules do not know.
    MicroBlogPeer::instance().reply(
        QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/update.xml"),
        QStringLiteral("<?xml version=\"1.0\"?><status><id>s1</id><text>hello</text>"
                       "<user><id>u1</id><screen_name>poster</screen_name></user></status>"));
    TPvLkMicroBlogPublishStatusRec r;
    r.Mode = 1;
    r.Account.AccountID = 41;
    r.Account.UserNames = {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("A")};
    r.Account.Password = QStringLiteral("pw");
    r.Text = QStringLiteral("hello");
    r.HostID = 2;
    r.TaskAction.TaskID = 71;
    m->PublishStatus(r);
    r.HostID = 14;
    r.TaskAction.TaskID = 72;
    m->PublishStatus(r);
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(cv.wait_for(guard, std::chrono::seconds(30), [&] { return published.size() >= 2; }));
    }
    for (const auto& rec : published) {
        SCOPED_TRACE(rec.TaskAction.TaskID);
        if (rec.TaskAction.TaskID == 71) {
            EXPECT_TRUE(rec.TaskAction.ExecutionStatus.Success) << rec.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
            EXPECT_EQ(rec.Status.Id, QStringLiteral("s1"));
        } else {
            EXPECT_FALSE(rec.TaskAction.ExecutionStatus.Success);
            EXPECT_TRUE(rec.TaskAction.ExecutionStatus.ErrorMessage.contains(QLatin1String("14")));
        }
    }
    EXPECT_EQ(MicroBlogPeer::instance().log().size(), 1);

    // Host kind 4: the services in their order, each described with its icon and its rules.
    TPvLkMicroBlogServerInfoArray services;
    m->GetSupportedMicroBlogs(0, services);
    QList<std::int32_t> codes;
    for (const auto& s : services) {
        codes << s.ServiceCode;
        EXPECT_FALSE(s.Name.isEmpty());
        ASSERT_TRUE(s.Icon);
        // A picture the program can show.
        EXPECT_EQ(QImage::fromData(*s.Icon, "PNG").size(), QSize(16, 16)) << s.ServiceCode;
    }
    EXPECT_EQ(codes, (QList<std::int32_t>{1, 9, 10, 11, 12, 3, 5, 6, 8}));
    EXPECT_EQ(services.first().AdditionalInfo.ContentLimit, 140);
    EXPECT_EQ(services[4].AdditionalInfo.ContentLimit, 300);

    // The official accounts are settings: empty unless set, services 1 to 12 only.
    const auto ours = m->GetOfficialAccount(2);
    EXPECT_EQ(ours.UserId, QStringLiteral("7"));
    EXPECT_EQ(ours.NickName, QStringLiteral("Ours"));
    EXPECT_TRUE(m->GetOfficialAccount(1).UserId.isEmpty());
    EXPECT_TRUE(m->GetOfficialAccount(15).UserName.isEmpty());
    m->SetOnPublishStatusComplete({});
    m->SetOnQueryAccount({});
}

} // namespace
