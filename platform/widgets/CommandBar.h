#pragma once
// The command bar of the program's windows: a "File" button that opens a backstage page, a
// quick-access bar, tabs (context tabs shown only while their context is), and on each tab captioned
// groups of tool buttons bound to QActions: large, small, check, split and drop-down buttons, menus with
// galleries, and boxes. The bar can be minimised to its tab row; its layout is kept in an INI file.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class QWidgetAction;

namespace pv {

class IniFile;
class CommandBar;

// A captioned group of a tab. Large items take a column of their own; small items and boxes stack
// three to a column. When its tab is too narrow the group collapses to one button that drops its
// items in a pop-up.
class CommandBarGroup : public QWidget {
    Q_OBJECT
public:
    CommandBarGroup(const QString& caption, CommandBar* bar, QWidget* parent);

    QString caption() const;
    QToolButton* addLargeButton(QAction* action);
    QToolButton* addSmallButton(QAction* action, bool withText = true);
    // The action becomes checkable.
    QToolButton* addCheckButton(QAction* action, bool large = false);
    // The action runs from the button; its arrow drops the menu.
    QToolButton* addSplitButton(QAction* action, QMenu* menu, bool large = true);
    // The whole button drops the menu.
    QToolButton* addDropDownButton(QAction* action, QMenu* menu, bool large = true);
    // A box (combo, spin or edit box) with an optional caption before it.
    QWidget* addBox(QWidget* box, const QString& caption = QString());
    QList<QToolButton*> buttons() const { return m_buttons; }

    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    // The button shown while collapsed, and the pop-up it opens with the group's items.
    QToolButton* collapsedButton() const { return m_collapsedButton; }
    QWidget* popup() const { return m_popup; }
    void showPopup();
    // Widths the group takes expanded and collapsed.
    int expandedWidth() const;
    int collapsedWidth() const;

private:
    QToolButton* makeButton(QAction* action, bool large, bool withText);
    void place(QWidget* item, bool large);
    void updateCollapsedIcon();

    CommandBar* m_bar;
    QLabel* m_caption;
    QWidget* m_body;
    QBoxLayout* m_root;
    QToolButton* m_collapsedButton;
    QWidget* m_popup;
    bool m_collapsed = false;
    QBoxLayout* m_columns;
    QVBoxLayout* m_smallColumn = nullptr;
    int m_smallCount = 0;
    QList<QToolButton*> m_buttons;
};

// One tab's page of groups.
class CommandBarTab : public QWidget {
    Q_OBJECT
public:
    CommandBarTab(const QString& caption, const QString& context, CommandBar* bar);

    QString caption() const { return m_caption; }
    // Empty for an ordinary tab.
    QString context() const { return m_context; }
    CommandBarGroup* addGroup(const QString& caption);
    QList<CommandBarGroup*> groups() const { return m_groups; }
    // Puts the group (with its separator) last, after groups added later.
    void moveGroupToEnd(CommandBarGroup* group);
    // Collapses groups from the last one back until the rest fit the width, expands them as room comes.
    void fitGroups();
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_caption, m_context;
    CommandBar* m_bar;
    QBoxLayout* m_row;
    QList<CommandBarGroup*> m_groups;
    QList<QWidget*> m_separators;
};

// The "File" page: commands that run and close it, and panes shown beside the command column.
class Backstage : public QWidget {
    Q_OBJECT
public:
    explicit Backstage(QWidget* parent);

    QPushButton* addCommand(QAction* action);
    QPushButton* addPane(const QString& caption, QWidget* pane);
    QWidget* currentPane() const;
    void showPane(QWidget* pane);

signals:
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    QVBoxLayout* m_commands;
    QStackedWidget* m_panes;
    QList<QPair<QPushButton*, QWidget*>> m_paneButtons;
};

// Makes a gallery widget an item of a drop-down menu.
QWidgetAction* addGallery(QMenu* menu, QWidget* gallery);

class CommandBar : public QWidget {
    Q_OBJECT
public:
    explicit CommandBar(QWidget* parent = nullptr);
    ~CommandBar() override;

    QToolButton* fileButton() const { return m_fileButton; }
    Backstage* backstage() const { return m_backstage; }
    // The backstage page covers the bar's window until it is closed.
    void showBackstage();
    void hideBackstage();
    bool isBackstageShown() const;

    CommandBarTab* addTab(const QString& caption);
    // Shown only while the context is; its caption takes the colour.
    CommandBarTab* addContextTab(const QString& caption, const QString& context, const QColor& color);
    void setContextVisible(const QString& context, bool visible);
    bool isContextVisible(const QString& context) const;
    // A tab hidden by its window (for instance while it has no group to show).
    void setTabVisible(CommandBarTab* tab, bool visible);
    bool isTabVisible(CommandBarTab* tab) const;
    QList<CommandBarTab*> tabs() const { return m_tabs; }

    // Index among all tabs, hidden ones included; -1 when none is visible.
    int currentTabIndex() const;
    // A hidden tab is not made current.
    void setCurrentTabIndex(int index);
    CommandBarTab* currentTab() const;

    QToolButton* addQuickAccess(QAction* action);
    void removeQuickAccess(QAction* action);
    QList<QAction*> quickAccessActions() const;

    // Minimised, only the tab row shows; a tab click shows its page until a command runs.
    void setMinimized(bool minimized);
    bool isMinimized() const { return m_minimized; }
    // The tab pages are on screen (always while not minimised).
    bool isPageShown() const;

    // "Minimized" and "QuickAccess" (object names of the actions, in order) under section. Actions the
    // bar does not hold any more are skipped.
    bool saveLayout(IniFile& file, const QString& section = QStringLiteral("Ribbon")) const;
    void loadLayout(const IniFile& file, const QString& section = QStringLiteral("Ribbon"));

    // Called by groups for every action they show.
    void registerAction(QAction* action, QToolButton* button);

signals:
    void currentTabChanged(int index);
    void minimizedChanged(bool minimized);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CommandBarTab* insertTab(const QString& caption, const QString& context, const QColor& color);
    void tabClicked(int index);
    void commandRan();
    void updateTabVisibility(CommandBarTab* tab);
    void ensureCurrentVisible();
    void showPages(bool shown);
    void placeBackstage();
    void buttonMenu(QToolButton* button, const QPoint& globalPos);
    QAction* findAction(const QString& name) const;

    QToolButton* m_fileButton;
    QWidget* m_quickBar;
    QBoxLayout* m_quickLayout;
    QTabBar* m_tabBar;
    QToolButton* m_minimizeButton;
    QStackedWidget* m_pages;
    Backstage* m_backstage;
    QList<CommandBarTab*> m_tabs;
    QList<bool> m_tabShown;          // by the window
    QStringList m_visibleContexts;
    QList<QAction*> m_quickActions;
    QList<QToolButton*> m_quickButtons;
    QList<QAction*> m_actions;       // every action the groups show
    bool m_minimized = false;
    bool m_popped = false;           // minimised, a page shown for one command
};

} // namespace pv
