// What the program connects around the editor windows, with a real main window, the application module
// and real editors on a real database: the exit asks every editor and stops at a save that fails; the
// forms' notifications reach the window of their entry only; sharing asks for the community account
// only while the community service is configured.
#include "../editor/ArticleTestSupport.h"
#include "common/ServiceLibraries.h"
#include "app/PvJAppConnect.h"
#include "blog_accounts/PvJCommunityAccountSetup.h"
#include "blog_accounts/PvJSNSAccountManager.h"
#include "core/PvAmbrel.h"
#include "core/PvJAppHosts.h"
#include "core/PvQjFileStorage.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/PvJFormMessages.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/frmPvJMain.h"
#include "notes/dmNoteTag.h"
#include "notes/frmPvJWizardInsertNote.h"
#include "photos/frmPvJWizardInsertAlbumPicture.h"
#include "task_hub/dmQeTaskManager.h"

#include <QDialog>
#include <QAction>
#include <QImage>
#include <QTextDocument>
#include <QTextEdit>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include "common/ProgramPath.h"

namespace {

class EditorHookup : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        pvtest::loadEditorLibraries();
    }
    void SetUp() override
    {
        ASSERT_EQ(dbTask->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        edtest::AddUnfiledCollection(file.path());
        storage = std::make_unique<TPvQjFileStorage>(home.file(QStringLiteral("settings")));
        PvQjFileStorage = storage.get();
        ambrel = std::make_unique<TPvAmbrel>(home.file(QStringLiteral("AppOption.ini")));
        PvAmbrel = ambrel.get();
        PvJConnectSubsystems();
        dmApplicationMain = &module;
        module.AttachApplication();
        dmQeTaskManager = &hub;
        hub.BroadcastFormMessage = PvJBroadcastFormMessage;
        main = std::make_unique<TfrmPvJMain>();
        TfrmPvJRichTextEditor::Register();
        utils = std::make_unique<TdmArticleManagerUtils>();
        dmArticleManagerUtils = utils.get();
        utils->SetAuthenticateToken(token);
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return answer;
        });
    }
    void TearDown() override
    {
        answer = kMrNo;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w))
                form->CloseFromApplication();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dmArticleManagerUtils = nullptr;
        utils.reset();
        TdmArticleManagerUtils::SetWindowOpener({});
        main.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        dmQeTaskManager = nullptr;
        dmApplicationMain = nullptr;
        PvJDisconnectSubsystems();
        PvAmbrel = nullptr;
        ambrel.reset();
        PvQjFileStorage = nullptr;
        storage.reset();
        pv::setMessageService(previous);
    }

    // A new entry's window with the title and text, saved when asked.
    TfrmPvJRichTextEditor* Open(const QString& title, bool save)
    {
        utils->NewArticle();
        TfrmPvJRichTextEditor* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w); form && form->isVisible() && !known.contains(form))
                found = form;
        EXPECT_NE(found, nullptr);
        if (!found)
            return nullptr;
        known << found;
        found->TitleEdit()->setText(title);
        found->Task()->InsertText(title + QStringLiteral(" text"), false);
        if (save)
            EXPECT_TRUE(found->SaveArticle());
        return found;
    }
    static pv::IntfPtr<IPvQjArticleTaskProperties> Props(TfrmPvJRichTextEditor* form)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        return p;
    }
    static QString PublishStatus(TfrmPvJRichTextEditor* form)
    {
        return form->findChild<QLabel*>(QStringLiteral("lblPublishStatus"))->text();
    }

    pvtest::TempFolder home;
    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> dbTask = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    std::unique_ptr<TPvQjFileStorage> storage;
    std::unique_ptr<TPvAmbrel> ambrel;
    TdmApplicationMain module;
    pvtest::TaskHubLibraries libraries;
    TdmQeTaskManager hub;
    std::unique_ptr<TfrmPvJMain> main;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    QList<QWidget*> known;
    pv::MessageService previous;
    QStringList messages;
    int answer = kMrYes;
};

// The exit asks every editor, latest first: a save that fails answers for the program, which keeps
// running with that window open, modified and its text intact, and the earlier window untouched.
TEST_F(EditorHookup, ExitAsksEachEditorAndAFailingSaveKeepsTheProgramRunning)
{
    TfrmPvJRichTextEditor* first = Open(QStringLiteral("Kept"), false);
    TfrmPvJRichTextEditor* second = Open(QStringLiteral("Lost collection"), false);
    ASSERT_TRUE(first && second);
    QPointer<TfrmPvJRichTextEditor> firstAlive(first), secondAlive(second);
    Props(second)->SetCollectionId(555555); // the collection went away meanwhile
    ASSERT_NE(PvJMainWindowHost(), nullptr);

    EXPECT_FALSE(PvJMainWindowHost()->CloseAllEditors(true));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(firstAlive && secondAlive);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(second->IsModified());
    EXPECT_TRUE(Props(second)->IsNew());
    EXPECT_EQ(second->TitleEdit()->text(), QStringLiteral("Lost collection"));
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->IsModified());
    // The save question of the failing window, then its reason; the first window was never asked.
    ASSERT_EQ(messages.size(), 2) << messages.join(u'|').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Lost collection")));
    EXPECT_TRUE(messages[1].contains(QStringLiteral("could not be saved")));

    // With the collection back both save and close.
    messages.clear();
    Props(second)->SetCollectionId(-2);
    EXPECT_TRUE(PvJMainWindowHost()->CloseAllEditors(true));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstAlive.isNull() && secondAlive.isNull());
    EXPECT_EQ(messages.size(), 2);
}

// Comment synchronisation and publish results go to every form; only the window of that entry acts.
TEST_F(EditorHookup, NotificationsReachOnlyTheWindowOfTheirEntry)
{
    TfrmPvJRichTextEditor* a = Open(QStringLiteral("First"), true);
    TfrmPvJRichTextEditor* b = Open(QStringLiteral("Second"), true);
    ASSERT_TRUE(a && b);
    const std::int32_t idA = Props(a)->GetArticleId();
    ASSERT_GT(idA, 0);
    Props(a)->GetBlogPostList()->Add(idA, 77);

    const struct {
        qintptr count;
        const char* text;
    } syncs[] = {{0, "No new comment"}, {-1, "No new comment"}, {3, "3 new comment found"}};
    const QString statusB = PublishStatus(b);
    for (const auto& s : syncs) {
        module.BroadcastFormMessage(MSG_BROADCAST_COMMENT_SYNC_DONE, idA, s.count);
        EXPECT_EQ(PublishStatus(a), QString::fromLatin1(s.text)) << s.count;
        EXPECT_EQ(PublishStatus(b), statusB) << s.count;
    }

    TPvLkPublishBlogCompleteRec done;
    done.BlogListId = 77;
    done.Slug = QStringLiteral("first-post");
    done.PublicationTime = 45000.5;
    done.Categories = {{QStringLiteral("c9"), QStringLiteral("Travel")}};
    hub.DoPublishPostComplete(done, idA);
    auto* slugA = a->findChild<QLineEdit*>(QStringLiteral("edSlug"));
    auto* slugB = b->findChild<QLineEdit*>(QStringLiteral("edSlug"));
    ASSERT_TRUE(slugA && slugB);
    EXPECT_EQ(slugA->text(), QStringLiteral("first-post"));
    EXPECT_TRUE(slugB->text().isEmpty());
    // Shown, not a change of the user's.
    EXPECT_FALSE(a->IsModified());
    pv::IntfPtr<IPvLkBlogPostInfo> post;
    Props(a)->GetBlogPostList()->FindByBlogList(77, post);
    ASSERT_TRUE(post);
    EXPECT_DOUBLE_EQ(post->GetPostDateTime(), 45000.5);
    ASSERT_EQ(post->GetBlogCategories().size(), 1);
    EXPECT_EQ(post->GetBlogCategories()[0].CategoryName, QStringLiteral("Travel"));
    // A window closed meanwhile is not told.
    b->CloseFromApplication();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    module.BroadcastFormMessage(MSG_BROADCAST_COMMENT_SYNC_DONE, idA, 1);
    EXPECT_EQ(PublishStatus(a), QStringLiteral("1 new comment found"));
}

// Sharing asks for the community account only while the community service is configured; the
// set-up question's Yes runs the program's set-up.
TEST_F(EditorHookup, SharingAsksForTheCommunityAccountOnlyWhileTheServiceIsConfigured)
{
    TfrmPvJRichTextEditor* form = Open(QStringLiteral("Shared"), true);
    ASSERT_TRUE(form);
    int published = 0;
    // The publisher stands in for the blog publishing subsystem, which is not part of the program yet.
    TfrmPvJRichTextEditor::ShareServices().PublishArticle = [&](QWidget*, std::int32_t, bool, const QList<std::int32_t>&,
                                                                bool, std::uint8_t, const QString&) {
        ++published;
        return true;
    };
    int setUps = 0;
    CommunityAccountSetupRunner() = [&](QWidget*) {
        ++setUps;
        return kMrCancel;
    };
    const struct {
        const char* what;
        const char* address;
        bool account;
        int answer;
        int published, questions, setUps;
    } cases[] = {
        {"service not configured", "", false, kMrYes, 1, 0, 0},
        {"configured, no account, No", "https://community.invalid/api", false, kMrNo, 0, 1, 0},
        {"configured, no account, Yes", "https://community.invalid/api", false, kMrYes, 0, 1, 1},
        {"configured with an account", "https://community.invalid/api", true, kMrYes, 1, 0, 0},
    };
    for (const auto& c : cases) {
        hub.SetCommunityServiceAddress(QString::fromLatin1(c.address));
        TPvQjBlogAccountInfoRec account;
        if (c.account)
            account.UserName = QStringLiteral("walker");
        PvAmbrel->CommunityAccounts()->SetAccount(account);
        published = setUps = 0;
        messages.clear();
        answer = c.answer;
        form->ShareArticle(false, 0);
        EXPECT_EQ(published, c.published) << c.what;
        EXPECT_EQ(messages.size(), c.questions) << c.what;
        EXPECT_EQ(setUps, c.setUps) << c.what;
        if (c.questions)
            EXPECT_TRUE(messages[0].contains(QStringLiteral("web jotara account"))) << c.what;
    }
}

// The window's pictures come through the insert-picture wizard: from file the picture dialog alone,
// and with one file the picture's properties open on it; Cancel there keeps the picture.
TEST_F(EditorHookup, PicturesComeThroughTheInsertPictureWizard)
{
    TfrmPvJRichTextEditor* form = Open(QStringLiteral("Pictures"), true);
    ASSERT_TRUE(form);
    const QString picture = home.file(QStringLiteral("harbour.png"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    QStringList picked;
    TfrmPvJWizardInsertAlbumPicture::SetPictureDialog([&](QWidget*) { return picked; });
    const std::shared_ptr<void> unset(nullptr, [](void*) { TfrmPvJWizardInsertAlbumPicture::SetPictureDialog({}); });

    // Nothing chosen: nothing changes.
    EXPECT_FALSE(form->InsertPictureFrom(1));
    EXPECT_FALSE(form->IsModified());

    picked = {picture};
    QString shown;
    uitest::whenModal([&](QWidget* w) {
        shown = w ? w->metaObject()->className() : QString();
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
    });
    EXPECT_TRUE(form->InsertPictureFrom(1));
    EXPECT_EQ(shown, QStringLiteral("TfrmPvJDlgPictureProperties"));
    EXPECT_TRUE(form->IsModified());
    auto* view = form->findChild<QTextEdit*>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->document()->toHtml().contains(QStringLiteral("<img")));
    EXPECT_TRUE(form->SaveArticle());
}

// Without the program's set-up the question's Yes says why nothing follows.
TEST_F(EditorHookup, CommunitySetUpWithoutItsFormSaysWhy)
{
    CommunityAccountSetupRunner() = {};
    answer = kMrYes;
    EXPECT_FALSE(AskSetUpCommunityAccount(nullptr));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(QStringLiteral("cannot be set up")));
}

} // namespace

namespace {

// The entry editor's Note command runs the notes' wizard: the notes picked there go in at the caret,
// each after the first on a line of its own.
TEST_F(EditorHookup, TheNoteCommandInsertsTheNotesPickedInTheNotesWizard)
{
    TPvQjExecResultRec r;
    for (const char* text : {"Paint the hull", "Buy rope", "Call the harbour master"}) {
        TPvQjNoteInfoRec note;
        note.Content = QString::fromLatin1(text);
        note.Tags.append(TPvLkTagInfoRec{QStringLiteral("Boat"), 15});
        ASSERT_GT(dbTask->Note()->AddNote(note, r), 0) << r.Message.toStdString();
    }
    TdmNoteTag tags;
    tags.NoteStore = dbTask->Note();
    dmNoteTag = &tags;
    const std::shared_ptr<void> unset(nullptr, [](void*) { dmNoteTag = nullptr; });
    tags.RefreshTags();

    TfrmPvJRichTextEditor* form = Open(QStringLiteral("Harbour"), false);
    ASSERT_TRUE(form);
    QAction* note = form->Action("acInsertNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isEnabled());
    QStringList picked;
    QTimer::singleShot(0, [&] {
        auto* wizard = qobject_cast<TfrmPvJWizardInsertNote*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        wizard->NoteStore = dbTask->Note();
        ASSERT_TRUE(wizard->FocusTag(15, QStringLiteral("Boat")));
        for (int i = 0; i < wizard->lvNotes->topLevelItemCount(); ++i) {
            wizard->lvNotes->topLevelItem(i)->setSelected(true);
            picked << wizard->lvNotes->topLevelItem(i)->text(0);
        }
        wizard->acNext->trigger();
    });
    note->trigger();
    ASSERT_EQ(picked.size(), 3);
    auto* view = form->findChild<QTextEdit*>();
    ASSERT_TRUE(view);
    QString text = view->toPlainText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n')).replace(QChar::LineSeparator, QLatin1Char('\n'));
    EXPECT_TRUE(text.endsWith(picked.join(QLatin1Char('\n')))) << text.toStdString();
    EXPECT_TRUE(form->IsModified());
}

} // namespace
