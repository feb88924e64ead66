#pragma once
// Option page "Calendar": how the calendars mark the days that hold entries.
#include "core/ui/PvWidgets.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class TPvJvOfficeColorButton;

class TframCalendarSettings : public pv::Frame {
    Q_OBJECT
public:
    explicit TframCalendarSettings(QWidget* Owner = nullptr);

    void LoadOptions();
    void SaveOptions();

    QGroupBox* gbForeground = nullptr;
    QCheckBox* cxchkHighlightDate = nullptr;
    QLabel* lblDateColor = nullptr;
    TPvJvOfficeColorButton* btnDateColor = nullptr;
    QLabel* lblDateStyle = nullptr;
    QCheckBox* cxchkDateUnderline = nullptr;
    QCheckBox* cxchkDateItalic = nullptr;
    QLabel* lblDateBackColor = nullptr;
    TPvJvOfficeColorButton* btnDateBackColor = nullptr;
    QLabel* lblSelectedDate = nullptr;
    TPvJvOfficeColorButton* btnDaySelectedColor = nullptr;
    TPvJvOfficeColorButton* btnDaySelectedBackColor = nullptr;
    QCheckBox* cxchkSelectedUnderline = nullptr;
    QCheckBox* cxchkSelectedItalic = nullptr;
    QGroupBox* gbBackground = nullptr;
    QCheckBox* cxchkHideCalImage = nullptr;
    QLabel* lblBackColor = nullptr;
    TPvJvOfficeColorButton* btnCalBackColor = nullptr;
    QLabel* lblHeadColor = nullptr;
    TPvJvOfficeColorButton* btnCalHeadColor = nullptr;

    // The main window's notice that the options changed (message 2257, posted): 1 when days with
    // entries are highlighted, else 0.
    static inline std::function<void(int Highlight)> OnCalendarOptionsChanged;

private:
    void updateEnabled();
};
