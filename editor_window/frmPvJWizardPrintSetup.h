#pragma once
// "Print Options": the printer, page range, copies and page numbering of entries queued for printing.
#include "core/ui/frmPvQjWizard.h"
#include "editor/PvJPrintOptionRec.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TfrmPvJWizardPrintSetup : public TfrmPvQjWizard {
public:
    explicit TfrmPvJWizardPrintSetup(QWidget* parent = nullptr);

    // Shows the wizard modally; on OK fills Options from the controls and returns true, else leaves
    // them as they were.
    static bool ShowPrintSetup(TPvJPrintOptionRec& Options, QWidget* Parent = nullptr);
    // The options as "&Print" would give them, without showing anything.
    static void GetDefaultPrintOptions(TPvJPrintOptionRec& Options);

    // To at least From; otherwise tells the user and returns false.
    bool CheckRange();
    void FillOptions(TPvJPrintOptionRec& Options) const;

    QTabWidget* pcOptions = nullptr;
    QComboBox* cxcbPrinters = nullptr;
    QPushButton* cxbtnProperties = nullptr;
    QRadioButton* cxrbAllPages = nullptr;
    QRadioButton* cxcbSpecifyRange = nullptr;
    QLabel* lblFrom = nullptr;
    QLabel* lblTo = nullptr;
    QSpinBox* cxsedFromPage = nullptr;
    QSpinBox* cxsedToPage = nullptr;
    QSpinBox* cxsedNumberOfPage = nullptr;
    QCheckBox* cxchkCollate = nullptr;
    QLabel* imgCollate = nullptr;
    QCheckBox* cxchkIncludePageNumber = nullptr;
    QSpinBox* cxsedStartPage = nullptr;
    QRadioButton* cxrbContinuePageNumber = nullptr;
    QRadioButton* cxrbRestartPageNumber = nullptr;
    QLabel* lblPosition = nullptr;
    QLabel* lblFormat = nullptr;
    QComboBox* cxcbPageNumberPosition = nullptr;
    QComboBox* cxcbPageNumberFormat = nullptr;

private:
    void acNextExecute();
    void RangeChanged();
    void CopiesChanged();
    void NumberingChanged();
    void PrinterChanged();
    void PropertiesClick();
    void UpdateCollatePicture();
};
