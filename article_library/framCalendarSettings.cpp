/*
 * Edits the calendar colours, font styles and two switches on an option page and moves them to and
 * from the integer options of dmOptions. A table ties each colour option to its button, and the
 * constructor, LoadOptions and SaveOptions walk it, while the styles and switches are handled one
 * by one. The two switches decide through updateEnabled which controls can be used. Nothing is
 * stored until SaveOptions runs, which writes the values and then posts a notice to the static
 * callback.
 */
#include "article_library/framCalendarSettings.h"

#include "core/controls/PvJvOfficeColorButton.h"
#include "core/db/dmOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Styles: 0 neither, 1 underline, 2 italic, 3 both; other values leave the boxes as they are.
void showStyle(int style, QCheckBox* underline, QCheckBox* italic)
{
    if (style < 0 || style > 3)
        return;
    underline->setChecked(style & 1);
    italic->setChecked(style & 2);
}

// Builds the same two bits that showStyle takes apart, so the result stays within 0..3: italic
// alone gives 0 | 2 = 2.
int styleOf(const QCheckBox* underline, const QCheckBox* italic)
{
    return (underline->isChecked() ? 1 : 0) | (italic->isChecked() ? 2 : 0);
}

// Pairs an option with its default and, through a pointer to member, the button that edits it, so
// one table drives construction, loading and saving alike.
struct ColorOption {
    const char* code;
    int defaultValue;
    TPvJvOfficeColorButton* TframCalendarSettings::*button;
};

// The defaults are colour numbers with red in the low byte, so 255 is pure red. Each serves as the
// button's default and as the fallback passed when the option is read. A further colour needs a
// row here and a public button created in the constructor before the table is walked.
const ColorOption kColors[] = {
    {"CALBACKCOLOR", 16777215, &TframCalendarSettings::btnCalBackColor},
    {"CALHEADCOLOR", 15653579, &TframCalendarSettings::btnCalHeadColor},
    {"DATECOLOR", 255, &TframCalendarSettings::btnDateColor},
    {"DATEBACKCOLOR", 16574961, &TframCalendarSettings::btnDateBackColor},
    {"DAYSELECTEDCOLOR", 16777215, &TframCalendarSettings::btnDaySelectedColor},
    {"DAYSELECTEDBACKCOLOR", 13721984, &TframCalendarSettings::btnDaySelectedBackColor},
};

} // namespace

TframCalendarSettings::TframCalendarSettings(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framCalendarSettings"));
    auto* root = new QVBoxLayout(this);
    gbForeground = new QGroupBox(tr("Calendar Foreground"), this);
    auto* grid = new QGridLayout(gbForeground);
    cxchkHighlightDate = new QCheckBox(tr("Highlight dates in calendar which contain entries."), gbForeground);
    cxchkHighlightDate->setObjectName(QStringLiteral("cxchkHighlightDate"));
    lblDateColor = new QLabel(tr("Font Color:"), gbForeground);
    btnDateColor = new TPvJvOfficeColorButton(gbForeground);
    lblDateStyle = new QLabel(tr("Font Style:"), gbForeground);
    cxchkDateUnderline = new QCheckBox(tr("Underline"), gbForeground);
    cxchkDateItalic = new QCheckBox(tr("Italic"), gbForeground);
    lblDateBackColor = new QLabel(tr("Font Background Color:"), gbForeground);
    btnDateBackColor = new TPvJvOfficeColorButton(gbForeground);
    lblSelectedDate = new QLabel(tr("Selected Date"), gbForeground);
    QFont bold = lblSelectedDate->font();
    bold.setBold(true);
    lblSelectedDate->setFont(bold);
    btnDaySelectedColor = new TPvJvOfficeColorButton(gbForeground);
    btnDaySelectedBackColor = new TPvJvOfficeColorButton(gbForeground);
    cxchkSelectedUnderline = new QCheckBox(tr("Underline"), gbForeground);
    cxchkSelectedItalic = new QCheckBox(tr("Italic"), gbForeground);
    grid->addWidget(cxchkHighlightDate, 0, 0, 1, 3);
    grid->addWidget(lblDateColor, 1, 0);
    grid->addWidget(btnDateColor, 1, 1);
    grid->addWidget(lblDateStyle, 2, 0);
    grid->addWidget(cxchkDateUnderline, 2, 1);
    grid->addWidget(cxchkDateItalic, 2, 2);
    grid->addWidget(lblDateBackColor, 3, 0);
    grid->addWidget(btnDateBackColor, 3, 1);
    grid->addWidget(lblSelectedDate, 4, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Font Color:"), gbForeground), 5, 0);
    grid->addWidget(btnDaySelectedColor, 5, 1);
    grid->addWidget(new QLabel(tr("Font Background Color:"), gbForeground), 6, 0);
    grid->addWidget(btnDaySelectedBackColor, 6, 1);
    grid->addWidget(new QLabel(tr("Font Style:"), gbForeground), 7, 0);
    grid->addWidget(cxchkSelectedUnderline, 7, 1);
    grid->addWidget(cxchkSelectedItalic, 7, 2);
    root->addWidget(gbForeground);

    gbBackground = new QGroupBox(tr("Calendar Background"), this);
    auto* back = new QGridLayout(gbBackground);
    cxchkHideCalImage = new QCheckBox(tr("Don't use background image"), gbBackground);
    cxchkHideCalImage->setObjectName(QStringLiteral("cxchkHideCalImage"));
    lblBackColor = new QLabel(tr("Background Color:"), gbBackground);
    btnCalBackColor = new TPvJvOfficeColorButton(gbBackground);
    lblHeadColor = new QLabel(tr("Header Color:"), gbBackground);
    btnCalHeadColor = new TPvJvOfficeColorButton(gbBackground);
    back->addWidget(cxchkHideCalImage, 0, 0, 1, 2);
    back->addWidget(lblBackColor, 1, 0);
    back->addWidget(btnCalBackColor, 1, 1);
    back->addWidget(lblHeadColor, 2, 0);
    back->addWidget(btnCalHeadColor, 2, 1);
    root->addWidget(gbBackground);
    root->addStretch(1);

    // "Default Color" gives the option's default, so a plain colour is always stored.
    for (const ColorOption& c : kColors) {
        (this->*c.button)->SetDefaultColor(pv::TColor(c.defaultValue));
        (this->*c.button)->SetSelectedColor(pv::TColor(c.defaultValue));
    }
    connect(cxchkHighlightDate, &QCheckBox::toggled, this, &TframCalendarSettings::updateEnabled);
    connect(cxchkHideCalImage, &QCheckBox::toggled, this, &TframCalendarSettings::updateEnabled);
    // Both boxes start unticked and no toggled signal has fired yet, so the dependent controls are
    // greyed here.
    updateEnabled();
}

// Greys controls without touching their values, so SaveOptions still writes what a disabled
// control holds.
void TframCalendarSettings::updateEnabled()
{
    const bool colours = cxchkHideCalImage->isChecked();
    const bool highlight = cxchkHighlightDate->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lblBackColor, btnCalBackColor, lblHeadColor, btnCalHeadColor})
        w->setEnabled(colours);
    for (QWidget* w : std::initializer_list<QWidget*>{lblDateColor, btnDateColor, lblDateStyle, cxchkDateUnderline, cxchkDateItalic})
        w->setEnabled(highlight);
    // The colour behind a date needs both boxes: with highlighting ticked but the background image
    // in use, the font colour can be edited and this one can't.
    lblDateBackColor->setEnabled(colours && highlight);
    btnDateBackColor->setEnabled(colours && highlight);
}

// Without the options module the page keeps the values it was built with.
void TframCalendarSettings::LoadOptions()
{
    if (!dmOptions)
        return;
    int value = 0;
    dmOptions->GetIntOption(QStringLiteral("HIDECALIMG"), value, 0);
    // Exactly 1 counts as ticked; a stored 2 leaves the box clear. The highlight box follows the
    // same test.
    cxchkHideCalImage->setChecked(value == 1);
    dmOptions->GetIntOption(QStringLiteral("HIGHLIGHTDATE"), value, 1);
    cxchkHighlightDate->setChecked(value == 1);
    // The fallback of 3 ticks both underline and italic, while the selected date below falls back
    // to neither.
    dmOptions->GetIntOption(QStringLiteral("DATESTYLE"), value, 3);
    showStyle(value, cxchkDateUnderline, cxchkDateItalic);
    dmOptions->GetIntOption(QStringLiteral("SELECTEDDATESTYLE"), value, 0);
    showStyle(value, cxchkSelectedUnderline, cxchkSelectedItalic);
    for (const ColorOption& c : kColors) {
        dmOptions->GetIntOption(QString::fromLatin1(c.code), value, c.defaultValue);
        (this->*c.button)->SetSelectedColor(pv::TColor(value));
    }
    updateEnabled();
}

// Writes the whole page before announcing it; without the options module neither happens.
void TframCalendarSettings::SaveOptions()
{
    if (!dmOptions)
        return;
    dmOptions->SetIntOption(QStringLiteral("HIDECALIMG"), cxchkHideCalImage->isChecked() ? 1 : 0);
    dmOptions->SetIntOption(QStringLiteral("HIGHLIGHTDATE"), cxchkHighlightDate->isChecked() ? 1 : 0);
    dmOptions->SetIntOption(QStringLiteral("DATESTYLE"), styleOf(cxchkDateUnderline, cxchkDateItalic));
    dmOptions->SetIntOption(QStringLiteral("SELECTEDDATESTYLE"), styleOf(cxchkSelectedUnderline, cxchkSelectedItalic));
    // Stored as plain RGB values (red in the low byte), as the calendars read them.
    for (const ColorOption& c : kColors)
        dmOptions->SetIntOption(QString::fromLatin1(c.code), int((this->*c.button)->SelectedColor()));
    if (OnCalendarOptionsChanged) {
        const int highlight = cxchkHighlightDate->isChecked() ? 1 : 0;
        // The zero timer runs the callback from the event loop, after this method has returned.
        // The lambda carries the highlight value and not the page, so it still works if the page
        // is gone by then.
        QTimer::singleShot(0, [highlight] {
            // The callback is static and may have been cleared since the timer was set, so it is
            // tested again.
            if (OnCalendarOptionsChanged)
                OnCalendarOptionsChanged(highlight);
        });
    }
}
