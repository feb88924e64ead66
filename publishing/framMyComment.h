#pragma once
// The trackback and ping servers the entry's posts announce themselves to: a list with Add, Edit and
// Delete. Only web addresses (http, https) are taken: the blog service sends to them.
#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QLineEdit;
class QListWidget;

class TframMyComment : public QWidget {
public:
    explicit TframMyComment(QWidget* parent = nullptr);

    // The entry's servers (the window hands them over when it is bound, and reads them when saving).
    void SetPingServers(const QStringList& servers);
    QStringList GetPingServers() const;

    // Raised when the user changed the list.
    std::function<void()> OnChange;

    QLineEdit* edServer = nullptr;
    QListWidget* lvServers = nullptr;
    // Add takes the box's address; Edit puts the box's address in place of the selected one; Delete
    // removes the selected one.
    QAction* acAdd = nullptr;
    QAction* acEdit = nullptr;
    QAction* acDelete = nullptr;

private:
    // The trimmed address of the box, or empty after saying why it cannot be taken.
    QString EnteredAddress();
    void Changed();
    void UpdateActions();
};
