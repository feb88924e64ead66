#pragma once
// The dialog that edits a calendar's name and colour. Colours are Windows values 0x00BBGGRR.
#include "core/ui/frmPvQjDialog.h"

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

class TfrmPvJDlgResourceEditor : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgResourceEditor(QWidget* parent = nullptr);

    // Shows the dialog modally with Name and Color; on OK returns the edited ones and true.
    bool EditCalendar(QString& Name, std::int32_t& Color);
    // Fills the boxes as EditCalendar does, without showing the dialog.
    void Prepare(const QString& Name, std::int32_t Color);
    std::int32_t SelectedColor() const;

    // Asked for a name other than the one given on entry.
    std::function<void(const QString& Name, bool& Exists)> OnNameExists;

    static constexpr int kMaxNameLength = 254;

    QLabel* lblName = nullptr;
    QLineEdit* cxteName = nullptr;
    QLabel* lblColor = nullptr;
    // The X11 colours in order, custom colours after them, then the item that asks for one.
    QComboBox* cxcbColor = nullptr;

private:
    void okClicked();
    void colorActivated(int index);
    int indexOfColor(std::int32_t color);

    QString m_name;
    int m_lastIndex = 0;
};
