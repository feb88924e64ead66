// The insert-picture wizard on a real photo database: every mode's page, the selection it fills, the
// photo cards of a tag and of a web album, the address checks, downloads from a local web server
// (a picture, a missing one, a page, a slow one stopped) and Cancel on every page.
#include "PhotoAlbumFixture.h"

#include "photos/PvJPhotoHooks.h"
#include "photos/framOnlineAlbum.h"
#include "photos/framPhotoTag.h"
#include "photos/frmPvJWizardInsertAlbumPicture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace photostest;

namespace {

// Parent and child in addWebAlbumPhotos: the album row names kAccount as its account. Both ids are
// also passed to framWebAlbum->Locate, which reaches the account node with one and the album node
// with the other.
constexpr int kAccount = 10100;
constexpr int kWebAlbum = 10101;

// http.server over one folder; "/slow.png" trickles bytes so that a download can be stopped.
const char kInsertPictureWebScript[] = R"(#!/usr/bin/python3
import functools, http.server, sys, time
class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        if self.path.startswith("/slow"):
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", "50000000")
            self.end_headers()
            try:
                for i in range(50000):
                    self.wfile.write(b"x" * 1000)
                    self.wfile.flush()
                    time.sleep(0.02)
            except Exception:
                pass
            return
        return super().do_GET()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
)";

using Wizard = TfrmPvJWizardInsertAlbumPicture;

// Runs the wizard without a modal loop: open() prepares and shows one, the test presses its
// actions, then reads ModalResult() and Selection() from the object that is still alive. The photo
// hooks and the picture dialog are shared by all wizards, so the fixture resets them around each
// test.
class InsertPictureWizard : public PhotoAlbumModule {
protected:
    static void SetUpTestSuite()
    {
        // A static suite setup hides the base one instead of overriding it, so the base must be
        // called by name or its preparation is skipped.
        PhotoAlbumModule::SetUpTestSuite();
        pvtest::loadServiceLibraries({"PvInetService"});
    }
    void SetUp() override
    {
        PhotoAlbumModule::SetUp();
        // Starts from empty hooks, so a test that sets none depends on nothing left behind. The
        // base SetUp has to come first because RefreshTags works on its tags object.
        PhotoHooks() = TPvJPhotoHooks{};
        tags->RefreshTags();
    }
    void TearDown() override
    {
        // The wizard goes first, while the hooks and the base's data objects still exist. The
        // hooks and the dialog are then cleared because tests install lambdas that capture locals
        // by reference, and those locals ended with the test body.
        wizard.reset();
        Wizard::SetPictureDialog({});
        PhotoHooks() = TPvJPhotoHooks{};
        PhotoAlbumModule::TearDown();
    }

    // Photos 1..n, newest last created first in the lists.
    void addPhotos(int n)
    {
        // The last argument rises with the id, which puts the highest id at the top: addPhotos(3)
        // lists 3, 2, 1, so row 0 is photo 3 and row 2 is photo 1.
        for (int i = 1; i <= n; ++i)
            addPhoto(i, QStringLiteral("photo%1").arg(i), 0, 0, 0, i);
        // There is no where clause, so all photo rows get the same small JPEG, and the tag test
        // can ask for the thumbnail of photo 3.
        exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_THUMBNAIL = ?"), {pictureBytes(100, 75, "JPEG")});
    }
    void addWebAlbumPhotos()
    {
        // Rows are added from parent to child: account, album, photos, then the copies that tie a
        // photo to the album and carry its web address. Photo 8 has the higher order value, 6
        // against 5, so it is listed before 7.
        addAccount(kAccount, QStringLiteral("Web"));
        addWebAlbum(kWebAlbum, kAccount, QStringLiteral("11"), QStringLiteral("Trip"));
        addPhoto(7, QStringLiteral("seven"), 0, 0, 0, 5);
        addPhoto(8, QStringLiteral("eight"), 0, 0, 0, 6);
        addCopy(7, kWebAlbum, 0, QStringLiteral("https://p.example/7.jpg"));
        addCopy(8, kWebAlbum, 0, QStringLiteral("https://p.example/8.jpg"));
        // Has to stay last, so that the refresh finds the complete set of rows.
        uploads->Refresh();
    }
    Wizard& open(std::uint8_t mode)
    {
        // The assignment destroys the wizard of an earlier call, so a reference returned before is
        // no longer valid. Tests that loop over cases rely on this to get a fresh wizard each
        // time.
        wizard = std::make_unique<Wizard>();
        wizard->Prepare(mode);
        wizard->show();
        // Lets the pending show and layout events run before a test looks at visibility or sends
        // keys.
        QCoreApplication::processEvents();
        return *wizard;
    }
    void selectCards(const QList<int>& rows)
    {
        QAbstractItemView* grid = wizard->grdPhotos;
        // Rows are positions in the grid, not photo ids. The old selection is cleared because
        // Select only adds; an empty list therefore leaves nothing selected, which one test uses
        // on purpose.
        grid->clearSelection();
        for (int r : rows)
            grid->selectionModel()->select(grid->model()->index(r, 0), QItemSelectionModel::Select);
    }
    // The caption tells what Next will do at the moment: &Insert finishes, &Open goes into the
    // chosen tag or album, and &Stop ends a download.
    static QString nextCaption(const Wizard& w) { return w.acNext->text(); }

    std::unique_ptr<Wizard> wizard;
};

TEST_F(InsertPictureWizard, TagModeShowsThePhotosOfAllPhotosAsCardsAndFillsTheirIds)
{
    addPhotos(3);
    Wizard& w = open(Wizard::TagMode);
    EXPECT_TRUE(w.IsActivePage(w.SelectionPage()));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Insert Photo"));
    EXPECT_FALSE(w.acBack->isEnabled()) << "Back only from the source page";
    EXPECT_EQ(nextCaption(w), QStringLiteral("&Insert"));
    EXPECT_FALSE(w.ShowsRootList());
    ASSERT_EQ(w.CardCount(), 3);
    // Newest first; the focused card is selected.
    EXPECT_EQ(w.PhotoIdAt(0), 3);
    EXPECT_EQ(w.SelectedPhotoIds(), QList<std::int64_t>{3});
    EXPECT_FALSE(w.Thumbnail(3).isNull());

    // None selected: the page says so and stays.
    selectCards({});
    w.NextClick();
    ASSERT_EQ(messages, QStringList{QStringLiteral("Please select a photo to insert.")});
    // A modal result of 0 means the wizard has not finished, so the same object can be used for
    // the next attempt.
    EXPECT_EQ(w.ModalResult(), 0);

    selectCards({0, 2});
    // The tick is carried into the result as ShowProperties, checked below.
    w.cbSelectionProperties->setChecked(true);
    w.NextClick();
    EXPECT_EQ(w.ModalResult(), mrOk);
    EXPECT_EQ(w.Selection().Kind, 0);
    // Rows 0 and 2 of the list 3, 2, 1 give the ids 3 and 1, in row order. In this mode a picture
    // is named by its id alone, so Sources stays empty.
    EXPECT_EQ(w.Selection().PhotoIds, (QList<std::int32_t>{3, 1}));
    EXPECT_TRUE(w.Selection().Sources.isEmpty());
    EXPECT_TRUE(w.Selection().ShowProperties);
}

TEST_F(InsertPictureWizard, ATagRootShowsItsTagsAndOpensTheChosenOne)
{
    addPhotos(2);
    Wizard& w = open(Wizard::TagMode);
    ASSERT_NE(w.framTag, nullptr);
    // Selecting in the tag frame is followed by an explicit refresh, after which the page shows
    // the list of tags in place of photo cards.
    w.framTag->SelectTag(PvPhotoTagType::Root, QString());
    w.RefreshSelectionPage();
    EXPECT_TRUE(w.ShowsRootList());
    EXPECT_EQ(nextCaption(w), QStringLiteral("&Open"));
    QTreeView* roots = w.tvTagRoot;
    ASSERT_GT(roots->model()->rowCount(), 0);
    // Find "All Photos" in the root list and open it with Next.
    int row = -1;
    // The tag's name is read from column 1, while the current index is set on column 0 of the same
    // row. The loop ends at the first match; a row still at -1 stops the test before an invalid
    // index is used.
    for (int r = 0; r < roots->model()->rowCount() && row < 0; ++r)
        if (roots->model()->index(r, 1).data().toString() == QStringLiteral("All Photos"))
            row = r;
    ASSERT_GE(row, 0);
    roots->setCurrentIndex(roots->model()->index(row, 0));
    // With the root list showing, Next opens the chosen tag and stays on the page; only the
    // following Next would insert.
    w.NextClick();
    EXPECT_FALSE(w.ShowsRootList());
    EXPECT_EQ(w.CardCount(), 2);
    EXPECT_EQ(w.cbAlbum->text(), QStringLiteral("All Photos"));
    EXPECT_EQ(nextCaption(w), QStringLiteral("&Insert"));
}

TEST_F(InsertPictureWizard, WebAlbumModeShowsTheAlbumsPhotosAndFillsTheirAddresses)
{
    addWebAlbumPhotos();
    Wizard& w = open(Wizard::WebAlbumMode);
    ASSERT_NE(w.framWebAlbum, nullptr);
    // The setup panel is for the case without a web album; here one exists, so the panel is hidden
    // and the album box can be used.
    EXPECT_FALSE(w.pnlSetup->isVisibleTo(&w));
    EXPECT_TRUE(w.cbAlbum->isEnabled());
    // The account lists its albums; opening the album shows its photos.
    ASSERT_TRUE(w.framWebAlbum->Locate(kAccount));
    // Locate moves the frame only. The page is refreshed by hand after each move, first for the
    // account and then for the album.
    w.RefreshSelectionPage();
    EXPECT_TRUE(w.ShowsRootList());
    EXPECT_EQ(nextCaption(w), QStringLiteral("&Open"));
    ASSERT_TRUE(w.framWebAlbum->Locate(kWebAlbum));
    w.RefreshSelectionPage();
    EXPECT_EQ(w.cbAlbum->text(), QStringLiteral("Trip"));
    ASSERT_EQ(w.CardCount(), 2);
    selectCards({0, 1});
    w.NextClick();
    ASSERT_EQ(w.ModalResult(), mrOk);
    EXPECT_EQ(w.Selection().Kind, 1);
    // The two lists run in parallel: index 0 is photo 8 with the address of its copy, index 1 is
    // photo 7 with its own. The document gets the web address, while the id still leads back to
    // the photo.
    EXPECT_EQ(w.Selection().PhotoIds, (QList<std::int32_t>{8, 7}));
    EXPECT_EQ(w.Selection().Sources, (QStringList{QStringLiteral("https://p.example/8.jpg"), QStringLiteral("https://p.example/7.jpg")}));
    // The grid's own list state is left alone.
    EXPECT_TRUE(album->IsLocalList());
}

TEST_F(InsertPictureWizard, WebAlbumModeWithoutTargetsOffersTheAccountWizard)
{
    QList<int> runs;
    // Stands in for the account wizard by adding the account, album and photos it would leave
    // behind. Its three arguments are appended flat, so the expected 1, 0, 0 also proves that it
    // ran once; a second run would give six numbers.
    PhotoHooks().RunAccountWizard = [&](int mode, int id, int kind) {
        runs << mode << id << kind;
        addWebAlbumPhotos();
    };
    Wizard& w = open(Wizard::WebAlbumMode);
    EXPECT_TRUE(w.pnlSetup->isVisibleTo(&w));
    EXPECT_FALSE(w.cbAlbum->isEnabled());
    EXPECT_FALSE(w.btnAddPhoto->isEnabled());
    EXPECT_EQ(w.cbAlbum->text(), QStringLiteral("(No Web Album)"));
    // The hook runs inside the click, and the page that was already open picks up the new album
    // without being prepared again.
    w.btnSetup->click();
    EXPECT_EQ(runs, (QList<int>{1, 0, 0}));
    EXPECT_FALSE(w.pnlSetup->isVisibleTo(&w));
    EXPECT_TRUE(w.cbAlbum->isEnabled());
    EXPECT_TRUE(w.btnAddPhoto->isEnabled());
}

TEST_F(InsertPictureWizard, FromFileIsThePictureDialogAlone)
{
    pvtest::TempFolder dir;
    const QString a = dir.file(QStringLiteral("a.png"));
    const QString b = dir.file(QStringLiteral("b.jpg"));
    QStringList picked;
    int asked = 0;
    // The lambda reads picked by reference, so changing the list changes the next answer. The
    // empty list of the first call acts as a cancelled dialog and makes Execute return false.
    Wizard::SetPictureDialog([&](QWidget*) {
        ++asked;
        return picked;
    });
    TPvQjInsertPictureSelectionRec selection;
    EXPECT_FALSE(Wizard::Execute(nullptr, Wizard::FileMode, selection));
    picked = {a, b};
    ASSERT_TRUE(Wizard::Execute(nullptr, Wizard::FileMode, selection));
    // One dialog for each Execute, with no second question after the empty answer.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(selection.Kind, 4);
    // The two paths are passed on as they were picked. Neither file is ever written, so this mode
    // does not require them to exist, unlike the path box on the location page.
    EXPECT_EQ(selection.Sources, picked);
    EXPECT_TRUE(selection.ShowProperties);
    EXPECT_TRUE(selection.PhotoIds.isEmpty());
}

TEST_F(InsertPictureWizard, TheSourcePageLeadsToEachSourceAndBack)
{
    pvtest::TempFolder dir;
    // One wizard walks through all the sources, so each branch also checks that Back has left the
    // source page usable for the next choice.
    Wizard& w = open(Wizard::SourceMode);
    EXPECT_TRUE(w.IsActivePage(Wizard::SourcePage));
    EXPECT_FALSE(w.acBack->isEnabled());

    w.rbFromWeb->setChecked(true);
    w.NextClick();
    EXPECT_TRUE(w.IsActivePage(w.LocationPage()));
    // The location page has a web and a file tab; coming from this button it opens on the web one.
    EXPECT_EQ(w.pcLocation->currentWidget(), w.tsFromWeb);
    EXPECT_TRUE(w.acBack->isEnabled());
    w.BackClick();
    EXPECT_TRUE(w.IsActivePage(Wizard::SourcePage));

    w.rbFromPhotoTag->setChecked(true);
    w.NextClick();
    EXPECT_TRUE(w.IsActivePage(w.SelectionPage()));
    // The wizard was opened in SourceMode, but it takes on the mode of the source that Next leads
    // to.
    EXPECT_EQ(w.CurrentMode(), Wizard::TagMode);
    w.BackClick();

    w.rbFromWebAlbum->setChecked(true);
    w.NextClick();
    EXPECT_EQ(w.CurrentMode(), Wizard::WebAlbumMode);
    w.BackClick();

    // From file: nothing chosen leaves the page; a file chosen finishes at once.
    QStringList picked;
    // The dialog's answer is changed through picked: first empty, so Next does nothing, then one
    // path, so Next finishes without showing another page.
    Wizard::SetPictureDialog([&](QWidget*) { return picked; });
    w.rbFromFile->setChecked(true);
    w.NextClick();
    EXPECT_TRUE(w.IsActivePage(Wizard::SourcePage));
    EXPECT_EQ(w.ModalResult(), 0);
    picked = {dir.file(QStringLiteral("x.png"))};
    w.NextClick();
    EXPECT_EQ(w.ModalResult(), mrOk);
    EXPECT_EQ(w.Selection().Kind, 4);
    EXPECT_EQ(w.Selection().Sources, picked);
}

TEST_F(InsertPictureWizard, TheFileStepNeedsAPathThatExists)
{
    pvtest::TempFolder dir;
    // The blank in this name matters: it shows that an unquoted entry is one path and is not split
    // at spaces.
    const QString a = dir.file(QStringLiteral("a b.png"));
    const QString b = dir.file(QStringLiteral("c.png"));
    ASSERT_TRUE(pvtest::writeFile(a, pictureBytes(8, 6, "PNG")));
    ASSERT_TRUE(pvtest::writeFile(b, pictureBytes(8, 6, "PNG")));
    // Outer blanks are trimmed, so three blanks count as no entry and the padded path of "a b.png"
    // is accepted as one source. Several paths have to be quoted: "a b.png" "c.png", each in
    // quotes, becomes two sources in the typed order.
    const struct {
        QString text;
        QString message; // empty: accepted
        QStringList sources;
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("Please enter your Photo Path."), {}},
        {dir.file(QStringLiteral("gone.png")), QStringLiteral("Please enter a valid Photo Path."), {}},
        {QStringLiteral("  ") + a + QStringLiteral(" "), QString(), {a}},
        {QStringLiteral("\"%1\" \"%2\"").arg(a, b), QString(), {a, b}},
    };
    for (const auto& c : cases) {
        messages.clear();
        Wizard& w = open(Wizard::SourceMode);
        w.rbFromWeb->setChecked(true);
        w.NextClick();
        // The page opens on the web tab, so the file tab is brought forward by hand; Next checks
        // the box of the tab in front.
        w.pcLocation->setCurrentWidget(w.tsFromFile);
        w.edtPath->setText(c.text);
        w.NextClick();
        if (c.message.isEmpty()) {
            EXPECT_EQ(w.ModalResult(), mrOk) << c.text.toStdString();
            // Kind 4 is also what the picture dialog gives, so a caller handles typed and picked
            // files alike.
            EXPECT_EQ(w.Selection().Kind, 4);
            EXPECT_EQ(w.Selection().Sources, c.sources);
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_EQ(w.ModalResult(), 0) << c.text.toStdString();
            EXPECT_EQ(messages, QStringList{c.message});
        }
    }
}

TEST_F(InsertPictureWizard, WebAddressesAreCheckedAndMissingSchemesBecomeHttp)
{
    const struct {
        QString typed;
        QString message; // empty: accepted as `address`
        QString address;
    } cases[] = {
        {QStringLiteral(" "), QStringLiteral("Please enter your Photo URL."), {}},
        {QStringLiteral("://x"), QStringLiteral("Please enter a valid Photo URL."), {}},
        {QStringLiteral("x://"), QStringLiteral("Please enter a valid Photo URL."), {}},
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("Please enter a valid Photo URL."), {}},
        {QStringLiteral("javascript://alert(1)"), QStringLiteral("Please enter a valid Photo URL."), {}},
        {QStringLiteral("gopher://h.example/p.png"), QStringLiteral("Please enter a valid Photo URL."), {}},
        {QStringLiteral(" h.example/p.png "), QString(), QStringLiteral("http://h.example/p.png")},
        {QStringLiteral("https://h.example/p.png"), QString(), QStringLiteral("https://h.example/p.png")},
        {QStringLiteral("FTPS://h.example/p.png"), QString(), QStringLiteral("FTPS://h.example/p.png")},
    };
    for (const auto& c : cases) {
        messages.clear();
        Wizard& w = open(Wizard::WebMode);
        EXPECT_FALSE(w.acBack->isEnabled()) << "no Back in mode 2";
        // WebMode starts directly on the web tab, with no source page behind it.
        EXPECT_EQ(w.pcLocation->currentWidget(), w.tsFromWeb);
        w.edtURL->setText(c.typed);
        // Enter in the address box acts as Next.
        QTest::keyClick(w.edtURL, Qt::Key_Return);
        if (c.message.isEmpty()) {
            EXPECT_EQ(w.ModalResult(), mrOk) << c.typed.toStdString();
            EXPECT_EQ(w.Selection().Kind, 2);
            EXPECT_EQ(w.Selection().Sources, QStringList{c.address});
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        } else {
            EXPECT_EQ(w.ModalResult(), 0) << c.typed.toStdString();
            EXPECT_EQ(messages, QStringList{c.message}) << c.typed.toStdString();
        }
    }
}

TEST_F(InsertPictureWizard, CancelClosesEveryPageWithoutASelection)
{
    // FileMode is left out because it shows the picture dialog and no wizard page.
    for (std::uint8_t mode : {Wizard::SourceMode, Wizard::WebMode, Wizard::WebAlbumMode, Wizard::TagMode}) {
        TPvQjInsertPictureSelectionRec selection;
        // A marker in the caller's record: it must still be there after Cancel, which shows that
        // the record is written only on success.
        selection.Sources = {QStringLiteral("kept")};
        bool shown = false;
        // Registered before Execute, which blocks in its modal loop until the wizard closes.
        uitest::whenModal([&](QWidget* w) {
            auto* wizardShown = qobject_cast<Wizard*>(w);
            shown = wizardShown != nullptr;
            if (wizardShown)
                wizardShown->acCancel->trigger();
        });
        EXPECT_FALSE(Wizard::Execute(nullptr, mode, selection)) << int(mode);
        // Without this check a wizard that never opened would pass too, since Execute would also
        // return false.
        EXPECT_TRUE(shown) << int(mode);
        EXPECT_EQ(selection.Sources, QStringList{QStringLiteral("kept")});
    }
}

TEST_F(InsertPictureWizard, ExecuteAgainOpensAWebAddressOnItsPageAndAnythingElseOnTheSources)
{
    // Only kind 2, a web address, opens on the location page with its text filled in. Photos by id
    // (0), web album photos (1) and files (4) start on the source page, even though the record
    // holds an address in each case.
    const struct {
        std::uint8_t kind;
        int page; // 0 source, 1 location
    } cases[] = {{2, 1}, {0, 0}, {1, 0}, {4, 0}};
    for (const auto& c : cases) {
        TPvQjInsertPictureSelectionRec selection;
        selection.Kind = c.kind;
        selection.PhotoIds = {5};
        selection.Sources = {QStringLiteral("https://h.example/5.png")};
        QString address;
        // Both start at the opposite of what kind 2 expects, so a callback that never ran cannot
        // pass for that case.
        bool onLocation = false, back = true;
        uitest::whenModal([&](QWidget* w) {
            auto* shown = qobject_cast<Wizard*>(w);
            ASSERT_NE(shown, nullptr);
            // The state is read while the wizard is open; the Cancel at the end lets ExecuteAgain
            // return.
            onLocation = shown->IsActivePage(shown->LocationPage());
            back = shown->acBack->isEnabled();
            address = shown->edtURL->text();
            shown->acCancel->trigger();
        });
        EXPECT_FALSE(Wizard::ExecuteAgain(nullptr, selection));
        EXPECT_EQ(onLocation, c.page == 1) << int(c.kind);
        if (c.page == 1) {
            EXPECT_EQ(address, QStringLiteral("https://h.example/5.png"));
            EXPECT_FALSE(back);
        }
    }
}

// Downloads from a web server on 127.0.0.1.
class InsertPictureDownload : public InsertPictureWizard {
protected:
    void SetUp() override
    {
        InsertPictureWizard::SetUp();
        // PNG bytes under a name that does not suggest a picture, so a .png result can only come
        // from looking at the content.
        ASSERT_TRUE(pvtest::writeFile(site.file(QStringLiteral("harbour.bin")), pictureBytes(40, 30, "PNG")));
        ASSERT_TRUE(pvtest::writeFile(site.file(QStringLiteral("page.html")), "<html><body>not a picture</body></html>"));
        // The script lies in a folder of its own, since everything in the site folder is served.
        // The site's path reaches the script as its first argument.
        const QString script = scripts.file(QStringLiteral("web.py"));
        ASSERT_TRUE(pvtest::writeFile(script, QByteArray(kInsertPictureWebScript)));
        // The script binds port 0 and prints the port it was given, so tests build their addresses
        // from baseUrl() and never from a fixed port.
        web = std::make_unique<pvtest::PythonPeer>(script, QStringList{site.path()});
        ASSERT_TRUE(web->started()) << web->errorText().toStdString();
    }
    void TearDown() override
    {
        // The wizard is destroyed in here, before the server stops, so a download still running
        // does not lose its server first.
        InsertPictureWizard::TearDown();
        web.reset();
    }
    // Previews the address and waits for the download to end.
    void preview(Wizard& w, const QString& path)
    {
        w.edtURL->setText(web->baseUrl() + path);
        w.btnPreviewWeb->click();
        // The click only starts the job. The busy state is checked at once, before the wait below
        // runs events that could end it.
        EXPECT_TRUE(w.IsDownloading());
        EXPECT_EQ(nextCaption(w), QStringLiteral("&Stop"));
        EXPECT_FALSE(w.edtURL->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.IsDownloading(), 20000);
    }

    pvtest::TempFolder site;
    pvtest::TempFolder scripts;
    std::unique_ptr<pvtest::PythonPeer> web;
};

TEST_F(InsertPictureDownload, APictureIsDownloadedIntoTheWizardsOwnFolderAndGoesWithIt)
{
    Wizard& w = open(Wizard::WebMode);
    preview(w, QStringLiteral("/harbour.bin"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // Both paths are copied out now because the folder is checked again after the wizard is gone.
    const QString file = w.DownloadedFile();
    const QString folder = w.DownloadFolder();
    ASSERT_FALSE(file.isEmpty());
    // The format comes from the bytes, whatever the address says.
    EXPECT_TRUE(file.endsWith(QStringLiteral(".png"))) << file.toStdString();
    EXPECT_TRUE(file.startsWith(folder));
    // The mask picks out group read, other read and other write; the result 0 means none of them
    // is granted on the folder.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    EXPECT_EQ(nextCaption(w), QStringLiteral("&Insert"));
    EXPECT_TRUE(w.edtURL->isEnabled());
    w.NextClick();
    EXPECT_EQ(w.ModalResult(), mrOk);
    // The selection holds the web address, not the downloaded file, which is only for the preview
    // and would be gone once the wizard is destroyed.
    EXPECT_EQ(w.Selection().Sources, QStringList{web->baseUrl() + QStringLiteral("/harbour.bin")});
    // From here on w refers to a destroyed object; only the copied strings may be used.
    wizard.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(InsertPictureDownload, AMissingPictureAndAPageAreRefusedWithAClearMessage)
{
    // Two different refusals: the missing file fails with the server's 404 status, while the page
    // arrives in full and is refused for its content.
    const struct {
        QString path;
        QString says;
    } cases[] = {
        {QStringLiteral("/missing.png"), QStringLiteral("404")},
        {QStringLiteral("/page.html"), QStringLiteral("does not lead to a picture")},
    };
    for (const auto& c : cases) {
        messages.clear();
        Wizard& w = open(Wizard::WebMode);
        preview(w, c.path);
        // Fatal on purpose, since the next line reads messages[0].
        ASSERT_EQ(messages.size(), 1) << c.path.toStdString();
        EXPECT_TRUE(messages[0].contains(c.says)) << messages[0].toStdString();
        EXPECT_TRUE(w.DownloadedFile().isEmpty());
        // A refused download leaves no file behind in the wizard's folder.
        EXPECT_EQ(QDir(w.DownloadFolder()).entryList(QDir::Files), QStringList{});
        EXPECT_EQ(w.ModalResult(), 0);
    }
}

TEST_F(InsertPictureDownload, StopEndsTheDownloadAndTheWizardStaysOpen)
{
    Wizard& w = open(Wizard::SourceMode);
    // Goes through the source page because Back is disabled anyway in WebMode; only here can the
    // test see it switched off during the download and on again afterwards.
    w.rbFromWeb->setChecked(true);
    w.NextClick();
    // The server sends 50,000 pieces of 1,000 bytes, matching the announced 50,000,000, and sleeps
    // 20 ms after each. That takes at least 1,000 seconds, so the download cannot end by itself
    // during the test.
    w.edtURL->setText(web->baseUrl() + QStringLiteral("/slow.png"));
    w.btnPreviewWeb->click();
    ASSERT_TRUE(w.IsDownloading());
    EXPECT_FALSE(w.acBack->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.pbDownload->isVisible(), 5000);
    // Next reads "&Stop" and stops.
    w.NextClick();
    // Checked with no wait in between: the wizard leaves the downloading state inside NextClick
    // itself.
    EXPECT_FALSE(w.IsDownloading());
    EXPECT_EQ(w.ModalResult(), 0);
    EXPECT_EQ(nextCaption(w), QStringLiteral("&Insert"));
    EXPECT_TRUE(w.acBack->isEnabled());
    EXPECT_TRUE(w.edtURL->isEnabled());
    // A late report of the stopped job changes nothing.
    QTest::qWait(200);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(w.DownloadedFile().isEmpty());
}

} // namespace
