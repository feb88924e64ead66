// Figures of the recipient search of the "Send To" wizard over an account with 10,000 stored users,
// each with a 50x50 picture: one keystroke's search (the store's query, the friends data and the
// friend card as the wizard shows it, painted) for texts from one letter to a whole name, a miss and
// "*". Each figure is the median of 10 runs. Prints one line per figure.
#include "../DbBenchSupport.h"

#include "core/db/dmQessikDB.h"
#include "microblog_ui/dmMicroBlogFriends.h"
#include "microblog_ui/framMicroblogFriendCard.h"
#include "platform/data/DataCursor.h"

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
#include <functional>
#include <vector>

namespace {

constexpr int kUsers = 10000;
constexpr int kAccount = 1;

const char* const kSyllables[] = {"an", "bo", "ca", "di", "el", "fu", "ga", "ho", "is", "ju", "ka", "lo", "mi", "no", "or", "pa", "qu", "ri", "su", "ta"};

// Picks three syllables by the base-20 digits of i, lowest first. For 4321 the digits are 1, 16
// and 10, which gives "bo", "qu", "ka" and the name "boquka4321". The syllables repeat after 8,000
// ids, as for 1 and 8001 (both "boanan"), so the number at the end is what keeps names unique.
QString nameOf(int i)
{
    return QString::fromLatin1(kSyllables[i % 20]) + QString::fromLatin1(kSyllables[(i / 20) % 20]) + QString::fromLatin1(kSyllables[(i / 400) % 20])
           + QString::number(i);
}

QByteArray picture(int i)
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i % 360, 120, 200));
    // The temporary painter is gone at the end of this line, before the image is encoded.
    QPainter(&image).drawText(image.rect(), Qt::AlignCenter, QString::number(i % 100));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void exec(QSqlQuery& q)
{
    // A failed insert ends the program; otherwise the hit counts would come from an incomplete set
    // of users.
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
}

// Runs as createFilledDatabase's callback on the connection it names. It stores one account, then
// for each user a friend row and the row linking it to that account.
void fill(const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    db.transaction();
    QSqlQuery a(db);
    a.prepare(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACCOUNT (PQZJMBA_ID, PQZJMBA_USER_ID, PQZJMBA_NAME, PQZJMBA_USER_NAME, "
                             "PQZJMBA_DISPLAY_NAME, PQZJMBA_PASSWORD, PQZJMBA_HOST_ID, PQZJMBA_USERHASH) values (?, 'me', 'Mine', 'me', 'Me', '', 2, 'x')"));
    a.bindValue(0, kAccount);
    exec(a);
    QSqlQuery f(db);
    f.prepare(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_FRIEND (PQZJMBF_ID, PQZJMBF_USER_ID, PQZJMBF_USER_NAME, PQZJMBF_DISPLAY_NAME, "
                             "PQZJMBF_LOCATION, PQZJMBF_ABOUT_ME, PQZJMBF_PICTURE, PQZJMBF_HOST_ID) values (?, ?, ?, ?, ?, ?, ?, 2)"));
    QSqlQuery l(db);
    l.prepare(QStringLiteral("insert into PV_QZJ_MICRO_BLOG_ACC_FRIEND (PQZJMBAF_ID, PQZJMBAF_PQZJMBA_ID, PQZJMBAF_PQZJMBF_ID, "
                             "PQZJMBAF_FOLLOWING, PQZJMBAF_FOLLOWER) values (?, ?, ?, ?, ?)"));
    std::vector<QByteArray> pictures;
    // Encoding 300 pictures once and sharing them spares 10,000 PNG encodings, while each user's
    // row still carries its own picture data.
    for (int i = 0; i < 300; ++i)
        pictures.push_back(picture(i));
    for (int i = 1; i <= kUsers; ++i) {
        const QString name = nameOf(i);
        f.bindValue(0, i);
        f.bindValue(1, QStringLiteral("id%1").arg(i));
        f.bindValue(2, name);
        // The display name is the user name with a capital, "Boquka4321", and the about text
        // contains the name too, so one typed text occurs in several columns of the same user.
        f.bindValue(3, name.left(1).toUpper() + name.mid(1));
        f.bindValue(4, QStringLiteral("Town %1").arg(i % 50));
        f.bindValue(5, QStringLiteral("About %1, who writes now and then.").arg(name));
        f.bindValue(6, pictures[size_t(i % 300)]);
        exec(f);
        l.bindValue(0, i);
        l.bindValue(1, kAccount);
        l.bindValue(2, i);
        // Each user is linked in exactly one direction: the 3,333 multiples of three are followers
        // only, the other 6,667 are followed only.
        l.bindValue(3, i % 3 ? QStringLiteral("Y") : QStringLiteral("N"));
        l.bindValue(4, i % 3 ? QStringLiteral("N") : QStringLiteral("Y"));
        exec(l);
    }
    db.commit();
}

// The hit count is only printed, so the caller must have it before the timing starts. f takes no
// run number: the ten runs repeat the same work.
void figure(const QString& what, int hits, const std::function<void()>& f)
{
    std::vector<double> runs;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%6d users  keystroke %-16s %5d hits  median %8.2f ms  (min %8.2f, max %8.2f)\n", kUsers, qPrintable(what), hits,
                (runs[4] + runs[5]) / 2, runs.front(), runs.back());
    std::fflush(stdout);
}

void run(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("bench-recipients.PVQJ"));
    TdmQessikDB db(pvbench::newTask());
    pvbench::createFilledDatabase(db, path, fill);
    // Set before the card is made, because the card brings its own friends data. It is cleared
    // once the block below has released the card, the store and the separate friends data.
    dmQessikDB = &db;
    {
        // the user page's card as the wizard makes it
        TframMicroblogFriendCard card(nullptr, true);
        card.SetCardStyle(1);
        card.SetBorder(true);
        card.SetMultiSelect(false);
        card.resize(480, 300);
        card.show();
        // Handles the events of the first show now, so that they do not count towards the first
        // keystroke.
        QApplication::processEvents();
        const QString typed = nameOf(4321);
        QStringList texts;
        // Builds the texts as they would be typed, from "b" through "bo" to "boquka4321", ten in
        // all.
        for (int n = 1; n <= typed.size(); ++n)
            texts << typed.left(n);
        // No syllable contains a z, so "zz" matches no name and gives the cost of a miss.
        texts << QStringLiteral("zz") << QStringLiteral("*");
        for (const QString& text : texts) {
            // An untimed search first: it supplies the hit count for the line, and one-time costs
            // of a new text stay out of the ten runs.
            card.FindFriends(kAccount, text, false);
            figure(QStringLiteral("\"%1\"").arg(text), card.Friends()->cdsFriends->recordCount(), [&] {
                card.FindFriends(kAccount, text, false);
                // Forces the painting into the timed part, as the search alone would leave it to
                // the event loop.
                card.grab();
            });
        }
        // where a wide keystroke's time goes: the store's query alone, then the friends data without cards
        pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> store = db.DBTask()->MicroBlogAccount();
        // Has no card attached. Taking the query figure from its figure leaves the cost of the
        // records, and taking its figure from the keystroke above leaves the cost of the cards and
        // their painting.
        TdmMicroBlogFriends data;
        // The first text is the single letter "b", the shortest and so the widest of the typed
        // ones.
        for (const QString& text : {texts.first(), QStringLiteral("*")}) {
            TPvLkMicroBlogFriendArray found;
            TPvQjExecResultRec r;
            // Run once beforehand, since both figures below print the number of users found.
            store->FindFriends(kAccount, text, 0, found, r);
            figure(QStringLiteral("\"%1\" query").arg(text), int(found.size()), [&] { store->FindFriends(kAccount, text, 0, found, r); });
            figure(QStringLiteral("\"%1\" data").arg(text), int(found.size()), [&] { data.FindFriends(kAccount, text, false); });
        }
    }
    dmQessikDB = nullptr;
    db.CloseDatabase();
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication reads this when it is constructed, so it cannot be set later.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Comes before run(), which creates the database inside the same temporary folder.
    pvbench::useEngineFolders(dir);
    run(dir);
    return 0;
}
