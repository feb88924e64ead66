#pragma once
// The photo editor window: one photo of the photo store viewed, zoomed, rotated, run through the
// picture effects, saved as a file, shared and described. One window per photo; the program opens
// them through TdmApplicationMain::OpenPhotoEditor. Picture changes never reach the store.
#include "core/ui/frmTask.h"

#include <cstdint>

class TfrmPvJPhotoEditor : public TfrmTask {
    Q_OBJECT
public:
    explicit TfrmPvJPhotoEditor(QWidget* parent = nullptr);
    ~TfrmPvJPhotoEditor() override;

    // Shows the photo (not modal) with the photos it can step through.
    void Open(std::int64_t PhotoId);
    // True when the window may close or move to another photo (asks about unsaved properties).
    bool QueryClose();
    std::int64_t CurrentPhotoId() const { return m_photoId; }

protected:
    void GetFormSettingsName(QString& Name) override { Name = QStringLiteral("Photo Viewer"); }

private:
    std::int64_t m_photoId = 0;
};
