#include "store/reading/jpeg_decode.hpp"

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace telka_desktop_lib::store::picture {

namespace {

struct JpegFailure {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpeg_fail_jump(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegFailure*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}
void jpeg_no_message(j_common_ptr, int) {}

// libjpeg reports errors by a long jump. The frames that set the jump (the
// header, the start and the rows) hold no C++ object of their own, only this
// state; the pixel buffer is allocated between them, where an exception can unwind.
struct JpegState {
    jpeg_decompress_struct cinfo;
    JpegFailure fail;
    bool created = false;
    bool cmyk = false;
    std::vector<uint8_t> row;  // one CMYK row

    JpegState() {
        std::memset(&cinfo, 0, sizeof cinfo);
        fail.message[0] = 0;
    }
    ~JpegState() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

bool jpeg_header(JpegState* st, std::string_view in, uint64_t max_bytes) {
    st->cinfo.err = jpeg_std_error(&st->fail.mgr);
    st->fail.mgr.error_exit = jpeg_fail_jump;
    st->fail.mgr.emit_message = jpeg_no_message;
    if (setjmp(st->fail.jump)) return false;
    jpeg_create_decompress(&st->cinfo);
    st->created = true;
    st->cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(max_bytes, 1ull << 40));
    jpeg_mem_src(&st->cinfo, reinterpret_cast<const unsigned char*>(in.data()), static_cast<unsigned long>(in.size()));
    jpeg_read_header(&st->cinfo, TRUE);
    return true;
}

bool jpeg_start(JpegState* st) {
    if (setjmp(st->fail.jump)) return false;
    jpeg_start_decompress(&st->cinfo);
    return true;
}

// CMYK and YCCK pictures come out of libjpeg as CMYK; Adobe's writers (the
// usual source, marked by their APP14 segment) store the inks inverted.
void cmyk_to_rgb(const uint8_t* in, uint8_t* out, uint32_t pixels, int out_channels, bool inverted) {
    for (uint32_t i = 0; i < pixels; ++i) {
        const uint8_t* p = in + static_cast<size_t>(i) * 4;
        const unsigned k = inverted ? p[3] : 255u - p[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned v = inverted ? p[c] : 255u - p[c];
            out[static_cast<size_t>(i) * out_channels + c] = static_cast<uint8_t>((v * k + 127) / 255);
        }
        if (out_channels == 4) out[static_cast<size_t>(i) * 4 + 3] = 255;
    }
}

bool jpeg_rows(JpegState* st, uint8_t* base, int channels) {
    if (setjmp(st->fail.jump)) return false;
    jpeg_decompress_struct& c = st->cinfo;
    const size_t stride = static_cast<size_t>(c.output_width) * static_cast<size_t>(channels);
    while (c.output_scanline < c.output_height) {
        uint8_t* dst = base + stride * c.output_scanline;
        JSAMPROW r = st->cmyk ? st->row.data() : dst;
        jpeg_read_scanlines(&c, &r, 1);
        if (st->cmyk) cmyk_to_rgb(st->row.data(), dst, c.output_width, channels, c.saw_Adobe_marker);
    }
    jpeg_finish_decompress(&c);
    return true;
}

std::string size_cap_text(uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

}  // namespace

bool looks_jpeg(std::string_view b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8;
}

Result<JpegSize> jpeg_size(std::string_view bytes) {
    JpegState st;
    if (!jpeg_header(&st, bytes, 64u << 20)) return err(st.fail.message);
    return JpegSize{st.cinfo.image_width, st.cinfo.image_height};
}

Result<JpegPixels> decode_jpeg(std::string_view bytes, const JpegRequest& req) {
    JpegState st;
    if (!jpeg_header(&st, bytes, req.max_bytes)) return err(st.fail.message);
    jpeg_decompress_struct& c = st.cinfo;
    if (c.image_width == 0 || c.image_height == 0 || uint64_t{c.image_width} * c.image_height > req.max_pixels)
        return err("图片尺寸超出上限");
    unsigned denom = 1;
    if (req.want_w > 0 && req.want_h > 0) {
        while (denom < 8 && c.image_width / (denom * 2) >= req.want_w && c.image_height / (denom * 2) >= req.want_h)
            denom *= 2;
    }
    st.cmyk = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
    const int channels = req.rgba ? 4 : grey ? 1 : 3;
    c.out_color_space = st.cmyk ? JCS_CMYK : req.rgba ? JCS_EXT_RGBA : grey ? JCS_GRAYSCALE : JCS_RGB;
    c.scale_num = 1;
    c.scale_denom = denom;
    if (!jpeg_start(&st)) return err(st.fail.message);
    JpegPixels out;
    out.width = c.output_width;
    out.height = c.output_height;
    out.channels = channels;
    const uint64_t need = uint64_t{out.width} * out.height * static_cast<uint64_t>(st.cmyk ? 4 : channels);
    if (need > req.max_bytes) return err("解码所需内存超过 " + size_cap_text(req.max_bytes));
    try {
        out.px.resize(static_cast<size_t>(uint64_t{out.width} * out.height * static_cast<uint64_t>(channels)));
        if (st.cmyk) st.row.resize(static_cast<size_t>(out.width) * 4);
    } catch (const std::bad_alloc&) {
        return err("内存不足");
    }
    if (!jpeg_rows(&st, out.px.data(), channels)) return err(st.fail.message);
    return out;
}

}  // namespace telka_desktop_lib::store::picture
