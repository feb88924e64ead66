#pragma once
// What the crash child does in each scenario, before the kill and after the restart: the hub's own
// requests (UIPublishPost, PublishMicroBlogStatuses), the start-up question's resumption and the
// scheduler thread at the jobs' minute.
#include "companion/PvBlogService/PvBlogServiceIntf.h"
#include "task_hub/PvJBlogServiceLink.h"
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

// A scheduled job's minute: fixed, so that a restarted process can be put at that minute by its clock.
// 2031-05-14 10:30 local, as a date-time number.
constexpr double kScheduledMinute = 47982.0 + 10.5 / 24.0;

struct Scenario {
    QString Database;
    // "publish" (a post job per entry, sent at once), "scheduled" (a post job per entry at kScheduledMinute),
    // "status" (one microblog status of a new note, sent at once) or "photos" (kPhotoCount photos stored,
    // then uploaded to the FTP folder kFtpFolder; after the restart the stored ones are uploaded again)
    QString Name;
    QString Tag;
    QList<std::int32_t> Entries;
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
        if (m_s.Name == QLatin1String("photos")) {
            UploadPhotos(true);
            return;
        }
        const bool scheduled = m_s.Name == QLatin1String("scheduled");
        // The publish wizard's request: every entry to the one blog list.
        TPvLkNMPublishBlogToRec request;
        for (const std::int32_t entry : m_s.Entries)
            request.Articles.append({entry, 0, entryTitle(m_s.Tag, entry)});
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
        // The program's scheduler thread (made before the hub, loaded after sign-in) at the jobs' minute.
        if (m_s.Name == QLatin1String("scheduled") && PvJScheduler) {
            TPvJScheduler::SetClock([] { return kScheduledMinute + 1.0 / 86400; });
            PvJScheduler->Active = true;
            PvJScheduler->Wake();
        }
        m_say(QStringLiteral("resumed"));
    }

    // True once nothing this driver started is still on its way: scheduled jobs have been started too.
    bool Settled() const
    {
        if (m_s.Name == QLatin1String("photos"))
            return m_photosDone >= m_photosSent;
        if (m_s.Name == QLatin1String("scheduled")) {
            TPvQjExecResultRec r;
            for (const TPvQjDBStoredJobRec& stored : m_dbTask->DBInfo()->LoadJobs(r))
                if (stored.Job.Status == 5 || pv::isDateTimeSet(stored.ScheduleTime))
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

    TdmQeTaskManager& m_hub;
    pv::IntfPtr<IPvQjDBTask> m_dbTask;
    Scenario m_s;
    std::function<void(const QString&)> m_say;
    int m_photosSent = 0;
    int m_photosDone = 0;
};

} // namespace crashtest
