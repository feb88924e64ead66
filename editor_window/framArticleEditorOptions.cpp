/*
 * Builds an option page for two default fonts and three editing switches, and applies the result
 * to open entries. Font index 0 is the entry font and 1 the HTML source font; the index picks the
 * widgets, the m_fonts element and the argument of ReadFont and WriteFont. m_fonts holds the
 * values last read or written, which serve both to refill an emptied size box and to detect
 * changes. SaveOptions checks both sizes before it stores anything, then writes the switches, the
 * changed fonts, and finally updates the open entries.
 */
#include "editor_window/framArticleEditorOptions.h"

#include "core/controls/PvJvOfficeColorButton.h"
#include "core/db/dmOptions.h"
#include "editor/dmArticleManagerUtils.h"
#include "core/ui/PvJLibDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
constexpr int kEditorPageId = 4;
// The warning in SaveOptions spells this limit out in its text, so the two have to change
// together.
constexpr int kMaxFontSize = 1638;
} // namespace

TframArticleEditorOptions::TframArticleEditorOptions(QWidget* Owner)
    : pv::Frame(Owner)
{
    setObjectName(QStringLiteral("framArticleEditorOptions"));
    auto* root = new QVBoxLayout(this);

    // The widget pointers are passed by reference so that the lambda fills the members themselves.
    // The font index is captured by value in the connection below, since that outlives this call.
    auto makeFontGroup = [this, root](const QString& caption, QFontComboBox*& name, QComboBox*& size,
                                      TPvJvOfficeColorButton*& colour, int font) {
        auto* group = new QGroupBox(caption, this);
        auto* grid = new QGridLayout(group);
        name = new QFontComboBox(group);
        size = new QComboBox(group);
        size->setEditable(true);
        for (const char* s : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
            size->addItem(QString::fromLatin1(s));
        // Digits only.
        size->lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), size));
        // With a validator set, editingFinished is emitted only for acceptable text. The pattern
        // accepts the empty string, so the signal also arrives for an emptied box, the case
        // restoreEmptySize handles.
        connect(size->lineEdit(), &QLineEdit::editingFinished, this, [this, font] { restoreEmptySize(font); });
        grid->addWidget(new QLabel(tr("Font:"), group), 0, 0);
        grid->addWidget(name, 0, 1);
        grid->addWidget(new QLabel(tr("Size:"), group), 0, 2);
        grid->addWidget(size, 0, 3);
        colour = new TPvJvOfficeColorButton(group);
        grid->addWidget(colour, 0, 4);
        root->addWidget(group);
        return group;
    };
    gbArticleFont = makeFontGroup(tr("Jotara Default Font"), cxcbArticleEditorFont, cxcbArticleEditorFontSize,
                                  ArticleFontColor, 0);
    cxcbArticleEditorFont->setObjectName(QStringLiteral("cxcbArticleEditorFont"));
    cxcbArticleEditorFontSize->setObjectName(QStringLiteral("cxcbArticleEditorFontSize"));
    gbSourceFont = makeFontGroup(tr("HTML Source Default Font"), cxcbFontName, cxcbDefaultSize, SourceFontColor, 1);
    cxcbFontName->setObjectName(QStringLiteral("cxcbFontName"));
    cxcbDefaultSize->setObjectName(QStringLiteral("cxcbDefaultSize"));
    // The group is only hidden: its font is still loaded, checked and saved with the other one.
    gbSourceFont->hide();

    cxchkShowBookmark = new QCheckBox(tr("Show &bookmark as horizontal dotted line"), this);
    cxchkShowBookmark->setObjectName(QStringLiteral("cxchkShowBookmark"));
    cxchkSingleClickLink = new QCheckBox(tr("&Single click on hyperlink to browse"), this);
    cxchkSingleClickLink->setObjectName(QStringLiteral("cxchkSingleClickLink"));
    cxchkEmoticonAutoChange = new QCheckBox(tr("&Replace emoticon automatically when shortcut is entered"), this);
    cxchkEmoticonAutoChange->setObjectName(QStringLiteral("cxchkEmoticonAutoChange"));
    root->addWidget(cxchkShowBookmark);
    root->addWidget(cxchkSingleClickLink);
    root->addWidget(cxchkEmoticonAutoChange);
    root->addStretch(1);
}

void TframArticleEditorOptions::showFont(int font)
{
    QFontComboBox* name = font == 0 ? cxcbArticleEditorFont : cxcbFontName;
    QComboBox* size = font == 0 ? cxcbArticleEditorFontSize : cxcbDefaultSize;
    name->setCurrentFont(QFont(m_fonts[font].Name));
    // Must follow setCurrentFont, which may put another family's name in the box when the stored
    // one is not installed. SaveOptions reads this text, so the stored name is kept and does not
    // count as a change.
    name->setEditText(m_fonts[font].Name);
    size->setEditText(QString::number(m_fonts[font].Size));
    (font == 0 ? ArticleFontColor : SourceFontColor)->SetSelectedColor(m_fonts[font].Color);
}

void TframArticleEditorOptions::restoreEmptySize(int font)
{
    QComboBox* size = font == 0 ? cxcbArticleEditorFontSize : cxcbDefaultSize;
    // If the last stored size is 12 and the box is emptied, 12 comes back. Text such as 0 is left
    // alone here and rejected by readSize.
    if (size->currentText().trimmed().isEmpty())
        size->setEditText(QString::number(m_fonts[font].Size));
}

void TframArticleEditorOptions::LoadOptions()
{
    bool flag = false;
    if (dmOptions) {
        dmOptions->GetBoolOption(QStringLiteral("SHOWBOOKMARK"), flag, false);
        cxchkShowBookmark->setChecked(flag);
        // The option says that a link needs Ctrl, the opposite of the check box, so it is inverted
        // here and again in SaveOptions. The fallback true therefore shows an unchecked box.
        dmOptions->GetBoolOption(QStringLiteral("CTRLLINK"), flag, true);
        cxchkSingleClickLink->setChecked(!flag);
        dmOptions->GetBoolOption(QStringLiteral("EMO_AUTO_CHANGE"), flag, false);
        cxchkEmoticonAutoChange->setChecked(flag);
    }
    for (int font = 0; font < 2; ++font) {
        // Without a reader the values already in m_fonts are shown.
        if (ReadFont)
            m_fonts[font] = ReadFont(font);
        showFont(font);
    }
}

bool TframArticleEditorOptions::readSize(QComboBox* box, int& size) const
{
    bool ok = false;
    // toInt reports failure for empty text and for numbers too large for an int, and size is then
    // 0. Of the numbers it can read, 1 and 1638 pass while 0 and 1639 do not.
    size = box->currentText().trimmed().toInt(&ok);
    return ok && size >= 1 && size <= kMaxFontSize;
}

bool TframArticleEditorOptions::SaveOptions()
{
    int sizes[2] = {0, 0};
    // Both sizes are checked before the first write, so a rejected page leaves options and fonts
    // untouched.
    for (int font = 0; font < 2; ++font) {
        QComboBox* box = font == 0 ? cxcbArticleEditorFontSize : cxcbDefaultSize;
        if (!readSize(box, sizes[font])) {
            ShowWarningMessage(tr("The number must be between 1 and 1638."), window());
            // The page is brought up before the box is given focus, as the user may be looking at
            // another page when saving.
            if (FocusPageCallback)
                FocusPageCallback(kEditorPageId);
            box->setFocus();
            return false;
        }
    }
    if (dmOptions) {
        dmOptions->SetBoolOption(QStringLiteral("SHOWBOOKMARK"), cxchkShowBookmark->isChecked());
        dmOptions->SetBoolOption(QStringLiteral("CTRLLINK"), !cxchkSingleClickLink->isChecked());
        dmOptions->SetBoolOption(QStringLiteral("EMO_AUTO_CHANGE"), cxchkEmoticonAutoChange->isChecked());
    }
    bool fontsChanged = false;
    for (int font = 0; font < 2; ++font) {
        // Starting from a copy carries over whatever the page has no widget for.
        TPvQjDefaultFontInfoRec info = m_fonts[font];
        info.Name = (font == 0 ? cxcbArticleEditorFont : cxcbFontName)->currentText();
        info.Size = sizes[font];
        info.Color = (font == 0 ? ArticleFontColor : SourceFontColor)->SelectedColor();
        const bool changed = info.Name != m_fonts[font].Name || info.Size != m_fonts[font].Size ||
                             info.Color != m_fonts[font].Color;
        // m_fonts follows only after a write, so a second save without edits writes no font.
        // Without a writer the old values stay and the difference is found again next time.
        if (changed && WriteFont) {
            WriteFont(font, info);
            m_fonts[font] = info;
            fontsChanged = true;
        }
    }
    // Open entries take the new fonts and view options.
    if (dmArticleManagerUtils) {
        // The fonts are reapplied only when one was written, whereas the three switches are passed
        // on at every save.
        if (fontsChanged)
            dmArticleManagerUtils->ApplyEditorFontOptions();
        dmArticleManagerUtils->SetShowBookmarks(cxchkShowBookmark->isChecked());
        dmArticleManagerUtils->SetCtrlClickLinks(!cxchkSingleClickLink->isChecked());
        dmArticleManagerUtils->SetEmoticonAutoChange(cxchkEmoticonAutoChange->isChecked());
    }
    return true;
}
