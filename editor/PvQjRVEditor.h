#pragma once
// The in-process rich-text engine of an article: Qt's text document and editing control behind the
// editor contract. Item tags are text-format properties; undo groups are edit blocks.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "core/dmResourceManager.h"
#include "editor/PvQjEditorTagUtils.h"

#include <QImage>
#include <QPointer>
#include <QTextCharFormat>
#include <functional>
#include <memory>

class QTextCursor;
class QTextDocument;
class QTextEdit;
class QTextBlockFormat;
class IPvQjPrintPreviewForm;
namespace pv {
class MessageWindow;
}
class TPvQjEditControl;
class TPvQjEditorObjects;
class TPvJRichViewEdit;

class EPvQjEditorError : public pv::Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EPvQjEditorError"); }
};

// Format detection by content ("png", "jpeg", ...; empty when unknown). The application points it at
// the photo editor library's graphics object; until then Qt's image reader decides.
using TPvQjImageFormatDetector = std::function<QString(const QString& fileName)>;
void PvQjSetImageFormatDetector(TPvQjImageFormatDetector detector);
// The picture format of a file by its content, lower case ("png", "jpg", ...): the detector's answer when
// one is set, else Qt's image reader's; empty for a missing file or one that holds no picture.
QString PvQjPictureFormat(const QString& fileName);
// The paragraph element of HTML exports as last set by SetHTMLParagraphTags: p (true) or div.
bool PvQjHTMLParagraphTags();
// Metafile drawing: the picture in bytes drawn stretched to width x height; a null image when it cannot
// be drawn. The application points it at the same graphics object; without it metafiles stay placeholders.
using TPvQjMetafileDrawer = std::function<QImage(const QByteArray& bytes, int width, int height)>;
void PvQjSetMetafileDrawer(TPvQjMetafileDrawer drawer);
QImage PvQjDrawMetafile(const QByteArray& bytes, int width, int height);

class TPvQjRVEditor final : public pv::InterfacedObject<IPvQjEditor> {
public:
    TPvQjRVEditor();
    ~TPvQjRVEditor() override;

    // Set-up and view
    void Initialize(const TPvQjCreateInfoRec& info) override;
    void ReservedSetupOp() override {}
    bool IsViewCreated(std::uint8_t kind) override;
    QWidget* SetHostWindow(QWidget* host) override;
    void CreateSourceView(QWidget*, QWidget*&, std::int32_t&, std::int32_t&) override {}
    void ApplyLayout() override;
    QWidget* GetHandle() override;
    bool IsModified() override;
    bool HasPictures() override;
    void SetFocus() override;
    void ReservedViewOpA() override {}
    void ReservedViewOpB() override {}
    void SetHTMLParagraphTags(bool value) override;
    void MoveCaretAfterCurrentItem() override;
    void MoveCaretToEdge(std::uint8_t edge) override;
    void SetContainerForm(QWidget* form) override;
    std::int32_t GetEditorKind() override { return 1; }
    void GetCapabilities(TPvJSupportedEditModeInfoArray& modes) override;
    void SetViewMode(std::uint8_t mode) override;

    // Content
    bool SaveHTMLForPublish(const QString& fileName, std::uint8_t flags) override;
    bool SaveHTMLSplitAtReadMore(const QString& beforeFile, const QString& afterFile, bool simplified) override;
    bool SplitAtReadMoreTag(QIODevice* before, QIODevice* after) override;
    void SaveContent(TPvQjContentSaveInfoRec& info) override;
    void ConditionalUndo(bool keep) override;
    TPvQjArticlePictureArray SaveHTML(const QString& fileName, bool simplified) override;
    void SaveToStream(QIODevice* stream) override;
    void GetPlainText(QString& text) override;
    // A PNG of the document, at most pvtextio::SnapshotMaxHeight pixels tall.
    void SaveSnapshot(const QString& fileName, std::int32_t width, TPvJSaveContentToImageResultRec& result,
                      std::uint8_t outputType) override;
    void SaveTextToStream(QIODevice* stream) override;
    void GetText(QString& text) override;
    void LoadContent(QIODevice* stream, bool editable) override;
    void InsertHTMLFragments(const QString& beforeFile, const QString& afterFile,
                             const TPvQjArticlePictureArray& pictures) override;
    bool LoadHTML(const QString& html) override;
    void Clear() override;
    void InsertHTML(const QString& fileName, const TPvQjArticlePictureArray& pictures) override;
    bool ImportFile(const QString& fileName, std::uint8_t kind, bool clearFirst) override;
    bool ExportToFile(const QString& fileName, std::uint8_t kind, bool selectionOnly, const QString& title) override;

    bool CanUndo() override;
    bool CanRedo() override;
    void Undo() override;
    void Redo() override;

    std::int32_t Print(const TPvJPrintOptionRec& options, bool showDialog) override;
    std::int32_t GetPageCount() override;
    std::int32_t PreviewGoToPage(std::uint8_t command, std::int32_t page) override;
    void CreatePrintPreview(QWidget* host) override;
    void FreePrintPreview() override;
    std::int32_t FormatPrintPreview(const TPvJPrintOptionRec& options) override;
    void SetPrintPreviewSize(std::int32_t height, std::int32_t width) override;
    void SetPrintPreviewZoom(std::uint8_t mode, std::int32_t percent) override;

    void Cut() override;
    void Copy() override;
    void Paste() override;

    void SetAllCaps(bool value) override;
    void SetTextColor(std::uint32_t color) override;
    void SetTextBackColor(std::uint32_t color) override;
    void SetFontName(const QString& name) override;
    void SetFontSize(std::int32_t size) override;
    void ClearFormatting() override;
    void RefreshTextStyleState() override;
    void RefreshParaStyleState() override;
    void IncreaseFontSize() override { ConvertText(19); }
    void DecreaseFontSize() override { ConvertText(20); }
    void SetBold(bool value) override { ConvertText(value ? 1 : 2); }
    void SetItalic(bool value) override { ConvertText(value ? 3 : 4); }
    void SetUnderline(bool value) override { ConvertText(value ? 5 : 6); }
    void SetStrikeOut(bool value) override { ConvertText(value ? 7 : 8); }
    void SetSuperscript(bool value) override { ConvertText(value ? 9 : 10); }
    void SetSubscript(bool value) override { ConvertText(value ? 11 : 12); }
    void ShowFontDialog() override;

    void InsertDate() override;
    void InsertTime() override;
    void InsertDateTime() override;
    void InsertHorizontalLine() override;
    void InsertPageBreak() override;
    void InsertSymbol() override;
    void InsertLineBreak() override;

    void ShowInsertTableDialog() override;
    void InsertTable(std::int32_t rows, std::int32_t columns) override;
    void InsertColumnLeft() override { TableCommand(0); }
    void InsertColumnRight() override { TableCommand(1); }
    void InsertRowAbove() override { TableCommand(2); }
    void InsertRowBelow() override { TableCommand(3); }
    void DeleteColumns() override { TableCommand(4); }
    void DeleteRows() override { TableCommand(5); }
    void MergeCells() override { TableCommand(6); }
    void SplitCells() override { TableCommand(7); }
    void GetTableState(std::uint8_t& kind, std::uint8_t& cellAlignment) override;
    void SetTableProperty(std::int32_t value) override;

    void AlignLeft() override { ConvertAlignment(0); }
    void AlignCenter() override { ConvertAlignment(1); }
    void AlignRight() override { ConvertAlignment(2); }
    void Justify() override { ConvertAlignment(3); }
    void SetParagraphBackColor(std::uint32_t color) override;
    void ApplyFillColor(std::uint32_t color) override { SetParagraphBackColor(color); }
    void ApplyQuote() override;
    void ShowParagraphDialog() override;
    void ShowParagraphBordersDialog() override;
    void ToggleBullets() override { ToggleList(false); }
    void ToggleNumbering() override { ToggleList(true); }
    void ShowBulletsNumberingDialog() override;
    void DecreaseIndent() override { ChangeIndent(-24); }
    void IncreaseIndent() override { ChangeIndent(24); }
    std::int32_t GetParagraphCount() override;

    void SpellCheck() override;
    void Thesaurus() override;
    void IgnoreMisspelled() override {}
    void AddToDictionary(const QString& word) override;
    void IgnoreAllMisspelled(const QString& word) override;
    // Misspelt words are underlined while the entry is editable.
    void AttachSpelling(bool editable);
    // The modified event for the document's edits.
    void ReportEditsOf(QTextDocument* doc);

    void FindText(const QString& text, const TPvQjSearchOptionsRec& options) override;
    void FindNext() override;
    void ReplaceText(const QString& text, const QString& replacement, const TPvQjSearchOptionsRec& options) override;
    void SelectAll() override;
    void ReplacePictureFile(const QString& oldSource, const QString& newFile) override;
    void GetSelectedText(QString& text) override;
    void InsertText(const QString& text, bool newParagraph) override;
    void InsertFormattedText(const QString& text, const TPvQjFontInfoRec& font, bool newParagraph) override;
    void AutoCorrectWord(const QString& word, bool flag) override;
    void SetReadOnly(bool value) override;

    void SelectTextBeforeReadMore() override;
    void InsertReadMoreTag() override;
    bool RemoveReadMoreTag() override;
    bool ToggleReadMoreMarker() override;
    bool ReadMoreTagExists() override;

    bool GetHyperlinkInfo(TPvQjHyperlinkInfoRec& link) override;
    void SetHyperlink(const TPvQjHyperlinkInfoRec& link) override;
    void RemoveHyperlink() override;

    bool GetSelectedPicture(TPvQjArticlePictureRec& picture) override;
    void ReservedPictureOpA() override {}
    void InsertPicture(const TPvQjArticlePictureRec& picture, bool select) override;
    void ReplacePicture(const TPvQjArticlePictureRec& picture) override;
    void InsertEmoticon(IPvQjEmoticonInfo* emoticon) override;
    void InsertVideo(const TPvJInsertVideoRec& video) override;
    std::int32_t ReservedPictureOpB(std::int32_t) override { return 0; }
    void ReservedPictureOpC(std::int32_t, std::int32_t) override {}

    bool GetCurrentBookmark(QString& name) override;
    void InsertBookmark(const QString& name) override;
    void RenameBookmark(const QString& oldName, const QString& newName) override;
    void DeleteBookmark(const QString& name) override;
    void GoToBookmark(const QString& name) override;
    void GetBookmarks(QStringList& names) override;

    void GetEditorOptions(TPvQjEditorOptionsRec& options) override { options = m_options; }
    void SetEditorOptions(const TPvQjEditorOptionsRec& options) override { m_options = options; }
    void GetDefaultFont(TPvQjDefaultFontRec& fonts) override { fonts = m_fonts; }
    void SetDefaultFont(const TPvQjDefaultFontRec& fonts) override;
    void ReservedFontOp() override {}
    QImage GetIntroTagIcon() override { return m_introShow; }
    void SetEmoticonAutoChange(bool value) override;
    void SetCtrlClickLinks(bool value) override;
    void SetShowBookmarks(bool value) override;

#define PV_QJ_EVENT_IMPL(Name, Type, Member)                          \
    Type GetOn##Name() override { return Member; }                    \
    void SetOn##Name(const Type& value) override { Member = value; }
    PV_QJ_EVENT_IMPL(CaretPositionChange, TPvQjCaretPositionChangeEvent, m_onCaretPositionChange)
    PV_QJ_EVENT_IMPL(CurrentFontChange, TPvQjCurrentFontChangeEvent, m_onCurrentFontChange)
    PV_QJ_EVENT_IMPL(ParaAlignmentChange, TPvQjParaAlignmentChangeEvent, m_onParaAlignmentChange)
    PV_QJ_EVENT_IMPL(GetImageInfo, TPvQjGetImageInfoEvent, m_onGetImageInfo)
    PV_QJ_EVENT_IMPL(ResolvePicture, TPvQjResolvePictureEvent, m_onResolvePicture)
    PV_QJ_EVENT_IMPL(CheckPicture, TPvQjCheckPictureEvent, m_onCheckPicture)
    PV_QJ_EVENT_IMPL(RegisterPicture, TPvQjRegisterPictureEvent, m_onRegisterPicture)
    PV_QJ_EVENT_IMPL(GetNextPictureId, TPvQjGetNextPictureIdEvent, m_onGetNextPictureId)
    PV_QJ_EVENT_IMPL(GetPlaceholderPicture, TPvQjGetPlaceholderPictureEvent, m_onGetPlaceholderPicture)
    PV_QJ_EVENT_IMPL(EmoticonInserted, TPvQjEmoticonInsertedEvent, m_onEmoticonInserted)
    PV_QJ_EVENT_IMPL(GetEmoticon, TPvQjGetEmoticonEvent, m_onGetEmoticon)
    PV_QJ_EVENT_IMPL(GetEmoticonLink, TPvQjGetEmoticonLinkEvent, m_onGetEmoticonLink)
    PV_QJ_EVENT_IMPL(CheckEmoticonTrigger, TPvQjCheckEmoticonTriggerEvent, m_onCheckEmoticonTrigger)
    PV_QJ_EVENT_IMPL(ReplaceEmoticonShortcuts, TPvQjReplaceEmoticonShortcutsEvent, m_onReplaceEmoticonShortcuts)
    PV_QJ_EVENT_IMPL(Modified, TPvQjModifiedEvent, m_onModified)
    PV_QJ_EVENT_IMPL(FocusEnter, TPvQjNotifyEvent, m_onFocusEnter)
    PV_QJ_EVENT_IMPL(FocusExit, TPvQjFocusExitEvent, m_onFocusExit)
    PV_QJ_EVENT_IMPL(ContextMenuRequest, TPvQjContextMenuRequestEvent, m_onContextMenuRequest)
    PV_QJ_EVENT_IMPL(CaretItemChange, TPvQjCaretItemChangeEvent, m_onCaretItemChange)
    PV_QJ_EVENT_IMPL(GetPopupMenu, TPvQjNotifyEvent, m_onGetPopupMenu)
    PV_QJ_EVENT_IMPL(Hint, TPvQjHintEvent, m_onHint)
    PV_QJ_EVENT_IMPL(HintEnd, TPvQjNotifyEvent, m_onHintEnd)
    PV_QJ_EVENT_IMPL(TextStyleChange, TPvQjTextStyleChangeEvent, m_onTextStyleChange)
    PV_QJ_EVENT_IMPL(GetPhotoFile, TPvQjGetPhotoFileEvent, m_onGetPhotoFile)
    PV_QJ_EVENT_IMPL(ReservedEventA, TPvQjNotifyEvent, m_onReservedEventA)
    PV_QJ_EVENT_IMPL(SearchResult, TPvQjSearchResultEvent, m_onSearchResult)
    PV_QJ_EVENT_IMPL(ReplaceAllDone, TPvQjReplaceAllDoneEvent, m_onReplaceAllDone)
    PV_QJ_EVENT_IMPL(TidyHTML, TPvQjTidyHTMLEvent, m_onTidyHTML)
    PV_QJ_EVENT_IMPL(InsertPictures, TPvQjInsertPicturesEvent, m_onInsertPictures)
    PV_QJ_EVENT_IMPL(InsertPictureFromURL, TPvQjInsertPictureFromURLEvent, m_onInsertPictureFromURL)
    PV_QJ_EVENT_IMPL(ReservedEventB, TPvQjConvertPictureEvent, m_onReservedEventB)
    PV_QJ_EVENT_IMPL(PreviewPageChange, TPvQjPreviewPageChangeEvent, m_onPreviewPageChange)
    PV_QJ_EVENT_IMPL(GetVideoHTML, TPvQjGetVideoHTMLEvent, m_onGetVideoHTML)
#undef PV_QJ_EVENT_IMPL

    // For the control and tests.
    QTextEdit* Control() const;
    QTextDocument* Document() const;
    // Opens a link of the document: web and mail addresses through the shell, bookmarks in place,
    // files only when they exist and are plain, non-executable and no desktop entry.
    bool OpenLink(const QString& tagText);
    // Inserts stored content at the caret as one undo step; false when the stream is not readable.
    // Content from a file brings its pictures in its bodies: they are registered, never pulled by path.
    bool InsertContent(QIODevice* in, bool clearFirst, bool fromFile = false);
    // The 440-pixel snapshot as "TweetImage.png" in target's folder; false when that file exists.
    bool SaveSnapshotBeside(const QString& target);
    // Reading a picture item's record (false when it carries no picture tag).
    bool ReadPictureRecord(const QTextCharFormat& format, TPvQjArticlePictureRec& rec);

private:
    friend class TPvQjEditControl;
    friend struct TPvQjHTMLImport;
    void CreateControl();
    // Decoded text at the caret as one undo step; false when the bytes are no text.
    bool InsertPlainText(const QByteArray& bytes, bool clearFirst);
    bool InsertRTF(const QByteArray& bytes, bool clearFirst);
    // The document's pictures get names of this document, then it is inserted at c.
    void InsertAsideDocument(QTextDocument& aside, QTextCursor& c);
    void RegisterImportedPictures(QTextDocument& aside);
    // An HTML page at the caret as one undo step; false when it cannot be read (nothing changes).
    bool InsertHTMLFile(const QString& fileName, bool clearFirst);
    // The document drawn at width on white; a maxHeight above 0 keeps only its top.
    QImage DrawSnapshot(std::int32_t width, int maxHeight = 0);
    void HookDocument();
    template <class F>
    void OnMain(F&& fn);
    // OnMain for the engine's other source files.
    void RunOnMain(const std::function<void()>& fn);
    QTextCursor Cursor() const;
    void ConvertText(int code);
    void ConvertAlignment(int alignment);
    void ConvertParagraph(const std::function<void(QTextBlockFormat&)>& change);
    void ChangeIndent(int delta);
    void ToggleList(bool numbered);
    void TableCommand(int command);
    void ApplyCharChange(QTextCursor cursor, const std::function<void(QTextCharFormat&)>& change);
    void InsertPictureAt(const TPvQjArticlePictureRec& picture, bool select, bool replace);
    QImage LoadImageFile(const QString& fileName, int width, int height);
    QString AddImageResource(const QImage& image);
    // Pictures without a body: from their tags; for content from outside (an imported file, the
    // clipboard) a file a tag names is taken only from the program's pictures cache.
    void ResolvePictures(QTextDocument* doc, bool fromOutside = false);
    QImage ResolveItemImage(const QTextImageFormat& format);
    // Positions of the picture items in document order, table cells included.
    QList<int> ImagePositions() const;
    // The file an item's picture comes from, asked of the handlers by its tag; storedSize receives
    // the size the entry keeps for the picture, when it keeps one.
    QString ResolveItemFile(const QTextImageFormat& format, bool fromOutside = false, QSize* storedSize = nullptr);
    bool FindReadMore(QTextCursor& marker) const;
    bool FindBookmark(const QString& name, QTextCursor& at) const;
    void InsertObject(int objectType, const QString& tag, int kind);
    int SearchOnce(const QString& text, const TPvQjSearchOptionsRec& options, bool raise);
    // The selection's font as on a selection change.
    void ReportSelectionFont();
    void ReportCaret();
    TPvQjFontInfoRec FontReport() const;
    TPvQjFontInfoRec FormatToFont(const QTextCharFormat& f) const;
    void ApplyDefaultFonts();
    // Picture tag class of an item (1 pictures, 2 others), -1 for none.
    int PictureClass(const QTextCharFormat& f) const;
    // A selection over more than one item (text runs or objects).
    bool SpansItems(const QTextCursor& c) const;
    // Context kind of the item at a place: 1 several, 3 text, 4/5 a picture (then selected), 6 table.
    std::uint8_t ItemKindAt(const QTextCursor& at);
    QTextCharFormat LinkFormat(const QTextCharFormat& base, const QString& tag, const QString& title) const;
    void LeaveLink();
    bool HandleKey(class QKeyEvent* event);
    void AfterKey(const QString& typed);
    void CheckEmoticonShortcut();
    QString DocumentFontName() const { return m_fonts.Font2.Name; }
    int DocumentFontSize() const { return m_fonts.Font2.Size; }
    std::unique_ptr<IPvQjPrintPreviewForm> NewPreview(QWidget* host);
    // HTML export: the page of doc, and the stored content handed to the conversion helper.
    QByteArray EngineHTML(const QTextDocument& doc, const QString& fileName, bool simplified);
    void WriteEngineHTML(const QTextDocument& doc, const QString& fileName, bool simplified);
    bool ExportHTML(const QString& fileName, std::uint8_t kind, const QByteArray& content, const QString& title);
    // The conversion helper, made on first use with its hooks answered by this engine.
    TPvJRichViewEdit& ConversionControl();
    // The pictures cache of the system service; empty when the service is not there.
    static QString PicturesCacheFolder();

    std::shared_ptr<TPvJRichViewEdit> m_richViewEdit;
    TPvQjArticlePictureArray m_collected;
    bool m_publishing = false;
    bool m_collectPictures = true;
    bool m_middleOnly = false;

    std::unique_ptr<pv::MessageWindow> m_window;
    TPvQjDefaultFontRec m_fonts;
    QPointer<QWidget> m_container;
    bool m_ownContainer = true;
    QPointer<QWidget> m_host;
    QPointer<TPvQjEditControl> m_control;
    TPvQjEditorObjects* m_objects = nullptr;
    std::unique_ptr<IPvQjPrintPreviewForm> m_preview;
    pv::IntfPtr<TPvQjEditorTagUtilsClass> m_tags;
    QImage m_introShow;
    QImage m_introHide;
    TPvQjFindReplaceInfoRec m_find;
    TPvQjEditorOptionsRec m_options;
    bool m_checkEmoticons = true;
    bool m_emoticonAutoChange = false;
    bool m_showBookmarks = false;
    bool m_suspendCaret = false;
    bool m_loading = false;
    int m_lastAlignment = -1;
    // Values a pending conversion applies.
    QString m_pendingFontName;
    int m_pendingFontSize = 0;
    std::uint32_t m_pendingTextColor = 0;
    std::uint32_t m_pendingBackColor = 0;
    std::uint32_t m_pendingParaColor = 0;
    int m_nextImage = 1;

    TPvQjCaretPositionChangeEvent m_onCaretPositionChange;
    TPvQjCurrentFontChangeEvent m_onCurrentFontChange;
    TPvQjParaAlignmentChangeEvent m_onParaAlignmentChange;
    TPvQjGetImageInfoEvent m_onGetImageInfo;
    TPvQjResolvePictureEvent m_onResolvePicture;
    TPvQjCheckPictureEvent m_onCheckPicture;
    TPvQjRegisterPictureEvent m_onRegisterPicture;
    TPvQjGetNextPictureIdEvent m_onGetNextPictureId;
    TPvQjGetPlaceholderPictureEvent m_onGetPlaceholderPicture;
    TPvQjEmoticonInsertedEvent m_onEmoticonInserted;
    TPvQjGetEmoticonEvent m_onGetEmoticon;
    TPvQjGetEmoticonLinkEvent m_onGetEmoticonLink;
    TPvQjCheckEmoticonTriggerEvent m_onCheckEmoticonTrigger;
    TPvQjReplaceEmoticonShortcutsEvent m_onReplaceEmoticonShortcuts;
    TPvQjModifiedEvent m_onModified;
    TPvQjNotifyEvent m_onFocusEnter;
    TPvQjFocusExitEvent m_onFocusExit;
    TPvQjContextMenuRequestEvent m_onContextMenuRequest;
    TPvQjCaretItemChangeEvent m_onCaretItemChange;
    TPvQjNotifyEvent m_onGetPopupMenu;
    TPvQjHintEvent m_onHint;
    TPvQjNotifyEvent m_onHintEnd;
    TPvQjTextStyleChangeEvent m_onTextStyleChange;
    TPvQjGetPhotoFileEvent m_onGetPhotoFile;
    TPvQjNotifyEvent m_onReservedEventA;
    TPvQjSearchResultEvent m_onSearchResult;
    TPvQjReplaceAllDoneEvent m_onReplaceAllDone;
    TPvQjTidyHTMLEvent m_onTidyHTML;
    TPvQjInsertPicturesEvent m_onInsertPictures;
    TPvQjInsertPictureFromURLEvent m_onInsertPictureFromURL;
    TPvQjConvertPictureEvent m_onReservedEventB;
    TPvQjPreviewPageChangeEvent m_onPreviewPageChange;
    TPvQjGetVideoHTMLEvent m_onGetVideoHTML;
};
