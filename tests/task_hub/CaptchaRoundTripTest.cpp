// The verification code of a new account's sign-in: the blog service's worker asks the hub, the hub
// shows the program's "Verification Code" dialog on the main thread (offscreen here) and the answer,
// or the cancel, goes back to the sign-in, which the Google sign-in and Atom peers on 127.0.0.1 see.
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "publishing/frmPvJDlgCaptchaAuthentication.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>
#include <thread>

using namespace pvtest;

namespace captcharoundtrip {

const QString kAtomScript = programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/atompub_peer.py");
const QString kGoogleScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/google_peer.py");
const QByteArray kPng = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");

// How the user answers the dialog.
enum class Reply { Ok, Cancel };

struct ShutdownHost : IPvJQeTaskHubHost {
    bool shuttingDown = false;
    bool IsShuttingDown() override { return shuttingDown; }
};

// The program's single verification dialog, answered as the user would; records what it showed.
struct DialogPhotoHost : IPvJQeTaskPhotoHost {
    QList<std::pair<Reply, QString>> replies; // in turn
    int shown = 0;
    int made = 0;
    QStringList captions;
    QList<bool> pictureShown;
    QList<bool> onMainThread;
    QStringList pictures;
    TfrmPvJDlgCaptchaAuthentication* dialog = nullptr;
    ~DialogPhotoHost() override { delete dialog; }

    bool ExecuteVerificationCode(TPvJQeTaskVerificationCodeInfoRec& request) override
    {
        onMainThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
        pictures << request.PictureFile;
        if (!dialog) {
            dialog = new TfrmPvJDlgCaptchaAuthentication;
            dialog->SetSingleCaption(QStringLiteral("Verification Code"));
            ++made;
        }
        const std::pair<Reply, QString> reply = replies.value(shown++, {Reply::Cancel, QString()});
        QTimer::singleShot(0, dialog, [this, reply] {
            captions << dialog->windowTitle();
            const QLabel* picture = dialog->Picture();
            pictureShown << (picture && !picture->pixmap().isNull());
            dialog->AnswerEdit()->setText(reply.second);
            if (reply.first == Reply::Ok)
                emit dialog->AnswerEdit()->returnPressed();
            else
                dialog->reject();
        });
        QString answer;
        request.AnswerKind = dialog->ExecuteSingle(request.PictureFile, request.StretchFlag, answer, request.Value2);
        request.Answer = answer;
        return true;
    }
};

class CaptchaRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadTaskHubLibraries();
        atom = new PythonPeer(kAtomScript);
        google = new PythonPeer(kGoogleScript);
    }
    static void TearDownTestSuite()
    {
        delete google;
        delete atom;
        google = nullptr;
        atom = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        hub.SetHost(&host);
        hub.SetPhotoHost(&photos);
        hub.SetDatabaseToken(token, QString());
        hub.LoadJobs(task);
    }

    // Asks from a worker thread, as a service does, while the main thread runs its loop.
    TPvLkCaptchaRequireRec askFromWorker(TPvLkCaptchaRequireRec request)
    {
        bool done = false;
        std::thread worker([&] {
            hub.CaptchaRequired(request);
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        worker.join();
        return request;
    }

    // The captcha answers the sign-in peer saw for a password, in order.
    static QStringList captchaAnswers(const QString& password)
    {
        const auto caller = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
        QByteArray body;
        EXPECT_TRUE(caller && caller->Get(google->baseUrl() + QStringLiteral("/log"), body));
        const QJsonArray log = QJsonDocument::fromJson(body).array();
        QStringList out;
        for (const QJsonValue& v : log) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("Passwd")).toString() == password && o.contains(QStringLiteral("logincaptcha")))
                out.append(o.value(QStringLiteral("logincaptcha")).toString());
        }
        return out;
    }

    static inline PythonPeer* atom = nullptr;
    static inline PythonPeer* google = nullptr;

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    ShutdownHost host;
    DialogPhotoHost photos;
    TaskHubLibraries libs;
    TdmQeTaskManager hub;
};

TEST_F(CaptchaRoundTrip, AWorkersQuestionIsAnsweredOrCancelledInTheOneDialog)
{
    struct Case {
        const char* name;
        QByteArray picture;
        bool shuttingDown;
        Reply reply;
        QString typed;
        bool dialog;    // the dialog was shown
        bool cancelled;
        QString answer;
    } cases[] = {
        {"OK", kPng, false, Reply::Ok, QStringLiteral("abc"), true, false, QStringLiteral("abc")},
        {"Cancel", kPng, false, Reply::Cancel, QStringLiteral("typed"), true, true, QString()},
        {"unreadable picture", QByteArray("no picture"), false, Reply::Ok, QStringLiteral("x"), false, true, QString()},
        {"after shut-down began", kPng, true, Reply::Ok, QStringLiteral("x"), false, true, QString()},
        {"OK again", kPng, false, Reply::Ok, QStringLiteral("second"), true, false, QStringLiteral("second")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.shuttingDown = c.shuttingDown;
        photos.replies = {{c.reply, c.typed}};
        photos.shown = 0;
        TPvLkCaptchaRequireRec request;
        request.User = QStringLiteral("someone@example.org");
        request.Token = QStringLiteral("CT1");
        request.Picture = c.picture;
        request.CaptchaAnswer = QStringLiteral("stale");
        request.Cancelled = !c.cancelled; // the opposite: the hub must set it
        const TPvLkCaptchaRequireRec back = askFromWorker(request);
        EXPECT_EQ(photos.shown, c.dialog ? 1 : 0);
        EXPECT_EQ(back.Cancelled, c.cancelled);
        EXPECT_EQ(back.CaptchaAnswer, c.answer);
        // the rest of the record comes back as it went
        EXPECT_EQ(back.User, request.User);
        EXPECT_EQ(back.Token, request.Token);
    }
    host.shuttingDown = false;
    EXPECT_EQ(photos.made, 1) << "one dialog serves every question";
    EXPECT_EQ(photos.captions, QStringList(3, QStringLiteral("Verification Code")));
    EXPECT_EQ(photos.pictureShown, QList<bool>(3, true));
    EXPECT_EQ(photos.onMainThread, QList<bool>(3, true));
}

TEST_F(CaptchaRoundTrip, ANewAccountsSignInGoesOnWithTheTypedAnswerOrEndsCancelled)
{
    ASSERT_TRUE(atom->started()) << atom->errorText().toStdString();
    ASSERT_TRUE(google->started()) << google->errorText().toStdString();
    const pv::IntfPtr<IPvLkBlogManager> manager = hub.BlogService().Manager();
    ASSERT_TRUE(manager);
    manager->SetGoogleLoginURL(google->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
    QList<TPvJCommunityBlogListCompleteRec> lists;
    hub.OnGetBlogListsComplete = [&](const TPvJCommunityBlogListCompleteRec& r) { lists << r; };
    struct Case {
        const char* name;
        QList<std::pair<Reply, QString>> replies;
        bool signedIn;
        QStringList sent; // what the sign-in peer received
    } cases[] = {
        {"answered", {{Reply::Ok, QStringLiteral("answer")}}, true, {QStringLiteral("answer")}},
        {"refused, then answered", {{Reply::Ok, QStringLiteral("wrong")}, {Reply::Ok, QStringLiteral("answer")}}, true,
         {QStringLiteral("wrong"), QStringLiteral("answer")}},
        {"cancelled", {{Reply::Cancel, QString()}}, false, {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        photos.replies = c.replies;
        photos.shown = 0;
        lists.clear();
        // a password of its own each time: the sign-in keeps the tokens it got for the process
        const QString password = QStringLiteral("pw round trip %1 %2").arg(index++).arg(QUuid::createUuid().toString(QUuid::Id128));
        TPvLkGetBlogListsRec request;
        request.AccountId = 0; // the account wizard's new account: answered in place
        request.HostId = PvBlogApi::GData;
        request.ApiUrl = atom->baseUrl() + QStringLiteral("/feeds/default/blogs");
        request.UserName = QStringLiteral("captcha@example.org");
        request.Password = password;
        ASSERT_GT(manager->GetBlogLists(request), 0);
        ASSERT_TRUE(pumpUntil([&] { return !lists.isEmpty(); }));
        EXPECT_EQ(photos.shown, c.replies.size());
        EXPECT_EQ(!lists[0].Failed, c.signedIn) << lists[0].ErrorText.toStdString();
        if (c.signedIn) {
            ASSERT_EQ(lists[0].Blogs.size(), 1u);
            EXPECT_EQ(lists[0].Blogs[0].Name, QStringLiteral("Google Peer Blog"));
        }
        EXPECT_EQ(captchaAnswers(password), c.sent);
    }
    EXPECT_EQ(photos.made, 1);
    EXPECT_EQ(photos.onMainThread, QList<bool>(photos.onMainThread.size(), true));
    // the pictures were removed after their answers
    for (const QString& picture : std::as_const(photos.pictures))
        EXPECT_FALSE(QFileInfo::exists(picture)) << picture.toStdString();
    hub.OnGetBlogListsComplete = nullptr;
}

} // namespace captcharoundtrip
