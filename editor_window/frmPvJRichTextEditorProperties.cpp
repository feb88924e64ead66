// The entry's mood, weather and attachments in the information pane.
#include "editor_window/frmPvJRichTextEditorParts.h"

#include "core/PvJObjResourceLinkManager.h"
#include "editor_window/framAttachment.h"

#include <QSet>
#include <QToolBar>

namespace {

// The owner type of an entry's photo links.
constexpr std::uint8_t kArticleOwnerType = 1;
// Links of another referee type are skipped when an entry loads, and photo ids taken from its
// properties are given this type, so LoadAttachments hands the frame nothing but photos.
constexpr std::uint8_t kPhotoRefereeType = 3;

QString MoodWeatherUnavailableReason()
{
    return QStringLiteral("The mood and weather pictures are not available.");
}

} // namespace

// Builds the drop-down with an empty holder inside. The picker grid itself is put there by
// PlaceMoodWeatherGrid just before the menu shows, and the holder is remembered by kind so that it
// can be found then.
void TfrmPvJRichTextEditor::BuildMoodWeatherButton(QToolButton* button, std::uint8_t kind)
{
    // The chosen id is kept in this property, next to the icon it belongs to. ShowMoodWeather and
    // LoadMoodWeather replace the 0.
    button->setProperty("iconId", 0);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(16, 16));
    QMenu* menu = MakeDropDown(button->objectName());
    auto* holder = new QWidget(menu);
    holder->setLayout(new QVBoxLayout);
    holder->layout()->setContentsMargins(2, 2, 2, 2);
    pv::addGallery(menu, holder);
    (kind == TdmArticleManagerUtils::kMoodGrid ? m_moodHolder : m_weatherHolder) = holder;
    button->setMenu(menu);
    // The button opens the picker once; the click that closes it does not open it again.
    button->setPopupMode(QToolButton::InstantPopup);
    // Connected to every opening, not just the first: the grid is shared, so its place and its
    // click handler have to be set again each time.
    connect(menu, &QMenu::aboutToShow, this, [this, kind] { PlaceMoodWeatherGrid(kind); });
}

void TfrmPvJRichTextEditor::PlaceMoodWeatherGrid(std::uint8_t kind)
{
    QToolButton* button = kind == TdmArticleManagerUtils::kMoodGrid ? m_mood : m_weather;
    QWidget* holder = kind == TdmArticleManagerUtils::kMoodGrid ? m_moodHolder : m_weatherHolder;
    // Both a missing manager and a missing grid end as null here, and the menu then opens with
    // nothing placed in it.
    auto* frame = dmArticleManagerUtils ? qobject_cast<TframEmoticonGrid*>(dmArticleManagerUtils->MoodWeatherGrid(kind)) : nullptr;
    if (!frame)
        return;
    AdoptSharedPicker(frame, holder);
    QMenu* menu = button->menu();
    // Overwrites the handler left by the previous opening, so a click goes to the kind whose menu
    // is open now. The entry counts as modified only if a picture for the id could be shown.
    frame->OnSymbolClick = [this, kind, menu](TframEmoticonGrid*, std::uint8_t, std::int32_t id) {
        menu->close();
        if (ShowMoodWeather(kind, id))
            MarkModified();
    };
    // The menu is about to show, so the holder takes the size of the grid now, before it becomes
    // visible.
    holder->adjustSize();
}

// Returns true only when icon and id have both been replaced. It leaves marking the entry as
// modified to the caller, because LoadMoodWeather uses it too and loading is not an edit.
bool TfrmPvJRichTextEditor::ShowMoodWeather(std::uint8_t kind, std::int32_t id)
{
    QToolButton* button = kind == TdmArticleManagerUtils::kMoodGrid ? m_mood : m_weather;
    const QByteArray bytes = dmArticleManagerUtils ? dmArticleManagerUtils->MoodWeatherPicture(kind, id) : QByteArray();
    QPixmap picture;
    // Without a picture for the id the button keeps its picture and id.
    if (bytes.isEmpty() || !picture.loadFromData(bytes))
        return false;
    button->setIcon(QIcon(picture));
    button->setProperty("iconId", id);
    return true;
}

void TfrmPvJRichTextEditor::LoadMoodWeather(std::int32_t mood, std::int32_t weather)
{
    // Both grids have to exist. If one is missing, both buttons are disabled and show the reason.
    const bool available = dmArticleManagerUtils && dmArticleManagerUtils->MoodWeatherGrid(TdmArticleManagerUtils::kMoodGrid) &&
                           dmArticleManagerUtils->MoodWeatherGrid(TdmArticleManagerUtils::kWeatherGrid);
    const std::pair<QToolButton*, std::int32_t> buttons[] = {{m_mood, mood}, {m_weather, weather}};
    for (const auto& [button, id] : buttons) {
        button->setEnabled(available);
        const QString tip = available ? QString() : MoodWeatherUnavailableReason();
        // An empty tip also clears the reason that an earlier load without pictures may have left.
        button->setToolTip(tip);
        button->setStatusTip(tip);
        // Without the pictures the stored ids stay as they are, so saving loses none.
        if (!available)
            button->setProperty("iconId", id);
    }
    if (!available)
        return;
    ShowMoodWeather(TdmArticleManagerUtils::kMoodGrid, mood);
    ShowMoodWeather(TdmArticleManagerUtils::kWeatherGrid, weather);
}

// ---- attachments ----

void TfrmPvJRichTextEditor::BuildAttachmentPane()
{
    auto* page = new QWidget(m_infoPane);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(QStringLiteral("Attachment"), page);
    bar->setObjectName(QStringLiteral("tbAttachment"));
    // Pictures only, the captions in their tips: the pane is too narrow for the three captions.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(bar);
    m_attachmentFrame = new TframAttachment(page);
    layout->addWidget(m_attachmentFrame, 1);
    m_infoPane->addItem(page, QStringLiteral("Attachment"));

    QAction* add = MakeAction(QStringLiteral("acAddAttachment"), QStringLiteral("Attach Picture"), 0);
    QAction* browse = MakeAction(QStringLiteral("acEditSelectedAttachment"), QStringLiteral("Browse Attached Picture"), 0);
    QAction* remove = MakeAction(QStringLiteral("acDeleteSelectedAttachment"), QStringLiteral("Delete Attached Picture"), 0);
    for (QAction* a : {add, browse, remove}) {
        a->setToolTip(a->text());
        bar->addAction(a);
    }
    // A cancelled or empty choice leaves the entry unmodified, since only a true result marks it;
    // the commands are refreshed either way.
    connect(add, &QAction::triggered, this, [this] {
        if (m_attachmentFrame->AddPhotosFromAlbum())
            MarkModified();
        UpdateAttachmentCommands();
    });
    connect(browse, &QAction::triggered, this, [this] { m_attachmentFrame->OpenSelected(); });
    connect(remove, &QAction::triggered, this, [this] {
        if (AskYesNo(QStringLiteral("Are you sure you want to delete selected attachment(s)?"), this) != kMrYes)
            return;
        m_attachmentFrame->RemoveSelected();
        MarkModified();
        UpdateAttachmentCommands();
    });
    // A change reported by the frame refreshes the commands but does not mark the entry as
    // modified; the add and delete handlers above do that themselves.
    m_attachmentFrame->OnChanged = [this] { UpdateAttachmentCommands(); };
    UpdateAttachmentCommands();
}

bool TfrmPvJRichTextEditor::AttachmentSelected() const
{
    // The photo-link frame keeps a focused row while it lists any.
    return !m_attachmentFrame->IsEmpty();
}

// To be called after anything that fills or empties the list: browsing and deleting need a row,
// adding does not.
void TfrmPvJRichTextEditor::UpdateAttachmentCommands()
{
    const bool selected = AttachmentSelected();
    Action(QStringLiteral("acAddAttachment"))->setEnabled(true);
    Action(QStringLiteral("acEditSelectedAttachment"))->setEnabled(selected);
    Action(QStringLiteral("acDeleteSelectedAttachment"))->setEnabled(selected);
}

// Merges two sources without duplicates: first the stored links, which carry a link id and a
// description, then the ids in Resources1, which bring only the photo's id. With stored links to
// photos 5 and 7 and Resources1 holding "7", "9" and "x", the frame gets 5, 7 and 9.
void TfrmPvJRichTextEditor::LoadAttachments(std::int32_t articleId, const TPvJAttachmentInfoRec& info)
{
    // Kept whole because ChosenAttachments starts from this record and replaces only its photo
    // ids; the other fields return as they were loaded.
    m_attachment = info;
    TPvJAttachmentFrameRec shown;
    shown.Reserved = info.Value;
    shown.Kind = info.Flag;
    // A stored entry's links are read from the store; ids the properties carry besides join them.
    QSet<std::int64_t> listed;
    if (articleId > 0 && ResourceLinkManager()->HasMediaLibrary()) {
        try {
            TPvQjExecResultRec result;
            // A failure reported in the result is thrown, so it ends in the same message as an
            // exception from the call.
            const QList<TPvQjDBResourceLinkRec> links = ResourceLinkManager()->MediaLibrary()->LoadLinks(articleId, kArticleOwnerType, result);
            if (result.Failed)
                throw pv::Exception(result.Message);
            for (const TPvQjDBResourceLinkRec& link : links) {
                if (link.RefereeType != kPhotoRefereeType || listed.contains(link.RefereeId))
                    continue;
                TPvJResourceInfoRec photo;
                photo.Id = link.Id;
                photo.Description = link.Description;
                photo.RefereeId = link.RefereeId;
                photo.RefereeType = link.RefereeType;
                shown.Photos.append(photo);
                listed.insert(link.RefereeId);
            }
        } catch (const std::exception& e) {
            // The load goes on after the message, so the photos named in the properties are still
            // listed.
            ShowErrorMessage(QStringLiteral("The linked photos could not be read.\n%1").arg(ErrorText(e)), this);
        }
    }
    for (const QString& id : info.Resources1) {
        bool ok = false;
        TPvJResourceInfoRec photo;
        // Text that is not a whole number sets ok to false, and the id is dropped without a
        // message.
        photo.RefereeId = id.toLongLong(&ok);
        photo.RefereeType = kPhotoRefereeType;
        if (ok && !listed.contains(photo.RefereeId)) {
            shown.Photos.append(photo);
            listed.insert(photo.RefereeId);
        }
    }
    m_attachmentFrame->LoadAttachments(articleId, kArticleOwnerType, shown);
    UpdateAttachmentCommands();
}

// Links need a stored entry to hang on: save first, then call this with the id. Zero or a negative
// id returns false without touching the frame.
bool TfrmPvJRichTextEditor::StoreAttachmentLinks(std::int32_t articleId)
{
    return articleId > 0 && m_attachmentFrame->StoreAttachments(articleId);
}

TPvJAttachmentInfoRec TfrmPvJRichTextEditor::ChosenAttachments() const
{
    // Works on a copy, so asking for the current choice changes nothing in the window. The photo
    // ids are written as decimal text, the form LoadAttachments parses.
    TPvJAttachmentInfoRec info = m_attachment;
    TPvJAttachmentFrameRec shown;
    m_attachmentFrame->GetAttachments(shown);
    info.Resources1.clear();
    for (const TPvJResourceInfoRec& photo : shown.Photos)
        info.Resources1.append(QString::number(photo.RefereeId));
    return info;
}
