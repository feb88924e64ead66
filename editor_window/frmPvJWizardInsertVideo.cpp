/*
 * Runs a one-page wizard that takes a video address or embed HTML and hands back what was
 * recognised, with a display size. A change in either input box goes through Recognize, which asks
 * the replaceable recogniser or the system service, keeps the answer in m_result and puts its size
 * in the spin boxes. InsertClick then decides from the selected input and m_result whether the
 * page may close. Execute runs Prepare first, because the visible controls and the fallback to
 * HTML depend on the embed flag, and copies the result out only after OK.
 */
#include "editor_window/frmPvJWizardInsertVideo.h"

#include "core/binder/PvJBinders.h"
#include "core/ui/PvJLibDlg.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One recogniser shared by all wizards and created at first use. While it is empty, Recognize goes
// to the system service.
TfrmPvJWizardInsertVideo::Recognizer& videoRecognizer()
{
    static TfrmPvJWizardInsertVideo::Recognizer recognizer;
    return recognizer;
}

// Throws when the service cannot be bound; Recognize catches that and tells the user.
void RecognizeThroughSystemService(const QString& text, TPvJValidateVideoResultRec& result)
{
    pv::IntfPtr<IPvSystemService> service;
    BindSystemService(service);
    if (!service)
        throw pv::Exception(QStringLiteral("The system service is not available."));
    service->GetVideoEmbedInfo(text, 0, result, 0);
}

QSpinBox* VideoSizeBox(QWidget* parent, const char* name)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, 6000);
    return box;
}

} // namespace

// Takes effect at the next text change, also in wizards already open; an empty function brings the
// system service back.
void TfrmPvJWizardInsertVideo::SetRecognizer(Recognizer recognizer)
{
    videoRecognizer() = std::move(recognizer);
}

TfrmPvJWizardInsertVideo::TfrmPvJWizardInsertVideo(QWidget* parent) : TfrmPvQjWizard(parent)
{
    // The caller frees it after reading the result.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Insert Video"));
    imgNewPost->setPixmap(style()->standardIcon(QStyle::SP_MediaPlay, nullptr, this).pixmap(32, 32));

    auto* grid = new QGridLayout(cxtsMain);
    lblVideoURL = new QLabel(QStringLiteral("Video Source URL or Web Page:"), cxtsMain);
    lblVideoURL->setObjectName(QStringLiteral("lblVideoURL"));
    cxrbVideoURL = new QRadioButton(QStringLiteral("Video Source &URL or Web Page"), cxtsMain);
    cxrbVideoURL->setObjectName(QStringLiteral("cxrbVideoURL"));
    cxrbVideoURL->setChecked(true);
    cxtedVideoURL = new QLineEdit(cxtsMain);
    cxtedVideoURL->setObjectName(QStringLiteral("cxtedVideoURL"));
    cxrbEmbedSource = new QRadioButton(QStringLiteral("&HTML Source"), cxtsMain);
    cxrbEmbedSource->setObjectName(QStringLiteral("cxrbEmbedSource"));
    cxmmVideoURL = new QPlainTextEdit(cxtsMain);
    cxmmVideoURL->setObjectName(QStringLiteral("cxmmVideoURL"));
    // Matches the address radio button checked above; SwitchToEmbed keeps the two in step later.
    cxmmVideoURL->setEnabled(false);
    gbScaleOptions = new QGroupBox(QStringLiteral("Properties"), cxtsMain);
    gbScaleOptions->setObjectName(QStringLiteral("gbScaleOptions"));
    auto* sizes = new QGridLayout(gbScaleOptions);
    cxsedHeight = VideoSizeBox(gbScaleOptions, "cxsedHeight");
    cxsedWidth = VideoSizeBox(gbScaleOptions, "cxsedWidth");
    sizes->addWidget(new QLabel(QStringLiteral("Height"), gbScaleOptions), 0, 0);
    sizes->addWidget(cxsedHeight, 0, 1);
    sizes->addWidget(new QLabel(QStringLiteral("Width"), gbScaleOptions), 1, 0);
    sizes->addWidget(cxsedWidth, 1, 1);
    grid->addWidget(lblVideoURL, 0, 0, 1, 2);
    grid->addWidget(cxrbVideoURL, 1, 0, 1, 2);
    grid->addWidget(cxtedVideoURL, 2, 1);
    grid->addWidget(gbScaleOptions, 3, 1);
    grid->addWidget(cxrbEmbedSource, 4, 0, 1, 2);
    grid->addWidget(cxmmVideoURL, 5, 1);
    grid->setColumnMinimumWidth(0, 16);
    grid->setRowStretch(5, 1);

    // setChecked does not emit clicked, so SwitchToEmbed can check a button without being called
    // again.
    connect(cxrbVideoURL, &QRadioButton::clicked, this, [this] { SwitchToEmbed(false); });
    connect(cxrbEmbedSource, &QRadioButton::clicked, this, [this] { SwitchToEmbed(true); });
    // Both boxes write to the same m_result, so it reflects the box edited last.
    connect(cxtedVideoURL, &QLineEdit::textChanged, this, [this](const QString& text) { Recognize(text); });
    connect(cxmmVideoURL, &QPlainTextEdit::textChanged, this, [this] { Recognize(cxmmVideoURL->toPlainText()); });
    connect(acNext, &QAction::triggered, this, &TfrmPvJWizardInsertVideo::InsertClick);
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });

    TPvQjPageInfoRec page;
    page.Title = QStringLiteral("Insert Video");
    page.Description = QStringLiteral("Insert video using a valid video source URL or HTML source");
    page.NextButton = {true, 0, QStringLiteral("&Insert"), true};
    page.CancelButton = {true, 0, QStringLiteral("&Cancel"), true};
    page.FocusControl = cxtedVideoURL;
    ShowPage(page);
    resize(520, 420);
}

void TfrmPvJWizardInsertVideo::Prepare(bool EmbedAllowed)
{
    m_embedAllowed = EmbedAllowed;
    // Without embedding only the address is offered, in place of its radio button.
    lblVideoURL->setVisible(!EmbedAllowed);
    cxrbVideoURL->setVisible(EmbedAllowed);
    cxrbEmbedSource->setVisible(EmbedAllowed);
    cxmmVideoURL->setVisible(EmbedAllowed);
    // The HTML button may still be checked from an earlier run with embedding and is now hidden,
    // so the address is selected again.
    if (!EmbedAllowed)
        SwitchToEmbed(false);
    SetNextCaption(0, QStringLiteral("&Insert"));
    SetCancelCaption(2, QString());
}

bool TfrmPvJWizardInsertVideo::Execute(TPvJValidateVideoResultRec& Result, bool EmbedAllowed)
{
    Prepare(EmbedAllowed);
    if (!TfrmPvQjWizard::Execute())
        return false;
    // The spin boxes overrule the recognised size: a height of 360 that the user changed to 480 is
    // returned as 480. On cancel Result is untouched.
    Result = m_result;
    Result.Height = cxsedHeight->value();
    Result.Width = cxsedWidth->value();
    return true;
}

// The two radio buttons share a parent and so exclude each other: checking one clears the other.
// The size boxes are disabled for HTML but keep their values, which Execute still returns.
void TfrmPvJWizardInsertVideo::SwitchToEmbed(bool embed)
{
    cxtedVideoURL->setEnabled(!embed);
    cxsedHeight->setEnabled(!embed);
    cxsedWidth->setEnabled(!embed);
    cxmmVideoURL->setEnabled(embed);
    (embed ? cxrbEmbedSource : cxrbVideoURL)->setChecked(true);
    if (embed)
        cxmmVideoURL->setFocus();
    else
        cxtedVideoURL->setFocus();
}

void TfrmPvJWizardInsertVideo::Recognize(const QString& text)
{
    TPvJValidateVideoResultRec result;
    try {
        if (videoRecognizer())
            videoRecognizer()(text, result);
        else
            RecognizeThroughSystemService(text, result);
    } catch (const std::exception& e) {
        // The recogniser may have filled part of the result before it threw.
        result = {};
        ShowErrorMessage(QString::fromUtf8(e.what()), this);
    }
    m_result = result;
    // InputKind 0 means not recognised and sets both boxes to 0. A recognised size replaces one
    // typed by hand, and a height of 7000 is cut to the boxes' limit of 6000.
    const bool known = result.InputKind != 0;
    cxsedHeight->setValue(known ? result.Height : 0);
    cxsedWidth->setValue(known ? result.Width : 0);
}

void TfrmPvJWizardInsertVideo::InsertClick()
{
    if (cxrbVideoURL->isChecked()) {
        if (cxtedVideoURL->text().trimmed().isEmpty()) {
            ShowInfoMessage(QStringLiteral("Please enter a valid %1.").arg(QStringLiteral("Video Source URL or Web Page")), this);
            cxtedVideoURL->setFocus();
            return;
        }
        // An unrecognised address sends the user to the HTML box, but only where that box is
        // offered.
        if (m_result.InputKind == 0 && m_embedAllowed) {
            ShowInfoMessage(QStringLiteral("This video source URL or web page is unregonized, please try to insert by HTML source."),
                            this);
            SwitchToEmbed(true);
            return;
        }
        // Recognised, or taken as typed where embedding is not possible.
        CloseWithOk();
        return;
    }
    // HTML needs only to be more than blanks; m_result is not consulted.
    if (cxmmVideoURL->toPlainText().trimmed().isEmpty()) {
        ShowInfoMessage(QStringLiteral("Please enter a valid %1.").arg(QStringLiteral(" HTML Source")), this);
        cxmmVideoURL->setFocus();
        return;
    }
    CloseWithOk();
}
