#pragma once
// The compact web-search field: the engine's icon and a drop-down arrow, the text, a search button.
#include "core/ui/PvWidgets.h"
#include "editor_window/PvJWebSearch.h"

#include <QColor>
#include <QPixmap>
#include <cstdint>
#include <functional>

class QLineEdit;
class QToolButton;
class QFrame;

class TframWebSearchTextBox : public pv::Frame {
    Q_OBJECT
public:
    explicit TframWebSearchTextBox(QWidget* Owner = nullptr);

    // The shared 16-pixel pictures by index; installed at start-up (without it the buttons show text).
    static void SetImageSource(std::function<QPixmap(int index)> source);

    // Nothing when engine is the current one; otherwise changes it and its icon and tells OnSearchEngineChange.
    void SetSearchEngine(std::int16_t engine);
    std::int16_t SearchEngine() const { return m_engine; }
    const TPvJSearchEngineInfoRec& GetSearchEngineInfo() const { return PvJSearchEngineInfo(m_engine); }
    QString Text() const;
    void SetText(const QString& text);
    void ApplyColors(const QColor& gradientStart, const QColor& gradientEnd, const QColor& hover, const QColor& border);

    std::function<void(const QString& Text, const TPvJSearchEngineInfoRec& Engine)> OnSearch;
    // Screen point 2 pixels below the engine icon's lower left corner.
    std::function<void(int X, int Y)> OnEngineMenu;
    std::function<void(std::int16_t Engine)> OnSearchEngineChange;

    QToolButton* btnEngine = nullptr;
    QToolButton* btnArrow = nullptr;
    QLineEdit* cxteText = nullptr;
    QToolButton* btnSearch = nullptr; // the search image, painted as a button

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void updateEngineIcon();
    void search();
    void engineMenu();

    std::int16_t m_engine = 0;
    QList<QFrame*> m_separators;
    QColor m_border{0xA0, 0xA0, 0xA0};
};
