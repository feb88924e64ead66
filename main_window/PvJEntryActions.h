#pragma once
// File > New Entry and File > Open Entry (a plain list of the stored entries, newest first).
#include <QDialog>
#include <cstdint>

class QMenu;
class QListWidget;

// Adds both commands to the menu; entries open in the editor window.
void PvJAddEntryActions(QMenu* fileMenu, QWidget* parent);

class TfrmPvJDlgOpenEntry : public QDialog {
public:
    explicit TfrmPvJDlgOpenEntry(QWidget* parent = nullptr);
    // Reads the list from the open database; false with nothing listed when none is open.
    bool Fill();
    std::int32_t SelectedId() const;
    QListWidget* List() const { return m_list; }

private:
    QListWidget* m_list = nullptr;
};
