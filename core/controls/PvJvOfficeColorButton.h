#pragma once
// A colour button with an Office-style drop-down: "Default Color", a grid of standard colours and
// "More Colors..." (the colour dialog). A click anywhere on the button opens the drop-down.
#include "platform/Colors.h"

#include <QList>
#include <QToolButton>

class QFrame;
class QPushButton;

class TPvJvOfficeColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit TPvJvOfficeColorButton(QWidget* parent = nullptr);

    // The 40 colours of the grid, row by row (8 a row).
    static const QList<pv::TColor>& StandardColors();

    pv::TColor SelectedColor() const { return m_selectedColor; }
    void SetSelectedColor(pv::TColor color);
    // What "Default Color" selects; clDefault unless set.
    pv::TColor DefaultColor() const { return m_defaultColor; }
    void SetDefaultColor(pv::TColor color);
    // 0: as wide as the grid needs.
    int DropDownWidth() const { return m_dropDownWidth; }
    void SetDropDownWidth(int width) { m_dropDownWidth = width; }

    QString DefaultColorCaption() const { return m_defaultColorCaption; }
    QString DefaultColorHint() const { return m_defaultColorHint; }
    QString CustomColorCaption() const { return m_customColorCaption; }
    QString CustomColorHint() const { return m_customColorHint; }
    bool ShowColorsHint() const { return m_showColorsHint; }
    bool ShowAddInHint() const { return m_showAddInHint; }
    bool ShowDragBar() const { return false; }
    bool HotTrack() const { return true; }

    void ShowDropDown();
    void CloseDropDown();
    bool DroppedDown() const;
    // The drop-down window; null until first shown.
    QFrame* DropDownWindow() const { return m_dropDown; }

signals:
    void ColorChange(pv::TColor color);

private:
    void buildDropDown();
    void pick(pv::TColor color);
    void moreColors();
    void updateSwatch();

    pv::TColor m_selectedColor = pv::clDefault;
    pv::TColor m_defaultColor = pv::clDefault;
    int m_dropDownWidth = 0;
    QString m_defaultColorCaption;
    QString m_defaultColorHint;
    QString m_customColorCaption;
    QString m_customColorHint;
    bool m_showColorsHint = false;
    bool m_showAddInHint = false;
    QFrame* m_dropDown = nullptr;
};
