/*
 * Fills the shared picture lists from the image-resource library and copies single pictures out of
 * them. The constructors obtain the library and call loadLists, which reads every picture as PNG
 * and adds it under the library's own index. The getters leave their target untouched for a bad
 * index, and several methods build on that by starting with a null image and testing it
 * afterwards. The AddPngToList family decodes a stream and appends or replaces a picture. The
 * brand pictures bypass the lists and come straight from the library.
 */
#include "core/dmImages.h"
#include "core/PvJLibGraphics.h"

#include "core/binder/PvJDLLBinder.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

TdmImages* dmImages = nullptr;

namespace pv {

QImage ImageList::fit(const QImage& image) const
{
    QImage source = image.convertToFormat(QImage::Format_ARGB32); // premultiplying would change half-transparent pixels
    // A picture of the right size skips the scaling and keeps its exact pixels.
    if (source.size() == m_size)
        return source;
    // Centred on a transparent canvas, scaled down to fit but never stretched out of shape.
    QImage canvas(m_size, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    // Smaller pictures are enlarged too. In a 50x50 list a 100x50 picture becomes 50x25 and is
    // drawn at y 12, with transparent bands above and below.
    QImage scaled = source.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&canvas);
    p.drawImage((m_size.width() - scaled.width()) / 2, (m_size.height() - scaled.height()) / 2, scaled);
    p.end();
    return canvas;
}

int ImageList::add(const QImage& image)
{
    m_images.append(fit(image));
    return count() - 1;
}

// An index out of range is ignored without a word, so AddPngToList checks it beforehand in order
// to raise.
void ImageList::replace(int index, const QImage& image)
{
    if (isValidIndex(index))
        m_images[index] = fit(image);
}

} // namespace pv

namespace {

// Returns a null image when the bytes are not a readable PNG; loadLists relies on this to put in a
// blank picture.
QImage readPng(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image;
}

// An application-key card: the key picture on the left of a light 184x66 card.
QImage keyCard(const QImage& icon, int index)
{
    QImage card(184, 66, QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::transparent);
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x8A, 0x9B, 0xB0));
    // Even and odd indexes get different backgrounds, so neighbouring cards can be told apart.
    p.setBrush(index % 2 == 0 ? QColor(0xEE, 0xF3, 0xFA) : QColor(0xF6, 0xF0, 0xE6));
    p.drawRoundedRect(QRectF(0.5, 0.5, 183, 65), 6, 6);
    // 56 pixels plus a margin of 5 above and below make up the card's height of 66.
    p.drawImage(QRect(5, 5, 56, 56), icon.scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    p.end();
    return card;
}

// Calls the given library method on the stream, or does nothing when the stream or the library is
// missing.
void writeImage(QIODevice* stream, bool (IPvLkImageResIntf::*op)(QIODevice*), IPvLkImageResIntf* res)
{
    if (stream && res)
        (res->*op)(stream);
}

} // namespace

TdmImages::TdmImages()
{
    try {
        m_imageRes = pv::bindExport<IPvLkImageResIntf>(QStringLiteral("PvLkImageRes"), QStringLiteral("GetImageRes"));
    } catch (const pv::Exception&) {
        // Not loaded: the lists stay empty and every routine does nothing.
    }
    loadLists();
}

TdmImages::TdmImages(pv::IntfPtr<IPvLkImageResIntf> imageRes) : m_imageRes(std::move(imageRes))
{
    loadLists();
}

TdmImages::~TdmImages() = default;

// Adds one picture for each index the library reports, even when it cannot be read, because
// callers address the pictures by these fixed numbers.
void TdmImages::loadLists()
{
    if (!m_imageRes)
        return;
    // Pairs the library's name for each list with the member it fills.
    const std::pair<const char*, pv::ImageList*> lists[] = {
        {"16", &cximgl16x16}, {"32", &cximgl32x32}, {"12", &cximgl12x12}, {"50", &cximgl50x50},
        {"appicon24", &cximglAppIcon24x24}, {"appkey", &cximglAppKey}, {"20", &cximgl20x20}};
    for (const auto& [name, list] : lists) {
        const QString listName = QString::fromLatin1(name);
        const int count = m_imageRes->GetListImageCount(listName);
        for (int i = 0; i < count; ++i) {
            // A new buffer for each picture keeps bytes of the previous one from being read again.
            QBuffer buffer;
            buffer.open(QIODevice::ReadWrite);
            QImage image;
            if (m_imageRes->GetListImage(listName, i, &buffer))
                image = readPng(buffer.data());
            // Comes before the null test, so an unreadable key picture still gives a card, only
            // without a picture on it. The card already has the list's size and is added unscaled.
            if (list == &cximglAppKey)
                image = keyCard(image, i);
            if (image.isNull()) { // keeps the indexes after it in place
                image = QImage(list->size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
            }
            list->add(image);
        }
    }
}

// On a bad index the target keeps what it held; a caller that passes a null image can tell from it
// that nothing was copied.
void TdmImages::GetPng16(int Index, QImage* Png) const
{
    if (Png && cximgl16x16.isValidIndex(Index))
        *Png = cximgl16x16.image(Index).convertToFormat(QImage::Format_ARGB32);
}

void TdmImages::GetPng32(int Index, QImage* Png) const
{
    if (Png && cximgl32x32.isValidIndex(Index))
        *Png = cximgl32x32.image(Index).convertToFormat(QImage::Format_ARGB32);
}

void TdmImages::GetPng50(int Index, QImage* Png) const
{
    if (Png && cximgl50x50.isValidIndex(Index))
        *Png = cximgl50x50.image(Index).convertToFormat(QImage::Format_ARGB32);
}

void TdmImages::GetBitmap16(int Index, QPixmap* Bitmap) const
{
    if (Bitmap && cximgl16x16.isValidIndex(Index))
        *Bitmap = QPixmap::fromImage(cximgl16x16.image(Index));
}

void TdmImages::GetBitmap12(int Index, QPixmap* Bitmap) const
{
    // The list stores its pictures at 16x16, so they are reduced to 12x12 on the way out.
    if (Bitmap && cximgl12x12.isValidIndex(Index))
        *Bitmap = QPixmap::fromImage(
            cximgl12x12.image(Index).scaled(12, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void TdmImages::GetBitmap32(int Index, QPixmap* Bitmap) const
{
    if (Bitmap && cximgl32x32.isValidIndex(Index))
        *Bitmap = QPixmap::fromImage(cximgl32x32.image(Index));
}

void TdmImages::GetBitmap50(int Index, QPixmap* Bitmap) const
{
    if (Bitmap && cximgl50x50.isValidIndex(Index))
        *Bitmap = QPixmap::fromImage(cximgl50x50.image(Index));
}

void TdmImages::GetAlphaBitmap16(int Index, std::optional<QImage>& Bitmap) const
{
    // The optional also acts as a switch: without a held picture nothing is created.
    if (!Bitmap || !cximgl16x16.isValidIndex(Index))
        return;
    QImage png;
    GetPng16(Index, &png);
    // The copy goes through PNG encoding and decoding before it replaces the held picture.
    Bitmap = readPng(TPvJLibGraphics::PngBytes(png)).convertToFormat(QImage::Format_ARGB32);
}

void TdmImages::AssignImage16(int Index, QLabel* Image) const
{
    if (Image && cximgl16x16.isValidIndex(Index))
        Image->setPixmap(QPixmap::fromImage(cximgl16x16.image(Index)));
}

void TdmImages::AssignImage32(int Index, QLabel* Image) const
{
    if (Image && cximgl32x32.isValidIndex(Index))
        Image->setPixmap(QPixmap::fromImage(cximgl32x32.image(Index)));
}

// Maps a kind to its list. Null stands for an unknown kind, which GetSpecialPng treats like a bad
// index.
const pv::ImageList* TdmImages::specialList(int ListKind) const
{
    switch (ListKind) {
    case 0:
        return &cximglAppKey;
    case 2:
        return &cximgl20x20;
    default:
        return nullptr;
    }
}

void TdmImages::GetSpecialPng(int ListKind, int Index, QImage* Png) const
{
    const pv::ImageList* list = specialList(ListKind);
    if (Png && list && list->isValidIndex(Index))
        *Png = list->image(Index).convertToFormat(QImage::Format_ARGB32);
}

void TdmImages::AssignSpecialImage(int ListKind, int Index, QLabel* Image) const
{
    if (!Image)
        return;
    QImage png;
    GetSpecialPng(ListKind, Index, &png);
    // Still null when the kind or index was unknown; the label then keeps its present picture.
    if (!png.isNull())
        Image->setPixmap(QPixmap::fromImage(png));
}

bool TdmImages::SavePng50ToFile(int Index, const QString& FileName) const
{
    QImage png;
    GetPng50(Index, &png);
    // False for an unknown index, in which case no file is written, and also when saving fails.
    return !png.isNull() && png.save(FileName, "PNG");
}

QByteArray TdmImages::Png50Bytes(int Index) const
{
    QImage png;
    GetPng50(Index, &png);
    QByteArray bytes;
    if (png.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    return bytes;
}

void TdmImages::SaveBitmap50ToStream(int Index, QIODevice* Stream) const
{
    if (!Stream || !cximgl50x50.isValidIndex(Index))
        return;
    cximgl50x50.image(Index).convertToFormat(QImage::Format_ARGB32).save(Stream, "BMP");
    // Lets the caller read the stream from the start without moving it first.
    Stream->seek(0);
}

// Decodes the picture before the list is touched, so a raised error leaves the list as it was. The
// bytes are checked before the index: a bad stream with a bad index raises pv::EInvalidGraphic.
int TdmImages::AddPngToList(pv::ImageList* ImageList, QIODevice* Stream, int Index)
{
    if (!ImageList || !Stream || Stream->size() == 0)
        return -1;
    Stream->seek(0);
    QImageReader reader(Stream, "PNG");
    QImage image = reader.read();
    if (image.isNull())
        throw pv::EInvalidGraphic(reader.errorString());
    if (Index < 0)
        return ImageList->add(image);
    if (!ImageList->isValidIndex(Index))
        throw pv::Exception(QStringLiteral("List index out of bounds (%1)").arg(Index));
    ImageList->replace(Index, image);
    return Index;
}

int TdmImages::AddPngToList16(QIODevice* Stream, int Index)
{
    cximgl16x16.beginUpdate();
    // The destructor ends the update even when AddPngToList raises; otherwise the counter would
    // stay above zero and the list would count as updating for good.
    struct End {
        pv::ImageList& list;
        ~End() { list.endUpdate(); }
    } end{cximgl16x16};
    return AddPngToList(&cximgl16x16, Stream, Index);
}

int TdmImages::AddPngToList32(QIODevice* Stream, int Index)
{
    return AddPngToList(&cximgl32x32, Stream, Index);
}

int TdmImages::AddPngToList50(QIODevice* Stream, int Index)
{
    // Tested here first because AddPngToList would answer -1 and the caller would lose its stored
    // index.
    if (!Stream || Stream->size() == 0)
        return Index;
    return AddPngToList(&cximgl50x50, Stream, Index);
}

void TdmImages::LoadImageResStream(QIODevice* Stream) const
{
    writeImage(Stream, &IPvLkImageResIntf::GetBrandImage, m_imageRes.get());
}

// The two streams are independent: either may be null, and the other still receives its picture.
void TdmImages::LoadImageResStreamPair(QIODevice* Stream0, QIODevice* Stream1) const
{
    if (!m_imageRes)
        return;
    if (Stream0)
        m_imageRes->GetBrandImagePair(0, Stream0);
    if (Stream1)
        m_imageRes->GetBrandImagePair(1, Stream1);
}

void TdmImages::LoadImageResBitmap(QPixmap* Bitmap) const
{
    if (!Bitmap || !m_imageRes)
        return;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // The pixmap is touched only when the library reports success.
    if (m_imageRes->GetBrandBitmap(&buffer))
        Bitmap->loadFromData(buffer.data(), "PNG");
}

void TdmImages::LoadApplicationButtonGlyph(QPixmap*) const {}
