#pragma once
// The entry list beside the article browser's text: a tree list, grouped (mode 0) or flat (mode 1),
// over its own clone of the browser's entry list. It reports focus changes, open requests and
// right-clicks, and steps first/previous/next/last.
#include "core/ui/PvWidgets.h"
#include "core/ui/PvJArticleTitleInfo.h"

#include <cstdint>
#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class TdmArticleList;
namespace pv {
class DataCursor;
}

// Row and navigation positions of the list.
inline constexpr int kListPositionFirstRow = 0;
inline constexpr int kListPositionFirstChild = 1;
inline constexpr int kListPositionMiddle = 2;
inline constexpr int kListPositionLastRow = 3;

class TframArticleList : public pv::Frame {
    Q_OBJECT
public:
    explicit TframArticleList(QWidget* Owner = nullptr);
    ~TframArticleList() override;

    // (id, kind): kind 1 rich text, 2 HTML; a group row is (0, 0).
    using TArticleEvent = std::function<void(std::int32_t ArticleId, std::uint8_t Kind)>;
    TArticleEvent OnFocusedArticleChanged;
    TArticleEvent OnOpenArticle;
    TArticleEvent OnContextMenu;

    void SetViewMode(int Mode);
    int ViewMode() const { return m_viewMode; }
    void SetArticles(const pv::DataCursor& DataSet);
    // 0 first entry, 1 previous, 2 next, 3 last.
    void Navigate(int Direction);
    void FocusArticle(std::int32_t ArticleId);
    void GetFocusedArticle(TPvJArticleTitleInfoRec& Info) const;
    bool IsGroupRowFocused() const;
    int Position() const { return m_position; }

    QTreeWidget* tlArticleList = nullptr;

    // Columns, left to right.
    enum Column { colFormat, colPublishStatus, colTitle, colLastModified, colLastPublished, colEntryDate, colDraft, colLock, colType, colCount };

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void rebuild();
    void focusItem(QTreeWidgetItem* item);
    void focusChanged();
    void fire(const TArticleEvent& event, QTreeWidgetItem* item);
    void recomputePosition();
    QTreeWidgetItem* lastVisible() const;

    std::unique_ptr<TdmArticleList> m_data;
    int m_viewMode = 0;
    int m_position = kListPositionFirstRow;
    bool m_focusHandlerOn = true;
};
