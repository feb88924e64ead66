#pragma once
// The editing surface of the HTML editing mode: a contenteditable page of ours in a web view. The page's
// own markup runs no script; the program drives it from its own script world, and only that world holds
// the channel back to the program. Main thread only.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPoint;
class QWidget;

class TPvLkHTMLEditView {
public:
    enum Action { Cut, Copy, Paste, Undo, Redo, SelectAll };

    // The page shows content (stored form) in the given font; onChanged runs after every edit.
    TPvLkHTMLEditView(QWidget* host, const QString& content, const QString& fontName, int fontSize,
                      std::function<void()> onChanged);
    ~TPvLkHTMLEditView();
    TPvLkHTMLEditView(const TPvLkHTMLEditView&) = delete;
    TPvLkHTMLEditView& operator=(const TPvLkHTMLEditView&) = delete;

    // Starts the web engine with the profile of our pages, on the main thread and after what runs now, so
    // that the first editing view comes up quickly. Any thread may ask.
    static void WarmUp();

    QWidget* Widget() const;
    // Waits until the page and its channel are up; false when they never came.
    bool WaitReady();
    QString Content();
    void SetContent(const QString& html);
    void Exec(const QString& command, const QString& value = QString());
    void InsertHTML(const QString& html);
    void Trigger(Action action);
    bool CanTrigger(Action action) const;
    bool Find(const QString& text, bool backward, bool matchCase);
    bool FindInPage(const QString& text, bool backward, bool matchCase, bool wrap = true);
    QString SelectedText() const;
    void SetReadOnly(bool value);
    void Focus();
    // The caret's state (as JSON text) after every move of the caret or the selection, and when asked.
    void SetOnCaret(std::function<void(const QString&)> onCaret);
    void ReportCaret();
    // A context menu asked for at a point of the view; true when the program shows its own.
    void SetOnContextMenu(std::function<bool(const QPoint&)> handler);
    // Local files dropped at a point of the view.
    void SetOnDropFiles(std::function<bool(const QPoint&, QStringList&)> handler);
    // A picture without markup was pasted; it is on the clipboard.
    void SetOnPicturePasted(std::function<void()> handler);
    // A picture of a web address was dropped or pasted (the caret is where it goes).
    void SetOnPictureAddress(std::function<void(const QString&)> handler);
    // Script in the program's own world; its answer as text.
    QString Run(const QString& script);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
