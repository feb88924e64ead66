// The local album tree offscreen over the album rows of a real database: renaming in place with its
// refusals, album drags, and photos dropped from a grid moving to the album.
#include "PhotoAlbumFixture.h"

#include "core/controls/PvQjDragRecordControlObject.h"
#include "photos/framLocalAlbum.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTreeView>

using photostest::PhotoAlbumModule;
using pvtest::queryRows;

namespace {

// Shows the album tree over real rows and checks the outcome in two places: in the tree, and in
// the tables through SQL, so a change that stays on screen only is noticed. Tests name albums by
// their caption; indexOf turns it into a model index and pointOf into a viewport position for
// drops and clicks. That needs rows that are expanded and laid out, so SetUp and newAlbum both
// expand the tree and run pending events. SetUp has to create the built-in albums before it loads
// the data and binds the tree.
class LocalAlbumTree : public PhotoAlbumModule {
protected:
    void SetUp() override
    {
        PhotoAlbumModule::SetUp();
        // The built-in albums, as the upgrade steps leave them (kept when the template has them).
        TdmPhotoAlbum::CreateBuiltInAlbums(*db);
        TdmPhotoAlbum::CreateUnclassifiedAlbum(*db);
        db->Commit();
        // The order matters: rows are committed, the data module loads them, and only then is the
        // tree bound to that data.
        album->LoadData();
        frame = std::make_unique<TframLocalAlbum>();
        frame->resize(300, 500);
        frame->BindData();
        // A row under a collapsed parent has no rectangle, so pointOf would not give a usable
        // position for it.
        frame->ExpandAll();
        frame->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The tree goes before the base tears down the album data it is bound to.
        frame.reset();
        PhotoAlbumModule::TearDown();
    }

    int newAlbum(const QString& name, int parent)
    {
        // Saves through the data module and not through the tree, so rename and drag tests start
        // from a stored row. The returned id stays the same when the album is renamed or moved.
        // Expanding again makes a child of a so far childless album visible, such as Alps under
        // Trips.
        const int id = album->SaveAlbumRow(*album->cdsPhotoGroup, name, 0, parent, false, QTime::currentTime(), QDate::currentDate());
        frame->ExpandAll();
        QCoreApplication::processEvents();
        return id;
    }
    QModelIndex indexOf(const QString& name) const
    {
        const auto* model = frame->Tree()->model();
        // Searches all levels and stops at the first exact match. An unknown name gives an invalid
        // index; of two albums with the same name the first in tree order is returned.
        return model->match(model->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    QPoint pointOf(const QString& name) const { return frame->Tree()->visualRect(indexOf(name)).center(); }
    // Joins the result rows with commas, so a query for one value gives that value as text. That
    // is why counts and ids are compared as strings.
    QString stored(const QString& sql) { return queryRows(db->connectionName(), sql).join(QLatin1Char(',')); }
    QString nameOf(int id) { return stored(QStringLiteral("select PQZJPG_NAME from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = %1").arg(id)); }
    QString parentOf(int id) { return stored(QStringLiteral("select PQZJPG_PID from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = %1").arg(id)); }

    // Closed editors may linger hidden until deleted.
    QLineEdit* openEditor() const
    {
        for (auto* e : frame->Tree()->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        // Null means that no rename is in progress; callers assert on it before they type.
        return nullptr;
    }
    // Renames through the tree's own editor: the typed text, then Enter.
    void renameTo(const QString& current, const QString& typed)
    {
        // StartRename works on the current node, so the album has to be made current first. The
        // name passed in must be the one the tree shows now.
        frame->Tree()->setCurrentIndex(indexOf(current));
        frame->StartRename();
        QLineEdit* editor = openEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(typed);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Holds for refused names as well: Enter closes the editor either way, and only the stored
        // name tells whether the change was taken.
        EXPECT_FALSE(frame->Renaming());
    }

    std::unique_ptr<TframLocalAlbum> frame;
};

TEST_F(LocalAlbumTree, RenameRefusesBadNamesAndSavesOnlyAChange)
{
    const int trips = newAlbum(QStringLiteral("Trips"), PvPhotoGroup::PhotoAlbumsId);
    ASSERT_GT(trips, 0);
    // The longest name allowed; the table below tries 51 characters, which is refused, and then
    // these 50, which are saved.
    const QString fifty(50, QLatin1Char('n'));
    struct Case {
        QString typed;
        QString message; // empty: none
        QString storedName;
    };
    // The order counts, because all cases rename the same album. The three refusals keep "Trips",
    // the fourth stores the 50 letters, and the fifth starts from that long name. "Family" is
    // refused because an album of that name already lies under the same parent.
    const Case cases[] = {
        {QString(51, QLatin1Char('n')), QStringLiteral("Album names cannot exceed 50 characters."), QStringLiteral("Trips")},
        {QStringLiteral("   "), QStringLiteral("Please enter an album name."), QStringLiteral("Trips")},
        {QStringLiteral("Family"), QStringLiteral("The album name already exist. Please use another name"), QStringLiteral("Trips")},
        {fifty, QString(), fifty},
        {QStringLiteral("Journeys"), QString(), QStringLiteral("Journeys")},
    };
    QString current = QStringLiteral("Trips");
    for (const Case& c : cases) {
        messages.clear();
        renameTo(current, c.typed);
        // Joining also catches a surplus message: two would appear with a bar between them, and
        // none gives an empty text.
        EXPECT_EQ(messages.join(QLatin1Char('|')), c.message) << c.typed.toStdString();
        EXPECT_EQ(nameOf(trips), c.storedName) << c.typed.toStdString();
        EXPECT_TRUE(indexOf(c.storedName).isValid()) << c.typed.toStdString();
        // The next round has to find the album under the name it has now, whether or not this
        // rename was accepted.
        current = c.storedName;
    }
    EXPECT_EQ(frame->FocusedAlbumName(), QStringLiteral("Journeys"));

    // The same name again writes nothing: the stored change date stays as it was.
    pvtest::execOn(file.path(), QStringLiteral("update PV_QZJ_PHOTO_GROUP set PQZJPG_DATE_MODIFIED = '2001-02-03' where PQZJPG_ID = ?"), {trips});
    messages.clear();
    // Opens the editor and confirms it with unchanged text. The date was planted directly in the
    // table, so a save that stamps the current date would overwrite it.
    renameTo(current, current);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select PQZJPG_DATE_MODIFIED from PV_QZJ_PHOTO_GROUP where PQZJPG_ID = %1").arg(trips)),
              QStringLiteral("2001-02-03"));

    // Escape leaves the editor with the old name.
    frame->Tree()->setCurrentIndex(indexOf(current));
    frame->StartRename();
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Never"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(frame->Renaming());
    EXPECT_EQ(nameOf(trips), current);
}

TEST_F(LocalAlbumTree, AlbumDragsMoveUserAlbumsOnlyWhereTheyFit)
{
    // The tree is now Photo Albums with Trips and Family side by side, and Alps inside Trips.
    const int trips = newAlbum(QStringLiteral("Trips"), PvPhotoGroup::PhotoAlbumsId);
    const int alps = newAlbum(QStringLiteral("Alps"), trips);
    const int family = album->FindAlbumId(PvPhotoGroup::PhotoAlbumsId, QStringLiteral("Family"));
    ASSERT_NE(family, 0);

    // Built-in albums stay where they are.
    for (const int id : {PvPhotoGroup::PhotoAlbumsId, PvPhotoGroup::UnclassifiedId, PvPhotoGroup::EntriesId, PvPhotoGroup::OthersId})
        EXPECT_FALSE(frame->BeginAlbumDrag(id)) << id;

    // The drag remembers its album. The drop calls below take only a point, so they all refer to
    // Trips until EndAlbumDrag.
    ASSERT_TRUE(frame->BeginAlbumDrag(trips));
    struct Target {
        const char* name;
        bool accepted;
    };
    const Target targets[] = {{"Photo Albums", false}, // its own parent
                              {"Trips", false},        // itself
                              {"Alps", false},         // its own child
                              {"Unclassified", false},
                              {"Family", true},
                              {"Photos Used In Entries", true}};
    // Asking changes nothing, so one drag can be tried against all the targets.
    for (const Target& t : targets)
        EXPECT_EQ(frame->CanDropAlbumAt(pointOf(QString::fromUtf8(t.name))), t.accepted) << t.name;
    EXPECT_FALSE(frame->DropAlbumAt(pointOf(QStringLiteral("Photo Albums"))));
    EXPECT_EQ(parentOf(trips), QString::number(PvPhotoGroup::PhotoAlbumsId));

    // A sub-album of the same name asks first: No keeps the album where it was, Yes moves it.
    newAlbum(QStringLiteral("Trips"), family);
    // The reply given to the question that the next drop asks.
    answer = kMrNo;
    EXPECT_FALSE(frame->DropAlbumAt(pointOf(QStringLiteral("Family"))));
    EXPECT_EQ(messages.last(),
              QStringLiteral("This album already contains a sub album named \"Trips\".\r\n\r\nAre you sure you want to overwrite the existing album?"));
    EXPECT_EQ(parentOf(trips), QString::number(PvPhotoGroup::PhotoAlbumsId));
    answer = kMrYes;
    // Needs no new BeginAlbumDrag: after the answer No the drag is still in progress.
    EXPECT_TRUE(frame->DropAlbumAt(pointOf(QStringLiteral("Family"))));
    frame->EndAlbumDrag();
    // Only the dragged album gets a new parent. Alps still points to Trips and so moves with it.
    EXPECT_EQ(parentOf(trips), QString::number(family));
    EXPECT_EQ(parentOf(alps), QString::number(trips)); // its sub-albums come along
}

TEST_F(LocalAlbumTree, PhotosDroppedFromAGridMoveToTheAlbum)
{
    // Two photos as the store leaves them in "Unclassified".
    const QList<qint64> photos{501, 502};
    for (const qint64 id : photos)
        addPhoto(int(id), QStringLiteral("Photo %1").arg(id), PvPhotoGroup::UnclassifiedId);
    const int family = album->FindAlbumId(PvPhotoGroup::PhotoAlbumsId, QStringLiteral("Family"));
    frame->SelectAlbum(PvPhotoGroup::UnclassifiedId);
    EXPECT_EQ(frame->FocusedAlbumId(), PvPhotoGroup::UnclassifiedId);
    QList<int> reread;
    // Set after SelectAlbum, so the list records only what the drop causes and not the selection
    // made above.
    frame->OnAlbumChanged = [&](int id) { reread << id; };

    // An empty list view is enough here, as it serves only as the source of the drag; the photos
    // are named by Keys.
    QListView grid;
    TPvQjPhotoTagDragRecordControlObject drag(&grid);
    drag.Keys = photos;
    for (const char* refused : {"Photos Used In Entries", "Others", "From Albums"})
        EXPECT_FALSE(frame->CanDropPhotosAt(&drag, pointOf(QString::fromUtf8(refused)))) << refused;
    // The same keys and the same target, but the source is the tree's own frame. The refusal shows
    // that the source of the drag counts, not just its content.
    TPvQjPhotoTagDragRecordControlObject notFromGrid(frame.get());
    notFromGrid.Keys = photos;
    EXPECT_FALSE(frame->CanDropPhotosAt(&notFromGrid, pointOf(QStringLiteral("Family"))));
    EXPECT_TRUE(frame->CanDropPhotosAt(&drag, pointOf(QStringLiteral("Family"))));

    // Through the viewport's drop event, as a drag from the photo cards delivers it.
    auto object = std::make_unique<TPvQjPhotoTagDragRecordControlObject>(&grid);
    // A second drag object is needed because the mime data takes ownership of the one it is given,
    // while the first lives on the stack.
    object->Keys = photos;
    TPvQjDragRecordMimeData mime(std::move(object));
    // Qt hands moves and the drop only to the widget that took the drag's entry.
    QDragEnterEvent enter(pointOf(QStringLiteral("Family")), Qt::MoveAction, &mime, Qt::LeftButton, {});
    // sendEvent delivers at once, so the accepted flag can be read on the next line.
    QApplication::sendEvent(frame->Tree()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(pointOf(QStringLiteral("Family"))), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(frame->Tree()->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Counts the members of Family: both photos have arrived, not just the first key.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from PV_QZJ_PHOTO_GROUP_MEMBER where PQZJPGM_PQZJPG_ID = %1").arg(family)),
              QStringLiteral("2"));
    // One call, with the id of the album the photos came from and not of the one they went to.
    EXPECT_EQ(reread, QList<int>{PvPhotoGroup::UnclassifiedId}); // the shown album is read again
}

TEST_F(LocalAlbumTree, RightClickFocusesTheNodeAndReportsItsType)
{
    QList<int> changed;
    QList<int> menus;
    frame->OnAlbumChanged = [&](int id) { changed << id; };
    // Only the node type is recorded; the two other numbers are ignored.
    frame->OnAlbumContextMenu = [&](int type, int, int) { menus << type; };
    QTest::mouseClick(frame->Tree()->viewport(), Qt::RightButton, {}, pointOf(QStringLiteral("Family")));
    EXPECT_EQ(frame->FocusedAlbumName(), QStringLiteral("Family"));
    EXPECT_EQ(frame->FocusedAlbumType(), PvPhotoGroup::UserAlbum);
    // Exactly one report for the click, made for the node that now has the focus. The menu
    // callback likewise runs once and receives the album's type, not its id.
    EXPECT_EQ(changed, QList<int>{frame->FocusedAlbumId()});
    EXPECT_EQ(menus, QList<int>{PvPhotoGroup::UserAlbum});
    // A left click moves the focus in the same way, here to a built-in album, which reports a type
    // of its own.
    QTest::mouseClick(frame->Tree()->viewport(), Qt::LeftButton, {}, pointOf(QStringLiteral("Unclassified")));
    EXPECT_EQ(frame->FocusedAlbumId(), PvPhotoGroup::UnclassifiedId);
    EXPECT_EQ(frame->FocusedAlbumType(), PvPhotoGroup::UnclassifiedType);
}

} // namespace
