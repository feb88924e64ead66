#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Widgets tests run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never reach the desktop's session bus: alerts would pop up as the user's notifications.
    // A test that needs a bus starts a private one.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Qt's own settings (the file dialog's history and last folder) stay with this run: a folder one
    // test visits must not become where the next run's dialogs start.
    QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
