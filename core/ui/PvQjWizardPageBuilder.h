#pragma once
// Builds the pages of a wizard in code: white pages at fixed indices with the usual margins, texts,
// bold choices (a double click acts as Next) with their descriptions, forms, edits and buttons.
#include <QString>

class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QWidget;
class TfrmPvQjWizard;

class TPvQjWizardPageBuilder {
public:
    explicit TPvQjWizardPageBuilder(TfrmPvQjWizard& wizard) : m_wizard(wizard) {}

    // A new page at index expected (unused pages fill a gap before it), white, with a vertical layout.
    QVBoxLayout* page(const char* name, int expected);
    static QWidget* pageWidget(QVBoxLayout* l);
    QLabel* text(QVBoxLayout* l, const QString& s, const char* name = nullptr);
    QLabel* link(QVBoxLayout* l, const QString& s, const char* name);
    // A bold choice with its description indented below it (descLabel receives that label).
    QRadioButton* choice(QVBoxLayout* l, const QString& caption, const char* name, const QString& description = {},
                         QLabel** descLabel = nullptr);
    QFormLayout* form(QVBoxLayout* l);
    QLineEdit* edit(QFormLayout* f, const QString& caption, const char* name, int maxLength, bool masked = false);
    // A button at the right end of its own row.
    QPushButton* buttonRow(QVBoxLayout* l, const QString& caption, const char* name);
    // The progress page's animation: a small busy bar centred on its row.
    QProgressBar* busyBar(QVBoxLayout* l, const char* name);

private:
    TfrmPvQjWizard& m_wizard;
};
