#pragma once
// Option page "My Jotara": the default folder and entry names and how a new entry gets its title.
#include "core/ui/PvWidgets.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

class TframArticle : public pv::Frame {
    Q_OBJECT
public:
    explicit TframArticle(QWidget* Owner = nullptr);

    // From the database options.
    void LoadOptions();
    // Writes the page back; true when the values were accepted.
    bool SaveOptions();

    QGroupBox* gbDefaultFolderName = nullptr;
    QLineEdit* cxteFolderName = nullptr;
    QGroupBox* gbDefaultTitle = nullptr;
    QRadioButton* rbNoTitle = nullptr;
    QRadioButton* rbUseDateTime = nullptr;
    QRadioButton* rbCustomTitle = nullptr;
    QLineEdit* cxteJotaraName = nullptr;
    QCheckBox* cxchkSyncTitleWithDate = nullptr;
    QCheckBox* cxchkUseTimeInDate = nullptr;

private:
    void titleChoiceChanged();
};
