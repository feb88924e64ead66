#pragma once
// The symbol picker the editor windows share: one grid of 30 symbols.
#include "platform/Colors.h"

#include <QString>
#include <QWidget>
#include <functional>

class TPvSymbolGridView;

// Cell frame and highlight colours of the editor's pickers, as Windows colour values.
inline constexpr pv::TColor kPickerCellFrameColour = 0xEFE7DE;
inline constexpr pv::TColor kPickerHighlightColour = 0xC8613E;

class TframSymbols : public QWidget {
    Q_OBJECT
public:
    explicit TframSymbols(QWidget* owner = nullptr);

    TPvSymbolGridView* Grid() const { return m_grid; }
    std::function<void(const QString& Symbol)> OnSymbolClick;

private:
    TPvSymbolGridView* m_grid = nullptr;
};
