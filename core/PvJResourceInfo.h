#pragma once
// A resource (a media-library item such as a photo) linked to a note or a calendar item.
#include "core/db/PvQjDataClasses.h"

#include <QList>
#include <QString>
#include <cstdint>

struct TPvJResourceInfoRec {
    std::int64_t Id = 0; // the stored link; 0 for a link not stored yet
    QString Description;
    std::int64_t RefereeId = 0;
    std::uint8_t RefereeType = 0; // 3 a photo
    QString Title;
    // None: the thumbnail is read from the media library when the link is listed.
    pv::IntfPtr<IPvJMemoryStream> Thumbnail;
    QString ThumbnailExt;
};

using TPvJResourceInfoArray = QList<TPvJResourceInfoRec>;
