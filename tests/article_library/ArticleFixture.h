#pragma once
// A signed-in database with the article data modules on it, and small helpers to fill it.
#include "core/db/DbTestSupport.h"

#include "article_library/dmArticle.h"
#include "article_library/dmArticleMonthViewMode.h"
#include "article_library/dmArticleTag.h"
#include "core/ui/PvJLibDlg.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDate>
#include <QMenu>
#include <QMouseEvent>
#include <QStringList>
#include <memory>

namespace pvtest {

inline double dayOf(const QDate& d)
{
    return double(QDate(1899, 12, 30).daysTo(d));
}

// A right click as the user gives it (press selects, then the menu request); the menu that popped up.
inline QMenu* rightClick(QAbstractItemView* view, const QModelIndex& index)
{
    QWidget* port = view->viewport();
    const QPoint at = view->visualRect(index).center();
    const QPoint global = port->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(port, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(port, &release);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, global);
    QApplication::sendEvent(port, &request);
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu)
        menu->hide();
    return menu;
}

inline QAction* menuItem(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// One entry as the fixture writes it.
struct EntryRow {
    int id;
    QString title;
    QDate date;
    int group = -2;
    bool draft = false;
    bool locked = false;
    QVariant postCount = QVariant(QMetaType::fromType<int>());
    int publishStatus = 0;
};

class ArticleFixture {
public:
    TempDatabase file;
    std::unique_ptr<TdmQessikDB> db = newDataModule();
    std::unique_ptr<TdmArticleMonthViewMode> months;
    std::unique_ptr<TdmArticle> article;
    QStringList messages; // every message box shown, "icon|text"

    ArticleFixture();
    ~ArticleFixture();

    void insert(const EntryRow& row);
    void tag(int articleId, const QString& name);
    QStringList rows(const QString& sql) const { return queryRows(db->connectionName(), sql); }
    // The ids of the article list the views show, in their order.
    QStringList listedIds() const;

private:
    pv::MessageService m_previous;
};

} // namespace pvtest
