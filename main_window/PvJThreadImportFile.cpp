#include "main_window/PvJThreadImportFile.h"

#include "editor/PvQjArticleTask.h"
#include "editor/PvQjArticleTaskProperties.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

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
    Result.FileId = File.FileId;
    Result.Success = false;
    Result.ErrorText.clear();
    try {
        if (!Task)
            throw pv::Exception(QStringLiteral("No article task to import into."));
        const QFileInfo file(File.FileName);
        if (!file.isFile() || !file.isReadable())
            throw pv::Exception(QStringLiteral("The file cannot be read."));
        if (file.size() > kMaxImportFileSize)
            throw pv::Exception(QStringLiteral("The file is larger than %1 MB.").arg(kMaxImportFileSize / (1024 * 1024)));
        // One transaction per file: New's reads and the save share the store's batch, which Save
        // commits; every way out before that rolls it back, so a failed file leaves nothing behind.
        pv::IntfPtr<IPvQjArticleTaskProperties> p;
        Task->GetProperties(p);
        const auto entries = pv::queryInterface<IPvQjArticleTaskEntryStore>(p);
        if (!entries)
            throw pv::Exception(QStringLiteral("The article has no properties."));
        const pv::IntfPtr<IPvQjDBTaskArticle> store = entries->EntryStore();
        TPvQjExecResultRec batch;
        store->BeginBatch(batch);
        if (batch.Failed)
            throw pv::Exception(batch.Message);
        struct Rollback {
            IPvQjDBTaskArticle* store;
            ~Rollback() { store->RollbackBatch(); } // nothing left to roll back after Save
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
        Result.ArticleId = p->GetArticleId();
        Result.Title = p->GetTitle();
        Result.Success = true;
    } catch (const pv::Exception& e) {
        Result.ErrorText = e.message();
    } catch (const std::exception& e) {
        Result.ErrorText = QString::fromUtf8(e.what());
    }
}

void TPvJThreadImportFile::execute()
{
    try {
        const pv::SendResult started = m_target.send(WM_IMPORT_START, m_info.Files.size());
        if (started.dropped())
            return; // the wizard is gone
        if (!started.handled() || started.value == 0)
            throw pv::Exception(QStringLiteral("No article task to import into."));
        for (const TPvJImportFileRec& file : m_info.Files) {
            if (m_abort) {
                const pv::SendResult r = m_target.send(WM_IMPORT_ABORT_REQUEST);
                m_counts.Aborted = r.handled() ? static_cast<int>(r.value) : 0;
                break;
            }
            m_target.send(WM_IMPORT_FILE_START, file.FileId);
            TPvQjImportFileCompleteRec result;
            result.FileId = file.FileId;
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
        }
        TPvJImportCountsRec counts = m_counts;
        m_target.send(WM_IMPORT_FINISH, 0, reinterpret_cast<qintptr>(&counts));
    } catch (const pv::Exception& e) {
        QString message = e.message();
        m_target.send(WM_IMPORT_ERROR, reinterpret_cast<qintptr>(&message));
    } catch (const std::exception& e) {
        QString message = QString::fromUtf8(e.what());
        m_target.send(WM_IMPORT_ERROR, reinterpret_cast<qintptr>(&message));
    }
}
