#pragma once
// Option page "Editor": three view options of the editor (database options) and the default fonts of
// the article and HTML source editors. The fonts are read and written through the callbacks the
// Options dialog sets, since they live in the application's settings file.
#include "core/PvQjFileDataUtils.h"
#include "core/ui/PvWidgets.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class TPvJvOfficeColorButton;

class TframArticleEditorOptions : public pv::Frame {
    Q_OBJECT
public:
    explicit TframArticleEditorOptions(QWidget* Owner = nullptr);

    void LoadOptions();
    // False, with nothing written, when a font size is not a number from 1 to 1638.
    bool SaveOptions();

    // Asks the dialog to show the page of a page id.
    std::function<void(int PageId)> FocusPageCallback;
    // Font 0: the article editor, 1: the HTML source editor.
    std::function<TPvQjDefaultFontInfoRec(int Font)> ReadFont;
    std::function<void(int Font, const TPvQjDefaultFontInfoRec& Info)> WriteFont;

    QCheckBox* cxchkShowBookmark = nullptr;
    QCheckBox* cxchkSingleClickLink = nullptr;
    QCheckBox* cxchkEmoticonAutoChange = nullptr;
    QGroupBox* gbArticleFont = nullptr;
    QFontComboBox* cxcbArticleEditorFont = nullptr;
    QComboBox* cxcbArticleEditorFontSize = nullptr;
    QGroupBox* gbSourceFont = nullptr;
    QFontComboBox* cxcbFontName = nullptr;
    QComboBox* cxcbDefaultSize = nullptr;
    TPvJvOfficeColorButton* ArticleFontColor = nullptr;
    TPvJvOfficeColorButton* SourceFontColor = nullptr;

private:
    void showFont(int font);
    bool readSize(QComboBox* box, int& size) const;
    void restoreEmptySize(int font);

    TPvQjDefaultFontInfoRec m_fonts[2];
};
