/*
 * Lets a view's columns be switched on and off through a checkable list in a tool window. For
 * finds or makes the one object of a view, and Show builds the window once but refills the list at
 * each opening, so changes made to the header in between are picked up. A toggled item goes
 * straight to the header. The window's own show and hide events drive CustomizationChanged, so
 * closing it by its title bar is reported just like Close.
 */
#include "core/controls/PvcxGridViewCustomization.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHeaderView>
#include <QListWidget>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

TPvcxGridViewCustomization* TPvcxGridViewCustomization::For(QAbstractItemView* view)
{
    if (!view)
        return nullptr;
    // Direct children only, so that the object of a view nested inside this one is not taken by
    // mistake.
    if (auto* existing = view->findChild<TPvcxGridViewCustomization*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new TPvcxGridViewCustomization(view);
}

QHeaderView* TPvcxGridViewCustomization::HeaderOf(QAbstractItemView* view)
{
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    return nullptr;
}

TPvcxGridViewCustomization::TPvcxGridViewCustomization(QAbstractItemView* view) : QObject(view), m_view(view)
{
}

QAbstractItemView* TPvcxGridViewCustomization::View() const
{
    return m_view;
}

QWidget* TPvcxGridViewCustomization::Window() const
{
    return m_window;
}

bool TPvcxGridViewCustomization::IsOpen() const
{
    return m_window && m_window->isVisible();
}

void TPvcxGridViewCustomization::Show()
{
    if (!m_view || IsOpen())
        return;
    if (!m_window) {
        m_window = new QWidget(m_view, Qt::Tool);
        m_window->setWindowTitle(tr("Customize"));
        auto* layout = new QVBoxLayout(m_window);
        m_list = new QListWidget(m_window);
        layout->addWidget(m_list);
        m_window->installEventFilter(this);
        connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
            QHeaderView* header = HeaderOf(m_view);
            if (m_filling || !header)
                return;
            header->setSectionHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
        });
    }
    fillList();
    m_window->show();
}

void TPvcxGridViewCustomization::Close()
{
    // close() merely hides the window here, so the next Show reuses it with its list.
    if (m_window)
        m_window->close();
}

void TPvcxGridViewCustomization::fillList()
{
    QHeaderView* header = HeaderOf(m_view);
    // Filling a list that already holds the item fires itemChanged. Without this guard, setting
    // the role data, while the item still reads as unchecked, would hide the column, and the check
    // state read afterwards would be wrong.
    m_filling = true;
    m_list->clear();
    if (header && header->model()) {
        for (int visual = 0; visual < header->count(); ++visual) {
            // Rows follow the order on screen, but each stores the logical index. If column 2 was
            // dragged to the front, row 0 stores 2, and a toggle still hits that column after
            // further moves.
            const int logical = header->logicalIndex(visual);
            auto* item = new QListWidgetItem(
                header->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString(), m_list);
            item->setData(Qt::UserRole, logical);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(header->isSectionHidden(logical) ? Qt::Unchecked : Qt::Checked);
        }
    }
    m_filling = false;
}

bool TPvcxGridViewCustomization::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        emit CustomizationChanged(event->type() == QEvent::Show);
    return QObject::eventFilter(watched, event);
}
