#pragma once
// The photo editor window's data: the database row of the photo it shows, the photos it steps
// through, the picture's bytes and the locations offered. Main thread only.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <memory>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

// Where a photo's picture came from.
enum class TPvJPhotoPictureSource { Stored, LinkedFile, Missing };

class TdmPhotoEditor {
public:
    // Opens the photo's row; the photo list holds that photo alone until SetPhotoList.
    explicit TdmPhotoEditor(std::int64_t photoId);
    ~TdmPhotoEditor();
    TdmPhotoEditor(const TdmPhotoEditor&) = delete;
    TdmPhotoEditor& operator=(const TdmPhotoEditor&) = delete;

    // Reloads cdsPhoto with the photo's row; false (list empty) when no photo has the id.
    bool OpenPhoto(std::int64_t photoId);
    // Whether the photo is still stored.
    static bool PhotoExists(std::int64_t photoId);
    // The photos a window opened on photoId steps through: those of the list the photo grid shows
    // (in its order) when it holds the photo, else those of the photo's first local album (newest
    // first), else the photo alone.
    static QList<std::int64_t> PhotoListFor(std::int64_t photoId);

    void SetPhotoList(const QList<std::int64_t>& ids, std::int64_t current);
    const QList<std::int64_t>& PhotoIds() const { return m_ids; }
    int Position() const { return m_position; }
    std::int64_t CurrentId() const { return m_ids.value(m_position); }
    // Moves in the list (0 next, 1 previous, 2 first, 3 last; next and previous wrap) and returns
    // the photo there; any other direction stays. 0 for an empty list.
    std::int64_t Move(int direction);
    // Drops a photo that went from the list (the position stays on the same neighbour).
    void Forget(std::int64_t photoId);

    // The picture: the stored bytes, else the linked file when it is still there.
    static QByteArray ReadPicture(std::int64_t photoId, TPvJPhotoPictureSource& source);
    // The locations in use ("PQZJLC_USE" = 'Y'), by text: id and text.
    static QList<QPair<std::int64_t, QString>> UsedLocations();

    std::shared_ptr<pv::DataTable> PhotoTable;
    std::unique_ptr<pv::DataCursor> cdsPhoto;

private:
    QList<std::int64_t> m_ids;
    int m_position = 0;
};
