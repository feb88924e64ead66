/*
 * Puts one set of photo and album operations over Flickr, Yupoo, Bababian, Picasa and Photobucket,
 * with file download and an address check beside them. The first three work through a fresh facade
 * from prepare and end in adopt; Picasa and Photobucket work through a client set by useClient and
 * end in adoptClient. Both endings copy the request's outcome into m_status and say whether a
 * result may be filled. The lock guards m_status and the pointers to the current worker, so Cancel
 * can come from another thread while a request runs unlocked. The progress fields are not guarded:
 * one converter runs one operation at a time.
 */
#include "photo_service/manager/PvConverPhotoApi.h"

#include "companion/PvInetService/PvInetServiceIntf.h"
#include "core/binder/PvJDLLBinder.h"
#include "platform/DateTime.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>

namespace {

// Token "abc" gives "Authorization: GoogleLogin auth=abc". An empty token gives an empty line, not
// a header without a value.
QString picasaAuthLine(const QString& token)
{
    return token.isEmpty() ? QString() : QStringLiteral("Authorization: GoogleLogin auth=") + token;
}

// Picasa addresses without a size ask for the 800-pixel picture.
QString imageSized(const QString& url)
{
    // "a.jpg" becomes "a.jpg?imgmax=800". An empty address stays empty, so a photo without a
    // picture does not get an address made of the size alone, and an address that already has the
    // parameter is not given a second one.
    return url.isEmpty() || url.contains(QLatin1String("?imgmax=")) ? url : url + QStringLiteral("?imgmax=800");
}

// Which service has which operation in this library.
bool servedByConverter(std::int32_t service, int op)
{
    using C = TPvConverPhotoApi;
    namespace S = PvPhotoServiceId;
    // The rows must follow the branches of the operations. An operation listed for Flickr and
    // Yupoo alone has just those two branches and takes any other service for Yupoo, so adding a
    // service here without a branch there would send its calls to the wrong place.
    switch (op) {
    case C::OpGetFrob:
    case C::OpGetLoginURL:
    case C::OpGetUploadStatus:
    case C::OpGetPublicGroups:
    case C::OpAddPhoto:
    case C::OpSetPhotoPerms:
    case C::OpRemovePhoto:
    case C::OpSetPhotoTags:
        return service == S::Flickr || service == S::Yupoo;
    case C::OpGetToken:
    case C::OpSearchPhoto:
        return service == S::Flickr || service == S::Yupoo || service == S::Bababian;
    case C::OpGetList:
    case C::OpUploadPhoto:
    case C::OpGetPhoto:
    case C::OpGetPhotos:
        // A range test: it rests on the numeric order of the service ids and claims every id from
        // Flickr to Photobucket. An id added between them would be claimed at once, before these
        // four operations have a branch for it.
        return service >= S::Flickr && service <= S::Photobucket;
    case C::OpDeletePhoto:
    case C::OpAddAlbum:
    case C::OpDeleteAlbum:
        return service == S::Flickr || service == S::Yupoo || service == S::Picasa || service == S::Photobucket;
    default:
        return false;
    }
}

// The size code of a thumbnail width.
std::int32_t picasaSizeCode(std::int32_t width)
{
    // The codes share one rising scale with the list GetPhoto builds for Bababian: 72 is 1, 75 is
    // 2, 100 is 3, 128 is 4, and so on up to 800, which is 10 in both places. A width without a
    // code gets 0, which GetPhoto also gives to the Bababian picture without a size suffix.
    switch (width) {
    case 72:
        return 1;
    case 128:
        return 4;
    case 144:
        return 5;
    case 288:
        return 7;
    case 400:
        return 8;
    case 800:
        return 10;
    default:
        return 0;
    }
}

} // namespace

TPvConverPhotoApi::TPvConverPhotoApi() : m_table(TPvPhotoServiceTable::Current()) {}

// The operations do not ask this themselves. The caller must, because an operation treats a
// service it does not name as the one in its last branch, which is Yupoo, or Bababian for an
// upload.
bool TPvConverPhotoApi::Supports(std::int32_t serviceId, int operation) const
{
    return servedByConverter(serviceId, operation);
}

void TPvConverPhotoApi::GetExecutionStatus(TPvLkExecutionStatusRec& status)
{
    std::lock_guard<std::mutex> lock(m_lock);
    status = m_status;
}

// Tells how the last operation ended for callers of methods that return nothing; DownloadToStream
// asks it after DownloadToFile.
bool TPvConverPhotoApi::Failed()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return !m_status.Success;
}

// At most one of m_client and m_api is set, since prepare and useClient each drop the other. The
// answer says that the current one is not cancelled, not that a request is under way: it stays
// true after a request has finished. A download sets neither pointer and so does not change the
// answer.
bool TPvConverPhotoApi::IsActive()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_client)
        return !m_client->GetCancelled();
    return m_api && !m_api->GetCancelled();
}

void TPvConverPhotoApi::Cancel()
{
    // Set before the lock is taken, so that an operation still setting up its worker sees the flag
    // at its own late check even if the pointers below do not yet show that worker. None of the
    // operations clears the flag: a cancelled converter stays cancelled.
    m_cancelled = true;
    std::lock_guard<std::mutex> lock(m_lock);
    // The workers are told to stop with the lock held, which keeps the operation's thread from
    // replacing or releasing them meanwhile. std::mutex is not recursive, so none of these calls
    // may lead back, on this thread, to a method that takes m_lock.
    SetAbortedStatus(m_status);
    if (m_api)
        m_api->Cancel();
    if (m_client)
        m_client->Cancel();
    if (auto d = pv::queryInterface<IPvDownloadFile>(m_download))
        d->StopDownload();
}

void TPvConverPhotoApi::progress(int value)
{
    // Maps a request's own 0 to 100 into its share of the whole operation: m_steps * m_stepPercent
    // is kept back for other steps, and m_offset is where the share begins. With three steps of 1
    // percent and no offset, 50 becomes 97 * 50 / 100 = 48. With both fields at 0 the value passes
    // unchanged. The lock is not held here, so the handler can call Cancel.
    int p = m_offset + ((100 - m_steps * m_stepPercent) * value) / 100;
    if (m_onProgress)
        m_onProgress(p);
}

// Each call makes a new facade and a clean status, so an operation with two requests calls it
// twice. The reference returned is kept alive by m_api: the next prepare or useClient replaces
// that pointer, and the earlier reference must not be used after it.
IPvLkPhotoApi& TPvConverPhotoApi::prepare(const TPvLkPhotoHostInfoRec& host)
{
    pv::IntfPtr<IPvLkPhotoApi> api = PvPhotoApi::Create();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // A cancelled converter keeps its abort; its new facade starts cancelled.
        if (!m_cancelled.load())
            m_status = TPvLkExecutionStatusRec{};
        m_api = api;
        m_client.reset();
    }
    api->SetCharset(0);
    api->SetOnProgress([this](int& v) { progress(v); });
    TPvLkPAHostInfoRec info;
    const TPvPhotoServiceEndpointRec* e = nullptr;
    if (host.ServiceId == PvPhotoServiceId::Flickr)
        e = &m_table.Flickr;
    else if (host.ServiceId == PvPhotoServiceId::Yupoo)
        e = &m_table.Yupoo;
    else if (host.ServiceId == PvPhotoServiceId::Bababian)
        e = &m_table.Bababian;
    // Picasa and Photobucket have no entry here, so the endpoint fields of info keep their initial
    // values for them.
    if (e) {
        info.EndPoint = e->Host + e->Path;
        info.Port = e->Port;
        info.Https = e->Https;
        info.APIKey = e->APIKey;
        info.SharedSecret = e->SharedSecret;
    }
    if (host.ServiceId == PvPhotoServiceId::Flickr) {
        // For Flickr the host kind picks the key pair, and this replaces the key and secret just
        // copied from the service entry. Kinds 1, 2 and 5 to 10 take pair A, 3 and 4 take pair B;
        // kind 7 gives A, kind 4 gives B. Any other kind, such as 0 or 11, leaves both empty.
        const int k = m_hostKind;
        const bool a = (k >= 1 && k <= 2) || (k >= 5 && k <= 10);
        const bool b = k >= 3 && k <= 4;
        info.APIKey = a ? m_table.FlickrKeyA : b ? m_table.FlickrKeyB : QString();
        info.SharedSecret = a ? m_table.FlickrSecretA : b ? m_table.FlickrSecretB : QString();
        info.ImageHost = m_table.FlickrImageHost;
    }
    if (host.ServiceId == PvPhotoServiceId::Photobucket) {
        info.UserName = host.AccountName;
        info.Password = host.AccountPassword;
    }
    info.Proxy = host.Proxy;
    api->SetHostInfo(info);
    api->InitConnection(info.Https, host.Proxy);
    api->SetHostInfo(info);
    // Covers a Cancel that ran before m_api pointed to this facade: it could reach only the former
    // one. Since Cancel sets the flag first, either it finds the new facade under the lock or this
    // check finds the flag.
    if (m_cancelled.load())
        api->Cancel();
    return *api;
}

// Closes a facade request. The abort is tested before the facade's status is read, so a request
// that finished just as Cancel came still ends as an abort and its result is not used. False means
// that the caller's result must be left alone.
bool TPvConverPhotoApi::adopt()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_api)
        return false;
    if (m_cancelled.load()) {
        SetAbortedStatus(m_status);
        return false;
    }
    m_api->GetExecutionStatus(m_status);
    return m_status.Success;
}

// The counterpart of prepare for Picasa and Photobucket. The client is stored before its
// connection is set up, so Cancel can reach it from then on; the check at the end catches a Cancel
// that came earlier. One client can serve several requests, with adoptClient after those whose
// outcome counts.
void TPvConverPhotoApi::useClient(const pv::IntfPtr<IPvLkGeneral>& client, bool https, const TPvLkPhotoHostInfoRec& host)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_cancelled.load())
            m_status = TPvLkExecutionStatusRec{};
        m_api.reset();
        m_client = client;
    }
    client->SetOnProgress([this](int& v) { progress(v); });
    client->InitConnection(https, host.Proxy);
    if (m_cancelled.load())
        client->Cancel();
}

// Signs in and fills user, which the later calls pass along. The plain pointer is kept alive by
// m_client and is good until the next prepare or useClient. Null means the login failed or was
// cancelled: m_status already holds the reason, user is not filled, and the caller just returns.
TPvLkPhotoBucketApi* TPvConverPhotoApi::photoBucket(const TPvLkPhotoHostInfoRec& host, TPvLkPBApiUserRec& user)
{
    pv::IntfPtr<TPvLkPhotoBucketApi> client = pv::makeIntf<TPvLkPhotoBucketApi>(m_table.Photobucket);
    useClient(client, m_table.Photobucket.APIHost.startsWith(QLatin1String("https:"), Qt::CaseInsensitive), host);
    // The account of the host record signs in (a recent login is reused without a request).
    TPvLkPBApiDirectLoginResultRec login;
    client->DirectLogin({host.AccountName, host.AccountPassword}, login);
    if (!adoptClient())
        return nullptr;
    user = {login.Token, login.TokenSecret, login.Subdomain};
    return client.get();
}

// Makes no request, so unlike photoBucket it cannot fail here. The caller gets a counted pointer
// and keeps the client alive even if m_client is replaced, as happens when picasaGetList goes on
// to add an album.
pv::IntfPtr<TPvLkPicasaAlbumApi> TPvConverPhotoApi::picasa(const TPvLkPhotoHostInfoRec& host)
{
    pv::IntfPtr<TPvLkPicasaAlbumApi> client = pv::makeIntf<TPvLkPicasaAlbumApi>(m_table.PicasaDataHost);
    useClient(client, m_table.PicasaDataHost.startsWith(QLatin1String("https:"), Qt::CaseInsensitive), host);
    return client;
}

// The same rule as adopt, for the client set by useClient. It may be called after each request on
// one client; the last call decides what m_status holds.
bool TPvConverPhotoApi::adoptClient()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_client)
        return false;
    if (m_cancelled.load()) {
        SetAbortedStatus(m_status);
        return false;
    }
    m_client->GetExecutionStatus(m_status);
    return m_status.Success;
}

void TPvConverPhotoApi::DownloadToStream(const QString& url, QIODevice& stream)
{
    // The transfer goes through a private file; the stream gets its bytes.
    QTemporaryFile temp;
    if (!temp.open()) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_status = {false, 98, QStringLiteral("EPvWriteError"), QStringLiteral("No temporary file for the download.")};
        return;
    }
    // Closing gives up the handle but keeps the file and its name, so the download can write to it
    // by name. The file is removed when temp goes out of scope, on the failure path too.
    temp.close();
    DownloadToFile(url, temp.fileName());
    if (Failed())
        return;
    // A second handle reads what the download wrote. The whole file is held in memory for a
    // moment, and stream must already be open for writing.
    QFile f(temp.fileName());
    if (f.open(QIODevice::ReadOnly))
        stream.write(f.readAll());
}

// The outcome is gathered in a local status and published once at the end, so a Cancel during the
// transfer is not overwritten by the way the stopped transfer ended.
void TPvConverPhotoApi::DownloadToFile(const QString& url, const QString& localFile)
{
    TPvLkExecutionStatusRec status;
    try {
        pv::IntfPtr<IPvDownloadFile> d =
            pv::bindExport<IPvDownloadFile>(QStringLiteral("PvInetService"), QStringLiteral("GetDownloadFile"));
        if (!d)
            throw pv::Exception(QStringLiteral("A function in %1 cannot be loaded.").arg(QStringLiteral("GetDownloadFile")));
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_cancelled.load())
                return; // keeps its abort
            // Stored under the same lock as the check above: Cancel either comes first and the
            // download never starts, or comes later and finds the pointer to stop. The transfer
            // itself runs without the lock, or Cancel could not get in.
            m_download = pv::IntfPtr<IInterface>(static_cast<IInterface*>(d.get()));
        }
        d->DownloadFile(url, localFile, status);
    } catch (const std::exception& e) {
        // A missing library function or a failing transfer becomes a failed status that carries
        // the exception's class name and text, so the caller does not see the exception.
        status = {false, 0, pv::exceptionClassName(e), QString::fromUtf8(e.what())};
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_download = nullptr;
    if (m_cancelled.load())
        SetAbortedStatus(m_status); // a stopped download ends as an abort
    else
        m_status = status;
}

// Returns 1 only when the check ran and accepted the address. The reply's status and text go back
// in rec, and the status also becomes the converter's own.
std::uint8_t TPvConverPhotoApi::CheckURLValid(TPvLkPAMURLValidRec& rec)
{
    TPvCheckCompleteRec complete;
    bool ok = false;
    try {
        pv::IntfPtr<IPvURLValidCheck> check =
            pv::bindExport<IPvURLValidCheck>(QStringLiteral("PvInetService"), QStringLiteral("CheckURLValid"));
        if (check)
            ok = check->CheckURL(rec.URL, complete);
    } catch (const std::exception&) {
        ok = false;
    }
    // If the check could not be loaded, complete still has its initial values, and those are what
    // rec and m_status receive.
    rec.TaskAction.ExecutionStatus = complete.Action.ExecutionStatus;
    rec.ReturnText = complete.Text2;
    std::lock_guard<std::mutex> lock(m_lock);
    m_status = complete.Action.ExecutionStatus;
    return ok ? 1 : 0;
}

void TPvConverPhotoApi::GetFrob(const TPvLkPhotoHostInfoRec& host, TPvLkPAMGetFrobResultRec& result)
{
    IPvLkPhotoApi& api = prepare(host);
    // The answer waits in a local until adopt agrees, so a failed or cancelled call leaves the
    // caller's result as it was. The operations below follow the same order: request, adopt, then
    // fill.
    const QString frob = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrGetFrob() : api.YupooGetFrob();
    if (adopt())
        result.Frob = frob;
}

void TPvConverPhotoApi::GetLoginURL(const TPvLkPhotoHostInfoRec& host, std::int32_t level, const QString& frob, QString& url)
{
    IPvLkPhotoApi& api = prepare(host);
    const QString u = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrGetLoginURL(level, frob) : api.YupooGetLoginURL(level, frob);
    if (adopt())
        url = u;
}

void TPvConverPhotoApi::GetToken(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetTokenInfoRec& info,
                                 TPvLkPAMGetTokenResultRec& result)
{
    IPvLkPhotoApi& api = prepare(host);
    // Bababian binds a user name and password in one call, which gives the user id in Value1 and
    // the token in Value2. The other two exchange a frob got earlier for a token, and for them
    // UserId is not filled.
    if (host.ServiceId == PvPhotoServiceId::Bababian) {
        const auto bind = api.BababianUserBind({info.UserName, info.Password});
        if (adopt()) {
            result.Token = bind.Value2;
            result.UserId = bind.Value1;
        }
        return;
    }
    const QString token = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrGetToken(info.Frob) : api.YupooGetToken(info.Frob);
    if (adopt())
        result.Token = token;
}

void TPvConverPhotoApi::GetUploadStatus(const TPvLkPhotoHostInfoRec& host, const QString& token,
                                        TPvLkPAMGetUploadStatusResultRec& result)
{
    IPvLkPhotoApi& api = prepare(host);
    const auto s = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrGetUploadStatus(token) : api.YupooGetUploadStatus(token);
    if (adopt())
        result = {s.UserId, s.UserName, s.BandwidthMax, s.BandwidthUsed};
}

void TPvConverPhotoApi::GetList(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetListInfoRec& info,
                                TPvLkPAMGetListResultRec& result)
{
    if (host.ServiceId == PvPhotoServiceId::Picasa) {
        picasaGetList(host, info, result);
        return;
    }
    if (host.ServiceId == PvPhotoServiceId::Photobucket) {
        TPvLkPBApiUserRec user;
        TPvLkPhotoBucketApi* pb = photoBucket(host, user);
        if (!pb)
            return;
        // Without a user name the account's own albums are listed.
        const QString name = info.UserName.isEmpty() ? host.AccountName : info.UserName;
        TPvLkPBApiGetAlbumListResultRec list;
        pb->GetAlbumList({user, name, {}}, list);
        if (!adoptClient())
            return;
        result.Albums.clear();
        result.Tags.clear();
        for (const TPvLkPBApiAlbumInfoRec& a : list.Albums) {
            TPvLkPAMAlbumListItemRec item;
            item.Owner = a.ParentPath;
            // The full name serves as the album id: GetPhotos, DeleteAlbum and the upload hand it
            // back to Photobucket as the album's name. The short name would not do in its place,
            // so it goes to the title alone.
            item.AlbumId = a.FullName;
            item.Title = a.Name;
            item.PhotoCount = a.PhotoCount;
            item.URL = a.AlbumURL;
            item.Photos = photoBucketPhotos(a);
            result.Albums.append(item);
        }
        return;
    }
    if (host.ServiceId == PvPhotoServiceId::Bababian) {
        IPvLkPhotoApi& api = prepare(host);
        const auto sets = api.BababianGetSetList({info.UserId, 1, 20});
        if (!adopt())
            return;
        result.Albums.clear();
        for (const auto& s : sets.Sets) {
            TPvLkPAMAlbumListItemRec item;
            item.AlbumId = s.SetId;
            item.Title = s.Title;
            item.URL = s.URL;
            item.PhotoCount = s.PhotoCount;
            result.Albums.append(item);
        }
        // The second request needs its own facade, and from here api must not be touched. Its
        // status replaces that of the album list: if the tags fail, the albums stay in result but
        // the operation counts as failed.
        IPvLkPhotoApi& again = prepare(host);
        const auto tags = again.BababianGetUserTagList(info.UserId);
        if (adopt())
            result.Tags = tags;
        return;
    }
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrGetListInfoRec request{info.UserId, info.Token};
    const auto albums = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrGetAlbumList(request) : api.YupooGetAlbumList(request);
    // The first failure is the outcome: a failed list is not followed by the tags.
    if (!adopt())
        return;
    result.Albums.clear();
    for (const auto& a : albums) {
        TPvLkPAMAlbumListItemRec item;
        item.AlbumId = a.AlbumId;
        item.Title = a.Title;
        item.Description = a.Description;
        item.PhotoCount = a.PhotoCount;
        item.URL = a.URL;
        result.Albums.append(item);
    }
    IPvLkPhotoApi& again = prepare(host);
    const auto tags = host.ServiceId == PvPhotoServiceId::Flickr ? again.FlickrGetTagList(request) : again.YupooGetTagList(request);
    if (adopt())
        result.Tags = tags;
}

void TPvConverPhotoApi::GetPublicGroups(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetPublicGroupsInfoRec& info,
                                        TPvLkPAMGetPublicGroupsResultArray& result)
{
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrGetPublicGroupsInfoRec request{info.UserId, info.Token};
    const auto groups = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrGetPublicGroups(request) : api.YupooGetPublicGroups(request);
    if (!adopt())
        return;
    result.clear();
    // The third field stays empty, as it is not filled from either service's reply.
    for (const auto& g : groups)
        result.append({g.GroupId, g.GroupName, QString()});
}

void TPvConverPhotoApi::UploadPhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMUploadPhotoInfoRec& info,
                                    TPvLkPAMUploadPhotoResultRec& result)
{
    if (host.ServiceId == PvPhotoServiceId::Picasa) {
        picasaUpload(host, info, result);
        return;
    }
    if (host.ServiceId == PvPhotoServiceId::Photobucket) {
        photoBucketUpload(host, info, result);
        return;
    }
    IPvLkPhotoApi& api = prepare(host);
    if (host.ServiceId == PvPhotoServiceId::Flickr) {
        TPvLkPAFlickrUploadPhotoInfoRec r;
        // For Flickr the contact flag widens to family and friend: flags 1, 0, 0, 0 are sent with
        // both set to 1. Without it the two flags go through as given. Yupoo has a contact field
        // of its own, so its branch copies the four flags one to one.
        const bool contact = info.Flags[0] != 0;
        r.Flag = info.Flags[0];
        r.IsFamily = contact ? 1 : info.Flags[1];
        r.IsFriend = contact ? 1 : info.Flags[2];
        r.IsPublic = info.Flags[3];
        r.Title = info.Title;
        r.Description = info.Description;
        r.Tags = info.Tags;
        r.Token = info.Token;
        r.PhotoData = info.Data;
        const QString id = api.FlickrUploadPhoto(r);
        if (adopt())
            result.PhotoId = id;
        return;
    }
    if (host.ServiceId == PvPhotoServiceId::Yupoo) {
        TPvLkPAYupooUploadPhotoInfoRec r;
        r.IsContact = info.Flags[0];
        r.IsFamily = info.Flags[1];
        r.IsFriend = info.Flags[2];
        r.IsPublic = info.Flags[3];
        r.Title = info.Title;
        r.Description = info.Description;
        r.Tags = info.Tags;
        r.Token = info.Token;
        r.PhotoData = info.Data;
        const QString id = api.YupooUploadPhoto(r);
        if (adopt())
            result.PhotoId = id;
        return;
    }
    // Bababian: a session first, then the upload page.
    api.SetOnProgress(nullptr);
    // The session request had its progress detached just before; otherwise it would run the bar to
    // 100 before the upload had begun.
    const auto session = api.BababianUploadSession(info.Token);
    // The session counts as one finished step. With a step of 1 percent the offset is 1 and the
    // upload's 0 to 100 maps to 1 to 100, so progress(0) reports 1 here.
    m_steps = 1;
    m_offset = m_stepPercent;
    progress(0);
    if (adopt()) {
        // The new facade has progress attached again, so the upload moves the bar. The upload key
        // comes from the session reply, which is why a failed session ends the operation.
        IPvLkPhotoApi& again = prepare(host);
        TPvLkPABababianUploadPhotoInfoRec r;
        r.FileName = info.Title;
        r.UploadKey = session.Text1;
        r.PhotoData = info.Data;
        const auto up = again.BababianUploadPhoto(r);
        if (adopt()) {
            result.PhotoId = up.PhotoId;
            result.PhotoURL = up.ImageURL;
        }
    }
    // Reached after success and failure alike. Left set, these values would shift the progress of
    // the next operation on this converter.
    m_steps = 0;
    m_offset = 0;
}

std::uint8_t TPvConverPhotoApi::AddPhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMAddPhotoInfoRec& info)
{
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrAddPhotoInfoRec r{info.Token, info.PhotoId, info.AlbumId};
    const bool ok = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrAddPhotoToAlbum(r) : api.YupooAddPhotoToAlbum(r);
    // adopt stands first so that the outcome is recorded even when ok is false. The other
    // operations that return 1 or 0 keep this order too.
    return adopt() && ok ? 1 : 0;
}

std::uint8_t TPvConverPhotoApi::SetPhotoPerms(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMSetPhotoPermsInfoRec& info)
{
    IPvLkPhotoApi& api = prepare(host);
    TPvLkPAFlickrSetPhotoPermssInfoRec r;
    r.PhotoId = info.PhotoId;
    r.Token = info.Token;
    r.Flag = info.View[0];
    r.IsFamily = info.View[1];
    r.IsFriend = info.View[2];
    r.IsPublic = info.View[3];
    // The whole source arrays are copied, so the Flags arrays must be at least as long as Comment
    // and AddMeta.
    std::copy(std::begin(info.Comment), std::end(info.Comment), r.PermComment.Flags);
    std::copy(std::begin(info.AddMeta), std::end(info.AddMeta), r.PermAddMeta.Flags);
    const bool ok = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrSetPhotoPerms(r) : api.YupooSetPhotoPerms(r);
    return adopt() && ok ? 1 : 0;
}

void TPvConverPhotoApi::GetPhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetPhotoInfoRec& info,
                                 TPvLkPAMGetPhotoResultRec& result)
{
    if (host.ServiceId == PvPhotoServiceId::Picasa) {
        auto client = picasa(host);
        TPvLkPAPicasaGetPhotoInfoRec r;
        r.AuthLine = picasaAuthLine(info.Token);
        r.URI.AlbumName = info.AlbumName;
        r.URI.AlbumId = info.AlbumId;
        r.URI.PhotoId = info.PhotoId;
        TPvLkPAPicasaGetPhotoResultRec photo;
        client->GetPhoto(r, photo);
        if (!adoptClient())
            return;
        result.Title = photo.Photo.Title;
        result.Description = photo.Photo.Summary;
        result.PhotoURL = imageSized(photo.Photo.PhotoURL);
        result.URL2 = photo.Photo.SmallPhotoURL;
        result.Tags = photo.Photo.KeywordList;
        result.Sizes.clear();
        for (const TPvLkPAPhotoInfoRec& t : photo.Photo.Thumbnails)
            result.Sizes.append({t.URL, picasaSizeCode(t.Width), t.Height, t.Width});
        return;
    }
    if (host.ServiceId == PvPhotoServiceId::Photobucket) {
        TPvLkPBApiUserRec user;
        TPvLkPhotoBucketApi* pb = photoBucket(host, user);
        if (!pb)
            return;
        TPvLkPBApiGetPhotoDetailResultRec detail;
        pb->GetPhotoDetail({user, info.PhotoId}, detail);
        if (!adoptClient())
            return;
        result.Title = detail.Photo.Title;
        result.Description = detail.Photo.Description;
        result.PhotoURL = detail.Photo.ImageURL;
        result.URL2 = detail.Photo.ThumbURL;
        TPvLkPBApiGetPhotoTagResultRec tags;
        // The tags take a second request on the same client. If it fails, the details already in
        // result stay, but m_status then tells of the tag request.
        pb->GetPhotoTag({info.PhotoId, {}}, tags);
        if (adoptClient())
            for (const TPvLkPBApiTagInfoRec& t : tags.Tags)
                result.Tags.append(t.Tag);
        return;
    }
    IPvLkPhotoApi& api = prepare(host);
    if (host.ServiceId == PvPhotoServiceId::Bababian) {
        const auto p = api.BababianGetPhotoInfo({info.PhotoId, 1, 10});
        if (!adopt())
            return;
        result.Title = p.Title;
        result.Description = p.Description;
        result.PhotoURL = p.ImageURL;
        result.URL2 = p.ThumbnailURL;
        result.Sizes.clear();
        // An address with an underscore is taken as already sized, and then no size list is made.
        // Otherwise the plain picture comes first with code 0.
        if (!p.ImageURL.contains(QLatin1Char('_'))) {
            result.Sizes.append({p.ImageURL, 0, 0, 0});
            // The stem is the photo id without its last two characters: "A1B2C3" gives "A1B2", and
            // an address ending in "A1B2.jpg" gives "A1B2_75.jpg", "A1B2_100.jpg" and so on. The
            // lower bound of 0 matters for a one-character id, because QString::left returns the
            // whole string for a negative length.
            const QString stem = info.PhotoId.left(std::max<qsizetype>(0, info.PhotoId.size() - 2));
            const QPair<const char*, int> sizes[] = {{"_75", 2}, {"_100", 3}, {"_240", 6}, {"_500", 9}, {"_800", 10}};
            for (const auto& s : sizes) {
                // Each size starts again from the plain address, so suffixes do not pile up. An
                // empty stem is skipped because QString::replace with an empty search text inserts
                // the new text around every character.
                QString url = p.ImageURL;
                if (!stem.isEmpty())
                    url.replace(stem, stem + QLatin1String(s.first));
                result.Sizes.append({url, s.second, 0, 0});
            }
        }
        return;
    }
    const TPvLkPAFlickrGetPhotoInfoRec request{info.Token, info.PhotoId};
    const auto p = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrGetPhotoInfo(request) : api.YupooGetPhotoInfo(request);
    if (!adopt())
        return;
    result.Title = p.Title;
    result.Description = p.Description;
    result.Format = p.Format;
    result.PhotoURL = p.ImageURL;
    result.URL2 = p.ThumbnailURL;
    result.Text6 = p.BaseURL;
    result.Attribute = p.Public;
    result.Tags = p.Tags;
    if (host.ServiceId != PvPhotoServiceId::Flickr)
        return;
    // The size list only improves the address; its own outcome is not the operation's.
    TPvLkExecutionStatusRec kept;
    // Saved first because the prepare that follows clears m_status. It is put back after the size
    // request, unless a Cancel came in between, whose abort must stay.
    GetExecutionStatus(kept);
    IPvLkPhotoApi& again = prepare(host);
    const auto sizes = again.FlickrGetSizes({info.Token, info.PhotoId});
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_cancelled.load())
            m_status = kept;
    }
    if (!sizes.isEmpty()) {
        // The last entry of the size list gives the address, and its last three characters the
        // format, such as "jpg". With an empty list the address and format from the photo details
        // stand.
        result.PhotoURL = sizes.last().Source;
        result.Format = sizes.last().Source.right(3);
    }
}

// Reads a Bababian photo list page by page into out. The key is a set id, or for search a token
// whose default set is listed. A failure in the first request leaves out untouched; a failure on a
// later page ends the loop with the photos read so far in out and the failure in m_status, so
// callers must look at the status too.
void TPvConverPhotoApi::bababianPaged(const TPvLkPhotoHostInfoRec& host, int pageSize, bool search, const QString& key,
                                      TPvLkPAMGetPhotosResultArray& out)
{
    // Every page runs on its own facade from prepare. ok carries adopt's answer, so a cancelled
    // converter stops at the next page.
    auto fetch = [&](int page, int perPage, bool& ok) {
        IPvLkPhotoApi& api = prepare(host);
        QList<TPvLkPABababianPhotoInfoRec> photos;
        std::int32_t total = 0;
        if (search) {
            const auto r = api.BababianGetDefaultSetPhotoList({key, page, perPage, QStringLiteral("75")});
            photos = r.Photos;
            total = r.Total;
        } else {
            const auto r = api.BababianGetSetPhotoList({key, page, perPage});
            photos = r.Photos;
            total = r.Total;
        }
        ok = adopt();
        return std::make_pair(total, photos);
    };
    bool ok = false;
    // The first request asks for a single photo just to learn the total. The handler is set aside
    // meanwhile, or this request would run the bar to 100 before the real pages start; it is put
    // back before the failure check so that no way out loses it.
    const TPvLkPAMProgressEvent keep = m_onProgress;
    m_onProgress = nullptr;
    auto first = fetch(1, 1, ok);
    m_onProgress = keep;
    if (!ok)
        return;
    // The cap bounds the number of requests whatever total the service reports, and keeps the
    // percentage products below well within an int. A total of 0 or less skips the loop and gives
    // an empty list.
    const int total = std::min(first.first, 100000);
    out.clear();
    for (int n = 1; total > 0; ++n) {
        const int left = total - (n - 1) * pageSize;
        if (left < 1)
            break;
        const int items = std::min(pageSize, left);
        // Each page gets the share of the bar its photos make up. With 250 photos in pages of 100,
        // page 1 covers 0 to 40, page 2 covers 40 to 80, and page 3, with 50 left, has offset 80
        // and a step of 80, so its span of 20 ends at 100.
        m_offset = (n - 1) * pageSize * 100 / total;
        m_steps = 1;
        m_stepPercent = 100 - items * 100 / total;
        // The page size stays the same on the last page: a smaller one would shift the service's
        // page boundaries and fetch photos already read.
        auto page = fetch(n, pageSize, ok);
        if (!ok)
            break;
        for (const auto& p : page.second)
            out.append({p.PhotoId, p.Title, p.ImageURL, p.ThumbnailURL, QString()});
        // A page shorter than expected means the service has no more to give, whatever total it
        // named first; going on would only ask for further short pages.
        if (page.second.size() < items || out.size() >= total)
            break;
    }
    m_offset = 0;
    m_steps = 0;
    m_stepPercent = 1;
}

void TPvConverPhotoApi::GetPhotos(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetPhotosInfoRec& info,
                                  TPvLkPAMGetPhotosResultArray& result)
{
    if (host.ServiceId == PvPhotoServiceId::Photobucket) {
        TPvLkPBApiUserRec user;
        TPvLkPhotoBucketApi* pb = photoBucket(host, user);
        if (!pb)
            return;
        TPvLkPBApiGetAlbumListResultRec list;
        pb->GetAlbumList({user, info.AlbumId, {}}, list);
        if (!adoptClient())
            return;
        // The request names one album, so the first entry is the one wanted. No entry at all
        // counts as success with an empty list.
        result = list.Albums.isEmpty() ? TPvLkPAMGetPhotosResultArray() : photoBucketPhotos(list.Albums.first());
        return;
    }
    if (host.ServiceId == PvPhotoServiceId::Picasa) {
        auto client = picasa(host);
        TPvLkPAPicasaGetPhotoListInfoRec r;
        r.AuthLine = picasaAuthLine(info.Token);
        r.URI.AlbumId = info.AlbumId;
        TPvLkPAPicasaGetPhotoListResultRec list;
        client->GetPhotoList(r, list);
        if (!adoptClient())
            return;
        result.clear();
        for (const TPvLkPAPicasaPhotoInfoRec& p : list.Photos)
            result.append({p.PhotoId, p.Title, imageSized(p.PhotoURL), p.SmallPhotoURL, {}});
        return;
    }
    if (host.ServiceId == PvPhotoServiceId::Bababian) {
        bababianPaged(host, 100, false, info.AlbumId, result);
        return;
    }
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrGetPhotosInfoRec request{info.AlbumId, info.Token};
    const auto photos = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrGetAlbumPhotos(request) : api.YupooGetAlbumPhotos(request);
    if (!adopt())
        return;
    result.clear();
    for (const auto& p : photos)
        result.append({p.PhotoId, p.Title, p.ImageURL, p.ThumbnailURL, QString()});
}

std::uint8_t TPvConverPhotoApi::DeletePhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMDeletePhotoInfoRec& info)
{
    if (host.ServiceId == PvPhotoServiceId::Picasa) {
        auto client = picasa(host);
        const QString auth = picasaAuthLine(info.Token);
        QString version;
        // The delete address carries the photo's version, so the current one is read first. Both
        // requests use the same client, and a failed read ends the operation before anything is
        // deleted.
        client->GetPhotoVersion(auth, info.AlbumId, info.PhotoId, version);
        if (!adoptClient())
            return 0;
        TPvLkPAPicasaDeletePhotoInfoRec r;
        r.AuthLine = auth;
        r.URI.Level = 2;
        r.URI.AlbumId = info.AlbumId;
        r.URI.PhotoId = info.PhotoId;
        r.URI.PhotoVersion = version;
        const bool ok = client->DeletePhoto(r);
        return adoptClient() && ok ? 1 : 0;
    }
    if (host.ServiceId == PvPhotoServiceId::Photobucket) {
        TPvLkPBApiUserRec user;
        TPvLkPhotoBucketApi* pb = photoBucket(host, user);
        if (!pb)
            return 0;
        TPvLkPBApiDeletePhotoResultRec r;
        pb->DeletePhoto({user, info.PhotoId}, r);
        return adoptClient() && r.Success ? 1 : 0;
    }
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrDeletePhotoInfoRec r{info.PhotoId, info.Token};
    const bool ok = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrDeletePhoto(r) : api.YupooDeletePhoto(r);
    return adopt() && ok ? 1 : 0;
}

std::uint8_t TPvConverPhotoApi::RemovePhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMRemovePhotoInfoRec& info)
{
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrRemovePhotoInfoRec r{info.PhotoId, info.AlbumId, info.Token};
    const bool ok = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrRemovePhotoFromAlbum(r) : api.YupooRemovePhotoFromAlbum(r);
    return adopt() && ok ? 1 : 0;
}

void TPvConverPhotoApi::SearchPhoto(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMSearchPhotoInfoRec& info,
                                    TPvLkPAMSearchPhotoResultArray& result)
{
    if (host.ServiceId == PvPhotoServiceId::Bababian) {
        TPvLkPAMGetPhotosResultArray photos;
        // Bababian uses the token alone: the text and tags of the request play no part, and the
        // default set is listed 20 photos at a time. Result is replaced even after a failure, with
        // the photos read up to then, unlike for the other services.
        bababianPaged(host, 20, true, info.Token, photos);
        result.clear();
        for (const auto& p : photos)
            result.append({p.PhotoId, p.Title, p.PhotoURL, p.ThumbnailURL});
        return;
    }
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrSearchPhotoInfoRec request{info.Token, info.UserId, info.Tags, info.Text};
    const auto photos = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrSearchPhoto(request) : api.YupooSearchPhoto(request);
    if (!adopt())
        return;
    result.clear();
    for (const auto& p : photos)
        result.append({p.PhotoId, p.Title, p.ImageURL, p.ThumbnailURL});
}

void TPvConverPhotoApi::AddAlbum(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMAddAlbumInfoRec& info,
                                 TPvLkPAMAddAlbumResultRec& result)
{
    if (host.ServiceId == PvPhotoServiceId::Picasa) {
        TPvLkPAPicasaAlbumPropertyRec album;
        album.Title = info.Title;
        album.Summary = info.Description;
        album.Location = info.Location;
        album.CommentingEnabled = info.CommentingEnabled;
        album.Timestamp = info.Timestamp;
        album.Keywords = info.Keywords;
        album.Published = info.Published;
        album.Updated = info.Updated;
        TPvLkPAPicasaAddAlbumResultRec added;
        if (picasaAddAlbum(host, info.Token, album, added))
            result = {added.Album.AlbumId, added.Album.Link};
        return;
    }
    if (host.ServiceId == PvPhotoServiceId::Photobucket) {
        TPvLkPBApiUserRec user;
        TPvLkPhotoBucketApi* pb = photoBucket(host, user);
        if (!pb)
            return;
        TPvLkPBApiAddAlbumResultRec added;
        // The album is made under the given user name, or under the account's own name when none
        // is given. The path in the reply becomes the album id, the form in which the other
        // Photobucket operations expect it.
        pb->AddAlbum({user, info.UserName.isEmpty() ? host.AccountName : info.UserName, {}, info.Title}, added);
        if (adoptClient() && added.Success)
            result = {added.AlbumPath, added.AlbumURL};
        return;
    }
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrAddAlbumInfoRec r{info.Token, info.Title, info.Description, info.CoverPhotoId};
    const auto a = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrAddAlbum(r) : api.YupooAddAlbum(r);
    if (adopt())
        result = {a.AlbumId, a.URL};
}

std::uint8_t TPvConverPhotoApi::DeleteAlbum(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMDeleteAlbumInfoRec& info)
{
    if (host.ServiceId == PvPhotoServiceId::Picasa) {
        auto client = picasa(host);
        const QString auth = picasaAuthLine(info.Token);
        QString link;
        // The album is deleted through the edit address the service gives for it, so that address
        // is fetched first. The test below adds a slash to the data host: without it a longer host
        // name that begins the same way would match.
        client->GetAlbumEditLink(auth, info.AlbumId, link);
        if (!adoptClient())
            return 0;
        // The credential goes only to the data service: an edit address elsewhere, or none, is refused.
        if (!link.startsWith(m_table.PicasaDataHost + QLatin1Char('/'), Qt::CaseInsensitive)) {
            std::lock_guard<std::mutex> lock(m_lock);
            // No request failed here, so the status has to be written by hand; an abort already
            // recorded is kept.
            if (!m_cancelled.load())
                m_status = {false, 0, QStringLiteral("EPvFeedError"),
                            QStringLiteral("The album has no edit address on the photo service.")};
            return 0;
        }
        TPvLkPAPicasaDeleteAlbumInfoRec r;
        r.AuthLine = auth;
        r.URI.URL = link;
        const bool ok = client->DeleteAlbum(r);
        return adoptClient() && ok ? 1 : 0;
    }
    if (host.ServiceId == PvPhotoServiceId::Photobucket) {
        TPvLkPBApiUserRec user;
        TPvLkPhotoBucketApi* pb = photoBucket(host, user);
        if (!pb)
            return 0;
        TPvLkPBApiDeletePhotoResultRec r;
        pb->DeleteAlbum({user, info.AlbumId, {}}, r);
        return adoptClient() && r.Success ? 1 : 0;
    }
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrDeleteAlbumInfoRec r{info.AlbumId, info.Token};
    const bool ok = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrDeleteAlbum(r) : api.YupooDeleteAlbum(r);
    return adopt() && ok ? 1 : 0;
}

std::uint8_t TPvConverPhotoApi::SetPhotoTags(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMSetPhotoTagsInfoRec& info)
{
    IPvLkPhotoApi& api = prepare(host);
    const TPvLkPAFlickrSetPhotoTagsInfoRec r{info.PhotoId, info.Token, info.Tags};
    const bool ok = host.ServiceId == PvPhotoServiceId::Flickr ? api.FlickrSetPhotoTags(r) : api.YupooSetPhotoTags(r);
    return adopt() && ok ? 1 : 0;
}

TPvLkPAMGetPhotosResultArray TPvConverPhotoApi::photoBucketPhotos(const TPvLkPBApiAlbumInfoRec& album)
{
    TPvLkPAMGetPhotosResultArray out;
    // The photo's address takes the place of an id. GetPhoto, DeletePhoto and the tag calls pass
    // it back to Photobucket as PhotoId.
    for (const TPvLkPBApiPhotoInfoRec& p : album.Photos)
        out.append({p.URL, p.Title, p.ImageURL, p.ThumbURL, p.Description});
    return out;
}

// Starts a client of its own, which replaces m_client. A caller with an earlier Picasa client must
// hold its own pointer and read that client's outcome before calling this.
bool TPvConverPhotoApi::picasaAddAlbum(const TPvLkPhotoHostInfoRec& host, const QString& token,
                                       const TPvLkPAPicasaAlbumPropertyRec& album, TPvLkPAPicasaAddAlbumResultRec& added)
{
    auto client = picasa(host);
    TPvLkPAPicasaAddAlbumInfoRec r;
    r.AuthLine = picasaAuthLine(token);
    r.Album = album;
    client->AddAlbum(r, added);
    return adoptClient();
}

void TPvConverPhotoApi::picasaGetList(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMGetListInfoRec& info,
                                      TPvLkPAMGetListResultRec& result)
{
    auto client = picasa(host);
    TPvLkPAPicasaGetAlbumListInfoRec r;
    r.AuthLine = picasaAuthLine(info.Token);
    // The name is preferred and the id stands in when there is none.
    r.URI.User = info.UserName.isEmpty() ? info.UserId : info.UserName;
    TPvLkPAPicasaGetAlbumListResultRec list;
    client->GetAlbumList(r, list);
    if (!adoptClient())
        return;
    result.Albums.clear();
    result.Tags.clear();
    for (const TPvLkPAPicasaAlbumInfoRec& a : list.Albums) {
        TPvLkPAMAlbumListItemRec item;
        item.AlbumId = a.AlbumId;
        item.Title = a.Title;
        item.Description = a.Summary;
        item.PhotoCount = a.NumPhotos;
        item.URL = a.Link;
        item.Flag = a.IsBlogger ? 1 : 0;
        result.Albums.append(item);
    }
    // The tags of the result come from the album list's keywords. An empty list goes on below, so
    // merely listing can create an album on the account.
    if (!list.Albums.isEmpty()) {
        result.Tags = list.Keywords;
        return;
    }
    // Uploads need an album: an account without one gets one made for it.
    TPvLkPAPicasaAlbumPropertyRec album;
    album.Title = QStringLiteral("Larkspan's Album");
    album.Summary = QStringLiteral("Your Picasa account requires at least one album in order to perform photo upload, "
                                   "hence Larkspan has to create one for you.");
    album.Keywords = QStringLiteral("Larkspan");
    album.CommentingEnabled = false;
    album.Published = pv::Now();
    album.Updated = album.Published;
    TPvLkPAPicasaAddAlbumResultRec added;
    // On failure result holds no albums, and m_status tells of the failed creation, not of the
    // list request that succeeded.
    if (!picasaAddAlbum(host, info.Token, album, added))
        return;
    TPvLkPAMAlbumListItemRec item;
    item.AlbumId = added.Album.AlbumId;
    item.Title = added.Album.Title;
    item.Description = added.Album.Summary;
    item.PhotoCount = added.Album.NumPhotos;
    item.URL = added.Album.Link;
    result.Albums.append(item);
}

void TPvConverPhotoApi::keepUploadStatus(const TPvLkExecutionStatusRec& upload)
{
    // The upload decides: a failed tag does not undo a photo that is online; an abort stays.
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_cancelled.load())
        m_status = upload;
}

void TPvConverPhotoApi::picasaUpload(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMUploadPhotoInfoRec& info,
                                     TPvLkPAMUploadPhotoResultRec& result)
{
    auto client = picasa(host);
    // Keeps one step of the bar for each tag. With three tags at 1 percent the upload maps to 0 to
    // 97, and the tags then report 98, 99 and 100.
    m_steps = static_cast<int>(info.Tags.size());
    TPvLkPAPicasaUploadPhotoWithMetaInfoRec r;
    r.AuthLine = picasaAuthLine(info.Token);
    r.URI.Level = 1;
    r.URI.AlbumId = info.AlbumId;
    r.MimeType = QStringLiteral("image/jpeg");
    r.Stream = info.Data;
    r.Title = info.Title;
    // The title stands in for a missing description.
    r.Summary = info.Description.isEmpty() ? info.Title : info.Description;
    r.Published = pv::Now();
    r.Updated = r.Published;
    TPvLkPAPicasaUploadPhotoWithMetaResultRec uploaded;
    client->UploadPhotoWithMeta(r, uploaded);
    if (!adoptClient()) {
        // Cleared on this way out as well, or the next operation's progress would fall short. The
        // handler gets a final 100 so that the bar is closed after a failure too.
        m_steps = 0;
        int done = 100;
        if (m_onProgress)
            m_onProgress(done);
        return;
    }
    result.PhotoId = uploaded.Photo.PhotoId;
    result.PhotoURL = imageSized(uploaded.Photo.PhotoURL);
    TPvLkExecutionStatusRec upload;
    GetExecutionStatus(upload);
    // The loop below reports progress itself, one step for each tag. With the client's handler
    // left on, each small tag request would throw the bar back to its start.
    client->SetOnProgress(nullptr);
    int value = 100 - m_steps * m_stepPercent;
    for (const QString& tag : info.Tags) {
        // Cancel stops the remaining tags. The photo is already online and its id stays in result,
        // but the operation ends as an abort.
        if (m_cancelled.load())
            break;
        if (tag.isEmpty())
            continue;
        TPvLkPAPicasaAddPhotoTagsInfoRec t;
        t.AuthLine = r.AuthLine;
        t.URI.Level = 2;
        t.URI.AlbumId = info.AlbumId;
        t.URI.PhotoId = result.PhotoId;
        t.TagName = tag;
        TPvLkPAPicasaAddPhotoTagsResultRec added;
        client->AddPhotoTags(t, added);
        value += m_stepPercent;
        // The handler gets a copy, so nothing it does to its argument can disturb the running
        // count.
        int reported = value;
        if (m_onProgress)
            m_onProgress(reported);
    }
    client->SetOnProgress([this](int& v) { progress(v); });
    m_steps = 0;
    keepUploadStatus(upload);
}

void TPvConverPhotoApi::photoBucketUpload(const TPvLkPhotoHostInfoRec& host, const TPvLkPAMUploadPhotoInfoRec& info,
                                          TPvLkPAMUploadPhotoResultRec& result)
{
    TPvLkPBApiUserRec user;
    TPvLkPhotoBucketApi* pb = photoBucket(host, user);
    if (!pb)
        return;
    // The client reads the photo from the caller's device while sending; no copy is made.
    TPvLkPBApiUploadPhotoInfoRec r;
    r.User = user;
    r.AlbumName = info.AlbumId;
    r.Stream = info.Data;
    r.Title = info.Title;
    r.Description = info.Description;
    r.FileName = info.Source;
    TPvLkPBApiUploadPhotoResultRec uploaded;
    pb->UploadPhoto(r, uploaded);
    if (!adoptClient())
        return;
    // The address of the uploaded photo is its id from here on, first for the tag calls below.
    result.PhotoId = uploaded.Photo.URL;
    result.PhotoURL = uploaded.Photo.ImageURL;
    TPvLkExecutionStatusRec upload;
    // Taken once the upload has been adopted and before the tags. The tag replies are not adopted,
    // so a tag that fails neither stops the loop nor changes the outcome.
    GetExecutionStatus(upload);
    for (const QString& tag : info.Tags) {
        if (m_cancelled.load())
            break;
        TPvLkPBApiAddPhotoTagResultRec added;
        pb->AddPhotoTag({user, result.PhotoId, tag}, added);
    }
    keepUploadStatus(upload);
}
