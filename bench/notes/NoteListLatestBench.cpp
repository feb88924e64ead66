// Figures of the work area's microblog pages with 100,000 posts of one account stored (spread over
// the five list kinds) and 200 downloaded since sign-in: showing its Latest node in card mode (all
// kinds loaded and painted) and its Archive node. Each figure is the median of 10 runs.
#include "bench/BenchFigure.h"
#include "../DbBenchSupport.h"
#include "../../tests/common/NoteMessageSupport.h"

#include "core/db/dmQessikDB.h"
#include "microblog_ui/dmMicroBlogList.h"
#include "notes/dmNoteStatus.h"
#include "notes/dmNoteTag.h"
#include "notes/dmNotes.h"
#include "notes/framNoteList.h"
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

// The stored posts, the downloaded messages and the two list nodes have to carry the same account,
// or the pages would not list these rows.
constexpr std::int32_t kAccount = 7;
// PV_BENCH_SMALL: 10,000 (the fill of 100,000 rows takes long).
int kStored = 100000;
// Saved through the store in main, unlike the kStored posts, which fill writes with plain SQL.
constexpr int kNew = 200;
// Above the template's own rows.
constexpr int kFirstId = 1000000;

// A failed insert ends the program with the database's message, so no figure is taken on a
// half-filled database.
void exec(QSqlQuery& q)
{
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
}

// Fills the new database through the connection whose name it is given. The account and the source
// come first because the posts refer to them by id; then each post is written together with the
// note that holds its text.
void fill(const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    // One transaction around the whole fill. Without it, each of the 200,000 inserts for notes and
    // posts would be committed on its own.
    db.transaction();
    QSqlQuery a(db);
    a.prepare(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                             "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (?, 'me', 'Mine', 'me', 'Me', '', 2, 'x')"));
    a.bindValue(0, kAccount);
    exec(a);
    QSqlQuery s(db);
    // Id 1 is the source id written as a literal in the post statement below.
    s.prepare(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_SOURCE (PQZJMBS_ID, PQZJMBS_NAME, PQZJMBS_HOST_ID) values (1, 'web', 2)"));
    exec(s);
    QSqlQuery n(db);
    n.prepare(QStringLiteral("insert into PV_QZJ_NOTE (PQZJN_ID, PQZJN_CONTENT, PQZJN_CONTENT_HASH, PQZJN_PRIORITY, PQZJN_OWN_NOTE) values (?, ?, '', 0, 'N')"));
    QSqlQuery p(db);
    p.prepare(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_POST (PQZJMBP_ID, PQZJMBP_POST_ID, PQZJMBP_PQZJN_ID, PQZJMBP_PQZJMBA_ID, "
                             "PQZJMBP_POST_TYPE, PQZJMBP_SENDER_ID, PQZJMBP_RECEIVER_ID, PQZJMBP_PQZJMBS_ID, PQZJMBP_POST_TIME, PQZJMBP_BATCH_ID) "
                             "values (?, ?, ?, ?, ?, 0, 0, 1, ?, 1)"));
    // post types: 6 updates, 3 replies, 4 direct messages, 2 my own
    const int types[] = {6, 6, 6, 3, 4, 2};
    const QString text = QStringLiteral("A message of the timeline, as long as the service allows it to be, with a link and a name. ");
    for (int i = 1; i <= kStored; ++i) {
        n.bindValue(0, kFirstId + i);
        n.bindValue(1, text);
        exec(n);
        // Note and post share one id, and the third value links the post to its note: for i = 1
        // all three are 1000001.
        p.bindValue(0, kFirstId + i);
        p.bindValue(1, QStringLiteral("s%1").arg(i));
        p.bindValue(2, kFirstId + i);
        p.bindValue(3, kAccount);
        p.bindValue(4, types[i % 6]);
        // One post per minute, so a higher id is also a later post; 100,000 minutes reach from 1
        // January to 10 March 2020.
        p.bindValue(5, QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(i * 60));
        exec(p);
    }
    db.commit();
}

// The figure's line names the number of posts stored.
template <class F>
void figure(const char* what, F&& f)
{
    // PvBenchMeasure does the runs and returns the median, minimum and maximum. The callable takes
    // an int, which the callers here ignore.
    const PvBenchFigure r = PvBenchMeasure(f);
    std::printf("%7d posts  %-40s median %8.2f ms  (min %8.2f, max %8.2f)\n", kStored, what, r.Median, r.Min, r.Max);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    pvbench::useEngineFolders(dir);
    // Has to come before createFilledDatabase, since fill reads kStored; the printed lines name it
    // too.
    if (qEnvironmentVariableIsSet("PV_BENCH_SMALL"))
        kStored = 10000;
    const QString path = dir.filePath(QStringLiteral("bench-latest.PVQJ"));
    TdmQessikDB db(pvbench::newTask());
    pvbench::createFilledDatabase(db, path, fill);
    // The global is set before the data modules below are created, and cleared again before the
    // database is closed.
    dmQessikDB = &db;
    {
        // The messages of this sign-in: the latest area.
        const pv::IntfPtr<IPvQjDBTaskNote> store = db.DBTask()->Note();
        // Five entries with type 6 twice, so the 200 messages are 80 updates and 40 of each other
        // type.
        const int types[] = {6, 6, 3, 4, 2};
        for (int i = 0; i < kNew; ++i) {
            TPvQjNoteInfoRec note = pvtest::downloadedMessage(kAccount, 2, QStringLiteral("new%1").arg(i), QStringLiteral("new message %1").arg(i),
                                                              static_cast<std::uint8_t>(types[i % 5]), QStringLiteral("bob"), 100000 + i);
            std::uint8_t outcome = 0;
            bool newUser = false;
            TPvQjExecResultRec r;
            // Goes through the store so that the messages are saved as downloaded ones. A failure
            // stops the program with the store's message.
            if (!store->SaveMessageAsNote(note, false, outcome, newUser, r))
                qFatal("%s", qPrintable(r.Message));
        }
        TdmNotes data;
        TdmNoteStatus statuses;
        statuses.RefreshStatuses();
        TdmNoteTag tags;
        // The globals point at locals of this block, so they are set before the work area is built
        // and cleared after it is gone.
        dmNotes = &data;
        dmNoteStatus = &statuses;
        dmNoteTag = &tags;
        {
            // The inner braces destroy the area while the globals still point at live modules.
            TframNoteList area(nullptr, true);
            area.resize(1400, 800);
            area.show();
            QApplication::processEvents();
            TPvLkNoteMicroBlogListInfoRec latest;
            latest.Id = 10;
            latest.Pid = kAccount;
            latest.AccountId = kAccount;
            latest.MicroBlogListType = PvMicroBlogListType::Latest;
            // A copy, so the two nodes differ just in their id and list type and stand for the
            // same account.
            TPvLkNoteMicroBlogListInfoRec archive = latest;
            archive.Id = 11;
            archive.MicroBlogListType = PvMicroBlogListType::Archive;
            TPvLkMicroBlogFocusFriendFilterInfoRec whole;
            whole.Id = 0;
            whole.FriendType = 0;
            // Where the time goes: the store's queries, the data module's rows, then the pages.
            for (const bool archive : {false, true}) {
                // Within this loop, and the similar one below, archive is the flag of the loop and
                // hides the node record of the same name. The later ShowList call uses the record
                // again.
                figure(archive ? "store: LoadPosts, Archive, five kinds" : "store: LoadPosts, Latest, five kinds", [&](int) {
                    for (int kind = 1; kind <= 5; ++kind) {
                        // A new controller for each kind, so one query's rows do not pile up on
                        // another's. Its construction and destruction are part of the figure.
                        TPvLkNoteDataController controller;
                        TPvQjExecResultRec r;
                        store->LoadPosts(archive, kAccount, kind, controller, 0, 20, 0, 0, r);
                        if (r.Failed)
                            qFatal("%s", qPrintable(r.Message));
                    }
                });
            }
            figure("store: GetPostStatistics, Archive", [&](int) {
                TPvJMicroblogAccountPostStatisticRec totals;
                TPvQjExecResultRec r;
                store->GetPostStatistics(kAccount, 4, totals, r);
                if (r.Failed)
                    qFatal("%s", qPrintable(r.Message));
            });
            for (const bool archive : {false, true}) {
                figure(archive ? "data: LoadMessages, Archive, five kinds" : "data: LoadMessages, Latest, five kinds", [&](int) {
                    for (int kind = 1; kind <= 5; ++kind) {
                        // LoadMessages fills both counts; they are not used here, where the time
                        // alone matters.
                        int total = 0;
                        int loaded = 0;
                        data.LoadMessages(archive, kAccount, 0, 0, 0, total, loaded, true, kind);
                    }
                });
            }
            figure("a Latest node, card mode, painted", [&](int) {
                area.ShowList(latest, whole, false, 0);
                // grab renders the whole area into a pixmap, so the figure includes painting and
                // does not depend on a paint event arriving.
                area.grab();
            });
            // Read straight after the Latest runs, while the data set still holds what the last of
            // them loaded.
            std::printf("%7d posts  (the Latest node lists %d messages)\n", kStored, data.GetMessageDataSet(false, 5).recordCount());
            figure("an Archive node, card mode, painted", [&](int) {
                // The first run also switches over from the Latest node; the later ones show the
                // Archive node again. The median keeps that first run from deciding the figure.
                area.ShowList(archive, whole, false, 0);
                area.grab();
            });
        }
        dmNotes = nullptr;
        dmNoteStatus = nullptr;
        dmNoteTag = nullptr;
    }
    // The data modules have gone with the block above, so nothing created there outlives the open
    // database.
    dmQessikDB = nullptr;
    db.CloseDatabase();
    return 0;
}
