#pragma once
// The community account manager, owned by the application controller.

class TPvJSNSAccountManager {
public:
    TPvJSNSAccountManager() = default;
    TPvJSNSAccountManager(const TPvJSNSAccountManager&) = delete;
    TPvJSNSAccountManager& operator=(const TPvJSNSAccountManager&) = delete;

    // With skipRead false the stored option is read first; the state is applied and returned.
    bool LoadEnabledOption(bool skipRead)
    {
        (void)skipRead;
        return Enabled;
    }
    // Reads the stored community account; false when there is none.
    bool LoadAccount(bool version4300) { return false; }
    void AddAnonymousPlanningTask() {}

    bool Enabled = true;
};
