// The editor window's archive pane: how many blogs the bound entry is published to, and sharing
// from the pane, which asks before it publishes a draft.
#include "EditorWindowFixture.h"
#include "publishing/dmBlogArchive.h"
#include "publishing/framArticleCategory.h"
#include "publishing/dmArticlePingServer.h"
#include "publishing/framMyComment.h"

#include <QAction>

namespace {

using edwintest::OptionsOfDatabase;
using edwintest::RichTextEditorWindow;

// The blog-list tree the archive pane reads: account 601 with blog lists 11, 12, 13 and 21.
struct ArchiveBlogs {
    ArchiveBlogs(const QString& path, TdmArticleManagerUtils& utils) : db(path, utils), previousDb(dmQessikDB)
    {
        dmQessikDB = db.data.get();
        db.data->Execute(QStringLiteral("insert into PV_QZJ_BLOG_ACCOUNT (PQZJBA_ID, PQZJBA_NAME, PQZJBA_USER_NAME, PQZJBA_PQZJBH_ID, PQZJBA_USERHASH) "
                                        "values (601, 'Travel', 'me', 7, '')"));
        for (const int list : {11, 12, 13, 21})
            db.data->Execute(QStringLiteral("insert into PV_QZJ_BLOG_LIST (PQZJBL_ID, PQZJBL_NAME, PQZJBL_LIST_ID, PQZJBL_PQZJBA_ID, PQZJBL_TYPE, PQZJBL_URL) "
                                            "values (?, ?, 'x', 601, 1, 'https://blog.example/')"),
                             {list, QStringLiteral("Blog %1").arg(list)});
        db.data->Commit();
        dmMyArticle = &blogs;
        blogs.Load();
    }
    ~ArchiveBlogs()
    {
        dmMyArticle = nullptr;
        dmQessikDB = previousDb;
    }
    OptionsOfDatabase db;
    TdmQessikDB* previousDb;
    TdmMyArticle blogs;
};

} // namespace

TEST_F(RichTextEditorWindow, BindingTellsHowManyBlogsTheEntryIsPublishedTo)
{
    ArchiveBlogs blogs(file.path(), *utils);
    utils->GetDefaultEditor();
    pv::IntfPtr<IPvQjArticleManager> manager;
    utils->GetArticleManager(manager);
    struct Case {
        QList<std::pair<std::int32_t, std::int16_t>> posts; // blog list, post state
        const char* text;
    } cases[] = {{{}, "This entry is not published yet"},
                 {{{11, 0}, {11, 4}, {12, 163}, {13, 2}}, "This entry is published to 2 blog"},
                 {{{11, 160}, {12, 4}, {13, 110}, {21, 10}}, "This entry is published to 1 blog"},
                 {{{11, 160}, {12, 6}}, "This entry is not published yet"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pv::IntfPtr<IPvQjArticleTaskUI> task;
        manager->NewDefaultArticle(0, task);
        ASSERT_TRUE(task);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        for (const auto& [blogList, state] : c.posts) {
            TPvQjPostPropertyInfoRec post;
            post.BlogListId = blogList;
            post.PostStatus = state;
            p->GetBlogPostList()->AddPostProperty(post);
        }
        auto* form = new TfrmPvJRichTextEditor();
        form->BindTask(task, 0);
        EXPECT_EQ(form->findChild<QLabel*>("lblPublishStatus")->text(), QString::fromLatin1(c.text));
        // The count is the archive pane's, which lists those blogs.
        auto* archive = static_cast<TframBlogArchive*>(form->findChild<QWidget*>("framBlogArchive"));
        ASSERT_NE(archive, nullptr);
        EXPECT_EQ(pvew::PublishedStateText(archive->GetPublishedCount()), QString::fromLatin1(c.text));
        EXPECT_FALSE(form->IsModified());
        form->CloseFromApplication();
        uitest::flushDeletes();
    }
}

TEST_F(RichTextEditorWindow, ArchivePaneSharesAndAsksBeforePublishingADraft)
{
    ArchiveBlogs blogs(file.path(), *utils);
    const QString unavailable = "Sharing is not available yet: no blog publishing service is installed.";
    QList<QList<std::int32_t>> calls;
    utils->GetDefaultEditor();
    pv::IntfPtr<IPvQjArticleManager> manager;
    utils->GetArticleManager(manager);
    pv::IntfPtr<IPvQjArticleTaskUI> task;
    manager->NewDefaultArticle(0, task);
    ASSERT_TRUE(task);
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    task->GetProperties(p);
    TPvQjPostPropertyInfoRec draft;
    draft.BlogListId = 21;
    draft.PostStatus = 10;
    draft.Flag2 = false; // saved on the blog as a draft
    p->GetBlogPostList()->AddPostProperty(draft);
    auto* form = new TfrmPvJRichTextEditor();
    form->BindTask(task, 0);
    auto* archive = static_cast<TframBlogArchive*>(form->findChild<QWidget*>("framBlogArchive"));
    ASSERT_NE(archive, nullptr);
    ASSERT_TRUE(archive->FocusRow(archive->Data().FindChild(21, PvArchiveNode::Post)));
    const QModelIndex post = archive->tvArchive->currentIndex();
    EXPECT_EQ(post.data().toString(), QStringLiteral("[Double click to publish this draft]"));

    // Without a publishing service the draft's question is asked and the share flow says why.
    answer = kMrYes;
    emit archive->tvArchive->doubleClicked(post);
    EXPECT_EQ(messages, (QStringList{"Are you sure you want to publish this draft entry?", unavailable}));

    // With one, No publishes nothing; the empty archive's Share hands the entry over to its blogs.
    TfrmPvJRichTextEditor::ShareServices().PublishArticle = [&](QWidget*, std::int32_t, bool,
                                                               const QList<std::int32_t>& targets, bool, std::uint8_t,
                                                               const QString&) {
        calls.append(targets);
        return false;
    };
    messages.clear();
    answer = kMrNo;
    emit archive->tvArchive->doubleClicked(post);
    EXPECT_EQ(messages, QStringList{"Are you sure you want to publish this draft entry?"});
    EXPECT_TRUE(calls.isEmpty());
    // Refresh reads the entry's posts again: without them the archive offers Share.
    p->GetBlogPostList()->DeleteByBlogList(21);
    archive->Refresh();
    ASSERT_EQ(archive->GetPublishedCount(), 0);
    form->TitleEdit()->setText(QStringLiteral("Draft"));
    messages.clear();
    answer = kMrYes;
    archive->btnPublish->click();
    TfrmPvJRichTextEditor::ShareServices().PublishArticle = {};
    EXPECT_EQ(calls, QList<QList<std::int32_t>>{{}}) << messages.join('|').toStdString();

    // An entry without page settings: the page pane offers Add, nothing to configure or cancel.
    auto* pages = static_cast<TframArticleWPPageProperties*>(form->findChild<QWidget*>("framArticleWPPageProperties"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->lblNoPageProperties->text(), "No page properties yet.");
    EXPECT_TRUE(pages->acAddPage->isEnabled());
    EXPECT_TRUE(pages->cxbtnAddPageProperties->isEnabled());
    for (QAction* a : {pages->acEditPage, pages->acRemovePage})
        EXPECT_FALSE(a->isEnabled());
    form->CloseFromApplication();
    uitest::flushDeletes();
}
