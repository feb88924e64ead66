// The media-library store: links of notes and calendar items to photos.
#include "core/db/DbTestSupport.h"

#include "core/db/FirebirdEmbedded.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace pvtest;

namespace {

// Kinds of items as the link calls expect them. An id means something only together with its kind:
// note 10 and calendar item 10 are two different owners.
constexpr std::uint8_t kNote = 2;
constexpr std::uint8_t kCalendarItem = 1;
constexpr std::uint8_t kPhoto = 3;

// Signs in on a temporary database and keeps the media library store of that session. Photos are
// written straight into the file by addPhoto(), while links are made and read through the store by
// link() and referees().
class MediaLibraryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0);
        store = task->MediaLibrary();
        ASSERT_TRUE(store);
    }

    // A photo with a thumbnail of the given file type, written through a connection of its own.
    std::int64_t addPhoto(const QString& name, const QByteArray& thumbnail, const QString& thumbnailExt)
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("photo"));
        pv::fb::Error error;
        EXPECT_TRUE(pv::fb::openConnection(c, file.path(), &error)) << error.message.toStdString();
        // The inner block ends before the connection is closed, so the query and the database
        // handle are gone by then. Qt wants no users left on a connection that is removed.
        std::int64_t id = 0;
        {
            QSqlDatabase db = QSqlDatabase::database(c, false);
            QSqlQuery q(db);
            // A query stands before its first row after exec(), so next() is needed before the
            // value can be read.
            EXPECT_TRUE(q.exec(QStringLiteral("select PQZJP_ID from PV_GET_PQZJP_ID")) && q.next());
            id = q.value(0).toLongLong();
            // The photo itself is always entered as jpg and only the thumbnail's type varies. A
            // thumbnail that loads as png thus proves that its own type was read and not the
            // photo's.
            q.prepare(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_THUMBNAIL, PQZJP_PQZJFT_ID, PQZJP_TBNL_PQZJFT_ID, "
                                     "PQZJP_GUID) values (?, ?, ?, (select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'), "
                                     "(select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = ?), 'G')"));
            // std::int64_t is long on some platforms, a type QVariant has no constructor for,
            // hence the explicit conversion.
            q.addBindValue(QVariant::fromValue<qlonglong>(id));
            q.addBindValue(name);
            q.addBindValue(thumbnail);
            q.addBindValue(thumbnailExt);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        pv::fb::closeConnection(c);
        return id;
    }

    // Returns the id of the link, which is the id of the existing one when the same link is
    // already stored.
    std::int64_t link(std::int64_t owner, std::uint8_t ownerType, std::int64_t referee, const QString& description = {},
                      std::uint8_t refereeType = kPhoto)
    {
        TPvQjExecResultRec r;
        const auto id = store->AddLink(owner, ownerType, refereeType, referee, description, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return id;
    }

    // Gives only the ids of the linked items, whatever their kind, so two kinds sharing an id look
    // alike here.
    QList<std::int64_t> referees(std::int64_t owner, std::uint8_t ownerType)
    {
        TPvQjExecResultRec r;
        QList<std::int64_t> ids;
        for (const auto& l : store->LoadLinks(owner, ownerType, r))
            ids << l.RefereeId;
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        return ids;
    }

    TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = newDBTask();
    TPvQjDBAuthenticateToken token;
    pv::IntfPtr<IPvQjDBTaskMediaLibrary> store;
};

} // namespace

TEST_F(MediaLibraryStore, PhotoLinkedToANoteAndACalendarItem)
{
    // The explicit length carries the data past the zero byte in the middle, which shows that
    // thumbnails are kept as raw bytes.
    const QByteArray thumb("\x89PNG\r\n\x00\xff thumb", 15);
    const auto photo = addPhoto(QStringLiteral("Strand im Mai"), thumb, QStringLiteral("png"));
    const auto noteLink = link(10, kNote, photo, QStringLiteral("it's \"quoted\""));
    // The owner id is 10 again but the kind differs, so this is a link of its own.
    const auto calendarLink = link(10, kCalendarItem, photo);
    EXPECT_NE(noteLink, calendarLink);
    // The same link again is not stored twice.
    EXPECT_EQ(link(10, kNote, photo), noteLink);

    TPvQjExecResultRec r;
    const auto links = store->LoadLinks(10, kNote, r);
    ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].Id, noteLink);
    EXPECT_EQ(links[0].RefereeId, photo);
    EXPECT_EQ(links[0].RefereeType, kPhoto);
    // The repeated link came without a description and must not have wiped the first one.
    EXPECT_EQ(links[0].Description, QStringLiteral("it's \"quoted\""));
    // The title and the thumbnail are not part of the link; they come from the photo it points to.
    EXPECT_EQ(links[0].Title, QStringLiteral("Strand im Mai"));
    EXPECT_EQ(links[0].Thumbnail, thumb);
    EXPECT_EQ(links[0].ThumbnailExt, QStringLiteral("png"));
    EXPECT_EQ(referees(10, kCalendarItem), QList<std::int64_t>{photo});
    EXPECT_TRUE(referees(11, kNote).isEmpty());

    QByteArray bytes;
    QString ext, title;
    EXPECT_TRUE(store->GetLinkedResource(photo, bytes, ext, title, r));
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(bytes, thumb);
    EXPECT_EQ(ext, QStringLiteral("png"));
    EXPECT_EQ(title, QStringLiteral("Strand im Mai"));
    // An unknown photo is not a failure; the outputs are emptied.
    EXPECT_FALSE(store->GetLinkedResource(photo + 1000, bytes, ext, title, r));
    EXPECT_FALSE(r.Failed);
    EXPECT_TRUE(bytes.isEmpty() && ext.isEmpty() && title.isEmpty());
}

TEST_F(MediaLibraryStore, DeletingLinksOfOneOwnerOrOfTheReferee)
{
    const auto a = addPhoto(QStringLiteral("A"), "a", QStringLiteral("jpg"));
    const auto b = addPhoto(QStringLiteral("B"), "b", QStringLiteral("gif"));
    link(1, kNote, a);
    link(1, kNote, b);
    link(2, kNote, a);
    link(7, kCalendarItem, a);
    link(7, kCalendarItem, a, {}, 5); // another kind of referee with the same id

    TPvQjExecResultRec r;
    // Removes one link, named by owner and referee. The link from note 1 to b and the one from
    // note 2 to a stay.
    store->DeleteLink(1, kNote, kPhoto, a, r);
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(referees(1, kNote), QList<std::int64_t>{b});
    EXPECT_EQ(referees(2, kNote), QList<std::int64_t>{a});

    // Removes the links to this photo from all owners, here note 2 and calendar item 7. The kind
    // counts as well as the id, so the link of type 5 is not touched.
    store->DeleteLinksOfReferee(a, kPhoto, r);
    EXPECT_FALSE(r.Failed);
    EXPECT_EQ(referees(1, kNote), QList<std::int64_t>{b});
    EXPECT_TRUE(referees(2, kNote).isEmpty());
    EXPECT_EQ(referees(7, kCalendarItem), QList<std::int64_t>{a}); // only the type-5 link is left
    const auto left = store->LoadLinks(7, kCalendarItem, r);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].RefereeType, 5);
    EXPECT_TRUE(left[0].Title.isEmpty()); // not a photo: no photo columns
}

TEST_F(MediaLibraryStore, CallsWithoutSessionFailWithAResult)
{
    // Only the store is held on to. The pointer to its task is a temporary that ends with this
    // statement, and the store must still answer with a proper failure.
    auto other = newDBTask()->MediaLibrary();
    TPvQjExecResultRec r;
    QByteArray bytes;
    QString ext, title;
    EXPECT_FALSE(other->GetLinkedResource(1, bytes, ext, title, r));
    EXPECT_TRUE(r.Failed);
    EXPECT_FALSE(r.Message.isEmpty());
    other->DeleteLinksOfReferee(1, kPhoto, r);
    EXPECT_TRUE(r.Failed);

    // A signed-out session's store stops working too.
    task->SignOut(file.path());
    // The store was fetched while the session was open. It stays callable after the sign-out, but
    // its calls report a failure.
    store->DeleteLink(1, kNote, kPhoto, 1, r);
    EXPECT_TRUE(r.Failed);
}
