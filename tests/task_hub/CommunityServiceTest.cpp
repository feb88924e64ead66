/*
 * Runs the hub's community account requests against a local Python peer and checks what comes back
 * through the hub's callbacks. A request returns at once; its outcome arrives later on the main
 * thread, where a Recorder stores it, so a test clears the recorded result, sends the request and
 * pumps events until a new one is there. Failures found before anything is sent take the same late
 * path. Further tests cover planned account notices, stored proxy settings, a hub destroyed during
 * a transfer, and the options file that holds the service addresses.
 */
#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "core/PvQjFileDataUtils.h"
#include "core/binder/PvJDLLBinder.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/PvJDesktopAlertWindow.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>
#include "common/ProgramPath.h"

namespace {

const QString kNotConfigured = QStringLiteral("The Velmoor account service is not configured.");
const QString kUnreadable = QStringLiteral("The Velmoor account service sent a reply that could not be read.");

using pvtest::pumpUntil;

// Every completion of one hub, with the thread it arrived on.
struct Recorder {
    // Empty until the completion arrives, so has_value tells an arrived record with default fields
    // from none at all. A test that sends a second request of the same kind must reset it first,
    // or its wait ends at once on the old record.
    std::optional<TPvJQeTaskGetUserInfoCompleteRec> info;
    std::optional<TPvJSignupSNSAccountCompleteInfoRec> signup;
    std::optional<TPvJCommunityBlogListCompleteRec> lists;
    std::optional<TPvJCreateSNSAccountBlogCompleteInfoRec> blog;
    QList<TPvLkSNSAlertInfoRec> communityAlerts;
    struct Notice {
        std::uint8_t kind, shown;
        TPvLkSNSAlertInfoRec alert;
    };
    QList<Notice> notices;
    // Counts callbacks of all kinds together, notices and alerts included. Tests use it to show
    // that nothing came early and that nothing came twice.
    int calls = 0;
    // Stays set once one callback has come on another thread, so a single check at the end of a
    // test covers all of them.
    bool offMainThread = false;

    // The callbacks keep a pointer to this recorder, so it must stay at its address while the hub
    // can call it.
    void attach(TdmQeTaskManager& hub)
    {
        hub.OnGetUserInfoComplete = [this](const TPvJQeTaskGetUserInfoCompleteRec& r) { note(); info = r; };
        hub.OnSignUpComplete = [this](const TPvJSignupSNSAccountCompleteInfoRec& r) { note(); signup = r; };
        hub.OnGetBlogListsComplete = [this](const TPvJCommunityBlogListCompleteRec& r) { note(); lists = r; };
        hub.OnCreateBlogComplete = [this](const TPvJCreateSNSAccountBlogCompleteInfoRec& r) { note(); blog = r; };
        hub.OnCommunityAlert = [this](const TPvLkSNSAlertInfoRec& r) { note(); communityAlerts.append(r); };
        // Setting this slot also sends notices here instead of into desktop windows; the desktop
        // alert test clears it again to get the windows.
        hub.ShowServiceNotice = [this](std::uint8_t kind, std::uint8_t shown, const TPvLkSNSAlertInfoRec& r) {
            note();
            notices.append({kind, shown, r});
        };
    }
    void note()
    {
        ++calls;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            offMainThread = true;
    }
};

// Gives each test a peer process and a hub of its own. The peer prints a line for each request it
// receives, so its output holds just the traffic of the running test.
class CommunityService : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
    }

    void SetUp() override
    {
        // The peer comes first because its address is known only once it runs. The callbacks are
        // attached last, before any request is sent.
        peer = std::make_unique<pvtest::PythonPeer>(pvtest::programPath(PV_TEST_SOURCE_DIR "/../peers/community_peer.py"));
        ASSERT_TRUE(peer->started()) << peer->errorText().toStdString();
        pvtest::loadTaskHubLibraries();
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetCommunityServiceAddress(peer->baseUrl() + QStringLiteral("/"));
        rec.attach(*hub);
    }

    // Sends one request and waits for its end. If none comes in time the expectation fails and an
    // empty record is returned, so the caller's checks go on without reading an empty optional.
    TPvJQeTaskGetUserInfoCompleteRec userInfo(const QString& user, const QString& password)
    {
        rec.info.reset();
        hub->GetUserInfo(user, password);
        EXPECT_TRUE(pumpUntil([&] { return rec.info.has_value(); }));
        return rec.info.value_or(TPvJQeTaskGetUserInfoCompleteRec{});
    }

    std::unique_ptr<pvtest::PythonPeer> peer;
    std::unique_ptr<TdmQeTaskManager> hub;
    Recorder rec;
};

TEST_F(CommunityService, UserInfoOutcomes)
{
    // The same user appears with a right and a wrong password, so outcomes depend on both. Kind is
    // 0 for success and 1 for failure, and error is matched as a prefix because the text for HTTP
    // 500 goes on after it.
    struct Case {
        const char* user;
        const char* password;
        int kind;
        const char* error;    // start of the failure text
        const char* homePage; // expected address
    };
    const Case cases[] = {
        {"alice", "secret", 0, "", "https://alice.velmoor.example/"},
        {"noblog", "x", 1, "You must have at least one blog in your account.", "https://velmoor.example/create"},
        {"alice", "wrong", 1, "The username or password is incorrect.", ""},
        {"boom", "x", 1, "The Velmoor account service answered with an error (HTTP 500", ""},
        {"garbled", "x", 1, "The Velmoor account service sent a reply that could not be read.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const auto r = userInfo(QString::fromLatin1(c.user), QString::fromLatin1(c.password));
        EXPECT_EQ(r.Kind, c.kind);
        if (*c.error)
            EXPECT_TRUE(r.ErrorBrief.startsWith(QString::fromLatin1(c.error))) << r.ErrorBrief.toStdString();
        else
            EXPECT_TRUE(r.ErrorBrief.isEmpty()) << r.ErrorBrief.toStdString();
        // Checked for failures too: the account without a blog fails with kind 1 and still brings
        // an address, the one for creating a blog.
        EXPECT_EQ(r.HomePage, QString::fromLatin1(c.homePage));
        if (c.kind == 0) {
            EXPECT_EQ(r.UserId, QStringLiteral("42"));
            EXPECT_EQ(r.UserKey, QStringLiteral("key-42"));
            EXPECT_EQ(r.Name, QStringLiteral("Alice A."));
        }
    }
    EXPECT_FALSE(rec.offMainThread);
    // Five requests, five callbacks: no outcome was reported twice.
    EXPECT_EQ(rec.calls, 5);

    // Credentials travel in the JSON body only.
    const QList<QByteArray> lines = peer->readAllStdout().split('\n');
    int seen = 0;
    for (const QByteArray& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(o[QStringLiteral("path")].toString(), QStringLiteral("/userinfo"));
        EXPECT_TRUE(o[QStringLiteral("type")].toString().startsWith(QStringLiteral("application/json")));
        // The request body is itself JSON, held as a text inside the JSON line, so it takes a
        // second parse.
        const QJsonObject body = QJsonDocument::fromJson(o[QStringLiteral("body")].toString().toUtf8()).object();
        EXPECT_TRUE(body.contains(QStringLiteral("password")));
        ++seen;
    }
    // Without this count the loop would also pass on empty output, having checked nothing.
    EXPECT_EQ(seen, 5);
}

TEST_F(CommunityService, SignUpRefusedWithBothErrorsAndAccepted)
{
    // Result 1 means that the service refused the data. Both field errors must come from the one
    // reply, so that a form can mark both fields at once.
    hub->SignUpCommunityAccount(QStringLiteral("taken"), QStringLiteral("pw"), QStringLiteral("used@example.com"),
                                QStringLiteral("T. Aken"));
    ASSERT_TRUE(pumpUntil([&] { return rec.signup.has_value(); }));
    EXPECT_EQ(rec.signup->Result, 1);
    EXPECT_EQ(rec.signup->UserNameError, QStringLiteral("This username is already taken."));
    EXPECT_EQ(rec.signup->EmailError, QStringLiteral("This email is already registered."));

    // Without the reset the wait below would end at once on the refusal of the first sign-up.
    rec.signup.reset();
    hub->SignUpCommunityAccount(QStringLiteral("newbie"), QStringLiteral("pw"), QStringLiteral("n@example.com"),
                                QStringLiteral("New Bie"));
    ASSERT_TRUE(pumpUntil([&] { return rec.signup.has_value(); }));
    EXPECT_EQ(rec.signup->Result, 0);
    EXPECT_TRUE(rec.signup->ErrorText.isEmpty());

    rec.signup.reset();
    hub->SignUpCommunityAccount(QStringLiteral("boom"), QStringLiteral("pw"), QStringLiteral("b@example.com"),
                                QStringLiteral("B"));
    ASSERT_TRUE(pumpUntil([&] { return rec.signup.has_value(); }));
    // Result 2 is for a request that failed as a whole. The reason is then in ErrorText and not in
    // the errors of the two fields.
    EXPECT_EQ(rec.signup->Result, 2);
    EXPECT_TRUE(rec.signup->ErrorText.contains(QStringLiteral("HTTP 500"))) << rec.signup->ErrorText.toStdString();
    EXPECT_FALSE(rec.offMainThread);
}

TEST_F(CommunityService, BlogListsWithPictures)
{
    hub->GetCommunityBlogLists(QStringLiteral("https://alice.velmoor.example/"), QStringLiteral("alice"),
                               QStringLiteral("secret"));
    ASSERT_TRUE(pumpUntil([&] { return rec.lists.has_value(); }));
    const auto& r = *rec.lists;
    // Stops the test here on a failure, since the lines below index into Blogs.
    ASSERT_FALSE(r.Failed) << r.ErrorText.toStdString();
    ASSERT_EQ(r.Blogs.size(), 2u);
    EXPECT_EQ(r.Blogs[0].Name, QStringLiteral("Alice's Notes"));
    EXPECT_EQ(r.Blogs[0].ListId, QStringLiteral("b1"));
    EXPECT_EQ(r.Blogs[0].ApiLink, QStringLiteral("https://velmoor.example/api/b1"));
    EXPECT_EQ(r.Blogs[0].PhotoUploadUrl, QStringLiteral("https://velmoor.example/up/b1"));
    EXPECT_EQ(r.Blogs[0].Kind, 1);
    EXPECT_EQ(r.Blogs[0].Categories, (QStringList{QStringLiteral("Travel"), QStringLiteral("Food")}));
    EXPECT_EQ(r.Blogs[0].Labels, QStringList{QStringLiteral("red")});
    EXPECT_EQ(r.Blogs[0].Tags, QStringList{QStringLiteral("t1")});
    EXPECT_EQ(r.Blogs[1].ListId, QStringLiteral("9")); // a numeric id arrives as text
    EXPECT_EQ(r.Blogs[1].Kind, 5);
    // The pictures arrive as local files, already downloaded when the completion is delivered. The
    // first bytes are compared with the PNG signature, so an error page saved under a picture's
    // name would not pass.
    for (const QString& file : {r.AvatarFile, r.PhotoFile}) {
        ASSERT_FALSE(file.isEmpty());
        EXPECT_TRUE(pvtest::readFile(file).startsWith("\x89PNG"));
    }
    EXPECT_TRUE(r.AvatarFile.endsWith(QStringLiteral(".png")));

    rec.lists.reset();
    // A refused password must give a failed record with the service's own text and no blogs, so
    // that a form cannot show half a list.
    hub->GetCommunityBlogLists(QString(), QStringLiteral("alice"), QStringLiteral("nope"));
    ASSERT_TRUE(pumpUntil([&] { return rec.lists.has_value(); }));
    EXPECT_TRUE(rec.lists->Failed);
    EXPECT_EQ(rec.lists->ErrorText, QStringLiteral("The username or password is incorrect."));
    EXPECT_TRUE(rec.lists->Blogs.empty());
    EXPECT_FALSE(rec.offMainThread);

    // The picture files go with the hub.
    const QString avatar = r.AvatarFile;
    hub.reset();
    EXPECT_FALSE(QFile::exists(avatar));
}

TEST_F(CommunityService, UnusableAddressesFailAsynchronously)
{
    // Addresses the service code has to turn down by itself. The second one shows that blanks
    // count as no address, and the last two give different texts for a plain http address and for
    // a scheme that cannot be used.
    struct Case {
        const char* address;
        const char* error;
    };
    const Case cases[] = {
        {"", "The Velmoor account service is not configured."},
        {"   ", "The Velmoor account service is not configured."},
        {"http://velmoor.example", "The Velmoor account service address must start with https://."},
        {"ftp://127.0.0.1/x", "The Velmoor account service address is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        hub->SetCommunityServiceAddress(QString::fromLatin1(c.address));
        // Assigning empties the recorder in place. Its address does not change, so callbacks
        // already held by the hub still point to a live object, and calls starts again from 0 for
        // this case.
        rec = Recorder{};
        rec.attach(*hub);
        hub->GetUserInfo(QStringLiteral("alice"), QStringLiteral("secret"));
        hub->SignUpCommunityAccount(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"));
        hub->GetCommunityBlogLists(QStringLiteral("h"), QStringLiteral("alice"), QStringLiteral("secret"));
        EXPECT_EQ(rec.calls, 0); // never inside the request
        // One completion for each of the three requests; the error text is the same in all three,
        // while the field that holds it differs by record.
        ASSERT_TRUE(pumpUntil([&] { return rec.calls == 3; }));
        const QString error = QString::fromLatin1(c.error);
        EXPECT_EQ(rec.info->Kind, 1);
        EXPECT_EQ(rec.info->ErrorBrief, error);
        EXPECT_EQ(rec.signup->Result, 2);
        EXPECT_EQ(rec.signup->ErrorText, error);
        EXPECT_TRUE(rec.lists->Failed);
        EXPECT_EQ(rec.lists->ErrorText, error);
        EXPECT_FALSE(rec.offMainThread);
    }
    EXPECT_TRUE(peer->readAllStdout().trimmed().isEmpty()); // nothing was sent anywhere
}

TEST_F(CommunityService, AStoppedBlogServiceFailsEveryRequestLater)
{
    hub->BlogService().EnsureManager()->BeforeDestroy(); // takes no more requests
    // The id 0 says that no request was started. The callback still comes, so a form that waits
    // for its completion is not left hanging.
    EXPECT_EQ(hub->GetUserInfo(QStringLiteral("alice"), QStringLiteral("secret")), 0);
    EXPECT_EQ(hub->SignUpCommunityAccount(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")), 0);
    EXPECT_EQ(hub->GetCommunityBlogLists(QStringLiteral("h"), QStringLiteral("alice"), QStringLiteral("secret")), 0);
    EXPECT_EQ(hub->CreateCommunityBlog(QStringLiteral("mynotes"), QStringLiteral("My Notes"), true), 0);
    EXPECT_EQ(rec.calls, 0); // never inside the request
    // All four failures are queued and delivered by the event loop. Code that takes 0 as the end
    // of the matter would be surprised by them afterwards.
    ASSERT_TRUE(pumpUntil([&] { return rec.calls == 4; }));
    const QString error = QStringLiteral("The blog service is not available.");
    EXPECT_EQ(rec.info->Kind, 1);
    EXPECT_EQ(rec.info->ErrorBrief, error);
    EXPECT_EQ(rec.signup->Result, 2);
    EXPECT_EQ(rec.signup->ErrorText, error);
    EXPECT_TRUE(rec.lists->Failed);
    EXPECT_EQ(rec.lists->ErrorText, error);
    // The blog record uses kind 1 for failure as the user info does, while the sign-up uses result
    // 2 for a failure of this sort.
    EXPECT_EQ(rec.blog->Kind, 1);
    EXPECT_EQ(rec.blog->ErrorText, error);
    EXPECT_TRUE(peer->readAllStdout().trimmed().isEmpty());
}

TEST_F(CommunityService, ClearedSlotDropsALateReply)
{
    // A number other than 0 means that the request is really under way, so there is a reply to
    // drop.
    EXPECT_NE(hub->GetUserInfo(QStringLiteral("alice"), QStringLiteral("secret")), 0);
    hub->OnGetUserInfoComplete = nullptr; // the form went away before the reply reached the main thread
    // the peer holds this one back: by its end the first reply has long been handed over
    hub->SignUpCommunityAccount(QStringLiteral("slow"), QStringLiteral("pw"), QStringLiteral("n@example.com"), QStringLiteral("N"));
    ASSERT_TRUE(pumpUntil([&] { return rec.signup.has_value(); }));
    EXPECT_EQ(rec.signup->Result, 0);
    EXPECT_FALSE(rec.info.has_value());
    // The one call is the sign-up's. The dropped reply reached no slot at all.
    EXPECT_EQ(rec.calls, 1);
}

TEST_F(CommunityService, SignUpCarriesTheApplicationKeyOfTheSettingsFile)
{
    pvtest::TempFolder folder;
    const QString ini = folder.file(QStringLiteral("AppOption.ini"));
    // The key is stored under the number of its blog host, in the section BlogHosts.
    ASSERT_TRUE(pvtest::writeFile(ini, "[BlogHosts]\n89.AppKey=00112233445566778899aabbccddeeff\n"));
    hub->BlogService().SetSettingsFile(ini);
    // The first pass expects the key from the file and the second the built-in one. The switch
    // between them is the call at the end of the loop body, so the order of the two entries
    // matters.
    const QString keys[] = {QStringLiteral("00112233445566778899aabbccddeeff"), QStringLiteral("a07c2e95d1b8f364e0c9a72b5d18e6f3")};
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        rec.signup.reset();
        hub->SignUpCommunityAccount(QStringLiteral("newbie"), QStringLiteral("pw"), QStringLiteral("n@example.com"), QStringLiteral("N"));
        ASSERT_TRUE(pumpUntil([&] { return rec.signup.has_value(); }));
        EXPECT_EQ(rec.signup->Result, 0);
        // The whole output is parsed as one JSON document, so it may hold just the line of this
        // pass's request. Reading it in each pass takes that line away before the next request is
        // sent.
        const QJsonObject line = QJsonDocument::fromJson(peer->readAllStdout().trimmed()).object();
        const QJsonObject body = QJsonDocument::fromJson(line[QStringLiteral("body")].toString().toUtf8()).object();
        EXPECT_EQ(body[QStringLiteral("app_key")].toString(), key);
        hub->BlogService().SetSettingsFile(QString()); // the built-in key again
    }
}

TEST_F(CommunityService, CreateBlogOfTheCommunityAccount)
{
    // CreateCommunityBlog has no parameters for the account; the hub gets user and password from
    // this callback. Returning true says that both were filled in.
    hub->CommunityCredentials = [](QString& user, QString& password) {
        user = QStringLiteral("alice");
        password = QStringLiteral("secret");
        return true;
    };
    struct Case {
        const char* name;
        const char* title;
        // Passed on to the service, which answers with a key of another form for the blog that is
        // not public: p-secret1 against blog-mynotes.
        bool isPublic;
        int kind;
        const char* key;
        const char* nameError;
        const char* titleError;
    };
    const Case cases[] = {
        {"mynotes", "My Notes", true, 0, "blog-mynotes", "", ""},
        {"secret1", "Secret", false, 0, "p-secret1", "", ""},
        {"taken", "<b>", true, 1, "", "This web jotara name is already taken.", "The title may not hold markup."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.blog.reset();
        // An accepted request has an id other than 0 even when the service will refuse the name,
        // as it does in the third case. The refusal arrives only in the completion.
        EXPECT_NE(hub->CreateCommunityBlog(QString::fromLatin1(c.name), QString::fromLatin1(c.title), c.isPublic), 0);
        ASSERT_TRUE(pumpUntil([&] { return rec.blog.has_value(); }));
        EXPECT_EQ(rec.blog->Kind, c.kind);
        EXPECT_EQ(rec.blog->BlogKey, QString::fromLatin1(c.key));
        // The third case has a taken name and a title with markup, and both errors have to come
        // back together, each in its own field.
        EXPECT_EQ(rec.blog->NameError, QString::fromLatin1(c.nameError));
        EXPECT_EQ(rec.blog->TitleError, QString::fromLatin1(c.titleError));
    }
    // without the account's credentials the service refuses
    hub->CommunityCredentials = nullptr;
    rec.blog.reset();
    // The request is sent all the same and the refusal is the service's, so the text matches the
    // one for a wrong password.
    hub->CreateCommunityBlog(QStringLiteral("mynotes"), QStringLiteral("My Notes"), true);
    ASSERT_TRUE(pumpUntil([&] { return rec.blog.has_value(); }));
    EXPECT_EQ(rec.blog->Kind, 1);
    EXPECT_EQ(rec.blog->ErrorText, QStringLiteral("The username or password is incorrect."));
    EXPECT_FALSE(rec.offMainThread);
}

TEST_F(CommunityService, AccountNoticesBecomeAlerts)
{
    // Planning only registers the account under the number 1. The manager starts to fetch its
    // notices once planning is made active on the next line.
    hub->AddCommunityPlanningTask(1, kCommunityHostId, QStringLiteral("alice"), QStringLiteral("secret"));
    hub->BlogService().Manager()->SetPlanningActive(true, 1);
    // Waits for four or more and then demands exactly four, so a surplus notice that came along
    // with them is caught as well.
    ASSERT_TRUE(pumpUntil([&] { return rec.notices.size() >= 4; }));
    ASSERT_EQ(rec.notices.size(), 4);
    // the general notice first, then one alert per item by its kind
    struct Expected {
        std::uint8_t kind, shown;
        const char* message;
    };
    const Expected expected[] = {
        {14, 1, "You have 2 new notices."}, {17, 0, "A picture notice"}, {15, 1, "A friend wrote"}, {16, 0, "A new comment"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec.notices[i].kind, expected[i].kind);
        EXPECT_EQ(rec.notices[i].shown, expected[i].shown);
        EXPECT_EQ(rec.notices[i].alert.Message, QString::fromLatin1(expected[i].message));
        EXPECT_TRUE(rec.notices[i].alert.FromCommunity);
        // Compares two truth values: the picture must be there for kind 17 and must be missing for
        // the other three.
        EXPECT_EQ(rec.notices[i].alert.Picture.startsWith("\x89PNG"), expected[i].kind == 17);
    }
    EXPECT_EQ(rec.notices[0].alert.Count, 2);
    // The picture notice brings a width of its own, 400, while the friend's message has -1.
    EXPECT_EQ(rec.notices[1].alert.Width, 400);
    EXPECT_EQ(rec.notices[2].alert.Width, -1);
    // The general notice goes out twice, through OnCommunityAlert and as the first entry in
    // notices. The three single items take the second way alone.
    ASSERT_EQ(rec.communityAlerts.size(), 1);
    EXPECT_EQ(rec.communityAlerts[0].Message, QStringLiteral("You have 2 new notices."));
    EXPECT_FALSE(rec.offMainThread);

    // everybody's notice: a general one without an account
    hub->RemovePlanningTask(1);
    // The number -1 marks the entry that belongs to no account. Planning is still active, so it
    // needs no second start.
    hub->AddCommunityPlanningTask(-1, kCommunityHostId, QStringLiteral("velmoor.example"), QStringLiteral("velmoor.example"));
    ASSERT_TRUE(pumpUntil([&] { return rec.communityAlerts.size() >= 2; }));
    EXPECT_EQ(rec.communityAlerts[1].Message, QStringLiteral("Welcome to Velmoor."));
    // Tells this welcome apart from the account's general notice, which counted 2.
    EXPECT_EQ(rec.communityAlerts[1].Count, 0);
}

// Without an observer the notices show as the hub's own desktop alerts, each with its kind's look.
TEST_F(CommunityService, AccountNoticesShowAsDesktopAlerts)
{
    // SetUp attached the recorder to this slot. With it empty the hub falls back to its own
    // windows, and rec.notices stays empty in this test.
    hub->ShowServiceNotice = nullptr;
    hub->AddCommunityPlanningTask(1, kCommunityHostId, QStringLiteral("alice"), QStringLiteral("secret"));
    hub->BlogService().Manager()->SetPlanningActive(true, 1);
    ASSERT_TRUE(pumpUntil([&] { return hub->DesktopAlert().OpenAlerts().size() >= 4; }));
    const auto open = hub->DesktopAlert().OpenAlerts();
    ASSERT_EQ(open.size(), 4u);
    // The texts are gathered first and searched afterwards, so the test does not depend on the
    // order in which the windows are listed.
    QStringList messages;
    for (const auto* window : open) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->HeaderText(), QStringLiteral("Velmoor"));
        messages << window->MessageText();
    }
    for (const char* text : {"A picture notice", "A friend wrote", "A new comment"})
        EXPECT_TRUE(messages.contains(QString::fromLatin1(text))) << text;
    // Looks for a part of the text only, unlike the three exact matches above.
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& m) { return m.contains(QStringLiteral("2 new notices")); }))
        << messages.join(QStringLiteral(" | ")).toStdString();
    // Closes the windows while the hub that owns the alerts is still alive, so that none stays
    // open into the next test.
    hub->DesktopAlert().CloseAllAlerts();
}

// Notices planned when a database is opened reach the manager the hub binds with its token afterwards.
TEST_F(CommunityService, PlannedNoticesFollowTheManagerBoundAtSignIn)
{
    hub->AddCommunityPlanningTask(1, kCommunityHostId, QStringLiteral("alice"), QStringLiteral("secret"));
    hub->AddCommunityPlanningTask(7, kCommunityHostId, QStringLiteral("bob"), QStringLiteral("gone"));
    // Removed before the second manager is bound, so just the first entry is left to be handed on.
    hub->RemovePlanningTask(7);
    // Holding this reference keeps the first manager alive. If it were freed, the second could be
    // created at the same address and the comparison of the two pointers below would prove
    // nothing.
    const pv::IntfPtr<IPvLkBlogManager> early = hub->BlogService().Manager();
    ASSERT_TRUE(early);
    // Binds a new manager, which knows nothing of the calls made to the one before. The hub has to
    // repeat its planned entries to it.
    hub->SetDatabaseToken(TPvQjDBAuthenticateToken{}, QString());
    const pv::IntfPtr<IPvLkBlogManager> bound = hub->BlogService().Manager();
    ASSERT_TRUE(bound);
    ASSERT_NE(bound.get(), early.get());
    // Planning is made active on the new manager alone, so the four notices can only come from
    // entries that were carried over.
    bound->SetPlanningActive(true, 1);
    ASSERT_TRUE(pumpUntil([&] { return rec.notices.size() >= 4; }));
    EXPECT_EQ(rec.notices[0].alert.Message, QStringLiteral("You have 2 new notices."));
}

TEST_F(CommunityService, HubGoneWhileARequestRuns)
{
    bool called = false;
    // Replaces the recorder's callback with one that sets a local flag. The flag outlives the hub,
    // so a late call would be seen and not crash the test.
    hub->OnGetUserInfoComplete = [&](const TPvJQeTaskGetUserInfoCompleteRec&) { called = true; };
    hub->GetUserInfo(QStringLiteral("slow"), QStringLiteral("x"));
    QThread::msleep(200); // let the transfer start
    hub.reset();          // aborts the transfer and waits for the worker
    // Gives a completion that was already queued when the hub went the chance to be delivered.
    // Without these rounds the flag would be false just because no event had run.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(called);
}

TEST_F(CommunityService, SilentServiceTimesOut)
{
    // The limits are set before the request so that they apply to it. The peer is slow to answer
    // this user, and the hub has to report that as a timeout with its own text, different from the
    // one for a service that cannot be reached.
    hub->BlogService().EnsureManager()->SetTimeouts(5000, 300);
    const auto r = userInfo(QStringLiteral("slow"), QStringLiteral("x"));
    EXPECT_EQ(r.Kind, 1);
    EXPECT_EQ(r.ErrorBrief, QStringLiteral("The Velmoor account service did not answer in time."));
}

// A store that hands out one custom proxy for every protocol.
class FixedProxyStore : public pv::InterfacedObject<IPvJProxySettingsStore> {
public:
    std::uint8_t mode = 2;
    TPvLkProxyInfoRec info;
    // Ignores the protocol asked for and gives the same mode and proxy for all of them. The result
    // is set to its default so that no old error is left in the caller's record.
    void GetSettings(std::uint8_t, std::uint8_t& Mode, TPvLkProxyInfoRec& Info, TPvJProxyStoreResultRec& Result) override
    {
        Mode = mode;
        Info = info;
        Result = {};
    }
    // Drops what it is given: the tests change the public fields directly.
    void SetSettings(std::uint8_t, std::uint8_t, const TPvLkProxyInfoRec&, TPvJProxyStoreResultRec&) override {}
};

TEST_F(CommunityService, StoredProxySettingsApply)
{
    hub->ApplyProxySettings(); // without a store: nothing changes
    // A plain success first, so that the failure below can be put down to the proxy and not to the
    // peer.
    EXPECT_EQ(userInfo(QStringLiteral("alice"), QStringLiteral("secret")).Kind, 0);

    auto store = pv::makeIntf<FixedProxyStore>();
    store->info.Host = QStringLiteral("127.0.0.1");
    store->info.Port = 9; // nothing listens: every transfer through it fails
    // Handing over the store is followed by a call to ApplyProxySettings, which reads it. The same
    // call is needed again after each change to the store.
    hub->SetProxySettingsStore(store);
    hub->ApplyProxySettings();
    const auto r = userInfo(QStringLiteral("alice"), QStringLiteral("secret"));
    EXPECT_EQ(r.Kind, 1);
    EXPECT_TRUE(r.ErrorBrief.startsWith(QStringLiteral("The Velmoor account service could not be reached")))
        << r.ErrorBrief.toStdString();

    // The record still names the dead proxy, but with mode 0 the request gets through. So the mode
    // decides whether host and port are used at all.
    store->mode = 0;
    hub->ApplyProxySettings();
    EXPECT_EQ(userInfo(QStringLiteral("alice"), QStringLiteral("secret")).Kind, 0);
}

// Needs no hub or peer, so it stands outside the fixture and works on an options file in a
// temporary folder.
TEST(CommunityOptions, ServiceAddressesAreSettingsEmptyByDefault)
{
    pvtest::TempFolder folder;
    const QString file = folder.file(QStringLiteral("AppOption.ini"));
    {
        // The block ends the first options object before the second one opens the file, so the
        // values read below come from disk and not from memory.
        TPvQjFileDataUtilsAppOptions options(file);
        EXPECT_TRUE(options.GetCommunityServiceAddress().isEmpty());
        EXPECT_TRUE(options.GetContextMessageListAddress().isEmpty());
        // The blanks at both ends are there to be lost: the address is read back below without
        // them.
        options.SetCommunityServiceAddress(QStringLiteral(" https://velmoor.example/api "));
        options.SetContextMessageListAddress(QStringLiteral("https://velmoor.example/context.txt"));
        // Writes the changed values to the file, which the second object then reads.
        options.UpdateFile();
    }
    TPvQjFileDataUtilsAppOptions again(file);
    EXPECT_EQ(again.GetCommunityServiceAddress(), QStringLiteral("https://velmoor.example/api"));
    EXPECT_EQ(again.GetContextMessageListAddress(), QStringLiteral("https://velmoor.example/context.txt"));
    // The raw text is checked as well, because a getter and a setter that agreed on some other
    // name would still pass the round trip, while settings files already in use would no longer be
    // understood.
    const QByteArray text = pvtest::readFile(file);
    EXPECT_TRUE(text.contains("[Services]"));
    EXPECT_TRUE(text.contains("CommunityAddress=https://velmoor.example/api"));
    EXPECT_TRUE(text.contains("ContextMessageListAddress="));
}

} // namespace
