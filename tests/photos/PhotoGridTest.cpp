// The photo grid on a real database: cards and their thumbnails, the root lists, enabling, keys and
// double clicks, both deletes, share's questions, copy URL, browse and the drag object.
#include "PhotoAlbumFixture.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmOnlineAlbum.h"
#include "photos/frmPvJDeleteWebPhotoConfirmation.h"
#include "photos/frmPvJDlgDeletePhotoConfirmation.h"
#include "photos/framMyPhoto.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace photostest;

namespace {

constexpr int kAlbum = -10; // "Business"
constexpr int kAccount = 10100;
// Account and web album ids both go to ShowWebAlbum; its type argument says which of the two a
// number means.
constexpr int kWebAlbum = 10101;

// Each test works in the same order: rows go into the database, makeFrame builds the widget, then
// a show helper loads the dataset and switches the frame to it. The tests then act through keys,
// clicks or actions and compare the hooks' records, the database rows and the selection. Rows come
// first because the lists are filled from the database when they are opened.
class PhotoGrid : public PhotoAlbumModule {
protected:
    void SetUp() override
    {
        PhotoAlbumModule::SetUp();
        // The hooks are one shared object, so they are reset to empty here and a test starts with
        // just NewPhoto set. Commands that depend on another hook stay disabled until the test
        // sets it.
        PhotoHooks() = TPvJPhotoHooks{};
        PhotoHooks().NewPhoto = [this] { ++newPhotos; };
    }
    void TearDown() override
    {
        // The frame goes before the base teardown because it works on the dataset that the base
        // provides. The hooks are emptied as well, since tests store lambdas in them that refer to
        // their own local variables.
        frame.reset();
        PhotoHooks() = TPvJPhotoHooks{};
        PhotoAlbumModule::TearDown();
    }

    // Three photos of the album, newest first: 3 (a link only), 2, 1; photo 2 has a real thumbnail.
    void addAlbumPhotos()
    {
        // The last argument orders the photos, higher being newer, so photo 3 becomes row 0. The 4
        // before it is what makes photo 3 a link without a downloaded picture.
        addPhoto(1, QStringLiteral("one"), kAlbum, 0, 0, 1);
        addPhoto(2, QStringLiteral("two"), kAlbum, 0, 0, 2);
        addPhoto(3, QStringLiteral("three"), kAlbum, 0, 4, 3);
        // This changes the rows present at this moment. Photos 7 and 8, which the tests add
        // afterwards, get no "Title " prefix.
        exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_DESCRIPTION = 'Title ' || PQZJP_NAME"));
        exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_THUMBNAIL = ? where PQZJP_ID = 2"), {pictureBytes(100, 75, "JPEG")});
    }
    // Photos 7 and 8 (newer than the album's) with copies in the web album "Trip"; in no album unless given.
    void addWebPhotos(int inAlbum = 0)
    {
        addAccount(kAccount, QStringLiteral("Web"));
        addWebAlbum(kWebAlbum, kAccount, QStringLiteral("11"), QStringLiteral("Trip"));
        addPhoto(7, QStringLiteral("seven"), inAlbum, 0, 0, 5);
        addPhoto(8, QStringLiteral("eight"), inAlbum, 0, 0, 6);
        addCopy(7, kWebAlbum, 0, QStringLiteral("https://p.example/7"));
        addCopy(8, kWebAlbum, 0, QStringLiteral("https://p.example/8"));
        // Refreshed last, once the account, the album and both copies exist.
        uploads->Refresh();
    }
    void makeFrame()
    {
        // The callback is set before anything is shown, so that counts gets the first report too.
        // Showing the frame and running the pending events gives the views their geometry, which
        // centre() and the simulated clicks rely on. At 600 x 400 three cards fit in view and the
        // bottom right corner stays empty.
        frame = std::make_unique<TframMyPhoto>();
        frame->OnRecordCountChanged = [this](int n) { counts << n; };
        frame->resize(600, 400);
        frame->show();
        QCoreApplication::processEvents();
    }
    void showAlbum()
    {
        // The dataset is opened before the frame is switched to it. Focusing the first card then
        // leaves row 0, the newest photo, as the selection.
        album->OpenPhotoList(*album->cdsPhotoAlbum, kAlbum);
        frame->ShowLocalAlbum(kAlbum);
        frame->FocusFirstCard();
    }
    void showWebAlbum()
    {
        album->OpenTargetPhotoList(*album->cdsPhotoAlbum, kWebAlbum, PvPhotoAlbumType::WebAlbum);
        frame->ShowWebAlbum(kWebAlbum, PvPhotoAlbumType::WebAlbum);
        frame->FocusFirstCard();
    }
    QAbstractItemView* cards() const { return frame->PhotoCards(); }
    // Rows are added one by one, so the order of the list is also the order of selection: {1, 0}
    // selects row 1 first. The first row given becomes current with NoUpdate, which leaves the
    // selection as built. An empty list clears the selection but does not move the current card.
    void select(const QList<int>& rows)
    {
        cards()->clearSelection();
        for (int r : rows)
            cards()->selectionModel()->select(cards()->model()->index(r, 0), QItemSelectionModel::Select);
        if (!rows.isEmpty())
            cards()->selectionModel()->setCurrentIndex(cards()->model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    }
    // The point is in viewport coordinates, so clicks that use it must be sent to the viewport and
    // not to the view.
    QPoint centre(int row) const { return cards()->visualRect(cards()->model()->index(row, 0)).center(); }
    int count(const QString& sql) { return rows(sql).value(0).toInt(); }

    // Answers the next modal question with the choice (1 or 2, 0: as it stands) and Yes or No.
    template <class Dialog>
    void reply(int choice, bool yes, QString* message = nullptr)
    {
        // Call this just before the step that asks. The question blocks its caller in its own
        // event loop, and that loop fires the timer. If events ran earlier, the timer would find
        // no dialog and the assertion would fail. The lambda copies the message pointer, so the
        // string must live until the question is answered.
        QTimer::singleShot(0, [=] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            if (message)
                *message = d->lblMessage->text();
            // The option has to be chosen first, because Yes or No ends the dialog.
            if (choice != 0)
                (choice == 1 ? d->rbOption1 : d->rbOption2)->click();
            (yes ? d->btnYes : d->btnNo)->click();
        });
    }

    std::unique_ptr<TframMyPhoto> frame;
    int newPhotos = 0;
    QList<int> counts;
};

TEST_F(PhotoGrid, CardsListTheAlbumNewestFirstAndReadThumbnailsOnlyForCardsInView)
{
    addAlbumPhotos();
    makeFrame();
    showAlbum();
    EXPECT_EQ(frame->ShownView(), cards());
    EXPECT_EQ(frame->GetRecordCount(), 3);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), 3);
    EXPECT_EQ(frame->SelectedPhotoIds(), (QList<std::int64_t>{3}));
    EXPECT_EQ(cards()->model()->index(0, 1).data().toString(), QStringLiteral("Title three"));
    EXPECT_EQ(cards()->model()->index(0, 2).data().toInt(), 1) << "a link-only photo carries the link mark";
    EXPECT_EQ(cards()->model()->index(1, 2).data().toInt(), 0);

    // Nothing has painted the cards yet, so no thumbnail has been read. grab() paints the viewport
    // at once and thereby loads them. The cache then holds three entries although only photo 2 has
    // a real picture: a failed read is remembered as well.
    EXPECT_EQ(frame->CachedThumbnails(), 0);
    cards()->viewport()->grab();
    EXPECT_EQ(frame->CachedThumbnails(), 3);
    EXPECT_EQ(frame->Thumbnail(2).size(), QSize(100, 75));
    EXPECT_TRUE(frame->Thumbnail(1).isNull()) << "bytes that are no picture show the empty frame";

    // Selecting by id replaces the old selection and also moves the dataset to that record.
    frame->SelectPhoto(1);
    EXPECT_EQ(frame->SelectedPhotoIds(), (QList<std::int64_t>{1}));
    EXPECT_EQ(album->cdsPhotoAlbum->asInteger(QStringLiteral("PQZJP_ID")), 1);
}

TEST_F(PhotoGrid, CommandsFollowTheModeTheNodeAndTheSelection)
{
    addAlbumPhotos();
    addWebPhotos();
    makeFrame();
    struct State {
        bool edit, del, share, online, copy;
    };
    // Read afresh for each case, in the order of the fields of State: edit, delete, share, online
    // delete, copy.
    auto state = [this] {
        return State{frame->acEditPhoto->isEnabled(), frame->acDeletePhoto->isEnabled(), frame->acUploadPhoto->isEnabled(),
                     frame->acDeleteServerPhoto->isEnabled(), frame->acCopyLink->isEnabled()};
    };
    auto same = [](const State& a, const State& b) {
        return a.edit == b.edit && a.del == b.del && a.share == b.share && a.online == b.online && a.copy == b.copy;
    };
    struct Case {
        const char* what;
        std::function<void()> show;
        // True if the editor and share hooks are set for the case. Without them edit and share are
        // disabled, while delete and copy do not depend on them.
        bool hooks;
        State expected;
    };
    // The cases run one after another on the same frame, so each show function must set up its
    // whole state. "Nothing selected" therefore opens the album again before it clears the
    // selection. Only the web album node enables the online delete.
    const Case cases[] = {
        {"local album, one selected, windows not there", [&] { showAlbum(); }, false, {false, true, false, false, true}},
        {"local album with the windows", [&] { showAlbum(); }, true, {true, true, true, false, true}},
        {"nothing selected", [&] { showAlbum(); select({}); }, true, {false, false, false, false, false}},
        {"web album", [&] { showWebAlbum(); }, true, {true, true, true, true, true}},
        {"account node lists albums", [&] { frame->ShowWebAlbum(kAccount, PvPhotoAlbumType::PhotoAccount); }, true, {false, false, false, false, false}},
        {"tag root", [&] { frame->ShowTag(PvPhotoTagType::Root, QString()); }, true, {false, false, false, false, false}},
        {"All Photos", [&] {
             album->OpenTagPhotoList(*album->cdsPhotoAlbum, QStringLiteral("All Photos"), PvPhotoTagType::AllPhotos);
             frame->ShowTag(PvPhotoTagType::AllPhotos, QStringLiteral("All Photos"));
             frame->FocusFirstCard();
         }, true, {true, true, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lambda is wrapped in std::function explicitly because a bare lambda and nullptr have
        // no common type for the conditional operator.
        PhotoHooks().OpenPhotoEditor = c.hooks ? std::function<void(std::int64_t)>([](std::int64_t) {}) : nullptr;
        PhotoHooks().SharePhotos = c.hooks ? std::function<void(const QList<std::int64_t>&)>([](const QList<std::int64_t>&) {}) : nullptr;
        c.show();
        // Assigning a hook notifies nobody, so the actions are brought up to date by hand.
        frame->UpdateActions();
        const State s = state();
        EXPECT_TRUE(same(s, c.expected)) << "edit " << s.edit << " delete " << s.del << " share " << s.share << " online " << s.online
                                         << " copy " << s.copy;
        if (!c.hooks)
            EXPECT_EQ(frame->acEditPhoto->statusTip(), kPhotoWindowsReason);
        EXPECT_FALSE(frame->acViewPhoto->isEnabled()) << "browse is Enter's work";
    }
}

TEST_F(PhotoGrid, KeysAndDoubleClicks)
{
    addAlbumPhotos();
    makeFrame();
    showAlbum();
    QList<std::int64_t> opened;
    PhotoHooks().OpenPhotoEditor = [&](std::int64_t id) { opened << id; };
    frame->UpdateActions();
    cards()->setFocus();

    QTest::keyClick(cards(), Qt::Key_Insert);
    EXPECT_EQ(newPhotos, 1);
    // Five pixels in from the bottom right corner is free of cards, as the album has just three.
    QTest::mouseDClick(cards()->viewport(), Qt::LeftButton, {}, QPoint(cards()->viewport()->width() - 5, cards()->viewport()->height() - 5));
    EXPECT_EQ(newPhotos, 2) << "a double click between cards adds a photo";

    // Row 1 is photo 2. The double click also makes it current, so Enter below opens photo 2 again
    // through the same hook and Delete asks about "Title two".
    QTest::mouseDClick(cards()->viewport(), Qt::LeftButton, {}, centre(1));
    EXPECT_EQ(opened, (QList<std::int64_t>{2})) << "double click edits";
    QTest::keyClick(cards(), Qt::Key_Return);
    EXPECT_EQ(opened, (QList<std::int64_t>{2, 2})) << "Enter browses the focused photo";
    EXPECT_EQ(newPhotos, 2);

    // The clipboard is filled first so that a copy that does nothing can be told from one that
    // writes empty text.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(cards(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept")) << "Ctrl+C does nothing on local photos";

    // Delete asks the local question; No keeps everything.
    QString message;
    // Choice 0 leaves the preset option alone.
    reply<TfrmPvJDlgDeletePhotoConfirmation>(0, false, &message);
    QTest::keyClick(cards(), Qt::Key_Delete);
    EXPECT_EQ(message, QStringLiteral("Do you want to delete \"Title two\"?"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from PV_QZJ_PHOTO")), 3);
}

TEST_F(PhotoGrid, LocalDeleteOfSeveralPhotosKeepsTheirWebCopiesRecords)
{
    addAlbumPhotos();
    addWebPhotos(kAlbum);
    makeFrame();
    showAlbum();
    ASSERT_EQ(frame->GetRecordCount(), 5);
    // newest first: 8, 7, 3, 2, 1
    select({0, 3});
    QString message;
    reply<TfrmPvJDlgDeletePhotoConfirmation>(1, true, &message);
    frame->acDeletePhoto->trigger();
    EXPECT_EQ(message, QStringLiteral("2 photos have been selected. Are you sure you want to delete all?"));
    EXPECT_EQ(rows(QStringLiteral("select PQZJP_ID from PV_QZJ_PHOTO order by 1")).join(u','), QStringLiteral("1,3,7,8"))
        << "a photo with a web copy keeps its record";
    EXPECT_EQ(rows(QStringLiteral("select PQZJP_IMAGE_TYPE from PV_QZJ_PHOTO where PQZJP_ID = 8")).value(0), QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO")), 2);
    EXPECT_EQ(frame->GetRecordCount(), 3);
    EXPECT_EQ(counts.last(), 3);
}

TEST_F(PhotoGrid, WebDeleteOfTheThumbnailOnlyDropsTheCopyRecord)
{
    addWebPhotos();
    makeFrame();
    // In web mode the Delete key asks the web question instead of the local one.
    frame->SetWebPhotos(true);
    showWebAlbum();
    ASSERT_EQ(frame->GetRecordCount(), 2);
    cards()->setFocus();
    QString message;
    // The focused card is photo 8, the newer of the two. With the first option its copy record
    // goes, leaving that of photo 7, and both photo records remain.
    reply<TfrmPvJDeleteWebPhotoConfirmation>(1, true, &message);
    QTest::keyClick(cards(), Qt::Key_Delete);
    EXPECT_EQ(message, QStringLiteral("Are you sure that you want to delete \"eight\" from \"Trip\"?"));
    EXPECT_EQ(rows(QStringLiteral("select PQZJWP_PQZJP_ID from PV_QZJ_WEB_PHOTO")), QStringList{QStringLiteral("7")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from PV_QZJ_PHOTO")), 2) << "the local photos stay";
    EXPECT_EQ(frame->GetRecordCount(), 1);

    // No leaves the copy.
    reply<TfrmPvJDeleteWebPhotoConfirmation>(1, false);
    // Photo 7 is now the first card. It is focused so that the action has a photo to ask about.
    frame->FocusFirstCard();
    frame->acDeleteServerPhoto->trigger();
    EXPECT_EQ(count(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO")), 1);
}

TEST_F(PhotoGrid, CopyUrlAndBrowseOnlineOpenOnlyWebPages)
{
    addWebPhotos();
    makeFrame();
    frame->SetWebPhotos(true);
    showWebAlbum();
    QStringList opened;
    // The hook collects the addresses, so no browser is started.
    PhotoHooks().OpenURL = [&](const QString& url) { opened << url; };
    // Row 1 is photo 7 and is selected first, so its address comes first although photo 8 stands
    // above it in the grid.
    select({1, 0});
    cards()->setFocus();
    QTest::keyClick(cards(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://p.example/7\r\n\r\nhttps://p.example/8"))
        << "in the order of selection";

    struct Case {
        QString url;
        bool opens;
    };
    const Case cases[] = {{QStringLiteral("https://p.example/8"), true},      {QStringLiteral("http://p.example/8"), true},
                          {QStringLiteral("file:///etc/passwd"), false},       {QStringLiteral("javascript:alert(1)"), false},
                          {QStringLiteral("/usr/bin/xterm"), false},           {QString(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // The address is changed in the table while the list stays open, so the double click has
        // to look it up at that moment for the result to match. In web mode a double click browses
        // instead of editing.
        exec(QStringLiteral("update PV_QZJ_WEB_PHOTO set PQZJWP_PHOTO_URL = ? where PQZJWP_PQZJP_ID = 8"), {c.url});
        opened.clear();
        select({0});
        QTest::mouseDClick(cards()->viewport(), Qt::LeftButton, {}, centre(0));
        EXPECT_EQ(opened, c.opens ? QStringList{c.url} : QStringList{});
    }
}

TEST_F(PhotoGrid, ShareCountsPhotosThatAreOnlyLinks)
{
    addAlbumPhotos();
    addWebPhotos();
    makeFrame();
    showAlbum();
    QList<QList<std::int64_t>> shared;
    PhotoHooks().SharePhotos = [&](const QList<std::int64_t>& ids) { shared << ids; };
    // Needed after the hook is set: share is disabled without it, and triggering a disabled action
    // does nothing.
    frame->UpdateActions();
    // Photos 3, 2 and 1. Photo 3 is the link, so one is left out and, after Yes, 2 and 1 are
    // passed on in a single call.
    select({0, 1, 2});
    answer = kMrYes;
    frame->acUploadPhoto->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("You can't share 1 of the selected photos because they are not downloaded yet.\r\n"
                                               "Do you want to share the remaining 2 photos?"));
    EXPECT_EQ(shared, (QList<QList<std::int64_t>>{{2, 1}}));

    messages.clear();
    // With just the link selected there is nothing left to share, so a plain message replaces the
    // question and the hook is not called again.
    select({0});
    frame->acUploadPhoto->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("You can't share these photos because they are not downloaded yet.")});
    EXPECT_EQ(shared.size(), 1);
}

TEST_F(PhotoGrid, RootListsReportTheDoubleClickedTagOrWebAlbum)
{
    addWebPhotos();
    int id = 0;
    tags->RefreshTags();
    tags->AddTag(QStringLiteral("Beach"), PvPhotoTagType::UserTag, id, false);
    makeFrame();
    QList<std::pair<QString, int>> openedTags;
    QList<int> openedAlbums;
    frame->OnOpenTag = [&](const QString& name, int type) { openedTags.append({name, type}); };
    frame->OnOpenWebAlbum = [&](int album) { openedAlbums << album; };

    // This node shows a list of tags in place of the cards. A double click on a row reports both
    // the name and the type of the tag.
    frame->ShowTag(PvPhotoTagType::MyTags, QStringLiteral("My Tags"));
    QAbstractItemView* tagList = frame->TagRootList();
    ASSERT_EQ(frame->ShownView(), tagList);
    ASSERT_EQ(tagList->model()->rowCount(), 1);
    EXPECT_EQ(tagList->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Tag"));
    QTest::mouseDClick(tagList->viewport(), Qt::LeftButton, {}, tagList->visualRect(tagList->model()->index(0, 1)).center());
    EXPECT_EQ(openedTags, (QList<std::pair<QString, int>>{{QStringLiteral("Beach"), PvPhotoTagType::UserTag}}));

    frame->ShowWebAlbum(kAccount, PvPhotoAlbumType::PhotoAccount);
    QAbstractItemView* albums = frame->WebAlbumRootList();
    ASSERT_EQ(frame->ShownView(), albums);
    ASSERT_GE(albums->model()->rowCount(), 1);
    int row = -1;
    // The row is looked up by title, so the test does not depend on the album's position or on how
    // many other rows the account lists.
    for (int r = 0; r < albums->model()->rowCount(); ++r)
        if (albums->model()->index(r, 1).data().toString() == QStringLiteral("Trip"))
            row = r;
    ASSERT_GE(row, 0);
    QTest::mouseDClick(albums->viewport(), Qt::LeftButton, {}, albums->visualRect(albums->model()->index(row, 1)).center());
    EXPECT_EQ(openedAlbums, QList<int>{kWebAlbum});
}

TEST_F(PhotoGrid, DragCarriesTheSelectedPhotosAndTheShownTag)
{
    addAlbumPhotos();
    makeFrame();
    album->OpenTagPhotoList(*album->cdsPhotoAlbum, QStringLiteral("All Photos"), PvPhotoTagType::AllPhotos);
    frame->ShowTag(PvPhotoTagType::AllPhotos, QStringLiteral("All Photos"));
    // Row 2, photo 1, is selected first, yet the keys come out as 3, 1. The drag object follows
    // the order of the grid, unlike copy URL, which follows the order of selection.
    select({2, 0});
    const auto drag = frame->NewDragObject();
    EXPECT_EQ(drag->Keys, (QList<qint64>{3, 1}));
    EXPECT_EQ(drag->TagName, QStringLiteral("All Photos"));
    EXPECT_EQ(drag->Control(), cards());
}

} // namespace
