// The photo manager: upload and blog-upload requests expanded into queued uploads, one per photo
// and target (a request's blog photos in one hand-over), and the completions of queued uploads.
#include "photo_service/manager/PvLkPhotoManagerInternal.h"

#include "companion/PvBlogService/PvBlogServiceIntf.h"

namespace PvPhotoManager::Internal {

// The cached row under the key, else the one read: a row found is kept; none, or a failure, is
// read again for the next photo. Null when there is none (result tells a failure).
template <class Rec, class Key, class Read>
const Rec* TPvLkPhotoManager::lookedUp(QHash<Key, Rec>& cache, Key key, TPvQjExecResultRec& result, Read&& read)
{
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return &it.value();
    Rec found;
    if (!read(found) || result.Failed)
        return nullptr;
    return &cache.insert(key, found).value();
}

void TPvLkPhotoManager::completeUpload(TPvLkPMUploadPhotoCompleteRec& complete)
{
    if (auto h = eventOf(m_onUploadComplete))
        h(complete);
}

void TPvLkPhotoManager::completeBlogUpload(TPvLkPMBlogUploadPhotoCompleteRec& complete)
{
    complete.TaskAction.TaskIntf = nullptr;
    if (auto h = eventOf(m_onBlogUploadComplete))
        h(complete);
}

// The end of one queued upload, raised as its origin asks.
void TPvLkPhotoManager::finishUpload(const UploadOrigin& origin, TPvLkPMUploadPhotoCompleteRec& out, const QString& publicUrl)
{
    if (origin.PhotoUpload)
        return completeUpload(out);
    TPvLkPMBlogUploadPhotoCompleteRec c;
    c.TaskAction = out.TaskAction;
    c.Value1 = origin.Value1;
    c.Value2 = origin.Value2;
    c.PhotoId = out.PhotoId;
    c.PhotoText = origin.PhotoHash;
    c.OriginalSize = origin.OriginalSize;
    if (out.TaskAction.ExecutionStatus.Success) {
        c.Uploaded = 1;
        c.PublicUrl = publicUrl;
    }
    completeBlogUpload(c);
}

// A blog upload's picture that an earlier upload put on the target while it waited: reported
// online (true) instead of being sent again.
bool TPvLkPhotoManager::finishedMeanwhile(const UploadOrigin& origin, const TPvLkTaskActionRec& action, std::int32_t photoId, std::int32_t targetId,
                                          std::uint8_t method)
{
    if (origin.PhotoUpload)
        return false;
    QString address;
    try {
        TPvQjExecResultRec result;
        if (!uploadStore()->PhotoManager()->FindUploadedCopy(origin.PhotoHash, targetId, method, address, result) || result.Failed)
            return false;
    } catch (const pv::Exception&) {
        return false; // the upload itself reports what the store refuses
    }
    TPvLkPMUploadPhotoCompleteRec out;
    out.TaskAction = action;
    out.PhotoId = photoId;
    out.TargetId = targetId;
    finishUpload(origin, out, address);
    return true;
}

UploadOrigin TPvLkPhotoManager::originOf(const TPvLkPMFTPUploadPhotoRec& r)
{
    return {r.PhotoUpload, r.Value1, r.Value2, r.OriginalSize, r.PhotoHash};
}

UploadOrigin TPvLkPhotoManager::originOf(const TPvLkUploadMediaFileRec& r, const TPvLkBlogPhotoRec& photo, std::uint8_t photoUpload)
{
    return {photoUpload, r.Value1, r.Value2, photo.OriginalSize, photo.PhotoHash};
}

// Writes a photo's bytes into a fresh private folder; empty (with the reason) on failure.
QString TPvLkPhotoManager::writeTempCopy(const TPvQjPhotoInfoRec& photo, const QString& name, QString& error)
{
    const QString folder = PvPhotoTempCopy::MakeFolder();
    if (folder.isEmpty()) {
        error = QStringLiteral("No private temporary folder could be made.");
        return {};
    }
    const QString file = folder + QLatin1Char('/') + name;
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(photo.Image) != photo.Image.size() || !out.flush()) {
        error = out.errorString();
        out.close();
        PvPhotoTempCopy::Remove(file);
        QDir().rmdir(folder);
        return {};
    }
    return file;
}

// Queues one photo (its bytes, the copy's hash) to one target. What cannot be queued is refused;
// a blog upload's picture already uploaded to the target is reported online instead.
void TPvLkPhotoManager::expandTarget(Expansion& x, const TPvQjPhotoInfoRec& photo, const TPvLkSelectedAlbumRec& target, const UploadOrigin& origin,
                                     const Refusal& refuse, const Online& online)
{
    TPvQjExecResultRec result;
    // true when the target already holds the copy (reported), or when the store refused (refused)
    const auto known = [&](std::int32_t targetId, std::uint8_t method) {
        if (origin.PhotoUpload)
            return false;
        QString address;
        TPvQjExecResultRec found;
        const bool hit = x.Targets.FindUploadedCopy(origin.PhotoHash, targetId, method, address, found);
        if (found.Failed)
            refuse(0, found.Message);
        else if (hit)
            online(address);
        return found.Failed || hit;
    };
    // the photo's own temporary copy for a blog target; empty (reported) on failure
    const auto copied = [&](bool useTitle) -> QString {
        QString why;
        const QString file = writeTempCopy(photo, BuildPhotoFileName(photo.Name, origin.PhotoHash, useTitle, origin.OriginalSize != 0, photo.FileExt), why);
        if (file.isEmpty())
            refuse(20, QStringLiteral("The photo could not be copied for the upload: %1").arg(why));
        return file;
    };
    if (target.Type == 6) {
        refuse(PvPhotoMapper::kUnsupportedCode, QStringLiteral("UnSupport this service")); // groups take no uploads here yet
    } else if (target.Type >= 3 && target.Type <= 5) {
        if (known(target.Id, PvPhotoUploadMethod::Service))
            return;
        QString why;
        if (!queueServiceUpload(x, photo, target, origin, why))
            refuse(origin.PhotoUpload ? 0 : 136, why);
    } else if (target.Type >= 7 && target.Type <= 9) {
        const TPvLkFTPServiceInfoRec* ftp = lookedUp(x.FTPTargets, target.Id, result, [&](TPvLkFTPServiceInfoRec& found) {
            return x.Targets.GetFTPTarget(target.Id, x.Passkey, found, result);
        });
        if (!ftp)
            return refuse(0, result.Failed ? result.Message : QStringLiteral("No FTP folder has the id %1.").arg(target.Id));
        if (known(target.Id, PvPhotoUploadMethod::FTP))
            return;
        queueFTPUpload(x.Action, *ftp, target.Id, photo, origin);
    } else if (target.Type == 10 || target.Type == 11) {
        const std::int64_t key = (std::int64_t(target.Type) << 32) | std::uint32_t(target.Id);
        const TPvLkBlogMediaTargetRec* found = lookedUp(x.BlogTargets, key, result, [&](TPvLkBlogMediaTargetRec& read) {
            return x.Targets.GetBlogMediaTarget(target.Id, target.Type, x.Passkey, read, result);
        });
        if (!found)
            return refuse(0, result.Failed ? result.Message : QStringLiteral("No blog that takes photos has the id %1.").arg(target.Id));
        const TPvLkBlogMediaTargetRec& to = *found;
        if (known(to.BlogListId, PvPhotoUploadMethod::Blog))
            return;
        const QString file = copied(to.UseTitle);
        if (file.isEmpty())
            return;
        TPvLkBlogPhotoRec item;
        item.Blog = {to.AccountId, to.ServerBlogId, to.BlogListId, to.ApiUrl, to.Name, to.BlogUrl, {}};
        item.Blog.Authentication.UserName = to.UserName;
        item.Blog.Authentication.Password = to.Password;
        item.Blog.ApiKind = PvBlogApi::OfHost(to.HostId, to.ApiKind);
        item.BlogId = target.Id; // as requested; the copy is stored under the blog list (Blog.BlogId)
        item.TempFile = file;
        item.FileExt = photo.FileExt;
        item.PhotoId = static_cast<std::int32_t>(photo.Id);
        item.PhotoHash = origin.PhotoHash;
        item.OriginalSize = origin.OriginalSize;
        x.Blog.Request.Photos.append(item);
    } else {
        refuse(PvPhotoMapper::kUnsupportedCode, QStringLiteral("UnSupport this service"));
    }
}

std::unique_ptr<BlogMediaEntry> TPvLkPhotoManager::newBlogMediaEntry(const TPvLkTaskActionRec& action, std::uint8_t photoUpload)
{
    auto blog = std::make_unique<BlogMediaEntry>();
    blog->Kind = kKindBlogMediaUpload;
    blog->TaskId = action.TaskID;
    blog->SubTaskId = newId();
    blog->Request.TaskAction = action;
    blog->PhotoUpload = photoUpload;
    return blog;
}

// Expands photos x targets into upload entries (service and FTP ones per photo and target, the
// blog photos of the whole request in one entry); every photo and target that cannot be queued
// ends with its own failed completion.
void TPvLkPhotoManager::runUploadRequest(UploadRequestEntry& e)
{
    const ManageSlotRelease release{m_manage};
    const TPvLkPMUploadPhotoRec& r = e.Request;
    if (isCancelled(e.TaskId))
        return completeEach(r, FillAbortStatus);
    pv::IntfPtr<IPvQjDBTask> store;
    try {
        store = openStore();
    } catch (const pv::Exception& ex) {
        return completeEach(r, [&](TPvLkTaskActionRec& a) { fillFailure(a, 0, QStringLiteral("EPvException"), ex.message()); });
    }
    auto photos = store->Photo();
    auto targets = store->PhotoManager();
    std::unique_ptr<BlogMediaEntry> blog = newBlogMediaEntry(r.TaskAction, 1);
    Expansion x{*targets, {}, r.TaskAction, setting(QStringLiteral("passkey")), {}, *blog, {}, {}, {}};
    std::copy(std::begin(r.Permissions), std::end(r.Permissions), x.Permissions);
    // photo services and FTP read the bytes when the upload runs (a service reads a photo kept as
    // a link from there); only blog copies need them here
    bool copies = false;
    for (const TPvLkSelectedAlbumRec& target : r.Targets)
        copies = copies || target.Type == 10 || target.Type == 11;
    // One read transaction for the whole request: its statements are prepared once, not once
    // per photo, and it holds the store less while the first uploads already read from it.
    const ReadBatch batch(*store);
    for (std::int32_t photoId : r.PhotoIds) {
        TPvQjExecResultRec result;
        TPvQjPhotoInfoRec photo;
        const bool found = photos->GetPhoto(photoId, copies ? PvPhotoReadMode::Image : PvPhotoReadMode::InfoOnly, photo, result);
        photo.Id = photoId;
        const QString readFailure = result.Failed ? result.Message : QString();
        const UploadOrigin origin{1, 0, 0, 1, photo.Hash};
        for (const TPvLkSelectedAlbumRec& target : r.Targets) {
            TPvLkPMUploadPhotoCompleteRec fail;
            fail.TaskAction = r.TaskAction;
            fail.PhotoId = photoId;
            fail.TargetId = target.Id;
            const auto refuse = [&](std::uint8_t code, const QString& message) {
                fillFailure(fail.TaskAction, code, QStringLiteral("EPvException"), message);
                completeUpload(fail);
            };
            const bool blogTarget = target.Type == 10 || target.Type == 11;
            if (!readFailure.isEmpty() || !found || (blogTarget && photo.Image.isEmpty()) || !PvPhotoFileName::IsSafeExtension(photo.FileExt)) {
                refuse(0, readFailure.isEmpty() ? QStringLiteral("The photo %1 has no picture to upload.").arg(photoId) : readFailure);
                continue;
            }
            expandTarget(x, photo, target, origin, refuse, {});
        }
    }
    if (!blog->Request.Photos.isEmpty())
        m_upload.AddFirst(std::move(blog));
}

// The photo fitted into the wanted size; false with the reason when it cannot be. A photo that
// already fits stays as it is (and keeps its original-size flag).
bool TPvLkPhotoManager::fitPhoto(TPvQjPhotoInfoRec& photo, const TPvLkPMPhotoVarietyInfoRec& size, bool& resized, QString& why)
{
    resized = false;
    if (size.MaxWidth <= 0 || size.MaxHeight <= 0) {
        why = QStringLiteral("The wanted size %1 x %2 is not a size.").arg(size.MaxWidth).arg(size.MaxHeight);
        return false;
    }
    try {
        pv::IntfPtr<IPvLkGraphics> graphics = newGraphics();
        QByteArray bytes = photo.Image; // the stored photo is never changed
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadWrite);
        QString format;
        graphics->FitImageStreamInPlaceEx(size.MaxWidth, size.MaxHeight, format, &buffer, true);
        buffer.close();
        if (bytes.isEmpty())
            throw pv::Exception(QStringLiteral("The photo could not be resized."));
        if (bytes != photo.Image) {
            resized = true;
            photo.Image = bytes;
            photo.Hash = sha1Hex(bytes);
        }
        return true;
    } catch (const pv::Exception& e) {
        why = e.message();
        return false;
    }
}

// The pictures of a blog post, per target: a target that takes no uploads reports every picture
// as not uploaded; otherwise each picture (a resized copy where one is wanted) is queued to the
// target unless the target already holds it.
void TPvLkPhotoManager::runBlogUpload(BlogUploadEntry& e)
{
    const ManageSlotRelease release{m_manage};
    const TPvLkPMBlogUploadPhotoRec& r = e.Request;
    const auto sizeOf = [&](int i) { return i < r.Sizes.size() ? r.Sizes[i] : TPvLkPMPhotoVarietyInfoRec{}; };
    const auto report = [&](int target, int photo, const std::function<void(TPvLkPMBlogUploadPhotoCompleteRec&)>& fill) {
        TPvLkPMBlogUploadPhotoCompleteRec c;
        c.TaskAction = r.TaskAction;
        c.Value1 = target < r.TargetValues1.size() ? r.TargetValues1[target] : r.Value1;
        c.Value2 = target < r.TargetValues2.size() ? r.TargetValues2[target] : 0;
        c.PhotoId = r.Photos[photo].PhotoId;
        c.PhotoText = r.Photos[photo].Text;
        c.OriginalSize = sizeOf(photo).Resize == 2 ? 0 : 1;
        fill(c);
        completeBlogUpload(c);
    };
    const auto failEach = [&](const std::function<void(TPvLkTaskActionRec&)>& fill) {
        for (int t = 0; t < r.Targets.size(); ++t)
            for (int p = 0; p < r.Photos.size(); ++p)
                report(t, p, [&](TPvLkPMBlogUploadPhotoCompleteRec& c) { fill(c.TaskAction); });
    };
    if (isCancelled(e.TaskId))
        return failEach(FillAbortStatus);
    pv::IntfPtr<IPvQjDBTask> store;
    try {
        store = openStore();
    } catch (const pv::Exception& ex) {
        return failEach([&](TPvLkTaskActionRec& a) { fillFailure(a, 0, QStringLiteral("EPvException"), ex.message()); });
    }
    auto photos = store->Photo();
    auto targets = store->PhotoManager();
    const QString passkey = setting(QStringLiteral("passkey"));
    for (int t = 0; t < r.Targets.size(); ++t) {
        const TPvLkSelectedAlbumRec& target = r.Targets[t];
        if (target.Type == 0) {
            for (int p = 0; p < r.Photos.size(); ++p)
                report(t, p, [](TPvLkPMBlogUploadPhotoCompleteRec&) {});
            continue;
        }
        std::unique_ptr<BlogMediaEntry> blog = newBlogMediaEntry(r.TaskAction, 0);
        blog->Request.Value1 = t < r.TargetValues1.size() ? r.TargetValues1[t] : r.Value1;
        blog->Request.Value2 = t < r.TargetValues2.size() ? r.TargetValues2[t] : 0;
        Expansion x{*targets, {}, r.TaskAction, passkey, {0, 0, 0, 1}, *blog, {}, {}, {}}; // pictures of a post are public
        for (int p = 0; p < r.Photos.size(); ++p) {
            const std::int32_t photoId = r.Photos[p].PhotoId;
            TPvQjExecResultRec result;
            TPvQjPhotoInfoRec photo;
            const bool found = photos->GetPhoto(photoId, PvPhotoReadMode::Image, photo, result);
            photo.Id = photoId;
            UploadOrigin origin{0, blog->Request.Value1, blog->Request.Value2, 1, photo.Hash};
            const auto refuse = [&](std::uint8_t code, const QString& message) {
                report(t, p, [&](TPvLkPMBlogUploadPhotoCompleteRec& c) {
                    fillFailure(c.TaskAction, code, QStringLiteral("EPvException"), message);
                    c.OriginalSize = origin.OriginalSize;
                });
            };
            if (result.Failed || !found || photo.Image.isEmpty() || !PvPhotoFileName::IsSafeExtension(photo.FileExt)) {
                refuse(0, result.Failed ? result.Message : QStringLiteral("The photo %1 has no picture to upload.").arg(photoId));
                continue;
            }
            if (sizeOf(p).Resize == 2) {
                bool resized = false;
                QString why;
                if (!fitPhoto(photo, sizeOf(p), resized, why)) {
                    refuse(0, why);
                    continue;
                }
                origin.OriginalSize = resized ? 0 : 1;
                origin.PhotoHash = photo.Hash;
            }
            expandTarget(x, photo, target, origin, refuse, [&](const QString& address) {
                report(t, p, [&](TPvLkPMBlogUploadPhotoCompleteRec& c) {
                    c.Uploaded = 1;
                    c.PhotoText = origin.PhotoHash;
                    c.OriginalSize = origin.OriginalSize;
                    c.PublicUrl = address;
                });
            });
        }
        if (!blog->Request.Photos.isEmpty())
            m_upload.AddFirst(std::move(blog));
    }
}

void TPvLkPhotoManager::queueFTPUpload(const TPvLkTaskActionRec& action, const TPvLkFTPServiceInfoRec& ftp, std::int32_t targetId, const TPvQjPhotoInfoRec& photo,
                                       const UploadOrigin& origin)
{
    auto upload = std::make_unique<FTPUploadEntry>();
    upload->Kind = kKindFTPUpload;
    upload->TaskId = action.TaskID;
    upload->SubTaskId = newId();
    TPvLkPMFTPUploadPhotoRec& u = upload->Request;
    u.TaskAction = action;
    u.Value1 = origin.Value1;
    u.Value2 = origin.Value2;
    u.OriginalSize = origin.OriginalSize;
    u.Host = ftp.Host;
    u.Port = ftp.Port;
    u.UserName = ftp.UserName;
    u.Password = ftp.Password;
    upload->FileName = BuildPhotoFileName(photo.Name, origin.PhotoHash, ftp.UseTitle, origin.OriginalSize != 0, photo.FileExt);
    if (!origin.OriginalSize)
        upload->Data = photo.Image; // only a resized copy is held while it waits
    u.WebAddress = ftp.Folder.isEmpty() ? ftp.WebAddress : ftp.WebAddress + QLatin1Char('/') + ftp.Folder;
    u.RemoteFolder = QDir::cleanPath(QLatin1Char('/') + ftp.RootFolder + QLatin1Char('/') + ftp.Folder);
    u.PhotoUpload = origin.PhotoUpload;
    u.FTPTargetId = targetId;
    u.PhotoId = static_cast<std::int32_t>(photo.Id);
    u.PhotoHash = origin.PhotoHash;
    u.Passive = ftp.Passive ? 1 : 0;
    u.CAFile = setting(QStringLiteral("ca"));
    m_upload.AddFirst(std::move(upload));
}

// A photo-service target: its account (read once per request), the album's id at the service
// and the account's sign-in; false with the reason when the target cannot be used.
bool TPvLkPhotoManager::queueServiceUpload(Expansion& x, const TPvQjPhotoInfoRec& photo, const TPvLkSelectedAlbumRec& target, const UploadOrigin& origin,
                                           QString& why)
{
    TPvQjExecResultRec result;
    // an account target stands for its default album
    const std::int32_t accountId = target.Type == 3 ? target.Id : x.Targets.GetServiceAlbumAccount(target.Id, result);
    if (result.Failed || accountId <= 0) {
        why = result.Failed ? result.Message : QStringLiteral("No web album has the id %1.").arg(target.Id);
        return false;
    }
    if (!x.Accounts.contains(accountId)) {
        TPvLkPhotoServiceAccountRec account;
        if (!x.Targets.GetServiceAccount(accountId, x.Passkey, account, result) || result.Failed) {
            why = result.Failed ? result.Message : QStringLiteral("No photo-service account has the id %1.").arg(accountId);
            return false;
        }
        x.Accounts.insert(accountId, account);
    }
    const TPvLkPhotoServiceAccountRec& account = x.Accounts[accountId];
    auto upload = std::make_unique<ServiceUploadEntry>();
    upload->Kind = kKindServiceUpload;
    upload->TaskId = x.Action.TaskID;
    upload->SubTaskId = newId();
    upload->Action = x.Action;
    upload->ServiceId = account.ServiceId;
    upload->TargetId = target.Id;
    upload->WebAlbumId = kDefaultAlbum;
    for (const TPvLkPhotoServiceAlbumRec& album : account.Albums)
        if (target.Type != 3 && album.Id == target.Id)
            upload->WebAlbumId = album.AlbumId;
    const TPvLkPhotoServiceAuthenticateRec& auth = account.Authenticate;
    upload->UserName = auth.UserName;
    upload->Password = auth.Password;
    if (auth.AuthKind == 1 || auth.AuthKind == 3)
        upload->Token = auth.Token;
    upload->AccountId = accountId;
    upload->AuthKind = auth.AuthKind;
    upload->PhotoId = static_cast<std::int32_t>(photo.Id);
    upload->FileName = BuildPhotoFileName(photo.Name, origin.PhotoHash, account.UseTitle, origin.OriginalSize != 0, photo.FileExt);
    upload->Description = photo.Description;
    auto tags = x.Tags.find(photo.Id);
    if (tags == x.Tags.end()) {
        const QStringList read = x.Targets.GetPhotoTags(static_cast<std::int32_t>(photo.Id), result);
        if (result.Failed) {
            why = result.Message;
            return false;
        }
        tags = x.Tags.insert(photo.Id, read);
    }
    upload->Tags = *tags;
    upload->ImageType = photo.ImageType;
    upload->ImageLink = photo.ImageLink;
    std::copy(std::begin(x.Permissions), std::end(x.Permissions), upload->Permissions);
    upload->Origin = origin;
    if (!origin.OriginalSize)
        upload->Data = photo.Image; // only a resized copy is held while it waits
    m_upload.AddFirst(std::move(upload));
    return true;
}

} // namespace PvPhotoManager::Internal
