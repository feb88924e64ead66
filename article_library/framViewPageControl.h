#pragma once
// The page switcher of the article views: a selector of views above a page control whose tabs are
// hidden; each selector item names a view (its id) and the page that shows it.
#include "core/ui/PvWidgets.h"

#include <QList>
#include <QString>
#include <functional>

class QComboBox;
class QTabWidget;
class TPvJGradientPanel;
struct TPvQjThemeInfoRec;
namespace pv {
class ImageList;
}

struct TPvJViewItemInfoRec {
    int Id = 0; // the view's kind
    QString Caption;
    int PageIndex = -1;
};
using TPvJViewItemInfoArray = QList<TPvJViewItemInfoRec>;

class TframViewPageControl : public pv::Frame {
    Q_OBJECT
public:
    explicit TframViewPageControl(QWidget* Owner = nullptr);

    // Page below 0 makes a new sheet; otherwise the item shows the existing page of that index (a
    // page that does not exist gives no sheet). Returns the page index; the sheet into TabSheet.
    int AddViewItem(int Id, const QString& Caption, int Page, int ImageIndex, QWidget** TabSheet = nullptr);
    // Selects without raising OnViewChanged; an id no item carries, or one below 0, selects the first.
    void SelectView(int Id);
    // The selected item's id; -1 while there is none.
    int GetViewId() const;
    const TPvJViewItemInfoArray& ViewItems() const { return m_items; }
    // The pictures of the selector; the list must outlive the frame or be replaced first.
    void SetImages(const pv::ImageList* Images);
    void ApplyThemeColors(const TPvQjThemeInfoRec& Theme);

    std::function<void(int NewId, int PreviousId)> OnViewChanged;

    TPvJGradientPanel* pnlTop = nullptr;
    QComboBox* cximgcbViewItem = nullptr;
    TPvJGradientPanel* lnTop = nullptr;
    QTabWidget* cxpcViewPage = nullptr;

private:
    void selectorChanged(int Index);
    void showItemPage(int Index);
    void setItemIcon(int Index);

    TPvJViewItemInfoArray m_items;
    QList<int> m_imageIndexes;
    const pv::ImageList* m_images = nullptr;
    int m_currentId = -1;
    bool m_detached = false; // the selector's change handler is off
};
