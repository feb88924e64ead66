// The photo-effects plug-in: border, filter, watermark and rotation effects on picture files.
// Results go into the host's private output folder under the MD5 of their pixels, written under a
// temporary name and renamed. Border results carry a note (EXIF user comment) naming the untouched
// source, which is always a copy inside that folder, so effects replace each other instead of stacking.
#include "photo_editor/PvLkImaging.h"
#include "photo_editor/plugin/PvPMWatermark.h"
#include "platform/PvPluginAbi.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QHash>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

// C linkage keeps the plain function name, so a lookup by the names in kEntries finds it. Default
// visibility keeps the symbol exported even when the build hides the others.
#define PV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace pv::imaging;

// A note longer than this is not ours.
constexpr int kMaxNoteLength = 30000;

// The result name handed back stays valid until the next effect call.
QString& resultName()
{
    // One string is shared by all effects, and setResult overwrites it. A host that needs a name
    // for longer must copy it before it calls the next effect.
    static QString name;
    return name;
}

const char16_t* text(const QString& s)
{
    // Borrows the zero-terminated buffer of s and copies nothing. The pointer is good only while
    // that string lives unchanged, so pass a string with static lifetime when the pointer goes to
    // the host.
    return reinterpret_cast<const char16_t*>(s.utf16());
}

QString fromText(const char16_t* s)
{
    return s ? QString::fromUtf16(s) : QString();
}

// ---- button pictures ----

// A private folder of this process for the button pictures; kept until the library is unloaded.
QString pictureFolder()
{
    static std::unique_ptr<QTemporaryDir> folder;
    // The folder is checked on each call, since something else may clear the temporary directory
    // while the process runs. A new one is then made. After a failed attempt path() is empty, so
    // the next call tries again.
    if (!folder || !QFileInfo(folder->path()).isDir()) {
        folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("pvphoto-XXXXXX")));
        if (!folder->isValid())
            return {};
        // Only the owner may list, change or enter the folder.
        QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder->path();
}

QImage buttonPicture(const QString& name)
{
    // The size comes from the end of the name, and any name that does not end in 32 gives a
    // 16-pixel picture.
    const int side = name.endsWith(QLatin1String("32")) ? 32 : 16;
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All shapes are laid out on a 16 by 16 grid and scaled by u. At side 32, u is 2, so the frame
    // at 2, 1 with size 12 by 14 is drawn at 4, 2 with size 24 by 28.
    const double u = side / 16.0;
    if (name.startsWith(QLatin1String("InstantPhoto"))) {
        p.fillRect(QRectF(2 * u, 1 * u, 12 * u, 14 * u), QColor(0xF4, 0xF1, 0xEA));
        p.setPen(QPen(QColor(0x88, 0x88, 0x88), u));
        p.drawRect(QRectF(2 * u, 1 * u, 12 * u, 14 * u));
        p.fillRect(QRectF(4 * u, 3 * u, 8 * u, 8 * u), QColor(0x4A, 0x90, 0xD9));
    } else if (name.startsWith(QLatin1String("Filter"))) {
        p.setBrush(QColor(0x70, 0x70, 0x70));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1 * u, 1 * u, 14 * u, 14 * u));
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        // QPainter counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 90 degrees and spanning 180 covers the left half of the disc.
        p.drawPie(QRectF(1 * u, 1 * u, 14 * u, 14 * u), 90 * 16, 180 * 16);
    } else if (name.startsWith(QLatin1String("Watermark"))) {
        p.fillRect(QRectF(1 * u, 2 * u, 14 * u, 12 * u), QColor(0x4A, 0x90, 0xD9));
        p.setPen(QPen(QColor(255, 255, 255, 200), 2 * u));
        p.drawLine(QPointF(4 * u, 11 * u), QPointF(12 * u, 5 * u));
    } else {
        // Any name not matched above ends here as a rotation arc. Clockwise starts at 180 degrees
        // and runs by -270, from nine o'clock over the top to six. Counter-clockwise starts at 0
        // and runs by 270, from three o'clock over the top to six.
        const bool clockwise = !name.contains(QLatin1String("Counter"));
        p.setPen(QPen(QColor(0x2E, 0x7D, 0x32), 2 * u));
        p.drawArc(QRectF(3 * u, 3 * u, 10 * u, 10 * u), clockwise ? 180 * 16 : 0, clockwise ? -270 * 16 : 270 * 16);
    }
    return image;
}

// Writes the named button picture and returns its path, or null when it cannot be written.
const char16_t* picturePath(const char* name)
{
    static QHash<QString, QString> paths; // the texts handed out live as long as the library
    const QString key = QLatin1String(name);
    const QString folder = pictureFolder();
    if (folder.isEmpty())
        return nullptr;
    QString& path = paths[key];
    path = QDir(folder).filePath(key + QStringLiteral(".png"));
    QSaveFile file(path);
    const QByteArray bytes = encodePng(buttonPicture(key));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return nullptr;
    return text(path);
}

// ---- the function table ----

struct Entry {
    const char16_t* textName;  // category 2
    const char16_t* photoName; // category 3, or null
    const char16_t* caption;
    const char16_t* hint;
    const char* picture32;
    const char* picture16;
    // Apart from -1, this is an index into kGroups, so the order of that table must match these
    // numbers.
    int group; // -1 none, 0 border, 1 filter, 2 watermark
    // Set on one entry in each group, the first in table order. Only that entry passes on the
    // group's caption, hint and pictures.
    bool groupHead;
};

// The order of the rows is the order in which the host sees the functions. Each name must be
// spelled like an exported function at the end of this file. Category 2 sees all 13 rows; category
// 3 sees 11, because the two rotations have no photo name.
const Entry kEntries[] = {
    {u"Text_NoBorder", u"Photo_NoBorder", u"Cancel Border Effect", u"Cancel previously applied border effect", nullptr, nullptr, 0, true},
    {u"Text_AddPhotoFrame", u"Photo_AddPhotoFrame", u"Photo Paper", u"Add photo paper effect", nullptr, nullptr, 0, false},
    {u"Text_AddInstantPhotoFrame", u"Photo_AddInstantPhotoFrame", u"Instant Photo", u"Add instant photo effect", nullptr, nullptr, 0, false},
    {u"Text_AddReflection", u"Photo_AddReflection", u"Reflection", u"Apply reflection effect", nullptr, nullptr, 0, false},
    {u"Text_AddShadow", u"Photo_AddShadow", u"Drop Shadow", u"Apply drop shadow effect", nullptr, nullptr, 0, false},
    {u"Text_AddRoundCorners", u"Photo_AddRoundCorners", u"Rounded Corners", u"Apply rounded corners effect", nullptr, nullptr, 0, false},
    {u"Text_AddPhotoBorder1px", u"Photo_AddPhotoBorder1px", u"1-Pixel Border", u"Add 1-pixel solid border", nullptr, nullptr, 0, false},
    {u"Text_AddPhotoBorder3px", u"Photo_AddPhotoBorder3px", u"3-Pixel Border", u"Add 3-pixel solid border", nullptr, nullptr, 0, false},
    {u"Text_GrayScale", u"Photo_GrayScale", u"Grayscale", u"Transform into grayscale effect", nullptr, nullptr, 1, true},
    {u"Text_Negative", u"Photo_Negative", u"Negative", u"Transform into negative film effect", nullptr, nullptr, 1, false},
    {u"Text_AddWatermark", u"Photo_AddWatermark", u"Watermark", u"Add watermark", nullptr, nullptr, 2, true},
    {u"Text_RotateClockwise90", nullptr, u"Clockwise", u"Rotate 90 degrees clockwise", "RotateClockwise32", "RotateClockwise16", -1, false},
    {u"Text_RotateCounterClockwise90", nullptr, u"Counter Clockwise", u"Rotate 90 degrees counter clockwise", "RotateCounterClockwise32", "RotateCounterClockwise16", -1, false},
};

struct Group {
    // The same group has one id for category 2 and another for category 3. The two may be equal,
    // as they are for the watermark.
    const char16_t* textId;
    const char16_t* photoId;
    const char16_t* caption;
    const char16_t* hint;
    const char* picture32;
    const char* picture16;
};

// Entry::group indexes these rows, so a new group belongs at the end unless the numbers in
// kEntries change as well.
const Group kGroups[] = {
    {u"70F4C995-AEE0-4541-8C8B-4B6F0153CCC9", u"3502AA04-330C-4F22-B94A-B27DF687A615", u"Border Effect",
     u"Apply various border effects to selected image", "InstantPhoto32", "InstantPhoto16"},
    {u"1C7AFEC2-ACB1-404F-89E5-6E7EF792E0BA", u"A3180FC9-BCF9-482F-8686-157A7BBE0205", u"Filter Effect",
     u"Apply various filter effects to selected image", "Filter32", "Filter16"},
    {u"D8F48550-E3D9-413E-B2DD-AAF1CC3E1D4D", u"D8F48550-E3D9-413E-B2DD-AAF1CC3E1D4D", u"Watermark",
     u"Add watermark to selected image", "Watermark32", "Watermark16"},
};

// ---- effects ----

struct Picture {
    // In borderEffect an empty name means that no untouched source is known yet. The height comes
    // before the width, which matters for brace initialisation.
    QString fileName;
    int height = 0;
    int width = 0;
};

// The output folder the host gave, canonical; empty when it is not a folder.
QString outputFolder(const char16_t* folder)
{
    const QFileInfo info(fromText(folder));
    // The canonical form has links and dot segments resolved. insideFolder compares paths as text
    // and depends on this.
    return info.isDir() ? info.canonicalFilePath() : QString();
}

bool insideFolder(const QString& file, const QString& folder)
{
    const QFileInfo info(file);
    // The folder must already be canonical, as outputFolder returns it. The parent has to match
    // exactly, so for /out the file /out/a.img passes, while /out/sub/a.img and /out/../b.img do
    // not. The link test is separate because isFile() follows links and would accept one that
    // leads elsewhere.
    return info.isFile() && !info.isSymLink() && info.canonicalPath() == folder;
}

// Writes bytes as folder/name under a temporary name, then renames; the path or empty.
QString save(const QString& folder, const QString& name, const QByteArray& bytes)
{
    // An encoder that returned nothing stops here, so no empty file appears under a result name.
    if (bytes.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(name);
    QSaveFile file(path);
    // commit() does the rename and is reached only after every byte was accepted. On a failed or
    // short write the temporary file is dropped and a file already at path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

QString saveResult(const QString& folder, const QImage& picture, bool png, const QString& note = QString())
{
    // Transparency is kept only in the PNG branch, and that branch ignores the note. JPEG has no
    // alpha channel, so the other branch first lays the picture on white.
    if (png)
        return save(folder, pixelHash(picture) + QStringLiteral(".png"), encodePng(picture));
    // An opaque picture is its own flattening: no second frame for it.
    const QImage flat = picture.hasAlphaChannel() ? flatten(picture, 0xFFFFFFFF) : picture;
    QByteArray jpeg = encodeJpeg(flat);
    if (!note.isEmpty())
        jpeg = withUserComment(jpeg, note);
    // The name is the hash of the flattened pixels before compression and does not cover the note.
    // Equal pixels therefore give the same file name on each call.
    return save(folder, pixelHash(flat) + QStringLiteral(".jpg"), jpeg);
}

// The untouched source kept inside the output folder, so the note never points outside it.
QString keepSource(const QString& folder, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // This digest covers the bytes of the file, not its decoded pixels, so the copy stays an exact
    // image of what was passed, metadata included.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    const QString name = QStringLiteral("source-") + digest + QStringLiteral(".img");
    const QString path = QDir(folder).filePath(name);
    // The same file passed again finds its earlier copy, so trying several effects on one picture
    // adds just one source file.
    if (QFileInfo(path).isFile())
        return path;
    return save(folder, name, bytes);
}

// The note's untouched source and size, honoured only for a regular file in the output folder.
void readNote(const QString& fileName, const QString& folder, Picture& source)
{
    // Overwrites only the fields for which the note has a usable value. The others keep what the
    // caller put in, so a picture without a note leaves source unchanged.
    const QString note = readUserComment(fileName);
    if (note.isEmpty() || note.size() > kMaxNoteLength)
        return;
    QString from;
    // Zero stands for no usable value. toInt() also gives 0 for text that is not a number, so
    // Width=abc leaves the caller's width in place.
    int width = 0, height = 0;
    // The pair \r\n is tried first, so one line end is not split twice into an extra empty line.
    for (const QString& line : note.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        // Takes everything after the first equals sign, so a path that contains one survives:
        // From=/out/a=b.img gives /out/a=b.img.
        const QString value = line.section(QLatin1Char('='), 1);
        bool ok = false;
        if (name == QLatin1String("From"))
            from = value;
        else if (name == QLatin1String("Width"))
            width = value.toInt(&ok);
        else if (name == QLatin1String("Height"))
            height = value.toInt(&ok);
    }
    if (!from.isEmpty() && insideFolder(from, folder))
        source.fileName = QFileInfo(from).canonicalFilePath();
    if (width > 0)
        source.width = width;
    if (height > 0)
        source.height = height;
}

void setResult(PvPluginImage* result, const QString& fileName, int height, int width)
{
    // The name is stored first and the pointer is taken from the stored string. A pointer into the
    // argument could dangle once the effect returns.
    resultName() = fileName;
    result->FileName = text(resultName());
    result->Height = height;
    result->Width = width;
}

bool validArguments(const PvPluginImage* image, const char16_t* folder, PvPluginImage* result)
{
    // The null tests come first, since the size tests read through both pointers. A Size below
    // ours means the host's structure lacks fields that the effects read or write.
    return image && result && image->Size >= sizeof(PvPluginImage) && result->Size >= sizeof(PvPluginImage) &&
           image->FileName && folder;
}

// Returns 0 on success and 1 on failure, and fills result only on success. Kinds other than 0 draw
// on the untouched source, not on the picture that was passed.
std::int32_t borderEffect(const PvPluginImage* image, const char16_t* outputFolderText, PvPluginImage* result, int kind,
                          bool resampleFirst)
{
    if (!validArguments(image, outputFolderText, result))
        return 1;
    const QString folder = outputFolder(outputFolderText);
    if (folder.isEmpty())
        return 1;
    const QString passed = fromText(image->FileName);
    // The size the host passed is the default, and the note may replace it. The name starts empty
    // so that the code below can tell whether the note named a source.
    Picture source{QString(), image->Height, image->Width};
    readNote(passed, folder, source);
    if (kind == 0) {
        // Cancel: the untouched source when the note names one, the passed file otherwise.
        setResult(result, source.fileName.isEmpty() ? passed : source.fileName, image->Height, image->Width);
        return 0;
    }
    // For a first effect on cat.jpg there is no note, so the file is copied into the folder and
    // the copy becomes the source. A second effect on that result finds the copy through the note
    // and skips this step.
    if (source.fileName.isEmpty())
        source.fileName = keepSource(folder, passed);
    if (source.fileName.isEmpty())
        return 1;
    QImage picture = flatten(readPicture(source.fileName), 0xFFFFFFFF);
    if (picture.isNull())
        return 1;
    // Only the Text_ members resample. With a 3000 by 2000 source and a wanted size of 600 by 400,
    // Text_AddShadow works on 600 by 400 and Photo_AddShadow on the full 3000 by 2000. Equal sizes
    // skip the step and its loss of detail.
    if (resampleFirst && source.width > 0 && source.height > 0 && picture.size() != QSize(source.width, source.height))
        picture = resample(picture, source.width, source.height, Filter::Hermite);
    // The effect counts from the picture it works on: a Photo_ member keeps the file's own size.
    source.width = picture.width();
    source.height = picture.height();
    picture = applyBorderKind(std::move(picture), kind, source.width, source.height, true);
    // Uses the line form that readNote splits. The size was taken before applyBorderKind ran, so
    // the next effect starts from the source's size and not from the bordered one.
    const QString note = QStringLiteral("From=%1\r\nWidth=%2\r\nHeight=%3").arg(source.fileName).arg(source.width).arg(source.height);
    const QString saved = picture.isNull() ? QString() : saveResult(folder, picture, false, note);
    if (saved.isEmpty())
        return 1;
    // A border can change the outer size, so the size reported is that of the finished picture and
    // not the one the host asked with.
    setResult(result, saved, picture.height(), picture.width());
    return 0;
}

std::int32_t filterEffect(const PvPluginImage* image, const char16_t* outputFolderText, PvPluginImage* result,
                          QImage (*filter)(QImage))
{
    if (!validArguments(image, outputFolderText, result))
        return 1;
    // An unusable folder is not reported here but below, where it leaves saved empty just as a
    // null picture does.
    const QString folder = outputFolder(outputFolderText);
    const QImage picture = filter(readPicture(fromText(image->FileName)));
    // Written afresh without EXIF, so an old note no longer applies.
    const QString saved = folder.isEmpty() || picture.isNull() ? QString() : saveResult(folder, picture, false);
    if (saved.isEmpty())
        return 1;
    // Hands back the size the host gave, which need not be the pixel size of the file.
    setResult(result, saved, image->Height, image->Width);
    return 0;
}

// Fixes the direction argument, so that this function and turnLeft have the same type and rotation
// can choose between them in one expression.
QImage turnRight(const QImage& p)
{
    return rotateQuarter(p, true);
}

QImage turnLeft(const QImage& p)
{
    return rotateQuarter(p, false);
}

std::int32_t rotation(const PvPluginImage* image, const char16_t* outputFolderText, PvPluginImage* result, bool clockwise)
{
    if (!validArguments(image, outputFolderText, result))
        return 1;
    const QString folder = outputFolder(outputFolderText);
    const QImage picture = (clockwise ? turnRight : turnLeft)(readPicture(fromText(image->FileName)));
    // A picture with transparent pixels is saved as PNG to keep them, any other as JPEG. No note
    // is passed, so a later border effect takes the rotated picture as its new source.
    const QString saved = folder.isEmpty() || picture.isNull() ? QString() : saveResult(folder, picture, hasTransparency(picture));
    if (saved.isEmpty())
        return 1;
    // setResult takes the height first, so passing the width there swaps the two: a picture 400
    // high and 600 wide is reported as 600 high and 400 wide.
    setResult(result, saved, image->Width, image->Height);
    return 0;
}

std::int32_t watermark(const PvPluginImage* image, const char16_t* outputFolderText, PvPluginImage* result)
{
    if (!validArguments(image, outputFolderText, result))
        return 1;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0; // no dialog can be shown: as if cancelled
    TfrmWatermark dialog;
    // Cancelling returns 0, like success, but leaves result as the host passed it.
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // The dialog checks the trimmed text but leaves the field as typed, so the outer spaces have
    // to be removed again here.
    const QString mark = dialog.edWatermark->text().trimmed();
    if (mark.isEmpty())
        return 0;
    const QString folder = outputFolder(outputFolderText);
    QImage picture = readPicture(fromText(image->FileName));
    if (folder.isEmpty() || picture.isNull())
        return 1;
    const int w = picture.width(), h = picture.height();
    QImage layer(w, h, QImage::Format_ARGB32);
    // White serves as the marker for empty space. The loop below finds it by exact colour, so the
    // text must be drawn in another colour.
    layer.fill(Qt::white);
    QFont font = dialog.jvfcbName->currentFont();
    font.setPointSize(dialog.cbFontSize->currentText().toInt());
    // Smoothed edges would hold near-white greys. The exact test for white would miss them, and
    // they would stay as a pale fringe around the letters.
    font.setStyleStrategy(QFont::NoAntialias);
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, mark);
    QPoint at;
    // The cases follow the order of the items in cbPos, and default covers bottom right. For a 600
    // by 400 picture and a text of 100 by 20, default gives 492, 372, case 2 gives 250, 190 and
    // case 4 gives 492, -3.
    switch (dialog.cbPos->currentIndex()) {
    case 1: at = {3, h - size.height() - 8}; break;
    case 2: at = {(w - size.width()) / 2, (h - size.height()) / 2}; break;
    case 3: at = {3, -3}; break;
    case 4: at = {w - size.width() - 8, -3}; break;
    default: at = {w - size.width() - 8, h - size.height() - 8}; break;
    }
    {
        // The inner block ends this painter before the loop edits the same pixels through
        // scanLine.
        QPainter p(&layer);
        p.setFont(font);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(QRect(at, size), Qt::AlignLeft | Qt::AlignTop, mark);
    }
    // White becomes transparent; the text gets a soft shadow and lies on the picture at 80 of 255.
    for (int y = 0; y < h; ++y) {
        // ARGB32 holds each pixel in one 32-bit value, so a line can be read as an array of QRgb.
        // The mask in the test leaves the alpha byte out of the comparison.
        QRgb* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < w; ++x)
            if ((row[x] & 0x00FFFFFFu) == 0x00FFFFFFu)
                row[x] = 0;
    }
    // The shadow must come after the white is cleared. Before that the layer is opaque all over,
    // and the letters do not stand out by their alpha.
    layer = crop(softShadow(layer, 1.0, 1, 1, 0xFF000000, 100), 0, 0, w - 1, h - 1);
    {
        // The layer has the picture's own size, so it is drawn at 0, 0 and the position worked out
        // above holds. The block ends the painter before the picture is encoded.
        QPainter p(&picture);
        p.setOpacity(80.0 / 255.0);
        p.drawImage(0, 0, layer);
    }
    const QString saved = saveResult(folder, picture, hasTransparency(picture));
    if (saved.isEmpty())
        return 1;
    setResult(result, saved, image->Height, image->Width);
    return 0;
}

// Keeps every failure inside the library.
template <class F>
std::int32_t guarded(F&& f) noexcept
{
    // The exported functions have C linkage and no exception may cross into the host. Since this
    // function is noexcept, one that escaped the catch would end the process.
    try {
        return f();
    } catch (...) {
        return 1;
    }
}

} // namespace

PV_PLUGIN_EXPORT std::uint32_t PvPluginAbiVersion()
{
    return kPvPluginAbiVersion;
}

// The texts are literals of the library, so the host frees nothing and may read them while the
// library stays loaded. Nothing here can throw, so guarded is not needed.
PV_PLUGIN_EXPORT std::int32_t PvDescribePlugin(PvPluginDescription* description)
{
    if (!description || description->Size < sizeof(PvPluginDescription))
        return 1;
    description->Description = u"Plugin Demo - Photo Effects";
    description->Developer = u"Parvane";
    description->WebSite = u"https://www.parvane.example/";
    description->Version = u"1.0";
    return 0;
}

// Lets a host list the functions by counting index up from 0. A return of 0 with a null
// FunctionName means there is no such function; a return of 1 means the entry itself was unusable.
PV_PLUGIN_EXPORT std::int32_t PvRegisterFunctionNames(PvPluginFunctionEntry* entry, std::uint8_t category, std::int32_t index)
{
    return guarded([&]() -> std::int32_t {
        if (!entry || entry->Size < sizeof(PvPluginFunctionEntry))
            return 1;
        // Cleared before the other tests, so each early return of 0 below reads as no function
        // even when the host reuses one entry for many calls.
        entry->FunctionName = nullptr;
        if ((category != 2 && category != 3) || index < 0)
            return 0;
        int found = -1;
        // i walks the table, while n counts only the rows this category can see. For category 3,
        // index 10 finds the watermark and index 11 finds nothing, as both rotations are skipped.
        for (int i = 0, n = 0; i < int(std::size(kEntries)); ++i) {
            if (category == 3 && !kEntries[i].photoName)
                continue;
            if (n++ == index) {
                found = i;
                break;
            }
        }
        if (found < 0)
            return 0;
        const Entry& e = kEntries[found];
        entry->FunctionName = category == 2 ? e.textName : e.photoName;
        entry->Caption = e.caption;
        entry->Hint = e.hint;
        entry->Flags[0] = 1;
        entry->Flags[1] = 1;
        // For rows without pictures the two image fields stay as the host passed them. picturePath
        // may also give null, and the function is still listed then.
        if (e.picture32) {
            entry->LargeImageFile = picturePath(e.picture32);
            entry->SmallImageFile = picturePath(e.picture16);
        }
        // Each member carries the group's id, but the caption and pictures come with the head
        // alone. As the head is the first row of its group, a host that reads in order meets it
        // before the other members.
        if (e.group >= 0) {
            const Group& g = kGroups[e.group];
            entry->GroupId = category == 2 ? g.textId : g.photoId;
            if (e.groupHead) {
                entry->GroupCaption = g.caption;
                entry->GroupHint = g.hint;
                entry->GroupLargeImageFile = picturePath(g.picture32);
                entry->GroupSmallImageFile = picturePath(g.picture16);
            }
        }
        return 0;
    });
}

// Each use defines one exported function. Capturing by reference is enough, because guarded runs
// the lambda before the function returns.
#define PV_BORDER(name, kind, resample)                                                                         \
    PV_PLUGIN_EXPORT std::int32_t name(const PvPluginImage* image, const char16_t* folder, PvPluginImage* result) \
    {                                                                                                           \
        return guarded([&] { return borderEffect(image, folder, result, kind, resample); });                    \
    }

// The kind goes to applyBorderKind, except 0, which returns before any resampling, so the last
// argument makes no difference there. A new effect needs both an exported function here and a row
// in kEntries with the same name. The filters and the watermark run the same code for Photo_ and
// Text_.
PV_BORDER(Photo_NoBorder, 0, false)
PV_BORDER(Text_NoBorder, 0, true)
PV_BORDER(Photo_AddPhotoFrame, 1, false)
PV_BORDER(Text_AddPhotoFrame, 1, true)
PV_BORDER(Photo_AddInstantPhotoFrame, 2, false)
PV_BORDER(Text_AddInstantPhotoFrame, 2, true)
PV_BORDER(Photo_AddReflection, 3, false)
PV_BORDER(Text_AddReflection, 3, true)
PV_BORDER(Photo_AddShadow, 4, false)
PV_BORDER(Text_AddShadow, 4, true)
PV_BORDER(Photo_AddRoundCorners, 5, false)
PV_BORDER(Text_AddRoundCorners, 5, true)
PV_BORDER(Photo_AddPhotoBorder1px, 6, false)
PV_BORDER(Text_AddPhotoBorder1px, 6, true)
PV_BORDER(Photo_AddPhotoBorder3px, 7, false)
PV_BORDER(Text_AddPhotoBorder3px, 7, true)

#define PV_EFFECT(name, call)                                                                                   \
    PV_PLUGIN_EXPORT std::int32_t name(const PvPluginImage* image, const char16_t* folder, PvPluginImage* result) \
    {                                                                                                           \
        return guarded([&] { return call; });                                                                   \
    }

PV_EFFECT(Photo_GrayScale, filterEffect(image, folder, result, &greyScale))
PV_EFFECT(Text_GrayScale, filterEffect(image, folder, result, &greyScale))
PV_EFFECT(Photo_Negative, filterEffect(image, folder, result, &negative))
PV_EFFECT(Text_Negative, filterEffect(image, folder, result, &negative))
PV_EFFECT(Photo_AddWatermark, watermark(image, folder, result))
PV_EFFECT(Text_AddWatermark, watermark(image, folder, result))
PV_EFFECT(Text_RotateClockwise90, rotation(image, folder, result, true))
PV_EFFECT(Text_RotateCounterClockwise90, rotation(image, folder, result, false))
