// Notification order, single attachment and safe detaching from inside a notification.
#include "core/db/PvJQeTaskTaskInfo.h"
#include "core/db/PvJSubject.h"
#include "core/db/PvQjDataClasses.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Carries an id for the log and an optional callback that runs in the middle of a notification,
// through which a test can attach, detach or free observers while Notify is still at work.
class RecordingObserver : public TPvJObserver {
public:
    explicit RecordingObserver(int id) : Id(id) {}
    int Id;
    std::function<void()> OnUpdate;
};

// Writes down the id of each observer it is told to update, so tests compare whole call sequences.
class RecordingSubject : public TPvJSubject {
public:
    std::vector<int> Calls;

protected:
    void UpdateObserver(TPvJObserver* observer) override
    {
        // The cast is unchecked: only RecordingObserver objects may be attached to this subject.
        auto* o = static_cast<RecordingObserver*>(observer);
        // Logged before the callback, which may change the list of observers or free one.
        Calls.push_back(o->Id);
        // Calling an empty std::function throws, so observers without a callback are skipped here.
        if (o->OnUpdate)
            o->OnUpdate();
    }
};

TEST(SubjectObserver, NotifiesInAttachOrderOnceEach)
{
    RecordingSubject subject;
    RecordingObserver a(1), b(2), c(3);
    subject.Attach(&b);
    subject.Attach(&a);
    subject.Attach(&b); // already attached: stays one entry
    subject.Attach(&c);
    subject.Notify();
    // The ids differ from the attach order, so a list sorted by id would fail. Attaching b again
    // neither adds a call nor moves it from first place.
    EXPECT_EQ(subject.Calls, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(subject.ObserverCount(), 3);
}

TEST(SubjectObserver, DetachedObserversAreNotCalledAndNotFreed)
{
    RecordingSubject subject;
    RecordingObserver a(1), b(2);
    subject.Attach(&a);
    subject.Attach(&b);
    subject.Detach(&a);
    subject.Detach(&a); // not attached any more: nothing happens
    subject.Notify();
    EXPECT_EQ(subject.Calls, std::vector<int>{2});
    EXPECT_EQ(a.Id, 1); // still a valid object
}

TEST(SubjectObserver, DetachingDuringNotifySkipsTheFreedObserver)
{
    RecordingSubject subject;
    RecordingObserver first(1), self(3);
    // On the heap, so that it can be freed while its turn in the round is still to come.
    auto* victim = new RecordingObserver(2);
    // The first observer detaches and frees the second one; the third detaches itself.
    first.OnUpdate = [&] {
        // Detached before it is freed, so the subject keeps no pointer to a deleted object.
        subject.Detach(victim);
        delete victim;
        victim = nullptr;
    };
    self.OnUpdate = [&] { subject.Detach(&self); };
    subject.Attach(&first);
    subject.Attach(victim);
    subject.Attach(&self);
    subject.Notify();
    // The observer after the freed one still gets its call, although the list shrank during the
    // round.
    EXPECT_EQ(subject.Calls, (std::vector<int>{1, 3}));
    subject.Calls.clear();
    // The callback has done its work: a second run would have no victim left to detach.
    first.OnUpdate = nullptr;
    subject.Notify();
    EXPECT_EQ(subject.Calls, std::vector<int>{1});
}

TEST(SubjectObserver, ObserverAttachedDuringNotifyWaitsForNextRound)
{
    RecordingSubject subject;
    RecordingObserver a(1), late(2);
    a.OnUpdate = [&] { subject.Attach(&late); };
    subject.Attach(&a);
    subject.Notify();
    EXPECT_EQ(subject.Calls, std::vector<int>{1});
    // Stops the callback from attaching the same observer again.
    a.OnUpdate = nullptr;
    subject.Notify();
    // The log is not cleared between rounds: the first gave 1, the second gave 1 and 2.
    EXPECT_EQ(subject.Calls, (std::vector<int>{1, 1, 2}));
}

// The job info holder keeps its own copy of the job's data object.
TEST(JobInfoHolder, CopiesFieldsAndOwnsACopyOfTheDataInfo)
{
    auto source = std::make_unique<TPvJQeTaskPublishBlogPostDataInfo>();
    source->Permalink = QStringLiteral("https://example.org/p/1");
    source->Publish = true;
    source->BriefMessage = QStringLiteral("two\nlines");
    TPvJQeTaskTaskInfoRec rec;
    rec.JobId = -3;
    rec.TaskType = 100;
    rec.Description = QStringLiteral("Post");
    rec.Status = 4;
    // The record only borrows the pointer; source still owns the object.
    rec.SpecializeData = source.get();
    TPvJQeTaskTaskInfo info(rec);
    // Frees the original before the checks, so the values read below must come from the holder's
    // own copy.
    source.reset();
    EXPECT_EQ(info.JobId, -3);
    EXPECT_EQ(info.TaskType, 100);
    EXPECT_EQ(info.Description, QStringLiteral("Post"));
    EXPECT_EQ(info.Status, 4);
    // The copy must have the concrete class, not just the base.
    auto* copy = dynamic_cast<TPvJQeTaskPublishBlogPostDataInfo*>(info.SpecializeData());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Permalink, QStringLiteral("https://example.org/p/1"));
    EXPECT_TRUE(copy->Publish);
    EXPECT_EQ(copy->BriefMessage, QStringLiteral("two\nlines"));

    TPvJQeTaskDeleteBlogPostDataInfo deleteData;
    rec.SpecializeData = &deleteData;
    // Delete data may replace publish data, and a null pointer below clears what is held.
    info.Assign(rec);
    EXPECT_NE(dynamic_cast<TPvJQeTaskDeleteBlogPostDataInfo*>(info.SpecializeData()), nullptr);
    rec.SpecializeData = nullptr;
    info.Assign(rec);
    EXPECT_EQ(info.SpecializeData(), nullptr);
}

TEST(JobInfoHolder, OtherDataInfoClassIsRefusedWithoutChange)
{
    TPvJQeTaskDeleteBlogPostDataInfo kept;
    TPvJQeTaskTaskInfoRec rec;
    rec.JobId = 7;
    rec.SpecializeData = &kept;
    TPvJQeTaskTaskInfo info(rec);
    TPvJQeTaskBlogPostCommentDataInfo comment;
    rec.JobId = 8;
    rec.SpecializeData = &comment;
    try {
        info.Assign(rec);
        // Reached only if Assign did not throw.
        FAIL() << "no error";
    } catch (const pv::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid DataInfo type."));
    }
    // The record already says 8, so a holder that took over the fields before refusing the data
    // would fail here.
    EXPECT_EQ(info.JobId, 7);
    EXPECT_NE(info.SpecializeData(), nullptr);
}

} // namespace
