#pragma once
// "Share Photo": shares local photos to the chosen web albums, FTP folders and blogs through the task
// hub and follows the upload until every photo is reported.
#include "core/ui/frmPvQjWizard.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

struct TPvLkPhotoToUploadRec {
    std::int64_t PhotoId = 0;
    std::uint8_t Kind = 0;
};
using TPvLkPhotoToUploadArray = QList<TPvLkPhotoToUploadRec>;

class QCheckBox;
class QLabel;
class QModelIndex;
class QProgressBar;
class QRadioButton;
class QToolButton;
class TframOnlineAlbum;
struct TPvJQeTaskUploadPhotoCompleteInfoRec;

class TfrmPvJWizardUploadPhoto : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardUploadPhoto(QWidget* parent = nullptr);
    ~TfrmPvJWizardUploadPhoto() override;

    // Shows the wizard modally on the photos; the modal result (Cancel at once without photos).
    int Execute(const TPvLkPhotoToUploadArray& Photos);
    // Convenience for the callers: a new wizard over owner, run and freed.
    static int Run(QWidget* owner, const TPvLkPhotoToUploadArray& Photos);

    // The private message the main window gets after each reported photo.
    static constexpr int kPhotoUploadedMessage = 2322;

    enum Page { SelectPage = 0, ProgressPage = 1, OptionsPage = 2 };

    // The photos the wizard shares.
    const TPvLkPhotoToUploadArray& Photos() const { return m_photos; }
    // The hub's task of the running upload (0 before it starts).
    std::int32_t TaskId() const { return m_taskId; }
    // Photos whose every target reported, and those of them that went online everywhere.
    int DonePhotos() const { return m_done; }
    int PublishedPhotos() const { return m_published; }
    // Every status text shown on the progress page, in order (the last is the one shown).
    const QStringList& Statuses() const { return m_statuses; }

    TframOnlineAlbum* framOnlineAlbum = nullptr;
    QToolButton* btnAction = nullptr;
    QAction* acSelectAll = nullptr;
    QAction* acUnselectAll = nullptr;
    QLabel* lblShareWith = nullptr;
    QRadioButton* rbPrivate = nullptr;
    QRadioButton* rbPublic = nullptr;
    QCheckBox* cbFriends = nullptr;
    QCheckBox* cbFamily = nullptr;
    QProgressBar* aniProgress = nullptr; // the animation: busy while the upload runs
    QLabel* lblStatus = nullptr;
    QProgressBar* pbProgress = nullptr;

    void ApplyTheme(const TPvQjThemeInfoRec& ThemeInfo) override;
    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void DoNextPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;
    void DoBackPage(int PageIndex, TPvQjPageInfoRec& PageInfo) override;

private:
    void buildPages();
    void showSelectPage();
    void showOptionsPage();
    void startUpload();
    void cancelClick();
    void subscribeHub();
    void unsubscribeHub();
    void uploadReported(const TPvJQeTaskUploadPhotoCompleteInfoRec& report);
    // The double-clicked target ticked, then Next.
    void targetDoubleClicked(const QModelIndex& index);
    void setStatus(const QString& text);

    TPvLkPhotoToUploadArray m_photos;
    std::int32_t m_taskId = 0;
    bool m_subscribed = false;
    bool m_closing = false;
    bool m_swallowRelease = false;
    // per photo: the reports still awaited and whether one of its targets failed
    QHash<std::int64_t, int> m_awaited;
    QHash<std::int64_t, bool> m_failed;
    int m_done = 0;
    int m_published = 0;
    QStringList m_statuses;
};
