#pragma once
// A task window's stored layout in the settings tree: its command bar's layout file and the width
// and collapsed state of its navigation pane ([NavBar Extra]). Files are given by their numbers.
#include "core/PvQjFileStorage.h"

namespace pv {
class CommandBar;
}

// Loads the bar's layout when its file exists (a file that cannot be read is ignored) and returns the
// pane's state; defaults (defaultWidth, expanded) where nothing is stored.
TPvQjNavBarExtraRec PvQjLoadWindowLayout(pv::CommandBar& bar, int barFile, int navBarExtFile, int defaultWidth);
// Writes both; nothing without an open settings tree.
void PvQjSaveWindowLayout(const pv::CommandBar& bar, int barFile, int navBarExtFile, const TPvQjNavBarExtraRec& pane);
