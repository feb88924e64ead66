#pragma once
// The view-controller framework under every module page: a wrapper that places a frame without
// knowing its class, the navigation and data displays of a view, the abstract view controller and
// the list of a module's views. It holds no data and knows no module.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class TPvQjCustomControl {
public:
    virtual ~TPvQjCustomControl() = default;
    virtual void SetParentControl(QWidget*) {}
    // The alignment values of the design; 5 fills the parent's client area.
    virtual void SetAlign(int) {}
    virtual int GetHeight() const { return 0; }
    virtual void SetHeight(int) {}
    virtual int GetWidth() const { return 0; }
    virtual void SetWidth(int) {}
};

// Wraps one frame (not owned); parent and alignment are ignored while there is none.
class TPvQjFrameControl : public TPvQjCustomControl {
public:
    QPointer<QWidget> Frame;

    void SetParentControl(QWidget* parent) override;
    void SetAlign(int align) override;
    int GetHeight() const override;
    void SetHeight(int height) override;
    int GetWidth() const override;
    void SetWidth(int width) override;
};

// The display owns its wrapper.
class TPvQjCustomDisplay {
public:
    virtual ~TPvQjCustomDisplay() = default;
    std::unique_ptr<TPvQjCustomControl> Control;
};
class TPvQjNavigationDisplay : public TPvQjCustomDisplay {};
class TPvQjDataDisplay : public TPvQjCustomDisplay {};

class TPvQjCustomViewController {
public:
    TPvQjCustomViewController();
    virtual ~TPvQjCustomViewController();
    TPvQjCustomViewController(const TPvQjCustomViewController&) = delete;
    TPvQjCustomViewController& operator=(const TPvQjCustomViewController&) = delete;

    bool Active = false;
    std::unique_ptr<TPvQjNavigationDisplay> NavigationDisplay;
    std::unique_ptr<TPvQjDataDisplay> DataDisplay;
    std::function<void(int)> OnSelectionChanged;
    std::function<void()> OnBeginUpdate;
    std::function<void()> OnEndUpdate;

    virtual int GetSelectedValue() { return 0; }
    virtual void DoSelectionChanged();
    virtual void DoBeginUpdate();
    virtual void DoEndUpdate();
    virtual void ExpandAll() {}
    virtual void CollapseAll() {}
    virtual void Refresh() {}
    virtual void InitView() {}
    virtual void ReloadData() {}
    virtual void AttachDataEvents() {}
    virtual void Activate() {}
};

// A module's views; the list does not free what it holds except through RemoveController.
class TPvQjViewListController {
public:
    virtual ~TPvQjViewListController() = default;
    int AddController(TPvQjCustomViewController* Controller);
    // Removes and frees the controller (also one not in the list); -1 when it was not there.
    int RemoveController(TPvQjCustomViewController* Controller);
    int Count() const { return int(m_items.size()); }
    TPvQjCustomViewController* Item(int Index) const { return m_items.value(Index); }
    int IndexOf(const TPvQjCustomViewController* Controller) const;

private:
    QList<TPvQjCustomViewController*> m_items;
};
