#pragma once
// What every tag tree's per-view controller shares: a cursor over the tag rows (the module's own
// rows, or a private copy with its own check marks), the name and type filters, the focused tag and
// the check marks. The article and the note tag modules derive their controllers from it.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace pv {
class DataTable;
class DataCursor;
} // namespace pv

class TPvLkTagDataControllerBase {
public:
    virtual ~TPvLkTagDataControllerBase();
    TPvLkTagDataControllerBase(const TPvLkTagDataControllerBase&) = delete;
    TPvLkTagDataControllerBase& operator=(const TPvLkTagDataControllerBase&) = delete;

    // The tag node type that users make, tick and delete.
    static constexpr int kUserTagType = 15;

    void DeleteFocusedTag();
    bool FocusTagId(int Id);
    int GetFocusedId() const;
    QString GetFocusedName() const;
    int GetFocusedType() const;
    bool GetFocusedSelected() const;
    bool IsEmpty() const;
    // Ticks the tag of that id (found whatever the filters show).
    void SelectTag(int Id);
    // Only user tags take a tick.
    void ToggleFocusedSelection();
    // False: user tags only.
    void SetShowAll(bool Value);
    // Bit i hides node type i (0..15).
    void SetExcludedTypes(std::uint16_t Types);
    // Tags whose name holds the text, letter case aside; empty shows all.
    void SetNameFilter(const QString& Text);
    void BeginUpdate();
    void EndUpdate();

    bool Shared() const { return m_shared; }
    bool ShowAll() const { return m_showAll; }
    QString FilterText() const { return m_filterText; }
    pv::DataCursor& View() const { return *m_view; }
    // Over every row, whatever the view's filters.
    pv::DataCursor& Lookup() const { return *m_lookup; }

    std::function<void(const QString& Name, int TagType, int& Id, bool Select)> OnAddTag;
    std::function<void(int TagType, const QString& Name)> OnDeleteTag;
    std::function<void()> OnChanged;

protected:
    // rows: the module's table when shared, else the private copy the derived class made.
    TPvLkTagDataControllerBase(const std::shared_ptr<pv::DataTable>& rows, bool shared, const QString& indexFieldNames);
    // Asks the module (OnAddTag, with moduleSelect) for the user tag, then ticks it when select and
    // focuses it; the tag's id, 0 when refused.
    int addUserTag(const QString& name, bool select, bool moduleSelect);

    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> m_view;
    std::unique_ptr<pv::DataCursor> m_lookup;

private:
    void applyFilter();

    bool m_shared;
    bool m_showAll = true;
    QString m_filterText;
    QString m_nameFilter;
};
