// A blog server with a private certificate: its authority is trusted through the "[BlogHosts]
// CAFile" setting of the options file, and the certificate is still checked (name included).
// Real https XML-RPC servers on 127.0.0.1, the authority and certificates made by openssl.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "companion/PvBlogService/PvLkBlogMediaIntf.h"
#include "core/binder/PvJDLLBinder.h"

#include <QProcess>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

class BlogCertificate : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to be set before the two loads, which look the libraries up by bare name.
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
        folder = new TempFolder;
        // an authority of our own, and two server certificates it signed: one for 127.0.0.1, one
        // for another name
        if (!openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                      QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Private Blog Authority"),
                      QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                      QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"), QStringLiteral("-keyout"), file("ca.key"), QStringLiteral("-out"),
                      file("ca.pem")}))
            return;
        // An early return leaves right and wrong null. This function cannot fail the test by
        // itself here, so SetUp turns the null pointers into the "no certificates" failure.
        if (!signedCertificate("right", QStringLiteral("IP:127.0.0.1")) || !signedCertificate("wrong", QStringLiteral("DNS:blog.invalid")))
            return;
        right = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/tls_blog_peer.py"), {file("right.pem"), file("right.key")});
        wrong = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/tls_blog_peer.py"), {file("wrong.pem"), file("wrong.key")});
    }
    static void TearDownTestSuite()
    {
        // The servers go before the folder that holds their certificate and key files. The
        // pointers are nulled so that a repeated run of the suite whose setup returns early meets
        // null in SetUp and not a deleted object.
        delete wrong;
        wrong = nullptr;
        delete right;
        right = nullptr;
        delete folder;
        folder = nullptr;
    }
    static QString file(const char* name) { return folder->file(QString::fromLatin1(name)); }
    static bool openssl(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        // waitForFinished is false both when openssl cannot be started and when it runs past 60
        // seconds, so a machine without openssl ends up as a failed setup. The exit code only has
        // a meaning after a normal exit, hence the order of the checks.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Writes the name into an extension file, makes a key and a signing request, then has the
    // authority sign it; the first step that fails stops the rest. ca.pem and ca.key must exist
    // already. Both certificates get the same subject, so the alternative name is what tells them
    // apart for a host name check.
    static bool signedCertificate(const char* name, const QString& altName)
    {
        const QString base = QString::fromLatin1(name);
        const QString ext = folder->file(base + QStringLiteral(".ext"));
        return writeFile(ext, QStringLiteral("subjectAltName=%1\n").arg(altName).toUtf8())
               && openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=Private Blog"), QStringLiteral("-keyout"), folder->file(base + QStringLiteral(".key")),
                           QStringLiteral("-out"), folder->file(base + QStringLiteral(".csr"))})
               && openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), folder->file(base + QStringLiteral(".csr")),
                           QStringLiteral("-CA"), file("ca.pem"), QStringLiteral("-CAkey"), file("ca.key"), QStringLiteral("-CAcreateserial"),
                           QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), ext, QStringLiteral("-out"),
                           folder->file(base + QStringLiteral(".pem"))});
    }

    void SetUp() override
    {
        ASSERT_TRUE(right && right->started()) << (right ? right->errorText().toStdString() : std::string("no certificates"));
        // The two servers are created one right after the other, so a non-null right implies a
        // non-null wrong, which the message here relies on.
        ASSERT_TRUE(wrong && wrong->started()) << wrong->errorText().toStdString();
    }

    // The blog lists of the server at port, asked by a manager given the options file's text.
    TPvLkTaskGetBlogListCompleteRec blogLists(const QByteArray& options, int port)
    {
        TempFolder settings;
        const QString ini = settings.file(QStringLiteral("AppOption.ini"));
        // The ASSERT macros need a function returning void, so the helpers use EXPECT and leave
        // with an empty record where they cannot go on.
        EXPECT_TRUE(writeFile(ini, options));
        const pv::IntfPtr<IPvLkBlogManager> manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
        EXPECT_TRUE(manager);
        if (!manager)
            return {};
        std::mutex lock;
        std::condition_variable changed;
        QList<TPvLkTaskGetBlogListCompleteRec> done;
        // The record arrives by reference and is copied into done under the lock, because the
        // waiting thread looks at the same list.
        manager->SetOnGetBlogListsComplete([&](TPvLkTaskGetBlogListCompleteRec& r) {
            std::lock_guard<std::mutex> g(lock);
            done.append(r);
            changed.notify_all();
        });
        manager->SetSettingsFile(ini);
        TPvLkGetBlogListsRec request;
        request.HostId = PvBlogApi::MetaWeblog;
        request.UserName = QStringLiteral("me");
        request.Password = QStringLiteral("secret");
        request.ApiUrl = QStringLiteral("https://127.0.0.1:%1/RPC2").arg(port);
        EXPECT_GT(manager->GetBlogLists(request), 0);
        {
            // a guard against a hang, not a measure
            std::unique_lock<std::mutex> g(lock);
            // The predicate is tested before sleeping, so a completion that arrived before the
            // wait began is not lost. After 120 seconds without a result the wait returns false
            // and the expectation fails.
            EXPECT_TRUE(changed.wait_for(g, std::chrono::seconds(120), [&] { return !done.isEmpty(); }));
        }
        manager->BeforeDestroy();
        // The handler refers to lock, changed and done, which are declared after the manager and
        // are therefore destroyed before it. It must be taken out before they go.
        manager->SetOnGetBlogListsComplete({});
        std::lock_guard<std::mutex> g(lock);
        // value(0) gives a default record when nothing arrived, where done[0] would be out of
        // range.
        return done.value(0);
    }

    // A photo uploaded into the media store of the blog at port, by an uploader given the options
    // file's text.
    TPvLkUploadMediaFileCompleteRec mediaUpload(const QByteArray& options, int port)
    {
        TempFolder work;
        const QString ini = work.file(QStringLiteral("AppOption.ini"));
        const QString photo = work.file(QStringLiteral("photo.png"));
        EXPECT_TRUE(writeFile(ini, options));
        // Just the eight signature bytes of a PNG, with no image data after them.
        EXPECT_TRUE(writeFile(photo, QByteArray("\x89PNG\r\n\x1a\n", 8)));
        // Declared outside the block so that they outlive the uploader and its threads, which may
        // still call the handler while it is being released.
        std::mutex lock;
        std::condition_variable changed;
        QList<TPvLkUploadMediaFileCompleteRec> done;
        {
            const pv::IntfPtr<IPvLkBlogMedia> media = pv::bindExport<IPvLkBlogMedia>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogMedia"));
            EXPECT_TRUE(media);
            if (!media)
                return {};
            media->SetOnUploadComplete([&](TPvLkUploadMediaFileCompleteRec& r) {
                std::lock_guard<std::mutex> g(lock);
                done.append(r);
                changed.notify_all();
            });
            media->SetSettingsFile(ini);
            TPvLkUploadMediaFileRec request;
            TPvLkBlogPhotoRec p;
            p.Blog.BlogText = QStringLiteral("1");
            p.Blog.ApiUrl = QStringLiteral("https://127.0.0.1:%1/RPC2").arg(port);
            p.Blog.Authentication.UserName = QStringLiteral("me");
            p.Blog.Authentication.Password = QStringLiteral("secret");
            p.TempFile = photo;
            request.Photos << p;
            media->UploadMediaFiles(request);
            // a guard against a hang, not a measure
            std::unique_lock<std::mutex> g(lock);
            // The lock is taken after media was created, so it is released before media at the end
            // of the block. A late handler call can then still get the mutex while the uploader
            // shuts down.
            EXPECT_TRUE(changed.wait_for(g, std::chrono::seconds(120), [&] { return !done.isEmpty(); }));
        } // the uploader's threads end with it
        return done.value(0);
    }

    // Pointers, so that nothing is built during static initialisation: the servers need the
    // certificate files, which exist only once SetUpTestSuite has made them.
    static inline TempFolder* folder = nullptr;
    static inline PythonPeer* right = nullptr;
    static inline PythonPeer* wrong = nullptr;
};

TEST_F(BlogCertificate, TheSettingsAuthorityIsTrustedAndTheCertificateStillChecked)
{
    // Built inside the test because the path lies in the temporary folder, which is known only
    // after the suite setup.
    const QByteArray withAuthority = "[BlogHosts]\nCAFile=" + file("ca.pem").toUtf8() + "\n";
    struct Case {
        const char* name;
        QByteArray options;
        PythonPeer* server;
        bool works;
    };
    // The first two cases use the same server, so the setting alone makes the difference. The last
    // two use the same setting and authority, so the host name alone does.
    const Case cases[] = {
        {"no setting: the system's authorities only", "[BlogHosts]\n", right, false},
        {"the private authority", withAuthority, right, true},
        {"the private authority, another host name", withAuthority, wrong, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TPvLkTaskGetBlogListCompleteRec done = blogLists(k.options, k.server->port());
        const TPvLkExecutionStatusRec& status = done.TaskAction.ExecutionStatus;
        EXPECT_EQ(status.Success, k.works) << status.ErrorMessage.toStdString();
        if (k.works) {
            // Fatal, since the next line indexes the list.
            ASSERT_EQ(done.Blogs.size(), 1);
            EXPECT_EQ(done.Blogs[0].Name, QStringLiteral("Private Roads"));
        } else {
            EXPECT_TRUE(done.Blogs.isEmpty());
        }
        // photos shared into the blog's media store go the same way
        const TPvLkUploadMediaFileCompleteRec uploaded = mediaUpload(k.options, k.server->port());
        EXPECT_EQ(uploaded.TaskAction.ExecutionStatus.Success, k.works) << uploaded.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        // A null and an empty QString compare equal, so a failed upload must merely leave the
        // address empty.
        EXPECT_EQ(uploaded.PublicUrl, k.works ? QStringLiteral("https://127.0.0.1/uploads/photo.png") : QString());
    }
}

} // namespace
