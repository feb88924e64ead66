#pragma once
// What the sign-in form's source files share: its message codes, the path role of its lists and the
// label that shows a path.
#include "core/PvJBackupRestore.h"

#include <QLabel>
#include <QPainter>
#include <QString>

namespace pv::loaddb {

inline constexpr int kMsgBackup = 3454;
inline constexpr int kMsgRestore = 3470;
inline constexpr int kPathRole = Qt::UserRole + 1;

inline bool isBackupFile(const QString& path)
{
    return path.toUpper().endsWith(kBackupExtension.toUpper());
}

// Shows a path elided in the middle to the width it is given, the whole path in its tool tip; the
// path never widens the window.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setPath(const QString& path)
    {
        setText(path);
        setToolTip(path);
    }
    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        return {fontMetrics().averageCharWidth() * 20 + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect r = contentsRect();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width()));
    }
};

} // namespace pv::loaddb
