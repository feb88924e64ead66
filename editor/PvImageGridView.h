#pragma once
// A grid of small pictures in equal cells: frames the cell under the mouse, shows its caption as a
// hint, reports clicks with the picture's id and can show an enlarged preview after a delay.
#include <QColor>
#include <QImage>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QBuffer;
class QFrame;
class QIODevice;
class QLabel;
class QPainter;
class QTimer;
namespace pv {
class ImageList;
}

// A closed frame of the pen width at a distance outside the cell (right and bottom exclusive).
void PvDrawCellFrame(QPainter& p, const QRect& cell, int distance, int pen, const QColor& colour);

// The first cell holding the point (right and bottom edges excluded); -1 when none does.
int PvCellAt(const QList<QRect>& cells, const QPoint& point);

enum class TPvImageGridViewHorzImageType { forWidth, forHorzImageCount };
enum class TPvImageGridViewAddType { addImageList, addStreamArray };

struct TPvIGVImageInfoRec {
    std::int32_t Id = 0;
    QString Caption;
    QString HintText;
};

// Stream: the picture's bytes (any format Qt reads), owned by the caller.
struct TPvIGVImagesRec {
    TPvIGVImageInfoRec Info;
    QIODevice* Stream = nullptr;
};
using TPvIGVImagesArray = QList<TPvIGVImagesRec>;
using TPvImageRectArray = QList<QRect>;

using TPvImageGridViewOnClickEvent = std::function<void(std::int32_t ImageId)>;
// PreviewImage holds the hovered cell's picture (PNG); the handler may replace it.
using TPvImagePreviewImageRequestEvent = std::function<void(std::int32_t ImageId, QByteArray& PreviewImage)>;

class TPvImageGridView : public QWidget {
    Q_OBJECT
public:
    explicit TPvImageGridView(QWidget* parent = nullptr);
    ~TPvImageGridView() override;

    QColor Color() const { return m_color; }
    void SetColor(const QColor& c);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool v) { m_autoSize = v; }
    int CellWidth() const { return m_cellWidth; }
    void SetCellWidth(int v) { m_cellWidth = v; }
    int CellHeight() const { return m_cellHeight; }
    void SetCellHeight(int v) { m_cellHeight = v; }
    int CellDistance() const { return m_cellDistance; }
    void SetCellDistance(int v) { m_cellDistance = v; }
    int CellBorder() const { return m_cellBorder; }
    void SetCellBorder(int v) { m_cellBorder = v; }
    int CellBorderDistance() const { return m_cellBorderDistance; }
    void SetCellBorderDistance(int v) { m_cellBorderDistance = v; }
    QColor CellBorderColor() const { return m_cellBorderColor; }
    void SetCellBorderColor(const QColor& c);
    int SelectedBorder() const { return m_selectedBorder; }
    void SetSelectedBorder(int v) { m_selectedBorder = v; }
    int SelectorBorderDistance() const { return m_selectorBorderDistance; }
    void SetSelectorBorderDistance(int v) { m_selectorBorderDistance = v; }
    QColor SelectedBorderColor() const { return m_selectedBorderColor; }
    void SetSelectedBorderColor(const QColor& c) { m_selectedBorderColor = c; }
    int HorzImageCount() const { return m_horzImageCount; }
    // A value below 1 becomes 1.
    void SetHorzImageCount(int v) { m_horzImageCount = v < 1 ? 1 : v; }
    TPvImageGridViewHorzImageType HorzImageType() const { return m_horzImageType; }
    void SetHorzImageType(TPvImageGridViewHorzImageType t) { m_horzImageType = t; }
    TPvImageGridViewAddType AddType() const { return m_addType; }
    void SetAddType(TPvImageGridViewAddType t) { m_addType = t; }
    bool ShowPreview() const { return m_showPreview; }
    void SetShowPreview(bool v) { m_showPreview = v; }
    int PreviewDelayInterval() const { return m_previewDelay; }
    void SetPreviewDelayInterval(int ms);
    int PreviewWidth() const { return m_previewWidth; }
    void SetPreviewWidth(int cells) { m_previewWidth = cells; }
    int PreviewHeight() const { return m_previewHeight; }
    void SetPreviewHeight(int cells) { m_previewHeight = cells; }
    const pv::ImageList* ImageList() const { return m_imageList; }
    // With addImageList: keeps the list (not owned) and lays out one cell per picture.
    void SetImageList(const pv::ImageList* list);

    TPvImageGridViewOnClickEvent OnCellClick;
    TPvImageGridViewOnClickEvent OnCellDblClick;
    TPvImagePreviewImageRequestEvent OnPreviewImageRequest;

    // With addStreamArray: keeps the array, lays out one cell per image and reads each picture.
    void SetImages(const TPvIGVImagesArray& Images);
    // Copies the kept stream of the image with the id into Stream; nothing for an unknown id.
    void LoadImageFromID(std::int32_t ImageId, QIODevice* Stream);
    void HideSelectionFrame();

    int HotIndex() const { return m_hotIndex; }
    int RowCount() const { return m_rowCount; }
    const TPvImageRectArray& CellRects() const { return m_rects; }
    const QList<TPvIGVImageInfoRec>& ImageInfos() const { return m_infos; }
    int CellAt(const QPoint& p) const;
    QFrame* PreviewPanel() const { return m_previewPanel; }
    QLabel* PreviewPicture() const { return m_previewPicture; }
    QTimer* PreviewTimer() const { return m_previewTimer; }
    // The preview delay has passed: shows the panel when a cell is hot.
    void PreviewTimerTimer();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void CalcCellRects(int n);
    void HotChanged(int index);
    void PlacePreview();
    QImage CellImage(int index) const;
    QRect CellRectClamped(int index) const;

    QColor m_color = Qt::white;
    bool m_autoSize = false;
    int m_cellWidth = 40, m_cellHeight = 40, m_cellDistance = 5;
    int m_cellBorder = 1, m_cellBorderDistance = 1;
    QColor m_cellBorderColor = QColor(0, 0x80, 0);
    int m_selectedBorder = 1, m_selectorBorderDistance = 1;
    QColor m_selectedBorderColor = QColor(0xFF, 0, 0);
    int m_horzImageCount = 0;
    TPvImageGridViewHorzImageType m_horzImageType = TPvImageGridViewHorzImageType::forWidth;
    TPvImageGridViewAddType m_addType = TPvImageGridViewAddType::addImageList;
    bool m_showPreview = false;
    int m_previewDelay = 1000;
    int m_previewWidth = 2, m_previewHeight = 2;
    const pv::ImageList* m_imageList = nullptr;

    TPvImageRectArray m_rects;
    QList<TPvIGVImageInfoRec> m_infos;
    QList<QPair<TPvIGVImageInfoRec, QByteArray>> m_images; // copies of the given streams
    QList<QImage> m_ownImages; // the pictures of a stream array at cell size
    int m_hotIndex = -1;
    int m_rowCount = 0;
    QFrame* m_previewPanel = nullptr;
    QLabel* m_previewPicture = nullptr;
    QImage m_previewImage;
    QTimer* m_previewTimer = nullptr;
};
