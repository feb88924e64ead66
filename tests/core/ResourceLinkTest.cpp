// Resource links of notes and calendar items over a real database and the real database-task library.
#include "common/TestSupport.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/PvJObjResourceLinkManager.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/FirebirdEmbedded.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/PvSQLHelper.h"
#include "core/db/dmQessikDB.h"
#include "core/dmResourceLink.h"
#include "platform/data/DataCursor.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include "common/ProgramPath.h"

namespace {

// Type codes handed to the store: the first two name the owner of a link, the last the thing it
// points to.
constexpr std::uint8_t kNote = 2;
constexpr std::uint8_t kCalendarItem = 1;
constexpr std::uint8_t kPhoto = 3;

using Ids = QList<std::int64_t>;

// The real store, with a count of the calls that reach it.
class CountingStore final : public pv::InterfacedObject<IPvQjDBTaskMediaLibrary> {
public:
    // Calls go through to the wrapped store, so tests see real database changes as well as the
    // counts.
    explicit CountingStore(pv::IntfPtr<IPvQjDBTaskMediaLibrary> real) : m_real(std::move(real)) {}

    bool GetLinkedResource(std::int64_t id, QByteArray& t, QString& e, QString& title, TPvQjExecResultRec& r) override
    {
        ++gets;
        return m_real->GetLinkedResource(id, t, e, title, r);
    }
    // Adding and loading links are passed on without a count, as no test asks for one.
    std::int64_t AddLink(std::int64_t o, std::uint8_t ot, std::uint8_t rt, std::int64_t id, const QString& d,
                         TPvQjExecResultRec& r) override
    {
        return m_real->AddLink(o, ot, rt, id, d, r);
    }
    QList<TPvQjDBResourceLinkRec> LoadLinks(std::int64_t o, std::uint8_t ot, TPvQjExecResultRec& r) override
    {
        return m_real->LoadLinks(o, ot, r);
    }
    void DeleteLink(std::int64_t o, std::uint8_t ot, std::uint8_t rt, std::int64_t id, TPvQjExecResultRec& r) override
    {
        ++linkDeletes;
        m_real->DeleteLink(o, ot, rt, id, r);
    }
    void DeleteLinksOfReferee(std::int64_t id, std::uint8_t rt, TPvQjExecResultRec& r) override
    {
        ++refereeDeletes;
        m_real->DeleteLinksOfReferee(id, rt, r);
    }

    int gets = 0;
    int linkDeletes = 0;
    int refereeDeletes = 0;

private:
    pv::IntfPtr<IPvQjDBTaskMediaLibrary> m_real;
};

class ResourceLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Static, so the folder and the template in it outlive this function and last until the
        // process ends.
        static QTemporaryDir processFolder;
        pvtest::useEngineFolders(processFolder.path());
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        LoadServiceLibrary(QStringLiteral("PvQjDBTask"));
        // One database built by the schema engine per process; every test works on a copy.
        if (s_template.isEmpty()) {
            const QString path = processFolder.filePath(QStringLiteral("template.pvqj"));
            TdmQessikDB db(bindTask());
            const auto result = TPvQjSchemaEngine::RunSchemaScript(db, path, 0);
            // A failure returns before s_template is set. SetUp then finds it empty and stops each
            // test with a clear failure.
            ASSERT_TRUE(result.Success) << result.Message.toStdString();
            // The database is closed before its path is published, so tests copy a file that this
            // object no longer has open.
            db.CloseDatabase();
            s_template = path;
        }
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_template.isEmpty());
        m_path = m_folder.file(QStringLiteral("Jotara.PVQJ"));
        ASSERT_TRUE(QFile::copy(s_template, m_path));
        // The copy takes over the permissions of its source, so they are set to allow the owner to
        // read and write.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
        m_db = std::make_unique<TdmQessikDB>(bindTask());
        ASSERT_EQ(m_db->SignIn(m_path, kNoPasswordMarker, false), 0);
        // The manager is shared by the whole process. Clearing its store keeps a store from an
        // earlier test out of this one.
        ResourceLinkManager()->SetMediaLibrary({});
        m_store = m_db->DBTask()->MediaLibrary();
    }

    void TearDown() override
    {
        // The manager's store and the fixture's own pointer are let go before the database closes.
        ResourceLinkManager()->SetMediaLibrary({});
        m_store = nullptr;
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the database may not
        // have been made.
        if (m_db)
            m_db->CloseDatabase();
    }

    static pv::IntfPtr<IPvQjDBTask> bindTask()
    {
        return pv::bindExport<IPvQjDBTask>(QStringLiteral("PvQjDBTask"), QStringLiteral("GetDBTask"));
    }

    std::int64_t addPhoto(const QString& name, const QByteArray& thumbnail, const QString& ext = QStringLiteral("png"))
    {
        const auto id = m_db->GetNewId(QStringLiteral("PV_GET_PQZJP_ID"), QStringLiteral("PQZJP_ID")).toLongLong();
        // The four values are bound by position: id, name, thumbnail and thumbnail extension. The
        // photo's own type is fixed as jpg, and only the thumbnail's type follows the argument. An
        // extension that is not in the type table would give a null type id.
        m_db->Execute(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_THUMBNAIL, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, "
                                     "PQZJP_GUID) values (?, ?, ?, (select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'), "
                                     "(select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?), 'G')"),
                      {QVariant::fromValue<qlonglong>(id), name, thumbnail, ext});
        m_db->Commit();
        return id;
    }

    // The assertion leaves only this helper; the calling test runs on, already marked as failed.
    void storeLink(std::int64_t owner, std::uint8_t ownerType, std::int64_t photo)
    {
        TPvQjExecResultRec r;
        m_store->AddLink(owner, ownerType, kPhoto, photo, QStringLiteral("link of %1").arg(owner), r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }

    // Goes to the fixture's own store and not through a CountingStore, so looking at the database
    // does not change the counts a test checks.
    Ids stored(std::int64_t owner, std::uint8_t ownerType)
    {
        TPvQjExecResultRec r;
        Ids ids;
        for (const auto& l : m_store->LoadLinks(owner, ownerType, r))
            ids << l.RefereeId;
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return ids;
    }

    // The stored links as an owner hands them to its link module.
    TPvJResourceInfoArray resourcesOf(std::int64_t owner, std::uint8_t ownerType)
    {
        TPvQjExecResultRec r;
        TPvJResourceInfoArray out;
        for (const auto& l : m_store->LoadLinks(owner, ownerType, r)) {
            TPvJResourceInfoRec info;
            info.Id = l.Id;
            info.Description = l.Description;
            info.RefereeId = l.RefereeId;
            info.RefereeType = l.RefereeType;
            info.Title = l.Title;
            // Each entry gets a new stream with the link's bytes, so the module finds a thumbnail
            // and need not ask the store.
            info.Thumbnail = NewMemoryStreamCopy(nullptr);
            info.Thumbnail->GetStream()->write(l.Thumbnail);
            info.ThumbnailExt = l.ThumbnailExt;
            out << info;
        }
        return out;
    }

    // Ids come in the order GetReferees returns them, and the tests compare that order too.
    static Ids listed(const TdmResourceLink& dm)
    {
        TPvJResourceInfoArray resources;
        dm.GetReferees(resources);
        Ids ids;
        for (const auto& r : resources)
            ids << r.RefereeId;
        return ids;
    }

    // Builds a complete entry for a photo that need not exist in the database. The extension "gif"
    // differs from the "png" that addPhoto uses by default, so a test can tell where a thumbnail
    // came from.
    static TPvJResourceInfoRec withThumbnail(std::int64_t photo, const QString& title, const QByteArray& bytes)
    {
        TPvJResourceInfoRec info;
        info.RefereeId = photo;
        info.RefereeType = kPhoto;
        info.Title = title;
        info.ThumbnailExt = QStringLiteral("gif");
        info.Thumbnail = NewMemoryStreamCopy(nullptr);
        info.Thumbnail->GetStream()->write(bytes);
        return info;
    }

    static inline QString s_template;
    // Declared before the database members and so destroyed after them; the folder is still there
    // while they are released.
    pvtest::TempFolder m_folder;
    QString m_path;
    std::unique_ptr<TdmQessikDB> m_db;
    pv::IntfPtr<IPvQjDBTaskMediaLibrary> m_store;
};

} // namespace

TEST_F(ResourceLinkTest, RefereeDeletedLeavesEveryOpenListAndDeletesTheStoredLinksOnce)
{
    const auto p1 = addPhoto(QStringLiteral("Eins"), "one");
    const auto p2 = addPhoto(QStringLiteral("Zwei"), "two");
    storeLink(10, kNote, p1);
    storeLink(10, kNote, p2);
    storeLink(20, kCalendarItem, p1);

    auto counting = pv::makeIntf<CountingStore>(m_store);
    // The manager and both modules share one counting store, so a stored link deleted by either
    // side would show in the same counters.
    ResourceLinkManager()->SetMediaLibrary(pv::IntfPtr<IPvQjDBTaskMediaLibrary>(counting.get()));
    // Counts are compared with this start value because the manager is shared and may already have
    // observers.
    const int observersBefore = ResourceLinkManager()->ObserverCount();
    auto note = std::make_unique<TdmResourceLink>(pv::IntfPtr<IPvQjDBTaskMediaLibrary>(counting.get()));
    auto calendar = std::make_unique<TdmResourceLink>(pv::IntfPtr<IPvQjDBTaskMediaLibrary>(counting.get()));
    EXPECT_EQ(ResourceLinkManager()->ObserverCount(), observersBefore + 2);
    // Observers of other kinds are left alone.
    TPvJObserver plain;
    ResourceLinkManager()->Attach(&plain);

    // These links bring their thumbnails along, while the calendar's entry below has only an id
    // and a type. That is why a single request reaches the store.
    note->LoadReferees(10, kNote, resourcesOf(10, kNote));
    TPvJResourceInfoRec bare;
    bare.RefereeId = p1;
    bare.RefereeType = kPhoto;
    calendar->LoadReferees(20, kCalendarItem, {bare});
    EXPECT_EQ(counting->gets, 1); // only the link without thumbnail asked the store
    EXPECT_EQ(listed(*note), (Ids{p1, p2}));
    EXPECT_EQ(listed(*calendar), Ids{p1});

    ResourceLinkManager()->RefereeDeleted(p1, kPhoto);
    EXPECT_EQ(listed(*note), Ids{p2});
    EXPECT_TRUE(calendar->IsEmpty());
    EXPECT_EQ(calendar->GetFocusedRefereeId(), 0);
    EXPECT_EQ(counting->refereeDeletes, 1);
    EXPECT_EQ(counting->linkDeletes, 0); // the lists drop it without deleting again
    EXPECT_EQ(stored(10, kNote), Ids{p2});
    EXPECT_TRUE(stored(20, kCalendarItem).isEmpty());
    EXPECT_EQ(ResourceLinkManager()->LastChangeKind(), TPvJObjResourceLinkManager::ckRefereeDeleted);
    EXPECT_EQ(ResourceLinkManager()->LastRefereeId(), p1);

    // Another kind of referee with the same id as a listed photo: links go, the lists keep the photo.
    ResourceLinkManager()->RefereeDeleted(p2, 5);
    EXPECT_EQ(listed(*note), Ids{p2});
    EXPECT_EQ(counting->refereeDeletes, 2);
    EXPECT_EQ(stored(10, kNote), Ids{p2});

    // A closed list is no longer told.
    calendar.reset();
    EXPECT_EQ(ResourceLinkManager()->ObserverCount(), observersBefore + 2); // note and the plain one
    ResourceLinkManager()->RefereeDeleted(p2, kPhoto);
    EXPECT_TRUE(note->IsEmpty());
    // The observer is a local variable, so it must be detached before it goes out of scope.
    ResourceLinkManager()->Detach(&plain);
    note.reset();
    EXPECT_EQ(ResourceLinkManager()->ObserverCount(), observersBefore);
}

TEST_F(ResourceLinkTest, StoreFailureDuringRefereeDeletedReleasesTheLockAndTellsNobody)
{
    const auto p1 = addPhoto(QStringLiteral("Eins"), "one");
    storeLink(10, kNote, p1);
    storeLink(20, kCalendarItem, p1);
    // Built without a store of their own, unlike in the test above.
    TdmResourceLink note, calendar;
    note.LoadReferees(10, kNote, resourcesOf(10, kNote));
    calendar.LoadReferees(20, kCalendarItem, resourcesOf(20, kCalendarItem));

    // The session ends under the manager's store (taken from the session's instance on first use).
    m_db->DBTask()->SignOut(m_path);
    // The store is asked before the observers are told. When it throws, both lists still show the
    // photo, which matches the links still in the database.
    EXPECT_THROW(ResourceLinkManager()->RefereeDeleted(p1, kPhoto), pv::fb::EDatabaseError);
    EXPECT_EQ(listed(note), Ids{p1});
    EXPECT_EQ(listed(calendar), Ids{p1});

    // The lock was left: another thread gets in (and fails the same way).
    std::atomic<int> failures{0};
    // A second thread is needed because a lock that its owner may enter again would let this
    // thread through even if it were still held. If the lock had not been released, the join below
    // would never return.
    std::thread other([&] {
        try {
            // The exception has to be caught inside the thread; leaving the thread function with
            // it would end the whole program.
            ResourceLinkManager()->RefereeDeleted(p1, kPhoto);
        } catch (const pv::Exception&) {
            ++failures;
        }
    });
    other.join();
    EXPECT_EQ(failures.load(), 1);
    EXPECT_EQ(listed(note), Ids{p1});

    // Signed in again, the same call goes through.
    TPvQjDBAuthenticateToken token;
    // The manager is given no new store: after the new sign-in the call succeeds and both modules,
    // still attached, are told.
    ASSERT_EQ(m_db->DBTask()->SignIn(m_path, kNoPasswordMarker, token, 1), 0);
    ResourceLinkManager()->RefereeDeleted(p1, kPhoto);
    EXPECT_TRUE(note.IsEmpty());
    EXPECT_TRUE(calendar.IsEmpty());
    EXPECT_TRUE(stored(10, kNote).isEmpty());
}

TEST_F(ResourceLinkTest, AddRefereeTakesTheThumbnailFromTheStoreOnlyWhenMissing)
{
    // The length is given because the data holds a zero byte, where a plain C string would end
    // after four of the six bytes.
    const QByteArray thumb("\x89PNG\x00\xff", 6);
    const auto p1 = addPhoto(QStringLiteral("Am Meer"), thumb, QStringLiteral("png"));
    auto counting = pv::makeIntf<CountingStore>(m_store);
    TdmResourceLink dm(pv::IntfPtr<IPvQjDBTaskMediaLibrary>(counting.get()));
    dm.LoadReferees(5, kNote, {});
    EXPECT_TRUE(dm.IsEmpty());

    dm.AddPhotoReferee(p1);
    dm.AddPhotoReferee(p1); // once only, and the store is not asked again
    EXPECT_EQ(counting->gets, 1);
    // Has a title and a thumbnail, so only its type can be the reason why it is left out.
    TPvJResourceInfoRec other = withThumbnail(p1 + 100, QStringLiteral("x"), "x");
    other.RefereeType = 5; // only photos are listed
    dm.AddReferee(other);

    // This photo is not in the database. The entry is complete, so it is accepted without a
    // request, and the second call adds no duplicate.
    TPvJResourceInfoRec own = withThumbnail(p1 + 1, QStringLiteral("Eigener Titel"), "own");
    own.Id = 77;
    own.Description = QStringLiteral("Beschreibung");
    dm.AddReferee(own);
    dm.AddReferee(own);
    EXPECT_EQ(counting->gets, 1);

    TPvJResourceInfoArray got;
    dm.GetReferees(got);
    ASSERT_EQ(got.size(), 2);
    // An entry added by photo id alone has no stored link yet, so its link id is 0, while the
    // entry below keeps its own 77.
    EXPECT_EQ(got[0].Id, 0);
    EXPECT_EQ(got[0].RefereeId, p1);
    EXPECT_EQ(got[0].RefereeType, kPhoto);
    EXPECT_EQ(got[0].Title, QStringLiteral("Am Meer"));
    EXPECT_EQ(got[0].ThumbnailExt, QStringLiteral("png"));
    ASSERT_TRUE(got[0].Thumbnail);
    // Reading gives all the bytes without a seek, so the stream is handed out positioned at its
    // start.
    EXPECT_EQ(got[0].Thumbnail->GetStream()->readAll(), thumb);
    EXPECT_EQ(got[1].Id, 77);
    EXPECT_EQ(got[1].Description, QStringLiteral("Beschreibung"));
    EXPECT_EQ(got[1].Title, QStringLiteral("Eigener Titel"));
    EXPECT_EQ(got[1].ThumbnailExt, QStringLiteral("gif"));
    EXPECT_EQ(got[1].Thumbnail->GetStream()->readAll(), QByteArray("own"));
    // Each call hands out streams of its own.
    TPvJResourceInfoArray again;
    dm.GetReferees(again);
    EXPECT_NE(again[0].Thumbnail.get(), got[0].Thumbnail.get());

    // The title is required and at most 254 characters; a refused row leaves nothing behind.
    struct Case {
        const char* what;
        TPvJResourceInfoRec info;
        bool accepted;
    };
    // Every case has an id of its own; a repeated one would be skipped as a duplicate and never
    // reach the title check.
    const Case cases[] = {
        {"empty title", withThumbnail(p1 + 2, QString(), "t"), false},
        {"255 characters", withThumbnail(p1 + 3, QString(255, QLatin1Char('a')), "t"), false},
        {"254 characters", withThumbnail(p1 + 4, QString(254, QLatin1Char('a')), "t"), true},
    };
    // Starts at 2 and rises to 3 with the one accepted title. The last check compares with that 3.
    int rows = dm.cdsReferee().recordCount();
    for (const Case& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(dm.AddReferee(c.info)) << c.what;
            ++rows;
        } else {
            EXPECT_THROW(dm.AddReferee(c.info), pv::EDatabaseError) << c.what;
        }
        EXPECT_EQ(dm.cdsReferee().recordCount(), rows) << c.what;
        // A refused row must also be cancelled. Otherwise the cursor would stay in its insert
        // state and the next case would start from there.
        EXPECT_EQ(dm.cdsReferee().state(), pv::DataCursor::State::Browse) << c.what;
    }
    // A photo the store does not know has no title: refused the same way.
    EXPECT_THROW(dm.AddPhotoReferee(p1 + 500), pv::EDatabaseError);
    EXPECT_EQ(dm.cdsReferee().recordCount(), rows);
}

TEST_F(ResourceLinkTest, RemoveRefereeDeletesTheStoredLinkOnlyWhenAsked)
{
    const auto p1 = addPhoto(QStringLiteral("A"), "a");
    const auto p2 = addPhoto(QStringLiteral("B"), "b");
    const auto p3 = addPhoto(QStringLiteral("C"), "c");
    for (auto p : {p1, p2, p3})
        storeLink(10, kNote, p);
    storeLink(11, kNote, p2); // another note's link to the same photo stays
    auto counting = pv::makeIntf<CountingStore>(m_store);
    TdmResourceLink dm(pv::IntfPtr<IPvQjDBTaskMediaLibrary>(counting.get()));
    dm.LoadReferees(10, kNote, resourcesOf(10, kNote));
    EXPECT_EQ(dm.OwnerId(), 10);
    EXPECT_EQ(dm.GetFocusedRefereeId(), p1);
    EXPECT_EQ(dm.GetDisplaySource().recordCount(), 3);

    // Without the flag only the list changes, and the database keeps all three links.
    dm.RemoveReferee(p1, false);
    EXPECT_EQ(listed(dm), (Ids{p2, p3}));
    EXPECT_EQ(stored(10, kNote), (Ids{p1, p2, p3}));
    // The stored link is found by owner and photo together, so the link of note 11 to the same
    // photo remains.
    dm.RemoveReferee(p2, true);
    EXPECT_EQ(listed(dm), Ids{p3});
    EXPECT_EQ(stored(10, kNote), (Ids{p1, p3}));
    EXPECT_EQ(stored(11, kNote), Ids{p2});
    EXPECT_EQ(counting->linkDeletes, 1);
    dm.RemoveReferee(p2 + 1000, true); // not listed: nothing, also not in the store
    EXPECT_EQ(counting->linkDeletes, 1);

    // The focused row of the display goes with its stored link.
    dm.GetDisplaySource().first();
    EXPECT_EQ(dm.GetFocusedRefereeId(), p3);
    dm.RemoveFocusedReferee();
    EXPECT_TRUE(dm.IsEmpty());
    EXPECT_EQ(stored(10, kNote), Ids{p1});
    EXPECT_EQ(dm.GetFocusedRefereeId(), 0);
    // On an empty list there is no focused row: nothing is removed, and the count stays at the 2
    // reached by p2 and p3.
    dm.RemoveFocusedReferee();
    EXPECT_EQ(counting->linkDeletes, 2);

    // Loading again replaces the list and the owner.
    dm.LoadReferees(11, kNote, resourcesOf(11, kNote));
    EXPECT_EQ(listed(dm), Ids{p2});
    EXPECT_EQ(dm.OwnerId(), 11);
    EXPECT_EQ(dm.GetFocusedRefereeId(), p2);
}

TEST_F(ResourceLinkTest, LoadParamFromStreamBindsTheWholeStreamAsABlob)
{
    const auto p1 = addPhoto(QStringLiteral("A"), "old");
    // Nine bytes, four binary ones and the five of " blob", with a zero at the very start.
    // Treating them as text would lose everything.
    const QByteArray bytes("\x00\x01\xfe\xff blob", 9);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    stream.write(bytes);
    // The position is set into the middle on purpose: all nine bytes must be bound, not just the
    // six after it, and the position must be 3 again afterwards.
    stream.seek(3);

    pv::SqlQuery q(m_db->connectionName());
    q.setSQL(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_THUMBNAIL = :THUMB where PQZJP_ID = :ID"));
    q.setParam(QStringLiteral("ID"), QVariant::fromValue<qlonglong>(p1));
    LoadParamFromStream(q, QStringLiteral("THUMB"), &stream);
    EXPECT_EQ(stream.pos(), 3);
    q.open();
    // Commits only if the update has left a transaction open, so the test works in either case.
    if (m_db->InTransaction())
        m_db->Commit();

    TPvQjExecResultRec r;
    QByteArray thumb;
    QString ext, title;
    ASSERT_TRUE(m_store->GetLinkedResource(p1, thumb, ext, title, r));
    EXPECT_EQ(thumb, bytes);

    // A null stream binds a null value. The ID parameter keeps its value from before, so the same
    // query can run again and clear the thumbnail.
    LoadParamFromStream(q, QStringLiteral("THUMB"), nullptr);
    EXPECT_TRUE(q.param(QStringLiteral("THUMB")).isNull());
    q.open();
    if (m_db->InTransaction())
        m_db->Commit();
    ASSERT_TRUE(m_store->GetLinkedResource(p1, thumb, ext, title, r));
    EXPECT_TRUE(thumb.isEmpty());
}
