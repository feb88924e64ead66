/*
 * Tells attached observers about changes to blog posts and comments. A single subject carries the
 * payload: each method fills the fields its change needs, then calls Change, which leads to one
 * matching callback per observer. Methods that read or write the store do so first and notify only
 * on success, so LoadData must have supplied a store before they are called. The plain Notify
 * methods need no store.
 */
#include "publishing/dmBlogPostMaintenance.h"

#include "core/db/dmQessikDB.h"
#include "platform/Exception.h"

// May be null, so users test it first, as TdmBlogPostComment does before attaching and detaching.
TdmBlogPostMaintenance* dmBlogPostMaintenance = nullptr;

// The payload of the last change; it stays until the next one.
class TPvJBlogPostSubject final : public TPvJSubject {
public:
    enum Kind : std::uint8_t { PostProperty = 0, CommentStatistic = 3, CommentStatus = 4, CommentTaskStatus = 5, CommentDeleted = 6, CountsAdded = 7 };

    // The payload fields must be filled before this call. The kind is set before Notify because
    // UpdateObserver reads it to choose the callback.
    void Change(Kind kind)
    {
        m_kind = kind;
        Notify();
    }

    TPvQjDBBlogPostRec Post;
    TPvJCommentCountsRec Counts;
    std::int32_t CommentId = 0;
    std::uint8_t Status = 0;
    std::int16_t TaskStatus = 0;

protected:
    // Callbacks left unset are skipped, so an observer fills in just those it wants;
    // TdmBlogPostComment sets three. A new kind needs a case here, or its notice reaches nobody.
    void UpdateObserver(TPvJObserver* observer) override
    {
        auto* o = dynamic_cast<TPvJBlogPostObserver*>(observer);
        if (!o)
            return; // an observer of another kind hears nothing here
        const std::intptr_t arg = 0;
        switch (m_kind) {
        case PostProperty:
            if (o->OnPostPropertyChanged)
                o->OnPostPropertyChanged(Post, arg);
            break;
        case CommentStatistic:
            if (o->OnCommentStatistic)
                o->OnCommentStatistic(Counts, arg);
            break;
        case CommentStatus:
            if (o->OnCommentStatusChanged)
                o->OnCommentStatusChanged(CommentId, Status);
            break;
        case CommentTaskStatus:
            if (o->OnCommentTaskStatus)
                o->OnCommentTaskStatus(CommentId, TaskStatus);
            break;
        case CommentDeleted:
            if (o->OnCommentDeleted)
                o->OnCommentDeleted(CommentId, arg);
            break;
        case CountsAdded:
            if (o->OnCommentCountsAdded)
                o->OnCommentCountsAdded(Counts, arg);
            break;
        }
    }

private:
    Kind m_kind = PostProperty;
};

struct TdmBlogPostMaintenance::Impl {
    TPvJBlogPostSubject subject;
    pv::IntfPtr<IPvQjDBTaskBlogPost> store;

    // Throws before any store call or notice, so a change requested too early leaves both the data
    // and the observers untouched.
    IPvQjDBTaskBlogPost& requireStore()
    {
        if (!store)
            throw pv::Exception(QStringLiteral("The blog posts are not loaded."));
        return *store;
    }
};

namespace {

// A failed store call raises its message: the views must not hear of a change that was not stored.
void bpmRaiseFailure(const TPvQjExecResultRec& result)
{
    if (result.Failed)
        throw pv::Exception(result.Message);
}

} // namespace

TdmBlogPostMaintenance::TdmBlogPostMaintenance() : d(std::make_unique<Impl>()) {}
TdmBlogPostMaintenance::~TdmBlogPostMaintenance() = default;

// Without a database an earlier store is kept, yet the load is still counted. The overload below
// differs: a null database clears the store, and store calls throw again until the next load.
void TdmBlogPostMaintenance::LoadData()
{
    ++LoadCount;
    if (dmQessikDB && dmQessikDB->DBTask())
        d->store = dmQessikDB->DBTask()->BlogPost();
}

void TdmBlogPostMaintenance::LoadData(const pv::IntfPtr<IPvQjDBTask>& db)
{
    ++LoadCount;
    d->store = db ? db->BlogPost() : nullptr;
}

// Writes nothing to the store; the caller passes the post as it should be announced.
void TdmBlogPostMaintenance::NotifyPostPropertyChanged(const TPvQjDBBlogPostRec& info)
{
    d->subject.Post = info;
    d->subject.Change(TPvJBlogPostSubject::PostProperty);
}

// The order matters: observers drop the row on this notice, so the store must have deleted the
// comment first. On failure the exception leaves before the subject is changed.
void TdmBlogPostMaintenance::CommentDeleted(std::int32_t commentId)
{
    TPvQjExecResultRec result;
    d->requireStore().DeleteComment(commentId, result);
    bpmRaiseFailure(result);
    d->subject.CommentId = commentId;
    d->subject.Change(TPvJBlogPostSubject::CommentDeleted);
}

void TdmBlogPostMaintenance::RefreshCommentStatistic(std::int32_t blogListId)
{
    TPvQjCommentStatisticRec counts;
    TPvQjExecResultRec result;
    d->requireStore().GetCommentStatistic(blogListId, counts, result);
    bpmRaiseFailure(result);
    // Filled by position: the blog list id first, then unused, approved, pending and spam.
    // Reordering the members of the counts record would mix up the numbers.
    d->subject.Counts = {blogListId, counts.Unused, counts.Approved, counts.Pending, counts.Spam};
    d->subject.Change(TPvJBlogPostSubject::CommentStatistic);
}

// Sends the counts as given under a kind of their own, so observers can tell them from the
// statistic that RefreshCommentStatistic reads from the store.
void TdmBlogPostMaintenance::NotifyCommentCountsAdded(const TPvJCommentCountsRec& counts)
{
    d->subject.Counts = counts;
    d->subject.Change(TPvJBlogPostSubject::CountsAdded);
}

// Stores the state first, then announces it; lists showing one state, such as TdmBlogPostComment,
// remove the comment in response.
void TdmBlogPostMaintenance::SetCommentStatus(std::int32_t commentId, std::uint8_t status)
{
    TPvQjExecResultRec result;
    d->requireStore().SetCommentStatus(commentId, status, result);
    bpmRaiseFailure(result);
    d->subject.CommentId = commentId;
    d->subject.Status = status;
    d->subject.Change(TPvJBlogPostSubject::CommentStatus);
}

// The task status is only announced, not stored here, so it works without a loaded store.
void TdmBlogPostMaintenance::NotifyCommentTaskStatus(std::int32_t commentId, std::int16_t taskStatus)
{
    d->subject.CommentId = commentId;
    d->subject.TaskStatus = taskStatus;
    d->subject.Change(TPvJBlogPostSubject::CommentTaskStatus);
}

// The caller keeps ownership and must detach the observer before destroying it. Null is ignored.
void TdmBlogPostMaintenance::AttachObserver(TPvJBlogPostObserver* observer)
{
    if (observer)
        d->subject.Attach(observer);
}

void TdmBlogPostMaintenance::DetachObserver(TPvJBlogPostObserver* observer)
{
    d->subject.Detach(observer);
}
