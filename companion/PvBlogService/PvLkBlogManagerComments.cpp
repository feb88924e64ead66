// The blog manager's comment planning (periodic sync) and comment moderation.
#include "companion/PvBlogService/PvLkBlogManagerJob.h"

#include "companion/PvBlogService/PvLkBlogXmlRpc.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/binder/PvJBinders.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QHash>
#include <algorithm>
#include <chrono>

using namespace pvblog_detail;

// ---------------------------------------------------------------- planning

void TPvLkBlogManager::SetPlanningActive(bool active, std::int32_t seconds)
{
    // Switching planning off keeps the thread, which then sleeps until the next change; it is
    // started once, on first activation. After m_stopping is set nothing changes, so no thread can
    // start during shutdown.
    std::lock_guard<std::mutex> g(m_lock);
    if (m_stopping)
        return;
    // Zero or a negative value becomes one second; otherwise the timed wait in plan() would return
    // at once and the loop would spin.
    m_planSeconds = std::max<std::int32_t>(1, seconds);
    m_planning = active;
    m_planChanged.notify_all();
    if (active && !m_planner.joinable())
        m_planner = std::thread([this] { plan(); });
}

void TPvLkBlogManager::AddPlanningTask(const TPvLkPlanningTaskInfoRec& tasks)
{
    std::lock_guard<std::mutex> g(m_lock);
    for (const TPvLkPlanningTaskRec& task : tasks.Tasks) {
        if (task.Kind > 1)
            continue; // comments (0) and the community host's notices (1) only
        // one task per account and kind: an account may have both
        auto it = std::find_if(m_planned.begin(), m_planned.end(),
                               [&](const Planned& p) { return p.Task.AccountId == task.AccountId && p.Task.Kind == task.Kind; });
        if (it == m_planned.end())
            it = m_planned.insert(m_planned.end(), Planned{});
        // Running is left as it is, so registering an account again during its sync does not start
        // a second one beside it. Clearing Paused is what lets an account with refused credentials
        // run again.
        it->Task = task;
        it->Paused = false;
        // Due at once, so a new task runs on the next pass and not only after its first interval.
        it->Due = std::chrono::steady_clock::now();
    }
    m_planChanged.notify_all();
}

void TPvLkBlogManager::RemovePlanningTask(std::int32_t accountId)
{
    // A sync already running is not stopped; when it ends it simply finds no entry to update.
    std::lock_guard<std::mutex> g(m_lock);
    // -1 is the community host's task without an account, not every account
    m_planned.removeIf([&](const Planned& p) { return p.Task.AccountId == accountId; });
}

void TPvLkBlogManager::plan()
{
    std::unique_lock<std::mutex> g(m_lock);
    while (!m_stopping) {
        if (!m_planning) {
            // Sleeps without a time limit, so whoever changes m_planning or m_stopping has to
            // signal m_planChanged.
            m_planChanged.wait(g);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        QList<TPvLkPlanningTaskRec> due;
        for (Planned& p : m_planned)
            if (!p.Running && !p.Paused && p.Due <= now && (p.Task.Kind == 1 || (m_options & PvBlogOption::AutoSyncComments))) {
                p.Running = true;
                // Counted in minutes from the start of the run: with an interval of 10, a task
                // picked at 12:00 is due at 12:10, but if it takes 12 minutes it waits for the
                // first pass after 12:12. Zero makes it due on every pass.
                p.Due = now + std::chrono::minutes(std::max<std::int32_t>(0, p.Task.Interval));
                due.append(p.Task);
            }
        // Jobs are started without the lock, from copies of the tasks, because m_planned may
        // change meanwhile.
        g.unlock();
        for (const TPvLkPlanningTaskRec& task : due) {
            const std::int32_t account = task.AccountId;
            const std::int32_t id = task.Kind == 1 ? start([this, task](Job& job) { runPlannedNotices(job, task); }, {}, {})
                                                   : start([this, account](Job& job) { runPlannedSync(job, account); }, {}, {});
            if (id == 0)
                break;
        }
        g.lock();
        // A newly added task ends this wait early; otherwise the list is looked through again
        // after m_planSeconds.
        m_planChanged.wait_for(g, std::chrono::seconds(m_planSeconds));
    }
}

void TPvLkBlogManager::runPlannedSync(Job& job, std::int32_t accountId)
{
    TPvRpcCaller caller;
    // Declared after the caller it refers to, so it is destroyed first.
    const BoundCaller bound(*this, job, caller);
    TPvLkCommentSyncCompleteRec done;
    done.TaskAction.TaskID = job.Id;
    done.TaskAction.ActionCode = kActionComments;
    bool refused = false;
    try {
        QString passkey;
        pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
        pv::IntfPtr<IPvQjDBTaskBlogService> store = db->BlogService();
        TPvQjExecResultRec r;
        const QList<std::int32_t> blogLists = store->GetAccountBlogLists(accountId, r);
        for (const std::int32_t blogList : blogLists) {
            const auto api = PvLkNewBlogProtocol(endpointOf(*db, passkey, blogList), caller, job.Cancelled);
            // the sync point: the newest comment seen, as a UTC instant; the first run only sets it
            const QString syncText = store->GetCommentSync(blogList, r);
            // Empty or unreadable text gives an invalid time, which marks the first run: comments
            // are stored but none is reported as new.
            const QDateTime syncPoint = QDateTime::fromString(syncText, Qt::ISODate);
            QDateTime newest = syncPoint;
            TPvLkCommentsReceivedRec received;
            received.TaskAction = done.TaskAction;
            received.BlogListId = blogList;
            for (const TPvLkBlogCommentRec& c : api->GetComments(QString(), 100)) {
                TPvLkBlogPostStateRec post;
                store->FindPostByServerId(blogList, c.PostId, post, r);
                const bool added = storeComment(*db, blogList, post.Id, c);
                // A comment without a date is stored, but it neither moves the sync point nor
                // counts as new.
                const QDateTime created = pv::isDateTimeSet(c.Created) ? pv::toQDateTime(c.Created).toUTC() : QDateTime();
                if (created.isValid() && (!newest.isValid() || created > newest))
                    newest = created;
                // With a sync point of 10:00, comments newly stored from 09:50, 10:00 and 10:05
                // report only the last, and the point moves to 10:05. The added test also stops
                // repeats, as the point is saved in whole seconds.
                if (added && syncPoint.isValid() && created.isValid() && created > syncPoint)
                    received.Comments.append(c);
            }
            if (newest.isValid() && newest != syncPoint)
                store->SetCommentSync(blogList, newest.toUTC().toString(Qt::ISODate), r);
            done.NewComments += static_cast<std::int32_t>(received.Comments.size());
            if (!received.Comments.isEmpty())
                deliver(m_onComments, received);
        }
    } catch (const EPvBlogCallError& e) {
        // An error during a cancelled job is no proof of bad credentials, so it does not pause the
        // account.
        refused = e.code() == PvBlogError::LoginRefused && !job.Cancelled;
        failed(job, done.TaskAction.ExecutionStatus, e, false);
    }
    {
        // Done after success and failure alike, since plan() skips a task while Running is set.
        // Only kind 0 is touched; the account's notices are tracked separately.
        std::lock_guard<std::mutex> g(m_lock);
        for (Planned& p : m_planned)
            if (p.Task.AccountId == accountId && p.Task.Kind == 0) {
                p.Running = false;
                // refused credentials are not tried again until the account is registered again
                p.Paused = p.Paused || refused;
            }
    }
    // Delivered after m_lock is released, because the lock is not recursive and AddPlanningTask
    // takes it.
    deliver(m_onCommentSync, done);
}

// ---------------------------------------------------------------- comment moderation

std::int32_t TPvLkBlogManager::EditComment(const TPvJEditCommentInfoRec& request)
{
    return moderate(request.TaskAction, request.Kind, request.CommentId, request.BlogListId, request.ServerCommentId, m_onEditComment);
}

std::int32_t TPvLkBlogManager::DeleteComment(const TPvJDeleteCommentInfoRec& request)
{
    // Kind 0 selects the empty status in moderate(), so deletion takes the same path as the other
    // changes.
    return moderate(request.TaskAction, 0, request.CommentId, request.BlogListId, request.ServerCommentId, m_onDeleteComment);
}

std::int32_t TPvLkBlogManager::moderate(const TPvLkTaskActionRec& action, std::uint8_t kind, std::int32_t commentId, std::int32_t blogListId,
                                        const QString& serverCommentId, TPvLkCommentTaskCompleteEvent& slot)
{
    // The values are copied, but the handler slot is a member taken by reference, so the handler
    // set at delivery time is used and the manager must outlive the job.
    return start([=, this, &slot](Job& job) {
        TPvLkCommentTaskCompleteRec done;
        done.TaskAction = jobAction(action, job.Id);
        done.ChangeKind = kind;
        done.CommentId = commentId;
        done.BlogListId = blogListId;
        try {
            static const QStringList statuses = {QString(), QStringLiteral("approve"), QStringLiteral("hold"), QStringLiteral("spam")};
            // The kind is an index into the list: 1 sends "approve", 3 sends "spam", and 4 throws
            // NotSupported before the store is opened.
            if (kind >= statuses.size())
                throw EPvBlogCallError(PvBlogError::NotSupported, QStringLiteral("This change of a comment is not supported."));
            // The protocol object works through this caller, so the caller is declared first and
            // destroyed last.
            TPvRpcCaller caller;
            const BoundCaller bound(*this, job, caller);
            QString passkey;
            pv::IntfPtr<IPvQjDBTask> db = openStore(passkey);
            const auto api = PvLkNewBlogProtocol(endpointOf(*db, passkey, blogListId), caller, job.Cancelled);
            api->ModerateComment(serverCommentId, statuses[kind]);
        } catch (const EPvBlogCallError& e) {
            failed(job, done.TaskAction.ExecutionStatus, e, false);
        }
        // Reached on both outcomes, so each job that runs reports once, with the error in its
        // status if there was one.
        deliver(slot, done);
    }, {}, {});
}
