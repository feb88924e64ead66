#pragma once
// Top-level windows with their own task-bar button that keep their placement in a layout file of the
// settings tree's forms folder (<name>.ini, section <name>). Escape closes the window.
#include "core/ui/frmPvQj.h"

class QAction;

class TfrmTask : public TfrmPvQj {
    Q_OBJECT
public:
    explicit TfrmTask(QWidget* parent = nullptr);
    ~TfrmTask() override;

    QAction* acSysMenu = nullptr;
    QAction* acClose = nullptr;
    QAction* acGoMainForm = nullptr;

    // Set once the program, not the user, closes the window.
    bool ClosingByProgram() const { return m_closingByProgram; }
    void CloseFromApplication();
    // Close-query handlers ask their questions only when the user closes the window.
    bool IsUserClosing() const { return !m_closingByProgram; }

    // The layout file of this window; empty until the placement was read (first show).
    QString PlacementFile() const { return m_placementFile; }
    // Reads the stored placement now (done on the first show); a second call does nothing.
    void LoadPlacement();
    void SavePlacement();

protected:
    // The base name of this window class's layout file.
    virtual void GetFormSettingsName(QString& Name) = 0;

    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool m_closingByProgram = false;
    bool m_placementLoaded = false;
    QString m_placementFile;
    QString m_section;
};

namespace pv::ui {
// A top-level window's placement in the forms folder's "<name>.ini", section <name>. Load returns
// that file (empty without a settings tree) and sets *placed when a size was stored.
QString LoadWindowPlacement(QWidget* window, const QString& name, bool* placed = nullptr);
void SaveWindowPlacement(const QWidget* window, const QString& file, const QString& section);
} // namespace pv::ui
