#pragma once
// The list of photos one add-photo run works on, and the run itself: the wizard fills the list with
// files or web addresses, starts the add-photo thread and follows each row's status and progress.
// The thread's reports reach the list on the main thread while the thread waits. Main thread only.
#include "photos/PvJThreadAddPhoto.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QWidget;
namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TdmAddPhoto {
public:
    // The session's token (dmQessikDB) when none is given; raises pv::Exception without an open database.
    TdmAddPhoto();
    explicit TdmAddPhoto(const TPvQjDBAuthenticateToken& token);
    // A run works on the given store (one no other thread uses).
    explicit TdmAddPhoto(pv::IntfPtr<IPvQjDBTaskPhoto> store);
    // A running run is cancelled and waited for; its reports after this are dropped.
    ~TdmAddPhoto();
    TdmAddPhoto(const TdmAddPhoto&) = delete;
    TdmAddPhoto& operator=(const TdmAddPhoto&) = delete;

    // Blank links and links listed already (letter case aside) are ignored; false then.
    bool AddToList(const QString& link);
    void ClearList();
    // The focused row.
    void DeleteCurrent();
    bool IsListEmpty() const;
    bool IsRunning() const { return m_running; }
    // Shows the focused row's picture: a file in the photo editor's preview, an http or https
    // address through the program's browser hook. Nothing else is opened.
    void OpenCurrentLink(QWidget* owner = nullptr);

    // Starts the run of every listed row (once per object).
    void Start(int albumId, const TPvLkTagInfoArray& tags, bool storeInDatabase, bool local);
    void Cancel();
    // Web photos larger than this fail; without this call the option "PHOTO_DL_MAX_MB" (megabytes,
    // 200 by default) decides. The timeouts are the transport's when 0.
    void SetDownloadLimits(std::int64_t maxBytes, int connectMs = 0, int readMs = 0);
    static inline const QString kDownloadLimitOption = QStringLiteral("PHOTO_DL_MAX_MB");
    static constexpr int kDefaultDownloadLimitMB = 200;

    int AlbumId() const { return m_albumId; }
    std::int64_t LastPhotoId() const { return m_lastPhotoId; }
    TPvJAddPhotoThread& Thread() const { return *m_thread; }

    // The rows: Status, PhotoId (the row id), PhotoLink, Progress.
    std::shared_ptr<pv::DataTable> SelectedPhotoTable;
    std::unique_ptr<pv::DataCursor> cdsSelectedPhoto;

    std::function<void(int count)> OnStart;
    // After a row reached a status other than 0 and 1.
    std::function<void()> OnPhotoDone;
    std::function<void(bool cancelled)> OnCancelled;
    std::function<void(int added, int failed, int skipped, int albumId, std::int64_t lastPhotoId)> OnFinished;
    // After every status or progress change.
    std::function<void()> OnListChanged;

    // The row's status (-1 when no row has the id).
    int StatusOf(int rowId) const;
    int ProgressOf(int rowId) const;

private:
    struct Sync;
    void init();
    void setStatus(int rowId, int status);
    void setProgress(int rowId, int percent);
    void finished(bool cancelled, const TPvJAddPhotoCountersRec& counters);

    std::unique_ptr<TPvJAddPhotoThread> m_thread;
    std::shared_ptr<Sync> m_sync;
    bool m_running = false;
    bool m_started = false;
    bool m_limitSet = false;
    int m_albumId = -1;
    std::int64_t m_lastPhotoId = 0;
};
