#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace pvtest {

// The build passes folders and files (PV_BIN_DIR, PV_TEST_SOURCE_DIR, ...) relative to the folder of
// the program, so that clones in other folders compile the same objects; this makes them whole.
// It reads the program's own path, so it works before QCoreApplication exists and whatever the
// current folder is.
inline QString programPath(const char* relative)
{
    static const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString path = QString::fromUtf8(relative);
    // A trailing slash stays: callers append file names to it.
    const QString whole = QDir::cleanPath(folder + QLatin1Char('/') + path);
    return path.endsWith(QLatin1Char('/')) ? whole + QLatin1Char('/') : whole;
}

} // namespace pvtest
