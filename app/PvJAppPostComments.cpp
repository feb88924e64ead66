/*
 * Installs the factory for visitor-comment lists; each call makes a new TframPostComment on the
 * given parent, and disconnecting leaves the factory empty.
 */
#include "app/PvJAppPostComments.h"

#include "article_library/framMyArticle.h"
#include "publishing/framPostComment.h"

void PvJConnectPostComments()
{
    TframMyArticle::PostCommentListFactory() = [](QWidget* parent) -> IPvJPostCommentList* { return new TframPostComment(parent); };
}

void PvJDisconnectPostComments()
{
    TframMyArticle::PostCommentListFactory() = {};
}
