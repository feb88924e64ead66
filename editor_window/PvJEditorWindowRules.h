#pragma once
// The editor window's rules that need no widget: title states and caption, command state by edit mode
// and caret item, print-preview zoom and pages, and the checks of the save sequence.
#include <QList>
#include <QString>
#include <cstdint>

struct TPvQjEditorEditModeRec;
struct TPvQjPostPropertyInfoRec;

namespace pvew {

inline const QString kTitlePlaceholder = QStringLiteral("[Enter Title Here]");
inline const QString kProductName = QStringLiteral("Parvane Jotara");

// The title box's states, kept in its tag.
enum class TitleState : int { Placeholder = -1, Empty = 0, Entered = 1 };

// Entered when the trimmed text is not empty, else Empty (or Placeholder when leaving the box).
TitleState TitleStateOf(const QString& text, bool leaving = false);
inline bool IsTitleMissing(TitleState state) { return state != TitleState::Entered; }
// "%s - %s" with the title (its first 30 characters and "..." when longer) and the product name.
QString EditorCaption(const QString& title);
// The close question for the title box's text and state.
QString SaveChangesQuestion(const QString& title, TitleState state);

inline const QString kMissingTitleMessage =
    QStringLiteral("Entry title cannot be empty. Please enter a proper entry title.");
// Asked before a save over an entry that was saved elsewhere since the window opened it.
inline const QString kStoredEntryChangedQuestion =
    QStringLiteral("This entry was changed outside this window after it was opened here, for example by an import. "
                   "Saving writes this window's version over those changes.\r\n\r\nDo you want to save it anyway?");

// A publication date that is enabled but not a date, or before 1970-01-01, becomes today.
double CheckedPublicationDate(double date, bool valid, double today);

// "Text|*.txt;*.text|..." pairs as a file dialog's "Text (*.txt *.text);;..." filter.
QString QtFileFilter(const QString& pairs);

// A typed character of a bookmark name: letters A-Z a-z, digits and "-.:_" pass, a space becomes "_",
// anything else is dropped (a null character).
QChar BookmarkNameChar(QChar c);
QString BookmarkNameOf(const QString& typed);

// The size box's text: "(Default)" gives -1, an empty text 0 (nothing to set), 1..1638 that size;
// false for anything else.
bool FontSizeOf(const QString& text, int& size);
inline const QString kFontSizeRangeMessage = QStringLiteral("The number must be between 1 and 1638.");

// The blog lists the entry's post archive lists (posts whose status it shows), and the text the
// window shows for their count at binding.
int PublishedBlogCount(const QList<TPvQjPostPropertyInfoRec>& posts);
QString PublishedStateText(int blogCount);

// The default insert-picture action a stored or broadcast value means: its low byte, 3 read as 5 (from
// a photo tag), anything unknown as 0 (the wizard).
std::uint8_t InsertPictureActionOf(qint64 value);
// The default search service of a broadcast or stored value: its low 16 bits, anything but 1 as 0.
std::int16_t SearchServiceOf(qint64 value);

// Which commands (0..55; higher numbers are never hidden or disabled) show and work.
class TPvJEditorCommandState {
public:
    static constexpr int kMaxModeCommand = 55;

    void SetMode(const TPvQjEditorEditModeRec* mode) { m_mode = mode; }
    void SetEditorActive(bool active) { m_editorActive = active; }
    bool EditorActive() const { return m_editorActive; }
    // Remembers the caret item kind (0..7) and whether the selection can be copied.
    void SetCaretItem(std::uint8_t kind, bool keepKind);
    std::uint8_t CaretItem() const { return m_caretKind; }
    bool SelectionCanCopy() const { return m_canCopy; }

    bool IsCommandVisible(int command) const;
    bool IsCommandEnabled(int command) const;
    // The common update rule of numbered actions.
    bool IsActionEnabled(int command) const;
    bool IsCutEnabled() const;
    // modeView: the active edit mode's number.
    bool IsCopyEnabled(std::uint8_t modeView) const;

    static bool IsPictureDisabled(int command);
    static bool CanCopyFor(std::uint8_t kind);
    static bool InSet(const std::uint8_t (&set)[7], int command);

private:
    const TPvQjEditorEditModeRec* m_mode = nullptr;
    bool m_editorActive = false;
    bool m_canCopy = false;
    std::uint8_t m_caretKind = 0;
};

// Print-preview zoom: mode 0 full page, 1 page width, 2 percent.
struct TPvJPreviewZoom {
    std::uint8_t Mode = 1;
    int Percent = 100;

    // Applies a typed text; false (nothing changed) when it is neither a mode nor 10..500.
    bool Apply(const QString& text);
    // What the zoom box shows for the current setting.
    QString Text() const;
    // The value the engine takes for this setting.
    int EnginePercent() const { return Mode == 2 ? Percent : 100; }
};

inline const QString kZoomRangeMessage = QStringLiteral("Please enter number from 10 to 500");

// Print-preview navigation after a page change.
struct TPvJPreviewPages {
    int Page = 0;
    int Count = 0;

    bool FirstEnabled() const { return Page > 1; }
    bool LastEnabled() const { return Page < Count; }
    bool PageBoxEnabled() const { return Count > 1; }
    QString StatusText() const;
};

} // namespace pvew
