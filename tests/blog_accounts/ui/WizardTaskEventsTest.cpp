// The account wizard's running steps: Cancel stops the step at the service that runs it (seen at a
// loopback server that never answers: the wizard's cancel closes the connection), returns to the
// page that started it, closing the window is refused while a step runs, and hub events are taken
// one at a time on the main thread, only for the wizard's own step.
#include "WizardFixture.h"

#include "blog_accounts/ui/frmPvJWizardBlogAccountPages.h"
#include "common/ProgramPath.h"
#include "common/SilentPeer.h"
#include "common/TestSupport.h"

#include <QLabel>
#include <QRadioButton>
#include <thread>

using namespace wizardtest;

namespace {

// These texts are compared whole with what the wizard asked, so a change of its wording has to be
// made here too.
const QString kRejected =
    "Your user info may be incorrect or you may have insufficient user privilege. Please verify your user info or user privilege "
    "and try again.";
const QString kOffline = "Internet connection is not available. Please check if you are connected to the Internet.";

// Adds nothing to the fixture. Each test gets a fresh one, but the cases looped over inside a test
// share it, so whatever one case leaves in it is still there for the next.
class WizardTaskEvents : public WizardFixture {};

// Starts a step of the given kind at a server that never answers; its task id.
std::int32_t startStalled(TdmQeTaskManager& hub, std::uint8_t kind, int port)
{
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    // The kind decides which hub call stands in for the step, because Cancel has to find the task
    // at the service that really runs it. The kind passed here must therefore be the one the test
    // puts into TaskKind.
    switch (kind) {
    case TfrmPvJWizardBlogAccount::tkAutoDiscovery:
        return hub.StartUrlCheck(base + QStringLiteral("/blog/"));
    case TfrmPvJWizardBlogAccount::tkAutomatedTest:
        // The credentials are handed to the hub before discovery starts. The address goes without
        // a scheme here, unlike in the two other branches, and the port is passed a second time as
        // its own argument.
        hub.SetRuleCredentials(QStringLiteral("me"), QStringLiteral("pw"));
        return hub.StartBlogDiscovery(QStringLiteral("127.0.0.1:%1/xmlrpc.php").arg(port), port, 0);
    // Sign-in, refresh, credentials check and token all come here: the table below uses the blog
    // list request for each of them.
    default: {
        TPvLkGetBlogListsRec request;
        request.HostId = PvBlogApi::WordPress;
        request.ApiUrl = base + QStringLiteral("/xmlrpc.php");
        request.UserName = QStringLiteral("me");
        request.Password = QStringLiteral("pw");
        return hub.GetBlogLists(request);
    }
    }
}

// Each case starts a real request, writes its id and kind into the wizard by hand as if a page had
// started it, then triggers Cancel and watches the socket. A wizard that only changed its own
// state would still fail, because the server must see the connection close.
TEST_F(WizardTaskEvents, CancelStopsTheRunningStepAtItsService)
{
    struct Case {
        const char* name;
        std::uint8_t kind;
    };
    const Case cases[] = {
        {"auto-discovery", TfrmPvJWizardBlogAccount::tkAutoDiscovery},
        {"automated test", TfrmPvJWizardBlogAccount::tkAutomatedTest},
        {"sign-in", TfrmPvJWizardBlogAccount::tkSignIn},
        {"refresh", TfrmPvJWizardBlogAccount::tkRefresh},
        {"credentials check", TfrmPvJWizardBlogAccount::tkVerifyCredentials},
        {"token", TfrmPvJWizardBlogAccount::tkLogin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pvtest::SilentPeer peer;
        ASSERT_TRUE(peer.listen());
        // Filled inside the callback and checked after it. An ASSERT in the callback leaves only
        // the callback, so closed starts as false and an early exit fails the check below as well.
        bool closed = false;
        std::uint8_t state = 0;
        run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
            w->ShowProgress(false);
            w->TaskKind = c.kind;
            w->TaskId = startStalled(*hub, c.kind, peer.port);
            w->TaskState = TfrmPvJWizardBlogAccount::tsRunning;
            ASSERT_GT(w->TaskId, 0);
            // Must come before Cancel: accepted() stores the connection that closedByClient()
            // watches, and without one that call returns false at once. It also proves that the
            // request was under way.
            ASSERT_TRUE(peer.accepted());
            w->acCancel->trigger();
            state = w->TaskState;
            // Waits up to 300 times 100 ms without handling Qt events, so the connection has to
            // close without help from this thread's event loop. The state is read first, directly
            // after Cancel.
            closed = peer.closedByClient();
            EXPECT_EQ(w->lblStatus->text(), "Terminating current task...");
        });
        EXPECT_EQ(state, TfrmPvJWizardBlogAccount::tsAborted);
        EXPECT_TRUE(closed);
    }
}

// The check of a typed endpoint against a chosen blog engine, at a real server that holds its
// reply: Cancel, and closing the wizard, end the request at once (the server sees the connection
// close), and nothing of it goes on.
TEST_F(WizardTaskEvents, CancellingTheEndpointCheckEndsItsRequest)
{
    struct Case {
        const char* name;
        bool close; // else Cancel
    };
    const Case cases[] = {{"cancel", false}, {"closing the wizard", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server and an empty buffer for each case, so the count of HELD lines at the end
        // covers this case alone.
        pvtest::PythonPeer server(pvtest::programPath(PV_TEST_SOURCE_DIR "/slow_blog_peer.py"));
        ASSERT_TRUE(server.started()) << server.errorText().toStdString();
        QByteArray seen;
        // The output piles up in seen across calls, so a line that arrives while another is
        // awaited is not lost and can still be counted at the end.
        const auto saw = [&](const char* line) {
            return pvtest::pumpUntil([&] {
                seen += server.readAllStdout();
                return seen.contains(line);
            });
        };
        std::uint8_t state = 0;
        // Starts at -1 because 0 is the expected value after Cancel; a callback that left early
        // cannot pass for a cleared task id.
        std::int32_t validation = -1;
        run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
            w->edtUserName->setText(QStringLiteral("me"));
            w->edtPassword->setText(QStringLiteral("pw"));
            // Account, service choice and engine are set directly, and the endpoint page is filled
            // before it is shown, so that Next starts the endpoint check without a walk through
            // the earlier pages.
            w->rbSpecifyService->setChecked(true);
            w->rbCommonServer->setChecked(true);
            w->ChosenEngine.Id = 1;
            w->ChosenEngine.ApiType = PvBlogApi::WordPress;
            w->FillEndPoint(server.baseUrl() + QStringLiteral("/xmlrpc.php"), server.port(), QString(), false);
            w->ShowEndPointPage();
            w->acNext->trigger();
            ASSERT_NE(w->ValidationTaskId, 0) << "the endpoint check runs";
            ASSERT_TRUE(saw("HELD /xmlrpc.php")) << "the check reached the server";
            // Closing is judged by the server's GONE line and the request count alone; the
            // wizard's state and task id are recorded for Cancel only.
            if (c.close) {
                w->close();
            } else {
                w->acCancel->trigger();
                state = w->TaskState;
                validation = w->ValidationTaskId;
            }
        });
        EXPECT_TRUE(saw("GONE /xmlrpc.php")) << "the request still runs";
        if (!c.close) {
            EXPECT_EQ(state, TfrmPvJWizardBlogAccount::tsAborted);
            EXPECT_EQ(validation, 0);
        }
        // the request ended without another one taking its place
        seen += server.readAllStdout();
        // A retry or a follow-up check would add a second HELD line. The read just before waits up
        // to 50 ms for output, which gives such a request a short time to show up.
        EXPECT_EQ(seen.count("HELD"), 1) << seen.toStdString();
    }
}

TEST_F(WizardTaskEvents, CancelReturnsToThePageThatStartedTheStep)
{
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint8_t mode;
        int page; // -1: the wizard closed
        int result;
    };
    // The page depends on the kind and, for a refresh, on the mode too: in mode 6 Cancel leads to
    // page 19, in mode 3 it closes the wizard. The three sign-up kinds share page 27. The result
    // is kMrCancel in every row, also where the wizard stays open after Cancel.
    const Case cases[] = {
        {"sign-up", TfrmPvJWizardBlogAccount::tkSignUp, 6, 27, kMrCancel},
        {"verify after sign-up", TfrmPvJWizardBlogAccount::tkVerifyAfterSignUp, 6, 27, kMrCancel},
        {"blogs after sign-up", TfrmPvJWizardBlogAccount::tkBlogsAfterSignUp, 6, 27, kMrCancel},
        {"refresh", TfrmPvJWizardBlogAccount::tkRefresh, 6, 19, kMrCancel},
        {"refresh of mode 3", TfrmPvJWizardBlogAccount::tkRefresh, 3, -1, kMrCancel},
        {"settings refresh", TfrmPvJWizardBlogAccount::tkRefreshSettings, 6, 28, kMrCancel},
        {"token", TfrmPvJWizardBlogAccount::tkLogin, 6, 20, kMrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -2, so a callback that never got as far as reading the page is not
        // mistaken for a closed wizard, which is -1.
        int page = -2;
        const int result = run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
            w->Mode = c.mode;
            w->ShowProgress(false);
            w->TaskKind = c.kind;
            w->TaskState = TfrmPvJWizardBlogAccount::tsRunning;
            w->acCancel->trigger();
            // Visibility is asked first, since a closed wizard could still report the index of its
            // last page.
            page = w->isVisible() ? w->GetActivePageIndex() : -1;
            if (page >= 0)
                EXPECT_TRUE(w->acNext->isEnabled());
        });
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(WizardTaskEvents, ClosingWhileAStepRunsStopsTheStepInstead)
{
    int result = run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
        w->ShowProgress(false);
        w->TaskKind = TfrmPvJWizardBlogAccount::tkSignIn;
        w->TaskState = TfrmPvJWizardBlogAccount::tsRunning;
        // The first close acts as Cancel: the window stays and the step becomes tsAborted. As the
        // step is then no longer running, the second close goes through and ends the wizard with
        // kMrCancel.
        w->close();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->TaskState, TfrmPvJWizardBlogAccount::tsAborted);
        w->close();
        EXPECT_FALSE(w->isVisible());
    });
    EXPECT_EQ(result, kMrCancel);
}

// Hub events reach the wizard on the main thread, one at a time; those of another task id, and
// general failures while no step runs, are left alone.
TEST_F(WizardTaskEvents, HubEventsOfTheWizardsOwnStepAreTaken)
{
    struct Case {
        const char* name;
        std::function<void(TdmQeTaskManager&)> raise; // on a worker thread
        std::uint8_t state;                           // the wizard's step state before
        QString message;                              // empty: nothing happens
        bool refused;                                 // CredentialsRefused afterwards
    };
    // The wizard waits for task 5. Events carrying 6 or 77 are dropped, while
    // OnBlogUserInfoRejected is taken with 0 as well. After Cancel even the wizard's own id no
    // longer counts, and a general error is ignored both then and while idle.
    const Case cases[] = {
        {"rejected", [](auto& h) { h.OnRuleUserInfoRejected(5, 0); }, TfrmPvJWizardBlogAccount::tsRunning, kRejected, true},
        {"rejected, other task", [](auto& h) { h.OnRuleUserInfoRejected(6, 0); }, TfrmPvJWizardBlogAccount::tsRunning, {}, false},
        {"blog rejected", [](auto& h) { h.OnBlogUserInfoRejected(0, 0); }, TfrmPvJWizardBlogAccount::tsRunning, kRejected, true},
        {"offline", [](auto& h) { h.OnRuleInternetUnavailable(5, 0); }, TfrmPvJWizardBlogAccount::tsRunning, kOffline, false},
        {"blog offline", [](auto& h) { h.OnBlogInternetUnavailable(5, 12); }, TfrmPvJWizardBlogAccount::tsRunning, kOffline, false},
        {"blog offline, other task", [](auto& h) { h.OnBlogInternetUnavailable(77, 12); }, TfrmPvJWizardBlogAccount::tsRunning, {}, false},
        {"rejected after Cancel", [](auto& h) { h.OnRuleUserInfoRejected(5, 0); }, TfrmPvJWizardBlogAccount::tsAborted, {}, false},
        {"error after Cancel", [](auto& h) { h.OnBlogManagerError(TdmQeTaskManager::MakeTaskError(QStringLiteral("Late"), QStringLiteral("Late"))); },
         TfrmPvJWizardBlogAccount::tsAborted, {}, false},
        {"error while idle", [](auto& h) { h.OnBlogManagerError(TdmQeTaskManager::MakeTaskError(QStringLiteral("Boom"), QStringLiteral("Boom"))); },
         TfrmPvJWizardBlogAccount::tsIdle, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture collects the messages over all runs, so without this a message of an earlier
        // case would be compared again.
        asked.clear();
        int page = -1;
        bool refused = false;
        std::uint8_t state = 0;
        run(0, 0, QString(), [&](TfrmPvJWizardBlogAccount* w) {
            w->ShowProgress(false);
            w->TaskKind = TfrmPvJWizardBlogAccount::tkVerifyCredentials;
            w->TaskId = 5;
            w->TaskState = c.state;
            // The main thread is blocked in join while the worker raises the event, so the hub and
            // the wizard must hand it over without waiting for the main thread; a blocking call
            // would hang the test here.
            std::thread worker([&] { c.raise(*hub); });
            worker.join();
            // The worker's event was posted before it ended.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            page = w->GetActivePageIndex();
            refused = w->CredentialsRefused;
            state = w->TaskState;
        });
        // Compares the whole list: a dropped event must ask nothing, and a taken one must show its
        // message exactly once.
        EXPECT_EQ(askedTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (!c.message.isEmpty()) {
            EXPECT_EQ(asked.front().icon, TPvJMessageIcon::Error);
            EXPECT_EQ(state, TfrmPvJWizardBlogAccount::tsFailed);
        } else {
            // A dropped event leaves the step as it was, for example tsAborted stays tsAborted,
            // and page 1 stays the active one.
            EXPECT_EQ(state, c.state);
            EXPECT_EQ(page, 1);
        }
        // Both rejections set the flag; the offline cases fail the step too but must leave it
        // false.
        EXPECT_EQ(refused, c.refused);
    }
}

} // namespace
