#pragma once
// The entry's choices for its blog posts: whether visitors may comment and whether trackback pings are
// accepted, each with the blog's own setting as a choice. Values: -1 the blog's setting (kept as 255 with
// the entry), 1 allow, 2 no new comments but the old ones shown, 0 not allowed (old comments hidden).
#include <QWidget>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QGroupBox;

class TframVisitorComment : public QWidget {
public:
    explicit TframVisitorComment(QWidget* parent = nullptr);

    std::int8_t GetAllowComments() const;
    void SetAllowComments(int value);
    std::int8_t GetAllowPings() const;
    void SetAllowPings(int value);

    // Raised by any change of either group.
    std::function<void()> OnSettingsChanged;

    // The two radio groups; their buttons' ids are the item indexes.
    QGroupBox* cxrbgAllowComment = nullptr;
    QGroupBox* cxrbgAllowPing = nullptr;
    QButtonGroup* AllowCommentItems = nullptr;
    QButtonGroup* AllowPingItems = nullptr;
};
