#pragma once
// A cursor over a shared table: its own filter, index order, position and edit buffer.
// Cursors of one table see each other's appends, edits and deletes at once.
#include "platform/data/DataTable.h"

#include <functional>
#include <memory>
#include <vector>

namespace pv {

class DataFilter;

// What a model learns from its cursor. Every call comes after the cursor's view has changed.
class DataCursorListener {
public:
    virtual ~DataCursorListener() = default;
    virtual void rowInserted(int position, RowId id) = 0;
    virtual void rowRemoved(int position, RowId id) = 0;
    virtual void rowMoved(int from, int to, RowId id) = 0;
    virtual void rowChanged(int position, RowId id) = 0;
    // The view changed in ways not told row by row (a batch, a new filter or order, a reload).
    // structural is false when only the values of `changed` rows changed.
    virtual void viewChanged(bool structural, const std::vector<RowId>& changed) = 0;
};

class DataCursor {
public:
    enum class State { Browse, Edit, Insert };
    using FilterCallback = std::function<bool(const DataRecord&)>;

    explicit DataCursor(std::shared_ptr<DataTable> table);
    // A clone: reset drops filter and order; otherwise keepSettings=false copies the source's.
    DataCursor(const DataCursor& source, bool reset, bool keepSettings = false);
    ~DataCursor();
    DataCursor(const DataCursor&) = delete;
    DataCursor& operator=(const DataCursor&) = delete;

    // Re-points this cursor at the source's table. keepSettings (without reset) keeps this cursor's own.
    void cloneCursor(const DataCursor& source, bool reset, bool keepSettings = false);

    DataTable& table() const { return *m_table; }
    const std::shared_ptr<DataTable>& sharedTable() const { return m_table; }
    int fieldIndex(const QString& name) const { return m_table->fieldIndexOrThrow(name); }

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const
    {
        ensureView();
        return m_eof;
    }
    bool bof() const
    {
        ensureView();
        return m_bof;
    }
    bool isEmpty() const;
    // Rows of the filtered view.
    int recordCount() const;
    // 0-based place of the current row in the view; -1 when the view is empty.
    int position() const;
    bool setPosition(int position);
    RowId currentRow() const;

    // Bookmarks are row ids: valid while the row lives and passes this cursor's filter.
    RowId bookmark() const { return currentRow(); }
    bool bookmarkValid(RowId bookmark) const;
    bool gotoBookmark(RowId bookmark);
    bool gotoRow(RowId id) { return gotoBookmark(id); }

    // Values of the current row (of the edit buffer while editing).
    DataRecord record() const;
    DataValue value(int field) const { return record().value(field); }
    DataValue value(const QString& field) const { return record().value(field); }
    bool isNull(const QString& field) const { return value(field).isNull(); }
    qint64 asInteger(const QString& field) const { return value(field).toInt(); }
    double asFloat(const QString& field) const { return value(field).toFloat(); }
    double asDateTime(const QString& field) const { return value(field).toFloat(); }
    bool asBoolean(const QString& field) const { return value(field).toBool(); }
    QString asString(const QString& field) const { return value(field).toString(); }
    QByteArray asBytes(const QString& field) const { return value(field).toBytes(); }
    // Reads at a place of the view without moving.
    RowId rowAt(int position) const;
    DataValue valueAt(int position, int field) const;
    // Place of a row in the view; -1 when this cursor does not show it.
    int positionOf(RowId id) const;
    // The rows of the view in order.
    std::vector<RowId> viewRows() const
    {
        ensureView();
        return m_view;
    }

    // Editing: Append/Edit, set values, then Post or Cancel. Moving while editing posts first.
    State state() const { return m_state; }
    void append();
    void edit();
    void setValue(int field, const DataValue& value);
    void setValue(const QString& field, const DataValue& value) { setValue(fieldIndex(field), value); }
    void setNull(const QString& field) { setValue(field, DataValue()); }
    void post();
    void cancel();
    void deleteRecord();
    // Appends one whole row in field order and moves to it.
    void appendRecord(std::vector<DataValue> values);
    // The child table of a nested field of the current row.
    std::shared_ptr<DataTable> nestedTable(const QString& field);

    // Filter text, applied while filtered is on. Raises EDatabaseError naming the text when it is bad.
    void setFilter(const QString& text);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    void setFilterCaseInsensitive(bool on);
    // A record filter applied with the text while filtered is on.
    void setFilterCallback(FilterCallback callback);
    // Re-runs the filter over every row (a callback's conditions changed).
    void refresh();

    // Order: "A;B" ascending; a named index of the table; or index keys directly.
    void setIndexFieldNames(const QString& names);
    QString indexFieldNames() const { return m_indexFieldNames; }
    void setIndexName(const QString& name);
    QString indexName() const { return m_indexName; }
    void setIndex(const IndexDef& def);
    const std::vector<IndexKey>& indexKeys() const { return m_index; }

    // Moves to the first row in view order whose fields ("A;B") match; false leaves the position.
    bool locate(const QString& fields, const std::vector<DataValue>& values, LocateOptions options = {});
    bool locate(const QString& field, const DataValue& value, LocateOptions options = {})
    {
        return locate(field, std::vector<DataValue>{value}, options);
    }
    // The view row a locate would find; -1 when none.
    int find(const QString& fields, const std::vector<DataValue>& values, LocateOptions options = {}) const;
    // The result field of the first matching row without moving; null when none.
    DataValue lookup(const QString& fields, const std::vector<DataValue>& values, const QString& resultField) const;

    // Save points of the shared change log.
    int savePoint() const { return m_table->savePoint(); }
    void revertToSavePoint(int point);

    // Batched change notification: listeners hear one viewChanged when the last enable comes.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    void addListener(DataCursorListener* listener);
    void removeListener(DataCursorListener* listener);

private:
    friend class DataTable;

    // Called by the table.
    void tableRowInserted(RowId id);
    void tableRowAboutToChange(RowId id);
    void tableRowChanged(RowId id);
    void tableRowAboutToDelete(RowId id);
    void tableReset();
    void tableFieldsChanged();

    void ensureView() const;
    void sortView();
    void rebuild(bool notify);
    bool accepts(RowId id) const;
    bool less(RowId a, RowId b) const;
    int lowerBound(RowId id) const;
    int compareRows(RowId a, RowId b) const;
    void checkBrowseMode();
    void setCurrentPos(int pos);
    void emitInserted(int pos, RowId id);
    void emitRemoved(int pos, RowId id);
    void emitMoved(int from, int to, RowId id);
    void emitChanged(int pos, RowId id);
    void emitViewChanged();
    void applySettings(const DataCursor& source);
    void clearSettings();
    void attachTo(std::shared_ptr<DataTable> table);

    std::shared_ptr<DataTable> m_table;

    mutable std::vector<RowId> m_view;
    mutable bool m_dirty = true;
    mutable int m_pos = -1;
    mutable RowId m_current = kNoRow;
    mutable bool m_bof = true;
    mutable bool m_eof = true;

    QString m_filterText;
    bool m_filtered = false;
    bool m_filterCaseInsensitive = false;
    std::shared_ptr<const DataFilter> m_compiled;
    FilterCallback m_filterCallback;

    QString m_indexFieldNames;
    QString m_indexName;
    std::vector<IndexKey> m_index;

    State m_state = State::Browse;
    std::vector<DataValue> m_buffer;
    RowId m_editRow = kNoRow;

    int m_changePos = -1; // place of a row between its about-to-change and changed calls

    std::vector<DataCursorListener*> m_listeners;
    int m_disableCount = 0;
    bool m_pendingStructural = false;
    std::vector<RowId> m_pendingChanged;
};

} // namespace pv
