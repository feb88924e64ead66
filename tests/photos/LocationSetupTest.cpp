// The photo locations on a real database: the data module's reads and writes, and "Location Setup"
// driven offscreen (add, blank and taken names, rename, in use, delete), with what the database
// holds checked after each step.
#include "PhotoAlbumFixture.h"

#include "article_library/frmPvJDlgRename.h"
#include "photos/dmLocation.h"
#include "photos/frmPvJDlgAddLocation.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Checks the location module and its set-up dialog against one database, with every change looked
// at from two sides. Each test inserts its rows by SQL, calls LoadLocations to bring them into the
// list, and only then acts on the module or the dialog. stored() reads the table and listed()
// reads the module's list, so comparing the two shows that a save, a refusal or a delete left them
// alike. The dialog tests also read the texts gathered in messages, and set answer before a step
// that asks a question.
class Locations : public photostest::PhotoAlbumModule {
protected:
    void SetUp() override
    {
        // The base set-up runs before the module is made, and the base tear-down after it is gone,
        // so the module's whole life lies inside the base's.
        PhotoAlbumModule::SetUp();
        locations = std::make_unique<TdmLocation>();
        // The global only borrows the object; the unique_ptr owns it. No module is passed to the
        // dialog, yet its changes show up in this one's cdsLocation, so the pointer has to be set
        // before a test makes a dialog.
        dmLocation = locations.get();
    }
    void TearDown() override
    {
        // Cleared before the object is destroyed, so the global at no time points at a deleted
        // module.
        dmLocation = nullptr;
        locations.reset();
        PhotoAlbumModule::TearDown();
    }

    // "name:flag" of every stored location, by name.
    QStringList stored()
    {
        // In SQL a null on either side of || makes the whole text null, so the rows a test inserts
        // need both a name and a flag.
        return rows(QStringLiteral("select PQZJLC_LOCATION || ':' || PQZJLC_USE from PV_QZJ_LOCATION order by PQZJLC_LOCATION"));
    }
    // "name:flag" of every row of the list, by name.
    static QStringList listed(pv::DataCursor& list)
    {
        QStringList out;
        // Walks the table by row id and does not call first() or next(), so taking this snapshot
        // does not move the cursor the module works with.
        for (const pv::RowId id : list.table().rowIds()) {
            const pv::DataRecord r = list.table().record(id);
            // The boolean is turned back into the Y or N of the database, so the result can be
            // compared with stored() text for text. The parentheses are needed because + binds
            // tighter than the conditional.
            out << r.asString(QStringLiteral("PQZJLC_LOCATION")) + (r.asBoolean(QStringLiteral("PQZJLC_USE")) ? ":Y" : ":N");
        }
        // QStringList sorts by character code, capitals before small letters. That is the order
        // the tests also expect from the query: "Pier" comes before "harbour".
        out.sort();
        return out;
    }
    // The grid's names, top to bottom.
    static QStringList gridNames(TfrmPvJDlgAddLocation& dialog)
    {
        // The names are read through the model, so a position in this list is also the row number
        // that model indexes and SetRowInUse take.
        QStringList out;
        QAbstractItemModel* m = dialog.cxgLocation->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, TfrmPvJDlgAddLocation::colLocation).data().toString();
        return out;
    }
    // Takes the list by value and sorts that copy; for checks where the grid's own order does not
    // matter.
    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }
    // Gives -1 when the name is not shown. The match is exact, so "Harbour" and "harbour" are
    // different rows. Look the row up again after each change, since adding, renaming or deleting
    // can move it.
    static int gridRow(TfrmPvJDlgAddLocation& dialog, const QString& name) { return gridNames(dialog).indexOf(name); }

    void addLocation(TfrmPvJDlgAddLocation& dialog, const QString& text)
    {
        // setText replaces whatever an earlier refused name left in the box, so the calls do not
        // build on each other.
        dialog.edtLocation->setText(text);
        QTest::keyClick(dialog.edtLocation, Qt::Key_Return);
    }

    std::unique_ptr<TdmLocation> locations;
};

} // namespace

TEST_F(Locations, TheModuleReadsWritesAndRefusesATakenTextLeavingListAndDatabaseAlike)
{
    // The ids are given by hand because later steps address these rows by number: 6 is renamed and
    // 5 is deleted.
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (5, 'Harbour', 'Y')"));
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (6, 'Hill', 'N')"));
    // The rows above were written behind the module's back, so the list does not hold them until
    // it is loaded.
    locations->LoadLocations();
    pv::DataCursor& list = *locations->cdsLocation;
    EXPECT_EQ(listed(list), (QStringList{"Harbour:Y", "Hill:N"}));
    EXPECT_EQ(locations->cdsLocationClone->recordCount(), 2) << "the clone follows";
    EXPECT_TRUE(locations->LocationExists(QStringLiteral("Harbour")));
    EXPECT_FALSE(locations->LocationExists(QStringLiteral("harbour"))) << "the database compares exactly";
    EXPECT_EQ(locations->FindLocationId(QStringLiteral("Hill")), 6);

    // A new location gets a new id, its dates and its row in both.
    const std::int64_t id = locations->SaveLocation(list, QStringLiteral("Bay"), 0, true);
    // An id of 0 passed to SaveLocation asks for a new row, and the return value is the id it was
    // stored under. A refusal returns 0, so anything above 0 means saved.
    EXPECT_GT(id, 0);
    EXPECT_EQ(stored(), (QStringList{"Bay:Y", "Harbour:Y", "Hill:N"}));
    // The line before pins the exact rows in the database; this one only needs to show that the
    // list agrees with them.
    EXPECT_EQ(listed(list), stored());
    // The count is 1 only if the row exists under the returned id and both dates are filled, so
    // one query checks all three.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from PV_QZJ_LOCATION where PQZJLC_ID = %1 and PQZJLC_DATE_CREATED is not null "
                                  "and PQZJLC_DATE_MODIFIED is not null").arg(id)),
              QStringList{"1"});

    // A taken text, new or by rename: refused with the database's word, and the list goes back.
    struct Case {
        const char* what;
        std::int64_t id;
        const char* text;
    };
    // The third text matches the "Bay" stored above: trailing blanks do not make a name different.
    // Ids 0 and 6 take the two ways into SaveLocation, insert and update.
    const Case cases[] = {{"a new row", 0, "Harbour"}, {"a rename", 6, "Harbour"}, {"a rename with trailing blanks", 6, "Bay  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // Row 6 has the flag N and the call passes true, so a refused rename must drop the flag
        // change as well as the text. "Hill:N" in the checks below would read "Hill:Y" if only the
        // name had been put back.
        EXPECT_EQ(locations->SaveLocation(list, QString::fromLatin1(c.text), c.id, true), 0);
        EXPECT_EQ(messages, QStringList{"File Name exist"});
        EXPECT_EQ(stored(), (QStringList{"Bay:Y", "Harbour:Y", "Hill:N"}));
        EXPECT_EQ(listed(list), stored());
    }

    // A rename and a flag change are stored.
    EXPECT_EQ(locations->SaveLocation(list, QStringLiteral("Green Hill"), 6, true), 6);
    // Row 6 changed both values in one call, from "Hill:N" to "Green Hill:Y", and therefore now
    // sorts before "Harbour".
    EXPECT_EQ(stored(), (QStringList{"Bay:Y", "Green Hill:Y", "Harbour:Y"}));
    EXPECT_EQ(listed(list), stored());

    // Deleting a location keeps the photos that had it, without one.
    addPhoto(40, QStringLiteral("Boats"), 0);
    // Ties the photo to location 5, so the delete below has a reference to clear.
    exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_PQZJL_ID = 5 where PQZJP_ID = 40"));
    locations->DeleteLocation(list, 5);
    EXPECT_EQ(stored(), (QStringList{"Bay:Y", "Green Hill:Y"}));
    EXPECT_EQ(listed(list), stored());
    // coalesce turns a null reference into 0. If the delete had taken the photo along, the query
    // would return no row at all instead of "0".
    EXPECT_EQ(rows(QStringLiteral("select coalesce(PQZJP_PQZJL_ID, 0) from PV_QZJ_PHOTO where PQZJP_ID = 40")), QStringList{"0"});

    // The list is read again as the database holds it.
    locations->LoadLocations();
    EXPECT_EQ(listed(list), stored());
}

TEST_F(Locations, SetupAddsAndRefusesBlankAndTakenNames)
{
    // Stored with N, while names added through the dialog get Y. A refused "Harbour" that still
    // touched the row would be seen by its flag.
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (5, 'Harbour', 'N')"));
    locations->LoadLocations();
    TfrmPvJDlgAddLocation dialog;
    // A child widget counts as visible only when its window is shown. Without this call the checks
    // that Next and Back are hidden would pass whatever the dialog did.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Location Setup");
    EXPECT_EQ(dialog.lblPageMainTitle->text(), "Location Setup");
    EXPECT_EQ(dialog.lblPageDescription->text(), "Add, edit or remove location");
    EXPECT_EQ(dialog.btnClose->text(), "&Close");
    EXPECT_FALSE(dialog.btnNext->isVisible());
    EXPECT_FALSE(dialog.btnBack->isVisible());
    EXPECT_EQ(gridNames(dialog), QStringList{"Harbour"});

    struct Case {
        const char* typed;
        const char* message; // empty: added
        // The expected rows build up from case to case, because all cases run on the same dialog
        // and database. The order of the cases therefore matters.
        QStringList stored;
        const char* boxAfter;
    };
    // Blanks around the name are dropped before it is judged: "   " counts as empty, " Harbour "
    // as taken, and "  Old Town " is stored as "Old Town". Capitals do count, so "harbour" is
    // added beside "Harbour". The box is emptied after an add and keeps the typed text, blanks
    // included, after a refusal.
    const Case cases[] = {
        {"", "Please enter a location name.", {"Harbour:N"}, ""},
        {"   ", "Please enter a location name.", {"Harbour:N"}, "   "},
        {"Harbour", "This location already exist. Please use another name.", {"Harbour:N"}, "Harbour"},
        {" Harbour ", "This location already exist. Please use another name.", {"Harbour:N"}, " Harbour "},
        {"  Old Town ", "", {"Harbour:N", "Old Town:Y"}, ""},
        {"harbour", "", {"Harbour:N", "Old Town:Y", "harbour:Y"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        addLocation(dialog, QString::fromLatin1(c.typed));
        // Testing the first character tells an empty C string from a message; comparing the
        // pointers would not.
        EXPECT_EQ(messages, c.message[0] ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(listed(*locations->cdsLocation), c.stored);
        EXPECT_EQ(dialog.edtLocation->text(), QString::fromLatin1(c.boxAfter));
        EXPECT_TRUE(dialog.isVisible()) << "Enter in the box never closes the dialog";
    }
    EXPECT_EQ(sorted(gridNames(dialog)), (QStringList{"Harbour", "Old Town", "harbour"}));

    // "&Add" does what Enter does.
    dialog.edtLocation->setText(QStringLiteral("Pier"));
    QTest::mouseClick(dialog.btnAdd, Qt::LeftButton);
    EXPECT_EQ(stored(), (QStringList{"Harbour:N", "Old Town:Y", "Pier:Y", "harbour:Y"}));

    // "&Close" ends the dialog with OK.
    dialog.btnClose->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// One open dialog goes through refused and accepted renames of the same row, which starts as
// "Hill", while "Harbour" is the taken name that has to stay as it is.
TEST_F(Locations, RenameRefusesATakenNameAndKeepsBoth)
{
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (5, 'Harbour', 'Y')"));
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (6, 'Hill', 'N')"));
    locations->LoadLocations();
    TfrmPvJDlgAddLocation dialog;
    dialog.show();

    struct Case {
        const char* what;
        const char* typed;
        QStringList messages; // what the rename dialog said before it was left
        bool stillOpen;       // after OK: the rename dialog refused the name
        QStringList stored;
    };
    const Case cases[] = {
        {"a taken name", "Harbour", {"This location already exist. Please use another name."}, true, {"Harbour:Y", "Hill:N"}},
        {"a taken name with blanks", " Harbour ", {"This location already exist. Please use another name."}, true, {"Harbour:Y", "Hill:N"}},
        {"a blank name", "  ", {"Please enter your location."}, true, {"Harbour:Y", "Hill:N"}},
        {"its own name", "Hill", {}, false, {"Harbour:Y", "Hill:N"}},
        {"a new name, in use kept", "High Hill", {}, false, {"Harbour:Y", "High Hill:N"}},
    };
    // The name the row has now, used to find it in the grid and to check the prefilled text. It
    // changes only when a rename is accepted.
    QString current = QStringLiteral("Hill");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        bool open = false;
        QString title, label, prefilled;
        // Has to be set up before the click: the rename dialog is modal, so the click does not
        // return until this handler has closed it. The values are carried out in locals and
        // checked afterwards.
        uitest::whenModal([&](QWidget* modal) {
            auto* rename = qobject_cast<TfrmPvJDlgRename*>(modal);
            // ASSERT leaves only the lambda, not the test. If another dialog came up, the title
            // check after the click would fail as well.
            ASSERT_NE(rename, nullptr);
            title = rename->windowTitle();
            label = rename->lblName->text();
            prefilled = rename->edtName->text();
            rename->edtName->setText(QString::fromLatin1(c.typed));
            rename->acOk->trigger();
            // A refused name leaves the dialog open, so its visibility after OK tells the outcome.
            // It then has to be cancelled, or the modal call would not end.
            open = rename->isVisible();
            if (open)
                rename->acCancel->trigger();
        });
        // The edit button of the row opens the rename dialog.
        const int row = gridRow(dialog, current);
        // gridRow gives -1 for a missing name, and there would be no cell to click.
        ASSERT_GE(row, 0);
        QTableView* grid = dialog.cxgLocation;
        // visualRect is in viewport coordinates, so the click is sent to the viewport and not to
        // the grid itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, TfrmPvJDlgAddLocation::colEdit)).center());
        EXPECT_EQ(title, "Rename Location");
        EXPECT_EQ(label, "New Location:");
        EXPECT_EQ(prefilled, current);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(open, c.stillOpen);
        EXPECT_EQ(stored(), c.stored);
        EXPECT_EQ(listed(*locations->cdsLocation), c.stored);
        if (!c.stillOpen)
            current = QString::fromLatin1(c.typed);
    }

    // A double click on the name opens the same dialog; Cancel changes nothing.
    bool asked = false;
    uitest::whenModal([&](QWidget* modal) {
        auto* rename = qobject_cast<TfrmPvJDlgRename*>(modal);
        ASSERT_NE(rename, nullptr);
        // Without this flag the unchanged database at the end would also fit a double click that
        // opened nothing.
        asked = true;
        rename->edtName->setText(QStringLiteral("Elsewhere"));
        rename->acCancel->trigger();
    });
    const QModelIndex cell = dialog.cxgLocation->model()->index(gridRow(dialog, QStringLiteral("Harbour")), TfrmPvJDlgAddLocation::colLocation);
    // The signal is emitted directly, which reaches the dialog's handler without depending on
    // double-click timing.
    emit dialog.cxgLocation->doubleClicked(cell);
    EXPECT_TRUE(asked);
    EXPECT_EQ(stored(), (QStringList{"Harbour:Y", "High Hill:N"}));
}

TEST_F(Locations, InUseIsSavedAtOnceAndDeleteAsksFirst)
{
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (5, 'Harbour', 'Y')"));
    exec(QStringLiteral("insert into PV_QZJ_LOCATION (PQZJLC_ID, PQZJLC_LOCATION, PQZJLC_USE) values (6, 'Hill', 'N')"));
    addPhoto(40, QStringLiteral("Boats"), 0);
    exec(QStringLiteral("update PV_QZJ_PHOTO set PQZJP_PQZJL_ID = 5 where PQZJP_ID = 40"));
    locations->LoadLocations();
    TfrmPvJDlgAddLocation dialog;
    dialog.show();
    QAbstractItemModel* model = dialog.cxgLocation->model();

    // The check box of a row stores the row's flag, both ways.
    const QModelIndex hillUse = model->index(gridRow(dialog, QStringLiteral("Hill")), TfrmPvJDlgAddLocation::colUse);
    EXPECT_EQ(hillUse.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model->flags(hillUse) & Qt::ItemIsUserCheckable);
    // No save step follows: the checks right after read the database, so setData itself must have
    // stored the flag.
    ASSERT_TRUE(model->setData(hillUse, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(stored(), (QStringList{"Harbour:Y", "Hill:Y"}));
    // The index is looked up again instead of reusing hillUse, because a plain QModelIndex must
    // not be relied on after the model has changed.
    EXPECT_EQ(model->index(gridRow(dialog, QStringLiteral("Hill")), TfrmPvJDlgAddLocation::colUse).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Covers the other direction, from Y to N, through the dialog's own method, which takes a grid
    // row and not a location id.
    dialog.SetRowInUse(gridRow(dialog, QStringLiteral("Harbour")), false);
    EXPECT_EQ(stored(), (QStringList{"Harbour:N", "Hill:Y"}));
    EXPECT_FALSE(model->flags(model->index(0, TfrmPvJDlgAddLocation::colLocation)) & Qt::ItemIsEditable) << "names change by rename only";

    // The delete button asks with the name; No keeps it, Yes deletes it and the photo loses only
    // its location.
    QTableView* grid = dialog.cxgLocation;
    // Finds the row at each click, so the helper still hits the right button after rows have gone.
    auto clickDelete = [&](const QString& name) {
        const QModelIndex button = model->index(gridRow(dialog, name), TfrmPvJDlgAddLocation::colDelete);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(button).center());
    };
    // Set before the click, because the question is asked and answered while the click is being
    // handled.
    answer = kMrNo;
    messages.clear();
    clickDelete(QStringLiteral("Harbour"));
    EXPECT_EQ(messages, QStringList{"Do you want to delete \"Harbour\"?"});
    EXPECT_EQ(stored(), (QStringList{"Harbour:N", "Hill:Y"}));
    answer = kMrYes;
    clickDelete(QStringLiteral("Harbour"));
    EXPECT_EQ(stored(), QStringList{"Hill:Y"});
    EXPECT_EQ(gridNames(dialog), QStringList{"Hill"});
    // "Boats:0" shows both halves at once: the photo and its name are still there, and its
    // location now reads as none.
    EXPECT_EQ(rows(QStringLiteral("select PQZJP_NAME || ':' || coalesce(PQZJP_PQZJL_ID, 0) from PV_QZJ_PHOTO where PQZJP_ID = 40")),
              QStringList{"Boats:0"});
}
