// The library's exports as the program binds them.
#include "../api/ApiTestSupport.h"

#include "core/binder/PvJDLLBinder.h"
#include "microblog_service/api/PvMicroBlogApi.h"
#include "microblog_service/runtime/PvLkMicroBlogMapper.h"
#include "common/ProgramPath.h"

namespace {

// Binds the library's exports through the binder and checks that each call gives a new object and
// what state it starts in. The library folder must be set before the library is loaded, and a
// failed load ends the test before an export is bound. The facade is then taken through a refused
// sign-in, while the mapper is only switched between two services.
TEST(MicroBlogExports, EachCallOfGetMicroBlogApiGivesANewFacade)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    ASSERT_TRUE(LoadServiceLibrary(QStringLiteral("PvMicroBlogService")));
    const auto first = pv::bindExport<IPvMicroBlogApi>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogApi"));
    const auto second = pv::bindExport<IPvMicroBlogApi>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogApi"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    // True before a call has run; after the refused sign-in below it reads false.
    EXPECT_TRUE(first->GetCancelled());

    // A service without OAuth does not sign in: "unsupported", nothing sent.
    first->SetMicroBlogType(5);
    TPvJMicroBlogPrepareLoginResultRec prepared;
    first->PrepareLogin(prepared);
    TPvLkExecutionStatusRec status;
    first->GetExecutionStatus(status);
    EXPECT_FALSE(status.Success);
    EXPECT_EQ(status.ErrorCode, 128);
    EXPECT_EQ(status.ErrorClass, QStringLiteral("PvUnSupportedMethod"));
    EXPECT_FALSE(first->GetCancelled());
}

} // namespace

namespace {

TEST(MicroBlogExports, GetMicroBlogMapperGivesANewMapperThatHasRunNothing)
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    ASSERT_TRUE(LoadServiceLibrary(QStringLiteral("PvMicroBlogService")));
    const auto first = pv::bindExport<IPvLkMicroBlogMapper>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogMapper"));
    const auto second = pv::bindExport<IPvLkMicroBlogMapper>(QStringLiteral("PvMicroBlogService"), QStringLiteral("GetMicroBlogMapper"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    // A new mapper already reads as failed, so HasFailed tells something only after a call.
    EXPECT_TRUE(first->HasFailed());
    EXPECT_FALSE(first->IsActive());
    TPvLkMBMMicroBlogInfoRec info;
    info.MicroBlogType = 8;
    first->SetMicroBlogInfo(info);
    EXPECT_TRUE(first->IsPictureUploadSupported());
    // The same mapper is given another service: the answer must follow the last info set, not the
    // first.
    info.MicroBlogType = 2;
    first->SetMicroBlogInfo(info);
    EXPECT_FALSE(first->IsPictureUploadSupported());
}

} // namespace
