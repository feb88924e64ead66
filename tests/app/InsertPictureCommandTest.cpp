// The editor window's picture commands with the real insert-picture wizard, a real hub, real editors
// on a real database: pictures of a photo tag, of a web address (fetched from a web server on
// 127.0.0.1) and of files go into an entry that is saved, closed and opened again, and are there;
// the Properties of a photo-album picture run the wizard again on it.
#include "../editor/ArticleTestSupport.h"
#include "app/PvJAppConnect.h"
#include "common/ServiceLibraries.h"
#include "core/PvAmbrel.h"
#include "core/PvQjFileStorage.h"
#include "core/db/DbTestSupport.h"
#include "core/ui/PvJLibDlg.h"
#include "core/ui/UiTestSupport.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/PvJFormMessages.h"
#include "editor_window/frmPvJRichTextEditor.h"
#include "main_window/dmApplicationMain.h"
#include "main_window/frmPvJMain.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "photos/frmPvJWizardInsertAlbumPicture.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Wizard = TfrmPvJWizardInsertAlbumPicture;

// Encodes a picture of one colour as PNG bytes in memory. The tests later recognise a picture by
// its width and height alone, so pictures that must be told apart need different sizes, not just
// different colours.
QByteArray pictureCommandPng(int w, int h, Qt::GlobalColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Serves the folder given as the first argument. Port 0 lets the system pick a free port, so the
// real number has to be printed. The flush is needed because serve_forever does not return and a
// line buffered for a pipe would stay unsent. Request logging is silenced.
const char kPictureCommandWebScript[] = R"(#!/usr/bin/python3
import functools, http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=sys.argv[1]))
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
)";

// Each test gets its own instance, and so its own database, settings folder and modules. The
// program reaches these through global pointers, which SetUp points at the members and TearDown
// clears before the objects go.
class InsertPictureCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        edtest::UseOwnHomeFolders();
        pvtest::loadEditorLibraries();
        pvtest::loadServiceLibraries({"PvLkPhotoEditorTask", "PvInetService"});
    }
    // The order matters: signing in fills the token that the article manager needs further down,
    // and the storage and settings globals are set before the subsystems are connected.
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
        // The wizard's photo lists come from the session's photo store.
        if (!dmPhotoAlbum) {
            // Made only when no album module exists yet. The filled unique_ptr then also marks it
            // as the fixture's own, and TearDown clears the global only in that case.
            album = std::make_unique<TdmPhotoAlbum>();
            dmPhotoAlbum = album.get();
        }
        // Assigned even when the module already existed, because dbTask belongs to this test alone
        // and an earlier store would be another database's.
        dmPhotoAlbum->PhotoStore = dbTask->Photo();
        if (!dmPhotoTag) {
            tags = std::make_unique<TdmPhotoTag>();
            dmPhotoTag = tags.get();
        }
        dmPhotoTag->PhotoStore = dbTask->Photo();
        dmPhotoTag->RefreshTags();
        // Message boxes are recorded and answered with No, so none waits for a user. The recorder
        // stays in place until the last step of TearDown, which also covers questions asked while
        // windows close.
        previous = pv::setMessageService([this](TPvJMessageRequest& r) {
            messages << r.Text;
            return kMrNo;
        });
    }
    // Takes things down roughly in the reverse order of SetUp: editor windows first, while the
    // article manager, hub and main window still exist, then the modules, and the settings and
    // storage last.
    void TearDown() override
    {
        // The dialog hook is static and may hold a lambda that refers to a finished test's local
        // variables, so it must not outlive the test.
        Wizard::SetPictureDialog({});
        // topLevelWidgets returns a list of its own, so closing windows does not disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w))
                form->CloseFromApplication();
        // No event loop runs here, so deletions posted with deleteLater are carried out by hand.
        // It is done again after the main window is gone, for whatever that posted.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (album) {
            dmPhotoAlbum = nullptr;
            album.reset();
        }
        if (tags) {
            dmPhotoTag = nullptr;
            tags.reset();
        }
        dmArticleManagerUtils = nullptr;
        utils.reset();
        // The opener is static too and would otherwise stay set after the article manager has been
        // destroyed.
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

    // Returns a visible editor window that was not handed out before and remembers it in known, so
    // a later call finds only a window opened since. Null when there is none; if several are new,
    // the last one in Qt's list wins.
    TfrmPvJRichTextEditor* newestForm()
    {
        TfrmPvJRichTextEditor* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w); form && form->isVisible() && !known.contains(form))
                found = form;
        if (found)
            known << found;
        return found;
    }
    TfrmPvJRichTextEditor* newEntry(const QString& title)
    {
        utils->NewArticle();
        TfrmPvJRichTextEditor* form = newestForm();
        // A non-fatal check, since gtest's ASSERT macros work only in functions returning void.
        // The caller gets null and has to stop by itself.
        EXPECT_NE(form, nullptr);
        if (form) {
            form->TitleEdit()->setText(title);
            form->Task()->InsertText(title + QStringLiteral(" "), false);
        }
        return form;
    }
    static pv::IntfPtr<IPvQjArticleTaskProperties> props(TfrmPvJRichTextEditor* form)
    {
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        return p;
    }
    // Saves and closes the entry, opens it again; its pictures as the reopened entry holds them.
    TPvQjArticlePictureArray saveAndReopen(TfrmPvJRichTextEditor* form, TfrmPvJRichTextEditor*& reopened)
    {
        EXPECT_TRUE(form->SaveArticle());
        // Read after saving, when the entry has its stored id, and before closing, after which the
        // form must not be used.
        const std::int32_t id = props(form)->GetArticleId();
        form->CloseFromApplication();
        // The old window is really deleted before the entry is opened again, so the pictures
        // returned come from a newly opened window.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        utils->OpenArticle(id);
        reopened = newestForm();
        EXPECT_NE(reopened, nullptr);
        // A window that did not open gives an empty list instead of a null access.
        return reopened ? props(reopened)->GetPictures() : TPvQjArticlePictureArray{};
    }
    // Whether the picture's file holds the bytes of `expected` as a picture of that size.
    static bool shows(const TPvQjArticlePictureRec& picture, const QSize& size)
    {
        // Only the size is compared. A file that is absent or not yet readable gives a null image
        // and so false, which lets a caller that polls try again.
        const QImage image(picture.Info.LocalFile);
        return !image.isNull() && image.size() == size;
    }
    // The sizes of the pictures the entry's view shows, read from the files it shows them from.
    static QList<QSize> shownPictures(TfrmPvJRichTextEditor* form)
    {
        QList<QSize> sizes;
        auto* view = form->findChild<QTextEdit*>();
        if (!view)
            return sizes;
        const QString html = view->document()->toHtml();
        // Matches images whose src is the first attribute and not empty. Static, so that repeated
        // polling does not compile the pattern again.
        static const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
        for (auto m = img.globalMatch(html); m.hasNext();) {
            const QString src = m.next().captured(1);
            // The source may be a file URL or a plain path. One that cannot be loaded still adds
            // an entry, of size 0 x 0, so the number of pictures in the view stays visible in the
            // result.
            const QImage image(QUrl(src).isLocalFile() ? QUrl(src).toLocalFile() : src);
            sizes << image.size();
        }
        return sizes;
    }
    // A photo in the store (a picture of w x h), found by the "All Photos" tag.
    std::int32_t storePhoto(int w, int h)
    {
        const QByteArray bytes = pictureCommandPng(w, h, Qt::darkGreen);
        // The key is the SHA-1 of the full picture's bytes, so photos of different sizes get
        // different keys.
        const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
        TPvQjExecResultRec r;
        // The second picture passed is 20 x 15 for every photo, a size no test expects in a view,
        // so it cannot be mistaken for the full one.
        const auto id = dbTask->Photo()->StorePicture(key, QStringLiteral("png"), pictureCommandPng(20, 15, Qt::darkGreen), bytes, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        // A photo of the album, not of an entry: "All Photos" lists it.
        pvtest::execOn(file.path(), QStringLiteral("update PV_QZJ_PHOTO set PQZJP_ORIGIN = 0 where PQZJP_ID = ?"), {qlonglong(id)});
        return std::int32_t(id);
    }

    // Members are destroyed in reverse order, so the folder and the database file, declared first,
    // outlast the database task and everything built on it.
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
    std::unique_ptr<TdmPhotoAlbum> album;
    std::unique_ptr<TdmPhotoTag> tags;
    QList<QWidget*> known;
    pv::MessageService previous;
    QStringList messages;
};

TEST_F(InsertPictureCommand, APictureFileIsThereAfterTheEntryIsOpenedAgain)
{
    TfrmPvJRichTextEditor* form = newEntry(QStringLiteral("Files"));
    ASSERT_TRUE(form);
    const QString picture = home.file(QStringLiteral("harbour.png"));
    ASSERT_TRUE(pvtest::writeFile(picture, pictureCommandPng(40, 30, Qt::darkCyan)));
    Wizard::SetPictureDialog([&](QWidget*) { return QStringList{picture}; });
    // One file: its properties open (the check box of the picture dialog's path is always on).
    QString shown;
    // Set up before the command runs, because InsertPictureFrom returns only after the modal
    // dialog has closed. Rejecting the properties must still leave the picture inserted.
    uitest::whenModal([&](QWidget* w) {
        shown = w ? QString::fromLatin1(w->metaObject()->className()) : QString();
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
    });
    ASSERT_TRUE(form->InsertPictureFrom(1));
    EXPECT_EQ(shown, QStringLiteral("TfrmPvJDlgPictureProperties"));
    TfrmPvJRichTextEditor* reopened = nullptr;
    const TPvQjArticlePictureArray pictures = saveAndReopen(form, reopened);
    ASSERT_EQ(pictures.size(), 1);
    // A positive id shows that the file was taken into the photo store by saving.
    EXPECT_GT(pictures[0].Info.PhotoId, 0);
    QTRY_COMPARE_WITH_TIMEOUT(shownPictures(reopened), QList<QSize>{QSize(40, 30)}, 10000);
}

TEST_F(InsertPictureCommand, PhotosOfATagAreThereAfterTheEntryIsOpenedAgain)
{
    const std::int32_t first = storePhoto(30, 20);
    const std::int32_t second = storePhoto(16, 12);
    TfrmPvJRichTextEditor* form = newEntry(QStringLiteral("Tag"));
    ASSERT_TRUE(form);
    QList<std::int64_t> listed;
    uitest::whenModal([&](QWidget* w) {
        auto* wizard = qobject_cast<Wizard*>(w);
        ASSERT_NE(wizard, nullptr);
        for (int row = 0; row < wizard->CardCount(); ++row)
            listed << wizard->PhotoIdAt(row);
        wizard->grdPhotos->selectAll();
        wizard->NextClick();
        // If Next did not finish the wizard, Cancel ends its modal loop, so the test goes on to a
        // failed check instead of hanging.
        if (wizard->isVisible())
            wizard->acCancel->trigger();
    });
    ASSERT_TRUE(form->InsertPictureFrom(5));
    // The photo stored last is listed first.
    EXPECT_EQ(listed, (QList<std::int64_t>{second, first}));
    EXPECT_TRUE(form->IsModified());
    TfrmPvJRichTextEditor* reopened = nullptr;
    const TPvQjArticlePictureArray pictures = saveAndReopen(form, reopened);
    ASSERT_EQ(pictures.size(), 2);
    QList<std::int32_t> ids;
    for (const auto& p : pictures)
        ids << p.Info.PhotoId;
    // The order of the entry's picture list is not relied on. Sorted, the ids must be first, then
    // second, as the earlier photo has the lower id.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<std::int32_t>{first, second}));
    // The view follows the wizard's order: the later 16 x 12 photo comes before the 30 x 20 one.
    QTRY_COMPARE_WITH_TIMEOUT(shownPictures(reopened), (QList<QSize>{QSize(16, 12), QSize(30, 20)}), 10000);
}

TEST_F(InsertPictureCommand, AWebPictureIsFetchedAndThereAfterTheEntryIsOpenedAgain)
{
    pvtest::TempFolder site, scripts;
    ASSERT_TRUE(pvtest::writeFile(site.file(QStringLiteral("sea.png")), pictureCommandPng(24, 18, Qt::blue)));
    const QString script = scripts.file(QStringLiteral("web.py"));
    ASSERT_TRUE(pvtest::writeFile(script, QByteArray(kPictureCommandWebScript)));
    // Held by pointer so that the server can be stopped in the middle of the test.
    auto web = std::make_unique<pvtest::PythonPeer>(script, QStringList{site.path()});
    ASSERT_TRUE(web->started()) << web->errorText().toStdString();
    const QString address = web->baseUrl() + QStringLiteral("/sea.png");

    TfrmPvJRichTextEditor* form = newEntry(QStringLiteral("Web"));
    ASSERT_TRUE(form);
    // Starts as true, so the check below passes only if the handler ran and found Back disabled:
    // the wizard opens directly on the address page.
    bool back = true;
    uitest::whenModal([&](QWidget* w) {
        auto* wizard = qobject_cast<Wizard*>(w);
        ASSERT_NE(wizard, nullptr);
        back = wizard->acBack->isEnabled();
        wizard->edtURL->setText(address);
        wizard->NextClick();
    });
    ASSERT_TRUE(form->InsertPictureFrom(2));
    EXPECT_FALSE(back);
    // The picture comes in the background, then shows from its file.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The properties are fetched anew on each poll. The entry is found by the address kept
            // as its source, and counts only once its local file decodes to 24 x 18.
            for (const auto& p : props(form)->GetPictures())
                if (p.Info.Source == address && shows(p, QSize(24, 18)))
                    return true;
            return false;
        }(),
        20000);
    // The reopened entry shows the kept copy: the server is gone by then.
    web.reset();
    TfrmPvJRichTextEditor* reopened = nullptr;
    saveAndReopen(form, reopened);
    ASSERT_TRUE(reopened);
    QTRY_COMPARE_WITH_TIMEOUT(shownPictures(reopened), QList<QSize>{QSize(24, 18)}, 10000);
}

TEST_F(InsertPictureCommand, PropertiesOfAnAlbumPictureRunTheWizardAgainOnIt)
{
    const std::int32_t photo = storePhoto(30, 20);
    // 10 x 10 against 30 x 20: the size in the view tells which of the two photos is shown.
    const std::int32_t other = storePhoto(10, 10);
    TfrmPvJRichTextEditor* form = newEntry(QStringLiteral("Again"));
    ASSERT_TRUE(form);
    TPvQjInsertPictureSelectionRec selection;
    selection.Kind = 0;
    // Inserts the photo directly, without the wizard, so that the wizard's first appearance in
    // this test is the one from Properties.
    selection.PhotoIds = {photo};
    ASSERT_TRUE(form->InsertPictureSelection(selection));
    QTRY_COMPARE_WITH_TIMEOUT(shownPictures(form), QList<QSize>{QSize(30, 20)}, 10000);
    QAction* properties = form->Action("acPopupPictureProperties");
    ASSERT_NE(properties, nullptr);

    // Cancel: the picture stays as it was.
    bool onSources = false;
    // Properties must open the wizard on its source page, not on the photo list. The flag starts
    // false, so a wizard that never appeared is noticed as well.
    uitest::whenModal([&](QWidget* w) {
        auto* wizard = qobject_cast<Wizard*>(w);
        ASSERT_NE(wizard, nullptr);
        onSources = wizard->IsActivePage(Wizard::SourcePage);
        wizard->acCancel->trigger();
    });
    properties->trigger();
    EXPECT_TRUE(onSources);
    EXPECT_EQ(shownPictures(form), QList<QSize>{QSize(30, 20)});

    // Another photo chosen: it goes in at the picture.
    QList<std::int64_t> listedAgain;
    uitest::whenModal([&](QWidget* w) {
        auto* wizard = qobject_cast<Wizard*>(w);
        ASSERT_NE(wizard, nullptr);
        wizard->rbFromPhotoTag->setChecked(true);
        wizard->NextClick();
        for (int row = 0; row < wizard->CardCount(); ++row)
            listedAgain << wizard->PhotoIdAt(row);
        // The card is found by photo id, not by row, so the list's order does not matter.
        // ClearAndSelect drops any earlier selection, leaving exactly one photo chosen.
        for (int row = 0; row < wizard->CardCount(); ++row)
            if (wizard->PhotoIdAt(row) == other)
                wizard->grdPhotos->selectionModel()->setCurrentIndex(wizard->grdPhotos->model()->index(row, 0),
                                                                     QItemSelectionModel::ClearAndSelect);
        wizard->NextClick();
        if (wizard->isVisible())
            wizard->acCancel->trigger();
    });
    properties->trigger();
    EXPECT_EQ(listedAgain.size(), 2);
    // Covers the whole test, since the recorder has been collecting since SetUp: neither the
    // cancelled run nor the replacement may raise a message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // The chosen photo takes the picture's place.
    QTRY_COMPARE_WITH_TIMEOUT(shownPictures(form), QList<QSize>{QSize(10, 10)}, 10000);
}

} // namespace
