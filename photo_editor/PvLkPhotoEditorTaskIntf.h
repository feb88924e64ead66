#pragma once
// The photo editor library: editor task factory, graphics utility and preview.
// The interfaces as the program binds them; their operations join as the callers need them, each in its slot.
#include "platform/Interfaces.h"

#include <QString>
#include <cstdint>

class QIODevice;

// Window-less picture work. Streams are the caller's open, seekable devices; an operation that replaces a
// stream's content needs a QBuffer or a file it can truncate. Objects may live on any thread, one thread
// per object at a time; the fitting and resizing run one at a time across the process.
struct IPvLkGraphics : IInterface {
    PV_INTERFACE(IPvLkGraphics, IInterface, "{D9553209-11C0-42CD-9118-6DB8C139CA51}")
    // The first extension of the picture format found in the file's content, upper case without the dot
    // ("JPG", "PNG", "GIF", "BMP", "ICO", "CUR", "TIF", "TGA", "WMF", "EMF", ...); empty for a missing
    // file or a format that is not recognised. Callers lower-case it for file names.
    virtual void GetFileFormatExt(const QString& fileName, QString& ext) = 0;                    // 1
    // The same for a stream, read from its start; the stream is left at its start.
    virtual void GetStreamFormatExt(QIODevice* stream, QString& ext) = 0;                        // 2
    // The picture's height, then its width, in pixels; both 0 for a file that is not a readable picture.
    // Nothing is written when the file does not exist.
    virtual void GetImageSize(const QString& fileName, std::int32_t& height, std::int32_t& width) = 0; // 3
    virtual void ReservedSlot4() = 0;                                                            // 4
    virtual void ReservedSlot5() = 0;                                                            // 5
    // Writes into dest the picture of source scaled down, in its own format, so that the side overshooting
    // its maximum more (in pixels) meets it; never enlarges. A picture that fits is left alone, except a
    // GIF, which is re-encoded; with keepGif a GIF is copied unchanged. True when dest was written; dest
    // is untouched otherwise. Both streams end at their start. Never raises.
    virtual bool FitImageStream(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* source, QIODevice* dest,
                                bool keepGif) = 0;                                               // 6
    virtual void ReservedSlot7() = 0;                                                            // 7
    // Replaces the stream's picture by the picture resized to exactly newWidth x newHeight; outputKind
    // 0 keeps the format, 1 writes BMP, 2 PNG. With keepGif a GIF stays as it is. A WMF is drawn stretched
    // onto a white bitmap of that size (kind 0 then writes BMP). A stream that holds no readable picture is
    // emptied. Raises pv::Exception, leaving the stream as it was, for an EMF (no renderer here), a damaged
    // WMF, a metafile asked larger than 4096 x 4096 pixels in all, a size below 1, an unknown kind or a
    // format that cannot be written.
    virtual void ResizeImageStream(std::int32_t newWidth, std::int32_t newHeight, QIODevice* stream,
                                   std::uint8_t outputKind, bool keepGif) = 0;                   // 8
    // True when the file exists and its picture format is recognised. When its extension does not match
    // the format, a copy is made under a free name with the matching lower-case extension (beside the
    // file inside the program's folders, in the pictures cache otherwise) and fileName becomes the copy;
    // the user's file is never changed. fileName stays as it was when no copy could be made.
    // Binding the system service raises when its library is not loaded.
    virtual bool FixFileExtension(QString& fileName) = 0;                                        // 9
};

struct IPvLkPhotoEditorTask : IInterface {
    PV_INTERFACE(IPvLkPhotoEditorTask, IInterface, "{06E30CF2-E1F9-475B-841C-9E71E8B9992F}")
    // A new graphics utility on every call.
    virtual void CreateGraphics(pv::IntfPtr<IPvLkGraphics>& result) = 0;                         // 1
};

struct IPvLkPhotoEditorPreview : IInterface {
    PV_INTERFACE(IPvLkPhotoEditorPreview, IInterface, "{4666D7BA-D3A7-4DB4-B8C5-3DA100A2C429}")
};
