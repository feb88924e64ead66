#pragma once
// "Time To Publish": the publish time for one blog or microblog target, or for all of them with an
// optional interval between the targets.
#include "platform/DateTime.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

class TfrmPvJDlgSetScheduleTime : public QDialog {
public:
    explicit TfrmPvJDlgSetScheduleTime(QWidget* parent = nullptr);

    // kind 0 blogs, 1 microblogs. dateTime in and out (kDateTimeNotSet opens at now); interval in
    // minutes (0 unless added); applyMode 0 current only, 1 all but those already scheduled, 2 all.
    // True on OK.
    bool Execute(std::uint8_t kind, pv::TDateTime& dateTime, std::int32_t& interval, std::uint8_t& applyMode);

    // The steps of Execute, for a caller that shows the dialog itself.
    void Prepare(std::uint8_t kind, pv::TDateTime dateTime);
    void ReadResult(pv::TDateTime& dateTime, std::int32_t& interval, std::uint8_t& applyMode) const;
    // The OK button: closes with OK unless the time lies before now.
    void OkClicked();
    // The interval field's value set back into 2..144000.
    void FixInterval();

    QRadioButton* rbCurrentOnly = nullptr;
    QRadioButton* rbApplyAll = nullptr;
    QCheckBox* cbSkipScheduled = nullptr;
    QCheckBox* cbAddInterval = nullptr;
    QLabel* lblDate = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* lblInterval = nullptr;
    QLabel* lblMinutes = nullptr;
    QDateEdit* deDate = nullptr;
    QTimeEdit* teTime = nullptr;
    QLineEdit* edInterval = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

    static constexpr int kMinInterval = 2;
    static constexpr int kMaxInterval = 144000;

private:
    void UpdateControls();
    void ResetToNow();
};
