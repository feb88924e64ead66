#pragma once
// The "Recent" page of the editor window's File page: the most recently changed entries, newest first,
// over a cursor of its own on the article data's recent list. A double click on a row opens that
// entry (its open window comes to the front).
#include "core/ui/PvWidgets.h"

#include <functional>
#include <memory>

class QTableView;
namespace pv {
class DataCursor;
class DataTableModel;
}

class TframRecentArticle : public pv::Frame {
    Q_OBJECT
public:
    explicit TframRecentArticle(QWidget* Owner = nullptr);
    ~TframRecentArticle() override;

    // The article data's recent list (the program fills it; null while there is none).
    using SourceProvider = std::function<const pv::DataCursor*()>;
    static void SetSource(SourceProvider provider);

    QTableView* Grid() const { return m_grid; }
    // The entry of a grid row, 0 for none.
    std::int64_t ArticleIdAt(int row) const;

private:
    void OpenAt(const QModelIndex& index);

    QTableView* m_grid = nullptr;
    std::unique_ptr<pv::DataCursor> m_cursor;
    std::unique_ptr<pv::DataTableModel> m_model;
};
