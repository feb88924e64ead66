/*
 * Converts JPEG 2000 pictures held in memory to and from QImage by giving OpenJPEG callbacks that
 * work on a QByteArray. Decoding picks the codec from the first bytes, holds the header's size
 * against the reader limit before any pixels are decoded, then joins the component planes into
 * 32-bit pixels. Encoding splits the pixels into 8-bit planes and compresses them losslessly into
 * a growing buffer. Codec, stream and image sit in unique_ptr, so the early returns free them, and
 * failures give a null picture or empty bytes.
 */
#include "photo_editor/PvLkJpeg2000.h"

#include "photo_editor/PvLkImaging.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pv {

namespace {

// Borrowed input and the read position. The three callbacks below keep at between 0 and the size
// of the bytes.
struct Source {
    const QByteArray* bytes;
    qint64 at = 0;
};

// The last read may be shorter than asked. OpenJPEG takes size_t(-1) as the end of the stream:
// with 10 bytes left and 4096 wanted, 10 are copied and the next call returns -1.
OPJ_SIZE_T readFn(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* s = static_cast<Source*>(user);
    const qint64 left = s->bytes->size() - s->at;
    if (left <= 0)
        return OPJ_SIZE_T(-1);
    const qint64 n = std::min<qint64>(left, qint64(size));
    std::memcpy(buffer, s->bytes->constData() + s->at, size_t(n));
    s->at += n;
    return OPJ_SIZE_T(n);
}

// Returns the distance really moved, which the clamp can shorten: at 90 of 100 bytes, a skip of 50
// moves 10.
OPJ_OFF_T skipFn(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<Source*>(user);
    const qint64 to = std::clamp<qint64>(s->at + count, 0, s->bytes->size());
    const OPJ_OFF_T moved = OPJ_OFF_T(to - s->at);
    s->at = to;
    return moved;
}

// A target equal to the size is accepted, as readFn then reports the end. A refused target leaves
// the position alone.
OPJ_BOOL seekFn(OPJ_OFF_T to, void* user)
{
    auto* s = static_cast<Source*>(user);
    if (to < 0 || to > s->bytes->size())
        return OPJ_FALSE;
    s->at = to;
    return OPJ_TRUE;
}

// Output that the encoder may go back into, so the write position is kept apart from the size.
struct Sink {
    QByteArray bytes;
    qint64 at = 0;
};

// Grows the buffer only when the write passes its end; after a seek back, bytes are replaced in
// place. With 100 bytes and at = 20, writing 8 changes bytes 20 to 27 and the size stays 100.
OPJ_SIZE_T writeFn(void* buffer, OPJ_SIZE_T size, void* user)
{
    auto* s = static_cast<Sink*>(user);
    if (s->at + qint64(size) > s->bytes.size())
        s->bytes.resize(s->at + qint64(size));
    std::memcpy(s->bytes.data() + s->at, buffer, size);
    s->at += qint64(size);
    return size;
}

OPJ_OFF_T skipOutFn(OPJ_OFF_T count, void* user)
{
    auto* s = static_cast<Sink*>(user);
    s->at = std::max<qint64>(0, s->at + count);
    if (s->at > s->bytes.size())
        s->bytes.resize(s->at);
    return count;
}

// Unlike seekFn this allows a target past the end and grows the buffer up to it, so at never lies
// beyond the bytes.
OPJ_BOOL seekOutFn(OPJ_OFF_T to, void* user)
{
    auto* s = static_cast<Sink*>(user);
    if (to < 0)
        return OPJ_FALSE;
    s->at = to;
    if (s->at > s->bytes.size())
        s->bytes.resize(s->at);
    return OPJ_TRUE;
}

// Drops the library's messages; failures are seen from return values alone.
void quiet(const char*, void*) {}

struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

void silence(opj_codec_t* codec)
{
    opj_set_info_handler(codec, quiet, nullptr);
    opj_set_warning_handler(codec, quiet, nullptr);
    opj_set_error_handler(codec, quiet, nullptr);
}

} // namespace

// The size is tested first so that memcmp never reads past a short buffer.
bool isJp2(const QByteArray& head)
{
    static const char signature[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, char(0x87), 0x0A};
    return head.size() >= 12 && std::memcmp(head.constData(), signature, 12) == 0;
}

// The casts matter: where char is signed, a byte 0xFF compares as -1 and would never equal 0xFF.
bool isJ2k(const QByteArray& head)
{
    return head.size() >= 4 && uchar(head[0]) == 0xFF && uchar(head[1]) == 0x4F && uchar(head[2]) == 0xFF &&
           uchar(head[3]) == 0x51;
}

QImage decodeJpeg2000(const QByteArray& bytes)
{
    const bool jp2 = isJp2(bytes);
    if (!jp2 && !isJ2k(bytes))
        return {};
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!codec || !stream)
        return {};
    silence(codec.get());
    Source source{&bytes};
    opj_stream_set_user_data(stream.get(), &source, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(bytes.size()));
    opj_stream_set_read_function(stream.get(), readFn);
    opj_stream_set_skip_function(stream.get(), skipFn);
    opj_stream_set_seek_function(stream.get(), seekFn);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters))
        return {};
    // The library allocates the image and hands it out through raw, so it passes to the unique_ptr
    // right after the header is read.
    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw))
        return {};
    std::unique_ptr<opj_image_t, ImageDeleter> image(raw);
    // The picture's extent may start away from zero. The subtraction is done in 64 bits so that x1
    // below x0 gives a negative width, refused below, and not a huge unsigned one. With four
    // components a pixel costs 16 bytes, so 8192 x 8192 just meets the 1024 MiB limit.
    const qint64 width = qint64(image->x1) - image->x0, height = qint64(image->y1) - image->y0;
    const int comps = int(image->numcomps);
    // The decoder's own buffers take 4 bytes per component and pixel.
    if (width < 1 || height < 1 || comps < 1 || comps > 4 ||
        width * height * comps * 4 > qint64(imaging::kAllocationLimitMiB) * 1024 * 1024)
        return {};
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return {};
    // The copy loop uses one index for all planes, so each must have the full picture size; a
    // subsampled plane would be read past its end.
    for (int c = 0; c < comps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.dx != 1 || comp.dy != 1 || qint64(comp.w) != width || qint64(comp.h) != height ||
            comp.prec < 1 || comp.prec > 16)
            return {};
    }
    // One component is grey, two are grey and alpha, three are RGB and four are RGBA.
    const bool colour = comps >= 3;
    const bool alpha = comps == 4 || comps == 2;
    QImage out(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    // Brings a sample to 0..255. Signed samples are first lifted by half their range, so an 8-bit
    // -128 becomes 0; then the depth is shifted to 8 bits, so a 12-bit 2048 becomes 2048 >> 4 =
    // 128. The clamp catches values outside the declared precision.
    const auto sample = [&](int c, qint64 i) {
        const opj_image_comp_t& comp = image->comps[c];
        int v = comp.data[i] + (comp.sgnd ? 1 << (comp.prec - 1) : 0);
        v = comp.prec > 8 ? v >> (comp.prec - 8) : comp.prec < 8 ? v << (8 - comp.prec) : v;
        return std::clamp(v, 0, 255);
    };
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const qint64 i = qint64(y) * width + x;
            const int r = sample(0, i);
            const int g = colour ? sample(1, i) : r;
            const int b = colour ? sample(2, i) : r;
            const int a = alpha ? sample(comps - 1, i) : 255;
            row[x] = qRgba(r, g, b, a);
        }
    }
    return out;
}

QByteArray encodeJpeg2000(const QImage& source, bool codeStream)
{
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    // ARGB32 holds colours not multiplied by alpha, so they are stored unaltered, and both formats
    // let a row be read as QRgb.
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int comps = alpha ? 4 : 3;
    opj_image_cmptparm_t parms[4];
    std::memset(parms, 0, sizeof parms);
    for (int c = 0; c < comps; ++c) {
        parms[c].dx = parms[c].dy = 1;
        parms[c].w = OPJ_UINT32(image.width());
        parms[c].h = OPJ_UINT32(image.height());
        parms[c].prec = 8;
        parms[c].sgnd = 0;
    }
    std::unique_ptr<opj_image_t, ImageDeleter> out(opj_image_create(OPJ_UINT32(comps), parms, OPJ_CLRSPC_SRGB));
    if (!out)
        return {};
    // The encoder takes the picture area from these corners; creating the image from component
    // parameters does not set them.
    out->x0 = out->y0 = 0;
    out->x1 = OPJ_UINT32(image.width());
    out->y1 = OPJ_UINT32(image.height());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const size_t i = size_t(y) * size_t(image.width()) + size_t(x);
            out->comps[0].data[i] = qRed(row[x]);
            out->comps[1].data[i] = qGreen(row[x]);
            out->comps[2].data[i] = qBlue(row[x]);
            if (alpha)
                out->comps[3].data[i] = qAlpha(row[x]);
        }
    }
    // Marks the fourth plane as opacity and not as one more colour.
    if (alpha)
        out->comps[3].alpha = 1;
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0; // lossless
    parameters.cp_disto_alloc = 1;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!codec || !stream)
        return {};
    silence(codec.get());
    Sink sink;
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(), writeFn);
    opj_stream_set_skip_function(stream.get(), skipOutFn);
    opj_stream_set_seek_function(stream.get(), seekOutFn);
    // The steps must run in this order. The first failure ends the chain, and whatever the sink
    // holds by then is dropped.
    if (!opj_setup_encoder(codec.get(), &parameters, out.get()) || !opj_start_compress(codec.get(), out.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        return {};
    stream.reset(); // flushes what is still buffered
    return sink.bytes;
}

} // namespace pv
