#pragma once
// Looking for the spelling underline on a view as the user sees it.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace edtest {

// Red pixels of viewport, grabbed after pending paints, in the band under the line of the caret rectangles
// start and end (the two ends of a word).
inline int RedPixelsUnder(QWidget* viewport, const QRect& start, const QRect& end)
{
    QApplication::processEvents();
    const QImage shot = viewport->grab().toImage();
    int red = 0;
    for (int y = start.bottom() - 4; y <= start.bottom() + 3; ++y)
        for (int x = start.left(); x <= end.left(); ++x) {
            if (!shot.rect().contains(x, y))
                continue;
            const QColor px = shot.pixelColor(x, y);
            red += px.red() > 180 && px.green() < 90 && px.blue() < 90;
        }
    return red;
}

} // namespace edtest
