// A blog account added to the tree reloads the lists it brought something for, through the hooks the
// program connects: upload targets (rebuilt with the account's media blog), categories, tags, the
// web albums and the blog-list view.
#include "common/TestSupport.h"

#include "app/PvJAppConnect.h"
#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmArticleTag.h"
#include "article_library/dmMyArticle.h"
#include "core/PvQjFileStorage.h"
#include "main_window/frmPvJMain.h"
#include "photos/dmImageUploadMethod.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmArticleCategory.h"
#include "publishing/dmBlogListCategory.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The targets the session would list: the blog account the tests add, with its blog. The hooks
// run without a database, so the store answers from memory.
class ListedTargets final : public pv::InterfacedObject<IPvQjDBTaskOnlineAlbums> {
public:
    // Answers with two rows linked by parent id: account 601 at the top with Pid -1 and blog 701
    // below it. Their types 10 and 11 place them last, in that order, when targets() sorts by
    // type, which gives the "Travel/Roads" ending of the expected lines.
    TPvLkOnlineAlbumDataArray GetOnlineAlbums(TPvQjExecResultRec&) override
    {
        TPvLkOnlineAlbumDataRec account;
        account.Id = 601;
        account.Pid = -1;
        account.AlbumType = 10;
        account.Name = QStringLiteral("Travel");
        TPvLkOnlineAlbumDataRec blog;
        blog.Id = 701;
        blog.Pid = 601;
        blog.AlbumType = 11;
        blog.Name = QStringLiteral("Roads");
        blog.Configured = 1;
        return {account, blog};
    }
    void SetUseAsWebAlbum(std::int32_t, std::uint8_t, TPvQjExecResultRec&, bool) override {}
};

// Points the program's global module pointers at members of the fixture, so that the hooks reach
// objects whose load counters and tables the tests can read.
class AccountHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The main window keeps its settings in a private home.
        for (const auto& [var, folder] : {std::pair{"HOME", ""}, std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"}}) {
            // The old value is read before it is overwritten, for TearDown to put back. An empty
            // folder name stands for the private home itself.
            m_saved.append({var, qgetenv(var)});
            qputenv(var, (*folder ? m_home.file(QString::fromLatin1(folder)) : m_home.path()).toUtf8());
        }
        m_storage = std::make_unique<TPvQjFileStorage>(m_home.file(QStringLiteral("settings")));
        PvQjFileStorage = m_storage.get();
        PvJConnectSubsystems();
        m_uploads.Store = pv::makeIntf<ListedTargets>();
        dmImageUploadMethod = &m_uploads;
        dmBlogListCategory = &m_blogCategories;
        dmArticleCategory = &m_articleCategories;
        dmArticleTag = &m_tags;
        dmMyArticle = &m_module;
        // Made last, when the storage, the hooks and the module pointers are in place, and taken
        // down first.
        m_main = std::make_unique<TfrmPvJMain>();
    }
    void TearDown() override
    {
        // The window goes while the modules it was built with still exist, and before their global
        // pointers are cleared.
        m_main.reset();
        // Objects released with deleteLater wait for an event loop, which these tests do not run.
        // Delivering their events here deletes them before the modules are gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dmMyArticle = nullptr;
        dmArticleTag = nullptr;
        dmArticleCategory = nullptr;
        dmBlogListCategory = nullptr;
        dmImageUploadMethod = nullptr;
        PvJDisconnectSubsystems();
        PvQjFileStorage = nullptr;
        m_storage.reset();
        for (const auto& [var, value] : m_saved)
            qputenv(var, value);
    }

    // The upload targets' names as the rebuilt tree holds them ("-" before any rebuild).
    std::string targets() const
    {
        // The index on AlbumType makes the order of the names independent of the order in which
        // the rows were inserted.
        pv::DataCursor c(m_uploads.OnlineAlbumCompleteTreeTable);
        c.setIndexFieldNames(QStringLiteral("AlbumType"));
        QStringList names;
        for (c.first(); !c.eof(); c.next())
            names << c.asString(QStringLiteral("Name"));
        return names.isEmpty() ? std::string("-") : names.join(QLatin1Char('/')).toStdString();
    }
    // What the lists reloaded and the main window's messages, in one line.
    std::string heard() const
    {
        // One string covers counters and messages together, so a list that reloads without need
        // fails a test just as a missing reload does. Messages stand in order of arrival, so their
        // order is checked too.
        std::string out = "targets " + targets() + ", blog categories " + std::to_string(m_blogCategories.LoadCount)
            + ", article categories " + std::to_string(m_articleCategories.LoadCount) + ", tags " + std::to_string(m_tags.LoadCount);
        for (const auto& m : m_main->ReceivedMessages)
            out += ", message " + std::to_string(m.msg) + "(" + std::to_string(m.wParam) + "," + std::to_string(m.lParam) + ")";
        return out;
    }
    void reset()
    {
        // Emptying the tree makes "-" mean that no rebuild has happened since. The counters and
        // messages also add up from round to round and have to be cleared with it.
        m_uploads.OnlineAlbumCompleteTreeTable->emptyTable();
        m_blogCategories.LoadCount = m_articleCategories.LoadCount = m_tags.LoadCount = 0;
        m_main->ReceivedMessages.clear();
    }

    // Declared first and so destroyed last, after the members that may keep files in the folder.
    pvtest::TempFolder m_home;
    QList<std::pair<const char*, QByteArray>> m_saved;
    std::unique_ptr<TPvQjFileStorage> m_storage;
    TdmImageUploadMethod m_uploads;
    TdmBlogListCategory m_blogCategories;
    TdmArticleCategory m_articleCategories;
    TdmArticleTag m_tags;
    TdmMyArticle m_module;
    std::unique_ptr<TfrmPvJMain> m_main;
};

// Builds the record for account 601 with blog 701. Categories, labels and tags each hold one
// record in every case; the flags only fill the list inside it. A record with an empty inner list
// must therefore count as bringing nothing.
TPvLkBlogAccountCompleteInfoRec account(std::uint8_t features, bool categories, bool labels, bool tags)
{
    TPvLkBlogAccountCompleteInfoRec info;
    info.Account.Id = 601;
    info.Account.Name = QStringLiteral("Travel");
    info.Account.HostId = 7;
    info.Account.Features = features;
    TPvLkBlogListInfoRec blog;
    blog.Id = 701;
    blog.Name = QStringLiteral("Roads");
    info.BlogLists = {blog};
    info.Categories = {TPvLkSaveBlogListCategoryRec{}};
    info.Labels = {TPvLkBlogListBlogLabelRec{}};
    info.Tags = {TPvLkBlogListTagRec{}};
    if (categories)
        info.Categories[0].Categories = {TPvLkSaveCategoryRec{0, QStringLiteral("Trips"), 0}};
    if (labels)
        info.Labels[0].Labels = {TPvLkBlogLabelRec{0, QStringLiteral("road")}};
    if (tags)
        info.Tags[0].Tags = {TPvLkBlogTagRec{QStringLiteral("maps")}};
    return info;
}

TEST_F(AccountHooks, EachListReloadsWhenTheAccountBroughtSomethingForIt)
{
    struct Case {
        const char* name;
        std::uint8_t features;
        bool categories, labels, tags;
        const char* expected;
    };
    // The account and its blog are the same throughout, and only what comes with them differs.
    // Features 1 and 5 both rebuild the upload targets and send message 2321 ahead of 2246, while
    // 0 does neither. Labels alone reload both category lists, just as categories do. Message 2246
    // with the account's id comes in each case.
    const Case cases[] = {
        {"nothing new", 0, false, false, false,
         "targets -, blog categories 0, article categories 0, tags 0, message 2246(601,1)"},
        {"new media", 1 | 4, false, false, false,
         "targets Jotara/Task List/Travel/Roads, blog categories 0, article categories 0, tags 0, message 2321(0,0), message 2246(601,1)"},
        {"categories", 0, true, false, false,
         "targets -, blog categories 1, article categories 1, tags 0, message 2246(601,1)"},
        {"labels", 0, false, true, false,
         "targets -, blog categories 1, article categories 1, tags 0, message 2246(601,1)"},
        {"tags", 0, false, false, true,
         "targets -, blog categories 0, article categories 0, tags 1, message 2246(601,1)"},
        {"everything", 1, true, true, true,
         "targets Jotara/Task List/Travel/Roads, blog categories 1, article categories 1, tags 1, message 2321(0,0), message 2246(601,1)"},
    };
    // The data module's own controller and one a screen asked for hear the same hooks.
    TPvLkBlogListDataController* screen = m_module.NewBlogListDataController();
    // Two controllers with six cases each make twelve rounds, and the expected line does not
    // depend on which controller added the account.
    for (TPvLkBlogListDataController* controller : {&m_module.MasterController(), screen})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            reset();
            controller->AddCompleteAccount(account(c.features, c.categories, c.labels, c.tags));
            EXPECT_EQ(heard(), c.expected);
            // The module has to know the blog's name even when the other controller did the
            // adding.
            EXPECT_EQ(m_module.GetBlogListName(701), QStringLiteral("Roads"));
        }
    // The controller came from the module, so it is given back while the module still exists.
    m_module.FreeBlogListDataController(screen);
}

// First a handler set on the controller takes the place of the program's tag hook, then the hooks
// are disconnected as a whole.
TEST_F(AccountHooks, AControllersOwnHandlerComesFirstAndDisconnectingEndsTheHooks)
{
    TPvLkBlogListDataController& master = m_module.MasterController();
    int ownTags = 0;
    master.OnReloadTags = [&] { ++ownTags; };
    master.AddCompleteAccount(account(1, true, false, true));
    // The own handler ran once and the tag count in the next line stays 0, so the program's hook
    // was not called in addition. The other lists reload as usual.
    EXPECT_EQ(ownTags, 1);
    EXPECT_EQ(heard(), "targets Jotara/Task List/Travel/Roads, blog categories 1, article categories 1, tags 0, message 2321(0,0), message 2246(601,1)");
    master.OnReloadTags = nullptr;

    PvJDisconnectSubsystems();
    reset();
    master.AddCompleteAccount(account(1, true, true, true));
    // The account brought something for each list, yet nothing reloads and the main window gets no
    // message either.
    EXPECT_EQ(heard(), "targets -, blog categories 0, article categories 0, tags 0");
    // TearDown disconnects as well, so the hooks are connected again to keep the calls paired.
    PvJConnectSubsystems();
}

} // namespace
