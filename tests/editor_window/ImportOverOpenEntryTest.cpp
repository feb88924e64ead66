// A post backup that overwrites an entry open in an editor window: the window's next save asks before
// writing its own version over the imported one, and the answer decides what is stored. The window's
// own saves and imports of other entries ask nothing.
#include "EditorWindowFixture.h"
#include "article_library/dmArticle.h"
#include "editor/PvQjArticleManager.h"

namespace {

using edwintest::RichTextEditorWindow;

class ImportOverOpenEntry : public RichTextEditorWindow {
protected:
    void SetUp() override
    {
        RichTextEditorWindow::SetUp();
        dmArticle = &article;
        // The editor's saves reach the entry lists as the program connects them.
        TfrmPvJRichTextEditor::ArticleSavedHandler() = [](const TPvQjArticleInfoRec& info) {
            TPvQjDBArticleRowRec row;
            row.ArticleId = info.ArticleId;
            row.Title = info.Title;
            row.ArticleDate = info.EntryDate;
            dmArticle->ArticleSaved(row);
        };
        utils->GetDefaultEditor(); // the utilities' manager, with the session's token
        manager = TPvQjArticleManager::GetInstance(0);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        RichTextEditorWindow::TearDown();
        TfrmPvJRichTextEditor::ArticleSavedHandler() = {};
        dmArticle = nullptr;
    }

    // A post saved as an entry (0: a new one) and the lists told, as the post backup does.
    std::int32_t Import(std::int32_t articleId, const QString& text)
    {
        TPvQjImportedEntryRec post;
        post.Title = QStringLiteral("Harbour");
        post.IntroHTML = QStringLiteral("<p>%1</p>").arg(text);
        TPvQjDBArticleRowRec row;
        manager->SaveImportedEntry(post, articleId, row);
        dmArticle->ArticleSaved(row);
        return articleId;
    }
    QString StoredText(std::int32_t id)
    {
        TPvQjDBEntryRec e;
        TPvQjExecResultRec r;
        EXPECT_TRUE(dbTask->Article()->LoadEntry(id, e, r)) << r.Message.toStdString();
        return e.PlainText;
    }

    TdmArticle article;
    TPvQjArticleManager* manager = nullptr;
};

TEST_F(ImportOverOpenEntry, NextSaveAsksAndTheAnswerDecidesWhatIsStored)
{
    const QString imported = QStringLiteral("Words as the blog has them");
    const QString typed = QStringLiteral("Typed in the window");
    const struct {
        const char* name;
        int answer;
        bool saved;
    } cases[] = {
        {"Yes writes the window's version over the import", kMrYes, true},
        {"No keeps the import and the window's changes", kMrNo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        utils->NewArticle();
        TfrmPvJRichTextEditor* form = LastWindow();
        ASSERT_NE(form, nullptr);
        form->TitleEdit()->setText(QStringLiteral("Harbour"));
        form->Task()->InsertText(QStringLiteral("Written at home. "), false);
        ASSERT_TRUE(form->SaveArticle());
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        const std::int32_t id = p->GetArticleId();
        ASSERT_GT(id, 0);
        // Another entry's import is none of this window's business.
        ASSERT_GT(Import(0, QStringLiteral("Another post")), id);
        form->Task()->InsertText(typed, false);
        ASSERT_TRUE(form->SaveArticle());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

        form->Task()->InsertText(QStringLiteral(" and more"), false);
        ASSERT_EQ(Import(id, imported), id);
        ASSERT_TRUE(StoredText(id).contains(imported));
        answer = c.answer;
        EXPECT_EQ(form->SaveArticle(), c.saved);
        EXPECT_EQ(messages.join('|').toStdString(), pvew::kStoredEntryChangedQuestion.toStdString());
        const QString stored = StoredText(id);
        EXPECT_EQ(stored.contains(imported), !c.saved) << stored.toStdString();
        EXPECT_EQ(stored.contains(typed), c.saved) << stored.toStdString();
        EXPECT_EQ(form->IsModified(), !c.saved);
        if (c.saved) {
            // Asked once: the window's version is the stored one now.
            messages.clear();
            form->Task()->InsertText(QStringLiteral(" Later."), false);
            EXPECT_TRUE(form->SaveArticle());
            EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        }
        answer = kMrNo;
        EXPECT_TRUE(form->close());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
