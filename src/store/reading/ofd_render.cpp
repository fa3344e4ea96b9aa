#include "store/reading/ofd_render.hpp"

#include <zlib.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "base/limits.hpp"
#include "store/reading/ofd_pdf_join.hpp"
#include "store/reading/ofd_render_font.hpp"
#include "store/reading/ofd_render_image.hpp"
#include "store/reading/ofd_sign.hpp"
#include "util/parallel.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::ofd::render {

using page::Matrix;
using pkg::XmlElement;

namespace {

namespace fs = std::filesystem;

constexpr int kMaxDrawDepth = 32;
// cairo's image surfaces stop at this many pixels a side.
constexpr double kMaxSide = 32767;
constexpr uint64_t kMaxImagePixels = 40000000;        // one image
constexpr uint64_t kMaxPageImagePixels = 80000000;    // all images of one page
constexpr size_t kMaxPagePathElements = 4000000;      // outline elements drawn on one page
constexpr size_t kMaxPageGlyphs = 300000;
constexpr size_t kMaxPageObjects = 1000000;           // graphic objects, composite reuse counted each time
// What one drawing step adds to a PDF page's content stream, roughly: an
// object's save, clip and restore; one outline element; one glyph.
constexpr uint64_t kObjectContentBytes = 48;
constexpr uint64_t kPathElementContentBytes = 40;
constexpr uint64_t kGlyphContentBytes = 16;
constexpr size_t kMaxDashes = 64;

bool hidden(const XmlElement& e) { return pkg::attr(e, "Visible").value_or("") == "false"; }

bool finite_matrix(const Matrix& m) {
    for (double v : m) if (!std::isfinite(v)) return false;
    double det = m[0] * m[3] - m[1] * m[2];
    return std::isfinite(det) && std::fabs(det) > 1e-12;
}

cairo_matrix_t to_cairo(const Matrix& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m[0], m[1], m[2], m[3], m[4], m[5]);
    return c;
}

double attr_number(const XmlElement& e, std::string_view name, double fallback) {
    auto a = pkg::attr(e, name);
    if (!a) return fallback;
    auto v = pkg::parse_number(util::trim_ws(*a));
    return v ? *v : fallback;
}

// The object's own Alpha as a factor 0..1.
double alpha_factor(const XmlElement& e) {
    double v = attr_number(e, "Alpha", 255) / 255.0;
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 1.0;
}

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { if (s) cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// The pictures a PDF painter decoded, kept across its pages by their content
// (and the size asked for): a picture on every page is decoded once, and its
// surfaces carry one id, so the PDF stores it once.
struct PictureShelf {
    static constexpr uint64_t kMaxBytes = uint64_t{64} << 20;
    std::unordered_map<std::string, SurfacePtr> kept;
    uint64_t bytes = 0;

    cairo_surface_t* find(const std::string& key) const {
        auto it = kept.find(key);
        return it == kept.end() ? nullptr : it->second.get();
    }
    // Keeps a reference of `s`; past the budget the older pictures go first
    // (the PDF holds its own references to what it already drew).
    void keep(const std::string& key, cairo_surface_t* s) {
        uint64_t size = static_cast<uint64_t>(cairo_image_surface_get_stride(s)) *
                        static_cast<uint64_t>(std::max(cairo_image_surface_get_height(s), 0));
        if (size > kMaxBytes) return;
        if (bytes + size > kMaxBytes) {
            kept.clear();
            bytes = 0;
        }
        if (kept.emplace(key, SurfacePtr(cairo_surface_reference(s))).second) bytes += size;
    }
};

// The key of a picture's bytes decoded at `w` × `h` (0: its own size).
std::string picture_key(std::string_view kind, std::string_view bytes, uint32_t w, uint32_t h) {
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return "vorla-" + std::string(kind) + "-" + std::to_string(bytes.size()) + "-" +
           std::to_string(std::hash<std::string_view>{}(bytes)) + "-" + std::to_string(crc) + "-" +
           std::to_string(w) + "x" + std::to_string(h);
}

// Tells the PDF that surfaces of one key are one picture.
void set_picture_id(cairo_surface_t* s, const std::string& key) {
    auto* id = new std::string(key);
    if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<const unsigned char*>(id->data()),
                                    id->size(), [](void* p) { delete static_cast<std::string*>(p); },
                                    id) != CAIRO_STATUS_SUCCESS)
        delete id;
}

// The cairo faces a PDF's text is set in, with their names in first-use order.
struct PdfFaces {
    std::unordered_map<const void*, cairo_font_face_t*> map;
    std::vector<std::string> names;
};

// A glyph as a text object asks for it: the font resource, the character
// text and the glyph the text carries. The same use picks the same face and
// glyph in any painter of the same document.
struct GlyphUse {
    std::string font_id;
    std::string text;
    std::optional<uint16_t> carried;
};

// The distinct glyph uses of some pages, in first-use order.
struct GlyphLog {
    std::vector<GlyphUse> uses;
    std::unordered_set<std::string> seen;
    void add(const std::string& font_id, const std::string& text, std::optional<uint16_t> carried) {
        std::string key = font_id;
        key += '\x1f';
        key += text;
        key += '\x1f';
        if (carried) key += std::to_string(*carried);
        if (seen.insert(std::move(key)).second) uses.push_back({font_id, text, carried});
    }
};

class Renderer {
public:
    Renderer(doc::OfdDoc& d, cairo_t* cr, FontBook& fonts, const RenderLimits& lim, const Matrix& device)
        : d_(d), cr_(cr), fonts_(fonts), lim_(lim), device_(device) {}

    RenderStats stats;
    std::string stopped;  // why drawing stopped early, empty when it did not
    // The page's own description is missing, damaged or nested too deep to
    // read: only its templates and annotations were drawn.
    bool description_missing = false;
    std::string description_error;  // why the page's own description could not be read, when it was there

    // A raster picture stretched over the box (x, y, w, h) of page space.
    bool draw_picture(const DecodedImage& img, double x, double y, double w, double h) {
        SurfacePtr s = to_surface(img);
        return s && draw_picture(s.get(), x, y, w, h);
    }
    // A picture's bytes, decoded once per painter (see PictureShelf).
    bool draw_picture(std::string_view bytes, double x, double y, double w, double h) {
        std::string key = picture_key("seal", bytes, 0, 0);
        cairo_surface_t* s = shelf_ ? shelf_->find(key) : nullptr;
        SurfacePtr made;
        if (!s) {
            auto img = decode_image(bytes, kMaxImagePixels);
            if (!img.ok()) return false;
            made = to_surface(*img);
            if (!made) return false;
            s = made.get();
            if (shelf_) {
                set_picture_id(s, key);
                shelf_->keep(key, s);
            }
        }
        return draw_picture(s, x, y, w, h);
    }
    // A PDF page that shows one surface (or one picture id) twice would list it
    // twice in its resources: a later use on the same page draws from a copy
    // held in `copy`; null when the copy cannot be made.
    cairo_surface_t* once_on_page(cairo_surface_t* s, SurfacePtr& copy) {
        if (!ft_faces_) return s;
        const unsigned char* id = nullptr;
        unsigned long id_len = 0;
        cairo_surface_get_mime_data(s, CAIRO_MIME_TYPE_UNIQUE_ID, &id, &id_len);
        bool again = !page_surfaces_.insert(s).second;
        if (!again && id && id_len) again = !page_ids_.emplace(reinterpret_cast<const char*>(id), id_len).second;
        if (!again) return s;
        int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        copy.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
        cairo_t* c = cairo_create(copy.get());
        cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(c, s, 0, 0);
        cairo_paint(c);
        cairo_destroy(c);
        return cairo_surface_status(copy.get()) == CAIRO_STATUS_SUCCESS ? copy.get() : nullptr;
    }
    bool draw_picture(cairo_surface_t* s, double x, double y, double w, double h) {
        SurfacePtr copy;
        s = once_on_page(s, copy);
        if (!s) return false;
        Matrix full = page::then(Matrix{w, 0, 0, h, x, y}, device_);
        if (!finite_matrix(full)) return false;
        cairo_save(cr_);
        cairo_matrix_t cm = to_cairo(full);
        cairo_set_matrix(cr_, &cm);
        cairo_rectangle(cr_, 0, 0, 1, 1);
        cairo_clip(cr_);
        cairo_scale(cr_, 1.0 / cairo_image_surface_get_width(s), 1.0 / cairo_image_surface_get_height(s));
        cairo_set_source_surface(cr_, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
        cairo_paint(cr_);
        cairo_restore(cr_);
        return true;
    }

    void draw_page(const doc::OfdPage& page) {
        Matrix base{1, 0, 0, 1, -page.area.x, -page.area.y};
        auto templates = [&](bool fg) {
            for (const auto& t : page.templates) {
                if (t.foreground != fg) continue;
                auto root = pkg::load_xml(d_.package, t.path);
                if (root.ok() && *root) draw_layers(**root, base);
            }
        };
        templates(false);
        if (page.path.empty()) {
            description_missing = true;
        } else {
            auto own = pkg::parse_part(d_.package, page.path);
            if (own.ok() && *own) {
                draw_layers(**own, base);
            } else {
                description_missing = true;
                if (!own.ok()) description_error = own.error();
            }
        }
        templates(true);
        for (const auto& a : doc::page_annotations(d_, page.id)) {
            if (hidden(*a)) continue;
            const XmlElement* ap = pkg::child_element(*a, "Appearance");
            if (!ap) continue;
            auto bd = pkg::parse_numbers(pkg::attr(*ap, "Boundary").value_or(""));
            Matrix m = bd.size() >= 2 ? page::then(Matrix{1, 0, 0, 1, bd[0], bd[1]}, base) : base;
            draw_objects(*ap, m, std::nullopt, 0);
        }
    }

private:
    bool over() {
        if (!stopped.empty()) return true;
        if (lim_.cancel && lim_.cancel->load()) stopped = "已取消";
        else if (std::chrono::steady_clock::now() > lim_.deadline) stopped = "页面过于复杂，绘制超时";
        else if (objects_ > kMaxPageObjects) stopped = "页面图元过多";
        else if (content_bytes() > lim_.max_content_bytes) stopped = "页面内容超过 256 MB，其余部分未绘制";
        return !stopped.empty();
    }

    void draw_layers(const XmlElement& root, const Matrix& m) {
        for (const XmlElement* layer : page::layers_in_order(root))
            draw_objects(*layer, m, pkg::attr(*layer, "DrawParam"), 0);
    }

    void draw_objects(const XmlElement& container, const Matrix& m, const std::optional<std::string>& inherited,
                      int depth) {
        if (depth > kMaxDrawDepth) return;
        for (const auto& c : container.children) {
            if (over()) return;
            const XmlElement& e = *c;
            if (hidden(e)) continue;
            if (e.name == "PageBlock") {
                draw_objects(e, m, inherited, depth + 1);
            } else if (e.name == "CompositeObject") {
                ++objects_;
                auto rid = pkg::attr(e, "ResourceID");
                const doc::OfdResource* r = rid ? doc::find_resource(d_, *rid) : nullptr;
                const XmlElement* content = r && r->element ? pkg::child_element(*r->element, "Content") : nullptr;
                if (!content) continue;
                // A composite that (directly or not) contains itself is drawn once.
                if (!expanding_.insert(content).second) continue;
                auto [M, T] = page::object_matrix(e, m);
                cairo_save(cr_);
                if (!glyph_log_) apply_clips(e, T);
                draw_objects(*content, M, inherited, depth + 1);
                cairo_restore(cr_);
                expanding_.erase(content);
            } else if (glyph_log_) {
                // Only the text's glyphs count while collecting.
                if (e.name != "TextObject") continue;
                ++objects_;
                draw_text(e, page::object_matrix(e, m).first, inherited);
            } else if (e.name == "PathObject" || e.name == "ImageObject" || e.name == "TextObject") {
                ++objects_;
                auto [M, T] = page::object_matrix(e, m);
                cairo_save(cr_);
                apply_clips(e, T);
                if (e.name == "PathObject") draw_path(e, M, inherited);
                else if (e.name == "ImageObject") draw_image(e, M);
                else draw_text(e, M, inherited);
                cairo_restore(cr_);
            }
        }
    }

    // Adds outline elements to the current path, each point mapped by `m` to
    // device space; false when the page's element budget is spent.
    bool add_path(const std::vector<PathOp>& ops, const Matrix& m) {
        bool has_point = false;
        for (const auto& op : ops) {
            if (++path_elements_ > kMaxPagePathElements) {
                ++stats.skipped;
                return false;
            }
            int n = op.kind == PathOp::Cubic ? 3 : op.kind == PathOp::Close ? 0 : 1;
            double p[6];
            bool ok = true;
            for (int i = 0; i < n; ++i) {
                auto [x, y] = page::apply(m, op.v[2 * i], op.v[2 * i + 1]);
                p[2 * i] = x;
                p[2 * i + 1] = y;
                ok = ok && std::isfinite(x) && std::isfinite(y) && std::fabs(x) < 1e7 && std::fabs(y) < 1e7;
            }
            if (!ok) continue;
            switch (op.kind) {
                case PathOp::Move: cairo_move_to(cr_, p[0], p[1]); has_point = true; break;
                case PathOp::Line:
                    if (has_point) cairo_line_to(cr_, p[0], p[1]);
                    else cairo_move_to(cr_, p[0], p[1]);
                    has_point = true;
                    break;
                case PathOp::Cubic:
                    if (!has_point) cairo_move_to(cr_, p[0], p[1]);
                    cairo_curve_to(cr_, p[0], p[1], p[2], p[3], p[4], p[5]);
                    has_point = true;
                    break;
                case PathOp::Close: if (has_point) cairo_close_path(cr_); break;
            }
        }
        return true;
    }

    void apply_clips(const XmlElement& obj, const Matrix& clip_m) {
        for (const auto& clips : obj.children) {
            if (clips->name != "Clips") continue;
            for (const auto& clip : clips->children) {
                if (clip->name != "Clip") continue;
                cairo_new_path(cr_);
                bool wrote = false;
                for (const auto& area : clip->children) {
                    if (area->name != "Area") continue;
                    const XmlElement* path = pkg::child_element(*area, "Path");
                    if (!path) continue;
                    auto bd = pkg::parse_numbers(pkg::attr(*path, "Boundary").value_or(""));
                    auto ctm_n = pkg::parse_numbers(pkg::attr(*area, "CTM").value_or(""));
                    Matrix ctm = ctm_n.size() >= 6 ? Matrix{ctm_n[0], ctm_n[1], ctm_n[2], ctm_n[3], ctm_n[4], ctm_n[5]}
                                                   : page::kIdentity;
                    Matrix shift{1, 0, 0, 1, bd.size() >= 1 ? bd[0] : 0, bd.size() >= 2 ? bd[1] : 0};
                    Matrix am = page::then(page::then(page::then(ctm, shift), clip_m), device_);
                    const XmlElement* data = pkg::child_element(*path, "AbbreviatedData");
                    if (!data) continue;
                    auto ops = parse_abbreviated_path(util::trim_ws(data->text));
                    if (ops.empty()) continue;
                    add_path(ops, am);
                    wrote = true;
                }
                if (wrote) {
                    cairo_identity_matrix(cr_);
                    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
                    cairo_clip(cr_);
                }
                cairo_new_path(cr_);
            }
        }
    }

    // A hairline stays visible: at least this many device pixels wide.
    static constexpr double kMinLinePx = 0.6;

    void set_stroke_style(const DrawState& ds, const Matrix& full, double width) {
        double scale = std::sqrt(std::fabs(full[0] * full[3] - full[1] * full[2]));
        double w = std::max(width, 0.0);
        if (scale > 0 && w * scale < kMinLinePx) w = kMinLinePx / scale;
        cairo_set_line_width(cr_, w);
        cairo_set_line_cap(cr_, ds.cap == "Round" ? CAIRO_LINE_CAP_ROUND
                                : ds.cap == "Square" ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr_, ds.join == "Round" ? CAIRO_LINE_JOIN_ROUND
                                 : ds.join == "Bevel" ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
        if (ds.miter_limit) cairo_set_miter_limit(cr_, std::max(*ds.miter_limit, 1.0));
        if (ds.dash.size() >= 2 && ds.dash.size() <= kMaxDashes) {
            std::vector<double> dash;
            double sum = 0;
            for (double v : ds.dash) {
                dash.push_back(std::max(v, 0.0));
                sum += dash.back();
            }
            // A pattern finer than a pixel would cost a segment per fraction of a
            // pixel and looks solid anyway.
            if (sum > 0 && sum * scale >= 1.0) {
                cairo_set_dash(cr_, dash.data(), static_cast<int>(dash.size()), ds.dash_offset);
            }
        }
    }

    void draw_path(const XmlElement& e, const Matrix& M, const std::optional<std::string>& inherited) {
        bool stroke = pkg::attr(e, "Stroke").value_or("") != "false";
        bool fill = pkg::attr(e, "Fill").value_or("") == "true";
        if (!stroke && !fill) return;
        std::vector<PathOp> ops;
        if (const XmlElement* data = pkg::child_element(e, "AbbreviatedData")) {
            ops = parse_abbreviated_path(util::trim_ws(data->text));
        }
        if (ops.empty()) {
            auto bd = pkg::parse_numbers(pkg::attr(e, "Boundary").value_or(""));
            if (bd.size() < 4) return;
            double w = bd[2], h = bd[3];
            ops = {{PathOp::Move, {0, 0}}, {PathOp::Line, {w, 0}}, {PathOp::Line, {w, h}},
                   {PathOp::Line, {0, h}}, {PathOp::Close, {}}};
        }
        Matrix full = page::then(M, device_);
        if (!finite_matrix(full)) return;
        DrawState ds = resolve_draw_state(d_, e, inherited);
        Rgba fc = ds.fill.value_or(Rgba{}), sc = ds.stroke.value_or(Rgba{});
        double k = alpha_factor(e);
        cairo_new_path(cr_);
        cairo_identity_matrix(cr_);
        if (!add_path(ops, full)) return;
        auto rule = pkg::attr(e, "Rule");
        bool even_odd = rule && rule->size() == 8 && util::lower_ascii(*rule) == "even-odd";
        cairo_set_fill_rule(cr_, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        if (fill) {
            cairo_set_source_rgba(cr_, fc.r, fc.g, fc.b, fc.a * k);
            if (stroke) cairo_fill_preserve(cr_);
            else cairo_fill(cr_);
        }
        if (stroke) {
            // Line width and dashes are lengths of the object's own space.
            cairo_matrix_t cm = to_cairo(full);
            cairo_set_matrix(cr_, &cm);
            set_stroke_style(ds, full, ds.line_width);
            cairo_set_source_rgba(cr_, sc.r, sc.g, sc.b, sc.a * k);
            cairo_stroke(cr_);
        }
        cairo_new_path(cr_);
        ++stats.paths;
    }

    cairo_surface_t* image_surface(const std::string& rid, const Matrix& full) {
        if (auto it = images_.find(rid); it != images_.end()) return it->second.get();
        SurfacePtr made;
        const doc::OfdResource* r = doc::find_resource(d_, rid);
        std::optional<std::string> media = r && r->element ? pkg::child_text(*r->element, "MediaFile") : std::nullopt;
        if (media && !media->empty()) {
            std::string part = pkg::resolve_in_dir(r->base, *media);
            auto bytes = pkg::read_part(d_.package, part);
            uint64_t room = kMaxPageImagePixels - std::min(kMaxPageImagePixels, image_pixels_);
            if (bytes.ok() && *bytes) {
                // Decoded no larger than needed where the format allows (the first
                // placement decides; the picture is kept for the rest of the page).
                auto side = [](double a, double b) {
                    double v = std::ceil(std::hypot(a, b));
                    return std::isfinite(v) ? static_cast<uint32_t>(std::clamp(v, 1.0, 65535.0)) : 0u;
                };
                uint64_t cap = std::min(kMaxImagePixels, room);
                uint32_t want_w = side(full[0], full[1]), want_h = side(full[2], full[3]);
                bool pdf = ft_faces_ && !glyph_log_;
                if (pdf) {
                    // Print grade: a PDF keeps at least 200 pixels an inch (the
                    // device space counts 72 to the inch).
                    want_w = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{want_w} * 200 / 72 + 1, 65535));
                    want_h = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{want_h} * 200 / 72 + 1, 65535));
                }
                std::string key = picture_key("img", **bytes, want_w, want_h);
                if (cairo_surface_t* kept = shelf_ ? shelf_->find(key) : nullptr) {
                    uint64_t px = static_cast<uint64_t>(cairo_image_surface_get_width(kept)) *
                                  static_cast<uint64_t>(cairo_image_surface_get_height(kept));
                    if (px <= cap) {
                        image_pixels_ += px;
                        return images_.emplace(rid, SurfacePtr(cairo_surface_reference(kept))).first->second.get();
                    }
                }
                auto info = image_info(**bytes);
                std::optional<Result<DecodedImage>> img;
                // A PDF takes a grey or colour JPEG as stored (DCTDecode): decoded at
                // its full size, with its bytes attached for the PDF to copy.
                bool as_stored = pdf && info && info->jpeg && (info->components == 1 || info->components == 3) &&
                                 uint64_t{info->width} * info->height <= cap;
                if (as_stored) {
                    img = decode_image(**bytes, cap);
                    as_stored = img->ok() && (*img)->width == info->width && (*img)->height == info->height;
                }
                if (!img || !img->ok()) img = decode_image(**bytes, cap, want_w, want_h);
                if (img->ok()) {
                    image_pixels_ += static_cast<uint64_t>((*img)->width) * (*img)->height;
                    made = to_surface(**img);
                    if (made && as_stored) attach_jpeg(made.get(), std::move(**bytes));
                    else if (made && pdf) set_picture_id(made.get(), key);
                    if (made && shelf_) shelf_->keep(key, made.get());
                } else {
                    spdlog::warn("OFD 图片 {} 无法绘制：{}", part, img->error());
                }
            } else {
                spdlog::warn("OFD 图片 {} 读取失败：{}", part, bytes.ok() ? "不在包内" : bytes.error());
                if (!bytes.ok() && limits::is_unpack_budget_refusal(bytes.error())) {
                    ++stats.budget_images;
                    if (stats.budget_error.empty()) stats.budget_error = bytes.error();
                }
            }
        }
        if (!made) ++stats.failed_images;
        return images_.emplace(rid, std::move(made)).first->second.get();
    }

    // The JPEG bytes the surface was decoded from, for the PDF to store them
    // unchanged; equal bytes share one id, so the PDF holds them once.
    static void attach_jpeg(cairo_surface_t* s, std::string bytes) {
        auto* id = new std::string("vorla-jpeg-" + std::to_string(bytes.size()) + "-" +
                                   std::to_string(std::hash<std::string>{}(bytes)));
        auto* held = new std::string(std::move(bytes));
        auto drop = [](void* p) { delete static_cast<std::string*>(p); };
        if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(held->data()),
                                        held->size(), drop, held) != CAIRO_STATUS_SUCCESS)
            delete held;
        if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<const unsigned char*>(id->data()),
                                        id->size(), drop, id) != CAIRO_STATUS_SUCCESS)
            delete id;
    }

    static SurfacePtr to_surface(const DecodedImage& img) {
        SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(img.width),
                                                static_cast<int>(img.height)));
        if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
        cairo_surface_flush(s.get());
        unsigned char* dst = cairo_image_surface_get_data(s.get());
        int stride = cairo_image_surface_get_stride(s.get());
        for (uint32_t y = 0; y < img.height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * static_cast<size_t>(stride));
            const uint8_t* src = img.rgba.data() + static_cast<size_t>(y) * img.width * 4;
            for (uint32_t x = 0; x < img.width; ++x) {
                uint32_t r = src[4 * x], g = src[4 * x + 1], b = src[4 * x + 2], a = src[4 * x + 3];
                // Premultiplied, as cairo keeps pixels.
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
                row[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
        cairo_surface_mark_dirty(s.get());
        return s;
    }

    void draw_image(const XmlElement& e, const Matrix& M) {
        // Collecting glyphs draws nothing: no picture is decoded for it.
        if (glyph_log_) return;
        auto rid = pkg::attr(e, "ResourceID");
        if (!rid) return;
        Matrix full = page::then(M, device_);
        if (!finite_matrix(full)) return;
        cairo_surface_t* s = image_surface(util::trim_ws_copy(*rid), full);
        if (!s) return;
        double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        SurfacePtr copy;
        s = once_on_page(s, copy);
        if (!s) return;
        cairo_matrix_t cm = to_cairo(full);
        cairo_set_matrix(cr_, &cm);
        cairo_rectangle(cr_, 0, 0, 1, 1);
        cairo_clip(cr_);
        cairo_scale(cr_, 1.0 / w, 1.0 / h);
        cairo_set_source_surface(cr_, s, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
        // Padding keeps a raster's edges from fading; a PDF draws the picture
        // itself, and a padded one would be stored as a new raster.
        cairo_pattern_set_extend(cairo_get_source(cr_), ft_faces_ ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(cr_, alpha_factor(e));
        ++stats.images;
    }

    void draw_text(const XmlElement& e, const Matrix& M, const std::optional<std::string>& inherited) {
        auto font_attr = pkg::attr(e, "Font");
        if (!font_attr) return;
        std::string font_id = util::trim_ws_copy(*font_attr);
        auto entries = page::parse_text_object(e);
        if (entries.empty()) return;
        Matrix full = page::then(M, device_);
        if (!finite_matrix(full)) return;
        DrawState ds = resolve_draw_state(d_, e, inherited);
        Rgba fc = ds.fill.value_or(Rgba{}), sc = ds.stroke.value_or(Rgba{});
        double size = page::text_size(e);
        double hscale = attr_number(e, "HScale", 1);
        bool fill = pkg::attr(e, "Fill").value_or("") != "false";
        bool stroke = pkg::attr(e, "Stroke").value_or("") == "true";
        double weight = attr_number(e, "Weight", 0);
        bool want_bold = std::isfinite(weight) && weight >= 600;
        bool want_italic = pkg::attr(e, "Italic").value_or("") == "true";
        double theta = attr_number(e, "CharDirection", 0) * 0.017453292519943295;
        double cos_t = std::cos(theta), sin_t = std::sin(theta);
        double k_alpha = alpha_factor(e);
        const auto& cands = fonts_.candidates(d_, font_id);
        cairo_matrix_t object_cm = to_cairo(full);
        GlyphBatch batch;
        struct FlushAtEnd {
            Renderer* r;
            GlyphBatch& b;
            const cairo_matrix_t& cm;
            const Rgba& c;
            double k;
            ~FlushAtEnd() { r->flush_glyphs(b, cm, c, k); }
        } flush_at_end{this, batch, object_cm, fc, k_alpha};
        for (const auto& ch : entries) {
            if (util::is_blank(ch.text)) continue;
            if (over()) return;
            if (++glyphs_ > kMaxPageGlyphs) {
                ++stats.skipped;
                return;
            }
            size_t at = 0;
            char32_t c = util::utf8_next(ch.text, at);
            auto choice = fonts_.choose(cands, c, ch.glyph);
            if (!choice) {
                ++stats.missing_chars;
                if (stats.missing_set.size() < 4096) stats.missing_set.insert(c);
                continue;
            }
            bool synth_bold = want_bold && !FontBook::bold(choice->face);
            bool synth_italic = want_italic && !FontBook::italic(choice->face);
            int mode = fill ? (synth_bold || stroke ? 2 : 0) : (synth_bold || stroke ? 1 : 3);
            if (mode == 3) continue;
            if (glyph_log_) {
                if (ft_faces_ && (mode == 0 || mode == 2)) glyph_log_->add(font_id, ch.text, ch.glyph);
                ++stats.glyphs;
                continue;
            }
            double slant = synth_italic ? 0.2126 * size : 0;
            Matrix tm{hscale * size * cos_t, hscale * size * sin_t, slant * cos_t + size * sin_t,
                      slant * sin_t - size * cos_t, ch.x, ch.y};
            // A filled glyph stays text in a PDF; a bold stroke is added as its
            // outline over it, so that emboldened headings keep their text.
            bool shown = false;
            if (ft_faces_ && mode == 0 && batch.add(choice->face, choice->glyph, tm, ch.text)) {
                ++stats.glyphs;
                continue;
            }
            flush_glyphs(batch, object_cm, fc, k_alpha);
            if (ft_faces_ && (mode == 0 || mode == 2)) {
                shown = show_glyph(choice->face, choice->glyph, tm, object_cm, ch.text, fc, k_alpha);
                if (shown && mode == 0) {
                    ++stats.glyphs;
                    continue;
                }
            }
            const GlyphOutline* o = fonts_.outline(choice->face, choice->glyph);
            ++stats.glyphs;
            if (!o || o->ops.empty()) continue;
            double em = 1.0 / FontBook::units_per_em(choice->face);
            Matrix g = page::then(page::then(Matrix{em, 0, 0, em, 0, 0}, tm), full);
            if (!finite_matrix(g)) continue;
            cairo_new_path(cr_);
            cairo_identity_matrix(cr_);
            if (!add_path(o->ops, g)) return;
            if ((mode == 0 || mode == 2) && !shown) {
                cairo_set_fill_rule(cr_, o->even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                cairo_set_source_rgba(cr_, fc.r, fc.g, fc.b, fc.a * k_alpha);
                if (mode == 2) cairo_fill_preserve(cr_);
                else cairo_fill(cr_);
            }
            if (mode == 1 || mode == 2) {
                cairo_set_matrix(cr_, &object_cm);
                set_stroke_style(DrawState{}, full, stroke ? ds.line_width : 0.03 * size);
                const Rgba& col = stroke ? sc : fc;
                cairo_set_source_rgba(cr_, col.r, col.g, col.b, col.a * k_alpha);
                cairo_stroke(cr_);
            }
            cairo_new_path(cr_);
        }
    }

public:
    // Text is set as glyphs of the faces themselves (a PDF keeps it as text);
    // the cairo faces made for them live in `faces`.
    void use_font_faces(PdfFaces* faces) { ft_faces_ = faces; }
    // Pictures are taken from and kept on `shelf` (one painter's, across its pages).
    void use_picture_shelf(PictureShelf* shelf) { shelf_ = shelf; }
    // Pages are read for the glyphs their text would set, into `log`, and
    // nothing is drawn.
    void collect_glyphs(GlyphLog* log) { glyph_log_ = log; }

    // Every glyph of `uses` set once, in order, across the page: a PDF painter
    // that starts with this page has all its font subsets made up front, the
    // same in every painter given the same uses.
    void draw_glyph_uses(const std::vector<GlyphUse>& uses, double page_w, double page_h) {
        constexpr double kCell = 8;
        const int cols = std::max(1, static_cast<int>(page_w / kCell) - 1);
        const int rows = std::max(1, static_cast<int>(page_h / kCell) - 1);
        cairo_matrix_t identity;
        cairo_matrix_init_identity(&identity);
        const Rgba black{};
        GlyphBatch batch;
        size_t n = 0;
        for (const auto& u : uses) {
            size_t at = 0;
            char32_t c = util::utf8_next(u.text, at);
            auto choice = fonts_.choose(fonts_.candidates(d_, u.font_id), c, u.carried);
            if (!choice) continue;
            int cell = static_cast<int>(n++ % static_cast<size_t>(cols * rows));
            double x = kCell * (1 + cell % cols), y = kCell * (1 + cell / cols);
            Matrix tm{kCell * 0.8, 0, 0, -kCell * 0.8, x, y};
            if (batch.add(choice->face, choice->glyph, tm, u.text)) continue;
            flush_glyphs(batch, identity, black, 1);
            if (!batch.add(choice->face, choice->glyph, tm, u.text))
                show_glyph(choice->face, choice->glyph, tm, identity, u.text, black, 1);
        }
        flush_glyphs(batch, identity, black, 1);
    }

private:
    // One glyph shown with its face; false when the face cannot be used so.
    // Consecutive glyphs of one face and one size set in a single call: a PDF
    // page then holds a few text operations per line instead of one per glyph.
    struct GlyphBatch {
        FontBook::Face* face = nullptr;
        double m[4] = {0, 0, 0, 0};
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        std::string text;
        bool add(FontBook::Face* f, uint32_t glyph, const Matrix& tm, const std::string& t) {
            if (t.empty() || t.size() >= 64 || !util::utf8_valid(t)) return false;
            bool same = face == f && m[0] == tm[0] && m[1] == tm[1] && m[2] == tm[2] && m[3] == tm[3];
            if (!glyphs.empty() && !same) return false;
            if (glyphs.size() >= 4096) return false;
            face = f;
            std::copy(tm.begin(), tm.begin() + 4, m);
            glyphs.push_back({glyph, tm[4], tm[5]});
            clusters.push_back({static_cast<int>(t.size()), 1});
            text += t;
            return true;
        }
    };

    void flush_glyphs(GlyphBatch& b, const cairo_matrix_t& object_cm, const Rgba& fc, double k_alpha) {
        if (b.glyphs.empty()) return;
        auto done = [&] {
            b.glyphs.clear();
            b.clusters.clear();
            b.text.clear();
            b.face = nullptr;
        };
        cairo_font_face_t* cf = ft_font_face(b.face);
        cairo_matrix_t fm;
        cairo_matrix_init(&fm, b.m[0], b.m[1], -b.m[2], -b.m[3], 0, 0);
        double det = fm.xx * fm.yy - fm.xy * fm.yx;
        if (!cf || !std::isfinite(det) || std::fabs(det) < 1e-12) return done();
        cairo_save(cr_);
        cairo_set_matrix(cr_, &object_cm);
        cairo_set_font_face(cr_, cf);
        cairo_set_font_matrix(cr_, &fm);
        cairo_set_source_rgba(cr_, fc.r, fc.g, fc.b, fc.a * k_alpha);
        cairo_show_text_glyphs(cr_, b.text.data(), static_cast<int>(b.text.size()), b.glyphs.data(),
                               static_cast<int>(b.glyphs.size()), b.clusters.data(),
                               static_cast<int>(b.clusters.size()), static_cast<cairo_text_cluster_flags_t>(0));
        cairo_restore(cr_);
        done();
    }

    // The cairo face of a font face, made once; null when it cannot be made.
    cairo_font_face_t* ft_font_face(FontBook::Face* face) {
        auto* ft = static_cast<FT_Face>(FontBook::ft_face(face));
        if (!ft) return nullptr;
        cairo_font_face_t*& cf = ft_faces_->map[face];
        if (!cf) {
            cf = cairo_ft_font_face_create_for_ft_face(ft, 0);
            if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) return nullptr;
            std::string name = FontBook::label(face);
            if (name.empty()) {
                name = ft->family_name ? ft->family_name : "";
                if (ft->style_name && *ft->style_name && std::string_view(ft->style_name) != "Regular")
                    name += std::string(" ") + ft->style_name;
                if (util::utf8_valid(name)) name = strip_subset_prefix(name);
            }
            ft_faces_->names.push_back(util::utf8_valid(name) ? name : std::string("?"));
        }
        if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) return nullptr;
        return cf;
    }

    bool show_glyph(FontBook::Face* face, uint32_t glyph, const Matrix& tm, const cairo_matrix_t& object_cm,
                    const std::string& text, const Rgba& fc, double k_alpha) {
        cairo_font_face_t* cf = ft_font_face(face);
        if (!cf) return false;
        // Glyph space runs downwards in cairo, upwards in the text matrix.
        cairo_matrix_t fm;
        cairo_matrix_init(&fm, tm[0], tm[1], -tm[2], -tm[3], 0, 0);
        double det = fm.xx * fm.yy - fm.xy * fm.yx;
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
        cairo_save(cr_);
        cairo_set_matrix(cr_, &object_cm);
        cairo_set_font_face(cr_, cf);
        cairo_set_font_matrix(cr_, &fm);
        cairo_set_source_rgba(cr_, fc.r, fc.g, fc.b, fc.a * k_alpha);
        cairo_glyph_t g{glyph, tm[4], tm[5]};
        if (!text.empty() && text.size() < 64 && util::utf8_valid(text)) {
            cairo_text_cluster_t cl{static_cast<int>(text.size()), 1};
            cairo_show_text_glyphs(cr_, text.data(), static_cast<int>(text.size()), &g, 1, &cl, 1,
                                   static_cast<cairo_text_cluster_flags_t>(0));
        } else {
            cairo_show_glyphs(cr_, &g, 1);
        }
        bool ok = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
        cairo_restore(cr_);
        return ok;
    }

    doc::OfdDoc& d_;
    cairo_t* cr_;
    FontBook& fonts_;
    PdfFaces* ft_faces_ = nullptr;
    GlyphLog* glyph_log_ = nullptr;
    PictureShelf* shelf_ = nullptr;
    std::unordered_set<const XmlElement*> expanding_;
    std::unordered_set<cairo_surface_t*> page_surfaces_;
    std::unordered_set<std::string> page_ids_;  // picture ids drawn on the page
    const RenderLimits& lim_;
    Matrix device_;
    std::unordered_map<std::string, SurfacePtr> images_;
    uint64_t image_pixels_ = 0;
    size_t path_elements_ = 0;
    size_t glyphs_ = 0;
    size_t objects_ = 0;

    uint64_t content_bytes() const {
        return objects_ * kObjectContentBytes + path_elements_ * kPathElementContentBytes +
               stats.glyphs * kGlyphContentBytes;
    }
};

// One seal stamp of a page: its box in page space and its picture.
struct SealStamp {
    double x = 0, y = 0, w = 0, h = 0;
    std::string type;  // "png", "jpg", "ofd", …
    std::string bytes;
};

std::optional<std::pair<std::string, std::string>> picture_in(doc::OfdDoc& d, const std::string& part, bool from_signed) {
    auto bytes = pkg::read_part(d.package, part);
    if (!bytes.ok() || !*bytes) return std::nullopt;
    auto tree = gm::parse_der(**bytes);
    if (!tree) return std::nullopt;
    if (from_signed) {
        // In a seal signature the seal is the second element of the signed part.
        if (tree->children.empty() || tree->children[0].children.size() < 2) return std::nullopt;
        return sign::find_seal_picture(tree->children[0].children[1]);
    }
    return sign::find_seal_picture(*tree);
}

// The seal stamps placed on page `index`, with their pictures.
std::vector<SealStamp> seal_stamps(doc::OfdDoc& d, size_t index) {
    std::vector<SealStamp> out;
    if (!d.signatures_path) return out;
    auto list = pkg::load_xml(d.package, *d.signatures_path);
    if (!list.ok() || !*list) return out;
    std::string page_id(util::trim_ws(d.pages[index].id));
    for (const auto& sig : (*list)->children) {
        if (sig->name != "Signature") continue;
        auto base = pkg::attr(*sig, "BaseLoc");
        if (!base) continue;
        std::string sig_path = pkg::resolve_ref(*d.signatures_path, *base);
        auto root = pkg::load_xml(d.package, sig_path);
        if (!root.ok() || !*root) continue;
        const pkg::XmlElement* si = pkg::child_element(**root, "SignedInfo");
        if (!si) continue;
        std::vector<const pkg::XmlElement*> stamps;
        for (const auto& c : si->children) {
            if (c->name != "StampAnnot") continue;
            auto ref = pkg::attr(*c, "PageRef");
            if (ref && util::trim_ws(*ref) == page_id) stamps.push_back(c.get());
        }
        if (stamps.empty()) continue;
        std::optional<std::pair<std::string, std::string>> pic;
        if (auto sv = pkg::child_text(**root, "SignedValue"); sv && !sv->empty()) {
            pic = picture_in(d, pkg::resolve_ref(sig_path, *sv), true);
        }
        if (!pic) {
            if (const pkg::XmlElement* seal = pkg::child_element(*si, "Seal")) {
                if (auto loc = pkg::child_text(*seal, "BaseLoc")) pic = picture_in(d, pkg::resolve_ref(sig_path, *loc), false);
            }
        }
        if (!pic) continue;
        for (const auto* st : stamps) {
            auto b = pkg::parse_numbers(pkg::attr(*st, "Boundary").value_or(""));
            if (b.size() < 4) continue;
            out.push_back({b[0], b[1], b[2], b[3], pic->first, pic->second});
        }
    }
    return out;
}

// A seal whose picture is itself a small OFD document: its first page drawn
// into the stamp box (its text as outlines). Why it was not drawn, or nothing.
std::optional<std::string> draw_vector_seal(const SealStamp& st, const doc::OfdPage& page, cairo_t* cr,
                                            const RenderLimits& lim, const Matrix& device, RenderStats& stats) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec) / ("vorla-seal-" + util::uuid_v7());
    if (ec || !fs::create_directories(dir, ec)) {
        return "1 个矢量印章无法解析（" + (ec ? ec.message() : std::string("临时目录已存在")) + "），未绘制";
    }
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    fs::path file = dir / "seal.ofd";
    bool written = false;
    {
        std::ofstream o(file, std::ios::binary);
        o.write(st.bytes.data(), static_cast<std::streamsize>(st.bytes.size()));
        written = static_cast<bool>(o);
    }
    std::optional<std::string> note;
    if (!written) {
        note = "1 个矢量印章无法解析（写临时文件失败），未绘制";
    } else {
        auto seal = doc::load_document(file, 4);
        if (seal.ok() && !seal->pages.empty()) {
            const auto& sp = seal->pages[0];
            Matrix place{st.w / std::max(sp.area.width, 0.000001), 0, 0, st.h / std::max(sp.area.height, 0.000001),
                         st.x - page.area.x, st.y - page.area.y};
            FontBook fonts;
            Renderer r(*seal, cr, fonts, lim, page::then(place, device));
            cairo_save(cr);
            r.draw_page(sp);
            cairo_restore(cr);
            stats.glyphs += r.stats.glyphs;
            stats.paths += r.stats.paths;
            stats.images += r.stats.images;
        } else if (!seal.ok()) {
            note = "1 个矢量印章无法解析（" + seal.error() + "），未绘制";
        } else {
            note = "1 个矢量印章没有页面，未绘制";
        }
    }
    if (note) spdlog::warn("{}", *note);
    fs::remove_all(dir, ec);
    return note;
}

// The seal stamps of page `index` over what is drawn; the count drawn. Notes
// on stamps left out go to `notes` when given.
size_t draw_seals(doc::OfdDoc& d, size_t index, cairo_t* cr, Renderer& r, const RenderLimits& limits,
                  const Matrix& device, std::vector<std::string>* notes) {
    const doc::OfdPage& page = d.pages[index];
    size_t drawn = 0;
    for (const auto& st : seal_stamps(d, index)) {
        if (st.type == "ofd") {
            auto note = draw_vector_seal(st, page, cr, limits, device, r.stats);
            if (!note) ++drawn;
            else if (notes) notes->push_back(*note);
        } else if (st.type == "svg") {
            if (notes) notes->push_back("1 个 SVG 格式的矢量印章未绘制");
        } else {
            if (!r.draw_picture(std::string_view(st.bytes), st.x - page.area.x, st.y - page.area.y, st.w, st.h)) {
                if (notes) notes->push_back("1 个印章图像无法解码，未绘制");
                else ++r.stats.failed_images;
            } else {
                ++drawn;
            }
        }
    }
    return drawn;
}

struct PdfSinkBox {
    PdfSink sink;
    void* closure;
    bool failed = false;
};

cairo_status_t pdf_sink_write(void* c, const unsigned char* data, unsigned int len) {
    auto* box = static_cast<PdfSinkBox*>(c);
    if (box->failed || !box->sink(box->closure, data, len)) {
        box->failed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

Result<reading::Image> render_page(doc::OfdDoc& d, const doc::OfdPage& page, uint32_t page_no, double scale,
                                   const RenderLimits& limits, RenderStats* stats, FontBook* fonts) {
    std::string fail = "渲染第 " + std::to_string(page_no) + " 页失败: ";
    double k = scale * 72.0 / 25.4;  // pixels per millimetre
    double wd = std::round(page.area.width * k), hd = std::round(page.area.height * k);
    if (!std::isfinite(k) || k <= 0 || !std::isfinite(wd) || !std::isfinite(hd)) return err(fail + "缩放比例无效");
    wd = std::max(wd, 1.0);
    hd = std::max(hd, 1.0);
    if (wd > kMaxSide || hd > kMaxSide || wd * hd > static_cast<double>(limits.max_pixels)) {
        return err(fail + "页面尺寸过大（" + std::to_string(static_cast<uint64_t>(std::min(wd, 1e15))) + " × " +
                   std::to_string(static_cast<uint64_t>(std::min(hd, 1e15))) + " 像素）");
    }
    int w = static_cast<int>(wd), h = static_cast<int>(hd);
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return err(fail + cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    std::optional<FontBook> own_fonts;
    if (!fonts) fonts = &own_fonts.emplace();
    Matrix device{k, 0, 0, k, 0, 0};
    Renderer r(d, cr, *fonts, limits, device);
    r.draw_page(page);
    if (r.description_missing) spdlog::warn("OFD 页描述 {} 缺失或损坏，按空白页绘制", page.path);
    // Seal stamps of the page's signatures lie over everything else.
    size_t index = page_no - 1;
    if (page_no >= 1 && index < d.pages.size() && &d.pages[index] == &page && r.stopped.empty()) {
        draw_seals(d, index, cr, r, limits, device, nullptr);
    }
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    if (stats) *stats = r.stats;
    if (!r.stopped.empty()) return err(fail + r.stopped);
    if (st != CAIRO_STATUS_SUCCESS) return err(fail + cairo_status_to_string(st));
    if (r.stats.failed_images || r.stats.missing_chars || r.stats.skipped) {
        spdlog::warn("OFD 第 {} 页：{} 张图片无法绘制，{} 个字符缺字体，{} 个图元超出上限未画", page_no,
                     r.stats.failed_images, r.stats.missing_chars, r.stats.skipped);
    }
    cairo_surface_flush(surface.get());
    const unsigned char* src = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    reading::Image img;
    img.width = static_cast<uint32_t>(w);
    img.height = static_cast<uint32_t>(h);
    img.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(src + static_cast<size_t>(y) * static_cast<size_t>(stride));
        unsigned char* out = img.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        for (int x = 0; x < w; ++x) {
            uint32_t p = row[x];
            uint32_t a = p >> 24, r8 = (p >> 16) & 255, g8 = (p >> 8) & 255, b8 = p & 255;
            if (a != 0 && a != 255) {
                r8 = std::min<uint32_t>(255, r8 * 255 / a);
                g8 = std::min<uint32_t>(255, g8 * 255 / a);
                b8 = std::min<uint32_t>(255, b8 * 255 / a);
            }
            out[4 * x] = static_cast<unsigned char>(r8);
            out[4 * x + 1] = static_cast<unsigned char>(g8);
            out[4 * x + 2] = static_cast<unsigned char>(b8);
            out[4 * x + 3] = static_cast<unsigned char>(a);
        }
    }
    return img;
}

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kA4W = 595.2755905511812, kA4H = 841.8897637795277;

// A page's size in points, within what a PDF viewer takes.
std::pair<double, double> pdf_page_size(const doc::OfdPage& page) {
    double h = page.area.height > 0 ? page.area.height * kPointsPerMm : kA4H;
    double w = page.area.width > 0 ? page.area.width * kPointsPerMm : kA4W;
    if (!std::isfinite(w) || !std::isfinite(h) || w > 14400 || h > 14400) {
        w = std::min(std::isfinite(w) ? w : 14400.0, 14400.0);
        h = std::min(std::isfinite(h) ? h : 14400.0, 14400.0);
    }
    return {w, h};
}

void add_stats(RenderStats& into, const RenderStats& s) {
    into.paths += s.paths;
    into.images += s.images;
    into.glyphs += s.glyphs;
    into.failed_images += s.failed_images;
    into.budget_images += s.budget_images;
    if (into.budget_error.empty()) into.budget_error = s.budget_error;
    into.missing_chars += s.missing_chars;
    into.skipped += s.skipped;
    for (char32_t c : s.missing_set) {
        if (into.missing_set.size() >= 4096) break;
        into.missing_set.insert(c);
    }
}

// One PDF written by cairo: its surface, context and the faces its text is set in.
// The faces must outlive the surface: the PDF takes their glyphs when it is finished.
struct PdfPainter {
    FontBook fonts;
    PdfFaces faces;
    PictureShelf pictures;
    PdfSinkBox box;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;

    PdfPainter(PdfSink sink, void* closure) : box{sink, closure} {
        surface = cairo_pdf_surface_create_for_stream(pdf_sink_write, &box, kA4W, kA4H);
        cr = cairo_create(surface);
    }
    PdfPainter(const PdfPainter&) = delete;
    PdfPainter& operator=(const PdfPainter&) = delete;
    ~PdfPainter() { finish(); }

    // Ends the document; the error text, empty on success.
    std::string finish() {
        if (!surface) return {};
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_status_t st = cairo_surface_status(surface);
        cairo_surface_destroy(surface);
        surface = nullptr;
        pictures.kept.clear();
        for (auto& [key, face] : faces.map) if (face) cairo_font_face_destroy(face);
        faces.map.clear();
        if (box.failed) return "写入中断";
        if (st != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(st);
        return {};
    }

    // Page `i` of `d` as the next PDF page; false with `failure` set when the
    // document cannot go on.
    bool paint(doc::OfdDoc& d, size_t i, const RenderLimits& limits, std::chrono::steady_clock::time_point started,
               PdfPagesReport& rep, std::string& failure) {
        const doc::OfdPage& page = d.pages[i];
        auto [w, h] = pdf_page_size(page);
        cairo_pdf_surface_set_size(surface, w, h);
        RenderLimits lim = limits;
        // The deadline is per page, counted from the page's start.
        lim.deadline = std::chrono::steady_clock::now() + (limits.deadline - started);
        Matrix device{kPointsPerMm, 0, 0, kPointsPerMm, 0, 0};
        Renderer r(d, cr, fonts, lim, device);
        r.use_font_faces(&faces);
        r.use_picture_shelf(&pictures);
        cairo_save(cr);
        r.draw_page(page);
        cairo_restore(cr);
        if (lim.cancel && lim.cancel->load()) {
            failure = "已取消";
            return false;
        }
        if (r.description_missing) {
            // The note keeps its one text; why the page could not be read (a
            // part refused as too large a tree among others) goes to the log.
            if (r.description_error.empty()) spdlog::warn("OFD 页描述 {} 缺失或损坏，按空白页绘制", page.path);
            else spdlog::warn("OFD 页描述 {} 无法读取，按空白页绘制: {}", page.path, r.description_error);
            // A page left unread because the package's read budget ran out is
            // not damaged: the note names the budget, which the user can act on.
            if (limits::is_unpack_budget_refusal(r.description_error))
                rep.notes.push_back("第 " + std::to_string(i + 1) + " 页：超出 OFD 包的读取上限，页面未读出（" +
                                    r.description_error + "），按空白页输出");
            else
                rep.notes.push_back("第 " + std::to_string(i + 1) + " 页：页面描述缺失或损坏，按空白页输出");
        }
        if (!r.stopped.empty()) rep.notes.push_back("第 " + std::to_string(i + 1) + " 页未画完（" + r.stopped + "）");
        cairo_save(cr);
        rep.seals += draw_seals(d, i, cr, r, lim, device, &rep.notes);
        cairo_restore(cr);
        cairo_show_page(cr);
        add_stats(rep.stats, r.stats);
        ++rep.pages;
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            failure = cairo_status_to_string(cairo_status(cr));
            return false;
        }
        return true;
    }
};

// The shares are held in memory until they are joined; past this many bytes
// in all the document is painted in one go, straight to its file.
constexpr uint64_t kMaxSharesBytes = uint64_t{512} << 20;

// One share of the pages, painted into a PDF of its own behind a first page
// that sets every glyph of the whole document.
struct Chunk {
    size_t from = 0, to = 0;
    doc::OfdDoc* d = nullptr;
    std::optional<doc::OfdDoc> own;
    std::string load_error;
    GlyphLog log;
    std::string pdf;
    std::atomic<uint64_t>* held = nullptr;  // bytes of all shares so far
    bool too_big = false;
    std::unique_ptr<PdfPainter> painter;
    PdfPagesReport rep;
    std::string failure;

    static bool write(void* closure, const unsigned char* data, size_t size) {
        auto* c = static_cast<Chunk*>(closure);
        if (c->held->fetch_add(size) + size > kMaxSharesBytes) {
            c->too_big = true;
            return false;
        }
        c->pdf.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
};

// The glyph uses of the chunk's pages, with a font book of its own: the
// painting book then opens its faces in the same order in every painter.
void collect_chunk(Chunk& c, const RenderLimits& limits, std::chrono::steady_clock::time_point started) {
    SurfacePtr scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    cairo_t* cr = cairo_create(scratch.get());
    FontBook fonts;
    PdfFaces no_faces;
    for (size_t i = c.from; i < c.to; ++i) {
        if (limits.cancel && limits.cancel->load()) break;
        RenderLimits lim = limits;
        lim.deadline = std::chrono::steady_clock::now() + (limits.deadline - started);
        Renderer r(*c.d, cr, fonts, lim, Matrix{kPointsPerMm, 0, 0, kPointsPerMm, 0, 0});
        r.use_font_faces(&no_faces);
        r.collect_glyphs(&c.log);
        r.draw_page(c.d->pages[i]);
    }
    cairo_destroy(cr);
}

void paint_chunk(Chunk& c, const std::vector<GlyphUse>& uses, const RenderLimits& limits,
                 std::chrono::steady_clock::time_point started) {
    c.painter = std::make_unique<PdfPainter>(&Chunk::write, &c);
    PdfPainter& p = *c.painter;
    {
        auto [w, h] = pdf_page_size(c.d->pages[c.from]);
        cairo_pdf_surface_set_size(p.surface, w, h);
        Renderer r(*c.d, p.cr, p.fonts, limits, Matrix{kPointsPerMm, 0, 0, kPointsPerMm, 0, 0});
        r.use_font_faces(&p.faces);
        r.draw_glyph_uses(uses, w, h);
        cairo_show_page(p.cr);
    }
    for (size_t i = c.from; i < c.to && c.failure.empty(); ++i) {
        if (!p.paint(*c.d, i, limits, started, c.rep, c.failure)) break;
    }
    c.rep.fonts = p.faces.names;
    std::string end = p.finish();
    if (c.failure.empty()) c.failure = end;
}

}  // namespace

Result<PdfPagesReport> write_pdf_pages(doc::OfdDoc& d, PdfSink sink, void* closure, const RenderLimits& limits) {
    PdfPagesReport rep;
    PdfPainter p(sink, closure);
    std::string failure;
    auto started = std::chrono::steady_clock::now();
    for (size_t i = 0; i < d.pages.size(); ++i) {
        if (!p.paint(d, i, limits, started, rep, failure)) break;
    }
    rep.fonts = p.faces.names;
    std::string end = p.finish();
    if (!failure.empty()) return err(failure);
    if (!end.empty()) return err(end);
    return rep;
}

uint32_t pdf_painters_for(size_t pages) {
    if (const char* env = std::getenv("VORLA_OFD_PDF_PAINTERS")) {
        char* endp = nullptr;
        unsigned long v = std::strtoul(env, &endp, 10);
        if (endp != env && *endp == '\0') return static_cast<uint32_t>(std::clamp<unsigned long>(v, 1, kMaxPdfPainters));
    }
    if (pages < kParallelPdfFromPages) return 1;
    uint32_t hw = std::max(1u, std::thread::hardware_concurrency());
    uint64_t by_pages = pages / kMinPdfPagesPerPainter;
    return static_cast<uint32_t>(std::clamp<uint64_t>(std::min<uint64_t>(hw, by_pages), 1, kMaxPdfPainters));
}

Result<PdfPagesReport> write_pdf_pages_parallel(const fs::path& path, doc::OfdDoc& d, PdfSink sink, void* closure,
                                                const RenderLimits& limits, uint32_t painters) {
    size_t n = d.pages.size();
    painters = static_cast<uint32_t>(std::min<size_t>(painters, n));
    if (painters <= 1) return write_pdf_pages(d, sink, closure, limits);
    auto started = std::chrono::steady_clock::now();
    std::atomic<uint64_t> held{0};
    std::vector<Chunk> chunks(painters);
    for (size_t k = 0; k < painters; ++k) {
        chunks[k].from = n * k / painters;
        chunks[k].to = n * (k + 1) / painters;
        chunks[k].held = &held;
    }
    chunks[0].d = &d;
    auto run_all = [&](auto&& work) {
        auto guarded = [&](Chunk& c) {
            try {
                work(c);
            } catch (const std::exception& e) {
                c.failure = e.what();
            }
        };
        util::parallel_for(chunks.size(), static_cast<unsigned>(chunks.size()), [&](size_t k) { guarded(chunks[k]); });
    };
    // Each painter reads parts through its own handle: a package is not shared between threads.
    run_all([&](Chunk& c) {
        if (!c.d) {
            auto own = doc::reopen_document(path, d);
            if (!own.ok()) {
                c.load_error = own.error();
                return;
            }
            c.own = std::move(*own);
            c.d = &*c.own;
        }
        collect_chunk(c, limits, started);
    });
    for (const auto& c : chunks) {
        if (!c.load_error.empty() || !c.failure.empty()) {
            spdlog::warn("OFD 转 PDF：分段读取失败（{}），改为逐页绘制", c.load_error + c.failure);
            chunks.clear();
            return write_pdf_pages(d, sink, closure, limits);
        }
    }
    if (limits.cancel && limits.cancel->load()) return err("已取消");
    // The uses of all pages in page order: every painter makes the same subsets.
    GlyphLog all;
    for (const auto& c : chunks)
        for (const auto& u : c.log.uses) all.add(u.font_id, u.text, u.carried);
    run_all([&](Chunk& c) { paint_chunk(c, all.uses, limits, started); });
    bool too_big = false;
    for (const auto& c : chunks) too_big = too_big || c.too_big;
    if (too_big) {
        spdlog::info("OFD 转 PDF：分段超过 {} MB，改为逐页绘制", kMaxSharesBytes >> 20);
        chunks.clear();
        return write_pdf_pages(d, sink, closure, limits);
    }
    for (const auto& c : chunks)
        if (!c.failure.empty()) return err(c.failure);
    PdfPagesReport rep;
    rep.fonts = chunks[0].rep.fonts;
    rep.painters = painters;
    for (auto& c : chunks) {
        add_stats(rep.stats, c.rep.stats);
        rep.pages += c.rep.pages;
        rep.seals += c.rep.seals;
        for (auto& note : c.rep.notes) rep.notes.push_back(std::move(note));
    }
    std::vector<std::string_view> pdfs;
    for (const auto& c : chunks) pdfs.push_back(c.pdf);
    // A join refused before its first byte leaves the sink untouched, so the
    // pages can still be painted in one go.
    struct Counted {
        PdfSink sink;
        void* closure;
        uint64_t bytes = 0;
        static bool write(void* c, const unsigned char* data, size_t size) {
            auto* self = static_cast<Counted*>(c);
            self->bytes += size;
            return self->sink(self->closure, data, size);
        }
    } counted{sink, closure};
    auto joined = join_chunk_pdfs(pdfs, &Counted::write, &counted);
    if (!joined.ok()) {
        if (counted.bytes > 0) return err(joined.error());
        spdlog::warn("OFD 转 PDF：分段合并失败（{}），改为逐页绘制", joined.error());
        chunks.clear();
        return write_pdf_pages(d, sink, closure, limits);
    }
    return rep;
}

}  // namespace telka_desktop_lib::store::ofd::render
