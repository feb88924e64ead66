// The shared library as the program and the other libraries reach it: loaded by the binder,
// its exports bound and cast by GUID.
#include "system_service/PvSystemManager.h"
#include "system_service/PvSystemServiceIntf.h"

#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"

#include <QDir>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace {

const QString kLibrary = QStringLiteral("PvSystemService");

class Library : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(kLibrary);
    }
    template <class T>
    pv::IntfPtr<T> bind(const char* exportName)
    {
        return pv::bindExport<T>(kLibrary, QString::fromLatin1(exportName));
    }
};

TEST_F(Library, EveryExportAnswersItsInterface)
{
    EXPECT_TRUE(bind<IPvSystemService>("GetSystemService"));
    EXPECT_TRUE(bind<IPvSystemManager>("GetSystemManager"));
    EXPECT_TRUE(bind<IPvZipClass>("GetZipClass"));
    EXPECT_TRUE(bind<IPvSystemUtil>("GetSystemUtil"));
    EXPECT_TRUE(bind<IPvSystemPath>("GetSystemPath"));
    EXPECT_TRUE(bind<IPvEncryptUtil>("GetEncryptUtil"));
    EXPECT_TRUE(bind<IPvClipboardUtils>("GetClipboardUtils"));
    EXPECT_TRUE(bind<IPvLkGetProxy>("GetProxy"));

    EXPECT_THROW(bind<IPvZipClass>("GetSystemService"), pv::EIntfCastError);
    try {
        bind<IPvZipClass>("GetNothing");
        ADD_FAILURE() << "no exception";
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), "A function in GetNothing cannot be loaded.");
    }
}

TEST_F(Library, SingletonsAndNewObjects)
{
    auto s1 = bind<IPvSystemService>("GetSystemService");
    auto s2 = bind<IPvSystemService>("GetSystemService");
    EXPECT_TRUE(pv::sameObject(s1.get(), s2.get()));

    auto m1 = bind<IPvSystemManager>("GetSystemManager");
    auto m2 = bind<IPvSystemManager>("GetSystemManager");
    EXPECT_TRUE(pv::sameObject(m1.get(), m2.get()));
    EXPECT_FALSE(m1->GetBuildVariantFlag());
    pv::IntfPtr<IPvManageClipboard> clip;
    pv::IntfPtr<IPvSetupProxy> proxy;
    pv::IntfPtr<IPvSMVersionProcess> v1, v2;
    m1->GetManageClipboard(clip);
    m1->GetSetupProxy(proxy);
    m1->GetVersionProcess(v1);
    m1->GetVersionProcess(v2);
    EXPECT_TRUE(clip && proxy && v1 && v2);
    EXPECT_FALSE(pv::sameObject(v1.get(), v2.get()));

    auto z1 = bind<IPvZipClass>("GetZipClass");
    auto z2 = bind<IPvZipClass>("GetZipClass");
    EXPECT_FALSE(pv::sameObject(z1.get(), z2.get()));
}

TEST_F(Library, FacadeDefaultsIdsAndApplicationName)
{
    pvtest::TempFolder temp;
    qputenv("TMPDIR", temp.path().toUtf8());
    auto service = bind<IPvSystemService>("GetSystemService");
    EXPECT_EQ(service->GetHostKind(), 0);
    service->SetHostKind(1);
    EXPECT_EQ(bind<IPvSystemService>("GetSystemService")->GetHostKind(), 1);

    const std::int32_t a = service->CreateUniqueID();
    const std::int32_t b = service->CreateUniqueID();
    EXPECT_GE(a, 1);
    EXPECT_EQ(b, a + 1);

    // An empty name is refused (the caller reports it) and the folders keep the default name.
    EXPECT_FALSE(service->SetApplicationName(QString()));
    QString folder = "stale";
    service->GetAppTempDir(folder);
    EXPECT_TRUE(folder.endsWith("/Larkspan")) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(temp.path()));
    // The name reaches the path utility only when it is made: later changes do not.
    EXPECT_TRUE(service->SetApplicationName("Jotara"));
    service->GetAppTempDir(folder);
    EXPECT_TRUE(folder.endsWith("/Larkspan"));

    QString md5;
    service->MD5Text("abc", true, md5);
    EXPECT_EQ(md5, "900150983CD24FB0D6963F7D28E17F72");
    QString cipher, plain;
    EXPECT_TRUE(service->EncryptTextWithKey("pw", "k", cipher));
    EXPECT_TRUE(service->DecryptTextWithKey(cipher, "k", plain));
    EXPECT_EQ(plain, "pw");
    EXPECT_FALSE(service->DecryptTextWithKey(cipher, "x", plain));

    TPvJValidateVideoResultRec video;
    service->GetVideoEmbedInfo("https://www.youtube.com/watch?v=dQw4w9WgXcQ", 0, video, 0);
    EXPECT_EQ(video.Provider.SiteCode, 1);
    qunsetenv("TMPDIR");
}

TEST_F(Library, ExceptionsStayInsideTheLibrary)
{
    // A proxy port that is not a number fails the reader's creation: the export hands out nothing.
    qputenv("http_proxy", "http://proxyhost:notaport");
    EXPECT_FALSE(bind<IPvLkGetProxy>("GetProxy"));
    qunsetenv("http_proxy");
    qputenv("http_proxy", "http://proxyhost:3128");
    auto proxy = bind<IPvLkGetProxy>("GetProxy");
    ASSERT_TRUE(proxy);
    EXPECT_TRUE(proxy->GetProxyEnabled());
    TPvLkUseProxyRec http;
    proxy->GetHTTPProxy(http);
    EXPECT_EQ(http.Proxy.Host, "proxyhost");
    EXPECT_EQ(http.Proxy.Port, 3128);
    qunsetenv("http_proxy");
}

// The singleton contract of the library's plain objects.
TEST(SingletonObject, GetInstanceModes)
{
    try {
        TPvSystemManager::GetInstance(3);
        ADD_FAILURE() << "no exception";
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), "3 is invaild param in GetInstance()");
    }
    try {
        TPvSystemManager::Create();
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), "Create TPvSystemManager only from SingletonInstance");
    }
    EXPECT_EQ(TPvSystemManager::GetInstance(0), nullptr);
    {
        pv::IntfPtr<IInterface> held(TPvSystemManager::SingletonInstance());
        EXPECT_EQ(TPvSystemManager::GetInstance(0), held.get());
        EXPECT_EQ(TPvSystemManager::SingletonInstance(), held.get());
        EXPECT_THROW(TPvSystemManager::ReleaseInstance(), pv::EInvalidPointer);
        auto* manager = static_cast<TPvSystemManager*>(TPvSystemManager::GetInstance(0));
        EXPECT_NE(manager->proxyBaseInfo(), nullptr);
    }
    // The last reference destroyed it, and the holder forgot it.
    EXPECT_EQ(TPvSystemManager::GetInstance(0), nullptr);
    TPvSystemManager::SingletonInstance();
    EXPECT_NE(TPvSystemManager::GetInstance(0), nullptr);
    TPvSystemManager::ReleaseInstance();
    EXPECT_EQ(TPvSystemManager::GetInstance(0), nullptr);
    EXPECT_EQ(TPvSystemManager::GetInstance(2), nullptr);
}

} // namespace
