#pragma once
// How the hub's handlers and callbacks report a failure: the "Called from" text, and a body whose
// failure is logged instead of crossing into a library's thread.
#include <QDebug>
#include <QString>

#include <exception>

inline QString PvJCalledFrom(const QString& context, const QString& details)
{
    return QStringLiteral("Called from: %1\r\nError Details: %2").arg(context, details);
}

template <class F>
void PvJReported(const char* where, F&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        qWarning("%s: %s", where, e.what());
    } catch (...) {
        qWarning("%s: unknown error", where);
    }
}
