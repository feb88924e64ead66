#pragma once
// The shared image lists, filled from the image-resource library, and the routines that copy one
// picture of a list into an image, a pixmap, a label, a stream or a file.
// Created by the start-up sequence without owner.
#include "platform/Exception.h"
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "platform/Interfaces.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <optional>

class QIODevice;
class QLabel;
class QPixmap;
class QString;


namespace pv {

// A PNG stream that cannot be read.
PV_DECLARE_EXCEPTION(EInvalidGraphic, Exception)

// A list of pictures of one size with alpha, addressed by index.
class ImageList {
public:
    explicit ImageList(QSize size = {16, 16}) : m_size(size) {}
    QSize size() const { return m_size; }
    int count() const { return int(m_images.size()); }
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }
    // The picture at the list's size; a null image for an index out of range.
    QImage image(int index) const { return isValidIndex(index) ? m_images.at(index) : QImage(); }
    // Scaled to the list's size; returns the new index.
    int add(const QImage& image);
    void replace(int index, const QImage& image);
    void clear() { m_images.clear(); }
    // Changes in between are seen by viewers only at the end.
    void beginUpdate() { ++m_updating; }
    void endUpdate() { --m_updating; }
    bool updating() const { return m_updating > 0; }

private:
    QImage fit(const QImage& image) const;

    QSize m_size;
    QList<QImage> m_images;
    int m_updating = 0;
};

} // namespace pv

class TdmImages {
public:
    // Binds the image-resource library when it is loaded and fills the lists from it.
    TdmImages();
    // Uses the given library (none leaves the lists empty).
    explicit TdmImages(pv::IntfPtr<IPvLkImageResIntf> imageRes);
    ~TdmImages();
    TdmImages(const TdmImages&) = delete;
    TdmImages& operator=(const TdmImages&) = delete;

    pv::ImageList cximgl16x16{{16, 16}};
    pv::ImageList cximgl32x32{{32, 32}};
    pv::ImageList cximgl12x12{{16, 16}}; // read as 12x12
    pv::ImageList cximgl50x50{{50, 50}};
    pv::ImageList cximglAppIcon24x24{{24, 24}};
    pv::ImageList cximglAppKey{{184, 66}};
    pv::ImageList cximgl20x20{{24, 24}};

    // Every routine does nothing when its target is not given or the index is out of range.
    void GetPng16(int Index, QImage* Png) const;
    void GetPng32(int Index, QImage* Png) const;
    void GetPng50(int Index, QImage* Png) const;
    void GetBitmap16(int Index, QPixmap* Bitmap) const;
    void GetBitmap12(int Index, QPixmap* Bitmap) const;
    void GetBitmap32(int Index, QPixmap* Bitmap) const;
    void GetBitmap50(int Index, QPixmap* Bitmap) const;
    // Replaces a held picture by a 32-bit alpha copy of picture Index; an empty one stays empty.
    void GetAlphaBitmap16(int Index, std::optional<QImage>& Bitmap) const;
    void AssignImage16(int Index, QLabel* Image) const;
    void AssignImage32(int Index, QLabel* Image) const;
    // List kind 0: the application-key cards; 2: the hint-bar picture; other kinds do nothing.
    void GetSpecialPng(int ListKind, int Index, QImage* Png) const;
    void AssignSpecialImage(int ListKind, int Index, QLabel* Image) const;
    bool SavePng50ToFile(int Index, const QString& FileName) const;
    // Writes picture Index as a BMP and rewinds the stream.
    void SaveBitmap50ToStream(int Index, QIODevice* Stream) const;
    // Picture Index as PNG bytes (empty for an unknown index): a bitmap stream drops the alpha, so
    // pictures that are shown again (the default user picture) travel as PNG.
    QByteArray Png50Bytes(int Index) const;

    // Appends (Index < 0, returns the new index) or replaces picture Index with the PNG from the
    // start of Stream. A missing or empty stream returns -1; bytes that are no picture raise
    // pv::EInvalidGraphic.
    static int AddPngToList(pv::ImageList* ImageList, QIODevice* Stream, int Index);
    int AddPngToList16(QIODevice* Stream, int Index);
    int AddPngToList32(QIODevice* Stream, int Index);
    // As above, but a missing or empty stream keeps Index (a stored avatar index stays).
    int AddPngToList50(QIODevice* Stream, int Index);

    // Pictures of the image-resource library.
    void LoadImageResStream(QIODevice* Stream) const;
    void LoadImageResStreamPair(QIODevice* Stream0, QIODevice* Stream1) const;
    void LoadImageResBitmap(QPixmap* Bitmap) const;
    void LoadApplicationButtonGlyph(QPixmap* Bitmap) const;

    IPvLkImageResIntf* ImageRes() const { return m_imageRes.get(); }

private:
    void loadLists();
    const pv::ImageList* specialList(int ListKind) const;

    pv::IntfPtr<IPvLkImageResIntf> m_imageRes;
};

// Set while the object exists.
extern TdmImages* dmImages;
