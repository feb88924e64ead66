/*
 * Builds the print options page, keeps its controls consistent and turns them into an option
 * record. ShowPrintSetup is the whole path: it runs the wizard and, after OK, lets FillOptions
 * read the controls. Handlers enable or grey out controls to suit the current choices, while a
 * newly chosen printer is passed to TPvQjPrinterProvider at once. The constructor gives the
 * controls their first values before it connects them, then calls the handlers once by hand.
 * GetDefaultPrintOptions fills a record without building the page.
 */
#include "editor_window/frmPvJWizardPrintSetup.h"

#include "core/ui/PvJLibDlg.h"
#include "editor/print/PvQjPrinterProvider.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>

namespace {

// Digits only: the spin boxes take no sign, no group separator and no other text.
QSpinBox* PageBox(QWidget* parent, const char* name, int maximum = 99999)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(1, maximum);
    box->setValue(1);
    box->setGroupSeparatorShown(false);
    return box;
}

// Sheets 1-2-3 1-2-3 or 1-1 2-2 3-3, drawn rather than shipped.
QPixmap CollatePicture(bool collated)
{
    QPixmap pixmap(72, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const int order[2][6] = {{1, 2, 3, 1, 2, 3}, {1, 1, 2, 2, 3, 3}};
    for (int i = 0; i < 6; ++i) {
        // Sheets start 11 pixels apart but are 14 wide, so each covers the edge of the one before.
        // The last starts at 2 + 5 * 11 = 57 and its frame ends at pixel 71, the last column of
        // the 72. The vertical step runs 4, 6, 8 and then starts again, which sets the two groups
        // of three apart.
        const QRect sheet(2 + i * 11, 4 + (i % 3) * 2, 14, 20);
        p.fillRect(sheet, Qt::white);
        p.setPen(Qt::darkGray);
        p.drawRect(sheet);
        p.setPen(Qt::black);
        p.drawText(sheet, Qt::AlignCenter, QString::number(order[collated ? 0 : 1][i]));
    }
    return pixmap;
}

} // namespace

TfrmPvJWizardPrintSetup::TfrmPvJWizardPrintSetup(QWidget* parent) : TfrmPvQjWizard(parent)
{
    // Its callers own it and read the options after it closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(tr("Print"));
    imgNewPost->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView, nullptr, this).pixmap(32, 32));

    auto* pageLayout = new QVBoxLayout(cxtsMain);
    pcOptions = new QTabWidget(cxtsMain);
    pcOptions->setObjectName(QStringLiteral("pcOptions"));
    pageLayout->addWidget(pcOptions);

    // "General": printer, range, copies.
    auto* general = new QWidget();
    auto* generalLayout = new QVBoxLayout(general);
    auto* printerBox = new QGroupBox(tr("Printer"), general);
    auto* printerLayout = new QHBoxLayout(printerBox);
    cxcbPrinters = new QComboBox(printerBox);
    cxcbPrinters->setObjectName(QStringLiteral("cxcbPrinters"));
    // The combo box index is stored as PrinterIndex, so this order must stay that of PrinterNames,
    // which GetDefaultPrintOptions searches for the same field.
    cxcbPrinters->addItems(TPvQjPrinterProvider::PrinterNames());
    cxbtnProperties = new QPushButton(tr("Properties..."), printerBox);
    cxbtnProperties->setObjectName(QStringLiteral("cxbtnProperties"));
    printerLayout->addWidget(cxcbPrinters, 1);
    printerLayout->addWidget(cxbtnProperties);
    generalLayout->addWidget(printerBox);

    auto* rangeBox = new QGroupBox(tr("Print Range"), general);
    auto* rangeLayout = new QGridLayout(rangeBox);
    cxrbAllPages = new QRadioButton(tr("All pages"), rangeBox);
    cxrbAllPages->setObjectName(QStringLiteral("cxrbAllPages"));
    cxrbAllPages->setChecked(true);
    cxcbSpecifyRange = new QRadioButton(tr("Pages within specified range"), rangeBox);
    cxcbSpecifyRange->setObjectName(QStringLiteral("cxcbSpecifyRange"));
    lblFrom = new QLabel(tr("From:"), rangeBox);
    lblTo = new QLabel(tr("To:"), rangeBox);
    cxsedFromPage = PageBox(rangeBox, "cxsedFromPage");
    cxsedToPage = PageBox(rangeBox, "cxsedToPage");
    rangeLayout->addWidget(cxrbAllPages, 0, 0, 1, 4);
    rangeLayout->addWidget(cxcbSpecifyRange, 1, 0, 1, 4);
    rangeLayout->addWidget(lblFrom, 2, 0);
    rangeLayout->addWidget(cxsedFromPage, 2, 1);
    rangeLayout->addWidget(lblTo, 2, 2);
    rangeLayout->addWidget(cxsedToPage, 2, 3);
    generalLayout->addWidget(rangeBox);

    auto* copiesBox = new QGroupBox(tr("Copies"), general);
    auto* copiesLayout = new QGridLayout(copiesBox);
    copiesLayout->addWidget(new QLabel(tr("Number of copies:"), copiesBox), 0, 0);
    cxsedNumberOfPage = PageBox(copiesBox, "cxsedNumberOfPage", 999);
    copiesLayout->addWidget(cxsedNumberOfPage, 0, 1);
    cxchkCollate = new QCheckBox(tr("Collate"), copiesBox);
    cxchkCollate->setObjectName(QStringLiteral("cxchkCollate"));
    cxchkCollate->setChecked(true);
    imgCollate = new QLabel(copiesBox);
    copiesLayout->addWidget(cxchkCollate, 1, 0);
    copiesLayout->addWidget(imgCollate, 1, 1);
    generalLayout->addWidget(copiesBox);
    pcOptions->addTab(general, tr("General"));

    // "Page Number".
    auto* numbering = new QWidget();
    auto* numberingLayout = new QVBoxLayout(numbering);
    auto* numberBox = new QGroupBox(tr("Page Number"), numbering);
    auto* numberLayout = new QGridLayout(numberBox);
    cxchkIncludePageNumber = new QCheckBox(tr("Page number starts from:"), numberBox);
    cxchkIncludePageNumber->setObjectName(QStringLiteral("cxchkIncludePageNumber"));
    cxsedStartPage = PageBox(numberBox, "cxsedStartPage");
    cxrbContinuePageNumber = new QRadioButton(tr("Continue page number for each new entry"), numberBox);
    cxrbContinuePageNumber->setObjectName(QStringLiteral("cxrbContinuePageNumber"));
    cxrbContinuePageNumber->setChecked(true);
    cxrbRestartPageNumber = new QRadioButton(tr("Restart page number for each new entry"), numberBox);
    cxrbRestartPageNumber->setObjectName(QStringLiteral("cxrbRestartPageNumber"));
    lblPosition = new QLabel(tr("Position:"), numberBox);
    lblFormat = new QLabel(tr("Format:"), numberBox);
    cxcbPageNumberPosition = new QComboBox(numberBox);
    cxcbPageNumberPosition->setObjectName(QStringLiteral("cxcbPageNumberPosition"));
    // FillOptions turns the places 0, 1 and 2 into stored values through a table, so the order
    // here and that table must change together.
    cxcbPageNumberPosition->addItems({tr("Bottom Left"), tr("Bottom Middle"), tr("Bottom Right")});
    cxcbPageNumberPosition->setCurrentIndex(2);
    cxcbPageNumberFormat = new QComboBox(numberBox);
    cxcbPageNumberFormat->setObjectName(QStringLiteral("cxcbPageNumberFormat"));
    // The index itself is stored as PageNumberFormat; the third entry has no text but still gives
    // 2.
    cxcbPageNumberFormat->addItems({tr("1, 2, 3..."), tr("Page 1, Page 2, Page 3..."), QString()});
    cxcbPageNumberFormat->setCurrentIndex(0);
    numberLayout->addWidget(cxchkIncludePageNumber, 0, 0);
    numberLayout->addWidget(cxsedStartPage, 0, 1);
    numberLayout->addWidget(cxrbContinuePageNumber, 1, 0, 1, 2);
    numberLayout->addWidget(cxrbRestartPageNumber, 2, 0, 1, 2);
    numberLayout->addWidget(lblPosition, 3, 0);
    numberLayout->addWidget(cxcbPageNumberPosition, 3, 1);
    numberLayout->addWidget(lblFormat, 4, 0);
    numberLayout->addWidget(cxcbPageNumberFormat, 4, 1);
    numberingLayout->addWidget(numberBox);
    numberingLayout->addStretch(1);
    pcOptions->addTab(numbering, tr("Page Number"));

    // findText gives -1 for a name that is not in the list, and the first printer is then
    // selected. An empty list stays at index -1 with an empty name.
    const int current = cxcbPrinters->findText(TPvQjPrinterProvider::CurrentPrinterName());
    cxcbPrinters->setCurrentIndex(qMax(0, current));

    // Connected after the controls have their first values, so that filling the printer list does
    // not make its first entry the current printer.
    connect(cxrbAllPages, &QRadioButton::toggled, this, &TfrmPvJWizardPrintSetup::RangeChanged);
    connect(cxcbSpecifyRange, &QRadioButton::toggled, this, &TfrmPvJWizardPrintSetup::RangeChanged);
    connect(cxsedToPage, &QSpinBox::valueChanged, this, [this] { CheckRange(); });
    connect(cxsedNumberOfPage, &QSpinBox::valueChanged, this, &TfrmPvJWizardPrintSetup::CopiesChanged);
    connect(cxchkCollate, &QCheckBox::toggled, this, &TfrmPvJWizardPrintSetup::UpdateCollatePicture);
    connect(cxchkIncludePageNumber, &QCheckBox::toggled, this, &TfrmPvJWizardPrintSetup::NumberingChanged);
    connect(cxcbPrinters, &QComboBox::currentIndexChanged, this, &TfrmPvJWizardPrintSetup::PrinterChanged);
    connect(cxbtnProperties, &QPushButton::clicked, this, &TfrmPvJWizardPrintSetup::PropertiesClick);
    connect(acNext, &QAction::triggered, this, &TfrmPvJWizardPrintSetup::acNextExecute);
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });

    // The one page: "&Print" and "&Close", no Back.
    TPvQjPageInfoRec page;
    page.Title = tr("Print Options");
    page.Description = tr("Set printer and relevant print options");
    page.NextButton = {true, 0, tr("&Print"), true};
    page.CancelButton = {true, 0, tr("&Close"), true};
    ShowPage(page);
    // No handler has run yet: these calls grey out the range, collate and numbering controls to
    // match the defaults and draw the first picture.
    RangeChanged();
    CopiesChanged();
    NumberingChanged();
    UpdateCollatePicture();
    // The base's size is too small for the "General" tab: grow to what the tabs need.
    setMinimumSize(minimumSizeHint());
    resize(size().expandedTo(sizeHint()));
}

bool TfrmPvJWizardPrintSetup::ShowPrintSetup(TPvJPrintOptionRec& Options, QWidget* Parent)
{
    // The wizard lives on the stack, so it must not delete itself on close, and FillOptions can
    // still read its controls after Execute returns.
    TfrmPvJWizardPrintSetup wizard(Parent);
    if (!wizard.Execute())
        return false;
    wizard.FillOptions(Options);
    return true;
}

// Does not touch PageNumberPosition, PageNumberFormat or OutputFile, which keep what the caller
// had.
void TfrmPvJWizardPrintSetup::GetDefaultPrintOptions(TPvJPrintOptionRec& Options)
{
    Options.Title.clear();
    const QDateTime now = QDateTime::currentDateTime();
    // Days since 30 December 1899 with the time as a fraction of a day: 1 January 1900 at 18:00 is
    // 2 + 64800000 / 86400000.0 = 2.75. The floating divisor keeps the fraction, which an integer
    // division would drop.
    Options.DateTime = QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
    Options.PageNumbers = false;
    Options.StartPage = 1;
    Options.ContinueNumbering = true;
    Options.Printer = TPvQjPrinterProvider::CurrentPrinterName();
    // Gives -1 when the current printer is not in the list.
    Options.PrinterIndex = int(TPvQjPrinterProvider::PrinterNames().indexOf(Options.Printer));
    Options.PrintRange = false;
    Options.FromPage = 1;
    Options.ToPage = 1;
    Options.Copies = 1;
    Options.Collate = true;
}

// Runs when To changes and again on "&Print"; a change of From alone waits for that second check.
// Equal values pass: 3 to 3 is one page, while 3 to 2 is refused.
bool TfrmPvJWizardPrintSetup::CheckRange()
{
    if (cxsedToPage->value() >= cxsedFromPage->value())
        return true;
    ShowInfoMessage(tr("Please specify a reasonable Print Range."), this);
    return false;
}

// Leaves Title and DateTime as the caller set them. Disabled controls are read like enabled ones,
// so Collate can be true with a single copy.
void TfrmPvJWizardPrintSetup::FillOptions(TPvJPrintOptionRec& Options) const
{
    Options.PageNumbers = cxchkIncludePageNumber->isChecked();
    Options.StartPage = Options.PageNumbers ? cxsedStartPage->value() : 0;
    Options.ContinueNumbering = cxrbContinuePageNumber->isChecked();
    static const std::uint8_t positions[] = {3, 4, 5};
    // The chosen place indexes the table, so "Bottom Right", index 2, is stored as 5. With nothing
    // selected the index is -1 and the field keeps its value.
    const int position = cxcbPageNumberPosition->currentIndex();
    if (position >= 0 && position < 3)
        Options.PageNumberPosition = positions[position];
    // The -1 for no selection is raised to 0 first, since as an unsigned byte it would become 255.
    Options.PageNumberFormat = std::uint8_t(qMax(0, cxcbPageNumberFormat->currentIndex()));
    Options.Printer = cxcbPrinters->currentText();
    Options.PrinterIndex = cxcbPrinters->currentIndex();
    Options.OutputFile.clear();
    Options.PrintRange = cxcbSpecifyRange->isChecked();
    // Without a range FromPage and ToPage keep their old values, so a reader of the options must
    // test PrintRange first.
    if (Options.PrintRange) {
        Options.FromPage = cxsedFromPage->value();
        Options.ToPage = cxsedToPage->value();
    }
    Options.Copies = cxsedNumberOfPage->value();
    Options.Collate = cxchkCollate->isChecked();
}

// A failed check leaves the wizard open, with the message already shown by CheckRange.
void TfrmPvJWizardPrintSetup::acNextExecute()
{
    if (GetActivePageIndex() == 0 && CheckRange())
        CloseWithOk();
}

// Both radio buttons' toggles lead here, so one change runs this twice. It only sets states from
// the current choice, so the second run changes nothing.
void TfrmPvJWizardPrintSetup::RangeChanged()
{
    const bool range = cxcbSpecifyRange->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(lblFrom), static_cast<QWidget*>(lblTo),
                       static_cast<QWidget*>(cxsedFromPage), static_cast<QWidget*>(cxsedToPage)})
        w->setEnabled(range);
}

// One copy has nothing to collate; the tick itself is kept for when the count rises again.
void TfrmPvJWizardPrintSetup::CopiesChanged()
{
    cxchkCollate->setEnabled(cxsedNumberOfPage->value() > 1);
}

// Greyed controls keep their values, so switching numbering off and on again loses nothing.
void TfrmPvJWizardPrintSetup::NumberingChanged()
{
    const bool on = cxchkIncludePageNumber->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(cxsedStartPage), static_cast<QWidget*>(cxrbContinuePageNumber),
                       static_cast<QWidget*>(cxrbRestartPageNumber), static_cast<QWidget*>(lblPosition),
                       static_cast<QWidget*>(lblFormat), static_cast<QWidget*>(cxcbPageNumberPosition),
                       static_cast<QWidget*>(cxcbPageNumberFormat)})
        w->setEnabled(on);
}

// Takes effect when the selection changes, not on "&Print", so closing with "&Close" does not undo
// it.
void TfrmPvJWizardPrintSetup::PrinterChanged()
{
    TPvQjPrinterProvider::SetCurrentPrinterName(cxcbPrinters->currentText());
}

void TfrmPvJWizardPrintSetup::PropertiesClick()
{
    const QString name = cxcbPrinters->currentText();
    if (name == TPvQjPrinterProvider::PdfPrinterName()) {
        // The PDF printer's one property: the folder its files go to.
        const QString folder =
            QFileDialog::getExistingDirectory(this, tr("PDF Folder"), TPvQjPrinterProvider::PdfFolder());
        // An empty name means the folder dialog was cancelled, and the folder stays as it was.
        if (!folder.isEmpty()) {
            // Qt does not support exceptions that leave a slot, so a refused folder is reported
            // here.
            try {
                TPvQjPrinterProvider::SetPdfFolder(folder);
            } catch (const std::exception& e) {
                ShowErrorMessage(QString::fromUtf8(e.what()), this);
            }
        }
        return;
    }
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    // The list was read when the wizard was built, so a printer may have gone since.
    if (info.isNull()) {
        ShowErrorMessage(tr("The printer \"%1\" is not available.").arg(name), this);
        return;
    }
    QPrinter printer(info);
    QPageSetupDialog dialog(&printer, this);
    dialog.exec();
}

void TfrmPvJWizardPrintSetup::UpdateCollatePicture()
{
    imgCollate->setPixmap(CollatePicture(cxchkCollate->isChecked()));
}
