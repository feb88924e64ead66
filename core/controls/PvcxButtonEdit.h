#pragma once
// A single-line edit with buttons at its right edge. Every button is laid out as a full-height push
// button, as the buttons-only view draws them, whatever the edit's state.
#include <QIcon>
#include <QLineEdit>
#include <QList>
#include <QPointer>

class QToolButton;

struct TPvcxEditButton {
    QString Caption;
    QIcon Glyph;
    QString Hint;
    bool Visible = true;
    bool Enabled = true;
};

// May be shared by several edits (the in-place editors of a column).
class TPvcxButtonEditProperties : public QObject {
    Q_OBJECT
public:
    explicit TPvcxButtonEditProperties(QObject* parent = nullptr);

    const QList<TPvcxEditButton>& Buttons() const { return m_buttons; }
    int AddButton(const TPvcxEditButton& button);
    void SetButton(int index, const TPvcxEditButton& button);
    void ClearButtons();

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    bool OwnReadOnly() const { return m_ownReadOnly; }
    // Sets the own flag and the read-only property together (a column that only offers its buttons).
    void SetOwnReadOnly(bool value);

signals:
    void Changed();
    // editor: the edit whose button was clicked.
    void ButtonClick(QWidget* editor, int index);

private:
    QList<TPvcxEditButton> m_buttons;
    bool m_readOnly = false;
    bool m_ownReadOnly = false;
};

class TPvcxButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    // properties: shared properties (not owned); none gives the edit properties of its own.
    explicit TPvcxButtonEdit(QWidget* parent = nullptr, TPvcxButtonEditProperties* properties = nullptr);

    TPvcxButtonEditProperties* Properties() const { return m_properties; }
    // The button widgets in the order of the properties' buttons (for layout and tests).
    QList<QToolButton*> ButtonWidgets() const { return m_buttonWidgets; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutButtons();

    QPointer<TPvcxButtonEditProperties> m_properties;
    QList<QToolButton*> m_buttonWidgets;
};
