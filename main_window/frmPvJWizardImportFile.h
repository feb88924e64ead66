#pragma once
// The import-files wizard: the user lists document files and picks tags; the import worker turns
// each file into a new tagged entry, with the progress per file and a summary at the end.
#include "core/ui/frmPvQjWizard.h"
#include "main_window/PvJThreadImportFile.h"
#include "editor/PvQjArticleTaskIntf.h"
#include "platform/Interfaces.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TframArticleTagView;
namespace pv {
class MessageWindow;
}

// Row states of the file list.
inline constexpr int kImportWaiting = 0;
inline constexpr int kImportImporting = 1;
inline constexpr int kImportSuccessful = 2;
inline constexpr int kImportFailed = 3;
inline constexpr int kImportAborted = 4;

class TfrmPvJWizardImportFile : public TfrmPvQjWizard {
    Q_OBJECT
public:
    TfrmPvJWizardImportFile(QWidget* Owner, const pv::IntfPtr<IPvQjArticleTaskUI>& Task);
    ~TfrmPvJWizardImportFile() override;

    // Opens the wizard modally on a new import task; the program's "Import" command.
    static void ShowImportWizard(const pv::IntfPtr<IPvQjArticleTaskUI>& Task, bool ContinueMode);
    void ShowImportFiles(bool ContinueMode);
    // Prepares the wizard as ShowImportFiles does, without running it (tests drive it shown).
    void PrepareImportFiles(bool ContinueMode);

    // The path box's Add: error messages for a missing file or an unsupported type.
    void AddPath(const QString& Path);
    // Files from the file dialog: duplicates and unsupported files are skipped silently.
    void AddFiles(const QStringList& Paths);
    void RemoveFile(int Row);
    int FileCount() const;
    int FileStatus(int Row) const;
    QString FileStatusText(int Row) const;
    bool Importing() const { return m_importing; }
    TPvJImportCountsRec Counts() const { return m_counts; }
    // Tags given to every imported entry (the tag page's choice adds to them).
    void SetImportTags(const TPvLkTagInfoArray& Tags) { m_presetTags = Tags; }

    // Runs after each file's row is updated, on the main thread.
    std::function<void(const TPvQjImportFileCompleteRec& Result)> OnFileImported;
    // The file dialog; tests put their own chooser here. Returns the chosen paths.
    using FileChooser = std::function<QStringList(QWidget* Owner, const QString& Filter)>;
    static void SetFileChooser(FileChooser Chooser);

    enum { PageEditorChoice = 0, PageProgress = 1, PageFileList = 2, PageTags = 3, PageSummary = 4 };

    QLineEdit* edFilePath = nullptr;
    QRadioButton* rbHTMLEditor = nullptr;
    QRadioButton* rbWYSIWYGEditor = nullptr;
    QProgressBar* pbImport = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblSuccessful = nullptr;
    QLabel* lblFailed = nullptr;
    QLabel* lblAborted = nullptr;
    QTreeWidget* grdFiles = nullptr;

protected:
    void DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;
    void DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void showPageOf(int Page);
    void startImport();
    void cancel();
    void browse();
    bool addRow(const QString& Path, std::uint8_t Type);
    QTreeWidgetItem* rowOf(std::int32_t FileId) const;
    void setFileStatus(std::int32_t FileId, int Status, const QString& Error);
    void updateProgressText();
    void finish(const TPvJImportCountsRec& Counts);
    // Commits the open group of imported files; returns how many of them failed with it.
    int commitGroup();

    pv::IntfPtr<IPvQjArticleTaskUI> m_task;
    pv::IntfPtr<IPvQjDBTaskArticle> m_group;                        // the store whose group batch is open
    QList<std::pair<std::int32_t, TPvQjDBArticleRowRec>> m_pending; // its saved files, for the lists
    std::unique_ptr<pv::MessageWindow> m_window;
    std::unique_ptr<TPvJThreadImportFile> m_worker;
    TframArticleTagView* m_tagView = nullptr;
    TPvLkTagInfoArray m_presetTags;
    TPvJImportFileInfoRec m_info;
    TPvJImportCountsRec m_counts;
    bool m_continueMode = false;
    bool m_importing = false;
    std::int32_t m_nextFileId = 1;
    QWidget* m_pages[5] = {};
};
