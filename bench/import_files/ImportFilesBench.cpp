// Figures of the import-files wizard: 1,000 text files of 10 KB imported as entries, with the
// progress per file and the longest pause of the main thread's event loop. Prints its figures.
#include "../EntryBenchSupport.h"

#include "editor/PvQjArticleTask.h"
#include "main_window/frmPvJWizardImportFile.h"
#include "platform/DateTime.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// Imports generated text files by triggering the wizard's own Next action and prints one line of
// figures. It sets up a temporary entry database, writes the files, connects an article task to
// the wizard, and then pumps the event loop itself until the import ends, timing each pass. The
// clock starts before the first trigger, so the total also covers moving through the wizard.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const pvbench::EntryDatabase db = pvbench::newEntryDatabase(dir, QStringLiteral("import.PVQJ"));
    const TPvQjDBAuthenticateToken& token = db.token;

    constexpr int kFiles = 1000;
    QByteArray text;
    // The line is 81 bytes, so the loop stops after 127 of them, at 10,287 bytes.
    while (text.size() < 10 * 1024)
        text += "A quiet day by the sea; the boats came in early and the market was full of fish.\n";
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        const QString f = dir.filePath(QStringLiteral("day %1.txt").arg(i));
        QFile out(f);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(f));
        out.write(text);
        files << f;
    }

    QWidget panel;
    auto task = pv::makeIntf<TPvQjArticleTask>();
    task->Initialize(token);
    task->SetContainers({{&panel, 1}});
    TfrmPvJWizardImportFile wizard(nullptr, pv::IntfPtr<IPvQjArticleTaskUI>(task.get()));
    wizard.PrepareImportFiles(false);
    wizard.AddFiles(files);
    int progress = 0;
    wizard.OnFileImported = [&](const TPvQjImportFileCompleteRec&) { ++progress; };
    QElapsedTimer timer;
    timer.start();
    wizard.acNext->trigger();
    wizard.acNext->trigger();
    qint64 longestPause = 0;
    // Taken after both triggers, so time spent inside them counts in the total but not in the
    // longest pause.
    qint64 last = timer.nsecsElapsed();
    while (wizard.Importing()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = timer.nsecsElapsed();
        // processEvents takes no new events after 5 ms, so a much longer pass means that one
        // handler held the main thread.
        longestPause = std::max(longestPause, now - last);
        last = now;
    }
    std::printf("%d text files of 10 KB: %d successful, %d failed, %d progress reports  %8.1f ms  longest event-loop pause %6.1f ms\n", kFiles,
                wizard.Counts().Successful, wizard.Counts().Failed, progress, timer.nsecsElapsed() / 1e6, longestPause / 1e6);
    return 0;
}
