// What the editor window keeps between sessions: its placement ("Article.ini" in the forms folder),
// the information pane's group, width and collapsed state, and the ribbon's layout in the format
// every task window shares.
#include "editor_window/frmPvJRichTextEditorParts.h"

#include "core/PvJAppHosts.h"
#include "core/PvQjWindowLayout.h"
#include "core/ui/UiContext.h"
#include "core/ui/PvJObjThemeManager.h"
#include "core/ui/frmTask.h"
#include "editor_window/framWebSearchTextBox.h"
#include "platform/ColorsGui.h"
#include "platform/widgets/CommandIcons.h"
#include "platform/IniFile.h"

namespace {

// Files of the settings tree.
constexpr int kRibbonFile = 17;
constexpr int kNavBarFile = 18;
constexpr int kNavBarExtFile = 19;
const QString kPlacementName = QStringLiteral("Article");
const QString kNavBarSection = QStringLiteral("NavBar");
// Older files also kept the active tab here; it is read once and not written again.
const QString kOldRibbonTabSection = QStringLiteral("Ribbon Extra");
constexpr int kDefaultPaneWidth = 230;

QString SettingsFile(int number)
{
    return PvQjFileStorage ? PvQjFileStorage->FilePath(number) : QString();
}

} // namespace

void TfrmPvJRichTextEditor::RestoreLayout()
{
    pv::ui::LoadWindowPlacement(this, kPlacementName);
    // An editor opens to be written in, never minimized.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    const QString ribbon = SettingsFile(kRibbonFile);
    int oldTab = -1;
    if (!ribbon.isEmpty() && QFileInfo::exists(ribbon) && pv::IniFile(ribbon).SectionExists(kOldRibbonTabSection))
        PvQjFileStorage->ReadRibbonActiveTab(ribbon, oldTab);
    TPvQjNavBarExtraRec extra = PvQjLoadWindowLayout(*m_bar, kRibbonFile, kNavBarExtFile, kDefaultPaneWidth);
    // The bar skips a hidden tab.
    if (oldTab >= 0)
        m_bar->setCurrentTabIndex(oldTab);
    const QString navBar = SettingsFile(kNavBarFile);
    if (!navBar.isEmpty() && QFileInfo::exists(navBar)) {
        pv::IniFile ini(navBar);
        const int group = ini.ReadInteger(kNavBarSection, QStringLiteral("ActiveGroup"), 1);
        if (group >= 0 && group < m_infoPane->count())
            m_infoPane->setCurrentIndex(group);
        // A pane stored without its width and state opens collapsed.
        if (!QFileInfo::exists(SettingsFile(kNavBarExtFile)))
            extra = {kDefaultPaneWidth, true};
        SetInformationPaneCollapsed(extra.NavBarCollapsed);
        QList<int> sizes = m_split->sizes();
        if (sizes.size() == 2 && extra.NavBarWidth > 0) {
            // Before the first show the splitter has no width of its own, and the sizes given
            // become proportions: measure against the window's restored width so the entry keeps
            // the rest of it.
            const int total = std::max(sizes[0] + sizes[1], width());
            const int pane = std::min(extra.NavBarWidth, std::max(total / 2, kDefaultPaneWidth));
            m_split->setSizes({pane, std::max(1, total - pane)});
            m_paneWidth = pane;
        }
    } else {
        // The "Tag" group, pane collapsed.
        m_infoPane->setCurrentIndex(1);
        SetInformationPaneCollapsed(true);
    }
}

void TfrmPvJRichTextEditor::StoreLayout()
{
    // Only while the main window shows: a window closed from the notification area leaves the
    // stored layout as it was.
    IPvJMainWindowHost* host = PvJMainWindowHost();
    QMainWindow* main = host ? host->MainWindow() : nullptr;
    if (!main || !main->isVisible())
        return;
    const QString forms = pv::ui::formsFolder();
    if (!forms.isEmpty())
        pv::ui::SaveWindowPlacement(this, forms + kPlacementName + QStringLiteral(".ini"), kPlacementName);
    const QString navBar = SettingsFile(kNavBarFile);
    if (!navBar.isEmpty()) {
        pv::IniFile ini(navBar, pv::IniFile::Mode::Memory);
        ini.WriteInteger(kNavBarSection, QStringLiteral("ActiveGroup"), m_infoPane->currentIndex());
        ini.UpdateFile();
    }
    // The window is already hidden here: the pane's own state counts.
    const bool shown = m_infoPane->isVisibleTo(this);
    PvQjSaveWindowLayout(*m_bar, kRibbonFile, kNavBarExtFile, {shown ? m_infoPane->width() : m_paneWidth, !shown});
    const QString ribbon = SettingsFile(kRibbonFile);
    if (!ribbon.isEmpty() && QFileInfo::exists(ribbon)) {
        pv::IniFile ini(ribbon);
        if (ini.SectionExists(kOldRibbonTabSection))
            ini.EraseSection(kOldRibbonTabSection);
    }
}

void TfrmPvJRichTextEditor::ApplyTheme(const TPvQjThemeInfoRec& theme)
{
    if (m_destroying)
        return;
    setUpdatesEnabled(false);
    const QPalette base = palette();
    const QColor start = pv::toQColor(theme.ThemeGradientStart, base, base.color(QPalette::Window));
    const QColor end = pv::toQColor(theme.ThemeGradientEnd, base, base.color(QPalette::Window));
    const QColor border = pv::toQColor(theme.ThemeBorder, base, base.color(QPalette::Mid));
    const QColor selection = pv::toQColor(theme.SelectionBackground, base, base.color(QPalette::Highlight));
    for (QWidget* panel : {m_titleBar, static_cast<QWidget*>(m_infoPane)}) {
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, start);
        panel->setPalette(p);
        panel->setAutoFillBackground(true);
    }
    if (m_searchBox)
        m_searchBox->ApplyColors(start, end, selection, border);
    if (m_task)
        Run([&] {
            m_task->SetThemeColors(std::uint32_t(theme.ThemeGradientStart), std::uint32_t(theme.ThemeBorder), std::uint32_t(theme.FontColor));
        });
    setUpdatesEnabled(true);
}

void TfrmPvJRichTextEditor::SetInformationPaneCollapsed(bool collapsed)
{
    if (collapsed && m_infoPane->isVisibleTo(this))
        m_paneWidth = m_infoPane->width();
    m_infoPane->setVisible(!collapsed);
    if (QAction* a = Action(QStringLiteral("acInfoBarShowHide"))) {
        a->setText(collapsed ? QStringLiteral("Show Information Pane") : QStringLiteral("Hide Information Pane"));
        pv::SetCommandIcon(a, collapsed ? QStringLiteral("sidebar-show") : QStringLiteral("pan-start"));
    }
    UpdateWorkspaceCommand();
}

void TfrmPvJRichTextEditor::UpdateWorkspaceCommand()
{
    QAction* a = Action(QStringLiteral("acToggleMaximizeWorkSpace"));
    if (!a)
        return;
    const bool maximized = m_bar->isMinimized() || !m_infoPane->isVisibleTo(this);
    a->setData(maximized ? 1 : 0);
    a->setText(maximized ? QStringLiteral("Restore Editor Space") : QStringLiteral("Maximize Editor Space"));
}

void TfrmPvJRichTextEditor::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}
