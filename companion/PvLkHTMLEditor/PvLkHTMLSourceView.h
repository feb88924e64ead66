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
    // Raised before the view's context menu shows.
    std::function<void()> onPopupMenu;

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
