#pragma once
// The photo manager: requests become queue entries; a manager thread runs them (at most five at
// once) and an upload thread runs the uploads one at a time, each through a task thread.
#include "photo_service/manager/PvPhotoServiceIntf.h"

namespace PvPhotoManager {

pv::IntfPtr<IPvLkPhotoManagerIntf> Create();

// The name an uploaded copy gets: the hash, unless the target uses titles and the title is plain
// printable ASCII without folders or quotes (then the title, "thumb_" in front of a resized copy's),
// with the extension.
QString BuildPhotoFileName(const QString& name, const QString& hash, bool useTitle, bool originalSize, const QString& extension);

// The albums of an import or backup as a download pack: every photo of each album, except that a
// photo of the default album that another album lists too (same key, exactly) is taken there only.
TPvLkPackPhotoDownloadRec BuildDownloadPack(const QList<TPvLkPhotoListRec>& albums, std::uint8_t option1, std::uint8_t option2);

} // namespace PvPhotoManager
