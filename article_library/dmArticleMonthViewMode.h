#pragma once
// The month-calendar view mode of My Articles.
// Created by the start-up sequence without owner.

class TdmArticleMonthViewMode {
public:
    TdmArticleMonthViewMode() = default;
    TdmArticleMonthViewMode(const TdmArticleMonthViewMode&) = delete;
    TdmArticleMonthViewMode& operator=(const TdmArticleMonthViewMode&) = delete;
};

// Set while the object exists.
extern TdmArticleMonthViewMode* dmArticleMonthViewMode;
