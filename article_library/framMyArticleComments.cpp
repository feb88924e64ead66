// The visitor comments of a blog in My Articles (page 2) and the comment commands of the main window.
#include "article_library/framMyArticle.h"

#include "article_library/framDataFilterPanel.h"
#include "article_library/dmMyArticle.h"
#include "task_hub/dmQeTaskManager.h"

#include <QFrame>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace framMyArticleCommentsLocal {
constexpr double kNoCommentHintDate = -70000.0;
// Bits of the first comment-option byte that name the states a blog's comments may be listed in.
constexpr int kCommentStatusBits = (1 << 1) | (1 << 2) | (1 << 3);
} // namespace framMyArticleCommentsLocal

using namespace framMyArticleCommentsLocal;

// One factory shared by all frames, empty until it is assigned. ensureCommentList asks again on
// each call, so a factory assigned later still takes effect.
TPvJPostCommentListFactory& TframMyArticle::PostCommentListFactory()
{
    static TPvJPostCommentListFactory factory;
    return factory;
}

// Builds the comment page at its first use and keeps it. On false nothing is left behind, and the
// next call tries again.
bool TframMyArticle::ensureCommentList()
{
    if (m_comments)
        return true;
    if (!PostCommentListFactory())
        return false;
    m_commentPage = new QWidget(cxpcArticles);
    m_commentPage->setObjectName(QStringLiteral("cxtsPostComment"));
    auto* layout = new QVBoxLayout(m_commentPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* topLine = new QFrame(m_commentPage);
    topLine->setObjectName(QStringLiteral("lmdpnfTopLine"));
    topLine->setFrameShape(QFrame::HLine);
    topLine->setFrameShadow(QFrame::Plain);
    layout->addWidget(topLine);
    m_comments = PostCommentListFactory()(m_commentPage);
    if (!m_comments) {
        // Deleting the page also removes its layout and top line. The pointer is reset because
        // other methods compare it with the current page.
        delete m_commentPage;
        m_commentPage = nullptr;
        return false;
    }
    layout->addWidget(m_comments->Widget(), 1);
    cxpcArticles->addWidget(m_commentPage);
    // Ignores the count it is given and reports GetRecordCount, and only while the comment page is
    // in front, so a late change cannot overwrite another list's count.
    m_comments->OnCommentCountChanged = [this](int) {
        if (DataKind == PvMyArticleData::Comments && cxpcArticles->currentWidget() == m_commentPage && OnRecordCountChanged)
            OnRecordCountChanged(GetRecordCount());
    };
    m_comments->OnCommentPopup = [this](int status, bool authorLink) {
        if (!OnCommentTask)
            return;
        // Status 2 gives 512 + 2 + 8 = 522, status 3 gives 514, and status 1 gives 520 if comments
        // can be marked as spam, else 512.
        int flags = 512;
        if (status == 2 || status == 3)
            flags |= 2;
        if (status == 2 || (status == 1 && m_comments->CanMarkAsSpam()))
            flags |= 8;
        // The status chosen in the filter panel wins over the comment's own, unless it is 0; the
        // flags still follow the comment's own status.
        OnCommentTask(FilterPanel->CommentStatus() ? FilterPanel->CommentStatus() : status, flags, authorLink);
    };
    return true;
}

// DataKind and NodeId must be set before the call, because FilterComments at the end returns at
// once for any other kind of data.
void TframMyArticle::showComments(int Sub)
{
    setFilterRow(true, QStringLiteral("PostCommentDataFilter"), QStringLiteral("Time of Comment:"));
    if (!ensureCommentList()) {
        showMessagePage(QStringLiteral("The comments of this blog are listed once sharing is available."));
        return;
    }
    m_view = gvNone;
    cxpcArticles->setCurrentWidget(m_commentPage);
    int status = 1;
    if (Sub == 17) {
        std::uint8_t first = 0, second = 0;
        const int host = dmMyArticle ? dmMyArticle->GetAccountHostIdOfBlogList(NodeId) : 0;
        // With no host known, first stays 0 and the set holds just the two states added below.
        if (dmQeTaskManager && host != 0)
            dmQeTaskManager->GetHostCommentOptions(host, first, second);
        // every blog that keeps comments has approved and pending ones; the host's options add spam
        const TPvJCommentStatusSet set =
            TPvJCommentStatusSet((first & kCommentStatusBits) | PvJCommentStatusBit(1) | PvJCommentStatusBit(2));
        FilterPanel->SetCommentStatusSet(set);
        status = (set & PvJCommentStatusBit(2)) ? 2 : 1;
    } else {
        FilterPanel->HideStatusButtons();
        // Outside sub kind 17 the status is fixed by the node: 18 gives 2, 20 gives 3, anything
        // else 1.
        status = Sub == 18 ? 2 : Sub == 20 ? 3 : 1;
    }
    FilterComments(status);
}

// The panel takes the status first, so RefreshComments can later reload with the same one. The
// record count is reported after loading, when the new rows are in.
void TframMyArticle::FilterComments(int Status)
{
    if (DataKind != PvMyArticleData::Comments || !m_comments)
        return;
    FilterPanel->SetCommentStatus(Status);
    m_comments->LoadComments(NodeId, Status, FilterPanel->GetFilterIndex());
    SetTotalHint(6, m_comments->CountStoredComments(NodeId, Status), kNoCommentHintDate);
    if (OnRecordCountChanged)
        OnRecordCountChanged(GetRecordCount());
    UpdateActions();
}

void TframMyArticle::RefreshComments(int BlogListId)
{
    if (DataKind == PvMyArticleData::Comments && m_comments && NodeId == BlogListId)
        FilterComments(FilterPanel->CommentStatus());
}

// The list object outlives a switch to other data, so the DataKind check here and in the commands
// below keeps them from acting on comments no longer shown.
void TframMyArticle::ApproveComments()
{
    if (m_comments && DataKind == PvMyArticleData::Comments)
        m_comments->ApproveSelectedComments();
}

void TframMyArticle::DeleteComments()
{
    if (m_comments && DataKind == PvMyArticleData::Comments)
        m_comments->DeleteSelectedComments();
}

void TframMyArticle::MarkCommentsAsSpam()
{
    if (m_comments && DataKind == PvMyArticleData::Comments)
        m_comments->MarkSelectedCommentsAsSpam();
}

void TframMyArticle::OpenCommentPosterSites()
{
    if (m_comments && DataKind == PvMyArticleData::Comments)
        m_comments->BrowseSelectedCommentAuthors();
}

void TframMyArticle::OpenCommentLinks()
{
    if (m_comments && DataKind == PvMyArticleData::Comments)
        m_comments->BrowseSelectedComments();
}

// Tests the visible page instead of DataKind, so it does nothing while the message page stands in
// for the comments.
void TframMyArticle::SelectAllComments()
{
    if (m_comments && cxpcArticles->currentWidget() == m_commentPage)
        m_comments->SelectAll();
}

void TframMyArticle::ResetCommentStatusDropDown()
{
    FilterPanel->ResetStatusDropDown();
}
