// The hub's host capability sets come from the blog service's host flags.
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "companion/PvBlogService/PvLkBlogRuleIntf.h"
#include "task_hub/dmQeTaskManager.h"

#include <gtest/gtest.h>
#include "common/ProgramPath.h"

// Checks what a hub built over the real service libraries takes from them and passes to them. Both
// tests set the library folder and load the libraries before constructing the hub. The first reads
// capability sets back through the hub. The second feeds proxy settings in through a stub store
// and reads them out of the blog rule, so it covers the whole path between the two.
TEST(HostCapabilities, EachBitComesFromItsHostFlag)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    LoadServiceLibrary(QStringLiteral("PvBlogService"));
    pvtest::loadTaskHubLibraries();
    TdmQeTaskManager hub;
    // bit 0 media (flag bit 1), bit 1 alerts (flag bit 3), bit 2 pages (flag bit 2), bit 3 comments (flag bit 6)
    struct Case {
        int host;
        // 0x0D for host 2 is 1 + 4 + 8: media, pages and comments, but no alerts. Hosts 3, 77 and
        // -4 must give an empty set.
        std::uint8_t capabilities;
    } cases[] = {{89, 0x0F}, {1, 0x09}, {2, 0x0D}, {4, 0x01}, {3, 0x00}, {77, 0x00}, {-4, 0x00}};
    for (const Case& c : cases)
        EXPECT_EQ(hub.GetHostCapabilities(c.host), c.capabilities) << c.host;
    EXPECT_TRUE(hub.RuleManager());
}

namespace {
// One custom proxy, or none, for every protocol.
class OneProxyStore : public pv::InterfacedObject<IPvJProxySettingsStore> {
public:
    std::uint8_t mode = 2;
    void GetSettings(std::uint8_t, std::uint8_t& Mode, TPvLkProxyInfoRec& Info, TPvJProxyStoreResultRec& Result) override
    {
        // Info is filled in whatever the mode, so an empty proxy in the result can only come from
        // the mode.
        Mode = mode;
        Info = {};
        Info.Host = QStringLiteral("proxy.test");
        Info.Port = 3128;
        Info.NeedAuthentication = 1;
        Info.UserName = QStringLiteral("u");
        Info.Password = QStringLiteral("p");
        Result = {};
    }
    void SetSettings(std::uint8_t, std::uint8_t, const TPvLkProxyInfoRec&, TPvJProxyStoreResultRec&) override {}
};
} // namespace

TEST(HostCapabilities, TheStoredProxyReachesTheMicroBlogJobs)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    LoadServiceLibrary(QStringLiteral("PvBlogService"));
    pvtest::loadTaskHubLibraries();
    TdmQeTaskManager hub;
    auto store = pv::makeIntf<OneProxyStore>();
    hub.SetProxySettingsStore(store);
    // This rule is never handed to the hub; the checks pass only if the hub's settings reach it
    // inside the library.
    const auto rule = pv::bindExport<IPvLkBlogRule>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogRule"));
    ASSERT_TRUE(rule);
    // Mode 2 runs first, so the mode 0 pass also proves that the earlier proxy is cleared.
    for (const std::uint8_t mode : {std::uint8_t(2), std::uint8_t(0)}) {
        store->mode = mode;
        hub.ApplyProxySettings();
        TPvLkMicroBlogInfoRec info;
        ASSERT_TRUE(rule->GetMicroBlogInfo(8, info));
        EXPECT_EQ(info.AccountFlag, mode == 2 ? 1 : 0);
        EXPECT_EQ(info.Proxy.HTTPSProxy.Host, mode == 2 ? QStringLiteral("proxy.test") : QString());
        EXPECT_EQ(info.Proxy.HTTPSProxy.Authentication.UserName, mode == 2 ? QStringLiteral("u") : QString());
    }
    rule->SetProxySource({});
}
