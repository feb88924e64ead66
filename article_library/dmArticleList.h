#pragma once
// The entry list of the article browser's list frames: a clone of the list the browser hands over,
// and what the frame asks about its focused row.
#include "core/ui/PvJArticleTitleInfo.h"

#include <memory>
#include <vector>

namespace pv {
class DataCursor;
struct DataField;
} // namespace pv

// Row kinds of the list ("ArticleType").
inline constexpr int kArticleListGroupRow = 0;
inline constexpr int kArticleListRichText = 1;
inline constexpr int kArticleListHTML = 2;

class TdmArticleList {
public:
    TdmArticleList();
    ~TdmArticleList();
    TdmArticleList(const TdmArticleList&) = delete;
    TdmArticleList& operator=(const TdmArticleList&) = delete;

    // The fields of the browser's entry list and of the clone.
    static std::vector<pv::DataField> ListFields();

    // The display set becomes a clone of the source (reset, settings not kept).
    void SetSource(const pv::DataCursor& source);
    pv::DataCursor* GetDisplaySource() const { return m_display.get(); }
    bool IsEmpty() const;
    bool IsGroupRowFocused() const;
    void GetFocusedArticle(TPvJArticleTitleInfoRec& info) const;
    void HideGroupRows();
    void ShowGroupRows();

private:
    std::unique_ptr<pv::DataCursor> m_display;
};
