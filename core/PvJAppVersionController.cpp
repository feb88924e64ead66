/*
 * Brings the stored user-interface version up to kUIVersion. CheckUIVersion reads the number, runs
 * each step above it in ascending order and stores the new number last, so an interrupted run
 * repeats its steps.
 */
#include "core/PvJAppVersionController.h"

#include <QFile>

TPvJAppVersionController* PvJAppVersionController = nullptr;

namespace {
constexpr TPvRegRoot kCurrentUser = 0x80000001u;
}

const QString& TPvJAppVersionController::KeyPath()
{
    static const QString key = QStringLiteral("\\Software\\Parvane\\Parvane Qessik\\Qessik Jotara");
    return key;
}

const QString& TPvJAppVersionController::ValueName()
{
    static const QString name = QStringLiteral("AppUIVersion");
    return name;
}

TPvJAppVersionController::TPvJAppVersionController(const QString& legacyLayoutFile, const QString& registryStore)
    : m_reg(registryStore), m_legacyLayoutFile(legacyLayoutFile)
{
}

int TPvJAppVersionController::ReadUIVersion()
{
    std::int32_t value = 0;
    if (!m_reg.ReadInteger(kCurrentUser, KeyPath(), value, ValueName()))
        return 0;
    return value;
}

bool TPvJAppVersionController::WriteUIVersion(int value)
{
    return m_reg.WriteInteger(kCurrentUser, KeyPath(), value, ValueName());
}

int TPvJAppVersionController::CheckUIVersion()
{
    m_version = ReadUIVersion();
    if (m_version >= kUIVersion)
        return m_version;
    // A stored 0 starts at step 1, and so does a negative value: -3 gives max(-2, 1) = 1.
    for (int v = qMax(m_version + 1, 1); v <= kUIVersion; ++v)
        MigrateUIVersion(v);
    return WriteUIVersion(kUIVersion) ? kUIVersion : 0;
}

void TPvJAppVersionController::MigrateUIVersion(int version)
{
    // Steps can run again when storing the version failed, so a file already gone is no error.
    if (version == 1 && !m_legacyLayoutFile.isEmpty() && QFile::exists(m_legacyLayoutFile))
        QFile::remove(m_legacyLayoutFile);
}
