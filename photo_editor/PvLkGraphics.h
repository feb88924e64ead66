#pragma once
// The window-less picture workshop of the photo editor library, on Qt's image readers and writers.
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"

class TPvLkGraphics final : public pv::InterfacedObject<IPvLkGraphics> {
public:
    void GetFileFormatExt(const QString& fileName, QString& ext) override;
    void GetStreamFormatExt(QIODevice* stream, QString& ext) override;
    void GetImageSize(const QString& fileName, std::int32_t& height, std::int32_t& width) override;
    void ReservedSlot4() override {}
    void ReservedSlot5() override {}
    bool FitImageStream(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* source, QIODevice* dest,
                        bool keepGif) override;
    void ReservedSlot7() override {}
    void ResizeImageStream(std::int32_t newWidth, std::int32_t newHeight, QIODevice* stream,
                           std::uint8_t outputKind, bool keepGif) override;
    bool FixFileExtension(QString& fileName) override;
};
