/*
 * Offers a fixed set of special characters in a grid and passes the clicked one to OnSymbolClick
 * as a string. Everything is set up in the constructor, so the set and the size do not change
 * afterwards.
 */
#include "editor_window/framSymbols.h"

#include "editor_window/PvSymbolGridView.h"
#include "platform/ColorsGui.h"

namespace {

// Each entry must fit one UTF-16 unit, since the constructor makes one QChar from it. The 30
// entries fill five rows of six.
const char16_t kSymbols[] = {0x00A5, 0x00A3, 0x20AC, 0x00A2, 0x00A9, 0x00AE, 0x2122, 0x00B6, 0x00A7, 0x2014,
                             0x00B1, 0x2260, 0x2264, 0x2265, 0x00F7, 0x00D7, 0x221E, 0x00B5, 0x03B1, 0x03B2,
                             0x03C0, 0x2126, 0x2211, 0x0192, 0x00BC, 0x00BD, 0x00BE, 0x2026, 0x00BB, 0x00AB};

} // namespace

TframSymbols::TframSymbols(QWidget* owner) : QWidget(owner)
{
    m_grid = new TPvSymbolGridView(this);
    m_grid->CellBorderColor = pv::toQColor(kPickerCellFrameColour);
    m_grid->SelectedBorderColor = pv::toQColor(kPickerHighlightColour);
    m_grid->CellWidth = 20;
    m_grid->CellHeight = 20;
    m_grid->CellDistance = 8;
    m_grid->HorzSymbolType = TPvSymbolHorzType::forHorzImageCount;
    m_grid->HorzSymbolCount = 6;
    m_grid->AutoSize = true;
    m_grid->SelectorBorderDistance = 3;
    m_grid->move(0, 0);
    m_grid->OnCellClick = [this](const QString& symbol) {
        if (OnSymbolClick)
            OnSymbolClick(symbol);
    };
    QStringList symbols;
    for (char16_t c : kSymbols)
        symbols << QString(QChar(c));
    m_grid->SetSymbols(symbols);
    // Taken after SetSymbols, because the size is copied only once.
    setFixedSize(m_grid->size());
}
