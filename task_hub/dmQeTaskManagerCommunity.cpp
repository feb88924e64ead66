// The hub's community account requests: they go to the blog service's community host (89), and its
// reports come back on the main thread as the records the sign-in form and the account wizard read.
#include "task_hub/dmQeTaskManager.h"

#include "task_hub/PvJBlogServiceLink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// The community account's fixed id. It goes into the request for a new blog, and doCommunityAlert
// uses it to recognise the community's own notices.
constexpr std::int32_t kCommunityAccountId = 1;
constexpr std::uint8_t kAborted = 4;
// This error code is turned into a success by toUserInfo, because a host without user information
// should not stop the sign-in.
constexpr std::uint8_t kNotSupported = 128;
// Item kind that doCommunityAlert maps to notice kind 17, the one kind that takes the item's
// picture along.
constexpr std::uint8_t kNoticeWithPicture = 255;
const QString kNoBlog = QStringLiteral("You must have at least one blog in your account.");
const QString kNoBlogService = QStringLiteral("The blog service is not available.");
// what a host that keeps no user information answers in place of the user's name
const QString kUnknownUser = QStringLiteral("(not given by this host)");

const TPvLkExecutionStatusRec& statusOf(const TPvLkTaskActionRec& action)
{
    return action.ExecutionStatus;
}

// Turns the service's answer into the form's record. Kind 0 is success, 1 a failure and 2 an
// aborted request. A user without a blog counts as a failure although the service answered.
TPvJQeTaskGetUserInfoCompleteRec toUserInfo(const TPvLkGetUserInfoCompleteRec& done)
{
    TPvJQeTaskGetUserInfoCompleteRec r;
    const TPvLkExecutionStatusRec& status = statusOf(done.TaskAction);
    if (!status.Success) {
        // Just the name is filled, with the placeholder text. The user id, key and home page keep
        // their defaults, so a reader of a Kind 0 record cannot count on them.
        if (status.ErrorCode == kNotSupported) {
            r.Kind = 0;
            r.Name = kUnknownUser;
            return r;
        }
        r.Kind = status.ErrorCode == kAborted ? 2 : 1;
        r.ErrorBrief = status.ErrorMessage;
        return r;
    }
    // Set before the blog check, so the id, key and name also reach the form along with the error
    // about the missing blog.
    r.UserId = done.UserId;
    r.UserKey = done.UserKey;
    r.Name = done.Name;
    if (done.HasBlog) {
        r.Kind = 0;
        r.HomePage = done.HomePage;
    } else {
        // the service's address where the user makes a blog goes with the error
        r.Kind = 1;
        r.ErrorBrief = kNoBlog;
        r.HomePage = done.CreateBlogUrl;
    }
    return r;
}

// Separates three outcomes: Result 0 is an accepted sign-up, 1 a refusal by the service with its
// errors for the single fields, and 2 a request that did not succeed at all, with the status
// message as its text.
TPvJSignupSNSAccountCompleteInfoRec toSignUp(const TPvLkSignUpCompleteRec& done)
{
    TPvJSignupSNSAccountCompleteInfoRec r;
    const TPvLkExecutionStatusRec& status = statusOf(done.TaskAction);
    if (!status.Success) {
        r.Result = 2;
        r.ErrorText = status.ErrorMessage;
    } else if (done.Result == 1) {
        r.Result = 0;
    } else {
        r.Result = 1;
        r.UserNameError = done.UserNameError;
        r.EmailError = done.EmailError;
        r.ErrorText = done.ErrorText;
    }
    return r;
}

// A refusal and a failed request both give Kind 1. They differ in that a refusal also fills the
// title and name errors. An abort gives Kind 2, and BlogKey is set on success alone.
TPvJCreateSNSAccountBlogCompleteInfoRec toCreateBlog(const TPvLkCreateBlogCompleteRec& done)
{
    TPvJCreateSNSAccountBlogCompleteInfoRec r;
    const TPvLkExecutionStatusRec& status = statusOf(done.TaskAction);
    if (!status.Success) {
        r.Kind = status.ErrorCode == kAborted ? 2 : 1;
        r.ErrorText = status.ErrorMessage;
    } else if (done.Result == 1) {
        r.Kind = 0;
        r.BlogKey = done.BlogKey;
    } else {
        r.Kind = 1;
        r.TitleError = done.TitleError;
        r.NameError = done.NameError;
        r.ErrorText = done.ErrorText;
    }
    return r;
}

} // namespace

// Connects the link's reports to the hub's slots. Each slot is looked up when its report arrives,
// so a form may set or clear its slot after this call, and a report without a slot is dropped.
void TdmQeTaskManager::connectCommunity()
{
    // the link calls these on the main thread while it exists; the hub owns it
    TPvJBlogServiceLink::CommunityEvents events;
    // The slot is copied before the call, because a handler may clear or replace the member while
    // it runs. The copy keeps the running function alive.
    events.UserInfo = [this](const TPvLkGetUserInfoCompleteRec& done) {
        if (const auto slot = OnGetUserInfoComplete)
            slot(toUserInfo(done));
    };
    events.SignUp = [this](const TPvLkSignUpCompleteRec& done) {
        if (const auto slot = OnSignUpComplete)
            slot(toSignUp(done));
    };
    events.CreateBlog = [this](const TPvLkCreateBlogCompleteRec& done) {
        if (const auto slot = OnCreateBlogComplete)
            slot(toCreateBlog(done));
    };
    events.BlogLists = [this](const TPvLkTaskGetBlogListCompleteRec& done) { doGetBlogListsComplete(done); };
    events.Alert = [this](const TPvLkAccountAlertRec& alert) { doCommunityAlert(alert); };
    m_blog->SetCommunityEvents(events);
}

// Queues a call for the event loop of the application's thread, so it runs after the current code
// has returned. Without an application object the call is dropped.
void TdmQeTaskManager::later(std::function<void(TdmQeTaskManager&)> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // The queued call may outlive the hub, so it holds a weak handle. Before the hub is touched,
    // the handle must still lock and the pointer inside it must not be null.
    const std::weak_ptr<TdmQeTaskManager*> weak = m_self;
    QMetaObject::invokeMethod(
        app,
        [weak, call = std::move(call)] {
            const auto self = weak.lock();
            if (!self || !*self)
                return;
            try {
                call(**self);
            } catch (...) {
                // the forms report their own failures; none may reach the event loop
            }
        },
        Qt::QueuedConnection);
}

// The trimmed address is kept even when no manager exists yet. communityManager passes it on again
// before each request, so a manager created later gets it as well.
void TdmQeTaskManager::SetCommunityServiceAddress(const QString& baseUrl)
{
    m_communityAddress = baseUrl.trimmed();
    if (const pv::IntfPtr<IPvLkBlogManager> manager = m_blog->Manager())
        manager->SetCommunityAddress(m_communityAddress);
}

// Gives a failed start the same path as a failed request. A non-zero task id is returned as it is.
// For 0 the prepared failure goes to the slot by way of later, so the caller has its return value
// before the handler runs.
template <class R>
std::int32_t TdmQeTaskManager::sentOrFailed(std::int32_t taskId, std::function<void(const R&)> TdmQeTaskManager::*slot, R failure)
{
    if (taskId != 0)
        return taskId;
    // The slot travels as a pointer to a member and is read on delivery, so a form that has
    // cleared its slot in the meantime is not called.
    later([slot, failure](TdmQeTaskManager& hub) {
        if (const auto handler = hub.*slot)
            handler(failure);
    });
    return 0;
}

QString TdmQeTaskManager::CommunityServiceAddress() const
{
    return m_communityAddress;
}

// Fetches the manager for a request, creating it if needed. Address and time zone setting are
// applied on each call, because the manager may have been created just now and would not know
// them.
pv::IntfPtr<IPvLkBlogManager> TdmQeTaskManager::communityManager()
{
    const pv::IntfPtr<IPvLkBlogManager> manager = m_blog->EnsureManager();
    if (manager) {
        manager->SetCommunityAddress(m_communityAddress);
        // The setting is optional. As long as nobody has set it, the manager keeps its own choice.
        if (m_useTimeZone)
            manager->SetUseTimeZone(*m_useTimeZone);
    }
    return manager;
}

std::int32_t TdmQeTaskManager::GetUserInfo(const QString& userName, const QString& password)
{
    TPvLkGetUserinfoRec request;
    request.HostId = kCommunityHostId;
    request.UserName = userName;
    request.Password = password;
    const pv::IntfPtr<IPvLkBlogManager> manager = communityManager();
    TPvJQeTaskGetUserInfoCompleteRec failure;
    // Just the text is set here. The record's default Kind goes to the form unchanged.
    failure.ErrorBrief = kNoBlogService;
    return sentOrFailed(manager ? manager->GetUserInfo(request) : 0, &TdmQeTaskManager::OnGetUserInfoComplete, failure);
}

std::int32_t TdmQeTaskManager::SignUpCommunityAccount(const QString& userName, const QString& password, const QString& email,
                                                      const QString& actualName)
{
    TPvJSignUpRec request;
    // The values are matched to the fields by position, so their order must follow the record's.
    // The last one is the local offset from UTC in minutes: two hours ahead is 7200 seconds and
    // gives 120, five hours behind gives -300.
    request.HostId = kCommunityHostId;
    // the application key is the blog service's setting
    request.Info = {userName, password, email, actualName, QString(), QDateTime::currentDateTime().offsetFromUtc() / 60};
    const pv::IntfPtr<IPvLkBlogManager> manager = communityManager();
    TPvJSignupSNSAccountCompleteInfoRec failure;
    failure.ErrorText = kNoBlogService;
    return sentOrFailed(manager ? manager->SignUp(request) : 0, &TdmQeTaskManager::OnSignUpComplete, failure);
}

std::int32_t TdmQeTaskManager::GetCommunityBlogLists(const QString& blogAddress, const QString& userName, const QString& password)
{
    TPvLkGetBlogListsRec request;
    request.AccountId = 0;
    request.HostId = kCommunityHostId;
    request.UserName = userName;
    request.Password = password;
    request.HomeUrl = blogAddress;
    const pv::IntfPtr<IPvLkBlogManager> manager = communityManager();
    TPvJCommunityBlogListCompleteRec failure;
    failure.ErrorText = kNoBlogService;
    return sentOrFailed(manager ? manager->GetBlogLists(request) : 0, &TdmQeTaskManager::OnGetBlogListsComplete, failure);
}

std::int32_t TdmQeTaskManager::CreateCommunityBlog(const QString& name, const QString& title, bool isPublic)
{
    TPvJCreateBlogRec request;
    request.AccountId = kCommunityAccountId;
    QString user, password;
    // The credentials are asked for at the moment of the request. Without the callback both stay
    // empty and the request is still sent, leaving the answer to the service.
    if (CommunityCredentials)
        CommunityCredentials(user, password);
    // The flag is turned round on its way into the record: a public blog is sent as 0, a private
    // one as 1. As in the sign-up, the order of the values matters.
    request.Info = {user, password, name, title, isPublic ? 0 : 1, QString()};
    const pv::IntfPtr<IPvLkBlogManager> manager = communityManager();
    TPvJCreateSNSAccountBlogCompleteInfoRec failure;
    failure.ErrorText = kNoBlogService;
    return sentOrFailed(manager ? manager->CreateBlog(request) : 0, &TdmQeTaskManager::OnCreateBlogComplete, failure);
}

// Keeps the task in the hub's own list as well as handing it to the manager, so the list is up to
// date even when no manager can be had.
void TdmQeTaskManager::AddCommunityPlanningTask(std::int32_t accountId, std::int32_t hostId, const QString& text1, const QString& text2)
{
    TPvLkPlanningTaskInfoRec tasks;
    TPvLkPlanningTaskRec task;
    task.Kind = 1;
    task.Interval = 10;
    task.AccountId = accountId;
    task.Value2 = hostId;
    task.Text1 = text1;
    task.Text2 = text2;
    tasks.Tasks.append(task);
    // An account has at most one task of this kind in the list. Adding it again replaces the
    // earlier entry instead of doubling it.
    m_planning.removeIf([&](const TPvLkPlanningTaskRec& t) { return t.AccountId == accountId && t.Kind == task.Kind; });
    m_planning.append(task);
    if (const pv::IntfPtr<IPvLkBlogManager> manager = communityManager())
        manager->AddPlanningTask(tasks);
}

// Drops the account's tasks of every kind from the list. Manager is asked here, not EnsureManager,
// since there is no point in creating a manager just to remove something from it.
void TdmQeTaskManager::RemovePlanningTask(std::int32_t accountId)
{
    m_planning.removeIf([&](const TPvLkPlanningTaskRec& t) { return t.AccountId == accountId; });
    if (const pv::IntfPtr<IPvLkBlogManager> manager = m_blog->Manager())
        manager->RemovePlanningTask(accountId);
}

void TdmQeTaskManager::CancelBlogTask(std::int32_t taskId)
{
    if (const pv::IntfPtr<IPvLkBlogManager> manager = m_blog->Manager())
        manager->CancelTask(taskId, 0);
}

// Writes the bytes to a new file and returns its path. An empty path stands for no picture, a
// temporary folder that could not be made, or a file that could not be opened or written in full.
QString TdmQeTaskManager::savePicture(const QByteArray& bytes, const QString& url, const QString& stem)
{
    if (bytes.isEmpty())
        return {};
    // The folder is made with the first picture and shared by later ones. QTemporaryDir deletes it
    // with its contents when it is destroyed, so the returned paths hold no longer than m_pictures
    // does.
    if (!m_pictures) {
        m_pictures = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pvjotara-community-XXXXXX"));
        if (!m_pictures->isValid())
            return {};
    }
    // The suffix is taken from the path part of the address, so a query does not get into it:
    // "pic.PNG?s=50" gives "png". A suffix outside the list is dropped and the file gets none.
    QString suffix = QFileInfo(QUrl(url).path()).suffix().toLower();
    static const QStringList known = {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("webp")};
    if (!known.contains(suffix))
        suffix.clear();
    // The counter is shared by all stems and goes up with each file, so no picture overwrites an
    // earlier one. Starting from 0, a first avatar would be "avatar-1.png" and the photo after it
    // "photo-2.png".
    const QString file = QDir(m_pictures->path())
                             .filePath(QStringLiteral("%1-%2%3").arg(stem).arg(++m_pictureCount).arg(suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return file;
}

// Returns before anything is converted when nobody listens, so no picture files are written in
// vain.
void TdmQeTaskManager::doGetBlogListsComplete(const TPvLkTaskGetBlogListCompleteRec& done)
{
    const auto slot = OnGetBlogListsComplete;
    if (!slot)
        return;
    TPvJCommunityBlogListCompleteRec r;
    r.TaskId = done.TaskAction.TaskID;
    const TPvLkExecutionStatusRec& status = statusOf(done.TaskAction);
    if (!status.Success) {
        r.ErrorText = status.ErrorMessage;
        r.ErrorCode = status.ErrorCode;
    } else {
        // Failed is cleared here and nowhere else. The error branch, like the failure record in
        // GetCommunityBlogLists, relies on the record's default.
        r.Failed = false;
        for (const TPvLkServerBlogRec& b : done.Blogs)
            r.Blogs.push_back({b.Name, b.Url, b.BlogId, b.ApiUrl, b.PhotoUploadUrl, b.Kind, b.Categories, b.Labels, b.Tags});
        r.AvatarFile = savePicture(done.AvatarPicture, done.AvatarUrl, QStringLiteral("avatar"));
        r.PhotoFile = savePicture(done.PhotoPicture, done.PhotoUrl, QStringLiteral("photo"));
    }
    slot(r);
}

// A ShowServiceNotice handler takes over the display completely. Without one the notice becomes a
// desktop alert, with the shown flag carried in Status.Succeeded.
void TdmQeTaskManager::showServiceNotice(std::uint8_t kind, std::uint8_t shown, const TPvLkSNSAlertInfoRec& notice)
{
    if (const auto show = ShowServiceNotice) {
        show(kind, shown, notice);
        return;
    }
    TPvQjAlertInfoRec alert;
    alert.Kind = kind;
    alert.Status.Succeeded = shown != 0;
    alert.ServiceNotice = notice;
    m_desktopAlert.ShowAlert(alert);
}

// Splits one report into a general notice and one notice for each item. The link and the community
// flag are set once in the base record and copied into each of them.
void TdmQeTaskManager::doCommunityAlert(const TPvLkAccountAlertRec& alert)
{
    // A count or a text that is not blank makes the general notice. A title alone does not, and
    // without items such a report ends here.
    const bool general = alert.Count > 0 || !alert.Text.trimmed().isEmpty();
    if (!general && alert.Items.isEmpty())
        return;
    TPvLkSNSAlertInfoRec base;
    base.FromCommunity = alert.AccountId == kCommunityAccountId || alert.AccountId == -1;
    base.Link = alert.Link;
    if (general) {
        TPvLkSNSAlertInfoRec notice = base;
        notice.Title = alert.Title;
        notice.Count = alert.Count;
        notice.Message = alert.Text;
        showServiceNotice(14, 1, notice);
        // Only the general notice reaches this slot, and just for the community's own ids. The
        // single items are displayed but not reported to it.
        if (base.FromCommunity)
            if (const auto slot = OnCommunityAlert)
                slot(notice);
    }
    for (const TPvLkAlertItemRec& item : alert.Items) {
        std::uint8_t kind = 0;
        // Item kinds 255, 0 and 1 become notice kinds 17, 15 and 16. Other kinds are skipped
        // without ending the loop, so the items after them still appear.
        if (item.Kind == kNoticeWithPicture)
            kind = 17;
        else if (item.Kind == 0)
            kind = 15;
        else if (item.Kind == 1)
            kind = 16;
        else
            continue; // a kind this program does not know
        TPvLkSNSAlertInfoRec notice = base;
        notice.Title = item.Title;
        notice.Message = item.Text;
        notice.ColorFrom = item.ColorFrom;
        notice.ColorTo = item.ColorTo;
        notice.Width = item.Width;
        if (kind == 17)
            notice.Picture = item.Picture;
        showServiceNotice(kind, item.Shown ? 1 : 0, notice);
    }
}
