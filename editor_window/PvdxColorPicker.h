#pragma once
// A colour picker in a command-bar drop-down menu: a palette of 40 colours, recently used colours, a
// default button ("No Color" or "Default Color"), "More Colors..." through the colour dialog, and the
// button picture whose bar shows the current colour. Colours are Windows values 0x00BBGGRR.
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>

class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QToolButton;
class QWidget;

class TColorPickerController : public QObject {
public:
    static constexpr std::uint32_t kNoColor = 0x1FFFFFFF;
    static constexpr std::uint32_t kFuchsia = 0xFF00FF;
    static const std::uint32_t kPalette[40];

    // The colour dialog: true with the chosen colour; replaceable where nobody answers it.
    using ColorDialog = std::function<bool(std::uint32_t& color, QWidget* parent)>;
    static void SetColorDialog(ColorDialog dialog);
    // Runs the colour dialog (or its replacement) starting at color.
    static bool RunColorDialog(std::uint32_t& color, QWidget* parent);

    struct Captions {
        QString Gallery, Recent, MoreColors, Default;
    };
    // picture and pictureForFuchsia: the 16x16 button pictures; target: the action that shows it.
    TColorPickerController(const Captions& captions, std::uint32_t defaultColor, bool defaultIsNoColor,
                           QMenu* dropDownMenu, const QPixmap& moreColorsPicture, const QPixmap& picture,
                           const QPixmap& pictureForFuchsia, QAction* target, QObject* parent = nullptr);
    ~TColorPickerController() override;

    // When the menu first opens: builds the gallery once more; later calls do nothing.
    void PrepareOnFirstPopup();
    // Shows a colour as the current one (the caret moved to text of that colour).
    void SelectColor(std::uint32_t color);
    std::uint32_t CurrentColor() const { return m_current; }
    std::function<void(TColorPickerController*)> OnColorChanged;

    QAction* DefaultButton() const { return m_default; }
    QAction* MoreColorsButton() const { return m_more; }
    const QList<QToolButton*>& PaletteItems() const { return m_palette; }
    const QList<QToolButton*>& RecentItems() const { return m_recent; }
    QLabel* RecentHeader() const { return m_recentHeader; }
    // The selected gallery item, or none.
    QToolButton* SelectedItem() const;
    // The target's picture as last drawn.
    QPixmap TargetPicture() const { return m_targetPicture; }
    static QPixmap MakeColorSquare(std::uint32_t color, int size);

private:
    void BuildColorGallery();
    void FillPalette();
    QToolButton* AddColorItem(QGridLayout* grid, QList<QToolButton*>& items, std::uint32_t color);
    void UpdateColorGlyphs();
    void ChangeColor(std::uint32_t color);
    void GalleryItemClick(QToolButton* item);
    void DefaultClick();
    void MoreColorsClick();
    void Deselect();
    QToolButton* FindItem(const QList<QToolButton*>& items, std::uint32_t color) const;
    std::uint32_t DefaultButtonColor() const { return m_defaultIsNoColor ? kNoColor : m_defaultColor; }

    Captions m_captions;
    std::uint32_t m_defaultColor;
    bool m_defaultIsNoColor;
    QMenu* m_menu;
    QPixmap m_morePicture, m_picture, m_pictureFuchsia, m_targetPicture;
    QAction* m_target;
    std::uint32_t m_current = 0xFFFFFFFF; // none yet
    int m_itemSize = 16;
    bool m_built = false;
    QAction* m_default = nullptr;
    QAction* m_more = nullptr;
    QAction* m_galleryAction = nullptr;
    QLabel* m_recentHeader = nullptr;
    QGridLayout* m_paletteGrid = nullptr;
    QGridLayout* m_recentGrid = nullptr;
    QList<QToolButton*> m_palette, m_recent;
};
