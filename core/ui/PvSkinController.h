#pragma once
// Paints forms with the current skin: a palette and a style sheet made from the theme's colours.
// A form is skinned unless its tag is 1; inside a form, frames are not skinned, panels only when
// their tag is 1, every other control is. A control that is not skinned keeps its own look.
#include "core/ui/PvQjThemeInfo.h"

#include <QString>
#include <functional>

class QWidget;
class QPalette;

namespace pv {

class SkinController {
public:
    using Decision = std::function<bool(QWidget*)>;

    SkinController();
    void setFormDecision(Decision d) { m_isFormSkinned = std::move(d); }
    void setControlDecision(Decision d) { m_isControlSkinned = std::move(d); }

    QString skinName() const { return m_skinName; }
    // Sets the skin and repaints every top-level window of the application with it.
    void setSkin(const QString& skinName, const TPvQjThemeInfoRec& colors);
    // Applies the current skin to one window (windows made after the last setSkin).
    void skinForm(QWidget* form) const;

    // The palette and style sheet a skinned form receives.
    static QPalette paletteFor(const TPvQjThemeInfoRec& colors);
    static QString styleSheetFor(const TPvQjThemeInfoRec& colors);

    // The default decisions described above.
    static bool defaultFormDecision(QWidget* form);
    static bool defaultControlDecision(QWidget* control);

private:
    QString m_skinName;
    TPvQjThemeInfoRec m_colors;
    bool m_hasSkin = false;
    Decision m_isFormSkinned;
    Decision m_isControlSkinned;
};

// The Tag of a widget or action (0 unless set), as the forms designer kept it.
int widgetTag(const QObject* object);
void setWidgetTag(QObject* object, int tag);

} // namespace pv
