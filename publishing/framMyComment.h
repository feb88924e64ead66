#pragma once
// "My Comment": the trackbacks and pingbacks the entry's posts send to other blogs, as a list with
// Add, Configure and Remove; the entries live in the frame's own TdmArticlePingServer.
#include "companion/PvQjDBTask/IPvQjDBTask.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class TdmArticlePingServer;
struct IPvQjArticleTaskProperties;

class TframMyComment : public QWidget {
public:
    explicit TframMyComment(QWidget* parent = nullptr);
    ~TframMyComment() override;

    // The entry's list (the window hands it over when it binds an entry, and reads it back when saving).
    void BindArticle(IPvQjArticleTaskProperties* task);
    void BindArticle(std::int32_t articleId, const TPvLkArticlePingServerInfoArray& entries);
    void GetEntries(TPvLkArticlePingServerInfoArray& entries) const;
    TPvLkArticlePingServerInfoArray GetPingServers() const;
    TdmArticlePingServer& Entries() { return *m_entries; }

    // Raised after an entry was added, changed or removed.
    std::function<void()> OnCommentsChanged;
    // Adds (editing false) or changes the current entry; true when the list took it. The "My Comment"
    // wizard unless set.
    std::function<bool(TdmArticlePingServer& entries, bool editing)> EntryEditor;

    QTreeWidget* cxgMyComment = nullptr;
    QWidget* lmdpnfNoMyComment = nullptr;
    QLabel* lblNoMyComment = nullptr;
    QPushButton* btnAdd = nullptr;
    QAction* acAdd = nullptr;
    QAction* acEditComment = nullptr;
    QAction* acRemove = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // A double click on the grid's empty area adds an entry.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RunEditor(bool editing);
    void Refresh();
    void Changed();

    std::unique_ptr<TdmArticlePingServer> m_entries;
};
