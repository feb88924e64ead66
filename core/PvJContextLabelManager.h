#pragma once
// The context labels of the windows and the context messages shown in them. Owned by the
// application controller.
#include <memory>
#include <vector>

class QWidget;
class TPvLkContext;
class TPvJContextLabelController;

class TPvJContextLabelManager {
public:
    // Starts the context (the process-wide one when null).
    explicit TPvJContextLabelManager(bool showLabels, TPvLkContext* context = nullptr);
    ~TPvJContextLabelManager();
    TPvJContextLabelManager(const TPvJContextLabelManager&) = delete;
    TPvJContextLabelManager& operator=(const TPvJContextLabelManager&) = delete;

    // A label filling panel, owned by the manager until RemoveLabel.
    TPvJContextLabelController* AddLabel(QWidget* panel);
    // Frees the controller and its label.
    void RemoveLabel(TPvJContextLabelController* controller);
    int LabelCount() const { return int(m_controllers.size()); }

    bool ShowLabels;

private:
    TPvLkContext* m_context;
    std::vector<std::unique_ptr<TPvJContextLabelController>> m_controllers;
};
