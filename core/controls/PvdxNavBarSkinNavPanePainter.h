#pragma once
// The navigation pane's header painter ("View By: <group>") and the registry of navigation-bar views
// the bar chooses its painter from. The pane view is registered as number 50 while the program runs.
#include <QColor>
#include <QFont>
#include <QMargins>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QPainter;

// What the pane tells its painter about the header.
struct TPvdxNavPaneHeaderInfo {
    QRect HeaderRect;
    QMargins HeaderMargins;
    int HeaderImageWidth = 0;
    QFont Font;
    QColor Color;
    // The active group's caption; HasActiveGroup only when a group is active and visible.
    QString ActiveGroupCaption;
    bool HasActiveGroup = false;
};

// A caption without its '&' accelerator markers: "&&" stands for '&', a trailing '&' becomes '_'.
QString PvRemoveAccelChars(const QString& caption);

class TPvdxNavBarPainter {
public:
    virtual ~TPvdxNavBarPainter() = default;
    virtual void DrawHeaderText(QPainter& painter, const TPvdxNavPaneHeaderInfo& info) const = 0;
};

class TPvdxNavBarSkinNavPanePainter : public TPvdxNavBarPainter {
public:
    static constexpr int ViewId = 50;
    static const QString& ViewName(); // "PvdxNavBarSkinNavPaneView"

    // "View By: <caption>" or empty when no group is active and visible.
    static QString HeaderText(const TPvdxNavPaneHeaderInfo& info);
    // The header rectangle minus the margins, shifted right by the header image width.
    static QRect HeaderTextRect(const TPvdxNavPaneHeaderInfo& info);
    // The text as drawn: elided at the right to fit the rectangle.
    static QString DisplayedText(const TPvdxNavPaneHeaderInfo& info);

    void DrawHeaderText(QPainter& painter, const TPvdxNavPaneHeaderInfo& info) const override;
};

// Navigation-bar views by number.
namespace PvdxNavBarViews {
using PainterFactory = std::function<std::unique_ptr<TPvdxNavBarPainter>()>;
void Register(int id, const QString& name, PainterFactory factory);
void Unregister(int id);
bool IsRegistered(int id);
QString Name(int id);
// Null for an unknown view.
std::unique_ptr<TPvdxNavBarPainter> CreatePainter(int id);
} // namespace PvdxNavBarViews
