#pragma once
// Refuses a document read from outside whose tables Qt's layout would take too long over, before it is
// laid out: tables within cells past "Table Depth", or cells past "Table Cells". The layout repeats
// itself where these count more than once: a table within a cell counts twice per level it is nested,
// and a cell spanning rows counts its paragraphs and inner tables once per row it spans.
#include "foundation/PvInputLimits.h"

class QTextDocument;

// Throws pv::EInputLimit.
void PvQjCheckTables(const QTextDocument& doc, const pv::TPvInputLimits& limits);
