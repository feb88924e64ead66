// The factory export of PvLkImageRes. The program's pictures are our own artwork, drawn once per
// process and kept as PNG bytes; the image-list pictures are icon-theme files compiled in as a resource.
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "companion/PvLkImageRes/PvLkEmoticonGroups.h"

#include "platform/LibraryExport.h"

#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// Sizes both the tile colours and the icon cache, and bounds the indexes callers may ask for.
// Raising it needs a further colour in drawIcon().
constexpr int kImageCount = 9;
constexpr int kSplashWidth = 400;
constexpr int kSplashHeight = 314;

const QColor kInk(0x4A, 0x1F, 0x6E);
const QColor kAccent(0xF0, 0x01, 0x7E);

// An image that cannot be encoded leaves the bytes empty, which the class below treats as not
// drawn yet and write() reports as false.
QByteArray toPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Text needs the font database of a running GUI application; without one the picture has no lettering.
bool canDrawText()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// An open journal with a quill: the program's mark.
void drawJournal(QPainter& p, const QRectF& r)
{
    // All points are fractions of the rectangle, so the same drawing serves the splash at 120 by
    // 100 and a window icon at 30 by 26.
    const qreal w = r.width(), h = r.height();
    const QPointF spineTop(r.left() + w / 2, r.top() + h * 0.12);
    const QPointF spineBottom(r.left() + w / 2, r.top() + h * 0.92);
    QPainterPath left;
    left.moveTo(spineTop);
    left.cubicTo(r.left() + w * 0.35, r.top() + h * 0.02, r.left() + w * 0.12, r.top() + h * 0.06, r.left(), r.top() + h * 0.14);
    left.lineTo(r.left(), r.top() + h * 0.84);
    left.cubicTo(r.left() + w * 0.12, r.top() + h * 0.78, r.left() + w * 0.35, r.top() + h * 0.80, spineBottom.x(), spineBottom.y());
    left.closeSubpath();
    QTransform mirror;
    // The steps apply to a point in reverse order: move the spine to zero, flip, move back. With
    // left 40 and width 120 the spine is at x 100, so the outer edge at 40 lands at 160. The right
    // page therefore follows any change to the left one.
    mirror.translate(r.left() + w / 2, 0).scale(-1, 1).translate(-(r.left() + w / 2), 0);
    const QPainterPath right = mirror.map(left);

    // The pen grows with the width but keeps a minimum: width 120 gives 2 pixels, while width 30
    // would give 0.5 and is raised to 1.
    p.setPen(QPen(kInk, qMax<qreal>(1.0, w / 60)));
    p.setBrush(QColor(0xFF, 0xFB, 0xF2));
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(QColor(0xB8, 0xA6, 0xD0), qMax<qreal>(0.8, w / 120)));
    // Five text lines per page, from 0.29 to 0.73 of the height; each drops slightly towards the
    // spine to follow the page's curve.
    for (int i = 1; i <= 5; ++i) {
        const qreal y = r.top() + h * (0.18 + i * 0.11);
        p.drawLine(QPointF(r.left() + w * 0.07, y), QPointF(r.left() + w * 0.43, y + h * 0.02));
        p.drawLine(QPointF(r.left() + w * 0.57, y + h * 0.02), QPointF(r.left() + w * 0.93, y));
    }
    QPainterPath quill;
    quill.moveTo(r.left() + w * 0.62, r.top() + h * 0.78);
    // The feather's tip reaches 2 percent beyond the rectangle at the top and right, so callers
    // must leave a little room there. The second curve returns to the start and closes the
    // outline.
    quill.cubicTo(r.left() + w * 0.80, r.top() + h * 0.40, r.left() + w * 0.95, r.top() + h * 0.10, r.left() + w * 1.02, r.top() - h * 0.02);
    quill.cubicTo(r.left() + w * 0.90, r.top() + h * 0.30, r.left() + w * 0.78, r.top() + h * 0.52, r.left() + w * 0.62, r.top() + h * 0.78);
    p.setPen(QPen(kAccent.darker(130), qMax<qreal>(0.8, w / 120)));
    p.setBrush(kAccent);
    p.drawPath(quill);
}

// The new image's pixels are undefined until painted, so the background fill has to cover the
// whole area before anything else is drawn.
QImage drawSplash()
{
    QImage image(kSplashWidth, kSplashHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 0, kSplashHeight);
    back.setColorAt(0.0, QColor(0x3B, 0x12, 0x5C));
    back.setColorAt(0.55, QColor(0x8E, 0x3F, 0xA8));
    // Two stops this close make an almost hard edge: at a height of 314 the colour changes between
    // about 173 and 176 pixels from the top.
    back.setColorAt(0.56, QColor(0xFA, 0xF6, 0xFF));
    back.setColorAt(1.0, QColor(0xEE, 0xE6, 0xF7));
    p.fillRect(image.rect(), back);
    QRadialGradient glow(QPointF(300, 40), 180);
    glow.setColorAt(0, QColor(255, 255, 255, 90));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    // The glow is clipped to the dark upper band, whose last stop is at 0.55 of 314, about 173
    // pixels.
    p.fillRect(QRect(0, 0, kSplashWidth, 173), glow);
    drawJournal(p, QRectF(40, 40, 120, 100));
    if (canDrawText()) {
        QFont title(QStringLiteral("DejaVu Serif"));
        title.setPixelSize(34);
        title.setBold(true);
        p.setFont(title);
        p.setPen(Qt::white);
        p.drawText(QRect(175, 60, 220, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Parvane"));
        p.drawText(QRect(175, 100, 220, 44), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Jotara"));
        QFont sub(QStringLiteral("DejaVu Sans"));
        sub.setPixelSize(13);
        p.setFont(sub);
        p.setPen(kInk);
        p.drawText(QRect(20, 190, 360, 40), Qt::AlignLeft | Qt::TextWordWrap,
                   QStringLiteral("Your journal, your articles, your photos."));
    }
    p.setPen(QPen(kAccent, 2));
    p.drawLine(20, 280, 380, 280);
    // Ends painting before the image is handed back, so that no painter is still active on it.
    p.end();
    return image;
}

// The window icons and numbered pictures: the mark on a coloured tile, one colour per picture.
QImage drawIcon(int index)
{
    // The index goes straight into this table, so it must lie from 0 to kImageCount - 1. Callers
    // either check it first or pass a constant.
    static const QColor tiles[kImageCount] = {
        QColor(0x6A, 0x2C, 0x91), QColor(0x2C, 0x6E, 0x91), QColor(0x2C, 0x91, 0x5A),
        QColor(0x91, 0x6E, 0x2C), QColor(0xC0, 0x39, 0x6B), QColor(0x39, 0x6B, 0xC0),
        QColor(0x4E, 0x4E, 0x4E), QColor(0xA0, 0x3C, 0x1E), QColor(0x1E, 0x7C, 0xA0),
    };
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tiles[index]);
    p.drawRoundedRect(QRectF(1, 1, 46, 46), 9, 9);
    // Pictures 4, 5 and 8 stand in for article pictures: downloading, failed, a video.
    p.setBrush(Qt::white);
    // The three special pictures use plain white shapes in place of the journal; every other index
    // differs only in its tile colour.
    if (index == 4) {
        p.drawRect(QRectF(20, 9, 8, 16));
        p.drawPolygon(QPolygonF({QPointF(12, 24), QPointF(36, 24), QPointF(24, 37)}));
        p.drawRect(QRectF(11, 38, 26, 3));
    } else if (index == 5) {
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 14), QPointF(34, 34));
        p.drawLine(QPointF(34, 14), QPointF(14, 34));
    } else if (index == 8) {
        p.drawPolygon(QPolygonF({QPointF(17, 12), QPointF(37, 24), QPointF(17, 36)}));
    } else {
        // Placed so that the quill's overhang stays on the tile: its tip comes to about x 38.6 and
        // y 10.5, within the 1 to 47 square.
        drawJournal(p, QRectF(8, 11, 30, 26));
    }
    p.end();
    return image;
}

// The mark of the intro (read-more) tag: a dashed rule with "more" on a small tab.
QImage drawIntroTag()
{
    QImage image(64, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x6A, 0x2C, 0x91), 1, Qt::DashLine));
    p.drawLine(0, 7, 63, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6A, 0x2C, 0x91));
    // Drawn after the rule so that it covers the middle of it. The tab is 28 wide in a 64 wide
    // picture, which leaves 18 on either side.
    p.drawRoundedRect(QRectF(18, 1, 28, 12), 3, 3);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    p.drawText(QRectF(18, 1, 28, 12), Qt::AlignCenter, QStringLiteral("more"));
    p.end();
    return image;
}

// Draws one of the two About pictures. Both are 76 high, and the left one's background and the
// right one's starting colour are both white, so they can stand side by side without a visible
// seam.
QImage drawAbout(bool left)
{
    QImage image(left ? 260 : 150, 76, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (left) {
        drawJournal(p, QRectF(8, 10, 66, 56));
        if (canDrawText()) {
            QFont title(QStringLiteral("DejaVu Serif"));
            title.setPixelSize(24);
            title.setBold(true);
            p.setFont(title);
            p.setPen(kInk);
            // The text box starts to the right of the journal and ends at the picture's edge, 84 +
            // 176 = 260.
            p.drawText(QRect(84, 0, 176, 76), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Parvane Jotara"));
        }
    } else {
        QLinearGradient band(0, 0, 150, 0);
        band.setColorAt(0, QColor(255, 255, 255));
        band.setColorAt(1, QColor(0x8E, 0x3F, 0xA8));
        p.fillRect(image.rect(), band);
        p.setPen(QPen(kAccent, 3));
        p.drawLine(20, 60, 140, 60);
    }
    p.end();
    return image;
}

// Serves drawn pictures from a cache and list pictures from the resources. A drawn picture goes
// from its draw function through cached(), which encodes and keeps it, to write(), which copies it
// into the caller's stream. Emoticon calls are passed on to the emoticon tables, and their key is
// ignored.
class TPvLkImageRes final : public pv::InterfacedObject<IPvLkImageResIntf> {
public:
    std::int32_t GetImageCount() override { return kImageCount; }
    bool GetIntroTagImage(QIODevice* stream) override { return write(stream, cached(m_introTag, [] { return drawIntroTag(); })); }
    bool GetSecondEmoticonGroup(const QString&, TPvLkIconGroup& group) override { return emoticons(2, group); }
    bool GetSecondEmoticonIcon(const QString&, const QString& name, pv::IntfPtr<IPvLkIconInfo>& icon) override
    {
        // The caller's pointer is replaced either way, so a failed lookup also clears what it held
        // before.
        icon = pvimageres::emoticonIcon(2, name);
        return bool(icon);
    }
    bool GetFirstEmoticonGroup(const QString&, TPvLkIconGroup& group) override { return emoticons(1, group); }
    bool GetFirstEmoticonIcon(const QString&, const QString& name, pv::IntfPtr<IPvLkIconInfo>& icon) override
    {
        icon = pvimageres::emoticonIcon(1, name);
        return bool(icon);
    }
    void ReservedSlot7() override {}
    void ReservedSlot12() override {}

    bool GetImageInfo(std::int32_t index, TPvLkGetImageInfoRec& info) override
    {
        // Guards the colour table and the cache array, which icon() indexes without a check of its
        // own.
        if (index < 0 || index >= kImageCount)
            return false;
        // The name is filled in before the write, so it is set even when false comes back because
        // of the stream. Index 3 gives "PvLkImage3.png".
        info.FileName = QStringLiteral("PvLkImage%1.png").arg(index);
        return write(info.Stream, icon(index));
    }
    // The first request fixes the picture for the life of this object, including whether
    // canDrawText() allowed lettering at that moment.
    bool GetSplashImage(QIODevice* stream) override { return write(stream, cached(m_splash, [] { return drawSplash(); })); }
    bool GetAboutImageLeft(QIODevice* stream) override { return write(stream, cached(m_aboutLeft, [] { return drawAbout(true); })); }
    bool GetAboutImageRight(QIODevice* stream) override { return write(stream, cached(m_aboutRight, [] { return drawAbout(false); })); }
    bool CopyImage(std::int32_t index, QIODevice* stream) override
    {
        if (index < 0 || index >= kImageCount)
            return false;
        return write(stream, icon(index));
    }
    // The brand pictures are not separate artwork: they are numbered pictures 1 and 0, and the
    // pair below is 2 and 3. Changing a tile colour changes them as well.
    bool GetBrandBitmap(QIODevice* stream) override { return write(stream, icon(1)); }
    bool GetBrandImage(QIODevice* stream) override { return write(stream, icon(0)); }
    bool GetBrandImagePair(std::int32_t item, QIODevice* stream) override
    {
        if (item < 0 || item > 1)
            return false;
        return write(stream, icon(2 + item));
    }
    std::int32_t GetListImageCount(const QString& list) override
    {
        if (!isListName(list))
            return 0;
        std::int32_t count = 0;
        // Counts by probing file names upwards from 0, so a list must be numbered without gaps:
        // files 0, 1 and 3 would count as 2.
        while (QFile::exists(listImagePath(list, count)))
            ++count;
        return count;
    }
    bool GetListImage(const QString& list, std::int32_t index, QIODevice* stream) override
    {
        if (!isListName(list) || index < 0)
            return false;
        // There is no upper bound check, because an index past the end names a file that does not
        // exist and the open fails.
        QFile file(listImagePath(list, index));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        return write(stream, file.readAll());
    }

private:
    // Replaces the caller's group and reports false when the result is empty.
    static bool emoticons(int number, TPvLkIconGroup& group)
    {
        group = pvimageres::emoticonGroup(number);
        return !group.isEmpty();
    }
    // Only the known list names reach the resource paths.
    static bool isListName(const QString& list)
    {
        // The comparison is exact, including case. A new image list must be added here as well as
        // to the resources, or it counts as unknown.
        static const QStringList names{QStringLiteral("16"), QStringLiteral("32"), QStringLiteral("12"), QStringLiteral("50"),
                                       QStringLiteral("appicon24"), QStringLiteral("appkey"), QStringLiteral("20")};
        return names.contains(list);
    }
    static QString listImagePath(const QString& list, int index)
    {
        // List "16" with index 3 gives ":/pvimagelists/16/3.png".
        return QStringLiteral(":/pvimagelists/%1/%2.png").arg(list).arg(index);
    }
    // Returns the PNG in the slot, drawing it on the first call. The lock is held while drawing,
    // so two threads asking at once do not both draw. QMutex is not recursive, so a draw function
    // must not come back into cached().
    template <class Draw>
    QByteArray cached(QByteArray& slot, Draw draw)
    {
        QMutexLocker lock(&m_lock);
        // An empty slot means not drawn yet, so a failed encoding is tried again on the next
        // request.
        if (slot.isEmpty())
            slot = toPng(draw());
        return slot;
    }
    // The index must already be in range.
    QByteArray icon(int index) { return cached(m_icons[index], [index] { return drawIcon(index); }); }
    static bool write(QIODevice* stream, const QByteArray& bytes)
    {
        return stream && !bytes.isEmpty() && stream->write(bytes) == bytes.size();
    }

    // Guards all picture slots below.
    QMutex m_lock;
    QByteArray m_splash, m_aboutLeft, m_aboutRight, m_introTag;
    QByteArray m_icons[kImageCount];
};

} // namespace

// One picture cache for the process.
PV_EXPORT void GetImageRes(IInterface** intf)
{
    pvFillExport(intf, [] {
        // Created on the first call and held by this static pointer, so the object and its drawn
        // pictures remain when callers let go of theirs.
        static pv::IntfPtr<IPvLkImageResIntf> instance(new TPvLkImageRes);
        return pv::IntfPtr<IInterface>(instance);
    });
}
