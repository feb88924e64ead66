#pragma once
// Option page "Calendar": how the calendars mark the days that hold entries.
#include "core/ui/PvWidgets.h"

class QCheckBox;
class QGroupBox;

class TframCalendarSettings : public pv::Frame {
    Q_OBJECT
public:
    explicit TframCalendarSettings(QWidget* Owner = nullptr);

    void LoadOptions();
    void SaveOptions();

    QGroupBox* gbForeground = nullptr;
    QCheckBox* cxchkHighlightDate = nullptr;
    QCheckBox* cxchkDateUnderline = nullptr;
    QCheckBox* cxchkDateItalic = nullptr;
    QCheckBox* cxchkSelectedUnderline = nullptr;
    QCheckBox* cxchkSelectedItalic = nullptr;
    QGroupBox* gbBackground = nullptr;
    QCheckBox* cxchkHideCalImage = nullptr;

private:
    void updateEnabled();
};
