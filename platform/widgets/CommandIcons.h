#pragma once
// The pictures of commands: icons of the desktop's icon theme by their freedesktop names
// ("document-save", "format-text-bold"). Without a desktop naming a theme (the offscreen platform,
// a bare X server) the Adwaita theme of the system's icon folders is used. Every window takes its
// command pictures from here, so there is one place that names the theme.
#include <QIcon>

class QAction;

namespace pv {

// Makes the icon theme usable; idempotent, called by the functions below.
void EnsureIconTheme();
// The theme's icon of that name, else of its "-symbolic" form; null when the theme has neither.
QIcon CommandIcon(const QString& name);
// Gives the action that icon (kept when the theme has none).
void SetCommandIcon(QAction* action, const QString& name);

} // namespace pv
