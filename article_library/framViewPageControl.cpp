/*
 * Switches between pages by means of a combo box, with the tab bar of the page control hidden.
 * AddViewItem fills the combo box and two lists that share its index, so an item's position finds
 * its id, picture and page. A choice by the user runs through selectorChanged, which shows the
 * page and then raises OnViewChanged. Changes made by the code set m_detached around the combo box
 * call and show the page themselves, without raising it.
 */
#include "article_library/framViewPageControl.h"

#include "article_library/PvJGradientPanel.h"
#include "core/dmImages.h"
#include "core/ui/PvQjThemeInfo.h"
#include "platform/ColorsGui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTopHeight = 31;

// Runs a change of the selector with its change handler off.
class Detach {
public:
    // Remembers the old value and puts that back instead of false, so nested uses keep the handler
    // off until the outermost one ends.
    explicit Detach(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~Detach() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

} // namespace

TframViewPageControl::TframViewPageControl(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framViewPageControl"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    pnlTop = new TPvJGradientPanel(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(kTopHeight);
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(4, 3, 4, 3);
    cximgcbViewItem = new QComboBox(pnlTop);
    cximgcbViewItem->setObjectName(QStringLiteral("cximgcbViewItem"));
    cximgcbViewItem->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    top->addWidget(cximgcbViewItem);
    top->addStretch(1);
    root->addWidget(pnlTop);
    lnTop = new TPvJGradientPanel(this);
    lnTop->setFixedHeight(1);
    root->addWidget(lnTop);
    cxpcViewPage = new QTabWidget(this);
    cxpcViewPage->setObjectName(QStringLiteral("cxpcViewPage"));
    cxpcViewPage->tabBar()->hide();
    cxpcViewPage->setDocumentMode(true);
    root->addWidget(cxpcViewPage, 1);
    connect(cximgcbViewItem, &QComboBox::currentIndexChanged, this, &TframViewPageControl::selectorChanged);
}

int TframViewPageControl::AddViewItem(int Id, const QString& Caption, int Page, int ImageIndex, QWidget** TabSheet)
{
    QWidget* sheet = nullptr;
    int pageIndex = Page;
    if (Page < 0) {
        sheet = new QWidget();
        sheet->setAutoFillBackground(true);
        QPalette pal = sheet->palette();
        pal.setColor(QPalette::Window, Qt::white);
        sheet->setPalette(pal);
        sheet->setFont(font());
        pageIndex = cxpcViewPage->addTab(sheet, Caption);
    } else {
        // Gives null for a page that does not exist. The item is still added, and showItemPage
        // later ignores its index.
        sheet = cxpcViewPage->widget(Page);
    }
    // Both lists grow before the combo box does, because setItemIcon reads the image index at the
    // new position. The three have to stay in step.
    m_items.append({Id, Caption, pageIndex});
    m_imageIndexes.append(ImageIndex);
    {
        // A combo box selects its first item by itself and signals the change; the guard keeps
        // that from reaching OnViewChanged.
        Detach detach(m_detached);
        cximgcbViewItem->addItem(Caption, Id);
        setItemIcon(cximgcbViewItem->count() - 1);
    }
    // The selector takes its first item at once; the remembered view and the page follow it.
    if (cximgcbViewItem->count() == 1) {
        m_currentId = Id;
        showItemPage(0);
    }
    if (TabSheet)
        *TabSheet = sheet;
    return pageIndex;
}

void TframViewPageControl::SelectView(int Id)
{
    if (m_items.isEmpty())
        return;
    // With the ids 4 and 7, asking for 7 gives index 1, while 9 is not found, gives -1 and falls
    // back to index 0.
    int index = Id < 0 ? -1 : cximgcbViewItem->findData(Id);
    if (index < 0)
        index = 0;
    {
        Detach detach(m_detached);
        cximgcbViewItem->setCurrentIndex(index);
    }
    m_currentId = m_items.at(index).Id;
    showItemPage(index);
}

// Reads the combo box, not m_currentId, so inside OnViewChanged it already gives the new view.
int TframViewPageControl::GetViewId() const
{
    const int index = cximgcbViewItem->currentIndex();
    return index >= 0 && index < m_items.size() ? m_items.at(index).Id : -1;
}

void TframViewPageControl::SetImages(const pv::ImageList* Images)
{
    m_images = Images;
    for (int i = 0; i < cximgcbViewItem->count(); ++i)
        setItemIcon(i);
}

void TframViewPageControl::ApplyThemeColors(const TPvQjThemeInfoRec& Theme)
{
    pnlTop->SetColors(pv::toQColor(Theme.ThemeGradientStart, palette()), pv::toQColor(Theme.ThemeGradientEnd, palette()));
    lnTop->SetColor(pv::toQColor(Theme.ThemeBorder, palette()));
}

void TframViewPageControl::selectorChanged(int Index)
{
    if (m_detached || Index < 0 || Index >= m_items.size())
        return;
    // The page is switched before the handler runs, so the handler finds the new page in front.
    // Going from view 4 to view 7 calls it with 7 and 4.
    showItemPage(Index);
    const int previous = m_currentId;
    const int id = m_items.at(Index).Id;
    if (OnViewChanged)
        OnViewChanged(id, previous);
    m_currentId = id;
}

void TframViewPageControl::showItemPage(int Index)
{
    const int page = m_items.at(Index).PageIndex;
    // An index outside the page control leaves the current page as it is.
    if (page >= 0 && page < cxpcViewPage->count())
        cxpcViewPage->setCurrentIndex(page);
}

// A missing list, index or picture gives an empty icon, which also removes the one the item had
// before.
void TframViewPageControl::setItemIcon(int Index)
{
    const QImage image = m_images ? m_images->image(m_imageIndexes.value(Index, -1)) : QImage();
    cximgcbViewItem->setItemIcon(Index, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}
