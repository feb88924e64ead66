/*
 * Builds a white strip with one picture at each edge, fetched as PNG data from the image library
 * when the frame is constructed; a picture that cannot be had leaves its label empty.
 */
#include "core/framAboutImageForPvLk.h"
#include "core/binder/PvJBinders.h"

#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

// A missing library, a refusal or undecodable data all end in a null pixmap, which HasPictures
// later detects.
QPixmap readPicture(IPvLkImageResIntf* images, bool left)
{
    QPixmap picture;
    if (!images)
        return picture;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    if (left ? images->GetAboutImageLeft(&stream) : images->GetAboutImageRight(&stream))
        picture.loadFromData(stream.data(), "PNG");
    return picture;
}

} // namespace

TframAboutImageForPvLk::TframAboutImageForPvLk(QWidget* Owner) : QFrame(Owner)
{
    setObjectName(QStringLiteral("framAboutImageForPvLk"));
    // Without this a child widget does not paint its own Window colour, and the white set below
    // would not show.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumSize(411, 76);

    // Stays null if binding throws, and readPicture accepts that.
    pv::IntfPtr<IPvLkImageResIntf> images;
    try {
        BindImageRes(images);
    } catch (const pv::Exception&) {
        // Without the image library the box still opens, with an empty strip.
    }
    imgLeft = new QLabel(this);
    imgLeft->setObjectName(QStringLiteral("imgLeft"));
    imgRight = new QLabel(this);
    imgRight->setObjectName(QStringLiteral("imgRight"));
    imgLeft->setPixmap(readPicture(images.get(), true));
    imgRight->setPixmap(readPicture(images.get(), false));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(imgLeft, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Takes up all extra width, so the pictures stay at the edges when the frame is wider than its
    // minimum.
    row->addStretch(1);
    row->addWidget(imgRight, 0, Qt::AlignRight | Qt::AlignVCenter);
}

bool TframAboutImageForPvLk::HasPictures() const
{
    return !imgLeft->pixmap().isNull() && !imgRight->pixmap().isNull();
}
