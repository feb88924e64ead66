#pragma once
// Where each photo service is reached and the application keys it is signed with. Every value is a
// setting ("PhotoServices" section) whose default is the built-in one.
#include "photo_service/clients/PvLkPhotoBucketApi.h"

#include <QString>
#include <cstdint>

class QIODevice;
namespace pv {
class IniFile;
}

namespace PvPhotoServiceId {
inline constexpr std::int32_t Flickr = 1;
inline constexpr std::int32_t Yupoo = 2;
inline constexpr std::int32_t Picasa = 3;
inline constexpr std::int32_t Bababian = 4;
inline constexpr std::int32_t Photobucket = 5;
} // namespace PvPhotoServiceId

struct TPvPhotoServiceEndpointRec {
    bool Https = true;
    QString Host; // host name, maybe with ":port"
    std::int32_t Port = 443;
    QString Path;
    QString APIKey;
    QString SharedSecret;
};

struct TPvPhotoServiceTable {
    TPvPhotoServiceEndpointRec Flickr;
    TPvPhotoServiceEndpointRec Yupoo;
    TPvPhotoServiceEndpointRec Bababian;
    // Flickr key pairs by host kind: 1-2 and 5-10 use the first, 3-4 the second.
    QString FlickrKeyA, FlickrSecretA, FlickrKeyB, FlickrSecretB;
    QString FlickrImageHost; // where its pictures are served; %1 is the farm number
    TPvLkPBSettingsRec Photobucket;
    QString PicasaDataHost; // scheme, host and port of the photo albums data service

    static TPvPhotoServiceTable Defaults();
    // The defaults overridden by what the settings hold.
    static TPvPhotoServiceTable FromSettings(const pv::IniFile& settings);
    // The table the converters use; a program sets it once from its settings.
    static TPvPhotoServiceTable Current();
    static void SetCurrent(const TPvPhotoServiceTable& table);
};
