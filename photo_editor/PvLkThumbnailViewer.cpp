/*
 * Shows the pictures of a data cursor's records as a grid of framed thumbnails and passes the
 * user's actions to handlers the host supplies. A fill makes one list item per record, holding the
 * record's place, its tag and a reduced picture; the delegate paints from those and from the look
 * fields on the grid, which the style and colour setters write. Mouse and key events travel from
 * the grid to the viewer, which turns the selected items back into keys read from the cursor at
 * that moment. Since items hold places and not keys, a selection matches the records only while
 * their order is that of the last fill.
 */
#include "photo_editor/PvLkThumbnailViewer.h"

#include "photo_editor/PvLkGraphics.h"
#include "photo_editor/PvLkHostWatcher.h"

#include <QBuffer>
#include <QDrag>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Qt::UserRole itself holds the record's place, so the tag takes the next role.
constexpr int kTagRole = Qt::UserRole + 1;

// Red sits in the lowest byte: 0x7A00EA gives red EA, green 00, blue 7A. The top byte is ignored
// and the colour comes out opaque.
QColor fromBgr(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::uint32_t toBgr(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// A fixed list of keys, filled once by selection(); later changes of the selection don't reach it.
class ThumbnailItems final : public pv::InterfacedObject<IPvThumbnailItems> {
public:
    explicit ThumbnailItems(std::vector<std::int32_t> keys) : m_keys(std::move(keys)) {}
    std::int32_t GetItem(std::int32_t index) override
    {
        // An index outside the list gives 0, which looks the same as a stored key of 0, so callers
        // should go by GetCount.
        return index >= 0 && index < std::int32_t(m_keys.size()) ? m_keys[size_t(index)] : 0;
    }
    std::int32_t GetCount() override { return std::int32_t(m_keys.size()); }

private:
    std::vector<std::int32_t> m_keys;
};

// The pictures a thumbnail is framed with in the first style: a white mount with a grey edge and a shadow
// on the right and at the bottom, and the shortcut sign of linked pictures.
struct FramePieces {
    QImage shortCut{11, 11, QImage::Format_ARGB32};
    QImage left{6, 118, QImage::Format_ARGB32};
    QImage top{133, 5, QImage::Format_ARGB32};
    QImage right{9, 118, QImage::Format_ARGB32};
    QImage bottom{133, 8, QImage::Format_ARGB32};

    FramePieces()
    {
        const QColor edge(0xC6, 0xC6, 0xC6);
        // Three one-pixel steps, fading outwards from the edge.
        const QColor shadow[] = {QColor(0, 0, 0, 60), QColor(0, 0, 0, 30), QColor(0, 0, 0, 12)};
        // A new QImage has undefined pixels, so each piece must be filled before single pixels are
        // set.
        for (QImage* piece : {&left, &top, &right, &bottom})
            piece->fill(Qt::white);
        for (int y = 0; y < left.height(); ++y)
            left.setPixelColor(0, y, edge);
        // The piece is 133 wide for a mount of 130; the last three columns belong to the shadow on
        // the right and are cleared below, so the shadow starts under the top strip.
        for (int x = 0; x < top.width() - 3; ++x)
            top.setPixelColor(x, 0, edge);
        top.setPixelColor(0, 0, edge);
        for (int x = top.width() - 3; x < top.width(); ++x)
            for (int y = 0; y < top.height(); ++y)
                top.setPixelColor(x, y, Qt::transparent);
        for (int y = 0; y < right.height(); ++y) {
            // The piece is drawn at L + 124, so column 5 falls on L + 129, the last column of a
            // 130 wide thumbnail, and the shadow takes the three columns beyond it.
            right.setPixelColor(5, y, edge);
            for (int i = 0; i < 3; ++i)
                right.setPixelColor(6 + i, y, shadow[i]);
        }
        for (int x = 0; x < bottom.width(); ++x) {
            // Row 4 carries on the grey edge up to column 129; past that the right-hand shadow
            // continues. The rows below skip the first two columns, so the shadow looks shifted to
            // the right.
            bottom.setPixelColor(x, 4, x < 130 ? edge : shadow[0]);
            for (int i = 0; i < 3; ++i)
                bottom.setPixelColor(x, 5 + i, x < 2 ? QColor(Qt::transparent) : shadow[i]);
        }
        shortCut.fill(Qt::white);
        QPainter p(&shortCut);
        p.setPen(Qt::black);
        p.drawRect(0, 0, 10, 10);
        p.drawLine(3, 7, 7, 3);
        p.drawLine(4, 3, 7, 3);
        p.drawLine(7, 3, 7, 6);
    }
};

} // namespace

// The grid: colours, a thumbnail frame per style and the events the viewer needs.
class TPvLkThumbnailGrid : public QListWidget {
public:
    explicit TPvLkThumbnailGrid(QWidget* parent) : QListWidget(parent)
    {
        setObjectName(QStringLiteral("ThumbnailViewer"));
        setViewMode(QListView::IconMode);
        setResizeMode(QListView::Adjust);
        setMovement(QListView::Static);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setDragEnabled(false);
        setItemDelegate(new Delegate(this));
    }
    // Set by the viewer after construction. While it is null, events get only the grid's own
    // handling.
    TPvLkThumbnailViewer* viewer = nullptr;
    QColor selectionColour{0xEA, 0x00, 0x7A};
    QColor background{0xF1, 0xF1, 0xF1};
    QColor thumbnailsBackground{0xF6, 0xF6, 0xF6};
    QColor borderColour{Qt::black};
    int borderWidth = 0;
    int style = 0;
    // Only a starting value: the viewer's constructor calls SetStyle(0), which makes it 130 x 129.
    QSize thumbnail{130, 135};
    QPoint pressAt{-1, -1};
    // Settled at the left press and kept for the whole move, so a drag that began on a thumbnail
    // stays one after the pointer leaves it.
    bool pressOverThumbnail = false;

    // Takes over the look fields after a change. The border is the gap between thumbnails and is
    // added to the cell size too: 130 x 129 with a border of 9 gives cells of 139 x 138, which
    // leaves room for the three shadow pixels outside the mount.
    void applyLook(int border)
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, background);
        setPalette(pal);
        setSpacing(border);
        setGridSize(thumbnail + QSize(border, border));
        viewport()->update();
    }

protected:
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (viewer)
            viewer->keyReleased(event->key(), event->modifiers());
        QListWidget::keyReleaseEvent(event);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The base handler isn't called, so the list's own double-click signals aren't sent; the
        // viewer alone decides what happens.
        if (viewer)
            viewer->doubleClicked(itemAt(event->position().toPoint()) != nullptr);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) {
            pressAt = event->position().toPoint();
            pressOverThumbnail = itemAt(pressAt) != nullptr;
        }
        // The base class would change the selection on a right press. Holding it back leaves that
        // to the release, where an existing multiple selection survives a right click on one of
        // its thumbnails.
        if (event->button() != Qt::RightButton)
            QListWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if ((event->buttons() & Qt::LeftButton) && viewer) {
            viewer->mouseDragged(pressOverThumbnail);
            if (pressOverThumbnail)
                return; // a drag moves thumbnails, not the selection
        }
        QListWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        if (event->button() == Qt::RightButton) {
            // Right-clicking an unselected thumbnail selects it alone.
            if (QListWidgetItem* item = itemAt(at); item && !item->isSelected()) {
                clearSelection();
                item->setSelected(true);
                // NoUpdate moves only the current item; the selection made just above stays as it
                // is.
                setCurrentItem(item, QItemSelectionModel::NoUpdate);
            }
        } else {
            QListWidget::mouseReleaseEvent(event);
        }
        if (viewer) {
            // The drag state is cleared before the host hears of the release, so its handler
            // already finds the gesture finished.
            viewer->dragEnded();
            viewer->mouseReleased(event->button(), event->modifiers(), at);
        }
    }

private:
    class Delegate : public QStyledItemDelegate {
    public:
        explicit Delegate(TPvLkThumbnailGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
        QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return m_grid->thumbnail; }
        // Paints in layers, each over the last: background, picture, frame, shortcut sign,
        // selection. The colours are read from the grid at each paint, so a colour setter needs
        // only a repaint.
        void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
        {
            const QRect r = option.rect;
            p->fillRect(r, m_grid->thumbnailsBackground);
            const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
            if (!picture.isNull()) {
                // Leaves 8 pixels on each side. A 400 x 300 picture is stored by fill() as 130 x
                // 97 in the first style and drawn here in 114 x 113 as 114 x 85.
                const QSize fit = picture.size().scaled(r.size() - QSize(16, 16), Qt::KeepAspectRatio);
                p->drawImage(QRect(r.center() - QPoint(fit.width() / 2, fit.height() / 2), fit), picture);
            }
            const int L = r.left(), T = r.top();
            if (m_grid->style == 0) {
                // The side pieces start below the 5 rows of the top strip and are 118 high, so
                // they end where the bottom piece begins, at T + 123.
                p->drawImage(L, T + 5, m_frame.left);
                p->drawImage(L, T, m_frame.top);
                p->drawImage(L + 124, T + 5, m_frame.right);
                p->drawImage(L, T + 123, m_frame.bottom);
            } else if (m_grid->borderWidth > 0) {
                p->setPen(QPen(m_grid->borderColour, m_grid->borderWidth));
                // drawRect puts its far lines one pixel past the given width and height, hence the
                // -1 to stay inside the thumbnail.
                p->drawRect(r.adjusted(0, 0, -1, -1));
            }
            if (index.data(kTagRole).toInt() != 0)
                p->drawImage(m_grid->style == 0 ? QPoint(L + 104, T + 103) : QPoint(L + 98, T + 98), m_frame.shortCut);
            if (option.state & QStyle::State_Selected) {
                p->setPen(QPen(m_grid->selectionColour, 3));
                // Inset by one pixel because a pen 3 wide reaches one pixel to either side of its
                // line; at a width of 130 the strokes cover columns 0 to 2 and 127 to 129.
                p->drawRect(r.adjusted(1, 1, -2, -2));
            }
        }

    private:
        TPvLkThumbnailGrid* m_grid;
        FramePieces m_frame;
    };
};

TPvLkThumbnailViewerForm::TPvLkThumbnailViewerForm() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("PvLkThumbnailViewerForm"));
    setFont(QFont(QStringLiteral("Tahoma")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ThumbnailViewer = new TPvLkThumbnailGrid(this);
    layout->addWidget(ThumbnailViewer);
}

TPvLkThumbnailViewer::TPvLkThumbnailViewer()
{
    m_form = new TPvLkThumbnailViewerForm;
    m_form->ThumbnailViewer->viewer = this;
    // Needs the form, since it writes the look into the grid.
    SetStyle(0);
    m_dragging = false;
}

TPvLkThumbnailViewer::~TPvLkThumbnailViewer()
{
    // The source isn't deleted here, only told to forget this viewer, so that it doesn't call a
    // destroyed listener.
    if (m_source)
        m_source->removeListener(this);
    // The watcher goes before the form because its callback captures this viewer and uses the
    // form.
    delete m_hostWatcher.data();
    delete m_form.data();
}

QWidget* TPvLkThumbnailViewer::GetWindowHandle()
{
    return m_form.data();
}

void TPvLkThumbnailViewer::ShowIn(QWidget* host)
{
    if (!host || !m_form)
        return;
    m_host = host;
    // Drops the watcher of the previous host, so that only the current host can move the focus.
    delete m_hostWatcher.data();
    // Entering the host puts the keyboard on the thumbnails.
    m_hostWatcher = new TPvLkHostWatcher(host, {}, [this] {
        if (m_form)
            m_form->ThumbnailViewer->setFocus();
    });
    m_form->setParent(host);
    // setParent hides a widget, so it has to be shown again. From now on the host is the form's Qt
    // parent and deletes it along with itself.
    m_form->show();
    SetBounds(host->height(), host->width());
}

// Height comes first: SetBounds(300, 400) makes the form 400 wide and 300 high. Negative sizes
// become 0.
void TPvLkThumbnailViewer::SetBounds(std::int32_t height, std::int32_t width)
{
    if (m_form)
        m_form->setGeometry(0, 0, std::max(0, width), std::max(0, height));
}

// Setting the same source again does nothing, not even a refill. Otherwise the listener moves from
// the old source to the new one before the grid is rebuilt; null empties the grid.
void TPvLkThumbnailViewer::SetDataSource(pv::DataCursor* source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->removeListener(this);
    m_source = source;
    if (m_source)
        m_source->addListener(this);
    fill();
}

void TPvLkThumbnailViewer::SetImageFieldName(const QString& name)
{
    if (name != m_imageField) {
        m_imageField = name;
        fill();
    }
}

void TPvLkThumbnailViewer::SetTagFieldName(const QString& name)
{
    if (name != m_tagField) {
        m_tagField = name;
        fill();
    }
}

namespace {

// Gives -1 for an empty name or when the lookup throws, so callers treat a field that is not set
// and one that is not found alike.
int fieldOf(const pv::DataCursor& cursor, const QString& name)
{
    if (name.isEmpty())
        return -1;
    try {
        return cursor.fieldIndex(name);
    } catch (...) {
        return -1;
    }
}

} // namespace

// Rebuilds the whole grid, so the earlier selection is lost. Without a picture field, or with a
// picture that can't be read, a record still gets its item, which keeps one thumbnail per record.
void TPvLkThumbnailViewer::fill()
{
    if (!m_form)
        return;
    TPvLkThumbnailGrid* grid = m_form->ThumbnailViewer;
    grid->clear();
    if (!m_source) {
        if (m_onLoaded)
            m_onLoaded(0);
        return;
    }
    // During an insert the grid stays empty and the loaded handler isn't called.
    if (m_source->state() == pv::DataCursor::State::Insert)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const int image = fieldOf(*m_source, m_imageField);
    const int tag = fieldOf(*m_source, m_tagField);
    const int count = m_source->recordCount();
    // Read at each place without moving, so the host's current record stays where it is.
    for (int i = 0; i < count; ++i) {
        auto* item = new QListWidgetItem;
        // The place in the cursor, by which selection() finds the record again.
        item->setData(Qt::UserRole, i);
        item->setData(kTagRole, tag >= 0 ? int(m_source->valueAt(i, tag).toInt()) : 0);
        if (image >= 0) {
            QByteArray bytes = m_source->valueAt(i, image).toBytes();
            // QBuffer works on the array it is given without copying it, so bytes must live as
            // long as the buffer.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            const QImage picture = pv::readPictureOf(&buffer);
            // Reduced once to the thumbnail size of the current style. A later style change
            // doesn't read the pictures again; paint() scales the stored ones.
            if (!picture.isNull())
                item->setData(Qt::DecorationRole, picture.scaled(grid->thumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        grid->addItem(item);
    }
    // Done before the loaded handler runs, so a handler that asks for the selected items gets the
    // first record.
    if (grid->count() > 0)
        grid->item(0)->setSelected(true);
    QGuiApplication::restoreOverrideCursor();
    if (m_onLoaded)
        m_onLoaded(count);
}

pv::IntfPtr<IPvThumbnailItems> TPvLkThumbnailViewer::selection()
{
    std::vector<int> rows;
    if (m_form)
        for (QListWidgetItem* item : m_form->ThumbnailViewer->selectedItems())
            rows.push_back(item->data(Qt::UserRole).toInt());
    // selectedItems() promises no order. After sorting, thumbnails picked as 4 and then 1 give the
    // keys of record 1 and then 4.
    std::sort(rows.begin(), rows.end());
    std::vector<std::int32_t> keys;
    const int key = m_source ? fieldOf(*m_source, m_keyField) : -1;
    // Without a source or a key field the list is empty, never null. Places past the present
    // record count are left out, as the source may have shrunk since the fill.
    if (key >= 0)
        for (int row : rows)
            if (row < m_source->recordCount())
                keys.push_back(std::int32_t(m_source->valueAt(row, key).toInt()));
    return pv::IntfPtr<IPvThumbnailItems>(pv::makeIntf<ThumbnailItems>(std::move(keys)));
}

void TPvLkThumbnailViewer::GetSelectedItems(pv::IntfPtr<IPvThumbnailItems>& items)
{
    items = selection();
}

void TPvLkThumbnailViewer::keyReleased(int key, Qt::KeyboardModifiers modifiers)
{
    const auto report = [this](const TPvThumbnailItemsEvent& handler) {
        if (handler)
            handler(selection().get());
    };
    // Delete, Enter and Ctrl+C only notify the host; nothing is removed, opened or copied here.
    // Ctrl+A is the one key handled on the spot.
    if (key == Qt::Key_Delete)
        report(m_onDelete);
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        report(m_onOpen);
    else if (key == Qt::Key_A && (modifiers & Qt::ControlModifier))
        m_form->ThumbnailViewer->selectAll();
    else if (key == Qt::Key_C && (modifiers & Qt::ControlModifier))
        report(m_onCopy);
}

void TPvLkThumbnailViewer::doubleClicked(bool overThumbnail)
{
    if (!overThumbnail) {
        if (m_onBlank)
            m_onBlank();
    } else if (m_onOpen) {
        m_onOpen(selection().get());
    }
}

void TPvLkThumbnailViewer::mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at)
{
    // The focus goes to the host; the callback set up in ShowIn is what puts it on the grid.
    if (m_host)
        m_host->setFocus();
    if (m_onMouseUp)
        m_onMouseUp(int(button), int(modifiers), at.x(), at.y());
}

void TPvLkThumbnailViewer::mouseDragged(bool pressOverThumbnail)
{
    if (!pressOverThumbnail) {
        m_dragging = false;
        return;
    }
    // Moves keep arriving while the button is held. The flag lets only the first one reach the
    // host, and it is set before the handler so that moves arriving during a running drag don't
    // start another.
    if (m_dragging)
        return;
    m_dragging = true;
    // The host decides what a drag of these thumbnails carries and starts it.
    auto* drag = new QDrag(m_form->ThumbnailViewer);
    drag->setMimeData(new QMimeData);
    if (m_onDrag)
        m_onDrag(selection().get(), drag);
    // Deletion waits for the event loop, so the drag stays valid throughout the handler; with no
    // handler set it is simply discarded.
    drag->deleteLater();
}

void TPvLkThumbnailViewer::dragEnded()
{
    m_dragging = false;
}

std::uint32_t TPvLkThumbnailViewer::GetSelectionColor()
{
    return toBgr(m_form->ThumbnailViewer->selectionColour);
}

void TPvLkThumbnailViewer::SetSelectionColor(std::uint32_t colour)
{
    m_form->ThumbnailViewer->selectionColour = fromBgr(colour);
    m_form->ThumbnailViewer->viewport()->update();
}

std::uint32_t TPvLkThumbnailViewer::GetBackground()
{
    return toBgr(m_form->ThumbnailViewer->background);
}

void TPvLkThumbnailViewer::SetBackground(std::uint32_t colour)
{
    m_form->ThumbnailViewer->background = fromBgr(colour);
    // Goes through applyLook because the background lives in the palette. Passing the present
    // spacing back leaves the layout unchanged.
    m_form->ThumbnailViewer->applyLook(m_form->ThumbnailViewer->spacing());
}

std::uint32_t TPvLkThumbnailViewer::GetThumbnailsBackground()
{
    return toBgr(m_form->ThumbnailViewer->thumbnailsBackground);
}

void TPvLkThumbnailViewer::SetThumbnailsBackground(std::uint32_t colour)
{
    m_form->ThumbnailViewer->thumbnailsBackground = fromBgr(colour);
    m_form->ThumbnailViewer->viewport()->update();
}

std::uint32_t TPvLkThumbnailViewer::GetThumbnailsBorderColor()
{
    return toBgr(m_form->ThumbnailViewer->borderColour);
}

void TPvLkThumbnailViewer::SetThumbnailsBorderColor(std::uint32_t colour)
{
    m_form->ThumbnailViewer->borderColour = fromBgr(colour);
    m_form->ThumbnailViewer->viewport()->update();
}

// Styles 1 to 3 look the same. A higher number is remembered, but the grid keeps its look. A valid
// style overwrites the colours, so a host that wants its own must set them afterwards.
void TPvLkThumbnailViewer::SetStyle(std::uint8_t style)
{
    m_style = style;
    if (style > 3 || !m_form)
        return;
    TPvLkThumbnailGrid* grid = m_form->ThumbnailViewer;
    grid->style = style;
    if (style == 0) {
        grid->selectionColour = QColor(0xEA, 0x00, 0x7A);
        grid->background = QColor(0xF1, 0xF1, 0xF1);
        grid->thumbnailsBackground = QColor(0xF6, 0xF6, 0xF6);
        grid->thumbnail = QSize(130, 129);
        // The first style is framed by the drawn pieces, so no border line is needed.
        grid->borderWidth = 0;
        grid->applyLook(9);
        return;
    }
    // A default palette carries the application's colours, not those applyLook put on the grid.
    const QPalette system = QPalette();
    grid->selectionColour = system.color(QPalette::Highlight);
    grid->background = system.color(QPalette::Base);
    grid->thumbnailsBackground = system.color(QPalette::Base);
    grid->thumbnail = QSize(118, 118);
    grid->borderWidth = 1;
    grid->borderColour = QColor(0xC6, 0xC6, 0xC6);
    // Cells become 134 x 134: 118 plus a gap of 16.
    grid->applyLook(16);
}
