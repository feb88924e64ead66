#include "photo_editor/PvLkGraphics.h"

#include "core/binder/PvJBinders.h"
#include "photo_editor/PvLkGifEncoder.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>
#include <mutex>

namespace {

// Fitting and resizing run one at a time across the process.
std::recursive_mutex g_libraryLock;

enum class Format { None, Tiff, Gif, Jpeg, Bmp, Ico, Cur, Png, Wmf, Emf, Tga, Pxm };

struct PictureFormat {
    Format format = Format::None;
    QByteArray reader; // Qt's name of the format
    QString ext;       // its first extension, upper case
};

const PictureFormat kBmp{Format::Bmp, "bmp", QStringLiteral("BMP")};
const PictureFormat kPng{Format::Png, "png", QStringLiteral("PNG")};

quint16 word(const QByteArray& b, int at)
{
    return quint16(uchar(b[at]) | (uchar(b[at + 1]) << 8));
}

quint32 dword(const QByteArray& b, int at)
{
    return quint32(word(b, at)) | (quint32(word(b, at + 2)) << 16);
}

bool isWmf(const QByteArray& head)
{
    if (head.size() >= 4 && dword(head, 0) == 0x9AC6CDD7u) // placeable header
        return true;
    return head.size() >= 6 && (word(head, 0) == 1 || word(head, 0) == 2) && word(head, 2) == 9 &&
           (word(head, 4) == 0x0100 || word(head, 4) == 0x0300);
}

bool isEmf(const QByteArray& head)
{
    return head.size() >= 44 && dword(head, 0) == 1 && head.mid(40, 4) == " EMF";
}

// The format found in the content of an open device, read from its start; the device is left at its start.
PictureFormat detect(QIODevice* device)
{
    if (!device || !device->isOpen() || !device->isReadable() || !device->seek(0))
        return {};
    const QByteArray head = device->peek(44);
    if (isWmf(head))
        return {Format::Wmf, {}, QStringLiteral("WMF")};
    if (isEmf(head))
        return {Format::Emf, {}, QStringLiteral("EMF")};
    QByteArray name = QImageReader::imageFormat(device);
    device->seek(0);
    if (name == "ico" && head.size() >= 6 && word(head, 4) == 0) {
        // An icon directory without entries is the start of an uncompressed TGA picture.
        name = QImageReader(device, "tga").canRead() ? QByteArray("tga") : QByteArray();
        device->seek(0);
    }
    static const PictureFormat known[] = {
        {Format::Tiff, "tiff", QStringLiteral("TIF")}, {Format::Gif, "gif", QStringLiteral("GIF")},
        {Format::Jpeg, "jpeg", QStringLiteral("JPG")}, kBmp, kPng,
        {Format::Tga, "tga", QStringLiteral("TGA")},   {Format::Pxm, "pbm", QStringLiteral("PBM")},
        {Format::Pxm, "pgm", QStringLiteral("PGM")},   {Format::Pxm, "ppm", QStringLiteral("PPM")},
    };
    if (name == "ico") {
        // One reader serves both; the resource type tells a cursor from an icon.
        if (head.size() >= 4 && word(head, 2) == 2)
            return {Format::Cur, "ico", QStringLiteral("CUR")};
        return {Format::Ico, "ico", QStringLiteral("ICO")};
    }
    for (const PictureFormat& f : known)
        if (f.reader == name)
            return f;
    return {};
}

PictureFormat detect(QByteArray& bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return detect(&buffer);
}

QByteArray readWhole(QIODevice* stream)
{
    if (!stream || !stream->isOpen() || !stream->isReadable() || !stream->seek(0))
        return {};
    QByteArray bytes = stream->readAll();
    stream->seek(0);
    return bytes;
}

QImage load(QByteArray& bytes, const PictureFormat& format)
{
    if (format.reader.isEmpty())
        return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format.reader);
    return reader.read();
}

// The picture in the given format; empty when it cannot be written in it.
QByteArray encode(const QImage& image, const PictureFormat& format)
{
    switch (format.format) {
    case Format::None:
    case Format::Wmf:
    case Format::Emf:
    case Format::Tga:
        return {};
    case Format::Gif:
        return pv::encodeGif(image);
    default:
        break;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.reader);
    if (!writer.write(image))
        return {};
    if (format.format == Format::Cur && bytes.size() >= 6) {
        // The icon writer's output as a cursor: resource type 2, hot spots at the top left.
        bytes[2] = 2;
        for (int i = 0, n = word(bytes, 4); i < n && 6 + 16 * i + 8 <= bytes.size(); ++i)
            bytes.replace(6 + 16 * i + 4, 4, QByteArray(4, '\0'));
    }
    return bytes;
}

void emptyStream(QIODevice* stream)
{
    if (auto* buffer = qobject_cast<QBuffer*>(stream)) {
        buffer->seek(0);
        buffer->buffer().clear();
        buffer->seek(0);
        return;
    }
    if (auto* file = qobject_cast<QFileDevice*>(stream); file && file->resize(0) && file->seek(0))
        return;
    throw pv::Exception(QStringLiteral("The picture stream cannot be emptied."));
}

void replaceContent(QIODevice* stream, const QByteArray& bytes)
{
    if (!stream || !stream->isWritable())
        throw pv::Exception(QStringLiteral("The picture stream cannot be written."));
    emptyStream(stream);
    if (stream->write(bytes) != bytes.size())
        throw pv::Exception(QStringLiteral("The picture stream cannot be written."));
    stream->seek(0);
}

// Delphi's Round: to the nearest integer, halves to even (the default rounding mode).
int roundHalfEven(double value)
{
    return int(std::nearbyint(value));
}

bool isInside(const QString& canonicalFile, const QString& folder)
{
    const QString canonicalFolder = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalFile.startsWith(canonicalFolder + QLatin1Char('/'));
}

// Copies source into folder as base + suffix, or base + n + suffix when that is taken; never over a file.
// Empty when no copy could be made.
QString copyToFreeName(const QString& source, const QString& folder, const QString& base, const QString& suffix)
{
    const QDir dir(folder);
    for (int n = 0; n < 10000; ++n) {
        const QString target = dir.filePath(n == 0 ? base + suffix : base + QString::number(n) + suffix);
        const auto taken = [&target] {
            const QFileInfo info(target);
            return info.exists() || info.isSymLink();
        };
        if (taken())
            continue;
        if (QFile::copy(source, target))
            return target;
        if (!taken())
            return {};
    }
    return {};
}

} // namespace

void TPvLkGraphics::GetFileFormatExt(const QString& fileName, QString& ext)
{
    ext.clear();
    if (!QFileInfo(fileName).isFile())
        return;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        ext = detect(&file).ext;
}

void TPvLkGraphics::GetStreamFormatExt(QIODevice* stream, QString& ext)
{
    ext = detect(stream).ext;
}

void TPvLkGraphics::GetImageSize(const QString& fileName, std::int32_t& height, std::int32_t& width)
{
    if (!QFileInfo(fileName).isFile())
        return;
    height = 0;
    width = 0;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const PictureFormat format = detect(&file);
    if (format.reader.isEmpty())
        return;
    QImageReader reader(&file, format.reader);
    QSize size = reader.size();
    if (!size.isValid()) // a reader that cannot tell the size from the header alone
        size = reader.read().size();
    if (size.isValid()) {
        height = size.height();
        width = size.width();
    }
}

bool TPvLkGraphics::FitImageStream(std::int32_t maxWidth, std::int32_t maxHeight, QIODevice* source,
                                   QIODevice* dest, bool keepGif)
{
    std::lock_guard lock(g_libraryLock);
    try {
        QByteArray bytes = readWhole(source);
        const PictureFormat format = detect(bytes);
        if (keepGif && format.format == Format::Gif) {
            replaceContent(dest, bytes);
            return true;
        }
        const QImage picture = load(bytes, format);
        if (picture.isNull())
            return false;
        const int w = picture.width();
        const int h = picture.height();
        int newWidth = w;
        int newHeight = h;
        if (w <= maxWidth && h <= maxHeight) {
            // Only a GIF is written again when it fits.
            if (format.format != Format::Gif)
                return false;
        } else if (w - maxWidth > h - maxHeight) {
            // The side that overshoots more in pixels binds, not the larger ratio.
            newHeight = roundHalfEven(double(h) * maxWidth / w);
            newWidth = roundHalfEven(double(w) * newHeight / h);
        } else {
            newWidth = roundHalfEven(double(w) * maxHeight / h);
            newHeight = roundHalfEven(double(h) * newWidth / w);
        }
        const QImage fitted = newWidth == w && newHeight == h
                                  ? picture
                                  : picture.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QByteArray out = encode(fitted, format);
        if (out.isEmpty())
            return false;
        replaceContent(dest, out);
        return true;
    } catch (...) {
        return false;
    }
}

void TPvLkGraphics::ResizeImageStream(std::int32_t newWidth, std::int32_t newHeight, QIODevice* stream,
                                      std::uint8_t outputKind, bool keepGif)
{
    std::lock_guard lock(g_libraryLock);
    if (!stream)
        throw pv::Exception(QStringLiteral("No picture stream was given."));
    if (outputKind > 2)
        throw pv::Exception(QStringLiteral("Unknown picture output kind %1.").arg(outputKind));
    if (newWidth < 1 || newHeight < 1)
        throw pv::Exception(QStringLiteral("Invalid picture size %1 x %2.").arg(newWidth).arg(newHeight));
    QByteArray bytes = readWhole(stream);
    const PictureFormat format = detect(bytes);
    if (keepGif && format.format == Format::Gif)
        return;
    if (format.format == Format::Wmf || format.format == Format::Emf)
        throw pv::Exception(QStringLiteral("Drawing %1 pictures is not available yet.").arg(format.ext));
    const QImage picture = load(bytes, format);
    if (picture.isNull()) {
        emptyStream(stream);
        return;
    }
    const PictureFormat& output = outputKind == 1 ? kBmp : outputKind == 2 ? kPng : format;
    const QByteArray out =
        encode(picture.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), output);
    if (out.isEmpty())
        throw pv::Exception(QStringLiteral("%1 pictures cannot be written.").arg(output.ext));
    replaceContent(stream, out);
}

bool TPvLkGraphics::FixFileExtension(QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return false;
    QString ext;
    GetFileFormatExt(fileName, ext);
    if (ext.isEmpty())
        return false;
    const QString wanted = ext.toLower();
    if (info.suffix().toLower() == wanted)
        return true;
    QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    if (base.endsWith(QLatin1Char('.')))
        base.chop(1);

    // The user's file stays as it is: a copy goes beside it only inside the program's own folders.
    pv::IntfPtr<IPvSystemService> service;
    BindSystemService(service);
    if (!service)
        return true;
    QString appData;
    QString appTemp;
    service->GetAppDataFolder(appData);
    service->GetAppTempDir(appTemp);
    const QString canonical = info.canonicalFilePath();
    QString folder;
    if (isInside(canonical, appData) || isInside(canonical, appTemp))
        folder = QFileInfo(canonical).absolutePath();
    else
        service->GetCachePicturesDir(folder);
    if (folder.isEmpty())
        return true;
    const QString copy = copyToFreeName(canonical, folder, base, QLatin1Char('.') + wanted);
    if (!copy.isEmpty())
        fileName = copy;
    return true;
}
