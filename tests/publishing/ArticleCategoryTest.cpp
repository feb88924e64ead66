// The user's own categories over a real database: loading the tree, the controllers' filters,
// order and ticks, adding (trimmed, known names letter case aside, refused names) and deleting
// through the module, and what every controller and private copy sees of it.
#include "core/db/DbTestSupport.h"

#include "core/ui/PvJLibDlg.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "publishing/PvLkCategoryDataController.h"
#include "publishing/dmArticleCategory.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Each test signs in to a temporary database, empties the category table and works through one
// TdmArticleCategory module that finds its store through the global dmQessikDB. Names get in
// either directly (storeNames, seen after the next LoadCategories) or through a controller's
// AddCategory, which stores the name and passes the row on to the module's table and the other
// controllers. Results are compared at three levels: the stored names, the rows of a table
// (rowsOf) and what a controller displays through its filter, order and ticks (shown). Message
// texts are collected in a list and answered with Yes, so no window waits for input.
class ArticleCategories : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // The module was already built by its member initialiser when this pointer is set, so it
        // is LoadCategories that has to find the database, at the time it is called.
        dmQessikDB = db.get();
        // Without the seeded categories each test names its own.
        db->Execute(QStringLiteral("delete from PV_QZJ_ARTICLE_CATEGORY_VIEW"));
        db->Commit();
        // The handler captures this, so the service it replaces is kept and put back in TearDown,
        // before the fixture goes away.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrYes;
        });
    }
    void TearDown() override
    {
        // The module goes first, while the database pointer and the message handler it may use are
        // still in place.
        module.reset();
        pv::setMessageService(previous);
        dmQessikDB = nullptr;
    }

    // Stores names straight into the category table, as another window would.
    void storeNames(const QStringList& names)
    {
        // The insert names no id, so the database assigns one; tests look it up with storedId
        // instead of assuming a number.
        for (const QString& name : names)
            db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_CATEGORY_VIEW (PQZJACV_NAME) values (?)"), {name});
        db->Commit();
    }
    // Ordered by id, so comparing the whole list checks the order of the adds as well as the
    // names.
    QStringList storedNames() const
    {
        QStringList names;
        for (const QVariantList& row : db->Select(QStringLiteral("select PQZJACV_NAME from PV_QZJ_ARTICLE_CATEGORY_VIEW order by PQZJACV_ID")))
            names << row.value(0).toString();
        return names;
    }
    // Gives 0 when no row has the name, the same value AddCategory and FindUserCategoryId use for
    // "none". A test that depends on a real id should check it is above 0.
    int storedId(const QString& name) const
    {
        const QList<QVariantList> rows =
            db->Select(QStringLiteral("select PQZJACV_ID from PV_QZJ_ARTICLE_CATEGORY_VIEW where PQZJACV_NAME = ?"), {name});
        return rows.isEmpty() ? 0 : rows[0].value(0).toInt();
    }
    // "Id:Pid:Type:Name" of every row of a table in the order rows were added.
    static QStringList rowsOf(const pv::DataTable& t)
    {
        // Goes through the row ids and not through a cursor, so no view's filter or sorting
        // affects the result. Ticks are left out, which lets a private copy be compared with the
        // module's table. A user category "Walks" with id 5 reads "5:-3:3:Walks".
        QStringList out;
        for (const pv::RowId id : t.rowIds()) {
            const pv::DataRecord r = t.record(id);
            out << QStringLiteral("%1:%2:%3:%4")
                       .arg(r.asInteger("Id"))
                       .arg(r.asInteger("Pid"))
                       .arg(r.asInteger("CategoryType"))
                       .arg(r.asString("CategoryName"));
        }
        return out;
    }
    // "Name" of the rows a controller shows, in its order; ticked ones marked with '*'.
    static QStringList shown(TPvLkCategoryDataController& c)
    {
        QStringList out;
        pv::DataCursor& v = c.DataSet();
        // Walking the rows moves the controller's own cursor. The bookmark puts it back, so a
        // check of the current row after this call still sees the row the test had chosen.
        const pv::RowId mark = v.bookmark();
        for (v.first(); !v.eof(); v.next())
            out << v.asString("CategoryName") + (v.asBoolean("Selection") ? QStringLiteral("*") : QString());
        v.gotoBookmark(mark);
        return out;
    }

    // Members are destroyed in reverse order, so the database object is gone before the temporary
    // file it has open.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmArticleCategory> module = std::make_unique<TdmArticleCategory>();
    pv::MessageService previous;
    QStringList messages;
};

// The same module loads twice, so the second expectation also proves that a load replaces the
// rows: the built-in ones appear once, not twice.
TEST_F(ArticleCategories, LoadsTheBuiltInRowsAndTheGroupOnlyWithUserCategories)
{
    module->LoadCategories();
    // Read as id, parent, kind and name: the root has id -1 and no parent, and "Uncategorized" (id
    // -2, kind 1) hangs below it.
    EXPECT_EQ(rowsOf(*module->cdsArticleCategoryTable), (QStringList{"-1:0:0:Jotara", "-2:-1:1:Uncategorized"}));

    // These names are not in alphabetical order, so a table sorted by name would fail the
    // comparison below.
    storeNames({"Walks", "Food", "Ärger"});
    module->LoadCategories();
    const int walks = storedId("Walks"), food = storedId("Food"), anger = storedId("Ärger");
    // Stops here if the lookup gave 0, as the row strings below are built from these ids.
    ASSERT_GT(walks, 0);
    // The group comes right before the first user category; user rows keep the store's order.
    EXPECT_EQ(rowsOf(*module->cdsArticleCategoryTable),
              (QStringList{"-1:0:0:Jotara", "-2:-1:1:Uncategorized", "-3:-1:2:All Categories", QStringLiteral("%1:-3:3:Walks").arg(walks),
                           QStringLiteral("%1:-3:3:Food").arg(food), QStringLiteral("%1:-3:3:Ärger").arg(anger)}));
    EXPECT_EQ(module->LoadCount, 2);

    // Without a database-task instance only the two built-in rows remain.
    dmQessikDB = nullptr;
    // A second module is used so that its only load happens with the null pointer; the first one
    // keeps its rows.
    TdmArticleCategory unbound;
    unbound.LoadCategories();
    EXPECT_EQ(rowsOf(*unbound.cdsArticleCategoryTable), (QStringList{"-1:0:0:Jotara", "-2:-1:1:Uncategorized"}));
}

// One controller goes through all the steps in turn, so each expected filter also shows that
// nothing of the step before is left in the text.
TEST_F(ArticleCategories, FiltersReplaceEachOtherAndRowsComeByKindThenName)
{
    storeNames({"Walks", "Food"});
    module->LoadCategories();
    TPvLkCategoryDataController* c = module->CreateDataController(true);
    // A fresh controller hides every kind.
    EXPECT_EQ(c->DataSet().filter(), "CategoryType <> 0 and CategoryType <> 1 and CategoryType <> 2 and CategoryType <> 3");
    EXPECT_TRUE(shown(*c).isEmpty());

    // The filter text and the switch that applies it are checked separately. Showing all types or
    // the root again only turns the switch off: after "all types" the text still reads
    // "CategoryType = 3", yet all five rows appear. Hiding nothing does the reverse, with an empty
    // text and the switch on. The set {3, 0} gives its conditions in ascending order, 0 before 3.
    const struct {
        const char* step;
        std::function<void(TPvLkCategoryDataController&)> apply;
        const char* filter;
        bool filtered;
        QStringList rows;
    } cases[] = {
        {"hide root", [](auto& x) { x.SetHiddenTypes({0}); }, "CategoryType <> 0", true,
         {"Uncategorized", "All Categories", "Food", "Walks"}},
        {"hide root and users", [](auto& x) { x.SetHiddenTypes({3, 0}); }, "CategoryType <> 0 and CategoryType <> 3", true,
         {"Uncategorized", "All Categories"}},
        {"hide nothing", [](auto& x) { x.SetHiddenTypes({}); }, "", true,
         {"Jotara", "Uncategorized", "All Categories", "Food", "Walks"}},
        {"users only", [](auto& x) { x.SetShowAllTypes(false); }, "CategoryType = 3", true, {"Food", "Walks"}},
        {"all types", [](auto& x) { x.SetShowAllTypes(true); }, "CategoryType = 3", false,
         {"Jotara", "Uncategorized", "All Categories", "Food", "Walks"}},
        {"no root", [](auto& x) { x.SetShowRoot(false); }, "CategoryType <> 0", true,
         {"Uncategorized", "All Categories", "Food", "Walks"}},
        {"root", [](auto& x) { x.SetShowRoot(true); }, "CategoryType <> 0", false,
         {"Jotara", "Uncategorized", "All Categories", "Food", "Walks"}},
    };
    // The steps depend on their order: "all types" and "root" expect the text left by the step
    // just before them, so inserting or moving a step changes what the next one must show.
    for (const auto& step : cases) {
        step.apply(*c);
        EXPECT_EQ(c->DataSet().filter(), QString::fromLatin1(step.filter)) << step.step;
        EXPECT_EQ(c->DataSet().filtered(), step.filtered) << step.step;
        EXPECT_EQ(shown(*c), step.rows) << step.step;
    }
    EXPECT_TRUE(c->ShowAllTypes());
    EXPECT_EQ(c->HiddenTypes(), TPvLkCategoryTypes{});
}

// Two controllers with private copies and one on the shared table watch the same module, so an add
// through one can be followed into the others.
TEST_F(ArticleCategories, AddingStoresTrimmedNamesTicksThemAndReachesEveryView)
{
    module->LoadCategories();
    TPvLkCategoryDataController* adder = module->CreateDataController(false);
    TPvLkCategoryDataController* other = module->CreateDataController(false);
    TPvLkCategoryDataController* shared = module->CreateDataController(true);
    // A new controller hides every kind, so the hidden set is emptied before any row can be
    // compared.
    for (TPvLkCategoryDataController* c : {adder, other, shared})
        c->SetHiddenTypes({});
    QStringList changed;
    // All handlers append to one list, which records both how often each one runs and in what
    // order.
    adder->OnChanged = [&] { changed << "adder"; };
    other->OnChanged = [&] { changed << "other"; };
    shared->OnChanged = [&] { changed << "shared"; };

    const int travel = adder->AddCategory(QStringLiteral("  Travel "));
    EXPECT_GT(travel, 0);
    // The lookup uses the trimmed name, so equal ids prove that the surrounding spaces were not
    // stored.
    EXPECT_EQ(travel, storedId("Travel"));
    EXPECT_EQ(changed, (QStringList{"adder", "other", "shared"}));
    EXPECT_EQ(adder->GetCurrentId(), travel);
    // Ticked in the calling view only: the others' copies have ticks of their own.
    EXPECT_EQ(shown(*adder), (QStringList{"Jotara", "Uncategorized", "All Categories", "Travel*"}));
    EXPECT_EQ(shown(*other), (QStringList{"Jotara", "Uncategorized", "All Categories", "Travel"}));
    EXPECT_EQ(shown(*shared), (QStringList{"Jotara", "Uncategorized", "All Categories", "Travel"}));
    // The ids, parents and kinds agree although the ticks differ, because rowsOf does not read the
    // ticks.
    EXPECT_EQ(rowsOf(*adder->Table()), rowsOf(*module->cdsArticleCategoryTable));

    // Known names, letter case aside, give the known id and store nothing; the view ticks it.
    changed.clear();
    other->SetSelectedCategories({});
    const struct {
        const char* typed;
    } known[] = {{"travel"}, {"TRAVEL "}, {" Travel"}};
    // From the second name on the row is already ticked and has to stay so: adding a known name
    // sets the tick and does not flip it.
    for (const auto& k : known) {
        EXPECT_EQ(other->AddCategory(QString::fromUtf8(k.typed)), travel) << k.typed;
        EXPECT_EQ(storedNames(), QStringList{"Travel"}) << k.typed;
        // User rows sort after the built-in kinds, so the only user category is the last row
        // shown.
        EXPECT_EQ(shown(*other).last(), "Travel*") << k.typed;
    }
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(module->FindUserCategoryId(QStringLiteral("tRaVeL")), travel);
    // The name exists as a built-in row, but the search covers user categories only and gives 0.
    EXPECT_EQ(module->FindUserCategoryId(QStringLiteral("Uncategorized")), 0);

    // Long and non-ASCII names are kept whole in the module and in every copy.
    const QString longName = QString(120, QChar(u'é'));
    const QString cyrillic = QStringLiteral("Путешествия и горы");
    // The long name has 120 characters, 240 bytes in UTF-8, which stays below the store's limit of
    // 254 characters. A name field too narrow for it in any table along the way would show up as a
    // shortened name.
    const int longId = adder->AddCategory(longName);
    const int cyrillicId = adder->AddCategory(cyrillic);
    ASSERT_GT(longId, 0);
    ASSERT_GT(cyrillicId, 0);
    EXPECT_EQ(storedNames(), (QStringList{"Travel", longName, cyrillic}));
    // Ignoring letter case has to work beyond ASCII too; folding only A to Z would miss this
    // match.
    EXPECT_EQ(module->FindUserCategoryId(QStringLiteral("ПУТЕШЕСТВИЯ И ГОРЫ")), cyrillicId);
    TPvQjArticleCategoryInfoRec info;
    // Asks a view that did not make the add, so the name has travelled through the module into
    // another private copy.
    other->GetCategoryInfo(longId, info);
    EXPECT_EQ(info.Name, longName);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A controller without a handler adds nothing.
    TPvLkCategoryDataController lone(module->cdsArticleCategoryTable, false);
    // This controller was built directly and not by the module, so nothing connects it to an add;
    // it gives 0 and the three stored names stay as they are.
    EXPECT_EQ(lone.AddCategory(QStringLiteral("Rain")), 0);
    EXPECT_EQ(storedNames().size(), 3);
}

TEST_F(ArticleCategories, ARefusedAddShowsTheStoresMessageAndAddsNoRow)
{
    module->LoadCategories();
    TPvLkCategoryDataController* c = module->CreateDataController(false);
    c->SetHiddenTypes({});
    int changes = 0;
    c->OnChanged = [&] { ++changes; };
    // Taken from the private copy but compared with the module's table as well, which works
    // because both hold the same rows in the same order.
    const QStringList before = rowsOf(*c->Table());

    // The name has 300 characters against a limit of 254; the message quotes only the beginning of
    // it.
    const struct {
        const char* what;
        QString name;
        const char* message;
    } refused[] = {
        {"too long for the store", QString(300, QChar('x')), "The category \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" is longer than 254 characters."},
    };
    for (const auto& r : refused) {
        messages.clear();
        EXPECT_EQ(c->AddCategory(r.name), 0) << r.what;
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(r.message)}) << r.what;
        EXPECT_EQ(rowsOf(*c->Table()), before) << r.what;
        EXPECT_EQ(rowsOf(*module->cdsArticleCategoryTable), before) << r.what;
    }
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(storedNames().isEmpty());

    // A store that is gone (its database closed) refuses too.
    const int id = c->AddCategory(QStringLiteral("Kept"));
    // This add succeeds, so the refusal that follows can only come from closing the database and
    // not from the controller's setup.
    ASSERT_GT(id, 0);
    const QStringList withKept = rowsOf(*module->cdsArticleCategoryTable);
    messages.clear();
    // Signs out behind the module's back. The module still holds its rows in memory, and a failed
    // add must leave them, "Kept" included, untouched.
    db->DBTask()->SignOut(file.path());
    EXPECT_EQ(c->AddCategory(QStringLiteral("Lost")), 0);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(rowsOf(*module->cdsArticleCategoryTable), withKept);
}

// Three deletions follow each other on one module: a normal one, one the store refuses and one
// that removes the last user category.
TEST_F(ArticleCategories, DeletingRemovesTheRowEverywhereAndTheGroupWithTheLast)
{
    storeNames({"Walks", "Food"});
    module->LoadCategories();
    TPvLkCategoryDataController* own = module->CreateDataController(false);
    TPvLkCategoryDataController* shared = module->CreateDataController(true);
    own->SetHiddenTypes({});
    shared->SetHiddenTypes({});
    int changes = 0;
    own->OnChanged = [&] { ++changes; };

    // Deleting acts on the current row, so the row has to be located first.
    own->LocateCategory(storedId("Walks"));
    own->DeleteCurrentCategory();
    EXPECT_EQ(storedNames(), QStringList{"Food"});
    EXPECT_EQ(shown(*own), (QStringList{"Jotara", "Uncategorized", "All Categories", "Food"}));
    EXPECT_EQ(shown(*shared), shown(*own));
    // A successful delete does not call OnChanged, unlike adding a new name.
    EXPECT_EQ(changes, 0);

    // A category gone from the database meanwhile: the store refuses, the message shows, the row stays.
    const int food = storedId("Food");
    // The id was read just before this, because storedId would give 0 once the row is gone.
    db->Execute(QStringLiteral("delete from PV_QZJ_ARTICLE_CATEGORY_VIEW"));
    db->Commit();
    own->LocateCategory(food);
    own->DeleteCurrentCategory();
    // One message in total also means that the successful delete before it showed none.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("does not exist"))) << messages[0].toStdString();
    EXPECT_EQ(shown(*own), (QStringList{"Jotara", "Uncategorized", "All Categories", "Food"}));

    // The last one takes "All Categories" with it.
    storeNames({"Rain"});
    // The reload drops the stale "Food" row, which leaves "Rain" as the only user category and
    // makes the next delete the last one.
    module->LoadCategories();
    own->LocateCategory(storedId("Rain"));
    own->DeleteCurrentCategory();
    EXPECT_EQ(shown(*own), (QStringList{"Jotara", "Uncategorized"}));
    EXPECT_EQ(rowsOf(*module->cdsArticleCategoryTable), (QStringList{"-1:0:0:Jotara", "-2:-1:1:Uncategorized"}));
}

// Ticks are set from a list of info records that may carry an id or a name, and are read back with
// both filled in.
TEST_F(ArticleCategories, TicksAreSetReadAndToggledOnlyOnUserCategories)
{
    storeNames({"Walks", "Food", "Rain"});
    module->LoadCategories();
    const int walks = storedId("Walks"), food = storedId("Food"), rain = storedId("Rain");
    TPvLkCategoryDataController* a = module->CreateDataController(false);
    TPvLkCategoryDataController* b = module->CreateDataController(false);
    a->SetHiddenTypes({});
    b->SetShowAllTypes(false);

    TPvQjArticleCategoryInfoRec byName;
    byName.Name = QStringLiteral("rain"); // an entry knows its categories by name
    TPvQjArticleCategoryInfoRec byId;
    byId.Id = walks;
    // The current row is put on a category that is not in the list, so the check after it shows
    // that setting ticks brings the view back to its row.
    a->LocateCategory(food);
    a->SetSelectedCategories({byId, byName});
    EXPECT_EQ(a->GetCurrentId(), food);
    TPvQjArticleCategoryInfoArray got;
    a->GetSelectedCategories(got);
    // The list was given as Walks, then Rain, but comes back in the view's name order. "rain" also
    // returns in its stored spelling, with its id.
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].Name, "Rain");
    EXPECT_EQ(got[0].Id, rain);
    EXPECT_EQ(got[1].Name, "Walks");
    // Another view's copy keeps its own ticks.
    got.clear();
    b->GetSelectedCategories(got);
    EXPECT_TRUE(got.isEmpty());

    // Setting replaces: what is not listed loses its tick.
    a->SetSelectedCategories({byId});
    EXPECT_EQ(shown(*a), (QStringList{"Jotara", "Uncategorized", "All Categories", "Food", "Rain", "Walks*"}));

    // Built-in rows take no tick; user rows flip.
    for (const int id : {PvCategoryKind::RootId, PvCategoryKind::UncategorizedId, PvCategoryKind::GroupId, food, food}) {
        // Food is in the list twice: the first toggle ticks it and the second removes the tick.
        // The rows therefore have to end exactly as they began, with the three built-in rows
        // ignoring their toggles.
        a->LocateCategory(id);
        a->ToggleSelection();
    }
    EXPECT_EQ(shown(*a), (QStringList{"Jotara", "Uncategorized", "All Categories", "Food", "Rain", "Walks*"}));
    a->LocateCategory(rain);
    a->ToggleSelection();
    EXPECT_EQ(shown(*a).at(4), "Rain*");

    // An unknown id lands on "Uncategorized"; info of an unknown id stays empty.
    a->LocateCategory(999999);
    EXPECT_EQ(a->GetCurrentId(), PvCategoryKind::UncategorizedId);
    EXPECT_EQ(a->GetCurrentType(), PvCategoryKind::Uncategorized);
    TPvQjArticleCategoryInfoRec info;
    a->GetCategoryInfo(999999, info);
    EXPECT_EQ(info.Id, 0);
    a->GetCategoryInfo(rain, info);
    EXPECT_EQ(info.Id, rain);
    EXPECT_EQ(info.Pid, PvCategoryKind::GroupId);
    EXPECT_EQ(info.CategoryType, PvCategoryKind::User);
    EXPECT_TRUE(info.Selected);
    // Asking for information about another row must not move the view, which still stands where
    // the unknown id put it.
    EXPECT_EQ(a->GetCurrentId(), PvCategoryKind::UncategorizedId);
}

TEST_F(ArticleCategories, ReloadsKeepEachViewOnItsRowOrMoveToTheFirst)
{
    storeNames({"Walks", "Food"});
    module->LoadCategories();
    TPvLkCategoryDataController* c = module->CreateDataController(true);
    c->SetHiddenTypes({});
    c->LocateCategory(storedId("Food"));
    // The rows are rebuilt from the database, yet the view has to find its way back to the same
    // category.
    module->LoadCategories();
    EXPECT_EQ(c->GetCurrentName(), "Food");

    db->Execute(QStringLiteral("delete from PV_QZJ_ARTICLE_CATEGORY_VIEW where PQZJACV_NAME = 'Food'"));
    db->Commit();
    module->LoadCategories();
    // With its row gone the view goes to the first one in display order, the root, since kind 0
    // sorts before the others.
    EXPECT_EQ(c->GetCurrentName(), "Jotara");
    EXPECT_TRUE(module->CategoryExists(storedId("Walks")));
    // The built-in group counts as existing here, while FindUserCategoryId finds user rows only.
    EXPECT_TRUE(module->CategoryExists(PvCategoryKind::GroupId));

    // Unregistering frees the controller; the module goes on without it.
    module->UnregisterController(c);
    storeNames({"Rain"});
    module->LoadCategories();
    EXPECT_GT(module->FindUserCategoryId(QStringLiteral("rain")), 0);
}

} // namespace
