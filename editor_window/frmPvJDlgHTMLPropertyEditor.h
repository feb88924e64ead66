#pragma once
// Further attributes and script events of one tag ("a", "img" or "table"), as the system resource
// library describes the tag: an attribute with a fixed set of values is chosen from a drop-down.
// OK hands back the attributes and then the events that have a value.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "core/ui/frmPvQjDialog.h"
#include "editor_window/dmHTMLProperty.h"

#include <cstdint>

class QLabel;
class QTableWidget;
class QTabWidget;

class TfrmPvJDlgHTMLPropertyEditor : public TfrmPvQjDialog {
    Q_OBJECT
public:
    explicit TfrmPvJDlgHTMLPropertyEditor(QWidget* parent = nullptr);

    // Mode 0 the a tag, 1 the img tag, 2 the table tag. On OK Attributes become the edited pairs
    // with a value; returns the modal result.
    int Execute(std::uint8_t Mode, TPvQjHTMLPropertiesArray& Attributes);
    // Fills the dialog as Execute does, without showing it (a missing description is reported).
    void Prepare(std::uint8_t Mode, const TPvQjHTMLPropertiesArray& Attributes);
    TPvQjHTMLPropertiesArray Collect();
    static QString TagName(std::uint8_t Mode) { return TdmHTMLProperty::TagName(Mode); }
    const TdmHTMLProperty& Data() const { return m_data; }

    QLabel* lblTagName = nullptr;
    QLabel* lblCurrentTag = nullptr;
    QTabWidget* cxpcType = nullptr;
    QTableWidget* grdAttributes = nullptr;
    QTableWidget* grdEvents = nullptr;

private:
    void ShowRows(QTableWidget* grid, const QList<TPvJHTMLPropertyRow>& rows);
    static void ReadRows(const QTableWidget* grid, QList<TPvJHTMLPropertyRow>& rows);

    TdmHTMLProperty m_data;
};
