/*
 * Presents the rows of a shared DataTable as a filtered, ordered list of row ids with a current
 * position and a one-row edit buffer. The list is built on demand: m_dirty marks it stale,
 * ensureView fills and sorts it, and the tableRow handlers then patch it in place. Its order is
 * the index keys and then the row id, so no two rows tie and a row can be found by binary search;
 * both sort routines and less must agree on this. Edits stay in the buffer until post gives them
 * to the table, and navigation posts a pending edit first. Listeners hear of each change at once,
 * or of one combined change when the last disableControls is undone.
 */
#include "platform/data/DataCursor.h"

#include "platform/data/DataFilter.h"

#include <algorithm>

namespace pv {

namespace {
const DataValue kNull;

// A stored value by reference, a computed one through tmp.
inline const DataValue& fieldValue(const DataTable& table, const DataValue* row, int field, DataValue& tmp)
{
    // A missing row reads as null in every field.
    if (!row)
        return kNull;
    if (table.field(field).isStored())
        return row[field];
    // The result refers to tmp, so two values that are compared with each other need a tmp each,
    // as in compareRows.
    tmp = DataRecord(table, row).value(field);
    return tmp;
}
} // namespace

DataCursor::DataCursor(std::shared_ptr<DataTable> table)
{
    // Other methods use m_table without testing it, so a cursor never starts without a table.
    if (!table)
        throw EDatabaseError(QStringLiteral("A cursor needs a table"));
    attachTo(std::move(table));
}

DataCursor::DataCursor(const DataCursor& source, bool reset, bool keepSettings)
{
    attachTo(source.m_table);
    // A new cursor has no settings of its own, so both reset and keepSettings leave it with the
    // defaults. The source's position and pending edit are not taken over.
    if (!reset && !keepSettings)
        applySettings(source);
    m_dirty = true;
    first();
}

DataCursor::~DataCursor()
{
    if (m_table)
        m_table->detach(this);
}

void DataCursor::attachTo(std::shared_ptr<DataTable> table)
{
    // Done while m_table still holds the old table, since this cursor may be its last owner.
    if (m_table)
        m_table->detach(this);
    m_table = std::move(table);
    m_table->attach(this);
    m_dirty = true;
    // Positions and row ids of the former table mean nothing in the new one.
    m_pos = -1;
    m_current = kNoRow;
}

void DataCursor::cloneCursor(const DataCursor& source, bool reset, bool keepSettings)
{
    // Cloning from itself changes nothing and leaves a pending edit alone.
    if (&source == this)
        return;
    // The pending edit is discarded, not posted.
    cancel();
    // Has to be worked out before attachTo replaces m_table.
    const bool sameTable = source.m_table == m_table;
    attachTo(source.m_table);
    if (reset) {
        clearSettings();
    } else if (!keepSettings) {
        applySettings(source);
    } else if (!sameTable) {
        // Own settings on another table: they must name fields it has.
        if (!m_filterText.isEmpty())
            m_compiled = DataFilter::compile(m_filterText, *m_table, m_filterCaseInsensitive);
        if (!m_indexName.isEmpty())
            setIndexName(m_indexName);
        else
            m_index = m_table->resolveIndexFieldNames(m_indexFieldNames);
    }
    rebuild(true);
    first();
}

// Copies resolved field numbers along with the texts, so this cursor must already be on the
// source's table; both callers attach first.
void DataCursor::applySettings(const DataCursor& source)
{
    m_filterText = source.m_filterText;
    m_filtered = source.m_filtered;
    m_filterCaseInsensitive = source.m_filterCaseInsensitive;
    m_compiled = source.m_compiled;
    m_filterCallback = source.m_filterCallback;
    m_indexFieldNames = source.m_indexFieldNames;
    m_indexName = source.m_indexName;
    m_index = source.m_index;
}

void DataCursor::clearSettings()
{
    m_filterText.clear();
    m_filtered = false;
    m_filterCaseInsensitive = false;
    m_compiled.reset();
    m_filterCallback = nullptr;
    m_indexFieldNames.clear();
    m_indexName.clear();
    m_index.clear();
}

// ---- view

bool DataCursor::accepts(RowId id) const
{
    // With filtering off, neither the filter text nor the callback is looked at. With it on, a row
    // must pass both, and the callback sees only rows that the text let through.
    if (!m_filtered)
        return true;
    const DataRecord rec = m_table->record(id);
    if (rec.isEmpty())
        return false;
    if (m_compiled && !m_compiled->matches(rec))
        return false;
    if (m_filterCallback && !m_filterCallback(rec))
        return false;
    return true;
}

int DataCursor::compareRows(RowId a, RowId b) const
{
    const DataValue* ra = m_table->rowValues(a);
    const DataValue* rb = m_table->rowValues(b);
    DataValue ta, tb;
    for (const IndexKey& k : m_index) {
        const DataValue& va = fieldValue(*m_table, ra, k.field, ta);
        const DataValue& vb = fieldValue(*m_table, rb, k.field, tb);
        int c = DataValue::compare(va, vb, k.caseInsensitive);
        if (c != 0)
            return k.descending ? -c : c;
    }
    return 0;
}

// Rows with equal keys are ordered by ascending id, also under a descending key. The id makes the
// order strict, which lets lowerBound find one exact row.
bool DataCursor::less(RowId a, RowId b) const
{
    if (!m_index.empty()) {
        const int c = compareRows(a, b);
        if (c != 0)
            return c < 0;
    }
    return a < b;
}

int DataCursor::lowerBound(RowId id) const
{
    // Without an index the view holds ascending ids, so they can be compared directly without
    // reading rows.
    if (m_index.empty())
        return static_cast<int>(std::lower_bound(m_view.begin(), m_view.end(), id) - m_view.begin());
    return static_cast<int>(
        std::lower_bound(m_view.begin(), m_view.end(), id, [this](RowId a, RowId b) { return less(a, b); })
        - m_view.begin());
}

void DataCursor::ensureView() const
{
    if (!m_dirty)
        return;
    DataCursor* self = const_cast<DataCursor*>(this);
    const DataTable& t = *m_table;
    m_view.clear();
    m_view.reserve(static_cast<size_t>(t.m_liveCount));
    for (size_t i = 0; i < t.m_alive.size(); ++i) {
        if (!t.m_alive[i])
            continue;
        // Slots are visited in ascending order, so the ids ascend and an unindexed view needs no
        // sort. With base 100, slot 3 is row 103.
        const RowId id = t.m_base + static_cast<RowId>(i);
        if (self->accepts(id))
            m_view.push_back(id);
    }
    if (!m_index.empty())
        self->sortView();
    // Must come before positionOf, which calls ensureView itself and would otherwise build again
    // without end.
    m_dirty = false;
    // The cursor follows its row by id, so the row stays current wherever the new order puts it.
    int pos = m_current != kNoRow ? self->positionOf(m_current) : -1;
    if (pos < 0) {
        // The row is gone (or this is the first look): start at the first row, as after opening.
        pos = m_view.empty() ? -1 : 0;
        m_bof = true;
        m_eof = m_view.empty();
    }
    m_pos = pos;
    m_current = pos >= 0 ? m_view[static_cast<size_t>(pos)] : kNoRow;
    if (m_view.empty())
        m_bof = m_eof = true;
}

namespace {
// One index key of one row, laid out for a fast sort: numbers inline, texts by their first twelve
// code units, so most comparisons never leave the block. Ties fall back to the values themselves.
struct SortKey {
    // The kind tells which member holds the key: number for 1, prefix0 for 2.
    union {
        double number;
        quint64 prefix0;
    };
    quint64 prefix1;
    quint64 prefix2;
    const QChar* text; // the characters of a text key, for ties past the prefix
    std::uint32_t length;
    std::uint8_t kind; // 0 other, 1 number, 2 text with prefix
};

void makeKey(SortKey& k, const DataValue& v, bool caseInsensitive)
{
    k.prefix0 = 0;
    k.prefix1 = 0;
    k.prefix2 = 0;
    // Kind 0 is the fallback: any return before the kind is set leaves the comparison to
    // DataValue::compare. The text and length members are filled for kind 2 alone and must not be
    // read for the others.
    k.kind = 0;
    switch (v.kind()) {
    case DataValue::Kind::Float:
    case DataValue::Kind::Bool:
        k.kind = 1;
        k.number = v.toFloat();
        return;
    case DataValue::Kind::Int:
        if (v.intRef() <= (1LL << 52) && v.intRef() >= -(1LL << 52)) { // exact as a double
            k.kind = 1;
            k.number = static_cast<double>(v.intRef());
        }
        return;
    case DataValue::Kind::Text: {
        const QString& t = v.textRef();
        // The length member has 32 bits; a longer text stays at kind 0.
        if (t.size() > 0xFFFFFFFFLL)
            return;
        const int n = static_cast<int>(std::min<qsizetype>(t.size(), 12));
        quint64 p[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            char16_t c = t.at(i).unicode();
            // Half of a surrogate pair cannot be case-folded alone, so a text with one among its
            // first twelve units is compared by value.
            if (QChar::isSurrogate(c))
                return;
            if (caseInsensitive)
                c = QChar::toCaseFolded(c);
            // Four units go into each word with the first in the highest bits, so comparing words
            // compares texts unit by unit. "AB" gives 0x0041004200000000; unit 5 goes into p[1],
            // shifted by 32.
            p[i / 4] |= static_cast<quint64>(c) << (16 * (3 - i % 4));
        }
        k.kind = 2;
        k.prefix0 = p[0];
        k.prefix1 = p[1];
        k.prefix2 = p[2];
        // Points into the value itself, which must stay alive and unchanged until the sort is
        // over.
        k.text = t.constData();
        k.length = static_cast<std::uint32_t>(t.size());
        return;
    }
    default: return;
    }
}

inline int compareKeys(const SortKey& a, const SortKey& b, const DataValue& va, const DataValue& vb,
                       bool caseInsensitive)
{
    if (a.kind == 1 && b.kind == 1)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.kind == 2 && b.kind == 2) {
        if (a.prefix0 != b.prefix0)
            return a.prefix0 < b.prefix0 ? -1 : 1;
        if (a.prefix1 != b.prefix1)
            return a.prefix1 < b.prefix1 ? -1 : 1;
        if (a.prefix2 != b.prefix2)
            return a.prefix2 < b.prefix2 ? -1 : 1;
        // Unused units are zero, so "ab" and "ab" followed by a null character have equal
        // prefixes; the lengths 2 and 3 then decide.
        if (a.length <= 12 && b.length <= 12) // the prefixes hold both texts whole
            return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
        const int c = QStringView(a.text, a.length)
                          .compare(QStringView(b.text, b.length), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Reached when the kinds differ or either key has kind 0.
    return DataValue::compare(va, vb, caseInsensitive);
}

template <size_t W>
struct SortItem {
    SortKey key[W];
    std::uint32_t index;
};

// Sorts the view by keys copied next to each other; values[i * width + k] is key k of row i.
template <size_t W>
void sortFixed(std::vector<RowId>& view, const std::vector<IndexKey>& index, const std::vector<const DataValue*>& values)
{
    const size_t n = view.size();
    // The array starts uninitialised; the loop below fills each item before the sort reads it.
    std::unique_ptr<SortItem<W>[]> items(new SortItem<W>[n]);
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < W; ++k)
            makeKey(items[i].key[k], *values[i * W + k], index[k].caseInsensitive);
        // The original position leads back to both the row id and the values, so the view must
        // stay as it is until the sort has finished.
        items[i].index = static_cast<std::uint32_t>(i);
    }
    std::sort(items.get(), items.get() + n, [&](const SortItem<W>& a, const SortItem<W>& b) {
        for (size_t k = 0; k < W; ++k) {
            const int c = compareKeys(a.key[k], b.key[k], *values[a.index * W + k], *values[b.index * W + k],
                                      index[k].caseInsensitive);
            if (c != 0)
                return index[k].descending ? c > 0 : c < 0;
        }
        // The same tie rule as in less. Without it the binary searches could miss rows with equal
        // keys.
        return view[a.index] < view[b.index];
    });
    std::vector<RowId> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = view[items[i].index];
    view.swap(sorted);
}

// Any number of keys: sorts positions and reads the keys through them.
void sortAny(std::vector<RowId>& view, const std::vector<IndexKey>& index, const std::vector<const DataValue*>& values)
{
    const size_t n = view.size();
    const size_t width = index.size();
    std::vector<SortKey> keys(n * width);
    // Keys lie row by row: with four keys, entry 6 is key 2 of row 1.
    for (size_t i = 0; i < n * width; ++i)
        makeKey(keys[i], *values[i], index[i % width].caseInsensitive);
    // Moves 32-bit positions rather than whole key blocks, whose width is not known at compile
    // time here.
    std::vector<std::uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (size_t k = 0; k < width; ++k) {
            const int c = compareKeys(keys[a * width + k], keys[b * width + k], *values[a * width + k],
                                      *values[b * width + k], index[k].caseInsensitive);
            if (c != 0)
                return index[k].descending ? c > 0 : c < 0;
        }
        return view[a] < view[b];
    });
    std::vector<RowId> sorted(n);
    for (size_t i = 0; i < n; ++i)
        sorted[i] = view[order[i]];
    view.swap(sorted);
}
} // namespace

void DataCursor::sortView()
{
    const size_t n = m_view.size();
    const size_t width = m_index.size();
    std::vector<const DataValue*> values(n * width);
    std::vector<DataValue> computed; // calculated and lookup keys
    bool anyComputed = false;
    for (const IndexKey& ik : m_index)
        anyComputed = anyComputed || !m_table->field(ik.field).isStored();
    // The values vector keeps pointers to these elements. Reserving the largest possible number up
    // front stops push_back from moving them.
    if (anyComputed)
        computed.reserve(n * width);
    for (size_t i = 0; i < n; ++i) {
        const DataValue* row = m_table->rowValues(m_view[i]);
        for (size_t k = 0; k < width; ++k) {
            const int f = m_index[k].field;
            if (m_table->field(f).isStored()) {
                values[i * width + k] = &row[f];
            } else {
                computed.push_back(m_table->record(m_view[i]).value(f));
                values[i * width + k] = &computed.back();
            }
        }
    }
    switch (width) {
    case 1: sortFixed<1>(m_view, m_index, values); return;
    case 2: sortFixed<2>(m_view, m_index, values); return;
    case 3: sortFixed<3>(m_view, m_index, values); return;
    default: sortAny(m_view, m_index, values); return;
    }
}

void DataCursor::rebuild(bool notify)
{
    m_dirty = true;
    ensureView();
    if (notify) {
        // Set even while notifications are disabled, so that enableControls knows it has to report
        // the rebuild.
        m_pendingStructural = true;
        if (m_disableCount == 0)
            emitViewChanged();
    }
}

// Moves the position and m_current together. Only an empty view sets the begin and end flags here;
// otherwise the caller decides them, after this call.
void DataCursor::setCurrentPos(int pos)
{
    const int size = static_cast<int>(m_view.size());
    if (size == 0) {
        m_pos = -1;
        m_current = kNoRow;
        m_bof = m_eof = true;
        return;
    }
    // Out-of-range positions go to the nearest row: 5 in a view of three rows becomes 2.
    m_pos = std::clamp(pos, 0, size - 1);
    m_current = m_view[static_cast<size_t>(m_pos)];
}

bool DataCursor::isEmpty() const
{
    return recordCount() == 0;
}

int DataCursor::recordCount() const
{
    ensureView();
    return static_cast<int>(m_view.size());
}

int DataCursor::position() const
{
    ensureView();
    return m_pos;
}

RowId DataCursor::currentRow() const
{
    ensureView();
    return m_current;
}

bool DataCursor::setPosition(int position)
{
    checkBrowseMode();
    ensureView();
    if (position < 0 || position >= static_cast<int>(m_view.size()))
        return false;
    setCurrentPos(position);
    m_bof = m_eof = false;
    return true;
}

int DataCursor::positionOf(RowId id) const
{
    ensureView();
    // A row that is no longer live has no keys to search by, so it is ruled out before the binary
    // search.
    if (id == kNoRow || !m_table->isLive(id))
        return -1;
    const int p = lowerBound(id);
    // The search gives the place where the row would stand. If the filter keeps it out, another
    // row or the end is there and the result is -1.
    return p < static_cast<int>(m_view.size()) && m_view[static_cast<size_t>(p)] == id ? p : -1;
}

RowId DataCursor::rowAt(int position) const
{
    ensureView();
    if (position < 0 || position >= static_cast<int>(m_view.size()))
        return kNoRow;
    return m_view[static_cast<size_t>(position)];
}

DataValue DataCursor::valueAt(int position, int field) const
{
    const RowId id = rowAt(position);
    // Reads the table, not the edit buffer, so a pending edit shows up here only after post.
    return id == kNoRow ? DataValue() : m_table->value(id, field);
}

// ---- navigation

void DataCursor::first()
{
    checkBrowseMode();
    ensureView();
    setCurrentPos(0);
    m_bof = true;
    m_eof = m_view.empty();
}

void DataCursor::last()
{
    checkBrowseMode();
    ensureView();
    setCurrentPos(static_cast<int>(m_view.size()) - 1);
    m_eof = true;
    m_bof = m_view.empty();
}

void DataCursor::next()
{
    checkBrowseMode();
    ensureView();
    if (m_pos + 1 < static_cast<int>(m_view.size())) {
        setCurrentPos(m_pos + 1);
        m_bof = m_eof = false;
    } else {
        // The last row stays current and only the end flag changes. With three rows, next at
        // position 2 stays at 2 and sets m_eof, so a loop until the end sees every row once.
        m_eof = true;
        m_bof = m_view.empty();
    }
}

void DataCursor::prior()
{
    checkBrowseMode();
    ensureView();
    if (m_pos > 0) {
        setCurrentPos(m_pos - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
        m_eof = m_view.empty();
    }
}

bool DataCursor::bookmarkValid(RowId bookmark) const
{
    return positionOf(bookmark) >= 0;
}

bool DataCursor::gotoBookmark(RowId bookmark)
{
    checkBrowseMode();
    const int p = positionOf(bookmark);
    if (p < 0)
        return false;
    setCurrentPos(p);
    m_bof = m_eof = false;
    return true;
}

DataRecord DataCursor::record() const
{
    // This record looks straight into the buffer and must not be used after post or cancel, which
    // clear it.
    if (m_state != State::Browse)
        return DataRecord(*m_table, m_buffer.data());
    ensureView();
    return DataRecord(*m_table, m_table->rowValues(m_current));
}

// ---- editing

void DataCursor::checkBrowseMode()
{
    // Leaving a row saves it: every method that starts with this check posts a pending edit, and
    // cancel has to be called first to drop it.
    if (m_state != State::Browse)
        post();
}

void DataCursor::append()
{
    checkBrowseMode();
    m_buffer.assign(static_cast<size_t>(m_table->fieldCount()), DataValue());
    // A new row has no id until post inserts it; until then the table is untouched.
    m_editRow = kNoRow;
    m_state = State::Insert;
}

void DataCursor::edit()
{
    // A second edit, or an edit during an insert, goes on with the same buffer and keeps the
    // values set so far.
    if (m_state != State::Browse)
        return;
    ensureView();
    const DataValue* row = m_table->rowValues(m_current);
    if (!row)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // Works on a copy, so cancel has nothing to undo in the table.
    m_buffer.assign(row, row + m_table->fieldCount());
    m_editRow = m_current;
    m_state = State::Edit;
}

void DataCursor::setValue(int field, const DataValue& value)
{
    if (m_state == State::Browse)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (field < 0 || field >= m_table->fieldCount())
        throw EDatabaseError(QStringLiteral("Field index %1 out of range").arg(field));
    const DataField& f = m_table->field(field);
    if (!f.isStored() || f.readOnly)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.name));
    m_buffer[static_cast<size_t>(field)] = m_table->coerce(field, value);
}

void DataCursor::post()
{
    if (m_state == State::Browse)
        return;
    RowId id = m_editRow;
    if (m_state == State::Insert)
        id = m_table->insertRow(m_buffer);
    else
        m_table->updateRow(m_editRow, m_buffer);
    // Reached only when the table took the row. If the call above throws, the state and buffer
    // remain, and the caller can correct the values or cancel.
    m_state = State::Browse;
    m_buffer.clear();
    m_editRow = kNoRow;
    // Moves to the posted row, which may have a new place in the order. If the filter rejects it,
    // the result is -1 and the position is left alone.
    const int p = positionOf(id);
    if (p >= 0) {
        setCurrentPos(p);
        m_bof = m_eof = false;
    }
}

void DataCursor::cancel()
{
    m_state = State::Browse;
    m_buffer.clear();
    m_editRow = kNoRow;
}

void DataCursor::deleteRecord()
{
    // The new row exists only in the buffer, so dropping that is the whole deletion.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    ensureView();
    if (m_current == kNoRow)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // The view is not touched here; tableRowAboutToDelete takes the row out and picks the next
    // current one.
    m_table->deleteRow(m_current);
}

void DataCursor::appendRecord(std::vector<DataValue> values)
{
    append();
    if (values.size() > m_buffer.size()) {
        cancel();
        throw EDatabaseError(QStringLiteral("Too many values for the row: %1 given, %2 fields")
                                 .arg(values.size())
                                 .arg(m_buffer.size()));
    }
    try {
        // Values go by field number. One given for a field that is not stored is skipped but still
        // uses up its place, and fields past the last value stay null.
        for (size_t i = 0; i < values.size(); ++i)
            if (m_table->field(static_cast<int>(i)).isStored())
                m_buffer[i] = m_table->coerce(static_cast<int>(i), values[i]);
        post();
    } catch (...) {
        // Unlike a plain post, a failure here drops the row, so the cursor is back in browse mode
        // when the exception arrives.
        cancel();
        throw;
    }
}

std::shared_ptr<DataTable> DataCursor::nestedTable(const QString& field)
{
    const int f = fieldIndex(field);
    if (m_table->field(f).type != FieldType::DataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' is not a nested data set").arg(field));
    if (m_state != State::Browse) {
        DataValue& v = m_buffer[static_cast<size_t>(f)];
        if (auto t = v.toTable())
            return t;
        // The child table is kept in the buffer, so post hands it over with the row and a second
        // call returns the same one.
        auto t = m_table->makeChildTable(f);
        v = DataValue(t);
        return t;
    }
    ensureView();
    if (m_current == kNoRow)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    return m_table->nestedTable(m_current, f);
}

// ---- filter and order

void DataCursor::setFilter(const QString& text)
{
    checkBrowseMode();
    // Compiled before anything is stored, so a text that does not compile leaves the old filter in
    // force.
    auto compiled = DataFilter::compile(text, *m_table, m_filterCaseInsensitive);
    m_filterText = text;
    // A blank text becomes no filter at all; accepts then asks the callback alone.
    m_compiled = text.trimmed().isEmpty() ? nullptr : std::move(compiled);
    if (m_filtered) {
        rebuild(true);
        first();
    }
}

void DataCursor::setFiltered(bool on)
{
    checkBrowseMode();
    if (on == m_filtered)
        return;
    m_filtered = on;
    rebuild(true);
    first();
}

void DataCursor::setFilterCaseInsensitive(bool on)
{
    if (on == m_filterCaseInsensitive)
        return;
    m_filterCaseInsensitive = on;
    // The case rule is built into the compiled filter, so the text has to be compiled again.
    setFilter(m_filterText);
}

void DataCursor::setFilterCallback(FilterCallback callback)
{
    checkBrowseMode();
    m_filterCallback = std::move(callback);
    if (m_filtered) {
        rebuild(true);
        first();
    }
}

// Runs the filter and the sort again but stays on the current row if it is still in the view,
// whereas a filter change goes to the first row. Needed when the callback depends on something
// other than the table's rows.
void DataCursor::refresh()
{
    checkBrowseMode();
    rebuild(true);
}

void DataCursor::setIndexFieldNames(const QString& names)
{
    checkBrowseMode();
    // Resolved before the names are stored, so an exception here keeps the old order. Field names
    // and an index name exclude each other, and setting one clears the other.
    m_index = m_table->resolveIndexFieldNames(names);
    m_indexFieldNames = names;
    m_indexName.clear();
    rebuild(true);
}

void DataCursor::setIndexName(const QString& name)
{
    checkBrowseMode();
    if (name.isEmpty()) {
        // An empty name returns to plain row id order.
        m_index.clear();
    } else {
        const IndexDef* def = m_table->indexDef(name);
        if (!def)
            throw EDatabaseError(QStringLiteral("Index '%1' not found").arg(name));
        m_index = m_table->resolveIndex(*def);
    }
    m_indexName = name;
    m_indexFieldNames.clear();
    rebuild(true);
}

void DataCursor::setIndex(const IndexDef& def)
{
    checkBrowseMode();
    m_index = m_table->resolveIndex(def);
    m_indexName = def.name;
    m_indexFieldNames.clear();
    rebuild(true);
}

// ---- locate

int DataCursor::find(const QString& fields, const std::vector<DataValue>& values, LocateOptions options) const
{
    const std::vector<int> f = m_table->fieldIndexes(fields);
    if (f.empty() || f.size() != values.size())
        throw EDatabaseError(QStringLiteral("Locate on \"%1\" needs one value per field").arg(fields));
    ensureView();

    // The order of this cursor starts with the key fields: binary search.
    bool indexed = !options.partialKey && m_index.size() >= f.size();
    for (size_t i = 0; indexed && i < f.size(); ++i) {
        const IndexKey& k = m_index[i];
        indexed = k.field == f[i] && (!m_table->field(f[i]).isText() || k.caseInsensitive == options.caseInsensitive);
    }
    if (indexed) {
        // Tells whether a row comes before the searched values in view order. The int parameter is
        // only there for lower_bound; the values are captured.
        auto rowLess = [&](RowId id, int) {
            const DataValue* row = m_table->rowValues(id);
            DataValue tmp;
            for (size_t i = 0; i < f.size(); ++i) {
                int c = DataValue::compare(fieldValue(*m_table, row, f[i], tmp), values[i], m_index[i].caseInsensitive);
                // Turned round just as in compareRows, otherwise the search would run against the
                // order of the view.
                if (m_index[i].descending)
                    c = -c;
                if (c != 0)
                    return c < 0;
            }
            return false;
        };
        const auto it = std::lower_bound(m_view.begin(), m_view.end(), 0, rowLess);
        if (it == m_view.end())
            return -1;
        // The row found is only the first that does not come before the values. Searching 5 among
        // 3 and 8 lands on 8, so equality still has to be checked.
        const DataRecord rec = m_table->record(*it);
        for (size_t i = 0; i < f.size(); ++i)
            if (!DataValue::matches(rec.value(f[i]), values[i], options.caseInsensitive, false))
                return -1;
        return static_cast<int>(it - m_view.begin());
    }

    // The scan follows view order, so the first match by the cursor's own order is returned.
    for (size_t p = 0; p < m_view.size(); ++p) {
        const DataValue* row = m_table->rowValues(m_view[p]);
        DataValue tmp;
        bool ok = true;
        for (size_t i = 0; i < f.size() && ok; ++i)
            ok = DataValue::matches(fieldValue(*m_table, row, f[i], tmp), values[i], options.caseInsensitive,
                                    options.partialKey);
        if (ok)
            return static_cast<int>(p);
    }
    return -1;
}

bool DataCursor::locate(const QString& fields, const std::vector<DataValue>& values, LocateOptions options)
{
    checkBrowseMode();
    const int p = find(fields, values, options);
    // When nothing matches, the position and the begin and end flags stay as they were.
    if (p < 0)
        return false;
    setCurrentPos(p);
    m_bof = m_eof = false;
    return true;
}

// Finds the row without moving the cursor or posting a pending edit, and gives a null value when
// no row matches.
DataValue DataCursor::lookup(const QString& fields, const std::vector<DataValue>& values,
                             const QString& resultField) const
{
    const int result = fieldIndex(resultField);
    const int p = find(fields, values);
    return p < 0 ? DataValue() : valueAt(p, result);
}

void DataCursor::revertToSavePoint(int point)
{
    // The row being edited may not exist at the save point, so the edit is dropped first.
    cancel();
    m_table->revertToSavePoint(point);
}

// ---- notification

void DataCursor::disableControls()
{
    ++m_disableCount;
}

void DataCursor::enableControls()
{
    // An enable without a matching disable is ignored. Calls nest, so after two disables the first
    // enable still reports nothing.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && (m_pendingStructural || !m_pendingChanged.empty()))
        emitViewChanged();
}

void DataCursor::addListener(DataCursorListener* listener)
{
    // The table handlers ignore events while the view is stale, so it is built now; otherwise the
    // listener would miss the changes up to the next build.
    ensureView();
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void DataCursor::removeListener(DataCursorListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void DataCursor::emitInserted(int pos, RowId id)
{
    if (m_disableCount > 0) {
        // Positions reported later would no longer fit the view, so a held-back insert, removal or
        // move is reduced to one structural change.
        m_pendingStructural = true;
        return;
    }
    // Loops over a copy, so a listener may add or remove listeners from inside the call.
    for (DataCursorListener* l : std::vector<DataCursorListener*>(m_listeners))
        l->rowInserted(pos, id);
}

void DataCursor::emitRemoved(int pos, RowId id)
{
    if (m_disableCount > 0) {
        m_pendingStructural = true;
        return;
    }
    for (DataCursorListener* l : std::vector<DataCursorListener*>(m_listeners))
        l->rowRemoved(pos, id);
}

void DataCursor::emitMoved(int from, int to, RowId id)
{
    if (m_disableCount > 0) {
        m_pendingStructural = true;
        return;
    }
    for (DataCursorListener* l : std::vector<DataCursorListener*>(m_listeners))
        l->rowMoved(from, to, id);
}

void DataCursor::emitChanged(int pos, RowId id)
{
    if (m_disableCount > 0) {
        // Kept by id because positions may shift before the report. Once a structural change is
        // pending, single rows no longer matter.
        if (!m_pendingStructural)
            m_pendingChanged.push_back(id);
        return;
    }
    for (DataCursorListener* l : std::vector<DataCursorListener*>(m_listeners))
        l->rowChanged(pos, id);
}

void DataCursor::emitViewChanged()
{
    const bool structural = m_pendingStructural;
    std::vector<RowId> changed;
    // A structural report carries no ids: the listener has to read the whole view again. Otherwise
    // repeated ids are merged, so 7, 3, 7 becomes 3, 7.
    if (!structural) {
        changed.swap(m_pendingChanged);
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    }
    // Cleared before the listeners run, so what they cause to be held back is kept for the next
    // report.
    m_pendingStructural = false;
    m_pendingChanged.clear();
    for (DataCursorListener* l : std::vector<DataCursorListener*>(m_listeners))
        l->viewChanged(structural, changed);
}

// ---- table events

void DataCursor::tableRowInserted(RowId id)
{
    // A stale view needs no patch: the row is picked up when the view is next built.
    if (m_dirty || !accepts(id))
        return;
    const int p = lowerBound(id);
    const bool wasEmpty = m_view.empty();
    m_view.insert(m_view.begin() + p, id);
    if (wasEmpty) {
        setCurrentPos(0);
        m_bof = m_eof = false;
    } else if (p <= m_pos) {
        // Keeps the same row current: with position 2, an insert at 1 pushes that row to 3.
        ++m_pos;
    }
    emitInserted(p, id);
}

void DataCursor::tableRowAboutToChange(RowId id)
{
    // The place has to be found while the row still has its old keys; after the change a binary
    // search would look where the new keys belong.
    m_changePos = m_dirty ? -1 : positionOf(id);
}

void DataCursor::tableRowChanged(RowId id)
{
    if (m_dirty)
        return;
    const int old = m_changePos;
    m_changePos = -1;
    const bool pass = accepts(id);
    const int size = static_cast<int>(m_view.size());
    if (old >= 0) {
        if (pass) {
            // The other rows are still in order, so comparing with the two neighbours is enough to
            // tell whether the row may stay.
            const bool inPlace = (old == 0 || less(m_view[static_cast<size_t>(old - 1)], id))
                && (old + 1 >= size || less(id, m_view[static_cast<size_t>(old + 1)]));
            if (inPlace) {
                emitChanged(old, id);
                return;
            }
            // The row is taken out first because lowerBound needs an ordered view, which the
            // changed row would break.
            m_view.erase(m_view.begin() + old);
            const int np = lowerBound(id);
            m_view.insert(m_view.begin() + np, id);
            // Here np counts in the view without the row. With position 3, a move from 1 to 3
            // passes the current row, which ends at 2; a move from 1 to 2 stays in front of it and
            // the position remains 3.
            if (m_pos == old)
                m_pos = np;
            else if (old < m_pos && np >= m_pos)
                --m_pos;
            else if (old > m_pos && np <= m_pos)
                ++m_pos;
            m_current = m_view[static_cast<size_t>(m_pos)];
            emitMoved(old, np, id);
            // A move tells nothing about the contents, so the change is reported as well, at the
            // new position.
            emitChanged(np, id);
        } else {
            m_view.erase(m_view.begin() + old);
            if (m_pos > old) {
                --m_pos;
            } else if (m_pos == old) {
                // The current row has left the filter. The row after it slides into the same
                // position; if there is none, the new last row becomes current and the end flag is
                // set.
                if (old >= static_cast<int>(m_view.size()))
                    m_eof = true;
                setCurrentPos(old);
            }
            if (m_view.empty())
                setCurrentPos(-1);
            emitRemoved(old, id);
        }
    } else if (pass) {
        // The row was not in the view and passes the filter now, so listeners see it as an insert.
        tableRowInserted(id);
    }
}

// Has to run while the row is still live, because positionOf needs its keys and rejects dead rows.
void DataCursor::tableRowAboutToDelete(RowId id)
{
    if (m_dirty)
        return;
    const int p = positionOf(id);
    if (p < 0)
        return;
    m_view.erase(m_view.begin() + p);
    if (m_pos > p) {
        --m_pos;
    } else if (m_pos == p) {
        // Of three rows, deleting the current one at 1 makes the third current at position 1 with
        // both flags off. Deleting the last one at 2 goes back to 1 with the end flag set.
        if (p >= static_cast<int>(m_view.size()))
            m_eof = true;
        else
            m_eof = m_bof = false;
        setCurrentPos(p);
    }
    if (m_view.empty())
        setCurrentPos(-1);
    emitRemoved(p, id);
}

void DataCursor::tableReset()
{
    // An edit goes on if its row survived the reset. An insert has no table row to lose and is
    // kept.
    if (m_state == State::Edit && !m_table->isLive(m_editRow))
        cancel();
    rebuild(true);
}

void DataCursor::tableFieldsChanged()
{
    // The buffer is laid out by the old fields, and the compiled filter and index hold old field
    // numbers, so all of them are dropped before the view is rebuilt.
    cancel();
    clearSettings();
    rebuild(true);
}

} // namespace pv
