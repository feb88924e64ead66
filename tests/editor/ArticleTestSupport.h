#pragma once
// What the entry tests share: the "Unfiled" collection (-2) the store needs, home and XDG folders of
// the test's own, and a count of Qt's warnings about thread affinity.
#include "common/TestSupport.h"
#include "core/db/DbTestSupport.h"
#include "core/db/FirebirdEmbedded.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <atomic>
#include <gtest/gtest.h>

namespace edtest {

inline void AddUnfiledCollection(const QString& path)
{
    pvtest::addUnfiledCollection(path);
}

// Caches and settings of the code under test go into a folder of the test process.
inline void UseOwnHomeFolders()
{
    pvtest::useOwnHomeFolders();
}

// Counts Qt's warnings that mention threads while it lives.
class ThreadWarningCounter {
public:
    ThreadWarningCounter()
    {
        count() = 0;
        previous() = qInstallMessageHandler(&Handle);
    }
    ~ThreadWarningCounter() { qInstallMessageHandler(previous()); }
    int Count() const { return count().load(); }

private:
    static std::atomic<int>& count()
    {
        static std::atomic<int> n{0};
        return n;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("thread"), Qt::CaseInsensitive))
            ++count();
        if (previous())
            previous()(type, context, message);
    }
};

} // namespace edtest
