// The editor window's figures on a stored entry of about 1 MB of text with 20 pictures: opening it
// to a usable window (bound, laid out, painted, caret in view) and the window's own binding; the
// command state following a caret move; replace all of 10,000 matches.
#include "bench/DbBenchSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/PvQjSchemaEngine.h"
#include "core/db/dmQessikDB.h"
#include "core/ui/PvJLibDlg.h"
#include "editor/dmArticleManagerUtils.h"
#include "editor_window/frmPvJDlgFindReplace.h"
#include "editor_window/frmPvJRichTextEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include "tests/common/ProgramPath.h"

namespace {

// Points at main's local folder and does not own it. The session puts its database and picture
// files there, so main sets it before the first benchmark runs.
QTemporaryDir* g_benchDir = nullptr;

// Restarts the timer as it reads it, so a further call would measure from this point on.
double msSince(QElapsedTimer& t)
{
    const double v = t.nsecsElapsed() / 1e6;
    t.restart();
    return v;
}

// Takes its own copy to sort, so the caller's list keeps the order of the runs. With 7 values it
// returns the one at index 3; with an even count, the upper of the middle two; with none, 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Finds the window through Qt's list of top-level widgets, because the utilities' calls are used
// here without a returned form. That list promises no opening order, so callers keep one editor
// window open at a time. Returns null when none is visible.
TfrmPvJRichTextEditor* LastEditorWindow()
{
    TfrmPvJRichTextEditor* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w); form && form->isVisible())
            found = form;
    return found;
}

void CloseEditorWindows()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TfrmPvJRichTextEditor*>(w)) {
            // The flag is cleared before the close is asked for, since windows are closed here
            // with unsaved text, as after a replace all.
            form->SetModified(false);
            form->CloseFromApplication();
        }
    // Deferred deletions otherwise wait for control to return to an event loop. Sending them now
    // means a window closed with deleteLater is gone before the next one is opened or timed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The text view is looked up among the children of the task's handle, at any depth; the result is
// null if there is none.
QTextEdit* ViewOf(TfrmPvJRichTextEditor* form)
{
    return form->Task()->GetHandle()->findChild<QTextEdit*>();
}

// A signed-in database with the utilities, the window registered and one stored entry.
struct Session {
    QString path;
    pv::IntfPtr<IPvQjDBTask> db;
    TPvQjDBAuthenticateToken token;
    std::unique_ptr<TdmArticleManagerUtils> utils;
    std::int32_t id = 0;
    // Set by the window opener on each opening and read by the open benchmark straight after, so
    // it holds the figure of the latest window only.
    double lastBindMs = 0;

    Session()
    {
        path = g_benchDir->filePath(QStringLiteral("window.PVQJ"));
        {
            // The schema is created in this inner scope through a task of its own, so that the
            // database is closed before the sign-in below opens the same file.
            TdmQessikDB data(pvbench::newTask());
            const auto result = TPvQjSchemaEngine::RunSchemaScript(data, path, 0);
            if (!result.Success)
                qFatal("create failed: %s", qPrintable(result.Message));
            data.Execute(QStringLiteral("insert into PV_QZJ_ARTICLE_GROUP (PQZJAG_ID, PQZJAG_NAME, PQZJAG_TYPE) values (-2, 'U', 1)"));
            data.Commit();
            data.CloseDatabase();
        }
        db = pvbench::newTask();
        if (db->SignIn(path, kNoPasswordMarker, token, 1) != 0)
            qFatal("sign-in failed");
        TfrmPvJRichTextEditor::Register();
        // The program's opener, with the window's binding timed.
        TdmArticleManagerUtils::SetWindowOpener([this](const pv::IntfPtr<IPvQjArticleTaskUI>& task, const QString& font, int value) {
            // The unique_ptr owns the form until it is bound, so an exception from BindTask would
            // not leak it. After release, CloseEditorWindows is what ends it. The timer covers
            // BindTask alone, not the form's construction or show.
            auto form = std::make_unique<TfrmPvJRichTextEditor>();
            form->SetTitleFontName(font);
            QElapsedTimer t;
            t.start();
            form->BindTask(task, value);
            lastBindMs = t.nsecsElapsed() / 1e6;
            form.release()->show();
        });
        utils = std::make_unique<TdmArticleManagerUtils>();
        // The global is set before the first article is opened and borrows the object that utils
        // owns.
        dmArticleManagerUtils = utils.get();
        utils->SetAuthenticateToken(token);

        // The entry is written through a real window: NewArticle runs the opener set above, and
        // the form it shows is then found among the top-level widgets.
        utils->NewArticle();
        TfrmPvJRichTextEditor* form = LastEditorWindow();
        if (!form)
            qFatal("no window");
        form->TitleEdit()->setText(QStringLiteral("A long entry"));
        const QString paragraph = QStringLiteral("The quick brown fox jumps over the lazy dog. ").repeated(20);
        TPvQjInsertPictureSelectionRec pictures;
        pictures.Kind = 4;
        pictures.Height = pictures.Width = -1;
        // Each round adds 55 paragraphs of 900 characters and one picture, so 20 rounds give
        // 990,000 characters. The hue goes from 0 to 285, within the range fromHsv accepts.
        for (int i = 0; i < 20; ++i) {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 15, 200, 200));
            const QString file = g_benchDir->filePath(QStringLiteral("p%1.png").arg(i));
            image.save(file, "PNG");
            for (int k = 0; k < 55; ++k)
                form->Task()->InsertText(paragraph, true);
            pictures.Sources = {file};
            form->Task()->InsertPictureSelection(pictures, true);
        }
        // The benchmarks open the entry from the store by id, so a failed save ends the program
        // here.
        if (!form->SaveArticle())
            qFatal("save failed");
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        form->Task()->GetProperties(p);
        id = p->GetArticleId();
        CloseEditorWindows();
    }
    // Windows go first, while the utilities they were opened with still exist. The global is
    // cleared before its object is destroyed, so it never dangles. The database task goes last, as
    // a member declared before utils.
    ~Session()
    {
        CloseEditorWindows();
        dmArticleManagerUtils = nullptr;
        utils.reset();
    }
};

// Ended before the application object, since it holds windows.
std::unique_ptr<Session> g_session;

// Built on the first call, which each benchmark makes ahead of its loop, so creating the database
// and the entry is not timed.
Session& TheSession()
{
    if (!g_session)
        g_session = std::make_unique<Session>();
    return *g_session;
}

// Opened from the store to a window a user can type into.
void BM_OpenStoredEntryToUsableWindow(benchmark::State& state)
{
    Session& s = TheSession();
    std::vector<double> open, bind;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        s.utils->OpenArticle(s.id);
        TfrmPvJRichTextEditor* form = LastEditorWindow();
        // Runs the event loop until the window system reports the window as exposed, and gives up
        // after a time limit, so this wait is part of the figure.
        if (!form || !QTest::qWaitForWindowExposed(form))
            qFatal("the window did not show");
        QTextEdit* view = ViewOf(form);
        view->setFocus();
        view->ensureCursorVisible();
        // repaint paints before it returns, whereas update would only queue the work and let it
        // slip past the end of the measurement.
        form->repaint();
        view->viewport()->repaint();
        QApplication::processEvents();
        open.push_back(msSince(t));
        bind.push_back(s.lastBindMs);
        // Closing is kept out of the library's own timing; the open figure was already taken
        // above.
        state.PauseTiming();
        CloseEditorWindows();
        state.ResumeTiming();
    }
    state.counters["open_median_ms"] = median(open);
    state.counters["binding_median_ms"] = median(bind);
    std::printf("open to usable window: median %.1f ms (goal 500), binding: median %.1f ms (goal 100)\n", median(open),
                median(bind));
}
BENCHMARK(BM_OpenStoredEntryToUsableWindow)->Unit(benchmark::kMillisecond)->Iterations(7);

// One key press moves the caret; the window's buttons follow before it returns.
void BM_CommandStateFollowsCaretMove(benchmark::State& state)
{
    Session& s = TheSession();
    s.utils->OpenArticle(s.id);
    TfrmPvJRichTextEditor* form = LastEditorWindow();
    // setFocus takes effect only in the active window, so the form is activated first and the
    // events are then handled before any key is sent.
    QApplication::setActiveWindow(form);
    QTextEdit* view = ViewOf(form);
    view->setFocus();
    QApplication::processEvents();
    const int moves = 1000;
    std::vector<double> each;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // A hundred steps right, then a hundred left: at i = 99 the caret is 100 places on, at i =
        // 199 it is back. Every batch of 1,000 moves thus covers the same stretch of text five
        // times.
        for (int i = 0; i < moves; ++i)
            QTest::keyClick(view, i % 200 < 100 ? Qt::Key_Right : Qt::Key_Left);
        // Each batch gives one mean per move, and the figure reported is the median of those
        // means.
        each.push_back(t.nsecsElapsed() / 1e6 / moves);
    }
    state.counters["per_move_ms"] = median(each);
    std::printf("command state after a caret move: %.3f ms a move (goal 1)\n", median(each));
    CloseEditorWindows();
}
BENCHMARK(BM_CommandStateFollowsCaretMove)->Unit(benchmark::kMillisecond)->Iterations(5);

// Replace all of 10,000 matches as a user does it: Replace on the Review tab, the two texts typed
// into the window, a click on Replace All; the count is read back from the editor's view.
void BM_ReplaceAllTenThousand(benchmark::State& state)
{
    Session& s = TheSession();
    std::vector<double> runs;
    qsizetype replaced = 0, left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.utils->NewArticle();
        TfrmPvJRichTextEditor* form = LastEditorWindow();
        // 100 paragraphs with 100 needles each make the 10,000 matches. The text has no "pin" of
        // its own, so counting that word afterwards counts the replacements.
        for (int i = 0; i < 100; ++i)
            form->Task()->InsertText(QStringLiteral("a needle in hay ").repeated(100), true);
        // The commands work while the user is in the entry.
        QApplication::setActiveWindow(form);
        ViewOf(form)->setFocus();
        QApplication::processEvents();
        form->Action(QStringLiteral("acReplace"))->trigger();
        TfrmPvJDlgFindReplace* dialog = form->FindDialog();
        if (!dialog->isVisible())
            qFatal("the replace window did not open");
        // keyClicks types into whatever the field already holds, so each field is emptied first.
        dialog->edFindText->clear();
        QTest::keyClicks(dialog->edFindText, QStringLiteral("needle"));
        dialog->edReplaceText->clear();
        QTest::keyClicks(dialog->edReplaceText, QStringLiteral("pin"));
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        // The click is delivered directly, not queued, so the button's handler has run by the time
        // the next line reads the clock.
        QTest::mouseClick(dialog->btnReplaceAll, Qt::LeftButton);
        runs.push_back(msSince(t));
        state.PauseTiming();
        const QString text = ViewOf(form)->toPlainText();
        replaced = text.count(QStringLiteral("pin"));
        left = text.count(QStringLiteral("needle"));
        dialog->hide();
        CloseEditorWindows();
        state.ResumeTiming();
    }
    // The counts come from the last iteration. Checking both catches matches that were missed as
    // well as a run that replaced nothing, in which case the time would mean little.
    if (replaced != 10000 || left != 0)
        qFatal("replace all changed %lld of 10000 matches, %lld left", qlonglong(replaced), qlonglong(left));
    state.counters["replace_all_ms"] = median(runs);
    std::printf("replace all of 10,000 matches: median %.1f ms (goal 1000), %lld replaced\n", median(runs),
                qlonglong(replaced));
}
BENCHMARK(BM_ReplaceAllTenThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform as it is built. A
    // platform set by the caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_benchDir = &dir;
    pvbench::useEngineFolders(dir);
    // Moves the home folder into the temporary one, so files looked up through HOME stay inside
    // it.
    qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    for (const char* lib : {"PvQjDBTask", "PvLkHTMLTask", "PvSystemService", "PvLkImageRes", "PvInetService", "PvLkSystemRes"})
        LoadServiceLibrary(QString::fromLatin1(lib));
    // Questions and notices answer themselves.
    pv::setMessageService([](TPvJMessageRequest& r) { return r.DefaultResult ? r.DefaultResult : kMrOk; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Ends the session while the application and the temporary folder with its database still
    // exist; both are locals of this function, and the global would otherwise outlive them.
    g_session.reset();
    benchmark::Shutdown();
    return 0;
}
