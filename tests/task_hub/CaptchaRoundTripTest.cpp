// Verification codes through the hub and the program's own dialog (offscreen). A new account's
// sign-in: the blog service's worker asks the hub, the hub shows its pending record in the dialog's
// required mode on the main thread and the answer, or the cancel, goes back to the sign-in, which the
// Google sign-in and Atom peers on 127.0.0.1 see. Codes of running tasks: the one queued window
// collects them and each answer reaches the service that asked (the photo service's sign-in peer).
#include "common/ProgramPath.h"
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/IniFile.h"
#include "publishing/frmPvJDlgCaptchaAuthentication.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>
#include <thread>

using namespace pvtest;

namespace captcharoundtrip {

const QString kAtomScript = programPath(PV_TEST_SOURCE_DIR "/../companion/PvBlogService/atompub_peer.py");
const QString kGoogleScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/google_peer.py");
const QString kPicasaScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/picasa_peer.py");
const QString kFlickrScript = programPath(PV_TEST_SOURCE_DIR "/../photo_service/clients/flickr_peer.py");
// The same text goes to the Flickr peer as its argument and into the settings file as
// FlickrSecretA, so both sides of the exchange hold one value. Change it here and nowhere else.
const QString kFlickrSecret = QStringLiteral("s3cr&t");
// A picture the dialog can load. The pictureShown checks need a pixmap that is not null, while
// bytes that do not load as an image end the question before a dialog is made, as the "unreadable
// picture" case shows.
const QByteArray kPng = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");

// How the user answers the dialog.
enum class Reply { Ok, Cancel };

// Lets a test flip the shut-down state under a running hub. While the flag is set, a worker's
// question comes back cancelled without reaching the dialog host.
struct ShutdownHost : IPvJQeTaskHubHost {
    bool shuttingDown = false;
    bool IsShuttingDown() override { return shuttingDown; }
};

// The program's verification dialogs: a required-mode dialog per pending record, answered as the
// user would (texts separated by "|" are typed and confirmed in turn), and the one queued window.
struct DialogPhotoHost : IPvJQeTaskPhotoHost {
    // An entry is used up by one dialog, not by one typed text: {Ok, "   |third"} is a single
    // reply that confirms twice in the same dialog.
    QList<std::pair<Reply, QString>> replies; // in turn
    // Both the index of the next reply and the number of dialogs run since a test last set it to
    // 0. It has to be reset together with replies, or the new list is read from the middle.
    int shown = 0;
    // Counts dialogs over the whole test and is not reset between cases, unlike shown.
    int made = 0;
    QStringList captions;
    QList<bool> pictureShown;
    QList<bool> onMainThread;
    // Created by the first queued code and owned by this host. It stays null until then, so a test
    // must check the pointer before it asks the window for its count.
    TfrmPvJDlgCaptchaAuthentication* queue = nullptr;
    ~DialogPhotoHost() override { delete queue; }

    // Builds a fresh dialog on the stack, arranges the scripted reply, then runs the dialog until
    // that reply ends it. Returns 1 with the text in answer when it was accepted; returns 0 and
    // leaves answer as it was for a cancel or for the timer's way out.
    std::uint8_t ExecuteRequiredVerificationCode(const TPvLkCaptchaRequireRec& record, QString& answer) override
    {
        onMainThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
        TfrmPvJDlgCaptchaAuthentication dialog;
        ++made;
        dialog.SetRequiredRecord(record);
        // A question beyond the end of the list falls back to a cancel, so an unexpected extra
        // dialog closes at once and shows up as a wrong shown count.
        const std::pair<Reply, QString> reply = replies.value(shown++, {Reply::Cancel, QString()});
        // ExecuteRequired does not return until the dialog ends, so the reply has to be posted
        // first. The zero timer fires once the dialog's own loop runs, and with the dialog as its
        // context it is dropped if the dialog is gone.
        QTimer::singleShot(0, &dialog, [&dialog, reply, this] {
            captions << dialog.windowTitle();
            // Sampled while the dialog is open, as neither its visibility nor its picture can be
            // read after it has closed and left scope.
            pictureShown << (dialog.isVisible() && !dialog.Picture()->pixmap().isNull());
            if (reply.first == Reply::Ok) {
                // For "   |third" the first pass enters three blanks, which brings up a message
                // box and leaves the dialog open; the second pass enters "third" and that accepts
                // it.
                for (const QString& typed : reply.second.split(QLatin1Char('|'))) {
                    dialog.AnswerEdit()->setText(typed);
                    emit dialog.AnswerEdit()->returnPressed();
                }
            } else {
                // The text is put in before the cancel on purpose of the check that follows: what
                // stands in the edit must not come back as an answer.
                dialog.AnswerEdit()->setText(reply.second);
                dialog.CloseButton()->click();
            }
        });
        // a run the reply did not end ends here
        QTimer::singleShot(30000, &dialog, [&dialog] { dialog.done(-1); });
        if (dialog.ExecuteRequired() != QDialog::Accepted)
            return 0;
        // Read from the dialog after an accept only, so a cancelled question never writes to
        // answer.
        dialog.GetAnswerText(answer);
        return 1;
    }

    // Adds the code to the one shared window and returns at once. The answer comes later through
    // the callback, when the user confirms or closes the window, so the caller must not expect a
    // result here.
    bool QueueVerificationCode(const TPvJQeTaskVerificationCodeInfoRec& request,
                               std::function<void(const TPvJQeTaskVerificationCodeInfoRec&)> answer) override
    {
        onMainThread << (QThread::currentThread() == QCoreApplication::instance()->thread());
        if (!queue)
            queue = new TfrmPvJDlgCaptchaAuthentication;
        // The slot holds one callback, and the latest one replaces the one before. It is set
        // before AddRequest so that the window has somewhere to send an answer as soon as it holds
        // the request.
        queue->OnCaptchaAuthenticationAction = std::move(answer);
        queue->AddRequest(request);
        return true;
    }
};

// Joins a hub, a temporary database and scripted dialogs for each test, with four peer processes
// shared by the suite. Since a peer outlives a test, its log can hold sign-ins of earlier cases,
// and tests tell their own apart by password.
class CaptchaRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        loadTaskHubLibraries();
        atom = new PythonPeer(kAtomScript);
        google = new PythonPeer(kGoogleScript);
        picasa = new PythonPeer(kPicasaScript);
        flickr = new PythonPeer(kFlickrScript, {kFlickrSecret});
    }
    static void TearDownTestSuite()
    {
        delete flickr;
        flickr = nullptr;
        delete picasa;
        picasa = nullptr;
        delete google;
        delete atom;
        google = nullptr;
        atom = nullptr;
    }

    void SetUp() override
    {
        // The database sign-in fills token, which SetDatabaseToken needs below. The two hosts are
        // in place before the hub gets the token and loads its jobs, so nothing it starts can ask
        // a question with no one to answer.
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        hub.SetHost(&host);
        hub.SetPhotoHost(&photos);
        hub.SetDatabaseToken(token, QString());
        hub.LoadJobs(task);
        // The message service is shared by the process. Recording the text and returning boxAnswer
        // keeps a modal box from halting the run, and the lambda points at this fixture, so it may
        // not stay installed after the test.
        previousBoxes = pv::setMessageService([this](TPvJMessageRequest& r) {
            boxes << r.Text;
            return boxAnswer;
        });
    }
    // Takes the lambda out again before the fixture it captured is destroyed.
    void TearDown() override { pv::setMessageService(previousBoxes); }

    // Asks from a worker thread, as a service does, while the main thread runs its loop.
    TPvLkCaptchaRequireRec askFromWorker(TPvLkCaptchaRequireRec request)
    {
        // CaptchaRequired comes back with the outcome written into the record, so the worker waits
        // in it while the dialog is open on the main thread. The main thread therefore has to pump
        // events before it joins; a bare join would block the very loop that shows the dialog.
        bool done = false;
        std::thread worker([&] {
            hub.CaptchaRequired(request);
            done = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return done; }));
        worker.join();
        // The parameter is a copy that the hub changed through the worker's call, so the caller's
        // own record keeps its first values for comparison.
        return request;
    }

    // The captcha answers the sign-in peer saw for a password, in order.
    static QStringList captchaAnswers(const QString& password)
    {
        // The log is fetched over HTTP from the sign-in peer itself, so the result is what went
        // over the wire and not what the hub believes it sent.
        const auto caller = pv::bindExport<IPvHTTPCaller>(QStringLiteral("PvInetService"), QStringLiteral("GetHTTPCaller"));
        QByteArray body;
        EXPECT_TRUE(caller && caller->Get(google->baseUrl() + QStringLiteral("/log"), body));
        const QJsonArray log = QJsonDocument::fromJson(body).array();
        QStringList out;
        for (const QJsonValue& v : log) {
            const QJsonObject o = v.toObject();
            // The first try of a sign-in carries no captcha answer and is skipped here. A sign-in
            // refused once with "wrong" and then let in with "answer" gives exactly those two
            // entries.
            if (o.value(QStringLiteral("Passwd")).toString() == password && o.contains(QStringLiteral("logincaptcha")))
                out.append(o.value(QStringLiteral("logincaptcha")).toString());
        }
        return out;
    }

    static inline PythonPeer* atom = nullptr;
    static inline PythonPeer* google = nullptr;
    static inline PythonPeer* picasa = nullptr;
    static inline PythonPeer* flickr = nullptr;

    // Members are destroyed in reverse order: the hub first, then the libraries, the two hosts,
    // the task and last the database file. The hub keeps pointers to host and photos, so those
    // must stay declared before it.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    ShutdownHost host;
    DialogPhotoHost photos;
    TaskHubLibraries libs;
    TdmQeTaskManager hub;
    pv::MessageService previousBoxes;
    QStringList boxes; // the message boxes shown, answered boxAnswer
    // Yes unless a test says otherwise. The queued window's closing question takes it as consent
    // to cancel all its codes.
    int boxAnswer = kMrYes;
};

TEST_F(CaptchaRoundTrip, AWorkersQuestionIsAnsweredOrCancelledInTheOneDialog)
{
    struct Case {
        const char* name;
        QByteArray picture;
        bool shuttingDown;
        Reply reply;
        QString typed;
        // False when the hub must settle the question by itself, without calling the dialog host.
        bool dialog;    // the dialog was shown
        bool cancelled;
        QString answer;
    } cases[] = {
        {"OK", kPng, false, Reply::Ok, QStringLiteral("abc"), true, false, QStringLiteral("abc")},
        {"Cancel", kPng, false, Reply::Cancel, QStringLiteral("typed"), true, true, QString()},
        {"unreadable picture", QByteArray("no picture"), false, Reply::Ok, QStringLiteral("x"), false, true, QString()},
        {"after shut-down began", kPng, true, Reply::Ok, QStringLiteral("x"), false, true, QString()},
        {"OK again", kPng, false, Reply::Ok, QStringLiteral("second"), true, false, QStringLiteral("second")},
        {"blank, then typed", kPng, false, Reply::Ok, QStringLiteral("   |third"), true, false, QStringLiteral("third")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.shuttingDown = c.shuttingDown;
        // One question is asked per case, so one reply is enough. Resetting shown makes that reply
        // the next one, even after cases that used none.
        photos.replies = {{c.reply, c.typed}};
        photos.shown = 0;
        TPvLkCaptchaRequireRec request;
        request.User = QStringLiteral("someone@example.org");
        request.Token = QStringLiteral("CT1");
        request.Picture = c.picture;
        // Has to be replaced in all six cases. For a cancelled question the answer comes back
        // empty, so a leftover here would look like something the user had typed.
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
    // Six questions, four dialogs: the unreadable picture and the shut-down case are turned away
    // before the host is called, since the host would count a dialog even for a record it could
    // not show.
    EXPECT_EQ(photos.made, 4) << "a dialog of its own for each question shown";
    EXPECT_EQ(photos.captions, QStringList(4, QStringLiteral("Verification Code")));
    EXPECT_EQ(photos.pictureShown, QList<bool>(4, true));
    EXPECT_EQ(photos.onMainThread, QList<bool>(4, true));
    // the blank try only asked again
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Please type the characters you see in the picture")});

}

TEST_F(CaptchaRoundTrip, ANewAccountsSignInGoesOnWithTheTypedAnswerOrEndsCancelled)
{
    ASSERT_TRUE(atom->started()) << atom->errorText().toStdString();
    ASSERT_TRUE(google->started()) << google->errorText().toStdString();
    // SetUp gave the hub its database token, and this is the manager bound then. The login address
    // must be set on this very object, because it is the one that will run the request.
    const pv::IntfPtr<IPvLkBlogManager> manager = hub.BlogService().Manager();
    ASSERT_TRUE(manager);
    manager->SetGoogleLoginURL(google->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
    QList<TPvJCommunityBlogListCompleteRec> lists;
    // Captures the local list by reference, so the slot has to be emptied before the test returns.
    hub.OnGetBlogListsComplete = [&](const TPvJCommunityBlogListCompleteRec& r) { lists << r; };
    struct Case {
        const char* name;
        // One entry for each time the peer asks for a code. The test later demands that exactly
        // this many dialogs were shown.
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
        // A positive number means that the request was queued. The wait below relies on it, since
        // a refused request might bring no completion.
        ASSERT_GT(manager->GetBlogLists(request), 0);
        ASSERT_TRUE(pumpUntil([&] { return !lists.isEmpty(); }));
        // For "refused, then answered" the peer turns down "wrong" and the worker asks the hub
        // again, so two dialogs are shown for one request and the list still completes once.
        EXPECT_EQ(photos.shown, c.replies.size());
        EXPECT_EQ(!lists[0].Failed, c.signedIn) << lists[0].ErrorText.toStdString();
        if (c.signedIn) {
            ASSERT_EQ(lists[0].Blogs.size(), 1u);
            EXPECT_EQ(lists[0].Blogs[0].Name, QStringLiteral("Google Peer Blog"));
        }
        // A cancel sends nothing more to the peer, so its list is empty. This also shows that the
        // sign-in did not go on with a blank answer.
        EXPECT_EQ(captchaAnswers(password), c.sent);
    }
    // One dialog for the first case, two for the second and one for the third.
    EXPECT_EQ(photos.made, 4);
    EXPECT_EQ(photos.onMainThread, QList<bool>(photos.onMainThread.size(), true));
    hub.OnGetBlogListsComplete = nullptr;
}

TEST_F(CaptchaRoundTrip, CodesOfRunningTasksWaitInTheOneQueuedWindowUntilAnsweredOrCancelled)
{
    for (const PythonPeer* p : {google, picasa, flickr})
        ASSERT_TRUE(p->started()) << p->errorText().toStdString();
    TempFolder settings;
    const QString ini = settings.file(QStringLiteral("settings.ini"));
    {
        // The block ends the IniFile object before the path is handed to the photo manager, which
        // reads the settings from that file.
        pv::IniFile f(ini);
        const QString s = QStringLiteral("PhotoServices");
        f.WriteInteger(s, QStringLiteral("FlickrHttps"), 0);
        f.WriteString(s, QStringLiteral("FlickrHost"), QStringLiteral("127.0.0.1"));
        f.WriteInteger(s, QStringLiteral("FlickrPort"), flickr->port());
        f.WriteString(s, QStringLiteral("FlickrSecretA"), kFlickrSecret);
        f.WriteString(s, QStringLiteral("GoogleLoginURL"), google->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
        f.WriteString(s, QStringLiteral("PicasaHost"), picasa->baseUrl());
    }
    hub.PhotoManager()->SetServiceSettings(ini);
    // photo-service account 10100 whose Google sign-in asks for a code
    execOn(file.path(), QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, "
                                       "PQZJWPA_AUTH_METHOD, PQZJWPA_HOST_ID, PQZJWPA_HOMEPAGE) values (10100, 'Pics', 'TOK', 'u1', 1, 1, "
                                       "'http://pics.example/')"));
    // Keyed by task id because two album requests run in this test, and each must be matched to
    // its own end.
    QMap<std::int32_t, TPvLkQeTaskGetAlbumCompleteRec> lists;
    hub.OnGetAlbumsComplete = [&](const TPvLkQeTaskGetAlbumCompleteRec& r) { lists.insert(r.TaskId, r); };
    QStringList passwords;
    // Returns the task id under which the completion will arrive in lists, and keeps the password
    // so that captchaAnswers can find this sign-in in the peer's log.
    const auto listAlbums = [&](int attempt) {
        TPvLkPMGetAlbumAndGroupListRec r;
        r.ServiceId = 1;
        r.UserId = QStringLiteral("u1");
        r.AccountId = 10100;
        r.Authenticate.AuthKind = 2;
        r.Authenticate.UserName = QStringLiteral("captcha@example.com");
        // a password of its own each time: the sign-in keeps the tokens it got
        r.Authenticate.Password = QStringLiteral("queued %1 %2").arg(attempt).arg(QUuid::createUuid().toString(QUuid::Id128));
        passwords << r.Authenticate.Password;
        return hub.PhotoManager()->GetAlbumAndGroupList(r);
    };
    // blog jobs' codes, asked from workers as the blog service does; answered later (4)
    const auto askBlog = [&](std::int32_t taskId, std::uint8_t codeKind) {
        // 0xff stands for no result yet; the hub's own result replaces it. The result 4 arrives
        // while the window still holds the code, so unlike askFromWorker this worker is not kept
        // until the user answers.
        std::uint8_t result = 0xff;
        std::thread worker([&] {
            TPvJQeTaskVerifyCodeAsk ask;
            ask.TaskAction.TaskID = taskId;
            ask.TaskAction.ActionCode = 'I';
            ask.AccountId = 601;
            ask.CodeKind = codeKind;
            ask.Picture = kPng;
            ask.TargetName = QStringLiteral("Blog %1").arg(taskId);
            result = hub.VerificationCodeRequired(ask);
        });
        EXPECT_TRUE(pumpUntil([&] { return result != 0xff; }));
        worker.join();
        return result;
    };

    const std::int32_t first = listAlbums(1);
    // The blog codes are asked only after the photo code is in the window. That fixes the order as
    // Pics, Blog 501, Blog 502, which all the position checks below depend on.
    ASSERT_TRUE(pumpUntil([&] { return photos.queue && photos.queue->GetCount() == 1; }));
    // The window is hidden, not deleted, when it closes, so this reference holds to the end of the
    // test.
    TfrmPvJDlgCaptchaAuthentication& window = *photos.queue;
    EXPECT_EQ(askBlog(501, 2), 4);
    EXPECT_EQ(askBlog(502, 3), 4);

    // three queued: the first shown
    EXPECT_TRUE(window.isVisible());
    // The title counts all waiting codes, and the label gives the position of the one on show.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("3 Captcha Validation"));
    EXPECT_EQ(window.CountLabel()->text(), QStringLiteral("1/3"));
    EXPECT_EQ(window.TargetLabel()->text(), QStringLiteral("Pics"));
    EXPECT_EQ(window.StageLabel()->text(), QStringLiteral("Signing In"));
    EXPECT_EQ(window.StageIconIndex(), 1);
    EXPECT_TRUE(window.NextButton()->isEnabled());
    EXPECT_FALSE(window.Picture()->pixmap().isNull());

    // blanks: asked again, nothing sent
    window.AnswerEdit()->setText(QStringLiteral("  "));
    window.OkButton()->click();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Please type the characters you see in the picture")});
    EXPECT_EQ(window.GetCount(), 3);
    EXPECT_FALSE(lists.contains(first));

    // the answer reaches the sign-in, which goes on; the next code is shown
    window.AnswerEdit()->setText(QStringLiteral("answer"));
    // Answering takes the shown code out of the queue: three become two, and Blog 501 moves up to
    // position 1 of 2.
    window.OkButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return lists.contains(first); }));
    EXPECT_EQ(lists[first].Status.Kind, 0) << (lists[first].Status.Error ? lists[first].Status.Error->GetMessageText().toStdString() : std::string());
    EXPECT_EQ(captchaAnswers(passwords[0]), QStringList{QStringLiteral("answer")});
    EXPECT_EQ(window.CountLabel()->text(), QStringLiteral("1/2"));
    EXPECT_EQ(window.TargetLabel()->text(), QStringLiteral("Blog 501"));
    EXPECT_EQ(window.StageLabel()->text(), QStringLiteral("Publishing Post"));
    // Steps from 1/2 to 2/2, and the next click wraps round to 1/2. Skipping a code this way
    // neither answers nor removes it.
    window.NextButton()->click();
    EXPECT_EQ(window.CountLabel()->text(), QStringLiteral("2/2"));
    EXPECT_EQ(window.StageLabel()->text(), QStringLiteral("Deleting Post"));
    window.NextButton()->click();
    EXPECT_EQ(window.CountLabel()->text(), QStringLiteral("1/2"));

    // another photo code joins the two left
    const std::int32_t second = listAlbums(2);
    // The sign-in runs on a worker, so its code joins the two blog codes some time after
    // listAlbums has returned.
    ASSERT_TRUE(pumpUntil([&] { return window.GetCount() == 3; }));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("3 Captcha Validation"));

    // closing: No keeps them all; Yes cancels them all, and the waiting sign-in ends cancelled
    boxes.clear();
    // With No the window stays open with its three codes, and the photo task is still waiting for
    // its answer.
    boxAnswer = kMrNo;
    window.CloseButton()->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QStringLiteral("3 Captcha not validated yet. Closing this window will terminate the corresponding tasks.\r\n\r\n"
                                       "Do you want to close it now?"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.GetCount(), 3);
    EXPECT_FALSE(lists.contains(second));
    boxAnswer = kMrYes;
    window.CloseButton()->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.GetCount(), 0);
    ASSERT_TRUE(pumpUntil([&] { return lists.contains(second); }));
    // A cancelled task ends with kind 2, apart from the 0 of the one that succeeded above.
    EXPECT_EQ(lists[second].Status.Kind, 2) << (lists[second].Status.Error ? lists[second].Status.Error->GetMessageText().toStdString() : std::string());
    EXPECT_TRUE(captchaAnswers(passwords[1]).isEmpty());
    EXPECT_EQ(photos.onMainThread, QList<bool>(photos.onMainThread.size(), true));
    // The slot captured the local map, which is gone once the test returns while the hub lives on
    // until the fixture is destroyed.
    hub.OnGetAlbumsComplete = nullptr;
}

} // namespace captcharoundtrip
