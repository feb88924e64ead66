#pragma once
// The customisation window of a grid view: a small tool window listing the view's columns, where the
// user shows and hides them. One per view, made on first use and owned by the view.
#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QHeaderView;
class QListWidget;
class QWidget;

class TPvcxGridViewCustomization : public QObject {
    Q_OBJECT
public:
    // The customisation of a view; made when the view has none yet.
    static TPvcxGridViewCustomization* For(QAbstractItemView* view);
    // The view's column header (horizontal header of a table, header of a tree); null for other views.
    static QHeaderView* HeaderOf(QAbstractItemView* view);

    QAbstractItemView* View() const;
    bool IsOpen() const;
    void Show();
    void Close();
    // The window; null until first shown.
    QWidget* Window() const;
    QListWidget* ColumnList() const { return m_list; }

signals:
    // The window opened or closed.
    void CustomizationChanged(bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TPvcxGridViewCustomization(QAbstractItemView* view);
    void fillList();

    QPointer<QAbstractItemView> m_view;
    QPointer<QWidget> m_window;
    QListWidget* m_list = nullptr;
    bool m_filling = false;
};
