/*
 * Runs one reminder engine and its window for the session. Starting stops an earlier run first and
 * attaches the window before the engine starts, so items already due have somewhere to show.
 */
#include "app/PvJAppReminders.h"

#include "main_window/frmPvJMain.h"
#include "notes/PvJReminderEngine.h"
#include "notes/framScheduler.h"
#include "notes/frmPvJReminders.h"

#include <QPointer>
#include <memory>

namespace {
std::unique_ptr<TPvJReminderEngine> g_engine;
QPointer<TfrmPvJReminders> g_window;
} // namespace

void PvJStartReminders()
{
    PvJStopReminders();
    g_engine = std::make_unique<TPvJReminderEngine>();
    PvJReminderEngine = g_engine.get();
    g_window = new TfrmPvJReminders(nullptr);
    g_window->Attach(g_engine.get());
    g_window->OnOpenItem = [](std::int32_t eventId) {
        if (frmPvJMain && frmPvJMain->framScheduler) {
            frmPvJMain->ShowModule(kModuleOrganizer, true);
            frmPvJMain->framScheduler->EditEvent(eventId);
        }
    };
    // What is already due shows once now.
    g_engine->Start();
}

void PvJStopReminders()
{
    if (g_engine)
        g_engine->Stop();
    // The window goes before the engine it is attached to. Without a started session this deletes
    // a null pointer, which does nothing.
    delete g_window.data();
    PvJReminderEngine = nullptr;
    g_engine.reset();
}
