#pragma once
// A blog's visitor comments as My Articles shows them (cards with their operations). Publishing
// makes the list (it lies above this library); the program gives the frame a factory for it.
#include <cstdint>
#include <functional>

class QWidget;
namespace pv {
class DataCursor;
}

class IPvJPostCommentList {
public:
    virtual ~IPvJPostCommentList() = default;
    // The list's widget, owned by the parent given to the factory.
    virtual QWidget* Widget() = 0;
    // States 1 approved, 2 pending, 3 spam; periods 0 today to 7 all.
    virtual void LoadComments(int BlogListId, int Status, int Period) = 0;
    virtual int CountStoredComments(int BlogListId, int Status) = 0;
    virtual int GetCommentCount() const = 0;
    virtual int GetSelectedCount() const = 0;
    virtual pv::DataCursor* GetDataSet() const = 0;
    virtual void SelectAll() = 0;
    virtual void ApproveSelectedComments() = 0;
    virtual void MarkSelectedCommentsAsSpam() = 0;
    virtual void DeleteSelectedComments() = 0;
    virtual void BrowseSelectedComments() = 0;
    virtual void BrowseSelectedCommentAuthors() = 0;
    // Whether the loaded blog's comments may be marked as spam in the loaded state.
    virtual bool CanMarkAsSpam() const = 0;
    // The number of loaded comments, whenever the list's data changes.
    std::function<void(int Count)> OnCommentCountChanged;
    // Right button released over a card: the loaded state, and false when exactly one card is
    // selected and the card under the mouse has no author address.
    std::function<void(int Status, bool AuthorLink)> OnCommentPopup;
};

using TPvJPostCommentListFactory = std::function<IPvJPostCommentList*(QWidget* Parent)>;
