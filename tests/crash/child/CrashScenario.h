#pragma once
// What the crash child does in each scenario, before the kill and after the restart: the hub's own
// requests (UIPublishPost, PublishMicroBlogStatuses), the start-up question's resumption and the
// scheduler thread at the jobs' minute.
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "task_hub/PvJBlogServiceLink.h"
#include "task_hub/PvJQeTaskHubMessages.h"
#include "task_hub/dmQeTaskManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <functional>
#include <stdexcept>

namespace crashtest {

inline const QString kPasskey = QStringLiteral("{7B2C3D4E-0000-4000-8000-000000000045}");
constexpr std::int32_t kBlogList = 1;
// The microblog account of the status scenario, on the peer's host kind 2.
constexpr std::int32_t kMicroBlogAccount = 41;
constexpr std::int32_t kMicroBlogHost = 2;

// The photos of the photo scenario: large enough that an upload is cut in its middle, unique per tag.
constexpr int kPhotoCount = 3;
constexpr std::int32_t kFtpFolder = 10011;
inline QByteArray photoBytes(const QString& tag, int index)
{
    QByteArray bytes = QStringLiteral("photo %1 %2\n").arg(tag).arg(index).toUtf8();
    bytes += QByteArray(3 * 1024 * 1024, char('a' + index));
    return bytes;
}
inline QString photoKey(const QByteArray& bytes) { return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toUpper()); }

inline QString entryTitle(const QString& tag, std::int32_t entry) { return QStringLiteral("Crash %1 %2").arg(tag).arg(entry); }
// The title every entry of a "same-title" run shares (new entries are titled with the day's date).
inline QString sharedTitle(const QString& tag) { return QStringLiteral("Crash %1").arg(tag); }
// The body of an entry names the entry, so that a post holding another entry's text shows.
inline QString entryBody(std::int32_t entry, const QString& title)
{
    return QStringLiteral("<p>Body of entry %1: %2</p>").arg(entry).arg(title.toHtmlEscaped());
}
// The publication date of a "past-date" run's entries: long before the attempt.
inline pv::TDateTime pastPostDate() { return pv::EncodeDate(2020, 3, 2) + pv::EncodeTime(9, 15, 0, 0); }

// The recipient of a direct message of the "statuses" scenario.
inline TPvLkMicroBlogReplyToRec messageRecipient()
{
    return {QStringLiteral("id-x"), QStringLiteral("xuser"), QStringLiteral("X"), QString()};
}
inline QString statusText(const QString& tag, int index) { return QStringLiteral("Status %1 %2").arg(tag).arg(index); }

// A scheduled job's minute: fixed, so that a restarted process can be put at that minute by its clock.
// 2031-05-14 10:30 local, as a date-time number.
constexpr double kScheduledMinute = 47982.0 + 10.5 / 24.0;

struct Scenario {
    QString Database;
    // "publish" (a post job per entry, sent at once), "scheduled" (a post job per entry at kScheduledMinute),
    // "status" (one microblog status of a new note, sent at once), "statuses" (one scheduled status of a
    // new note per kind in Entries, at kScheduledMinute: 1 public, 3 a direct message to
    // messageRecipient()) or "photos" (kPhotoCount photos stored, then uploaded to the FTP folder
    // kFtpFolder; after the restart the stored ones are uploaded again)
    QString Name;
    QString Tag;
    QList<std::int32_t> Entries;
    // "page" (the entries go as pages), "same-title" (every entry has sharedTitle()), "past-date" (the
    // entries carry pastPostDate()), "picture" (each entry shows a picture of its own, a file beside the
    // database), "due" (the first run brings the scheduler to kScheduledMinute too)
    QStringList Options;
    bool has(const char* option) const { return Options.contains(QLatin1String(option)); }
    QString titleOf(std::int32_t entry) const { return has("same-title") ? sharedTitle(Tag) : entryTitle(Tag, entry); }
    bool isScheduled() const { return Name == QLatin1String("scheduled") || Name == QLatin1String("statuses"); }
};

class Driver {
public:
    Driver(TdmQeTaskManager& hub, const pv::IntfPtr<IPvQjDBTask>& dbTask, const Scenario& scenario, std::function<void(const QString&)> say)
        : m_hub(hub), m_dbTask(dbTask), m_s(scenario), m_say(std::move(say))
    {
    }

    // Before the kill: the scenario's jobs are stored, then sent (scheduled ones wait).
    void First()
    {
        if (m_s.Name == QLatin1String("status")) {
            FirstStatus();
            return;
        }
        if (m_s.Name == QLatin1String("statuses")) {
            FirstStatuses();
            return;
        }
        if (m_s.Name == QLatin1String("photos")) {
            UploadPhotos(true);
            return;
        }
        const bool scheduled = m_s.Name == QLatin1String("scheduled");
        // The publish wizard's request: every entry to the one blog list.
        TPvLkNMPublishBlogToRec request;
        for (const std::int32_t entry : m_s.Entries)
            request.Articles.append({entry, std::uint8_t(m_s.has("page") ? 1 : 0), m_s.titleOf(entry)});
        TPvJPublishTargetInfoRec target;
        target.TargetId = kBlogList;
        target.TargetName = QStringLiteral("Blog %1").arg(kBlogList);
        target.ScheduleTime = scheduled ? kScheduledMinute : pv::kDateTimeNotSet;
        request.Targets.append(target);
        TPvJPublishBlogListInfoRec list;
        list.BlogId = kBlogList;
        list.Name = target.TargetName;
        request.BlogListInfos.append(list);
        request.BrowseAfterPublish = 1;
        TPvJQeTaskTaskInfoArray unused;
        m_hub.UIPublishPost(request, 0, unused);
        QString ids;
        TPvQjExecResultRec r;
        for (const TPvQjDBStoredJobRec& stored : m_dbTask->DBInfo()->LoadJobs(r))
            ids += QStringLiteral(" %1").arg(stored.Job.JobId);
        m_say(QStringLiteral("stored") + ids);
        m_say(QStringLiteral("sent"));
        if (scheduled && m_s.has("due"))
            BringSchedulerToTheMinute();
    }

    // After the restart: the start-up question answered yes (every waiting job but microblog ones), and
    // the scheduler brought to the scheduled minute.
    void Resume()
    {
        if (m_s.Name == QLatin1String("photos")) {
            // photo uploads are not jobs of the list: the user uploads again
            UploadPhotos(false);
            return;
        }
        // The job list's blog-list lookup (filled by the program from the blog-list data controller) must
        // answer blog list kBlogList here, as the program's does.
        m_hub.TaskMaintenance().ResumeTasksExceptCategories({3});
        if (m_s.isScheduled())
            BringSchedulerToTheMinute();
        m_say(QStringLiteral("resumed"));
    }

    // The program's scheduler thread (made before the hub, loaded after sign-in) at the jobs' minute.
    void BringSchedulerToTheMinute()
    {
        if (!PvJScheduler)
            return;
        TPvJScheduler::SetClock([] { return kScheduledMinute + 1.0 / 86400; });
        PvJScheduler->Active = true;
        PvJScheduler->Wake();
    }

    // True once nothing this driver started is still on its way: scheduled jobs have been started too.
    bool Settled() const
    {
        if (m_s.Name == QLatin1String("photos"))
            return m_photosDone >= m_photosSent;
        if (m_s.isScheduled()) {
            // a job with its schedule entry waits for the scheduler, which is at the jobs' minute; one
            // stored as scheduled without an entry waits for nothing (the caller reports it)
            TPvQjExecResultRec r;
            for (const TPvQjDBStoredJobRec& stored : m_dbTask->DBInfo()->LoadJobs(r))
                if (pv::isDateTimeSet(stored.ScheduleTime))
                    return false;
        }
        return true;
    }

private:
    // Stores the photos first (store) or finds the stored ones, then uploads them in one request.
    void UploadPhotos(bool store)
    {
        m_hub.OnUploadPhotoComplete = [this](const TPvJQeTaskUploadPhotoCompleteInfoRec& r) {
            ++m_photosDone;
            m_say(QStringLiteral("uploaded %1 %2").arg(r.PhotoId).arg(r.Uploaded ? 1 : 0));
        };
        TPvLkPMUploadPhotoRec upload;
        for (int i = 0; i < kPhotoCount; ++i) {
            const QByteArray bytes = photoBytes(m_s.Tag, i);
            const QString key = photoKey(bytes);
            TPvQjExecResultRec r;
            const std::int64_t id = store ? m_dbTask->Photo()->StorePicture(key, QStringLiteral("jpg"), "T", bytes, r)
                                          : m_dbTask->Photo()->FindPhotoByKey(key, r);
            if (id <= 0)
                continue;
            m_say(QStringLiteral("photo %1 %2").arg(id).arg(key));
            upload.PhotoIds.append(std::int32_t(id));
        }
        upload.Targets = {TPvLkSelectedAlbumRec{kFtpFolder, QString(), 7}};
        m_photosSent = int(upload.PhotoIds.size());
        m_photosDone = 0;
        if (!upload.PhotoIds.isEmpty())
            m_hub.PhotoManager()->UploadPhoto(upload);
        m_say(QStringLiteral("sent"));
    }

    void FirstStatus()
    {
        TPvQjNoteInfoRec note;
        note.Content = QStringLiteral("Status %1").arg(m_s.Tag);
        TPvQjExecResultRec r;
        const std::int32_t noteId = m_dbTask->Note()->AddNote(note, r);
        if (noteId <= 0)
            throw std::runtime_error("the note was not stored");
        note.Id = noteId;
        m_say(QStringLiteral("note %1").arg(noteId));
        TPvLkQeTaskPublisMicroBlogStatusRec status;
        status.StatusKind = 1;
        status.Note = note;
        status.AccountId = kMicroBlogAccount;
        status.StatusText = note.Content;
        status.ScheduleTime = pv::kDateTimeNotSet;
        m_hub.PublishMicroBlogStatuses({status}, 0, 0, 0);
        QString ids;
        for (const TPvQjDBStoredJobRec& stored : m_dbTask->DBInfo()->LoadJobs(r))
            ids += QStringLiteral(" %1").arg(stored.Job.JobId);
        m_say(QStringLiteral("stored") + ids);
        m_say(QStringLiteral("sent"));
    }

    // One scheduled status of a new note per kind, all from the one account.
    void FirstStatuses()
    {
        TPvLkQeTaskPublisMicroBlogStatusArray statuses;
        for (qsizetype i = 0; i < m_s.Entries.size(); ++i) {
            TPvQjNoteInfoRec note;
            note.Content = statusText(m_s.Tag, int(i));
            TPvQjExecResultRec r;
            const std::int32_t noteId = m_dbTask->Note()->AddNote(note, r);
            if (noteId <= 0)
                throw std::runtime_error("the note was not stored");
            note.Id = noteId;
            m_say(QStringLiteral("note %1 %2").arg(noteId).arg(m_s.Entries[i]));
            TPvLkQeTaskPublisMicroBlogStatusRec status;
            status.StatusKind = std::uint8_t(m_s.Entries[i]);
            status.Note = note;
            status.AccountId = kMicroBlogAccount;
            status.StatusText = note.Content;
            if (status.StatusKind == PvHubStatusKind::DirectMessage)
                status.ReplyTo = messageRecipient();
            status.ScheduleTime = kScheduledMinute;
            statuses.append(status);
        }
        m_hub.PublishMicroBlogStatuses(statuses, 0, 0, 0);
        QString ids;
        TPvQjExecResultRec r;
        for (const TPvQjDBStoredJobRec& stored : m_dbTask->DBInfo()->LoadJobs(r))
            ids += QStringLiteral(" %1").arg(stored.Job.JobId);
        m_say(QStringLiteral("stored") + ids);
        m_say(QStringLiteral("sent"));
        if (m_s.has("due"))
            BringSchedulerToTheMinute();
    }

    TdmQeTaskManager& m_hub;
    pv::IntfPtr<IPvQjDBTask> m_dbTask;
    Scenario m_s;
    std::function<void(const QString&)> m_say;
    int m_photosSent = 0;
    int m_photosDone = 0;
};

} // namespace crashtest
