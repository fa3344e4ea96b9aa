#include "store/word/image.hpp"

#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/decode.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "misc/pathguard.hpp"
#include "store/reading/bmp_gif_decode.hpp"
#include "store/reading/jpeg_decode.hpp"
#include "store/reading/png_decode.hpp"
#include "store/reading/tiff_decode.hpp"

namespace telka_desktop_lib::store::word {

namespace {

enum class Fmt { None, Png, Jpeg, Gif, Bmp, Tiff, Webp };

Fmt sniff(std::string_view b) {
    auto starts = [&](std::string_view p) { return b.substr(0, p.size()) == p; };
    if (starts("\x89PNG\r\n\x1a\n")) return Fmt::Png;
    if (starts("\xFF\xD8\xFF")) return Fmt::Jpeg;
    if (starts("GIF87a") || starts("GIF89a")) return Fmt::Gif;
    if (starts("BM")) return Fmt::Bmp;
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4))) return Fmt::Tiff;
    if (b.size() >= 12 && starts("RIFF") && b.substr(8, 4) == "WEBP") return Fmt::Webp;
    return Fmt::None;
}

// Decoded pixels: interleaved, 1..4 channels (2 and 4 carry alpha last), 8
// or 16 bits per sample.
struct Decoded {
    std::vector<std::uint8_t> px8;
    std::vector<std::uint16_t> px16;
    std::uint32_t w = 0, h = 0;
    int channels = 0;
    int depth = 8;
    bool alpha() const { return channels == 2 || channels == 4; }
};

bool within_budget(std::uint64_t w, std::uint64_t h, int channels, int bytes_per_sample) {
    return w * h * static_cast<std::uint64_t>(channels) * static_cast<std::uint64_t>(bytes_per_sample) <=
           kDecodeMemoryCap;
}

// ---- PNG (libpng, through the reading layer's decoder) ------------------------

Result<Decoded> decode_png(std::string_view bytes) {
    picture::PngRequest req;
    req.max_pixels = kMaxPixels;
    req.max_bytes = kDecodeMemoryCap;
    req.rgba8 = false;
    auto px = picture::decode_png(bytes, req);
    if (!px.ok()) return err("图片解码失败: " + px.error());
    Decoded d;
    d.w = px->width;
    d.h = px->height;
    d.channels = px->channels;
    d.depth = px->depth;
    d.px8 = std::move(px->px8);
    d.px16 = std::move(px->px16);
    return d;
}

// ---- JPEG (the reading layer's decoder; libjpeg's error hooks serve the encoder too) ----

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

void jpeg_fail(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}
void jpeg_quiet(j_common_ptr, int) {}

Result<Decoded> decode_jpeg(std::string_view bytes) {
    picture::JpegRequest req;
    req.max_pixels = kMaxPixels;
    req.max_bytes = kDecodeMemoryCap;
    req.rgba = false;
    auto px = picture::decode_jpeg(bytes, req);
    if (!px.ok()) return err("图片解码失败: " + px.error());
    Decoded d;
    d.w = px->width;
    d.h = px->height;
    d.channels = px->channels;
    d.depth = 8;
    d.px8 = std::move(px->px);
    return d;
}

// ---- WebP ----------------------------------------------------------------------

Result<Decoded> decode_webp(std::string_view bytes) {
    WebPBitstreamFeatures f;
    auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (WebPGetFeatures(data, bytes.size(), &f) != VP8_STATUS_OK) return err("图片解码失败: WebP 文件头无效");
    Decoded d;
    d.channels = f.has_alpha ? 4 : 3;
    if (!within_budget(static_cast<std::uint32_t>(f.width), static_cast<std::uint32_t>(f.height), d.channels, 1))
        return err("图片解码失败: 解码所需内存超过 512 MiB");
    int w = 0, h = 0;
    std::uint8_t* px = f.has_alpha ? WebPDecodeRGBA(data, bytes.size(), &w, &h) : WebPDecodeRGB(data, bytes.size(), &w, &h);
    if (!px) return err("图片解码失败: WebP 像素数据无效");
    d.w = static_cast<std::uint32_t>(w);
    d.h = static_cast<std::uint32_t>(h);
    d.px8.assign(px, px + static_cast<std::size_t>(w) * h * d.channels);
    WebPFree(px);
    return d;
}

// ---- GIF, BMP and TIFF (the reading layer's decoders) ----------------------------

Result<Decoded> decode_rgba(std::string_view bytes, Fmt fmt) {
    auto px = fmt == Fmt::Bmp    ? picture::decode_bmp(bytes, kMaxPixels)
              : fmt == Fmt::Gif ? picture::decode_gif(bytes, kMaxPixels)
                                : picture::decode_tiff(bytes, kMaxPixels);
    if (!px.ok()) return err("图片解码失败: " + px.error());
    Decoded d;
    d.w = px->width;
    d.h = px->height;
    const std::size_t n = static_cast<std::size_t>(d.w) * d.h;
    // All come out as RGBA; an opaque picture keeps three channels.
    if (px->alpha) {
        d.channels = 4;
        d.px8 = std::move(px->rgba);
    } else {
        d.channels = 3;
        d.px8.resize(n * 3);
        for (std::size_t i = 0; i < n; ++i) std::memcpy(&d.px8[i * 3], px->rgba.data() + i * 4, 3);
    }
    return d;
}

Result<Decoded> decode(std::string_view bytes, Fmt fmt) {
    switch (fmt) {
        case Fmt::Png: return decode_png(bytes);
        case Fmt::Jpeg: return decode_jpeg(bytes);
        case Fmt::Webp: return decode_webp(bytes);
        default: return decode_rgba(bytes, fmt);
    }
}

// ---- Header-only sizes --------------------------------------------------------

Result<ImageSize> header_size(std::string_view bytes, Fmt fmt) {
    switch (fmt) {
        case Fmt::Png: {
            auto h = picture::png_header(bytes);
            if (!h) return err("PNG 缺少 IHDR 头");
            return ImageSize{h->width, h->height};
        }
        case Fmt::Jpeg: {
            auto size = picture::jpeg_size(bytes);
            if (!size) return err(size.error());
            return ImageSize{size->width, size->height};
        }
        case Fmt::Tiff: {
            auto size = picture::tiff_size(bytes);
            if (!size) return err("TIFF 文件头无法解析");
            return ImageSize{size->width, size->height};
        }
        case Fmt::Webp: {
            int w = 0, h = 0;
            if (!WebPGetInfo(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &w, &h))
                return err("WebP 文件头无效");
            return ImageSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
        }
        case Fmt::Gif:
        case Fmt::Bmp: {
            auto size = fmt == Fmt::Bmp ? picture::bmp_size(bytes) : picture::gif_size(bytes);
            if (!size) return err(fmt == Fmt::Bmp ? "BMP 文件头无法解析" : "GIF 文件头无法解析");
            return ImageSize{size->width, size->height};
        }
        default: return err("未知格式");
    }
}

// ---- Lanczos-3 ----------------------------------------------------------------

double lanczos3(double x) {
    x = std::fabs(x);
    if (x < 1e-12) return 1.0;
    if (x >= 3.0) return 0.0;
    double px = M_PI * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Normalised weights of every output position along one axis.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> w;
    std::vector<std::size_t> off;
};

Taps make_taps(std::uint32_t in, std::uint32_t out) {
    Taps t;
    double scale = static_cast<double>(in) / out;
    double filter_scale = std::max(1.0, scale);
    double support = 3.0 * filter_scale;
    t.first.resize(out);
    t.count.resize(out);
    t.off.resize(out);
    for (std::uint32_t i = 0; i < out; ++i) {
        double center = (i + 0.5) * scale;
        int lo = std::max(static_cast<int>(std::floor(center - support)), 0);
        int hi = std::min(static_cast<int>(std::ceil(center + support)), static_cast<int>(in));
        t.first[i] = lo;
        t.off[i] = t.w.size();
        double sum = 0;
        std::size_t start = t.w.size();
        for (int j = lo; j < hi; ++j) {
            double wgt = lanczos3((j + 0.5 - center) / filter_scale);
            t.w.push_back(static_cast<float>(wgt));
            sum += wgt;
        }
        t.count[i] = hi - lo;
        if (sum != 0)
            for (std::size_t k = start; k < t.w.size(); ++k) t.w[k] = static_cast<float>(t.w[k] / sum);
    }
    return t;
}

template <typename T>
T clamp_sample(float v, float maxv) {
    if (!(v > 0)) return 0;
    if (v >= maxv) return static_cast<T>(maxv);
    return static_cast<T>(std::lround(v));
}

template <typename T>
std::vector<T> resample(const T* src, std::uint32_t w, std::uint32_t h, int ch, std::uint32_t nw, std::uint32_t nh,
                        float maxv) {
    bool alpha = ch == 2 || ch == 4;
    const int ai = ch - 1;
    // Horizontal pass into floats, colour premultiplied by alpha.
    Taps tx = make_taps(w, nw);
    std::vector<float> mid(static_cast<std::size_t>(nw) * h * ch);
    std::vector<float> row(static_cast<std::size_t>(w) * ch);
    for (std::uint32_t y = 0; y < h; ++y) {
        const T* s = src + static_cast<std::size_t>(y) * w * ch;
        for (std::uint32_t x = 0; x < w; ++x) {
            float a = alpha ? s[x * ch + ai] / maxv : 1.0f;
            for (int c = 0; c < ch; ++c) {
                float v = s[x * ch + c];
                row[x * ch + c] = (alpha && c < ai) ? v * a : v;
            }
        }
        float* d = mid.data() + static_cast<std::size_t>(y) * nw * ch;
        for (std::uint32_t x = 0; x < nw; ++x) {
            const float* wt = tx.w.data() + tx.off[x];
            const float* base = row.data() + static_cast<std::size_t>(tx.first[x]) * ch;
            for (int c = 0; c < ch; ++c) {
                float acc = 0;
                for (int k = 0; k < tx.count[x]; ++k) acc += wt[k] * base[k * ch + c];
                d[x * ch + c] = acc;
            }
        }
    }
    Taps ty = make_taps(h, nh);
    std::vector<T> out(static_cast<std::size_t>(nw) * nh * ch);
    std::vector<float> acc(static_cast<std::size_t>(nw) * ch);
    const float half = maxv / 510.0f;  // alpha below half a step counts as clear
    for (std::uint32_t y = 0; y < nh; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* wt = ty.w.data() + ty.off[y];
        for (int k = 0; k < ty.count[y]; ++k) {
            const float* r = mid.data() + static_cast<std::size_t>(ty.first[y] + k) * nw * ch;
            float wk = wt[k];
            for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += wk * r[i];
        }
        T* d = out.data() + static_cast<std::size_t>(y) * nw * ch;
        for (std::uint32_t x = 0; x < nw; ++x) {
            if (alpha) {
                float a = acc[x * ch + ai];
                bool seen = a > half;
                float inv = seen ? maxv / a : 0.0f;
                for (int c = 0; c < ai; ++c) d[x * ch + c] = seen ? clamp_sample<T>(acc[x * ch + c] * inv, maxv) : 0;
                d[x * ch + ai] = clamp_sample<T>(a, maxv);
            } else {
                for (int c = 0; c < ch; ++c) d[x * ch + c] = clamp_sample<T>(acc[x * ch + c], maxv);
            }
        }
    }
    return out;
}

// ---- Encoders -------------------------------------------------------------------

struct JpegWriteState {
    const std::uint8_t* rgb = nullptr;
    std::uint32_t w = 0, h = 0;
    unsigned char* out = nullptr;
    unsigned long out_len = 0;
    char message[JMSG_LENGTH_MAX] = {};
};

bool jpeg_encode_raw(JpegWriteState* st) {
    jpeg_compress_struct cinfo;
    JpegError jerr;
    cinfo.err = jpeg_std_error(&jerr.mgr);
    jerr.mgr.error_exit = jpeg_fail;
    jerr.mgr.emit_message = jpeg_quiet;
    if (setjmp(jerr.jump)) {
        std::memcpy(st->message, jerr.message, sizeof st->message);
        jpeg_destroy_compress(&cinfo);
        std::free(st->out);
        st->out = nullptr;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &st->out, &st->out_len);
    cinfo.image_width = st->w;
    cinfo.image_height = st->h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 82, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(st->rgb + static_cast<std::size_t>(cinfo.next_scanline) * st->w * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

struct PngWriteState {
    const unsigned char* px = nullptr;
    std::uint32_t w = 0, h = 0;
    int channels = 0, depth = 8;
    std::string* out = nullptr;
    std::vector<png_bytep> rows;
    char message[200] = {};
};

void png_write_fail(png_structp png, png_const_charp msg) {
    auto* st = static_cast<PngWriteState*>(png_get_error_ptr(png));
    if (st) std::snprintf(st->message, sizeof st->message, "%s", msg);
    png_longjmp(png, 1);
}

void png_quiet(png_structp, png_const_charp) {}

void png_write_mem(png_structp png, png_bytep data, png_size_t n) {
    auto* st = static_cast<PngWriteState*>(png_get_io_ptr(png));
    st->out->append(reinterpret_cast<const char*>(data), n);
}
void png_flush_mem(png_structp) {}

bool png_encode_raw(PngWriteState* st) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, st, png_write_fail, png_quiet);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, st, png_write_mem, png_flush_mem);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    int ct = st->channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, st->w, st->h, st->depth, ct, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    if (st->depth == 16) png_set_swap(png);
    std::size_t stride = static_cast<std::size_t>(st->w) * st->channels * (st->depth / 8);
    st->rows.resize(st->h);
    for (std::uint32_t y = 0; y < st->h; ++y) st->rows[y] = const_cast<unsigned char*>(st->px + y * stride);
    png_write_image(png, st->rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

Result<std::string> encode_jpeg(const Decoded& d) {
    // Grey and 16-bit colour become 8-bit RGB.
    std::vector<std::uint8_t> rgb;
    const std::uint8_t* src = d.px8.data();
    std::size_t n = static_cast<std::size_t>(d.w) * d.h;
    if (d.depth == 16 || d.channels != 3) {
        rgb.resize(n * 3);
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                int sc = d.channels == 1 ? 0 : c;
                rgb[i * 3 + c] = d.depth == 16 ? static_cast<std::uint8_t>((d.px16[i * d.channels + sc] * 255u + 32767u) / 65535u)
                                               : d.px8[i * d.channels + sc];
            }
        src = rgb.data();
    }
    JpegWriteState st;
    st.rgb = src;
    st.w = d.w;
    st.h = d.h;
    if (!jpeg_encode_raw(&st) || !st.out || st.out_len == 0)
        return err(std::string("图片编码失败: ") + (st.message[0] ? st.message : "编码器没有写出数据"));
    std::string out(reinterpret_cast<const char*>(st.out), st.out_len);
    std::free(st.out);
    return out;
}

Result<std::string> encode_png(const Decoded& d) {
    std::string out;
    PngWriteState st;
    st.px = d.depth == 16 ? reinterpret_cast<const unsigned char*>(d.px16.data()) : d.px8.data();
    st.w = d.w;
    st.h = d.h;
    st.channels = d.channels;
    st.depth = d.depth;
    st.out = &out;
    if (!png_encode_raw(&st) || out.empty())
        return err(std::string("图片编码失败: ") + (st.message[0] ? st.message : "编码器没有写出数据"));
    return out;
}

}  // namespace

std::vector<std::uint8_t> resample_lanczos3(const std::uint8_t* src, std::uint32_t w, std::uint32_t h, int ch,
                                            std::uint32_t nw, std::uint32_t nh) {
    return resample<std::uint8_t>(src, w, h, ch, nw, nh, 255.0f);
}

std::vector<std::uint16_t> resample_lanczos3_16(const std::uint16_t* src, std::uint32_t w, std::uint32_t h, int ch,
                                                std::uint32_t nw, std::uint32_t nh) {
    return resample<std::uint16_t>(src, w, h, ch, nw, nh, 65535.0f);
}

std::optional<ImageSize> probe_size(std::string_view bytes) {
    Fmt fmt = sniff(bytes);
    if (fmt == Fmt::None) return std::nullopt;
    auto r = header_size(bytes, fmt);
    if (!r) return std::nullopt;
    return *r;
}

ImageSize scaled_size(std::uint32_t width, std::uint32_t height) {
    std::uint32_t longer = std::max(width, height);
    if (longer <= kMaxSide) return {width, height};
    auto side = [&](std::uint32_t v) {
        float f = static_cast<float>(v) * static_cast<float>(kMaxSide) / static_cast<float>(longer);
        return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(f)));
    };
    return {side(width), side(height)};
}

Result<NormalizedImage> normalize_image(std::string_view bytes) {
    if (bytes.size() > kMaxImageBytes) return err("图片超过 16 MB，请先压缩后再插入");
    Fmt fmt = sniff(bytes);
    if (fmt == Fmt::None)
        return err("无法识别图片格式: 文件开头不是 PNG、JPEG、GIF、BMP、TIFF 或 WebP 的签名");
    auto size = header_size(bytes, fmt);
    if (!size) return err("读取图片尺寸失败: " + size.error());
    if (size->width == 0 || size->height == 0) return err("读取图片尺寸失败: 宽或高为 0");
    std::uint64_t pixels = static_cast<std::uint64_t>(size->width) * size->height;
    if (pixels > kMaxPixels)
        return err("图片像素数 " + std::to_string(size->width) + "×" + std::to_string(size->height) +
                   " 过大，请先压缩后再插入");
    VORLA_TRY(Decoded d, decode(bytes, fmt));
    if (static_cast<std::uint64_t>(d.w) * d.h > kMaxPixels || d.w == 0 || d.h == 0)
        return err("图片解码失败: 像素尺寸与文件头不符");
    ImageSize target = scaled_size(d.w, d.h);
    if (target.width != d.w || target.height != d.h) {
        if (d.depth == 16)
            d.px16 = resample_lanczos3_16(d.px16.data(), d.w, d.h, d.channels, target.width, target.height);
        else
            d.px8 = resample_lanczos3(d.px8.data(), d.w, d.h, d.channels, target.width, target.height);
        d.w = target.width;
        d.h = target.height;
    }
    NormalizedImage out;
    out.width = d.w;
    out.height = d.h;
    if (d.alpha()) {
        out.mime = "image/png";
        VORLA_TRY(out.bytes, encode_png(d));
    } else {
        out.mime = "image/jpeg";
        VORLA_TRY(out.bytes, encode_jpeg(d));
    }
    return out;
}

Result<NormalizedImage> normalize_opaque_pixels(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return err("读取图片尺寸失败: 宽或高为 0");
    if (static_cast<std::uint64_t>(width) * height > kMaxPixels)
        return err("图片像素数 " + std::to_string(width) + "×" + std::to_string(height) + " 过大，请先压缩后再插入");
    Decoded d;
    d.w = width;
    d.h = height;
    d.channels = 3;
    std::size_t n = static_cast<std::size_t>(width) * height;
    d.px8.resize(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        d.px8[i * 3] = rgba[i * 4];
        d.px8[i * 3 + 1] = rgba[i * 4 + 1];
        d.px8[i * 3 + 2] = rgba[i * 4 + 2];
    }
    ImageSize target = scaled_size(d.w, d.h);
    if (target.width != d.w || target.height != d.h) {
        d.px8 = resample_lanczos3(d.px8.data(), d.w, d.h, 3, target.width, target.height);
        d.w = target.width;
        d.h = target.height;
    }
    NormalizedImage out;
    out.width = d.w;
    out.height = d.h;
    out.mime = "image/jpeg";
    VORLA_TRY(out.bytes, encode_jpeg(d));
    return out;
}

Result<NormalizedImage> load_image_file(const std::filesystem::path& path) {
    VORLA_TRY(int fd, misc::pathguard::open_checked_read(path, "插入图片"));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    // The size of the opened file decides before a byte is read.
    struct stat sb {};
    if (::fstat(fd, &sb) != 0) return err(std::string("读取图片失败: ") + std::strerror(errno));
    if (static_cast<std::uint64_t>(sb.st_size) > kMaxImageBytes) return err("图片超过 16 MB，请先压缩后再插入");
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(sb.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(std::string("读取图片失败: ") + std::strerror(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return normalize_image(bytes);
}

}  // namespace telka_desktop_lib::store::word
