#pragma once
// A progress bar that is always drawn in the platform's own style and palette, whatever skin or
// style sheet the form carries.
#include <QProgressBar>

class TPvcxProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TPvcxProgressBar(QWidget* parent = nullptr);
    ~TPvcxProgressBar() override;

    // The style the bar is drawn with.
    QStyle* NativeStyle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStyle* m_nativeStyle = nullptr;
};
