// Blog groups over a real database: the module's rows and the change kinds every controller hears,
// "Blog Group Setup" driven offscreen (add, repeated and blank names, configure, remove, a store that
// refuses) and the blog-list pane refreshing when the visible blog lists change.
#include "core/db/DbTestSupport.h"

#include "article_library/PvLkBlogListDataController.h"
#include "article_library/dmMyArticle.h"
#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "platform/DateTime.h"
#include "publishing/dmBlogListProfile.h"
#include "publishing/dmBlogPostSetup.h"
#include "publishing/framBlogListView.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/frmPvJWizardBlogProfile.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>
#include <tuple>

using namespace pvtest;

namespace {

// One notification as a controller hears it. In the tests below kind 1 follows a new group, 2 a
// changed one and 3 a deleted one. The comparison lets whole lists be checked, order included.
struct Change {
    int kind;
    std::int64_t id;
    bool operator==(const Change&) const = default;
};

// Fixture for the group tests: a temporary database with three accounts and five blogs, and the
// article and group modules published through their globals. The group module is not loaded here,
// so a test that needs its rows calls LoadData itself, before or after making controllers.
class BlogGroups : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        dmMyArticle = articles.get();
        dmBlogListProfile = profiles.get();
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            // An error is kept in both lists, so a test can count errors without the questions
            // that were asked along the way.
            if (r.Icon == TPvJMessageIcon::Error)
                errors << r.Text;
            // Read at the time of the call, so a test can switch from No to Yes between two
            // questions.
            return answer;
        });
        // Travel (601) with Roads (701) and Rivers (702); Food (602) with Bread (703); the community
        // account (1) with its journals Diary (801) and Notes (802).
        account(601, "Travel");
        account(602, "Food");
        account(1, "Community");
        blog(701, 601, "Roads", 1);
        blog(702, 601, "Rivers", 1);
        blog(703, 602, "Bread", 1);
        blog(801, 1, "Diary", 1);
        blog(802, 1, "Notes", 2);
        // Runs after the accounts and blogs are stored, since the trees are built on what this
        // module has loaded.
        articles->Load();
    }
    void TearDown() override
    {
        // The service lambda holds the fixture and must not stay behind. The globals are cleared
        // next, while the modules they point to still exist.
        pv::setMessageService(previous);
        dmBlogListProfile = nullptr;
        dmMyArticle = nullptr;
        dmQessikDB = nullptr;
    }
    void account(int id, const QString& name)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                   "values (?, ?, 'me', 7, '')"),
                    {id, name});
        db->Commit();
    }
    void blog(int id, int accountId, const QString& name, int kind)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, PQZJBL_URL) "
                                   "values (?, ?, 'x', ?, ?, 'https://example.org/')"),
                    {id, name, accountId, kind});
        db->Commit();
    }
    // Every write to the group table fails in the engine from now on.
    void refuseGroupWrites()
    {
        // The exception comes first because the triggers name it. Nothing takes the triggers away
        // again, so groups that a test needs must be added before this call.
        ASSERT_EQ(executeOnFile(file.path(), QStringLiteral("create exception E_GROUPS_LOCKED 'Blog groups are locked here.'")), QString());
        // Makes GROUPS_LOCKED_INSERT, GROUPS_LOCKED_UPDATE and GROUPS_LOCKED_DELETE. Each raises
        // the exception before its row is written, so the statement fails with the text the tests
        // look for. Reading still works.
        for (const char* when : {"insert", "update", "delete"})
            ASSERT_EQ(executeOnFile(file.path(), QStringLiteral("create trigger GROUPS_LOCKED_%1 for PV_QZJ_BLOG_POST_PROFILE active before %1 as "
                                                                "begin exception E_GROUPS_LOCKED; end")
                                                     .arg(QString::fromLatin1(when).toUpper())),
                      QString());
    }
    // Reads the table itself and not a controller, so it shows what was really stored. A row is
    // "id|name", which the wizard test splits at the bar.
    QStringList storedGroups()
    {
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJBPP_ID, PQZJBPP_NAME from PV_QZJ_BLOG_POST_PROFILE order by PQZJBPP_NAME"));
    }
    std::int64_t addGroup(const QString& name, QList<std::int64_t> ids)
    {
        // Id 0 asks for a new group, and SaveProfile writes the new id back into the record. If
        // the save is refused the id stays 0, and that is what the caller gets.
        TPvJBlogListProfileRec p{0, name, 2, ids};
        EXPECT_TRUE(profiles->SaveProfile(p));
        return p.ProfileId;
    }
    // The controller's rows as "id name type" in its order.
    static QStringList rows(TPvJBlogListProfileDataController& c)
    {
        QStringList out;
        for (int i = 0; i < c.Cursor().recordCount(); ++i) {
            // Walking the rows moves the controller's own cursor and leaves it on the last one, so
            // call LocateProfile before reading a current profile afterwards.
            c.Cursor().setPosition(i);
            out << QStringLiteral("%1 %2 %3").arg(c.GetCurrentProfileId()).arg(c.GetCurrentProfileName()).arg(c.Cursor().asInteger("ProfileType"));
        }
        return out;
    }

    // Destruction runs backwards through these members: the group module first, then the articles,
    // the database module and last the file. Both modules work on the database and must go before
    // it.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmMyArticle> articles = std::make_unique<TdmMyArticle>();
    std::unique_ptr<TdmBlogListProfile> profiles = std::make_unique<TdmBlogListProfile>();
    pv::MessageService previous;
    QStringList messages;
    QStringList errors;
    int answer = kMrOk;
};

TEST_F(BlogGroups, LoadListsAllBlogsAndStoredGroupsButNeverTheVisibilityProfile)
{
    TPvJBlogListProfileDataController* all = profiles->NewProfileDataController();
    TPvJBlogListProfileDataController* user = profiles->NewProfileDataController();
    // Mode 0 leaves out "All Blogs" and keeps the stored groups. The other controller stays in its
    // default mode and shows both.
    user->SetMode(0);
    profiles->LoadData();
    // Before any group exists the user view is empty.
    EXPECT_EQ(user->GetCount(), 0);
    EXPECT_EQ(user->GetCurrentProfileId(), 0);
    EXPECT_EQ(user->GetCurrentProfileName(), QString());
    // With no current row the record must come back as it went in, so it is filled with values
    // that would not turn up by chance.
    TPvJBlogListProfileRec untouched{5, "kept", 9, {1}};
    user->GetCurrentProfile(untouched);
    EXPECT_EQ(untouched.ProfileName, "kept");

    // Stores the visibility profile before the load, so the lists below prove that it is filtered
    // out and not merely absent.
    TdmBlogListProfile::SaveCommunityVisibility(*db, {801});
    const std::int64_t work = addGroup(QStringLiteral("Work"), {703, 701});
    const std::int64_t abroad = addGroup(QStringLiteral("Ämter & Über"), {702});
    ASSERT_GT(work, 0);
    // The higher id is given to the name that sorts last, and both controllers must list Work
    // before it.
    ASSERT_GT(abroad, work);
    profiles->LoadData();

    // "All Blogs" first (type 0), then the groups by name; the visibility profile never.
    EXPECT_EQ(rows(*all), (QStringList{"-1 All Blogs 0", QString("%1 Work 2").arg(work), QString("%1 Ämter & Über 2").arg(abroad)}));
    EXPECT_EQ(rows(*user), (QStringList{QString("%1 Work 2").arg(work), QString("%1 Ämter & Über 2").arg(abroad)}));
    std::int64_t found = 0;
    EXPECT_TRUE(user->FindProfileByName(QStringLiteral("Work"), found));
    EXPECT_EQ(found, work);
    EXPECT_FALSE(user->FindProfileByName(QStringLiteral("WebJotaraVisibility"), found));
    // The mode applies to the search as well: "All Blogs" is unknown to the user controller but
    // found by the other one, just as in their rows.
    EXPECT_FALSE(user->FindProfileByName(QStringLiteral("All Blogs"), found));
    EXPECT_TRUE(all->FindProfileByName(QStringLiteral("All Blogs"), found));

    // A user group's blog lists come with it, in id order.
    ASSERT_TRUE(user->LocateProfile(work));
    TPvJBlogListProfileRec current;
    user->GetCurrentProfile(current);
    EXPECT_EQ(current.ProfileName, "Work");
    // The group was saved with 703 before 701, so this order shows the list is sorted and not
    // handed back as entered.
    EXPECT_EQ(current.Ids, (QList<std::int64_t>{701, 703}));
    ASSERT_TRUE(all->LocateProfile(-1));
    all->GetCurrentProfile(current);
    EXPECT_EQ(current.ProfileId, -1);
    // The same record held 701 and 703 a moment ago, so an empty list means it was cleared for
    // "All Blogs" and not just left alone.
    EXPECT_TRUE(current.Ids.isEmpty());
    profiles->FreeProfileDataController(all);
    profiles->FreeProfileDataController(user);
    // The module counts the controllers it has handed out, and each one must be given back through
    // FreeProfileDataController.
    EXPECT_EQ(profiles->ControllerCount(), 0);
}

TEST_F(BlogGroups, EveryControllerHearsEachChangeAndARefusedWriteChangesNothing)
{
    profiles->LoadData();
    TPvJBlogListProfileDataController* a = profiles->NewProfileDataController();
    TPvJBlogListProfileDataController* b = profiles->NewProfileDataController();
    b->SetMode(0);
    QList<Change> heardA, heardB;
    a->OnChange = [&](int kind, std::int64_t id) { heardA.append({kind, id}); };
    b->OnChange = [&](int kind, std::int64_t id) { heardB.append({kind, id}); };

    const std::int64_t id = addGroup(QStringLiteral("Work"), {701});
    // A record with an id changes that group in place, so the id must be the same after the save,
    // while name and blogs are replaced.
    TPvJBlogListProfileRec renamed{id, QStringLiteral("Office"), 2, {701, 702}};
    ASSERT_TRUE(profiles->SaveProfile(renamed));
    EXPECT_EQ(renamed.ProfileId, id);
    profiles->SaveCommunityVisibility({801});
    ASSERT_TRUE(profiles->DeleteProfile(id));
    // Four calls, four notifications in the same order: add, rename, visibility, delete. The
    // visibility profile is reported as a change under its own fixed id.
    const QList<Change> expected{{1, id}, {2, id}, {2, TdmBlogListProfile::kVisibilityProfileId}, {3, id}};
    EXPECT_EQ(heardA, expected);
    // Mode 0 filters rows but not notifications: this controller hears about the visibility
    // profile too, though it never lists it.
    EXPECT_EQ(heardB, expected);
    EXPECT_EQ(rows(*b), QStringList());

    // The engine refuses: no row, no change heard, the store's answer handed back.
    const std::int64_t kept = addGroup(QStringLiteral("Kept"), {703});
    // Adding "Kept" was heard as well, so the list is emptied before the refusals are counted.
    heardA.clear();
    refuseGroupWrites();
    TPvJBlogListProfileRec fresh{0, QStringLiteral("Fresh"), 2, {701}};
    TPvQjExecResultRec result;
    EXPECT_FALSE(profiles->SaveProfile(fresh, &result));
    // The id stays 0 after a refused insert, so the record still counts as new and could be saved
    // again.
    EXPECT_EQ(fresh.ProfileId, 0);
    EXPECT_TRUE(result.Message.contains("Blog groups are locked here.")) << result.Message.toStdString();
    TPvJBlogListProfileRec rename{kept, QStringLiteral("Renamed"), 2, {701}};
    EXPECT_FALSE(profiles->SaveProfile(rename));
    EXPECT_FALSE(profiles->DeleteProfile(kept, &result));
    EXPECT_TRUE(heardA.isEmpty());
    EXPECT_EQ(rows(*b), (QStringList{QString("%1 Kept 2").arg(kept)}));
    // The refused rename carried 701. Still finding 703 shows that the blog list was not changed
    // ahead of the group row that failed.
    EXPECT_EQ(profiles->GetProfileBlogLists(kept), (QList<std::int64_t>{703}));

    // Deleting a group that is gone is refused too.
    TPvQjExecResultRec gone;
    // No row has this id, so the delete trigger does not fire. The refusal comes from the module
    // finding nothing to delete.
    EXPECT_FALSE(profiles->DeleteProfile(424242, &gone));
    EXPECT_TRUE(gone.Failed);
}

TEST_F(BlogGroups, ThePostSetupListHoldsAllBlogsAndTheStoredGroupsByName)
{
    addGroup(QStringLiteral("Work"), {701});
    addGroup(QStringLiteral("Zürich"), {702});
    addGroup(QStringLiteral("Holidays"), {703});
    TdmBlogPostSetup setup;
    setup.LoadData();
    setup.LoadData(); // a second load replaces the rows
    pv::DataCursor& c = setup.cdsBlogPostSetup();
    QStringList names;
    for (c.first(); !c.eof(); c.next()) {
        // Stored ids differ from run to run, so they are reduced to the word "id". Only the fixed
        // -1 of "All Blogs" is kept. Rows left over from the first load would appear here as
        // repeated names.
        names << QStringLiteral("%1 %2").arg(c.asString("PQZJBPP_NAME")).arg(c.asInteger("PQZJBPP_ID") == -1 ? "-1" : "id");
        EXPECT_FALSE(c.asBoolean("Unsave"));
        EXPECT_GT(c.asDateTime("PQZJBPP_DATE_CREATED"), 0.0);
    }
    EXPECT_EQ(names, (QStringList{"All Blogs -1", "Holidays id", "Work id", "Zürich id"}));
    ASSERT_TRUE(c.locate("PQZJBPP_ID", pv::DataValue(-1)));
    // Only three groups were stored, so the "All Blogs" row is made by the load and dated with the
    // current day.
    EXPECT_EQ(c.asDateTime("PQZJBPP_DATE_CREATED"), pv::Today());
    struct Case {
        const char* name;
        bool held;
    };
    // The name must match exactly, in case and in length: "work" and "Work " are both unknown next
    // to "Work". A caller has to trim its input before asking.
    for (const Case& k : {Case{"Work", true}, Case{"All Blogs", true}, Case{"Zürich", true}, Case{"work", false}, Case{"Work ", false}})
        EXPECT_EQ(setup.NameExists(QString::fromUtf8(k.name)), k.held) << k.name;
}

// A community account set up anew: its shown journals become visible and the active pane shows them.
TEST_F(BlogGroups, JournalsOfANewCommunityAccountReachTheActivePane)
{
    TPvLkAccountAddedHooks& hooks = TPvLkBlogListDataController::AccountAddedHooks();
    // The hooks are shared by the whole process, so a copy is kept to put back afterwards.
    const TPvLkAccountAddedHooks saved = hooks;
    hooks.SaveCommunityVisibility = [this](const QList<std::int64_t>& ids) { profiles->SaveCommunityVisibility(ids); };
    struct Restore {
        TPvLkAccountAddedHooks& hooks;
        TPvLkAccountAddedHooks saved;
        // Done in a destructor because a failing ASSERT leaves the test early. The hook set above
        // holds the fixture and would otherwise outlive it.
        ~Restore() { hooks = saved; }
    } restore{hooks, saved};
    TdmBlogListProfile::SaveCommunityVisibility(*db, {801});
    TframBlogListView pane;
    pane.Activate();
    // Only 801 is visible at the start, so finding 802 at the end must be the work of the added
    // account.
    ASSERT_FALSE(pane.framTree->IndexOf(802).isValid());
    const int before = pane.RefreshCount();

    TPvLkBlogAccountCompleteInfoRec community;
    community.Account.Id = 1;
    community.Account.Name = QStringLiteral("Community");
    // Journals 801 and 802 are shown, 804 is hidden. Only the first two may reach the visibility
    // profile.
    for (const auto& [id, kind, hidden] : {std::tuple{801, 1, false}, std::tuple{802, 2, false}, std::tuple{804, 3, true}}) {
        TPvLkBlogListInfoRec j;
        j.Id = id;
        j.Name = QStringLiteral("J%1").arg(id);
        j.Kind = std::uint8_t(kind);
        j.Hidden = hidden;
        community.BlogLists.push_back(j);
    }
    // Gives 804 a stored row like the other two from SetUp, so its absence from the pane below
    // comes from the hidden flag.
    blog(804, 1, QStringLiteral("J804"), 3);
    // The whole chain runs inside this call: the controller hands the shown journals to the hook,
    // the hook saves the visibility profile, and the active pane refreshes on that change.
    articles->MasterController().AddCompleteAccount(community);

    EXPECT_EQ(profiles->GetProfileBlogLists(TdmBlogListProfile::kVisibilityProfileId), (QList<std::int64_t>{801, 802}));
    EXPECT_GT(pane.RefreshCount(), before);
    EXPECT_TRUE(pane.framTree->IndexOf(802).isValid());
    EXPECT_FALSE(pane.framTree->IndexOf(804).isValid());
}

class BlogGroupWizard : public BlogGroups {
protected:
    void SetUp() override
    {
        BlogGroups::SetUp();
        // Comes after the base SetUp, which opens the database and sets the globals. The wizards
        // are all created on this loaded module.
        profiles->LoadData();
    }
    // Mode 0 starts on the choice page, mode 1 directly on the name page. The wizard has no parent
    // and belongs to the caller. As a local of the test it is gone before the module it works on.
    std::unique_ptr<TfrmPvJWizardBlogProfile> wizard(int mode)
    {
        auto w = std::make_unique<TfrmPvJWizardBlogProfile>(nullptr, profiles.get());
        w->Prepare(mode);
        w->show();
        return w;
    }
    static void next(TfrmPvJWizardBlogProfile& w) { w.acNext->trigger(); }
    static void check(TfrmPvJWizardBlogProfile& w, std::initializer_list<int> ids)
    {
        TPvLkSelectedBlogListInfoArray lists;
        for (int id : ids) {
            TPvLkSelectedBlogListInfoRec r;
            r.Id = id;
            lists.push_back(r);
        }
        // Everything is unchecked first, so exactly the given ids are checked afterwards, even
        // when a configured group brought its own. Only the id of each record is filled in.
        w.framTargetTree->UncheckAll(0);
        w.framTargetTree->SetSelection(lists);
    }
    QStringList groupBlogs(std::int64_t id)
    {
        // Reads the link rows of a group directly. Tests use it to see that blogs were replaced,
        // or that a removed group left no links behind.
        return queryRowsOfFile(file.path(), QStringLiteral("select PQZJPB_PQZJBL_ID from PV_QZJ_PROFILE_BLOG where PQZJPB_PQZJBPP_ID = %1 "
                                                           "order by PQZJPB_PQZJBL_ID")
                                                .arg(id));
    }
};

TEST_F(BlogGroupWizard, AddChecksTheNameAndTheBlogsThenSavesTheGroup)
{
    auto w = wizard(0);
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgChoose);
    EXPECT_EQ(w->lblPageMainTitle->text(), "Blog Group Setup");
    EXPECT_EQ(w->lblPageDescription->text(), "Add, configure or remove blog group");
    // No group yet: only adding is offered.
    EXPECT_TRUE(w->rbAddGroup->isChecked());
    // Configure and Remove need an existing group, and none has been stored yet.
    EXPECT_FALSE(w->rbConfigureGroup->isEnabled());
    EXPECT_FALSE(w->rbRemoveGroup->isEnabled());
    EXPECT_FALSE(w->acBack->isEnabled());
    EXPECT_EQ(w->acCancel->text(), "&Close");

    next(*w);
    ASSERT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgName);
    EXPECT_EQ(w->lblPageMainTitle->text(), "Blog Group Name");
    EXPECT_EQ(w->lblPageDescription->text(), "Name this blog group");

    struct NameCase {
        QString typed;
        QString message; // empty: accepted
    };
    const NameCase names[] = {
        {"", "Please enter a valid Blog Group Name."},
        {"   ", "Please enter a valid Blog Group Name."},
        {"  Ferien in Übersee  ", ""},
    };
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.typed.toStdString());
        messages.clear();
        w->acBack->trigger(); // back to the name page when the name was accepted
        // Wherever Back has led, this makes each case start on the name page, so that the Next
        // after typing is the one that checks the name.
        if (w->GetActivePageIndex() != TfrmPvJWizardBlogProfile::pgName)
            next(*w);
        w->edtGroupName->setText(c.typed);
        next(*w);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty());
            EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgBlogs);
        } else {
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgName);
        }
    }
    EXPECT_EQ(w->lblPageMainTitle->text(), "Select Blog");
    EXPECT_EQ(w->acNext->text(), "&Finish");
    // The tree offers the blogs with check boxes.
    EXPECT_TRUE(w->framTargetTree->IsSelectionVisible());
    // Both this and the check boxes are set by the wizard and not by the test. The blog-list pane
    // uses the same kind of tree without boxes.
    EXPECT_EQ(w->framTargetTree->ViewKind(), 7);

    messages.clear();
    // Nothing is checked yet, so Finish must be refused with one message and stay on the page.
    next(*w);
    EXPECT_EQ(messages, QStringList{"Please select at least one blog."});
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgBlogs);

    check(*w, {703, 701});
    messages.clear();
    next(*w);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(w->ModalResult(), mrOk);
    const QStringList stored = storedGroups();
    ASSERT_EQ(stored.size(), 1);
    // The bar directly before the F shows that the leading blanks were cut. The end of the string
    // shows the same for the trailing ones.
    EXPECT_TRUE(stored.first().endsWith("|Ferien in Übersee")) << stored.first().toStdString();
    EXPECT_EQ(groupBlogs(stored.first().section('|', 0, 0).toLongLong()), (QStringList{"701", "703"}));
}

TEST_F(BlogGroupWizard, ANameTakenByAnotherGroupIsRefusedAndALongNameIsCut)
{
    addGroup(QStringLiteral("Work"), {701});
    auto w = wizard(1);
    // Started on the name: no way back.
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgName);
    EXPECT_FALSE(w->acBack->isEnabled());
    // The blanks are cut before the comparison, so " Work " counts as taken.
    w->edtGroupName->setText(QStringLiteral(" Work "));
    next(*w);
    EXPECT_EQ(messages, QStringList{"This Blog Group Name has already existed. Please enter a different name."});
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgName);

    // The store keeps 50 characters; the box takes no more.
    const QString longName(80, QChar(0x00E9));
    w->edtGroupName->clear();
    w->edtGroupName->insert(longName);
    // Of the 80 characters 50 remain. The letter is one character but two bytes in UTF-8, so a
    // limit counted in bytes would show up here or in the save below.
    EXPECT_EQ(w->edtGroupName->text().size(), 50);
    next(*w);
    check(*w, {702});
    next(*w);
    EXPECT_EQ(w->ModalResult(), mrOk);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    std::int64_t id = 0;
    // Found without another LoadData, so the wizard's controller takes up a saved group by itself.
    EXPECT_TRUE(profiles->WizardController()->FindProfileByName(QString(50, QChar(0x00E9)), id));
}

TEST_F(BlogGroupWizard, ConfigureKeepsItsOwnNameAndReplacesItsBlogs)
{
    const std::int64_t work = addGroup(QStringLiteral("Work"), {701, 702});
    addGroup(QStringLiteral("Food"), {703});
    auto w = wizard(0);
    EXPECT_TRUE(w->rbConfigureGroup->isEnabled());
    w->rbConfigureGroup->setChecked(true);
    next(*w);
    ASSERT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgGroups);
    EXPECT_EQ(w->lblPageMainTitle->text(), "Existing Blog Groups");
    EXPECT_EQ(w->lblPageDescription->text(), "Choose a blog group for configuration");
    // The delete column belongs to removal only. Both tasks share this page and grid.
    EXPECT_TRUE(w->grdGroups->isColumnHidden(TfrmPvJWizardBlogProfile::colDelete));
    EXPECT_EQ(w->grdGroups->model()->headerData(0, Qt::Horizontal).toString(), "Group");
    EXPECT_EQ(w->acCancel->text(), "&Cancel");
    // Rows by name: Food, Work. A double click on Work runs Next.
    ASSERT_EQ(w->grdGroups->model()->rowCount(), 2);
    const QModelIndex workRow = w->grdGroups->model()->index(1, 0);
    EXPECT_EQ(workRow.data().toString(), "Work");
    w->grdGroups->setCurrentIndex(workRow);
    w->grdGroups->resize(300, 200);
    const QRect cell = w->grdGroups->visualRect(workRow);
    // The view takes a double click only on a row that was pressed before, so a single click goes
    // first. The resize above gives the cell a place to be hit.
    QTest::mouseClick(w->grdGroups->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(w->grdGroups->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgName);
    EXPECT_EQ(w->edtGroupName->text(), "Work");
    TPvLkSelectedBlogListInfoArray checked;
    // The group's blogs are checked as soon as the group is chosen, two pages before the tree is
    // shown.
    w->framTargetTree->GetSelectedBlogLists(checked);
    ASSERT_EQ(checked.size(), 2u);
    // Comparing the sum, 1403, accepts the two blogs in either order.
    EXPECT_EQ(checked[0].Id + checked[1].Id, 701 + 702);

    // Its own name is fine; another group's is not.
    w->edtGroupName->setText(QStringLiteral("Food"));
    next(*w);
    EXPECT_EQ(messages, QStringList{"This Blog Group Name has already existed. Please enter a different name."});
    messages.clear();
    w->edtGroupName->setText(QStringLiteral("Work"));
    // The name check leaves out the group being configured. Without that, a group could not be
    // saved under its unchanged name.
    next(*w);
    ASSERT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgBlogs);
    EXPECT_TRUE(messages.isEmpty());
    // Back goes to the name, then to the groups.
    w->acBack->trigger();
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgName);
    w->acBack->trigger();
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgGroups);
    w->grdGroups->setCurrentIndex(w->grdGroups->model()->index(1, 0));
    // The first Next opens the group again with its name filled in, the second accepts that name
    // and reaches the blogs.
    next(*w);
    next(*w);
    check(*w, {703});
    next(*w);
    EXPECT_EQ(w->ModalResult(), mrOk);
    // The new choice replaces 701 and 702 instead of adding to them. Food holds 703 too, so one
    // blog may belong to several groups.
    EXPECT_EQ(groupBlogs(work), QStringList{"703"});
    EXPECT_EQ(storedGroups().size(), 2);
}

TEST_F(BlogGroupWizard, RemoveAsksFirstAndOnlyYesRemoves)
{
    addGroup(QStringLiteral("Work"), {701});
    const std::int64_t food = addGroup(QStringLiteral("Food"), {703});
    auto w = wizard(0);
    w->rbRemoveGroup->setChecked(true);
    next(*w);
    ASSERT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgGroups);
    EXPECT_EQ(w->lblPageMainTitle->text(), "Remove Blog Group");
    EXPECT_EQ(w->lblPageDescription->text(), "Choose a blog group to be removed");
    // Groups are removed by their own buttons on this page, so there is no next step to go to.
    EXPECT_FALSE(w->acNext->isEnabled());
    EXPECT_EQ(w->acCancel->text(), "&Close");
    EXPECT_FALSE(w->grdGroups->isColumnHidden(TfrmPvJWizardBlogProfile::colDelete));

    // A click on Food's delete button asks once the click is handled.
    w->grdGroups->resize(300, 200);
    const QModelIndex button = w->grdGroups->model()->index(0, TfrmPvJWizardBlogProfile::colDelete);
    const QRect rect = w->grdGroups->visualRect(button);
    // An empty rectangle would mean the button is not laid out, and the click below would then
    // miss it.
    ASSERT_FALSE(rect.isEmpty());
    answer = kMrNo;
    QTest::mouseClick(w->grdGroups->viewport(), Qt::LeftButton, {}, rect.center());
    // The question is put off until the click has been handled, so the event queue has to run once
    // before the message can be seen.
    QApplication::processEvents();
    EXPECT_EQ(messages, QStringList{"Are you sure you want to remove \"Food\" ?"});
    EXPECT_EQ(storedGroups().size(), 2);

    answer = kMrYes;
    // After the No both groups are still there and row 0 is still Food. Calling the handler
    // directly asks at once, without the queue.
    w->DeleteGroupOfRow(0);
    EXPECT_EQ(w->grdGroups->model()->rowCount(), 1);
    EXPECT_EQ(w->grdGroups->model()->index(0, 0).data().toString(), "Work");
    std::int64_t id = 0;
    EXPECT_FALSE(profiles->WizardController()->FindProfileByName(QStringLiteral("Food"), id));
    // The links to the blogs go together with the group.
    EXPECT_EQ(groupBlogs(food), QStringList());
    // The wizard stays open on its page; Back returns to the choice.
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgGroups);
    w->acBack->trigger();
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgChoose);
}

TEST_F(BlogGroupWizard, AStoreThatRefusesIsReportedAndTheWizardStays)
{
    // Must be stored before the writes are locked, since the second half needs a group to remove.
    addGroup(QStringLiteral("Work"), {701});
    refuseGroupWrites();
    auto w = wizard(1);
    w->edtGroupName->setText(QStringLiteral("Travel"));
    next(*w);
    check(*w, {702});
    next(*w);
    ASSERT_EQ(errors.size(), 1);
    // The engine's own text reaches the user and is not replaced by a general message.
    EXPECT_TRUE(errors.first().contains("Blog groups are locked here.")) << errors.first().toStdString();
    EXPECT_NE(w->ModalResult(), mrOk);
    // The wizard stays on the blogs with its result unset, so name and choice are not lost and
    // Finish can be tried again.
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgBlogs);
    EXPECT_EQ(profiles->WizardController()->GetCount(), 1);

    auto r = wizard(0);
    r->rbRemoveGroup->setChecked(true);
    next(*r);
    answer = kMrYes;
    // The failed save left one error behind, and the count below must see only the one from the
    // delete. The confirming question is no error and does not count.
    errors.clear();
    r->DeleteGroupOfRow(0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("Blog groups are locked here."));
    // The row stays in the grid, matching the group that is still in the table.
    EXPECT_EQ(r->grdGroups->model()->rowCount(), 1);
    EXPECT_EQ(r->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgGroups);
    EXPECT_EQ(storedGroups().size(), 1);
}

TEST_F(BlogGroupWizard, DoubleClickOnAChoiceRunsNext)
{
    addGroup(QStringLiteral("Work"), {701});
    auto w = wizard(0);
    // One double click both selects the option and moves on, without Next being pressed.
    QTest::mouseDClick(w->rbRemoveGroup, Qt::LeftButton);
    EXPECT_EQ(w->GetActivePageIndex(), TfrmPvJWizardBlogProfile::pgGroups);
    EXPECT_TRUE(w->RemoveMode());
    w->acBack->trigger();
    // The choice is kept; the Cancel button closes.
    EXPECT_TRUE(w->rbRemoveGroup->isChecked());
    w->acCancel->trigger();
    EXPECT_EQ(w->ModalResult(), mrCancel);
}

// The blog-list pane shows the user's blogs and the community journals of the visibility profile.
TEST_F(BlogGroups, TheBlogListPaneRefreshesWhenTheVisibleBlogListsChange)
{
    TdmBlogListProfile::SaveCommunityVisibility(*db, {801});
    profiles->LoadData();
    TframBlogListView active;
    // This pane is never activated. It is the control that shows a view follows changes only after
    // Activate.
    TframBlogListView idle;
    QList<QList<int>> loaded;
    active.OnVisibilityLoaded = [&](const QList<int>& ids) { loaded << ids; };
    active.Activate();
    ASSERT_EQ(loaded.size(), 1);
    const auto shown = [](TframBlogListView& v, int id) { return v.framTree->IndexOf(id).isValid(); };
    struct Seen {
        int id;
        bool shown;
    };
    const auto expectShown = [&](std::initializer_list<Seen> cases) {
        // Checks single ids and not the whole tree, so each call names just the rows that matter
        // to it.
        for (const Seen& s : cases)
            EXPECT_EQ(shown(active, s.id), s.shown) << s.id;
    };
    // The user's own blogs show regardless of the profile. Of the journals only 801 is listed in
    // it, so 802 is missing.
    expectShown({{701, true}, {702, true}, {703, true}, {801, true}, {802, false}});
    EXPECT_FALSE(active.framTree->IsSelectionVisible());
    EXPECT_EQ(active.framTree->ViewKind(), 3);
    EXPECT_EQ(TframBlogListView::BlogListViewRootNodeId(), -5);

    const int idleRefreshes = idle.RefreshCount();
    profiles->SaveCommunityVisibility({801, 802});
    // One save gives exactly one more load, so the pane does not refresh twice for the same
    // change.
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_TRUE(loaded.last().contains(802));
    expectShown({{801, true}, {802, true}, {701, true}});
    // The static form gets only the database, yet the active pane follows it too. The new list
    // replaces the old one, so 801 disappears while the user's blogs stay.
    TdmBlogListProfile::SaveCommunityVisibility(*db, {802});
    expectShown({{801, false}, {802, true}, {703, true}});
    // A view never activated does not follow; a new group is no visibility change.
    EXPECT_EQ(idle.RefreshCount(), idleRefreshes);
    const int before = active.RefreshCount();
    addGroup(QStringLiteral("Work"), {701});
    // The new group is announced to the controllers as well, so the pane has to tell visibility
    // changes from other group changes.
    EXPECT_EQ(active.RefreshCount(), before);

    // Focus reports and the Delete key reach the view's events.
    QList<int> focused;
    active.OnFocusedChanged = [&](const TPvLkBlogListViewItemInfoRec& item) { focused << item.Id; };
    ASSERT_TRUE(active.LocateBlogList(703));
    // Rebuilding the tree must keep the focus on 703 and report it, not fall back to another row.
    active.RefreshTree();
    ASSERT_FALSE(focused.isEmpty());
    EXPECT_EQ(focused.last(), 703);
    TPvLkBlogListViewItemInfoRec item;
    active.GetFocusedItem(item);
    EXPECT_EQ(item.Id, 703);
    // The parent id of a blog is its account: 703 belongs to Food, 602.
    EXPECT_EQ(item.Pid, 602);
    QList<int> deleted;
    active.OnDeleteKey = [&](const TPvLkBlogListViewItemInfoRec& i) { deleted << i.Id; };
    active.show();
    QTest::keyClick(active.framTree->tvBlogList, Qt::Key_Delete);
    EXPECT_EQ(deleted, QList<int>{703});
    // With Shift held the key is not passed on, so the list still has the single entry from the
    // plain Delete.
    QTest::keyClick(active.framTree->tvBlogList, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(deleted, QList<int>{703});
}

} // namespace
