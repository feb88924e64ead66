/*
 * Gives the frame wrapper, the view controller and the view list their behaviour. The wrapper
 * passes parent, alignment and size on to its frame and does nothing, or answers 0, while there is
 * none. A controller passes selection and update notices to its owner's callbacks, and the list
 * keeps controllers in the order they were added.
 */
#include "core/ui/PvQjViewController.h"

#include <QVBoxLayout>

void TPvQjFrameControl::SetParentControl(QWidget* parent)
{
    if (!Frame)
        return;
    Frame->setParent(parent);
    if (parent && parent->layout())
        parent->layout()->addWidget(Frame);
    // Qt hides a widget when its parent is set, so the frame has to be shown again.
    Frame->show();
}

void TPvQjFrameControl::SetAlign(int align)
{
    // 5: fill the parent's client area.
    if (!Frame || align != 5 || !Frame->parentWidget())
        return;
    QWidget* parent = Frame->parentWidget();
    // A parent that already has a layout took the frame in SetParentControl, so a new one is made
    // only where none exists.
    if (!parent->layout()) {
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(Frame);
    }
    Frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

int TPvQjFrameControl::GetHeight() const
{
    return Frame ? Frame->height() : 0;
}

void TPvQjFrameControl::SetHeight(int height)
{
    if (Frame)
        Frame->resize(Frame->width(), height);
}

int TPvQjFrameControl::GetWidth() const
{
    return Frame ? Frame->width() : 0;
}

void TPvQjFrameControl::SetWidth(int width)
{
    if (Frame)
        Frame->resize(width, Frame->height());
}

TPvQjCustomViewController::TPvQjCustomViewController()
    : NavigationDisplay(std::make_unique<TPvQjNavigationDisplay>()), DataDisplay(std::make_unique<TPvQjDataDisplay>())
{
}

TPvQjCustomViewController::~TPvQjCustomViewController()
{
    // Frees the navigation display first; left to member order, the data display would go first.
    NavigationDisplay.reset();
    DataDisplay.reset();
}

void TPvQjCustomViewController::DoSelectionChanged()
{
    if (OnSelectionChanged)
        OnSelectionChanged(GetSelectedValue());
}

void TPvQjCustomViewController::DoBeginUpdate()
{
    if (OnBeginUpdate)
        OnBeginUpdate();
}

void TPvQjCustomViewController::DoEndUpdate()
{
    if (OnEndUpdate)
        OnEndUpdate();
}

int TPvQjViewListController::AddController(TPvQjCustomViewController* Controller)
{
    m_items.append(Controller);
    return int(m_items.size()) - 1;
}

int TPvQjViewListController::RemoveController(TPvQjCustomViewController* Controller)
{
    if (!Controller)
        return -1;
    const int index = int(m_items.indexOf(Controller));
    if (index >= 0)
        m_items.removeAt(index);
    // The pointer is dead after this call, and controllers behind the removed one move down by one
    // index.
    delete Controller;
    return index;
}

int TPvQjViewListController::IndexOf(const TPvQjCustomViewController* Controller) const
{
    return int(m_items.indexOf(const_cast<TPvQjCustomViewController*>(Controller)));
}
