#pragma once
// A call's request as the transport reads it: the document's text is kept, each file's base64 is made
// from the file piece by piece while it is read. Neither a picture nor its base64 is held whole or
// written anywhere first, and the size is known before the first byte goes out.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <vector>

struct IPvRpcFunction;

class TPvRpcRequestBody final : public QIODevice {
public:
    // The function's request (WriteRequest), open for reading; raises as WriteRequest does.
    explicit TPvRpcRequestBody(IPvRpcFunction& function);
    ~TPvRpcRequestBody() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 pos) override;
    bool atEnd() const override { return pos() >= m_size; }

    // For the writer: the base64 of the file goes here, after the text written so far. Raises
    // EPvXmlRpcError when the file cannot be opened.
    void AppendFile(const QString& fileName);

    // The base64 of in (standard alphabet, padded) written to out, which holds 4 * ceil(size / 3).
    static void EncodeBase64(const char* in, qint64 size, char* out);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Part {
        qint64 start = 0;  // in the body
        qint64 length = 0; // in the body
        QByteArray text;   // a piece of the document, or
        QString file;      // a file whose base64 this is
        qint64 fileSize = 0;
    };
    // The encoded piece of the current file part holding the position; false (with the error
    // string set) when the file cannot be read as it was.
    bool loadPiece(size_t part, qint64 offset);

    std::vector<Part> m_parts;
    qint64 m_size = 0;
    // the piece of a file's base64 read last
    size_t m_piecePart = 0;
    qint64 m_pieceStart = -1; // in the part's base64
    QByteArray m_piece;
    QByteArray m_raw;
    QFile m_file;
    size_t m_filePart = static_cast<size_t>(-1);
};

// The body of a request that makes something (a post, a picture). The transport cannot rewind it, so
// it never sends it again on its own when a kept-alive connection dies before the answer: that lost
// answer fails the call instead, and the blog manager looks for what the first attempt made. Its own
// restart serves the moves the caller follows on purpose (a redirect, a second sign-in).
class TPvOnceBody final : public QIODevice {
public:
    explicit TPvOnceBody(QIODevice& source);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // From the source's start again; false when the source cannot go back.
    bool restart();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& m_source;
};
