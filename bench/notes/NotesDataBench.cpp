// Figures of the notes data on 10,000 and 100,000 notes of up to 500 characters, three of 200 tags
// each (one tag on 500 notes), 20% important: the note lists, a tag-filter keystroke and the row
// update after a save, first in the data alone, then in the work area filled and painted. Each
// figure is the median of 10 runs. Prints one line per figure.
#include "../DbBenchSupport.h"

#include "core/db/dmQessikDB.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmNotes.h"
#include "notes/framNoteList.h"
#include "platform/DateTime.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Tags are numbered 0 to 199. Tag 0 is kept for the first kBigTagNotes notes, and the others share
// the remaining tag places.
constexpr int kTags = 200;
constexpr int kBigTagNotes = 500;

// Writes the tag names, then the notes with their tags, in one transaction, so that the rows are
// not committed one at a time. The number of notes is a parameter because run is called for two
// sizes.
void fill(const QString& connection, int notes)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    db.transaction();
    QSqlQuery n(db);
    n.prepare(QStringLiteral("insert into PV_QZJ_NOTE (PQZJN_ID, PQZJN_CONTENT, PQZJN_CONTENT_HASH, PQZJN_PRIORITY, PQZJN_OWN_NOTE) "
                             "values (?, ?, '', ?, 'Y')"));
    QSqlQuery t(db);
    t.prepare(QStringLiteral("insert into PV_QZJ_NOTE_TAG (PQZJNT_ID, PQZJNT_PQZJN_ID, PQZJNT_TAG_NAME) values (0, ?, ?)"));
    QSqlQuery l(db);
    l.prepare(QStringLiteral("insert into PV_QZJ_NOTE_TAG_LOOKUP (PQZJNTL_NAME) values (?)"));
    for (int k = 0; k < kTags; ++k) {
        l.bindValue(0, QStringLiteral("Tag %1").arg(k));
        if (!l.exec())
            qFatal("%s", qPrintable(l.lastError().text()));
    }
    const QString words = QStringLiteral("A note about the day, the weather and the people met on the way. ");
    for (int i = 1; i <= notes; ++i) {
        n.bindValue(0, i);
        // The sentence has 65 characters, so contents run from 65 when i % 7 is 0 to 455 when it
        // is 6. The cut at 500 takes effect just if the sentence or the repeats grow.
        n.bindValue(1, words.repeated(1 + i % 7).left(500));
        // Every fifth note gets priority 1, which is the 20% that the Important list is measured
        // on.
        n.bindValue(2, i % 5 == 0 ? 1 : 0);
        if (!n.exec())
            qFatal("%s", qPrintable(n.lastError().text()));
        // Tag 0 is on the first 500 notes; the others spread over the rest.
        for (int k = 0; k < 3; ++k) {
            // The formula yields 1 to 199, so tag 0 stays with the first 500 notes. Note 1 gets
            // tags 0, 65 and 126; note 501 gets 111 in place of tag 0. The offset of 61 keeps the
            // three tags of a note different.
            const int tag = k == 0 && i <= kBigTagNotes ? 0 : 1 + (i * 3 + k * 61) % (kTags - 1);
            t.bindValue(0, i);
            t.bindValue(1, QStringLiteral("Tag %1").arg(tag));
            // An error that names the primary key means that the row is there already, and the
            // fill goes on. Other errors end the program.
            if (!t.exec() && !t.lastError().text().contains(QLatin1String("PRIMARY")))
                qFatal("%s", qPrintable(t.lastError().text()));
        }
    }
    db.commit();
}

// Times ten runs and passes each its index, 0 to 9, so a step can use different input each time.
// The median is the mean of the fifth and sixth sorted values.
template <class F>
void figure(int notes, const char* what, F&& f)
{
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        f(i);
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%7d notes  %-36s median %8.2f ms  (min %8.2f, max %8.2f)\n", notes, what, (runs[4] + runs[5]) / 2, runs.front(), runs.back());
    std::fflush(stdout);
}

// Measures one size in a database file of its own: first the data modules alone, then the same
// steps through the work area with painting. The difference between the two is roughly what the
// widgets cost.
void run(const QTemporaryDir& dir, int notes)
{
    const QString path = dir.filePath(QStringLiteral("bench-%1.PVQJ").arg(notes));
    TdmQessikDB db(pvbench::newTask());
    // The callback is given just the connection name, so the lambda adds the number of notes.
    pvbench::createFilledDatabase(db, path, [&](const QString& connection) { fill(connection, notes); });
    dmQessikDB = &db;
    {
        TdmNotes data;
        figure(notes, "All Notes (filled)", [&](int) { data.LoadNotes(1); });
        // The label is a temporary, which lives until the end of this full statement and so
        // through all ten runs.
        figure(notes, QStringLiteral("a tag of %1 notes").arg(kBigTagNotes).toLatin1().constData(),
               [&](int) { data.LoadNotesByTag(QStringLiteral("tag 0"), 15); });
        figure(notes, "Important", [&](int) { data.LoadNotes(2); });
        std::printf("%7d notes  (Important lists %d notes)\n", notes, data.dsNotes().recordCount());

        TdmNoteTag tags;
        TPvLkNoteTagDataController* view = tags.CreateDataController(true);
        tags.RefreshTags();
        // One entry per run: the name is typed up to tag 199, then shortened and cleared, so
        // narrowing and widening are both measured. figure passes indexes up to 9, so the list
        // must keep at least as many entries as there are runs.
        const QStringList keys = {QStringLiteral("t"), QStringLiteral("ta"), QStringLiteral("tag"), QStringLiteral("tag "), QStringLiteral("tag 1"),
                                  QStringLiteral("tag 19"), QStringLiteral("tag 199"), QStringLiteral("tag 19"), QStringLiteral("tag 1"), QString()};
        figure(notes, "a tag-filter keystroke", [&](int i) { view->SetNameFilter(keys[i]); });

        // The list still holds the Important notes from the figure above; loading status 1 again
        // puts the complete list in place before the saves.
        data.LoadNotes(1);
        TPvQjNoteInfoRec saved;
        // A note from the middle of the id range, 5000 of 10,000.
        saved.Id = notes / 2;
        saved.Content = QStringLiteral("Saved again");
        figure(notes, "a save with every note listed", [&](int i) {
            // The time differs from run to run, so no save repeats the values of the one before.
            saved.DateTimeModified = pv::Now() + i;
            data.SaveNoteRow(saved);
        });

        // The same in the work area, each step painted as the user would see it.
        TdmNoteStatus statuses;
        statuses.RefreshStatuses();
        // The globals are set before the work area is built, and they point at the modules already
        // filled above.
        dmNoteStatus = &statuses;
        dmNoteTag = &tags;
        dmNotes = &data;
        {
            // Destroyed at the end of the inner braces, before the globals are cleared and before
            // the modules go.
            TframNoteList area(nullptr, false);
            area.resize(1000, 700);
            area.show();
            QApplication::processEvents();
            figure(notes, "All Notes, filled and painted", [&](int) {
                area.ShowStatusNotes(1);
                area.grab();
            });
            figure(notes, "a tag of 500 notes, painted", [&](int) {
                area.ShowTagNotes(QStringLiteral("Tag 0"), 15);
                area.grab();
            });
            figure(notes, "Important, painted", [&](int) {
                area.ShowStatusNotes(2);
                area.grab();
            });
            // Brings up the tag list before timing, so the figure holds just the filter change and
            // the painting.
            area.ShowTagNotes(QStringLiteral("My Tags"), 14);
            figure(notes, "a tag-filter keystroke, painted", [&](int i) {
                area.SetTagNameFilter(keys[i]);
                area.grab();
            });
            // Goes back to the full list untimed, so the saves below again meet a list with every
            // note in it.
            area.ShowStatusNotes(1);
            figure(notes, "a save with every note listed, painted", [&](int i) {
                saved.DateTimeModified = pv::Now() + 1 + i;
                area.UpdateNoteRow(saved);
                area.grab();
            });
        }
        dmNotes = nullptr;
        dmNoteTag = nullptr;
        dmNoteStatus = nullptr;
    }
    // Cleared and closed once the modules are gone, so the next size starts with a database object
    // of its own.
    dmQessikDB = nullptr;
    db.CloseDatabase();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    pvbench::useEngineFolders(dir);
    // With PV_BENCH_SMALL set, the larger size is skipped. Both sizes share the temporary folder,
    // and their file names differ by the number of notes.
    for (const int notes : {10000, 100000})
        if (notes == 10000 || !qEnvironmentVariableIsSet("PV_BENCH_SMALL"))
            run(dir, notes);
    return 0;
}
