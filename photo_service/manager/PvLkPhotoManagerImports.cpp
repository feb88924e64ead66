// The photo manager: album scans, imports and backups of web albums, and blog downloads.
#include "photo_service/manager/PvLkPhotoManagerInternal.h"

namespace PvPhotoManager::Internal {

// Calls the slot's handler with rec, and does nothing when eventOf gives no handler, so callers
// need no test of their own. The record is taken as a non-const reference, which is why each
// caller builds a named record first instead of passing a temporary.
template <class Rec, class Event>
void TPvLkPhotoManager::raiseRec(Rec& rec, const Event& slot)
{
    if (auto h = eventOf(slot))
        h(rec);
}

// The photos of one web album at its service (the account's own photos for its default album);
// false with the failure in the action record. Progress is reported only when it grows.
bool TPvLkPhotoManager::listAlbumPhotos(IPvLkPhotoMapperIntf& m, const QString& webAlbumId, const QString& token, const QString& userId,
                                        const std::function<void(int)>& progress, TPvLkTaskActionRec& action, QList<TPvLkPMPhotoSimpleInfoRec>& out)
{
    out.clear();
    // Starting at -1 lets a first report of 0 through. For example 0, 40, 40, 30, 70 from the
    // mapper reaches the caller as 0, 40, 70.
    int reported = -1;
    m.SetOnProgress([&](int& percent) {
        if (percent <= reported)
            return;
        reported = percent;
        if (progress)
            progress(percent);
    });
    if (webAlbumId == kDefaultAlbum) {
        TPvLkPAMSearchPhotoResultArray found;
        m.SearchPhoto({token, userId, QString(), QString()}, found);
        for (const TPvLkPAMSearchPhotoResultRec& p : found)
            out.append({p.PhotoId, p.Title, p.PhotoURL, p.ThumbnailURL, QString()});
    } else {
        TPvLkPAMGetPhotosResultArray photos;
        m.GetPhotos({webAlbumId, token}, photos);
        for (const TPvLkPAMGetPhotosResultRec& p : photos)
            out.append({p.PhotoId, p.Title, p.PhotoURL, p.ThumbnailURL, QString()});
    }
    // The handler refers to the local variable reported and to the caller's progress by reference,
    // so it has to be taken off the mapper before this method returns. A later call on the same
    // mapper would otherwise run it on dead variables.
    m.SetOnProgress({});
    if (mapperSucceeded(m, action))
        return true;
    // A listing that failed midway may have left some photos in out. They are dropped so that a
    // failed album counts as zero photos in the caller's totals.
    out.clear();
    return false;
}

// Builds the common form in which both an import and a backup hand their albums to
// BuildDownloadPack. Only the photo's id and address are carried over; the title is fetched again
// for each photo in fetchImportedPhoto.
TPvLkPhotoListRec TPvLkPhotoManager::listedAlbum(std::int32_t localId, std::uint8_t flag, const QString& name, const QString& webAlbumId,
                                                 const QList<TPvLkPMPhotoSimpleInfoRec>& photos)
{
    TPvLkPhotoListRec album{localId, flag, name, webAlbumId, {}};
    for (const TPvLkPMPhotoSimpleInfoRec& p : photos)
        album.Photos.append({p.PhotoId, p.PhotoURL, 0});
    return album;
}

// Each selected album listed at its service in turn; the scan's one completion holds them all,
// a failed album with its own failed status and no photos. The scan's state is its own. An
// import goes on with the new photos of the albums listed.
void TPvLkPhotoManager::runAlbumScan(const TPvLkPMGetAlbumPhotoInfoRec& r)
{
    QList<CopyPiece> pieces; // the album's account, and its service id in Copy.WebAlbumId
    for (const TPvLkSelectedAlbumRec& album : r.Albums) {
        QString why;
        std::int32_t accountId = 0;
        if (auto store = storeOrWhy(why)) {
            TPvQjExecResultRec result;
            // For type 3 the selected id is itself the account id. For the other types it is a
            // local album id, and the store is asked which account it belongs to. An account id of
            // zero or less counts as not found.
            accountId = album.Type == 3 ? album.Id : store->PhotoManager()->GetServiceAlbumAccount(album.Id, result);
            if (result.Failed)
                why = result.Message;
            else if (accountId <= 0)
                why = QStringLiteral("No web album has the id %1.").arg(album.Id);
        }
        // A failed album still gets a piece, so that pieces[i] and r.Albums[i] stay the same
        // album. The loop body below reads both with one index.
        CopyPiece piece = why.isEmpty() ? accountPiece(accountId) : failedPiece(0, why);
        piece.Copy.TargetId = album.Id;
        piece.Copy.WebAlbumId = kDefaultAlbum;
        // The service's album id replaces the default only when the account has an album with this
        // local id. Type 3 is kept out because its id is an account id, which could happen to
        // equal the id of some album.
        for (const TPvLkPhotoServiceAlbumRec& a : piece.Account.Albums)
            if (album.Type != 3 && a.Id == album.Id)
                piece.Copy.WebAlbumId = a.AlbumId;
        pieces << piece;
    }
    // The completion is shared by the piece callback, which adds one album at a time, and by the
    // callback after it, so it must live on after this method has returned.
    auto scan = std::make_shared<TPvLkPMGetAlbumPhotoInfoCompleteRec>();
    scan->TaskAction = r.TaskAction;
    scan->Option2 = r.Option2;
    scan->Option1 = r.Option1;
    const bool import = r.TaskAction.ActionCode == kActionImportAlbum;
    runPieces(r.TaskAction.TaskID, pieces.size(), [this, r, pieces, scan, import](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
        const CopyPiece& piece = pieces[i];
        TPvLkPMAlbumPhotoInfoRec album;
        album.TaskAction = r.TaskAction;
        album.ServiceId = piece.Account.ServiceId;
        album.LocalAlbumId = piece.Copy.TargetId;
        album.AlbumFlag = r.Albums[i].Type;
        album.AccountName = piece.Account.Authenticate.UserName;
        album.WebAlbumId = piece.Copy.WebAlbumId;
        QString token;
        if (cancelled) {
            FillAbortStatus(album.TaskAction);
        } else if (prepareCopy(m, piece, album.TaskAction, token)) {
            const auto progress = [&](int percent) {
                TPvLkPMGetAlbumPhotoInfoProgressRec p{album.ServiceId, album.LocalAlbumId, album.AlbumFlag, percent};
                if (auto h = eventOf(m_onAlbumScanProgress))
                    h(p);
            };
            listAlbumPhotos(m, album.WebAlbumId, token, piece.Account.UserId, progress, album.TaskAction, album.Photos);
        }
        // endScan leaves failed albums out of the download pack, so nextAlbum never raises a begin
        // or end for them. This pair is the only one they get. A cancelled album gets neither.
        if (import && !cancelled && !album.TaskAction.ExecutionStatus.Success) {
            // an album that cannot be listed begins and ends at once
            TPvLkPMSingleImportAlbumPhotoBeginRec begin{0, 0, album.LocalAlbumId, std::uint8_t(album.AlbumFlag)};
            raiseRec(begin, m_onImportAlbumBegin);
            TPvLkPMSingleImportAlbumPhotoEndRec end{album.LocalAlbumId, std::uint8_t(album.AlbumFlag)};
            raiseRec(end, m_onImportAlbumEnd);
        }
        album.PhotoCount = album.Photos.size();
        scan->Total += album.PhotoCount;
        scan->Albums.append(album);
        // The scan ends inside the callback of its last piece, which relies on the pieces being
        // handled in index order: Total and Albums must be complete before endScan reads them.
        if (i == pieces.size() - 1)
            endScan(r, *scan, pieces);
    }, [this, r, scan, pieces] { endScan(r, *scan, pieces); });
}

// The scan's end: its completion, or for an import the total and the first album's downloads.
void TPvLkPhotoManager::endScan(const TPvLkPMGetAlbumPhotoInfoRec& r, TPvLkPMGetAlbumPhotoInfoCompleteRec& scan, const QList<CopyPiece>& pieces)
{
    if (r.TaskAction.ActionCode != kActionImportAlbum)
        return raise(scan, m_onAlbumScan);
    std::int32_t total = scan.Total;
    raiseRec(total, m_onTotalInAlbums);
    auto run = std::make_shared<DownloadRun>();
    run->Action = r.TaskAction;
    QList<TPvLkPhotoListRec> albums;
    // The album list and run->Accounts grow together, because nextAlbum looks up the account by
    // the album's position in the pack. If the first of three albums failed, the second one takes
    // position 0 in both lists. BuildDownloadPack must keep that order.
    for (int i = 0; i < scan.Albums.size() && i < pieces.size(); ++i) {
        const TPvLkPMAlbumPhotoInfoRec& a = scan.Albums[i];
        if (!a.TaskAction.ExecutionStatus.Success)
            continue;
        albums.append(listedAlbum(a.LocalAlbumId, std::uint8_t(a.AlbumFlag), QString(), a.WebAlbumId, a.Photos));
        run->Accounts.append(pieces[i].Account);
    }
    startDownloads(run, BuildDownloadPack(albums, r.Option1, r.Option2));
}

// Marks the pack's new photos (a store that refuses ends the request with its message) and
// starts the first album.
void TPvLkPhotoManager::startDownloads(const std::shared_ptr<DownloadRun>& run, TPvLkPackPhotoDownloadRec pack)
{
    // Nothing is marked in the store for an empty pack or a cancelled request. Both go straight to
    // nextAlbum, which ends the request, in the second case as aborted.
    if (!pack.Albums.isEmpty() && !isCancelled(run->Action.TaskID)) {
        QString why;
        TPvQjExecResultRec result;
        if (auto store = storeOrWhy(why))
            store->PhotoManager()->MarkPhotosToDownload(pack, result);
        if (result.Failed)
            why = result.Message;
        if (!why.isEmpty()) {
            fillFailure(run->Action, 0, QStringLiteral("EPvException"), why);
            // With no albums left, nextAlbum finds the end at once and finishDownloads reports
            // run->Action, which now holds the failure. The request therefore still ends through
            // its normal completion event.
            pack.Albums.clear();
        }
    }
    {
        std::lock_guard<std::mutex> lock(run->Lock);
        run->Pack = pack;
    }
    nextAlbum(run);
}

// The next album with photos to fetch: its begin, then one queued download per new photo; an
// album without any ends at once. After the last album (or once the request is cancelled) the
// request ends.
void TPvLkPhotoManager::nextAlbum(const std::shared_ptr<DownloadRun>& run)
{
    const bool backup = run->Action.ActionCode == kActionBackup;
    for (;;) {
        // Read once per round, so that the decision to end and the abort status passed to
        // finishDownloads agree even if the request is cancelled in between.
        const bool stopped = isCancelled(run->Action.TaskID) || m_stop.load();
        TPvLkPhotoListRec album;
        TPvLkPhotoServiceAccountRec account;
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(run->Lock);
            // Finished is tested and set under the same lock, so the end of the run is reported
            // once even if this method is entered again afterwards.
            if (run->Finished)
                return;
            last = stopped || run->Next >= run->Pack.Albums.size();
            if (last) {
                run->Finished = true;
            } else {
                album = run->Pack.Albums[run->Next];
                account = run->Accounts.value(run->Next);
            }
        }
        if (last)
            return finishDownloads(run, stopped);
        std::vector<std::unique_ptr<ImportPhotoEntry>> entries;
        // The photos of one album share a single copy of the account, so runImportPhoto need not
        // look it up again for each of them.
        auto shared = std::make_shared<TPvLkPhotoServiceAccountRec>(account);
        for (const TPvLkPhotoDownloadInfoRec& photo : album.Photos) {
            if (!photo.Download)
                continue;
            auto e = std::make_unique<ImportPhotoEntry>();
            e->Kind = kKindImportPhoto;
            e->TaskId = run->Action.TaskID;
            e->SubTaskId = newId();
            TPvLkPMImportPhotoRec& q = e->Request;
            q.TaskAction = run->Action;
            q.ThumbnailOnly = run->Pack.Option1;
            q.LocalAlbumId = album.AlbumId;
            q.AlbumFlag = album.AlbumFlag;
            q.AlbumName = album.AlbumName;
            q.WebAlbumId = album.WebAlbumId;
            q.PhotoId = photo.Key;
            q.PhotoURL = photo.URL;
            q.ServiceId = account.ServiceId;
            q.AccountId = account.AccountId;
            e->Run = run;
            e->Account = shared;
            entries.push_back(std::move(e));
        }
        {
            std::lock_guard<std::mutex> lock(run->Lock);
            // Queued adds up over the whole run and becomes the count in the completion, while
            // Outstanding covers just the current album. With albums of 3, 0 and 5 new photos,
            // Queued ends at 8. Outstanding must be set before the first entry is queued, since a
            // photo that finishes early already counts it down in albumPhotoDone.
            run->Queued += entries.size();
            run->Next += 1;
            run->Outstanding = entries.size();
        }
        // The begin event carries the number of photos listed and then the number to be fetched.
        // It is raised before anything is queued, so it comes ahead of the events of the album's
        // photos.
        TPvLkPMSingleImportAlbumPhotoBeginRec begin{std::int32_t(album.Photos.size()), std::int32_t(entries.size()), album.AlbumId,
                                                    album.AlbumFlag};
        raiseRec(begin, backup ? m_onBackupAlbumBegin : m_onImportAlbumBegin);
        if (entries.empty()) {
            TPvLkPMSingleImportAlbumPhotoEndRec end{album.AlbumId, album.AlbumFlag};
            raiseRec(end, backup ? m_onBackupAlbumEnd : m_onImportAlbumEnd);
            // Albums with nothing to fetch are passed over in this loop, not by a nested call, so
            // a long row of them does not deepen the stack. An album with photos leaves the loop,
            // and albumPhotoDone comes back here after its last photo.
            continue;
        }
        for (auto& e : entries)
            m_manage.AddFirst(std::move(e)); // taken from the end: the photos run in their order
        return;
    }
}

// One photo of an album run is done (stored, failed or aborted): the album ends after its last.
void TPvLkPhotoManager::albumPhotoDone(const std::shared_ptr<DownloadRun>& run, const TPvLkPMImportPhotoRec& photo)
{
    {
        // The lock covers the count alone and is released before the event and nextAlbum.
        // nextAlbum takes the same lock, and a std::mutex locked twice by one thread can deadlock.
        // With three photos the count goes 2, 1, 0, and only the third call gets past the return.
        std::lock_guard<std::mutex> lock(run->Lock);
        if (--run->Outstanding > 0)
            return;
    }
    TPvLkPMSingleImportAlbumPhotoEndRec end{photo.LocalAlbumId, std::uint8_t(photo.AlbumFlag)};
    raiseRec(end, run->Action.ActionCode == kActionBackup ? m_onBackupAlbumEnd : m_onImportAlbumEnd);
    nextAlbum(run);
}

// Ends a run either as an import or as one account of a backup. run->Backup decides: without it
// the import's completion is raised; with it the account's end is raised and the next account is
// started, which keeps the accounts one after another. A failure set by startDownloads stays in
// the action unless the run was aborted.
void TPvLkPhotoManager::finishDownloads(const std::shared_ptr<DownloadRun>& run, bool aborted)
{
    // The abort is written into a copy, so the action kept in the run is left as it was.
    TPvLkTaskActionRec action = run->Action;
    if (aborted)
        FillAbortStatus(action);
    std::int32_t queued = 0;
    {
        std::lock_guard<std::mutex> lock(run->Lock);
        queued = run->Queued;
    }
    if (!run->Backup) {
        TPvLkPMImportAlbumPhotoCompleteRec done{action, queued};
        return raise(done, m_onImportAlbums);
    }
    TPvLkPMBackupPhotoAccountEndRec end{action, queued};
    raise(end, m_onBackupAccountEnd);
    nextBackupAccount(run->Backup);
}

// Starts a photo's report with what the request already knows, so that a photo which fails or is
// aborted can still be matched to its album and address. fetchImportedPhoto fills in the rest and
// may replace PhotoURL.
TPvLkPMImportPhotoCompleteRec TPvLkPhotoManager::importReport(const TPvLkPMImportPhotoRec& r)
{
    TPvLkPMImportPhotoCompleteRec c;
    c.TaskAction = r.TaskAction;
    c.PhotoURL = r.PhotoURL;
    c.Album = {r.LocalAlbumId, r.AlbumName, std::uint8_t(r.AlbumFlag)};
    c.ServiceId = r.ServiceId;
    c.ThumbnailOnly = r.ThumbnailOnly;
    return c;
}

// The photo's end: its event, and its count in its album.
void TPvLkPhotoManager::finishImportPhoto(TPvLkPMImportPhotoCompleteRec& c, const TPvLkPMImportPhotoRec& r, const std::shared_ptr<DownloadRun>& run)
{
    // The id is forced to -1 for failures and aborts alike, so a handler never sees a usable id
    // next to a failed status.
    if (!c.TaskAction.ExecutionStatus.Success)
        c.NewId = -1;
    raise(c, r.TaskAction.ActionCode == kActionBackup ? m_onBackupPhoto : m_onImportPhoto);
    // A photo without a run belongs to no album count. For the others the count must go down on
    // failure and abort too, or the album would never end and the run would stop there. It comes
    // after the photo's event, so the album's end follows its last photo.
    if (run)
        albumPhotoDone(run, r);
}

// One photo fetched from its service (its details, then its picture or thumbnail) and stored.
void TPvLkPhotoManager::runImportPhoto(ImportPhotoEntry& e)
{
    const TPvLkPMImportPhotoRec r = e.Request;
    const std::shared_ptr<DownloadRun> run = e.Run;
    CopyPiece piece;
    // Entries queued by nextAlbum bring their account along. Others are looked up by account id,
    // unless the task is already cancelled.
    if (e.Account)
        piece.Account = *e.Account;
    else if (!isCancelled(e.TaskId))
        piece = accountPiece(r.AccountId);
    runPieces(e.TaskId, 1, [this, r, run, piece](IPvLkPhotoMapperIntf& m, int, bool cancelled) {
        TPvLkPMImportPhotoCompleteRec c = importReport(r);
        QString token;
        if (cancelled)
            FillAbortStatus(c.TaskAction);
        else if (prepareCopy(m, piece, c.TaskAction, token))
            fetchImportedPhoto(m, r, token, c);
        finishImportPhoto(c, r, run);
    }, {});
}

// Fills c with the photo's details, downloads the picture, makes a thumbnail and stores both. Any
// failure is written into c's action and the method simply returns; finishImportPhoto then raises
// the event. The new id, hashes and picture data are set only after the store has accepted the
// photo.
void TPvLkPhotoManager::fetchImportedPhoto(IPvLkPhotoMapperIntf& m, const TPvLkPMImportPhotoRec& r, const QString& token, TPvLkPMImportPhotoCompleteRec& c)
{
    TPvLkPAMGetPhotoResultRec info;
    m.GetPhoto({r.AlbumName, r.WebAlbumId, r.PhotoId, token}, info);
    QString address = r.PhotoURL;
    // the details only improve the photo: without them its shown address is fetched
    if (!m.Failed()) {
        c.Title = info.Title;
        c.Description = info.Description;
        c.Format = info.Format;
        c.Tags = info.Tags;
        // For a thumbnail-only import URL2 is preferred, and PhotoURL is the fallback when it is
        // empty. If the chosen address is empty as well, the one from the request stays.
        const QString better = r.ThumbnailOnly && !info.URL2.isEmpty() ? info.URL2 : info.PhotoURL;
        if (!better.isEmpty())
            address = better;
    }
    c.PhotoURL = address;
    // The check comes after the choice above because the address may have come from the service's
    // answer. An empty address has no scheme and is refused here too.
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), QStringLiteral("Only http and https pictures are downloaded."));
    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        m.DownloadToStream(address, buffer);
    }
    if (!mapperSucceeded(m, c.TaskAction))
        return;
    if (data.isEmpty())
        return fillFailure(c.TaskAction, 143, QStringLiteral("EPvException"), QStringLiteral("The downloaded photo is empty."));
    try {
        pv::IntfPtr<IPvLkGraphics> graphics = newGraphics();
        // The type is read from the bytes and not from the address, whose suffix may be missing or
        // different. The parameter is a copy because QBuffer needs an array it could write to.
        const auto extOf = [&](QByteArray bytes) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QString ext;
            graphics->GetStreamFormatExt(&buffer, ext);
            return ext.toLower();
        };
        const QString ext = extOf(data);
        if (!PvPhotoFileName::IsSafeExtension(ext))
            throw pv::Exception(QStringLiteral("The download is not a picture."));
        // The thumbnail begins as a copy of the whole picture and is then fitted to 100 by 100 in
        // place, so data keeps the original bytes for storing. Its extension is read again from
        // the result and not assumed to be that of the original.
        QByteArray thumbnail = data;
        {
            QBuffer buffer(&thumbnail);
            buffer.open(QIODevice::ReadWrite);
            QString format;
            graphics->FitImageStreamInPlaceEx(100, 100, format, &buffer, false);
        }
        const QString thumbExt = extOf(thumbnail);
        if (thumbnail.isEmpty() || !PvPhotoFileName::IsSafeExtension(thumbExt))
            throw pv::Exception(QStringLiteral("No thumbnail could be made of the photo."));
        TPvLkImportedPhotoInfoRec photo;
        photo.ThumbnailOnly = r.ThumbnailOnly;
        photo.Title = c.Title;
        photo.Description = c.Description;
        photo.Format = c.Format;
        photo.PhotoURL = address;
        // runBlogDownload looks for an already stored photo with addressHash of the picture's
        // address, so both places must derive the hash in the same way.
        photo.PhotoURLHash = addressHash(address);
        for (const QString& tag : c.Tags)
            photo.Tags.append({tag, 1});
        photo.ThumbnailExt = thumbExt;
        photo.AlbumId = r.LocalAlbumId;
        photo.AlbumFlag = std::uint8_t(r.AlbumFlag);
        photo.ServiceId = r.ServiceId;
        photo.WebPhotoId = r.PhotoId;
        photo.Thumbnail = thumbnail;
        // For a thumbnail-only import the original's bytes, extension and hash stay empty, in the
        // stored photo as well as in the report.
        if (!r.ThumbnailOnly) {
            photo.OriginalExt = ext;
            photo.Original = data;
            photo.OriginalHash = sha1Hex(data);
        }
        TPvQjExecResultRec result;
        std::int64_t id = 0;
        {
            // photos of one album arrive together: their tags and shared pictures are written one at a time
            std::lock_guard<std::mutex> lock(m_importLock);
            id = openStore()->PhotoManager()->SaveImportedPhoto(photo, result);
        }
        if (result.Failed || id <= 0)
            throw pv::Exception(result.Failed ? result.Message : QStringLiteral("The photo could not be stored."));
        c.NewId = static_cast<std::int32_t>(id);
        c.PhotoURLHash = photo.PhotoURLHash;
        // The store gets the bare extension while the report has it with a dot, for example jpg
        // and .jpg. A missing original extension stays empty, so no lone dot is reported.
        c.ThumbnailExt = QLatin1Char('.') + thumbExt;
        c.OriginalExt = photo.OriginalExt.isEmpty() ? QString() : QLatin1Char('.') + photo.OriginalExt;
        c.Thumbnail = thumbnail;
        c.Original = photo.Original;
        c.OriginalHash = photo.OriginalHash;
    } catch (const pv::Exception& ex) {
        // Every pv::Exception thrown since the download ends up here as the photo's failure, so
        // one bad picture does not stop the rest of its album.
        fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), ex.message());
    }
}

// The next account of a backup, or the backup's end after the last. While the manager shuts
// down the accounts left end at once, each with its abort.
void TPvLkPhotoManager::nextBackupAccount(const std::shared_ptr<BackupRun>& run)
{
    for (;;) {
        int i = 0;
        {
            std::lock_guard<std::mutex> lock(run->Lock);
            // The index is taken and advanced under the lock, so each account is handed out once.
            // The lock is released before handlers are called.
            i = run->Next++;
        }
        if (i >= run->Request.Accounts.size()) {
            if (auto h = eventOf(m_onBackupEnd))
                h();
            return;
        }
        if (i == 0)
            if (auto h = eventOf(m_onBackupBegin))
                h();
        if (!m_stop.load()) {
            auto entry = std::make_unique<BackupAccountEntry>();
            entry->Kind = kKindBackupAccount;
            entry->TaskId = run->Request.TaskAction.TaskID;
            entry->SubTaskId = newId();
            entry->Run = run;
            entry->Index = i;
            m_manage.AddFirst(std::move(entry));
            // Only one account is queued at a time. Its end, through finishDownloads or
            // endBackupAccount, calls this method again for the next one.
            return;
        }
        // goOn is false because this loop moves on to the next account itself. With true,
        // endBackupAccount would call back into this method for every account left.
        endBackupAccount(run, i, false);
    }
}

// An account that ends before its albums are listed: its begin, no photos, its end (with the
// abort, or the failure in action); the next account follows when goOn is set.
void TPvLkPhotoManager::endBackupAccount(const std::shared_ptr<BackupRun>& run, int i, bool goOn, TPvLkTaskActionRec action, bool begun)
{
    if (!begun) {
        TPvLkPMBackupPhotoAccountBeginRec begin{run->Request.Accounts[i].AccountId};
        raiseRec(begin, m_onBackupAccountBegin);
    }
    // A task id of 0 means that the caller passed no action, and the account is then reported as
    // aborted. A caller with a failure to report must pass an action that carries its task id.
    if (action.TaskID == 0) {
        action = run->Request.TaskAction;
        FillAbortStatus(action);
    }
    // The prepare event is raised here as well, so an account goes through begin, prepare and end
    // in the same order whether or not its albums could be listed.
    TPvLkPMPreparePhotoToDownloadRec none;
    raiseRec(none, m_onPrepareDownload);
    TPvLkPMBackupPhotoAccountEndRec end{action, 0};
    raise(end, m_onBackupAccountEnd);
    if (goOn)
        nextBackupAccount(run);
}

// One account of a backup: signed in, its selected albums listed (or taken as the caller knew
// them), then their new photos album by album.
void TPvLkPhotoManager::runBackupAccount(BackupAccountEntry& e)
{
    const std::shared_ptr<BackupRun> backup = e.Run;
    const int index = e.Index;
    const TPvLkPMPhotoAccountInfoRec account = backup->Request.Accounts[index];
    TPvLkPMBackupPhotoAccountBeginRec begin{account.AccountId};
    raiseRec(begin, m_onBackupAccountBegin);
    if (isCancelled(e.TaskId)) {
        endBackupAccount(backup, index, true, {}, true);
        // This path returns before runPieces, so the entry's slot is given back here.
        return m_manage.ReleaseSlot({});
    }
    const CopyPiece piece = accountPiece(account.AccountId);
    runPieces(e.TaskId, 1, [this, backup, index, account, piece](IPvLkPhotoMapperIntf& m, int, bool cancelled) {
        TPvLkTaskActionRec action = backup->Request.TaskAction;
        QString token;
        if (cancelled) {
            FillAbortStatus(action);
            return endBackupAccount(backup, index, true, action, true);
        }
        if (!prepareCopy(m, piece, action, token))
            return endBackupAccount(backup, index, true, action, true);
        QList<TPvLkPhotoListRec> albums;
        std::int32_t listed = 0;
        if (!account.Known.isEmpty()) {
            // Known and Albums are paired by position: the selection gives the local id, type and
            // name, and the known entry gives the service's album id and photos. The service is
            // not asked for a listing in this case.
            for (int i = 0; i < account.Known.size() && i < account.Albums.size(); ++i) {
                const TPvLkSelectedAlbumRec& sel = account.Albums[i];
                albums.append(listedAlbum(sel.Id, sel.Type, sel.Name, account.Known[i].AlbumId, account.Known[i].Photos));
                listed += account.Known[i].Photos.size();
            }
        } else if (!listBackupAlbums(m, piece.Account, account.Albums, token, action, albums, listed)) {
            return endBackupAccount(backup, index, true, action, true);
        }
        TPvLkPMPreparePhotoToDownloadRec prepare{listed};
        raiseRec(prepare, m_onPrepareDownload);
        auto run = std::make_shared<DownloadRun>();
        run->Action = backup->Request.TaskAction;
        run->Backup = backup;
        // The account is repeated once for each album because nextAlbum reads run->Accounts by
        // album position. Setting run->Backup above is what makes finishDownloads go on with the
        // next account.
        for (int i = 0; i < albums.size(); ++i)
            run->Accounts.append(piece.Account);
        startDownloads(run, BuildDownloadPack(albums, backup->Request.Option1, backup->Request.Option2));
    }, {});
}

// The account's selected albums listed one by one, with the list's progress over all of them
// (100 at once when there is none); false with the failure in action.
bool TPvLkPhotoManager::listBackupAlbums(IPvLkPhotoMapperIntf& m, const TPvLkPhotoServiceAccountRec& account, const QList<TPvLkSelectedAlbumRec>& selected,
                                         const QString& token, TPvLkTaskActionRec& action, QList<TPvLkPhotoListRec>& albums, std::int32_t& listed)
{
    int reported = -1;
    const auto report = [&](int percent) {
        if (percent <= reported)
            return;
        reported = percent;
        TPvLkPMDownloadPhotoListProgressRec p{0, percent};
        raiseRec(p, m_onListProgress);
    };
    const int count = selected.size();
    for (int i = 0; i < count; ++i) {
        const TPvLkSelectedAlbumRec& sel = selected[i];
        // Types 3 and 4 start from the default album, and the other types must be found among the
        // account's albums. A match by id also replaces the default for type 4, but not for type
        // 3.
        QString webAlbumId = sel.Type == 3 || sel.Type == 4 ? kDefaultAlbum : QString();
        for (const TPvLkPhotoServiceAlbumRec& a : account.Albums)
            if (sel.Type != 3 && a.Id == sel.Id)
                webAlbumId = a.AlbumId;
        if (webAlbumId.isEmpty()) {
            fillFailure(action, 0, QStringLiteral("EPvException"), QStringLiteral("No web album has the id %1.").arg(sel.Id));
            // One album that cannot be found or listed fails the whole account, and the caller
            // drops the albums listed so far. A scan differs: there each album has its own status.
            return false;
        }
        QList<TPvLkPMPhotoSimpleInfoRec> photos;
        // Each album takes an equal share of the total. At 50 percent of the second of four albums
        // this gives (100 + 50) / 4 = 37, and once that album is listed the report below gives 200
        // / 4 = 50.
        if (!listAlbumPhotos(m, webAlbumId, token, account.UserId, [&](int p) { report((i * 100 + p) / count); }, action, photos))
            return false;
        report((i + 1) * 100 / count);
        albums.append(listedAlbum(sel.Id, sel.Type, sel.Name, webAlbumId, photos));
        listed += photos.size();
    }
    report(100);
    return true;
}

// Starts a picture's report with the request's own values. An index past the end gives an empty
// address, so a request without pictures can still be reported with index 0.
TPvLkPMBlogDownloadCompleteRec TPvLkPhotoManager::blogDownloadReport(const TPvLkPMBlogDownloadRec& r, int i)
{
    TPvLkPMBlogDownloadCompleteRec c;
    c.TaskAction = r.TaskAction;
    c.URL = i < r.Pictures.size() ? r.Pictures[i].URL : QString();
    c.Value1 = r.Value1;
    c.Flag1 = r.Flag1;
    c.Flag2 = r.Flag2;
    return c;
}

// Each picture of a blog post: its address checked, then the photo stored from it before (when
// reuse is asked for) or its bytes saved into the picture's file.
void TPvLkPhotoManager::runBlogDownload(const TPvLkPMBlogDownloadRec& r)
{
    runPieces(r.TaskAction.TaskID, r.Pictures.size(), [this, r](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
        const TPvLkPMDownloadPhotoInfoRec& picture = r.Pictures[i];
        TPvLkPMBlogDownloadCompleteRec c = blogDownloadReport(r, i);
        const QString scheme = QUrl(picture.URL).scheme().toLower();
        if (cancelled) {
            FillAbortStatus(c.TaskAction);
            return raise(c, m_onBlogDownload);
        }
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), QStringLiteral("Only http and https pictures are downloaded."));
            return raise(c, m_onBlogDownload);
        }
        TPvLkPAMURLValidRec check;
        check.URL = picture.URL;
        check.ReturnText = picture.CheckText;
        // A false answer skips mapperSucceeded, so a record still marked as successful gets the
        // general message below. A failure that mapperSucceeded has written is kept.
        if (!m.CheckURLValid(check) || !mapperSucceeded(m, c.TaskAction)) {
            if (c.TaskAction.ExecutionStatus.Success)
                fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), QStringLiteral("The picture's address cannot be reached."));
            return raise(c, m_onBlogDownload);
        }
        const QString verified = picture.URL;
        try {
            TPvQjExecResultRec result;
            const std::int64_t existing = openStore()->Photo()->FindPhotoByKey(addressHash(verified), result);
            if (result.Failed)
                throw pv::Exception(result.Message);
            // The lookup is made in either case, and its failure fails the picture even without
            // reuse. A match only counts when reuse is asked for; the report then names the
            // existing photo and nothing is downloaded.
            if (existing > 0 && r.Reuse) {
                c.ExistingId = static_cast<std::int32_t>(existing);
                c.VerifiedURL = verified;
                c.Done = 1;
                return raise(c, m_onBlogDownload);
            }
        } catch (const pv::Exception& e) {
            fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), e.message());
            return raise(c, m_onBlogDownload);
        }
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        m.DownloadToStream(verified, buffer);
        buffer.close();
        if (!mapperSucceeded(m, c.TaskAction))
            return raise(c, m_onBlogDownload);
        if (data.isEmpty()) {
            fillFailure(c.TaskAction, 143, QStringLiteral("EPvException"), QStringLiteral("The downloaded photo is empty."));
            return raise(c, m_onBlogDownload);
        }
        QString why;
        const QFileInfo target(picture.LocalFile);
        // Only the folder and base name of the wanted file are used, and the extension comes from
        // the bytes. If trip.1.png turns out to hold a jpg, it is saved as trip.1.jpg, so callers
        // must use SavedFile and not the name they asked for.
        c.SavedFile = savePicture(data, target.absolutePath(), why, target.completeBaseName());
        if (c.SavedFile.isEmpty()) {
            fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), why);
            return raise(c, m_onBlogDownload);
        }
        c.VerifiedURL = verified;
        c.Hash = sha1Hex(data);
        c.Done = 1;
        raise(c, m_onBlogDownload);
    }, [this, r] {
        TPvLkPMBlogDownloadCompleteRec none = blogDownloadReport(r, 0);
        raise(none, m_onBlogDownload);
    });
}

// Writes a picture as a new file in the folder (made when missing); empty with the reason.
// With a base name the file is that name (replaced when it exists) with the picture's extension.
QString TPvLkPhotoManager::savePicture(const QByteArray& data, const QString& folder, QString& why, const QString& baseName)
{
    QString ext;
    try {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        newGraphics()->GetStreamFormatExt(&buffer, ext);
    } catch (const pv::Exception& e) {
        why = e.message();
        return {};
    }
    ext = ext.toLower();
    if (!PvPhotoFileName::IsSafeExtension(ext)) {
        why = QStringLiteral("The download is not a picture.");
        return {};
    }
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        why = QStringLiteral("The folder %1 cannot be made.").arg(folder);
        return {};
    }
    // Without a base name the file gets a random name of 32 hex digits.
    const QString name = baseName.isEmpty() ? QUuid::createUuid().toString(QUuid::Id128) : baseName;
    const QString file = QDir(folder).filePath(name + QLatin1Char('.') + ext);
    QFile out(file);
    // NewOnly refuses a name that already exists, while a given base name is overwritten. A short
    // write counts as a failure, and the flush brings out errors of buffered data, such as a full
    // disk, while they can still be reported.
    if (!out.open(baseName.isEmpty() ? QIODevice::NewOnly : QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size()
        || !out.flush()) {
        // The reason is read first because closing the file resets its error string.
        why = out.errorString();
        out.close();
        QFile::remove(file);
        return {};
    }
    return file;
}

} // namespace PvPhotoManager::Internal
