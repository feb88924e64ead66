// The photo manager: sign-ins, Google account checks, album lists and FTP folder lists.
#include "photo_service/manager/PvLkPhotoManagerInternal.h"

namespace PvPhotoManager::Internal {

// Runs the requests that need a service or an FTP host but no stored photo. A request cancelled
// before it starts is answered with an abort or a negative result; otherwise its calls go to a
// mapper job's thread or, for FTP folders, to a task thread, so the manager loop does not wait for
// the network. The outcome is raised through the request's event and then the manager slot is
// given back, because an entry that keeps its slot holds up later ones. Signing in takes two
// requests: the first keeps a frob under m_settingsLock, the second trades it for a token.
template <class Rec, class Event>
void TPvLkPhotoManager::completeRequest(Rec& complete, const Event& slot)
{
    complete.TaskAction.TaskIntf = nullptr;
    if (auto h = eventOf(slot))
        h(complete);
    // The slot goes back only after the handler has returned, so the request still counts as
    // running while its completion is handled.
    m_manage.ReleaseSlot({});
}

// The frob, then the service's page where the user grants access, opened in the browser; the
// frob is kept for the next sign-in.
void TPvLkPhotoManager::runPrepareLogin(const TPvLkPMPrepareLoginRec& r)
{
    TPvLkPMPrepareLoginCompleteRec c;
    c.TaskAction = r.TaskAction;
    if (isCancelled(r.TaskAction.TaskID)) {
        FillAbortStatus(c.TaskAction);
        return completeRequest(c, m_onPrepareLogin);
    }
    // The request is captured by value because the job's thread goes on after this method has
    // returned.
    startMapperJob(r.TaskAction.TaskID, r.ServiceId, QString(), QString(), [this, r](IPvLkPhotoMapperIntf& m) {
        TPvLkPMPrepareLoginCompleteRec done;
        done.TaskAction = r.TaskAction;
        TPvLkPAMGetFrobResultRec frob;
        m.GetFrob(frob);
        QString page;
        // A failed GetFrob skips this call, so the check below still finds the first failure and
        // reports its status.
        if (!m.Failed())
            m.GetLoginURL(2, frob.Frob, page);
        if (m.Failed()) {
            m.GetExecutionStatus(done.TaskAction.ExecutionStatus);
            return completeRequest(done, m_onPrepareLogin);
        }
        const QString scheme = QUrl(page).scheme().toLower();
        const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
        if (!web || !pv::openOutsideLink(page)) {
            fillFailure(done.TaskAction, 0, kEPvServerError, QStringLiteral("The sign-in page of the service could not be opened."));
            return completeRequest(done, m_onPrepareLogin);
        }
        {
            // The frob is stored only once the page is open, so a failed attempt leaves the one
            // kept before in place. The lock is needed because runLogin reads the value from
            // another thread.
            std::lock_guard<std::mutex> lock(m_settingsLock);
            m_prepareLoginToken = frob.Frob;
        }
        done.LoginPageOpened = 1;
        completeRequest(done, m_onPrepareLogin);
    });
}

// The token an account signs in with: the stored one, or for a Google account one from the
// Google sign-in (which may ask the user for a verification code); false with the failure
// (141 when the user cancelled the code, else the sign-in's own code) in the action record.
bool TPvLkPhotoManager::checkSignIn(std::int32_t accountId, const TPvLkPhotoServiceAuthenticateRec& auth, TPvLkTaskActionRec& action, QString& token)
{
    token.clear();
    // Kinds 1 and 3 use the stored token and kind 2 goes through Google. Any other kind also
    // returns true, but with an empty token, so a caller must not take true as proof that there is
    // one.
    if (auth.AuthKind == 1 || auth.AuthKind == 3)
        token = auth.Token;
    if (auth.AuthKind != 2)
        return true;
    bool cancelled = false;
    int code = 0;
    {
        // one sign-in at a time: the sign-in object waits for one answer
        std::lock_guard<std::mutex> lock(m_googleLock);
        // The tag is set under the lock, so a second job cannot replace it between this call and
        // the Login it belongs to.
        m_google->SetCallerTag(accountId);
        // A copy carries the verification action code, so the caller's action record keeps its own
        // code for the completion.
        TPvLkTaskActionRec asking = action;
        asking.ActionCode = kActionVerifyCode;
        code = m_google->Login(1, asking, cancelled, token, auth.Password, auth.UserName);
    }
    if (code == PvGoogleLogin::TokenObtained)
        return true;
    // Login was given the token to fill, so whatever it left there is dropped before the failure
    // is reported.
    token.clear();
    TPvLkExecutionStatusRec status;
    m_google->GetExecutionStatus(status);
    // Cancelling wins over the returned code: with cancelled set the failure is 141 whatever Login
    // gave. Otherwise Nothing is reported as Failed, and other codes pass through unchanged.
    fillFailure(action, cancelled ? 141 : std::uint8_t(code == PvGoogleLogin::Nothing ? PvGoogleLogin::Failed : code),
                status.ErrorClass.isEmpty() ? QStringLiteral("EPvException") : status.ErrorClass,
                status.ErrorMessage.isEmpty() ? QStringLiteral("The Google account could not sign in.") : status.ErrorMessage);
    return false;
}

// The sign-in may wait for a verification code, so it runs beside the manager loop.
void TPvLkPhotoManager::runVerifyGoogleAccount(VerifyGoogleAccountEntry& e)
{
    const auto r = e.Request;
    // Both ways out share this step, so the slot is released for a cancelled request too. The
    // event carries only the yes or no; the failure details in the action record are not passed
    // on.
    const auto finish = [this](bool verified) {
        if (auto h = eventOf(m_onVerifyGoogleAccount))
            h(verified);
        m_manage.ReleaseSlot({});
    };
    if (isCancelled(r.TaskAction.TaskID))
        return finish(false);
    // The job is used for its thread alone: service 0 and an empty login are enough, since the
    // sign-in never touches the mapper.
    startMapperJob(r.TaskAction.TaskID, 0, QString(), QString(), [this, r, finish](IPvLkPhotoMapperIntf&) {
        TPvLkTaskActionRec action = r.TaskAction;
        QString token;
        finish(checkSignIn(r.CallerTag, r.Authenticate, action, token));
    });
}

// Trades the kept frob, the user name and the password for a token, then fills in who the account
// belongs to. The upload status is asked for only when the token result has no user id.
void TPvLkPhotoManager::runLogin(const TPvLkPMLoginRec& r)
{
    TPvLkPMLoginCompleteRec c;
    c.TaskAction = r.TaskAction;
    if (isCancelled(r.TaskAction.TaskID)) {
        FillAbortStatus(c.TaskAction);
        return completeRequest(c, m_onLogin);
    }
    QString frob;
    {
        // The frob is read before the job starts, so a sign-in prepared later does not change the
        // one this login uses.
        std::lock_guard<std::mutex> lock(m_settingsLock);
        frob = m_prepareLoginToken;
    }
    startMapperJob(r.TaskAction.TaskID, r.ServiceId, r.UserName, r.Password, [this, r, frob](IPvLkPhotoMapperIntf& m) {
        TPvLkPMLoginCompleteRec done;
        done.TaskAction = r.TaskAction;
        TPvLkPAMGetTokenResultRec token;
        m.GetToken({r.UserName, r.Password, frob}, token);
        if (!m.Failed()) {
            done.Token = token.Token;
            done.UserId = token.UserId;
            // A name given in the request wins over the service's: "anna" stays "anna" even if the
            // token result says "Anna B". If the user id is missing, the name from the upload
            // status replaces it below.
            done.UserName = r.UserName.isEmpty() ? token.UserName : r.UserName;
            if (done.UserId.isEmpty()) {
                TPvLkPAMGetUploadStatusResultRec status;
                m.GetUploadStatus(token.Token, status);
                done.UserId = status.UserId;
                done.UserName = status.UserName;
                // The limit and the used amount are filled on this path only; when the token
                // result already has a user id they keep their defaults.
                done.UploadLimit = status.UploadLimit;
                done.UploadUsed = status.UploadUsed;
            }
        }
        // This covers both calls. A fresh record is sent on failure, so a token obtained before a
        // failed status call does not reach the receiver.
        if (m.Failed()) {
            TPvLkPMLoginCompleteRec failed;
            failed.TaskAction = r.TaskAction;
            m.GetExecutionStatus(failed.TaskAction.ExecutionStatus);
            done = failed;
        }
        completeRequest(done, m_onLogin);
    });
}

// Signs in, then fetches albums with their photos, tags and groups into one completion. The
// sign-in belongs inside the job because it may wait for the user's verification code.
void TPvLkPhotoManager::runAlbumList(const TPvLkPMGetAlbumAndGroupListRec& r)
{
    TPvLkPMGetAlbumAndGroupListCompleteRec c;
    c.TaskAction = r.TaskAction;
    if (isCancelled(r.TaskAction.TaskID)) {
        FillAbortStatus(c.TaskAction);
        return completeRequest(c, m_onAlbumList);
    }
    const TPvLkPhotoServiceAuthenticateRec& auth = r.Authenticate;
    startMapperJob(r.TaskAction.TaskID, r.ServiceId, auth.UserName, auth.Password, [this, r](IPvLkPhotoMapperIntf& m) {
        TPvLkPMGetAlbumAndGroupListCompleteRec done;
        done.TaskAction = r.TaskAction;
        QString token;
        // checkSignIn has already put its failure into the action record, so the completion can go
        // out as it is.
        if (!checkSignIn(r.AccountId, r.Authenticate, done.TaskAction, token))
            return completeRequest(done, m_onAlbumList);
        TPvLkPAMGetListResultRec list;
        m.GetList({r.UserId, token, r.Authenticate.UserName}, list);
        if (m.Failed()) {
            m.GetExecutionStatus(done.TaskAction.ExecutionStatus);
            return completeRequest(done, m_onAlbumList);
        }
        for (const TPvLkPAMAlbumListItemRec& a : list.Albums) {
            TPvLkPMAlbumInfoRec album{a.Owner, a.AlbumId, a.Title, a.Description, a.PhotoCount, a.URL, a.Flag, {}};
            for (const TPvLkPAMGetPhotosResultRec& p : a.Photos)
                album.Photos.append({p.PhotoId, p.Title, p.PhotoURL, p.ThumbnailURL, p.Description});
            done.Albums.append(album);
        }
        done.Tags = list.Tags;
        // groups are a bonus: a service without them, or a failed call, leaves the list empty
        TPvLkPAMGetPublicGroupsResultArray groups;
        m.GetPublicGroups({r.UserId, token}, groups);
        if (!m.Failed())
            for (const TPvLkPAMGetPublicGroupsResultRec& g : groups)
                done.Groups.append({g.GroupId, g.Name, g.Description});
        completeRequest(done, m_onAlbumList);
    });
}

// Lists one FTP folder through a task thread instead of a mapper job. The task's completion is
// translated into the manager's own record before it is raised.
void TPvLkPhotoManager::runFTPDirectories(FTPDirectoriesEntry& e)
{
    TPvLkFTPGetDirectoriesInfoRec request;
    request.TaskAction = e.Request.TaskAction;
    // Only the lowest bit of Options is passed on: 5 gives 1 and 4 gives 0.
    request.HostInfo = {e.Request.Host, e.Request.Port, e.Request.UserName, e.Request.Password,
                        std::uint8_t(e.Request.Options & 1), setting(QStringLiteral("ca"))};
    request.RemoteFolder = e.Request.StartFolder.isEmpty() ? QStringLiteral("/") : e.Request.StartFolder;
    // The abort below and the finished task both end here, so the event and the slot are handled
    // the same way in either case.
    const auto finish = [this](TPvLkFTPGetDirectoriesCompleteRec& c) {
        TPvLkPMGetFTPDirectoriesCompleteRec out;
        out.TaskAction = c.TaskAction;
        out.TaskAction.TaskIntf = nullptr;
        out.Value = c.Done;
        out.CurrentFolder = c.CurrentFolder;
        for (const TPvDirectoryInfoRec& d : c.Entries)
            out.Folders.append({d.Name, d.Size, std::uint8_t(d.IsDirectory ? 1 : 0)});
        if (auto h = eventOf(m_onFTPDirectories))
            h(out);
        m_manage.ReleaseSlot({});
    };
    if (isCancelled(e.TaskId)) {
        TPvLkFTPGetDirectoriesCompleteRec c;
        c.TaskAction = request.TaskAction;
        FillAbortStatus(c.TaskAction);
        return finish(c);
    }
    TPvLkPMFTPTaskEventRec events;
    events.OnTaskStatus = [this](TPvLkTaskActionRec& a) { taskStatus(a); };
    events.OnGetDirectoriesComplete = finish;
    startTask(2, &request, events, e.TaskId, e.SubTaskId);
}

} // namespace PvPhotoManager::Internal
