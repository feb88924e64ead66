#pragma once
// The entry's page settings for blog lists that take pages (parent page, page template, page order).
// Choosing them needs the blog's own pages and templates, which only the blog publishing service
// reads; until it exists the pane says so and its actions stay disabled, and nothing is stored.
#include <QWidget>

class QAction;
class QLabel;
class QPushButton;

class TframArticleWPPageProperties : public QWidget {
public:
    explicit TframArticleWPPageProperties(QWidget* parent = nullptr);

    QWidget* lmdpnfNoPageProperties = nullptr;
    QLabel* lblNoPageProperties = nullptr;
    QLabel* lblUnavailable = nullptr;
    QPushButton* cxbtnAddPageProperties = nullptr;
    QAction* acAddPage = nullptr;
    QAction* acEditPage = nullptr;
    QAction* acRemovePage = nullptr;
};
