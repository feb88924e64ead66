/*
 * Builds a ribbon-style bar out of Qt widgets: groups own the tool buttons, tab pages decide which
 * groups fit, and the bar ties them to the tab row, the quick-access buttons and the backstage.
 * Buttons made by a group are handed to registerAction, whose list then serves shortcuts, the
 * hiding of a popped-up page and the lookup by object name in loadLayout. That lookup finds
 * registered actions and no others, so groups must be filled before a layout is loaded. One index
 * refers to the same tab in m_tabs, m_tabShown, the tab bar and the page stack. Width changes
 * reach the groups through fitGroups, which swaps them between their expanded and collapsed forms.
 */
#include "platform/widgets/CommandBar.h"

#include "platform/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QWidgetAction>

namespace pv {

namespace {
constexpr int kSmallRows = 3;
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kGroupMargin = 3;
constexpr int kSeparatorWidth = 2;
// Both keys are shared by saveLayout and loadLayout; a changed spelling leaves values already
// saved under the old one unread.
const QString kMinimizedKey = QStringLiteral("Minimized");
const QString kQuickAccessKey = QStringLiteral("QuickAccess");
} // namespace

// ---- Groups ----

CommandBarGroup::CommandBarGroup(const QString& caption, CommandBar* bar, QWidget* parent)
    : QWidget(parent)
    , m_bar(bar)
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(kGroupMargin, 2, kGroupMargin, 1);
    m_root->setSpacing(1);
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("GroupItems"));
    m_columns = new QHBoxLayout(m_body);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(2);
    m_root->addWidget(m_body, 1);
    m_collapsedButton = new QToolButton(this);
    m_collapsedButton->setObjectName(QStringLiteral("CollapsedGroup"));
    m_collapsedButton->setText(caption);
    m_collapsedButton->setToolTip(caption);
    m_collapsedButton->setAutoRaise(true);
    m_collapsedButton->setIconSize(QSize(kLargeIcon, kLargeIcon));
    m_collapsedButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_collapsedButton->setArrowType(Qt::NoArrow);
    m_collapsedButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Starts hidden to agree with m_collapsed being false. setCollapsed returns early for an
    // unchanged state, so it would not put a wrong start right.
    m_collapsedButton->hide();
    connect(m_collapsedButton, &QToolButton::clicked, this, &CommandBarGroup::showPopup);
    m_root->addWidget(m_collapsedButton, 1);
    m_caption = new QLabel(caption, this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setEnabled(false); // drawn in the muted colour of captions
    m_root->addWidget(m_caption);
    // As a Qt::Popup this is a window of its own that closes on a click outside it, yet it is
    // still a child of the group and is deleted with it.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setObjectName(QStringLiteral("GroupPopup"));
    static_cast<QFrame*>(m_popup)->setFrameShape(QFrame::StyledPanel);
    auto* popupLayout = new QVBoxLayout(m_popup);
    popupLayout->setContentsMargins(kGroupMargin, 2, kGroupMargin, 2);
    auto* popupCaption = new QLabel(caption, m_popup);
    popupCaption->setAlignment(Qt::AlignCenter);
    popupCaption->setEnabled(false);
    // The caption is the sole item at first; setCollapsed inserts the body at index 0, above it.
    popupLayout->addWidget(popupCaption);
}

int CommandBarGroup::expandedWidth() const
{
    // The hint comes from the body's own layout, so it can be asked for even while the body sits
    // in the pop-up; fitGroups relies on that to know when a collapsed group may expand. A body of
    // 120 with a caption of 80 gives 120 + 2 * 3 = 126.
    return qMax(m_body->sizeHint().width(), m_caption->sizeHint().width()) + 2 * kGroupMargin;
}

int CommandBarGroup::collapsedWidth() const
{
    return m_collapsedButton->sizeHint().width() + 2 * kGroupMargin;
}

// Runs at each collapse, so an icon set while the group was expanded is picked up. When no command
// has an icon, the button is left as it was.
void CommandBarGroup::updateCollapsedIcon()
{
    // The picture of the group's first command that has one.
    for (QToolButton* button : std::as_const(m_buttons)) {
        if (button->defaultAction() && !button->defaultAction()->icon().isNull()) {
            m_collapsedButton->setIcon(button->defaultAction()->icon());
            return;
        }
    }
}

void CommandBarGroup::setCollapsed(bool collapsed)
{
    // fitGroups calls this again on every layout request, and moving the body causes further
    // requests. Returning on an unchanged state is what lets that cycle settle.
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    if (collapsed) {
        updateCollapsedIcon();
        // The one body widget travels between the two layouts, so the buttons, and pointers
        // callers hold to them, stay the same in both states.
        m_root->removeWidget(m_body);
        static_cast<QBoxLayout*>(m_popup->layout())->insertWidget(0, m_body);
        // Changing a widget's parent hides it, so it must be shown again; it then appears on
        // screen together with the pop-up.
        m_body->show();
        m_caption->hide();
        m_collapsedButton->show();
    } else {
        // Closed before the body is taken out, otherwise an open pop-up would stay on screen with
        // nothing but its caption.
        m_popup->hide();
        m_popup->layout()->removeWidget(m_body);
        m_body->setParent(this);
        m_root->insertWidget(0, m_body, 1);
        m_body->show();
        m_collapsedButton->hide();
        m_caption->show();
    }
}

void CommandBarGroup::showPopup()
{
    if (!m_collapsed)
        return;
    // The size must be settled first, because the clamp below uses the pop-up's width.
    m_popup->adjustSize();
    QPoint at = m_collapsedButton->mapToGlobal(QPoint(0, m_collapsedButton->height()));
    // Kept on the screen of the button.
    if (const QScreen* screen = m_collapsedButton->screen()) {
        const QRect area = screen->availableGeometry();
        // With a screen from 0 to 1919 and a pop-up 300 wide, a button at x = 1800 gives 1619. The
        // inner qMax keeps the upper bound from falling below the lower one when the pop-up is
        // wider than the screen.
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
}

QString CommandBarGroup::caption() const
{
    return m_caption->text();
}

QToolButton* CommandBarGroup::makeButton(QAction* action, bool large, bool withText)
{
    auto* button = new QToolButton(m_body);
    // A command run from the pop-up closes it.
    connect(action, &QAction::triggered, m_popup, &QWidget::hide);
    // From here the button takes text, icon, tooltip and enabled state from the action, and a
    // click triggers it.
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    if (large) {
        button->setIconSize(QSize(kLargeIcon, kLargeIcon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        button->setIconSize(QSize(kSmallIcon, kSmallIcon));
        button->setToolButtonStyle(withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
    // Kept in order of creation, which is the order updateCollapsedIcon searches.
    m_buttons.append(button);
    m_bar->registerAction(action, button);
    place(button, large);
    return button;
}

// Lays items out from left to right in the order they are added. m_smallColumn is the column still
// open for small items, or null when the next one must start a new column.
void CommandBarGroup::place(QWidget* item, bool large)
{
    if (large) {
        m_columns->addWidget(item);
        // Closes the open column, so a small item added later lands to the right of this large one
        // instead of in an earlier gap.
        m_smallColumn = nullptr;
        return;
    }
    // Of four small items in a row, the first three share a column; at the fourth the count is 3,
    // so a new column opens and the count restarts at 0.
    if (!m_smallColumn || m_smallCount == kSmallRows) {
        m_smallColumn = new QVBoxLayout();
        m_smallColumn->setSpacing(0);
        m_smallColumn->addStretch(1);
        m_columns->addLayout(m_smallColumn);
        m_smallCount = 0;
    }
    // The stretch added with the column stays its last item, so inserting at count - 1 puts the
    // new item below the others and above the stretch.
    m_smallColumn->insertWidget(m_smallColumn->count() - 1, item, 0, Qt::AlignLeft);
    ++m_smallCount;
}

QToolButton* CommandBarGroup::addLargeButton(QAction* action)
{
    return makeButton(action, true, true);
}

QToolButton* CommandBarGroup::addSmallButton(QAction* action, bool withText)
{
    return makeButton(action, false, withText);
}

QToolButton* CommandBarGroup::addCheckButton(QAction* action, bool large)
{
    action->setCheckable(true);
    return makeButton(action, large, true);
}

QToolButton* CommandBarGroup::addSplitButton(QAction* action, QMenu* menu, bool large)
{
    QToolButton* button = makeButton(action, large, true);
    // QToolButton does not take ownership of the menu, so the caller has to keep it alive and see
    // to its deletion.
    button->setMenu(menu);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // The menu's items are actions of their own, not connected by makeButton, so the pop-up is
    // closed through the menu's signal.
    connect(menu, &QMenu::triggered, m_popup, &QWidget::hide);
    return button;
}

QToolButton* CommandBarGroup::addDropDownButton(QAction* action, QMenu* menu, bool large)
{
    // The action only names the button: the menu's items are the commands.
    QToolButton* button = makeButton(action, large, true);
    button->setMenu(menu);
    // In this mode a press opens the menu and the button's own action is not triggered.
    button->setPopupMode(QToolButton::InstantPopup);
    connect(menu, &QMenu::triggered, m_popup, &QWidget::hide);
    return button;
}

// Returns the widget that stands in the column: the row of label and box if there is a caption,
// otherwise the box itself. Hiding the result therefore hides the label too. Boxes do not pass
// through makeButton, so they are missing from buttons() and are not registered with the bar.
QWidget* CommandBarGroup::addBox(QWidget* box, const QString& caption)
{
    QWidget* item = box;
    if (!caption.isEmpty()) {
        item = new QWidget(m_body);
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(caption, item);
        label->setBuddy(box);
        row->addWidget(label);
        row->addWidget(box);
    } else {
        box->setParent(m_body);
    }
    place(item, false);
    return item;
}

QWidgetAction* addGallery(QMenu* menu, QWidget* gallery)
{
    auto* action = new QWidgetAction(menu);
    // The action takes ownership of the gallery, and the menu is the action's parent, so deleting
    // the menu deletes both.
    action->setDefaultWidget(gallery);
    menu->addAction(action);
    return action;
}

// ---- Tabs ----

CommandBarTab::CommandBarTab(const QString& caption, const QString& context, CommandBar* bar)
    : QWidget(nullptr)
    , m_caption(caption)
    , m_context(context)
    , m_bar(bar)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 2, 2, 2);
    m_row->setSpacing(0);
    // This stretch stays last and pushes the groups to the left; insertions go in front of it.
    m_row->addStretch(1);
}

CommandBarGroup* CommandBarTab::addGroup(const QString& caption)
{
    auto* group = new CommandBarGroup(caption, m_bar, this);
    // With one group present the row holds group, line and stretch, so the new group goes in at 2
    // and, with the count now 4, its line at 3.
    m_row->insertWidget(m_row->count() - 1, group);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_row->insertWidget(m_row->count() - 1, line);
    // The two lists run in parallel: the separator at an index belongs to the group at that index.
    // moveGroupToEnd depends on it.
    m_groups.append(group);
    m_separators.append(line);
    return group;
}

// Moving A in the row A, B, C gives B, C, A, each with its own line. A group that is not on this
// tab is ignored.
void CommandBarTab::moveGroupToEnd(CommandBarGroup* group)
{
    const int index = int(m_groups.indexOf(group));
    if (index < 0)
        return;
    QWidget* line = m_separators.at(index);
    m_row->removeWidget(group);
    m_row->removeWidget(line);
    m_row->insertWidget(m_row->count() - 1, group);
    m_row->insertWidget(m_row->count() - 1, line);
    // Both lists move alike to keep the pairs together. fitGroups follows this order, so the moved
    // group also becomes the first to collapse.
    m_groups.move(index, m_groups.size() - 1);
    m_separators.move(index, m_separators.size() - 1);
}

QSize CommandBarTab::minimumSizeHint() const
{
    // Groups collapse to their buttons: the tab never asks for the width of every group expanded.
    int width = 0;
    for (const CommandBarGroup* group : m_groups) {
        // isHidden() tells whether the group itself was hidden; isVisible() would also be false
        // for groups on a page that is not current.
        if (!group->isHidden())
            width += group->collapsedWidth() + kSeparatorWidth;
    }
    return QSize(width, QWidget::minimumSizeHint().height());
}

// Starts from the expanded widths whatever the present state, so the result depends on the
// available width and not on what was collapsed before.
void CommandBarTab::fitGroups()
{
    const QMargins margins = m_row->contentsMargins();
    const int available = width() - margins.left() - margins.right();
    QList<CommandBarGroup*> shown;
    int needed = 0;
    for (CommandBarGroup* group : std::as_const(m_groups)) {
        if (group->isHidden())
            continue;
        shown.append(group);
        needed += group->expandedWidth() + m_row->spacing() * 2 + kSeparatorWidth;
    }
    // As ribbons do: the last groups give way first.
    int firstCollapsed = int(shown.size());
    // With 400 available and three groups 200 wide expanded and 50 collapsed, needed starts at 3 *
    // 202 = 606, then drops to 456 and 306, so the first group alone stays expanded. If even the
    // collapsed groups are too wide, the loop ends at 0 with all of them collapsed.
    while (firstCollapsed > 0 && needed > available) {
        --firstCollapsed;
        needed -= shown.at(firstCollapsed)->expandedWidth() - shown.at(firstCollapsed)->collapsedWidth();
    }
    for (int i = 0; i < shown.size(); ++i)
        shown.at(i)->setCollapsed(i >= firstCollapsed);
}

bool CommandBarTab::event(QEvent* event)
{
    const bool done = QWidget::event(event);
    // Items added, shown or hidden change what fits.
    if (event->type() == QEvent::LayoutRequest && isVisible())
        fitGroups();
    return done;
}

void CommandBarTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitGroups();
}

// ---- Backstage ----

Backstage::Backstage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Backstage"));
    // The page lies over the window's other contents, which would show through without a filled
    // background.
    setAutoFillBackground(true);
    auto* root = new QHBoxLayout(this);
    auto* column = new QWidget(this);
    m_commands = new QVBoxLayout(column);
    auto* back = new QPushButton(QStringLiteral("\u2190"), column);
    back->setObjectName(QStringLiteral("btnBack"));
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, &Backstage::closeRequested);
    m_commands->addWidget(back);
    m_commands->addStretch(1);
    root->addWidget(column);
    m_panes = new QStackedWidget(this);
    root->addWidget(m_panes, 1);
}

QPushButton* Backstage::addCommand(QAction* action)
{
    auto* button = new QPushButton(action->icon(), action->text(), this);
    button->setFlat(true);
    button->setEnabled(action->isEnabled());
    // The button is the context object of the connection, so the lambda is dropped along with the
    // button.
    connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    });
    connect(button, &QPushButton::clicked, this, [this, action] {
        // The page closes before the command runs, so a dialog the command opens appears over the
        // window's normal contents.
        emit closeRequested();
        action->trigger();
    });
    m_commands->insertWidget(m_commands->count() - 1, button);
    return button;
}

QPushButton* Backstage::addPane(const QString& caption, QWidget* pane)
{
    auto* button = new QPushButton(caption, this);
    button->setFlat(true);
    button->setCheckable(true);
    // The stack becomes the pane's parent and so its owner.
    m_panes->addWidget(pane);
    m_paneButtons.append({button, pane});
    connect(button, &QPushButton::clicked, this, [this, pane] { showPane(pane); });
    m_commands->insertWidget(m_commands->count() - 1, button);
    // The first pane added is selected at once, so that the shown pane and the checked button
    // agree from the start.
    if (m_paneButtons.size() == 1)
        showPane(pane);
    return button;
}

QWidget* Backstage::currentPane() const
{
    return m_panes->currentWidget();
}

void Backstage::showPane(QWidget* pane)
{
    m_panes->setCurrentWidget(pane);
    // Sets every button, the clicked one included: clicking a checked button unchecks it before
    // clicked is emitted, and this checks it again.
    for (const auto& [button, p] : std::as_const(m_paneButtons))
        button->setChecked(p == pane);
}

void Backstage::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(e);
}

// ---- The bar ----

CommandBar::CommandBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CommandBar"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_quickBar = new QWidget(this);
    m_quickBar->setObjectName(QStringLiteral("QuickAccessBar"));
    m_quickLayout = new QHBoxLayout(m_quickBar);
    m_quickLayout->setContentsMargins(2, 0, 2, 0);
    m_quickLayout->setSpacing(0);
    m_quickLayout->addStretch(1);
    root->addWidget(m_quickBar);

    auto* tabRow = new QHBoxLayout();
    tabRow->setSpacing(2);
    m_fileButton = new QToolButton(this);
    m_fileButton->setObjectName(QStringLiteral("FileButton"));
    m_fileButton->setText(tr("File"));
    m_fileButton->setAutoRaise(true);
    connect(m_fileButton, &QToolButton::clicked, this, &CommandBar::showBackstage);
    tabRow->addWidget(m_fileButton);
    m_tabBar = new QTabBar(this);
    m_tabBar->setObjectName(QStringLiteral("TabBar"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    tabRow->addWidget(m_tabBar, 1);
    m_minimizeButton = new QToolButton(this);
    m_minimizeButton->setObjectName(QStringLiteral("MinimizeButton"));
    m_minimizeButton->setAutoRaise(true);
    m_minimizeButton->setArrowType(Qt::UpArrow);
    m_minimizeButton->setToolTip(tr("Minimize the Ribbon"));
    connect(m_minimizeButton, &QToolButton::clicked, this, [this] { setMinimized(!m_minimized); });
    tabRow->addWidget(m_minimizeButton);
    root->addLayout(tabRow);

    m_pages = new QStackedWidget(this);
    // The fixed vertical policy holds the pages at their hinted height, so spare height in the
    // window does not stretch the groups.
    m_pages->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    root->addWidget(m_pages);

    // Begins as a child of the bar; placeBackstage moves it onto the window when it is first shown
    // there.
    m_backstage = new Backstage(this);
    m_backstage->hide();
    connect(m_backstage, &Backstage::closeRequested, this, &CommandBar::hideBackstage);

    connect(m_tabBar, &QTabBar::tabBarClicked, this, &CommandBar::tabClicked);
    // An index of -1, from a tab bar without a current tab, leaves the page alone but is still
    // passed on to listeners.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            m_pages->setCurrentIndex(index);
        emit currentTabChanged(index);
    });
    connect(m_tabBar, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        if (index >= 0)
            setMinimized(!m_minimized);
    });
}

// Member lists are destroyed before the QWidget base deletes the children, which is why the
// connections are cut here and not left to Qt.
CommandBar::~CommandBar()
{
    // Actions may die with the bar's children below; their handlers must not reach the lists then.
    for (QAction* action : std::as_const(m_actions))
        disconnect(action, nullptr, this, nullptr);
    // Pages are owned by the stack; a backstage moved onto the window goes with the bar.
    if (m_backstage && m_backstage->parentWidget() != this)
        delete m_backstage;
}

CommandBarTab* CommandBar::insertTab(const QString& caption, const QString& context, const QColor& color)
{
    auto* tab = new CommandBarTab(caption, context, this);
    // The page must be in the stack before its tab is in the tab bar: adding the first tab makes
    // it current, and the currentChanged handler switches the stack at once.
    m_pages->addWidget(tab);
    const int index = m_tabBar->addTab(caption);
    if (color.isValid())
        m_tabBar->setTabTextColor(index, color);
    // Both lists must hold the tab before updateTabVisibility is called, since that looks up the
    // index and uses it without a check.
    m_tabs.append(tab);
    m_tabShown.append(true);
    updateTabVisibility(tab);
    ensureCurrentVisible();
    return tab;
}

CommandBarTab* CommandBar::addTab(const QString& caption)
{
    return insertTab(caption, QString(), QColor());
}

CommandBarTab* CommandBar::addContextTab(const QString& caption, const QString& context, const QColor& color)
{
    return insertTab(caption, context, color);
}

// Combines two independent conditions: the flag set through setTabVisible, and the tab's context.
// A context tab switched off by setTabVisible stays hidden even when its context appears. The tab
// must belong to this bar.
void CommandBar::updateTabVisibility(CommandBarTab* tab)
{
    const int index = m_tabs.indexOf(tab);
    const bool visible =
        m_tabShown.at(index) && (tab->context().isEmpty() || m_visibleContexts.contains(tab->context()));
    m_tabBar->setTabVisible(index, visible);
}

// Falls back to the leftmost visible tab when the current one is hidden. With no visible tab the
// tab bar is left as it is, and currentTabIndex reports -1.
void CommandBar::ensureCurrentVisible()
{
    const int current = m_tabBar->currentIndex();
    if (current >= 0 && m_tabBar->isTabVisible(current))
        return;
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabBar->isTabVisible(i)) {
            m_tabBar->setCurrentIndex(i);
            return;
        }
    }
}

void CommandBar::setContextVisible(const QString& context, bool visible)
{
    // Besides saving work, this keeps a context from being listed twice.
    if (visible == m_visibleContexts.contains(context))
        return;
    if (visible)
        m_visibleContexts.append(context);
    else
        m_visibleContexts.removeAll(context);
    for (CommandBarTab* tab : std::as_const(m_tabs)) {
        if (tab->context() == context)
            updateTabVisibility(tab);
    }
    ensureCurrentVisible();
}

bool CommandBar::isContextVisible(const QString& context) const
{
    return m_visibleContexts.contains(context);
}

void CommandBar::setTabVisible(CommandBarTab* tab, bool visible)
{
    const int index = m_tabs.indexOf(tab);
    if (index < 0)
        return;
    m_tabShown[index] = visible;
    updateTabVisibility(tab);
    ensureCurrentVisible();
}

bool CommandBar::isTabVisible(CommandBarTab* tab) const
{
    const int index = m_tabs.indexOf(tab);
    return index >= 0 && m_tabBar->isTabVisible(index);
}

int CommandBar::currentTabIndex() const
{
    const int index = m_tabBar->currentIndex();
    return index >= 0 && m_tabBar->isTabVisible(index) ? index : -1;
}

void CommandBar::setCurrentTabIndex(int index)
{
    if (index >= 0 && index < m_tabs.size() && m_tabBar->isTabVisible(index))
        m_tabBar->setCurrentIndex(index);
}

CommandBarTab* CommandBar::currentTab() const
{
    const int index = currentTabIndex();
    return index >= 0 ? m_tabs.at(index) : nullptr;
}

// Relies on tabBarClicked arriving before the tab bar changes its current index. A click on
// another tab while a page is popped up therefore fails the comparison and keeps the pages shown,
// and currentChanged then switches to the new one.
void CommandBar::tabClicked(int index)
{
    if (!m_minimized || index < 0)
        return;
    // Minimised: a click shows the page for one command; a second click on its tab hides it again.
    if (m_popped && index == m_tabBar->currentIndex()) {
        m_popped = false;
        showPages(false);
        return;
    }
    m_popped = true;
    showPages(true);
}

// Reached from the triggered signal of registered actions, so a shortcut hides a popped-up page
// just as a button click does.
void CommandBar::commandRan()
{
    if (m_popped) {
        m_popped = false;
        showPages(false);
    }
}

void CommandBar::showPages(bool shown)
{
    m_pages->setVisible(shown);
}

bool CommandBar::isPageShown() const
{
    // Asks whether the pages were hidden themselves, so the answer holds even before the bar's
    // window is shown.
    return !m_pages->isHidden();
}

void CommandBar::setMinimized(bool minimized)
{
    if (minimized == m_minimized)
        return;
    m_minimized = minimized;
    // Cleared in both directions; a leftover true would let the next command hide the pages of an
    // expanded bar.
    m_popped = false;
    showPages(!minimized);
    m_minimizeButton->setArrowType(minimized ? Qt::DownArrow : Qt::UpArrow);
    m_minimizeButton->setToolTip(minimized ? tr("Expand the Ribbon") : tr("Minimize the Ribbon"));
    emit minimizedChanged(minimized);
}

void CommandBar::registerAction(QAction* action, QToolButton* button)
{
    // An action may have buttons in several groups, but it is listed and connected once; a second
    // connection would call commandRan twice per trigger. The event filter further down is still
    // installed for each button.
    if (!m_actions.contains(action)) {
        m_actions.append(action);
        // Shortcuts stay live while the button's tab is not shown.
        addAction(action);
        connect(action, &QAction::triggered, this, &CommandBar::commandRan);
        // By the time destroyed is emitted the QAction part is gone, so the pointer serves for
        // comparison and is not dereferenced. The quick-access button goes too, keeping both quick
        // lists at the same length.
        connect(action, &QObject::destroyed, this, [this, action] {
            m_actions.removeAll(action);
            const int q = m_quickActions.indexOf(action);
            if (q >= 0) {
                m_quickActions.removeAt(q);
                delete m_quickButtons.takeAt(q);
            }
        });
    }
    if (button)
        button->installEventFilter(this);
}

QToolButton* CommandBar::addQuickAccess(QAction* action)
{
    // Adding an action twice returns its existing button, so an action appears at most once.
    if (m_quickActions.contains(action))
        return m_quickButtons.at(m_quickActions.indexOf(action));
    // Lets an action that is in no group still have its shortcut and be found by name. The null
    // button is why the event filter is installed separately below.
    registerAction(action, nullptr);
    auto* button = new QToolButton(m_quickBar);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(kSmallIcon, kSmallIcon));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->installEventFilter(this);
    m_quickLayout->insertWidget(m_quickLayout->count() - 1, button);
    m_quickActions.append(action);
    m_quickButtons.append(button);
    return button;
}

void CommandBar::removeQuickAccess(QAction* action)
{
    const int index = m_quickActions.indexOf(action);
    if (index < 0)
        return;
    m_quickActions.removeAt(index);
    // Taken at the same index as the action to keep the lists matched. The action remains
    // registered, so loadLayout or the context menu can add it again.
    delete m_quickButtons.takeAt(index);
}

QList<QAction*> CommandBar::quickAccessActions() const
{
    return m_quickActions;
}

void CommandBar::buttonMenu(QToolButton* button, const QPoint& globalPos)
{
    QAction* action = button->defaultAction();
    if (!action)
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("CommandBarMenu"));
    // A new menu is made for each request and deletes itself on closing; otherwise they would pile
    // up as children of the bar.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_quickButtons.contains(button)) {
        menu->addAction(tr("Remove from Quick Access Toolbar"), this, [this, action] { removeQuickAccess(action); });
    } else {
        QAction* add = menu->addAction(tr("Add to Quick Access Toolbar"), this, [this, action] { addQuickAccess(action); });
        // Saved layouts identify actions by object name, so one without a name could not be
        // restored and is not offered.
        add->setEnabled(!m_quickActions.contains(action) && !action->objectName().isEmpty());
    }
    menu->addSeparator();
    QAction* minimize = menu->addAction(tr("Minimize the Ribbon"), this, [this](bool on) { setMinimized(on); });
    minimize->setCheckable(true);
    // setChecked emits toggled but not triggered, so preparing the tick does not call
    // setMinimized.
    minimize->setChecked(m_minimized);
    // popup() returns without waiting for a choice, so the button's event has been dealt with
    // before the Remove item can delete that button.
    menu->popup(globalPos);
}

bool CommandBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        if (auto* button = qobject_cast<QToolButton*>(watched)) {
            buttonMenu(button, static_cast<QContextMenuEvent*>(event)->globalPos());
            // Stops the event here, so the button does not handle the same request as well.
            return true;
        }
    }
    // Window events arrive through the filter placeBackstage installs; an open page follows the
    // window's size.
    if (event->type() == QEvent::Resize && watched == window() && isBackstageShown())
        placeBackstage();
    return QWidget::eventFilter(watched, event);
}

void CommandBar::placeBackstage()
{
    QWidget* host = window();
    // The window is compared on each call because the bar may have been moved into another one
    // since. Changing the parent hides the page, so showBackstage calls show() after this.
    if (m_backstage->parentWidget() != host) {
        m_backstage->setParent(host);
        host->installEventFilter(this);
    }
    m_backstage->setGeometry(host->rect());
}

void CommandBar::showBackstage()
{
    placeBackstage();
    m_backstage->show();
    m_backstage->raise();
    // Without the focus, Escape would not reach Backstage::keyPressEvent.
    m_backstage->setFocus();
}

void CommandBar::hideBackstage()
{
    m_backstage->hide();
}

bool CommandBar::isBackstageShown() const
{
    return !m_backstage->isHidden();
}

// Returns the first match in order of registration, or null if there is none.
QAction* CommandBar::findAction(const QString& name) const
{
    for (QAction* action : m_actions) {
        if (action->objectName() == name)
            return action;
    }
    return nullptr;
}

bool CommandBar::saveLayout(IniFile& file, const QString& section) const
{
    QStringList names;
    for (QAction* action : m_quickActions) {
        if (!action->objectName().isEmpty())
            names.append(action->objectName());
    }
    // Names are joined with commas, as in "save,undo", so an object name must not contain one: it
    // would be read back as two. If the first write fails, the second is not attempted.
    return file.WriteBool(section, kMinimizedKey, m_minimized) &&
           file.WriteString(section, kQuickAccessKey, names.join(u','));
}

void CommandBar::loadLayout(const IniFile& file, const QString& section)
{
    // The present state is the default, so a missing key changes nothing.
    setMinimized(file.ReadBool(section, kMinimizedKey, m_minimized));
    // A missing key keeps the present buttons, while a key with an empty list goes on and removes
    // them.
    if (!file.ValueExists(section, kQuickAccessKey))
        return;
    // Walks a copy, because removeQuickAccess takes entries out of m_quickActions during the loop.
    for (QAction* action : QList<QAction*>(m_quickActions))
        removeQuickAccess(action);
    const QStringList names = file.ReadString(section, kQuickAccessKey, QString()).split(u',', Qt::SkipEmptyParts);
    // Adding in the order of the list restores the saved order; a repeated name has no further
    // effect, since addQuickAccess returns the existing button.
    for (const QString& name : names) {
        if (QAction* action = findAction(name.trimmed()))
            addQuickAccess(action);
    }
}

} // namespace pv
