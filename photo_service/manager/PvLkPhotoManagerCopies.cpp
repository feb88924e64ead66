// The photo manager: mapper jobs, and the requests that act on web copies of photos (delete,
// permissions, album membership, albums, download).
#include "photo_service/manager/PvLkPhotoManagerInternal.h"

namespace PvPhotoManager::Internal {

// Starts a request's mapper calls on a thread of their own; the work ends its request itself.
void TPvLkPhotoManager::startMapperJob(std::int32_t taskId, std::int32_t serviceId, const QString& user, const QString& password,
                                       std::function<void(IPvLkPhotoMapperIntf&)> work)
{
    // Old jobs are cleared before m_tasksLock is taken, because reapMapperJobs locks the same
    // mutex and a std::mutex must not be locked twice by one thread.
    reapMapperJobs();
    auto job = std::make_unique<MapperJob>();
    job->Mapper = newMapper(serviceId, user, password);
    job->TaskId = taskId;
    // Moving the unique_ptr into the list does not move the job itself, so this pointer stays
    // valid for the thread.
    MapperJob* raw = job.get();
    // The lock spans the stop check, the start of the thread and the insertion, so no other thread
    // sees a running job that is not yet in the list.
    std::lock_guard<std::mutex> lock(m_tasksLock);
    if (m_stop.load())
        throw pv::Exception(QStringLiteral("The photo manager is shutting down."));
    raw->Thread = std::thread([raw, work = std::move(work)] {
        pv::setThreadName(QStringLiteral("PhotoManager Photo Task"));
        work(*raw->Mapper);
        // Done is set as the thread's last step, so joining a job marked done waits only for the
        // thread to wind up.
        raw->Done.store(true);
    });
    m_jobs.push_back(std::move(job));
}

// Finished jobs are joined here, never on their own threads.
void TPvLkPhotoManager::reapMapperJobs()
{
    // Finished jobs are moved out under the lock and joined after it is released, so other threads
    // that need the task list do not wait for a join.
    std::list<std::unique_ptr<MapperJob>> finished;
    {
        std::lock_guard<std::mutex> lock(m_tasksLock);
        for (auto it = m_jobs.begin(); it != m_jobs.end();)
            if ((*it)->Done.load()) {
                finished.push_back(std::move(*it));
                it = m_jobs.erase(it);
            } else {
                ++it;
            }
    }
    // The join must come before the job is destroyed: destroying a std::thread that is still
    // joinable ends the program.
    for (auto& job : finished)
        job->Thread.join();
}

// Makes a piece that stands for a photo whose copy could not be found or read. It goes through the
// run like the others, and prepareCopy turns its text into the reported failure.
TPvLkPhotoManager::CopyPiece TPvLkPhotoManager::failedPiece(std::int32_t photoId, const QString& why)
{
    CopyPiece piece;
    piece.Copy.PhotoId = photoId;
    piece.Failure = why;
    return piece;
}

// The photos' web copies with their accounts (each read once); false with the store's message.
bool TPvLkPhotoManager::readCopies(IPvQjDBTaskPhotoManager& store, const QList<std::int32_t>& photoIds, QList<CopyPiece>& pieces, QString& why)
{
    TPvQjExecResultRec result;
    const QList<TPvLkWebPhotoCopyRec> copies = store.GetWebCopies(photoIds, result);
    if (result.Failed) {
        why = result.Message;
        return false;
    }
    const QString passkey = setting(QStringLiteral("passkey"));
    QHash<std::int32_t, TPvLkPhotoServiceAccountRec> accounts;
    for (const TPvLkWebPhotoCopyRec& copy : copies) {
        // Copies on accounts 7, 7 and 9 cause two account reads. An account that was not found is
        // remembered as well, so it is not asked for again.
        if (!accounts.contains(copy.AccountId)) {
            TPvLkPhotoServiceAccountRec account;
            // No account without a store failure is marked by the id 0; only a failed read ends
            // the whole method.
            if (!store.GetServiceAccount(copy.AccountId, passkey, account, result))
                account.AccountId = 0;
            if (result.Failed) {
                why = result.Message;
                return false;
            }
            accounts.insert(copy.AccountId, account);
        }
        CopyPiece piece{copy, accounts[copy.AccountId], {}};
        // The copy stays in the list with its failure, so its request still gets a completion for
        // it instead of silence.
        if (piece.Account.AccountId == 0)
            piece.Failure = QStringLiteral("No photo-service account has the id %1.").arg(copy.AccountId);
        pieces.append(piece);
    }
    return true;
}

// Signs the piece's account in and points the mapper at its service; false with the failure in
// the action record.
bool TPvLkPhotoManager::prepareCopy(IPvLkPhotoMapperIntf& m, const CopyPiece& piece, TPvLkTaskActionRec& action, QString& token)
{
    // A failure found while the piece was put together is reported before any sign-in is tried, so
    // the user is not asked for a code in vain.
    if (!piece.Failure.isEmpty()) {
        fillFailure(action, 0, QStringLiteral("EPvException"), piece.Failure);
        return false;
    }
    const TPvLkPhotoServiceAuthenticateRec& auth = piece.Account.Authenticate;
    if (!checkSignIn(piece.Account.AccountId, auth, action, token))
        return false;
    // runPieces creates its mapper with service 0 and no login, and the pieces of one request may
    // belong to different accounts. The host is therefore set again for each piece, before its
    // mapper call.
    TPvLkPhotoHostInfoRec host;
    host.ServiceId = piece.Account.ServiceId;
    host.AccountName = auth.UserName;
    host.AccountPassword = auth.Password;
    m.SetHostInfo(host);
    return true;
}

// The mapper's failure into the action record; true when its last call succeeded.
bool TPvLkPhotoManager::mapperSucceeded(IPvLkPhotoMapperIntf& m, TPvLkTaskActionRec& action)
{
    if (!m.Failed())
        return true;
    m.GetExecutionStatus(action.ExecutionStatus);
    return false;
}

// Runs a request's pieces one after the other on a thread of their own; each reports its own end
// (the abort once the task is cancelled) and the slot goes back after the last. A request with
// no piece reports its empty completion at once.
void TPvLkPhotoManager::runPieces(std::int32_t taskId, int count, std::function<void(IPvLkPhotoMapperIntf&, int, bool cancelled)> piece,
                                  const std::function<void()>& empty)
{
    // Without pieces no thread is started, yet the receiver still hears of the end and the slot
    // goes back. Callers that pass an empty function for this case must pass a count above zero.
    if (count == 0) {
        empty();
        return m_manage.ReleaseSlot({});
    }
    startMapperJob(taskId, 0, QString(), QString(), [this, taskId, count, piece = std::move(piece)](IPvLkPhotoMapperIntf& m) {
        // The state is read again for each piece. If a task of five is cancelled during the third,
        // that one runs on and the last two are called with cancelled set, so each still reports
        // its end. A stopping manager counts as cancelled.
        for (int i = 0; i < count; ++i)
            piece(m, i, isCancelled(taskId) || m_stop.load());
        m_manage.ReleaseSlot({});
    });
}

// The store of the manager thread, or the reason it refused.
pv::IntfPtr<IPvQjDBTask> TPvLkPhotoManager::storeOrWhy(QString& why)
{
    // A refusal becomes text, so callers can report it through their usual completion events
    // instead of letting the exception leave the request.
    try {
        return openStore();
    } catch (const pv::Exception& e) {
        why = e.message();
        return nullptr;
    }
}

// Deletes one web copy; true when it went.
bool TPvLkPhotoManager::deleteCopy(IPvLkPhotoMapperIntf& m, const CopyPiece& piece, bool cancelled, TPvLkPMDeleteOnlinePhotoCompleteRec& c)
{
    // The ids are filled in before the outcome is known, so an aborted or failed completion also
    // tells which copy it concerns.
    c.PhotoId = piece.Copy.PhotoId;
    c.WebAlbum = piece.Copy.TargetId;
    c.ServiceId = piece.Account.ServiceId;
    QString token;
    if (cancelled)
        FillAbortStatus(c.TaskAction);
    else if (prepareCopy(m, piece, c.TaskAction, token)) {
        m.DeletePhoto({piece.Copy.WebPhotoId, piece.Copy.WebAlbumId, token});
        c.Result = mapperSucceeded(m, c.TaskAction) ? 1 : 0;
    }
    // The event is raised for an abort, a failed sign-in and a finished call alike. The slot is
    // left to runPieces, since more copies may follow.
    raise(c, m_onDeleteOnline);
    return c.Result == 1;
}

// Each photo's web copies (of those flagged) are deleted, each reported; then the photo.
void TPvLkPhotoManager::runDeleteLocal(const TPvLkPMDeleteLocalPhotoRec& r)
{
    QString why;
    QList<CopyPiece> copies;
    // Web copies are looked up only for flagged photos; if none is flagged, the store is not
    // opened at all.
    QList<std::int32_t> flagged;
    for (const auto& p : r.Photos)
        if (p.DeleteOnline)
            flagged << p.PhotoId;
    if (!flagged.isEmpty()) {
        auto store = storeOrWhy(why);
        if (store)
            readCopies(*store->PhotoManager(), flagged, copies, why);
    }
    runPieces(r.TaskAction.TaskID, r.Photos.size(), [this, r, copies, why](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
        TPvLkPMDeleteLocalPhotoCompleteRec local;
        local.TaskAction = r.TaskAction;
        local.PhotoId = r.Photos[i].PhotoId;
        // Deleted starts at 1 and falls to 0 when the copies could not be read, one could not be
        // deleted or the task was cancelled. A photo without the flag keeps 1 unless it is
        // cancelled.
        local.Deleted = 1;
        if (r.Photos[i].DeleteOnline && !why.isEmpty()) {
            fillFailure(local.TaskAction, 0, QStringLiteral("EPvException"), why);
            local.Deleted = 0;
        }
        for (const CopyPiece& piece : copies) {
            if (!r.Photos[i].DeleteOnline || piece.Copy.PhotoId != local.PhotoId)
                continue;
            TPvLkPMDeleteOnlinePhotoCompleteRec c;
            c.TaskAction = r.TaskAction;
            // One photo may have several copies, so the cancel state is asked again before each.
            // deleteCopy stands first in the condition so that it runs even after an earlier
            // failure: if the second of three copies fails, the third is still tried and the photo
            // reports the second one's status.
            if (!deleteCopy(m, piece, cancelled || isCancelled(r.TaskAction.TaskID), c) && local.Deleted) {
                local.Deleted = 0;
                local.TaskAction.ExecutionStatus = c.TaskAction.ExecutionStatus;
            }
        }
        // This catches a cancelled photo that had no copy to delete; with copies, the abort has
        // already been taken over from the first of them.
        if (cancelled && local.Deleted) {
            FillAbortStatus(local.TaskAction);
            local.Deleted = 0;
        }
        // The photo's own completion comes after those of its copies, when the result for all of
        // them is known.
        raise(local, m_onDeleteLocal);
    }, [this, r] {
        TPvLkPMDeleteLocalPhotoCompleteRec none;
        none.TaskAction = r.TaskAction;
        raise(none, m_onDeleteLocal);
    });
}

// Named web copies deleted one by one; each reports its end.
void TPvLkPhotoManager::runDeleteOnline(const TPvLkPMDeleteOnlinePhotoRec& r)
{
    QString why;
    QList<CopyPiece> copies;
    QList<std::int32_t> ids;
    for (const auto& p : r.Photos)
        ids << p.PhotoId;
    if (auto store = storeOrWhy(why))
        readCopies(*store->PhotoManager(), ids, copies, why);
    // One piece is made for each requested copy, found or not, so each entry of the request gets
    // its own completion.
    QList<CopyPiece> pieces;
    for (const auto& p : r.Photos) {
        // The piece starts out as a failure that carries the requested ids. It is replaced only
        // when a stored copy matches both the photo and the target.
        CopyPiece piece{{}, {}, why};
        piece.Copy.PhotoId = p.PhotoId;
        piece.Copy.TargetId = p.WebAlbum;
        piece.Account.ServiceId = p.ServiceId;
        if (why.isEmpty())
            piece.Failure = QStringLiteral("No web copy of the photo %1 is stored for %2.").arg(p.PhotoId).arg(p.WebAlbum);
        for (const CopyPiece& c : copies)
            if (why.isEmpty() && c.Copy.PhotoId == p.PhotoId && c.Copy.TargetId == p.WebAlbum) {
                piece = c;
                break;
            }
        pieces << piece;
    }
    runPieces(r.TaskAction.TaskID, pieces.size(), [this, r, pieces](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
        TPvLkPMDeleteOnlinePhotoCompleteRec c;
        c.TaskAction = r.TaskAction;
        deleteCopy(m, pieces[i], cancelled, c);
    }, [this, r] {
        TPvLkPMDeleteOnlinePhotoCompleteRec none;
        none.TaskAction = r.TaskAction;
        raise(none, m_onDeleteOnline);
    });
}

// Runs one mapper call per copy and reports each copy's end through the event.
void TPvLkPhotoManager::runCopies(const TPvLkTaskActionRec& action, const QList<CopyPiece>& pieces, std::int32_t targetOverride,
                                  std::function<void(IPvLkPhotoMapperIntf&, const CopyPiece&, const QString& token)> call,
                                  const TPvLkPMPhotoCopyCompleteEvent& slot)
{
    // The event is held by reference and used on the job's thread after this method has returned.
    // Callers must pass a member of the manager, as the ones here do, and never a temporary.
    runPieces(action.TaskID, pieces.size(), [this, action, pieces, targetOverride, call = std::move(call), &slot](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
        TPvLkPMPhotoCopyCompleteRec c;
        c.TaskAction = action;
        c.PhotoId = pieces[i].Copy.PhotoId;
        // With 0 the completion names the copy's own target. Otherwise it names the given one: a
        // copy stored for target 5 that is put into album 12 reports 12.
        c.TargetId = targetOverride ? targetOverride : pieces[i].Copy.TargetId;
        QString token;
        if (cancelled)
            FillAbortStatus(c.TaskAction);
        else if (prepareCopy(m, pieces[i], c.TaskAction, token)) {
            call(m, pieces[i], token);
            // Success is judged by the mapper's last call, so a call function that makes several
            // must stop at the first failure or it would be hidden.
            c.Result = mapperSucceeded(m, c.TaskAction) ? 1 : 0;
        }
        raise(c, slot);
    }, [this, action, &slot] {
        TPvLkPMPhotoCopyCompleteRec none;
        none.TaskAction = action;
        raise(none, slot);
    });
}

// Every web copy of the photos gets the permissions.
void TPvLkPhotoManager::runSetPhotoPerms(const TPvLkPMSetPhotoPermsRec& r)
{
    QString why;
    QList<CopyPiece> pieces;
    if (auto store = storeOrWhy(why))
        readCopies(*store->PhotoManager(), r.PhotoIds, pieces, why);
    // A failed read gives each photo a failed piece, so the reason reaches the receiver once per
    // photo. After a good read, a photo without web copies adds no piece.
    if (!why.isEmpty())
        for (const std::int32_t id : r.PhotoIds)
            pieces << failedPiece(id, why);
    const std::int32_t perms = r.Permission;
    runCopies(r.TaskAction, pieces, 0, [perms](IPvLkPhotoMapperIntf& m, const CopyPiece& piece, const QString& token) {
        TPvLkPAMSetPhotoPermsInfoRec info;
        info.PhotoId = piece.Copy.WebPhotoId;
        info.Token = token;
        // The order of the fields is not the order of the bits: they take the bits 2, 8, 4 and 1.
        // A permission of 5 sets View[2] and View[3] and leaves the other two at 0.
        info.View[0] = (perms & 2) ? 1 : 0;
        info.View[1] = (perms & 8) ? 1 : 0;
        info.View[2] = (perms & 4) ? 1 : 0;
        info.View[3] = (perms & 1) ? 1 : 0;
        // These two entries are set whatever the permission value is; only the View entries depend
        // on it.
        info.Comment[3] = 1;
        info.AddMeta[3] = 1;
        m.SetPhotoPerms(info);
    }, m_onSetPerms);
}

// The photos' copies on the web album's account, one per photo, put into or taken out of it.
void TPvLkPhotoManager::runAlbumMembership(const TPvLkPMAddPhotoToAlbumRec& r, bool add)
{
    QString why;
    QList<CopyPiece> copies;
    // The album's id at the service is taken from the accounts read along with the copies. It
    // stays empty when no photo has a copy on the album's account, but then each photo ends as a
    // failed piece and the id is not used.
    QString albumWebId;
    std::int32_t accountId = 0;
    if (auto store = storeOrWhy(why)) {
        auto targets = store->PhotoManager();
        TPvQjExecResultRec result;
        accountId = targets->GetServiceAlbumAccount(r.Album, result);
        // The steps stop at the first problem, and each leaves its reason in why; readCopies
        // writes its own. An empty why below therefore means that the copies can be used.
        if (result.Failed)
            why = result.Message;
        else if (accountId <= 0)
            why = QStringLiteral("No web album has the id %1.").arg(r.Album);
        else if (readCopies(*targets, r.PhotoIds, copies, why))
            for (const CopyPiece& c : copies)
                for (const TPvLkPhotoServiceAlbumRec& album : c.Account.Albums)
                    if (album.Id == r.Album)
                        albumWebId = album.AlbumId;
    }
    QList<CopyPiece> pieces;
    for (const std::int32_t id : r.PhotoIds) {
        // Each photo starts as a failed piece and is replaced by its first copy on the album's
        // account. A second copy on that account is left alone.
        CopyPiece piece = failedPiece(id, why.isEmpty() ? QStringLiteral("The photo %1 has no web copy at that album's service.").arg(id) : why);
        for (const CopyPiece& c : copies)
            if (why.isEmpty() && c.Copy.PhotoId == id && c.Account.AccountId == accountId) {
                piece = c;
                break;
            }
        pieces << piece;
    }
    runCopies(r.TaskAction, pieces, r.Album, [add, albumWebId](IPvLkPhotoMapperIntf& m, const CopyPiece& piece, const QString& token) {
        if (add)
            m.AddPhoto({token, piece.Copy.WebPhotoId, albumWebId});
        else
            m.RemovePhoto({piece.Copy.WebPhotoId, albumWebId, token});
    }, add ? m_onAddToAlbum : m_onRemoveFromAlbum);
}

// The account of an album request as a piece of its own; its failure when it cannot be read.
TPvLkPhotoManager::CopyPiece TPvLkPhotoManager::accountPiece(std::int32_t accountId)
{
    QString why;
    CopyPiece piece;
    // The store is read on the calling thread. A failure is kept in the piece instead of being
    // reported here, so the request still ends through its normal event and slot release.
    if (auto store = storeOrWhy(why)) {
        TPvQjExecResultRec result;
        if (!store->PhotoManager()->GetServiceAccount(accountId, setting(QStringLiteral("passkey")), piece.Account, result))
            why = result.Failed ? result.Message : QStringLiteral("No photo-service account has the id %1.").arg(accountId);
    }
    piece.Failure = why;
    return piece;
}

// Creates one album at the service and reports it. The run has exactly one piece, so the empty
// function passed at the end is never called.
void TPvLkPhotoManager::runAddAlbum(const TPvLkPMAddAlbumRec& r)
{
    const CopyPiece piece = accountPiece(r.Account);
    runPieces(r.TaskAction.TaskID, 1, [this, r, piece](IPvLkPhotoMapperIntf& m, int, bool cancelled) {
        TPvLkPMAddAlbumCompleteRec c;
        c.TaskAction = r.TaskAction;
        c.Account = r.Account;
        QString token;
        if (cancelled)
            FillAbortStatus(c.TaskAction);
        else if (prepareCopy(m, piece, c.TaskAction, token)) {
            TPvLkPAMAddAlbumInfoRec info;
            info.UserName = piece.Account.Authenticate.UserName;
            info.Token = token;
            info.Title = r.Title;
            info.Description = r.Description;
            info.Location = r.Location;
            info.CommentingEnabled = r.CommentingEnabled != 0;
            info.Timestamp = r.Timestamp;
            info.Keywords = r.Keywords;
            TPvLkPAMAddAlbumResultRec added;
            m.AddAlbum(info, added);
            // The id and the address come from the service, while title and description repeat the
            // request. After a failure all four stay unset, and the execution status tells the
            // outcome.
            if (mapperSucceeded(m, c.TaskAction)) {
                c.AlbumId = added.AlbumId;
                c.URL = added.URL;
                c.Title = r.Title;
                c.Description = r.Description;
            }
        }
        raise(c, m_onAddAlbum);
    }, {});
}

// Deletes one album at its service. The album id goes to the mapper as the request gives it,
// without a look into the stored albums; only the account is read from the store.
void TPvLkPhotoManager::runDeleteAlbum(const TPvLkPMDeleteAlbumRec& r)
{
    const CopyPiece piece = accountPiece(r.Account);
    runPieces(r.TaskAction.TaskID, 1, [this, r, piece](IPvLkPhotoMapperIntf& m, int, bool cancelled) {
        TPvLkPMDeleteAlbumCompleteRec c;
        c.TaskAction = r.TaskAction;
        c.Account = r.Account;
        QString token;
        if (cancelled)
            FillAbortStatus(c.TaskAction);
        else if (prepareCopy(m, piece, c.TaskAction, token)) {
            m.DeleteAlbum({r.AlbumId, token});
            c.Result = mapperSucceeded(m, c.TaskAction) ? 1 : 0;
        }
        raise(c, m_onDeleteAlbum);
    }, {});
}

// Each picture saved under a new name of its own in its folder, with the extension of the format
// its bytes hold (never a name from the peer).
void TPvLkPhotoManager::runDownloadPhoto(const TPvLkPMDownloadPhotoRec& r)
{
    // Pictures are fetched by address alone: no account is read and nobody is signed in, so the
    // mapper keeps the empty login it was created with.
    runPieces(r.TaskAction.TaskID, r.Photos.size(), [this, r](IPvLkPhotoMapperIntf& m, int i, bool cancelled) {
        const TPvLkPMPhotoInfoRec& photo = r.Photos[i];
        TPvLkPMDownloadPhotoCompleteRec c;
        c.TaskAction = r.TaskAction;
        c.PhotoId = photo.PhotoId;
        const QString scheme = QUrl(photo.URL).scheme().toLower();
        QByteArray data;
        if (cancelled) {
            FillAbortStatus(c.TaskAction);
        } else if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), QStringLiteral("Only http and https pictures are downloaded."));
        } else {
            // Starting at -1 lets 0 percent through. Repeated or falling values are dropped: 0,
            // 10, 10, 5, 20 is reported as 0, 10, 20.
            int reported = -1;
            m.SetOnProgress([&](int& percent) {
                if (percent <= reported)
                    return;
                reported = percent;
                TPvLkPMDownloadPhotoProgressRec p{photo.PhotoId, percent};
                if (auto h = eventOf(m_onDownloadProgress))
                    h(p);
            });
            // The picture is collected in memory, so a download that breaks off leaves no partial
            // file in the folder.
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            m.DownloadToStream(photo.URL, buffer);
            buffer.close();
            // The progress handler refers to local variables of this pass, and the same mapper
            // serves the next picture, so it must be removed before they go out of scope.
            m.SetOnProgress({});
            // A download that succeeds without a single byte is turned into failure 143, which
            // keeps an empty file from being saved.
            if (mapperSucceeded(m, c.TaskAction) && data.isEmpty())
                fillFailure(c.TaskAction, 143, QStringLiteral("EPvException"), QStringLiteral("The downloaded photo is empty."));
        }
        if (c.TaskAction.ExecutionStatus.Success) {
            QString why;
            c.FileName = savePicture(data, photo.Folder, why);
            // An empty name from savePicture means that nothing was saved; its reason then
            // replaces the success of the download, and Saved stays 0.
            if (c.FileName.isEmpty())
                fillFailure(c.TaskAction, 0, QStringLiteral("EPvException"), why);
            c.Saved = c.FileName.isEmpty() ? 0 : 1;
        }
        raise(c, m_onDownloadComplete);
    }, [this, r] {
        TPvLkPMDownloadPhotoCompleteRec none;
        none.TaskAction = r.TaskAction;
        raise(none, m_onDownloadComplete);
    });
}

} // namespace PvPhotoManager::Internal
