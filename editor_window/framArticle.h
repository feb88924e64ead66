#pragma once
// Option page "My Jotara": the default folder and entry names and how a new entry gets its title.
#include "core/ui/PvWidgets.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class TframArticle : public pv::Frame {
    Q_OBJECT
public:
    explicit TframArticle(QWidget* Owner = nullptr);

    // From the database options.
    void LoadOptions();
    // Writes the page back; true when the values were accepted.
    bool SaveOptions();
    // Told after every save with the stored default editor (the program fills it: the main window
    // updates its new-entry command); the open forms then hear that the article options changed.
    static std::function<void(int defaultEditor)>& OptionsSavedHandler();

    QGroupBox* gbDefaultFolderName = nullptr;
    QLineEdit* cxteFolderName = nullptr;
    QGroupBox* gbDefaultTitle = nullptr;
    QRadioButton* rbNoTitle = nullptr;
    QRadioButton* rbUseDateTime = nullptr;
    QRadioButton* rbCustomTitle = nullptr;
    QLineEdit* cxteJotaraName = nullptr;
    QCheckBox* cxchkSyncTitleWithDate = nullptr;
    QCheckBox* cxchkUseTimeInDate = nullptr;
    QGroupBox* gbPreview = nullptr;
    QSpinBox* cxsePreviewLine = nullptr;
    QSpinBox* cxsePreviewChar = nullptr;
    QGroupBox* gbDefaultEditor = nullptr;
    QRadioButton* rbWordProcessor = nullptr;
    QRadioButton* rbHTMLEditor = nullptr;

private:
    void titleChoiceChanged();
};
