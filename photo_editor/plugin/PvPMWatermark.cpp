/*
 * Builds a dialog that asks for a text, a font, a size and a place, and checks the text before it
 * closes. The constructor creates the fields, lays them out and connects the buttons. OK goes
 * through btnOKClick, which calls accept() only when there is text, while Cancel goes straight to
 * reject(). No result is stored apart from the fields, so a caller reads them after exec() returns
 * and before the dialog is destroyed.
 */
#include "photo_editor/plugin/PvPMWatermark.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

TfrmWatermark::TfrmWatermark()
{
    setObjectName(QStringLiteral("frmWatermark"));
    setWindowTitle(QStringLiteral("Watermark"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto* grid = new QGridLayout(this);
    edWatermark = new QLineEdit(this);
    edWatermark->setObjectName(QStringLiteral("edWatermark"));
    jvfcbName = new QFontComboBox(this);
    jvfcbName->setObjectName(QStringLiteral("jvfcbName"));
    const QStringList families = QFontDatabase::families();
    // Takes the first installed font of the three. Tahoma passes without the check, so the loop
    // always makes a choice: with only Arial installed it picks Arial, with none of them it still
    // asks for Tahoma.
    for (const char* wanted : {"Trebuchet MS", "Arial", "Tahoma"})
        if (families.contains(QLatin1String(wanted)) || QLatin1String(wanted) == QLatin1String("Tahoma")) {
            jvfcbName->setCurrentFont(QFont(QLatin1String(wanted)));
            break;
        }
    cbFontSize = new QComboBox(this);
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    // The plug-in converts the chosen item's text with toInt(), so each item must be a plain whole
    // number.
    cbFontSize->addItems({QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14"),
                          QStringLiteral("18"), QStringLiteral("24"), QStringLiteral("36")});
    // Index 2 is the item 12.
    cbFontSize->setCurrentIndex(2);
    cbPos = new QComboBox(this);
    cbPos->setObjectName(QStringLiteral("cbPos"));
    // The plug-in places the mark by index, not by text: 1 is bottom left, 4 is top right.
    // Reordering this list means changing its switch too.
    cbPos->addItems({QStringLiteral("Bottom Right"), QStringLiteral("Bottom Left"), QStringLiteral("Center"),
                     QStringLiteral("Top Left"), QStringLiteral("Top Right")});
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(new QLabel(QStringLiteral("Text"), this), 0, 0);
    grid->addWidget(edWatermark, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Font Name:"), this), 1, 0);
    grid->addWidget(jvfcbName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Font Size:"), this), 1, 2);
    grid->addWidget(cbFontSize, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Position"), this), 2, 0);
    grid->addWidget(cbPos, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 4);
    setFixedSize(344, 160);
    connect(btnOK, &QPushButton::clicked, this, &TfrmWatermark::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmWatermark::btnOKClick()
{
    // Spaces alone count as empty. Returning without accept() keeps the dialog open.
    if (edWatermark->text().trimmed().isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Parvane Larkspan"), QStringLiteral("Please enter a watermark text."));
        edWatermark->setFocus();
        return;
    }
    accept();
}
