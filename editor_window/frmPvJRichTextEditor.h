#pragma once
// The editor window of one entry (least form): the title, one container per edit mode, Save, Word
// Count, Insert Picture and the save question on close. The task does the work; a failed save
// says why and leaves the window open and the entry modified.
#include "editor/PvQjArticleTaskIntf.h"

#include <QMainWindow>

class QLineEdit;
class QStackedWidget;

class TfrmPvJRichTextEditor : public QMainWindow {
public:
    explicit TfrmPvJRichTextEditor(QWidget* parent = nullptr);
    ~TfrmPvJRichTextEditor() override;

    void SetTitleFontName(const QString& name);
    // Shows the task's entry; value is the blogging data's integer of an opened entry.
    void BindTask(const pv::IntfPtr<IPvQjArticleTaskUI>& task, int value);
    pv::IntfPtr<IPvQjArticleTaskUI> Task() const { return m_task; }
    QLineEdit* TitleEdit() const { return m_title; }

    // Writes the title into the entry and saves it; false (after saying why) when it failed.
    bool Save();
    bool IsModified();
    void ShowWordCount();
    void InsertPicture(const QString& fileName);

    // Makes the utilities open entries in this window.
    static void Register();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    pv::IntfPtr<IPvQjArticleTaskUI> m_task;
    QLineEdit* m_title = nullptr;
    QStackedWidget* m_views = nullptr;
    QWidget* m_editPanel = nullptr;
    QString m_savedTitle;
    bool m_dirty = false;
    bool m_discard = false;
    bool m_finished = false;
};
