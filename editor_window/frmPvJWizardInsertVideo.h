#pragma once
// One page to give a video: the address of a video page or source or, for HTML entries, embed HTML,
// and the size it is shown at. The system service recognises the video while the user types and
// offers the site's default size.
#include "core/ui/frmPvQjWizard.h"
#include "foundation/PvLkTypeSubSystem.h"

#include <functional>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

class TfrmPvJWizardInsertVideo : public TfrmPvQjWizard {
    Q_OBJECT
public:
    explicit TfrmPvJWizardInsertVideo(QWidget* parent = nullptr);

    // True when the user inserted: Result is the last recognition with the size of the spin boxes.
    bool Execute(TPvJValidateVideoResultRec& Result, bool EmbedAllowed);
    // Sets the page up for the embed flag as Execute does, without showing it.
    void Prepare(bool EmbedAllowed);
    // The "&Insert" button's checks; closes with OK when they pass.
    void InsertClick();
    const TPvJValidateVideoResultRec& LastResult() const { return m_result; }

    // The recognition (the system service unless replaced).
    using Recognizer = std::function<void(const QString& text, TPvJValidateVideoResultRec& result)>;
    static void SetRecognizer(Recognizer recognizer);

    QLabel* lblVideoURL = nullptr;
    QRadioButton* cxrbVideoURL = nullptr;
    QLineEdit* cxtedVideoURL = nullptr;
    QRadioButton* cxrbEmbedSource = nullptr;
    QPlainTextEdit* cxmmVideoURL = nullptr;
    QGroupBox* gbScaleOptions = nullptr;
    QSpinBox* cxsedHeight = nullptr;
    QSpinBox* cxsedWidth = nullptr;

private:
    void SwitchToEmbed(bool embed);
    void Recognize(const QString& text);

    TPvJValidateVideoResultRec m_result;
    bool m_embedAllowed = false;
};
