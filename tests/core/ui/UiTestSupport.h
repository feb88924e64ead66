#pragma once
// Helpers for driving the forms under the offscreen platform.
#include "common/TestSupport.h"
#include "core/ui/PvJObjThemeManager.h"
#include "core/ui/UiContext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include "common/ProgramPath.h"

namespace uitest {

// Runs action on the modal window once one is up (polls the event loop of the modal call).
inline void whenModal(std::function<void(QWidget*)> action, QWidget* other = nullptr)
{
    auto tries = std::make_shared<int>(0);
    auto timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action, other] {
        QWidget* modal = QApplication::activeModalWidget();
        if ((modal && modal != other) || ++*tries > 2000) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

// Deletes the forms that closed themselves.
inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A theme folder and settings file of the test's own; the theme manager starts afresh.
class ThemeSandbox {
public:
    ThemeSandbox()
    {
        QDir().mkpath(themeFolder());
        pv::ui::setThemeFolder(themeFolder());
        pv::ui::setThemeSettingsFile(m_dir.file(QStringLiteral("Theme.ini")));
        pv::ui::setFormsFolder(m_dir.file(QStringLiteral("Forms")));
        TPvJObjThemeManager::FreeInstance();
    }
    ~ThemeSandbox()
    {
        flushDeletes();
        TPvJObjThemeManager::FreeInstance();
        pv::ui::setThemeSettingsFile(QString());
        pv::ui::setFormsFolder(QString());
    }
    QString themeFolder() const { return m_dir.file(QStringLiteral("Theme")) + QLatin1Char('/'); }
    QString settingsFile() const { return m_dir.file(QStringLiteral("Theme.ini")); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.file(name); }
    // Copies the shipped theme files into the folder.
    void copyShippedThemes() const
    {
        QDir source(pvtest::programPath(PV_THEME_SOURCE_DIR));
        for (const QString& name : source.entryList({QStringLiteral("*.pvtheme")}, QDir::Files))
            QFile::copy(source.filePath(name), themeFolder() + name);
    }

private:
    pvtest::TempFolder m_dir;
};

} // namespace uitest
