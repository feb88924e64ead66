#pragma once
// A single-line edit with a drop-down button that shows a control of the form's own in a popup
// window. In the hide-cursor view style the text is not edited and a click into it opens the popup.
#include <QLineEdit>
#include <QPointer>

class QFrame;
class QToolButton;

class TPvcxPopupEditProperties : public QObject {
    Q_OBJECT
public:
    enum ViewStyle { vsNormal = 0, vsHideCursor = 1 };

    explicit TPvcxPopupEditProperties(QObject* parent = nullptr);

    ViewStyle GetViewStyle() const { return m_viewStyle; }
    void SetViewStyle(ViewStyle style);
    // The control shown in the popup; not owned, handed back to its parent when the popup closes.
    QWidget* PopupControl() const { return m_popupControl; }
    void SetPopupControl(QWidget* control);
    // Whether a click into the text area opens the popup: exactly in the hide-cursor style.
    bool DropDownOnClick() const { return m_viewStyle == vsHideCursor; }

signals:
    void Changed();

private:
    ViewStyle m_viewStyle = vsNormal;
    QPointer<QWidget> m_popupControl;
};

class TPvcxPopupEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TPvcxPopupEdit(QWidget* parent = nullptr);
    ~TPvcxPopupEdit() override;

    TPvcxPopupEditProperties* Properties() const { return m_properties; }
    bool DroppedDown() const;
    void DropDown();
    void CloseUp();
    QToolButton* DropDownButton() const { return m_button; }

signals:
    // Before the popup shows.
    void Popup();
    // After the popup closed.
    void PopupClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyProperties();
    void layoutButton();
    void returnControl();

    TPvcxPopupEditProperties* m_properties;
    QToolButton* m_button;
    QFrame* m_popup = nullptr;
    QPointer<QWidget> m_controlParent;
    bool m_closing = false;
};
