#pragma once
// The source view of the HTML editing mode: plain text with a gutter of line numbers.
#include <QPlainTextEdit>
#include <functional>

struct TPvQjSourceEditorOptionRec;

class TPvLkHTMLSourceView final : public QPlainTextEdit {
public:
    explicit TPvLkHTMLSourceView(QWidget* parent = nullptr);

    // Font (name, size, BGR colour), gutter shown or not, word wrap (0 off).
    void ApplyOptions(const TPvQjSourceEditorOptionRec& options);
    int GutterWidth() const;
    bool GutterVisible() const { return m_gutterVisible; }
    // Asked on a right-click, with the caret on the clicked word; true when the program showed its own
    // menu, false for the view's standard one.
    std::function<bool()> onPopupMenu;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class Gutter;
    void PaintGutter(QPaintEvent* event);
    void UpdateMargins();

    Gutter* m_gutter;
    bool m_gutterVisible = true;
};
