// The blog manager's community host (89): user information, sign-up, a new hosted blog, the blog
// lists with the account's pictures, and the account notices of planning kind 1.
#include "companion/PvBlogService/PvLkBlogManagerJob.h"

#include "companion/PvBlogService/PvLkBlogHosts.h"
#include "companion/PvBlogService/PvLkCommunityClient.h"

#include <QJsonArray>

using namespace pvblog_detail;

namespace community_manager {

// Items of this kind get their picture fetched in runPlannedNotices. The value is also the top of
// the range a kind is clamped to there, so a kind of 300 in a reply becomes 255 and counts as one
// with a picture.
constexpr std::uint8_t kNoticeWithPicture = 255;

// The value goes through QVariant, so an id sent as the JSON number 42 reads as "42", just like
// the string. A missing key, a null, an array or an object gives an empty string, which callers
// treat as "not sent".
QString text(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toVariant().toString().trimmed();
}

// Items keep the order of the reply. A value that is not an array gives an empty list, and items
// that are not strings turn into empty text and are dropped. Trimming comes before the duplicate
// test, so ["a", " a ", "", 5] gives just "a"; the test is case sensitive.
QStringList textList(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        const QString t = item.toString().trimmed();
        if (!t.isEmpty() && !out.contains(t))
            out << t;
    }
    return out;
}

// Takes JSON numbers alone: the string "3" gives the fallback, and so does 2.5, because toInt
// returns its default for a value that is not a whole number.
std::int32_t number(const QJsonObject& o, const char* key, std::int32_t fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toInt(fallback) : fallback;
}

// Called inside the try block of a job, before the client is made, so a wrong host sends nothing
// over the network and still ends in the normal completion event with a failed status.
void requireCommunityHost(std::int32_t hostId)
{
    if (hostId != PvBlogHost::Community)
        throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This service is not supported by server."));
}

// A reply the service refused the credentials of: the user is told through OnUserInfoRejected.
void requireSignedIn(const TPvLkCommunityReplyRec& reply)
{
    if (reply.Ok)
        return;
    // The split matters beyond the message: runPlannedNotices pauses an account on LoginRefused,
    // while a ServerFault lets its later checks go on.
    const bool refused = reply.Status == 401 || reply.Status == 403;
    throw EPvBlogCallError(refused ? PvBlogError::LoginRefused : PvBlogError::ServerFault, TPvLkCommunityClient::ErrorOf(reply));
}

} // namespace community_manager

using namespace community_manager;

void TPvLkBlogManager::SetOnGetUserInfoComplete(const TPvLkGetUserInfoCompleteEvent& h) { setHandler(m_onUserInfo, h); }
void TPvLkBlogManager::SetOnSignUpComplete(const TPvLkSignUpCompleteEvent& h) { setHandler(m_onSignUp, h); }
void TPvLkBlogManager::SetOnCreateBlogComplete(const TPvLkCreateBlogCompleteEvent& h) { setHandler(m_onCreateBlog, h); }
void TPvLkBlogManager::SetOnAlert(const TPvLkAlertEvent& h) { setHandler(m_onAlert, h); }

// An address set here wins over the one in the host table, and blank text becomes empty, which
// lets the table's address apply again. A job copies the address when it makes its client, so a
// change does not reach a client already made.
void TPvLkBlogManager::SetCommunityAddress(const QString& address)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_communityAddress = address.trimmed();
}

// Builds the client for one job from a copy of the manager's settings. The optional appKey works
// both ways: a key the caller already has is kept, an empty one is filled from the host table.
// Passing no pointer leaves the key out, as the calls that send none do.
TPvLkCommunityClient TPvLkBlogManager::communityClient(Job& job, QString* appKey)
{
    TPvLkCommunityClient::Settings settings;
    QString settingsFile;
    {
        // The lock covers just the copying. The job goes on with its own copies, so a setter
        // called meanwhile cannot change them halfway through a request.
        std::lock_guard<std::mutex> g(m_lock);
        settings.Base = m_communityAddress;
        settings.CAFile = transportCAFile();
        settings.ConnectMs = m_connectTimeoutMs;
        settings.ReadMs = m_readTimeoutMs;
        settingsFile = m_settingsFile;
    }
    // The host table is loaded after m_lock is released, so reading it does not hold up other
    // users of the manager.
    const TPvLkBlogHostTable table = TPvLkBlogHostTable::Load(settingsFile);
    if (const TPvLkBlogHostRule* host = table.Find(PvBlogHost::Community)) {
        // The table fills gaps and overrides nothing. With no rule for the community host, an
        // empty address and an empty key stay empty.
        if (settings.Base.isEmpty())
            settings.Base = host->ServiceAddress;
        if (appKey && appKey->isEmpty())
            *appKey = host->AppKey;
    }
    // The job's cancel flag, lock and Http slot go along, so that a cancel of the job concerns the
    // request this client has running.
    return TPvLkCommunityClient(settings, job.Cancelled, job.Lock, job.Http);
}

// The request is captured by value, because the job must not depend on a record that the caller
// may drop once this call has returned.
std::int32_t TPvLkBlogManager::GetUserInfo(const TPvLkGetUserinfoRec& request)
{
    return start([this, request](Job& job) { runUserInfo(job, request); }, {}, {});
}

void TPvLkBlogManager::runUserInfo(Job& job, const TPvLkGetUserinfoRec& request)
{
    // The task action and the host id are set before anything can throw, so the completion event
    // can be matched to its request whatever happens next.
    TPvLkGetUserInfoCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    done.HostId = request.HostId;
    try {
        requireCommunityHost(request.HostId);
        TPvLkCommunityClient client = communityClient(job);
        const TPvLkCommunityReplyRec reply =
            client.Post(QStringLiteral("userinfo"), {{QStringLiteral("username"), request.UserName}, {QStringLiteral("password"), request.Password}});
        requireSignedIn(reply);
        // The user id is the one required field. The others may be absent from the reply and then
        // stay empty, or false for HasBlog.
        done.UserId = text(reply.Json, "user_id");
        done.UserKey = text(reply.Json, "user_key");
        done.Name = text(reply.Json, "name");
        if (done.UserId.isEmpty())
            throw EPvBlogCallError(PvBlogError::InvalidReply, TPvLkCommunityClient::ErrorOf({}));
        done.HasBlog = reply.Json.value(QStringLiteral("has_blog")).toBool();
        done.HomePage = text(reply.Json, "homepage");
        done.CreateBlogUrl = text(reply.Json, "create_blog_url");
    } catch (const EPvBlogCallError& e) {
        // The failure is written into the status first and the task action copied after it. In the
        // other order the reset below would lose the error.
        failed(job, done.TaskAction.ExecutionStatus, e, false);
        const std::int32_t host = done.HostId;
        const TPvLkTaskActionRec action = done.TaskAction;
        // Fields read before the failure must not go out with it: a reply with a name but no
        // user_id has already filled UserKey and Name when the check throws. Only the task action
        // and the host survive the reset.
        done = {};
        done.TaskAction = action;
        done.HostId = host;
    }
    deliver(m_onUserInfo, done);
}

std::int32_t TPvLkBlogManager::SignUp(const TPvJSignUpRec& request)
{
    return start([this, request](Job& job) { runSignUp(job, request); }, {}, {});
}

void TPvLkBlogManager::runSignUp(Job& job, const TPvJSignUpRec& request)
{
    // A refusal by the service and a failed call both end with Result 0. They differ in the
    // execution status: a refusal leaves the clean status from jobAction and fills the error
    // texts, a failure sets the status.
    TPvLkSignUpCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    done.UserName = request.Info.Text1;
    try {
        requireCommunityHost(request.HostId);
        // The request's own key comes first; communityClient puts in the table's key when this one
        // is empty.
        QString appKey = request.Info.Text5;
        TPvLkCommunityClient client = communityClient(job, &appKey);
        const TPvLkCommunityReplyRec reply = client.Post(QStringLiteral("signup"), {{QStringLiteral("username"), request.Info.Text1},
                                                                                   {QStringLiteral("password"), request.Info.Text2},
                                                                                   {QStringLiteral("email"), request.Info.Text3},
                                                                                   {QStringLiteral("actual_name"), request.Info.Text4},
                                                                                   {QStringLiteral("utc_offset_minutes"), request.Info.Value},
                                                                                   {QStringLiteral("app_key"), appKey}});
        // The service's number runs opposite to the one reported: its 0 means the account was made
        // and becomes Result 1, its 1 means refused and becomes Result 0. A reply with status 400,
        // result 1 and an email_error thus gives Result 0, that text and no failed status.
        // Createblog below counts the other way, with 1 for success.
        const QJsonValue result = reply.Json.value(QStringLiteral("result"));
        // a refusal may come with any status: its field texts are what the user needs
        if (result.isDouble() && result.toInt() == 1) {
            done.Result = 0;
            done.UserNameError = text(reply.Json, "username_error");
            done.EmailError = text(reply.Json, "email_error");
            done.ErrorText = text(reply.Json, "error");
        } else if (reply.Ok && result.isDouble() && result.toInt() == 0) {
            // Success needs both an accepted status and a result of 0 sent as a number. An
            // accepted reply without a usable result counts as InvalidReply.
            done.Result = 1;
        } else {
            throw EPvBlogCallError(reply.Ok ? PvBlogError::InvalidReply : PvBlogError::ServerFault, TPvLkCommunityClient::ErrorOf(reply));
        }
    } catch (const EPvBlogCallError& e) {
        failed(job, done.TaskAction.ExecutionStatus, e, false);
        done.Result = 0;
    }
    deliver(m_onSignUp, done);
}

std::int32_t TPvLkBlogManager::CreateBlog(const TPvJCreateBlogRec& request)
{
    return start([this, request](Job& job) { runCreateBlog(job, request); }, {}, {});
}

void TPvLkBlogManager::runCreateBlog(Job& job, const TPvJCreateBlogRec& request)
{
    // Three outcomes are told apart: a new blog with its key, a refusal whose field texts go to
    // the user, and a failure that is thrown and put into the status.
    TPvLkCreateBlogCompleteRec done;
    done.TaskAction = jobAction(request.TaskAction, job.Id);
    try {
        QString appKey = request.Info.Text5;
        TPvLkCommunityClient client = communityClient(job, &appKey);
        const TPvLkCommunityReplyRec reply = client.Post(QStringLiteral("createblog"), {{QStringLiteral("username"), request.Info.Text1},
                                                                                       {QStringLiteral("password"), request.Info.Text2},
                                                                                       {QStringLiteral("name"), request.Info.Text3},
                                                                                       {QStringLiteral("title"), request.Info.Text4},
                                                                                       {QStringLiteral("private"), request.Info.Value != 0},
                                                                                       {QStringLiteral("app_key"), appKey}});
        const QJsonValue result = reply.Json.value(QStringLiteral("result"));
        // A result of 1 without a blog_key is no success, since the caller could not address the
        // new blog. It passes the second branch too, and with an accepted status it ends as
        // InvalidReply.
        if (reply.Ok && result.isDouble() && result.toInt() == 1 && !text(reply.Json, "blog_key").isEmpty()) {
            done.Result = 1;
            done.BlogKey = text(reply.Json, "blog_key");
        } else if (result.isDouble() && result.toInt() == 0 && reply.Status != 401 && reply.Status != 403) {
            // Replies with 401 or 403 are kept out of this branch even when their result is 0, so
            // that they reach requireSignedIn and are reported as LoginRefused, not as a problem
            // with the title or name.
            done.TitleError = text(reply.Json, "title_error");
            done.NameError = text(reply.Json, "name_error");
            done.ErrorText = text(reply.Json, "error");
        } else {
            // Throws for a reply that is not Ok. The InvalidReply below is therefore reached only
            // by an accepted reply whose result cannot be used.
            requireSignedIn(reply);
            throw EPvBlogCallError(PvBlogError::InvalidReply, TPvLkCommunityClient::ErrorOf(reply));
        }
    } catch (const EPvBlogCallError& e) {
        failed(job, done.TaskAction.ExecutionStatus, e, false);
        done.Result = 0;
    }
    deliver(m_onCreateBlog, done);
}

// Reports nothing itself: errors are thrown to the caller, and done is written in one go at the
// end, so a failure leaves it as it was passed in.
void TPvLkBlogManager::runCommunityBlogLists(Job& job, const TPvLkGetBlogListsRec& request, TPvLkTaskGetBlogListCompleteRec& done)
{
    TPvLkCommunityClient client = communityClient(job);
    const TPvLkCommunityReplyRec reply = client.Post(QStringLiteral("bloglists"), {{QStringLiteral("username"), request.UserName},
                                                                                  {QStringLiteral("password"), request.Password},
                                                                                  {QStringLiteral("homepage"), request.HomeUrl}});
    requireSignedIn(reply);
    const QJsonValue blogs = reply.Json.value(QStringLiteral("blogs"));
    if (!blogs.isArray())
        throw EPvBlogCallError(PvBlogError::InvalidReply, TPvLkCommunityClient::ErrorOf(reply));
    // Blogs are gathered here first, because a later item or a cancel may still throw.
    QList<TPvLkServerBlogRec> read;
    for (const QJsonValue& item : blogs.toArray()) {
        const QJsonObject b = item.toObject();
        TPvLkServerBlogRec blog;
        // The id is read before the item's type is tested; that works because toObject gives an
        // empty object for anything else. One item without an id rejects the whole reply, so the
        // caller does not get a list with blogs silently left out.
        blog.BlogId = text(b, "list_id");
        if (!item.isObject() || blog.BlogId.isEmpty())
            throw EPvBlogCallError(PvBlogError::InvalidReply, TPvLkCommunityClient::ErrorOf({}));
        blog.Name = text(b, "name");
        blog.Url = text(b, "url");
        blog.ApiUrl = text(b, "api_link");
        blog.PhotoUploadUrl = text(b, "photo_upload_url");
        blog.Kind = number(b, "kind", 0);
        blog.IsAdmin = true; // the account's own blogs
        blog.Categories = textList(b.value(QStringLiteral("categories")));
        blog.Labels = textList(b.value(QStringLiteral("labels")));
        blog.Tags = textList(b.value(QStringLiteral("tags")));
        read.append(blog);
    }
    const QString avatarUrl = text(reply.Json, "avatar_url");
    const QString photoUrl = text(reply.Json, "photo_url");
    // a picture that cannot be read leaves the account without it
    const QByteArray avatar = client.Picture(avatarUrl);
    const QByteArray photo = client.Picture(photoUrl);
    // Picture gives its result as plain bytes, so a cancel during a download could pass for an
    // account without a picture. This check turns it into an abort.
    if (job.Cancelled)
        throw EPvBlogCallError(PvBlogError::Aborted, QStringLiteral("Task aborted."));
    done.Blogs = read;
    done.AvatarUrl = avatarUrl;
    done.PhotoUrl = photoUrl;
    done.AvatarPicture = avatar;
    done.PhotoPicture = photo;
}

void TPvLkBlogManager::runPlannedNotices(Job& job, const TPvLkPlanningTaskRec& task)
{
    // Both flags start as "nothing to do". An exception skips the line that sets news, so a failed
    // check raises no alert, and refused is set in the handler alone.
    bool refused = false;
    TPvLkAccountAlertRec alert;
    alert.AccountId = task.AccountId;
    bool news = false;
    try {
        TPvLkCommunityClient client = communityClient(job);
        QJsonObject body;
        // For account id -1 the body stays empty and the request goes out without credentials.
        if (task.AccountId != -1) {
            body.insert(QStringLiteral("username"), task.Text1);
            body.insert(QStringLiteral("password"), task.Text2);
        }
        const TPvLkCommunityReplyRec reply = client.Post(QStringLiteral("notices"), body);
        requireSignedIn(reply);
        alert.Count = number(reply.Json, "count", 0);
        alert.Title = text(reply.Json, "title");
        alert.Text = text(reply.Json, "text");
        alert.Link = text(reply.Json, "link");
        // A reply without an items array runs the loop zero times; the notice can still count
        // through its count or text.
        for (const QJsonValue& value : reply.Json.value(QStringLiteral("items")).toArray()) {
            const QJsonObject o = value.toObject();
            TPvLkAlertItemRec item;
            item.Text = text(o, "text");
            item.Title = text(o, "title");
            item.Shown = o.value(QStringLiteral("shown")).toBool() ? 1 : 0;
            // Clamping comes before the narrowing cast: -3 becomes 0 and 300 becomes 255, whereas
            // a bare cast would wrap 256 round to 0.
            item.Kind = static_cast<std::uint8_t>(std::clamp(number(o, "kind", 0), 0, 255));
            // The colours and the width use -1 for "not sent", which keeps 0 usable as a real
            // value.
            item.ColorFrom = number(o, "color_from", -1);
            item.ColorTo = number(o, "color_to", -1);
            item.Width = number(o, "width", -1);
            if (item.Kind == kNoticeWithPicture)
                item.Picture = client.Picture(text(o, "picture_url"));
            // An item with neither text nor title is left out, even if it has a picture.
            if (!item.Text.isEmpty() || !item.Title.isEmpty())
                alert.Items.append(item);
        }
        // Any one of the three is enough for an alert. A title or a link alone is not.
        news = alert.Count > 0 || !alert.Text.isEmpty() || !alert.Items.isEmpty();
    } catch (const EPvBlogCallError& e) {
        // a background check tells nobody of a failure; refused credentials stop it until the
        // account is registered again
        refused = e.code() == PvBlogError::LoginRefused && !job.Cancelled;
    }
    {
        // Runs after success and failure alike. The task is a copy, so the planned entry is found
        // again by account and kind. Running has to be cleared here, or the entry would still be
        // marked as busy after its check has ended.
        std::lock_guard<std::mutex> g(m_lock);
        for (Planned& p : m_planned)
            if (p.Task.AccountId == task.AccountId && p.Task.Kind == 1) {
                p.Running = false;
                // A pause that is already set stays set; a successful check does not lift it.
                p.Paused = p.Paused || refused;
            }
    }
    // The alert goes out after m_lock is released. The mutex is not recursive, so a handler called
    // from here that used a locking method such as SetCommunityAddress would otherwise block.
    if (news && !job.Cancelled)
        deliver(m_onAlert, alert);
}
