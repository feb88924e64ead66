#pragma once
// The editor's small dialogs: font, paragraph, borders, lists, symbol and insert table. Each is modal
// and returns true on OK with its values written back.
class QFont;
class QString;
class QTextBlockFormat;
class QWidget;

bool PvQjRunFontDialog(QWidget* parent, QFont& font);
bool PvQjRunSymbolDialog(QWidget* parent, QString& symbol);
bool PvQjRunParagraphDialog(QWidget* parent, QTextBlockFormat& format);
bool PvQjRunParagraphBordersDialog(QWidget* parent, QTextBlockFormat& format);
bool PvQjRunListDialog(QWidget* parent, bool& numbered);
bool PvQjRunInsertTableDialog(QWidget* parent, int& rows, int& columns);
