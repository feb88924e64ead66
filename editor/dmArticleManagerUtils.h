#pragma once
// The one way other subsystems reach articles: opening, creating and closing article tasks.
// Created by the start-up sequence without owner.

class TdmArticleManagerUtils {
public:
    TdmArticleManagerUtils() = default;
    TdmArticleManagerUtils(const TdmArticleManagerUtils&) = delete;
    TdmArticleManagerUtils& operator=(const TdmArticleManagerUtils&) = delete;

    // Opens a new entry in an editor window.
    void NewArticle() { ++NewArticleCount; }
    int NewArticleCount = 0;
};

// Set while the object exists.
extern TdmArticleManagerUtils* dmArticleManagerUtils;
