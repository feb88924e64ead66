#pragma once
// Where the picture of a photo that keeps no bytes of its own comes from when it is uploaded.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace PvPhotoUploadSource {

enum class Kind { None, LocalFile, WebAddress };
struct Source {
    Kind From = Kind::None;
    QString Location; // a local path, or an http or https address
};

// A link-only photo (image type 4) is read from its file or downloaded from its address; a photo
// kept only as web copies (type 2) is downloaded from its http or https address. Anything else
// has no picture.
Source Of(std::uint8_t imageType, const QString& link);

// The whole file; false with the reason when it cannot be read or is empty.
bool ReadLocalFile(const QString& path, QByteArray& bytes, QString& why);

} // namespace PvPhotoUploadSource
