#pragma once
// The import worker: turns listed document files into new entries one after the other, each into
// a new article of the import task (the task's document work runs on the main thread, where the task
// lives), and reports each step to the import wizard's hidden window.
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "platform/Interfaces.h"
#include "platform/MessageWindow.h"

#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>
#include <thread>

struct IPvQjArticleTaskUI;

// Accepted files by lower-cased extension: 1 .pvdoc, 2 .txt, 3 .rtf, 4 .htm/.html; 0 not accepted.
std::uint8_t ImportFileType(const QString& fileName);
// Files above this size are refused before they are read.
inline constexpr qint64 kMaxImportFileSize = 32LL * 1024 * 1024;

struct TPvJImportFileRec {
    std::int32_t FileId = 0;
    std::uint8_t FileType = 0;
    QString FileName;
};
using TPvJImportFileArray = QList<TPvJImportFileRec>;

struct TPvJImportFileInfoRec {
    std::uint8_t EditorKind = 0; // 0 rich-text editor, 1 HTML editor
    TPvLkTagInfoArray Tags;
    TPvJImportFileArray Files;
};

struct TPvQjImportFileCompleteRec {
    std::int32_t FileId = 0;
    bool Success = false;
    QString ErrorText;
    std::int32_t ArticleId = 0;
    QString Title;
};

struct TPvJImportCountsRec {
    int Successful = 0;
    int Failed = 0;
    int Aborted = 0;
};

// Messages of the wizard's hidden window.
inline constexpr int WM_IMPORT_FILE_COMPLETE = 3434; // wParam: TPvQjImportFileCompleteRec*
inline constexpr int WM_IMPORT_FINISH = 3435;        // lParam: TPvJImportCountsRec*
inline constexpr int WM_IMPORT_START = 3436;         // wParam: number of files
inline constexpr int WM_IMPORT_ERROR = 3437;         // wParam: QString*
// Worker to main thread, answered at once (not part of the window's published set).
inline constexpr int WM_IMPORT_FILE_START = 3438;    // wParam: file id
inline constexpr int WM_IMPORT_RUN_FILE = 3439;      // wParam: TPvJImportFileRec*, lParam: TPvQjImportFileCompleteRec*
inline constexpr int WM_IMPORT_ABORT_REQUEST = 3440; // result: number of files marked aborted
inline constexpr int WM_IMPORT_COMMIT = 3441;        // result: files of the group that failed with its commit

// Imported files are committed together, each under a savepoint of its own: a group ends after this
// many files or this much time from its first file, whichever comes first, and at the end of the
// run, before an abort and on an error. A crash loses at most the open group.
inline constexpr int kImportGroupFiles = 25;
inline constexpr qint64 kImportGroupMilliseconds = 1000;

class TPvJThreadImportFile {
public:
    explicit TPvJThreadImportFile(pv::MessageTarget target);
    ~TPvJThreadImportFile(); // aborts and joins
    TPvJThreadImportFile(const TPvJThreadImportFile&) = delete;
    TPvJThreadImportFile& operator=(const TPvJThreadImportFile&) = delete;

    void Start(const TPvJImportFileInfoRec& Info);
    void Abort() { m_abort = true; }
    void Join();
    bool Started() const { return m_thread.joinable(); }
    TPvJImportCountsRec Counts() const { return m_counts; }

    // One file into a new article of the task, on the calling (main) thread: New, import, the
    // properties of an imported entry, save, all in one batch of the task's entry store (a savepoint
    // when the caller holds a batch open). Fills the record; never raises.
    static void ImportOneFile(IPvQjArticleTaskUI* Task, const TPvJImportFileInfoRec& Info, const TPvJImportFileRec& File,
                              TPvQjImportFileCompleteRec& Result);

    // The entry store the task saves through; raises when the task has none.
    static pv::IntfPtr<IPvQjDBTaskArticle> EntryStoreOf(IPvQjArticleTaskUI* Task);

private:
    void execute();

    pv::MessageTarget m_target;
    TPvJImportFileInfoRec m_info;
    std::thread m_thread;
    std::atomic<bool> m_abort{false};
    TPvJImportCountsRec m_counts;
};
