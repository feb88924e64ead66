/*
 * Passes the task hub's microblog calls on to whichever program module is present at the moment of
 * the call. Note, tag and image calls do nothing while their module is null. Account calls ask
 * dmMicroBlogAccount first and otherwise take the account store from the session callback through
 * store(), so each has two paths that must stay in step. One host, owned by g_host, serves the
 * hub, which is given only a raw pointer; connecting and disconnecting therefore frame the host's
 * lifetime.
 */
#include "app/PvJTaskHubMicroBlogHost.h"

#include "core/PvAmbrel.h"
#include "core/PvQjFileDataUtils.h"
#include "core/db/dmQessikDB.h"
#include "core/dmImages.h"
#include "editor/PvQjArticleManager.h"
#include "microblog_ui/dmMicroBlogAccount.h"
#include "notes/PvQjMyNotes.h"
#include "notes/dmNoteTag.h"
#include "task_hub/dmQeTaskManager.h"

#include <memory>

TPvJTaskHubMicroBlogHost::TPvJTaskHubMicroBlogHost(Session session) : m_session(std::move(session)) {}

// Asks the session callback anew on each call, so no database task is kept between calls. An unset
// callback, a false answer and a null task all give an empty pointer, which callers must test. The
// passkey is written only on success.
pv::IntfPtr<IPvQjDBTaskMicroBlogAccount> TPvJTaskHubMicroBlogHost::store(QString* passkey)
{
    pv::IntfPtr<IPvQjDBTask> db;
    QString key;
    if (!m_session || !m_session(db, key) || !db)
        return {};
    if (passkey)
        *passkey = key;
    return db->MicroBlogAccount();
}

bool TPvJTaskHubMicroBlogHost::HasNotesModule()
{
    return PvQjMyNotes != nullptr;
}

void TPvJTaskHubMicroBlogHost::RefreshNotePost(std::int32_t noteId, std::int32_t accountId, bool failed)
{
    // Neither value changes the outcome: a failed post and a sent one both just make the views
    // look at the note again.
    Q_UNUSED(accountId) Q_UNUSED(failed)
    if (PvQjMyNotes)
        PvQjMyNotes->NotifyNoteChanged(noteId);
}

void TPvJTaskHubMicroBlogHost::RemoveMicroBlogPost(std::int32_t noteId, const TPvLkMicroBlogPostRec& post, bool keepNote)
{
    // The note itself is not deleted here, whichever value comes in.
    Q_UNUSED(keepNote)
    if (!PvQjMyNotes)
        return;
    // The deletion request already took the post off the note: the message lists drop its row and
    // the note views look again.
    PvQjMyNotes->NotifyPostsDeleted(post.AccountId, TPvLkMicroBlogPostArray{post});
    // Id 0 means there is no note to refresh; the post lists were told above all the same.
    if (noteId != 0)
        PvQjMyNotes->NotifyNoteChanged(noteId);
}

void TPvJTaskHubMicroBlogHost::RefreshNote(std::int32_t noteId)
{
    if (PvQjMyNotes)
        PvQjMyNotes->NotifyNoteChanged(noteId);
}

void TPvJTaskHubMicroBlogHost::AddPostCounts(const TPvJMicroblogAccountPostStatisticRec& counts)
{
    if (PvQjMyNotes)
        PvQjMyNotes->AddPostStatistics(counts);
}

void TPvJTaskHubMicroBlogHost::RefreshTags()
{
    if (dmNoteTag)
        dmNoteTag->RefreshTags();
}

bool TPvJTaskHubMicroBlogHost::HasAccountData()
{
    // False does not mean the account calls below fail: they still work through the session's
    // store.
    return dmMicroBlogAccount != nullptr;
}

bool TPvJTaskHubMicroBlogHost::GetAccount(std::int32_t accountId, bool withServerInfo, TPvLkMicroBlogAccountRec& account)
{
    if (dmMicroBlogAccount) {
        // Read into a local record so that the caller's one stays untouched when the account is
        // not found.
        TPvLkMicroBlogAccountRec found;
        dmMicroBlogAccount->GetAccount(accountId, withServerInfo, found);
        // The id in the record decides whether the account was found. Asked for 7 and given a
        // record with id 0, this returns false; a request for id 0 is refused first, since such a
        // record would match it.
        if (accountId == 0 || found.AccountId != accountId)
            return false;
        account = found;
        return true;
    }
    QString passkey;
    // This must stay a statement of its own before the return, because it fills the passkey that
    // GetAccount is then given.
    const auto s = store(&passkey);
    TPvQjExecResultRec r;
    return s && s->GetAccount(accountId, passkey, account, r) && !r.Failed;
}

std::int32_t TPvJTaskHubMicroBlogHost::FindNoteOfPost(std::int32_t accountId, const QString& serverPostId)
{
    if (dmMicroBlogAccount)
        return dmMicroBlogAccount->FindNoteOfPost(accountId, serverPostId);
    const auto s = store();
    TPvQjExecResultRec r;
    return s ? s->FindNoteOfPost(accountId, serverPostId, r) : 0;
}

bool TPvJTaskHubMicroBlogHost::FollowerCountChanged(std::int32_t accountId, std::int32_t count)
{
    if (dmMicroBlogAccount)
        return dmMicroBlogAccount->FollowerCountDiffers(accountId, count);
    const auto s = store();
    TPvQjExecResultRec r;
    // The call runs first and fills r, then r.Failed is read. If a failed read gave 0 against a
    // count of 12, it would look like a change; the last test turns it into false.
    return s && s->GetFollowerCount(accountId, r) != count && !r.Failed;
}

bool TPvJTaskHubMicroBlogHost::SetFollowerCount(std::int32_t accountId, std::int32_t count)
{
    if (dmMicroBlogAccount)
        return dmMicroBlogAccount->UpdateFollowerCount(accountId, count);
    const auto s = store();
    TPvQjExecResultRec r;
    return s && s->SetFollowerCount(accountId, count, r) && !r.Failed;
}

QByteArray TPvJTaskHubMicroBlogHost::LoadUserPicture(std::int32_t accountId, const QString& serverUserId)
{
    if (dmMicroBlogAccount)
        return dmMicroBlogAccount->LoadUserPicture(accountId, serverUserId);
    const auto s = store();
    TPvQjExecResultRec r;
    return s ? s->LoadUserPicture(accountId, serverUserId, r) : QByteArray();
}

bool TPvJTaskHubMicroBlogHost::DeleteFriend(std::int32_t accountId, const QString& serverUserId)
{
    if (dmMicroBlogAccount)
        return dmMicroBlogAccount->DeleteFriend(accountId, serverUserId);
    const auto s = store();
    TPvQjExecResultRec r;
    return s && s->DeleteFriend(accountId, serverUserId, r) && !r.Failed;
}

bool TPvJTaskHubMicroBlogHost::SaveFriend(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendRec& user)
{
    if (dmMicroBlogAccount)
        return dmMicroBlogAccount->AddFriend(accountId, friendKind, user) > 0;
    // Success needs a positive result on both paths; the store must also report no failure.
    const auto s = store();
    TPvQjExecResultRec r;
    return s && s->SaveFriend(accountId, friendKind, user, r) > 0 && !r.Failed;
}

void TPvJTaskHubMicroBlogHost::MergeFriendList(std::int32_t accountId, std::uint8_t friendKind, TPvLkMicroBlogFriendArray& users,
                                               TPvLkMicroBlogFriendArray& needDetails)
{
    if (dmMicroBlogAccount) {
        dmMicroBlogAccount->SaveFriends(accountId, friendKind, users, needDetails);
        return;
    }
    // Without a session nothing is merged and both arrays stay as the caller passed them.
    const auto s = store();
    TPvQjExecResultRec r;
    if (s)
        s->MergeFriendList(accountId, friendKind, users, needDetails, r);
}

bool TPvJTaskHubMicroBlogHost::SaveUserDetail(const TPvLkMicroBlogFriendRec& user, std::int32_t accountId)
{
    // The host takes the user first, while the module and the store take the account first.
    if (dmMicroBlogAccount)
        return dmMicroBlogAccount->SaveUserDetail(accountId, user);
    const auto s = store();
    TPvQjExecResultRec r;
    return s && s->SaveUserDetail(accountId, user, r) && !r.Failed;
}

void TPvJTaskHubMicroBlogHost::SetLatestStatusIds(std::int32_t accountId, int listKind, const QString& newestId, double newestDate)
{
    if (dmMicroBlogAccount) {
        dmMicroBlogAccount->SetListLatestIds(accountId, listKind, newestId, newestDate);
        return;
    }
    const auto s = store();
    TPvQjExecResultRec r;
    if (s)
        s->SetLatestIds(accountId, listKind, newestId, newestDate, r);
}

void TPvJTaskHubMicroBlogHost::LoadImageResStreamPair(QIODevice* stream0, QIODevice* stream1)
{
    if (dmImages)
        dmImages->LoadImageResStreamPair(stream0, stream1);
}

std::uint8_t TPvJTaskHubMicroBlogHost::RenderArticleToPicture(std::int32_t articleId, const QString& text, const QString& fileName,
                                                              QString& error)
{
    // Returns 0 when the picture was made and 2 on failure, with the reason in error.
    Q_UNUSED(text) // the text goes above the picture when it is framed
    TPvQjArticleManager* manager = TPvQjArticleManager::GetInstance(0);
    if (!manager) {
        error = QStringLiteral("The entries are not open.");
        return 2;
    }
    try {
        // the shared task tells the entry's kind; an HTML entry is drawn by its own editor
        pv::IntfPtr<IPvQjArticleTaskLite> task;
        manager->GetSharedTask(articleId, 0, task);
        pv::IntfPtr<IPvQjArticleTaskProperties> properties;
        if (task)
            task->GetProperties(properties);
        // Covers a missing task, missing properties and a task that holds another entry.
        if (!properties || properties->GetArticleId() != articleId) {
            error = QStringLiteral("The entry %1 does not exist.").arg(articleId);
            return 2;
        }
        const std::uint8_t kind = properties->GetArticleType();
        // Both references are dropped before the manager opens the entry in the shared task, so
        // none is held here meanwhile. The kind had to be read before this.
        task = {};
        properties = {};
        TPvJSaveContentToImageResultRec result;
        manager->OpenArticleInSharedTask(articleId, kind, fileName, false, result); // PNG: no metafiles here
        // Any nonzero code becomes 2 for the hub; only the text carries the details.
        if (result.Code != 0) {
            error = result.Text;
            return 2;
        }
        return 0;
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return 2;
    }
}

QString TPvJTaskHubMicroBlogHost::GetArticleEditorFontName()
{
    if (PvAmbrel && PvAmbrel->AppOptions())
        return PvAmbrel->AppOptions()->GetArticleEditorFont().Name;
    return TPvQjFileDataUtilsAppOptions::DefaultArticleEditorFontName();
}

namespace {
std::unique_ptr<TPvJTaskHubMicroBlogHost> g_host;
}

void PvJConnectTaskHubMicroBlog(TdmQeTaskManager& hub)
{
    // The callback looks at dmQessikDB on every call, so the host can be connected before sign-in
    // and finds the session later without being connected again.
    g_host = std::make_unique<TPvJTaskHubMicroBlogHost>([](pv::IntfPtr<IPvQjDBTask>& db, QString& passkey) {
        if (!dmQessikDB || !dmQessikDB->DBTask())
            return false;
        db = pv::IntfPtr<IPvQjDBTask>(dmQessikDB->DBTask());
        passkey = dmQessikDB->Passkey;
        return true;
    });
    hub.SetMicroBlogHost(g_host.get());
}

void PvJDisconnectTaskHubMicroBlog(TdmQeTaskManager& hub)
{
    // The hub lets go of the pointer before the host is destroyed; in the other order it would
    // briefly point to a freed object.
    hub.SetMicroBlogHost(nullptr);
    g_host.reset();
}
