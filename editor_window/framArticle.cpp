/*
 * Builds an option page and moves its values between the widgets and the database options.
 * LoadOptions fills the widgets, titleChoiceChanged keeps the fields under the title choices
 * enabled to match the checked button, and SaveOptions writes the widgets back. After writing,
 * SaveOptions first calls the one shared handler with the default editor and then broadcasts a
 * form message. Two of the groups are hidden, yet their values are loaded and saved like the
 * visible ones.
 */
#include "editor_window/framArticle.h"
#include "editor_window/PvJFormMessages.h"

#include "core/db/dmOptions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TframArticle::TframArticle(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framArticle"));
    auto* root = new QVBoxLayout(this);

    gbDefaultFolderName = new QGroupBox(tr(" Default New Folder Name "), this);
    auto* folderRow = new QHBoxLayout(gbDefaultFolderName);
    folderRow->addWidget(new QLabel(tr("Folder Name:"), gbDefaultFolderName));
    cxteFolderName = new QLineEdit(gbDefaultFolderName);
    cxteFolderName->setObjectName(QStringLiteral("cxteFolderName"));
    folderRow->addWidget(cxteFolderName, 1);
    // Hidden but still in use: LoadOptions fills the field and SaveOptions writes it back, so the
    // stored folder name survives a save.
    gbDefaultFolderName->hide();
    root->addWidget(gbDefaultFolderName);

    gbDefaultTitle = new QGroupBox(tr(" Default Entry Title "), this);
    auto* grid = new QGridLayout(gbDefaultTitle);
    // The three title buttons share gbDefaultTitle as parent, which is what makes them exclude
    // each other. The two editor buttons further down have their own parent and so form a separate
    // choice.
    rbNoTitle = new QRadioButton(tr("No Title"), gbDefaultTitle);
    rbNoTitle->setObjectName(QStringLiteral("rbNoTitle"));
    rbUseDateTime = new QRadioButton(tr("Use current system date time"), gbDefaultTitle);
    rbUseDateTime->setObjectName(QStringLiteral("rbUseDateTime"));
    cxchkSyncTitleWithDate = new QCheckBox(tr("Update title when entry date is changed"), gbDefaultTitle);
    cxchkSyncTitleWithDate->setObjectName(QStringLiteral("cxchkSyncTitleWithDate"));
    cxchkUseTimeInDate = new QCheckBox(tr("Use both date and time in title"), gbDefaultTitle);
    cxchkUseTimeInDate->setObjectName(QStringLiteral("cxchkUseTimeInDate"));
    rbCustomTitle = new QRadioButton(tr("Specify a custom title"), gbDefaultTitle);
    rbCustomTitle->setObjectName(QStringLiteral("rbCustomTitle"));
    cxteJotaraName = new QLineEdit(gbDefaultTitle);
    cxteJotaraName->setObjectName(QStringLiteral("cxteJotaraName"));
    grid->addWidget(rbNoTitle, 0, 0, 1, 2);
    grid->addWidget(rbUseDateTime, 1, 0, 1, 2);
    grid->addWidget(cxchkSyncTitleWithDate, 2, 1);
    grid->addWidget(cxchkUseTimeInDate, 3, 1);
    grid->addWidget(rbCustomTitle, 4, 0, 1, 2);
    grid->addWidget(cxteJotaraName, 5, 1);
    grid->setColumnMinimumWidth(0, 16);
    root->addWidget(gbDefaultTitle);

    gbPreview = new QGroupBox(tr("Jotara Preview"), this);
    auto* preview = new QGridLayout(gbPreview);
    cxsePreviewLine = new QSpinBox(gbPreview);
    cxsePreviewLine->setObjectName(QStringLiteral("cxsePreviewLine"));
    cxsePreviewLine->setRange(0, 1000);
    cxsePreviewChar = new QSpinBox(gbPreview);
    cxsePreviewChar->setObjectName(QStringLiteral("cxsePreviewChar"));
    // The range has to be set before a value is loaded, because a spin box starts with a maximum
    // of 99 and would cut the fallback of 200 down to that. Values beyond the range are clamped: a
    // stored 150000 shows as 100000, and the next save stores 100000.
    cxsePreviewChar->setRange(0, 100000);
    preview->addWidget(new QLabel(tr("Maximum Preview Line:"), gbPreview), 0, 0);
    preview->addWidget(cxsePreviewLine, 0, 1);
    preview->addWidget(new QLabel(tr("No. of Character for Preview:"), gbPreview), 1, 0);
    preview->addWidget(cxsePreviewChar, 1, 1);
    root->addWidget(gbPreview);

    gbDefaultEditor = new QGroupBox(this);
    auto* editors = new QVBoxLayout(gbDefaultEditor);
    rbWordProcessor = new QRadioButton(tr("Word Processor"), gbDefaultEditor);
    rbWordProcessor->setObjectName(QStringLiteral("rbWordProcessor"));
    rbHTMLEditor = new QRadioButton(tr("HTML Editor"), gbDefaultEditor);
    rbHTMLEditor->setObjectName(QStringLiteral("rbHTMLEditor"));
    editors->addWidget(rbWordProcessor);
    editors->addWidget(rbHTMLEditor);
    gbDefaultEditor->hide();
    root->addWidget(gbDefaultEditor);
    root->addStretch(1);

    // A change of choice toggles two buttons, the old and the new one, so the slot can run twice.
    // It only reads the present states, so the repeat does no harm.
    for (QRadioButton* rb : {rbNoTitle, rbUseDateTime, rbCustomTitle})
        connect(rb, &QRadioButton::toggled, this, &TframArticle::titleChoiceChanged);
    // No button is checked yet, so this call starts the page with both check boxes and the custom
    // title field disabled.
    titleChoiceChanged();
}

void TframArticle::titleChoiceChanged()
{
    // Disabling leaves the contents alone: a check mark or custom title stays in its widget and is
    // still saved while another choice is active.
    cxchkSyncTitleWithDate->setEnabled(rbUseDateTime->isChecked());
    cxchkUseTimeInDate->setEnabled(rbUseDateTime->isChecked());
    cxteJotaraName->setEnabled(rbCustomTitle->isChecked());
}

void TframArticle::LoadOptions()
{
    // Without a database the widgets keep what they show.
    if (!dmOptions)
        return;
    QString text;
    dmOptions->GetTextOption(QStringLiteral("FOLDERINITIAL"), text, tr("New Folder"));
    cxteFolderName->setText(text);
    dmOptions->GetTextOption(QStringLiteral("JOTARAINITIAL"), text, tr("New Entry"));
    cxteJotaraName->setText(text);
    int kind = 1;
    // 0 selects no title and 2 the custom title; 1 and every other number fall to the date and
    // time, so a stored 7 shows as that choice and is saved as 1.
    dmOptions->GetIntOption(QStringLiteral("DEF_ARTICLE_TITLE"), kind, 1);
    (kind == 0 ? rbNoTitle : kind == 2 ? rbCustomTitle : rbUseDateTime)->setChecked(true);
    bool flag = false;
    dmOptions->GetBoolOption(QStringLiteral("USE_TIME_IN_DATE"), flag, false);
    cxchkUseTimeInDate->setChecked(flag);
    dmOptions->GetBoolOption(QStringLiteral("SYNCTITLEWITHDATE"), flag, true);
    cxchkSyncTitleWithDate->setChecked(flag);
    int value = 0;
    dmOptions->GetIntOption(QStringLiteral("ARPREVLINE"), value, 3);
    cxsePreviewLine->setValue(value);
    dmOptions->GetIntOption(QStringLiteral("ARPREVCHAR"), value, 200);
    cxsePreviewChar->setValue(value);
    // Only 1 selects the HTML editor; every other number shows as the word processor.
    dmOptions->GetIntOption(QStringLiteral("DEFAULTEDITOR"), value, 0);
    (value == 1 ? rbHTMLEditor : rbWordProcessor)->setChecked(true);
    // setChecked on a button that is already checked emits no toggled signal, so the enabled
    // states are set here without relying on it.
    titleChoiceChanged();
}

std::function<void(int)>& TframArticle::OptionsSavedHandler()
{
    // One handler serves all instances of the page. It is created empty on the first call, and
    // callers install theirs by assigning to the returned reference, which replaces the earlier
    // one.
    static std::function<void(int)> handler;
    return handler;
}

bool TframArticle::SaveOptions()
{
    // With no database there is nothing to write, so the page counts as accepted and neither the
    // handler nor the broadcast runs.
    if (!dmOptions)
        return true;
    dmOptions->SetTextOption(QStringLiteral("FOLDERINITIAL"), cxteFolderName->text());
    dmOptions->SetTextOption(QStringLiteral("JOTARAINITIAL"), cxteJotaraName->text());
    // These numbers must match the ones LoadOptions tests. If no button is checked, 0 is stored.
    const int kind = rbNoTitle->isChecked() ? 0 : rbUseDateTime->isChecked() ? 1 : rbCustomTitle->isChecked() ? 2 : 0;
    dmOptions->SetIntOption(QStringLiteral("DEF_ARTICLE_TITLE"), kind);
    dmOptions->SetBoolOption(QStringLiteral("USE_TIME_IN_DATE"), cxchkUseTimeInDate->isChecked());
    dmOptions->SetBoolOption(QStringLiteral("SYNCTITLEWITHDATE"), cxchkSyncTitleWithDate->isChecked());
    dmOptions->SetIntOption(QStringLiteral("ARPREVLINE"), cxsePreviewLine->value());
    dmOptions->SetIntOption(QStringLiteral("ARPREVCHAR"), cxsePreviewChar->value());
    const int editor = rbWordProcessor->isChecked() ? 0 : 1;
    dmOptions->SetIntOption(QStringLiteral("DEFAULTEDITOR"), editor);
    // Told on every save, changed or not.
    if (OptionsSavedHandler())
        OptionsSavedHandler()(editor);
    // Sent after all options are written and the handler has returned, so a form that rereads the
    // options on this message finds the new values.
    PvJBroadcastFormMessage(MSG_BROADCAST_ARTICLE_OPTIONS_CHANGED, 0, 0);
    return true;
}
