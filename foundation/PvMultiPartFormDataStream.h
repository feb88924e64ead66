#pragma once
// A multipart/form-data request body written into memory: text fields, file parts, closing line.
#include "platform/Exception.h"

#include <QBuffer>
#include <QString>

namespace pv {
PV_DECLARE_EXCEPTION(EPvMultiPartError, Exception)
}

class TPvMultiPartFormDataStream : public QBuffer {
public:
    TPvMultiPartFormDataStream();

    const QString& Boundary() const { return m_boundary; }
    const QString& ContentType() const { return m_contentType; }
    bool UTF8() const { return m_utf8; }
    void SetUTF8(bool flag) { m_utf8 = flag; }

    // A name or file name holding CR, LF or '"' (or a content type holding CR or LF) would break
    // the part's header: such a part is refused with pv::EPvMultiPartError and nothing is written.
    void AddFormField(const QString& name, const QString& value);
    // The whole of source from its start; null or empty gives a part without content.
    void AddFile(const QString& name, const QString& fileName, const QString& contentType, QIODevice* source);
    // The closing delimiter; the stream is rewound, ready to be sent.
    void CloseParts();

    static QString GenerateBoundary();
    void WriteText(const QString& text);

private:
    void startPart();
    void writeBytes(const char* data, qsizetype size);

    QString m_boundary;
    QString m_contentType;
    bool m_utf8 = false;
};
