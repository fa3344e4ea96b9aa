#include "store/reading/ofd_render_image.hpp"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_MAX_DIMENSIONS (1 << 16)
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace telka_desktop_lib::store::ofd::render {

namespace {

struct TiffSource {
    std::string_view bytes;
    uint64_t pos = 0;
};

tsize_t tiff_read(thandle_t h, tdata_t buf, tsize_t n) {
    auto* s = static_cast<TiffSource*>(h);
    if (n <= 0 || s->pos >= s->bytes.size()) return 0;
    uint64_t k = std::min<uint64_t>(static_cast<uint64_t>(n), s->bytes.size() - s->pos);
    std::memcpy(buf, s->bytes.data() + s->pos, k);
    s->pos += k;
    return static_cast<tsize_t>(k);
}
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffSource*>(h);
    uint64_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->bytes.size() : 0;
    uint64_t to = base + off;
    if (to < base) return static_cast<toff_t>(-1);
    s->pos = to;
    return to;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffSource*>(h)->bytes.size(); }
int tiff_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

bool looks_tiff(std::string_view b) {
    return b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                             (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

Result<DecodedImage> decode_tiff(std::string_view bytes, uint64_t max_pixels) {
    static std::once_flag quiet;
    // libtiff reports to standard error by default; the caller reports failures itself.
    std::call_once(quiet, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    TiffSource src{bytes};
    TIFF* t = TIFFClientOpen("ofd-image", "rm", &src, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size, tiff_map,
                             tiff_unmap);
    if (!t) return err("TIFF 无法读取");
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    if (w == 0 || h == 0 || static_cast<uint64_t>(w) * h > max_pixels) {
        TIFFClose(t);
        return err("图片尺寸超出上限");
    }
    DecodedImage out;
    out.width = w;
    out.height = h;
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    int ok = TIFFReadRGBAImageOriented(t, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
    TIFFClose(t);
    if (!ok) return err("TIFF 解码失败");
    out.rgba.resize(raster.size() * 4);
    for (size_t i = 0; i < raster.size(); ++i) {
        uint32_t p = raster[i];
        out.rgba[i * 4 + 0] = static_cast<uint8_t>(TIFFGetR(p));
        out.rgba[i * 4 + 1] = static_cast<uint8_t>(TIFFGetG(p));
        out.rgba[i * 4 + 2] = static_cast<uint8_t>(TIFFGetB(p));
        out.rgba[i * 4 + 3] = static_cast<uint8_t>(TIFFGetA(p));
    }
    return out;
}

}  // namespace

Result<DecodedImage> decode_image(std::string_view bytes, uint64_t max_pixels) {
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return err("图片为空或过大");
    if (looks_tiff(bytes)) return decode_tiff(bytes, max_pixels);
    auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) return err("无法识别的图片格式");
    if (w <= 0 || h <= 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > max_pixels) {
        return err("图片尺寸超出上限");
    }
    stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!px) return err(std::string("图片解码失败: ") + stbi_failure_reason());
    DecodedImage out;
    out.width = static_cast<uint32_t>(w);
    out.height = static_cast<uint32_t>(h);
    out.rgba.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(px);
    return out;
}

}  // namespace telka_desktop_lib::store::ofd::render
