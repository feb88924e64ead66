// The microblog account data as the program runs it: providers from the microblog manager the hub
// binds (the real library, talking to the loopback microblog peer), accounts in the microblog-account
// store of a template database copy, their secrets sealed there and kept out of the bound rows.
#include "common/ServiceLibraries.h"
#include "core/binder/PvJBinders.h"
#include "core/db/DbTestSupport.h"
#include "core/dmImages.h"
#include "microblog_service/api/MicroBlogPeer.h"
#include "microblog_ui/PvJMicroBlogImages.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "task_hub/PvQjAlertInfo.h"
#include "task_hub/dmQeTaskManager.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>

using namespace pvtest;

namespace mbaccount {

// Host id that newAccount gives each record unless told otherwise. The look-up by user also asks
// for kJiwai + 1, which is 3, to show that a user name is matched only within its own service.
constexpr std::int32_t kJiwai = 2;
// Message number expected as the first entry of a post recorded by RecordingHubHost after a
// successful UpdateAccount; the account id and the value 2 follow it.
constexpr int kAccountUpdated = 3365;
// newModule hands the same passkey to every module it makes, so a second module over the same
// database can open the secrets that the first one sealed.
const QString kPasskey = QStringLiteral("{5B1E0C3A-7D21-4A55-9F0E-2C6B8A4D9E10}");

// Stands in for the program's main window. Each posted message is kept as one inner list of
// message, w and l in the order of arrival, so a test can compare the whole traffic at once or
// check that a refused change posted nothing.
class RecordingHubHost : public IPvJQeTaskHubHost {
public:
    QList<QList<qintptr>> posts;
    void PostMainWindowMessage(int msg, qintptr w, qintptr l) override { posts.append({msg, w, l}); }
};

// The hub reaches the accounts through the program's host, which asks the account data module.
class AccountDataHost : public IPvJQeTaskMicroBlogHost {
public:
    // Reads the global at each call, so the answer follows whichever module the global names at
    // that moment. Tests that build a second module therefore point the global back at the
    // fixture's module afterwards.
    bool HasAccountData() override { return dmMicroBlogAccount != nullptr; }
    bool GetAccount(std::int32_t id, bool withServerInfo, TPvLkMicroBlogAccountRec& account) override
    {
        // The module leaves the record alone when it does not know the id, so the answer goes into
        // a fresh local record first. The caller's record is written only after the id has been
        // checked.
        TPvLkMicroBlogAccountRec found;
        dmMicroBlogAccount->GetAccount(id, withServerInfo, found);
        // A fresh record has AccountId 0, so an unknown id such as 7 fails the comparison, 0
        // against 7. Id 0 would match that fresh record by accident and has to be refused
        // separately.
        if (id == 0 || found.AccountId != id)
            return false;
        account = found;
        return true;
    }
};

// Every text the program logs while a test runs.
class LogCapture {
public:
    // Qt takes a plain function pointer as message handler, so the lambda cannot capture this
    // object. That is why the texts and their mutex are static, and why only one capture should
    // live at a time: a second one would empty the texts of the first.
    LogCapture()
    {
        // The list is static and outlives the object, so texts of an earlier test in the same
        // process are dropped here, before the new handler can add any.
        texts().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            // Qt calls the handler on the thread that logs, and the microblog manager works on
            // threads of its own, so every append takes the mutex that all() takes for reading.
            std::lock_guard g(lock());
            texts() << text;
        });
    }
    // Puts back the handler that was installed before, so later tests log as usual. The collected
    // texts stay until the next capture starts.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QString all()
    {
        std::lock_guard g(lock());
        return texts().join(u'\n');
    }

private:
    static std::mutex& lock()
    {
        static std::mutex m;
        return m;
    }
    static QStringList& texts()
    {
        static QStringList t;
        return t;
    }
    QtMessageHandler m_previous = nullptr;
};

// Gives the encoded file bytes, not pixels, since icons and user pictures are passed around in
// that form. The colour is read as 0xAARRGGBB, so 0xFF00FF00 is an opaque green. Different colours
// tell two pictures apart, and 16 by 16 is the size the provider icons are expected to have.
QByteArray pngOf(QRgb colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Derives each field from the user name, with a different prefix for each, so a swapped or stale
// field shows up in a comparison. For the user "hank" the password is "pw-hank-secret" and the
// token "tok-hank-secret". AccountId is not set, which makes UpdateAccount treat the record as a
// new account. The worker thread test relies on the password and display name patterns.
TPvLkMicroBlogAccountRec newAccount(const QString& name, const QString& user, std::int32_t hostId = kJiwai)
{
    TPvLkMicroBlogAccountRec a;
    a.AccountName = name;
    a.Username = user;
    a.AccountUserId = QStringLiteral("id-") + user;
    a.DisplayName = QStringLiteral("Display ") + user;
    a.HostId = hostId;
    a.Homepage = QStringLiteral("http://h/") + user;
    a.Password = QStringLiteral("pw-%1-secret").arg(user);
    a.Token = QStringLiteral("tok-%1-secret").arg(user);
    a.TokenSecret = QStringLiteral("toksec-%1-secret").arg(user);
    a.AppKey = QStringLiteral("key-") + user;
    a.PrivateKey = QStringLiteral("appsec-%1-secret").arg(user);
    return a;
}

// Wires up the objects that the program reaches through globals: image list, hub, list module and
// account module, all over one temporary database. The hub gets hosts that record or answer in
// place of the program's windows, so tests drive the account module and watch what arrives at its
// neighbours.
class MicroBlogAccountData : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. The loaded libraries and the microblog
    // manager in them are therefore shared by all tests here, and whatever a test leaves in the
    // manager is still there for the next one.
    static void SetUpTestSuite()
    {
        useMicroBlogPeerSettings();
        loadTaskHubLibraries();
        loadServiceLibraries({"PvLkImageRes", "PvLkSystemRes"});
    }

    // The order matters. The database is signed in before the hub loads its jobs and before the
    // list and account modules take their stores from it, and each global is set as soon as its
    // object exists, so the account module, made last, finds the others in place.
    void SetUp() override
    {
        // The peer and the provider images are reached through static access and not through the
        // fixture, so what an earlier test left in them is cleared here.
        MicroBlogPeer::instance().reset();
        PvJMicroBlogImages::Clear();
        // A failed sign-in ends SetUp at this point. GoogleTest then skips the test body but still
        // runs TearDown, which copes with it because resetting an empty unique_ptr does nothing.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        images = std::make_unique<TdmImages>();
        dmImages = images.get();
        hub = std::make_unique<TdmQeTaskManager>();
        hub->SetHost(&hubHost);
        hub->SetMicroBlogHost(&accountHost);
        // Alerts are collected instead of shown. The lambda holds a pointer to the fixture, which
        // outlives the hub because TearDown destroys the hub first.
        hub->DesktopAlert().SetPresenter([this](const TPvQjAlertInfoRec& a) { alerts.append(a); });
        hub->SetDatabaseToken(token, QString());
        hub->LoadJobs(db);
        dmQeTaskManager = hub.get();
        list = std::make_unique<TdmMicroBlogList>();
        list->Store = db->MicroBlogAccount();
        dmMicroBlogList = list.get();
        module = newModule();
    }

    // Takes the objects down in the reverse order of SetUp. Each global that SetUp assigned is
    // cleared before its object is destroyed, so code running during a destructor finds null there
    // and not a pointer to a dying object.
    void TearDown() override
    {
        module.reset();
        dmMicroBlogList = nullptr;
        list.reset();
        dmQeTaskManager = nullptr;
        hub.reset();
        dmImages = nullptr;
        images.reset();
    }

    // Makes a module on the fixture's account store that the caller owns and that has not loaded
    // anything yet. A second module made this way starts without the first one's rows, so what it
    // returns after LoadData was read from the database.
    std::unique_ptr<TdmMicroBlogAccount> newModule()
    {
        auto m = std::make_unique<TdmMicroBlogAccount>();
        m->Store = db->MicroBlogAccount();
        m->StorePasskey = kPasskey;
        return m;
    }

    // Queries the database file by its path and not through the module, so checks see what was
    // really stored. The columns of a row come back as one text joined with "|", which is what the
    // callers split on.
    QStringList rows(const QString& sql) { return queryRowsOfFile(file.path(), sql); }

    // Takes the record by value: UpdateAccount writes the new id into this copy only, so callers
    // that go on using their own record must assign the returned id to it. The check is an EXPECT
    // because the fatal ASSERT macros cannot be used in a function that returns a value.
    std::int32_t stored(TPvLkMicroBlogAccountRec account)
    {
        QString error;
        EXPECT_TRUE(module->UpdateAccount(account, &error)) << error.toStdString();
        return account.AccountId;
    }

    // Every value of every row of the bound accounts, as text.
    QStringList boundValues() const
    {
        QStringList values;
        // Walks the fields by index and not by name, so a secret put into a field with an
        // unexpected name is found as well.
        const pv::DataTable& t = *module->cdsMicroBlogAccountTable;
        for (pv::RowId id : t.rowIds())
            for (int f = 0; f < t.fieldCount(); ++f)
                values << t.value(id, f).toString();
        return values;
    }

    // Members are destroyed in reverse order, so the database file is declared first in order to
    // outlive the connection and every object that works on it.
    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> db = newDBTask();
    TPvQjDBAuthenticateToken token;
    // The hub keeps the addresses of both hosts, so they are declared before it and are still
    // alive while it is destroyed.
    RecordingHubHost hubHost;
    AccountDataHost accountHost;
    QList<TPvQjAlertInfoRec> alerts;
    std::unique_ptr<TdmImages> images;
    std::unique_ptr<TdmQeTaskManager> hub;
    std::unique_ptr<TdmMicroBlogList> list;
    std::unique_ptr<TdmMicroBlogAccount> module;
};

// Uses what the hub lists from the manager as the reference and checks that LoadData brings each
// provider over once, in the same order, with its own icon and with its rules intact after the
// trip through the bound table.
TEST_F(MicroBlogAccountData, ProvidersComeFromTheBoundManagerOnceWithIconsAndRules)
{
    ASSERT_TRUE(hub->MicroBlogManager());
    TPvLkMicroBlogServerInfoArray offered;
    hub->ListMicroBlogServices(offered);
    ASSERT_FALSE(offered.isEmpty());
    // The image list may already hold pictures, so the icons the providers add are counted from
    // here.
    const int iconsBefore = images->cximgl16x16.count();

    module->LoadData();
    const pv::DataCursor& providers = *module->cdsMicroBlogServiceProvider;
    ASSERT_EQ(providers.recordCount(), offered.size());
    EXPECT_EQ(images->cximgl16x16.count(), iconsBefore + offered.size());
    for (int i = 0; i < offered.size(); ++i) {
        const TPvLkMicroBlogServerInfoRec& service = offered[i];
        SCOPED_TRACE(service.ServiceCode);
        // in the manager's order
        EXPECT_EQ(providers.valueAt(i, providers.fieldIndex(QStringLiteral("ProviderId"))).toInt(), service.ServiceCode);
        const int icon = module->GetProviderIconIndex(service.ServiceCode);
        EXPECT_GE(icon, iconsBefore);
        EXPECT_EQ(PvJMicroBlogImages::ProviderImage(service.ServiceCode), icon);
        EXPECT_EQ(images->cximgl16x16.image(icon).size(), QSize(16, 16));

        // the rules come back as the manager gave them (the default retweet content as its one bit)
        TPvLkMicroBlogServerInfoRec back;
        module->GetServerInfo(service.ServiceCode, back);
        const TPvLkMicroBlogServerAdditionalInfoRec& in = service.AdditionalInfo;
        const TPvLkMicroBlogServerAdditionalInfoRec& out = back.AdditionalInfo;
        EXPECT_EQ(back.Name, service.Name);
        EXPECT_EQ(back.Text1, service.Text1);
        EXPECT_EQ(back.Text2, service.Text2);
        EXPECT_EQ(back.Text3, service.Text3);
        EXPECT_EQ(out.ReplyNameType, in.ReplyNameType);
        EXPECT_EQ(out.AuthenticationType, in.AuthenticationType);
        // Only the two lowest flag bits and the four lowest parameter bits of the reply rule are
        // expected back. Reply flags of 7, for example, would return as 3.
        EXPECT_EQ(out.ReplyRule.Flags, in.ReplyRule.Flags & 3);
        EXPECT_EQ(out.ReplyRule.ParamBits, in.ReplyRule.ParamBits & 15);
        EXPECT_EQ(out.ReplyRule.Template, in.ReplyRule.Template);
        // Leaves out the bits 4, 8 and 16, which carry the default retweet content and have their
        // own test, and compares the bits 1, 2, 32 and 64. Flags of 135 (1, 2, 4 and 128) give 131
        // without the content bits and 3 after the mask 0x7F. The returned side has no such mask,
        // so a stray 128 coming back would fail.
        EXPECT_EQ(out.RetweetRule.Flags & ~28, in.RetweetRule.Flags & ~28 & 0x7F);
        EXPECT_EQ(out.RetweetRule.ParamBits, in.RetweetRule.ParamBits & 15);
        EXPECT_EQ(out.RetweetRule.Template, in.RetweetRule.Template);
        EXPECT_EQ(out.PrivateMessageRecipient, in.PrivateMessageRecipient);
        EXPECT_EQ(out.ContentLimit, in.ContentLimit);
        EXPECT_EQ(out.LengthCountType, in.LengthCountType);
        EXPECT_EQ(out.PictureSupported, in.PictureSupported ? 1 : 0);
        EXPECT_EQ(module->GetReplyNameType(service.ServiceCode), in.ReplyNameType);
        TPvJMicroblogRetweetSupportRec support;
        module->GetRetweetSupport(service.ServiceCode, support);
        // Each answer follows one bit of the retweet flags, and bit 2 drives both comment answers.
        // Flags of 35 (1, 2 and 32) mean the retweet call, both comment answers and the sender are
        // on, while retweeting one's own message is off.
        EXPECT_EQ(support.SupportRetweetAPI, bool(in.RetweetRule.Flags & 1));
        EXPECT_EQ(support.SupportCommentOnRetweet, bool(in.RetweetRule.Flags & 2));
        EXPECT_EQ(support.CommentInRetweet, bool(in.RetweetRule.Flags & 2));
        EXPECT_EQ(support.SenderInOriginalRetweet, bool(in.RetweetRule.Flags & 32));
        EXPECT_EQ(support.SupportRetweetOwnMessage, bool(in.RetweetRule.Flags & 64));
    }

    // a filled list is not loaded again
    module->LoadData();
    // A repeated load would show up as extra provider rows or as a second set of icons in the
    // shared image list, so both counts are compared with those after the first load.
    EXPECT_EQ(module->cdsMicroBlogServiceProvider->recordCount(), offered.size());
    EXPECT_EQ(images->cximgl16x16.count(), iconsBefore + offered.size());

    // the current provider for the account wizard
    ASSERT_TRUE(module->LocateProvider(offered.last().ServiceCode));
    EXPECT_EQ(module->GetCurrentProviderId(), offered.last().ServiceCode);
    EXPECT_EQ(module->GetCurrentProviderName(), offered.last().Name);
    module->FirstProvider();
    EXPECT_EQ(module->GetCurrentProviderId(), offered.first().ServiceCode);
    // A provider that is not found must not move the cursor: the provider selected before the
    // search stays the current one.
    EXPECT_FALSE(module->LocateProvider(9999));
    EXPECT_EQ(module->GetCurrentProviderId(), offered.first().ServiceCode);
}

// The binder gives the loaded library's one manager: the hub's.
TEST_F(MicroBlogAccountData, TheManagerBinderGivesTheLoadedLibrarysManager)
{
    pv::IntfPtr<IPvLkMicroBlogManager> bound;
    GetMicroBlogManager(bound);
    ASSERT_TRUE(bound);
    // Compares addresses, not contents. A second manager with equal settings would not do, since
    // handlers and schedules set on one object would not be seen by the other.
    EXPECT_EQ(bound.get(), hub->MicroBlogManager().get());
}

// Feeds AddProvider with records made here, without LoadData, so the cases do not depend on what
// the real library offers. They cover the fallback icon and the choice among the three default
// content bits.
TEST_F(MicroBlogAccountData, ProviderIconsAndDefaultRetweetContentFromTheirRecords)
{
    const int iconsBefore = images->cximgl16x16.count();
    struct Case {
        const char* name;
        std::int32_t id;
        QByteArray icon; // empty: none
        std::uint8_t retweetFlags;
        bool ownIcon;
        int defaultContent; // as GetServerInfo gives its bit back
    };
    // The bits 4, 8 and 16 choose content 0, 1 and 2, and the lowest one set wins: 8 | 16 gives 8
    // back and 4 | 16 gives 4. With none of them set the answer is 4, so content 0 is the default.
    const Case cases[] = {
        {"no icon", 101, {}, 0, false, 4},
        {"an icon that is no picture", 102, QByteArray("not a png"), 4, false, 4},
        {"an icon; content 1", 103, pngOf(0xFF00FF00), 8, true, 8},
        {"content 2", 104, pngOf(0xFF0000FF), 16, true, 16},
        {"the first bit set counts", 105, {}, 8 | 16, false, 8},
        {"content 0 before the others", 106, {}, 4 | 16, false, 4},
    };
    // Counts the icons the cases should have added so far. The first case with its own icon raises
    // it to 1 and expects the index iconsBefore, the next raises it to 2 and expects iconsBefore +
    // 1.
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPvLkMicroBlogServerInfoRec s;
        s.ServiceCode = c.id;
        s.Name = QString::fromLatin1(c.name);
        // A null pointer stands for a provider without an icon. Bytes that do not decode as a
        // picture are passed on as they are and must end at the same fallback index, 13, without
        // adding to the image list.
        if (!c.icon.isEmpty())
            s.Icon = std::make_shared<QByteArray>(c.icon);
        s.AdditionalInfo.RetweetRule.Flags = c.retweetFlags;
        module->AddProvider(s);
        added += c.ownIcon ? 1 : 0;
        const int icon = module->GetProviderIconIndex(c.id);
        if (c.ownIcon)
            EXPECT_EQ(icon, iconsBefore + added - 1);
        else
            EXPECT_EQ(icon, 13);
        EXPECT_EQ(PvJMicroBlogImages::ProviderImage(c.id), icon);
        TPvLkMicroBlogServerInfoRec back;
        module->GetServerInfo(c.id, back);
        EXPECT_EQ(back.AdditionalInfo.RetweetRule.Flags & 28, c.defaultContent);
        // No case sets a register text, so this is the default that AddProvider fills in. It is
        // read through the second provider cursor, which must see the new rows too.
        EXPECT_EQ(module->cdsMicroBlogServiceProviderProcess->lookup(QStringLiteral("ProviderId"), {int(c.id)}, QStringLiteral("Register")).toString(),
                  QStringLiteral("Sign Up"));
    }
    EXPECT_EQ(images->cximgl16x16.count(), iconsBefore + added);
}

// Fixes what callers get for an id without a row: an empty text, 0 or the fallback icon from the
// simple getters, false from the look-ups and updates, and records that are not written to.
// Callers can therefore ask without checking first.
TEST_F(MicroBlogAccountData, UnknownIdsGiveTheirDefaults)
{
    module->LoadData();
    const std::int32_t id = stored(newAccount(QStringLiteral("Known"), QStringLiteral("known")));
    ASSERT_GT(id, 0);
    // Only one account has been stored in this database copy, so an id 100 above it belongs to no
    // row.
    const std::int32_t unknown = id + 100;

    EXPECT_EQ(module->GetAccountName(unknown), QString());
    EXPECT_EQ(module->GetAccountHostId(unknown), 0);
    EXPECT_EQ(module->GetAccountFollowerCount(unknown), 0);
    EXPECT_EQ(module->GetAccountReplyNameType(unknown), 0);
    EXPECT_EQ(module->GetProviderIconIndex(9999), 13);
    EXPECT_EQ(module->GetReplyNameType(9999), 0);
    // Four different letters, so that the joined text "updn" proves in one comparison that none of
    // the four outputs was written or swapped.
    QString userId = QStringLiteral("u"), password = QStringLiteral("p"), display = QStringLiteral("d"), user = QStringLiteral("n");
    EXPECT_FALSE(module->GetAccountLogin(unknown, userId, password, display, user));
    EXPECT_EQ(userId + password + display + user, QStringLiteral("updn"));
    TPvJMicroblogRetweetSupportRec support;
    // Set to true beforehand because this record is treated differently from the others: for an
    // unknown account it is cleared, not left alone, so no right of a previously asked account can
    // linger.
    support.SupportRetweetAPI = true;
    module->GetAccountRetweetSupport(unknown, support);
    EXPECT_FALSE(support.SupportRetweetAPI || support.SupportCommentOnRetweet || support.CommentInRetweet
                 || support.SenderInOriginalRetweet || support.SupportRetweetOwnMessage);
    // records are left as they are
    TPvLkMicroBlogAccountRec account;
    account.AccountName = QStringLiteral("untouched");
    module->GetAccount(unknown, true, account);
    EXPECT_EQ(account.AccountName, QStringLiteral("untouched"));
    EXPECT_EQ(account.AccountId, 0);
    TPvLkMicroBlogServerInfoRec info;
    info.Name = QStringLiteral("untouched");
    module->GetAccountServerInfo(unknown, info);
    module->GetServerInfo(9999, info);
    EXPECT_EQ(info.Name, QStringLiteral("untouched"));
    // Starts at 7 to show that a failed search writes 0 and does not leave an older id behind.
    std::int32_t found = 7;
    EXPECT_FALSE(module->FindAccountByName(QStringLiteral("nobody"), found));
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(module->UpdateFollowerCount(unknown, 5));
    EXPECT_FALSE(module->FollowerCountDiffers(unknown, 0));
}

// Follows an account through adding, reading, renaming and reloading, and ends with the rule that
// its four secrets can be read through the module but appear in clear neither in the bound table
// nor in the database or the log. The log capture starts before the first save so that no text is
// missed.
TEST_F(MicroBlogAccountData, AccountsAreAddedUpdatedAndFoundWithoutRegardToCase)
{
    LogCapture log;
    module->LoadData();
    EXPECT_FALSE(module->HasAccounts());
    TPvLkMicroBlogAccountRec first = newAccount(QStringLiteral("Work"), QStringLiteral("Walter"));
    QString error;
    ASSERT_TRUE(module->UpdateAccount(first, &error)) << error.toStdString();
    ASSERT_GT(first.AccountId, 0);
    EXPECT_TRUE(module->HasAccounts());
    // Exactly one post for one save, carrying the id that the store has just assigned.
    EXPECT_EQ(hubHost.posts, (QList<QList<qintptr>>{{kAccountUpdated, first.AccountId, 2}}));

    // read back through the module, the secrets included
    TPvLkMicroBlogAccountRec read;
    module->GetAccount(first.AccountId, false, read);
    EXPECT_EQ(read.AccountId, first.AccountId);
    EXPECT_EQ(read.AccountName, QStringLiteral("Work"));
    EXPECT_EQ(read.Username, QStringLiteral("Walter"));
    EXPECT_EQ(read.AccountUserId, QStringLiteral("id-Walter"));
    EXPECT_EQ(read.HostId, kJiwai);
    EXPECT_EQ(read.Password, first.Password);
    EXPECT_EQ(read.Token, first.Token);
    EXPECT_EQ(read.TokenSecret, first.TokenSecret);
    EXPECT_EQ(read.PrivateKey, first.PrivateKey);
    EXPECT_EQ(read.AppKey, first.AppKey);
    EXPECT_EQ(read.Homepage, first.Homepage);
    QString userId, password, display, user;
    ASSERT_TRUE(module->GetAccountLogin(first.AccountId, userId, password, display, user));
    EXPECT_EQ(QStringList({userId, password, display, user}),
              QStringList({QStringLiteral("id-Walter"), first.Password, QStringLiteral("Display Walter"), QStringLiteral("Walter")}));

    // look-ups without regard to case, the user name only at its service
    std::int32_t found = 0;
    EXPECT_TRUE(module->FindAccountByName(QStringLiteral("wORK"), found));
    EXPECT_EQ(found, first.AccountId);
    EXPECT_TRUE(module->FindAccountByUser(QStringLiteral("walter"), kJiwai));
    EXPECT_FALSE(module->FindAccountByUser(QStringLiteral("walter"), kJiwai + 1));

    // an update renames the row and posts again
    first.AccountName = QStringLiteral("Work Renamed");
    // The record still carries the id from the first save, so UpdateAccount changes the existing
    // row, and the record count below stays at 1.
    first.FollowerCount = 12;
    ASSERT_TRUE(module->UpdateAccount(first, &error)) << error.toStdString();
    EXPECT_EQ(module->GetAccountName(first.AccountId), QStringLiteral("Work Renamed"));
    EXPECT_EQ(module->GetAccountFollowerCount(first.AccountId), 12);
    EXPECT_EQ(hubHost.posts.size(), 2);
    EXPECT_EQ(module->cdsMicroBlogAccount->recordCount(), 1);

    // the bound rows are in name order
    const std::int32_t second = stored(newAccount(QStringLiteral("Alpha"), QStringLiteral("al")));
    // "Alpha" was stored after "Work Renamed" but sorts before it, so finding it in the first row
    // proves the order by name and not by insertion.
    module->cdsMicroBlogAccount->first();
    EXPECT_EQ(module->GetCurrentAccountId(), second);
    EXPECT_EQ(module->GetCurrentAccountName(), QStringLiteral("Alpha"));

    // a new module reads what was stored, secrets opened
    auto again = newModule();
    // This module shares the database and passkey with the first one but not its memory, so the
    // secrets it returns were unsealed from the stored columns.
    again->LoadData();
    TPvLkMicroBlogAccountRec reread;
    again->GetAccount(first.AccountId, false, reread);
    EXPECT_EQ(reread.AccountName, QStringLiteral("Work Renamed"));
    EXPECT_EQ(reread.Token, first.Token);
    EXPECT_EQ(reread.PrivateKey, first.PrivateKey);
    EXPECT_EQ(again->GetAccountFollowerCount(first.AccountId), 12);
    EXPECT_EQ(again->cdsMicroBlogAccount->recordCount(), 2);
    again.reset();
    // The second module is destroyed first and the global is then set to the fixture's module, so
    // the hub's host again asks a living object.
    dmMicroBlogAccount = module.get();

    // no plain secret in the bound rows, the database columns or the log
    const QStringList secrets = {first.Password, first.Token, first.TokenSecret, first.PrivateKey};
    const QStringList bound = boundValues();
    // Reads the columns of all rows, not just the first account's, so a secret written into the
    // wrong row would be noticed as well.
    const QString columns = rows(QStringLiteral("select PQZJMBA_PASSWORD, PQZJMBA_TOKEN, PQZJMBA_TOKEN_SECRET, PQZJMBA_APP_SECRET_KEY "
                                                "from PV_QZJ_MICRO_BLOG_ACCOUNT"))
                                .join(u'\n');
    for (const QString& secret : secrets) {
        SCOPED_TRACE(secret.toStdString());
        for (const QString& value : bound)
            EXPECT_FALSE(value.contains(secret));
        EXPECT_FALSE(columns.contains(secret));
        EXPECT_FALSE(LogCapture::all().contains(secret));
    }
    // The search above would also pass on empty columns, so this checks that each of the four
    // columns really holds a sealed value, recognised by its prefix "PV1$".
    for (const QString& column : rows(QStringLiteral("select PQZJMBA_PASSWORD, PQZJMBA_TOKEN, PQZJMBA_TOKEN_SECRET, PQZJMBA_APP_SECRET_KEY "
                                                    "from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1")
                                         .arg(first.AccountId))
                                .first()
                                .split(u'|'))
        EXPECT_TRUE(column.startsWith(QLatin1String("PV1$"))) << column.toStdString();
    // Index -1 means that the bound table has no such field at all. A view bound to the table
    // therefore cannot show a secret, not even in its sealed form.
    for (const char* field : {"Password", "Token", "TokenSecret", "PrivateKey"})
        EXPECT_EQ(module->cdsMicroBlogAccountTable->fieldIndex(QString::fromLatin1(field)), -1) << field;
}

// Every refusal, whether it comes from the store's own checks or from the database engine, must
// give a reason and leave the database, the bound rows and the main window as they were.
TEST_F(MicroBlogAccountData, RefusalsChangeNothingAndGiveTheStoresReason)
{
    LogCapture log;
    module->LoadData();
    const std::int32_t id = stored(newAccount(QStringLiteral("Home"), QStringLiteral("hank")));
    hubHost.posts.clear();
    const QStringList before = rows(QStringLiteral("select PQZJMBA_ID, PQZJMBA_NAME from PV_QZJ_MICRO_BLOG_ACCOUNT order by PQZJMBA_ID"));

    struct Case {
        const char* name;
        TPvLkMicroBlogAccountRec account;
        const char* reason;
    };
    TPvLkMicroBlogAccountRec renamed = newAccount(QStringLiteral("other"), QStringLiteral("olga"));
    const std::int32_t other = stored(renamed);
    // Storing an account posts a message, so the list is emptied once the set-up is done. From
    // here on any post would come from a change that should have been refused.
    hubHost.posts.clear();
    // stored() worked on a copy, so this record still has no id. With the id set, the case becomes
    // a rename of "other" to a name that differs from "Home" only in case, and not an attempt to
    // add an account.
    renamed.AccountId = other;
    renamed.AccountName = QStringLiteral("hOmE");
    TPvLkMicroBlogAccountRec gone = newAccount(QStringLiteral("Gone"), QStringLiteral("gus"));
    // No row has this id, so the update must be refused and must not turn into an insert.
    gone.AccountId = id + 500;
    // The reasons quote the name as the caller typed it, "HOME" or "hOmE", and not the stored
    // "Home". The long user name has 101 characters, one more than the 100 that another test
    // stores successfully.
    const Case cases[] = {
        {"a new account with a name taken in another case", newAccount(QStringLiteral("HOME"), QStringLiteral("harry")),
         "Another microblog account already has the name \"HOME\"."},
        {"an account renamed to a name taken in another case", renamed, "Another microblog account already has the name \"hOmE\"."},
        {"an account no longer stored", gone, "The microblog account is no longer stored."},
        {"a user name too long", newAccount(QStringLiteral("Long"), QString(101, u'x')), "The user name is too long to be stored."},
    };
    // Taken once, when both accounts are stored and before any refusal. Each case must leave
    // exactly these ids and names, so a partial write in one case cannot hide behind the next.
    const QStringList after = rows(QStringLiteral("select PQZJMBA_ID, PQZJMBA_NAME from PV_QZJ_MICRO_BLOG_ACCOUNT order by PQZJMBA_ID"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // UpdateAccount takes a record it can write to, while the cases are const, so each one
        // works on its own copy.
        TPvLkMicroBlogAccountRec account = c.account;
        QString error;
        EXPECT_FALSE(module->UpdateAccount(account, &error));
        EXPECT_EQ(error, QString::fromUtf8(c.reason));
        EXPECT_EQ(rows(QStringLiteral("select PQZJMBA_ID, PQZJMBA_NAME from PV_QZJ_MICRO_BLOG_ACCOUNT order by PQZJMBA_ID")), after);
        EXPECT_EQ(module->cdsMicroBlogAccount->recordCount(), 2);
        EXPECT_TRUE(hubHost.posts.isEmpty());
    }
    // The refused rename must not have reached the bound row either: the store has to accept the
    // change before the row takes it over.
    EXPECT_EQ(module->GetAccountName(other), QStringLiteral("other"));
    EXPECT_EQ(after.size(), before.size() + 1);

    // a delete the engine refuses keeps the row, its secrets and the scheduled backups
    execOn(file.path(), QStringLiteral("create exception PV_TEST_KEEP 'This account is kept.'"));
    // The trigger fires before the delete and raises the exception only for the row with this id,
    // so the refusal comes from the engine itself and other rows can still be deleted.
    execOn(file.path(), QStringLiteral("create trigger PV_TEST_KEEP_BD for PV_QZJ_MICRO_BLOG_ACCOUNT active before delete position 0 as\n"
                                       "begin\n  if (old.PQZJMBA_ID = %1) then exception PV_TEST_KEEP;\nend")
                            .arg(id));
    // Covers two ways to fail: the first id is stopped by the trigger, the second has no row. Both
    // must report an error and leave the two bound rows.
    for (const std::int32_t refused : {id, id + 500}) {
        SCOPED_TRACE(refused);
        QString error;
        EXPECT_FALSE(module->DeleteAccount(refused, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(module->cdsMicroBlogAccount->recordCount(), 2);
    }
    QString error;
    EXPECT_FALSE(module->DeleteAccount(id, &error));
    EXPECT_TRUE(error.contains(QLatin1String("This account is kept."))) << error.toStdString();
    // The row alone is not enough: the password must still be readable after the failed deletes,
    // so the module may not drop its secrets before the store has agreed.
    TPvLkMicroBlogAccountRec kept;
    module->GetAccount(id, false, kept);
    EXPECT_EQ(kept.Password, QStringLiteral("pw-hank-secret"));
    EXPECT_FALSE(LogCapture::all().contains(QLatin1String("pw-hank-secret")));
}

// Deleting an account has effects in three places: the bound and stored rows, the secrets the
// module holds, and the backup schedule in the manager. A second account shows that the deletion
// reaches only its own entries.
TEST_F(MicroBlogAccountData, ADeletedAccountLeavesItsRowsSecretsAndScheduledBackups)
{
    module->LoadData();
    TPvLkMicroBlogAccountRec gone = newAccount(QStringLiteral("Gone"), QStringLiteral("gus"));
    TPvLkMicroBlogAccountRec kept = newAccount(QStringLiteral("Kept"), QStringLiteral("kim"));
    gone.AccountId = stored(gone);
    kept.AccountId = stored(kept);
    // Refills both records from the module, so the schedules are set up with the accounts as it
    // gives them out, login data included.
    module->GetAccount(gone.AccountId, false, gone);
    module->GetAccount(kept.AccountId, false, kept);
    ASSERT_TRUE(hub->SetMicroBlogAutoUpdate(gone));
    ASSERT_TRUE(hub->SetMicroBlogAutoUpdate(kept));

    QString error;
    ASSERT_TRUE(module->DeleteAccount(gone.AccountId, &error)) << error.toStdString();
    EXPECT_EQ(module->GetAccountName(gone.AccountId), QString());
    EXPECT_EQ(module->cdsMicroBlogAccount->recordCount(), 1);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1").arg(gone.AccountId)),
              QStringList{QStringLiteral("0")});
    // The record starts empty and the module does not write to it for an id it no longer has, so
    // an empty password shows that the secret cannot be fetched any more.
    TPvLkMicroBlogAccountRec after;
    module->GetAccount(gone.AccountId, false, after);
    EXPECT_TRUE(after.Password.isEmpty());

    // the manager schedules the kept account only: its first tick comes at once
    IPvLkMicroBlogManager& manager = *hub->MicroBlogManager();
    // The hub has its own handler on the manager. It is kept and put back below, because the
    // replacement refers to a local set and must not be called after this test ends.
    const auto hubHandler = manager.GetOnAutoUpdateNeed();
    QSet<std::int32_t> scheduled;
    manager.SetOnAutoUpdateNeed([&](TPvLkMicroBlogAutoUpdateNeedInfoRec& need) { scheduled.insert(need.Account.AccountID); });
    // Switching the schedule on makes the manager ask for the accounts that are due, which fills
    // the set, so it can be switched off on the next line without waiting for the interval.
    ASSERT_TRUE(manager.SetScheduleEnabled(true, 60));
    manager.SetScheduleEnabled(false, 0);
    manager.SetOnAutoUpdateNeed(hubHandler);
    hub->RemoveMicroBlogAutoUpdate(kept.AccountId); // the manager outlives the test
    EXPECT_EQ(scheduled, QSet<std::int32_t>{kept.AccountId});
}

TEST_F(MicroBlogAccountData, ADeletedAccountsNodesLeaveTheListTree)
{
    module->LoadData();
    // The tree is loaded before any account is stored here, so the nodes counted later were added
    // by UpdateAccount and not by the first load.
    list->LoadLists();
    if (!list->cdsMicroBlogListTable)
        GTEST_SKIP() << "the list tree is not built in this tree";
    TPvLkMicroBlogAccountRec gone = newAccount(QStringLiteral("Gone"), QStringLiteral("gus"));
    TPvLkMicroBlogAccountRec kept = newAccount(QStringLiteral("Kept"), QStringLiteral("kim"));
    gone.AccountId = stored(gone);
    kept.AccountId = stored(kept);
    // Counts the rows of the tree that carry the account id; the comparison adds 1 or 0 for each
    // row. It reads the table afresh at each call, so the same lambda serves before and after the
    // delete.
    const auto nodesOf = [&](std::int32_t accountId) {
        const pv::DataTable& tree = *list->cdsMicroBlogListTable;
        int n = 0;
        for (pv::RowId row : tree.rowIds())
            n += tree.record(row).asInteger(QStringLiteral("AccountId")) == accountId;
        return n;
    };
    EXPECT_GT(nodesOf(gone.AccountId), 0);
    // a refused delete keeps them
    QString error;
    // The sum of both ids plus 100 is larger than either of them, so it names no account. With the
    // ids 1 and 2 it would be 103.
    EXPECT_FALSE(module->DeleteAccount(gone.AccountId + kept.AccountId + 100, &error));
    EXPECT_GT(nodesOf(gone.AccountId), 0);
    ASSERT_TRUE(module->DeleteAccount(gone.AccountId, &error)) << error.toStdString();
    EXPECT_EQ(nodesOf(gone.AccountId), 0);
    EXPECT_GT(nodesOf(kept.AccountId), 0);
}

TEST_F(MicroBlogAccountData, AnUpdateMovesTheListTreeToTheAccount)
{
    module->LoadData();
    list->LoadLists();
    if (!list->cdsMicroBlogListTable)
        GTEST_SKIP() << "the list tree is not built in this tree";
    // The controller has to exist before the account is stored, since the save is what moves its
    // focus to the new account. It is given back before TearDown destroys the list module.
    TPvLkNoteMicroBlogListDataController* view = list->CreateListController(true);
    const std::int32_t id = stored(newAccount(QStringLiteral("Tree"), QStringLiteral("tom")));
    EXPECT_EQ(view->GetFocusedId(), id);
    list->ReleaseListController(view);
}

TEST_F(MicroBlogAccountData, OlderClearSecretsAreReadAndSealedAtTheNextSave)
{
    // Written directly with SQL and not through the module, because UpdateAccount would seal the
    // secrets. This gives a row whose three secret columns hold plain text, with a fixed id of 41
    // for the reads that follow.
    execOn(file.path(),
           QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                          "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_TOKEN, PQZJMBA_TOKEN_SECRET, PQZJMBA_HOST_ID, PQZJMBA_USERHASH, "
                          "PQZJMBA_FOLLOWER_COUNT) values (41, 'u1', 'Old', 'olduser', 'Old User', 'plainpw', 'plaintok', 'plainsec', ?, 'x', 3)"),
           {kJiwai});
    module->LoadData();
    TPvLkMicroBlogAccountRec old;
    module->GetAccount(41, false, old);
    // The stored text has no "PV1$" prefix and is returned as it stands, so such rows stay usable
    // until they are saved again.
    EXPECT_EQ(old.Password, QStringLiteral("plainpw"));
    EXPECT_EQ(old.Token, QStringLiteral("plaintok"));
    EXPECT_EQ(module->GetAccountFollowerCount(41), 3);
    // a 100-character token and user name fit the widened columns once sealed
    old.Token = QString(100, u'\u00e9');
    // The user name is not sealed and takes 100 characters as they are. The token is the harder
    // case: its character needs two bytes in UTF-8, so 100 of them make 200 bytes before sealing
    // adds its own share.
    old.Username = QString(100, u'u');
    QString error;
    ASSERT_TRUE(module->UpdateAccount(old, &error)) << error.toStdString();
    const QStringList columns =
        rows(QStringLiteral("select PQZJMBA_PASSWORD, PQZJMBA_TOKEN, PQZJMBA_TOKEN_SECRET, PQZJMBA_USER_NAME from PV_QZJ_MICRO_BLOG_ACCOUNT"))
            .first()
            .split(u'|');
    // Password and token secret were not edited, yet one save seals all three columns. The fourth
    // column, the user name, must stay in clear.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(columns[i].startsWith(QLatin1String("PV1$"))) << columns[i].toStdString();
    EXPECT_EQ(columns[3], QString(100, u'u'));
    auto again = newModule();
    again->LoadData();
    TPvLkMicroBlogAccountRec reread;
    again->GetAccount(41, false, reread);
    EXPECT_EQ(reread.Token, QString(100, u'\u00e9'));
    EXPECT_EQ(reread.Password, QStringLiteral("plainpw"));
    again.reset();
    dmMicroBlogAccount = module.get();
}

TEST_F(MicroBlogAccountData, FollowerCountsAreStoredUnderTheLockAndAnnounced)
{
    module->LoadData();
    const std::int32_t id = stored(newAccount(QStringLiteral("Count"), QStringLiteral("carl")));
    QList<QPair<std::int32_t, std::int32_t>> events;
    module->OnFollowerCountChanged = [&](std::int32_t account, std::int32_t count) { events.append({account, count}); };
    EXPECT_TRUE(module->FollowerCountDiffers(id, 9));
    // A successful update has to arrive in three places: the bound row, the database column and
    // the event. The lines below and the event list at the end check each of them.
    ASSERT_TRUE(module->UpdateFollowerCount(id, 9));
    EXPECT_FALSE(module->FollowerCountDiffers(id, 9));
    EXPECT_EQ(module->GetAccountFollowerCount(id), 9);
    EXPECT_EQ(rows(QStringLiteral("select PQZJMBA_FOLLOWER_COUNT from PV_QZJ_MICRO_BLOG_ACCOUNT where PQZJMBA_ID = %1").arg(id)),
              QStringList{QStringLiteral("9")});
    // a count the store does not take changes no row and fires nothing
    EXPECT_FALSE(module->UpdateFollowerCount(id + 100, 4));
    // Exactly one event is left from two calls, so the refused count for id + 100 was not
    // announced.
    EXPECT_EQ((events), (QList<QPair<std::int32_t, std::int32_t>>{{id, 9}}));
}

TEST_F(MicroBlogAccountData, PostArchivesAndUserPicturesPassThroughToTheStore)
{
    module->LoadData();
    TPvLkMicroBlogAccountRec account = newAccount(QStringLiteral("Archive"), QStringLiteral("amy"));
    account.AccountId = stored(account);
    // Built in a lambda that is called at once, so the record can be const although its id is
    // known only after it has been stored.
    const TPvLkMicroBlogAccountRec other = [&] {
        TPvLkMicroBlogAccountRec o = newAccount(QStringLiteral("Other"), QStringLiteral("otto"));
        o.AccountId = stored(o);
        return o;
    }();
    // a downloaded message as a note of each account
    const auto message = [&](std::int32_t accountId, const QString& statusId) {
        TPvQjNoteInfoRec note;
        note.Content = QStringLiteral("note ") + statusId;
        TPvLkMicroBlogPostRec post;
        post.ServerPostId = statusId;
        post.AccountId = accountId;
        post.HostId = kJiwai;
        post.PostType = 2;
        post.Sender.UserId = QStringLiteral("id-amy");
        post.Sender.Username = QStringLiteral("amy");
        note.Posts.append(post);
        std::uint8_t outcome = 0;
        bool newUser = false;
        TPvQjExecResultRec r;
        EXPECT_TRUE(db->Note()->SaveMessageAsNote(note, false, outcome, newUser, r)) << r.Message.toStdString();
        // SaveMessageAsNote fills in the note's id, but the later calls need the id of the post
        // row. It is looked up by the service's own status id, which is different for each message
        // made here and so matches one row.
        const QStringList ids = rows(QStringLiteral("select PQZJMBP_ID from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_POST_ID = '%1'").arg(statusId));
        EXPECT_EQ(ids.size(), 1);
        return std::pair{note.Id, ids.value(0).toInt()};
    };
    const auto [note1, post1] = message(account.AccountId, QStringLiteral("71"));
    const auto [note2, post2] = message(account.AccountId, QStringLiteral("72"));
    const auto [note3, post3] = message(other.AccountId, QStringLiteral("73"));
    const auto status = [&](std::int32_t post) {
        return rows(QStringLiteral("select PQZJMBP_POST_STATUS from PV_QZJ_MICRO_BLOG_POST where PQZJMBP_ID = %1").arg(post));
    };

    // deleted online: the note to refresh; a post of another account is not touched
    EXPECT_EQ(module->MarkPostDeletedOnline(account.AccountId, {post1, post3}), note1);
    // Of the two posts passed in, only the one belonging to the account gets status 4. The other
    // account's post is checked with EXPECT_NE, because what matters is that it was not marked,
    // not which status it has.
    EXPECT_EQ(status(post1), QStringList{QStringLiteral("4")});
    EXPECT_NE(status(post3), QStringList{QStringLiteral("4")});
    // With no post of this account in the list nothing is marked, and the result is 0 because
    // there is no note to refresh.
    EXPECT_EQ(module->MarkPostDeletedOnline(account.AccountId, {post3}), 0);

    // the archive of a post goes, its note stays
    EXPECT_TRUE(module->DeletePostArchive(account.AccountId, {post2, post3}, 0));
    // No row comes back for the removed post, while the other account's post, passed in the same
    // call, still has one. The call reports success although it skipped that one.
    EXPECT_TRUE(status(post2).isEmpty());
    EXPECT_EQ(status(post3).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_NOTE where PQZJN_ID in (%1, %2)").arg(note2).arg(note3)),
              QStringList{QStringLiteral("2")});

    // a picture of the account's own user, of a stored user, and of no one stored
    const QByteArray picture = pngOf(0xFF102030);
    EXPECT_TRUE(module->SaveUserPicture(account.AccountId, QStringLiteral("id-amy"), picture));
    EXPECT_EQ(module->LoadUserPicture(account.AccountId, QStringLiteral("id-amy")), picture);
    TPvLkMicroBlogFriendRec bob;
    bob.ServerUserId = QStringLiteral("u-bob");
    bob.Username = QStringLiteral("bob");
    ASSERT_GT(module->AddFriend(account.AccountId, PvMicroBlogFriendKind::Following, bob), 0);
    EXPECT_TRUE(module->SaveUserPicture(account.AccountId, QStringLiteral("u-bob"), picture));
    EXPECT_EQ(module->LoadUserPicture(other.AccountId, QStringLiteral("u-bob")), picture); // one user per service
    EXPECT_FALSE(module->SaveUserPicture(account.AccountId, QStringLiteral("u-nobody"), picture));
    EXPECT_TRUE(module->DeleteFriend(account.AccountId, QStringLiteral("u-bob")));
    EXPECT_FALSE(module->DeleteFriend(account.AccountId, QStringLiteral("u-bob")));
}

TEST_F(MicroBlogAccountData, FocusedFriendCountsAskTheStoreAndFetchMissingPictures)
{
    module->LoadData();
    TPvLkMicroBlogAccountRec account = newAccount(QStringLiteral("Focus"), QStringLiteral("fay"));
    account.AccountId = stored(account);
    const QByteArray picture = pngOf(0xFF405060);
    TPvLkMicroBlogFriendRec bob;
    bob.ServerUserId = QStringLiteral("u-bob");
    bob.Username = QStringLiteral("bob");
    bob.Picture = picture;
    ASSERT_GT(module->AddFriend(account.AccountId, PvMicroBlogFriendKind::Following, bob), 0);
    TPvQjNoteInfoRec note;
    note.Content = QStringLiteral("from bob");
    TPvLkMicroBlogPostRec post;
    post.ServerPostId = QStringLiteral("81");
    post.AccountId = account.AccountId;
    post.HostId = kJiwai;
    post.PostType = 1;
    post.Sender.UserId = QStringLiteral("u-bob");
    post.Sender.Username = QStringLiteral("bob");
    note.Posts.append(post);
    std::uint8_t outcome = 0;
    bool newUser = false;
    TPvQjExecResultRec r;
    ASSERT_TRUE(db->Note()->SaveMessageAsNote(note, false, outcome, newUser, r)) << r.Message.toStdString();

    for (const bool byListKind : {true, false}) {
        SCOPED_TRACE(byListKind);
        TPvLkMicroBlogFocusFriendDataController controller;
        TPvLkMicroBlogFocusFriendInfoRec withPicture;
        withPicture.UserId = QStringLiteral("u-bob");
        withPicture.AccountId = account.AccountId;
        // Bytes that differ from the stored picture, so a picture that was already there and got
        // replaced would be noticed.
        withPicture.Picture = QByteArray("kept");
        withPicture.ImageIndex = 5;
        TPvLkMicroBlogFocusFriendInfoRec withoutPicture = withPicture;
        // Same user and account as the first item, but without a picture: this is the item for
        // which the store may be asked.
        withoutPicture.Picture.clear();
        controller.AddFriend(withPicture);
        controller.AddFriend(withoutPicture);
        module->RefreshFocusFriendCounts(controller, byListKind);
        // what the store counts for the user decides whether the picture is fetched
        const int count = byListKind ? db->MicroBlogAccount()->SetFocusState(account.AccountId, QStringLiteral("u-bob"), true, 3, r)
                                     : db->MicroBlogAccount()->SetFocusState(account.AccountId, QStringLiteral("u-bob"), true, 14, r);
        for (const TPvLkMicroBlogFocusFriendInfoRec& item : controller.Items) {
            // Each item starts with ImageIndex 5, so -1 shows that the refresh drops the old
            // index, also for the item that keeps its picture.
            EXPECT_EQ(item.ImageIndex, -1);
            EXPECT_EQ(item.ListKinds, 14);
        }
        EXPECT_EQ(controller.Items[0].Picture, QByteArray("kept"));
        // The expectation follows the count the store gave above: with a count over 0 the missing
        // picture must have been fetched, otherwise it must still be empty.
        EXPECT_EQ(controller.Items[1].Picture, count > 0 ? picture : QByteArray());
    }
}

// The hub asks for logins from the microblog manager's threads while the main thread changes rows:
// every answer is one whole account as stored at some moment.
TEST_F(MicroBlogAccountData, WorkerThreadsReadWholeAccountsWhileRowsChange)
{
    module->LoadData();
    TPvLkMicroBlogAccountRec account = newAccount(QStringLiteral("Busy"), QStringLiteral("v0"));
    account.AccountId = stored(account);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    // Reads logins without a pause until told to stop. It captures the counters and the account by
    // reference, so it has to be joined before they go out of scope.
    std::thread reader([&] {
        while (!done) {
            QString userId, password, display, user;
            if (module->GetAccountLogin(account.AccountId, userId, password, display, user)) {
                // the account of version n has the user "vn" and the password "pw-vn-secret"
                if (password != QStringLiteral("pw-%1-secret").arg(user) || display != QStringLiteral("Display ") + user)
                    ++torn;
                ++reads;
            }
        }
    });
    // Each round replaces the whole account: round 7 has the user "v7" and the password
    // "pw-v7-secret". A reader that got "v7" together with "pw-v6-secret" would have seen a
    // half-changed account and would count it as torn.
    for (int i = 1; i <= 300; ++i) {
        TPvLkMicroBlogAccountRec next = newAccount(QStringLiteral("Busy"), QStringLiteral("v%1").arg(i));
        next.AccountId = account.AccountId;
        module->AddOrUpdateAccountRow(next);
    }
    // The 300 changes may be over before the reader has had a turn. Waiting for at least one
    // successful read keeps the check for torn answers from passing on no data.
    ASSERT_TRUE(pumpUntil([&] { return reads > 0; }));
    // The flag has to be set before the join, since the reader leaves its loop only when it sees
    // it.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(module->GetAccountName(account.AccountId), QStringLiteral("Busy"));
}

TEST_F(MicroBlogAccountData, ADeleteRequestReachesTheServiceForOwnStatusesOnly)
{
    module->LoadData();
    TPvLkMicroBlogAccountRec account = newAccount(QStringLiteral("Poster"), QStringLiteral("me"));
    account.AccountUserId = QStringLiteral("u1");
    account.Token.clear();
    account.TokenSecret.clear();
    account.AccountId = stored(account);
    // The peer's answer is registered before the request goes out. It carries the same status id,
    // 53, as the path.
    MicroBlogPeer::instance().reply(QStringLiteral("jiwai"), QStringLiteral("POST"), QStringLiteral("/statuses/destroy/53.xml"),
                                    QStringLiteral("<?xml version=\"1.0\"?><status><id>53</id><text>t</text></status>"));
    module->RequestDeleteStatus(QStringLiteral("52"), 2, true, true, true, account.AccountId); // the local copy only
    module->RequestDeleteStatus(QStringLiteral("51"), 2, true, false, false, account.AccountId); // someone else's
    // The only one of the three requests that may reach the service. The two that must send
    // nothing are made before it, so waiting for this one also gives them time to show up in the
    // log.
    module->RequestDeleteStatus(QStringLiteral("53"), 2, false, false, true, account.AccountId);
    // Lists the peer's log as "METHOD path" and keeps only the destroy calls, so other requests
    // the library may make do not disturb the comparison.
    const auto asked = [] {
        QStringList paths;
        for (const QJsonValue v : MicroBlogPeer::instance().log())
            paths << v.toObject().value(QStringLiteral("method")).toString() + u' ' + v.toObject().value(QStringLiteral("path")).toString();
        return paths.filter(QStringLiteral("/statuses/destroy/"));
    };
    ASSERT_TRUE(pumpUntil([&] { return !asked().isEmpty(); }));
    // The exact list proves two things at once: status 53 was asked for once, and nothing was sent
    // for 51 and 52.
    EXPECT_EQ(asked(), QStringList{QStringLiteral("POST /statuses/destroy/53.xml")});
    // its answer raises the deletion alert of the account
    ASSERT_TRUE(pumpUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts[0].Kind, 7);
    EXPECT_TRUE(alerts[0].Status.Succeeded);
    EXPECT_EQ(alerts[0].MicroBlogInfo.AccountId, account.AccountId);
    // The alert's AccountName carries the display name, "Display me", and not the account's own
    // name "Poster".
    EXPECT_EQ(alerts[0].MicroBlogInfo.AccountName, account.DisplayName);
}

} // namespace mbaccount
