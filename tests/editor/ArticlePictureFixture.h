#pragma once
// A signed-in database-task instance over a fresh database, the libraries the picture code binds,
// and small pictures written by Qt.
#include "common/TestSupport.h"
#include "core/binder/PvJDLLBinder.h"
#include "core/db/DbTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include "common/ProgramPath.h"

namespace edtest {

inline void LoadPictureLibraries()
{
    pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
    LoadServiceLibrary(QStringLiteral("PvInetService"));
    LoadServiceLibrary(QStringLiteral("PvLkSystemRes"));
}

struct DBSession {
    pvtest::TempDatabase file;
    pv::IntfPtr<IPvQjDBTask> task = pvtest::newDBTask();
    TPvQjDBAuthenticateToken token;
    DBSession() { EXPECT_EQ(task->SignIn(file.path(), kNoPasswordMarker, token, 1), 0); }
};

inline QString WritePicture(const QString& path, int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 220));
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}

// Runs the main thread's events until the condition holds; a guard against a hang, not a measure.
inline bool ProcessEventsUntil(const std::function<bool()>& condition, int guardMs = 60000)
{
    QDeadlineTimer guard(guardMs);
    while (!condition()) {
        if (guard.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace edtest
