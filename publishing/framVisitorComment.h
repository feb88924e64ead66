#pragma once
// The entry's choices for its blog posts: whether visitors may comment and whether trackback pings are
// accepted. Each is 0 no, 1 yes or 255 "not chosen" (the blog's own setting), shown as a partly
// checked box.
#include <QWidget>
#include <cstdint>
#include <functional>

class QCheckBox;

class TframVisitorComment : public QWidget {
public:
    explicit TframVisitorComment(QWidget* parent = nullptr);

    void SetVisitorComment(std::uint8_t value);
    std::uint8_t GetVisitorComment() const;
    void SetTrackBackPing(std::uint8_t value);
    std::uint8_t GetTrackBackPing() const;

    // Raised when the user changes a choice (not when the entry's values are set).
    std::function<void()> OnChange;

    QCheckBox* cbVisitorComment = nullptr;
    QCheckBox* cbTrackBackPing = nullptr;

private:
    bool m_setting = false;
};
