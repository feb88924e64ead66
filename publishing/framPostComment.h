#pragma once
// The visitor comments of one blog list in one state as cards: browse a comment or its author's
// site, approve it, mark it as spam or approved, remove it on the blog, and follow the remote job
// each of these starts (its progress, a cancel, or removing a failed job).
#include "article_library/PvJPostCommentListIntf.h"
#include "core/ui/PvWidgets.h"
#include "platform/widgets/CardView.h"
#include "publishing/dmBlogPostComment.h"

#include <QList>
#include <cstdint>
#include <memory>

class TframPostComment : public pv::Frame, public IPvJPostCommentList {
    Q_OBJECT
public:
    // The card buttons by index.
    enum Button { btnReply = 0, btnEdit = 1, btnBrowse = 2, btnApprove = 3, btnMarkAsSpam = 4, btnMarkAsApproved = 5, btnRemove = 6 };
    // Buttons of the other button lines (ids after the card buttons).
    static constexpr int btnTaskRetry = 10;
    static constexpr int btnTaskRemove = 11;
    static constexpr int btnCancel = 20;

    explicit TframPostComment(QWidget* Owner = nullptr);
    ~TframPostComment() override;

    QWidget* Widget() override { return this; }
    void LoadComments(int BlogListId, int Status, int Period) override;
    int CountStoredComments(int BlogListId, int Status) override;
    int GetCommentCount() const override;
    int GetSelectedCount() const override;
    pv::DataCursor* GetDataSet() const override;
    void SelectAll() override;
    void ApproveSelectedComments() override;
    void MarkSelectedCommentsAsSpam() override;
    void DeleteSelectedComments() override;
    void BrowseSelectedComments() override;
    void BrowseSelectedCommentAuthors() override;
    bool CanMarkAsSpam() const override { return m_spam; }
    void SetCardLayout(int Kind);

    // The normal buttons shown for a state (card button indexes, in order).
    static QList<int> ButtonsForState(int Status, bool SpamAllowed);
    // What the button line of a card shows (by view row).
    pv::CardButtonLine ButtonLineOf(int Row) const;
    // A card button pressed on the card of a view row (the card becomes the current one).
    void CardButtonClicked(int Row, int ButtonId);
    // The right button released over a view row (-1: empty space).
    void CardContextMenu(int Row);

    int LoadedBlogListId() const { return m_blogListId; }
    int LoadedStatus() const { return m_status; }
    TdmBlogPostComment& Data() const { return *m_data; }
    pv::CardView* cvPostComment = nullptr;

private:
    QList<TPvJBlogPostCommentRec> selectedComments() const;
    void forSelected(const std::function<void(const TPvJBlogPostCommentRec&)>& action);
    void editStatus(const TPvJBlogPostCommentRec& c, std::uint8_t kind, std::int32_t blogListId);
    void deleteComment(const TPvJBlogPostCommentRec& c, std::int32_t blogListId);
    void removeTask(const TPvJBlogPostCommentRec& c);
    void cancelTask(const TPvJBlogPostCommentRec& c);
    void countChanged();

    std::unique_ptr<TdmBlogPostComment> m_data;
    int m_blogListId = 0;
    int m_status = 0;
    bool m_spam = true;
    QList<int> m_buttons;
};
