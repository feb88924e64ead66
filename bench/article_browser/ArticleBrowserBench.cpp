// Figures of the article browser: Next from one entry of about 1.6 KB of text to the following one,
// over 60 entries (each step until the shown entry is loaded and painted). Prints its figures.
#include "../EntryBenchSupport.h"

#include "article_library/frmPvJArticleBrowser.h"
#include "editor/PvQjArticleTask.h"
#include "platform/DateTime.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

// Writes 60 entries through the article task itself, then steps the browser through them in one
// window. A failed save, a browser that does not open or a last entry that is not reached ends the
// run through qFatal, so no figure comes from a broken run.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin in the QApplication constructor, so this has to come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const pvbench::EntryDatabase db = pvbench::newEntryDatabase(dir, QStringLiteral("browser.PVQJ"));
    const TPvQjDBAuthenticateToken& token = db.token;

    constexpr int kEntries = 60;
    QWidget panel;
    panel.resize(600, 400);
    QString body;
    // The sentence has 86 characters, so the loop stops after 19 copies, at 1,634.
    while (body.size() < 1600)
        body += QStringLiteral("The morning was grey and the river ran high under the old stone bridge near the mill. ");
    TPvJArticleTitleInfoArray entries;
    for (int i = 0; i < kEntries; ++i) {
        auto task = pv::makeIntf<TPvQjArticleTask>();
        task->Initialize(token);
        task->SetContainers({{&panel, 1}});
        task->New(1, 0, -2, pv::Today());
        task->LoadContentIntoEditor(true);
        task->InsertText(body, false);
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        task->GetProperties(p);
        p->SetTitle(QStringLiteral("Entry %1").arg(i + 1));
        if (!task->Save())
            qFatal("save failed");
        // The browser gets its list from memory; the id is read after Save, from the task that
        // wrote the entry.
        TPvJArticleTitleInfoRec e;
        e.ArticleId = p->GetArticleId();
        e.Title = p->GetTitle();
        e.ArticleDateTime = pv::Now();
        e.LastModified = pv::Now();
        entries.append(e);
        task->Finish();
    }

    auto task = pv::makeIntf<TPvQjArticleTask>();
    task->Initialize(token);
    QPointer<TfrmPvJArticleBrowser> browser =
        TfrmPvJArticleBrowser::ShowArticleBrowser(pv::IntfPtr<IPvQjArticleTaskUI>(task.get()), entries, entries.first().ArticleId);
    if (!browser)
        qFatal("the browser did not open");
    // Runs what opening the window left in the queue, so the first step is not charged for it.
    QCoreApplication::processEvents();
    std::vector<double> steps;
    // The browser opens on the first entry, so 60 entries give 59 steps.
    for (int i = 1; i < kEntries; ++i) {
        QElapsedTimer timer;
        timer.start();
        // A disabled action ignores trigger; the check after the loop would show it.
        browser->acNextArticle->trigger();
        browser->repaint();
        QCoreApplication::processEvents();
        steps.push_back(timer.nsecsElapsed() / 1e6);
    }
    TPvJArticleTitleInfoRec shown;
    browser->GetCurrentArticle(shown);
    if (shown.ArticleId != entries.last().ArticleId)
        qFatal("Next did not reach the last entry");
    std::sort(steps.begin(), steps.end());
    double sum = 0;
    for (double s : steps)
        sum += s;
    // With 59 sorted steps, index 29 is the exact middle and the last one is the slowest.
    std::printf("browser Next over %d entries of 1.6 KB: mean %6.1f ms  median %6.1f ms  slowest %6.1f ms\n", kEntries,
                sum / steps.size(), steps[steps.size() / 2], steps.back());
    delete browser.data();
    return 0;
}
