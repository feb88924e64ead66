// The editor's blog choosers over a real database: the template tree with its template pages.
#include "core/db/DbTestSupport.h"

#include "article_library/dmMyArticle.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/frmPvQj.h"
#include "publishing/PvJBlogTemplateDownload.h"
#include "publishing/framSelectBlogListTree.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Each test runs on a fresh temporary database holding one account (601) with two blogs. Roads
// (701) has a template hash and a page on disk, Rivers (702) has neither. SetUp publishes the two
// modules through their globals, and TearDown takes them back before the objects are destroyed.
class BlogChoosers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(db->SignIn(file.path(), kNoPasswordMarker, false), 0);
        dmQessikDB = db.get();
        dmMyArticle = module.get();
        // Messages are recorded and answered with OK at once, so no dialog waits for a user. The
        // lambda holds the fixture, which is why TearDown has to put the previous service back.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrOk;
        });
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'Unfiled', 1)"));
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                   "values (601, 'Travel', 'me', 7, '')"));
        // Roads has a downloaded template, Rivers none.
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, "
                                   "PQZJBL_BLOG_TEMPLATE_HASH) values (701, 'Roads', 'x', 601, 1, 'f00d')"));
        // The hash column is left out and no folder 702 is made below, so this blog is the case of
        // a template that was never downloaded.
        db->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE) "
                                   "values (702, 'Rivers', 'x', 601, 1)"));
        db->Commit();
        // Template pages lie in a folder named after the blog id, here 701/index.htm below the
        // template folder.
        QDir(templates.path()).mkpath(QStringLiteral("701"));
        QFile page(templates.file(QStringLiteral("701/index.htm")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body>$BlogItemBody$</body></html>");
        // Closing writes the buffered page out, so the file is complete before a tree looks for
        // it.
        page.close();
        // Loading comes after the inserts: the tests build their trees on this module and never
        // load it again.
        module->Load();
    }
    void TearDown() override
    {
        pv::setMessageService(previous);
        // The modules are still alive here, since the unique_ptr members are destroyed only after
        // TearDown.
        dmMyArticle = nullptr;
        dmQessikDB = nullptr;
    }
    void entry(int id, const QString& title)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_ARTICLE (PQZJAR_ID, PQZJAR_ARTICLE_TITLE, PQZJAR_ARTICLE_TYPE, PQZJAR_GUID, PQZJAR_PQZJAG_ID) "
                                   "values (?, ?, 0, ?, -2)"),
                    {id, title, QString::number(id).rightJustified(32, QLatin1Char('0'))});
        db->Commit();
    }
    void post(int articleId, int blogId, const QVariant& permalink, const QDate& date)
    {
        db->Execute(QStringLiteral("insert into PV_QZJ_POST_PROPERTY (PQZJPP_PQZJAR_ID, PQZJPP_PQZJBL_ID, PQZJPP_POST_ID, PQZJPP_GUID, "
                                   "PQZJPP_PERMALINK, PQZJPP_POST_DATE) values (?, ?, 'p', ?, ?, ?)"),
                    {articleId, blogId, QString::number(articleId * 1000 + blogId).rightJustified(32, QLatin1Char('0')), permalink, date});
        db->Commit();
    }
    // The names of the tree's rows, depth-first, children indented.
    static QStringList shown(const QAbstractItemModel& m, const QModelIndex& parent = {}, const QString& indent = {})
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(parent); ++i) {
            const QModelIndex index = m.index(i, 0, parent);
            out << indent + index.data().toString();
            // Each level adds one space: a top row comes out bare, its children as " Roads". The
            // tests match whole strings, so the leading space also pins the depth.
            out += shown(m, index, indent + QLatin1Char(' '));
        }
        return out;
    }

    // Members are destroyed in reverse order, so the article module goes before the database
    // module, and that before the file it has open. Keep this order when adding members.
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmMyArticle> module = std::make_unique<TdmMyArticle>();
    TempFolder templates;
    pv::MessageService previous;
    QStringList messages;
};

TEST_F(BlogChoosers, TemplateTreeShowsTheTemplateNodeAccountsAndBlogs)
{
    TframSelectBlogListTree tree;
    ASSERT_TRUE(tree.HasData());
    // Kind 15 is the template chooser, kind 14 further down the category chooser. Both are built
    // from the same loaded data, so the rows differ by the kind alone.
    tree.SetViewKind(15);
    const QStringList rows = shown(*tree.tvBlogList->model());
    EXPECT_TRUE(rows.contains("Select Blog Template")) << rows.join('|').toStdString();
    EXPECT_TRUE(rows.contains(" Roads") && rows.contains(" Rivers")) << rows.join('|').toStdString();
    EXPECT_FALSE(rows.contains("Default Categories")) << rows.join('|').toStdString();
    // Shown fully expanded.
    ASSERT_TRUE(tree.LocateBlogList(701));
    EXPECT_TRUE(tree.tvBlogList->isExpanded(tree.tvBlogList->currentIndex().parent()));
    // The category chooser shows the category nodes instead of the template node.
    TframSelectBlogListTree categories;
    categories.SetViewKind(14);
    const QStringList categoryRows = shown(*categories.tvBlogList->model());
    EXPECT_TRUE(categoryRows.contains("Default Categories")) << categoryRows.join('|').toStdString();
    EXPECT_FALSE(categoryRows.contains("Select Blog Template"));
}

TEST_F(BlogChoosers, TemplateTreeAnswersEachNodesTemplatePage)
{
    TframSelectBlogListTree tree;
    tree.SetViewKind(15);
    tree.SetTemplateFolder(templates.path());
    struct Case {
        int id;
        bool located;
        bool downloaded;
        bool builtIn;
        QString page; // below the template folder
        int account;
    };
    const Case cases[] = {
        {701, true, true, false, "701/index.htm", 601},
        {702, true, false, false, "", 601},
        {-5, true, true, true, "Default/", 0},
        {999, false, false, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Parking the focus on -5 first makes a failed search visible: after 999 the focused id
        // must still be -5, and for 701 and 702 the focus really has to move.
        tree.LocateBlogList(-5);
        ASSERT_EQ(tree.LocateBlogList(c.id), c.located);
        if (!c.located) {
            EXPECT_EQ(tree.GetFocusedId(), -5); // the focus stays where it was
            continue;
        }
        EXPECT_EQ(tree.GetFocusedId(), c.id);
        TPvLkFocusedBlogList node;
        ASSERT_TRUE(tree.GetFocusedBlogList(node));
        EXPECT_EQ(node.Id, c.id);
        QString location;
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails. For 701 it goes in as true and must come back false, although the result is true.
        bool builtIn = !c.builtIn;
        EXPECT_EQ(tree.GetFocusedTemplate(location, builtIn), c.downloaded);
        EXPECT_EQ(builtIn, c.builtIn);
        // Cleaning both sides drops the trailing slash of "Default/" and evens out separators. For
        // 702 the location must be empty, and cleaning an empty path keeps it empty.
        EXPECT_EQ(QDir::cleanPath(location), c.page.isEmpty() ? QString() : QDir::cleanPath(templates.file(c.page)));
        if (c.account)
            EXPECT_EQ(tree.GetFocusedAccountId(), c.account);
        // The view's current node follows.
        EXPECT_EQ(tree.tvBlogList->currentIndex().data().toString(), node.Name);
    }
    // A template file that went missing counts as not downloaded.
    QFile::remove(templates.file(QStringLiteral("701/index.htm")));
    // The loop ended on -5, so this moves the focus back to 701. Its hash is still stored, which
    // means the false answer below can only come from the missing file.
    ASSERT_TRUE(tree.LocateBlogList(701));
    QString location;
    bool builtIn = true;
    EXPECT_FALSE(tree.GetFocusedTemplate(location, builtIn));
}

TEST_F(BlogChoosers, TemplateTreeChoosesOnClickAndEnterAndReportsFocus)
{
    TframSelectBlogListTree tree;
    tree.SetViewKind(15);
    tree.resize(240, 300);
    // The tree has to be shown and sized for its rows to have the rectangles that the mouse click
    // below aims at.
    tree.show();
    int chosen = 0;
    QList<int> focused;
    tree.OnChoose = [&] { ++chosen; };
    tree.OnFocusChanged = [&](const TPvLkFocusedBlogList& node) { focused << node.Id; };
    ASSERT_TRUE(tree.LocateBlogList(702));
    // value() answers 0 for an index out of range, so if no focus was reported this fails as 0
    // against 702 instead of reading past the list.
    EXPECT_EQ(focused.value(focused.size() - 1), 702);
    // The first blog under the same parent as 702. Its name is read further down to tell which id
    // to expect, so the test does not depend on how the blogs are sorted.
    const QModelIndex roads = tree.tvBlogList->model()->index(0, 0, tree.tvBlogList->currentIndex().parent());
    ASSERT_TRUE(roads.isValid());
    // A row outside the viewport would not be hit by the click, so it is scrolled into view first.
    tree.tvBlogList->scrollTo(roads);
    QTest::mouseClick(tree.tvBlogList->viewport(), Qt::LeftButton, {}, tree.tvBlogList->visualRect(roads).center());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(tree.GetFocusedId(), roads.data().toString() == "Roads" ? 701 : 702);
    QTest::keyClick(tree.tvBlogList, Qt::Key_Return);
    EXPECT_EQ(chosen, 2);
    QTest::keyClick(tree.tvBlogList, Qt::Key_Down);
    EXPECT_EQ(chosen, 2); // moving does not choose
}

TEST_F(BlogChoosers, TemplateDownloadWithoutTheAccountWizardSaysWhy)
{
    // No downloader is registered yet, so the call cancels and leaves one message that names the
    // missing wizard.
    EXPECT_EQ(PvJDownloadBlogTemplate(nullptr, 601, 702), mrCancel);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("blog account wizard")) << messages.first().toStdString();
    QList<int> asked;
    PvJSetBlogTemplateDownloader([&](QWidget*, int account, int blog) {
        asked << account << blog;
        return mrOk;
    });
    EXPECT_EQ(PvJDownloadBlogTemplate(nullptr, 601, 702), mrOk);
    EXPECT_EQ(asked, (QList<int>{601, 702}));
    // The registered lambda refers to the local list by reference and would outlive it, so it is
    // removed before the test returns. This also leaves the next test without a downloader.
    PvJSetBlogTemplateDownloader({});
}

} // namespace
