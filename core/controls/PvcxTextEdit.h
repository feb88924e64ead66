#pragma once
// A single-line edit that shows a grey hint while empty. The display state lives in the Tag:
// -1 (low byte 255) hint shown, 0 empty without hint, 1 real text. Its text colours are its own, so a
// skin does not change them.
#include <QLineEdit>

class QTimer;

class TPvcxTextEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TPvcxTextEdit(QWidget* parent = nullptr);
    ~TPvcxTextEdit() override;

    QString HintText() const { return m_hintText; }
    void SetHintText(const QString& text);
    // Sets the text without the change handling; the edit is then in state 1, even with an empty text.
    void SetEditText(const QString& text);
    // 255, 0 or 1; other values change nothing.
    void SetDisplayState(int state);

    // -1, 0 or 1 (see above).
    int Tag() const { return m_tag; }
    // The user's text: empty while the hint or nothing is shown. text() holds the hint in state 255.
    QString EditText() const;
    QTimer* SelectAllTimer() const { return m_selectAllTimer; }

signals:
    // The edit's text changed by the user or the program (not through SetEditText/SetDisplayState).
    void Change();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool hintShown() const { return (m_tag & 0xFF) == 255; }
    void applyColor(const QColor& color);
    void selectAllTimerFired();
    void textChangeHandler();

    QTimer* m_selectAllTimer = nullptr;
    QString m_hintText;
    int m_tag = 0;
    bool m_changeAttached = true;
};
