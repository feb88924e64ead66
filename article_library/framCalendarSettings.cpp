#include "article_library/framCalendarSettings.h"

#include "core/db/dmOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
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

int styleOf(const QCheckBox* underline, const QCheckBox* italic)
{
    return (underline->isChecked() ? 1 : 0) | (italic->isChecked() ? 2 : 0);
}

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
    cxchkDateUnderline = new QCheckBox(tr("Underline"), gbForeground);
    cxchkDateItalic = new QCheckBox(tr("Italic"), gbForeground);
    cxchkSelectedUnderline = new QCheckBox(tr("Underline"), gbForeground);
    cxchkSelectedItalic = new QCheckBox(tr("Italic"), gbForeground);
    grid->addWidget(cxchkHighlightDate, 0, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Font Style:"), gbForeground), 1, 0);
    grid->addWidget(cxchkDateUnderline, 1, 1);
    grid->addWidget(cxchkDateItalic, 1, 2);
    grid->addWidget(new QLabel(tr("Selected Date"), gbForeground), 2, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Font Style:"), gbForeground), 3, 0);
    grid->addWidget(cxchkSelectedUnderline, 3, 1);
    grid->addWidget(cxchkSelectedItalic, 3, 2);
    root->addWidget(gbForeground);

    gbBackground = new QGroupBox(tr("Calendar Background"), this);
    auto* back = new QVBoxLayout(gbBackground);
    cxchkHideCalImage = new QCheckBox(tr("Don't use background image"), gbBackground);
    cxchkHideCalImage->setObjectName(QStringLiteral("cxchkHideCalImage"));
    back->addWidget(cxchkHideCalImage);
    root->addWidget(gbBackground);
    root->addStretch(1);

    connect(cxchkHighlightDate, &QCheckBox::toggled, this, &TframCalendarSettings::updateEnabled);
}

void TframCalendarSettings::updateEnabled()
{
    cxchkDateUnderline->setEnabled(cxchkHighlightDate->isChecked());
    cxchkDateItalic->setEnabled(cxchkHighlightDate->isChecked());
}

void TframCalendarSettings::LoadOptions()
{
    if (!dmOptions)
        return;
    int value = 0;
    dmOptions->GetIntOption(QStringLiteral("HIDECALIMG"), value, 0);
    cxchkHideCalImage->setChecked(value == 1);
    dmOptions->GetIntOption(QStringLiteral("HIGHLIGHTDATE"), value, 1);
    cxchkHighlightDate->setChecked(value == 1);
    dmOptions->GetIntOption(QStringLiteral("DATESTYLE"), value, 3);
    showStyle(value, cxchkDateUnderline, cxchkDateItalic);
    dmOptions->GetIntOption(QStringLiteral("SELECTEDDATESTYLE"), value, 0);
    showStyle(value, cxchkSelectedUnderline, cxchkSelectedItalic);
    updateEnabled();
}

void TframCalendarSettings::SaveOptions()
{
    if (!dmOptions)
        return;
    dmOptions->SetIntOption(QStringLiteral("HIDECALIMG"), cxchkHideCalImage->isChecked() ? 1 : 0);
    dmOptions->SetIntOption(QStringLiteral("HIGHLIGHTDATE"), cxchkHighlightDate->isChecked() ? 1 : 0);
    dmOptions->SetIntOption(QStringLiteral("DATESTYLE"), styleOf(cxchkDateUnderline, cxchkDateItalic));
    dmOptions->SetIntOption(QStringLiteral("SELECTEDDATESTYLE"), styleOf(cxchkSelectedUnderline, cxchkSelectedItalic));
}
