#include "store/reading/ofd_page.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::page {

using pkg::XmlElement;

namespace {

constexpr int kMaxContainerDepth = 32;
constexpr size_t kMaxPathPoints = 100000;
// Graphic objects measured on one page, each use of a composite unit counted: a
// unit that uses itself several times at every level would otherwise multiply
// its objects with every level of depth.
constexpr size_t kMaxPageObjects = 1000000;

bool hidden(const XmlElement& e) { return pkg::attr(e, "Visible").value_or("") == "false"; }

struct Builder {
    doc::OfdDoc& d;
    PageContent out;
    size_t objects = 0;

    bool spent() {
        if (objects <= kMaxPageObjects) return false;
        if (objects == kMaxPageObjects + 1) {
            spdlog::warn("OFD 页面图元超过 {} 个，其余图元不再读取（文件可能被刻意构造）", kMaxPageObjects);
            ++objects;
        }
        return true;
    }

    void walk_layers(const XmlElement& root, const Matrix& m) {
        for (const XmlElement* layer : layers_in_order(root)) walk_objects(*layer, m, 0);
    }

    void walk_objects(const XmlElement& container, const Matrix& m, int depth) {
        if (depth > kMaxContainerDepth) return;
        for (const auto& c : container.children) {
            if (spent()) return;
            const XmlElement& e = *c;
            if (e.name == "PageBlock") {
                walk_objects(e, m, depth + 1);
            } else if (e.name == "CompositeObject") {
                if (hidden(e)) continue;
                ++objects;
                auto rid = pkg::attr(e, "ResourceID");
                if (!rid) continue;
                const doc::OfdResource* r = doc::find_resource(d, *rid);
                if (!r || !r->element) continue;
                const XmlElement* content = pkg::child_element(*r->element, "Content");
                if (!content) continue;
                walk_objects(*content, object_matrix(e, m).first, depth + 1);
            } else if (e.name == "TextObject" || e.name == "PathObject" || e.name == "ImageObject") {
                if (hidden(e)) continue;
                ++objects;
                auto [M, T] = object_matrix(e, m);
                if (e.name == "TextObject") text(e, M);
                else if (e.name == "PathObject") path(e, M, T);
                else image(e, M);
            }
        }
    }

    void text(const XmlElement& e, const Matrix& M) {
        double size = text_size(e);
        double s = std::sqrt(std::fabs(M[0] * M[3] - M[1] * M[2]));
        auto entries = parse_text_object(e);
        auto blank = [](const TextCodeEntry& t) { return util::trim_ws(t.text).empty(); };
        size_t first = entries.size(), last = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (blank(entries[i])) continue;
            first = std::min(first, i);
            last = i;
        }
        bool after_blank = false;
        for (size_t i = first; i < entries.size() && i <= last; ++i) {
            auto& entry = entries[i];
            // A blank between two characters of one run is part of the text ("第一章 招标公告"): it stays
            // as one plain blank, so the line reader keeps the word break however narrow the writer drew it.
            const bool is_blank = blank(entry);
            if (is_blank && after_blank) continue;
            after_blank = is_blank;
            if (is_blank) entry.text = " ";
            auto [x, y] = apply(M, entry.x, entry.y);
            out.texts.push_back({std::move(entry.text), x, y, size * s, entry.advance * s});
        }
    }

    static void add_box(std::vector<std::pair<double, double>>& pts, PathBox& b, bool& any) {
        for (auto [x, y] : pts) {
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            if (!any) {
                b.min_x = b.max_x = x;
                b.min_y = b.max_y = y;
                any = true;
            } else {
                b.min_x = std::min(b.min_x, x);
                b.max_x = std::max(b.max_x, x);
                b.min_y = std::min(b.min_y, y);
                b.max_y = std::max(b.max_y, y);
            }
        }
    }

    void path(const XmlElement& e, const Matrix& M, const Matrix& T) {
        bool stroked = pkg::attr(e, "Stroke").value_or("") != "false";
        bool filled = pkg::attr(e, "Fill").value_or("") == "true";
        if (!stroked && !filled) return;
        std::vector<std::pair<double, double>> pts;
        uint32_t segments = 0;
        const XmlElement* data = pkg::child_element(e, "AbbreviatedData");
        if (data) {
            std::vector<std::string_view> toks;
            std::string_view t = util::trim_ws(data->text);
            size_t i = 0, start = 0;
            while (i < t.size()) {
                size_t at = i;
                char32_t c = util::utf8_next(t, i);
                if (util::is_white_space(c)) {
                    if (at > start) toks.push_back(t.substr(start, at - start));
                    start = i;
                }
            }
            if (t.size() > start) toks.push_back(t.substr(start));
            for (size_t k = 0; k < toks.size();) {
                std::string_view tok = toks[k++];
                if (tok.size() != 1) continue;
                int need = 0;
                switch (tok[0]) {
                    case 'M': case 'L': case 'S': need = 2; break;
                    case 'Q': need = 4; break;
                    case 'B': need = 6; break;
                    case 'A': need = 7; break;
                    case 'C': case 'Z': need = 0; break;
                    default: continue;
                }
                ++segments;
                if (need > 0) {
                    if (k + need > toks.size()) continue;
                    std::vector<double> v;
                    for (int j = 0; j < need; ++j) {
                        auto n = pkg::parse_number(toks[k + j]);
                        if (!n) break;
                        v.push_back(*n);
                    }
                    if (static_cast<int>(v.size()) != need) continue;
                    k += need;
                    if (tok[0] == 'A') {
                        pts.push_back(apply(M, v[5], v[6]));
                    } else {
                        for (int j = 0; j + 1 < need; j += 2) pts.push_back(apply(M, v[j], v[j + 1]));
                    }
                }
                if (pts.size() > kMaxPathPoints) break;
            }
        }
        PathBox b;
        bool any = false;
        add_box(pts, b, any);
        if (!any) {
            auto bd = pkg::parse_numbers(pkg::attr(e, "Boundary").value_or(""));
            if (bd.size() < 4) return;
            double w = bd[2], h = bd[3];
            std::vector<std::pair<double, double>> rect{apply(T, 0, 0), apply(T, w, 0), apply(T, w, h), apply(T, 0, h)};
            segments = 5;
            add_box(rect, b, any);
            if (!any) return;
        }
        b.segments = segments;
        out.paths.push_back(b);
    }

    void image(const XmlElement& e, const Matrix& M) {
        auto rid = pkg::attr(e, "ResourceID");
        if (!rid) return;
        std::vector<std::pair<double, double>> corners{apply(M, 0, 0), apply(M, 1, 0), apply(M, 1, 1), apply(M, 0, 1)};
        PathBox b;
        bool any = false;
        add_box(corners, b, any);
        if (!any) return;
        out.images.push_back({std::string(util::trim_ws(*rid)), b.min_x, b.min_y, b.max_x, b.max_y});
    }
};

double default_width(char32_t c, double size) { return c > 0x2E7F ? size : size / 2; }

}  // namespace

Matrix then(const Matrix& m, const Matrix& n) {
    return {m[0] * n[0] + m[1] * n[2],
            m[0] * n[1] + m[1] * n[3],
            m[2] * n[0] + m[3] * n[2],
            m[2] * n[1] + m[3] * n[3],
            m[4] * n[0] + m[5] * n[2] + n[4],
            m[4] * n[1] + m[5] * n[3] + n[5]};
}

std::pair<double, double> apply(const Matrix& m, double x, double y) {
    return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

double text_size(const XmlElement& e) {
    auto s = pkg::attr(e, "Size");
    if (!s) return 3.5;
    auto v = pkg::parse_number(util::trim_ws(*s));
    return v ? *v : 3.5;
}

std::pair<Matrix, Matrix> object_matrix(const XmlElement& e, const Matrix& q) {
    auto bd = pkg::parse_numbers(pkg::attr(e, "Boundary").value_or(""));
    double bx = bd.size() >= 2 ? bd[0] : 0, by = bd.size() >= 2 ? bd[1] : 0;
    auto ctm_n = pkg::parse_numbers(pkg::attr(e, "CTM").value_or(""));
    Matrix ctm = kIdentity;
    if (ctm_n.size() >= 6) ctm = {ctm_n[0], ctm_n[1], ctm_n[2], ctm_n[3], ctm_n[4], ctm_n[5]};
    auto [ex, ey] = apply(q, bx, by);
    Matrix t{q[0], q[1], q[2], q[3], ex, ey};
    return {then(ctm, t), t};
}

std::vector<TextCodeEntry> parse_text_object(const XmlElement& obj) {
    std::vector<TextCodeEntry> out;
    double size = text_size(obj);
    double X = 0, Y = 0;
    std::vector<const XmlElement*> pending;
    for (const auto& c : obj.children) {
        if (c->name == "CGTransform") {
            pending.push_back(c.get());
            continue;
        }
        if (c->name != "TextCode") continue;
        const XmlElement& tc = *c;
        if (auto x = pkg::attr(tc, "X")) if (auto v = pkg::parse_number(util::trim_ws(*x))) X = *v;
        if (auto y = pkg::attr(tc, "Y")) if (auto v = pkg::parse_number(util::trim_ws(*y))) Y = *v;
        std::vector<char32_t> chars;
        for (size_t i = 0; i < tc.text.size();) chars.push_back(util::utf8_next(tc.text, i));
        size_t n = chars.size();
        std::vector<bool> merged(n, false);
        std::vector<std::optional<uint16_t>> glyphs(n);
        for (const XmlElement* cg : pending) {
            auto num = [&](const char* name, double fallback) {
                auto a = pkg::attr(*cg, name);
                if (!a) return fallback;
                auto v = pkg::parse_number(util::trim_ws(*a));
                return v ? *v : fallback;
            };
            double p = num("CodePosition", 0);
            double cc = std::trunc(std::max(1.0, num("CodeCount", 1)));
            std::vector<double> g;
            if (const XmlElement* gl = pkg::child_element(*cg, "Glyphs")) g = pkg::parse_numbers(gl->text);
            if (p < 0 || g.empty() || std::trunc(p) >= static_cast<double>(n)) continue;
            size_t pos = static_cast<size_t>(p);
            auto glyph_of = [](double v) -> std::optional<uint16_t> {
                if (v >= 0 && v <= 65535) return static_cast<uint16_t>(v);
                return std::nullopt;
            };
            if (static_cast<double>(g.size()) == cc) {
                for (size_t i = 0; i < g.size() && pos + i < n; ++i) glyphs[pos + i] = glyph_of(g[i]);
            } else {
                glyphs[pos] = glyph_of(g[0]);
                if (cc > 1) {
                    size_t cnt = cc > 1e9 ? n : static_cast<size_t>(cc);
                    for (size_t i = pos + 1; i < n && i < pos + cnt; ++i) merged[i] = true;
                }
            }
        }
        pending.clear();
        size_t lim = n == 0 ? 0 : n - 1;
        auto dx = pkg::parse_deltas(pkg::attr(tc, "DeltaX"), lim);
        auto dy = pkg::parse_deltas(pkg::attr(tc, "DeltaY"), lim);
        double x = X, y = Y;
        for (size_t i = 0; i < n; ++i) {
            double dw = default_width(chars[i], size);
            if (!merged[i]) {
                TextCodeEntry e;
                util::utf8_append(e.text, chars[i]);
                for (size_t k = i + 1; k < n && merged[k]; ++k) util::utf8_append(e.text, chars[k]);
                e.x = x;
                e.y = y;
                e.advance = (i < dx.size() && dx[i] > 0) ? dx[i] : dw;
                e.glyph = glyphs[i];
                out.push_back(std::move(e));
            }
            if (i + 1 < n) {
                if (i < dx.size()) x += dx[i];
                else if (dy.empty() && !merged[i + 1]) x += dw;
                if (i < dy.size()) y += dy[i];
            }
        }
    }
    return out;
}

Result<PageContent> load_page(doc::OfdDoc& d, const doc::OfdPage& page) {
    Builder b{d, {}, 0};
    b.out.width = page.area.width;
    b.out.height = page.area.height;
    Matrix P{1, 0, 0, 1, -page.area.x, -page.area.y};
    auto templates = [&](bool fg) {
        for (const auto& t : page.templates) {
            if (t.foreground != fg) continue;
            auto root = pkg::load_xml(d.package, t.path);
            if (root.ok() && *root) b.walk_layers(**root, P);
        }
    };
    templates(false);
    VORLA_TRY(auto own, pkg::parse_part(d.package, page.path));
    if (!own) return err("OFD 页描述文件不存在：" + page.path);
    b.walk_layers(*own, P);
    own.reset();
    templates(true);
    for (const auto& a : doc::page_annotations(d, page.id)) {
        if (pkg::attr(*a, "Visible").value_or("") == "false") continue;
        const XmlElement* ap = pkg::child_element(*a, "Appearance");
        if (!ap) continue;
        auto bd = pkg::parse_numbers(pkg::attr(*ap, "Boundary").value_or(""));
        Matrix m = bd.size() >= 2 ? Matrix{1, 0, 0, 1, bd[0] - page.area.x, bd[1] - page.area.y} : P;
        b.walk_objects(*ap, m, 0);
    }
    return std::move(b.out);
}

std::vector<const XmlElement*> layers_in_order(const XmlElement& root) {
    std::vector<const XmlElement*> out;
    const XmlElement* content = pkg::child_element(root, "Content");
    if (!content) return out;
    for (const char* pass : {"background", "body", "foreground"}) {
        for (const auto& layer : content->children) {
            if (layer->name != "Layer") continue;
            auto t = pkg::attr(*layer, "Type");
            std::string kind = t ? util::lower_ascii(*t) : "body";
            if (kind == "custom") kind = "body";
            if (kind == pass) out.push_back(layer.get());
        }
    }
    return out;
}

}  // namespace telka_desktop_lib::store::ofd::page
