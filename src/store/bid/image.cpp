/*
 * Turns picture bytes of several formats into one bounded PNG or JPEG. load_image_file reads a
 * file and hands its bytes to normalize_image, which identifies the format from the leading bytes,
 * reads the dimensions from the header, and decodes the pixels only once size and pixel count are
 * within the limits. An oversized picture is then shrunk with a Lanczos filter and the result is
 * encoded: PNG when there is an alpha channel, JPEG otherwise. Even a small JPEG is decoded and
 * encoded again. The helpers lean on this order, because decode and decode_tiff do not repeat the
 * limit checks.
 */
#include "store/bid/image.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <tiffio.h>

#include "misc/pathguard.hpp"

// The decoders and encoders are compiled into this unit only, with internal
// linkage, and restricted to the formats the store accepts.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
// Caps each side at 16,777,216 pixels inside stb_image. The product of the two sides is limited
// separately, in normalize_image.
#define STBI_MAX_DIMENSIONS (1 << 24)
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wcast-qual"
#endif
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace telka_desktop_lib::store::word {

namespace {

enum class Fmt { None, Png, Jpeg, Gif, Bmp, Tiff };

// Judges by leading bytes alone, never by a file name. Input shorter than a signature simply fails
// to match, because substr clamps to what is there.
Fmt sniff(std::string_view b) {
    auto starts = [&](std::string_view p) { return b.substr(0, p.size()) == p; };
    if (starts("\x89PNG\r\n\x1a\n")) return Fmt::Png;
    if (starts("\xFF\xD8\xFF")) return Fmt::Jpeg;
    if (starts("GIF87a") || starts("GIF89a")) return Fmt::Gif;
    if (starts("BM")) return Fmt::Bmp;
    // The lengths are explicit because the signatures contain a NUL byte: as a plain C string
    // "MM\0*" would shrink to "MM" and match far too much.
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return Fmt::Tiff;
    return Fmt::None;
}

// libtiff reads from memory through these callbacks.
struct MemFile {
    // A view, not a copy. The bytes and this object must both outlive the TIFF handle, so callers
    // declare the MemFile before the TiffPtr and it is destroyed after it.
    std::string_view data;
    toff_t pos = 0;
};
tsize_t mem_read(thandle_t h, tdata_t buf, tsize_t n) {
    auto* m = static_cast<MemFile*>(h);
    // mem_seek does not clamp, so the position can lie past the end; without this test the
    // subtraction below would wrap. Near the end the read is short: at position 90 of 100, a
    // request for 20 bytes yields 10.
    if (m->pos >= m->data.size()) return 0;
    auto k = std::min<toff_t>(static_cast<toff_t>(n), m->data.size() - m->pos);
    std::memcpy(buf, m->data.data() + m->pos, k);
    m->pos += k;
    return static_cast<tsize_t>(k);
}
tsize_t mem_write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t mem_seek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemFile*>(h);
    toff_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : m->data.size();
    // Offsets are unsigned, so a backward seek arrives as a wrapped value and the addition wraps
    // back to the intended position.
    m->pos = base + off;
    return m->pos;
}
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<MemFile*>(h)->data.size(); }
// Returning 0 reports that no mapping is available, which leaves libtiff with the read and seek
// callbacks. The "m" in the open mode below also turns mapping off.
int mem_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void mem_unmap(thandle_t, tdata_t, toff_t) {}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr open_tiff(MemFile& m) {
    return TiffPtr(TIFFClientOpen("image", "rm", &m, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map,
                                  mem_unmap));
}

// Tightly packed 8-bit pixels, top row first, w * h * channels bytes in all. Channels can also be
// 2, since decode keeps grey with alpha as it is.
struct Decoded {
    std::vector<std::uint8_t> px;
    std::uint32_t w = 0, h = 0;
    int channels = 0;  // 3 or 4
};

Result<Decoded> decode_tiff(std::string_view bytes) {
    MemFile m{bytes};
    auto t = open_tiff(m);
    if (!t) return err("图片解码失败: TIFF 文件头无法解析");
    uint32_t w = 0, h = 0;
    TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h);
    uint16_t extra = 0;
    uint16_t* extra_types = nullptr;
    TIFFGetFieldDefaulted(t.get(), TIFFTAG_EXTRASAMPLES, &extra, &extra_types);
    // Allocates four bytes per pixel from the header's dimensions without checking them here.
    // normalize_image has already refused zero sides and too many pixels through probe_size.
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    // Asking for a top-left origin gives the row order that the resampler and encoders expect. The
    // final 0 tells libtiff not to stop at the first read error.
    if (!TIFFReadRGBAImageOriented(t.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
        return err("图片解码失败: TIFF 像素数据无法读取");
    Decoded d;
    d.w = w;
    d.h = h;
    // An extra sample of whatever type selects four channels, and with them PNG output later on.
    d.channels = extra > 0 ? 4 : 3;
    d.px.resize(raster.size() * d.channels);
    for (size_t i = 0; i < raster.size(); ++i) {
        uint32_t p = raster[i];
        d.px[i * d.channels] = static_cast<uint8_t>(TIFFGetR(p));
        d.px[i * d.channels + 1] = static_cast<uint8_t>(TIFFGetG(p));
        d.px[i * d.channels + 2] = static_cast<uint8_t>(TIFFGetB(p));
        if (d.channels == 4) d.px[i * 4 + 3] = static_cast<uint8_t>(TIFFGetA(p));
    }
    return d;
}

// Expects a format other than None and input that fits an int, which the byte limit in
// normalize_image ensures. The header is queried first because the channel count to request
// depends on it; plain grey, with one component, is expanded to three so that the JPEG encoder can
// take it.
Result<Decoded> decode(std::string_view bytes, Fmt fmt) {
    if (fmt == Fmt::Tiff) return decode_tiff(bytes);
    int w = 0, h = 0, comp = 0;
    auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return err(std::string("图片解码失败: ") + stbi_failure_reason());
    // Grey with alpha keeps its two channels; everything else becomes RGB or RGBA.
    int want = comp == 2 ? 2 : comp == 4 ? 4 : 3;
    int got = 0;
    stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &got, want);
    if (!px) return err(std::string("图片解码失败: ") + stbi_failure_reason());
    Decoded d;
    d.w = static_cast<uint32_t>(w);
    d.h = static_cast<uint32_t>(h);
    d.channels = want;
    // stb_image owns its buffer, so the pixels are copied into the vector before the buffer is
    // released.
    d.px.assign(px, px + static_cast<size_t>(w) * h * want);
    stbi_image_free(px);
    return d;
}

// The kernel is 1 at the centre, where the formula would be 0/0, and 0 from a distance of 3
// outwards. In between it can be negative: at 1.5 it is about -0.135, which is why results may
// leave the byte range.
double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-12) return 1.0;
    if (x >= 3.0) return 0.0;
    double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Weights of one output position along one axis.
struct Taps {
    // Output i blends the inputs first[i] up to first[i] + count[i] - 1, with weights starting at
    // w[off[i]].
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> w;  // count[i] weights per output, packed
    std::vector<size_t> off;
};

// Pixel centres sit at half positions. When shrinking, the kernel is widened by the scale so that
// every input contributes: from 100 to 50 the support is 6, so output 10 has its centre at 21 and
// reads inputs 15 to 26. The output length must not be zero.
Taps make_taps(uint32_t in, uint32_t out) {
    Taps t;
    double scale = static_cast<double>(in) / out;
    double filter_scale = std::max(1.0, scale);
    double support = 3.0 * filter_scale;
    t.first.resize(out);
    t.count.resize(out);
    t.off.resize(out);
    for (uint32_t i = 0; i < out; ++i) {
        double center = (i + 0.5) * scale;
        int lo = static_cast<int>(std::floor(center - support));
        int hi = static_cast<int>(std::ceil(center + support));
        lo = std::max(lo, 0);
        hi = std::min(hi, static_cast<int>(in));
        t.first[i] = lo;
        t.off[i] = t.w.size();
        double sum = 0;
        size_t start = t.w.size();
        for (int j = lo; j < hi; ++j) {
            double wgt = lanczos3((j + 0.5 - center) / filter_scale);
            t.w.push_back(static_cast<float>(wgt));
            sum += wgt;
        }
        t.count[i] = hi - lo;
        // A window cut off at the image edge has weights that no longer add up as they would
        // inside. Dividing by the sum makes them total 1, so a flat colour stays flat up to the
        // border.
        if (sum != 0)
            for (size_t k = start; k < t.w.size(); ++k) t.w[k] = static_cast<float>(t.w[k] / sum);
    }
    return t;
}

uint8_t clamp_byte(float v) {
    // Written as a negated comparison so that NaN also becomes 0, along with the undershoot from
    // negative weights.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(std::lround(v));
}

}  // namespace

// Filters in two passes, first each row to the new width, then the columns to the new height. The
// source must hold w * h * ch bytes without row padding.
std::vector<std::uint8_t> resample_lanczos3(const std::uint8_t* src, std::uint32_t w, std::uint32_t h, int ch,
                                            std::uint32_t nw, std::uint32_t nh) {
    bool alpha = ch == 2 || ch == 4;
    const int ai = ch - 1;  // the alpha channel when there is one
    // Horizontal pass into floats (colour premultiplied by alpha).
    Taps tx = make_taps(w, nw);
    std::vector<float> mid(static_cast<size_t>(nw) * h * ch);
    std::vector<float> row(static_cast<size_t>(w) * ch);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<size_t>(y) * w * ch;
        for (uint32_t x = 0; x < w; ++x) {
            float a = alpha ? s[x * ch + ai] / 255.0f : 1.0f;
            for (int c = 0; c < ch; ++c) {
                float v = s[x * ch + c];
                // Weighting colour by alpha keeps the hidden colour of transparent pixels from
                // bleeding into visible edges. The alpha channel itself is filtered unweighted.
                row[x * ch + c] = (alpha && c < ai) ? v * a : v;
            }
        }
        float* d = mid.data() + static_cast<size_t>(y) * nw * ch;
        for (uint32_t x = 0; x < nw; ++x) {
            const float* wt = tx.w.data() + tx.off[x];
            for (int c = 0; c < ch; ++c) {
                float acc = 0;
                for (int k = 0; k < tx.count[x]; ++k) acc += wt[k] * row[(tx.first[x] + k) * ch + c];
                d[x * ch + c] = acc;
            }
        }
    }
    Taps ty = make_taps(h, nh);
    std::vector<std::uint8_t> out(static_cast<size_t>(nw) * nh * ch);
    std::vector<float> acc(static_cast<size_t>(nw) * ch);
    for (uint32_t y = 0; y < nh; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* wt = ty.w.data() + ty.off[y];
        for (int k = 0; k < ty.count[y]; ++k) {
            const float* r = mid.data() + static_cast<size_t>(ty.first[y] + k) * nw * ch;
            float wk = wt[k];
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += wk * r[i];
        }
        uint8_t* d = out.data() + static_cast<size_t>(y) * nw * ch;
        for (uint32_t x = 0; x < nw; ++x) {
            if (alpha) {
                float a = acc[x * ch + ai];
                // Undoes the weighting: colour 200 at alpha 128 was stored as about 100.4, and
                // 255/128 brings it back to 200. At an alpha of 0.5 or less the colour is written
                // as 0 instead of being divided by almost nothing.
                float inv = a > 0.5f ? 255.0f / a : 0.0f;
                for (int c = 0; c < ai; ++c) d[x * ch + c] = a > 0.5f ? clamp_byte(acc[x * ch + c] * inv) : 0;
                d[x * ch + ai] = clamp_byte(a);
            } else {
                for (int c = 0; c < ch; ++c) d[x * ch + c] = clamp_byte(acc[x * ch + c]);
            }
        }
    }
    return out;
}

// Reads header data without decoding pixels. The result may still carry a zero side, which
// normalize_image checks for.
std::optional<ImageSize> probe_size(std::string_view bytes) {
    Fmt fmt = sniff(bytes);
    if (fmt == Fmt::None) return std::nullopt;
    if (fmt == Fmt::Tiff) {
        MemFile m{bytes};
        auto t = open_tiff(m);
        if (!t) return std::nullopt;
        uint32_t w = 0, h = 0;
        if (!TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h))
            return std::nullopt;
        return ImageSize{w, h};
    }
    // stb_image takes its length as an int, so longer input is turned away before the cast.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                               &comp))
        return std::nullopt;
    return ImageSize{static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
}

Result<NormalizedImage> normalize_image(std::string_view bytes) {
    if (bytes.size() > kMaxImageBytes) return err("图片超过 16 MB，请先压缩后再插入");
    Fmt fmt = sniff(bytes);
    if (fmt == Fmt::None) return err("无法识别图片格式: 不是 PNG、JPEG、GIF、BMP 或 TIFF 图片");
    auto size = probe_size(bytes);
    if (!size || size->width == 0 || size->height == 0)
        return err(std::string("读取图片尺寸失败: ") + (fmt == Fmt::Tiff ? "TIFF 文件头无法解析" : stbi_failure_reason()));
    // Multiplied in 64 bits, as 65536 by 65536 would wrap to 0 in 32 bits and slip under the
    // limit.
    std::uint64_t pixels = static_cast<std::uint64_t>(size->width) * size->height;
    if (pixels > kMaxPixels)
        return err("图片像素数 " + std::to_string(size->width) + "×" + std::to_string(size->height) +
                   " 过大，请先压缩后再插入");
    VORLA_TRY(Decoded d, decode(bytes, fmt));
    std::uint32_t w = d.w, h = d.h;
    std::uint32_t longer = std::max(w, h);
    if (longer > kMaxSide) {
        // Single precision, halves rounded away from zero, at least one pixel.
        auto side = [&](std::uint32_t v) {
            float f = static_cast<float>(v) * static_cast<float>(kMaxSide) / static_cast<float>(longer);
            // A strip 4 * kMaxSide long and 1 pixel wide scales to 0.25, which rounds to 0; the
            // minimum of 1 keeps make_taps from dividing by zero.
            return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(f)));
        };
        std::uint32_t nw = side(w), nh = side(h);
        d.px = resample_lanczos3(d.px.data(), w, h, d.channels, nw, nh);
        w = nw;
        h = nh;
    }
    NormalizedImage out;
    out.width = w;
    out.height = h;
    // The encoder may deliver its output in several chunks, so each call appends.
    auto sink = [](void* ctx, void* data, int n) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(n));
    };
    int ok = 0;
    // JPEG cannot store alpha, so two and four channels go to PNG; the JPEG branch can therefore
    // pass a fixed 3.
    if (d.channels == 2 || d.channels == 4) {
        out.mime = "image/png";
        ok = stbi_write_png_to_func(sink, &out.bytes, static_cast<int>(w), static_cast<int>(h), d.channels,
                                    d.px.data(), static_cast<int>(w) * d.channels);
    } else {
        out.mime = "image/jpeg";
        ok = stbi_write_jpg_to_func(sink, &out.bytes, static_cast<int>(w), static_cast<int>(h), 3, d.px.data(), 82);
    }
    if (!ok || out.bytes.empty()) return err("图片编码失败: 编码器没有写出数据");
    return out;
}

Result<NormalizedImage> load_image_file(const std::filesystem::path& path) {
    VORLA_TRY(int fd, misc::pathguard::open_checked_read(path, "插入图片"));
    // Set up right after the descriptor is obtained, so each return below closes it.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    // The size of the opened file decides before a byte is read.
    struct stat sb {};
    if (::fstat(fd, &sb) != 0) return err(std::string("读取图片失败: ") + std::strerror(errno));
    if (static_cast<std::uint64_t>(sb.st_size) > kMaxImageBytes) return err("图片超过 16 MB，请先压缩后再插入");
    std::string bytes;
    bytes.resize(static_cast<size_t>(sb.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(std::string("读取图片失败: ") + std::strerror(errno));
        }
        // The file can shrink after fstat. Reading then ends early and the buffer is cut to what
        // arrived; bytes added beyond the measured size are not read.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return normalize_image(bytes);
}

}  // namespace telka_desktop_lib::store::word
