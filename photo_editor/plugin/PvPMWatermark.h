#pragma once
// The watermark dialog: text, font, size and position.
#include <QDialog>

class QComboBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;

class TfrmWatermark : public QDialog {
    Q_OBJECT
public:
    TfrmWatermark();
    QLineEdit* edWatermark;
    QFontComboBox* jvfcbName;
    QComboBox* cbFontSize;
    QComboBox* cbPos;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void btnOKClick();
};
