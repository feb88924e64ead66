#pragma once
// The attributes of one tag in a two-column table, editable; OK hands back the attributes that
// have a value. The drop-down value lists and the events page come later.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "core/ui/frmPvQjDialog.h"

#include <cstdint>

class QLabel;
class QTableWidget;

class TfrmPvJDlgHTMLPropertyEditor : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgHTMLPropertyEditor(QWidget* parent = nullptr);

    // Mode 0 the a tag, 1 the img tag, 2 the table tag. On OK Attributes become the edited pairs
    // with a value; returns the modal result.
    int Execute(std::uint8_t Mode, TPvQjHTMLPropertiesArray& Attributes);
    // Fills the dialog as Execute does, without showing it.
    void Prepare(std::uint8_t Mode, const TPvQjHTMLPropertiesArray& Attributes);
    TPvQjHTMLPropertiesArray Collect() const;
    static QString TagName(std::uint8_t Mode);

    QLabel* lblTagName = nullptr;
    QLabel* lblCurrentTag = nullptr;
    QTableWidget* grdAttributes = nullptr;
};
