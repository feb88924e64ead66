#pragma once
// The "Add Photo" wizard: local files or web addresses, whether the pictures themselves are stored,
// tags, then the run of the add-photo thread with each row's progress.
#include "core/ui/frmPvQjWizard.h"

#include <QString>
#include <cstdint>

class TfrmPvJWizardAddPhoto : public TfrmPvQjWizard {
    Q_OBJECT
public:
    // mode 0 starts on the source page, 1 on the list of local photos, 2 on the list of web photos,
    // 3 picks a tag (from the source page).
    explicit TfrmPvJWizardAddPhoto(QWidget* parent = nullptr, int mode = 0);
    ~TfrmPvJWizardAddPhoto() override;

    // Shows the wizard modally; on OK the album and the last photo added of the finished run.
    static bool Execute(int mode, int& albumId, std::int64_t& lastPhotoId, QWidget* parent = nullptr);
    // Mode 3: on OK the first ticked tag (empty when none).
    static bool ExecuteForTag(QString& tagName, QWidget* parent = nullptr);

    int Mode() const { return m_mode; }
    int AlbumId() const { return m_albumId; }
    std::int64_t LastPhotoId() const { return m_lastPhotoId; }

private:
    int m_mode = 0;
    int m_albumId = 0;
    std::int64_t m_lastPhotoId = 0;
};
