// Figures of the friends data on an account with 10,000 followers, each with a 50x50 picture: a
// page of 20 from the start, the next page while 200 and while 5,000 are held, and the same in the
// connections view's friend card, painted. Each figure is the median of 10 runs. Prints one line
// per figure.
#include "../DbBenchSupport.h"

#include "core/db/dmQessikDB.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "microblog_ui/framMicroblogFriendCard.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Must stay above 5,200, the furthest row that the ten paging runs beyond 5,000 ask for.
constexpr int kFollowers = 10000;
constexpr int kAccount = 1;

// The hue alone differs for i below 360, so the 300 pictures made by fill() are all distinct.
QByteArray picture(int i)
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i % 360, 120, 200));
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&image).drawText(image.rect(), Qt::AlignCenter, QString::number(i % 100));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Stops the program on a failed statement, so that no figure is taken from a half-filled database.
void exec(QSqlQuery& q)
{
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
}

// Handed to createFilledDatabase as a callback. The false keeps the lookup from opening the
// connection, which must therefore be open already.
void fill(const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    // One transaction covers the 20,001 inserts; committing each on its own would make the set-up
    // far slower.
    db.transaction();
    QSqlQuery a(db);
    a.prepare(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                             "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (?, 'me', 'Mine', 'me', 'Me', '', 2, 'x')"));
    a.bindValue(0, kAccount);
    exec(a);
    QSqlQuery f(db);
    f.prepare(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_FRIEND (PQZJMBF_ID, PQZJMBF_USER_ID, PQZJMBF_USER_NAME, PQZJMBF_DISPLAY_NAME, "
                             "PQZJMBF_EXTRA_URL, PQZJMBF_LOCATION, PQZJMBF_ABOUT_ME, PQZJMBF_PICTURE, PQZJMBF_HOST_ID) values (?, ?, ?, ?, ?, ?, ?, ?, 2)"));
    QSqlQuery l(db);
    l.prepare(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACC_FRIEND (PQZJMBAF_ID, PQZJMBAF_PQZJMBA_ID, PQZJMBAF_PQZJMBF_ID, "
                             "PQZJMBAF_FOLLOWING, PQZJMBAF_FOLLOWER) values (?, ?, ?, ?, 'Y')"));
    // 300 distinct pictures, as senders repeat
    std::vector<QByteArray> pictures;
    for (int i = 0; i < 300; ++i)
        pictures.push_back(picture(i));
    for (int i = 1; i <= kFollowers; ++i) {
        f.bindValue(0, i);
        f.bindValue(1, QStringLiteral("id%1").arg(i));
        f.bindValue(2, QStringLiteral("follower%1").arg(i));
        f.bindValue(3, QStringLiteral("Follower %1").arg(i));
        // Every third follower gets a null URL, so the rows differ in what they have to show.
        f.bindValue(4, i % 3 ? QStringLiteral("https://example.org/u%1").arg(i) : QString());
        f.bindValue(5, QStringLiteral("Town %1").arg(i % 50));
        f.bindValue(6, QStringLiteral("About follower %1, who writes now and then.").arg(i));
        // Follower 300 takes picture 0 again, so each picture serves 33 or 34 followers.
        f.bindValue(7, pictures[size_t(i % 300)]);
        exec(f);
        l.bindValue(0, i);
        l.bindValue(1, kAccount);
        l.bindValue(2, i);
        // All 10,000 are followers, by the fixed 'Y' in the statement; every tenth, 1,000 in all,
        // is followed back.
        l.bindValue(3, i % 10 == 0 ? QStringLiteral("Y") : QStringLiteral("N"));
        exec(l);
    }
    db.commit();
}

// Runs f ten times and passes it the run's number. What f changes stays changed for the next run,
// so a caller that needs equal runs has to reset its state itself. With ten sorted values the
// median is the mean of the fifth and sixth.
template <class F>
void figure(const char* what, F&& f)
{
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        f(i);
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%6d followers  %-44s median %8.2f ms  (min %8.2f, max %8.2f)\n", kFollowers, what, (runs[4] + runs[5]) / 2, runs.front(),
                runs.back());
    // Shows the line at once, and keeps it if a later step aborts the program.
    std::fflush(stdout);
}

void run(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("bench-friends.PVQJ"));
    TdmQessikDB db(pvbench::newTask());
    pvbench::createFilledDatabase(db, path, fill);
    // Points at a local object, so it is cleared again before db is closed and destroyed. The
    // inner block ends first, which releases the friends data, the store and the card while the
    // database is still open.
    dmQessikDB = &db;
    {
        TdmMicroBlogFriends friends;
        int total = 0, loaded = 0;
        figure("a page of 20 from the start", [&](int) {
            friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, true, total, loaded);
        });
        friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 200, true, total, loaded);
        // The list grows as it is measured: with full pages, 200 rows are held before the first
        // run and 380 before the tenth.
        figure("the next page of 20, 200 held", [&](int) {
            friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, false, total, loaded);
        });
        friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 5000, true, total, loaded);
        figure("the next page of 20, 5,000 held", [&](int) {
            friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, false, total, loaded);
        });
        std::printf("%6d followers  (total %d, %d held)\n", kFollowers, total, loaded);
        pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store = db.DBTask()->MicroBlogAccount();
        // Reads the pages the previous figure asked for, at offsets 5,000 to 5,180, but without
        // the friends data. The gap between the two figures is the cost of keeping the rows there.
        figure("the store's page of 20 at 5,000", [&](int i) {
            TPvLkMicroBlogFriendArray page;
            TPvQjExecResultRec r;
            store->GetFriends(kAccount, PvMicroBlogFriendList::Followers, 5000 + 20 * i, 20, page, r);
        });

        // Declared after friends, so it is destroyed before the data source it shows.
        TframMicroblogFriendCard card(nullptr, false);
        card.SetListType(PvFriendCardListType::Follower);
        card.SetDataSource(friends.dsFriends());
        card.resize(450, 800);
        card.show();
        friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, true, total, loaded);
        // Lets the first show and layout finish, so that they do not land in the first timed run.
        QApplication::processEvents();
        figure("a page of 20 from the start, painted", [&](int) {
            friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, true, total, loaded);
            // grab() paints the widget before it returns. Without it the painting would wait for
            // the event loop and fall outside the timing.
            card.grab();
        });
        friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 200, true, total, loaded);
        // Paints the 200 rows once untimed, so that the first run below pays only for its own
        // page.
        card.grab();
        figure("the next page of 20, 200 held, painted", [&](int) {
            friends.LoadFriends(kAccount, PvMicroBlogFriendList::Followers, 20, false, total, loaded);
            card.grab();
        });
        figure("a wheel step, painted", [&](int) {
            card.GoTo(2);
            card.grab();
        });
    }
    dmQessikDB = nullptr;
    db.CloseDatabase();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is constructed, which is when the platform plugin is
    // chosen; the bench then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Outlives run(), so the database is closed before its folder is deleted.
    QTemporaryDir dir;
    pvbench::useEngineFolders(dir);
    run(dir);
    return 0;
}
