/*
 * Shows the rows of a data cursor as thumbnails and passes what the user does with them on to a
 * host. The viewer is both the interface object the host holds and the listener that hears the
 * cursor's changes. The host sets the cursor, the field names and its handlers through the
 * interface; each cursor callback then ends in fill(), while keys, clicks and drags come in
 * through a separate set of grid event methods. The widgets are held by QPointer because Qt may
 * destroy them before the viewer goes.
 */
#pragma once
// A data-bound grid of thumbnails for hosts: one per row of a data cursor.
#include "photo_editor/PvLkPhotoEditorTaskIntf.h"
#include "platform/data/DataCursor.h"

#include <QListWidget>
#include <QPointer>
#include <vector>

class TPvLkThumbnailGrid;

class TPvLkThumbnailViewerForm : public QWidget {
    Q_OBJECT
public:
    TPvLkThumbnailViewerForm();
    // A plain pointer to the grid needs only the forward declaration above, so users of this
    // header do not depend on the grid's definition.
    TPvLkThumbnailGrid* ThumbnailViewer;
};

class TPvLkThumbnailViewer final : public pv::InterfacedObject<IPvLkThumbnailViewer>, public pv::DataCursorListener {
public:
    TPvLkThumbnailViewer();
    ~TPvLkThumbnailViewer() override;

    QWidget* GetWindowHandle() override;
    void ShowIn(QWidget* host) override;
    void SetBounds(std::int32_t height, std::int32_t width) override;
    void GetSelectedItems(pv::IntfPtr<IPvThumbnailItems>& items) override;
    pv::DataCursor* GetDataSource() override { return m_source; }
    void SetDataSource(pv::DataCursor* source) override;
    QString GetKeyFieldName() override { return m_keyField; }
    // Stores the name without calling fill(), so this call alone does not rebuild the thumbnails
    // on show.
    void SetKeyFieldName(const QString& name) override { m_keyField = name; }
    QString GetImageFieldName() override { return m_imageField; }
    void SetImageFieldName(const QString& name) override;
    QString GetTagFieldName() override { return m_tagField; }
    void SetTagFieldName(const QString& name) override;
    // Handlers are returned by value, so a host can keep the current one, set its own and put the
    // old one back later.
    TPvThumbnailItemsEvent GetOnDeleteItems() override { return m_onDelete; }
    void SetOnDeleteItems(const TPvThumbnailItemsEvent& h) override { m_onDelete = h; }
    TPvThumbnailItemsEvent GetOnOpenItems() override { return m_onOpen; }
    void SetOnOpenItems(const TPvThumbnailItemsEvent& h) override { m_onOpen = h; }
    std::function<void()> GetOnBlankDblClick() override { return m_onBlank; }
    void SetOnBlankDblClick(const std::function<void()>& h) override { m_onBlank = h; }
    std::function<void(int)> GetOnDataLoaded() override { return m_onLoaded; }
    void SetOnDataLoaded(const std::function<void(int)>& h) override { m_onLoaded = h; }
    TPvThumbnailDragEvent GetOnStartDragItems() override { return m_onDrag; }
    void SetOnStartDragItems(const TPvThumbnailDragEvent& h) override { m_onDrag = h; }
    TPvThumbnailItemsEvent GetOnCopyItems() override { return m_onCopy; }
    void SetOnCopyItems(const TPvThumbnailItemsEvent& h) override { m_onCopy = h; }
    TPvThumbnailMouseEvent GetOnThumbMouseUp() override { return m_onMouseUp; }
    void SetOnThumbMouseUp(const TPvThumbnailMouseEvent& h) override { m_onMouseUp = h; }
    std::uint32_t GetSelectionColor() override;
    void SetSelectionColor(std::uint32_t colour) override;
    std::uint32_t GetBackground() override;
    void SetBackground(std::uint32_t colour) override;
    std::uint32_t GetThumbnailsBackground() override;
    void SetThumbnailsBackground(std::uint32_t colour) override;
    std::uint32_t GetThumbnailsBorderColor() override;
    void SetThumbnailsBorderColor(std::uint32_t colour) override;
    bool GetDragging() override { return m_dragging; }
    void SetDragging(bool dragging) override { m_dragging = dragging; }
    std::uint8_t GetStyle() override { return m_style; }
    void SetStyle(std::uint8_t style) override;

    // The cursor's view changed.
    void rowInserted(int, pv::RowId) override { fill(); }
    // These callbacks drop the position and the row id, so ten rows removed one by one call fill()
    // ten times.
    void rowRemoved(int, pv::RowId) override { fill(); }
    void rowMoved(int, int, pv::RowId) override { fill(); }
    void rowChanged(int, pv::RowId) override { fill(); }
    void viewChanged(bool, const std::vector<pv::RowId>&) override { fill(); }

    // Grid events.
    void keyReleased(int key, Qt::KeyboardModifiers modifiers);
    void doubleClicked(bool overThumbnail);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint at);
    void mouseDragged(bool pressOverThumbnail);
    void dragEnded();

private:
    void fill();
    pv::IntfPtr<IPvThumbnailItems> selection();

    // These become null by themselves when Qt deletes the widget, so test them before each use.
    QPointer<TPvLkThumbnailViewerForm> m_form;
    QPointer<QWidget> m_host;
    QPointer<QObject> m_hostWatcher;
    // Unlike the QPointers above, this pointer does not turn null when the cursor is destroyed.
    pv::DataCursor* m_source = nullptr;
    QString m_keyField, m_imageField, m_tagField;
    TPvThumbnailItemsEvent m_onDelete, m_onOpen, m_onCopy;
    // Empty until a host sets it. Calling an empty std::function throws std::bad_function_call, so
    // test it first.
    std::function<void()> m_onBlank;
    std::function<void(int)> m_onLoaded;
    TPvThumbnailDragEvent m_onDrag;
    TPvThumbnailMouseEvent m_onMouseUp;
    // The host can write this flag through SetDragging, so it can change outside the grid's own
    // drag events.
    bool m_dragging = false;
    std::uint8_t m_style = 0;
};
