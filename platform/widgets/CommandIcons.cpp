/*
 * Resolves command names to icons of the current theme, after a one-time setup that widens the
 * search paths and fills in a theme where the platform names none. An action without a matching
 * icon is left untouched.
 */
#include "platform/widgets/CommandIcons.h"

#include <QAction>
#include <QDir>
#include <QStandardPaths>

namespace pv {

void EnsureIconTheme()
{
    // The static's initializer runs at the first call only, so a theme set later is not
    // overwritten.
    static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            paths << QDir(data).filePath(QStringLiteral("icons"));
        paths << QStringLiteral("/usr/share/icons");
        paths.removeDuplicates();
        QIcon::setThemeSearchPaths(paths);
        // hicolor is the freedesktop fallback theme, so it counts as having no theme.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        if (QIcon::fallbackThemeName().isEmpty())
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)done;
}

QIcon CommandIcon(const QString& name)
{
    EnsureIconTheme();
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() && !name.endsWith(QLatin1String("-symbolic")))
        icon = QIcon::fromTheme(name + QLatin1String("-symbolic"));
    return icon;
}

void SetCommandIcon(QAction* action, const QString& name)
{
    const QIcon icon = CommandIcon(name);
    if (!icon.isNull())
        action->setIcon(icon);
}

} // namespace pv
