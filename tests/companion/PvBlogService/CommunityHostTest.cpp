// The blog manager's community host (89) as the hub drives it: user information, sign-up, a new
// blog, the account's blog lists with their pictures and the notices of its planning task, against
// the community peer on 127.0.0.1.
#include "common/TestSupport.h"
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include "common/ProgramPath.h"

using namespace pvtest;

namespace {

constexpr std::int32_t kCommunityHost = 89;
const QString kBuiltInAppKey = QStringLiteral("a07c2e95d1b8f364e0c9a72b5d18e6f3");

// Every report of one manager.
struct Reports {
    std::mutex lock;
    std::condition_variable changed;
    QList<TPvLkGetUserInfoCompleteRec> infos;
    QList<TPvLkSignUpCompleteRec> signUps;
    QList<TPvLkCreateBlogCompleteRec> blogs;
    QList<TPvLkTaskGetBlogListCompleteRec> lists;
    QList<TPvLkAccountAlertRec> alerts;
    int rejected = 0;

    template <class R>
    void add(QList<R>& list, const R& r)
    {
        std::lock_guard<std::mutex> g(lock);
        list.append(r);
        changed.notify_all();
    }
    // A guard against a hang, not a measure.
    template <class R>
    R waitLast(QList<R>& list, qsizetype count)
    {
        std::unique_lock<std::mutex> g(lock);
        EXPECT_TRUE(changed.wait_for(g, std::chrono::seconds(60), [&] { return list.size() >= count; }));
        return list.isEmpty() ? R{} : list.last();
    }
};

class CommunityHost : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvInetService"));
        LoadServiceLibrary(QStringLiteral("PvBlogService"));
        peer = new PythonPeer(pvtest::programPath(PV_TEST_SOURCE_DIR "/../../peers/community_peer.py"));
    }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(peer && peer->started()) << (peer ? peer->errorText().toStdString() : std::string());
        peer->readAllStdout(); // what earlier tests sent
        manager = pv::bindExport<IPvLkBlogManager>(QStringLiteral("PvBlogService"), QStringLiteral("GetBlogManager"));
        ASSERT_TRUE(manager);
        manager->SetCommunityAddress(peer->baseUrl() + QStringLiteral("/"));
        manager->SetOnGetUserInfoComplete([this](TPvLkGetUserInfoCompleteRec& r) { reports.add(reports.infos, r); });
        manager->SetOnSignUpComplete([this](TPvLkSignUpCompleteRec& r) { reports.add(reports.signUps, r); });
        manager->SetOnCreateBlogComplete([this](TPvLkCreateBlogCompleteRec& r) { reports.add(reports.blogs, r); });
        manager->SetOnGetBlogListsComplete([this](TPvLkTaskGetBlogListCompleteRec& r) { reports.add(reports.lists, r); });
        manager->SetOnAlert([this](TPvLkAccountAlertRec& r) { reports.add(reports.alerts, r); });
        manager->SetOnUserInfoRejected([this] {
            std::lock_guard<std::mutex> g(reports.lock);
            ++reports.rejected;
        });
    }
    void TearDown() override
    {
        if (manager)
            manager->BeforeDestroy();
        manager = nullptr;
    }

    TPvLkGetUserInfoCompleteRec userInfo(const QString& user, const QString& password)
    {
        TPvLkGetUserinfoRec request;
        request.UserName = user;
        request.Password = password;
        const qsizetype before = reports.infos.size();
        EXPECT_NE(manager->GetUserInfo(request), 0);
        return reports.waitLast(reports.infos, before + 1);
    }
    TPvLkSignUpCompleteRec signUp(const QString& user, const QString& appKey = QString())
    {
        TPvJSignUpRec request;
        request.Info = {user, QStringLiteral("pw"), user + QStringLiteral("@example.com"), QStringLiteral("A. Name"), appKey, 60};
        const qsizetype before = reports.signUps.size();
        EXPECT_NE(manager->SignUp(request), 0);
        return reports.waitLast(reports.signUps, before + 1);
    }
    TPvLkCreateBlogCompleteRec createBlog(const QString& password, const QString& name, const QString& title, bool isPrivate)
    {
        TPvJCreateBlogRec request;
        request.Info = {QStringLiteral("alice"), password, name, title, isPrivate ? 1 : 0, QString()};
        const qsizetype before = reports.blogs.size();
        EXPECT_NE(manager->CreateBlog(request), 0);
        return reports.waitLast(reports.blogs, before + 1);
    }
    // The JSON bodies the peer received, by path.
    QList<QJsonObject> sent(const QString& path)
    {
        QList<QJsonObject> out;
        for (const QByteArray& line : peer->readAllStdout().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("path")).toString() == path) {
                QJsonObject body = QJsonDocument::fromJson(o.value(QStringLiteral("body")).toString().toUtf8()).object();
                body.insert(QStringLiteral("_type"), o.value(QStringLiteral("type")));
                out.append(body);
            }
        }
        return out;
    }

    static PythonPeer* peer;
    pv::IntfPtr<IPvLkBlogManager> manager;
    Reports reports;
};

PythonPeer* CommunityHost::peer = nullptr;

TEST_F(CommunityHost, UserInfoOutcomes)
{
    struct Case {
        const char* user;
        const char* password;
        bool success;
        bool hasBlog;
        std::uint8_t code;
        const char* message; // start of the failure text
        const char* homePage;
    };
    const Case cases[] = {
        {"alice", "secret", true, true, 0, "", "https://alice.velmoor.example/"},
        {"noblog", "x", true, false, 0, "", ""},
        {"alice", "wrong", false, false, PvBlogError::LoginRefused, "The username or password is incorrect.", ""},
        {"boom", "x", false, false, PvBlogError::ServerFault, "The Velmoor account service answered with an error (HTTP 500", ""},
        {"garbled", "x", false, false, PvBlogError::InvalidReply, "The Velmoor account service sent a reply that could not be read.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const TPvLkGetUserInfoCompleteRec r = userInfo(QString::fromLatin1(c.user), QString::fromLatin1(c.password));
        EXPECT_EQ(r.TaskAction.ExecutionStatus.Success, c.success);
        EXPECT_EQ(r.TaskAction.ExecutionStatus.ErrorCode, c.code);
        if (*c.message)
            EXPECT_TRUE(r.TaskAction.ExecutionStatus.ErrorMessage.startsWith(QString::fromLatin1(c.message)))
                << r.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        else
            EXPECT_TRUE(r.TaskAction.ExecutionStatus.ErrorMessage.isEmpty());
        EXPECT_FALSE(r.TaskAction.ExecutionStatus.ErrorMessage.contains(QString::fromLatin1(c.password)));
        EXPECT_EQ(r.HasBlog, c.hasBlog);
        EXPECT_EQ(r.HomePage, QString::fromLatin1(c.homePage));
        EXPECT_EQ(r.HostId, kCommunityHost);
    }
    const TPvLkGetUserInfoCompleteRec alice = reports.infos.first();
    EXPECT_EQ(alice.UserId, QStringLiteral("42")); // a number arrives as text
    EXPECT_EQ(alice.UserKey, QStringLiteral("key-42"));
    EXPECT_EQ(alice.Name, QStringLiteral("Alice A."));
    EXPECT_EQ(reports.infos[1].CreateBlogUrl, QStringLiteral("https://velmoor.example/create"));
    EXPECT_EQ(reports.rejected, 1); // the wrong password only

    // credentials travel in the JSON body, never in the address
    const QList<QJsonObject> bodies = sent(QStringLiteral("/userinfo"));
    ASSERT_EQ(bodies.size(), 5);
    for (const QJsonObject& body : bodies) {
        EXPECT_TRUE(body.contains(QStringLiteral("password")));
        EXPECT_TRUE(body.value(QStringLiteral("_type")).toString().startsWith(QStringLiteral("application/json")));
    }
}

TEST_F(CommunityHost, SignUpAcceptedOrRefusedWithTheFieldTexts)
{
    const TPvLkSignUpCompleteRec ok = signUp(QStringLiteral("newbie"));
    EXPECT_TRUE(ok.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(ok.Result, 1);

    const TPvLkSignUpCompleteRec taken = signUp(QStringLiteral("taken"));
    EXPECT_TRUE(taken.TaskAction.ExecutionStatus.Success); // the service answered: a refusal, no failure
    EXPECT_EQ(taken.Result, 0);
    EXPECT_EQ(taken.UserNameError, QStringLiteral("This username is already taken."));
    EXPECT_EQ(taken.EmailError, QStringLiteral("This email is already registered."));

    const TPvLkSignUpCompleteRec boom = signUp(QStringLiteral("boom"));
    EXPECT_FALSE(boom.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(boom.Result, 0);

    // the application key: the built-in one unless the request names one
    const TPvLkSignUpCompleteRec keyed = signUp(QStringLiteral("keyed"), QStringLiteral("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(keyed.Result, 1);
    const QList<QJsonObject> bodies = sent(QStringLiteral("/signup"));
    ASSERT_EQ(bodies.size(), 4);
    EXPECT_EQ(bodies[0].value(QStringLiteral("app_key")).toString(), kBuiltInAppKey);
    EXPECT_EQ(bodies[0].value(QStringLiteral("email")).toString(), QStringLiteral("newbie@example.com"));
    EXPECT_EQ(bodies[0].value(QStringLiteral("actual_name")).toString(), QStringLiteral("A. Name"));
    EXPECT_EQ(bodies[0].value(QStringLiteral("utc_offset_minutes")).toInt(), 60);
    EXPECT_EQ(bodies[3].value(QStringLiteral("app_key")).toString(), QStringLiteral("0123456789abcdef0123456789abcdef"));
}

TEST_F(CommunityHost, CreateBlogMadeOrRefusedWithItsTexts)
{
    struct Case {
        const char* password;
        const char* name;
        const char* title;
        bool isPrivate;
        bool success;
        int result;
        const char* key;
        const char* nameError;
        const char* titleError;
    };
    const Case cases[] = {
        {"secret", "mynotes", "My Notes", false, true, 1, "blog-mynotes", "", ""},
        {"secret", "hidden", "Hidden", true, true, 1, "p-hidden", "", ""},
        {"secret", "taken", "Taken", false, true, 0, "", "This web jotara name is already taken.", ""},
        {"secret", "taken", "<b>", false, true, 0, "", "This web jotara name is already taken.", "The title may not hold markup."},
        {"secret", "fine1", "a <i>", false, true, 0, "", "", "The title may not hold markup."},
        {"wrong", "mynotes", "My Notes", false, false, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.title);
        const TPvLkCreateBlogCompleteRec r =
            createBlog(QString::fromLatin1(c.password), QString::fromLatin1(c.name), QString::fromLatin1(c.title), c.isPrivate);
        EXPECT_EQ(r.TaskAction.ExecutionStatus.Success, c.success) << r.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
        EXPECT_EQ(r.Result, c.result);
        EXPECT_EQ(r.BlogKey, QString::fromLatin1(c.key));
        EXPECT_EQ(r.NameError, QString::fromLatin1(c.nameError));
        EXPECT_EQ(r.TitleError, QString::fromLatin1(c.titleError));
        if (c.success && c.result == 0)
            EXPECT_EQ(r.ErrorText, QStringLiteral("The web jotara was not created."));
    }
    EXPECT_EQ(reports.blogs.last().TaskAction.ExecutionStatus.ErrorCode, PvBlogError::LoginRefused);
    const QList<QJsonObject> bodies = sent(QStringLiteral("/createblog"));
    ASSERT_EQ(bodies.size(), 6);
    EXPECT_FALSE(bodies[0].value(QStringLiteral("private")).toBool());
    EXPECT_TRUE(bodies[1].value(QStringLiteral("private")).toBool());
    EXPECT_EQ(bodies[0].value(QStringLiteral("app_key")).toString(), kBuiltInAppKey);
}

TEST_F(CommunityHost, BlogListsWithTheAccountsPictures)
{
    TPvLkGetBlogListsRec request;
    request.HostId = kCommunityHost;
    request.UserName = QStringLiteral("alice");
    request.Password = QStringLiteral("secret");
    request.HomeUrl = QStringLiteral("https://alice.velmoor.example/");
    ASSERT_NE(manager->GetBlogLists(request), 0);
    const TPvLkTaskGetBlogListCompleteRec r = reports.waitLast(reports.lists, 1);
    ASSERT_TRUE(r.TaskAction.ExecutionStatus.Success) << r.TaskAction.ExecutionStatus.ErrorMessage.toStdString();
    ASSERT_EQ(r.Blogs.size(), 2);
    EXPECT_EQ(r.Blogs[0].Name, QStringLiteral("Alice's Notes"));
    EXPECT_EQ(r.Blogs[0].BlogId, QStringLiteral("b1"));
    EXPECT_EQ(r.Blogs[0].ApiUrl, QStringLiteral("https://velmoor.example/api/b1"));
    EXPECT_EQ(r.Blogs[0].PhotoUploadUrl, QStringLiteral("https://velmoor.example/up/b1"));
    EXPECT_EQ(r.Blogs[0].Kind, 1);
    EXPECT_EQ(r.Blogs[0].Categories, (QStringList{QStringLiteral("Travel"), QStringLiteral("Food")}));
    EXPECT_EQ(r.Blogs[0].Labels, QStringList{QStringLiteral("red")});
    EXPECT_EQ(r.Blogs[0].Tags, QStringList{QStringLiteral("t1")});
    EXPECT_EQ(r.Blogs[1].BlogId, QStringLiteral("9"));
    EXPECT_EQ(r.Blogs[1].Kind, 5);
    EXPECT_TRUE(r.AvatarPicture.startsWith("\x89PNG"));
    EXPECT_TRUE(r.PhotoPicture.startsWith("\x89PNG"));
    EXPECT_TRUE(r.AvatarUrl.endsWith(QStringLiteral("/pic/avatar.png")));
    const QList<QJsonObject> bodies = sent(QStringLiteral("/bloglists"));
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(bodies[0].value(QStringLiteral("homepage")).toString(), request.HomeUrl);

    request.Password = QStringLiteral("nope");
    manager->GetBlogLists(request);
    const TPvLkTaskGetBlogListCompleteRec refused = reports.waitLast(reports.lists, 2);
    EXPECT_FALSE(refused.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(refused.TaskAction.ExecutionStatus.ErrorCode, PvBlogError::LoginRefused);
    EXPECT_EQ(refused.TaskAction.ExecutionStatus.ErrorMessage, QStringLiteral("The username or password is incorrect."));
    EXPECT_TRUE(refused.Blogs.isEmpty());
    EXPECT_TRUE(refused.AvatarPicture.isEmpty());
}

TEST_F(CommunityHost, NoticesOfThePlanningTasks)
{
    // the account's task, the one without an account, and one with nothing to tell
    TPvLkPlanningTaskInfoRec plan;
    plan.Tasks = {{1, 10, 1, kCommunityHost, 0, QStringLiteral("alice"), QStringLiteral("secret")},
                  {1, 10, -1, kCommunityHost, 0, QStringLiteral("velmoor.example"), QStringLiteral("velmoor.example")},
                  {1, 10, 7, kCommunityHost, 0, QStringLiteral("quiet"), QStringLiteral("x")}};
    manager->AddPlanningTask(plan);
    manager->SetPlanningActive(true, 1);
    reports.waitLast(reports.alerts, 2);
    // each task runs once per interval: both alerts are in and the quiet one raised none
    std::lock_guard<std::mutex> g(reports.lock);
    ASSERT_EQ(reports.alerts.size(), 2);
    const auto byAccount = [&](std::int32_t id) {
        for (const TPvLkAccountAlertRec& a : reports.alerts)
            if (a.AccountId == id)
                return a;
        ADD_FAILURE() << "no alert of account " << id;
        return TPvLkAccountAlertRec{};
    };
    const TPvLkAccountAlertRec alice = byAccount(1);
    EXPECT_EQ(alice.Count, 2);
    EXPECT_EQ(alice.Title, QStringLiteral("Alice A."));
    EXPECT_EQ(alice.Text, QStringLiteral("You have 2 new notices."));
    ASSERT_EQ(alice.Items.size(), 3);
    struct Item {
        std::uint8_t kind;
        std::uint8_t shown;
        const char* title;
        std::int32_t colorFrom, colorTo, width;
        bool picture;
    };
    const Item items[] = {{255, 0, "Photo", 16777215, 255, 400, true}, {0, 1, "Friends", -1, -1, -1, false}, {1, 0, "Comments", -1, -1, -1, false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(alice.Items[i].Kind, items[i].kind);
        EXPECT_EQ(alice.Items[i].Shown, items[i].shown);
        EXPECT_EQ(alice.Items[i].Title, QString::fromLatin1(items[i].title));
        EXPECT_EQ(alice.Items[i].ColorFrom, items[i].colorFrom);
        EXPECT_EQ(alice.Items[i].ColorTo, items[i].colorTo);
        EXPECT_EQ(alice.Items[i].Width, items[i].width);
        EXPECT_EQ(alice.Items[i].Picture.startsWith("\x89PNG"), items[i].picture);
    }
    const TPvLkAccountAlertRec everybody = byAccount(-1);
    EXPECT_EQ(everybody.Count, 0);
    EXPECT_EQ(everybody.Text, QStringLiteral("Welcome to Velmoor."));
    EXPECT_TRUE(everybody.Items.isEmpty());
}

TEST_F(CommunityHost, AnonymousNoticesAskWithoutCredentialsAndRemovingThemKeepsTheOthers)
{
    TPvLkPlanningTaskInfoRec plan;
    plan.Tasks = {{1, 10, -1, kCommunityHost, 0, QStringLiteral("velmoor.example"), QStringLiteral("velmoor.example")}};
    manager->AddPlanningTask(plan);
    manager->RemovePlanningTask(-1); // account -1 only: the next task still runs
    plan.Tasks = {{1, 10, 1, kCommunityHost, 0, QStringLiteral("alice"), QStringLiteral("secret")}};
    manager->AddPlanningTask(plan);
    manager->SetPlanningActive(true, 1);
    EXPECT_EQ(reports.waitLast(reports.alerts, 1).AccountId, 1);

    manager->RemovePlanningTask(1);
    plan.Tasks = {{1, 10, -1, kCommunityHost, 0, QStringLiteral("velmoor.example"), QStringLiteral("velmoor.example")}};
    manager->AddPlanningTask(plan);
    EXPECT_EQ(reports.waitLast(reports.alerts, 2).AccountId, -1);
    const QList<QJsonObject> bodies = sent(QStringLiteral("/notices"));
    ASSERT_GE(bodies.size(), 2);
    EXPECT_TRUE(bodies[0].contains(QStringLiteral("password")));
    EXPECT_FALSE(bodies.last().contains(QStringLiteral("username")));
    EXPECT_FALSE(bodies.last().contains(QStringLiteral("password")));
}

TEST_F(CommunityHost, CancelEndsARunningRequestAborted)
{
    TPvLkGetUserinfoRec request;
    request.UserName = QStringLiteral("slow"); // the peer holds its answer back
    request.Password = QStringLiteral("x");
    const std::int32_t id = manager->GetUserInfo(request);
    ASSERT_NE(id, 0);
    manager->CancelTask(id, 0);
    const TPvLkGetUserInfoCompleteRec r = reports.waitLast(reports.infos, 1);
    EXPECT_EQ(r.TaskAction.TaskID, id);
    EXPECT_FALSE(r.TaskAction.ExecutionStatus.Success);
    EXPECT_EQ(r.TaskAction.ExecutionStatus.ErrorCode, PvBlogError::Aborted);
    EXPECT_TRUE(r.UserId.isEmpty());
}

TEST_F(CommunityHost, BeforeDestroyStopsRequestsAndPlanning)
{
    TPvLkGetUserinfoRec request;
    request.UserName = QStringLiteral("slow");
    request.Password = QStringLiteral("x");
    ASSERT_NE(manager->GetUserInfo(request), 0);
    manager->BeforeDestroy();
    {
        // a report that got out before the stop says the request was aborted
        std::lock_guard<std::mutex> g(reports.lock);
        for (const TPvLkGetUserInfoCompleteRec& r : reports.infos)
            EXPECT_EQ(r.TaskAction.ExecutionStatus.ErrorCode, PvBlogError::Aborted);
    }
    EXPECT_EQ(manager->GetUserInfo(request), 0);
    TPvJSignUpRec signUpRequest;
    EXPECT_EQ(manager->SignUp(signUpRequest), 0);
    EXPECT_EQ(manager->CreateBlog(TPvJCreateBlogRec{}), 0);
}

TEST_F(CommunityHost, UnusableAddressesFailWithoutSending)
{
    struct Case {
        const char* address;
        const char* message;
    };
    const Case cases[] = {
        {"", "The Velmoor account service is not configured."},
        {"http://velmoor.example/api", "The Velmoor account service address must start with https://."},
        {"https://alice:secret@velmoor.example/api", "The Velmoor account service address is not valid."},
        {"ftp://127.0.0.1/x", "The Velmoor account service address is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        manager->SetCommunityAddress(QString::fromLatin1(c.address));
        const TPvLkGetUserInfoCompleteRec r = userInfo(QStringLiteral("alice"), QStringLiteral("secret"));
        EXPECT_FALSE(r.TaskAction.ExecutionStatus.Success);
        EXPECT_EQ(r.TaskAction.ExecutionStatus.ErrorMessage, QString::fromLatin1(c.message));
        EXPECT_FALSE(r.TaskAction.ExecutionStatus.ErrorMessage.contains(QStringLiteral("secret")));
    }
    EXPECT_TRUE(sent(QStringLiteral("/userinfo")).isEmpty());
}

TEST_F(CommunityHost, AddressAndApplicationKeyFromTheSettingsFile)
{
    TempFolder folder;
    const QString ini = folder.file(QStringLiteral("blog.ini"));
    ASSERT_TRUE(writeFile(ini, QStringLiteral("[Services]\nCommunityAddress=%1\n[BlogHosts]\n89.AppKey=fedcba9876543210fedcba9876543210\n")
                                   .arg(peer->baseUrl())
                                   .toUtf8()));
    manager->SetCommunityAddress(QString()); // the settings file's
    manager->SetSettingsFile(ini);
    EXPECT_EQ(signUp(QStringLiteral("fromfile")).Result, 1);
    const QList<QJsonObject> bodies = sent(QStringLiteral("/signup"));
    ASSERT_EQ(bodies.size(), 1);
    EXPECT_EQ(bodies[0].value(QStringLiteral("app_key")).toString(), QStringLiteral("fedcba9876543210fedcba9876543210"));
}

TEST_F(CommunityHost, OtherHostsAnswerNotSupported)
{
    TPvLkGetUserinfoRec request;
    request.HostId = 6;
    request.UserName = QStringLiteral("alice");
    request.Password = QStringLiteral("secret");
    manager->GetUserInfo(request);
    const TPvLkGetUserInfoCompleteRec r = reports.waitLast(reports.infos, 1);
    EXPECT_EQ(r.TaskAction.ExecutionStatus.ErrorCode, PvBlogError::NotSupported);
    EXPECT_TRUE(sent(QStringLiteral("/userinfo")).isEmpty());
}

} // namespace
