#pragma once
// The small pictures of the formatting buttons, drawn rather than loaded, so that the "Format" group
// shows icon buttons and fits a 1280-pixel screen. The colour buttons' pictures leave their lowest
// four rows free for the colour bar the colour picker draws.
#include <QPixmap>
#include <QString>

// A 16 x 16 picture for the action of that object name; a null picture for any other action.
QPixmap PvJFormatGlyph(const QString& actionName);
