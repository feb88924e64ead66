/*
 * Defines the records, callback types and abstract interface through which an owner drives an
 * article editor. The owner sends content, formatting and options in by calls, and gets results
 * back through return values, reference parameters or records that serve both ways. The editor in
 * turn asks the owner for pictures, emoticons and similar things through the events, whose
 * handlers answer by filling reference parameters. The records hold plain values with defaults and
 * no logic, so keeping their fields consistent is up to whoever fills them.
 */
#pragma once
// The article editor contract, shared by the rich-text engine and the HTML editor library.
// Declarations only: slot order is binding for both implementations.
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Names alone are enough here, since these types appear only as pointers, references or a declared
// return type. Code that uses the objects themselves must include their own headers.
class QIODevice;
class QImage;
class QObject;

class QWidget;
struct IPvQjEmoticonInfo;
struct TPvQjDefaultFontRec;
struct TPvJPrintOptionRec;

// Properties travel as a list of these pairs, so their order is kept and a name can occur twice; a
// lookup by name has to decide which one counts.
struct TPvQjHTMLPropertiesRec {
    QString Name;
    QString Value;
};
using TPvQjHTMLPropertiesArray = QList<TPvQjHTMLPropertiesRec>;

// GetHyperlinkInfo fills this record and SetHyperlink takes it, so a link can be read, changed and
// written back. An untouched record means nothing selected and no link.
struct TPvQjHyperlinkInfoRec {
    std::uint8_t SelectionKind = 0; // 0 none, 1 several items, 2 one text item, 3 a picture
    std::uint8_t Linked = 0;        // read from an item that already is a link
    // The empty value has to be 255 because 0 already means a web link; a record filled with zero
    // bytes would wrongly claim one.
    std::uint8_t LinkKind = 255;    // 0 web, 1 file, 2 bookmark, 3 e-mail, 4 original picture, 255 none
    QString Text;
    QString Target;
    TPvQjHTMLPropertiesArray Properties;
};

// Carries a picture together with the link around it, so both move as one value.
struct TPvQjPictureInfoRec {
    std::int32_t PhotoId = 0;
    QString Title;
    QString Key;
    QString LocalFile;
    QString Source;
    // The default is a real kind, not an unknown one: a record left untouched reads as a local
    // album picture.
    std::uint8_t Kind = 0;     // 0 local album, 1 online album, 2 web, 3 other, 4 local file, 5/6 emoticon, 7 missing
    std::uint8_t SizeMode = 0; // 0 original, 1 enlarged, 2 reduced
    // Height stands before Width, the reverse of Qt's usual order. A picture 640 wide and 480 high
    // has Height 480 and Width 640, which matters for anyone filling the record by position.
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::int32_t OriginalHeight = 0;
    std::int32_t OriginalWidth = 0;
    TPvQjHyperlinkInfoRec Link;
    TPvQjHTMLPropertiesArray Properties;
    QString Shortcut;
};

// Id here and PhotoId inside Info are separate numbers; setting one does not set the other.
struct TPvQjArticlePictureRec {
    std::int32_t Id = 0;
    // Starts as present, so a picture that still has to be fetched must be given 1 explicitly.
    std::uint8_t DownloadState = 0; // 0 present, 1 pending, 2 failed
    TPvQjPictureInfoRec Info;
};
using TPvQjArticlePictureArray = QList<TPvQjArticlePictureRec>;

// Fonts of the stored document and of the screen: entry Font1 shows, entry Font2 is stored.
struct TPvQjCreateInfoRec {
    // A plain pointer: the record neither copies nor frees the fonts, so they must outlive the
    // Initialize call that receives them.
    const TPvQjDefaultFontRec* Fonts = nullptr;
    QIODevice* IntroTagIcon = nullptr; // PNG; may be null or empty
};

// Passed to SaveContent by reference and used in both directions. The caller lists the known
// pictures before the call and must read the list again afterwards, as its own copy is then out of
// date.
struct TPvQjContentSaveInfoRec {
    QIODevice* Stream = nullptr;
    // In: the pictures the entry holds, whose numbers stay; out: the saved document's pictures.
    TPvQjArticlePictureArray Pictures;
};

// Describes one run of text, both for formatting sent in and for the state reported by the font
// events.
struct TPvQjFontInfoRec {
    QString FontName;
    bool IsDocumentFontName = false;
    std::int32_t Size = 0;
    bool IsDocumentFontSize = false;
    // Blue is the high byte and red the low one: pure red is 0x0000FF and pure blue 0xFF0000. Qt's
    // own packed colours have red on top, so the two bytes must be swapped when converting.
    std::uint32_t Color = 0;          // BGR, low 24 bits
    // One value rather than bits, so text cannot be both superscript and subscript.
    std::uint8_t SubSuperScript = 0;  // 0 normal, 1 superscript, 2 subscript
    // Bits that add up: 3 is bold and italic, 5 is bold and underlined, 0 is plain. Test with a
    // mask, not by equality.
    std::uint8_t Style = 0;           // 1 bold, 2 italic, 4 underline, 8 strike-out
};

struct TPvQjEditorGutterOptionsRec {
    bool Visible = false;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::int32_t Value3 = 0;
    bool Flag = false;
    TPvQjFontInfoRec Font;
};

struct TPvQjSourceEditorOptionRec {
    TPvQjFontInfoRec Font;
    TPvQjEditorGutterOptionsRec Gutter;
    std::int32_t WordWrap = 0;
};

// Nests the options of the source view, which hold one font for the text and a second one inside
// the gutter record.
struct TPvQjEditorOptionsRec {
    bool EmoticonAutoChange = false;
    bool CtrlClickLinks = false;
    bool ShowBookmarks = false;
    TPvQjSourceEditorOptionRec SourceEditor;
};

// Both arrays have seven entries, so valid indexes run from 0 to 6. They start zeroed and are
// copied along with the record.
struct TPvJSupportedEditModeInfoRec {
    std::uint8_t Mode = 0;
    std::uint8_t Field1[7] = {};
    std::uint8_t Field2[7] = {};
};
using TPvJSupportedEditModeInfoArray = QList<TPvJSupportedEditModeInfoRec>;

struct TPvQjCaretStateRec {
    std::int32_t Line = 0;
    std::int32_t Column = 0;
    std::uint8_t ListKind = 0; // 0 none, 1 bullets, 2 numbering
    // Starts at -1 so that 0 stays free as a real list number; look at ListKind first to learn
    // whether there is a list at all.
    std::int32_t ListNo = -1;
};

// The InsertPictures event hands over the list by reference and the handler answers in place. A
// file it does not mark stays unaccepted.
struct TPvQjDragDropFilesRec {
    QString FileName;
    bool Accepted = false;
};
using TPvQjDragDropFilesArray = QList<TPvQjDragDropFilesRec>;

// The defaults describe a loose search: downwards from the edge, with case ignored and partial
// words allowed. Three of them are true, so clearing the record to zero bytes does not give the
// same search.
struct TPvQjSearchOptionsRec {
    bool FromEdge = true;
    bool Down = true;
    bool Continued = true;
    bool WholeWords = false;
    bool MatchCase = false;
    bool ReplaceAll = false;
};

// Holds the question and its answer together; Found starts false, so a record that was never
// searched with reads as no match.
struct TPvQjFindReplaceInfoRec {
    bool Found = false;
    QString SearchText;
    QString ReplaceWith;
    TPvQjSearchOptionsRec Options;
};

struct TPvJInsertVideoRec {
    std::int32_t Reserved = 0;
    QString MovieURL;
    QString Text;
    // Height before Width again, as in the picture record.
    std::int32_t Height = 0;
    std::int32_t Width = 0;
};

struct TPvJSaveContentToImageResultRec {
    // Success is the default, so an editor that fails to save must write 2 itself; a record nobody
    // touched reads as saved.
    std::uint8_t Code = 0; // 0 success, 2 failure
    QString Text;
};

// The events: each a callable the owner sets (code and object in one).
using TPvQjCaretPositionChangeEvent = std::function<void(const TPvQjCaretStateRec&)>;
using TPvQjCurrentFontChangeEvent = std::function<void(const TPvQjFontInfoRec&)>;
using TPvQjParaAlignmentChangeEvent = std::function<void(std::uint8_t)>;
using TPvQjGetImageInfoEvent = std::function<void(std::int32_t, bool&, TPvQjArticlePictureRec&)>;
using TPvQjResolvePictureEvent = std::function<void(const QString&, std::int32_t, TPvQjArticlePictureRec&)>;
using TPvQjNotifyEvent = std::function<void()>;
using TPvQjRegisterPictureEvent = std::function<void(const QString&, bool&, std::int32_t, TPvQjArticlePictureRec&)>;
using TPvQjGetNextPictureIdEvent = std::function<std::int32_t()>;
using TPvQjGetPlaceholderPictureEvent = std::function<void(std::int32_t, QString&)>;
using TPvQjEmoticonInsertedEvent = std::function<void(const QString&, bool)>;
// The out emoticon carries an added reference that the engine releases.
using TPvQjGetEmoticonEvent = std::function<void(const QString&, IPvQjEmoticonInfo*&)>;
using TPvQjGetEmoticonLinkEvent = std::function<void(const QString&, QString&)>;
using TPvQjCheckEmoticonTriggerEvent = std::function<void(const QString&, bool&)>;
using TPvQjReplaceEmoticonShortcutsEvent = std::function<void(const QString&, bool&, IPvQjEmoticonInfo*&)>;
using TPvQjModifiedEvent = std::function<void(QObject*, std::int32_t)>;
using TPvQjFocusExitEvent = std::function<void(QWidget*)>;
using TPvQjContextMenuRequestEvent = std::function<void(std::uint8_t, std::int32_t, std::int32_t)>;
using TPvQjCaretItemChangeEvent = std::function<void(std::uint8_t)>;
using TPvQjHintEvent = std::function<void(const QString&, std::uint8_t, bool)>;
using TPvQjTextStyleChangeEvent = std::function<void(bool, const TPvQjFontInfoRec&)>;
using TPvQjSearchResultEvent = std::function<void(std::int32_t)>;
using TPvQjReplaceAllDoneEvent = std::function<void(std::int32_t)>;
using TPvQjTidyHTMLEvent = std::function<void(std::int32_t, QString&, std::int32_t)>;
using TPvQjInsertPicturesEvent = std::function<void(TPvQjDragDropFilesArray&)>;
using TPvQjPreviewPageChangeEvent = std::function<void(std::int32_t, std::int32_t)>;
using TPvQjGetVideoHTMLEvent = std::function<void(const QString&, std::int32_t, QString&, std::int32_t)>;
// An album photo by its number: the picture record filled, found when the photo is at hand.
using TPvQjCheckPictureEvent = std::function<void(std::int32_t photoId, TPvQjArticlePictureRec& picture, bool& found)>;
// The pixel size of a picture file; both stay as they are when the file cannot be read.
using TPvQjGetPhotoFileEvent = std::function<void(const QString& fileName, std::int32_t& height, std::int32_t& width)>;
// A picture fetched from a web address, as a local file, for the owner to insert.
using TPvQjInsertPictureFromURLEvent = std::function<void(const QString& fileName)>;
// A picture file to be shown as PNG: fileName receives the converted file; false when there is none.
using TPvQjConvertPictureEvent = std::function<bool(const QString& source, QString& fileName)>;

// Turns one event into two slots, getter first: the entry for Hint declares GetOnHint and
// SetOnHint. The semicolons are part of the macro, so its uses carry none. A std::function that
// was never set throws when called, so an implementation must test it before raising the event.
#define PV_QJ_EDITOR_EVENT(Name, Type)        \
    virtual Type GetOn##Name() = 0;           \
    virtual void SetOn##Name(const Type& value) = 0;

// Adding, removing or moving a method shifts every slot after it, so such a change has to be made
// in both implementations and their callers together.
struct IPvQjEditor : IInterface {
    PV_INTERFACE(IPvQjEditor, IInterface, "{3415CD76-3929-443C-80A8-1AA356E3FEEB}")

    // Set-up and view
    virtual void Initialize(const TPvQjCreateInfoRec& info) = 0;
    // The Reserved entries occupy slots like any other method. Dropping this one would make a call
    // to IsViewCreated land in the wrong place.
    virtual void ReservedSetupOp() = 0;
    virtual bool IsViewCreated(std::uint8_t kind) = 0;
    virtual QWidget* SetHostWindow(QWidget* host) = 0;
    // Answers only through its three references. Set handle to null before the call, since there
    // is no return value to tell that no view was made.
    virtual void CreateSourceView(QWidget* host, QWidget*& handle, std::int32_t& width, std::int32_t& height) = 0;
    virtual void ApplyLayout() = 0;
    virtual QWidget* GetHandle() = 0;
    virtual bool IsModified() = 0;
    virtual bool HasPictures() = 0;
    virtual void SetFocus() = 0;
    virtual void ReservedViewOpA() = 0;
    virtual void ReservedViewOpB() = 0;
    virtual void SetHTMLParagraphTags(bool value) = 0;
    virtual void MoveCaretAfterCurrentItem() = 0;
    virtual void MoveCaretToEdge(std::uint8_t edge) = 0;
    virtual void SetContainerForm(QWidget* form) = 0;
    virtual std::int32_t GetEditorKind() = 0;
    virtual void GetCapabilities(TPvJSupportedEditModeInfoArray& modes) = 0;
    virtual void SetViewMode(std::uint8_t mode) = 0;

    // Content in and out
    virtual bool SaveHTMLForPublish(const QString& fileName, std::uint8_t flags) = 0;
    virtual bool SaveHTMLSplitAtReadMore(const QString& beforeFile, const QString& afterFile, bool simplified) = 0;
    virtual bool SplitAtReadMoreTag(QIODevice* before, QIODevice* after) = 0;
    // Returns the saved document's pictures through info, whereas SaveHTML hands them back as its
    // return value.
    virtual void SaveContent(TPvQjContentSaveInfoRec& info) = 0;
    virtual void ConditionalUndo(bool keep) = 0;
    virtual TPvQjArticlePictureArray SaveHTML(const QString& fileName, bool simplified) = 0;
    virtual void SaveToStream(QIODevice* stream) = 0;
    virtual void GetPlainText(QString& text) = 0;
    // The outcome is in result alone, whose default code means success.
    virtual void SaveSnapshot(const QString& fileName, std::int32_t width, TPvJSaveContentToImageResultRec& result,
                              std::uint8_t outputType) = 0;
    virtual void SaveTextToStream(QIODevice* stream) = 0;
    virtual void GetText(QString& text) = 0;
    virtual void LoadContent(QIODevice* stream, bool editable) = 0;
    virtual void InsertHTMLFragments(const QString& beforeFile, const QString& afterFile,
                                     const TPvQjArticlePictureArray& pictures) = 0;
    // Takes the markup itself, while InsertHTML takes the name of a file. Both parameters are
    // plain strings, so the compiler does not catch a mix-up.
    virtual bool LoadHTML(const QString& html) = 0;
    virtual void Clear() = 0;
    virtual void InsertHTML(const QString& fileName, const TPvQjArticlePictureArray& pictures) = 0;
    virtual bool ImportFile(const QString& fileName, std::uint8_t kind, bool clearFirst) = 0;
    virtual bool ExportToFile(const QString& fileName, std::uint8_t kind, bool selectionOnly, const QString& title) = 0;

    // Undo
    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;

    // Printing
    virtual std::int32_t Print(const TPvJPrintOptionRec& options, bool showDialog) = 0;
    virtual std::int32_t GetPageCount() = 0;
    virtual std::int32_t PreviewGoToPage(std::uint8_t command, std::int32_t page) = 0;
    virtual void CreatePrintPreview(QWidget* host) = 0;
    virtual void FreePrintPreview() = 0;
    virtual std::int32_t FormatPrintPreview(const TPvJPrintOptionRec& options) = 0;
    // Height comes first, against the Qt habit: a preview 800 wide and 600 high is
    // SetPrintPreviewSize(600, 800). Swapped arguments compile without a word.
    virtual void SetPrintPreviewSize(std::int32_t height, std::int32_t width) = 0;
    virtual void SetPrintPreviewZoom(std::uint8_t mode, std::int32_t percent) = 0;

    // Clipboard
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;

    // Character formatting
    virtual void SetAllCaps(bool value) = 0;
    virtual void SetTextColor(std::uint32_t color) = 0;
    virtual void SetTextBackColor(std::uint32_t color) = 0;
    virtual void SetFontName(const QString& name) = 0;
    virtual void SetFontSize(std::int32_t size) = 0;
    virtual void ClearFormatting() = 0;
    virtual void RefreshTextStyleState() = 0;
    virtual void RefreshParaStyleState() = 0;
    virtual void IncreaseFontSize() = 0;
    virtual void DecreaseFontSize() = 0;
    virtual void SetBold(bool value) = 0;
    virtual void SetItalic(bool value) = 0;
    virtual void SetUnderline(bool value) = 0;
    virtual void SetStrikeOut(bool value) = 0;
    virtual void SetSuperscript(bool value) = 0;
    virtual void SetSubscript(bool value) = 0;
    virtual void ShowFontDialog() = 0;

    // Insertions
    virtual void InsertDate() = 0;
    virtual void InsertTime() = 0;
    virtual void InsertDateTime() = 0;
    virtual void InsertHorizontalLine() = 0;
    virtual void InsertPageBreak() = 0;
    virtual void InsertSymbol() = 0;
    virtual void InsertLineBreak() = 0;

    // Tables
    virtual void ShowInsertTableDialog() = 0;
    // Rows come first: two rows of five columns is InsertTable(2, 5).
    virtual void InsertTable(std::int32_t rows, std::int32_t columns) = 0;
    virtual void InsertColumnLeft() = 0;
    virtual void InsertColumnRight() = 0;
    virtual void InsertRowAbove() = 0;
    virtual void InsertRowBelow() = 0;
    virtual void DeleteColumns() = 0;
    virtual void DeleteRows() = 0;
    virtual void MergeCells() = 0;
    virtual void SplitCells() = 0;
    // Both answers are bytes of the same type, so only their order tells the table kind from the
    // cell alignment.
    virtual void GetTableState(std::uint8_t& kind, std::uint8_t& cellAlignment) = 0;
    virtual void SetTableProperty(std::int32_t value) = 0;

    // Paragraphs
    virtual void AlignLeft() = 0;
    virtual void AlignCenter() = 0;
    virtual void AlignRight() = 0;
    virtual void Justify() = 0;
    virtual void SetParagraphBackColor(std::uint32_t color) = 0;
    virtual void ApplyFillColor(std::uint32_t color) = 0;
    virtual void ApplyQuote() = 0;
    virtual void ShowParagraphDialog() = 0;
    virtual void ShowParagraphBordersDialog() = 0;
    virtual void ToggleBullets() = 0;
    virtual void ToggleNumbering() = 0;
    virtual void ShowBulletsNumberingDialog() = 0;
    virtual void DecreaseIndent() = 0;
    virtual void IncreaseIndent() = 0;
    virtual std::int32_t GetParagraphCount() = 0;

    // Proofing
    virtual void SpellCheck() = 0;
    virtual void Thesaurus() = 0;
    virtual void IgnoreMisspelled() = 0;
    virtual void AddToDictionary(const QString& word) = 0;
    virtual void IgnoreAllMisspelled(const QString& word) = 0;

    // Find, replace and text
    virtual void FindText(const QString& text, const TPvQjSearchOptionsRec& options) = 0;
    // Takes no text or options, so an implementation has to remember those of the last FindText.
    virtual void FindNext() = 0;
    // ReplaceAll in the options chooses between one replacement and all of them, and
    // ReplaceAllDone is the event with a number to report.
    virtual void ReplaceText(const QString& text, const QString& replacement, const TPvQjSearchOptionsRec& options) = 0;
    virtual void SelectAll() = 0;
    virtual void ReplacePictureFile(const QString& oldSource, const QString& newFile) = 0;
    virtual void GetSelectedText(QString& text) = 0;
    virtual void InsertText(const QString& text, bool newParagraph) = 0;
    virtual void InsertFormattedText(const QString& text, const TPvQjFontInfoRec& font, bool newParagraph) = 0;
    virtual void AutoCorrectWord(const QString& word, bool flag) = 0;
    virtual void SetReadOnly(bool value) = 0;

    // Read-more marker
    virtual void SelectTextBeforeReadMore() = 0;
    virtual void InsertReadMoreTag() = 0;
    virtual bool RemoveReadMoreTag() = 0;
    virtual bool ToggleReadMoreMarker() = 0;
    virtual bool ReadMoreTagExists() = 0;

    // Links
    virtual bool GetHyperlinkInfo(TPvQjHyperlinkInfoRec& link) = 0;
    virtual void SetHyperlink(const TPvQjHyperlinkInfoRec& link) = 0;
    virtual void RemoveHyperlink() = 0;

    // Pictures, emoticons, video
    virtual bool GetSelectedPicture(TPvQjArticlePictureRec& picture) = 0;
    virtual void ReservedPictureOpA() = 0;
    virtual void InsertPicture(const TPvQjArticlePictureRec& picture, bool select) = 0;
    virtual void ReplacePicture(const TPvQjArticlePictureRec& picture) = 0;
    virtual void InsertEmoticon(IPvQjEmoticonInfo* emoticon) = 0;
    virtual void InsertVideo(const TPvJInsertVideoRec& video) = 0;
    virtual std::int32_t ReservedPictureOpB(std::int32_t value) = 0;
    virtual void ReservedPictureOpC(std::int32_t value1, std::int32_t value2) = 0;

    // Bookmarks
    virtual bool GetCurrentBookmark(QString& name) = 0;
    virtual void InsertBookmark(const QString& name) = 0;
    // The old name comes first; both are strings, so a swap goes unnoticed by the compiler.
    virtual void RenameBookmark(const QString& oldName, const QString& newName) = 0;
    virtual void DeleteBookmark(const QString& name) = 0;
    virtual void GoToBookmark(const QString& name) = 0;
    virtual void GetBookmarks(QStringList& names) = 0;

    // Options and fonts
    virtual void GetEditorOptions(TPvQjEditorOptionsRec& options) = 0;
    // Takes the whole record, so begin with GetEditorOptions and change the wanted field. A fresh
    // record would also send its defaults, such as false for ShowBookmarks, for everything not
    // filled in.
    virtual void SetEditorOptions(const TPvQjEditorOptionsRec& options) = 0;
    virtual void GetDefaultFont(TPvQjDefaultFontRec& fonts) = 0;
    virtual void SetDefaultFont(const TPvQjDefaultFontRec& fonts) = 0;
    virtual void ReservedFontOp() = 0;
    // The icon goes in as a PNG device at Initialize and comes out here as an image; callers need
    // the QImage header, as this one only names the type.
    virtual QImage GetIntroTagIcon() = 0;
    // This setter and the next two match the first three fields of TPvQjEditorOptionsRec and
    // change one option without sending the rest.
    virtual void SetEmoticonAutoChange(bool value) = 0;
    virtual void SetCtrlClickLinks(bool value) = 0;
    virtual void SetShowBookmarks(bool value) = 0;

    // Events, each as getter then setter
    PV_QJ_EDITOR_EVENT(CaretPositionChange, TPvQjCaretPositionChangeEvent)
    PV_QJ_EDITOR_EVENT(CurrentFontChange, TPvQjCurrentFontChangeEvent)
    PV_QJ_EDITOR_EVENT(ParaAlignmentChange, TPvQjParaAlignmentChangeEvent)
    PV_QJ_EDITOR_EVENT(GetImageInfo, TPvQjGetImageInfoEvent)
    PV_QJ_EDITOR_EVENT(ResolvePicture, TPvQjResolvePictureEvent)
    PV_QJ_EDITOR_EVENT(CheckPicture, TPvQjCheckPictureEvent)
    PV_QJ_EDITOR_EVENT(RegisterPicture, TPvQjRegisterPictureEvent)
    PV_QJ_EDITOR_EVENT(GetNextPictureId, TPvQjGetNextPictureIdEvent)
    PV_QJ_EDITOR_EVENT(GetPlaceholderPicture, TPvQjGetPlaceholderPictureEvent)
    PV_QJ_EDITOR_EVENT(EmoticonInserted, TPvQjEmoticonInsertedEvent)
    PV_QJ_EDITOR_EVENT(GetEmoticon, TPvQjGetEmoticonEvent)
    PV_QJ_EDITOR_EVENT(GetEmoticonLink, TPvQjGetEmoticonLinkEvent)
    PV_QJ_EDITOR_EVENT(CheckEmoticonTrigger, TPvQjCheckEmoticonTriggerEvent)
    PV_QJ_EDITOR_EVENT(ReplaceEmoticonShortcuts, TPvQjReplaceEmoticonShortcutsEvent)
    PV_QJ_EDITOR_EVENT(Modified, TPvQjModifiedEvent)
    PV_QJ_EDITOR_EVENT(FocusEnter, TPvQjNotifyEvent)
    PV_QJ_EDITOR_EVENT(FocusExit, TPvQjFocusExitEvent)
    PV_QJ_EDITOR_EVENT(ContextMenuRequest, TPvQjContextMenuRequestEvent)
    PV_QJ_EDITOR_EVENT(CaretItemChange, TPvQjCaretItemChangeEvent)
    PV_QJ_EDITOR_EVENT(GetPopupMenu, TPvQjNotifyEvent)
    PV_QJ_EDITOR_EVENT(Hint, TPvQjHintEvent)
    PV_QJ_EDITOR_EVENT(HintEnd, TPvQjNotifyEvent)
    PV_QJ_EDITOR_EVENT(TextStyleChange, TPvQjTextStyleChangeEvent)
    PV_QJ_EDITOR_EVENT(GetPhotoFile, TPvQjGetPhotoFileEvent)
    PV_QJ_EDITOR_EVENT(ReservedEventA, TPvQjNotifyEvent)
    PV_QJ_EDITOR_EVENT(SearchResult, TPvQjSearchResultEvent)
    PV_QJ_EDITOR_EVENT(ReplaceAllDone, TPvQjReplaceAllDoneEvent)
    PV_QJ_EDITOR_EVENT(TidyHTML, TPvQjTidyHTMLEvent)
    PV_QJ_EDITOR_EVENT(InsertPictures, TPvQjInsertPicturesEvent)
    PV_QJ_EDITOR_EVENT(InsertPictureFromURL, TPvQjInsertPictureFromURLEvent)
    PV_QJ_EDITOR_EVENT(ReservedEventB, TPvQjConvertPictureEvent)
    PV_QJ_EDITOR_EVENT(PreviewPageChange, TPvQjPreviewPageChangeEvent)
    PV_QJ_EDITOR_EVENT(GetVideoHTML, TPvQjGetVideoHTMLEvent)
};

#undef PV_QJ_EDITOR_EVENT
