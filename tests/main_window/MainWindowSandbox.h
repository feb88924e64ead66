/*
 * Gives a test fixture a private environment for a main window, to be used as a protected base.
 * Setup redirects the environment variables first, then loads the service libraries, publishes the
 * settings storage through a global pointer and installs the window host. Teardown takes the host
 * and the storage away again and puts the saved variables back.
 */
#pragma once
// What a test of the main window sets up around it: a private home with its settings tree, the
// service libraries the window uses, and the application controller's main-window host.
#include "common/TestSupport.h"
#include "core/ui/UiTestSupport.h"

#include "core/PvQjFileStorage.h"
#include "core/PvQjSystemTrayManager.h"
#include "core/binder/PvJDLLBinder.h"
#include "main_window/PvJMainWindowHost.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>
#include <utility>
#include "common/ProgramPath.h"

class MainWindowSandbox {
protected:
    void setUpSandbox()
    {
        for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            m_saved.append({var, qgetenv(var)});
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.file(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.file(QStringLiteral("data")).toUtf8());
        pv::setServiceLibraryFolder(pvtest::programPath(PV_BIN_DIR));
        for (const char* lib : {"PvSystemService", "PvLkImageRes", "PvLkSystemRes"})
            LoadServiceLibrary(QString::fromLatin1(lib));
        m_storage = std::make_unique<TPvQjFileStorage>(m_home.file(QStringLiteral("settings")));
        PvQjFileStorage = m_storage.get();
        PvJInstallMainWindowHost();
    }
    void tearDownSandbox()
    {
        // Windows queued for deletion go first, while the host and the storage still exist.
        uitest::flushDeletes();
        PvJRemoveMainWindowHost();
        // The global only borrows the storage, so it is cleared before the owner frees it.
        PvQjFileStorage = nullptr;
        m_storage.reset();
        // The override is static and would otherwise reach the next test, also after an assertion
        // ended this one early.
        TPvQjSystemTrayManager::SetTrayAvailableOverride(std::nullopt);
        for (const auto& [var, value] : m_saved)
            qputenv(var, value);
    }
    QString settings(int number) const { return m_storage->FilePath(number); }

    uitest::ThemeSandbox m_themes;
    pvtest::TempFolder m_home;
    std::unique_ptr<TPvQjFileStorage> m_storage;
    QList<std::pair<const char*, QByteArray>> m_saved;
};
