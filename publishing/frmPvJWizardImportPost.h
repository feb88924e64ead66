#pragma once
// "Post Backup": brings the posts, pages and comments of chosen blogs into the database through the
// task hub's import, shows its progress and ends with statistics per blog and kind and the items
// that were skipped or failed. Pages: 0 mode, 1 blogs, 2 progress, 3 result, 4 options (5 to 7 are
// never shown).
#include "core/ui/frmPvQjWizard.h"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMovie;
class QProgressBar;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;
class TdmImportPostWizard;
class TframSelectBlogListTree;
struct TPvLkImportPostCompleteRec;
struct TPvLkNMImportBlogInputRec;
struct TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec;

class TfrmPvJWizardImportPost : public TfrmPvQjWizard {
    Q_OBJECT
public:
    enum WizardPage { pgMode = 0, pgBlogs = 1, pgProgress = 2, pgResult = 3, pgOptions = 4, pgRepublish = 5, pgSummary = 6, pgDestination = 7 };

    explicit TfrmPvJWizardImportPost(QWidget* parent = nullptr);
    ~TfrmPvJWizardImportPost() override;

    // Shows the blog page and runs the wizard modally.
    int ShowFromBlogPage();
    // The blog page as ShowFromBlogPage leaves it, without running the wizard.
    void PrepareBlogPage();

    // The import request of the options and the ticked blog lists (the collection id included).
    void FillRequest(TPvLkNMImportBlogInputRec& request);
    // A number field's value after correction to 1..99999 (the field shows it corrected).
    static int CorrectedNumber(QLineEdit* edit);
    std::int32_t TaskId() const { return m_taskId; }
    TdmImportPostWizard* Module() const { return m_module.get(); }

    // Page 1
    TframSelectBlogListTree* framBlogTree = nullptr;
    QToolButton* btnAction = nullptr;
    QMenu* pmAction = nullptr;
    QAction* acSelectAll = nullptr;
    QAction* acUnselectAll = nullptr;
    QAction* acNewBlogAccount = nullptr;
    // Page 0
    QRadioButton* rbBackupOnly = nullptr;
    QRadioButton* rbBackupAndRepublish = nullptr;
    // Page 2
    QLabel* imgProgress = nullptr;
    QMovie* aniProgress = nullptr;
    QLabel* lblMainText = nullptr;
    QLabel* lblBlogText = nullptr;
    QProgressBar* pbBlog = nullptr;
    QProgressBar* pbItem = nullptr;
    // Page 3
    QTabWidget* pcResult = nullptr;
    QTableView* grdStatistics = nullptr;
    QTableView* grdFailed = nullptr;
    // Page 4
    QGroupBox* gbPostOptions = nullptr;
    QRadioButton* rbPostAll = nullptr;
    QRadioButton* rbPostLast = nullptr;
    QRadioButton* rbPostSkip = nullptr;
    QLineEdit* edtPostCount = nullptr;
    QLabel* lblPostCount = nullptr;
    QGroupBox* gbRepeatedOptions = nullptr;
    QRadioButton* rbRepeatedSkip = nullptr;
    QRadioButton* rbRepeatedOverwrite = nullptr;
    QGroupBox* gbCommentOptions = nullptr;
    QRadioButton* rbCommentSkip = nullptr;
    QRadioButton* rbCommentAll = nullptr;
    QRadioButton* rbCommentLast = nullptr;
    QLineEdit* edtCommentCount = nullptr;
    QLabel* lblCommentCount = nullptr;
    QGroupBox* gbPageOptions = nullptr;
    QRadioButton* rbPageSkip = nullptr;
    QRadioButton* rbPageAll = nullptr;
    QRadioButton* rbPageLast = nullptr;
    QLineEdit* edtPageCount = nullptr;
    QLabel* lblPageCount = nullptr;
    QGroupBox* gbPictureOptions = nullptr;

    // Counters of the running backup.
    int BlogCount = 0;
    int BlogCounter = 0;
    int ItemCounter = 0;
    int RepublishCounter = 0;
    std::uint8_t CurrentKind = 0;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // Escape and the window's close button: on the progress page they cancel the backup instead.
    void reject() override;

    // The handlers of the hub's import events (public for the events' tests).
    void DoImportStart();
    void DoImportSectionBegin(std::int32_t blogListId, std::uint8_t kind);
    void DoImportBlogBegin(std::int32_t itemCount);
    void DoImportItemDone();
    void DoImportProgress(std::int32_t position);
    void DoBlogListBackupFailed(const TPvLkQeTaskIndividualBlogListBackupCompleteInfoRec& reply);
    void DoImportComplete(const TPvLkImportPostCompleteRec& reply);
    void DoRepublishStart(std::int32_t total);
    void DoRepublishItemDone();

private:
    void buildPages();
    void acNextExecute();
    void acBackExecute();
    void acCancelExecute();
    void showBlogPage();
    void showOptionsPage();
    void showResultPage();
    void nextFromBlogs();
    void startBackup();
    void cancelBackup();
    void newBlogAccount();
    void updateNumberFields();
    void placeProgress();
    void setMainText(const QString& text);
    void setBlogText(const QString& text);
    void showItemText();
    void subscribeHub();
    void unsubscribeHub();
    // Runs a hub event's work while the wizard is open and its backup runs (posted when raised on
    // another thread).
    void runEvent(std::function<void()> work, bool posted = false);

    std::unique_ptr<TdmImportPostWizard> m_module;
    std::recursive_mutex m_lock;
    std::int32_t m_taskId = 0;
    bool m_running = false;
    bool m_cancelling = false;
    bool m_closed = false;
    bool m_subscribed = false;
    int m_mainTextTop = 219;
    std::int32_t m_lastSectionBlog = 0;
};
