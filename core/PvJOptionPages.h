#pragma once
// The pages of the Options dialog that belong to later subsystems. Each subsystem registers its frame
// for a page id when the program starts; the dialog creates, loads and saves what is registered.
#include <functional>
#include <vector>

class QWidget;
class TfrmPvQjOptions;

struct TPvJOptionPageDef {
    // The id of the dialog's page the frame fills (2 article, 4 editor, 15 calendar, 19 plug-in, ...).
    int PageId = -1;
    // Creates the frame inside page.
    std::function<QWidget*(TfrmPvQjOptions& dialog, QWidget* page)> Create;
    std::function<void(QWidget* frame)> Load;
    // False when the page refused its entries: the dialog stays open.
    std::function<bool(QWidget* frame)> Save;
    // Checked pages are saved first, all of them; when one refuses, the others are not saved.
    bool Validates = false;
};

// A page id registered again replaces the earlier definition; the order of first registration holds.
void PvJRegisterOptionPage(TPvJOptionPageDef def);
void PvJClearOptionPages();
const std::vector<TPvJOptionPageDef>& PvJOptionPages();
