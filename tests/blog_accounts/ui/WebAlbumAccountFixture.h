#pragma once
// The web album account wizard as the program runs it: the blog wizards' fixture (real hub on the
// real service libraries, a full-schema database copy, message boxes answered by the test, opened
// addresses captured) with My Album's data modules over the same database and the photo-service
// peers on 127.0.0.1: the photo facade's peer (Flickr by the browser, Bababian by user name and
// password), the Google sign-in and the albums data service (a Google account), and a picture
// server for the thumbnails. A silent peer holds requests that a test cancels.
#include "WizardFixture.h"

#include "blog_accounts/PvJOnlineStorageRunners.h"
#include "blog_accounts/ui/frmPvJWizardFTPAccountSetup.h"
#include "common/ProgramPath.h"
#include "common/SilentPeer.h"
#include "core/db/DBCrypto.h"
#include "core/db/dmOptions.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmImageUploadMethod.h"
#include "photos/dmPhotoAlbum.h"
#include "photos/dmPhotoTag.h"
#include "photos/framOnlineAlbum.h"
#include "platform/IniFile.h"
#include "platform/data/DataCursor.h"
#include "task_hub/PvJQeTaskError.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <tuple>

namespace webalbumtest {

using W = TfrmPvJWizardFTPAccountSetup;
using WDrive = std::function<void(W*)>;

// The photo facade's peer, its token reply made well-formed for a browser sign-in.
inline const QString kFlickrScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/web_album_peer.py");
inline const QString kFlickrSecret = QStringLiteral("s3cr&t");
inline const QString kGoogleScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../../photo_service/clients/google_peer.py");
inline const QString kPicasaScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../../photo_service/clients/picasa_peer.py");
inline const QString kPictureScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../../photo_service/manager/picture_peer.py");

// The photo services as the photo library lists them.
enum Service : int { kFlickr = 1, kYupoo = 2, kPicasa = 3, kBababian = 4, kPhotobucket = 5 };

// Pumps until the wizard shows the page (a guard against a hang, not a measure).
inline bool reaches(W* w, int page)
{
    return pvtest::pumpUntil([&] { return w->GetActivePageIndex() == page; });
}
inline void next(W* w)
{
    ASSERT_TRUE(w->acNext->isEnabled()) << "page " << w->GetActivePageIndex();
    w->acNext->trigger();
}
// Focuses the grid's row whose column holds text.
inline bool focusRow(QTableView* grid, int column, const QString& text)
{
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        if (grid->model()->index(row, column).data().toString() == text) {
            grid->setCurrentIndex(grid->model()->index(row, column));
            return true;
        }
    return false;
}
inline void chooseService(W* w, const QString& name) { ASSERT_TRUE(focusRow(w->grdServices, 1, name)) << name.toStdString(); }
// Clicks a grid cell.
inline void clickCell(QTableView* grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCoreApplication::processEvents();
}

// The test browser: the desktop's opening of web addresses comes here. The photo library opens a
// service's sign-in page through the desktop services it shares with the program.
class TestBrowser : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

class WebAlbumAccountFixture : public wizardtest::WizardFixture {
protected:
    static void SetUpTestSuite()
    {
        WizardFixture::SetUpTestSuite();
        flickr = new pvtest::PythonPeer(kFlickrScript, {kFlickrSecret});
        google = new pvtest::PythonPeer(kGoogleScript);
        picasa = new pvtest::PythonPeer(kPicasaScript);
        gallery = new pvtest::TempFolder();
        // The thumbnails of the facade peer's photos 10, 11 and 21 (farm 2, server 9, secret "sec").
        QDir(gallery->path()).mkpath(QStringLiteral("farm2/9"));
        int shade = 0;
        for (const char* id : {"10", "11", "21"}) {
            QImage picture(160, 120, QImage::Format_RGB32);
            picture.fill(QColor(60 * ++shade, 30, 200));
            QByteArray png;
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            picture.save(&out, "PNG");
            pvtest::writeFile(gallery->file(QStringLiteral("farm2/9/%1_sec_t.jpg").arg(QLatin1String(id))), png);
        }
        pictures = new pvtest::PythonPeer(kPictureScript, {gallery->path()});
    }
    static void TearDownTestSuite()
    {
        delete pictures;
        delete gallery;
        delete picasa;
        delete google;
        delete flickr;
        pictures = nullptr;
        gallery = nullptr;
        picasa = google = flickr = nullptr;
    }

    void SetUp() override
    {
        WizardFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const pvtest::PythonPeer* p : {flickr, google, picasa, pictures})
            ASSERT_TRUE(p->started()) << p->errorText().toStdString();
        ASSERT_TRUE(silent.listen());
        options = std::make_unique<TdmOptions>(*db);
        options->LoadOptions();
        dmOptions = options.get();
        album = std::make_unique<TdmPhotoAlbum>();
        album->PhotoStore = db->DBTask()->Photo();
        dmPhotoAlbum = album.get();
        tags = std::make_unique<TdmPhotoTag>();
        tags->PhotoStore = album->PhotoStore;
        dmPhotoTag = tags.get();
        uploads = std::make_unique<TdmImageUploadMethod>();
        dmImageUploadMethod = uploads.get();
        loadPhotoData();
        pointServicesAt(flickr->port());

        previousHooks = PhotoHooks();
        PhotoHooks().PostMainWindowMessage = [this](int message, std::int64_t w, std::int64_t l) { posts.append({message, w, l}); };
        PhotoHooks().OpenURL = [this](const QString& url) { openedByHook.append(url); };
        previousRunners = OnlineStorageRunners();
        TPvJQeTaskError::SetErrorBoxHandler([this](const QString& text) { jobErrors << text; });
        TPvJQeTaskError::SetDetailsHandler([this](const TPvJErrorInfoRec& info) { jobErrors << info.BriefMessage; });
        W::StatusPauseMs() = 0;
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "open");
    }

    void TearDown() override
    {
        uitest::flushDeletes();
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        TPvJQeTaskError::SetErrorBoxHandler({});
        TPvJQeTaskError::SetDetailsHandler({});
        OnlineStorageRunners() = previousRunners;
        PhotoHooks() = previousHooks;
        dmImageUploadMethod = nullptr;
        uploads.reset();
        dmPhotoTag = nullptr;
        tags.reset();
        dmPhotoAlbum = nullptr;
        album.reset();
        dmOptions = nullptr;
        options.reset();
        WizardFixture::TearDown();
    }

    // The photo services of the facade peer (or of a silent port) and the Google sign-in; the
    // albums data service where the program's settings say it is.
    void pointServicesAt(int facadePort)
    {
        const QString ini = settings.file(QStringLiteral("photo-services.ini"));
        {
            pv::IniFile f(ini);
            const QString s = QStringLiteral("PhotoServices");
            f.WriteInteger(s, QStringLiteral("FlickrHttps"), 0);
            f.WriteString(s, QStringLiteral("FlickrHost"), QStringLiteral("127.0.0.1"));
            f.WriteInteger(s, QStringLiteral("FlickrPort"), facadePort);
            f.WriteString(s, QStringLiteral("FlickrSecretA"), kFlickrSecret);
            f.WriteString(s, QStringLiteral("FlickrImageHost"), pictures->baseUrl() + QStringLiteral("/farm%1"));
            f.WriteInteger(s, QStringLiteral("BababianHttps"), 0);
            f.WriteString(s, QStringLiteral("BababianHost"), QStringLiteral("127.0.0.1"));
            f.WriteInteger(s, QStringLiteral("BababianPort"), facadePort);
            f.WriteString(s, QStringLiteral("BababianPath"), QStringLiteral("/bababian/xmlrpc"));
            f.WriteString(s, QStringLiteral("GoogleLoginURL"), google->baseUrl() + QStringLiteral("/accounts/ClientLogin"));
            f.WriteString(s, QStringLiteral("PicasaHost"), picasa->baseUrl());
        }
        hub->PhotoManager()->SetServiceSettings(ini);
        TPvQjFileDataUtilsAppOptions(PvQjFileStorage->FilePath(1))
            .WriteString(QStringLiteral("PhotoServices"), QStringLiteral("PicasaHost"), picasa->baseUrl());
    }
    void holdServices() { pointServicesAt(silent.port); }

    void loadPhotoData()
    {
        album->LoadWebAccountData();
        module->Load();
        uploads->Refresh();
    }

    // A stored photo-service account (its token in the clear, as older files hold it) with web albums.
    void addAccount(int id, const QString& name, int service, int method, const QString& user, const QString& token,
                    const QString& userId = QStringLiteral("u1"), const QString& homePage = {})
    {
        pvtest::execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ACC (PQZJWPA_ID, PQZJWPA_NAME, PQZJWPA_TOKEN, PQZJWPA_USERID, PQZJWPA_USERNAME, "
                                      "PQZJWPA_AUTH_METHOD, PQZJWPA_HOST_ID, PQZJWPA_HOMEPAGE) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                       {id, name, token, userId, user, method, service, homePage});
    }
    void addWebAlbum(int id, int account, const QString& serverId, const QString& name)
    {
        pvtest::execOn(file.path(),
                       QStringLiteral("insert into PV_QZJ_WEB_PHOTO_ALBUM (PQZJWPAB_ID, PQZJWPAB_ALBUM_ID, PQZJWPAB_NAME, PQZJWPAB_PQZJWPA_ID) "
                                      "values (?, ?, ?, ?)"),
                       {id, serverId, name, account});
    }

    QStringList rows(const QString& sql) { return pvtest::queryRowsOfFile(file.path(), sql); }
    // The stored account of that name: "id|host|method|user|userid|homepage" (empty when none).
    QString accountRow(const QString& name)
    {
        const QStringList found = rows(QStringLiteral("select PQZJWPA_ID, PQZJWPA_HOST_ID, PQZJWPA_AUTH_METHOD, PQZJWPA_USERNAME, PQZJWPA_USERID, "
                                                      "PQZJWPA_HOMEPAGE from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_NAME = '%1'")
                                           .arg(name));
        return found.isEmpty() ? QString() : found.first();
    }
    QString storedColumn(int id, const char* column)
    {
        const QStringList found =
            rows(QStringLiteral("select %1 from PV_QZJ_WEB_PHOTO_ACC where PQZJWPA_ID = %2").arg(QLatin1String(column)).arg(id));
        return found.isEmpty() ? QString() : found.first();
    }
    QStringList albumIds(int account)
    {
        return rows(QStringLiteral("select PQZJWPAB_ALBUM_ID from PV_QZJ_WEB_PHOTO_ALBUM where PQZJWPAB_PQZJWPA_ID = %1 order by 1").arg(account));
    }
    int accountCount() { return rows(QStringLiteral("select count(*) from PV_QZJ_WEB_PHOTO_ACC")).value(0).toInt(); }

    // Runs the wizard; drive acts on it once it is up (Cancel is pressed until it closes after).
    int run(int mode, int accountId, int kind, const WDrive& drive, bool* newAdded = nullptr)
    {
        QPointer<W> wizard = new W();
        uitest::whenModal([drive, wizard](QWidget* w) {
            auto* shown = qobject_cast<W*>(w);
            if (!shown || shown != wizard)
                return;
            drive(shown);
            for (int i = 0; i < 10 && wizard && wizard->isVisible(); ++i)
                wizard->acCancel->trigger();
            if (wizard && wizard->isVisible())
                wizard->reject();
        });
        const int result = wizard->Execute(mode, accountId, kind);
        if (newAdded)
            *newAdded = wizard && wizard->IsNewAccountAdded();
        delete wizard.data();
        uitest::flushDeletes();
        return result;
    }

    QList<std::tuple<int, std::int64_t, std::int64_t>> postsOf(int message) const
    {
        QList<std::tuple<int, std::int64_t, std::int64_t>> out;
        for (const auto& p : posts)
            if (std::get<0>(p) == message)
                out << p;
        return out;
    }

    static inline pvtest::PythonPeer* flickr = nullptr;
    static inline pvtest::PythonPeer* google = nullptr;
    static inline pvtest::PythonPeer* picasa = nullptr;
    static inline pvtest::PythonPeer* pictures = nullptr;
    static inline pvtest::TempFolder* gallery = nullptr;
    pvtest::SilentPeer silent;
    std::unique_ptr<TdmOptions> options;
    std::unique_ptr<TdmPhotoAlbum> album;
    std::unique_ptr<TdmPhotoTag> tags;
    std::unique_ptr<TdmImageUploadMethod> uploads;
    TPvJPhotoHooks previousHooks;
    TPvJOnlineStorageRunners previousRunners;
    QList<std::tuple<int, std::int64_t, std::int64_t>> posts;
    QStringList openedByHook;
    TestBrowser browser;
    QStringList jobErrors;
};

} // namespace webalbumtest
