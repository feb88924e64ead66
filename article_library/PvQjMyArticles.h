#pragma once
// The articles module object (My Articles). Created by the start-up sequence.

class TPvQjMyArticles {
public:
    TPvQjMyArticles() = default;
    TPvQjMyArticles(const TPvQjMyArticles&) = delete;
    TPvQjMyArticles& operator=(const TPvQjMyArticles&) = delete;

    // Opens a new entry in an editor window (start-up mode 1).
    void NewArticle();
};

// Set while the object exists.
extern TPvQjMyArticles* PvQjMyArticles;
