// The hub's host capability sets come from the blog service's host flags.
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "task_hub/dmQeTaskManager.h"

#include <gtest/gtest.h>
#include "common/ProgramPath.h"

TEST(HostCapabilities, EachBitComesFromItsHostFlag)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    LoadServiceLibrary(QStringLiteral("PvBlogService"));
    TdmQeTaskManager hub;
    // bit 0 media (flag bit 1), bit 1 alerts (flag bit 3), bit 2 pages (flag bit 2), bit 3 comments (flag bit 6)
    struct Case {
        int host;
        std::uint8_t capabilities;
    } cases[] = {{89, 0x0F}, {1, 0x09}, {2, 0x0D}, {4, 0x01}, {3, 0x00}, {77, 0x00}, {-4, 0x00}};
    for (const Case& c : cases)
        EXPECT_EQ(hub.GetHostCapabilities(c.host), c.capabilities) << c.host;
    EXPECT_TRUE(hub.RuleManager());
}
