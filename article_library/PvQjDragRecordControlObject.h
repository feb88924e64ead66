#pragma once
// What a grid of entries drags: the entry ids, the tag the entries were listed under (empty when
// none) and the drop flag the target hands on.
#include <QList>
#include <QMimeData>
#include <cstdint>

class TPvQjDragRecordControlObject : public QMimeData {
    Q_OBJECT
public:
    TPvQjDragRecordControlObject(QList<std::int64_t> ids, QString sourceTagName, std::uint8_t dropFlag, bool fromGrid = true)
        : m_ids(std::move(ids)), m_sourceTag(std::move(sourceTagName)), m_dropFlag(dropFlag), m_fromGrid(fromGrid)
    {
    }

    const QList<std::int64_t>& ArticleIds() const { return m_ids; }
    const QString& SourceTagName() const { return m_sourceTag; }
    std::uint8_t GetDropFlag() const { return m_dropFlag; }
    bool FromGrid() const { return m_fromGrid; }

private:
    QList<std::int64_t> m_ids;
    QString m_sourceTag;
    std::uint8_t m_dropFlag;
    bool m_fromGrid;
};
