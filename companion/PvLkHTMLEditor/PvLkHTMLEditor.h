#pragma once
// The HTML editing mode of entries behind the shared editor contract. Its document is the windowless
// HTML core, so saves, plain text, pictures and the read-more split work from worker threads without
// a view; the operations that need the editing view say so when there is none.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "companion/PvInetService/PvInetServiceIntf.h"
#include "companion/PvLkHTMLEditor/PvLkHTMLCore.h"
#include "core/dmResourceManager.h"

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <mutex>

class IPvQjPrintPreviewForm;
class QPoint;
class QTemporaryDir;
class QTextBlockFormat;
class TPvLkHTMLSourceView;
class QPlainTextEdit;
class TPvLkHTMLEditView;

class TPvLkHTMLEditor final : public pv::InterfacedObject<IPvQjEditor> {
public:
    TPvLkHTMLEditor();
    ~TPvLkHTMLEditor() override;

    void Initialize(const TPvQjCreateInfoRec& info) override;
    void ReservedSetupOp() override;
    bool IsViewCreated(std::uint8_t kind) override;
    QWidget* SetHostWindow(QWidget* host) override;
    void CreateSourceView(QWidget* host, QWidget*& handle, std::int32_t& width, std::int32_t& height) override;
    void ApplyLayout() override;
    QWidget* GetHandle() override;
    bool IsModified() override;
    bool HasPictures() override;
    void SetFocus() override;
    void ReservedViewOpA() override;
    void ReservedViewOpB() override;
    void SetHTMLParagraphTags(bool value) override;
    void MoveCaretAfterCurrentItem() override;
    void MoveCaretToEdge(std::uint8_t edge) override;
    void SetContainerForm(QWidget* form) override;
    std::int32_t GetEditorKind() override;
    void GetCapabilities(TPvJSupportedEditModeInfoArray& modes) override;
    void SetViewMode(std::uint8_t mode) override;

    bool SaveHTMLForPublish(const QString& fileName, std::uint8_t flags) override;
    bool SaveHTMLSplitAtReadMore(const QString& beforeFile, const QString& afterFile, bool simplified) override;
    bool SplitAtReadMoreTag(QIODevice* before, QIODevice* after) override;
    void SaveContent(TPvQjContentSaveInfoRec& info) override;
    void ConditionalUndo(bool keep) override;
    TPvQjArticlePictureArray SaveHTML(const QString& fileName, bool simplified) override;
    void SaveToStream(QIODevice* stream) override;
    void GetPlainText(QString& text) override;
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
    void IncreaseFontSize() override;
    void DecreaseFontSize() override;
    void SetBold(bool value) override;
    void SetItalic(bool value) override;
    void SetUnderline(bool value) override;
    void SetStrikeOut(bool value) override;
    void SetSuperscript(bool value) override;
    void SetSubscript(bool value) override;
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
    void InsertColumnLeft() override;
    void InsertColumnRight() override;
    void InsertRowAbove() override;
    void InsertRowBelow() override;
    void DeleteColumns() override;
    void DeleteRows() override;
    void MergeCells() override;
    void SplitCells() override;
    void GetTableState(std::uint8_t& kind, std::uint8_t& cellAlignment) override;
    void SetTableProperty(std::int32_t value) override;

    void AlignLeft() override;
    void AlignCenter() override;
    void AlignRight() override;
    void Justify() override;
    void SetParagraphBackColor(std::uint32_t color) override;
    void ApplyFillColor(std::uint32_t color) override;
    void ApplyQuote() override;
    void ShowParagraphDialog() override;
    void ShowParagraphBordersDialog() override;
    void ToggleBullets() override;
    void ToggleNumbering() override;
    void ShowBulletsNumberingDialog() override;
    void DecreaseIndent() override;
    void IncreaseIndent() override;
    std::int32_t GetParagraphCount() override;

    void SpellCheck() override;
    void Thesaurus() override;
    void IgnoreMisspelled() override;
    void AddToDictionary(const QString& word) override;
    void IgnoreAllMisspelled(const QString& word) override;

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
    void ReservedPictureOpA() override;
    void InsertPicture(const TPvQjArticlePictureRec& picture, bool select) override;
    void ReplacePicture(const TPvQjArticlePictureRec& picture) override;
    void InsertEmoticon(IPvQjEmoticonInfo* emoticon) override;
    void InsertVideo(const TPvJInsertVideoRec& video) override;
    std::int32_t ReservedPictureOpB(std::int32_t value) override;
    void ReservedPictureOpC(std::int32_t value1, std::int32_t value2) override;

    bool GetCurrentBookmark(QString& name) override;
    void InsertBookmark(const QString& name) override;
    void RenameBookmark(const QString& oldName, const QString& newName) override;
    void DeleteBookmark(const QString& name) override;
    void GoToBookmark(const QString& name) override;
    void GetBookmarks(QStringList& names) override;

    void GetEditorOptions(TPvQjEditorOptionsRec& options) override;
    void SetEditorOptions(const TPvQjEditorOptionsRec& options) override;
    void GetDefaultFont(TPvQjDefaultFontRec& fonts) override;
    void SetDefaultFont(const TPvQjDefaultFontRec& fonts) override;
    void ReservedFontOp() override;
    QImage GetIntroTagIcon() override;
    void SetEmoticonAutoChange(bool value) override;
    void SetCtrlClickLinks(bool value) override;
    void SetShowBookmarks(bool value) override;

#define PV_LK_EVENT_IMPL(Name, Type)                                                    \
    Type GetOn##Name() override                                                         \
    {                                                                                   \
        std::lock_guard lock(m_mutex);                                                  \
        return m_on##Name;                                                              \
    }                                                                                   \
    void SetOn##Name(const Type& value) override                                        \
    {                                                                                   \
        std::lock_guard lock(m_mutex);                                                  \
        m_on##Name = value;                                                             \
    }                                                                                   \
                                                                                        \
private:                                                                                \
    Type m_on##Name;                                                                    \
                                                                                        \
public:
    PV_LK_EVENT_IMPL(CaretPositionChange, TPvQjCaretPositionChangeEvent)
    PV_LK_EVENT_IMPL(CurrentFontChange, TPvQjCurrentFontChangeEvent)
    PV_LK_EVENT_IMPL(ParaAlignmentChange, TPvQjParaAlignmentChangeEvent)
    PV_LK_EVENT_IMPL(GetImageInfo, TPvQjGetImageInfoEvent)
    PV_LK_EVENT_IMPL(ResolvePicture, TPvQjResolvePictureEvent)
    PV_LK_EVENT_IMPL(CheckPicture, TPvQjCheckPictureEvent)
    PV_LK_EVENT_IMPL(RegisterPicture, TPvQjRegisterPictureEvent)
    PV_LK_EVENT_IMPL(GetNextPictureId, TPvQjGetNextPictureIdEvent)
    PV_LK_EVENT_IMPL(GetPlaceholderPicture, TPvQjGetPlaceholderPictureEvent)
    PV_LK_EVENT_IMPL(EmoticonInserted, TPvQjEmoticonInsertedEvent)
    PV_LK_EVENT_IMPL(GetEmoticon, TPvQjGetEmoticonEvent)
    PV_LK_EVENT_IMPL(GetEmoticonLink, TPvQjGetEmoticonLinkEvent)
    PV_LK_EVENT_IMPL(CheckEmoticonTrigger, TPvQjCheckEmoticonTriggerEvent)
    PV_LK_EVENT_IMPL(ReplaceEmoticonShortcuts, TPvQjReplaceEmoticonShortcutsEvent)
    PV_LK_EVENT_IMPL(Modified, TPvQjModifiedEvent)
    PV_LK_EVENT_IMPL(FocusEnter, TPvQjNotifyEvent)
    PV_LK_EVENT_IMPL(FocusExit, TPvQjFocusExitEvent)
    PV_LK_EVENT_IMPL(ContextMenuRequest, TPvQjContextMenuRequestEvent)
    PV_LK_EVENT_IMPL(CaretItemChange, TPvQjCaretItemChangeEvent)
    PV_LK_EVENT_IMPL(GetPopupMenu, TPvQjNotifyEvent)
    PV_LK_EVENT_IMPL(Hint, TPvQjHintEvent)
    PV_LK_EVENT_IMPL(HintEnd, TPvQjNotifyEvent)
    PV_LK_EVENT_IMPL(TextStyleChange, TPvQjTextStyleChangeEvent)
    PV_LK_EVENT_IMPL(GetPhotoFile, TPvQjGetPhotoFileEvent)
    PV_LK_EVENT_IMPL(ReservedEventA, TPvQjNotifyEvent)
    PV_LK_EVENT_IMPL(SearchResult, TPvQjSearchResultEvent)
    PV_LK_EVENT_IMPL(ReplaceAllDone, TPvQjReplaceAllDoneEvent)
    PV_LK_EVENT_IMPL(TidyHTML, TPvQjTidyHTMLEvent)
    PV_LK_EVENT_IMPL(InsertPictures, TPvQjInsertPicturesEvent)
    PV_LK_EVENT_IMPL(InsertPictureFromURL, TPvQjInsertPictureFromURLEvent)
    PV_LK_EVENT_IMPL(ReservedEventB, TPvQjConvertPictureEvent)
    PV_LK_EVENT_IMPL(PreviewPageChange, TPvQjPreviewPageChangeEvent)
    PV_LK_EVENT_IMPL(GetVideoHTML, TPvQjGetVideoHTMLEvent)
#undef PV_LK_EVENT_IMPL

private:
    // Before every change: the stored form goes onto the undo stack.
    void Remember();
    void PushUndo();
    void Changed();
    // Parses a file written by the program (UTF-8 or the text rules of text files).
    bool ReadHTMLFile(const QString& fileName, pvhtml::TPvLkHTMLDocument& into, const TPvQjArticlePictureArray& pictures);
    QString PostProcess(const QString& html, bool simplified);
    void NeedsView(const char* what);
    // Text edited in the source view becomes the document (on the view's thread only).
    void SyncFromSource();
    // Edits made in the editing view become the document; the document goes back into the view.
    void SyncFromView();
    void PushToView();
    // Raises the caret, item, alignment and font events from the view's report of its caret.
    void ReportCaret(const QString& state);
    // The view's context menu and dropped files, raised as the editor's events.
    bool ContextMenuAt(const QPoint& at);
    bool DropFiles(const QPoint& at, QStringList& files);
    // The clipboard's picture as a file of its own, offered like a dropped one.
    void PastePicture();
    // A picture of a web address: fetched in the background into a private folder, then offered to the
    // owner; a failure is said and nothing is inserted.
    void FetchPicture(const QString& url);
    void PictureFetched(const QString& url, bool success, const QString& message, const QString& file);
    // The file the page shows for a picture: an album photo asked for again when its file is gone, and a
    // format the page cannot show converted by the owner.
    QString ShownFile(const TPvQjArticlePictureRec& picture);
    // The editing view when it exists and this is its thread.
    TPvLkHTMLEditView* View();
    void SetState(const QString& command, bool value);
    void Command(const char* command, const QString& value = QString());
    // The source view while it is the shown view, else null.
    QPlainTextEdit* ActiveSource() const;
    void Trigger(int action, const char* what);
    // Runs an editing helper of the page; its answer, or empty without a view or when read-only.
    QString Edit(const char* what, const QString& script);
    // The paragraph format of the first paragraph at the selection, and writing one back.
    bool ReadBlockFormat(QTextBlockFormat& format);
    void WriteBlockFormat(const QTextBlockFormat& format);
    void TableOp(const char* op);
    static QString HtmlColor(std::uint32_t bgr);
    // An img element showing an article picture and carrying its tag.
    QString PictureHtml(const TPvQjArticlePictureRec& picture);

    std::recursive_mutex m_mutex;
    pvhtml::TPvLkHTMLDocument m_doc;
    QStringList m_undo;
    QStringList m_redo;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_paragraphTags = true;
    TPvQjDefaultFontRec m_fonts;
    TPvQjEditorOptionsRec m_options;
    QByteArray m_introIcon;
    QPointer<TPvLkHTMLSourceView> m_source;
    std::uint8_t m_viewMode = 1;
    bool m_syncing = false;
    std::unique_ptr<TPvLkHTMLEditView> m_view;
    bool m_pageDirty = false;
    int m_lastAlignment = -1;
    QString m_lastFind;
    TPvQjSearchOptionsRec m_lastFindOptions;
    std::unique_ptr<IPvQjPrintPreviewForm> m_preview;
    bool m_printing = false;
    std::unique_ptr<QTemporaryDir> m_pasted;
    int m_pastedCount = 0;
    // Web pictures: the transfers, and the main-thread object their completions are queued to.
    pv::IntfPtr<IPvQjDownloadManager> m_downloads;
    QObject* m_fetchReceiver = nullptr;
};
