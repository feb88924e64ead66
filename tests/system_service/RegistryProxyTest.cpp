#include "system_service/PvLibRegEdit.h"
#include "system_service/PvLkGetProxy.h"
#include "system_service/PvSetupProxy.h"

#include "common/TestSupport.h"
#include "platform/Exception.h"

#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>

namespace {

const QString kRun = QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

class Registry : public ::testing::Test {
protected:
    pvtest::TempFolder temp;
    pv::IntfPtr<TPvLibRegEdit> reg = pv::makeIntf<TPvLibRegEdit>(temp.file("cfg/Registry.ini"));
};

TEST_F(Registry, ValuesRoundTripByPathAndName)
{
    EXPECT_TRUE(reg->WriteString(HKEY_CURRENT_USER, kRun, "/usr/bin/pvjotara --tray", "Jotara"));
    EXPECT_TRUE(reg->WriteInteger(HKEY_CURRENT_USER, "Software\\Parvane", -42, "Count"));
    EXPECT_TRUE(reg->WriteBool(HKEY_CURRENT_USER, "Software\\Parvane", true, "Flag"));
    EXPECT_TRUE(QFileInfo::exists(temp.file("cfg/Registry.ini")));

    // Another object reads the same store; key paths compare without regard to case or slashes.
    auto other = pv::makeIntf<TPvLibRegEdit>(temp.file("cfg/Registry.ini"));
    QString text;
    std::int32_t number = 0;
    bool flag = false;
    EXPECT_TRUE(other->ReadString(HKEY_CURRENT_USER, "software/microsoft/windows/currentversion/run/", text, "Jotara"));
    EXPECT_EQ(text, "/usr/bin/pvjotara --tray");
    EXPECT_TRUE(other->ReadInteger(HKEY_CURRENT_USER, "\\Software\\Parvane", number, "Count"));
    EXPECT_EQ(number, -42);
    EXPECT_TRUE(other->ReadBool(HKEY_CURRENT_USER, "Software\\Parvane", flag, "Flag"));
    EXPECT_TRUE(flag);

    // Roots are kept apart; reads of missing values fail and leave the output alone.
    text = "kept";
    EXPECT_FALSE(other->ReadString(HKEY_LOCAL_MACHINE, kRun, text, "Jotara"));
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(other->ReadInteger(HKEY_CURRENT_USER, kRun, number, "Jotara")); // not a number
    EXPECT_FALSE(other->ReadString(0x12345678u, kRun, text, "Jotara"));
}

TEST_F(Registry, DeleteValueAndKeyNames)
{
    reg->WriteString(HKEY_CURRENT_USER, "Software\\Parvane\\Qessik\\Options", "1", "A");
    reg->WriteString(HKEY_CURRENT_USER, "Software\\Parvane\\Jotara", "2", "B");
    reg->WriteString(HKEY_CURRENT_USER, "Software\\Parvane\\Jotara\\Deeper", "3", "C");
    QStringList names = {"old"};
    EXPECT_TRUE(reg->GetKeyNames(HKEY_CURRENT_USER, "Software\\Parvane", names));
    EXPECT_EQ(names, QStringList({"Qessik", "Jotara"}));
    EXPECT_FALSE(reg->GetKeyNames(HKEY_CURRENT_USER, "Software\\Nothing", names));

    EXPECT_TRUE(reg->DeleteValue(HKEY_CURRENT_USER, "Software\\Parvane\\Jotara", "B"));
    EXPECT_FALSE(reg->DeleteValue(HKEY_CURRENT_USER, "Software\\Parvane\\Jotara", "B"));
    QString value;
    EXPECT_FALSE(reg->ReadString(HKEY_CURRENT_USER, "Software\\Parvane\\Jotara", value, "B"));
}

TEST(RegistryStore, DefaultStoreIsInTheConfigFolder)
{
    pvtest::TempFolder temp;
    qputenv("XDG_CONFIG_HOME", temp.path().toUtf8());
    EXPECT_EQ(TPvLibRegEdit::defaultFileName(), temp.file("Parvane/Registry.ini"));
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(SystemProxy, FromTheEnvironment)
{
    using Env = QHash<QString, QString>;
    {
        // One proxy for every protocol.
        TPvLkGetProxy p(Env{{"all_proxy", "proxy.lan:8080"}});
        EXPECT_TRUE(p.GetProxyEnabled());
        TPvLkUseProxyRec recs[4];
        p.GetHTTPProxy(recs[0]);
        p.GetHTTPSProxy(recs[1]);
        p.GetFTPProxy(recs[2]);
        p.GetSocksProxy(recs[3]);
        for (const auto& r : recs) {
            EXPECT_TRUE(r.UseProxy);
            EXPECT_EQ(r.Proxy.Host, "proxy.lan");
            EXPECT_EQ(r.Proxy.Port, 8080);
        }
        EXPECT_EQ(p.gopherProxy().Proxy.Port, 8080);
    }
    {
        TPvLkGetProxy p(Env{{"http_proxy", "http://user:p%40ss@web.proxy:3128/"},
                            {"HTTPS_PROXY", "https://secure.proxy"},
                            {"no_proxy", "localhost,127.0.0.1"}});
        TPvLkUseProxyRec http, https, ftp, socks;
        p.GetHTTPProxy(http);
        p.GetHTTPSProxy(https);
        p.GetFTPProxy(ftp);
        p.GetSocksProxy(socks);
        EXPECT_EQ(http.Proxy.Host, "web.proxy");
        EXPECT_EQ(http.Proxy.Port, 3128);
        EXPECT_TRUE(http.Proxy.NeedAuthentication);
        EXPECT_EQ(http.Proxy.Authentication.UserName, "user");
        EXPECT_EQ(http.Proxy.Authentication.Password, "p@ss");
        EXPECT_EQ(https.Proxy.Host, "secure.proxy");
        EXPECT_EQ(https.Proxy.Port, 443);
        EXPECT_FALSE(ftp.UseProxy);
        EXPECT_FALSE(socks.UseProxy);
        EXPECT_EQ(p.noProxy(), "localhost,127.0.0.1");
    }
    {
        TPvLkGetProxy p(Env{{"all_proxy", "socks5://sock.lan:1081"}});
        TPvLkUseProxyRec socks;
        p.GetSocksProxy(socks);
        EXPECT_EQ(socks.ProxyKind, 3);
        EXPECT_EQ(socks.Proxy.Port, 1081);
    }
    {
        TPvLkGetProxy none{Env{}};
        EXPECT_FALSE(none.GetProxyEnabled());
    }
    EXPECT_THROW(TPvLkGetProxy(Env{{"http_proxy", "host:80a"}}), pv::EConvertError);
}

class ProxyApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                              "FTP_PROXY", "ALL_PROXY"})
            qunsetenv(v);
        base.SetProxySink([this](std::uint8_t kind, const TPvLkUseProxyRec& rec) { handed.append({kind, rec}); });
    }
    void TearDown() override { qunsetenv("http_proxy"); }

    TPvLkProxyBaseInfo base;
    QList<QPair<std::uint8_t, TPvLkUseProxyRec>> handed;
};

TEST_F(ProxyApply, ChoicesPerProtocol)
{
    QList<std::uint8_t> asked;
    base.SetOnProxyInfoRequest([&](std::uint8_t kind, std::uint8_t& choice, TPvLkProxyInfoRec& info) {
        asked << kind;
        if (kind == 1) {
            choice = 2;
            info.Host = "own.proxy";
            info.Port = 8000;
            info.ProxyType = 3;
            info.NeedAuthentication = 1;
            info.UserName = "u";
            info.Password = "p";
        } else if (kind == 2) {
            choice = 1; // the system proxy, which is off
        } else {
            throw std::runtime_error("the handler fails");
        }
    });
    auto setup = pv::makeIntf<TPvSetupProxy>(nullptr, &base);
    setup->ApplyProxySettings(TPvQjDBAuthenticateToken());
    EXPECT_EQ(asked, QList<std::uint8_t>({1, 2, 3}));
    ASSERT_EQ(handed.size(), 2); // the failing kind is skipped, the others go on
    EXPECT_EQ(handed[0].first, 1);
    EXPECT_TRUE(handed[0].second.UseProxy);
    EXPECT_EQ(handed[0].second.ProxyKind, 3);
    EXPECT_EQ(handed[0].second.Proxy.Host, "own.proxy");
    EXPECT_EQ(handed[0].second.Proxy.Authentication.Password, "p");
    EXPECT_EQ(handed[1].first, 2);
    EXPECT_FALSE(handed[1].second.UseProxy);
    EXPECT_EQ(base.AppliedProxy(1).Proxy.Port, 8000);
}

TEST_F(ProxyApply, SystemProxyAndNameResolution)
{
    qputenv("http_proxy", "http://localhost:3128");
    const TPvLkUseProxyRec rec = base.ResolveChoice(1, 1, TPvLkProxyInfoRec());
    EXPECT_TRUE(rec.UseProxy);
    EXPECT_EQ(rec.Proxy.Host, "127.0.0.1"); // a plain machine name becomes its address
    EXPECT_EQ(rec.Proxy.Port, 3128);

    TPvLkProxyInfoRec info;
    info.Host = "no-such-machine-name";
    info.Port = 1;
    EXPECT_EQ(base.ResolveChoice(1, 2, info).Proxy.Host, "no-such-machine-name");
    // No handler: no proxy.
    base.ApplyProxy(3);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_FALSE(handed[0].second.UseProxy);
}

TEST_F(ProxyApply, SetupReadsTheSystemOnce)
{
    qputenv("http_proxy", "http://first.proxy:1");
    auto setup = pv::makeIntf<TPvSetupProxy>(nullptr, &base);
    TPvLkUseProxyRec rec;
    setup->GetSystemHTTPProxy(rec);
    EXPECT_EQ(rec.Proxy.Host, "first.proxy");
    qputenv("http_proxy", "http://second.proxy:1");
    setup->GetSystemHTTPProxy(rec);
    EXPECT_EQ(rec.Proxy.Host, "first.proxy");
    setup->GetSystemFTPProxy(rec);
    EXPECT_FALSE(rec.UseProxy);
}

} // namespace
