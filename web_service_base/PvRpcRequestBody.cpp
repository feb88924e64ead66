/*
 * Keeps a request as an ordered list of parts, each either text in memory or the name of a file,
 * and serves reads from any position in it. The constructor has the function write into the
 * device, where text arrives through writeData and files through AppendFile, and then reopens it
 * for reading. From then on readData finds the part under the position, and loadPiece encodes one
 * block of a file at a time. TPvOnceBody wraps such a source as a sequential device that goes back
 * only through restart.
 */
#include "web_service_base/PvRpcRequestBody.h"

#include "web_service_base/PvXmlRpc.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {
// A piece of a file is a multiple of three bytes, so that the pieces' base64 join into the file's.
constexpr qint64 kPiece = 3 * 16 * 1024;
// 49152 file bytes become 65536 characters, with no padding inside the file's base64.
constexpr qint64 kEncodedPiece = kPiece / 3 * 4;

qint64 encodedLength(qint64 bytes)
{
    // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 = 2 groups, so 8
    // characters, and an empty file gives 0.
    return (bytes + 2) / 3 * 4;
}
} // namespace

TPvRpcRequestBody::TPvRpcRequestBody(IPvRpcFunction& function)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    function.WriteRequest(*this);
    close();
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TPvRpcRequestBody::~TPvRpcRequestBody() = default;

void TPvRpcRequestBody::EncodeBase64(const char* in, qint64 size, char* out)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // two characters for each 12 bits: a picture's base64 is most of a post's requests
    static const auto kPairs = [] {
        // Indexed by a 12-bit value. The bytes of "Man" are 0x4d616e: the upper half 0x4d6 gives
        // "TW" and the lower half 0x16e gives "Fu".
        std::array<char, 2 * 4096> pairs{};
        for (int i = 0; i < 4096; ++i) {
            pairs[size_t(2 * i)] = kAlphabet[i >> 6];
            pairs[size_t(2 * i + 1)] = kAlphabet[i & 63];
        }
        return pairs;
    }();
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    qint64 i = 0;
    for (; i + 3 <= size; i += 3, p += 3, out += 4) {
        const unsigned v = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | unsigned(p[2]);
        std::memcpy(out, &kPairs[size_t(2 * (v >> 12))], 2);
        std::memcpy(out + 2, &kPairs[size_t(2 * (v & 0xfff))], 2);
    }
    // One or two bytes are left over and padded to a full group: a single "M" becomes "TQ==".
    if (const qint64 left = size - i; left > 0) {
        const unsigned v = (unsigned(p[0]) << 16) | (left > 1 ? unsigned(p[1]) << 8 : 0u);
        out[0] = kAlphabet[v >> 18];
        out[1] = kAlphabet[(v >> 12) & 63];
        out[2] = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out[3] = '=';
    }
}

qint64 TPvRpcRequestBody::writeData(const char* data, qint64 size)
{
    // Consecutive writes grow one text part; a new one starts only at the beginning or after a
    // file, which keeps the parts in body order.
    if (m_parts.empty() || !m_parts.back().file.isEmpty()) {
        m_parts.emplace_back();
        m_parts.back().start = m_size;
    }
    Part& part = m_parts.back();
    part.text.append(data, size);
    part.length += size;
    m_size += size;
    return size;
}

void TPvRpcRequestBody::AppendFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EPvXmlRpcError(QStringLiteral("Cannot open file \"%1\"").arg(fileName));
    // The file is opened here only to prove it readable and to fix its size; its content is read
    // later by loadPiece, which holds it to this size.
    Part part;
    part.start = m_size;
    part.file = fileName;
    part.fileSize = f.size();
    part.length = encodedLength(part.fileSize);
    m_size += part.length;
    m_parts.push_back(std::move(part));
    // the position the writer sees moves past the base64
    QIODevice::seek(m_size);
}

bool TPvRpcRequestBody::seek(qint64 pos)
{
    return pos <= m_size && QIODevice::seek(pos);
}

bool TPvRpcRequestBody::loadPiece(size_t part, qint64 offset)
{
    const Part& p = m_parts[part];
    // Rounds down to a block boundary: offset 70000 lies in the block at 65536, which starts at
    // byte 49152 of the file.
    const qint64 pieceStart = offset / kEncodedPiece * kEncodedPiece;
    if (m_piecePart == part && m_pieceStart == pieceStart)
        return true;
    // Marks the cached block invalid before its buffers change, so that a failed load is not taken
    // for a hit next time.
    m_pieceStart = -1;
    if (m_filePart != part) {
        m_file.close();
        m_file.setFileName(p.file);
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            setErrorString(QStringLiteral("Cannot open file \"%1\"").arg(p.file));
            m_filePart = static_cast<size_t>(-1);
            return false;
        }
        m_filePart = part;
    }
    const qint64 from = pieceStart / 4 * 3;
    const qint64 length = std::min(kPiece, p.fileSize - from);
    if (m_file.pos() != from && !m_file.seek(from)) {
        setErrorString(QStringLiteral("The file \"%1\" cannot be read.").arg(p.file));
        return false;
    }
    m_raw.resize(length);
    qint64 got = 0;
    // A read may return fewer bytes than asked, so it repeats until the block is full or the file
    // ends.
    while (got < length) {
        const qint64 n = m_file.read(m_raw.data() + got, length - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got != length) {
        // the size announced for the request would no longer hold
        setErrorString(QStringLiteral("The file \"%1\" changed while it was sent.").arg(p.file));
        return false;
    }
    m_piece.resize(encodedLength(length));
    EncodeBase64(m_raw.constData(), length, m_piece.data());
    m_piecePart = part;
    m_pieceStart = pieceStart;
    return true;
}

qint64 TPvRpcRequestBody::readData(char* data, qint64 maxSize)
{
    qint64 at = pos();
    qint64 done = 0;
    // Finds the first part that starts after the position; the one before it holds the position.
    auto part = std::upper_bound(m_parts.begin(), m_parts.end(), at, [](qint64 v, const Part& p) { return v < p.start; });
    if (part != m_parts.begin())
        --part;
    for (; done < maxSize && at < m_size && part != m_parts.end(); ++part) {
        const qint64 end = part->start + part->length;
        while (done < maxSize && at < end) {
            qint64 offset = at - part->start;
            const char* from = nullptr;
            qint64 available = 0;
            if (part->file.isEmpty()) {
                from = part->text.constData() + offset;
                available = part->length - offset;
            } else {
                if (!loadPiece(static_cast<size_t>(part - m_parts.begin()), offset))
                    return -1;
                offset -= m_pieceStart;
                from = m_piece.constData() + offset;
                available = m_piece.size() - offset;
            }
            const qint64 n = std::min(available, maxSize - done);
            std::memcpy(data + done, from, static_cast<size_t>(n));
            done += n;
            at += n;
        }
    }
    return done;
}

TPvOnceBody::TPvOnceBody(QIODevice& source) : m_source(source)
{
    open(QIODevice::ReadOnly);
}

qint64 TPvOnceBody::bytesAvailable() const
{
    // The base class adds what it has already buffered from the source, which the source's own
    // position no longer counts.
    return m_source.size() - m_source.pos() + QIODevice::bytesAvailable();
}

bool TPvOnceBody::restart()
{
    // Closing drops the buffered bytes, which would otherwise come before the source's first ones.
    close();
    return m_source.seek(0) && open(QIODevice::ReadOnly);
}

qint64 TPvOnceBody::readData(char* data, qint64 maxSize)
{
    const qint64 n = m_source.read(data, maxSize);
    if (n < 0)
        setErrorString(m_source.errorString());
    return n;
}
