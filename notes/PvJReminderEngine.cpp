#include "notes/PvJReminderEngine.h"

TPvJReminderEngine* PvJReminderEngine = nullptr;

// Stand-ins until the reminders land.
TPvJReminderEngine::TPvJReminderEngine(QObject* parent) : QObject(parent) {}
TPvJReminderEngine::~TPvJReminderEngine() = default;
void TPvJReminderEngine::Start() {}
void TPvJReminderEngine::Stop() {}
void TPvJReminderEngine::Refresh() {}
void TPvJReminderEngine::CheckDue() {}
void TPvJReminderEngine::Dismiss(std::int32_t) {}
void TPvJReminderEngine::Snooze(std::int32_t, int) {}
QDateTime TPvJReminderEngine::ArmedFor() const { return m_armedFor; }
double TPvJReminderEngine::ReminderDateFor(double start, int minutes) { return start - minutes / 1440.0; }
QDateTime TPvJReminderEngine::now() const { return Clock ? Clock() : QDateTime::currentDateTime(); }
IPvQjDBTaskScheduler& TPvJReminderEngine::store() { return *Store; }
