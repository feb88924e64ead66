#pragma once
// The older multipart/form-data body: no part ends with its own line break, the next boundary's
// leading CRLF closes it. Names that would break a part header are refused before anything is written.
#include "platform/Exception.h"

#include <QBuffer>
#include <QString>

class EPvMsMultiPartError : public pv::Exception {
public:
    using pv::Exception::Exception;
    QString className() const override { return QStringLiteral("EPvMsMultiPartError"); }
};

class TMsMultiPartFormDataStream : public QBuffer {
public:
    TMsMultiPartFormDataStream();

    const QString& Boundary() const { return m_boundary; }
    QString ContentType() const { return QStringLiteral("multipart/form-data; boundary=") + m_boundary; }

    void AddFormField(const QString& name, const QString& value);
    void AddFile(const QString& fieldName, const QString& fileName, bool utf8, QIODevice* source,
                 const QString& contentType);
    void CloseParts();
    void WriteText(const QString& text);
    void WriteRaw(const QByteArray& bytes);

    static QString GenerateBoundary();

private:
    bool m_firstPart = true;
    QString m_boundary;
};
