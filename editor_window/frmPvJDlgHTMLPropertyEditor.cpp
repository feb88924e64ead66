#include "editor_window/frmPvJDlgHTMLPropertyEditor.h"

#include "core/ui/PvWidgets.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmPvJDlgHTMLPropertyEditor::TfrmPvJDlgHTMLPropertyEditor(QWidget* parent) : TfrmPvQjDialog(parent)
{
    auto* root = new QVBoxLayout(this);
    lblTagName = new QLabel(this);
    SetBoldFont(lblTagName);
    lblCurrentTag = new QLabel(this);
    root->addWidget(lblTagName);
    root->addWidget(lblCurrentTag);
    grdAttributes = new QTableWidget(0, 2, this);
    grdAttributes->setObjectName(QStringLiteral("grdAttributes"));
    grdAttributes->setHorizontalHeaderLabels({tr("Attribute"), tr("Value")});
    grdAttributes->horizontalHeader()->setStretchLastSection(true);
    grdAttributes->verticalHeader()->hide();
    root->addWidget(grdAttributes, 1);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    // A new row is always there to type a further attribute into.
    connect(grdAttributes, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (row == grdAttributes->rowCount() - 1 && grdAttributes->item(row, 0) &&
            !grdAttributes->item(row, 0)->text().trimmed().isEmpty())
            grdAttributes->insertRow(grdAttributes->rowCount());
    });
    resize(420, 320);
    InitThemeClient();
}

QString TfrmPvJDlgHTMLPropertyEditor::TagName(std::uint8_t Mode)
{
    switch (Mode) {
    case 0: return QStringLiteral("a");
    case 1: return QStringLiteral("img");
    case 2: return QStringLiteral("table");
    default: return QString();
    }
}

void TfrmPvJDlgHTMLPropertyEditor::Prepare(std::uint8_t Mode, const TPvQjHTMLPropertiesArray& Attributes)
{
    const QString tag = TagName(Mode);
    lblTagName->setText(QStringLiteral("<%1>").arg(tag));
    lblTagName->setTextFormat(Qt::PlainText);
    lblCurrentTag->setTextFormat(Qt::PlainText);
    lblCurrentTag->setText(tr("Configure attributes and JavaScript events for <%1> tag").arg(tag));
    setWindowTitle(lblCurrentTag->text());
    const QSignalBlocker block(grdAttributes);
    grdAttributes->setRowCount(0);
    for (const auto& a : Attributes) {
        const int row = grdAttributes->rowCount();
        grdAttributes->insertRow(row);
        grdAttributes->setItem(row, 0, new QTableWidgetItem(a.Name));
        grdAttributes->setItem(row, 1, new QTableWidgetItem(a.Value));
    }
    grdAttributes->insertRow(grdAttributes->rowCount());
}

TPvQjHTMLPropertiesArray TfrmPvJDlgHTMLPropertyEditor::Collect() const
{
    TPvQjHTMLPropertiesArray result;
    for (int row = 0; row < grdAttributes->rowCount(); ++row) {
        const auto* name = grdAttributes->item(row, 0);
        const auto* value = grdAttributes->item(row, 1);
        const QString n = name ? name->text().trimmed() : QString();
        const QString v = value ? value->text() : QString();
        if (!n.isEmpty() && !v.isEmpty())
            result.append({n, v});
    }
    return result;
}

int TfrmPvJDlgHTMLPropertyEditor::Execute(std::uint8_t Mode, TPvQjHTMLPropertiesArray& Attributes)
{
    Prepare(Mode, Attributes);
    const int result = ShowModal();
    if (result == mrOk)
        Attributes = Collect();
    return result;
}
