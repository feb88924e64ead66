#pragma once
// The window-less picture workshop of the photo editor library, on Qt's image readers and writers.
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"

#include <QSize>

class QImage;

namespace pv {

// A picture's format as found in its content: code (see TPvLkEditorPhotoInfoRec), "<description>
// (<first extension>)" and the first extension; all empty for none.
struct PictureFormatInfo {
    int code = 0;
    QString name;
    QString ext;
};
PictureFormatInfo pictureFormatOf(QIODevice* device);
// The picture in a stream, read with the format found in its content; null when unreadable.
QImage readPictureOf(QIODevice* device, PictureFormatInfo* format = nullptr);
// The picture written in the format of the extension ("jpg", "png", ...); false when it cannot be.
bool writePictureAs(const QImage& image, const QString& fileName);

} // namespace pv

class TPvLkGraphics final : public pv::InterfacedObject<IPvLkGraphics, IPvLkChangePhoto> {
public:
    void GetFileFormatExt(const QString& fileName, QString& ext) override;
    void GetStreamFormatExt(QIODevice* stream, QString& ext) override;
    void GetImageSize(const QString& fileName, std::int32_t& height, std::int32_t& width) override;
    bool FitImageStreamEx(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* source, QString& formatName,
                          QIODevice* dest, bool keepGif) override;
    void FitImageStreamInPlaceEx(std::int32_t maxWidth, std::int32_t maxHeight, QString& formatName,
                                 QIODevice* stream, bool keepGif) override;
    bool FitImageStream(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* source, QIODevice* dest,
                        bool keepGif) override;
    void FitImageStreamInPlace(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* stream,
                               bool keepGif) override;
    void ResizeImageStream(std::int32_t newWidth, std::int32_t newHeight, QIODevice* stream,
                           std::uint8_t outputKind, bool keepGif) override;
    bool FixFileExtension(QString& fileName) override;
    void GetBorderStyleList(QStringList& list) override;
    void ApplyBorderEffect(QStringList& params, QString& resultFileName) override;
    void StackImageFiles(const QStringList& files, QIODevice* stream, bool limitWidth) override;
    void RenderTextCard(const QString& text, QIODevice* stream, const QString& fontName, std::int32_t fontSize,
                        std::uint32_t fontColour, const QString& secondText, QIODevice* secondPicture) override;
    void ComposeTextPicture(const QString& text, const QString& fontName, std::int32_t fontSize,
                            QIODevice* mainPicture, QIODevice* bottomPicture, QIODevice* topPicture,
                            QIODevice* output, bool& jpeg) override;
    void ResaveWithMatchingExtension(const QString& fileName, QString& newFileName) override;
    void CombineImages(QStringList& params) override;
    void MakeIcon16(QIODevice* stream) override;
    void AddTextWatermark(const QString& text, const QString& fontName, std::uint8_t& kind, QIODevice* output,
                          QIODevice* framePicture0, QIODevice* framePicture1, QIODevice* renderedPicture,
                          std::int32_t textSize) override;
    void ChangePhoto(QIODevice* stream, QString& formatName) override;

private:
    // The size of the last picture loaded for an effect, and that picture (border 0 reports it).
    std::int32_t m_loadedWidth = 0;
    std::int32_t m_loadedHeight = 0;
    QSize m_workSize;
};
