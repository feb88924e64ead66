// Emoticons: our own table of ids, names and shortcuts over artwork taken from a Debian package at
// build time. The article picture is the artwork scaled to 24 pixels at build time; the picker gets
// the original.
#include "companion/PvLkImageRes/PvLkEmoticonGroups.h"

#include <QFile>
#include <QMutex>
#include <QTextStream>

namespace pvimageres {
namespace {

constexpr int kArticleEdge = 24; // the edge of the scaled pictures

// One line of the emoticon table; picture is the base name from which both resource paths are
// built.
struct EmoticonRow {
    int group = 0;
    std::int32_t id = 0;
    QString picture;
    QStringList names;
    QString shortcut;
};

// An icon keeps its table row for life and loads each of its two pictures from the resources on
// first request. The same object is handed to every caller, so the loaded bytes are shared.
class TPvLkIconInfo final : public pv::InterfacedObject<IPvLkIconInfo> {
public:
    explicit TPvLkIconInfo(const EmoticonRow& row) : m_row(row) {}

    bool GetPictureData(QIODevice* stream) override { return write(stream, articlePicture()); }
    bool GetImageData(QIODevice* stream) override { return write(stream, original()); }
    std::int32_t GetId() override { return m_row.id; }
    QString GetLabel() override { return m_row.names.value(0); }
    QStringList GetNames() override { return m_row.names; }
    QString GetFileName() override { return m_row.picture + QStringLiteral(".png"); }
    QString GetShortcut() override { return m_row.shortcut; }
    QString GetRemark() override { return m_row.picture; }
    void ReservedSlot9() override {}
    std::int32_t GetNumber1() override { return m_row.group; }
    std::int32_t GetNumber2() override { return kArticleEdge; }

    bool matches(const QString& name) const
    {
        for (const QString& n : m_row.names)
            if (n.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

private:
    // True only when the whole picture was written: a null stream, a picture that could not be
    // loaded and a short write all give false.
    static bool write(QIODevice* stream, const QByteArray& bytes)
    {
        return stream && !bytes.isEmpty() && stream->write(bytes) == bytes.size();
    }
    QByteArray original()
    {
        QMutexLocker lock(&m_lock);
        // Empty means not loaded yet, so a failed read is tried again on the next call.
        if (m_original.isEmpty()) {
            QFile file(QStringLiteral(":/pvemoticons/%1.png").arg(m_row.picture));
            if (file.open(QIODevice::ReadOnly))
                m_original = file.readAll();
        }
        return m_original;
    }
    QByteArray articlePicture()
    {
        QMutexLocker lock(&m_lock);
        if (m_article.isEmpty()) {
            // The suffix must match the one the scaling tool gives its output: picture "smile" is
            // read from "smile.24.png" here and from "smile.png" in original().
            QFile file(QStringLiteral(":/pvemoticons/%1.24.png").arg(m_row.picture));
            if (file.open(QIODevice::ReadOnly))
                m_article = file.readAll();
        }
        return m_article;
    }

    EmoticonRow m_row;
    // Guards m_original and m_article, which are filled on demand.
    QMutex m_lock;
    QByteArray m_original;
    QByteArray m_article;
};

struct Groups {
    QList<pv::IntfPtr<TPvLkIconInfo>> first, second;
};

const Groups& groups()
{
    // The table is parsed once, on first use, and the language makes concurrent first callers wait
    // for it. If it cannot be opened, both groups stay empty for the rest of the process.
    static const Groups all = [] {
        Groups g;
        QFile table(QStringLiteral(":/pvemoticons/PvLkEmoticonList.txt"));
        if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
            return g;
        QTextStream in(&table);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Fields are split at spaces, so none may contain one. A line "1 7 smile Smile Grin
            // :)" gives group 1, id 7, picture "smile", two names and the shortcut ":)".
            if (w.size() != 6)
                continue;
            EmoticonRow row;
            row.group = w[0].toInt();
            row.id = w[1].toInt();
            row.picture = w[2];
            row.names = {w[3], w[4]};
            // A lone "-" keeps the field count at six for an icon without a shortcut.
            row.shortcut = w[5] == QLatin1String("-") ? QString() : w[5];
            pv::IntfPtr<TPvLkIconInfo> icon(new TPvLkIconInfo(row));
            (row.group == 1 ? g.first : g.second).append(icon);
        }
        return g;
    }();
    return all;
}

// The pointer leads into the static lists and stays valid for the process; null marks an unknown
// group.
const QList<pv::IntfPtr<TPvLkIconInfo>>* groupList(int group)
{
    if (group == 1)
        return &groups().first;
    if (group == 2)
        return &groups().second;
    return nullptr;
}

} // namespace

TPvLkIconGroup emoticonGroup(int group)
{
    TPvLkIconGroup result;
    if (const auto* list = groupList(group))
        for (const auto& icon : *list)
            result.append(pv::IntfPtr<IPvLkIconInfo>(icon.get()));
    return result;
}

// When two icons share a name, the one earlier in the table wins.
pv::IntfPtr<IPvLkIconInfo> emoticonIcon(int group, const QString& name)
{
    if (const auto* list = groupList(group))
        for (const auto& icon : *list)
            if (icon->matches(name))
                return pv::IntfPtr<IPvLkIconInfo>(icon.get());
    return {};
}

} // namespace pvimageres
