// The status panel on Latest: 5,000 statuses from 300 senders with 50x50 pictures (500 of them
// retweets) in the updates data set of the notes module, 400 each in conversation, private and my
// messages. Figures (median of 10 unless said): four panes bound and painted (goal 50 ms), a wheel
// step (goal 16 ms, 95th percentile 33 ms), End (30 ms), a focused-friend filter and back, repainted
// (20 ms). Prints one line per figure and how many pictures were decoded.
#include "microblog_ui/frmMicroblogStatusPanel.h"
#include "notes/dmNotes.h"
#include "platform/data/DataCursor.h"
#include "platform/widgets/CardView.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// These rows go to kind 1, and kinds 2 to 4 get kOtherKindRows each. The printed label of the
// first figure repeats both numbers as text, so it has to be changed along with them.
constexpr int kStatuses = 5000;
constexpr int kSenders = 300;
// The step between retweets is kStatuses / kRetweets in whole numbers, here 10, so rows 10, 20 and
// so on up to 5000 are retweets. More retweets than statuses would make the step 0 and the modulo
// in fill invalid.
constexpr int kRetweets = 500;
constexpr int kOtherKindRows = 400;
constexpr int kRuns = 10;

// main and the benchmarks all call this, and the first call creates the application. It is not
// deleted, so it lasts until the process ends.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    // A platform set from outside wins. The variable has to be in place before QApplication is
    // constructed, because the platform plugin is chosen there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // and not locals of a call that returns.
    static int argc = 1;
    static char name[] = "bench_microblog_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

QByteArray senderPicture(int sender)
{
    QImage image(50, 50, QImage::Format_ARGB32);
    // The hue has to stay within 0 to 359: sender 1 gets 1 and sender 300 gets 359. No two senders
    // share a hue, so their PNG bytes differ.
    image.fill(QColor::fromHsv(sender * 359 / kSenders, 160, 220));
    QPainter p(&image);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(sender));
    // Painting is ended before the image is encoded below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Appends the rows of one kind. Field positions are looked up by name once, before the loop, and
// then used as indexes into each row's values. The pictures vector needs an entry for each of the
// kSenders senders, with sender s at index s - 1.
void fill(pv::DataTable& table, int rows, int kind, const std::vector<QByteArray>& pictures)
{
    const auto f = [&table](const char* name) { return table.fieldIndexOrThrow(QString::fromLatin1(name)); };
    const int postId = f("PQZJMBP_ID"), noteId = f("PQZJMBP_PQZJN_ID"), sender = f("PQZJMBP_SENDER_ID"), picture = f("SenderUserPicture"),
              userName = f("SenderUsername"), displayName = f("SenderDisplayName"), content = f("DisplayMessageContent"),
              noteContent = f("PQZJN_CONTENT"), time = f("PQZJMBP_POST_TIME"), source = f("PQZJMBS_NAME"), sourceUrl = f("PQZJMBS_URL"),
              type = f("PQZJMBP_POST_TYPE"), own = f("PQZJN_OWN_NOTE"), account = f("PQZJMBP_PQZJMBA_ID"), rtPost = f("OriginalRetweetPostID"),
              rtContent = f("OriginalRetweetContent"), rtSender = f("OriginalRetweetSenderUsername"), rtSenderId = f("OriginalRetweetSenderId");
    const QString words = QStringLiteral("What a day it was: the weather, the people on the way and a new place for lunch. ");
    table.reserve(rows);
    for (int i = 1; i <= rows; ++i) {
        // A fresh vector for each row, since appendRow takes it by move. Fields not set below,
        // such as the four retweet fields of an ordinary status, keep a default DataValue.
        std::vector<pv::DataValue> v(size_t(table.fieldCount()));
        // 7 and 300 have no common factor, so 300 rows in a row visit each sender once: row 1 is
        // sender 8, row 43 is sender 2, row 300 is sender 1.
        const int s = 1 + (i * 7) % kSenders;
        const bool retweet = kind == 1 && i % (kStatuses / kRetweets) == 0;
        // Varies the length so that cards differ. The sentence has 81 characters: row 7 repeats it
        // twice and cuts at 131, while row 6 has it once, so its cut at 118 leaves the full 81.
        const QString text = words.repeated(1 + i % 3).left(40 + (i * 13) % 100);
        // The kind sets the range, which keeps ids apart between data sets: kind 1 has 100001 to
        // 105000, kind 2 starts at 200001. This holds while a kind has fewer than 100,000 rows.
        v[size_t(postId)] = pv::DataValue(kind * 100000 + i);
        v[size_t(noteId)] = pv::DataValue(kind * 100000 + i);
        v[size_t(sender)] = pv::DataValue(s);
        v[size_t(picture)] = pv::DataValue(pictures[size_t(s - 1)]);
        v[size_t(userName)] = pv::DataValue(QStringLiteral("user%1").arg(s));
        v[size_t(displayName)] = pv::DataValue(QStringLiteral("User Number %1").arg(s));
        v[size_t(content)] = pv::DataValue(retweet ? QStringLiteral("RT @user%1: %2").arg(s % 50).arg(text) : text);
        v[size_t(noteContent)] = pv::DataValue(text);
        // One minute per row as a fraction of a day, so later rows are newer: row 720 is at
        // 46000.5.
        v[size_t(time)] = pv::DataValue(46000.0 + i / 1440.0);
        v[size_t(source)] = pv::DataValue(QStringLiteral("web"));
        v[size_t(sourceUrl)] = pv::DataValue(QStringLiteral("https://example.org/app"));
        v[size_t(type)] = pv::DataValue(kind == 4 ? 2 : 6);
        v[size_t(own)] = pv::DataValue(kind == 4);
        v[size_t(account)] = pv::DataValue(1);
        if (retweet) {
            v[size_t(rtPost)] = pv::DataValue(QStringLiteral("rt%1").arg(i));
            v[size_t(rtContent)] = pv::DataValue(text);
            v[size_t(rtSender)] = pv::DataValue(QStringLiteral("user%1").arg(s % 50));
            v[size_t(rtSenderId)] = pv::DataValue(1 + s % 50);
        }
        table.appendRow(std::move(v));
    }
}

// This thread's processor time: a figure that a busy machine does not inflate.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time of one step, with its processor time beside it.
class StepTimer {
public:
    // The processor time is read in the initializer, before the wall clock starts. Both readings
    // run from here, so anything not to be measured must come before the timer is constructed.
    StepTimer() : m_cpu(threadCpuMs()) { m_wall.start(); }
    double wall() const { return double(m_wall.nsecsElapsed()) / 1e6; }
    // Valid only on the thread that constructed the timer, as the clock belongs to the calling
    // thread. Reading it does not stop the timer.
    double cpu() const { return threadCpuMs() - m_cpu; }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

struct Figures {
    std::vector<double> runs;
    std::vector<double> cpu;
    void add(const StepTimer& t)
    {
        runs.push_back(t.wall());
        cpu.push_back(t.cpu());
    }
    // Nearest rank on a sorted copy, so the caller's order survives. With 10 values, p 0.5 gives
    // index 5, the upper of the two middle ones, and p 0.95 gives index 9, the largest; with 200
    // values p 0.95 gives index 189. An empty list gives 0 before size() - 1 could wrap.
    static double percentile(std::vector<double> v, double p)
    {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
    }
    double percentile(double p) const { return percentile(runs, p); }
    double median() const { return percentile(0.5); }
};

// The goal is printed beside the figures and not enforced: a missed goal does not fail the run.
void print(const char* what, const Figures& f, double goal)
{
    std::printf("%-48s median %7.2f ms  p95 %7.2f ms  cpu median %7.2f ms  p95 %7.2f ms  (goal %5.1f ms, %zu runs)\n", what, f.median(),
                f.percentile(0.95), Figures::percentile(f.cpu, 0.5), Figures::percentile(f.cpu, 0.95), goal, f.runs.size());
    std::fflush(stdout);
}

// The notes' Latest data sets, filled once.
TdmNotes& latest()
{
    // Built on the first call and shared by the benchmarks that follow, which call this before
    // their timers start. A benchmark that changes a cursor therefore has to put it back.
    static std::unique_ptr<TdmNotes> notes;
    if (!notes) {
        notes = std::make_unique<TdmNotes>();
        std::vector<QByteArray> pictures;
        for (int s = 1; s <= kSenders; ++s)
            pictures.push_back(senderPicture(s));
        fill(notes->GetMessageDataSet(false, 1).table(), kStatuses, 1, pictures);
        for (int kind = 2; kind <= 4; ++kind)
            fill(notes->GetMessageDataSet(false, kind).table(), kOtherKindRows, kind, pictures);
        // Kind 5 gets no rows from the loop above, but its cursor is positioned and later bound
        // like the other four.
        for (int kind = 1; kind <= 5; ++kind)
            notes->GetMessageDataSet(false, kind).first();
    }
    return *notes;
}

// Without bind, the panel is shown but empty, so a caller can time the binding itself. With bind,
// it comes back filled and painted, so a later step does not pay for the first paint. The panel is
// given the addresses of the cursors in notes, so notes has to outlive it.
std::unique_ptr<TfrmMicroblogStatusPanel> shownPanel(TdmNotes& notes, bool bind)
{
    auto panel = std::make_unique<TfrmMicroblogStatusPanel>();
    panel->resize(1200, 800);
    panel->show();
    QApplication::processEvents();
    if (bind) {
        // The same sequence as the timed part of FourPanesBoundAndPainted; keep the two alike so
        // that the other figures start from the state measured there.
        for (int kind = 1; kind <= 5; ++kind) {
            panel->SetDataSource(kind, &notes.GetMessageDataSet(false, kind));
            const int rows = notes.GetMessageDataSet(false, kind).recordCount();
            panel->SetMessageCounts(kind, rows, rows * 2);
        }
        panel->SetLayout(false, 1, 2);
        QApplication::processEvents();
        panel->repaint();
    }
    return panel;
}

// Ends a timed step. Pending events run first, so work the step has posted is counted in it and
// not in the next one; repaint then paints at once instead of scheduling an update. It needs a
// visible panel, as Qt skips repaint on a hidden widget.
void paintNow(TfrmMicroblogStatusPanel& panel)
{
    QApplication::processEvents();
    panel.repaint();
}

void FourPanesBoundAndPainted(benchmark::State& state)
{
    ensureApplication();
    TdmNotes& notes = latest();
    for (auto _ : state) {
        Figures f;
        for (int run = 0; run < kRuns; ++run) {
            // A new panel for each run, created and shown before the timer, so that no binding is
            // carried over. The figure is added before the panel is destroyed, which leaves its
            // teardown out.
            auto panel = shownPanel(notes, false);
            StepTimer t;
            for (int kind = 1; kind <= 5; ++kind) {
                panel->SetDataSource(kind, &notes.GetMessageDataSet(false, kind));
                const int rows = notes.GetMessageDataSet(false, kind).recordCount();
                panel->SetMessageCounts(kind, rows, rows * 2);
            }
            panel->SetLayout(false, 1, 2);
            paintNow(*panel);
            f.add(t);
        }
        print("four panes bound and painted (5,000 + 3 x 400)", f, 50);
        state.counters["median_ms"] = f.median();
    }
}

void WheelStep(benchmark::State& state)
{
    ensureApplication();
    TdmNotes& notes = latest();
    for (auto _ : state) {
        auto panel = shownPanel(notes, true);
        QWidget* viewport = panel->CardView(1)->Grid()->viewport();
        Figures f;
        for (int step = 0; step < 200; ++step) {
            const QPointF at(viewport->width() / 2.0, 40);
            // One notch is 120. Steps 0 to 149 scroll down and steps 150 to 199 scroll back up, so
            // both directions are in the percentile.
            QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, step < 150 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            StepTimer t;
            // sendEvent delivers synchronously, so the scrolling is done within the timed step.
            // The wheel goes to the viewport, while EndKey sends its key to the grid itself.
            QApplication::sendEvent(viewport, &e);
            paintNow(*panel);
            f.add(t);
        }
        print("a wheel step (200 steps)", f, 16);
        state.counters["median_ms"] = f.median();
        state.counters["p95_ms"] = f.percentile(0.95);
    }
}

void EndKey(benchmark::State& state)
{
    ensureApplication();
    TdmNotes& notes = latest();
    for (auto _ : state) {
        auto panel = shownPanel(notes, true);
        pv::CardView* grid = panel->CardView(1)->Grid();
        Figures f;
        for (int run = 0; run < kRuns; ++run) {
            // Moves back from the previous run's End and paints that before the timer starts, so
            // the way back is not part of the figure.
            panel->GoToMessage(0);
            paintNow(*panel);
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
            StepTimer t;
            QApplication::sendEvent(grid, &end);
            paintNow(*panel);
            f.add(t);
        }
        print("End", f, 30);
        state.counters["median_ms"] = f.median();
    }
}

void FocusedFriendFilterAndBack(benchmark::State& state)
{
    ensureApplication();
    TdmNotes& notes = latest();
    for (auto _ : state) {
        auto panel = shownPanel(notes, true);
        Figures f;
        for (int run = 0; run < kRuns; ++run) {
            StepTimer t;
            for (int kind = 1; kind <= 4; ++kind) {
                pv::DataCursor& c = notes.GetMessageDataSet(false, kind);
                // Senders 17 to 26, a different one in each run, so no run repeats an earlier
                // filter. Sender 17 wrote rows 88, 388 and so on: 17 rows of kind 1 and 2 in each
                // of kinds 2 to 4.
                c.setFilter(QStringLiteral("PQZJMBP_SENDER_ID = %1").arg(17 + run));
                c.setFiltered(true);
            }
            paintNow(*panel);
            for (int kind = 1; kind <= 4; ++kind) {
                pv::DataCursor& c = notes.GetMessageDataSet(false, kind);
                // Undoes the filter in reverse order, switching it off before its text is emptied.
                // The data sets are shared through latest(), so a filter left on would shrink what
                // the next run sees.
                c.setFiltered(false);
                c.setFilter(QString());
            }
            paintNow(*panel);
            f.add(t);
        }
        print("a focused-friend filter and back, repainted", f, 20);
        // The count is asked of the class and not of this panel, so decodes by panels of earlier
        // benchmarks may be in it.
        std::printf("%-48s %d of %d senders\n", "pictures decoded", TframNoteCardView::PictureDecodeCount(), kSenders);
        std::fflush(stdout);
        state.counters["median_ms"] = f.median();
    }
}

// One iteration, because the benchmarks repeat their steps themselves; the library would otherwise
// choose its own count. The library's time covers the whole function, setup included, so the
// counters and the printed lines are the figures to read.
BENCHMARK(FourPanesBoundAndPainted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WheelStep)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EndKey)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FocusedFriendFilterAndBack)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Created before the library starts. The command line goes to the benchmark library alone, as
    // Qt has its own argument list.
    ensureApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
