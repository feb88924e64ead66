#pragma once
// The symbol picker the editor windows share: one grid of 30 symbols.
#include <QString>
#include <QWidget>
#include <functional>

class TPvSymbolGridView;

class TframSymbols : public QWidget {
    Q_OBJECT
public:
    explicit TframSymbols(QWidget* owner = nullptr);

    TPvSymbolGridView* Grid() const { return m_grid; }
    std::function<void(const QString& Symbol)> OnSymbolClick;

private:
    TPvSymbolGridView* m_grid = nullptr;
};
