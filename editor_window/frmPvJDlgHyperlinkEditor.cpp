#include "editor_window/frmPvJDlgHyperlinkEditor.h"

#include "core/ui/PvJLibDlg.h"
#include "core/ui/PvWidgets.h"
#include "editor/frmPvJDlgPictureProperties.h"
#include "editor_window/frmPvJDlgHTMLPropertyEditor.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QStringList kBareSchemes{QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("ftp://"),
                               QStringLiteral("gopher://"), QStringLiteral("mms://"), QStringLiteral("news://"),
                               QStringLiteral("wais://"), QStringLiteral("telnet://")};
const QString kSelectionText = QStringLiteral("<<Selection in Document>>");

} // namespace

TfrmPvJDlgHyperlinkEditor::TfrmPvJDlgHyperlinkEditor(QWidget* parent) : TfrmPvQjDialog(parent)
{
    auto* root = new QVBoxLayout(this);
    lblHyperlinkHeader = new QLabel(tr("Web"), this);
    SetBoldFont(lblHyperlinkHeader);
    lblHyperlinkDescription = new QLabel(tr("Hyperlink or URL to web pages, images or other web resources"), this);
    root->addWidget(lblHyperlinkHeader);
    root->addWidget(lblHyperlinkDescription);
    rbLinkOriginal = new QRadioButton(tr("Link to original picture"), this);
    rbLinkToURL = new QRadioButton(tr("Link to URL:"), this);
    root->addWidget(rbLinkOriginal);
    root->addWidget(rbLinkToURL);
    auto* form = new QFormLayout();
    lblURL = new QLabel(tr("URL:"), this);
    cxtedURL = new QLineEdit(this);
    cxtedURL->setObjectName(QStringLiteral("cxtedURL"));
    form->addRow(lblURL, cxtedURL);
    cxedDisplayText = new QLineEdit(this);
    cxedDisplayText->setObjectName(QStringLiteral("cxedDisplayText"));
    form->addRow(tr("Text to display:"), cxedDisplayText);
    csedAlternateText = new QLineEdit(this);
    csedAlternateText->setObjectName(QStringLiteral("csedAlternateText"));
    form->addRow(tr("Hint:"), csedAlternateText);
    root->addLayout(form);
    cxchkOpenNew = new QCheckBox(tr("&Open link in new browser"), this);
    root->addWidget(cxchkOpenNew);
    auto* row = new QHBoxLayout();
    btnHTMLPropertyEditor = new QPushButton(tr("&HTML  Property..."), this);
    btnRemoveHyperlink = new QPushButton(tr("&Remove Hyperlink"), this);
    row->addWidget(btnHTMLPropertyEditor);
    row->addWidget(btnRemoveHyperlink);
    row->addStretch(1);
    root->addLayout(row);
    pv::ActionButton* ok = nullptr;
    pv::ActionButton* cancel = nullptr;
    AddOkCancelRow(root, ok, cancel);
    disconnect(acOk, nullptr, this, nullptr);
    connect(acOk, &QAction::triggered, this, [this] { OkClicked(); });
    connect(acCancel, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });
    connect(btnRemoveHyperlink, &QPushButton::clicked, this, [this] {
        LinkRemoved = true;
        SetModalResult(mrOk);
    });
    connect(btnHTMLPropertyEditor, &QPushButton::clicked, this, [this] { HTMLPropertyClicked(); });
    connect(rbLinkToURL, &QRadioButton::toggled, this, [this](bool on) { cxtedURL->setEnabled(on); });
    InitThemeClient();
}

void TfrmPvJDlgHyperlinkEditor::Prepare(const TPvQjHyperlinkInfoRec& Link)
{
    LinkRemoved = false;
    m_attributes.Properties = Link.Properties;
    const bool picture = Link.SelectionKind == 3;
    rbLinkOriginal->setVisible(picture);
    rbLinkToURL->setVisible(picture);
    lblURL->setVisible(!picture);
    switch (Link.SelectionKind) {
    case 1: {
        const bool whole = Link.Linked || Link.Text.contains(QLatin1Char('\r')) || Link.Text.contains(QLatin1Char('\n'));
        cxedDisplayText->setText(whole ? kSelectionText : Link.Text);
        cxedDisplayText->setEnabled(!whole);
        break;
    }
    case 3:
        cxedDisplayText->setText(kSelectionText);
        cxedDisplayText->setEnabled(false);
        break;
    case 0:
    case 2:
        cxedDisplayText->setText(Link.Text);
        cxedDisplayText->setEnabled(true);
        break;
    default:
        break;
    }
    csedAlternateText->setText(m_attributes.GetValue(QStringLiteral("title")));
    cxchkOpenNew->setChecked(!m_attributes.GetValue(QStringLiteral("target")).isEmpty());
    const QString href = m_attributes.GetValue(QStringLiteral("href"));
    if (picture && Link.LinkKind == 4) {
        rbLinkOriginal->setChecked(true);
        cxtedURL->setEnabled(false);
    } else {
        rbLinkToURL->setChecked(true);
        cxtedURL->setEnabled(true);
        cxtedURL->setText(href);
    }
    const bool editing = !href.isEmpty() || (picture && Link.LinkKind == 4);
    setWindowTitle(editing ? tr("Edit Hyperlink") : tr("Insert Hyperlink"));
    btnRemoveHyperlink->setEnabled(editing);
}

int TfrmPvJDlgHyperlinkEditor::Execute(TPvQjHyperlinkInfoRec& Link)
{
    Prepare(Link);
    const int result = ShowModal();
    if (result == mrOk)
        WriteBack(Link);
    return result;
}

void TfrmPvJDlgHyperlinkEditor::OkClicked()
{
    const QString url = cxtedURL->text().trimmed();
    const bool original = !rbLinkOriginal->isHidden() && rbLinkOriginal->isChecked();
    if (!original && (url.isEmpty() || kBareSchemes.contains(url))) {
        ShowInfoMessage(tr("Please specify a valid hyperlink."), this);
        cxtedURL->setFocus();
        return;
    }
    SetModalResult(mrOk);
}

void TfrmPvJDlgHyperlinkEditor::ApplyOpenNew(bool keepTarget)
{
    const QString target = QStringLiteral("target");
    if (!cxchkOpenNew->isHidden() && cxchkOpenNew->isChecked()) {
        if (!keepTarget || m_attributes.GetValue(target).isEmpty())
            m_attributes.SetValue(target, QStringLiteral("_blank"));
    } else {
        m_attributes.SetValue(target, QString());
    }
}

void TfrmPvJDlgHyperlinkEditor::WriteBack(TPvQjHyperlinkInfoRec& Link)
{
    const bool original = !rbLinkOriginal->isHidden() && rbLinkOriginal->isChecked();
    const QString target = original ? QString() : cxtedURL->text().trimmed();
    Link.LinkKind = original ? 4 : TPvQjHTMLProperties::GetLinkKind(target);
    Link.Target = target;
    m_attributes.SetValue(QStringLiteral("href"), target);
    if (cxedDisplayText->isEnabled())
        Link.Text = cxedDisplayText->text().trimmed().isEmpty() ? target : cxedDisplayText->text();
    else
        Link.Text.clear();
    m_attributes.SetValue(QStringLiteral("title"), csedAlternateText->text());
    ApplyOpenNew(true);
    Link.Properties.clear();
    m_attributes.AppendNonEmpty(Link.Properties);
}

void TfrmPvJDlgHyperlinkEditor::HTMLPropertyClicked()
{
    ApplyOpenNew(true);
    TPvQjHTMLPropertiesArray attributes;
    m_attributes.AppendNonEmpty(attributes);
    auto* editor = new TfrmPvJDlgHTMLPropertyEditor(this);
    editor->Execute(0, attributes);
    m_attributes.Properties = attributes;
    cxchkOpenNew->setChecked(!m_attributes.GetValue(QStringLiteral("target")).isEmpty());
}

void PvJRegisterPictureLinkDialogs()
{
    PvJSetPictureLinkDialogs(
        [](QWidget* owner, TPvQjHyperlinkInfoRec& link, bool& removed) {
            auto* dialog = new TfrmPvJDlgHyperlinkEditor(owner);
            const int result = dialog->Execute(link);
            removed = dialog->LinkRemoved;
            return result;
        },
        [](QWidget* owner, std::uint8_t mode, TPvQjHTMLPropertiesArray& attributes) {
            auto* dialog = new TfrmPvJDlgHTMLPropertyEditor(owner);
            return dialog->Execute(mode, attributes);
        });
}
