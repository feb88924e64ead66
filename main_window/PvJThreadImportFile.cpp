/*
 * Imports a list of files one after the other, split between two threads. The worker's execute
 * does no document work: it sends a message for each step, waits for the answer, counts the
 * outcomes and decides when a group of files is committed. ImportOneFile is the main-thread part,
 * which creates, fills and saves one article inside a batch of the task's entry store. Start
 * copies the job before the thread exists, and the destructor aborts and joins, because the thread
 * works on this object.
 */
#include "main_window/PvJThreadImportFile.h"

#include "editor/PvQjArticleTask.h"
#include "editor/PvQjArticleTaskProperties.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <cmath>
#include <pthread.h>

std::uint8_t ImportFileType(const QString& fileName)
{
    return TPvQjArticleTask::GetImportFileKind(fileName);
}

TPvJThreadImportFile::TPvJThreadImportFile(pv::MessageTarget target) : m_target(std::move(target)) {}

TPvJThreadImportFile::~TPvJThreadImportFile()
{
    // The flag goes up before the join, so the worker stops at its next file instead of working
    // through the rest of the list.
    m_abort = true;
    Join();
}

void TPvJThreadImportFile::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void TPvJThreadImportFile::Start(const TPvJImportFileInfoRec& Info)
{
    // A thread that has finished stays joinable until Join is called, so a second Start is ignored
    // even after the run is over.
    if (m_thread.joinable())
        return; // started once
    m_info = Info;
    m_counts = {};
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "ImportFileThread");
        execute();
    });
}

void TPvJThreadImportFile::ImportOneFile(IPvQjArticleTaskUI* Task, const TPvJImportFileInfoRec& Info, const TPvJImportFileRec& File,
                                         TPvQjImportFileCompleteRec& Result)
{
    // The record starts out as a failure with its file id set, so each early return or throw below
    // leaves a valid failed result; Success turns true only at the end of the try block.
    Result.FileId = File.FileId;
    Result.Success = false;
    Result.ErrorText.clear();
    try {
        if (!Task)
            throw pv::Exception(QStringLiteral("No article task to import into."));
        const QFileInfo file(File.FileName);
        if (!file.isFile() || !file.isReadable())
            throw pv::Exception(QStringLiteral("The file cannot be read."));
        // The limit itself is accepted: 33,554,432 bytes pass and one byte more is refused, with
        // 33,554,432 / 1,048,576 giving the 32 in the message.
        if (file.size() > kMaxImportFileSize)
            throw pv::Exception(QStringLiteral("The file is larger than %1 MB.").arg(kMaxImportFileSize / (1024 * 1024)));
        // One batch per file: New's reads and the save share it, and it commits at the end (into the
        // caller's open batch when there is one); every way out before that rolls it back, so a
        // failed file leaves nothing behind.
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        Task->GetProperties(p);
        const pv::IntfPtr<IPvQjDBTaskArticle> store = EntryStoreOf(Task);
        TPvQjExecResultRec batch;
        store->BeginBatch(batch);
        if (batch.Failed)
            throw pv::Exception(batch.Message);
        // The guard is made only after BeginBatch has succeeded, so a batch that never opened is
        // not rolled back. It holds a plain pointer, which stays valid because store is declared
        // earlier and therefore destroyed later.
        struct Rollback {
            IPvQjDBTaskArticle* store;
            bool done = false;
            ~Rollback()
            {
                if (!done)
                    store->RollbackBatch();
            }
        } rollback{store.get()};
        // Every file becomes an article of its own.
        Task->New(0, Info.EditorKind, -2, pv::Now());
        Task->LoadContentIntoEditor(true);
        QString title;
        double dateTime = pv::Now();
        if (!Task->ImportFile(File.FileName, true, title, dateTime)) {
            Result.ErrorText = QStringLiteral("Error occured when importing file.");
            return;
        }
        // The whole part is the day and the fraction the time of day: 45000.75 gives the entry
        // date 45000 and the entry time 0.75, which is 18:00.
        const double day = std::floor(dateTime);
        p->SetArticleId(0);
        p->SetTitle(title);
        p->SetEntryDate(day);
        p->SetEntryTime(dateTime - day);
        p->SetSaveDateTime(dateTime);
        p->SetLastPublishDateTime(-70000.0);
        p->SetTags(Info.Tags);
        if (!Task->Save()) {
            Result.ErrorText = QStringLiteral("The entry could not be saved.");
            return;
        }
        // Set before the commit because the failure branch rolls back by itself; with done still
        // false, its throw would make the guard roll back a second time.
        rollback.done = true;
        store->CommitBatch(batch);
        if (batch.Failed) {
            store->RollbackBatch();
            throw pv::Exception(batch.Message);
        }
        // Read after the commit, so a file whose commit failed reports no article id or title.
        Result.ArticleId = p->GetArticleId();
        Result.Title = p->GetTitle();
        Result.Success = true;
    } catch (const pv::Exception& e) {
        Result.ErrorText = e.message();
    } catch (const std::exception& e) {
        Result.ErrorText = QString::fromUtf8(e.what());
    }
}

pv::IntfPtr<IPvQjDBTaskArticle> TPvJThreadImportFile::EntryStoreOf(IPvQjArticleTaskUI* Task)
{
    if (!Task)
        throw pv::Exception(QStringLiteral("No article task to import into."));
    pv::IntfPtr<IPvQjArticleTaskProperties> p;
    Task->GetProperties(p);
    // A properties object without this interface and one with a null store both raise, so callers
    // can use the returned pointer unchecked.
    const auto entries = pv::queryInterface<IPvQjArticleTaskEntryStore>(p);
    if (!entries || !entries->EntryStore())
        throw pv::Exception(QStringLiteral("The article has no properties."));
    return entries->EntryStore();
}

// A normal run sends start, then file start, run and complete for each file, with commits in
// between, and finish last. An exception sends an error message in place of finish; a dropped
// start or run message ends the thread without further messages.
void TPvJThreadImportFile::execute()
{
    int inGroup = 0; // files run since the last commit
    QElapsedTimer groupAge;
    // The wizard commits the open group; files it loses that way turn failed.
    const auto commitGroup = [&] {
        if (inGroup == 0)
            return;
        // Cleared before the send, so that if the send raises, the commitGroup call in the catch
        // block finds no open group and does not send again.
        inGroup = 0;
        const pv::SendResult r = m_target.send(WM_IMPORT_COMMIT);
        // Files were counted as successful when they ran, so those lost with the commit are moved
        // over: 20 successful and 5 failed with an answer of 3 become 17 and 8.
        if (r.handled() && r.value > 0) {
            m_counts.Successful -= static_cast<int>(r.value);
            m_counts.Failed += static_cast<int>(r.value);
        }
    };
    try {
        const pv::SendResult started = m_target.send(WM_IMPORT_START, m_info.Files.size());
        if (started.dropped())
            return; // the wizard is gone
        if (!started.handled() || started.value == 0)
            throw pv::Exception(QStringLiteral("No article task to import into."));
        for (const TPvJImportFileRec& file : m_info.Files) {
            // The flag is looked at only between files, so a file under way is completed. The open
            // group is committed first, which keeps the work done so far, and finish is still sent
            // after the break with the aborted count.
            if (m_abort) {
                commitGroup();
                const pv::SendResult r = m_target.send(WM_IMPORT_ABORT_REQUEST);
                m_counts.Aborted = r.handled() ? static_cast<int>(r.value) : 0;
                break;
            }
            m_target.send(WM_IMPORT_FILE_START, file.FileId);
            if (inGroup == 0)
                groupAge.start();
            TPvQjImportFileCompleteRec result;
            result.FileId = file.FileId;
            // The handler receives a pointer to a copy, so it cannot change the job's list. Both
            // pointers lead to locals of this loop and are valid only until send returns.
            TPvJImportFileRec copy = file;
            const pv::SendResult r = m_target.send(WM_IMPORT_RUN_FILE, reinterpret_cast<qintptr>(&copy), reinterpret_cast<qintptr>(&result));
            if (r.dropped())
                return; // the wizard is gone
            if (!r.handled() && result.ErrorText.isEmpty())
                result.ErrorText = QStringLiteral("Error occured when importing file.");
            if (result.Success)
                ++m_counts.Successful;
            else
                ++m_counts.Failed;
            m_target.send(WM_IMPORT_FILE_COMPLETE, reinterpret_cast<qintptr>(&result));
            // The age is checked only after a file ends: a single file taking 1.2 seconds closes
            // its group alone, while 24 files done in 0.9 seconds wait for the next one.
            if (++inGroup >= kImportGroupFiles || groupAge.elapsed() >= kImportGroupMilliseconds)
                commitGroup();
        }
        commitGroup();
        // Copied after the last commit, which may still have turned successful files into failed
        // ones.
        TPvJImportCountsRec counts = m_counts;
        m_target.send(WM_IMPORT_FINISH, 0, reinterpret_cast<qintptr>(&counts));
    } catch (const pv::Exception& e) {
        QString message = e.message();
        commitGroup();
        m_target.send(WM_IMPORT_ERROR, reinterpret_cast<qintptr>(&message));
    } catch (const std::exception& e) {
        QString message = QString::fromUtf8(e.what());
        commitGroup();
        m_target.send(WM_IMPORT_ERROR, reinterpret_cast<qintptr>(&message));
    }
}
