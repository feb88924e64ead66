/*
 * Turns a theme's colours into a palette and a style sheet and puts both on forms. setSkin stores
 * the colours and runs skinForm on the top-level windows; a window made later needs its own
 * skinForm call. Before a form is painted, the looks of its unskinned controls are saved as
 * dynamic properties on the widgets themselves, so that a later theme change can put them back.
 * Two replaceable decision functions settle which forms and controls take part.
 */
#include "core/ui/PvSkinController.h"

#include "core/ui/PvWidgets.h"
#include "platform/ColorsGui.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace pv {
namespace {

// These dynamic properties hold the state per widget, so it goes away with the widget and the
// controller needs no list of its own.
const char* const kTagProperty = "pvTag";
const char* const kOwnPalette = "pvOwnPalette";
const char* const kOwnStyleSheet = "pvOwnStyleSheet";
const char* const kSkinned = "pvSkinned";

QColor c(TColor value) { return toQColor(value); }

QString css(TColor value) { return colorToHtml(value); }

// The average per channel, rounded down: 91 and 234 give 162.
QColor blend(const QColor& a, const QColor& b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// Every role set explicitly, so that the widget no longer takes its parent's colours.
QPalette pinned(const QPalette& p)
{
    QPalette out;
    for (int g = 0; g < int(QPalette::NColorGroups); ++g)
        for (int r = 0; r < int(QPalette::NColorRoles); ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            // NoRole lies inside the counted range but stands for no colour, so it is skipped.
            if (role == QPalette::NoRole)
                continue;
            out.setBrush(group, role, p.brush(group, role));
        }
    return out;
}

} // namespace

int widgetTag(const QObject* object)
{
    // A null object and an object without the property both give 0, the tag that leaves a form
    // skinned.
    return object ? object->property(kTagProperty).toInt() : 0;
}

void setWidgetTag(QObject* object, int tag)
{
    if (object)
        object->setProperty(kTagProperty, tag);
}

SkinController::SkinController()
    : m_isFormSkinned(&SkinController::defaultFormDecision)
    , m_isControlSkinned(&SkinController::defaultControlDecision)
{
}

bool SkinController::defaultFormDecision(QWidget* form)
{
    return widgetTag(form) != 1;
}

bool SkinController::defaultControlDecision(QWidget* control)
{
    // Tested before Panel, so a control that is both counts as a frame whatever its tag.
    if (qobject_cast<Frame*>(control))
        return false;
    if (qobject_cast<Panel*>(control))
        return widgetTag(control) == 1;
    return true;
}

QPalette SkinController::paletteFor(const TPvQjThemeInfoRec& t)
{
    // Starting from the application palette keeps its values for the roles not set below.
    QPalette p = QApplication::palette();
    const QColor window = c(t.LightBackground);
    const QColor text = c(t.FontColor);
    // Disabled and placeholder text lie halfway between the text and window colours, so they stay
    // related to both in whichever theme is chosen.
    const QColor disabledText = blend(text, window);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        p.setColor(group, QPalette::Base, Qt::white);
        p.setColor(group, QPalette::AlternateBase, c(t.AlternateRecordColor));
        p.setColor(group, QPalette::Text, disabled ? disabledText : text);
        p.setColor(group, QPalette::Button, c(t.ThemeGradientEnd));
        p.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        p.setColor(group, QPalette::Highlight, c(t.SelectionBackground));
        // Selected text keeps the normal font colour, so a theme's SelectionBackground has to
        // contrast with its FontColor.
        p.setColor(group, QPalette::HighlightedText, text);
        p.setColor(group, QPalette::Light, c(t.ThemeGradientStart));
        p.setColor(group, QPalette::Midlight, c(t.ThemeGradientStart));
        p.setColor(group, QPalette::Mid, c(t.ThemeBorder));
        p.setColor(group, QPalette::Dark, c(t.GroupPanelBorderColor));
        p.setColor(group, QPalette::Shadow, c(t.GroupPanelBorderColor));
        p.setColor(group, QPalette::ToolTipBase, c(t.ThemeGradientStart));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, disabledText);
    }
    return p;
}

QString SkinController::styleSheetFor(const TPvQjThemeInfoRec& t)
{
    const QString disabled = blend(c(t.FontColor), c(t.LightBackground)).name();
    // The first arg call fills %1 to %9 in one pass. That leaves %10 as the lowest marker, which
    // the second call fills. A new colour has to keep markers and arguments in step.
    return QStringLiteral(
               "QPushButton { color: %1; background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
               "stop:0 %2, stop:1 %3); border: 1px solid %4; border-radius: 3px; padding: 3px 12px; "
               "min-height: 18px; }\n"
               "QPushButton:hover { border-color: %5; }\n"
               "QPushButton:pressed, QPushButton:checked { background-color: %6; }\n"
               "QPushButton:default { border: 1px solid %5; }\n"
               "QPushButton:disabled { color: %7; }\n"
               "QLabel, QCheckBox, QRadioButton, QGroupBox { color: %1; }\n"
               "QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled { color: %7; }\n"
               "QGroupBox { border: 1px solid %5; border-radius: 3px; margin-top: 1.4em; padding-top: 0.3em; }\n"
               "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: %8; }\n"
               "QHeaderView::section { color: %8; background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
               "stop:0 %9, stop:1 %10); border: 1px solid %5; padding: 2px 4px; }\n")
        .arg(css(t.FontColor), css(t.ThemeGradientStart), css(t.ThemeGradientEnd), css(t.ThemeBorder),
             css(t.GroupPanelBorderColor), css(t.SelectionBackground), disabled, css(t.GroupPanelFontColor),
             css(t.GroupPanelGradientStart))
        .arg(css(t.GroupPanelGradientEnd));
}

void SkinController::setSkin(const QString& skinName, const TPvQjThemeInfoRec& colors)
{
    // Name, colours and flag are stored before the loop because skinForm reads them and returns at
    // once while no skin is set.
    m_skinName = skinName;
    m_colors = colors;
    m_hasSkin = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        skinForm(w);
}

void SkinController::skinForm(QWidget* form) const
{
    if (!form || !m_hasSkin || !m_isFormSkinned(form))
        return;
    // Own looks are taken before the first skin reaches the form.
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        // Child windows are left out here, as they are skinned as forms in their own right. A
        // palette already saved is not taken again, since by the second theme the control may show
        // colours that came from a skin.
        if (w->isWindow() || m_isControlSkinned(w) || w->property(kOwnPalette).isValid())
            continue;
        w->setProperty(kOwnPalette, QVariant::fromValue(pinned(w->palette())));
    }
    // Saved once per form: on a second run styleSheet() would return the generated sheet plus the
    // form's own, and the text would grow with each theme change.
    if (!form->property(kSkinned).toBool()) {
        form->setProperty(kOwnStyleSheet, form->styleSheet());
        form->setProperty(kSkinned, true);
    }
    // The form's own sheet is appended behind the generated one, so its rules win where selectors
    // weigh the same.
    const QPalette themed = paletteFor(m_colors);
    // The palette after the style sheet: a new sheet gives back the palette the form had before it.
    form->setStyleSheet(styleSheetFor(m_colors) + form->property(kOwnStyleSheet).toString());
    form->setPalette(themed);
    for (QWidget* w : controls) {
        if (w->isWindow())
            continue;
        const QVariant own = w->property(kOwnPalette);
        // An unskinned control gets its saved palette back, which has all roles set and so blocks
        // inheritance from the form. Skinned controls other than panels get no palette here and
        // inherit from their parent.
        if (!m_isControlSkinned(w)) {
            if (own.isValid())
                w->setPalette(own.value<QPalette>());
        } else if (qobject_cast<Panel*>(w)) {
            // A skinned panel takes the theme even inside a panel that keeps its own look.
            w->setPalette(themed);
        }
    }
}

} // namespace pv
