/*
 * Builds the table of photo service endpoints and keys and keeps one shared copy of it for the
 * process. Defaults fills in the built-in values, and FromSettings then lays the "PhotoServices"
 * settings over them field by field. Building a table does not install it: the caller has to hand
 * it to SetCurrent. Current returns a copy, so a table already taken does not follow a later
 * SetCurrent.
 */
#include "photo_service/manager/PvPhotoServiceTable.h"

#include "photo_service/clients/PvLkPhotoApi.h"
#include "photo_service/clients/PvLkPicasaAlbumApi.h"
#include "platform/IniFile.h"

#include <mutex>

namespace {

std::mutex& serviceTableLock()
{
    static std::mutex lock;
    return lock;
}

TPvPhotoServiceTable& serviceTable()
{
    // Starts from the built-in values, so Current gives those until SetCurrent is called. The
    // first call runs Defaults with the lock held, so Defaults must not call Current or
    // SetCurrent: the mutex is not recursive.
    static TPvPhotoServiceTable t = TPvPhotoServiceTable::Defaults();
    return t;
}

// Https and Port keep the record's own defaults, true and 443.
TPvPhotoServiceEndpointRec serviceEndpoint(const QString& host, const QString& path, const QString& key, const QString& secret)
{
    TPvPhotoServiceEndpointRec e;
    e.Host = host;
    e.Path = path;
    e.APIKey = key;
    e.SharedSecret = secret;
    return e;
}

void readServiceEndpoint(const pv::IniFile& ini, const QString& name, TPvPhotoServiceEndpointRec& e)
{
    // A setting's name is the service name plus a suffix, so "Yupoo" reads its host from
    // "YupooHost". The field's present value is passed as the fallback, so the record must be
    // filled before this call.
    const QString section = QStringLiteral("PhotoServices");
    e.Https = ini.ReadBool(section, name + QStringLiteral("Https"), e.Https);
    e.Host = ini.ReadString(section, name + QStringLiteral("Host"), e.Host);
    e.Port = ini.ReadInteger(section, name + QStringLiteral("Port"), e.Port);
    e.Path = ini.ReadString(section, name + QStringLiteral("Path"), e.Path);
    e.APIKey = ini.ReadString(section, name + QStringLiteral("Key"), e.APIKey);
    e.SharedSecret = ini.ReadString(section, name + QStringLiteral("Secret"), e.SharedSecret);
}

} // namespace

TPvPhotoServiceTable TPvPhotoServiceTable::Defaults()
{
    TPvPhotoServiceTable t;
    // The key and secret stay empty here because Flickr's built-in pairs go in the separate A and
    // B fields below.
    t.Flickr = serviceEndpoint(QStringLiteral("api.flickr.com"), QStringLiteral("/services/xmlrpc/"), {}, {});
    t.Yupoo = serviceEndpoint(QStringLiteral("www.yupoo.com"), QStringLiteral("/api/xmlrpc/"),
                       QStringLiteral("c8e2a6f0b4d19e73a5c7f1d3b9e0a462"), QStringLiteral("6e0c9f2b7a5d3e14"));
    t.Bababian = serviceEndpoint(QStringLiteral("www.bababian.com"), QStringLiteral("/xmlrpc"),
                          QStringLiteral("9C7E3A1F6D2B4E80D5A9C3F7B1E6A02DZR"), {});
    t.FlickrKeyA = QStringLiteral("4d2f8a0c6b1e9d37f5a2c8e04b6d1f9a");
    t.FlickrSecretA = QStringLiteral("1a40d6708847393f");
    t.FlickrKeyB = QStringLiteral("7f3c1d6a9e2b8c4f5a0d7e1b3c9f6a28");
    t.FlickrSecretB = QStringLiteral("9baee9854b130e73");
    t.FlickrImageHost = TPvLkPAHostInfoRec().ImageHost;
    t.PicasaDataHost = TPvLkPicasaAlbumApi::DefaultDataHost();
    return t;
}

TPvPhotoServiceTable TPvPhotoServiceTable::FromSettings(const pv::IniFile& ini)
{
    TPvPhotoServiceTable t = Defaults();
    readServiceEndpoint(ini, QStringLiteral("Flickr"), t.Flickr);
    readServiceEndpoint(ini, QStringLiteral("Yupoo"), t.Yupoo);
    readServiceEndpoint(ini, QStringLiteral("Bababian"), t.Bababian);
    const QString section = QStringLiteral("PhotoServices");
    // Not the same setting as "FlickrKey", which readServiceEndpoint has already read into
    // Flickr.APIKey.
    t.FlickrKeyA = ini.ReadString(section, QStringLiteral("FlickrKeyA"), t.FlickrKeyA);
    t.FlickrSecretA = ini.ReadString(section, QStringLiteral("FlickrSecretA"), t.FlickrSecretA);
    t.FlickrKeyB = ini.ReadString(section, QStringLiteral("FlickrKeyB"), t.FlickrKeyB);
    t.FlickrSecretB = ini.ReadString(section, QStringLiteral("FlickrSecretB"), t.FlickrSecretB);
    t.FlickrImageHost = ini.ReadString(section, QStringLiteral("FlickrImageHost"), t.FlickrImageHost);
    t.PicasaDataHost = ini.ReadString(section, QStringLiteral("PicasaHost"), t.PicasaDataHost);
    // Defaults sets nothing in this record, so the fallbacks are the record's own initial values.
    TPvLkPBSettingsRec& pb = t.Photobucket;
    pb.APIHost = ini.ReadString(section, QStringLiteral("PhotobucketHost"), pb.APIHost);
    pb.DomainSuffix = ini.ReadString(section, QStringLiteral("PhotobucketDomain"), pb.DomainSuffix);
    pb.ConsumerKey = ini.ReadString(section, QStringLiteral("PhotobucketKey"), pb.ConsumerKey);
    pb.ConsumerSecret = ini.ReadString(section, QStringLiteral("PhotobucketSecret"), pb.ConsumerSecret);
    return t;
}

TPvPhotoServiceTable TPvPhotoServiceTable::Current()
{
    // The returned copy is made before the lock is released, so it cannot mix fields from two
    // tables.
    std::lock_guard<std::mutex> lock(serviceTableLock());
    return serviceTable();
}

void TPvPhotoServiceTable::SetCurrent(const TPvPhotoServiceTable& t)
{
    std::lock_guard<std::mutex> lock(serviceTableLock());
    serviceTable() = t;
}
