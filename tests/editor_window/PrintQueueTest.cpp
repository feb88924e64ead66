/*
 * Saves entries to a temporary database, queues them on a print thread and checks the PDF files
 * that come out, using pdftotext for the page text. The worker loads entries from the database but
 * needs the main thread for printing, so a test has to keep processing events until the queue is
 * idle. Failures come back through a callback into a list in the fixture. Further tests swap in a
 * task that can pause a load, to fix the timing of queueing and shutdown, and the last one checks
 * the queue's ids and counts without any thread.
 */
#include "PrintSupport.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"
#include "editor_window/PvJDBPrintArticleTask.h"
#include "editor_window/PvJThreadPrint.h"
#include "editor/print/PvQjPrinterProvider.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextDocument>
#include <condition_variable>
#include <thread>

using namespace pvtest;

namespace {

// Entries in a real database, printed by the print thread through its own database task.
struct PrintQueue : ::testing::Test {
    // Member order matters here: the store at the end of the fixture signs in to this database
    // while the fixture is being constructed, before SetUp runs. Destruction goes the other way,
    // so the editors go before their host widget.
    TempDatabase db;
    TempFolder pdfDir;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    pv::IntfPtr<TPvQjRVEditor> author = NewPrintEditor(host.get());
    pv::IntfPtr<TPvQjRVEditor> printer = NewPrintEditor(host.get());
    QList<TPvJPrintFailureRec> failures;

    void SetUp() override
    {
        // A separate, short-lived connection adds group -2, which the saved entries refer to. The
        // query is a temporary that is gone before the connection is closed.
        const QString c = pv::fb::uniqueConnectionName(QStringLiteral("grp"));
        pv::fb::Error error;
        ASSERT_TRUE(pv::fb::openConnection(c, db.path(), &error));
        QSqlQuery(QSqlDatabase::database(c, false))
            .exec(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'U', 1)"));
        pv::fb::closeConnection(c);
        // Settings and output go into the temporary folder, so the run neither reads nor changes a
        // user's own. They are static and outlive the fixture, which is why TearDown sets the
        // settings path again.
        TPvQjPrinterProvider::SetSettingsFile(pdfDir.file(QStringLiteral("AppOption.ini")));
        TPvQjPrinterProvider::SetPdfFolder(pdfDir.file(QStringLiteral("out")));
    }
    void TearDown() override { TPvQjPrinterProvider::SetSettingsFile(QString()); }

    // Makes a new task with its own sign-in at every call. The fixture keeps one for saving, and
    // the print task receives this function to obtain one for itself.
    pv::IntfPtr<IPvQjDBTask> SignedIn()
    {
        auto task = newDBTask();
        TPvQjDBAuthenticateToken token;
        EXPECT_EQ(task->SignIn(db.path(), kNoPasswordMarker, token, 1), 0);
        return task;
    }
    pv::IntfPtr<IPvQjDBTask> store = SignedIn();

    // Saves an entry of that many pages; returns its title record.
    TPvJArticleTitleInfoRec AddEntry(const QString& title, int pages, int day = 1)
    {
        WritePages(*author, title, pages);
        TPvQjDBArticleRec a;
        a.Title = title;
        a.GroupId = -2;
        // Whole days since 30 December 1899: 1 March 2024 is 45352. With no fraction the entry
        // prints with the time of midnight.
        a.ArticleDate = QDate(1899, 12, 30).daysTo(QDate(2024, 3, day));
        QBuffer buffer(&a.Content);
        buffer.open(QIODevice::WriteOnly);
        author->SaveToStream(&buffer);
        TPvQjExecResultRec r;
        store->Article()->Save(a, r);
        EXPECT_FALSE(r.Failed) << r.Message.toStdString();
        // The id is read after the save. The last value is the source type, 0 for the rich text
        // written here; the HTML entry in a later test uses 1.
        return {std::int32_t(a.Id), title, 0};
    }

    std::unique_ptr<TPvJThreadPrint> NewThread(std::shared_ptr<IPvJPrintArticleTask> task = {})
    {
        auto thread = std::make_unique<TPvJThreadPrint>();
        // Without a task of the test's own, entries are read from the fixture's database and
        // printed through the shared printing editor.
        thread->SetArticleTask(task ? task : std::make_shared<TPvJDBPrintArticleTask>([this] { return SignedIn(); }, printer));
        thread->SetOnPrintFailed([this](const TPvJPrintFailureRec& f) { failures.append(f); });
        return thread;
    }

    // Serves the main thread's share of the work until the queue is idle. Simply waiting would
    // hang, since the worker waits for prints that run on this thread. The extra pass after the
    // loop handles events that were still pending when the worker finished.
    static void Drain(TPvJThreadPrint& thread)
    {
        while (thread.IsWorking())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::processEvents();
    }

    static TPvJPrintOptionRec PdfOptions()
    {
        // Names no output file: the PDF is named after the entry's title in the folder set by
        // SetUp. Format 1 prints numbers as "Page 5", which PageNumbers looks for.
        TPvJPrintOptionRec o;
        o.Printer = TPvQjPrinterProvider::PdfPrinterName();
        o.PrinterIndex = 0;
        o.PageNumbers = true;
        o.PageNumberFormat = 1;
        return o;
    }

    // Path of the first file written for a title. A second print would get " (2)" added, so tests
    // that print in a loop empty the folder before each case.
    QString Pdf(const QString& title) const { return pdfDir.file(QStringLiteral("out/%1.pdf").arg(title)); }
};

// The page numbers printed on each page of a PDF.
QList<int> PageNumbers(const QString& file)
{
    QList<int> numbers;
    static const QRegularExpression number(QStringLiteral("Page (\\d+)"));
    for (const QString& page : PdfPages(file)) {
        const auto m = number.match(page);
        // A page without a number yields -1 instead of being skipped, so the list keeps one item
        // per page and its length is the page count.
        numbers.append(m.hasMatch() ? m.captured(1).toInt() : -1);
    }
    return numbers;
}

TEST_F(PrintQueue, NumbersContinueOrRestartAcrossTheEntriesOfABatch)
{
    const TPvJArticleTitleInfoArray entries{AddEntry(QStringLiteral("Alpha"), 2), AddEntry(QStringLiteral("Beta"), 3),
                                            AddEntry(QStringLiteral("Gamma"), 1)};
    struct Case {
        bool continueNumbering;
        QList<int> alpha, beta, gamma;
    };
    // Starting at 5 with entries of 2, 3 and 1 pages, continued numbering gives 5-6, 7-9 and 10.
    // Otherwise each entry begins at 5 again.
    const Case cases[] = {{true, {5, 6}, {7, 8, 9}, {10}}, {false, {5, 6}, {5, 6, 7}, {5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.continueNumbering);
        QDir(pdfDir.file(QStringLiteral("out"))).removeRecursively();
        auto thread = NewThread();
        TPvJPrintOptionRec o = PdfOptions();
        o.StartPage = 5;
        o.ContinueNumbering = c.continueNumbering;
        thread->AddBatch(entries, o);
        Drain(*thread);
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_EQ(thread->GetQueuedTaskCount(), 0);
        EXPECT_EQ(PageNumbers(Pdf(QStringLiteral("Alpha"))), c.alpha);
        EXPECT_EQ(PageNumbers(Pdf(QStringLiteral("Beta"))), c.beta);
        EXPECT_EQ(PageNumbers(Pdf(QStringLiteral("Gamma"))), c.gamma);
    }
    // Each page carries the entry's own date; the body follows in order.
    const QStringList pages = PdfPages(Pdf(QStringLiteral("Beta")));
    ASSERT_EQ(pages.size(), 3);
    // The printed stamp holds date and time, so the expected text is built from the start of the
    // day and not from the date alone.
    const QString date = QLocale::system().toString(QDate(2024, 3, 1).startOfDay(), QLocale::ShortFormat);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(pages[k].contains(QLatin1String("Beta"))) << pages[k].toStdString();
        EXPECT_TRUE(pages[k].contains(date)) << date.toStdString();
        EXPECT_TRUE(pages[k].contains(QStringLiteral("Beta page %1").arg(k + 1)));
    }
}

TEST_F(PrintQueue, PageNumberPlaceAndFormat)
{
    const TPvJArticleTitleInfoRec entry = AddEntry(QStringLiteral("Place"), 1);
    struct Case {
        std::uint8_t position, format;
        QString text;
        int column; // -1 left, 0 middle, 1 right; 2 above the body
    };
    // Positions 3, 4 and 5 put the number at the bottom left, middle and right, and 1 puts it at
    // the top. Format 0 prints the bare number, 1 puts "Page" before it and 2 prints none.
    const Case cases[] = {{3, 1, QStringLiteral("Page 3"), -1}, {4, 1, QStringLiteral("Page 3"), 0},
                          {5, 1, QStringLiteral("Page 3"), 1},  {1, 0, QStringLiteral("3"), 2},
                          {5, 2, QString(), 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position * 10 + c.format);
        QDir(pdfDir.file(QStringLiteral("out"))).removeRecursively();
        auto thread = NewThread();
        TPvJPrintOptionRec o = PdfOptions();
        o.StartPage = 3;
        o.PageNumberPosition = c.position;
        o.PageNumberFormat = c.format;
        thread->AddBatch({entry}, o);
        Drain(*thread);
        const QStringList pages = PdfPages(Pdf(QStringLiteral("Place")));
        ASSERT_EQ(pages.size(), 1);
        QStringList lines = pages[0].split(QChar('\n'));
        // With blank lines removed, neighbouring indexes mean neighbouring printed lines, which
        // the checks before the heading and after the body rely on.
        lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
        // The search matches a whole line, hence the wildcards around the body text. The heading
        // pattern below leaves them out so that it finds the title alone and not "Place page 1".
        const int body = int(lines.indexOf(QRegularExpression(QStringLiteral(".*Place page 1.*"))));
        ASSERT_GE(body, 0);
        if (c.text.isEmpty()) {
            EXPECT_FALSE(pages[0].contains(QLatin1String("Page 3")));
            EXPECT_EQ(lines.size(), body + 1) << "no line after the body";
            continue;
        }
        if (c.column == 2) {
            // Above the text: over the entry's heading.
            const int heading = int(lines.indexOf(QRegularExpression(QStringLiteral("\\s*Place\\s*"))));
            // Must be above 0, not merely found, because the line before it is read next.
            ASSERT_GT(heading, 0);
            EXPECT_EQ(lines[heading - 1].trimmed(), c.text);
            continue;
        }
        const QString last = lines.last();
        ASSERT_EQ(last.trimmed(), c.text);
        // Columns are measured in characters against the length of the top line. For a width of 80
        // the number must start before 20 on the left, between 20 and 60 in the middle and after
        // 52 on the right; the 8 characters of slack allow for the number's own length.
        const int at = int(last.indexOf(c.text)), width = int(lines[0].size());
        if (c.column < 0)
            EXPECT_LT(at, width / 4);
        else if (c.column == 0)
            EXPECT_TRUE(at > width / 4 && at < width * 3 / 4) << at << " of " << width;
        else
            EXPECT_GT(at, width * 3 / 4 - 8);
    }
}

TEST_F(PrintQueue, RangesAndCopiesAreLaidOutByTheForm)
{
    const TPvJArticleTitleInfoRec entry = AddEntry(QStringLiteral("Copies"), 3);
    struct Case {
        bool range;
        int from, to, copies;
        bool collate;
        QList<int> pages;
    };
    // Pages 2 to 3 in two copies give 2, 3, 2, 3 when collated and 2, 2, 3, 3 when not. An end of
    // 9 stops at the last page, 3. With the range switched off, the reversed 3 to 1 is ignored and
    // the whole entry prints.
    const Case cases[] = {{true, 2, 3, 2, true, {2, 3, 2, 3}},
                          {true, 2, 3, 2, false, {2, 2, 3, 3}},
                          {true, 2, 9, 1, true, {2, 3}},
                          {false, 3, 1, 1, true, {1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages.size());
        QDir(pdfDir.file(QStringLiteral("out"))).removeRecursively();
        auto thread = NewThread();
        TPvJPrintOptionRec o = PdfOptions();
        o.PrintRange = c.range;
        o.FromPage = c.from;
        o.ToPage = c.to;
        o.Copies = c.copies;
        o.Collate = c.collate;
        thread->AddBatch({entry}, o);
        Drain(*thread);
        EXPECT_TRUE(failures.isEmpty());
        EXPECT_EQ(PageNumbers(Pdf(QStringLiteral("Copies"))), c.pages);
    }
}

TEST_F(PrintQueue, AFailedEntryIsReportedByNameAndTheRestPrint)
{
    const TPvJArticleTitleInfoRec one = AddEntry(QStringLiteral("One"), 1);
    const TPvJArticleTitleInfoRec two = AddEntry(QStringLiteral("Two"), 2);
    const TPvJArticleTitleInfoRec later = AddEntry(QStringLiteral("Later"), 1);
    TPvJArticleTitleInfoRec gone = AddEntry(QStringLiteral("Gone"), 1);
    // No saved entry has an id this high, so loading it fails just as for a deleted one.
    gone.ArticleId += 1000; // deleted before its turn

    struct Case {
        const char* name;
        std::function<void(TPvJPrintOptionRec&)> spoil;
        QString message;
    };
    // The first case leaves the options alone, because the missing entry is part of the batch in
    // all three. The other two break the options, which hits the batch's entries one by one.
    const Case cases[] = {
        {"entry gone", [](TPvJPrintOptionRec&) {}, QStringLiteral("no longer exists")},
        {"range", [](TPvJPrintOptionRec& o) { o.PrintRange = true; o.FromPage = 2; o.ToPage = 1; },
         QStringLiteral("Please specify a reasonable Print Range.")},
        {"printer vanished", [](TPvJPrintOptionRec& o) { o.PrinterIndex = 999; }, QStringLiteral("\"PDF file\" is not available")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(pdfDir.file(QStringLiteral("out"))).removeRecursively();
        failures.clear();
        auto thread = NewThread();
        TPvJPrintOptionRec bad = PdfOptions();
        c.spoil(bad);
        // The spoilt batch first, with the gone entry in its middle, then a sound batch.
        thread->AddBatch({one, gone, two}, bad);
        thread->AddBatch({later}, PdfOptions());
        Drain(*thread);
        ASSERT_FALSE(failures.isEmpty());
        EXPECT_TRUE(failures.first().Message.contains(c.message)) << failures.first().Message.toStdString();
        // Starts at 1 although an earlier batch has printed: numbering is carried on within a
        // batch, not from one batch to the next.
        EXPECT_EQ(PageNumbers(Pdf(QStringLiteral("Later"))), QList<int>{1}) << "the later batch printed";
        EXPECT_FALSE(thread->IsWorking()) << "the failing batch was deleted";
        if (QString::fromLatin1(c.name) == QLatin1String("entry gone")) {
            // One takes page 1, the missing entry takes no number, and Two follows with 2 and 3.
            ASSERT_EQ(failures.size(), 1);
            EXPECT_EQ(failures[0].Title, QStringLiteral("Gone"));
            // Numbering goes on from the last printed entry.
            EXPECT_EQ(PageNumbers(Pdf(QStringLiteral("Two"))), (QList<int>{2, 3}));
        } else {
            // One failure for each entry of the spoilt batch, since bad options stop them all and
            // not just the first.
            EXPECT_EQ(failures.size(), 3);
            EXPECT_FALSE(QFile::exists(Pdf(QStringLiteral("One")))) << "no empty file is left";
        }
    }
}

TEST_F(PrintQueue, AnUnwritablePdfFolderFailsItsEntries)
{
    const TPvJArticleTitleInfoRec entry = AddEntry(QStringLiteral("Locked"), 1);
    // A folder below a plain file cannot be made, whoever runs the test.
    const QString locked = pdfDir.file(QStringLiteral("locked"));
    ASSERT_TRUE(writeFile(locked, "file"));
    TPvQjPrinterProvider::SetPdfFolder(locked + QStringLiteral("/sub"));
    auto thread = NewThread();
    thread->AddBatch({entry}, PdfOptions());
    Drain(*thread);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0].Title, QStringLiteral("Locked"));
    EXPECT_TRUE(failures[0].Message.contains(QLatin1String("cannot be written")));
}

TEST_F(PrintQueue, FilesAreNamedAfterTheTitleAndNeverOverwritten)
{
    const TPvJArticleTitleInfoRec entry = AddEntry(QStringLiteral("../Same/Title"), 1);
    auto thread = NewThread();
    // The same title twice in one batch and once more in the next, so a name must be free on disk
    // and not just unused within the batch.
    thread->AddBatch({entry, entry}, PdfOptions());
    thread->AddBatch({entry}, PdfOptions());
    Drain(*thread);
    EXPECT_TRUE(failures.isEmpty());
    QStringList files = QDir(pdfDir.file(QStringLiteral("out"))).entryList(QDir::Files);
    files.sort();
    // The leading dots are dropped and slashes become underscores, so the title cannot lead out of
    // the folder. The plain name sorts last because a space comes before a full stop.
    EXPECT_EQ(files, (QStringList{QStringLiteral("_Same_Title (2).pdf"), QStringLiteral("_Same_Title (3).pdf"),
                                  QStringLiteral("_Same_Title.pdf")}));
}

TEST_F(PrintQueue, EntriesPrintAsStoredUnderTheirHeadingWithTheirDateAndTime)
{
    // A rich-text entry with a time of day, and an HTML entry.
    WritePages(*author, QStringLiteral("Timed"), 2);
    TPvQjDBEntryRec timed;
    timed.CollectionId = -2;
    timed.Title = QStringLiteral("Timed");
    timed.EntryDate = QDate(1899, 12, 30).daysTo(QDate(2024, 3, 5));
    // The time is a fraction of a day: 14:30 is 870 of 1440 minutes, about 0.604.
    timed.EntryTime = (14 * 60 + 30) / 1440.0;
    QBuffer buffer(&timed.Content);
    buffer.open(QIODevice::WriteOnly);
    author->SaveToStream(&buffer);
    TPvQjDBEntryRec markup;
    markup.CollectionId = -2;
    markup.ArticleType = 1;
    markup.Title = QStringLiteral("Markup");
    markup.EntryDate = timed.EntryDate;
    markup.Content = QByteArrayLiteral("<p>Hello <b>bold</b> world</p>");
    for (TPvQjDBEntryRec* e : {&timed, &markup}) {
        TPvQjExecResultRec r;
        store->Article()->SaveEntry(*e, r);
        ASSERT_FALSE(r.Failed) << r.Message.toStdString();
    }
    auto thread = NewThread();
    // The rich-text entry goes second so that it is the last one put through the printing editor,
    // whose document is walked at the end of this test.
    thread->AddBatch({{std::int32_t(markup.Id), markup.Title, 1}, {std::int32_t(timed.Id), timed.Title, 0}}, PdfOptions());
    Drain(*thread);
    EXPECT_TRUE(failures.isEmpty()) << (failures.isEmpty() ? "" : failures[0].Message.toStdString());

    const QString html = PdfPages(Pdf(QStringLiteral("Markup"))).join(QChar('\n'));
    // Layout mode may pad or break the text, so runs of white space are folded before comparing.
    EXPECT_TRUE(html.simplified().contains(QLatin1String("Hello bold world"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("<b>")));

    const QStringList pages = PdfPages(Pdf(QStringLiteral("Timed")));
    ASSERT_EQ(pages.size(), 2);
    const QString when = QLocale::system().toString(QDateTime(QDate(2024, 3, 5), QTime(14, 30)), QLocale::ShortFormat);
    // Multiline mode lets the anchors match at each line, so only a line holding nothing but the
    // title counts as the heading.
    static const QRegularExpression heading(QStringLiteral("^\\s*Timed\\s*$"), QRegularExpression::MultilineOption);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(pages[k].contains(when)) << when.toStdString() << "\n" << pages[k].toStdString();
        // The title heads the entry, not every page.
        EXPECT_EQ(pages[k].contains(heading), k == 0) << pages[k].toStdString();
        EXPECT_TRUE(pages[k].contains(QStringLiteral("Timed page %1").arg(k + 1)));
    }
    // Printed as written: none of the engine's read-only greying.
    for (QTextBlock b = printer->Document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_FALSE(it.fragment().charFormat().fontStrikeOut()) << it.fragment().text().toStdString();
}

TEST_F(PrintQueue, WithoutATaskHandedOverTheSignedInDatabaseIsRead)
{
    const TPvJArticleTitleInfoRec entry = AddEntry(QStringLiteral("Session"), 1);
    std::unique_ptr<TdmQessikDB> session = newDataModule();
    ASSERT_EQ(session->SignIn(db.path(), kNoPasswordMarker, false), 0);
    TdmQessikDB* const previous = dmQessikDB;
    dmQessikDB = session.get();
    {
        // The block ends the thread before the global database pointer is put back and the session
        // closed; the thread reads through that pointer because it was given no task.
        TPvJThreadPrint thread;
        thread.SetOnPrintFailed([this](const TPvJPrintFailureRec& f) { failures.append(f); });
        thread.AddBatch({entry}, PdfOptions());
        Drain(thread);
    }
    dmQessikDB = previous;
    session->CloseDatabase();
    EXPECT_TRUE(failures.isEmpty()) << (failures.isEmpty() ? "" : failures[0].Message.toStdString());
    EXPECT_EQ(PageNumbers(Pdf(QStringLiteral("Session"))), QList<int>{1});
}

// Records the order of loads; can hold one load until released.
struct GatedTask : IPvJPrintArticleTask {
    std::shared_ptr<IPvJPrintArticleTask> inner;
    // Guards the two lists and both flags, which the worker and the test's thread share.
    std::mutex lock;
    std::condition_variable cv;
    QList<int> loads, prints;
    // The id whose load is to be held. The default of -1 matches no saved entry, so nothing is
    // held.
    int holdAt = -1;
    bool reached = false, released = false;

    void Load(std::int32_t id) override
    {
        std::unique_lock<std::mutex> g(lock);
        loads.append(id);
        if (id == holdAt) {
            reached = true;
            cv.notify_all();
            // Waiting gives up the lock, so the test can look at the flags meanwhile. The
            // condition also covers a release that came before the wait began.
            cv.wait(g, [this] { return released; });
        }
        // Unlocked before the real load so that the test's thread is not blocked for as long as
        // the database takes.
        g.unlock();
        inner->Load(id);
    }
    std::int32_t PrintArticle(const TPvJPrintOptionRec& o) override
    {
        {
            std::lock_guard<std::mutex> g(lock);
            // Printing is not told an id, so the latest load supplies it. This relies on each
            // print following its own load.
            prints.append(loads.last());
        }
        return inner->PrintArticle(o);
    }
};

TEST_F(PrintQueue, BatchesQueuedMeanwhilePrintInOrderAndStoppingMidBatchReturns)
{
    const auto a = AddEntry(QStringLiteral("A"), 1), b = AddEntry(QStringLiteral("B"), 1),
               c = AddEntry(QStringLiteral("C"), 1), d = AddEntry(QStringLiteral("D"), 1);
    auto gated = std::make_shared<GatedTask>();
    gated->inner = std::make_shared<TPvJDBPrintArticleTask>([this] { return SignedIn(); }, printer);
    gated->holdAt = a.ArticleId;
    {
        auto thread = NewThread(gated);
        thread->AddBatch({a}, PdfOptions());
        {
            // Blocking without serving events is fine here, since the worker stops in its first
            // load and has no print to hand over yet.
            std::unique_lock<std::mutex> g(gated->lock);
            gated->cv.wait(g, [&] { return gated->reached; });
        }
        // Queued while the thread is busy: printed after, in the order queued, with no further wake.
        thread->AddBatch({c}, PdfOptions());
        // Queued after C although its id is lower, so the expected order A, C, B can only come
        // from the queue and not from sorting by id.
        thread->AddBatch({b}, PdfOptions());
        {
            std::lock_guard<std::mutex> g(gated->lock);
            gated->released = true;
            gated->cv.notify_all();
        }
        Drain(*thread);
        EXPECT_EQ(gated->prints, (QList<int>{a.ArticleId, c.ArticleId, b.ArticleId}));
    }

    // Freed while a batch waits for the main thread: the send is dropped and the rest stays unprinted.
    gated->loads.clear();
    gated->prints.clear();
    // Can be reset without the lock because the first thread ended with the block above, and the
    // next one has not been made.
    gated->reached = gated->released = false;
    gated->holdAt = b.ArticleId;
    auto thread = NewThread(gated);
    thread->AddBatch({a, b, d}, PdfOptions());
    // The main thread serves the first entry's print while the second is held.
    for (;;) {
        {
            // Polls instead of waiting on the condition: the worker reaches B only after A has
            // printed, and that print needs this thread to process events.
            std::lock_guard<std::mutex> g(gated->lock);
            if (gated->reached)
                break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Another thread opens the gate because the reset below blocks this one until the worker is
    // done. Which of the two comes first does not matter, as no more events are served here and
    // B's print cannot go through.
    std::thread releaser([&] {
        std::lock_guard<std::mutex> g(gated->lock);
        gated->released = true;
        gated->cv.notify_all();
    });
    thread.reset(); // must return although the worker is mid-batch and the main thread is not serving it
    releaser.join();
    // B was loaded but its print was dropped, so it is missing from the prints, and D was never
    // even loaded.
    EXPECT_EQ(gated->prints, QList<int>{a.ArticleId});
    EXPECT_FALSE(gated->loads.contains(d.ArticleId));
}

TEST(PrintQueueRows, IdsAndBatches)
{
    TdmPrintTask queue;
    TPvJArticleTitleInfoArray titles;
    TPvJPrintOptionRec options;
    // 0 means that there is no batch, both when asking for the first one and when adding an empty
    // one.
    EXPECT_EQ(queue.GetFirstBatch(titles, options), 0);
    EXPECT_EQ(queue.AddBatch({}, options), 0) << "an empty batch is not queued";
    // Asking for an id also uses it up, and the counter is shared by all queues, so the checks
    // compare with this value and not with fixed numbers. If it is 10, the batch of two gets 11
    // and takes 11 to 13, and the next call returns 14.
    const int before = TdmPrintTask::NextPrintId();
    options.StartPage = 7;
    const int first = queue.AddBatch({{1, QStringLiteral("x"), 0}, {2, QStringLiteral("y"), 1}}, options);
    EXPECT_EQ(first, before + 1);
    EXPECT_EQ(TdmPrintTask::NextPrintId(), before + 4) << "a batch of n entries takes n + 1 ids";
    const int second = queue.AddBatch({{3, QStringLiteral("z"), 0}}, TPvJPrintOptionRec{});
    // Counts entries, not batches: two from the first and one from the second.
    EXPECT_EQ(queue.GetQueuedTaskCount(), 3);
    // Only reads the batch, which stays at the head of the queue until DeleteBatch removes it.
    EXPECT_EQ(queue.GetFirstBatch(titles, options), first);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[1].Title, QStringLiteral("y"));
    EXPECT_EQ(titles[1].SourceType, 1);
    EXPECT_EQ(options.StartPage, 7);
    // Changing the status of one entry takes it out of the count, from 3 to 2, while its batch
    // remains in the queue.
    queue.SetTaskStatus(first, 1, 0);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 2);
    queue.DeleteBatch(first);
    titles.clear();
    EXPECT_EQ(queue.GetFirstBatch(titles, options), second);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 1);
    queue.DeleteBatch(second);
    EXPECT_FALSE(queue.HasTasks());
}

} // namespace
