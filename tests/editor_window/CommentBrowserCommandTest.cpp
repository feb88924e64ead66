// "Browse Comment" of the editor window: off for a new entry, on once it is saved, and it opens the
// comment browser beside the editor without waiting for it.
#include "EditorWindowFixture.h"

#include "publishing/frmBlogCommentBrowser.h"

#include <QAction>

using namespace edwintest;

namespace {

TEST_F(RichTextEditorWindow, BrowseCommentIsOnForASavedEntryAndOpensTheBrowserModeless)
{
    utils->NewArticle();
    TfrmPvJRichTextEditor* form = LastWindow();
    ASSERT_NE(form, nullptr);
    QAction* browse = form->Action(QStringLiteral("acCommentBrowser"));
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(browse->text(), "Browse Comment");
    EXPECT_FALSE(browse->isEnabled());
    form->TitleEdit()->setText(QStringLiteral("Harbour walk"));
    ASSERT_TRUE(form->SaveArticle());
    EXPECT_TRUE(browse->isEnabled());

    browse->trigger();
    TfrmBlogCommentBrowser* browser = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<TfrmBlogCommentBrowser*>(w); b && b->isVisible())
            browser = b;
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->isModal());
    EXPECT_EQ(browser->windowTitle(), "Post Comment Browser");
    // The editor stays usable while the browser is open.
    EXPECT_TRUE(form->isEnabled());
    browser->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
