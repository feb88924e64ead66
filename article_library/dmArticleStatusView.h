#pragma once
// The status view of My Articles.
// Created by the start-up sequence without owner.

class TdmArticleStatusView {
public:
    TdmArticleStatusView() = default;
    TdmArticleStatusView(const TdmArticleStatusView&) = delete;
    TdmArticleStatusView& operator=(const TdmArticleStatusView&) = delete;
};

// Set while the object exists.
extern TdmArticleStatusView* dmArticleStatusView;
