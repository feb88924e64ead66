#pragma once
// File > New Entry: a new entry in the editor window. The stored entries are opened from the My
// Articles page and from "My Recent Entries".
class QMenu;
class QWidget;

// Adds the command to the menu.
void PvJAddEntryActions(QMenu* fileMenu, QWidget* parent);
