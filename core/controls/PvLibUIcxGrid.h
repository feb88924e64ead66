#pragma once
// Keeps the column layout of a grid (order, widths, visibility and sorting of every view) in an INI
// file with a layout version (kind 1) or under a registry key (kind 2). Read once when made, written
// once when freed. A version other than the stored one discards the file and keeps the designed
// layout; the new version is written at the end.
//
// The grid is an item view with a column header (a table or tree view), or a widget holding such
// views; every view with a column header is kept, under its object name.
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>

class QAbstractItemView;
class QAction;
class QWidget;
struct IPvLibRegEdit;
namespace pv {
class IniFile;
}

class TPvLibUIcxGrid {
public:
    static constexpr std::uint8_t skIniFile = 1;
    static constexpr std::uint8_t skRegistry = 2;

    // grid, customizeAction: not owned. storageName: the INI file (kind 1) or registry key below
    // HKEY_CURRENT_USER (kind 2). registry: the registry store for kind 2.
    TPvLibUIcxGrid(QWidget* grid, bool reCreate, std::int32_t versionNo, std::uint8_t storageKind,
                   const QString& storageName, const QString& defaultStorageName = QString(),
                   QAction* customizeAction = nullptr, IPvLibRegEdit* registry = nullptr);
    ~TPvLibUIcxGrid();
    TPvLibUIcxGrid(const TPvLibUIcxGrid&) = delete;
    TPvLibUIcxGrid& operator=(const TPvLibUIcxGrid&) = delete;

    // Removes the sorting of the active view (the first visible one); grouping stays.
    void ClearSorting();

    QWidget* Grid() const;
    QAction* CustomizeAction() const;
    QString StorageName() const { return m_storageName; }
    QString DefaultStorageName() const { return m_defaultStorageName; }
    std::uint8_t StorageKind() const { return m_storageKind; }
    bool ReCreate() const { return m_reCreate; }
    std::int32_t VersionNo() const { return m_versionNo; }
    // Open for kind 1 only: it holds [General] VersionNo.
    pv::IniFile* LayoutIni() const { return m_layoutIni.get(); }

    // Every view of the grid with a column header, the grid itself first.
    QList<QAbstractItemView*> Views() const;
    QAbstractItemView* ActiveView() const;
    QAbstractItemView* FocusedView() const;

    // Where a layout is kept (one kind per storage kind).
    class Store;

private:
    void restore();
    void store();
    void storeViews(Store& target);
    std::unique_ptr<Store> openStore(const QString& name);
    void customizationChanged(QAbstractItemView* view, bool open);

    QPointer<QWidget> m_grid;
    QPointer<QAction> m_customizeAction;
    QString m_storageName;
    QString m_defaultStorageName;
    std::uint8_t m_storageKind;
    bool m_reCreate;
    std::int32_t m_versionNo;
    std::unique_ptr<pv::IniFile> m_layoutIni;
    QList<QMetaObject::Connection> m_connections;
    struct RegistryRef;
    std::unique_ptr<RegistryRef> m_registry;
};
