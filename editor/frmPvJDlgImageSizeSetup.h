#pragma once
// The picture preset sizes: the three largest sizes for landscape and portrait pictures and the
// size a newly inserted picture gets.
#include "core/ui/frmPvQjDialog.h"

class QComboBox;
class QRadioButton;
class QSpinBox;
class TdmOptions;

class TfrmPvJDlgImageSizeSetup : public TfrmPvQjDialog {
    Q_OBJECT
public:
    // Reads and writes the options of the given module (none: the program's).
    explicit TfrmPvJDlgImageSizeSetup(QWidget* parent = nullptr, TdmOptions* options = nullptr);

    // Reads the options into the controls; OK writes them back.
    int Execute();

    QSpinBox* cxsedSmallWidth = nullptr;
    QSpinBox* cxsedMediumWidth = nullptr;
    QSpinBox* cxsedLargeWidth = nullptr;
    QSpinBox* cxsedSmallHeight = nullptr;
    QSpinBox* cxsedMediumHeight = nullptr;
    QSpinBox* cxsedLargeHeight = nullptr;
    QComboBox* cxcbDefaultSize = nullptr;
    QRadioButton* rbAlways = nullptr;
    QRadioButton* rbOnlyLonger = nullptr;

private:
    void LoadOptions();
    void SaveOptions();
    void DefaultSizeChanged();

    TdmOptions* m_options = nullptr;
};

// The options both picture dialogs share, read with their defaults.
int PvJPictureOption(TdmOptions* options, const QString& code, int defaultValue);
