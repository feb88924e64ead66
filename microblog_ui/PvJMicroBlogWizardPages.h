#pragma once
// Pieces the microblog wizards share.
#include <QSpinBox>

class QLabel;
class QProgressBar;
class QVBoxLayout;
class QWidget;

// The progress page: a busy bar standing for the animation (the image library has none), then the
// status line. The caller may add more to the layout; it ends it with its stretch.
QWidget* PvJNewMicroBlogProgressPage(QProgressBar*& busy, QLabel*& status, QVBoxLayout*& layout);

// A number edit that takes digits only; a value past a bound becomes that bound once the edit is
// done. The caller sets the range and the value.
class TPvJDigitsSpinEdit : public QSpinBox {
public:
    explicit TPvJDigitsSpinEdit(QWidget* parent);

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;
};
