#pragma once
// The photo editor library: editor task factory, graphics utility and preview.
// The interfaces as the program binds them; their operations join as the callers need them, each in its slot.
#include "platform/Interfaces.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QIODevice;
class QWidget;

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
    // FitImageStream, also naming the picture's format as "<description> (<first extension>)", for
    // example "JPEG Bitmap (JPG)"; empty when nothing could be read.
    virtual bool FitImageStreamEx(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* source,
                                  QString& formatName, QIODevice* dest, bool keepGif) = 0;       // 4
    // Fits the stream's own picture in place; the stream is left alone where FitImageStream would not
    // write. Raises pv::Exception when the stream cannot be rewritten.
    virtual void FitImageStreamInPlaceEx(std::int32_t maxWidth, std::int32_t maxHeight, QString& formatName,
                                         QIODevice* stream, bool keepGif) = 0;                   // 5
    // Writes into dest the picture of source scaled down, in its own format, so that the side overshooting
    // its maximum more (in pixels) meets it; never enlarges. Where that would leave the other side over
    // its maximum, the smaller ratio decides instead, so the result always fits the box. A picture that fits is left alone, except a
    // GIF, which is re-encoded; with keepGif a GIF is copied unchanged. True when dest was written; dest
    // is untouched otherwise. Both streams end at their start. Never raises.
    virtual bool FitImageStream(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* source, QIODevice* dest,
                                bool keepGif) = 0;                                               // 6
    virtual void FitImageStreamInPlace(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* stream,
                                       bool keepGif) = 0;                                        // 7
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
    // Appends "<name>=<kind>" for the eight border kinds of ApplyBorderEffect.
    virtual void GetBorderStyleList(QStringList& list) = 0;                                      // 10
    // Reads "border", "original_image", "width", "height", "output_folder"; writes "result_width",
    // "result_height" and "hash". The result is the JPEG named by the SHA-1 of its bytes in the output
    // folder, or for border 0 the original file. Raises pv::Exception for a picture that cannot be read.
    virtual void ApplyBorderEffect(QStringList& params, QString& resultFileName) = 0;            // 11
    // The pictures one below the other, as PNG into stream; limitWidth scales wider ones to 440.
    virtual void StackImageFiles(const QStringList& files, QIODevice* stream, bool limitWidth) = 0; // 12
    // A white card 440 pixels wide with the text word-wrapped, optionally a grey second text beside a
    // second picture; PNG into stream. fontColour is a BGR integer.
    virtual void RenderTextCard(const QString& text, QIODevice* stream, const QString& fontName,
                                std::int32_t fontSize, std::uint32_t fontColour, const QString& secondText,
                                QIODevice* secondPicture) = 0;                                   // 13
    // Top picture, text, main picture and bottom picture one below the other; PNG, or JPEG (jpeg true)
    // when the PNG would pass 2 MiB.
    virtual void ComposeTextPicture(const QString& text, const QString& fontName, std::int32_t fontSize,
                                    QIODevice* mainPicture, QIODevice* bottomPicture, QIODevice* topPicture,
                                    QIODevice* output, bool& jpeg) = 0;                          // 14
    // The file itself when its extension suits its GIF, JPEG, BMP, ICO or PNG content; otherwise a copy
    // in the matching format under a free "pvimg" name (beside it inside the program's folders, in the
    // pictures cache otherwise); the user's file is never changed. Raises pv::Exception
    // "Unsupported graphic format." for other content.
    virtual void ResaveWithMatchingExtension(const QString& fileName, QString& newFileName) = 0;  // 15
    // Reads "image_count", "height", "original_image1".. and "output_folder"; writes "width",
    // "height" and "hash" of the fanned-out photo-paper pictures saved as JPEG.
    virtual void CombineImages(QStringList& params) = 0;                                         // 16
    // The stream's picture as a 16 x 16 PNG; an icon gives its best 16, 32 or 24 pixel image (empty
    // stream when it has none).
    virtual void MakeIcon16(QIODevice* stream) = 0;                                              // 17
    // The picture of an entry as a status shows it: frame picture 0 on top, the text (bold, grey,
    // word-wrapped, textSize points), the rendered picture, frame picture 1 at the bottom, on white.
    // kind 0: PNG was written into output; kind 1: JPEG, chosen when the PNG would pass 2 MiB (a
    // photographic entry), its quality lowered while the JPEG passes 5,000,000 bytes. Missing or
    // unreadable frames are left out. Raises pv::Exception when the picture cannot be made.
    virtual void AddTextWatermark(const QString& text, const QString& fontName, std::uint8_t& kind, QIODevice* output,
                                  QIODevice* framePicture0, QIODevice* framePicture1, QIODevice* renderedPicture,
                                  std::int32_t textSize) = 0;                                    // 18
};

// The picture as GIF (GIF content) or BMP (any other), for callers that can show only those.
struct IPvLkChangePhoto : IInterface {
    PV_INTERFACE(IPvLkChangePhoto, IInterface, "{EDC55039-D073-434E-8DD1-743979E126CD}")
    virtual void ChangePhoto(QIODevice* stream, QString& formatName) = 0;                        // 1
};

// What the editor knows of its loaded picture: "JPEG Bitmap (JPG)", format code (1 TIFF, 2 GIF, 3 JPEG,
// 4 PCX, 5 BMP, 6 ICO, 7 CUR, 8 PNG, 9 WMF, 10 EMF, 11 TGA, 12 PXM, 13 JP2, 14 J2K; 0 none) and size.
struct TPvLkEditorPhotoInfoRec {
    QString FormatName;
    std::int32_t FileType = 0;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
};

struct TPvLkZoomChangeRec {
    std::int32_t Zoom = 0; // percent, rounded
    std::int32_t Height = 0;
    std::int32_t Width = 0;
};

using TPvLkEditorEvent = std::function<void(TPvLkZoomChangeRec& change)>;
// action: 0 next, 1 previous, 2 first, 3 last; newIndex receives the picture to show.
using TPvLkFullWindowNavigate = std::function<void(int action, int currentIndex, int& newIndex)>;

// The embeddable picture editor. Main thread only; the view operations do nothing before CreateView.
struct IPvLkPhotoEditor : IInterface {
    PV_INTERFACE(IPvLkPhotoEditor, IInterface, "{0B262B4D-49FD-4E8F-BD87-2D5B9663B67A}")
    virtual QWidget* GetWindowHandle() = 0;                                                      // 1
    virtual void CreateView(QWidget* parent) = 0;                                                // 2
    virtual void SetViewSize(std::int32_t height, std::int32_t width) = 0;                       // 3
    virtual void* GetEditorObject() = 0;                                                         // 4
    virtual void SetZoomFilter(std::int32_t filter) = 0;                                         // 5
    virtual void LoadFromFile(const QString& fileName) = 0;                                      // 6
    virtual void LoadFromStream(QIODevice* stream) = 0;                                          // 7
    // With an empty title no dialog: folder + pixel hash + the format's extension.
    virtual void SaveToFile(const QString& folder, const QString& initialName, const QString& title,
                            QString& savedFileName) = 0;                                         // 8
    virtual void ZoomIn() = 0;                                                                   // 9
    virtual void ZoomOut() = 0;                                                                  // 10
    virtual void SetZoom(std::int32_t percent) = 0;                                              // 11
    virtual void RotateRight() = 0;                                                              // 12
    virtual void RotateLeft() = 0;                                                               // 13
    virtual void GetZoomRange(std::int32_t& minZoom, std::int32_t& maxZoom) = 0;                 // 14
    virtual bool GetModified() = 0;                                                              // 15
    virtual void GetPictureHash(QString& hash) = 0;                                              // 16
    virtual bool GetViewOnly() = 0;                                                              // 17
    virtual void SetViewOnly(bool viewOnly) = 0;                                                 // 18
    virtual void GetPhotoInfo(TPvLkEditorPhotoInfoRec& info) = 0;                                // 19
    virtual void GetOnEditorEvent(TPvLkEditorEvent& handler) = 0;                                // 20
    virtual void SetOnEditorEvent(const TPvLkEditorEvent& handler) = 0;                          // 21
    virtual std::uint8_t IsFitToWindow() = 0;                                                    // 22
    virtual void SetFitToWindow(std::uint8_t mode) = 0;                                          // 23
    virtual void GetOnFullWindowNavigate(TPvLkFullWindowNavigate& handler) = 0;                  // 24
    virtual void SetOnFullWindowNavigate(const TPvLkFullWindowNavigate& handler) = 0;            // 25
    virtual void GrayScale() = 0;                                                                // 26
    virtual void Negative() = 0;                                                                 // 27
    virtual void Blur() = 0;                                                                     // 28
    virtual void AddBorder(std::uint32_t colour, std::int32_t width) = 0;                        // 29 (BGR)
    virtual void AddShadow() = 0;                                                                // 30
    virtual void AutoSharpen() = 0;                                                              // 31
    virtual void Clear() = 0;                                                                    // 32
    virtual void RemoveRedEyes() = 0;                                                            // 33
    virtual void Undo() = 0;                                                                     // 34
    virtual void FlipVertical() = 0;                                                             // 35
    virtual void FlipHorizontal() = 0;                                                           // 36
    // position: 0 top left, 1 top right, 2 centre, 3 bottom left, 4 bottom right.
    virtual void AddWatermark(const QString& text, const QString& fontName, std::int32_t fontSize,
                              std::int32_t position) = 0;                                        // 37
};

struct IPvLkPhotoEditorTask : IInterface {
    PV_INTERFACE(IPvLkPhotoEditorTask, IInterface, "{06E30CF2-E1F9-475B-841C-9E71E8B9992F}")
    // A new graphics utility on every call.
    virtual void CreateGraphics(pv::IntfPtr<IPvLkGraphics>& result) = 0;                         // 1
    // A new photo editor on every call (main thread).
    virtual void CreatePhotoEditor(pv::IntfPtr<IPvLkPhotoEditor>& result) = 0;                   // 2
};

namespace pv {
class DataCursor;
}
class QDrag;

// Key values of the selected thumbnails.
struct IPvThumbnailItems : IInterface {
    PV_INTERFACE(IPvThumbnailItems, IInterface, "{DA402421-2F8E-498A-8F94-0CCE99DF2133}")
    virtual std::int32_t GetItem(std::int32_t index) = 0;                                        // 1
    virtual std::int32_t GetCount() = 0;                                                         // 2
};

using TPvThumbnailItemsEvent = std::function<void(IPvThumbnailItems* items)>;
using TPvThumbnailDragEvent = std::function<void(IPvThumbnailItems* items, QDrag* drag)>;
using TPvThumbnailMouseEvent = std::function<void(int button, int modifiers, int x, int y)>;

// A grid of thumbnails, one per row of a data cursor (picture from a blob field), with selection,
// keys, double click and drag reported with the selected rows' keys. Main thread only; the cursor is
// the host's and must outlive the viewer or be detached first. Colours are BGR integers.
struct IPvLkThumbnailViewer : IInterface {
    PV_INTERFACE(IPvLkThumbnailViewer, IInterface, "{E22839F3-70BA-4B8A-A62E-04E8FDED61DC}")
    virtual QWidget* GetWindowHandle() = 0;                                                      // 1
    virtual void ShowIn(QWidget* host) = 0;                                                      // 2
    virtual void SetBounds(std::int32_t height, std::int32_t width) = 0;                         // 3
    virtual void GetSelectedItems(pv::IntfPtr<IPvThumbnailItems>& items) = 0;                    // 4
    virtual pv::DataCursor* GetDataSource() = 0;                                                 // 5
    virtual void SetDataSource(pv::DataCursor* source) = 0;                                      // 6
    virtual QString GetKeyFieldName() = 0;                                                       // 7
    virtual void SetKeyFieldName(const QString& name) = 0;                                       // 8
    virtual QString GetImageFieldName() = 0;                                                     // 9
    virtual void SetImageFieldName(const QString& name) = 0;                                     // 10
    virtual QString GetTagFieldName() = 0;                                                       // 11
    virtual void SetTagFieldName(const QString& name) = 0;                                       // 12
    virtual TPvThumbnailItemsEvent GetOnDeleteItems() = 0;                                       // 13
    virtual void SetOnDeleteItems(const TPvThumbnailItemsEvent& handler) = 0;                    // 14
    virtual TPvThumbnailItemsEvent GetOnOpenItems() = 0;                                         // 15
    virtual void SetOnOpenItems(const TPvThumbnailItemsEvent& handler) = 0;                      // 16
    virtual std::function<void()> GetOnBlankDblClick() = 0;                                      // 17
    virtual void SetOnBlankDblClick(const std::function<void()>& handler) = 0;                   // 18
    virtual std::function<void(int count)> GetOnDataLoaded() = 0;                                // 19
    virtual void SetOnDataLoaded(const std::function<void(int count)>& handler) = 0;             // 20
    virtual TPvThumbnailDragEvent GetOnStartDragItems() = 0;                                     // 21
    virtual void SetOnStartDragItems(const TPvThumbnailDragEvent& handler) = 0;                  // 22
    virtual TPvThumbnailItemsEvent GetOnCopyItems() = 0;                                         // 23
    virtual void SetOnCopyItems(const TPvThumbnailItemsEvent& handler) = 0;                      // 24
    virtual TPvThumbnailMouseEvent GetOnThumbMouseUp() = 0;                                      // 25
    virtual void SetOnThumbMouseUp(const TPvThumbnailMouseEvent& handler) = 0;                   // 26
    virtual std::uint32_t GetSelectionColor() = 0;                                               // 27
    virtual void SetSelectionColor(std::uint32_t colour) = 0;                                    // 28
    virtual std::uint32_t GetBackground() = 0;                                                   // 29
    virtual void SetBackground(std::uint32_t colour) = 0;                                        // 30
    virtual std::uint32_t GetThumbnailsBackground() = 0;                                         // 31
    virtual void SetThumbnailsBackground(std::uint32_t colour) = 0;                              // 32
    virtual std::uint32_t GetThumbnailsBorderColor() = 0;                                        // 33
    virtual void SetThumbnailsBorderColor(std::uint32_t colour) = 0;                             // 34
    virtual bool GetDragging() = 0;                                                              // 35
    virtual void SetDragging(bool dragging) = 0;                                                 // 36
    virtual std::uint8_t GetStyle() = 0;                                                         // 37
    virtual void SetStyle(std::uint8_t style) = 0;                                               // 38
};

// One picture fitted into a host control. Main thread only.
struct IPvLkPhotoEditorPreview : IInterface {
    PV_INTERFACE(IPvLkPhotoEditorPreview, IInterface, "{4666D7BA-D3A7-4DB4-B8C5-3DA100A2C429}")
    virtual void ShowInWindow(QWidget* host) = 0;                                                // 1
    virtual void PreviewFile(const QString& fileName) = 0;                                       // 2
    virtual void PreviewStream(QIODevice* stream) = 0;                                           // 3
    virtual void Clear() = 0;                                                                    // 4
};
