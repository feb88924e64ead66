#pragma once
// Temporary copies of photos prepared for uploads: each in a fresh 0700 folder of its own under the
// user's own 0700 folder in the temporary folder, and removed only when it lies there.
#include <QString>

namespace PvPhotoTempCopy {

// The user's folder of copies (made 0700 when missing); empty when it cannot be made safely.
QString Root();
// A new folder of its own under Root; empty on failure.
QString MakeFolder();
// Removes a copy, the "Thumbs.db" beside it and its folder, but only when the file's canonical
// path lies in a folder under Root; true when it did so.
bool Remove(const QString& localFile);

} // namespace PvPhotoTempCopy
