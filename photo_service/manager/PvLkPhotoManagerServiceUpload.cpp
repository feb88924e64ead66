// The photo manager: one photo to an album of a photo service through the mapper.
#include "photo_service/manager/PvLkPhotoManagerInternal.h"

namespace PvPhotoManager::Internal {

// The copy an UploadPhoto of the photo already put at the target: it gets the photo's tags
// instead of a second copy going up. Blog pictures are matched by the bytes sent instead.
std::optional<TPvLkWebPhotoCopyRec> TPvLkPhotoManager::storedCopy(const ServiceUploadEntry& e, TPvLkTaskActionRec& action)
{
    if (!e.Origin.PhotoUpload)
        return std::nullopt;
    try {
        TPvQjExecResultRec result;
        const QList<TPvLkWebPhotoCopyRec> copies = uploadStore()->PhotoManager()->GetWebCopies({e.PhotoId}, result);
        if (result.Failed) {
            fillFailure(action, 0, QStringLiteral("EPvException"), result.Message);
            return std::nullopt;
        }
        for (const TPvLkWebPhotoCopyRec& copy : copies)
            if (copy.TargetId == e.TargetId && !copy.WebPhotoId.isEmpty())
                return copy;
    } catch (const pv::Exception& ex) {
        fillFailure(action, 0, QStringLiteral("EPvException"), ex.message());
    }
    return std::nullopt;
}

// The photo's bytes: the stored ones, else those of its linked file. A photo kept as a web
// address gives that address instead, for the mapper to download. Failures go into action.
void TPvLkPhotoManager::readUploadBytes(const ServiceUploadEntry& e, QByteArray& bytes, QString& webSource, TPvLkTaskActionRec& action)
{
    QString why;
    try {
        TPvQjExecResultRec result;
        bytes = uploadStore()->Photo()->GetPhotoImage(e.PhotoId, result);
        if (result.Failed)
            why = result.Message;
    } catch (const pv::Exception& ex) {
        why = ex.message();
    }
    if (why.isEmpty() && bytes.isEmpty()) {
        const PvPhotoUploadSource::Source source = PvPhotoUploadSource::Of(e.ImageType, e.ImageLink);
        if (source.From == PvPhotoUploadSource::Kind::WebAddress)
            webSource = source.Location;
        else if (source.From == PvPhotoUploadSource::Kind::LocalFile)
            PvPhotoUploadSource::ReadLocalFile(source.Location, bytes, why);
        else
            why = QStringLiteral("The photo %1 has no picture to upload.").arg(e.PhotoId);
    }
    if (!why.isEmpty())
        fillFailure(action, 0, QStringLiteral("EPvException"), why);
}

// One photo to a photo service through the mapper, on the upload thread: the upload, then the
// photo's address when the service gave none, then its place in the album. A photo that has a
// copy there already only has that copy's tags replaced.
void TPvLkPhotoManager::runServiceUpload(ServiceUploadEntry& e)
{
    TPvLkPMUploadPhotoCompleteRec out;
    out.TaskAction = e.Action;
    out.PhotoId = e.PhotoId;
    out.TargetId = e.TargetId;
    TPvLkPAMUploadPhotoResultRec uploaded;
    QByteArray bytes;
    QString webSource;
    const auto stopped = [&] { return isCancelled(e.TaskId) || m_stop.load(); };
    if (!stopped() && finishedMeanwhile(e.Origin, e.Action, e.PhotoId, e.TargetId, PvPhotoUploadMethod::Service))
        return m_upload.ReleaseSlot({});
    const std::optional<TPvLkWebPhotoCopyRec> stored = stopped() ? std::nullopt : storedCopy(e, out.TaskAction);
    if (stored || !out.TaskAction.ExecutionStatus.Success)
        e.Data.clear(); // no bytes go up
    else if (!e.Data.isEmpty())
        bytes.swap(e.Data);
    else if (!stopped())
        readUploadBytes(e, bytes, webSource, out.TaskAction);
    // a Google account's token comes from its sign-in, which may ask the user for a code (not
    // for a service this library does not serve: the upload reports that without it)
    bool served = false;
    for (const TPvLkPMServerInfoRec& service : servedServices())
        served = served || service.ServiceId == e.ServiceId;
    if (e.AuthKind == 2 && served && out.TaskAction.ExecutionStatus.Success && !stopped())
        checkSignIn(e.AccountId, {2, QString(), e.UserName, e.Password}, out.TaskAction, e.Token);
    if (stopped()) {
        FillAbortStatus(out.TaskAction);
    } else if (out.TaskAction.ExecutionStatus.Success) {
        pv::IntfPtr<IPvLkPhotoMapperIntf> mapper = newMapper(e.ServiceId, e.UserName, e.Password);
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            m_serviceMapper = mapper;
            m_serviceTaskId = e.TaskId;
            m_serviceSubTaskId = e.SubTaskId;
        }
        if (stopped()) // a cancel that came before the mapper was known
            mapper->Cancel();
        int reported = -1;
        mapper->SetOnProgress([&](int& percent) {
            if (percent <= reported)
                return;
            reported = percent;
            TPvLkPMUploadPhotoProgressRec p{e.FileName, e.Origin.Value1, percent, e.Origin.Value2, 0};
            if (auto h = eventOf(m_onUploadProgress))
                h(p);
        });
        bool failed = false;
        if (stored) {
            failed = mapper->SetPhotoTags({stored->WebPhotoId, e.Token, e.Tags}) == 0;
            if (failed && !mapper->Failed())
                fillFailure(out.TaskAction, 0, kEPvServerError, QStringLiteral("The tags of the photo could not be replaced."));
            uploaded.PhotoId = stored->WebPhotoId;
        } else {
            if (!webSource.isEmpty()) {
                QBuffer downloaded(&bytes);
                downloaded.open(QIODevice::WriteOnly);
                mapper->DownloadToStream(webSource, downloaded);
                failed = mapper->Failed() || bytes.isEmpty();
                if (failed && !mapper->Failed())
                    fillFailure(out.TaskAction, 0, QStringLiteral("EPvException"),
                                QStringLiteral("The photo %1 has no picture to upload.").arg(e.PhotoId));
            }
            if (!failed)
                failed = !uploadThrough(*mapper, e, bytes, uploaded, out.TaskAction);
        }
        mapper->SetOnProgress({});
        if (failed && mapper->Failed())
            mapper->GetExecutionStatus(out.TaskAction.ExecutionStatus);
        {
            std::lock_guard<std::mutex> lock(m_tasksLock);
            m_serviceMapper = nullptr;
        }
    }
    if (out.TaskAction.ExecutionStatus.Success && stored) {
        out.NewId = stored->Id; // the stored copy stays as it was
    } else if (out.TaskAction.ExecutionStatus.Success) {
        TPvLkPhotoPostRec post;
        post.PhotoId = e.PhotoId;
        post.WebPhotoId = uploaded.PhotoId;
        post.WebAddress = uploaded.PhotoURL;
        post.WebAddressHash = addressHash(uploaded.PhotoURL);
        post.TargetId = e.TargetId;
        post.UploadMethod = PvPhotoUploadMethod::Service;
        post.Permissions = storedPermissions(e.Permissions);
        if (!e.Origin.OriginalSize)
            post.PhotoHash = e.Origin.PhotoHash;
        storeUpload(out, post);
    }
    if (auto h = eventOf(m_onTaskEnd)) {
        TPvLkTaskActionRec ended = out.TaskAction;
        h(ended);
    }
    finishUpload(e.Origin, out, uploaded.PhotoURL);
    m_upload.ReleaseSlot({});
}

// The upload of the bytes, then the photo's address when the service gave none and its place
// in the album; false when the mapper or the album refused (the reason in action, or the mapper's).
bool TPvLkPhotoManager::uploadThrough(IPvLkPhotoMapperIntf& mapper, const ServiceUploadEntry& e, QByteArray& bytes, TPvLkPAMUploadPhotoResultRec& uploaded,
                                      TPvLkTaskActionRec& action)
{
    QBuffer data(&bytes);
    data.open(QIODevice::ReadOnly);
    TPvLkPAMUploadPhotoInfoRec info;
    info.AlbumId = e.WebAlbumId;
    std::copy(std::begin(e.Permissions), std::end(e.Permissions), info.Flags);
    info.Title = e.FileName;
    info.Description = e.Description;
    info.Tags = e.Tags;
    info.Token = e.Token;
    info.Data = &data;
    mapper.UploadPhoto(info, uploaded);
    if (mapper.Failed())
        return false;
    if (!uploaded.PhotoURL.isEmpty())
        return true;
    TPvLkPAMGetPhotoResultRec photo;
    mapper.GetPhoto({QString(), e.WebAlbumId, uploaded.PhotoId, e.Token}, photo);
    uploaded.PhotoURL = photo.PhotoURL;
    // the default album needs no place: a photo whose details fail is still online there
    if (e.WebAlbumId == kDefaultAlbum)
        return true;
    const bool placed = !mapper.Failed() && mapper.AddPhoto({e.Token, uploaded.PhotoId, e.WebAlbumId}) != 0;
    if (!placed && !mapper.Failed())
        fillFailure(action, 0, kEPvServerError, QStringLiteral("The photo could not be put into the album %1.").arg(e.WebAlbumId));
    return placed;
}

} // namespace PvPhotoManager::Internal
