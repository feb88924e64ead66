// The photo search over 10,000 photos with real thumbnails, texts, comments and two tags each: the
// store's search for a word on 1 in 100 photos, on none and on every photo; the statement and its
// rows on a plain connection; the search worker from start to summary (its own signed-in instance,
// the result table) and the search frame from Go to the cards painted. Prints the median of ten runs
// of each.
#include "bench/BenchFigure.h"
#include "core/db/DbTestSupport.h"

#include "companion/PvQjDBTask/PvQjDBTaskSearch.h"
#include "core/db/FirebirdEmbedded.h"
#include "main_window/PvJDataSearchThread.h"
#include "main_window/framSearch.h"
#include "platform/data/DataCursor.h"

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QListView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <cstdio>
#include <cstring>

namespace {

// fill() numbers the photos from 1 to this count, so with 10000 the kingfisher lands on 100 of
// them. A change here moves the counts printed beside the searches.
constexpr int kPhotos = 10000;

QByteArray thumbnail(int i)
{
    // A photo-like thumbnail (noise compresses as a picture does): about 5 KB.
    QImage image(160, 120, QImage::Format_RGB32);
    // The photo number goes into the seed, so the pictures differ from one another while a rerun
    // produces the same bytes.
    quint32 seed = 2166136261u ^ static_cast<quint32>(i);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The unsigned arithmetic wraps at 32 bits, which C++ defines. The red channel takes
            // the top eight bits because the low bits of such a generator repeat after a few
            // steps.
            seed = seed * 1103515245u + 12345u;
            // Green shifts with the photo number: for photo 250 at x = 100 it is (200 + 250) % 256
            // = 194. Blue stays at or below 238, since y ends at 119.
            image.setPixel(x, y, qRgb(int(seed >> 24), (x * 2 + i) % 256, (y * 2) % 256));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name from which Qt could take the format, so it is named here.
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Fills the database over a connection of its own and ends the program at a failed photo or tag
// insert. The inner block destroys the queries and the database handle before closeConnection, so
// that nothing still holds the connection when it is closed.
void fill(const QString& path)
{
    const QString c = pv::fb::uniqueConnectionName(QStringLiteral("fill"));
    pv::fb::Error error;
    if (!pv::fb::openConnection(c, path, &error))
        qFatal("%s", qPrintable(error.message));
    {
        // The false keeps Qt from opening the connection itself; openConnection has already done
        // that.
        QSqlDatabase db = QSqlDatabase::database(c, false);
        // One transaction spans the whole fill, which spares a commit for each insert. Nothing is
        // stored for others to see until the commit after the loop.
        db.transaction();
        QSqlQuery type(db);
        if (!type.exec(QStringLiteral("select PQZJFT_ID from PV_QZJ_FILE_TYPE where PQZJFT_FILE_EXT = 'jpg'")) || !type.next())
            qFatal("no jpg type");
        // The same type id serves below for the photo and for its thumbnail, as both are JPEG.
        const qlonglong jpg = type.value(0).toLongLong();
        QSqlQuery photo(db);
        // The origin is a literal 0 in the values, so 14 columns take 13 bound values, positions 0
        // to 12. From the image type on, a position is one less than the column's place in the
        // list.
        photo.prepare(QStringLiteral("insert into PV_QZJ_PHOTO (PQZJP_ID, PQZJP_NAME, PQZJP_DESCRIPTION, PQZJP_COMMENT, PQZJP_PQZJFT_ID, "
                                     "PQZJP_TBNL_PQZJFT_ID, PQZJP_GUID, PQZJP_HASH, PQZJP_ORIGIN, PQZJP_IMAGE_TYPE, PQZJP_THUMBNAIL, "
                                     "PQZJP_DATE_CREATED, PQZJP_TIME_CREATED, PQZJP_TAGS) values (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?)"));
        QSqlQuery lookup(db);
        // Matching on the name makes a repeated call update the row, so Kingfisher, which is given
        // 25 times below, keeps a single lookup row.
        lookup.prepare(QStringLiteral("update or insert into PV_QZJ_PHOTO_TAG_LOOKUP (PQZJPTL_NAME) values (?) matching (PQZJPTL_NAME)"));
        QSqlQuery tag(db);
        tag.prepare(QStringLiteral("insert into PV_QZJ_PHOTO_TAG (PQZJPT_PQZJP_ID, PQZJPT_TAG_NAME) values (?, ?)"));
        const QStringList places = {QStringLiteral("Garden"), QStringLiteral("Harbour"), QStringLiteral("Mountains"), QStringLiteral("City"),
                                    QStringLiteral("Forest"), QStringLiteral("Beach"), QStringLiteral("Market")};
        for (const QString& p : places) {
            lookup.bindValue(0, p);
            lookup.exec();
        }
        lookup.bindValue(0, QStringLiteral("Family"));
        lookup.exec();
        const QString comment = QStringLiteral("Taken on a walk in the afternoon light with the small camera; a few clouds over the hills. ");
        for (int i = 1; i <= kPhotos; ++i) {
            const QString place = places[i % places.size()];
            // One photo in a hundred shows a kingfisher (in its name, description, comment or tag).
            const bool bird = i % 100 == 0;
            // Picks the field that carries the word: photo 400 gives 4 % 4 = 0, the name; 100 the
            // description, 200 the comment and 300 a tag. Each field gets 25 of the 100 photos.
            // The spelling differs between them, so a search reaches 100 only if it ignores case
            // and looks in all four.
            const int where = (i / 100) % 4;
            photo.bindValue(0, i);
            photo.bindValue(1, QStringLiteral("%1 %2%3").arg(place).arg(i).arg(bird && where == 0 ? QStringLiteral(" kingfisher") : QString()));
            photo.bindValue(2, QStringLiteral("IMG_%1.JPG%2").arg(i, 5, 10, QLatin1Char('0')).arg(bird && where == 1 ? QStringLiteral(" Kingfisher") : QString()));
            photo.bindValue(3, comment + (bird && where == 2 ? QStringLiteral("A KINGFISHER on the branch.") : QString()));
            photo.bindValue(4, jpg);
            photo.bindValue(5, jpg);
            // Pads the number with zeros to 32 characters, which keeps the value unique: photo 42
            // becomes thirty zeros and 42.
            photo.bindValue(6, QString::number(i).rightJustified(32, QLatin1Char('0')));
            photo.bindValue(7, QStringLiteral("h%1").arg(i));
            photo.bindValue(8, i % 7 == 0 ? 4 : 0);
            photo.bindValue(9, thumbnail(i));
            // A hundred photos share a day and the seconds part them: photo 250 is dated 3 January
            // 2020 at 00:00:50, photo 10000 falls on 10 April.
            photo.bindValue(10, QDate(2020, 1, 1).addDays(i / 100));
            photo.bindValue(11, QTime(0, 0).addSecs(i % 100));
            photo.bindValue(12, QStringLiteral("%1, Family").arg(place));
            if (!photo.exec())
                qFatal("%s", qPrintable(photo.lastError().text()));
            QStringList tags = {place, QStringLiteral("Family")};
            // The word goes to the tag tables and not into the PQZJP_TAGS text bound above, so a
            // search finds these 25 photos through their tag rows alone.
            if (bird && where == 3) {
                lookup.bindValue(0, QStringLiteral("Kingfisher"));
                lookup.exec();
                tags << QStringLiteral("Kingfisher");
            }
            for (const QString& t : tags) {
                tag.bindValue(0, i);
                tag.bindValue(1, t);
                if (!tag.exec())
                    qFatal("%s", qPrintable(tag.lastError().text()));
            }
        }
        db.commit();
    }
    pv::fb::closeConnection(c);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plug-in while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared ahead of the task and the frame, so the database file outlives what works on it.
    pvtest::TempDatabase file;
    fill(file.path());
    auto task = pvtest::newDBTask();
    // SignIn fills the token. The factory further down captures it by reference, so it must live
    // as long as the worker and the frame do.
    TPvQjDBAuthenticateToken token;
    if (task->SignIn(file.path(), kNoPasswordMarker, token, 1) != 0)
        qFatal("sign-in failed");
    std::printf("%d photos with thumbnails, comments and tags stored\n", kPhotos);
    std::fflush(stdout);

    auto store = pv::queryInterface<IPvQjDBTaskPhotoSearch>(task->Photo());
    // Runs one keyword through the store and prints its figure. The count printed is that of the
    // last run; the rows are a fresh array in each run, so no run profits from memory that an
    // earlier one reserved.
    const auto storeSearch = [&](const char* keyword) {
        int found = 0;
        PvBenchFigure figure = PvBenchMeasure([&](int) {
            TPvJPhotoSearchInfoRec info;
            info.Keyword = QString::fromLatin1(keyword);
            TPvJPhotoSearchResultArray rows;
            TPvQjExecResultRec r;
            found = store->Search(info, rows, r);
            if (r.Failed)
                qFatal("%s", qPrintable(r.Message));
        });
        // The empty string is printed in a field of 30 minus the keyword's length, 20 for
        // kingfisher and 24 for family, to make up for the unlike lengths.
        std::printf("store search \"%s\" (%d found)%*s median %8.2f ms  (min %8.2f, max %8.2f)\n", keyword, found,
                    int(30 - std::strlen(keyword)), "", figure.Median, figure.Min, figure.Max);
        // Flushed at once, since qFatal in a later step would abort the program and could lose
        // lines still buffered.
        std::fflush(stdout);
    };
    storeSearch("kingfisher");
    storeSearch("no such word");
    storeSearch("family");

    // The statement and its rows alone, on a plain connection of its own.
    {
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("plain"));
        pv::fb::Error error;
        if (!pv::fb::openConnection(c, file.path(), &error))
            qFatal("%s", qPrintable(error.message));
        for (const char* keyword : {"kingfisher", "family"}) {
            const QString what = QStringLiteral("statement and rows, plain connection \"%1\"").arg(QString::fromLatin1(keyword));
            PvBenchPrintFigure(qPrintable(what), [&](int) {
                // The handle is fetched inside the run and gone at its end, so none is left when
                // the connection is closed below.
                QSqlDatabase db = QSqlDatabase::database(c, false);
                TPvJPhotoSearchResultArray rows;
                pv::dbtask::search::searchPhotos(db, QString::fromLatin1(keyword), rows);
            });
        }
        pv::fb::closeConnection(c);
    }

    // The worker from start to summary: an instance of its own signed in with the token, the result table.
    TPvJDataSearchThread::DBTaskFactory factory = [&token](QString&) {
        auto t = pvtest::newDBTask();
        t->Authenticate(token);
        return t;
    };
    for (const char* keyword : {"kingfisher", "family"}) {
        int found = 0;
        PvBenchFigure figure = PvBenchMeasure([&](int) {
            TPvJDataSearchThread thread(factory);
            TPvJSearchInfoRec criteria;
            criteria.Modules = kSearchPhotos;
            criteria.Keyword = QString::fromLatin1(keyword);
            bool done = false;
            QObject context;
            // The callback writes to locals of this run, so the run must not return before the
            // summary has come; the loop below sees to that.
            thread.Start(criteria, &context, [&](const TPvJSearchSummaryRec& s) {
                if (s.Failed)
                    qFatal("%s", qPrintable(s.ErrorMessage));
                found = s.Total;
                done = true;
            });
            // processEvents returns as soon as nothing is pending, so this loop polls rather than
            // sleeps. That costs processor time but notices the summary without waiting for a
            // timer.
            while (!done)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        });
        std::printf("worker start to summary \"%s\" (%d found)%*s median %8.2f ms  (min %8.2f, max %8.2f)\n", keyword, found,
                    int(20 - std::strlen(keyword)), "", figure.Median, figure.Min, figure.Max);
        std::fflush(stdout);
    }

    // The search frame: Go to the found photos painted.
    TframSearch frame(nullptr, factory);
    frame.resize(1000, 700);
    frame.show();
    QApplication::processEvents();
    for (const char* keyword : {"kingfisher", "family"}) {
        PvBenchFigure figure = PvBenchMeasure([&](int) {
            TPvJSearchInfoRec criteria;
            criteria.Modules = kSearchPhotos;
            criteria.Keyword = QString::fromLatin1(keyword);
            frame.RunSearch(criteria);
            while (frame.Searching())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // repaint() paints before it returns. update() would merely queue the painting and
            // leave it out of the figure.
            frame.PhotoCards()->viewport()->repaint();
        });
        std::printf("search frame, Go to cards painted \"%s\" (%d found)%*s median %8.2f ms  (min %8.2f, max %8.2f)\n", keyword,
                    frame.ActivePageCount(), int(14 - std::strlen(keyword)), "", figure.Median, figure.Min, figure.Max);
        std::fflush(stdout);
    }
    return 0;
}
