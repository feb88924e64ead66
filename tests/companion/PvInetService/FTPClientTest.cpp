// The FTP client and the FTP proxy of PvInetService against loopback FTP and FTPS servers.
#include "FTPTestPeer.h"
#include "InetServiceFixture.h"
#include "companion/PvInetService/PvFTPClientIntf.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

const QString kFtpPeerScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/ftp_test_server.py");

pv::IntfPtr<IPvFTPClientFunction> clientFor(FTPTestPeer& peer, bool secure, const QString& password = QStringLiteral("secret"))
{
    auto client = bindInetExport<IPvFTPClientFunction>("GetFTPClientFunction");
    if (!client)
        return client;
    client->SetHost(QStringLiteral("127.0.0.1"));
    client->SetPort(peer.port());
    client->SetUserName(QStringLiteral("user"));
    client->SetPassword(password);
    client->SetFTPS(secure);
    if (secure)
        client->SetCAFile(peer.caFile());
    return client;
}

std::string reasonOf(IPvFTPClientFunction& client)
{
    TPvLkExecutionStatusRec status;
    client.GetExecutionStatus(status);
    return std::to_string(status.ErrorCode) + " " + status.ErrorMessage.toStdString();
}

std::uint8_t codeOf(IPvFTPClientFunction& client)
{
    TPvLkExecutionStatusRec status;
    client.GetExecutionStatus(status);
    return status.Success ? 0 : status.ErrorCode;
}

struct Mode {
    const char* name;
    bool secure;
    bool passive;
};

class FTPClientRoundTrip : public ::testing::TestWithParam<Mode> {};

TEST_P(FTPClientRoundTrip, UploadListDownloadAndDelete)
{
    const Mode mode = GetParam();
    FTPTestPeer peer(mode.secure, kFtpPeerScript);
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    QDir(peer.root()).mkpath(QStringLiteral("photos/2024"));
    auto client = clientFor(peer, mode.secure);
    ASSERT_TRUE(client);
    client->SetPassive(mode.passive);
    ASSERT_TRUE(client->Connect()) << reasonOf(*client);
    EXPECT_TRUE(client->IsConnected());

    QString current;
    ASSERT_TRUE(client->CurrentFolder(current));
    EXPECT_EQ(current, QStringLiteral("/"));
    ASSERT_TRUE(client->ChangeFolder(QStringLiteral("photos"), current));
    EXPECT_EQ(current, QStringLiteral("/photos"));

    TempFolder local;
    QByteArray body(300 * 1024, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    const QString source = local.file(QStringLiteral("my photo #1.jpg"));
    ASSERT_TRUE(writeFile(source, body));
    QList<TPvFTPProgressRec> reports;
    client->SetProgressHandler([&](const TPvFTPProgressRec& p) { reports.append(p); });
    ASSERT_TRUE(client->UploadFile(source, nullptr, 0)) << reasonOf(*client);
    client->SetProgressHandler({});
    EXPECT_EQ(readFile(peer.root() + QStringLiteral("/photos/my photo #1.jpg")), body);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports.last().Valid);
    EXPECT_EQ(reports.last().Percent, 100);

    TPvDirectoryInfoArray entries;
    ASSERT_TRUE(client->List(false, 0, entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].Name, QStringLiteral("my photo #1.jpg"));
    EXPECT_EQ(entries[0].Size, body.size());
    ASSERT_TRUE(client->List(true, 0, entries));
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].Name, QStringLiteral("2024"));
    EXPECT_TRUE(entries[0].IsDirectory);

    const QString copy = local.file(QStringLiteral("copy.jpg"));
    EXPECT_EQ(client->DownloadFile(QStringLiteral("my photo #1.jpg"), copy, 0), 0);
    EXPECT_EQ(readFile(copy), body);
    EXPECT_EQ(client->DeleteFile(QStringLiteral("my photo #1.jpg"), 0), 0);
    EXPECT_FALSE(QFileInfo::exists(peer.root() + QStringLiteral("/photos/my photo #1.jpg")));

    client->Disconnect();
    EXPECT_FALSE(client->IsConnected());
    EXPECT_FALSE(client->List(false, 0, entries));
    EXPECT_EQ(codeOf(*client), PvFTPErrorCode::NotConnected);
}

INSTANTIATE_TEST_SUITE_P(Modes, FTPClientRoundTrip,
                         ::testing::Values(Mode{"PlainPassive", false, true}, Mode{"PlainActive", false, false}, Mode{"SecurePassive", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

class FTPClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
        client = clientFor(peer, false);
        ASSERT_TRUE(client);
    }
    FTPTestPeer peer{false, kFtpPeerScript};
    pv::IntfPtr<IPvFTPClientFunction> client;
    TempFolder local;
};

TEST_F(FTPClient, RefusedLoginIsOneAttemptWithItsOwnCode)
{
    client = clientFor(peer, false, QStringLiteral("wrong"));
    EXPECT_FALSE(client->Connect());
    EXPECT_EQ(codeOf(*client), PvFTPErrorCode::LoginRefused);
    TPvLkExecutionStatusRec status;
    client->GetExecutionStatus(status);
    EXPECT_FALSE(status.ErrorMessage.contains(QStringLiteral("wrong")));
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(peer.events().count("LOGIN-FAILED"), 1);
}

TEST_F(FTPClient, NamesThatCouldCarryCommandsAreRefusedBeforeTheServerSeesThem)
{
    ASSERT_TRUE(client->Connect());
    writeFile(peer.root() + QStringLiteral("/keep.jpg"), "KEEP");
    for (const QString& name : {QStringLiteral("x\r\nDELE keep.jpg"), QStringLiteral("../keep.jpg"), QStringLiteral("a/b.jpg"),
                                QString(), QStringLiteral("..")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(client->DeleteFile(name, 0), 0);
        EXPECT_EQ(codeOf(*client), PvFTPErrorCode::BadName);
        EXPECT_NE(client->DownloadFile(name, local.file(QStringLiteral("out")), 0), 0);
    }
    QString current;
    EXPECT_FALSE(client->ChangeFolder(QStringLiteral("x\nRMD /"), current));
    EXPECT_EQ(current, QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo::exists(peer.root() + QStringLiteral("/keep.jpg")));
    EXPECT_FALSE(QFileInfo::exists(local.file(QStringLiteral("out"))));
}

TEST_F(FTPClient, RemoteRefusalsLeaveNoLocalFileAndKeepTheFolder)
{
    ASSERT_TRUE(client->Connect());
    QString current;
    EXPECT_FALSE(client->ChangeFolder(QStringLiteral("missing"), current));
    EXPECT_EQ(codeOf(*client), PvFTPErrorCode::RemoteRefused);
    EXPECT_EQ(current, QStringLiteral("/"));
    ASSERT_TRUE(client->CurrentFolder(current));
    EXPECT_EQ(current, QStringLiteral("/"));

    const QString target = local.file(QStringLiteral("missing.jpg"));
    EXPECT_EQ(client->DownloadFile(QStringLiteral("missing.jpg"), target, 0), PvFTPErrorCode::RemoteRefused);
    EXPECT_FALSE(QFileInfo::exists(target));
    writeFile(peer.root() + QStringLiteral("/there.jpg"), "BYTES");
    EXPECT_EQ(client->DownloadFile(QStringLiteral("there.jpg"), local.file(QStringLiteral("no/such/folder.jpg")), 0),
              PvFTPErrorCode::LocalFile);
    EXPECT_FALSE(client->UploadFile(local.file(QStringLiteral("absent.jpg")), nullptr, 0));
    EXPECT_EQ(codeOf(*client), PvFTPErrorCode::LocalFile);
    // the session goes on after refusals
    EXPECT_EQ(client->DownloadFile(QStringLiteral("there.jpg"), target, 0), 0);
    EXPECT_EQ(readFile(target), QByteArray("BYTES"));
}

// Bytes given with the upload are sent under the local file's name; no such file need exist.
TEST_F(FTPClient, UploadFromMemoryTakesTheNameOnly)
{
    ASSERT_TRUE(client->Connect());
    QByteArray bytes(300 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13);
    EXPECT_TRUE(client->UploadFile(QStringLiteral("/nowhere/held.jpg"), &bytes, 0)) << reasonOf(*client);
    EXPECT_EQ(readFile(peer.root() + QStringLiteral("/held.jpg")), bytes);
    QByteArray ten(10, 't');
    EXPECT_FALSE(client->UploadFile(QStringLiteral("short.jpg"), &ten, 0)) << "a server reporting less is still caught";
}

// "Transfer complete" for a file the server did not get whole is a failed upload.
TEST_F(FTPClient, AnUploadTheServerDidNotKeepWholeFails)
{
    ASSERT_TRUE(client->Connect());
    const QString source = local.file(QStringLiteral("short.jpg"));
    ASSERT_TRUE(writeFile(source, QByteArray(1000, 's')));
    EXPECT_FALSE(client->UploadFile(source, nullptr, 0));
    EXPECT_EQ(codeOf(*client), PvFTPErrorCode::Transfer);
    EXPECT_EQ(reasonOf(*client), "24 The server kept 999 of the 1000 bytes of \"short.jpg\".");
    EXPECT_TRUE(client->IsConnected()); // the session goes on
    const QString whole = local.file(QStringLiteral("whole.jpg"));
    ASSERT_TRUE(writeFile(whole, QByteArray(1000, 'w')));
    EXPECT_TRUE(client->UploadFile(whole, nullptr, 0)) << reasonOf(*client);
    // a server that tells no size is taken at its word
    QByteArray untold(1000, 'n');
    EXPECT_TRUE(client->UploadFile(QStringLiteral("nosize.jpg"), &untold, 0)) << reasonOf(*client);
    EXPECT_EQ(readFile(peer.root() + QStringLiteral("/nosize.jpg")), untold);
    EXPECT_TRUE(client->UploadFile(whole, nullptr, 0)) << reasonOf(*client);
}

TEST_F(FTPClient, DisconnectFromAnotherThreadAbortsTheRunningUpload)
{
    ASSERT_TRUE(client->Connect());
    const QString source = local.file(QStringLiteral("big.bin"));
    ASSERT_TRUE(writeFile(source, QByteArray(64 * 1024 * 1024, 'x')));
    bool asked = false;
    client->SetProgressHandler([&](const TPvFTPProgressRec&) {
        if (asked)
            return;
        asked = true;
        std::thread other([&] { client->Disconnect(); });
        other.join();
    });
    EXPECT_FALSE(client->UploadFile(source, nullptr, 0));
    TPvLkExecutionStatusRec status;
    client->GetExecutionStatus(status);
    EXPECT_EQ(status.ErrorCode, PvFTPErrorCode::Aborted);
    EXPECT_EQ(status.ErrorClass, QStringLiteral("EPvAbortException"));
    EXPECT_FALSE(client->IsConnected());
    client->SetProgressHandler({});
    // a new session works
    ASSERT_TRUE(client->Connect());
    TPvDirectoryInfoArray entries;
    EXPECT_TRUE(client->List(false, 0, entries));
}

TEST(FTPSClient, UntrustedCertificateIsRefusedNotIgnored)
{
    FTPTestPeer peer(true, kFtpPeerScript);
    ASSERT_TRUE(peer.started()) << peer.errorText().toStdString();
    auto client = clientFor(peer, true);
    client->SetCAFile(QString()); // only the system's authorities
    EXPECT_FALSE(client->Connect());
    EXPECT_EQ(codeOf(*client), PvFTPErrorCode::SecureFailed);
    EXPECT_EQ(peer.events().count("LOGIN-FAILED"), 0);
}

TEST(FTPProxy, ComesFromTheEnvironment)
{
    auto proxy = bindInetExport<IPvLkFTPProxy>("GetFTPProxy");
    ASSERT_TRUE(proxy);
    const QByteArray saved = qgetenv("ftp_proxy");
    const QByteArray savedAll = qgetenv("all_proxy");
    qunsetenv("all_proxy");
    qputenv("ftp_proxy", "socks5://bob:pw@10.1.2.3:1081");
    TPvLkUseProxyRec rec;
    proxy->GetFTPProxy(rec);
    EXPECT_TRUE(rec.UseProxy);
    EXPECT_EQ(rec.ProxyKind, 3);
    EXPECT_EQ(rec.Proxy.Host, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(rec.Proxy.Port, 1081);
    EXPECT_EQ(rec.Proxy.Authentication.UserName, QStringLiteral("bob"));
    qunsetenv("ftp_proxy");
    proxy->GetFTPProxy(rec);
    EXPECT_FALSE(rec.UseProxy);
    if (!saved.isEmpty())
        qputenv("ftp_proxy", saved);
    if (!savedAll.isEmpty())
        qputenv("all_proxy", savedAll);
}

} // namespace
