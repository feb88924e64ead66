/*
 * Edits the name and colour of a schedule. The colour box lists Qt's named colours and ends with
 * an item that opens the colour dialog; colours picked there are inserted before it. Prepare loads
 * the values, m_lastIndex follows the last real colour chosen, and EditCalendar writes both values
 * back after OK. OK refuses a blank name, or a changed one that the OnNameExists callback reports
 * as taken.
 */
#include "editor_window/frmPvJDlgResourceEditor.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "editor_window/PvdxColorPicker.h"
#include "platform/ColorsGui.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr int kColorRole = Qt::UserRole;
// Cannot clash with a colour cut to 24 bits, which lies between 0 and 16777215.
constexpr int kCustomMarker = -1;
} // namespace

TfrmPvJDlgResourceEditor::TfrmPvJDlgResourceEditor(QWidget* parent)
    : TfrmPvQjDialog(parent)
{
    setObjectName(QStringLiteral("frmPvJDlgResourceEditor"));
    setWindowTitle(tr("Schedule"));
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    lblName = new QLabel(tr("Schedule Name:"), this);
    cxteName = new QLineEdit(this);
    cxteName->setObjectName(QStringLiteral("cxteName"));
    cxteName->setMaxLength(kMaxNameLength);
    lblName->setBuddy(cxteName);
    lblColor = new QLabel(tr("Schedule Colour:"), this);
    cxcbColor = new QComboBox(this);
    cxcbColor->setObjectName(QStringLiteral("cxcbColor"));
    lblColor->setBuddy(cxcbColor);
    // Some names share a value, such as aqua and cyan; a lookup by colour finds the first of them.
    for (const QString& name : QColor::colorNames()) {
        const QColor c(name);
        cxcbColor->addItem(QIcon(TColorPickerController::MakeColorSquare(pv::fromQColor(c), 12)), QString(),
                           int(pv::fromQColor(c)));
        cxcbColor->setItemData(cxcbColor->count() - 1, name, Qt::ToolTipRole);
    }
    cxcbColor->addItem(tr("Custom..."), kCustomMarker);
    connect(cxcbColor, &QComboBox::activated, this, &TfrmPvJDlgResourceEditor::colorActivated);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(cxteName, 0, 1);
    grid->addWidget(lblColor, 1, 0);
    grid->addWidget(cxcbColor, 1, 1);
    root->addLayout(grid);
    root->addStretch(1);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    acOk->disconnect(this);
    connect(acOk, &QAction::triggered, this, &TfrmPvJDlgResourceEditor::okClicked);
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    InitThemeClient();
}

int TfrmPvJDlgResourceEditor::indexOfColor(std::int32_t color)
{
    const int found = cxcbColor->findData(int(color), kColorRole);
    if (found >= 0)
        return found;
    // A custom colour goes before the item that asks for one.
    const int at = cxcbColor->count() - 1;
    cxcbColor->insertItem(at, QIcon(TColorPickerController::MakeColorSquare(std::uint32_t(color), 12)),
                          pv::colorToHtml(color), int(color));
    // With 10 items the last is at 9: the colour takes 9 and "Custom..." moves to 10. Lower
    // indexes stay valid, m_lastIndex among them.
    return at;
}

void TfrmPvJDlgResourceEditor::Prepare(const QString& Name, std::int32_t Color)
{
    m_name = Name;
    cxteName->setText(Name);
    // The mask keeps a colour from matching the marker: -1 becomes 16777215 instead of selecting
    // "Custom...".
    m_lastIndex = indexOfColor(Color & 0xFFFFFF);
    cxcbColor->setCurrentIndex(m_lastIndex);
    cxteName->setFocus();
}

// Reads m_lastIndex rather than the current item, which is "Custom..." while the colour dialog
// runs. Prepare has to come first.
std::int32_t TfrmPvJDlgResourceEditor::SelectedColor() const
{
    return cxcbColor->itemData(m_lastIndex, kColorRole).toInt();
}

// Name and Color stay untouched unless OK was accepted. The name comes back as typed, outer blanks
// included.
bool TfrmPvJDlgResourceEditor::EditCalendar(QString& Name, std::int32_t& Color)
{
    Prepare(Name, Color);
    if (ShowModal() != mrOk)
        return false;
    Name = cxteName->text();
    Color = SelectedColor();
    return true;
}

void TfrmPvJDlgResourceEditor::colorActivated(int index)
{
    if (cxcbColor->itemData(index, kColorRole).toInt() != kCustomMarker) {
        m_lastIndex = index;
        return;
    }
    std::uint32_t color = std::uint32_t(SelectedColor());
    if (TColorPickerController::RunColorDialog(color, this))
        m_lastIndex = indexOfColor(std::int32_t(color & 0xFFFFFF));
    // Moves the box off "Custom..." to the new colour, or back to the previous one if none was
    // picked. setCurrentIndex does not emit activated, so this slot is not entered again.
    cxcbColor->setCurrentIndex(m_lastIndex);
}

void TfrmPvJDlgResourceEditor::okClicked()
{
    const QString name = cxteName->text();
    QString message;
    if (name.trimmed().isEmpty()) {
        message = tr("Please enter your %1.").arg(tr("Schedule Name"));
    } else if (name != m_name && OnNameExists) {
        bool exists = false;
        OnNameExists(name, exists);
        if (exists)
            message = tr("The calendar name already exist. Please use another name.");
    }
    if (message.isEmpty()) {
        SetModalResult(mrOk);
        return;
    }
    ShowInfoMessage(message, this);
    cxteName->setFocus();
}
