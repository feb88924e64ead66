/*
 * Holds the working copy of one article in memory and moves it to and from the database task. New
 * or Load fills FInfo and the content buffer, the setters change them, and EntryRecord turns them
 * back into a database record for Save. Blog posts live in a separate list, which is loaded by
 * article id and saved along with the entry. Database calls report through a result record that
 * check turns into an exception, so a failed step ends the operation. Save copies new ids back
 * into memory only after its commit has succeeded.
 */
#include "editor/PvQjArticleTaskProperties.h"

#include "core/binder/PvJDLLBinder.h"
#include "editor/PvLkBlogPostList.h"
#include "platform/DateTime.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>

namespace {

// Pictures above this size are refused rather than copied into the database.
constexpr qint64 kMaxPictureBytes = 64 * 1024 * 1024;

// Call it right after a database call, before the same result record is handed to the next one, or
// that failure may go unnoticed.
void check(const TPvQjExecResultRec& r)
{
    if (r.Failed)
        throw pv::Exception(r.Message.isEmpty() ? QStringLiteral("The database reported an error.") : r.Message);
}

// The caller owns the buffer; here each one goes straight into a unique_ptr.
QBuffer* newBuffer()
{
    auto* b = new QBuffer;
    b->open(QIODevice::ReadWrite);
    return b;
}

// Reads from the start wherever the stream stands and then puts the position back, so taking a
// snapshot does not disturb someone who is reading or writing it. A null stream counts as empty.
QByteArray readAll(QIODevice* stream)
{
    if (!stream)
        return {};
    const qint64 pos = stream->pos();
    stream->seek(0);
    const QByteArray bytes = stream->readAll();
    stream->seek(pos);
    return bytes;
}

} // namespace

TPvQjArticleTaskProperties::TPvQjArticleTaskProperties(const TPvQjDBAuthenticateToken& token)
    : TPvQjArticleTaskProperties(pv::bindExport<IPvQjDBTask>(QStringLiteral("PvQjDBTask"), QStringLiteral("GetDBTask")))
{
    // The delegated constructor has already finished here, so throwing still runs the destructor
    // and releases what was bound.
    if (!FDBTask || !FDBTask->Authenticate(token))
        throw pv::Exception(QStringLiteral("The database session is not valid. Please sign in again."));
}

TPvQjArticleTaskProperties::TPvQjArticleTaskProperties(pv::IntfPtr<IPvQjDBTask> dbTask)
    : FDBTask(std::move(dbTask)), FBlogPosts(pv::makeIntf<TPvLkBlogPostList>())
{
    Clear();
}

TPvQjArticleTaskProperties::~TPvQjArticleTaskProperties() = default;

void TPvQjArticleTaskProperties::Clear()
{
    // The collection and the task mode outlive a reset; everything else in the record returns to
    // its defaults before the dates are filled in.
    const TPvQjArticleCollectionInfoRec collection = FInfo.CollectionInfo;
    const std::uint8_t mode = FInfo.TaskMode;
    FInfo = TPvQjArticleInfoRec{};
    FInfo.CollectionInfo = collection;
    FInfo.TaskMode = mode;
    // The unique_ptrs own the buffers and FInfo holds plain pointers to them. Both must change
    // together, or FInfo would point to a deleted stream.
    m_content.reset(newBuffer());
    m_second.reset(newBuffer());
    FInfo.ContentStream = m_content.get();
    FInfo.SecondStream = m_second.get();
    FInfo.EntryDate = pv::Today();
    FInfo.EntryTime = pv::kDateTimeNotSet;
    FInfo.SaveDate = pv::Today();
    FInfo.SaveTime = pv::TimeOf(pv::Now());
    FInfo.PublicationTime = {1, pv::Now()};
    FInfo.LastPublishDateTime = pv::kDateTimeNotSet;
    FBlogPosts->Clear();
}

// Works through the title once, character by character, so the ampersands it writes are not
// escaped a second time.
QString TPvQjArticleTaskProperties::GetEncodedTitle()
{
    QString out;
    out.reserve(FInfo.Title.size());
    for (const QChar c : FInfo.Title) {
        switch (c.unicode()) {
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

std::int32_t TPvQjArticleTaskProperties::GetPictureItemId(std::int32_t pictureId)
{
    for (const auto& p : FInfo.Pictures)
        if (p.Id == pictureId)
            return p.Info.PhotoId;
    // A picture that is not listed gives the same 0 as a listed one whose photo id is 0.
    return 0;
}

void TPvQjArticleTaskProperties::GetPicture(std::int32_t pictureId, TPvQjArticlePictureRec& picture)
{
    // An id of -1 tells the caller that nothing was found; the other fields then keep what the
    // caller had in them.
    picture.Id = -1;
    for (const auto& p : FInfo.Pictures)
        if (p.Id == pictureId) {
            picture = p;
            return;
        }
}

void TPvQjArticleTaskProperties::SetPicture(const TPvQjArticlePictureRec& picture)
{
    for (auto& p : FInfo.Pictures) {
        if (p.Id != picture.Id)
            continue;
        // The photo id already in the list wins over the one passed in, so a caller with an older
        // copy cannot cut the link to the stored photo.
        const std::int32_t photoId = p.Info.PhotoId;
        p = picture;
        p.Info.PhotoId = photoId;
        const auto& i = picture.Info;
        // For an original of 800 by 600, the same size gives mode 0, 400 by 900 gives 2 because
        // one smaller side is enough, and 1600 by 1200 gives 1.
        if (i.Height == i.OriginalHeight && i.Width == i.OriginalWidth)
            p.Info.SizeMode = 0;
        else if (i.Height < i.OriginalHeight || i.Width < i.OriginalWidth)
            p.Info.SizeMode = 2;
        else
            p.Info.SizeMode = 1;
        return;
    }
    // An id not yet in the list is added exactly as passed, with its own photo id and size mode.
    FInfo.Pictures.append(picture);
}

QIODevice* TPvQjArticleTaskProperties::GetContentStream()
{
    // Each call rewinds, so the caller reads from the beginning; it also moves the position for
    // anyone else using the same stream.
    if (FInfo.ContentStream)
        FInfo.ContentStream->seek(0);
    return FInfo.ContentStream;
}

// Takes ownership of the stream and deletes the previous one. The early return matters: resetting
// a unique_ptr to the pointer it already holds would delete the stream that is still in use.
void TPvQjArticleTaskProperties::SetContentStream(QIODevice* stream)
{
    if (stream == m_content.get())
        return;
    m_content.reset(stream);
    FInfo.ContentStream = stream;
}

void TPvQjArticleTaskProperties::SetSecondStream(QIODevice* stream)
{
    if (stream == m_second.get())
        return;
    m_second.reset(stream);
    FInfo.SecondStream = stream;
}

void TPvQjArticleTaskProperties::SetSaveDateTime(double v)
{
    FInfo.SaveDate = pv::DateOf(v);
    // The time is what remains after the date part, so GetSaveDateTime adds the two back to the
    // same moment.
    FInfo.SaveTime = v - FInfo.SaveDate;
    FSaveTimeSet = true;
}

pv::IntfPtr<IPvLkBlogPostList> TPvQjArticleTaskProperties::GetBlogPostList() { return FBlogPosts; }

std::int32_t TPvQjArticleTaskProperties::AddBlogPost(std::int32_t blogListId)
{
    return FBlogPosts->Add(FInfo.ArticleId, blogListId);
}

namespace {
// Brings a database row into the form the post list uses: the post id on the server goes into
// Text1 and the wish to publish into Flag2. Save maps these fields back, so a field added here
// needs its counterpart there.
TPvQjPostPropertyInfoRec postRecord(const TPvQjDBBlogPostRec& p)
{
    TPvQjPostPropertyInfoRec r;
    r.ArticleId = static_cast<std::int32_t>(p.ArticleId);
    r.BlogListId = static_cast<std::int32_t>(p.BlogListId);
    r.PostPropertyId = static_cast<std::int32_t>(p.Id);
    r.Text1 = p.PostId;
    r.PostDateTime = p.PostDateTime;
    r.PostStatus = static_cast<std::int16_t>(p.PostStatus);
    r.Flag2 = p.WantPublish;
    r.IsPage = p.IsPage;
    r.PageOrder = p.PageOrder;
    r.PageInfo = {static_cast<std::int32_t>(p.ParentRowId), p.ParentServerId, p.ParentTitle};
    r.PageTemplate = {static_cast<std::int32_t>(p.TemplateRowId), p.TemplateId, p.TemplateDescription, 0};
    return r;
}
} // namespace

// The categories a post goes out with (and came back with) on its blog list.
TPvQjBlogCategoryArray TPvQjArticleTaskProperties::LoadPostCategories(std::int64_t postRowId, std::int32_t blogListId)
{
    TPvQjBlogCategoryArray out;
    // A post without a row of its own cannot have stored categories, so the database is not asked.
    if (postRowId <= 0)
        return out;
    TPvQjExecResultRec r;
    const QList<TPvLkBlogCategoryRec> stored = FDBTask->BlogService()->GetPostCategories(postRowId, r);
    check(r);
    for (const TPvLkBlogCategoryRec& c : stored) {
        TPvQjBlogCategoryRec category;
        category.ServerCategoryId = c.CategoryId;
        category.CategoryName = c.Name;
        category.DBBlogListId = blogListId;
        out.append(category);
    }
    return out;
}

void TPvQjArticleTaskProperties::LoadPosts()
{
    TPvQjExecResultRec r;
    const auto posts = FDBTask->BlogPost()->LoadPosts(FInfo.ArticleId, r);
    // Checked before the list is cleared, so a failed query leaves the posts in memory as they
    // were.
    check(r);
    FBlogPosts->Clear();
    for (const auto& p : posts) {
        TPvQjPostPropertyInfoRec rec = postRecord(p);
        rec.BlogCategories = LoadPostCategories(p.Id, rec.BlogListId);
        FBlogPosts->AddPostProperty(rec);
    }
}

std::int32_t TPvQjArticleTaskProperties::ReloadBlogPosts()
{
    LoadPosts();
    return FBlogPosts->GetCount();
}

void TPvQjArticleTaskProperties::ReloadPostProperty(std::int32_t postPropertyId)
{
    TPvQjExecResultRec r;
    TPvQjDBBlogPostRec post;
    const bool found = FDBTask->BlogPost()->LoadPost(postPropertyId, post, r);
    check(r);
    // A row that no longer exists is no error here; the listed post simply stays as it is.
    if (!found)
        return;
    TPvQjPostPropertyInfoRec rec = postRecord(post);
    rec.BlogCategories = LoadPostCategories(post.Id, rec.BlogListId);
    pv::IntfPtr<IPvLkBlogPostInfo> existing;
    FBlogPosts->FindByPostPropertyId(postPropertyId, existing);
    // An entry has one post per blog list: one listed before its row was read is that row.
    if (!existing)
        FBlogPosts->FindByBlogList(rec.BlogListId, existing);
    if (existing)
        existing->SetPostProperty(rec);
    else
        FBlogPosts->AddPostProperty(rec);
}

void TPvQjArticleTaskProperties::GetPropertiesRec(TPvQjArticleTaskPropertiesRec& rec)
{
    // The copy carries the plain stream pointers, which this object still owns. They stop being
    // valid once Clear or a stream setter replaces the buffers. Posts are delivered only when the
    // caller supplied an array for them.
    rec.Info = FInfo;
    if (rec.Posts)
        FBlogPosts->GetPostProperties(*rec.Posts);
}

void TPvQjArticleTaskProperties::SetPropertiesRec(const TPvQjArticleTaskPropertiesRec& rec)
{
    // The streams stay ours: only their bytes are taken.
    const QByteArray content = readAll(rec.Info.ContentStream);
    // Both streams are read before anything is replaced, as the record may come from
    // GetPropertiesRec and point at our own buffers.
    const QByteArray second = readAll(rec.Info.SecondStream);
    FInfo = rec.Info;
    FInfo.ContentStream = m_content.get();
    FInfo.SecondStream = m_second.get();
    // A record that already refers to our buffer leaves it untouched. Any other stream, null
    // included, is replaced by a fresh buffer holding the copied bytes, and the caller keeps its
    // own stream.
    if (rec.Info.ContentStream != m_content.get()) {
        m_content.reset(newBuffer());
        m_content->write(content);
        FInfo.ContentStream = m_content.get();
    }
    if (rec.Info.SecondStream != m_second.get()) {
        m_second.reset(newBuffer());
        m_second->write(second);
        FInfo.SecondStream = m_second.get();
    }
}

QString TPvQjArticleTaskProperties::DefaultTitle()
{
    auto options = FDBTask->Options();
    TPvQjExecResultRec r;
    // Kind 1 makes the title from the current date in the user's locale, with the time added if
    // that option is on; kind 2 takes the stored text; any other value gives an empty title.
    const int kind = options->GetInteger(QStringLiteral("DEF_ARTICLE_TITLE"), 0, r);
    check(r);
    if (kind == 1) {
        const bool withTime = options->GetBoolean(QStringLiteral("USE_TIME_IN_DATE"), false, r);
        check(r);
        const QLocale locale;
        const QDateTime now = QDateTime::currentDateTime();
        return withTime ? locale.toString(now.date(), QLocale::ShortFormat) + u' ' + locale.toString(now.time(), QLocale::LongFormat)
                        : locale.toString(now.date(), QLocale::ShortFormat);
    }
    if (kind == 2) {
        const QString text = options->GetText(QStringLiteral("JOTARAINITIAL"), QString(), r);
        check(r);
        return text;
    }
    return {};
}

void TPvQjArticleTaskProperties::New(std::int32_t collectionId, double date)
{
    FIsNew = true;
    // Must come before the assignments below, since it would wipe them.
    Clear();
    FInfo.Title = DefaultTitle();
    FInfo.EntryDate = date;
    FInfo.EntryTime = pv::kDateTimeNotSet;
    auto store = FDBTask->Article();
    TPvQjExecResultRec r;
    QString name;
    FInfo.CollectionInfo.Id = collectionId;
    if (store->GetCollection(collectionId, name, r))
        FInfo.CollectionInfo.Name = name;
    // The id is reserved before anything is saved, so posts added to an unsaved article can
    // already refer to it.
    const std::int64_t id = store->ReserveId(r);
    check(r);
    FInfo.ArticleId = static_cast<std::int32_t>(id);
}

void TPvQjArticleTaskProperties::NewInCollection(std::int32_t collectionId) { New(collectionId, pv::Today()); }

// The day lists pass "no date": the entry is written today, not dated before the calendar starts.
void TPvQjArticleTaskProperties::NewOnDate(double date) { New(-2, date <= pv::kDateTimeNotSet ? pv::Today() : date); }

void TPvQjArticleTaskProperties::Load(std::int32_t articleId)
{
    TPvQjExecResultRec r;
    TPvQjDBEntryRec e;
    auto store = FDBTask->Article();
    const bool found = store->LoadEntry(articleId, e, r);
    check(r);
    if (!found)
        throw pv::Exception(QStringLiteral("The entry %1 cannot be found. It may have been deleted.").arg(articleId));
    // Entry, pictures and collection name are all read and checked before Clear, so a missing or
    // unreadable entry leaves the current article in place.
    const auto pictures = store->LoadPictures(articleId, r);
    check(r);
    QString collectionName;
    store->GetCollection(e.CollectionId, collectionName, r);
    check(r);
    Clear();
    FInfo.ArticleType = static_cast<std::uint8_t>(e.ArticleType);
    FInfo.ArticleId = static_cast<std::int32_t>(e.Id);
    FInfo.Title = e.Title;
    FInfo.PlainText = e.PlainText;
    FInfo.Excerpt = e.Excerpt;
    FInfo.Slug = e.Slug;
    FInfo.PostPassword = e.PostPassword;
    FInfo.Draft = e.Draft ? 1 : 0;
    FInfo.Locked = e.Locked ? 1 : 0;
    FInfo.Mood = e.Mood;
    FInfo.Weather = e.Weather;
    FInfo.Temperature = e.Temperature;
    FInfo.TemperatureUnit = e.TemperatureUnit;
    FInfo.AllowComments = static_cast<std::uint8_t>(e.AllowComments);
    FInfo.AllowPings = static_cast<std::uint8_t>(e.AllowPings);
    FInfo.EntryDate = e.EntryDate;
    FInfo.EntryTime = e.EntryTime;
    FInfo.SaveDate = pv::DateOf(e.SaveDateTime);
    FInfo.SaveTime = e.SaveDateTime - FInfo.SaveDate;
    FInfo.LastPublishDateTime = e.LastPublishDateTime;
    // A missing publication moment becomes "not chosen" with the present time as a proposal.
    // EntryRecord turns that flag back into "not set", so the proposal itself is not stored.
    FInfo.PublicationTime = pv::isDateTimeSet(e.PublicationDateTime) ? TPvQjPublicationTimeRec{0, e.PublicationDateTime}
                                                                     : TPvQjPublicationTimeRec{1, pv::Now()};
    FInfo.CollectionInfo = {static_cast<std::int32_t>(e.CollectionId), collectionName};
    // The entry delivers tags and categories by name only, hence the 0 in the id fields;
    // EntryRecord writes back just the names.
    for (const QString& t : e.Tags)
        FInfo.Tags.append({t, 0});
    for (const QString& c : e.Categories)
        FInfo.Categories.append({0, c});
    FInfo.PingServers = e.PingServers;
    // Only the ids, the kind and the display size come from the row; the remaining picture fields
    // keep their defaults.
    for (const auto& p : pictures) {
        TPvQjArticlePictureRec rec;
        rec.Id = static_cast<std::int32_t>(p.Id);
        rec.Info.PhotoId = static_cast<std::int32_t>(p.PhotoId);
        rec.Info.Kind = p.Kind;
        rec.Info.Height = p.Height;
        rec.Info.Width = p.Width;
        FInfo.Pictures.append(rec);
    }
    m_content->write(e.Content);
    // Writing leaves the position at the end, so whoever reads through the pointer in FInfo would
    // otherwise get nothing.
    m_content->seek(0);
    FIsNew = false;
    // Runs last because it looks the posts up by the article id in FInfo.
    LoadPosts();
}

TPvQjDBEntryRec TPvQjArticleTaskProperties::EntryRecord()
{
    TPvQjDBEntryRec e;
    e.Id = FInfo.ArticleId;
    e.CollectionId = FInfo.CollectionInfo.Id;
    e.ArticleType = FInfo.ArticleType;
    e.EntryDate = FInfo.EntryDate;
    e.EntryTime = FInfo.EntryTime;
    e.Title = FInfo.Title;
    e.PlainText = FInfo.PlainText;
    // Takes the whole content, not just the part after the current position.
    e.Content = readAll(FInfo.ContentStream);
    e.Excerpt = FInfo.Excerpt;
    e.Slug = FInfo.Slug;
    e.PostPassword = FInfo.PostPassword;
    e.Draft = FInfo.Draft != 0;
    e.Locked = FInfo.Locked != 0;
    e.Mood = FInfo.Mood;
    e.Weather = FInfo.Weather;
    e.Temperature = FInfo.Temperature;
    e.TemperatureUnit = FInfo.TemperatureUnit;
    e.AllowComments = FInfo.AllowComments;
    e.AllowPings = FInfo.AllowPings;
    e.PublicationDateTime = FInfo.PublicationTime.NotChosen ? pv::kDateTimeNotSet : FInfo.PublicationTime.DateTime;
    e.LastPublishDateTime = FInfo.LastPublishDateTime;
    for (const auto& t : FInfo.Tags)
        e.Tags.append(t.Name);
    for (const auto& c : FInfo.Categories)
        e.Categories.append(c.Name);
    e.PingServers = FInfo.PingServers;
    return e;
}

void TPvQjArticleTaskProperties::StorePictures(IPvQjDBTask* dbTask, TPvQjArticlePictureArray& pictures)
{
    auto photos = dbTask->Photo();
    for (auto& p : pictures) {
        // Pictures that already have a photo id are left alone, so saving again does not read
        // their files a second time; kinds from 5 up are not stored either.
        if (p.Info.PhotoId > 0 || p.Info.Kind >= 5)
            continue;
        const QString file = p.Info.LocalFile;
        if (file.isEmpty() || !QFileInfo(file).isFile())
            continue; // a web picture not downloaded yet stays a link
        QFile f(file);
        // Tested before reading, so an oversized file never fills memory. The limit is 67108864
        // bytes, and a file of exactly that size still passes.
        if (f.size() > kMaxPictureBytes)
            throw pv::Exception(QStringLiteral("The picture \"%1\" is too large to be stored.").arg(QFileInfo(file).fileName()));
        if (!f.open(QIODevice::ReadOnly))
            throw pv::Exception(QStringLiteral("The picture \"%1\" cannot be read: %2").arg(QFileInfo(file).fileName(), f.errorString()));
        const QByteArray bytes = f.readAll();
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        // Asked before read(), while the reader is at the start of the data. The buffer has no
        // file name, so the format comes from the content and a wrong extension on disk does not
        // matter.
        const QByteArray format = reader.format();
        QImage image = reader.read();
        // Decoding also proves that the bytes are a readable image; what gets stored is the file's
        // bytes, not a re-encoded picture.
        if (image.isNull())
            throw pv::Exception(QStringLiteral("The picture \"%1\" cannot be read: %2").arg(QFileInfo(file).fileName(), reader.errorString()));
        QByteArray thumb;
        QBuffer out(&thumb);
        out.open(QIODevice::WriteOnly);
        // Fits the picture into 120 by 120 with its proportions kept: 1200 by 600 becomes 120 by
        // 60. Smaller pictures are enlarged to fit.
        image.scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&out, "PNG");
        // The key depends on the content alone, so two files with the same bytes get the same key
        // whatever their names.
        const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
        QString ext = QString::fromLatin1(format).toLower();
        if (ext == QLatin1String("jpeg"))
            ext = QStringLiteral("jpg");
        TPvQjExecResultRec r;
        const std::int64_t id = photos->StorePicture(key, ext, thumb, bytes, r);
        check(r);
        p.Info.PhotoId = static_cast<std::int32_t>(id);
        p.Info.Key = key;
    }
}

bool TPvQjArticleTaskProperties::Save()
{
    // Settled before any writing but put into FInfo only after the commit. A moment given through
    // SetSaveDateTime wins over the present one.
    const double saveDate = FSaveTimeSet ? FInfo.SaveDate : pv::Today();
    const double saveTime = FSaveTimeSet ? FInfo.SaveTime : pv::TimeOf(pv::Now());
    TPvQjDBEntryRec entry = EntryRecord();
    // Storing changes photo ids and keys, so it works on a copy; a rollback then leaves no ids in
    // FInfo for photos that were not kept.
    TPvQjArticlePictureArray pictures = FInfo.Pictures;
    TPvQjPostPropertiesArray posts;
    FBlogPosts->GetPostProperties(posts);
    auto store = FDBTask->Article();
    TPvQjExecResultRec r;
    // Record, tags, categories, pictures and posts commit together or not at all.
    store->BeginBatch(r);
    check(r);
    QList<std::int32_t> postIds;
    try {
        StorePictures(FDBTask.get(), pictures);
        store->SaveEntry(entry, r);
        check(r);
        QList<TPvQjDBArticlePictureRec> rows;
        for (const auto& p : pictures) {
            // A picture without an id of its own gets no row in the article, although its photo
            // has been through StorePictures above.
            if (p.Id <= 0)
                continue;
            TPvQjDBArticlePictureRec row;
            row.Id = p.Id;
            row.ArticleId = entry.Id;
            row.PhotoId = p.Info.PhotoId;
            // The condition covers both tests: kind 4 becomes 0 once a photo id exists and stays 4
            // without one. Other kinds pass unchanged.
            row.Kind = p.Info.PhotoId > 0 && p.Info.Kind == 4 ? 0 : p.Info.Kind;
            row.Height = p.Info.Height;
            row.Width = p.Info.Width;
            rows.append(row);
        }
        store->ReplacePictures(entry.Id, rows, r);
        check(r);
        auto postStore = FDBTask->BlogPost();
        for (const auto& post : posts) {
            TPvQjDBBlogPostRec rec;
            rec.Id = post.PostPropertyId;
            rec.ArticleId = entry.Id;
            rec.BlogListId = post.BlogListId;
            rec.PostId = post.Text1;
            rec.WantPublish = post.Flag2;
            rec.PostDateTime = post.PostDateTime;
            rec.PostStatus = post.PostStatus;
            rec.IsPage = post.IsPage;
            rec.ParentRowId = post.PageInfo.Id;
            rec.ParentServerId = post.PageInfo.ServerId;
            rec.PageOrder = post.PageOrder;
            rec.TemplateId = post.PageTemplate.ServerTemplateId;
            postStore->SavePost(rec, r);
            check(r);
            // the post's categories on its blog, known there by id (or by name until a publish)
            QList<TPvLkBlogCategoryRec> categories;
            for (const TPvQjBlogCategoryRec& c : post.BlogCategories)
                categories.append({c.ServerCategoryId, c.CategoryName});
            // Must follow SavePost, as the categories are attached to the row id held in rec after
            // that call.
            FDBTask->BlogService()->SetPostCategories(rec.Id, rec.BlogListId, categories, r);
            check(r);
            postIds.append(static_cast<std::int32_t>(rec.Id));
        }
        store->CommitBatch(r);
        check(r);
    } catch (...) {
        // Reached for a failed commit as well as for any earlier failure; the exception then goes
        // on to the caller with FInfo still unchanged.
        store->RollbackBatch();
        throw;
    }
    FInfo.SaveDate = saveDate;
    FInfo.SaveTime = saveTime;
    FSaveTimeSet = false;
    FIsNew = false;
    FInfo.ArticleId = static_cast<std::int32_t>(entry.Id);
    FInfo.PingServers = entry.PingServers; // with the ids the new rows got
    // Matched by picture id, and only the photo id and key are taken over, so the changed kind in
    // the rows does not reach FInfo.
    for (auto& p : FInfo.Pictures)
        for (const auto& stored : pictures)
            if (stored.Id == p.Id) {
                p.Info.PhotoId = stored.Info.PhotoId;
                p.Info.Key = stored.Info.Key;
            }
    // The ids were collected in the order GetPostProperties gave, so this pairing needs the list
    // to hold the same posts in the same order as when Save began.
    for (int i = 0; i < FBlogPosts->GetCount() && i < postIds.size(); ++i) {
        pv::IntfPtr<IPvLkBlogPostInfo> post;
        FBlogPosts->GetItem(i, post);
        if (post) {
            post->SetArticleId(FInfo.ArticleId);
            post->SetPostPropertyId(postIds[i]);
        }
    }
    return true;
}

// Writes the entry record alone: no photos, picture rows or blog posts. FInfo and the new-article
// flag are not touched, so the object does not count as saved afterwards.
void TPvQjArticleTaskProperties::SaveAsImported()
{
    TPvQjDBEntryRec entry = EntryRecord();
    auto store = FDBTask->Article();
    TPvQjExecResultRec r;
    store->BeginBatch(r);
    check(r);
    try {
        store->SaveEntry(entry, r);
        check(r);
        store->CommitBatch(r);
        check(r);
    } catch (...) {
        store->RollbackBatch();
        throw;
    }
}
