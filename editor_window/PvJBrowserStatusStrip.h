#pragma once
// The status strip of the browser frames: a gradient panel with one label that floats over the
// bottom-left corner of its frame at half the frame's width.
#include <QColor>
#include <QWidget>

class QLabel;

class TPvJBrowserStatusStrip : public QWidget {
    Q_OBJECT
public:
    explicit TPvJBrowserStatusStrip(QWidget* frame);

    void ShowText(const QString& text);
    QString Text() const;
    void SetColors(const QColor& background, const QColor& font);
    // Follows the frame's size; frames call it when they are resized.
    void Place();

    QLabel* lblStatus = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_background;
};
