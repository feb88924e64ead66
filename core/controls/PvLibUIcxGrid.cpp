/*
 * Keeps the layout of a grid's views (column order, widths, visibility and sort indicator) in an
 * INI file or the registry. The constructor saves the designed layout under the default name, then
 * applies the stored layout; the destructor writes the current one back. Both directions go
 * through a Store, which hides the kind of storage, and name the views by viewName(), so a view
 * must get the same name at saving and restoring. In between, the views' customization signals set
 * the check mark of the customize action.
 */
#include "core/controls/PvLibUIcxGrid.h"

#include "core/controls/PvcxGridViewCustomization.h"
#include "platform/IniFile.h"
#include "system_service/PvSystemServiceIntf.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QWidget>
#include <algorithm>

namespace {

// These names are part of the stored format: after a rename, layouts saved earlier would no longer
// be found.
const QString kGeneral = QStringLiteral("General");
const QString kVersionNo = QStringLiteral("VersionNo");
const QString kColumnCount = QStringLiteral("ColumnCount");
const QString kSortColumn = QStringLiteral("SortColumn");
const QString kSortOrder = QStringLiteral("SortOrder");

// Column 3 gives "Column3.Width". The number is the logical index, which stays the same when the
// user drags the column elsewhere.
QString columnKey(int logical, const char* what)
{
    return QStringLiteral("Column%1.%2").arg(logical).arg(QLatin1String(what));
}

// An unnamed view is known by its place in Views(), so the second one is "View1". Adding or
// reordering views shifts such names and hands a view another's layout; an object name avoids
// that. Names must differ within a grid, as views of the same name share one section.
QString viewName(QAbstractItemView* view, int index)
{
    return view->objectName().isEmpty() ? QStringLiteral("View%1").arg(index) : view->objectName();
}

} // namespace

// Holds the registry interface while the grid object lives. RegistryStore takes a plain pointer
// from it, so a store must not outlive this; openStore's results are locals of restore() and
// store().
struct TPvLibUIcxGrid::RegistryRef {
    pv::IntfPtr<IPvLibRegEdit> store;
};

// Where the views' layout goes: one section (INI) or sub-key (registry) per view.
class TPvLibUIcxGrid::Store {
public:
    virtual ~Store() = default;
    virtual bool has(const QString& view, const QString& name) = 0;
    virtual QString read(const QString& view, const QString& name) = 0;
    // May only collect the value; it is sure to be kept after flush().
    virtual void write(const QString& view, const QString& name, const QString& value) = 0;
    // Drops everything stored before (a store from scratch).
    virtual void clear(const QStringList& views) = 0;
    virtual void flush() {}

    // Missing, empty or non-numeric text gives the default, so a damaged value acts like one never
    // stored.
    int readInt(const QString& view, const QString& name, int defaultValue)
    {
        bool ok = false;
        const int v = read(view, name).trimmed().toInt(&ok);
        return ok ? v : defaultValue;
    }
};

namespace {

// Works on a copy of the file in memory; changes reach the disk in flush(), and a failed save is
// logged, not raised.
class IniStore : public TPvLibUIcxGrid::Store {
public:
    explicit IniStore(const QString& fileName) : m_ini(fileName, pv::IniFile::Mode::Memory) {}
    bool has(const QString& view, const QString& name) override { return m_ini.ValueExists(view, name); }
    QString read(const QString& view, const QString& name) override { return m_ini.ReadString(view, name, {}); }
    void write(const QString& view, const QString& name, const QString& value) override
    {
        m_ini.WriteString(view, name, value);
    }
    // Empties the whole file, sections of views not in the list and the version included.
    void clear(const QStringList&) override { m_ini.Clear(); }
    void flush() override
    {
        if (!m_ini.UpdateFile())
            qWarning("Grid layout not saved to %s: %s", qUtf8Printable(m_ini.FileName()),
                     qUtf8Printable(m_ini.errorString()));
    }

private:
    pv::IniFile m_ini;
};

// Keeps all values as strings under HKEY_CURRENT_USER, one sub-key per view below the given key.
// Writes go straight to the registry interface, so flush() stays the empty one of the base.
class RegistryStore : public TPvLibUIcxGrid::Store {
public:
    RegistryStore(IPvLibRegEdit* registry, const QString& key) : m_registry(registry), m_key(key) {}
    bool has(const QString& view, const QString& name) override
    {
        QString v;
        return m_registry->ReadString(HKEY_CURRENT_USER, keyOf(view), v, name);
    }
    QString read(const QString& view, const QString& name) override
    {
        QString v;
        m_registry->ReadString(HKEY_CURRENT_USER, keyOf(view), v, name);
        return v;
    }
    void write(const QString& view, const QString& name, const QString& value) override
    {
        m_registry->WriteString(HKEY_CURRENT_USER, keyOf(view), value, name);
    }
    // Deletes the known values of the listed views only; what was stored for a view the grid no
    // longer has stays.
    void clear(const QStringList& views) override
    {
        for (const QString& view : views) {
            // Read before the loop below deletes ColumnCount: afterwards it would be 0 and the
            // column values would be left behind. The stored count is used, not the current one,
            // so columns since removed are cleared too.
            const int count = readInt(view, kColumnCount, 0);
            for (const QString& name : {kColumnCount, kSortColumn, kSortOrder})
                m_registry->DeleteValue(HKEY_CURRENT_USER, keyOf(view), name);
            for (int i = 0; i < count; ++i)
                for (const char* what : {"Index", "Width", "Visible"})
                    m_registry->DeleteValue(HKEY_CURRENT_USER, keyOf(view), columnKey(i, what));
        }
    }

private:
    QString keyOf(const QString& view) const { return m_key + QLatin1Char('\\') + view; }
    IPvLibRegEdit* m_registry;
    QString m_key;
};

// Writes each column under its logical index and its place on screen as the value of Index. Hidden
// columns are stored as well, so they come back with their width and place.
void storeView(TPvLibUIcxGrid::Store& store, const QString& name, QHeaderView* header)
{
    const int count = header->count();
    store.write(name, kColumnCount, QString::number(count));
    for (int i = 0; i < count; ++i) {
        int width = header->sectionSize(i);
        const bool hidden = header->isSectionHidden(i);
        if (hidden) {
            // A hidden section reports no size; showing it for a moment gives back the one it keeps.
            header->showSection(i);
            width = header->sectionSize(i);
            header->hideSection(i);
        }
        store.write(name, columnKey(i, "Index"), QString::number(header->visualIndex(i)));
        store.write(name, columnKey(i, "Width"), QString::number(width));
        store.write(name, columnKey(i, "Visible"), hidden ? QStringLiteral("0") : QStringLiteral("1"));
    }
    // Without a visible indicator on an existing column, -1 is stored, which restoreView() turns
    // back into "no sorting".
    const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() >= 0 &&
                        header->sortIndicatorSection() < count;
    store.write(name, kSortColumn, QString::number(sorted ? header->sortIndicatorSection() : -1));
    store.write(name, kSortOrder, QString::number(header->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0));
}

// Applies what is stored and leaves the rest as designed. A store without ColumnCount holds
// nothing for this view, so the view stays untouched.
void restoreView(TPvLibUIcxGrid::Store& store, const QString& name, QHeaderView* header)
{
    if (!store.has(name, kColumnCount))
        return;
    // Columns the view no longer has are left out; columns stored for none keep their design.
    const int count = std::min(header->count(), store.readInt(name, kColumnCount, 0));
    std::vector<std::pair<int, int>> positions; // (visual index, logical index)
    for (int i = 0; i < count; ++i) {
        const int width = store.readInt(name, columnKey(i, "Width"), -1);
        // A missing or unreadable width reads as -1 and, like 0, leaves the designed width.
        if (width > 0)
            header->resizeSection(i, width);
        if (store.has(name, columnKey(i, "Visible")))
            header->setSectionHidden(i, store.readInt(name, columnKey(i, "Visible"), 1) == 0);
        const int index = store.readInt(name, columnKey(i, "Index"), -1);
        if (index >= 0 && index < header->count())
            positions.emplace_back(index, i);
    }
    // Columns are placed from left to right, so that with a full set of places a move shifts only
    // sections not placed yet. Stored places 2, 0, 1 for columns 0, 1, 2 sort to (0,1), (1,2),
    // (2,0): the header goes from 0 1 2 to 1 0 2, then to 1 2 0, and the last move changes
    // nothing.
    std::sort(positions.begin(), positions.end());
    for (const auto& [visual, logical] : positions)
        header->moveSection(header->visualIndex(logical), visual);
    if (store.has(name, kSortColumn)) {
        const int column = store.readInt(name, kSortColumn, -1);
        const Qt::SortOrder order = store.readInt(name, kSortOrder, 0) == 1 ? Qt::DescendingOrder : Qt::AscendingOrder;
        // A sort column beyond the present ones falls back to -1, no sort indicator.
        header->setSortIndicator(column >= 0 && column < header->count() ? column : -1, order);
    }
}

} // namespace

TPvLibUIcxGrid::TPvLibUIcxGrid(QWidget* grid, bool reCreate, std::int32_t versionNo, std::uint8_t storageKind,
                               const QString& storageName, const QString& defaultStorageName,
                               QAction* customizeAction, IPvLibRegEdit* registry)
    : m_grid(grid)
    , m_customizeAction(customizeAction)
    , m_storageName(storageName)
    , m_defaultStorageName(defaultStorageName)
    , m_storageKind(storageKind)
    , m_reCreate(reCreate)
    , m_versionNo(versionNo)
    , m_registry(std::make_unique<RegistryRef>())
{
    m_registry->store = registry;
    if (m_storageKind == skIniFile && !m_storageName.isEmpty())
        m_layoutIni = std::make_unique<pv::IniFile>(m_storageName);
    if (m_storageKind == skRegistry && !registry)
        qWarning("Grid layout %s: no registry store, the layout is not kept", qUtf8Printable(m_storageName));
    // Needs the registry reference and m_layoutIni set above, so it comes last.
    restore();
}

TPvLibUIcxGrid::~TPvLibUIcxGrid()
{
    // Normally store() also drops the connections; the loop below matters when the grid was
    // destroyed first and store() returned early.
    store();
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
}

QWidget* TPvLibUIcxGrid::Grid() const
{
    return m_grid;
}

QAction* TPvLibUIcxGrid::CustomizeAction() const
{
    return m_customizeAction;
}

// Takes the grid itself, if it is a view, then the views found below it at any depth; those
// without a header are left out, so callers can use HeaderOf() on the results. The order counts,
// since viewName() numbers unnamed views by it. Empty once the grid is gone.
QList<QAbstractItemView*> TPvLibUIcxGrid::Views() const
{
    QList<QAbstractItemView*> views;
    if (!m_grid)
        return views;
    if (auto* self = qobject_cast<QAbstractItemView*>(m_grid.data()); self && TPvcxGridViewCustomization::HeaderOf(self))
        views.append(self);
    for (QAbstractItemView* v : m_grid->findChildren<QAbstractItemView*>())
        if (TPvcxGridViewCustomization::HeaderOf(v))
            views.append(v);
    return views;
}

// The first view not hidden within the window, for instance on the current tab page. isVisibleTo()
// also works before the window itself is shown. If all are hidden the first view is taken; null
// means there are none.
QAbstractItemView* TPvLibUIcxGrid::ActiveView() const
{
    const QList<QAbstractItemView*> views = Views();
    // A view in the list proves that m_grid is still there, so it can be used here.
    for (QAbstractItemView* v : views)
        if (v->isVisibleTo(m_grid->window()))
            return v;
    return views.isEmpty() ? nullptr : views.first();
}

QAbstractItemView* TPvLibUIcxGrid::FocusedView() const
{
    const QList<QAbstractItemView*> views = Views();
    for (QAbstractItemView* v : views)
        if (v->hasFocus())
            return v;
    return ActiveView();
}

void TPvLibUIcxGrid::ClearSorting()
{
    QAbstractItemView* view = ActiveView();
    if (QHeaderView* header = TPvcxGridViewCustomization::HeaderOf(view)) {
        header->setSortIndicator(-1, header->sortIndicatorOrder());
        // Clearing the indicator alone may leave the rows in their order; column -1 asks the model
        // for its unsorted order, which a QSortFilterProxyModel takes from its source.
        if (view->model())
            view->model()->sort(-1, header->sortIndicatorOrder());
    }
}

// Null means that the layout is not kept: an empty name, another storage kind, or the registry
// without an interface. Callers treat that as nothing to do.
std::unique_ptr<TPvLibUIcxGrid::Store> TPvLibUIcxGrid::openStore(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    if (m_storageKind == skIniFile)
        return std::make_unique<IniStore>(name);
    if (m_storageKind == skRegistry && m_registry->store)
        return std::make_unique<RegistryStore>(m_registry->store.get(), name);
    return nullptr;
}

void TPvLibUIcxGrid::storeViews(Store& target)
{
    const QList<QAbstractItemView*> views = Views();
    // Clearing comes before the first write, so values of columns that no longer exist do not
    // survive; without m_reCreate they stay beside the new ones.
    if (m_reCreate) {
        QStringList names;
        for (int i = 0; i < views.size(); ++i)
            names.append(viewName(views[i], i));
        target.clear(names);
    }
    for (int i = 0; i < views.size(); ++i)
        storeView(target, viewName(views[i], i), TPvcxGridViewCustomization::HeaderOf(views[i]));
    target.flush();
}

void TPvLibUIcxGrid::restore()
{
    if (!m_grid)
        return;
    // Has to run before the stored layout is applied, while the views still look as designed;
    // later it would save the user's changes as the default.
    if (auto defaults = openStore(m_defaultStorageName))
        storeViews(*defaults);

    std::unique_ptr<Store> source;
    if (m_storageKind == skIniFile && m_layoutIni) {
        // A file without a version counts as version 1: with m_versionNo 2 it is removed, with 1
        // it is used. A file that does not exist also reads as 1, and restoreView() then finds
        // nothing to apply. The registry layout has no such check.
        if (m_layoutIni->ReadInteger(kGeneral, kVersionNo, 1) == m_versionNo)
            source = openStore(m_storageName);
        else
            QFile::remove(m_storageName); // a layout of another version: the designed one is used
    } else if (m_storageKind == skRegistry) {
        source = openStore(m_storageName);
    }
    if (source) {
        const QList<QAbstractItemView*> views = Views();
        for (int i = 0; i < views.size(); ++i)
            restoreView(*source, viewName(views[i], i), TPvcxGridViewCustomization::HeaderOf(views[i]));
    }

    for (QAbstractItemView* view : Views()) {
        // The view is the context object, so Qt drops the connection when the view dies. The
        // lambda also uses this, which is why the connections are kept and cut by hand before this
        // object goes.
        m_connections.append(QObject::connect(TPvcxGridViewCustomization::For(view),
                                              &TPvcxGridViewCustomization::CustomizationChanged, view,
                                              [this, view](bool open) { customizationChanged(view, open); }));
    }
}

// Other views are ignored, so the check mark follows the focused view, or the active one when none
// has focus.
void TPvLibUIcxGrid::customizationChanged(QAbstractItemView* view, bool open)
{
    if (m_customizeAction && view == FocusedView())
        m_customizeAction->setChecked(open);
}

void TPvLibUIcxGrid::store()
{
    if (!m_grid)
        return; // the grid went first: nothing to store, and the stored version stays as it was
    // Closed while still connected, so a change signalled by closing reaches the action; only then
    // are the connections cut.
    for (QAbstractItemView* view : Views())
        TPvcxGridViewCustomization::For(view)->Close();
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    auto target = openStore(m_storageName);
    if (!target)
        return;
    storeViews(*target);
    // Written after storeViews(), which with m_reCreate clears the whole INI store, version
    // included. The next start compares this number before using the layout.
    if (m_storageKind == skIniFile && m_layoutIni)
        m_layoutIni->WriteInteger(kGeneral, kVersionNo, m_versionNo);
}
