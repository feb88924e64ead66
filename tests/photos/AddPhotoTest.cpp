// Adding photos: the names and dates a file gives, the list, the thread's runs of local files and of
// web photos from a loopback server (each row's status, the counters, cancelling), and the Add Photo
// wizard's pages, driven offscreen.
#include "PhotosFixture.h"

#include "common/ServiceLibraries.h"
#include "common/TestSupport.h"
#include "photo_editor/PvLkImaging.h"
#include "photos/PvJPhotoHooks.h"
#include "photos/dmAddPhoto.h"
#include "photos/frmPvJWizardAddPhoto.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <array>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace photostest;

namespace {

// Adjacent string literals join at compile time, so the script is found relative to the test
// sources and not to the working directory.
const QString kWebScript = pvtest::programPath(PV_TEST_SOURCE_DIR "/../photo_service/manager/picture_peer.py");

// Pumps the main thread until pred holds (a guard against a hang, not a measure).
template <class Pred>
bool waitUntil(Pred&& pred)
{
    // Two minutes in milliseconds. A passing wait ends as soon as pred holds, so the size of this
    // figure costs time in a failing test alone.
    QDeadlineTimer deadline(120000);
    // pred is tested before the deadline and before any pumping, so a condition that holds on
    // entry returns true at once and no event is processed.
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        // Events posted to the main thread by a run are delivered here, so pred sees the effects
        // of handlers between two batches. Sleeping instead would leave those events in the queue.
        // The 20 milliseconds cap one batch, so a busy queue cannot keep pred and the deadline
        // from being looked at.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Builds a one-colour picture in memory. Callers vary the size or the colour when they need files
// whose bytes differ.
QByteArray jpeg(int width, int height, QColor colour, const QDateTime& taken = {})
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    const QByteArray bytes = pv::imaging::encodeJpeg(image, 85);
    // The default QDateTime is invalid, so a call without a date gives a JPEG with no EXIF date at
    // all rather than one with an empty date.
    return taken.isValid() ? pv::imaging::withDateTaken(bytes, taken) : bytes;
}

// A photo store that keeps what it is given and answers as told: by the photo's name, "fail" fails,
// "dup" exists already, "throw" raises; a gate holds the first add until it is opened.
class RecordingStore final : public pv::InterfacedObject<IPvQjDBTaskPhoto> {
public:
    // Holds each photo handed over, whatever the answer was: the refused, the raising and the
    // duplicate ones are recorded too. Tests read it once the run has ended or its thread is
    // joined.
    QList<TPvQjPhotoInfoRec> added;
    // Guards gate and waiting, which the test thread and the adding thread share, and the append
    // to added.
    std::mutex lock;
    std::condition_variable opened;
    bool gate = false;   // the next add waits while set
    bool waiting = false;

    // The overrides other than AddPhoto are stubs that answer with nothing, zero or false, so
    // these tests can follow adding without a database.
    void Upgrade(int, TPvQjExecResultRec&) override {}
    bool GetPhoto(std::int64_t, int, TPvQjPhotoInfoRec&, TPvQjExecResultRec&) override { return false; }
    QByteArray GetPhotoImage(std::int64_t, TPvQjExecResultRec&) override { return {}; }
    bool ReadPhotoImage(std::int64_t, QByteArray&, TPvQjExecResultRec&) override { return false; }
    std::int64_t FindPhotoByKey(const QString&, TPvQjExecResultRec&) override { return 0; }
    std::int64_t StorePicture(const QString&, const QString&, const QByteArray&, const QByteArray&, TPvQjExecResultRec&) override
    {
        return 0;
    }
    // Called on the run's thread. It parks at the gate if that is set, records the photo, and then
    // lets the start of the name choose between an exception, a refusal, a duplicate and a new id.
    void AddPhoto(int mode, TPvQjPhotoInfoRec& photo, TPvQjExecResultRec& result, int, bool& existed) override
    {
        {
            // The lock covers the waiting and the recording and is released before the outcome is
            // chosen, so the exception below leaves with the mutex free.
            std::unique_lock<std::mutex> g(lock);
            waiting = true;
            opened.notify_all();
            // The wait releases the mutex while it blocks, which lets a test take the lock to look
            // at waiting or to open the gate. Since waiting is raised and lowered under the same
            // lock, a test that sees it true knows the add is parked here. With gate clear the
            // call passes straight through.
            opened.wait(g, [this] { return !gate; });
            waiting = false;
            added << photo;
        }
        EXPECT_EQ(mode, 1);
        if (photo.Name.startsWith(QLatin1String("throw")))
            throw std::runtime_error("store broke");
        if (photo.Name.startsWith(QLatin1String("fail"))) {
            // A refusal travels back in the result, unlike the exception above, so a run has two
            // kinds of store failure to turn into a failed row.
            result = {true, 0, QStringLiteral("refused")};
            return;
        }
        existed = photo.Name.startsWith(QLatin1String("dup"));
        // The size already counts this photo, so the first new one gets 101. A duplicate answers
        // with 7, which lets a test tell by "greater than 100" that an id belongs to a newly added
        // photo.
        photo.Id = existed ? 7 : 100 + added.size();
    }
    // Lets the parked add go on. The gate stays open afterwards, so later adds do not stop unless
    // a test sets it again.
    void open()
    {
        {
            std::lock_guard<std::mutex> g(lock);
            gate = false;
        }
        // Notifies after the lock is released, so the woken thread can take the mutex without
        // waiting for this one.
        opened.notify_all();
    }
    void SetPhotoTag(std::int64_t, const QString&, bool, TPvQjExecResultRec&) override {}
    void SetPhotoTags(const QList<std::int64_t>&, const QString&, bool, TPvQjExecResultRec&) override {}
    bool GetPhotoTitle(std::int64_t, QString&, TPvQjExecResultRec&) override { return false; }
    bool ExtractPhotoToFile(std::int64_t, QString&, TPvQjExecResultRec&) override { return false; }
    TPvQjPhotoListRowArray LoadPhotos(const QString&, int, TPvQjExecResultRec&) override { return {}; }
    void ClearOriginal(std::int64_t, int, TPvQjExecResultRec&) override {}
    QList<TPvQjPhotoThumbnailRec> GetThumbnails(const QList<std::int64_t>&, TPvQjExecResultRec&) override { return {}; }
    TPvLkTagInfoArray GetTags(TPvQjExecResultRec&) override { return {}; }
    bool AddTag(const QString&, TPvQjExecResultRec&) override { return false; }
    bool DeleteTag(const QString&, TPvQjExecResultRec&) override { return false; }
};

// What a run reported.
struct RunLog {
    // The -1 here and in the counters means "not reported", which keeps a missing report apart
    // from a reported zero.
    int started = -1;
    int done = 0;
    bool cancelled = false;
    bool finished = false;
    int added = -1, failed = -1, skipped = -1, albumId = 0;
    std::int64_t lastPhotoId = 0;
    // The handlers capture the address of this log. A copy made after attaching would receive
    // nothing, so tests keep one log in place and read that one.
    void attach(TdmAddPhoto& dm)
    {
        dm.OnStart = [this](int count) { started = count; };
        dm.OnPhotoDone = [this] { ++done; };
        dm.OnCancelled = [this](bool) { cancelled = true; };
        dm.OnFinished = [this](int a, int f, int s, int album, std::int64_t last) {
            finished = true;
            added = a;
            failed = f;
            skipped = s;
            albumId = album;
            lastPhotoId = last;
        };
    }
    // A run reports either a cancel or a finish, so tests wait for whichever comes and then check
    // which it was. Waiting for finished alone would hang until the deadline on a cancelled run.
    bool ended() const { return cancelled || finished; }
};

// Gives each test its own folder for picture files and its own recording store. Tests hand the
// store to the list under test and afterwards read from it what the run's thread passed on.
class AddPhoto : public PhotosModule {
protected:
    void SetUp() override
    {
        // The service libraries are loaded before the base fixture sets itself up.
        pvtest::loadServiceLibraries({"PvLkPhotoEditorTask", "PvInetService"});
        PhotosModule::SetUp();
    }
    pvtest::TempFolder folder;
    // The fixture keeps its own pointer, so a test can still read what was added after the list or
    // the wizard using the store has been destroyed.
    pv::IntfPtr<RecordingStore> store = pv::makeIntf<RecordingStore>();

    // Returns the full path so that a call can be nested in AddToList. A failed write marks the
    // test as failed but does not stop it.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.file(name);
        EXPECT_TRUE(pvtest::writeFile(path, bytes));
        return path;
    }
    // The rows' statuses in list order.
    static QList<int> statuses(TdmAddPhoto& dm)
    {
        QList<int> result;
        // Rows are read by index and the field is looked up by name, so the result does not depend
        // on which row is current or on the order of the fields.
        for (int i = 0; i < dm.cdsSelectedPhoto->recordCount(); ++i)
            result << int(dm.cdsSelectedPhoto->valueAt(i, dm.cdsSelectedPhoto->fieldIndex(QStringLiteral("Status"))).toInt());
        return result;
    }
};

TEST(AddPhotoNames, TitleUpToTheFirstDotDescriptionTheWholeNameBothCut)
{
    struct Case {
        QString file, title, description;
    };
    // 304 characters in all. The title takes the 300 before the dot and is cut to 254; the
    // description takes the whole name and is cut to 100, which drops the extension.
    const QString longName = QString(300, QLatin1Char('a')) + QStringLiteral(".jpg");
    // Without a dot the whole name is the title. With the dot in first place nothing stands before
    // it, so the title is empty while the description still has the name.
    for (const Case& c : {Case{"my.holiday.photo.jpg", "my", "my.holiday.photo.jpg"}, Case{"README", "README", "README"},
                          Case{".hidden.png", "", ".hidden.png"},
                          Case{longName, QString(254, QLatin1Char('a')), QString(100, QLatin1Char('a'))}}) {
        // Shortened so that a failure with the 300-letter name stays readable.
        SCOPED_TRACE(c.file.left(30).toStdString());
        QString title, description;
        TPvJAddPhotoThread::NamesOf(c.file, title, description);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(description, c.description);
    }
}

TEST(AddPhotoDates, TheExifDateTakenIsReadFromTheBytes)
{
    // Whole seconds on purpose: the EXIF date text has no milliseconds, so this value can come
    // back exactly equal.
    const QDateTime taken(QDate(2009, 7, 14), QTime(18, 30, 5));
    EXPECT_EQ(pv::imaging::readDateTaken(jpeg(40, 30, Qt::red, taken)), taken);
    // A picture without a date, bytes that are no picture and no bytes at all give the same
    // answer, an invalid date, so callers need a single check.
    EXPECT_FALSE(pv::imaging::readDateTaken(jpeg(40, 30, Qt::red)).isValid());
    EXPECT_FALSE(pv::imaging::readDateTaken(QByteArray("not a picture")).isValid());
    EXPECT_FALSE(pv::imaging::readDateTaken(QByteArray()).isValid());
}

TEST_F(AddPhoto, TheListKeepsOneRowPerLinkLetterCaseAside)
{
    TdmAddPhoto dm(store);
    EXPECT_TRUE(dm.IsListEmpty());
    EXPECT_TRUE(dm.AddToList(QStringLiteral("/photos/A.jpg")));
    // The link is trimmed and compared without regard to case, so this counts as the row already
    // listed and false tells that nothing was added.
    EXPECT_FALSE(dm.AddToList(QStringLiteral("  /PHOTOS/a.JPG ")));
    // Blanks trim down to an empty link, which is refused.
    EXPECT_FALSE(dm.AddToList(QStringLiteral("   ")));
    EXPECT_TRUE(dm.AddToList(QStringLiteral(" http://example.test/b.png ")));
    ASSERT_EQ(dm.cdsSelectedPhoto->recordCount(), 2);
    EXPECT_EQ(dm.cdsSelectedPhoto->valueAt(1, dm.cdsSelectedPhoto->fieldIndex(QStringLiteral("PhotoLink"))).toString(),
              QStringLiteral("http://example.test/b.png"));
    EXPECT_EQ(statuses(dm), (QList<int>{0, 0}));
    // DeleteCurrent works on the cursor's row, so the cursor is put on the first row to choose
    // which one goes.
    dm.cdsSelectedPhoto->first();
    dm.DeleteCurrent();
    ASSERT_EQ(dm.cdsSelectedPhoto->recordCount(), 1);
    // Reads through the cursor this time: after the delete it stands on the row that is left.
    EXPECT_EQ(dm.cdsSelectedPhoto->asString(QStringLiteral("PhotoLink")), QStringLiteral("http://example.test/b.png"));
    dm.ClearList();
    EXPECT_TRUE(dm.IsListEmpty());
}

TEST_F(AddPhoto, ALocalRunStoresEachPictureAndTheBadFilesFailAlone)
{
    const QDateTime taken(QDate(2011, 3, 4), QTime(9, 15, 0));
    const QByteArray good = jpeg(640, 480, Qt::blue, taken);
    const QByteArray whole = jpeg(400, 300, Qt::green);
    struct Case {
        QString name;
        QByteArray bytes;
        int status;
    };
    // The name picks the recording store's answer and the bytes pick what the thread can make of
    // the file. Good files stand first and last, so the final success proves that the failures
    // between them did not stop the run. A status of -1 accepts success or failure.
    const QList<Case> cases{
        {"my.holiday.photo.jpg", good, PvAddPhotoStatus::Success},
        {"notes.txt", "just some text, no picture", PvAddPhotoStatus::Failed},
        {"empty.jpg", QByteArray(), PvAddPhotoStatus::Failed},
        {"vanished.jpg", jpeg(20, 20, Qt::red), PvAddPhotoStatus::Failed},
        {"dup.jpg", whole, PvAddPhotoStatus::Skipped},
        {"fail.jpg", jpeg(30, 20, Qt::gray), PvAddPhotoStatus::Failed},
        {"throw.jpg", jpeg(30, 25, Qt::gray), PvAddPhotoStatus::Failed},
        {"cut.jpg", whole.left(whole.size() / 2), -1}, // shown as far as it goes, or refused: never in limbo
        {"second.png", pv::imaging::encodePng(QImage(50, 20, QImage::Format_RGB32)), PvAddPhotoStatus::Success},
    };
    TdmAddPhoto dm(store);
    RunLog log;
    log.attach(dm);
    for (const Case& c : cases)
        dm.AddToList(write(c.name, c.bytes));
    // Removed after it was listed, so the file is gone by the time the run reads it.
    QFile::remove(folder.file(QStringLiteral("vanished.jpg")));
    const TPvLkTagInfoArray tags{{QStringLiteral("Trips"), 15}};
    // The arguments are the album, the tags, whether the picture bytes go into the store, and
    // whether the rows are local files. Album -1 comes back unchanged in the finish report and in
    // each photo.
    dm.Start(-1, tags, false, true);
    // True straight after Start, before any event has been pumped, so callers can rely on it
    // without waiting for the start report.
    EXPECT_TRUE(dm.IsRunning());
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_FALSE(dm.IsRunning());
    EXPECT_TRUE(log.finished);
    EXPECT_EQ(log.started, cases.size());
    // Each row counts as done once, failed and skipped ones included, so the progress reaches the
    // total of nine.
    EXPECT_EQ(log.done, cases.size());
    const QList<int> got = statuses(dm);
    int added = 0, failed = 0;
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name.toStdString());
        if (cases[i].status >= 0)
            EXPECT_EQ(got[i], cases[i].status);
        else
            EXPECT_TRUE(got[i] == PvAddPhotoStatus::Success || got[i] == PvAddPhotoStatus::Failed);
        // The expected counts come from the statuses because the cut file may go either way. The
        // fixed cases give 2 added, 5 failed and 1 skipped; the cut one makes that 3 and 5, or 2
        // and 6.
        added += got[i] == PvAddPhotoStatus::Success;
        failed += got[i] == PvAddPhotoStatus::Failed;
    }
    EXPECT_EQ(log.added, added);
    EXPECT_EQ(log.failed, failed);
    EXPECT_EQ(log.skipped, 1);
    EXPECT_EQ(log.albumId, -1);
    // New photos are numbered from 101 and the duplicate answers 7, so this shows the reported id
    // is that of a newly added photo.
    EXPECT_GT(log.lastPhotoId, 100);

    // What the store was given for the first photo.
    ASSERT_FALSE(store->added.isEmpty());
    const TPvQjPhotoInfoRec& photo = store->added.first();
    EXPECT_EQ(photo.Name, QStringLiteral("my"));
    EXPECT_EQ(photo.Description, QStringLiteral("my.holiday.photo.jpg"));
    EXPECT_EQ(photo.Comment, QStringLiteral("my.holiday.photo.jpg"));
    EXPECT_EQ(photo.ImageLink, folder.file(QStringLiteral("my.holiday.photo.jpg")));
    EXPECT_EQ(photo.ImageType, PvPhotoImageType::LinkOnly);
    EXPECT_TRUE(photo.Image.isEmpty()); // a link-only photo hands over no bytes
    EXPECT_EQ(photo.FileExt, QStringLiteral("jpg"));
    // The hash is the SHA-1 of the file's bytes exactly as written, EXIF block included, in
    // upper-case hex.
    EXPECT_EQ(photo.Hash, QString::fromLatin1(QCryptographicHash::hash(good, QCryptographicHash::Sha1).toHex().toUpper()));
    // 128 bits as 32 hex digits, which leaves no room for dashes or braces.
    EXPECT_EQ(photo.Guid.size(), 32);
    // Only the day is kept: 9:15 on 4 March 2011 is handed over as 4 March 2011.
    EXPECT_EQ(photo.DateTaken, pv::DateOf(pv::fromQDateTime(taken)));
    EXPECT_EQ(photo.AlbumId, -1);
    EXPECT_EQ(photo.Origin, 0);
    ASSERT_EQ(photo.Tags.size(), 1);
    EXPECT_EQ(photo.Tags.first().Name, QStringLiteral("Trips"));
    const QImage thumbnail = QImage::fromData(photo.Thumbnail);
    ASSERT_FALSE(thumbnail.isNull());
    // The picture is scaled to fit with its proportions kept: 640 by 480 divided by 6.4 gives 100
    // by 75.
    EXPECT_EQ(thumbnail.size(), QSize(100, 75));
    // A picture without an EXIF date is dated the day it is added.
    const auto second = std::find_if(store->added.begin(), store->added.end(),
                                     [](const TPvQjPhotoInfoRec& p) { return p.Name == QLatin1String("second"); });
    ASSERT_NE(second, store->added.end());
    EXPECT_EQ(second->DateTaken, pv::Today());
    EXPECT_EQ(second->FileExt, QStringLiteral("png"));
}

TEST_F(AddPhoto, StoredPhotosHandTheirBytesToTheStore)
{
    const QByteArray bytes = jpeg(120, 90, Qt::yellow);
    TdmAddPhoto dm(store);
    RunLog log;
    log.attach(dm);
    dm.AddToList(write(QStringLiteral("kept.jpg"), bytes));
    // The third argument is now true, so the same local path as in a linked run must carry the
    // picture along.
    dm.Start(5, {}, true, true);
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    ASSERT_EQ(store->added.size(), 1);
    EXPECT_EQ(store->added.first().ImageType, PvPhotoImageType::Stored);
    // Equal byte for byte, so the file goes over as read and is not encoded anew, which would also
    // lose the match with its hash.
    EXPECT_EQ(store->added.first().Image, bytes);
    EXPECT_EQ(store->added.first().AlbumId, 5);
    EXPECT_EQ(log.albumId, 5);
}

TEST_F(AddPhoto, CancellingALocalRunAbortsTheRowsNotStarted)
{
    TdmAddPhoto dm(store);
    RunLog log;
    log.attach(dm);
    for (int i = 0; i < 4; ++i)
        dm.AddToList(write(QStringLiteral("p%1.jpg").arg(i), jpeg(30 + i, 30, Qt::red)));
    // Set without the lock, which is fine before Start because no other thread uses the store yet.
    store->gate = true;
    dm.Start(-1, {}, true, true);
    // Once the store is waiting, the first row is inside the add and the other three are
    // untouched. Cancelling earlier could catch the run before its first row and change the
    // expected statuses.
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(store->lock);
        return store->waiting;
    }));
    // Cancel must only ask and return: the run cannot stop until the gate opens on the next line,
    // so a Cancel that waited for the thread would block here.
    dm.Cancel();
    store->open();
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_TRUE(log.cancelled);
    EXPECT_FALSE(log.finished);
    // The row already in the store is let finish and counts as a success (2); the three behind it
    // become aborted (5) and never reach the store.
    EXPECT_EQ(statuses(dm), (QList<int>{2, 5, 5, 5}));
    EXPECT_EQ(store->added.size(), 1);
}

TEST_F(AddPhoto, FreeingTheListWhileARunWaitsEndsTheRun)
{
    // Held by pointer so that the test can destroy it in the middle of a run.
    auto dm = std::make_unique<TdmAddPhoto>(store);
    RunLog log;
    log.attach(*dm);
    for (int i = 0; i < 3; ++i)
        dm->AddToList(write(QStringLiteral("q%1.jpg").arg(i), jpeg(30 + i, 30, Qt::red)));
    store->gate = true;
    dm->Start(-1, {}, true, true);
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(store->lock);
        return store->waiting;
    }));
    // The gate has to be opened from another thread, because the main thread is about to block in
    // the destructor until the run ends. The short sleep gives the destructor time to ask for the
    // cancel first; with the gate open sooner, the run could go on to the next photo.
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        store->open();
    });
    dm.reset(); // cancels and joins without the main loop
    opener.join();
    // Delivers whatever the run may have queued before it ended, so that a late report would show
    // up in the log checked below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(log.ended()); // nothing reaches a freed list
    EXPECT_EQ(store->added.size(), 1);
}

TEST_F(AddPhoto, ARowOpensOnlyInThePreviewOrAsAWebAddress)
{
    QStringList opened;
    // The hook takes the place of the system browser and notes the address.
    PhotoHooks().OpenURL = [&](const QString& url) { opened << url; };
    TdmAddPhoto dm(store);
    const QString picture = write(QStringLiteral("look.jpg"), jpeg(80, 60, Qt::red));
    dm.AddToList(picture);
    dm.AddToList(QStringLiteral("https://example.test/a.jpg"));
    dm.AddToList(QStringLiteral("ftp://example.test/b.jpg"));
    dm.AddToList(write(QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n"));
    // Counts the preview windows by object name among the top-level widgets, since opening a row
    // hands back no pointer to its window.
    auto previews = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == QLatin1String("frmPvJAddPhotoPreview") && w->isVisible();
        return n;
    };
    for (int i = 0; i < 4; ++i) {
        // OpenCurrentLink takes no row, so the cursor chooses it.
        dm.cdsSelectedPhoto->setPosition(i);
        dm.OpenCurrentLink();
    }
    // Of the four rows the https one alone goes to the browser. The ftp address opens neither a
    // browser nor a preview.
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.test/a.jpg")});
    // the picture and the script are shown, never run
    EXPECT_EQ(previews(), 2);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmPvJAddPhotoPreview"))
            w->close();
    uitest::flushDeletes();
    // The hook is global and its lambda refers to a local list, so it must be cleared before this
    // test returns.
    PhotoHooks().OpenURL = nullptr;
}

TEST_F(AddPhoto, WithoutAValidSessionEveryPhotoFails)
{
    // Built from an empty token instead of a store. The run still goes through its rows and ends
    // normally, with the failure shown on each row rather than raised from Start.
    TdmAddPhoto dm{TPvQjDBAuthenticateToken{}};
    RunLog log;
    log.attach(dm);
    dm.AddToList(write(QStringLiteral("a.jpg"), jpeg(20, 20, Qt::red)));
    dm.AddToList(write(QStringLiteral("b.jpg"), jpeg(21, 20, Qt::red)));
    dm.Start(-1, {}, true, true);
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(statuses(dm), (QList<int>{3, 3}));
    EXPECT_EQ(log.failed, 2);
    EXPECT_EQ(log.added, 0);
}

// Adds a local web server that is given the test's folder, so a file written there can be listed
// as a web photo by its name.
class AddWebPhoto : public AddPhoto {
protected:
    void SetUp() override
    {
        AddPhoto::SetUp();
        write(QStringLiteral("sunset.jpg"), jpeg(800, 600, Qt::darkRed));
        write(QStringLiteral("page.html"), "<html><body>No picture here</body></html>");
        write(QStringLiteral("hold.jpg"), jpeg(60, 60, Qt::cyan));
        web = std::make_unique<pvtest::PythonPeer>(kWebScript, QStringList{folder.path()});
        // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
        // server that did not start.
        ASSERT_TRUE(web->started()) << web->errorText().toStdString();
    }
    void TearDown() override
    {
        // The server is stopped before the base fixture is torn down, while the folder it was
        // given still exists.
        web.reset();
        AddPhoto::TearDown();
    }
    std::unique_ptr<pvtest::PythonPeer> web;
};

TEST_F(AddWebPhoto, DownloadedPicturesAreAddedAndTheRestFail)
{
    TdmAddPhoto dm(store);
    RunLog log;
    log.attach(dm);
    const QString base = web->baseUrl();
    dm.AddToList(base + QStringLiteral("/sunset.jpg"));
    // No file of this name is written by the set-up, so this row covers a download that fails,
    // while the next one covers a download that succeeds but yields no picture.
    dm.AddToList(base + QStringLiteral("/missing.jpg"));
    dm.AddToList(base + QStringLiteral("/page.html"));
    dm.Start(-1, {}, false, false);
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_TRUE(log.finished);
    EXPECT_EQ(statuses(dm), (QList<int>{2, 3, 3}));
    // Progress is looked up by the row's PhotoId and not by its index, so the id is read from the
    // list first.
    EXPECT_EQ(dm.ProgressOf(int(dm.cdsSelectedPhoto->valueAt(0, dm.cdsSelectedPhoto->fieldIndex(QStringLiteral("PhotoId"))).toInt())), 100);
    EXPECT_EQ(log.added, 1);
    EXPECT_EQ(log.failed, 2); // a failed download counts as failed
    ASSERT_EQ(store->added.size(), 1);
    const TPvQjPhotoInfoRec& photo = store->added.first();
    // The link kept is the web address, not the place the download was put, and the name and
    // extension are taken from that address as well.
    EXPECT_EQ(photo.ImageLink, base + QStringLiteral("/sunset.jpg"));
    EXPECT_EQ(photo.ImageType, PvPhotoImageType::LinkOnly);
    EXPECT_EQ(photo.Name, QStringLiteral("sunset"));
    EXPECT_EQ(photo.FileExt, QStringLiteral("jpg"));
}

TEST_F(AddWebPhoto, DownloadsOverTheLimitFail)
{
    TdmAddPhoto dm(store);
    RunLog log;
    log.attach(dm);
    // Set before Start. The 800 by 600 picture is larger than this, so a file that is added in the
    // test above fails here because of the limit alone.
    dm.SetDownloadLimits(1000);
    dm.AddToList(web->baseUrl() + QStringLiteral("/sunset.jpg"));
    dm.Start(-1, {}, true, false);
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(statuses(dm), (QList<int>{3}));
    EXPECT_TRUE(store->added.isEmpty());
}

TEST_F(AddWebPhoto, CancellingAbortsTheRunningDownloadAndTheRowsAfterIt)
{
    TdmAddPhoto dm(store);
    RunLog log;
    log.attach(dm);
    const QString base = web->baseUrl();
    dm.AddToList(base + QStringLiteral("/sunset.jpg"));
    dm.AddToList(base + QStringLiteral("/hold.jpg"));
    dm.AddToList(base + QStringLiteral("/page.html"));
    dm.Start(-1, {}, true, false);
    // Rows are worked through in order, so when the second is in progress the first has been
    // settled. The server keeps this download open, so the cancel meets a transfer that is really
    // under way.
    ASSERT_TRUE(waitUntil([&] { return statuses(dm).value(1) == PvAddPhotoStatus::Processing; }));
    dm.Cancel();
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_TRUE(log.cancelled);
    // The held download is aborted (5), not failed (3). The last row would have failed as no
    // picture had it been tried, so its 5 shows it was never started.
    EXPECT_EQ(statuses(dm), (QList<int>{2, 5, 5}));
    EXPECT_EQ(store->added.size(), 1);
}

// The hub's one progress handler stays with whoever set it for the hub's transfers: an open Add
// Photo wizard takes none of their reports, idle or adding web photos through downloads of its own.
TEST_F(AddWebPhoto, AnOpenWizardLeavesTheHubsTransfersTheirProgressHandler)
{
    pvtest::loadTaskHubLibraries();
    auto hub = std::make_unique<TdmQeTaskManager>();
    // Code that looks for the hub through this global finds the test's own one. It is set back to
    // null at the end, before the hub is destroyed.
    dmQeTaskManager = hub.get();
    // Reports are made on the thread that does the transfer, so the list they fill is locked.
    std::mutex lock;
    QStringList reported;
    // Just its address matters: it serves as the owner's mark when the handler is set and is
    // compared again at the end.
    int handler = 0;
    hub->OnHTTPProgress.Set(
        [&](const TPvHTTPProgressRec& p) {
            std::lock_guard<std::mutex> g(lock);
            reported << QStringLiteral("%1 %2").arg(QUrl(p.Action.Description).path()).arg(p.Percent);
        },
        &handler);
    const pv::IntfPtr<IPvDownloadFile> download = hub->DownloadFile();
    ASSERT_TRUE(download);
    // Runs one hub transfer on a thread of its own and joins it, so its reports are in the list
    // when this returns. The main loop is not pumped meanwhile.
    const auto hubTransfer = [&](const QString& path) {
        TPvLkExecutionStatusRec status;
        bool ok = false;
        std::thread worker([&] { ok = download->DownloadFile(web->baseUrl() + path, folder.file(QStringLiteral("hub.bin")), status); });
        worker.join();
        return ok;
    };
    // Copies the list under the lock, so the comparison works on a snapshot.
    const auto ends = [&] {
        std::lock_guard<std::mutex> g(lock);
        return reported;
    };
    {
        // The wizard lives in an inner block so that the last checks also cover what closing it
        // does to the handler.
        TfrmPvJWizardAddPhoto wizard(nullptr, 2, store);
        wizard.show();
        ASSERT_TRUE(hubTransfer(QStringLiteral("/sunset.jpg")));
        EXPECT_EQ(ends(), QStringList{QStringLiteral("/sunset.jpg 100")}) << "the idle wizard took the report";

        // While the wizard's own download is held by the server, the hub's transfers still report to
        // their handler; the last one lets the held download go.
        TdmAddPhoto& dm = wizard.Data();
        dm.AddToList(web->baseUrl() + QStringLiteral("/hold.jpg"));
        dm.Start(-1, {}, true, false);
        ASSERT_TRUE(waitUntil([&] { return statuses(dm).value(0) == PvAddPhotoStatus::Processing; }));
        ASSERT_TRUE(hubTransfer(QStringLiteral("/page.html")));
        ASSERT_TRUE(hubTransfer(QStringLiteral("/release")));
        ASSERT_TRUE(waitUntil([&] { return statuses(dm).value(0) == PvAddPhotoStatus::Success; }));
        EXPECT_EQ(dm.ProgressOf(int(dm.cdsSelectedPhoto->valueAt(0, dm.cdsSelectedPhoto->fieldIndex(QStringLiteral("PhotoId"))).toInt())), 100);
        // Waits for the end of the run, so the wizard is not destroyed while its thread is still
        // at work.
        ASSERT_TRUE(waitUntil([&] { return !dm.IsRunning(); }));
    }
    // One report per hub transfer, in order. The wizard's own /hold.jpg is missing although it was
    // downloaded, so its progress went elsewhere.
    EXPECT_EQ(ends(), (QStringList{QStringLiteral("/sunset.jpg 100"), QStringLiteral("/page.html 100"), QStringLiteral("/release 100")}));
    EXPECT_EQ(hub->OnHTTPProgress.Owner(), &handler);
    // The handler refers to locals of this test, so it is taken off before they go out of scope.
    hub->OnHTTPProgress = nullptr;
    dmQeTaskManager = nullptr;
}

class AddPhotoWizard : public AddPhoto {
protected:
    // Opens the wizard in the given mode on the fixture's store. It has no parent, so the returned
    // pointer alone owns it and a test can destroy it whenever it needs to.
    std::unique_ptr<TfrmPvJWizardAddPhoto> open(int mode)
    {
        auto wizard = std::make_unique<TfrmPvJWizardAddPhoto>(nullptr, mode, store);
        wizard->show();
        return wizard;
    }
    void TearDown() override
    {
        // The file picker and the hook are shared by the whole program and may refer to a test's
        // locals. Clearing them here also covers a test that left early on a failed assertion.
        TfrmPvJWizardAddPhoto::SetFilePicker({});
        PhotoHooks().PostMainWindowMessage = nullptr;
        AddPhoto::TearDown();
    }
};

TEST_F(AddPhotoWizard, EachModeStartsOnItsPage)
{
    struct Case {
        int mode;
        int page; // -1: the list page
        bool back, browse;
        QString title;
    };
    for (const Case& c : {Case{0, 0, false, true, "Photo Source"}, Case{1, -1, false, true, "Photo List"},
                          Case{2, -1, false, false, "Photo List"}, Case{3, 0, false, true, "Photo Source"}}) {
        SCOPED_TRACE(c.mode);
        auto wizard = open(c.mode);
        EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Add Photo"));
        // The list page's index is asked from the wizard, so the test does not depend on how many
        // pages stand before it.
        EXPECT_EQ(wizard->GetActivePageIndex(), c.page < 0 ? wizard->ListPage() : c.page);
        EXPECT_EQ(wizard->lblPageMainTitle->text(), c.title);
        EXPECT_EQ(wizard->acBack->isEnabled(), c.back);
        // isHidden tells whether the button itself was hidden; isVisible would also be false
        // because of a hidden parent.
        EXPECT_EQ(!wizard->btnBrowse->isHidden(), c.browse);
        EXPECT_EQ(wizard->rbWebPhoto->isChecked(), c.mode == 2);
    }
}

TEST_F(AddPhotoWizard, WebAddressesGetASchemeAndEmptyTextsAreRefused)
{
    auto wizard = open(0);
    wizard->rbWebPhoto->setChecked(true);
    wizard->acNext->trigger();
    ASSERT_EQ(wizard->GetActivePageIndex(), wizard->ListPage());
    EXPECT_TRUE(wizard->acBack->isEnabled());
    EXPECT_TRUE(wizard->btnBrowse->isHidden());
    struct Case {
        QString typed, listed;
    };
    const QList<Case> cases{{"example.test/a.jpg", "http://example.test/a.jpg"},
                            {"ftps://example.test/b.jpg", "ftps://example.test/b.jpg"},
                            {"https://example.test/c.jpg", "https://example.test/c.jpg"},
                            {"ftp://example.test/d.jpg", "ftp://example.test/d.jpg"}};
    for (const Case& c : cases) {
        wizard->edtPhotoPath->setText(c.typed);
        QTest::keyClick(wizard->edtPhotoPath, Qt::Key_Return);
        EXPECT_TRUE(wizard->edtPhotoPath->text().isEmpty());
    }
    pv::DataCursor& rows = *wizard->Data().cdsSelectedPhoto;
    ASSERT_EQ(rows.recordCount(), cases.size());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(rows.valueAt(i, rows.fieldIndex(QStringLiteral("PhotoLink"))).toString(), cases[i].listed);
    // The four adds must not leave anything behind for the next comparison, which expects exactly
    // one message.
    messages.clear();
    wizard->AddClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please enter the path of the photo to be added.")});
    // Back empties the list.
    wizard->acBack->trigger();
    EXPECT_EQ(wizard->GetActivePageIndex(), 0);
    EXPECT_TRUE(wizard->Data().IsListEmpty());
}

TEST_F(AddPhotoWizard, LocalPathsMustExistAndAnEmptyListAsksForPictures)
{
    const QString a = write(QStringLiteral("a.jpg"), jpeg(20, 20, Qt::red));
    const QString b = write(QStringLiteral("b.jpg"), jpeg(20, 20, Qt::blue));
    int picked = 0;
    // Stands in for the file dialog, which would wait for a user. One of the returned paths does
    // not exist, so the test also covers paths that come from the picker.
    TfrmPvJWizardAddPhoto::SetFilePicker([&](QWidget*) {
        ++picked;
        return QStringList{a, b, folder.file(QStringLiteral("gone.jpg"))};
    });
    auto wizard = open(1);
    wizard->edtPhotoPath->setText(folder.file(QStringLiteral("nothing.jpg")));
    wizard->btnAdd->click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("The file path is invalid.")});
    EXPECT_TRUE(wizard->Data().IsListEmpty());
    messages.clear();
    // Next on an empty list gives the message, calls the picker once and stays on the page, so the
    // user can look at the rows before going on.
    wizard->acNext->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("No photo is selected yet.")});
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(wizard->GetActivePageIndex(), wizard->ListPage());
    // Two of the three picked paths: the one that does not exist is left out.
    EXPECT_EQ(wizard->Data().cdsSelectedPhoto->recordCount(), 2);
    // The delete cell removes its row.
    QTableView* grid = wizard->grdPhotos;
    const QModelIndex cell = grid->model()->index(0, 3);
    // A table view takes its mouse events on the viewport, and visualRect gives the cell's place
    // in the viewport's coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    ASSERT_EQ(wizard->Data().cdsSelectedPhoto->recordCount(), 1);
    EXPECT_EQ(wizard->Data().cdsSelectedPhoto->valueAt(0, 2).toString(), b);
    // The path whose row was just deleted can be listed again, so deleting leaves no trace that
    // would make it count as a duplicate.
    wizard->edtPhotoPath->setText(a);
    wizard->btnAdd->click();
    EXPECT_EQ(wizard->Data().cdsSelectedPhoto->recordCount(), 2);
}

TEST_F(AddPhotoWizard, ARunShowsEachRowAndEndsWithTheCounts)
{
    std::vector<std::array<std::int64_t, 3>> posted;
    PhotoHooks().PostMainWindowMessage = [&](int message, std::int64_t wParam, std::int64_t lParam) {
        posted.push_back({message, wParam, lParam});
    };
    auto wizard = open(1);
    for (const QString& name : {QStringLiteral("one.jpg"), QStringLiteral("two.jpg"), QStringLiteral("fail.jpg")})
        wizard->Data().AddToList(write(name, jpeg(50, 40, Qt::magenta)));
    wizard->acNext->trigger();
    EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Photo Storage"));
    EXPECT_TRUE(wizard->cbStoreInDatabase->isChecked());
    // Turned off here and checked at the very end: the choice has to survive going to the tag page
    // and back, and it decides that the store gets link-only photos.
    wizard->cbStoreInDatabase->setChecked(false);
    wizard->acNext->trigger();
    EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Tag Photo"));
    wizard->acBack->trigger();
    EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Photo Storage"));
    wizard->acNext->trigger();
    // Leaving the tag page starts the run, so from here on the list belongs to the run and Next is
    // disabled.
    wizard->acNext->trigger();
    EXPECT_EQ(wizard->lblPageMainTitle->text(), QStringLiteral("Adding Photo"));
    // The one grid serves both pages: the status column (1) appears for the run, and the delete
    // column (3) is hidden so that rows cannot be removed under it.
    EXPECT_FALSE(wizard->grdPhotos->isColumnHidden(1));
    EXPECT_TRUE(wizard->grdPhotos->isColumnHidden(2)); // no progress for local photos
    EXPECT_TRUE(wizard->grdPhotos->isColumnHidden(3));
    EXPECT_FALSE(wizard->acNext->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !wizard->Data().IsRunning(); }));
    EXPECT_EQ(wizard->lblTotal->text(), QStringLiteral("3 of 3"));
    // Lines with a zero count are left out, so no skipped line appears here.
    EXPECT_EQ(messages, QStringList{QStringLiteral("2 photos have been successfully added.\r\n1 photos failed to be added.")});
    EXPECT_EQ(wizard->acCancel->text(), QStringLiteral("&Close"));
    EXPECT_FALSE(wizard->acBack->isEnabled());
    EXPECT_EQ(wizard->grdPhotos->model()->index(2, 1).data().toString(), QStringLiteral("Failed"));
    EXPECT_EQ(wizard->grdPhotos->model()->index(0, 1).data().toString(), QStringLiteral("Success"));
    // One message for the whole run, not one for each photo, and it carries the id of the last
    // photo added.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0][0], 3424);
    EXPECT_EQ(posted[0][1], wizard->LastPhotoId());
    EXPECT_GT(wizard->LastPhotoId(), 0);
    EXPECT_EQ(store->added.first().ImageType, PvPhotoImageType::LinkOnly);
    wizard->acCancel->trigger();
    // The cancel button now reads Close and ends the wizard with mrOk, so the caller learns that
    // photos were added.
    EXPECT_EQ(wizard->ModalResult(), mrOk);
}

TEST_F(AddPhotoWizard, ARunOfPhotosStoredAlreadyShowsOnlyTheSkippedLine)
{
    auto wizard = open(1);
    wizard->Data().AddToList(write(QStringLiteral("dup1.jpg"), jpeg(20, 20, Qt::red)));
    wizard->Data().AddToList(write(QStringLiteral("dup2.jpg"), jpeg(21, 20, Qt::red)));
    // Three steps: from the list to the storage page, on to the tag page, and then into the run.
    for (int i = 0; i < 3; ++i)
        wizard->acNext->trigger();
    ASSERT_TRUE(waitUntil([&] { return !wizard->Data().IsRunning(); }));
    // Nothing was added and nothing failed, so both of those lines are missing and the skipped
    // line stands alone.
    EXPECT_EQ(messages, QStringList{QStringLiteral("2 photos skipped because already existed.")});
}

TEST_F(AddPhotoWizard, CancelDuringTheRunAbortsAndThenCloses)
{
    auto wizard = open(1);
    for (int i = 0; i < 3; ++i)
        wizard->Data().AddToList(write(QStringLiteral("c%1.jpg").arg(i), jpeg(20 + i, 20, Qt::red)));
    store->gate = true;
    for (int i = 0; i < 3; ++i)
        wizard->acNext->trigger();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(store->lock);
        return store->waiting;
    }));
    // During a run this button only asks for the cancel. The first photo is still parked in the
    // store, so the run cannot have stopped when the next line looks at the window.
    wizard->acCancel->trigger();
    EXPECT_TRUE(wizard->isVisible()); // stays until the run says it stopped
    store->open();
    ASSERT_TRUE(waitUntil([&] { return !wizard->Data().IsRunning(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Task aborted.")});
    EXPECT_EQ(wizard->grdPhotos->model()->index(2, 1).data().toString(), QStringLiteral("Aborted"));
    // After the run has stopped the same button becomes Close, so a second press is what leaves
    // the wizard.
    EXPECT_EQ(wizard->acCancel->text(), QStringLiteral("&Close"));
}

TEST_F(AddPhotoWizard, ClosingTheWindowDuringARunCancelsIt)
{
    auto wizard = open(1);
    for (int i = 0; i < 3; ++i)
        wizard->Data().AddToList(write(QStringLiteral("w%1.jpg").arg(i), jpeg(20 + i, 20, Qt::red)));
    store->gate = true;
    for (int i = 0; i < 3; ++i)
        wizard->acNext->trigger();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> g(store->lock);
        return store->waiting;
    }));
    QTest::keyClick(wizard.get(), Qt::Key_Escape);
    // Escape marks the run as cancelled at once, although the thread is still held in the store
    // and cannot react yet.
    EXPECT_TRUE(wizard->Data().Thread().IsCancelled());
    std::thread opener([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        store->open();
    });
    // Destroying the wizard blocks until the thread ends, so the gate is opened by the helper
    // thread. The single photo in the store shows that the run took no further row.
    wizard.reset(); // joins the thread without the main loop
    opener.join();
    EXPECT_EQ(store->added.size(), 1);
}

// The real store of the session, both storages.
TEST_F(AddPhoto, TheSessionStoreKeepsLinkedAndStoredPhotos)
{
    TPvQjExecResultRec probe;
    // A trial read finds out whether the session's database can serve photos; where it cannot, the
    // test is skipped instead of failing.
    db->DBTask()->Photo()->LoadPhotos(QString(), 5, probe);
    if (probe.Failed)
        GTEST_SKIP() << probe.Message.toStdString();
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        // Built without a store, so it uses the session's own one and the rows below come from the
        // database.
        TdmAddPhoto dm;
        RunLog log;
        log.attach(dm);
        // Each pass has its own colour. With the same bytes the stored pass would find the linked
        // pass's photo and skip its first file too.
        const QByteArray bytes = jpeg(300, 200, stored ? Qt::darkGreen : Qt::darkBlue, QDateTime(QDate(2015, 5, 6), QTime(7, 8, 9)));
        const QString path = write(stored ? QStringLiteral("stored.jpg") : QStringLiteral("linked.jpg"), bytes);
        dm.AddToList(path);
        // The same bytes under another name. The second row ends as skipped (4), so the database
        // knows a photo by its contents and not by its path.
        dm.AddToList(write(stored ? QStringLiteral("stored-copy.jpg") : QStringLiteral("linked-copy.jpg"), bytes));
        dm.Start(-1, {}, stored, true);
        ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(statuses(dm), (QList<int>{2, 4}));
        EXPECT_EQ(log.skipped, 1);
        TPvQjExecResultRec result;
        const TPvQjPhotoListRowArray rows = db->DBTask()->Photo()->LoadPhotos(QString(), 5, result);
        ASSERT_FALSE(result.Failed) << result.Message.toStdString();
        // Looked up by the reported id. The path checked below is that of the first file, so the
        // skipped copy has not put another photo's id in its place.
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const TPvQjPhotoListRowRec& r) { return r.Id == log.lastPhotoId; });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->ImageLink, path);
        // The raw values in the database: 0 for a stored picture, 4 for a link.
        EXPECT_EQ(row->ImageType, stored ? 0 : 4);
        EXPECT_EQ(row->DateTaken, pv::EncodeDate(2015, 5, 6));
        // The picture bytes come back for the stored photo alone; for the linked one the database
        // has none to give.
        EXPECT_EQ(db->DBTask()->Photo()->GetPhotoImage(log.lastPhotoId, result).isEmpty(), !stored);
    }
}

} // namespace
