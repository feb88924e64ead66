#pragma once
// The painted panels of the common frames: a vertical gradient from a start to an end colour (one
// colour when both are the same), and the text colour a label takes over any style sheet.
#include <QColor>
#include <QWidget>

class QLabel;

class TPvJGradientPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPvJGradientPanel(QWidget* parent = nullptr);

    // Invalid colours leave the panel to the palette's window colour.
    void SetColors(const QColor& Start, const QColor& End);
    void SetColor(const QColor& Color) { SetColors(Color, Color); }
    QColor StartColor() const { return m_start; }
    QColor EndColor() const { return m_end; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_start;
    QColor m_end;
};

namespace pv {
// The label's own sheet wins over the colour a skinned form gives its labels.
void setLabelTextColor(QLabel* Label, const QColor& Color);
} // namespace pv
