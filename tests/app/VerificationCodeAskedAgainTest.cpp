// A stored account's sign-in code, asked through the program's one-code dialog (the task hub's photo
// host as the program connects it), against the real blog service: the Google sign-in peer refuses
// every code but "answer" and sends a new picture each time. A refused code is asked again with the
// new picture and the answer reaches the waiting sign-in; Cancel ends the sign-in at once.
#include "app/PvJTaskHubPhotoHost.h"
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "publishing/frmPvJDlgCaptchaAuthentication.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/dmQeTaskManager.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

using namespace pvtest;

namespace askedagain {

const QString kAtomScript = programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/atompub_peer.py");
const QString kGoogleScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/google_peer.py");
const QString kCancel = QStringLiteral("<cancel>");

struct NoShutdownHost : IPvJQeTaskHubHost {
    bool IsShuttingDown() override { return false; }
};

// Answers each one-code dialog as the user would, in turn: a typed code with OK, or Cancel; keeps
// what each showed.
class OneCodeAnswerer {
public:
    struct Shown {
        QString Caption;
        QRgb Colour = 0; // the picture's
    };
    QStringList replies;
    QList<Shown> shown;

    OneCodeAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<TfrmPvJDlgCaptchaAuthentication*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            const QPixmap picture = dialog->Picture()->pixmap();
            shown.append({dialog->windowTitle(), picture.isNull() ? QRgb(0) : picture.toImage().pixel(0, 0)});
            const QString reply = replies.value(shown.size() - 1, kCancel);
            if (reply == kCancel) {
                dialog->CloseButton()->click();
            } else {
                dialog->AnswerEdit()->setText(reply);
                dialog->DialogOkButton()->click();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

class VerificationCodeAskedAgain : public ::testing::Test {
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
        google = nullptr;
        delete atom;
        atom = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(atom->started()) << atom->errorText().toStdString();
        ASSERT_TRUE(google->started()) << google->errorText().toStdString();
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        hub.SetHost(&host);
        hub.SetDatabaseToken(token, QString());
        hub.LoadJobs(task);
        PvJConnectTaskHubPhoto(hub);
        previousBoxes = pv::setMessageService([this](TPvJMessageRequest& r) {
            boxes << r.Text;
            return kMrOk;
        });
    }
    void TearDown() override
    {
        PvJDisconnectTaskHubPhoto(hub);
        pv::setMessageService(previousBoxes);
    }

    // The captcha answers the sign-in peer saw for a password, in order.
    static QStringList captchaAnswers(const QString& password)
    {
        const auto caller = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
        QByteArray body;
        EXPECT_TRUE(caller && caller->Get(google->baseUrl() + QStringLiteral("/log"), body));
        QStringList out;
        for (const QJsonValue& v : QJsonDocument::fromJson(body).array()) {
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
    NoShutdownHost host;
    TaskHubLibraries libs;
    TdmQeTaskManager hub;
    pv::MessageService previousBoxes;
    QStringList boxes;
};

TEST_F(VerificationCodeAskedAgain, ARefusedCodeIsAskedAgainWithTheNewPictureAndCancelEndsTheSignInAtOnce)
{
    const pv::IntfPtr<IPvLkBlogManager> manager = hub.BlogService().Manager();
    ASSERT_TRUE(manager);
    manager->SetGoogleLoginURL(google->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
    QList<TPvJCommunityBlogListCompleteRec> lists;
    hub.OnGetBlogListsComplete = [&](const TPvJCommunityBlogListCompleteRec& r) { lists << r; };
    struct Case {
        const char* name;
        QStringList replies; // in turn: a typed code or kCancel
        std::uint8_t code;   // 0: signed in
        QStringList sent;    // what the sign-in peer received
    } cases[] = {
        {"refused, then accepted", {QStringLiteral("wrong"), QStringLiteral("answer")}, 0, {QStringLiteral("wrong"), QStringLiteral("answer")}},
        {"refused twice, then accepted",
         {QStringLiteral("wrong"), QStringLiteral("still wrong"), QStringLiteral("answer")},
         0,
         {QStringLiteral("wrong"), QStringLiteral("still wrong"), QStringLiteral("answer")}},
        // the service's own wait is ten minutes: an error code other than its time-out's shows the cancel ended it
        {"refused, then cancelled", {QStringLiteral("wrong"), kCancel}, PvBlogError::VerificationCancelled, {QStringLiteral("wrong")}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lists.clear();
        OneCodeAnswerer answerer;
        answerer.replies = c.replies;
        // a password of its own each time: the sign-in keeps the tokens it got for the process
        const QString password = QStringLiteral("pw one code %1 %2").arg(index++).arg(QUuid::createUuid().toString(QUuid::Id128));
        TPvLkGetBlogListsRec request;
        request.AccountId = 30061; // a stored account: its code is asked through the one-code dialog
        request.HostId = PvBlogApi::GData;
        request.ApiUrl = atom->baseUrl() + QStringLiteral("/feeds/default/blogs");
        request.UserName = QStringLiteral("captcha@example.org");
        request.Password = password;
        const std::int32_t job = hub.GetBlogLists(request);
        ASSERT_GT(job, 0);
        ASSERT_TRUE(pumpUntil([&] { return !lists.isEmpty(); })) << "asked " << answerer.shown.size() << " times";
        EXPECT_EQ(lists[0].TaskId, job);
        EXPECT_EQ(answerer.shown.size(), c.replies.size());
        if (c.code == 0) {
            EXPECT_FALSE(lists[0].Failed) << lists[0].ErrorText.toStdString();
            ASSERT_EQ(lists[0].Blogs.size(), 1u);
            EXPECT_EQ(lists[0].Blogs[0].Name, QStringLiteral("Google Peer Blog"));
        } else {
            EXPECT_TRUE(lists[0].Failed);
            EXPECT_EQ(lists[0].ErrorCode, c.code) << lists[0].ErrorText.toStdString();
        }
        EXPECT_EQ(captchaAnswers(password), c.sent);
        for (qsizetype i = 0; i < answerer.shown.size(); ++i) {
            EXPECT_EQ(answerer.shown[i].Caption, QStringLiteral("Verification Code"));
            EXPECT_NE(answerer.shown[i].Colour, QRgb(0)) << "a picture is shown";
            if (i > 0)
                EXPECT_NE(answerer.shown[i].Colour, answerer.shown[i - 1].Colour) << "each ask shows the service's new picture";
        }
        // the matter is closed: nothing is asked any more
        QCoreApplication::processEvents();
        EXPECT_EQ(answerer.shown.size(), c.replies.size());
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    hub.OnGetBlogListsComplete = nullptr;
}

} // namespace askedagain
