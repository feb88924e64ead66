#pragma once
// The word-count dialog: seven counts, -1 meaning not available ("N/A").
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QLabel;

class TfrmPvQjDlgWordCount : public QDialog {
public:
    enum Count { Words, NonAsianWords, AsianChars, CharsWithoutSpaces, CharsWithSpaces, Paragraphs, Lines };

    explicit TfrmPvQjDlgWordCount(QWidget* owner = nullptr);
    void SetCount(Count which, std::int32_t value) { m_counts[which] = value; }
    std::int32_t GetCount(Count which) const { return m_counts[which]; }
    // The text a count's label shows.
    QString CountText(Count which) const;
    // Writes the counts into their labels and shows the dialog modally.
    void ShowCounts();

    // Tests answer the modal run instead of a user.
    using Runner = std::function<void(TfrmPvQjDlgWordCount&)>;
    static void SetRunner(Runner runner);

private:
    std::array<std::int32_t, 7> m_counts;
    std::array<QLabel*, 7> m_labels{};
};
