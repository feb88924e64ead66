/*
 * Carries one article between its stored data, an editor and HTML files. A caller initialises a
 * task with the database token, starts an article with New or Load, puts its content into an
 * editor, works on it and saves or publishes. The article's data sits behind a properties object
 * and travels in TPvQjArticleInfoRec, while editing goes through the task interfaces and news
 * comes back through std::function events. Operations and events are rows of macro tables,
 * expanded once as pure virtual methods and again as overrides in the implementing class, so a row
 * fixes both signatures.
 */
#pragma once
// The article task's interfaces and records: the full interface, the editor window's subset and the
// seven operations of background tasks, plus the article's record object. Slot order is binding.
#include "companion/PvLkHTMLEditor/IPvQjEditor.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvQjDataClasses.h"
#include "editor/PvJPrintOptionRec.h"
#include "editor/PvLkBlogPostList.h"
#include "editor/PvQjArticleTaskPictureItem.h"
#include "foundation/PvLkTypeSubSystem.h"
#include "platform/Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Declarations are enough for these types because this header names them just in pointers,
// references, list aliases and function signatures. Code that creates such a list or fills such a
// record has to include the full definition itself.
class QIODevice;
class QWidget;
struct TPvQjDefaultFontRec;
struct TPvIGVImagesRec;
using TPvIGVImagesArray = QList<TPvIGVImagesRec>;
struct TPvLkTagProviderRec;

// Id and name travel together here, so SetCollectionInfo can hand over both at once, while
// SetCollectionId supplies the number alone.
struct TPvQjArticleCollectionInfoRec {
    std::int32_t Id = 0;
    QString Name;
};

struct TPvQjArticleCategoryInfoRec {
    std::int32_t Id = 0;
    QString Name;
    // As the category views report a row.
    std::int32_t Pid = 0;
    std::uint8_t CategoryType = 0;
    // Part of the row and not of the category itself: the same category can be selected in one
    // list and not in another.
    bool Selected = false;
};
using TPvQjArticleCategoryInfoArray = QList<TPvQjArticleCategoryInfoRec>;

// All members are values, so a copy of this record is independent of the article it came from,
// unlike the stream pointers in TPvQjArticleInfoRec.
struct TPvJAttachmentInfoRec {
    std::int32_t Value = 0;
    std::uint8_t Flag = 0;
    QStringList Resources1;
    QStringList Resources2;
};

// First byte not 0: no publication time chosen; otherwise DateTime is the chosen one.
struct TPvQjPublicationTimeRec {
    // The flag reads the reverse way, and a new record starts at 1. DateTime counts just when this
    // is 0: with NotChosen 1 and DateTime 0.0 there is no time at all, not a time of zero. Code
    // that sets DateTime must also clear this byte, or the chosen time is ignored.
    std::uint8_t NotChosen = 1;
    double DateTime = 0.0;
};

// One article. Both streams are owned by the properties object that hands the record out.
struct TPvQjArticleInfoRec {
    // Decides which editor the content belongs to, and TPvQjHTMLFilesRec carries a field of the
    // same name for content in files. A new record means rich text because the default is 0.
    std::uint8_t ArticleType = 0; // 0 rich text, 1 HTML, 50, 51
    std::uint8_t Draft = 0;
    std::uint8_t Locked = 0;
    std::uint8_t ExtraFlag = 0;
    QString Title;
    QString ExtraText;
    QString PlainText;
    QString Excerpt;
    // Copying the record copies this pointer and not the bytes behind it. Two copies therefore
    // share one device and one read position, and neither may delete it or use it after the
    // properties object is gone. A reader that needs the start of the content should not count on
    // the position left by the previous user.
    QIODevice* ContentStream = nullptr;
    // Shared between copies of the record in the same way as ContentStream, and null until a
    // properties object supplies it.
    QIODevice* SecondStream = nullptr;
    TPvLkTagInfoArray Tags;
    TPvLkArticlePingServerInfoArray PingServers;
    // Not a plain boolean: a new record holds 255, which differs from both 0 and 1. Testing it as
    // a bool would turn the untouched 255 into true, so compare with exact values. AllowPings
    // below follows the same pattern.
    std::uint8_t AllowComments = 255;
    std::uint8_t AllowPings = 255;
    // Date and time of the entry are separate values with separate accessors. A date can be set
    // while EntryTime still holds its no-time mark, so the two must not be added together before
    // EntryTime has been checked.
    double EntryDate = 0.0;
    // Zero cannot serve as the empty mark, since it is an ordinary value for a time. Compare with
    // -70000.0 before doing arithmetic or formatting.
    double EntryTime = -70000.0; // -70000.0: no time set
    // Stored as two fields here, though the properties interface offers the save moment as the
    // single value of GetSaveDateTime and SetSaveDateTime.
    double SaveDate = 0.0;
    double SaveTime = 0.0;
    std::int32_t ExtraNumber = 0;
    // The id behind GetCollectionId lives in this record; there is no second collection field to
    // keep in step.
    TPvQjArticleCollectionInfoRec CollectionInfo;
    TPvQjArticleCategoryInfoArray Categories;
    TPvQjArticlePictureArray Pictures;
    // Mood, weather and temperature start at 105, 205 and 28, so clearing a record to zeros does
    // not give the same state as constructing a new one. Reset by assigning a fresh
    // TPvQjArticleInfoRec.
    std::int32_t Mood = 105;
    std::int32_t Weather = 205;
    std::int32_t Temperature = 28;
    std::int32_t TemperatureUnit = 0;
    std::int32_t ArticleId = 0;
    // A new record is in editing mode, so a viewing, background or import task has to set the mode
    // explicitly.
    std::uint8_t TaskMode = 0; // 0 editing, 1 viewing, 2 background, 3 import
    QString Slug;
    std::int32_t ExtraNumber2 = 0;
    QString PostPassword;
    // Starts with no time chosen through the default of its own type, so nothing has to be set
    // here for an article without a publication time.
    TPvQjPublicationTimeRec PublicationTime;
    // Starts at the same value that EntryTime uses for no time set, so check for it before showing
    // or comparing the moment.
    double LastPublishDateTime = -70000.0;
    TPvJAttachmentInfoRec AttachmentInfo;
};

// Bundles the article record with an optional list of blog posts, so that GetPropertiesRec and
// SetPropertiesRec can move both in one call.
struct TPvQjArticleTaskPropertiesRec {
    TPvQjArticleInfoRec Info;
    // Serves as a request as well as a result. The caller points it at a list of its own before
    // GetPropertiesRec, and the posts go into that list; left null, just Info is filled. The
    // record does not own the list, so the list has to live as long as the pointer is used.
    QList<TPvQjPostPropertyInfoRec>* Posts = nullptr; // filled by GetPropertiesRec when given
};

// HTML of an article in files, both directions.
struct TPvQjHTMLFilesRec {
    std::uint8_t ArticleType = 0;
    // IntroFile and MoreFile are the two halves of an article divided at the read-more mark; when
    // such files replace the content, the halves are joined again with the mark between them. The
    // three members hold file names and not HTML, so the files must still exist when the record is
    // used.
    QString IntroFile;
    QString MoreFile;
    QString HTMLFile;
    // Travels with the file names so that the receiver knows which pictures the HTML refers to, as
    // article picture records and not just as addresses inside the markup.
    TPvQjArticlePictureArray Pictures;
    std::int32_t FootnoteOptions = 0;
};

// One row of the tag chooser filled by GetTagSelection. The mark is kept beside the name, so the
// whole list can be shown with the chosen tags ticked, which a list of chosen names alone would
// not allow.
struct TPvLkTagListSelectionRec {
    QString Name;
    std::int32_t Value = 0;
    bool Selected = false;
};
using TPvLkTagListSelectionArray = QList<TPvLkTagListSelectionRec>;

// Kind decides which list counts. Sources serves kinds 1, 2 and 4, which leaves PhotoIds for the
// stored photos of kind 0. With Kind 2, for example, Sources holds the web address and PhotoIds
// has no part in it.
struct TPvQjInsertPictureSelectionRec {
    QList<std::int32_t> PhotoIds;
    // Files (kind 4), the web address (kind 2) or the web-album photos' addresses (kind 1).
    QStringList Sources;
    // The numbers have a gap: 3 is not a listed kind, so do not loop over the range or use the
    // value as an index. The default 0 means stored photos, so a caller that fills Sources must
    // also set Kind.
    std::uint8_t Kind = 0; // 0 stored photos, 1 web-album photos, 2 a web address, 4 files
    // Height is declared before Width. A positional initialiser has to follow that order, and
    // since both are 32-bit integers the compiler does not notice when they are swapped.
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    std::int32_t Value = 0;
    // The user asked to set size and other properties before the picture goes in.
    bool ShowProperties = false;
};

// Describes one view the editor window can offer. BuildContainerList fills an array of these, and
// the window uses the view number to pair a caption with a panel and to call SwitchView.
struct TPvQjEditorEditModeRec {
    std::uint8_t View = 0;
    QString Caption;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::int32_t Value3 = 0;
    // Both arrays start as seven zero bytes and are part of the record, so copying the record
    // copies them too. Index them from 0 to 6.
    std::uint8_t Part1[7] = {};
    std::uint8_t Part2[7] = {};
};
using TPvQjEditorEditModeArray = QList<TPvQjEditorEditModeRec>;

// The panels of the editor window; a view goes into the first panel whose tag equals its number.
struct TPvQjContainerRec {
    // A plain pointer that does not keep the widget alive, so a panel has to outlast the task's
    // use of it. It also starts as null, and a record left at its defaults has Tag 0 and would be
    // the match for view 0, so fill both members before adding the record to the list.
    QWidget* Panel = nullptr;
    // View numbers are 8-bit, so a tag outside 0 to 255 can never match a view. When two panels
    // share a tag, the earlier one in the list wins, which makes the order of the list matter.
    std::int32_t Tag = 0;
};
using TPvQjContainerListArray = QList<TPvQjContainerRec>;

// The task's events.
using TPvQjTaskEditHyperlinkEvent = std::function<void(std::uint8_t& action, TPvQjHyperlinkInfoRec& link)>;
using TPvQjTaskEditPictureEvent = std::function<void(std::uint8_t mode, std::uint8_t& action, TPvQjPictureInfoRec& info)>;
using TPvQjTaskFinishedEvent = std::function<void(std::int32_t state)>;
using TPvQjTaskGetEmoticonImagesEvent = std::function<void(std::uint8_t set, TPvIGVImagesArray& images)>;
using TPvQjTaskGetEmoticonByIdEvent = std::function<void(std::int32_t id, pv::IntfPtr<IPvQjEmoticonInfo>& emoticon)>;
using TPvQjTaskGetEmoticonEvent = std::function<void(const QString& text, pv::IntfPtr<IPvQjEmoticonInfo>& emoticon)>;
using TPvQjTaskFindEmoticonEvent =
    std::function<void(const QString& text, bool& found, pv::IntfPtr<IPvQjEmoticonInfo>& emoticon)>;
using TPvQjTaskTagListEvent = std::function<void(QStringList& tags)>;
using TPvQjTaskTagNameEvent = std::function<void(const QString& name)>;
using TPvQjTaskTagProvidersEvent = std::function<void(QList<TPvLkTagProviderRec>& providers)>;
using TPvQjTaskCloseWindowEvent = std::function<void(bool discard, std::int32_t value)>;
using TPvQjTaskHintEvent = std::function<void(const QString& text, bool value)>;
using TPvQjTaskResolvePictureEvent = std::function<void(std::int32_t articleId, const QString& source,
                                                        std::int32_t allowDownload, TPvQjArticlePictureRec& picture,
                                                        bool& found)>;
using TPvQjTaskDownloadFileEvent = std::function<void(const QString& url, QString& localFile)>;
using TPvQjTaskCheckPictureEvent =
    std::function<void(std::int32_t articleId, std::int32_t photoId, TPvQjArticlePictureRec& picture, bool& found)>;
using TPvQjTaskGetImageInfoEvent =
    std::function<void(std::int32_t articleId, std::int32_t pictureId, bool& found, TPvQjArticlePictureRec& picture)>;
using TPvQjTaskBlogPostsChangedEvent = std::function<std::int32_t()>;
using TPvQjTaskGetIntroTagIconEvent = std::function<void(QIODevice* stream)>;
using TPvQjTaskTitleFontChangeEvent = std::function<void(const TPvQjDefaultFontRec& font)>;
using TPvQjTaskViewCreatedEvent =
    std::function<void(std::uint8_t view, QWidget* handle, std::int32_t value1, std::int32_t value2)>;

// The record object of one article: single values through getter and setter pairs, the whole
// article through GetArticleInfo and the two PropertiesRec calls, and storage through Load, Save
// and SaveAsImported. The task hands it out through GetProperties, so the window, a background
// task and the task itself can work on the same article data.
struct IPvQjArticleTaskProperties : IInterface {
    // The id belongs to this exact list of methods in this exact order. Inserting, removing or
    // moving a method changes the slots of those after it, so callers and implementation must be
    // rebuilt together.
    PV_INTERFACE(IPvQjArticleTaskProperties, IInterface, "{730D7CA9-A3A4-4CC1-AE81-F4BB3D60A9B5}")
    virtual std::int32_t ReloadBlogPosts() = 0;
    virtual std::uint8_t GetArticleType() = 0;
    virtual void SetArticleType(std::uint8_t value) = 0;
    virtual std::uint8_t GetTaskMode() = 0;
    virtual void SetTaskMode(std::uint8_t value) = 0;
    // The id is a plain number that SetArticleId can change without any content being passed; Load
    // is the call that takes an id in order to fetch an article.
    virtual std::int32_t GetArticleId() = 0;
    virtual void SetArticleId(std::int32_t value) = 0;
    virtual std::int32_t GetExtraNumber() = 0;
    virtual void SetExtraNumber(std::int32_t value) = 0;
    virtual QString GetTitle() = 0;
    virtual void SetTitle(const QString& value) = 0;
    // Has no setter because the title is set in plain form through SetTitle. Use this form where
    // the title goes into HTML, as the preview page does with its encoded title, and GetTitle
    // elsewhere.
    virtual QString GetEncodedTitle() = 0;
    virtual double GetEntryDate() = 0;
    virtual void SetEntryDate(double value) = 0;
    virtual double GetEntryTime() = 0;
    virtual void SetEntryTime(double value) = 0;
    virtual QString GetExtraText() = 0;
    virtual void SetExtraText(const QString& value) = 0;
    virtual std::uint8_t GetDraft() = 0;
    virtual void SetDraft(std::uint8_t value) = 0;
    virtual std::uint8_t GetLocked() = 0;
    virtual void SetLocked(std::uint8_t value) = 0;
    virtual std::uint8_t GetExtraFlag() = 0;
    virtual void SetExtraFlag(std::uint8_t value) = 0;
    // A shortcut to the Id inside the collection record, for callers that do not need the name.
    virtual std::int32_t GetCollectionId() = 0;
    // Passes a number and no name. A caller that already knows both should use SetCollectionInfo,
    // so that Id and Name arrive as a matching pair.
    virtual void SetCollectionId(std::int32_t value) = 0;
    virtual TPvQjArticleCollectionInfoRec GetCollectionInfo() = 0;
    virtual void SetCollectionInfo(const TPvQjArticleCollectionInfoRec& value) = 0;
    // Returned by value, like the tags, ping servers and pictures. Changing the returned list
    // leaves the article untouched; to change one category, get the list, edit it and pass the
    // whole of it to SetCategories.
    virtual TPvQjArticleCategoryInfoArray GetCategories() = 0;
    virtual void SetCategories(const TPvQjArticleCategoryInfoArray& value) = 0;
    virtual TPvLkTagInfoArray GetTags() = 0;
    virtual void SetTags(const TPvLkTagInfoArray& value) = 0;
    virtual TPvLkArticlePingServerInfoArray GetPingServers() = 0;
    virtual void SetPingServers(const TPvLkArticlePingServerInfoArray& value) = 0;
    // Can answer 255 as well as 0 or 1, because that is where the record's field starts; see the
    // field before treating the result as a bool.
    virtual std::uint8_t GetAllowComments() = 0;
    virtual void SetAllowComments(std::uint8_t value) = 0;
    virtual std::uint8_t GetAllowPings() = 0;
    virtual void SetAllowPings(std::uint8_t value) = 0;
    virtual std::int32_t GetPictureItemId(std::int32_t pictureId) = 0;
    // The picture is filled in place, and the signature has no found flag, unlike the
    // OnGetImageInfo and OnCheckPicture events, which report a miss through one.
    virtual void GetPicture(std::int32_t pictureId, TPvQjArticlePictureRec& picture) = 0;
    // Takes no separate id, so the record itself has to say which picture it stands for.
    // SetPictures, in contrast, receives a complete list.
    virtual void SetPicture(const TPvQjArticlePictureRec& picture) = 0;
    virtual TPvQjArticlePictureArray GetPictures() = 0;
    virtual void SetPictures(const TPvQjArticlePictureArray& value) = 0;
    virtual std::int32_t GetMood() = 0;
    virtual void SetMood(std::int32_t value) = 0;
    virtual std::int32_t GetWeather() = 0;
    virtual void SetWeather(std::int32_t value) = 0;
    virtual std::int32_t GetTemperature() = 0;
    virtual void SetTemperature(std::int32_t value) = 0;
    virtual std::int32_t GetTemperatureUnit() = 0;
    virtual void SetTemperatureUnit(std::int32_t value) = 0;
    virtual QString GetPlainText() = 0;
    virtual void SetPlainText(const QString& value) = 0;
    virtual QString GetExcerpt() = 0;
    virtual void SetExcerpt(const QString& value) = 0;
    // Hands out the object's own device and not a copy. The caller must not delete it, and reading
    // or writing moves the position for everyone else who holds the pointer.
    virtual QIODevice* GetContentStream() = 0;
    virtual void SetContentStream(QIODevice* stream) = 0;
    virtual QIODevice* GetSecondStream() = 0;
    virtual void SetSecondStream(QIODevice* stream) = 0;
    virtual QString GetSlug() = 0;
    virtual void SetSlug(const QString& value) = 0;
    virtual QString GetPostPassword() = 0;
    virtual void SetPostPassword(const QString& value) = 0;
    // The record has to be read as a pair: look at NotChosen first and at DateTime only when it is
    // 0.
    virtual TPvQjPublicationTimeRec GetPublicationTime() = 0;
    virtual void SetPublicationTime(const TPvQjPublicationTimeRec& value) = 0;
    virtual double GetLastPublishDateTime() = 0;
    virtual void SetLastPublishDateTime(double value) = 0;
    // One value for what the article record keeps as SaveDate and SaveTime.
    virtual double GetSaveDateTime() = 0;
    virtual void SetSaveDateTime(double value) = 0;
    virtual TPvJAttachmentInfoRec GetAttachmentInfo() = 0;
    virtual void SetAttachmentInfo(const TPvJAttachmentInfoRec& value) = 0;
    virtual bool IsNew() = 0;
    // Fills the caller's record. Its texts and lists are the caller's to keep, but the two stream
    // members still point at devices owned by this object, so they are valid no longer than it is.
    virtual void GetArticleInfo(TPvQjArticleInfoRec& info) = 0;
    virtual pv::IntfPtr<IPvLkBlogPostList> GetBlogPostList() = 0;
    // Takes the id of an entry in the blog list, whereas ReloadPostProperty takes the id of a post
    // property. Both are plain 32-bit integers, so the compiler does not catch one passed for the
    // other.
    virtual std::int32_t AddBlogPost(std::int32_t blogListId) = 0;
    virtual void ReloadPostProperty(std::int32_t postPropertyId) = 0;
    // The parameter is read before it is written: set rec.Posts to a list to receive the posts, or
    // leave it null to get the article alone.
    virtual void GetPropertiesRec(TPvQjArticleTaskPropertiesRec& rec) = 0;
    virtual void SetPropertiesRec(const TPvQjArticleTaskPropertiesRec& rec) = 0;
    // Starts an article from a collection, and NewOnDate from a date. The task's New carries both
    // values, together with a kind, in a single call.
    virtual void NewInCollection(std::int32_t collectionId) = 0;
    virtual void NewOnDate(double date) = 0;
    virtual void Load(std::int32_t articleId) = 0;
    // The result has to be checked by the caller, because a save that did not happen is reported
    // here as false. SaveAsImported gives no such answer.
    virtual bool Save() = 0;
    virtual void SaveAsImported() = 0;
};

// Operation table: M(kind, result, name, parameters, arguments) for operations, E(name, type) for an
// event's getter and setter. Kinds: FWD passes the call to the active editor, OWN has logic of its
// own, NOP does nothing.
#define PVAT_OPS_A(M, E)                                                                                  \
    M(OWN, void, Initialize, (const TPvQjDBAuthenticateToken& token), (token))                              \
    M(OWN, void, NotifyHTMLEditorLibrary, (), ())                                                            \
    M(OWN, void, SetContainers, (const TPvQjContainerListArray& panels), (panels))                           \
    M(OWN, void, Finish, (), ())                                                                             \
    M(OWN, void, SetThemeColors, (std::uint32_t c1, std::uint32_t c2, std::uint32_t c3), (c1, c2, c3))      \
    M(NOP, void, ReservedTaskOpA, (), ())                                                                    \
    M(OWN, void, New, (std::uint8_t kind, std::uint8_t articleType, std::int32_t collectionId, double date), \
      (kind, articleType, collectionId, date))                                                               \
    M(OWN, void, Load, (std::int32_t articleId), (articleId))                                                \
    M(OWN, void, LoadContentIntoEditor, (bool editable), (editable))                                         \
    M(OWN, std::int32_t, ReloadBlogPosts, (), ())                                                            \
    M(OWN, void, CreateRichTextEditor, (), ())                                                               \
    M(OWN, void, ReleaseEditor, (std::uint8_t kind), (kind))                                                 \
    M(FWD, QWidget*, GetHandle, (), ())                                                                      \
    M(OWN, std::int32_t, GetEditorKind, (), ())                                                              \
    M(OWN, void, BuildContainerList, (TPvQjEditorEditModeArray & modes), (modes))                           \
    M(FWD, bool, IsModified, (), ())                                                                         \
    M(FWD, bool, HasPictures, (), ())                                                                        \
    M(OWN, void, RefreshView, (), ())                                                                        \
    M(OWN, void, SwitchView, (std::uint8_t view), (view))                                                    \
    M(FWD, void, ReservedViewOpA, (), ())                                                                    \
    M(FWD, void, ReservedViewOpB, (), ())                                                                    \
    M(FWD, void, ApplyLayout, (), ())                                                                        \
    M(OWN, void, SetEditorFont, (const TPvQjFontInfoRec& font), (font))                                      \
    M(OWN, void, SetWordWrap, (bool value), (value))                                                         \
    M(FWD, void, MoveCaretToEdge, (std::uint8_t edge), (edge))                                               \
    M(FWD, bool, CanUndo, (), ())                                                                            \
    M(FWD, bool, CanRedo, (), ())                                                                            \
    M(FWD, void, Undo, (), ())                                                                               \
    M(FWD, void, Redo, (), ())                                                                               \
    M(OWN, std::int32_t, PrintArticle, (const TPvJPrintOptionRec& options), (options))                      \
    M(OWN, void, PrintCurrent, (), ())                                                                       \
    M(FWD, std::int32_t, GetPageCount, (), ())                                                               \
    M(FWD, std::int32_t, PreviewGoToPage, (std::uint8_t command, std::int32_t page), (command, page))       \
    M(FWD, void, CreatePrintPreview, (QWidget * host), (host))                                               \
    M(NOP, void, ReservedTaskOpB, (), ())                                                                    \
    M(OWN, void, ShowWindow, (), ())                                                                         \
    M(OWN, void, RequestClose, (bool discard, std::int32_t value), (discard, value))                        \
    M(OWN, void, FormatPreview, (), ())                                                                      \
    M(FWD, void, FreePrintPreview, (), ())                                                                   \
    M(FWD, void, SetPrintPreviewSize, (std::int32_t height, std::int32_t width), (height, width))           \
    M(FWD, void, SetPrintPreviewZoom, (std::uint8_t mode, std::int32_t percent), (mode, percent))           \
    M(FWD, void, SetEmoticonAutoChange, (bool value), (value))                                               \
    M(FWD, void, SetCtrlClickLinks, (bool value), (value))                                                   \
    M(FWD, void, SetShowBookmarks, (bool value), (value))                                                    \
    M(OWN, bool, Save, (), ())                                                                               \
    M(OWN, void, GetPublishHTML, (bool simplified, bool split, TPvQjHTMLFilesRec& files), (simplified, split, files)) \
    M(FWD, void, SaveToStream, (QIODevice * stream), (stream))                                               \
    M(OWN, void, GetImportFileFilter, (QString & filter), (filter))                                          \
    M(OWN, bool, ImportFile, (const QString& fileName, bool flag, QString& title, double& modifiedTime),    \
      (fileName, flag, title, modifiedTime))                                                                 \
    M(OWN, void, GetExportFileFilter, (QString & filter), (filter))                                          \
    M(OWN, bool, ExportToFile, (const QString& fileName, std::int32_t filterIndex, bool flag),              \
      (fileName, filterIndex, flag))                                                                         \
    M(OWN, void, BuildPreviewHTML, (const QString& location, bool builtInPage), (location, builtInPage))

// Both the full interface and the window's subset expand this table, so a new row shifts the later
// slots in both. Neighbouring rows may differ in kind: Cut and Paste go straight to the active
// editor while Copy has a body of its own, and likewise ReplaceText and FindText in the next
// table. Check the kind before assuming that a call does nothing but forward.
#define PVAT_OPS_B(M, E)                                                                                  \
    M(FWD, void, Cut, (), ())                                                                                \
    M(OWN, void, Copy, (), ())                                                                               \
    M(FWD, void, Paste, (), ())                                                                              \
    M(FWD, void, SetAllCaps, (bool value), (value))                                                          \
    M(FWD, void, SetTextColor, (std::uint32_t color), (color))                                               \
    M(FWD, void, SetTextBackColor, (std::uint32_t color), (color))                                           \
    M(OWN, void, SetFontName, (const QString& name), (name))                                                 \
    M(FWD, void, SetFontSize, (std::int32_t size), (size))                                                   \
    M(FWD, void, ClearFormatting, (), ())                                                                    \
    M(FWD, void, IncreaseFontSize, (), ())                                                                   \
    M(FWD, void, DecreaseFontSize, (), ())                                                                   \
    M(FWD, void, SetBold, (bool value), (value))                                                             \
    M(FWD, void, SetItalic, (bool value), (value))                                                           \
    M(FWD, void, SetUnderline, (bool value), (value))                                                        \
    M(FWD, void, SetStrikeOut, (bool value), (value))                                                        \
    M(FWD, void, SetSuperscript, (bool value), (value))                                                      \
    M(FWD, void, SetSubscript, (bool value), (value))                                                        \
    M(OWN, void, SetDefaultFont, (const TPvQjDefaultFontRec& font), (font))                                  \
    M(FWD, void, ShowFontDialog, (), ())                                                                     \
    M(FWD, void, RefreshTextStyleState, (), ())                                                              \
    M(FWD, void, RefreshParaStyleState, (), ())                                                              \
    M(FWD, void, InsertDate, (), ())                                                                         \
    M(FWD, void, InsertTime, (), ())                                                                         \
    M(FWD, void, InsertDateTime, (), ())                                                                     \
    M(FWD, void, InsertHorizontalLine, (), ())                                                               \
    M(FWD, void, InsertPageBreak, (), ())                                                                    \
    M(FWD, void, InsertSymbol, (), ())                                                                       \
    M(FWD, void, InsertLineBreak, (), ())                                                                    \
    M(FWD, void, ShowInsertTableDialog, (), ())                                                              \
    M(FWD, void, InsertTable, (std::int32_t rows, std::int32_t columns), (rows, columns))                   \
    M(FWD, void, InsertColumnLeft, (), ())                                                                   \
    M(FWD, void, InsertColumnRight, (), ())                                                                  \
    M(FWD, void, InsertRowAbove, (), ())                                                                     \
    M(FWD, void, InsertRowBelow, (), ())                                                                     \
    M(FWD, void, DeleteColumns, (), ())                                                                      \
    M(FWD, void, DeleteRows, (), ())                                                                         \
    M(FWD, void, MergeCells, (), ())                                                                         \
    M(FWD, void, SplitCells, (), ())                                                                         \
    M(FWD, void, GetTableState, (std::uint8_t & kind, std::uint8_t & alignment), (kind, alignment))         \
    M(FWD, void, SetTableProperty, (std::int32_t value), (value))                                            \
    M(OWN, void, EditHyperlink, (std::uint8_t defaultKind), (defaultKind))                                   \
    M(OWN, void, RemoveHyperlink, (), ())                                                                    \
    M(OWN, bool, HasHyperlink, (), ())                                                                       \
    M(OWN, void, InsertPictureSelection, (const TPvQjInsertPictureSelectionRec& selection, bool last),       \
      (selection, last))                                                                                     \
    M(OWN, void, InsertArticlePicture, (const TPvQjArticlePictureRec& picture, bool last), (picture, last)) \
    M(OWN, void, UpdateArticlePicture, (const TPvQjArticlePictureRec& picture), (picture))                  \
    M(OWN, void, EditPictureProperties, (), ())                                                              \
    M(FWD, bool, GetSelectedPicture, (TPvQjArticlePictureRec & picture), (picture))                         \
    M(OWN, void, GetSelectedPictureRec, (TPvQjArticlePictureRec & picture), (picture))                      \
    M(FWD, void, InsertVideo, (const TPvJInsertVideoRec& video), (video))                                    \
    M(OWN, void, GetEmoticonImages, (std::uint8_t set, TPvIGVImagesArray& images), (set, images))           \
    M(OWN, void, InsertEmoticon, (std::int32_t id), (id))                                                    \
    M(FWD, std::int32_t, ReservedPictureOpB, (std::int32_t value), (value))                                  \
    M(FWD, void, ReservedPictureOpC, (std::int32_t value1, std::int32_t value2), (value1, value2))          \
    M(FWD, bool, GetCurrentBookmark, (QString & name), (name))                                               \
    M(FWD, void, InsertBookmark, (const QString& name), (name))                                              \
    M(FWD, void, RenameBookmark, (const QString& oldName, const QString& newName), (oldName, newName))      \
    M(FWD, void, DeleteBookmark, (const QString& name), (name))                                              \
    M(OWN, void, GoToBookmark, (const QString& name), (name))                                                \
    M(FWD, void, GetBookmarks, (QStringList & names), (names))

// Shared by both interfaces like the table before it. A forwarded row needs a method of the same
// name and matching parameters in IPvQjEditor, because the override is nothing more than that call
// on the active editor. The no-op kind suits void results alone, since its body is empty and
// returns nothing.
#define PVAT_OPS_C(M, E)                                                                                  \
    M(FWD, void, AlignLeft, (), ())                                                                          \
    M(FWD, void, AlignCenter, (), ())                                                                        \
    M(FWD, void, AlignRight, (), ())                                                                         \
    M(FWD, void, Justify, (), ())                                                                            \
    M(FWD, void, SetParagraphBackColor, (std::uint32_t color), (color))                                      \
    M(FWD, void, ApplyFillColor, (std::uint32_t color), (color))                                             \
    M(FWD, void, ApplyQuote, (), ())                                                                         \
    M(FWD, void, ShowParagraphDialog, (), ())                                                                \
    M(FWD, void, ShowParagraphBordersDialog, (), ())                                                         \
    M(FWD, void, ToggleBullets, (), ())                                                                      \
    M(FWD, void, ToggleNumbering, (), ())                                                                    \
    M(FWD, void, ShowBulletsNumberingDialog, (), ())                                                         \
    M(FWD, void, IncreaseIndent, (), ())                                                                     \
    M(FWD, void, DecreaseIndent, (), ())                                                                     \
    M(OWN, void, ShowWordCount, (QWidget * owner), (owner))                                                  \
    M(OWN, void, SpellCheck, (), ())                                                                         \
    M(OWN, void, Thesaurus, (), ())                                                                          \
    M(FWD, void, IgnoreMisspelled, (), ())                                                                   \
    M(OWN, void, AddToDictionary, (const QString& word), (word))                                             \
    M(OWN, void, IgnoreAllMisspelled, (const QString& word), (word))                                         \
    M(OWN, void, FindText, (const QString& text, const TPvQjSearchOptionsRec& options), (text, options))    \
    M(FWD, void, ReplaceText, (const QString& text, const QString& replacement, const TPvQjSearchOptionsRec& options), \
      (text, replacement, options))                                                                          \
    M(FWD, void, SelectAll, (), ())                                                                          \
    M(FWD, void, ReplacePictureFile, (const QString& oldSource, const QString& newFile), (oldSource, newFile)) \
    M(OWN, void, GetSelectedText, (QString & text), (text))                                                  \
    M(FWD, void, InsertText, (const QString& text, bool newParagraph), (text, newParagraph))                \
    M(FWD, void, InsertFormattedText, (const QString& text, const TPvQjFontInfoRec& font, bool newParagraph), \
      (text, font, newParagraph))                                                                            \
    M(FWD, void, AutoCorrectWord, (const QString& word, bool flag), (word, flag))                            \
    M(FWD, void, SetReadOnly, (bool value), (value))                                                         \
    M(FWD, void, InsertReadMoreTag, (), ())                                                                  \
    M(FWD, bool, RemoveReadMoreTag, (), ())                                                                  \
    M(FWD, bool, ToggleReadMoreMarker, (), ())                                                               \
    M(FWD, bool, ReadMoreTagExists, (), ())                                                                  \
    M(OWN, void, AddTag, (const QString& name), (name))                                                      \
    M(OWN, void, SendTagName, (const QString& name), (name))                                                 \
    M(OWN, void, GetTagSelection, (TPvLkTagListSelectionArray & selection), (selection))                     \
    M(NOP, void, ReservedTaskOpC, (), ())

// Kept apart from the larger tables so that the full interface can include the state calls and the
// window's subset can leave them out. The number has the same type as the one passed to
// OnTaskFinished.
#define PVAT_STATE_OPS(M, E)                                                                              \
    M(OWN, std::int32_t, GetState, (), ())                                                                   \
    M(OWN, void, SetState, (std::int32_t value), (value))

// Expanded after the state calls in the full interface but straight after PVAT_OPS_C in the
// window's subset, so the same method sits in a different slot in each. Call through the proper
// interface pointer and never reinterpret one as the other.
#define PVAT_PROPERTY_OPS(M, E)                                                                           \
    M(OWN, void, GetProperties, (pv::IntfPtr<IPvQjArticleTaskProperties> & properties), (properties))       \
    M(OWN, void, GetArticleInfo, (TPvQjArticleInfoRec & info), (info))                                       \
    M(NOP, void, ReservedTaskOpD, (), ())                                                                    \
    M(OWN, void, GetSelectedPictureItem, (pv::IntfPtr<IPvQjArticleTaskItem> & item), (item))

// Events in the full interface's order.
#define PVAT_EVENTS_TASK(M, E)                                                                            \
    E(OnCaretPositionChange, TPvQjCaretPositionChangeEvent)                                                  \
    E(OnCurrentFontChange, TPvQjCurrentFontChangeEvent)                                                      \
    E(OnParaAlignmentChange, TPvQjParaAlignmentChangeEvent)                                                  \
    E(OnEditHyperlink, TPvQjTaskEditHyperlinkEvent)                                                          \
    E(OnEditPicture, TPvQjTaskEditPictureEvent)                                                              \
    E(OnTaskFinished, TPvQjTaskFinishedEvent)                                                                \
    E(OnViewCreated, TPvQjTaskViewCreatedEvent)                                                              \
    E(OnGetEmoticonImages, TPvQjTaskGetEmoticonImagesEvent)                                                  \
    E(ExtraEvent1, TPvQjNotifyEvent)                                                                         \
    E(OnGetEmoticonById, TPvQjTaskGetEmoticonByIdEvent)                                                      \
    E(OnGetEmoticon, TPvQjTaskGetEmoticonEvent)                                                              \
    E(OnReplaceEmoticonShortcuts, TPvQjTaskFindEmoticonEvent)                                                \
    E(OnIsEmoticonShortcut, TPvQjCheckEmoticonTriggerEvent)                                                  \
    E(OnGetEmoticonLink, TPvQjGetEmoticonLinkEvent)                                                          \
    E(OnEmoticonInserted, TPvQjEmoticonInsertedEvent)                                                        \
    E(OnGetAllTags, TPvQjTaskTagListEvent)                                                                   \
    E(OnAddTag, TPvQjTaskTagNameEvent)                                                                       \
    E(OnSendTagName, TPvQjTaskTagNameEvent)                                                                  \
    E(ExtraEvent2, TPvQjTaskTagProvidersEvent)                                                               \
    PVAT_EVENTS_WINDOW(M, E)                                                                                 \
    E(OnGetNextPictureId, TPvQjGetNextPictureIdEvent)                                                        \
    E(OnGetPhotoFile, TPvQjGetPhotoFileEvent)                                                                \
    E(OnResolvePicture, TPvQjTaskResolvePictureEvent)                                                        \
    E(OnCheckPicture, TPvQjTaskCheckPictureEvent)                                                            \
    E(OnGetImageInfo, TPvQjTaskGetImageInfoEvent)                                                            \
    E(OnDownloadFile, TPvQjTaskDownloadFileEvent)                                                            \
    E(OnSearchResult, TPvQjSearchResultEvent)                                                                \
    E(OnReplaceAllDone, TPvQjReplaceAllDoneEvent)                                                            \
    E(OnBlogPostsChanged, TPvQjTaskBlogPostsChangedEvent)                                                    \
    E(OnGetIntroTagIcon, TPvQjTaskGetIntroTagIconEvent)                                                      \
    E(OnTitleFontChange, TPvQjTaskTitleFontChangeEvent)                                                      \
    E(OnPreviewPageChange, TPvQjPreviewPageChangeEvent)                                                      \
    E(ExtraEvent3, TPvQjNotifyEvent)

// The window events both interfaces share, from OnShowWindow to OnGetPlaceholderPicture.
#define PVAT_EVENTS_WINDOW(M, E)                                                                          \
    E(OnShowWindow, TPvQjNotifyEvent)                                                                        \
    E(OnCloseWindow, TPvQjTaskCloseWindowEvent)                                                              \
    E(OnModified, TPvQjModifiedEvent)                                                                        \
    E(OnFocusEnter, TPvQjNotifyEvent)                                                                        \
    E(OnFocusExit, TPvQjFocusExitEvent)                                                                      \
    E(OnContextMenuRequest, TPvQjContextMenuRequestEvent)                                                    \
    E(OnCaretItemChange, TPvQjCaretItemChangeEvent)                                                          \
    E(OnGetSourcePopupMenu, TPvQjNotifyEvent)                                                                \
    E(OnBrowserEventA, TPvQjNotifyEvent)                                                                     \
    E(OnBrowserEventB, TPvQjNotifyEvent)                                                                     \
    E(OnHint, TPvQjTaskHintEvent)                                                                            \
    E(OnHintEnd, TPvQjNotifyEvent)                                                                           \
    E(OnTextStyleChange, TPvQjTextStyleChangeEvent)                                                          \
    E(OnGetPlaceholderPicture, TPvQjGetPlaceholderPictureEvent)

// A selection from PVAT_EVENTS_TASK, in that table's order. An event added here must also be in
// the full table: the implementing class creates its getters, setters and fields from that one,
// and without them it would stay abstract and could not be created.
#define PVAT_EVENTS_UI(M, E)                                                                              \
    E(OnCaretPositionChange, TPvQjCaretPositionChangeEvent)                                                  \
    E(OnCurrentFontChange, TPvQjCurrentFontChangeEvent)                                                      \
    E(OnParaAlignmentChange, TPvQjParaAlignmentChangeEvent)                                                  \
    E(OnEditHyperlink, TPvQjTaskEditHyperlinkEvent)                                                          \
    E(OnEditPicture, TPvQjTaskEditPictureEvent)                                                              \
    E(OnViewCreated, TPvQjTaskViewCreatedEvent)                                                              \
    E(OnEmoticonInserted, TPvQjEmoticonInsertedEvent)                                                        \
    PVAT_EVENTS_WINDOW(M, E)                                                                                 \
    E(OnSearchResult, TPvQjSearchResultEvent)                                                                \
    E(OnReplaceAllDone, TPvQjReplaceAllDoneEvent)                                                            \
    E(OnBlogPostsChanged, TPvQjTaskBlogPostsChangedEvent)                                                    \
    E(OnTitleFontChange, TPvQjTaskTitleFontChangeEvent)                                                      \
    E(OnPreviewPageChange, TPvQjPreviewPageChangeEvent)

// Ignores kind and args, which matter to the implementing class alone. The parameter list arrives
// in its own parentheses, so its commas do not split the macro's arguments. For example, M(FWD,
// bool, CanUndo, (), ()) becomes virtual bool CanUndo() = 0 here, and in the class an override
// that returns ActiveEditor()->CanUndo().
#define PVAT_PURE_OP(kind, result, name, params, args) virtual result name params = 0;
// Turns one event row into two slots, getter first. For E(OnHint, TPvQjTaskHintEvent) these are
// GetOnHint and SetOnHint. The getter returns a copy of the handler, so changing an event means
// calling the setter. An event that nobody set is an empty std::function, and calling that throws
// std::bad_function_call, so test it before raising the event. Assigning an empty function
// disconnects the handler.
#define PVAT_PURE_EVENT(name, type)              \
    virtual type Get##name() = 0;                \
    virtual void Set##name(const type& value) = 0;

// Built entirely from the tables, whose order here decides the slots. Names it shares with the
// other two interfaces, such as Initialize and GetProperties, have the same signature there, so a
// single override in the implementing class answers for all of them.
struct IPvQjArticleTask : IInterface {
    // Tied to the tables expanded below: adding, removing or moving a row changes the layout that
    // this id stands for.
    PV_INTERFACE(IPvQjArticleTask, IInterface, "{F5F09B8C-0A68-4ED7-8ACA-C22C7B8CDD07}")
    PVAT_OPS_A(PVAT_PURE_OP, PVAT_PURE_EVENT)
    PVAT_OPS_B(PVAT_PURE_OP, PVAT_PURE_EVENT)
    PVAT_OPS_C(PVAT_PURE_OP, PVAT_PURE_EVENT)
    PVAT_STATE_OPS(PVAT_PURE_OP, PVAT_PURE_EVENT)
    PVAT_PROPERTY_OPS(PVAT_PURE_OP, PVAT_PURE_EVENT)
    PVAT_EVENTS_TASK(PVAT_PURE_OP, PVAT_PURE_EVENT)
};

// The editor window's subset: the full list without the library notice, blog-post reload,
// editor release, state and the events of the manager.
struct IPvQjArticleTaskUI : IInterface {
    // A separate id is needed because the slots differ from those of the full interface. The first
    // part is written out by hand since PVAT_OPS_A also holds the three calls this subset leaves
    // out, so a change to a signature in that table has to be repeated here.
    PV_INTERFACE(IPvQjArticleTaskUI, IInterface, "{95CE05CA-FFA5-4563-A6D2-E78C6B906E8D}")
    virtual void Initialize(const TPvQjDBAuthenticateToken& token) = 0;
    // Views are placed by looking through this list, so the panels should be known before a view
    // is created or switched to.
    virtual void SetContainers(const TPvQjContainerListArray& panels) = 0;
    // The counterpart of Initialize at the end of the task's work.
    virtual void Finish() = 0;
    // All three colours have the same type, so a wrong order compiles without a warning.
    virtual void SetThemeColors(std::uint32_t c1, std::uint32_t c2, std::uint32_t c3) = 0;
    // Does nothing in the implementing class but keeps its slot, so that the methods after it stay
    // where callers expect them. The other ReservedTaskOp methods are kept for the same reason.
    virtual void ReservedTaskOpA() = 0;
    // All values for the new article come in one call. Four numeric arguments convert into each
    // other silently, so their order deserves care: kind, article type, collection, date.
    virtual void New(std::uint8_t kind, std::uint8_t articleType, std::int32_t collectionId, double date) = 0;
    virtual void Load(std::int32_t articleId) = 0;
    // Takes no article id and therefore works on the article the task already holds from New or
    // Load. Call one of those first.
    virtual void LoadContentIntoEditor(bool editable) = 0;
    // The editor is made by the process-wide factory on the main thread, whatever thread asks; a
    // call from elsewhere waits for that thread. Factory ids begin at 1, so the task's initial
    // editor id of 0 stands for no editor.
    virtual void CreateRichTextEditor() = 0;
    // Answers for the editor that is active at the time of the call. Ask again after switching
    // views instead of keeping the pointer.
    virtual QWidget* GetHandle() = 0;
    virtual std::int32_t GetEditorKind() = 0;
    virtual void BuildContainerList(TPvQjEditorEditModeArray& modes) = 0;
    virtual bool IsModified() = 0;
    virtual bool HasPictures() = 0;
    virtual void RefreshView() = 0;
    // Uses the same numbers as the panel tags: view 1 goes into the first panel with Tag 1.
    virtual void SwitchView(std::uint8_t view) = 0;
    virtual void ReservedViewOpA() = 0;
    virtual void ReservedViewOpB() = 0;
    virtual void ApplyLayout() = 0;
    virtual void SetEditorFont(const TPvQjFontInfoRec& font) = 0;
    virtual void SetWordWrap(bool value) = 0;
    virtual void MoveCaretToEdge(std::uint8_t edge) = 0;
    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    // Takes its options from the caller, unlike PrintCurrent, which has no parameters.
    virtual std::int32_t PrintArticle(const TPvJPrintOptionRec& options) = 0;
    virtual void PrintCurrent() = 0;
    virtual std::int32_t GetPageCount() = 0;
    // The command comes before the page. Swapped arguments still compile, and a page of 300
    // squeezed into the 8-bit command would arrive as 44.
    virtual std::int32_t PreviewGoToPage(std::uint8_t command, std::int32_t page) = 0;
    // Goes to the editor active at that moment, and so does FreePrintPreview. Keep the pair within
    // one active editor, otherwise the release reaches a different editor from the one that made
    // the preview.
    virtual void CreatePrintPreview(QWidget* host) = 0;
    virtual void ReservedTaskOpB() = 0;
    virtual void ShowWindow() = 0;
    // Carries the same two values as the OnCloseWindow event, which is how the window, not owned
    // by the task, gets to hear of a close.
    virtual void RequestClose(bool discard, std::int32_t value) = 0;
    virtual void FormatPreview() = 0;
    virtual void FreePrintPreview() = 0;
    // Height comes first, against the usual order. For a preview 800 wide and 600 high the call is
    // SetPrintPreviewSize(600, 800).
    virtual void SetPrintPreviewSize(std::int32_t height, std::int32_t width) = 0;
    virtual void SetPrintPreviewZoom(std::uint8_t mode, std::int32_t percent) = 0;
    virtual void SetEmoticonAutoChange(bool value) = 0;
    virtual void SetCtrlClickLinks(bool value) = 0;
    virtual void SetShowBookmarks(bool value) = 0;
    virtual bool Save() = 0;
    // Two flags of the same type stand side by side, simplified before split. The results are
    // files named in the record, not text, so they have to be read or copied while they exist.
    virtual void GetPublishHTML(bool simplified, bool split, TPvQjHTMLFilesRec& files) = 0;
    virtual void SaveToStream(QIODevice* stream) = 0;
    virtual void GetImportFileFilter(QString& filter) = 0;
    // Besides its result it writes two values back: a title and a modification time. Use them
    // after a true result.
    virtual bool ImportFile(const QString& fileName, bool flag, QString& title, double& modifiedTime) = 0;
    virtual void GetExportFileFilter(QString& filter) = 0;
    // The index refers to the entries offered by GetExportFileFilter, and MapExportFormat turns it
    // into a format number. If entries are added or reordered in the filter, the mapping has to
    // change with them, or a file is written in the wrong format.
    virtual bool ExportToFile(const QString& fileName, std::int32_t filterIndex, bool flag) = 0;
    // Previews are kept in the task's private temporary folder, which is removed together with the
    // task, so the page has to be shown while the task is alive.
    virtual void BuildPreviewHTML(const QString& location, bool builtInPage) = 0;
    // From here on the shared tables supply the slots, and the events come from the window's own
    // shorter list.
    PVAT_OPS_B(PVAT_PURE_OP, PVAT_PURE_EVENT)
    PVAT_OPS_C(PVAT_PURE_OP, PVAT_PURE_EVENT)
    PVAT_PROPERTY_OPS(PVAT_PURE_OP, PVAT_PURE_EVENT)
    PVAT_EVENTS_UI(PVAT_PURE_OP, PVAT_PURE_EVENT)
};

// Offers no Load and no call that takes an article id. A background task therefore picks its
// article through the properties object: Initialize, then GetProperties and its Load with the id,
// then LoadContent. Nothing here needs a window or panels.
struct IPvQjArticleTaskLite : IInterface {
    PV_INTERFACE(IPvQjArticleTaskLite, IInterface, "{BEC9FAB8-67AE-4881-82B2-FD232663E60F}")
    virtual void Initialize(const TPvQjDBAuthenticateToken& token) = 0;
    // The publish HTML of the stored article in files (background tasks).
    virtual void LoadContent(bool simplified, TPvQjHTMLFilesRec& files) = 0;
    // The opposite direction to LoadContent: the record is input and stays unchanged, and its
    // files must be in place before the call.
    virtual void ImportHTMLFiles(const TPvQjHTMLFilesRec& files) = 0;
    // Produces two results at once, the converted content in stream and its text in plainText. The
    // caller supplies a device that is already open for writing.
    virtual void ConvertHTMLFiles(const TPvQjHTMLFilesRec& files, QIODevice* stream, QString& plainText) = 0;
    // Writes into a device of the caller's and returns nothing, so the device must be open for
    // writing beforehand.
    virtual void ConvertHTMLToText(const QString& source, QIODevice* target) = 0;
    // There is no return value; what came of the call is told through result, so read that record
    // afterwards.
    virtual void SaveContentToImage(const QString& fileName, bool flag, TPvJSaveContentToImageResultRec& result) = 0;
    // Declared in all three interfaces, so background work reaches the same article record as the
    // window does.
    virtual void GetProperties(pv::IntfPtr<IPvQjArticleTaskProperties>& properties) = 0;
};
