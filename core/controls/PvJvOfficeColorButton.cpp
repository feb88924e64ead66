/*
 * Shows the chosen colour as a swatch on a tool button and offers others in a popup built at its
 * first opening. The default button, the grid cells and the colour dialog all end in pick(), which
 * closes the popup, stores the colour and emits ColorChange. The value clDefault as selection
 * means "show the default colour", so both colours feed updateSwatch().
 */
#include "core/controls/PvJvOfficeColorButton.h"

#include "core/ui/PvWidgets.h"
#include "platform/ColorsGui.h"

#include <QApplication>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// An invalid colour leaves the inside transparent, so only the grey frame shows.
QPixmap swatch(const QColor& color, const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (color.isValid())
        p.fillRect(pm.rect().adjusted(0, 0, -1, -1), color);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one-pixel pen draws a rectangle one pixel larger than its size, hence the -1: for a 24x14
    // pixmap the 23x13 rectangle puts its right and bottom edges on pixels 23 and 13, the last
    // ones inside.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

} // namespace

const QList<pv::TColor>& TPvJvOfficeColorButton::StandardColors()
{
    // Built at the first call and kept, so the returned reference stays valid. The position in the
    // list sets a cell's place in the grid and its object name.
    static const QList<pv::TColor> colors = [] {
        const std::uint32_t rgb[] = {
            0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
            0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
            0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x969696,
            0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
            0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};
        QList<pv::TColor> out;
        for (std::uint32_t c : rgb)
            out.append(pv::rgbToColor(c));
        return out;
    }();
    return colors;
}

TPvJvOfficeColorButton::TPvJvOfficeColorButton(QWidget* parent)
    : QToolButton(parent)
    , m_defaultColorCaption(tr("&Default Color"))
    , m_defaultColorHint(tr("Default Color"))
    , m_customColorCaption(tr("&More Colors..."))
    , m_customColorHint(tr("More Colors..."))
{
    setAutoRaise(false);
    setArrowType(Qt::NoArrow);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, [this] { DroppedDown() ? CloseDropDown() : ShowDropDown(); });
    updateSwatch();
}

// Emits nothing: ColorChange comes from pick() alone, so code may set the colour without setting
// off its own handler.
void TPvJvOfficeColorButton::SetSelectedColor(pv::TColor color)
{
    m_selectedColor = color;
    updateSwatch();
}

void TPvJvOfficeColorButton::SetDefaultColor(pv::TColor color)
{
    m_defaultColor = color;
    updateSwatch();
}

void TPvJvOfficeColorButton::updateSwatch()
{
    const pv::TColor shown = m_selectedColor == pv::clDefault ? m_defaultColor : m_selectedColor;
    // Must precede setIcon, which draws the swatch at iconSize().
    setIconSize(QSize(24, 14));
    setIcon(QIcon(swatch(pv::toQColor(shown, palette()), iconSize())));
}

bool TPvJvOfficeColorButton::DroppedDown() const
{
    return m_dropDown && m_dropDown->isVisible();
}

// Runs once per button. Captions, hints and the hint flags are read here, so changing them
// afterwards would not reach a popup already built. The frame is a child of the button and is
// deleted with it.
void TPvJvOfficeColorButton::buildDropDown()
{
    m_dropDown = new QFrame(this, Qt::Popup);
    m_dropDown->setFrameShape(QFrame::StyledPanel);
    QPalette pal = m_dropDown->palette();
    pal.setColor(QPalette::Window, pv::toQColor(pv::clWindow, QApplication::palette()));
    m_dropDown->setPalette(pal);
    m_dropDown->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(m_dropDown);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* defaultButton = new QPushButton(m_defaultColorCaption, m_dropDown);
    defaultButton->setObjectName(QStringLiteral("DefaultColorButton"));
    defaultButton->setFlat(false);
    if (m_showAddInHint)
        defaultButton->setToolTip(m_defaultColorHint);
    // Reads m_defaultColor at the click, so a default set after the popup was built still counts.
    // The selection takes that colour's value, and a later change of default does not move it
    // unless the value is clDefault.
    connect(defaultButton, &QPushButton::clicked, this, [this] { pick(m_defaultColor); });
    layout->addWidget(defaultButton);

    auto* grid = new QGridLayout();
    grid->setSpacing(2);
    const QList<pv::TColor>& colors = StandardColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto* cell = new QToolButton(m_dropDown);
        cell->setObjectName(QStringLiteral("ColorCell%1").arg(i));
        cell->setAutoRaise(true); // hot-tracking: the frame shows under the mouse
        cell->setIconSize(QSize(12, 12));
        cell->setIcon(QIcon(swatch(pv::toQColor(colors[i]), QSize(12, 12))));
        cell->setProperty("pvColor", colors[i]);
        if (m_showColorsHint)
            cell->setToolTip(pv::colorToHtml(colors[i]));
        // Copied for the lambda, which outlives this pass of the loop.
        const pv::TColor color = colors[i];
        connect(cell, &QToolButton::clicked, this, [this, color] { pick(color); });
        // Eight cells a row: cell 19 goes to row 2, column 3, both counted from 0.
        grid->addWidget(cell, i / 8, i % 8);
    }
    layout->addLayout(grid);

    auto* moreButton = new QPushButton(m_customColorCaption, m_dropDown);
    moreButton->setObjectName(QStringLiteral("CustomColorButton"));
    if (m_showAddInHint)
        moreButton->setToolTip(m_customColorHint);
    connect(moreButton, &QPushButton::clicked, this, &TPvJvOfficeColorButton::moreColors);
    layout->addWidget(moreButton);
}

void TPvJvOfficeColorButton::ShowDropDown()
{
    if (!m_dropDown)
        buildDropDown();
    QSize size = m_dropDown->sizeHint();
    // A set width never squeezes the content: with a minimum of 180, a width of 50 gives 180 and a
    // width of 300 gives 300.
    if (m_dropDownWidth > 0)
        size.setWidth(qMax(m_dropDownWidth, m_dropDown->minimumSizeHint().width()));
    const QPoint pos = pv::dropDownPosition(this, size);
    m_dropDown->resize(size);
    m_dropDown->move(pos);
    m_dropDown->show();
}

void TPvJvOfficeColorButton::CloseDropDown()
{
    if (m_dropDown)
        m_dropDown->hide();
}

// The colour is stored before the signal, so a slot that asks SelectedColor() gets the new one.
// Picking the current colour again emits too.
void TPvJvOfficeColorButton::pick(pv::TColor color)
{
    CloseDropDown();
    SetSelectedColor(color);
    emit ColorChange(color);
}

void TPvJvOfficeColorButton::moreColors()
{
    // A visible popup grabs mouse and keyboard, so it has to go before the modal dialog opens.
    CloseDropDown();
    const pv::TColor start = m_selectedColor == pv::clDefault ? m_defaultColor : m_selectedColor;
    QPointer<QColorDialog> dialog = new QColorDialog(pv::toQColor(start, palette(), Qt::black), window());
    dialog->setWindowTitle(m_customColorHint);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // exec() runs a nested event loop in which the parent window may be destroyed, taking the
    // dialog and this button along. The QPointer is then null, and no member may be touched any
    // more.
    if (!dialog)
        return;
    const QColor chosen = dialog->selectedColor();
    delete dialog;
    // A cancelled dialog leaves the selection as it was and emits nothing.
    if (accepted && chosen.isValid())
        pick(pv::fromQColor(chosen));
}
