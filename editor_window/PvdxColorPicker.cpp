/*
 * Runs a colour drop-down inside a QMenu: a default entry, a "more colours" entry and a gallery
 * with a fixed palette and a group of recent colours. Clicks and SelectColor both go through
 * ChangeColor, which stores the current colour and redraws the icons, and the last step of that
 * redraw notifies OnColorChanged. The check marks are kept separately by each entry point, so that
 * one choice shows as selected. The gallery must be built before the palette is filled, because
 * the buttons go into its grid.
 */
#include "editor_window/PvdxColorPicker.h"


#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// One replaceable dialog shared by all pickers; while it is empty, Qt's own dialog is used.
TColorPickerController::ColorDialog& colorDialog()
{
    static TColorPickerController::ColorDialog dialog;
    return dialog;
}

// Red sits in the lowest byte: 0x0068FF becomes red 255, green 104, blue 0. Bits above the 24th
// are ignored.
QColor ToQColor(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Alpha is dropped, so the result never exceeds 0xFFFFFF.
std::uint32_t FromQColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) | (std::uint32_t(rgb.blue()) << 16);
}

// Ties each button to its colour; clicks and searches read this property, not the text.
constexpr char kColorProperty[] = "pvColor";

} // namespace

// In display order, eight to a row, which makes five rows.
const std::uint32_t TColorPickerController::kPalette[40] = {
    0x000000, 0x003090, 0x003030, 0x003000, 0x603000, 0x800000, 0x903030, 0x303030,
    0x000080, 0x0068FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x906060, 0x808080,
    0x0000FF, 0x0098FF, 0x00C8A0, 0x609830, 0xC0C830, 0xFF6830, 0x800080, 0x909890,
    0xFF00FF, 0x00C8FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFC800, 0x603090, 0xC0C0C0,
    0xD098FF, 0xA0C8FF, 0x90FFFF, 0xD0FFD0, 0xFFFFC0, 0xFFC890, 0xFF98C0, 0xFFFFFF};

void TColorPickerController::SetColorDialog(ColorDialog dialog)
{
    colorDialog() = std::move(dialog);
}

bool TColorPickerController::RunColorDialog(std::uint32_t& color, QWidget* parent)
{
    if (colorDialog())
        return colorDialog()(color, parent);
    const QColor picked = QColorDialog::getColor(ToQColor(color), parent);
    // An invalid colour means the dialog was cancelled; the caller's value stays untouched.
    if (!picked.isValid())
        return false;
    color = FromQColor(picked);
    return true;
}

TColorPickerController::TColorPickerController(const Captions& captions, std::uint32_t defaultColor,
                                               bool defaultIsNoColor, QMenu* dropDownMenu,
                                               const QPixmap& moreColorsPicture, const QPixmap& picture,
                                               const QPixmap& pictureForFuchsia, QAction* target, QObject* parent)
    : QObject(parent)
    , m_captions(captions)
    , m_defaultColor(defaultColor)
    , m_defaultIsNoColor(defaultIsNoColor)
    , m_menu(dropDownMenu)
    , m_morePicture(moreColorsPicture)
    , m_picture(picture)
    , m_pictureFuchsia(pictureForFuchsia)
    , m_target(target)
{
    // Set before the palette is filled, since the button icons are drawn at this size. The menu's
    // font is read here, so the menu must exist already.
    m_itemSize = qMax(8, QFontMetrics(m_menu->font()).height());
    BuildColorGallery();
    FillPalette();
    UpdateColorGlyphs();
}

TColorPickerController::~TColorPickerController() = default;

QPixmap TColorPickerController::MakeColorSquare(std::uint32_t color, int size)
{
    QPixmap square(size, size);
    square.fill(Qt::transparent);
    QPainter p(&square);
    // For "no colour" the inside stays transparent and only the grey frame is drawn.
    if (color != kNoColor)
        p.fillRect(0, 0, size, size, ToQColor(color));
    p.setPen(ToQColor(0x808080));
    p.drawRect(0, 0, size - 1, size - 1);
    return square;
}

void TColorPickerController::BuildColorGallery()
{
    // The two menu entries are created and connected once; later builds only refresh text and
    // icon, so a click is not handled twice.
    if (!m_default) {
        m_default = m_menu->addAction(m_captions.Default);
        m_default->setCheckable(true);
        connect(m_default, &QAction::triggered, this, &TColorPickerController::DefaultClick);
        m_more = m_menu->addAction(m_captions.MoreColors);
        m_more->setCheckable(true);
        connect(m_more, &QAction::triggered, this, &TColorPickerController::MoreColorsClick);
    }
    m_default->setText(m_captions.Default);
    m_default->setIcon(MakeColorSquare(DefaultButtonColor(), 16));
    m_more->setText(m_captions.MoreColors);
    m_more->setIcon(m_morePicture.isNull() ? QIcon(MakeColorSquare(0, 16)) : QIcon(m_morePicture));

    // One caption, one palette and one recent group, however often it is built.
    if (m_galleryAction) {
        m_menu->removeAction(m_galleryAction);
        delete m_galleryAction;
        // Deleting the widget action also deleted its default widget, and with it the buttons; the
        // lists now hold dangling pointers and are only emptied.
        m_palette.clear();
        m_recent.clear();
    }
    auto* gallery = new QWidget(m_menu);
    gallery->setObjectName(QStringLiteral("ColorGallery"));
    auto* layout = new QVBoxLayout(gallery);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    auto* caption = new QLabel(m_captions.Gallery, gallery);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    layout->addWidget(caption);
    m_paletteGrid = new QGridLayout();
    m_paletteGrid->setSpacing(1);
    layout->addLayout(m_paletteGrid);
    m_recentHeader = new QLabel(m_captions.Recent, gallery);
    m_recentHeader->setFont(bold);
    // Hidden until the first recent colour is added.
    m_recentHeader->setVisible(false);
    layout->addWidget(m_recentHeader);
    m_recentGrid = new QGridLayout();
    m_recentGrid->setSpacing(1);
    layout->addLayout(m_recentGrid);
    m_galleryAction = new QWidgetAction(m_menu);
    static_cast<QWidgetAction*>(m_galleryAction)->setDefaultWidget(gallery);
    m_menu->addAction(m_galleryAction);
}

void TColorPickerController::FillPalette()
{
    // Removes the buttons still present, so that filling again does not double the palette.
    for (QToolButton* item : std::as_const(m_palette))
        delete item;
    m_palette.clear();
    for (std::uint32_t color : kPalette)
        AddColorItem(m_paletteGrid, m_palette, color);
}

QToolButton* TColorPickerController::AddColorItem(QGridLayout* grid, QList<QToolButton*>& items, std::uint32_t color)
{
    // The grid must already belong to the gallery's layout, otherwise it has no parent widget to
    // give.
    auto* item = new QToolButton(grid->parentWidget());
    item->setCheckable(true);
    item->setAutoRaise(true);
    item->setIcon(MakeColorSquare(color, m_itemSize));
    item->setIconSize(QSize(m_itemSize, m_itemSize));
    // Six hex digits in stored order, blue first: 0x0068FF reads "$0068FF".
    item->setText(QLatin1Char('$') + QStringLiteral("%1").arg(color, 6, 16, QLatin1Char('0')).toUpper());
    item->setToolTip(item->text());
    item->setToolButtonStyle(Qt::ToolButtonIconOnly);
    item->setProperty(kColorProperty, QVariant::fromValue<quint32>(color));
    connect(item, &QToolButton::clicked, this, [this, item] { GalleryItemClick(item); });
    const int index = int(items.size());
    // The index is taken before the append, so item 10 lands in row 1, column 2.
    grid->addWidget(item, index / 8, index % 8);
    items.append(item);
    return item;
}

// Rebuilds the gallery once; later calls return at once, which keeps the recent colours collected
// since.
void TColorPickerController::PrepareOnFirstPopup()
{
    if (m_built)
        return;
    m_built = true;
    BuildColorGallery();
    FillPalette();
    UpdateColorGlyphs();
}

void TColorPickerController::UpdateColorGlyphs()
{
    const qreal dpi = QApplication::primaryScreen() ? QApplication::primaryScreen()->logicalDotsPerInch() : 96;
    // Scaled with the screen: at 120 dpi the square is 16 * 120 / 96 = 20 pixels.
    m_menu->setIcon(MakeColorSquare(m_current, qRound(16 * dpi / 96)));
    // The bar stays visible on fuchsia through a picture drawn for it.
    const QPixmap& source = m_current == kFuchsia ? m_pictureFuchsia : m_picture;
    // Drawn with an alpha channel, so that "no colour" leaves the bar clear.
    QImage picture = source.isNull() ? QImage(16, 16, QImage::Format_ARGB32_Premultiplied)
                                     : source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    if (source.isNull())
        picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        const QRect bar(1, 12, 14, 4);
        // Replaces pixels instead of blending; with the default mode a transparent fill would
        // change nothing.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (m_current == kNoColor || m_current > 0xFFFFFF) {
            p.fillRect(bar, Qt::transparent);
            p.setPen(ToQColor(0x808080));
            // One pixel smaller, because the pen draws on the right and bottom edges beyond the
            // rectangle's size.
            p.drawRect(bar.adjusted(0, 0, -1, -1));
        } else {
            p.fillRect(bar, ToQColor(m_current));
        }
    }
    // The inner block has ended the painter by now, so the image can be converted.
    m_targetPicture = QPixmap::fromImage(picture);
    if (m_target)
        m_target->setIcon(m_targetPicture);
    // Also runs when a rebuild redraws the icons, so a call does not prove that the colour
    // differs.
    if (OnColorChanged)
        OnColorChanged(this);
}

// An unchanged colour causes no redraw and no notification; callers still update the check marks
// themselves.
void TColorPickerController::ChangeColor(std::uint32_t color)
{
    if (color == m_current)
        return;
    m_current = color;
    UpdateColorGlyphs();
}

QToolButton* TColorPickerController::SelectedItem() const
{
    for (const QList<QToolButton*>* items : {&m_palette, &m_recent})
        for (QToolButton* item : *items)
            if (item->isChecked())
                return item;
    return nullptr;
}

void TColorPickerController::Deselect()
{
    if (QToolButton* item = SelectedItem())
        item->setChecked(false);
}

QToolButton* TColorPickerController::FindItem(const QList<QToolButton*>& items, std::uint32_t color) const
{
    for (QToolButton* item : items)
        if (item->property(kColorProperty).value<quint32>() == color)
            return item;
    return nullptr;
}

void TColorPickerController::GalleryItemClick(QToolButton* item)
{
    m_default->setChecked(false);
    m_more->setChecked(false);
    // One selected item across the groups.
    for (const QList<QToolButton*>* items : {&m_palette, &m_recent})
        for (QToolButton* other : *items)
            if (other != item)
                other->setChecked(false);
    // The click has already toggled the button, so clicking the selected item would otherwise
    // leave it unchecked.
    item->setChecked(true);
    ChangeColor(item->property(kColorProperty).value<quint32>());
    m_menu->close();
}

void TColorPickerController::DefaultClick()
{
    Deselect();
    ChangeColor(DefaultButtonColor());
    // Set explicitly, because triggering a checked entry again unchecks it.
    m_default->setChecked(true);
    m_more->setChecked(false);
}

void TColorPickerController::MoreColorsClick()
{
    // The dialog needs a real colour to start from, so "no colour" opens it on black.
    std::uint32_t color = m_current <= 0xFFFFFF ? m_current : 0;
    const bool chosen = RunColorDialog(color, m_menu->parentWidget());
    if (!chosen) {
        // The click toggled this entry even though the dialog was cancelled. It stays checked only
        // when neither the default entry nor a gallery item is selected.
        m_more->setChecked(!m_default->isChecked() && !SelectedItem());
        return;
    }
    Deselect();
    if (m_morePicture.isNull())
        m_more->setIcon(MakeColorSquare(color, 16));
    ChangeColor(color);
    m_default->setChecked(false);
    m_more->setChecked(true);
    m_recentHeader->setVisible(true);
    // An existing recent item is reused, so a colour appears there once even if picked repeatedly.
    QToolButton* item = FindItem(m_recent, m_current);
    if (!item)
        item = AddColorItem(m_recentGrid, m_recent, m_current);
    item->setChecked(true);
}

// Marks the first match in a fixed order: default entry, palette, recent group. A colour found in
// none, such as 0x123456, gets a new recent item. If the default colour is also in the palette,
// only the default entry is checked.
void TColorPickerController::SelectColor(std::uint32_t color)
{
    ChangeColor(color);
    Deselect();
    m_default->setChecked(false);
    m_more->setChecked(false);
    if (m_current == DefaultButtonColor()) {
        m_default->setChecked(true);
        return;
    }
    QToolButton* item = FindItem(m_palette, m_current);
    if (!item)
        item = FindItem(m_recent, m_current);
    if (!item) {
        m_recentHeader->setVisible(true);
        item = AddColorItem(m_recentGrid, m_recent, m_current);
    }
    item->setChecked(true);
}
