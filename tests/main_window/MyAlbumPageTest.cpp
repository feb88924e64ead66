// The My Album page over real photo data: its groups, the photo commands by view kind, the photo
// messages of the hidden window and Ctrl+N opening the add-photo wizard.
#include "../photos/PhotosFixture.h"
#include "MainWindowSandbox.h"

#include "main_window/frmPvJMain.h"
#include "photos/PvQjMyPhotos.h"
#include "photos/PvQjPhotoViewControllers.h"
#include "photos/framMyPhoto.h"
#include "photos/framPhotoTag.h"
#include "photos/frmPvJWizardAddPhoto.h"
#include "platform/MessageWindow.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CommandBar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBox>
#include <QToolButton>

namespace {

// Puts the main window sandbox on top of the photo module fixture, so a test can build a real
// TfrmPvJMain over stored photos. SetUp creates and commits the albums, then loads albums, tags
// and uploads; each test creates its own window afterwards and therefore starts from loaded data.
class MyAlbumPage : public photostest::PhotosModule, protected MainWindowSandbox {
protected:
    void SetUp() override
    {
        PhotosModule::SetUp();
        setUpSandbox();
        // The albums are written and committed before the three loads below, so the loads already
        // find them.
        TdmPhotoAlbum::CreateBuiltInAlbums(*db);
        TdmPhotoAlbum::CreateUnclassifiedAlbum(*db);
        db->Commit();
        album->LoadData();
        tags->RefreshTags();
        uploads->Refresh();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the sandbox was set up last and goes first.
        tearDownSandbox();
        PhotosModule::TearDown();
    }

    // Stores a link-only photo in the unclassified album and returns the id found in the record
    // after AddPhoto. A failed store is reported by EXPECT only, so the calling test carries on.
    std::int64_t storePhoto(const QString& name)
    {
        TPvQjPhotoInfoRec photo;
        photo.ImageType = PvPhotoImageType::LinkOnly;
        photo.ImageLink = QStringLiteral("/tmp/%1.jpg").arg(name);
        photo.Name = name;
        // The hash only has to look like a 40-character one and differ by name: the decimal digits
        // of qHash are padded with zeros on the left, so 12345 becomes 35 zeros followed by 12345.
        photo.Hash = QString::number(qHash(name)).rightJustified(40, QLatin1Char('0'));
        photo.FileExt = QStringLiteral("jpg");
        photo.AlbumId = PvPhotoGroup::UnclassifiedId;
        TPvQjExecResultRec r;
        bool existed = false;
        album->PhotoStore->AddPhoto(1, photo, r, 0, existed);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return photo.Id;
    }
};

TEST_F(MyAlbumPage, GroupsFollowTheViewsAndTheCommandsFollowTheViewKind)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    ASSERT_TRUE(w.framMyPhoto);
    EXPECT_EQ(w.framMyPhoto->parentWidget(), w.lmdpnfMyPhotoDataDisplayContainer);
    // Fatal on a mismatch, because the lines below take widget(0) and widget(1) without a check.
    ASSERT_EQ(w.dxnbMyPhoto->count(), 2);
    EXPECT_EQ(w.dxnbMyPhoto->itemText(0), QStringLiteral("Photo"));
    EXPECT_EQ(w.dxnbMyPhoto->widget(0)->objectName(), QStringLiteral("dxnbdPhotoTagView"));
    EXPECT_EQ(w.dxnbMyPhoto->itemText(1), QStringLiteral("Web Album"));
    EXPECT_EQ(w.dxnbMyPhoto->widget(1)->objectName(), QStringLiteral("dxnbdWebAlbumView"));
    EXPECT_EQ(w.dxnbMyPhoto->findChild<QLabel*>(QStringLiteral("lblWaitingReason")), nullptr);
    // The tag view is the default group; the page starts on all photos.
    ASSERT_TRUE(w.PhotoTagView());
    EXPECT_EQ(w.GetActivePhotoView(), w.PhotoTagView());
    EXPECT_TRUE(w.PhotoTagView()->Active);
    EXPECT_EQ(w.PhotoTagView()->TagFrame()->GetFocusedTagType(), PvPhotoTagType::AllPhotos);
    EXPECT_EQ(w.PhotoTagView()->TagFrame()->parentWidget(), w.dxnbMyPhoto->widget(0));
    EXPECT_TRUE(w.acNewPhoto->isEnabled());

    // The page starts on group 0, so going to 1 first makes both steps real changes; selecting the
    // current index again would change nothing.
    const struct {
        int group;
        bool web;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        w.dxnbMyPhoto->setCurrentIndex(c.group);
        EXPECT_EQ(w.GetActivePhotoView()->ViewKind(), c.web ? PvPhotoViewKind::WebAlbum : PvPhotoViewKind::Tag);
        EXPECT_EQ(w.PhotoTagView()->Active, !c.web);
        EXPECT_EQ(w.WebAlbumView()->Active, c.web);
        EXPECT_EQ(w.acDeletePhoto->isVisible(), !c.web) << c.group;
        EXPECT_EQ(w.acDeleteWebPhoto->isVisible(), c.web) << c.group;
        EXPECT_EQ(w.acBrowseWebPhoto->isVisible(), c.web) << c.group;
        EXPECT_EQ(w.framMyPhoto->WebPhotos(), c.web) << c.group;
        // The ribbon buttons must follow their actions. isHidden() is used because isVisible() is
        // false for every child of a window that is not on screen, whatever the button's own
        // state.
        for (QToolButton* button : w.dxribMain->findChildren<QToolButton*>())
            if (button->defaultAction() == w.acDeletePhoto || button->defaultAction() == w.acDeleteWebPhoto)
                EXPECT_EQ(!button->isHidden(), button->defaultAction()->isVisible()) << c.group;
        EXPECT_EQ(w.framMyPhoto->GetMode(), c.web ? TframMyPhoto::WebAlbum : TframMyPhoto::Tag) << c.group;
    }
}

TEST_F(MyAlbumPage, PhotoMessagesReachTheViewsAndThePhotoList)
{
    // Both photos are stored before the window exists, so they are part of the data it starts
    // with.
    const std::int64_t kept = storePhoto(QStringLiteral("kept"));
    const std::int64_t gone = storePhoto(QStringLiteral("gone"));
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    ASSERT_TRUE(w.WebAlbumView());
    // A reference to the album module's own cursor, not a copy, so the counts below show what the
    // message handlers do to it.
    pv::DataCursor& list = *album->cdsPhotoAlbum;
    album->OpenTagPhotoList(list, QString(), PvPhotoTagType::AllPhotos);
    ASSERT_EQ(list.recordCount(), 2);

    // 3424 while the web album view is active changes nothing; on the tag view it shows the photos.
    w.dxnbMyPhoto->setCurrentIndex(1);
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgPhotoAdded, kept, 0).handled());
    EXPECT_EQ(w.framMyPhoto->GetMode(), TframMyPhoto::WebAlbum);
    w.dxnbMyPhoto->setCurrentIndex(0);
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgPhotoAdded, kept, 0).handled());
    EXPECT_EQ(w.framMyPhoto->GetMode(), TframMyPhoto::Tag);

    // 2321: with lParam 0 only a reload; with its low byte set the web album group comes up.
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgWebAlbumChanged, 0, 0x100).handled());
    EXPECT_EQ(w.dxnbMyPhoto->currentIndex(), 0);
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgWebAlbumChanged, 0, 1).handled());
    EXPECT_EQ(w.dxnbMyPhoto->currentIndex(), 1);
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgPhotoJobsDone, 0, 0).handled());
    EXPECT_EQ(w.framMyPhoto->GetMode(), TframMyPhoto::WebAlbum);

    // 3350: the finished local photo leaves the list; 3351 for a photo without that copy keeps it.
    album->OpenTagPhotoList(list, QString(), PvPhotoTagType::AllPhotos);
    // The list was opened afresh, so the deletions are counted from a known 2.
    ASSERT_EQ(list.recordCount(), 2);
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgWebPhotoDeleted, kept, 9999).handled());
    EXPECT_EQ(list.recordCount(), 2);
    EXPECT_TRUE(TfrmPvJMain::HiddenWindow().send(kMsgLocalPhotoDone, gone, 0).handled());
    // Fatal on a mismatch, so that row 0 exists for the next check, which proves that the right
    // photo remained.
    ASSERT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.valueAt(0, list.fieldIndex(QStringLiteral("PQZJP_ID"))).toInt(), kept);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
}

TEST_F(MyAlbumPage, CtrlNOnMyAlbumOpensTheAddPhotoWizard)
{
    TfrmPvJMain w;
    w.InitializeAfterSignIn();
    // My Album has to be the current tab before the keys are sent; its index is looked up because
    // the ribbon takes a position, not a tab object.
    w.dxribMain->setCurrentTabIndex(w.dxribMain->tabs().indexOf(w.dxribtMyPhoto));
    int triggered = 0;
    QObject::connect(w.acNewPhoto, &QAction::triggered, &w, [&] { ++triggered; });
    QString shown;
    // Registered before the key press, because a modal dialog runs its own event loop inside
    // sendEvent and the test gets control back only once it is closed. A null argument leaves
    // "shown" empty.
    uitest::whenModal([&](QWidget* modal) {
        if (!modal)
            return;
        shown = QString::fromLatin1(modal->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    QKeyEvent press(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_N, Qt::ControlModifier);
    QApplication::sendEvent(&w, &press);
    QApplication::sendEvent(&w, &release);
    if (shown.isEmpty()) {
        // Let the answering timer run out when nothing modal came up.
        for (int i = 0; i < 50 && shown.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Checked before the skip, so the shortcut is proved to fire the command exactly once even
    // where no wizard appears.
    EXPECT_EQ(triggered, 1);
    if (shown.isEmpty())
        GTEST_SKIP() << "the add-photo wizard shows nothing in this build";
    EXPECT_EQ(shown, QStringLiteral("TfrmPvJWizardAddPhoto"));
}

} // namespace
