#pragma once
// "Backup Photo": copies the photos of chosen web albums into the local photo store through the
// task hub, thumbnails only or with the full pictures.
#include "core/ui/frmPvQjWizard.h"
#include "photos/dmOnlineAlbum.h"

#include <QStringList>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QRadioButton;
class QTimer;
class TframOnlineAlbum;
struct TPvLkQeTaskTotalPhotoInAlbumRec;
struct TPvLkQeTaskSelectedAlbumRec;

class TfrmPvJWizardImportPhoto : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardImportPhoto(QWidget* parent = nullptr);
    ~TfrmPvJWizardImportPhoto() override;

    // Shows the wizard modally; on OK (or once any photo was stored) the photo tags are rebuilt.
    // The modal result.
    int Execute();

    // The private message the main window gets after each stored photo.
    static constexpr int kPhotoBackedUpMessage = 2323;
    // How long the last status stays before the wizard closes (a timer; tests shorten it).
    static int& FinishPauseMs();

    enum Page { SelectPage = 0, OptionsPage = 1, ProgressPage = 2 };

    std::int32_t TaskId() const { return m_taskId; }
    const TPvLkPhotoAccountAlbumArray& Request() const { return m_request; }
    // Every status text shown on the progress page, in order (the last is the one shown).
    const QStringList& Statuses() const { return m_statuses; }
    // The backup ended and something of it failed (the wizard stays open to say so).
    bool EndedWithErrors() const { return m_finished && m_failed; }

    TframOnlineAlbum* framOnlineAlbum = nullptr;
    QLabel* lblBackupType = nullptr;
    QRadioButton* rbThumbnailOnly = nullptr;
    QRadioButton* rbOriginal = nullptr;
    QProgressBar* aniProgress = nullptr; // the animation: busy while the backup runs
    QLabel* lblStatus = nullptr;
    QLabel* lblPhoto = nullptr;
    QProgressBar* pbPhoto = nullptr;
    QProgressBar* pbAlbum = nullptr;

    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;
    void done(int r) override;
    // Closing the window while the backup runs stops it.
    void reject() override;

protected:
    void DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;
    void DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;

private:
    void buildPages();
    void showSelectPage();
    void showOptionsPage();
    void startBackup();
    void cancelClick();
    void stopTask();
    void setStatus(const QString& text);
    void subscribeHub();
    void unsubscribeHub();
    // Runs the handler on the main thread while the wizard is open (the hub raises these on the
    // photo library's workers).
    void post(std::function<void()> handler);

    void accountStarted(std::int32_t accountId);
    void listProgress(std::int32_t percent);
    void albumCounted(const TPvLkQeTaskTotalPhotoInAlbumRec& album);
    void photoStored(std::int32_t newId, std::int32_t albumId, std::int32_t albumFlag);
    void albumEnded(const TPvLkQeTaskSelectedAlbumRec& album);
    void accountEnded(std::int32_t taskId);
    void finished();
    void showPhotoCount();

    TPvLkPhotoAccountAlbumArray m_request;
    std::int32_t m_taskId = 0;
    int m_account = -1;  // index of the account being backed up
    QString m_accountName;
    int m_albumsCounted = 0;
    TPvLkSelectedAlbumRec m_album; // the album whose photos come now
    bool m_inAlbum = false;
    int m_photoTotal = 0;
    int m_photosDone = 0;
    int m_imported = 0;
    int m_storedAny = 0;
    int m_accountsEnded = 0;
    bool m_failed = false;
    bool m_finished = false;
    bool m_subscribed = false;
    bool m_closing = false;
    QTimer* m_finishTimer = nullptr;
    QStringList m_statuses;
};
