#pragma once
// The non-modal find (and replace) window: it collects the texts and options and hands them to its
// owner's callbacks; the owner searches. A text different from the last searched one starts anew.
#include "core/ui/frmPvQjDialog.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;

struct TPvJFindReplaceOptionsRec {
    std::uint8_t Direction = 1; // 0 up, 1 down
    std::uint8_t Start = 0;     // 0 from the beginning, 1 from the cursor
    bool MatchCase = false;
    bool WholeWord = false;
};

class TfrmPvJDlgFindReplace : public TfrmPvQjDialog {
    Q_OBJECT
public:
    TfrmPvJDlgFindReplace(QWidget* owner, bool findOnly);

    std::function<void(const QString& text, const TPvJFindReplaceOptionsRec& options, bool newSearch)> OnFind;
    std::function<void(const QString& text, const QString& replacement, bool newSearch,
                       const TPvJFindReplaceOptionsRec& options)>
        OnReplace, OnReplaceAll;

    void ShowFind();
    void ShowReplace();
    void SetFindText(const QString& text);
    QString FindText() const;
    void SetReplaceText(const QString& text);
    TPvJFindReplaceOptionsRec Options() const;

    QTabWidget* cxpcFindReplace = nullptr;
    QLineEdit* edFindText = nullptr;
    QLineEdit* edReplaceText = nullptr;
    QComboBox* cxcbDirection = nullptr;
    QComboBox* cxcbFindFrom = nullptr;
    QCheckBox* cxchkMatchCase = nullptr;
    QCheckBox* cxchkWholeWord = nullptr;
    QPushButton* btnFindNext = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* btnReplaceAll = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOptions = nullptr; // "Options >>": shows or hides the options group
    QGroupBox* gbOptions = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FindNext();
    void Replace(bool all);
    void LayOut();

    QFormLayout* m_form = nullptr;
    QString m_lastSearched;
};
