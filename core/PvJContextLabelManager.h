#pragma once
// The context labels of the windows and the context messages shown in them. Owned by the
// application controller.

class TPvJContextLabelManager {
public:
    explicit TPvJContextLabelManager(bool showLabels) : ShowLabels(showLabels) {}
    TPvJContextLabelManager(const TPvJContextLabelManager&) = delete;
    TPvJContextLabelManager& operator=(const TPvJContextLabelManager&) = delete;

    bool ShowLabels;
};
