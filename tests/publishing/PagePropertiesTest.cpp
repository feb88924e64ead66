// An entry's page settings per blog list: the small tree of account, blog list and the three settings,
// the page templates of a blog list, the "Page Properties" wizard (driven as the user does it) and the
// editor pane, over a real database whose stored pages are read and written through the entry.
#include "core/db/DbTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/PvQjArticleTaskProperties.h"
#include "platform/data/DataCursor.h"
#include "publishing/dmArticleWPPage.h"
#include "publishing/dmBlogListPageTemplate.h"
#include "publishing/framArticleWPPageProperties.h"
#include "publishing/framPages.h"
#include "publishing/framSelectBlogListTree.h"
#include "publishing/frmPvJWizardWPPageProperties.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Answers the next modal form once it is up.
void whenModal(std::function<void(QWidget*)> answer)
{
    // The zero-delay timer fires only when an event loop runs, which here is the loop of the modal
    // form itself. A test therefore calls this before the call that opens the form, since that
    // call does not return until the form closes. If no modal form is up yet, the helper queues
    // itself again.
    QTimer::singleShot(0, [answer] {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else
            whenModal(answer);
    });
}

// Each test gets a new fixture and so its own database, filled by SetUp with one account, two
// blogs, three entries and two published pages. The tests rely on these ids and names literally,
// so a changed row here changes their expected trees and stored rows.
class PageProperties : public ::testing::Test {
protected:
    // The order counts: sign in, set the two globals, insert the rows, commit, and only then load
    // the article module, so that it finds the accounts and blogs.
    void SetUp() override
    {
        // A failed sign-in ends SetUp at this point, and the test body is then skipped.
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        // The globals only borrow these objects. The fixture's unique_ptr members own them, and
        // TearDown clears the globals before the members are destroyed.
        dmQessikDB = db.get();
        dmMyArticle = module.get();
        // Messages are answered without a box: each text is added to messages and the current
        // value of answer is given back. The lambda holds this, so TearDown has to put the
        // previous service back before the fixture goes.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer;
        });
        // Group -2 has to exist because entry() files its articles under it.
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        // Account 601 is the parent of both blogs below and the top row of the trees the tests
        // expect.
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH, "
                                   "PQZJBA_SUPPORT_PAGE) values (601, 'Travel', 'me', 7, '', 'Y')"));
        // Only 701, Roads, gets pages and templates further down. 702, Rivers, stays bare, so it
        // serves as the second blog without settings of its own.
        for (const int list : {701, 702})
            db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                       "values (?, ?, 'x', 601, 1)"),
                        {list, list == 701 ? QStringLiteral("Roads") : QStringLiteral("Rivers")});
        // Roads has two pages on the blog: "About" and its child "Team"
        entry(1, QStringLiteral("About"));
        entry(2, QStringLiteral("Team"));
        entry(3, QStringLiteral("Ferry times"));
        // The parent is the row id of another page, not its id on the blog: Team names 101, the
        // row of About, and not "51". Entry 3 gets no row here, so the pane starts empty for it.
        pageRow(101, 1, 701, QStringLiteral("51"), 1, {});
        pageRow(102, 2, 701, QStringLiteral("52"), 2, 101);
        // The spellings are deliberate test data. "default" meets the built-in default row, and
        // the mixed case of the other two lets the tests look them up in a different case from the
        // stored one.
        for (const char* t : {"default", "tpl-wide.php", "Tpl-Narrow.php"})
            db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_PAGE_TEMPLATE (PQZJBPT_TEMPLATE_ID, PQZJBPT_DESCRIPTION, PQZJBPT_PQZJBL_ID) "
                                       "values (?, ?, 701)"),
                        {QString::fromLatin1(t), QStringLiteral("Desc %1").arg(QString::fromLatin1(t))});
        db->Commit();
        module->Load();
    }
    void TearDown() override
    {
        // closed forms go while the blog data they read still exists
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The replaced service holds a pointer to this fixture, so it must not outlive it.
        pv::setMessageService(previous);
        // Cleared while both objects still exist; the members are destroyed after TearDown, and
        // the globals would otherwise point at freed memory.
        dmMyArticle = nullptr;
        dmQessikDB = nullptr;
    }
    // Inserts an article of group -2. Its GUID is the id padded with zeros to 32 characters, so
    // entry 3 gets 31 zeros and a 3, and different ids give different GUIDs.
    void entry(int id, const QString& title)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID, "
                                   "PQZJAR_ARTICLE_DATE) values (?, ?, 0, ?, -2, ?)"),
                    {id, title, QString::number(id).rightJustified(32, QLatin1Char('0')), QDate(2026, 2, 2)});
    }
    // Inserts a property row of type 1, the type the stored() checks expect for a page. An empty
    // postId or an invalid parent is bound as a null of the column's type, not as an empty text or
    // 0.
    void pageRow(int id, int articleId, int blogId, const QString& postId, int order, const QVariant& parent)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_ID, PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID, "
                                   "PQZJPP_POST_DATE, PQZJPP_TYPE, PQZJPP_ORDER, PQZJPP_PID) values (?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                    {id, articleId, blogId, postId.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(postId),
                     QString::number(id).rightJustified(32, QLatin1Char('0')), QDate(2026, 2, 3), order,
                     parent.isValid() ? parent : QVariant(QMetaType(QMetaType::Int))});
    }
    // Flattens a tree model depth first, reading column 0 only. Each level adds one space, so an
    // account has none, a blog one and a setting two, and one list comparison checks texts, order
    // and nesting together.
    static QStringList shown(const QAbstractItemModel& m, const QModelIndex& parent = {}, const QString& indent = {})
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(parent); ++i) {
            const QModelIndex index = m.index(i, 0, parent);
            out << indent + index.data().toString();
            out += shown(m, index, indent + QLatin1Char(' '));
        }
        return out;
    }
    // Reads the property rows straight from the database, past the entry and the pane. Each row
    // becomes one text with its columns joined by "|", as in "701|1|102|6|Tpl-Narrow.php". The
    // coalesce calls show a null parent or order as 0 and a null template as "-", so a null and a
    // stored 0 look alike here.
    QStringList stored(int articleId)
    {
        return queryRows(db->connectionName(),
                         QStringLiteral("select PQZJPP_PQZJBL_ID, PQZJPP_TYPE, coalesce(PQZJPP_PID, 0), coalesce(PQZJPP_ORDER, 0), "
                                        "coalesce(PQZJPP_TEMPLATE_ID, '-') from PV_QZJ_POST_PROPERTY where PQZJPP_PQZJAR_ID = %1 "
                                        "order by PQZJPP_PQZJBL_ID")
                             .arg(articleId));
    }

    // Members are destroyed in reverse order: the article module first, then the database module,
    // and the file it has open last.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmMyArticle> module = std::make_unique<TdmMyArticle>();
    pv::MessageService previous;
    QStringList messages;
    // Read each time a message comes up, so a test may change it at any point before the action
    // that asks.
    int answer = kMrYes;
};

TEST_F(PageProperties, TheTreeKeepsThreeSettingsPerBlogUnderItsAccount)
{
    TdmArticleWPPage pages;
    // An empty parent and the template id "DEFAULT" are shown under fixed labels, not as given.
    // The account row comes along with its first blog.
    pages.SetPageProperties(701, {}, 0, {0, QStringLiteral("DEFAULT"), QStringLiteral("DEFAULT"), 0});
    EXPECT_EQ(shown(*pages.GetDataSource()),
              QStringList({"Travel", " Roads", "  Parent Page:  Main Page (no parent)", "  Template:  Default Template", "  Page Order:  0"}));
    // the same blog again: its rows change, none are added
    pages.SetPageProperties(701, {101, QStringLiteral("51"), QStringLiteral("About")}, 3,
                            {9, QStringLiteral("tpl-wide.php"), QStringLiteral("Wide"), 1});
    // A template record left empty shows the same label as "DEFAULT" did above, and Rivers joins
    // the existing Travel row instead of getting a second one.
    pages.SetPageProperties(702, {}, 1, {});
    EXPECT_EQ(shown(*pages.GetDataSource()),
              QStringList({"Travel", " Roads", "  Parent Page:  About", "  Template:  Wide", "  Page Order:  3", " Rivers",
                           "  Parent Page:  Main Page (no parent)", "  Template:  Default Template", "  Page Order:  1"}));
    // Reading back gives the ids as well as the titles the tree shows: 101 is the local page row
    // and "51" the id on the blog. A blog without rows gives false.
    TPvJBlogListPagePropertiesRec rec;
    ASSERT_TRUE(pages.GetPageProperties(701, rec));
    EXPECT_EQ(rec.PageInfo.Id, 101);
    EXPECT_EQ(rec.PageInfo.ServerId, "51");
    EXPECT_EQ(rec.Template.ServerTemplateId, "tpl-wide.php");
    EXPECT_EQ(rec.PageOrder, 3);
    EXPECT_FALSE(pages.GetPageProperties(999, rec));
    // One record per blog, in the order the blogs were added, so index 1 is 702.
    TPvJBlogListPagePropertiesArray all;
    pages.GetAllPageProperties(all);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.at(1).BlogListId, 702);
    // a blog the tree does not know gets no rows
    pages.SetPageProperties(999, {}, 0, {});
    // Nine rows are one account, two blogs and three settings for each blog: 1 + 2 + 6.
    EXPECT_EQ(pages.cdsArticleWPPageTable->rowCount(), 9);
    // the account row goes with its last blog
    pages.RemoveBlogList(701);
    // Travel is still first because Rivers remains under it.
    EXPECT_EQ(shown(*pages.GetDataSource()).first(), "Travel");
    pages.RemoveBlogList(702);
    EXPECT_TRUE(pages.IsEmpty());
}

// Blog 701 stores three templates, "default" among them. The list also has three rows, because the
// built-in default row takes the place of the stored one: "Desc default" does not appear.
TEST_F(PageProperties, TemplatesStartWithTheDefaultAndListItOnce)
{
    TdmBlogListPageTemplate templates;
    templates.LoadTemplates(701);
    QStringList rows;
    pv::DataCursor& c = templates.Cursor();
    for (int i = 0; i < c.recordCount(); ++i)
        rows << c.valueAt(i, c.fieldIndex(QStringLiteral("Description"))).toString();
    EXPECT_EQ(rows, QStringList({"Default Template", "Desc Tpl-Narrow.php", "Desc tpl-wide.php"}));
    // The default row has the fixed id -1, while a stored template is expected to have an id above
    // 0, so the two cannot be confused.
    EXPECT_EQ(templates.GetDefaultTemplateId(), -1);
    std::int32_t id = 0;
    // The lookup ignores case: the stored id is "tpl-wide.php".
    ASSERT_TRUE(templates.FindServerTemplate(QStringLiteral("TPL-WIDE.PHP"), id));
    EXPECT_GT(id, 0);
    EXPECT_FALSE(templates.FindServerTemplate(QStringLiteral("none.php"), id));
}

TEST_F(PageProperties, TheWizardProposesStoredOrDefaultSettingsAndGivesTheChoice)
{
    // Both cases run the same wizard on blog 701 and differ only in whether the callback finds
    // settings. The expected values are what the wizard hands back when the user changes nothing.
    const struct {
        const char* name;
        bool stored;
        int expectedOrder;
        QString expectedTemplate;
        QString expectedParentTitle;
    } cases[] = {
        {"nothing stored: default template, order 0, the main page", false, 0, "default", ""},
        {"stored: its parent, template and order", true, 4, "Tpl-Narrow.php", "Team"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPvJBlogListPagePropertiesRec result;
        bool ok = false;
        {
            // The QPointer turns null if the form is deleted during Execute, so the deleteLater
            // below runs only on a form that still exists.
            QPointer<TfrmPvJWizardWPPageProperties> wizard = new TfrmPvJWizardWPPageProperties();
            // The wizard asks its owner for earlier settings through this callback. With found
            // false the record stays untouched and the wizard falls back on its defaults.
            wizard->OnGetPageProperties = [&](std::int32_t blogListId, bool& found, TPvJBlogListPagePropertiesRec& p) {
                found = c.stored && blogListId == 701;
                if (found) {
                    p.PageInfo = {102, QStringLiteral("52"), QStringLiteral("Team")};
                    // Given in lower case on purpose. The result is expected as "Tpl-Narrow.php",
                    // so the wizard matches without regard to case and returns the spelling of the
                    // template list.
                    p.Template.ServerTemplateId = QStringLiteral("tpl-narrow.php");
                    p.PageOrder = 4;
                }
            };
            whenModal([](QWidget* w) {
                auto* wizard = static_cast<TfrmPvJWizardWPPageProperties*>(w);
                // the page list: the main page first, then the blog's pages as a tree
                EXPECT_EQ(shown(*wizard->framPages->cxdbtlPages->model()).first(), "Main Page (no parent)");
                // With the blog already given, the wizard opens on the details, so there is no
                // page to go back to and a single Next finishes it.
                EXPECT_FALSE(wizard->acBack->isEnabled());
                wizard->acNext->trigger();
            });
            // Blocks until the answer queued above triggers Next; the checks in that lambda run
            // inside this call.
            ok = wizard->Execute(result, 701, 1);
            if (wizard)
                wizard->deleteLater();
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(result.BlogListId, 701);
        EXPECT_EQ(result.PageOrder, c.expectedOrder);
        EXPECT_EQ(result.Template.ServerTemplateId, c.expectedTemplate);
        EXPECT_EQ(result.PageInfo.Title, c.expectedParentTitle);
        // the main page stands for no parent
        EXPECT_EQ(result.PageInfo.Id, c.stored ? 102 : 0);
    }
}

// Covers the path without a given blog: the choice of the blog comes first, then the details, and
// then a second run that is cancelled.
TEST_F(PageProperties, TheWizardAsksForABlogThatTakesPages)
{
    QPointer<TfrmPvJWizardWPPageProperties> wizard = new TfrmPvJWizardWPPageProperties();
    TPvJBlogListPagePropertiesRec result;
    // A value no step of the test enters, so the 5 expected at the end must have come from the
    // wizard.
    result.PageOrder = 77;
    whenModal([this](QWidget* w) {
        auto* wizard = static_cast<TfrmPvJWizardWPPageProperties*>(w);
        // the first page shows the blogs, the second the pages, template and order
        EXPECT_TRUE(wizard->framBlogListTree->isVisible());
        EXPECT_FALSE(wizard->framPages->isVisible());
        // the account is focused, not a blog: the page stays
        wizard->framBlogListTree->GoFirst();
        // Next is refused here: the message is recorded by the fixture's service and the active
        // page does not change.
        wizard->acNext->trigger();
        EXPECT_EQ(messages, QStringList{"Please select a blog."});
        EXPECT_TRUE(wizard->IsActivePage(TfrmPvJWizardWPPageProperties::kBlogPage));
        // Moves the focus to a blog row, which lets the same Next go through.
        ASSERT_TRUE(wizard->framBlogListTree->LocateBlogList(702));
        wizard->acNext->trigger();
        EXPECT_TRUE(wizard->IsActivePage(TfrmPvJWizardWPPageProperties::kDetailsPage));
        EXPECT_TRUE(wizard->framPages->isVisible() && wizard->cxsedPageOrder->isVisible());
        EXPECT_FALSE(wizard->framBlogListTree->isVisible());
        EXPECT_TRUE(wizard->acBack->isEnabled());
        wizard->cxsedPageOrder->setValue(5);
        // On the details page Next closes the wizard with success, so Execute returns true.
        wizard->acNext->trigger();
    });
    // Blog 0 means none is chosen yet, which is why the wizard starts on the blog page.
    ASSERT_TRUE(wizard->Execute(result, 0, 0));
    if (wizard)
        wizard->deleteLater();
    EXPECT_EQ(result.BlogListId, 702);
    EXPECT_EQ(result.PageOrder, 5);
    // Cancel leaves the record as it was
    QPointer<TfrmPvJWizardWPPageProperties> cancelled = new TfrmPvJWizardWPPageProperties();
    // Execute was offered 701, so the 702 still found in the record shows that a cancelled run
    // writes nothing to it.
    whenModal([](QWidget* w) { static_cast<TfrmPvJWizardWPPageProperties*>(w)->acCancel->trigger(); });
    EXPECT_FALSE(cancelled->Execute(result, 701, 0));
    if (cancelled)
        cancelled->deleteLater();
    EXPECT_EQ(result.BlogListId, 702);
}

// Follows one set of page settings all the way: added in the wizard, shown in the pane, saved with
// entry 3, read by a second entry object and pane, then removed and saved again.
TEST_F(PageProperties, ThePaneStoresThePagesWithTheEntry)
{
    db->Commit();
    pv::IntfPtr<IPvQjArticleTaskProperties> entry(new TPvQjArticleTaskProperties(pv::IntfPtr<IPvQjDBTask>(db->DBTask())));
    // Entry 3 has no property row, hence the "no page properties" label and the disabled Edit
    // action.
    entry->Load(3);
    TframArticleWPPageProperties pane;
    int changes = 0;
    pane.OnPagePropertiesChanged = [&] { ++changes; };
    pane.LoadFromArticle(entry.get());
    // The pane itself is never shown, so isVisible would be false for its children in any case.
    // isVisibleTo asks whether the label would show if the pane did.
    EXPECT_TRUE(pane.lmdpnfNoPageProperties->isVisibleTo(&pane));
    EXPECT_FALSE(pane.acEditPage->isEnabled());
    // Add: the blog, then "Team" as parent, the narrow template and order 6
    whenModal([](QWidget* w) {
        auto* wizard = static_cast<TfrmPvJWizardWPPageProperties*>(w);
        ASSERT_TRUE(wizard->framBlogListTree->LocateBlogList(701));
        wizard->acNext->trigger();
        // Takes the local row id, so 102 is Team.
        ASSERT_TRUE(wizard->framPages->LocatePage(102));
        std::int32_t id = 0;
        ASSERT_TRUE(wizard->Templates()->FindServerTemplate(QStringLiteral("tpl-narrow.php"), id));
        // The entry is picked by its text because its index depends on how the list is ordered.
        for (int i = 0; i < wizard->cxlcbPageTemplate->count(); ++i)
            if (wizard->cxlcbPageTemplate->itemText(i) == "Desc Tpl-Narrow.php")
                wizard->cxlcbPageTemplate->setCurrentIndex(i);
        wizard->cxsedPageOrder->setValue(6);
        wizard->acNext->trigger();
    });
    pane.acAddPage->trigger();
    // The whole run of the wizard counts as one change, not one per setting.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(pane.lmdpnfNoPageProperties->isVisibleTo(&pane));
    EXPECT_EQ(shown(*pane.cxdbtlArticleWPPageProperties->model()),
              QStringList({"Travel", " Roads", "  Parent Page:  Team", "  Template:  Desc Tpl-Narrow.php", "  Page Order:  6"}));
    // Two steps: the pane hands its settings to the entry it was loaded from, then the entry's
    // Save writes them. stored() reads the result from the database.
    pane.SaveToArticle();
    ASSERT_TRUE(entry->Save());
    EXPECT_EQ(stored(3), QStringList{"701|1|102|6|Tpl-Narrow.php"});

    // read back: the pane of a new window shows what was stored
    pv::IntfPtr<IPvQjArticleTaskProperties> again(new TPvQjArticleTaskProperties(pv::IntfPtr<IPvQjDBTask>(db->DBTask())));
    // A second object loads the entry afresh, so what the new pane shows comes from the stored row
    // and not from the first pane.
    again->Load(3);
    TframArticleWPPageProperties reopened;
    reopened.LoadFromArticle(again.get());
    EXPECT_EQ(shown(*reopened.cxdbtlArticleWPPageProperties->model()),
              QStringList({"Travel", " Roads", "  Parent Page:  Team", "  Template:  Desc Tpl-Narrow.php", "  Page Order:  6"}));

    // cancelling them (the page is not on the blog yet) asks, then the entry's post is a post again
    QAbstractItemModel* model = reopened.cxdbtlArticleWPPageProperties->model();
    // The first child of the first row, which is Roads under Travel. Remove acts on the current
    // row.
    reopened.cxdbtlArticleWPPageProperties->setCurrentIndex(model->index(0, 0, model->index(0, 0)));
    answer = kMrYes;
    reopened.acRemovePage->trigger();
    // The fixture collects messages for the whole test, so this also shows that adding, saving and
    // loading asked nothing.
    EXPECT_EQ(messages, QStringList{"Are you sure you want to delete this page properties?"});
    EXPECT_TRUE(reopened.Data().IsEmpty());
    reopened.SaveToArticle(again.get());
    ASSERT_TRUE(again->Save());
    // The property row is kept, not deleted: its type goes from 1 to 0, and parent, order and
    // template are emptied.
    EXPECT_EQ(stored(3), QStringList{"701|0|0|0|-"});
}

// Entry 2 has the id "52" on the blog from SetUp, unlike the entry of the test before, and that is
// what makes the removal refused here.
TEST_F(PageProperties, APublishedPagesSettingsAreNotCancelled)
{
    db->Commit();
    pv::IntfPtr<IPvQjArticleTaskProperties> entry(new TPvQjArticleTaskProperties(pv::IntfPtr<IPvQjDBTask>(db->DBTask())));
    entry->Load(2);
    TframArticleWPPageProperties pane;
    pane.LoadFromArticle(entry.get());
    // Row 102 has parent 101, so About is shown. Its template is null, which shows as the default.
    EXPECT_EQ(shown(*pane.cxdbtlArticleWPPageProperties->model()),
              QStringList({"Travel", " Roads", "  Parent Page:  About", "  Template:  Default Template", "  Page Order:  2"}));
    QTreeView* tree = pane.cxdbtlArticleWPPageProperties;
    tree->setCurrentIndex(tree->model()->index(0, 0, tree->model()->index(0, 0)));
    // The action stays enabled for a published page; the refusal comes only when it is triggered.
    ASSERT_TRUE(pane.acRemovePage->isEnabled());
    pane.acRemovePage->trigger();
    EXPECT_EQ(messages, QStringList{"This page has already been published. If you want to cancel the page properties, then please delete "
                                    "this page via Post Archive."});
    EXPECT_FALSE(pane.Data().IsEmpty());
    pane.SaveToArticle();
    ASSERT_TRUE(entry->Save());
    // Saving after the refusal leaves the row as SetUp made it: page type, parent 101, order 2 and
    // a null template, shown as "-".
    EXPECT_EQ(stored(2), QStringList{"701|1|101|2|-"});
}

} // namespace
