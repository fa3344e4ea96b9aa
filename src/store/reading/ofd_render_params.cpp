// Outline text, drawing parameters and colours of OFD graphic objects.
#include <charconv>
#include <cmath>

#include "store/reading/ofd_render.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::render {

using pkg::XmlElement;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kMaxDrawParamChain = 17;
constexpr int kMaxShadingDepth = 5;

// A decimal number filling the whole token; inf and nan are taken as written.
std::optional<double> path_number(std::string_view t) {
    if (t.empty()) return std::nullopt;
    if (t[0] == '+') {
        t.remove_prefix(1);
        if (t.empty() || t[0] == '-' || t[0] == '+') return std::nullopt;
    }
    double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
    // A bare leading point (".5", "-.5") is a number too.
    bool neg = t[0] == '-';
    std::string_view rest = neg ? t.substr(1) : t;
    if (rest.empty() || rest[0] != '.') return std::nullopt;
    std::string z = "0" + std::string(rest);
    r = std::from_chars(z.data(), z.data() + z.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != z.data() + z.size()) return std::nullopt;
    return neg ? -v : v;
}

std::vector<std::string_view> ws_tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0, start = 0;
    bool in = false;
    while (i < text.size()) {
        size_t at = i;
        char32_t c = util::utf8_next(text, i);
        if (util::is_white_space(c)) {
            if (in) out.push_back(text.substr(start, at - start));
            in = false;
        } else if (!in) {
            in = true;
            start = at;
        }
    }
    if (in) out.push_back(text.substr(start));
    return out;
}

int operand_count(char cmd) {
    switch (cmd) {
        case 'S': case 'M': case 'L': return 2;
        case 'Q': return 4;
        case 'B': return 6;
        case 'A': return 7;
        default: return 0;
    }
}

double wrap_pi(double a) {
    if (!std::isfinite(a)) return a;
    while (a > kPi) a -= kTwoPi;
    while (a < -kPi) a += kTwoPi;
    return a;
}

// An elliptical arc from (x0, y0) as cubic curves (endpoint to centre conversion
// with the radius correction).
void append_arc(std::vector<PathOp>& out, double x0, double y0, const double* v) {
    double rx = v[0], ry = v[1], angle = v[2], x = v[5], y = v[6];
    bool large = v[3] != 0, sweep = v[4] != 0 || std::isnan(v[4]);
    if (x0 == x && y0 == y) return;
    if (rx == 0 || ry == 0) {
        out.push_back({PathOp::Line, {x, y}});
        return;
    }
    double phi = std::fmod(angle, 360.0) * 0.017453292519943295;
    double c = std::cos(phi), s = std::sin(phi);
    double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
    double x1p = c * dx + s * dy, y1p = c * dy - s * dx;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    if (lambda > 1) {
        double k = std::sqrt(lambda);
        rx *= k;
        ry *= k;
    }
    double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double q = den != 0 ? num / den : 0;
    if (!(q > 0)) q = 0;
    double factor = std::sqrt(q);
    if (large == sweep) factor = -factor;
    double cxp = factor * rx * y1p / ry, cyp = -factor * ry * x1p / rx;
    double cx = c * cxp - s * cyp + (x0 + x) / 2, cy = s * cxp + c * cyp + (y0 + y) / 2;
    double t1 = wrap_pi(std::atan2((y1p - cyp) / ry, (x1p - cxp) / rx));
    double dt = wrap_pi(std::atan2((-y1p - cyp) / ry, (-x1p - cxp) / rx) - std::atan2((y1p - cyp) / ry, (x1p - cxp) / rx));
    if (sweep && dt < 0) dt += kTwoPi;
    if (!sweep && dt > 0) dt -= kTwoPi;
    if (!std::isfinite(dt) || !std::isfinite(t1)) return;
    int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / 1.5707963267948966 - 1e-9)));
    n = std::min(n, 4);
    double delta = dt / n;
    double k = 1.3333333333333333 * std::tan(delta / 4);
    auto rot = [&](double u, double w, double& ox, double& oy) {
        ox = c * u - s * w + cx;
        oy = s * u + c * w + cy;
    };
    double t = t1;
    for (int i = 0; i < n; ++i) {
        double t2 = t + delta;
        PathOp op{PathOp::Cubic, {}};
        rot(rx * (std::cos(t) - k * std::sin(t)), ry * (std::sin(t) + k * std::cos(t)), op.v[0], op.v[1]);
        rot(rx * (std::cos(t2) + k * std::sin(t2)), ry * (std::sin(t2) - k * std::cos(t2)), op.v[2], op.v[3]);
        rot(rx * std::cos(t2), ry * std::sin(t2), op.v[4], op.v[5]);
        out.push_back(op);
        t = t2;
    }
}

std::optional<double> trimmed_number(const XmlElement& e, std::string_view name) {
    auto a = pkg::attr(e, name);
    if (!a) return std::nullopt;
    return pkg::parse_number(util::trim_ws(*a));
}

void apply_own(const doc::OfdDoc& d, const XmlElement& e, DrawState& s) {
    if (auto a = pkg::attr(e, "LineWidth")) {
        if (auto v = pkg::parse_number(util::trim_ws(*a)); v && std::isfinite(*v)) s.line_width = *v;
    }
    if (auto a = pkg::attr(e, "Cap")) s.cap = *a;
    if (auto a = pkg::attr(e, "Join")) s.join = *a;
    if (pkg::attr(e, "MiterLimit")) {
        auto v = trimmed_number(e, "MiterLimit");
        s.miter_limit = v && std::isfinite(*v) ? *v : 3.528;
    }
    if (auto a = pkg::attr(e, "DashPattern")) s.dash = pkg::parse_numbers(*a);
    if (pkg::attr(e, "DashOffset")) {
        auto v = trimmed_number(e, "DashOffset");
        s.dash_offset = v && std::isfinite(*v) ? *v : 0;
    }
    if (auto c = resolve_color(d, pkg::child_element(e, "FillColor"), 0)) s.fill = c;
    if (auto c = resolve_color(d, pkg::child_element(e, "StrokeColor"), 0)) s.stroke = c;
}

void apply_param(const doc::OfdDoc& d, const std::string& id, int depth, DrawState& s) {
    if (depth >= kMaxDrawParamChain) return;
    const doc::OfdResource* r = doc::find_resource(d, id);
    if (!r || !r->element) return;
    if (auto rel = pkg::attr(*r->element, "Relative")) apply_param(d, *rel, depth + 1, s);
    apply_own(d, *r->element, s);
}

// Unsigned decimal with an optional leading '+'; nullopt on anything else or overflow.
std::optional<uint64_t> parse_unsigned(std::string_view t) {
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    uint64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

std::vector<double> color_components(std::string_view text, unsigned bits) {
    double max = std::ldexp(1.0, static_cast<int>(bits)) - 1;
    std::vector<double> out;
    for (auto tok : ws_tokens(text)) {
        double v = 0;
        if (tok[0] == '#') {
            std::string_view h = tok.substr(1);
            if (!h.empty() && h[0] == '+') h.remove_prefix(1);
            if (h.empty()) continue;
            uint64_t u = 0;
            auto r = std::from_chars(h.data(), h.data() + h.size(), u, 16);
            if (r.ec != std::errc() || r.ptr != h.data() + h.size()) continue;
            v = static_cast<double>(u);
        } else {
            auto n = pkg::parse_number(tok);
            if (!n) continue;
            v = *n;
        }
        out.push_back(std::clamp(v / max, 0.0, 1.0));
    }
    return out;
}

}  // namespace

std::vector<PathOp> parse_abbreviated_path(std::string_view text) {
    std::vector<PathOp> out;
    auto toks = ws_tokens(text);
    char cmd = 0;
    double cx = 0, cy = 0, sx = 0, sy = 0;
    size_t i = 0;
    while (i < toks.size() && out.size() < kMaxPathElements) {
        std::string_view t = toks[i];
        if (t.size() == 1 && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'))) {
            cmd = t[0];
            ++i;
            if (cmd == 'C' || cmd == 'Z') {
                out.push_back({PathOp::Close, {}});
                cx = sx;
                cy = sy;
            }
            continue;
        }
        int n = operand_count(cmd);
        if (n == 0) {
            ++i;
            continue;
        }
        if (toks.size() - i < static_cast<size_t>(n)) break;
        double v[7];
        bool ok = true;
        for (int k = 0; k < n; ++k) {
            auto x = path_number(toks[i + static_cast<size_t>(k)]);
            if (!x) ok = false;
            else v[k] = *x;
        }
        i += static_cast<size_t>(n);
        if (!ok) continue;
        switch (cmd) {
            case 'S': case 'M':
                out.push_back({PathOp::Move, {v[0], v[1]}});
                cx = sx = v[0];
                cy = sy = v[1];
                cmd = 'L';
                break;
            case 'L':
                out.push_back({PathOp::Line, {v[0], v[1]}});
                cx = v[0];
                cy = v[1];
                break;
            case 'Q': {
                constexpr double k = 0.6666666666666666;
                out.push_back({PathOp::Cubic,
                               {cx + (v[0] - cx) * k, cy + (v[1] - cy) * k, v[2] + (v[0] - v[2]) * k,
                                v[3] + (v[1] - v[3]) * k, v[2], v[3]}});
                cx = v[2];
                cy = v[3];
                break;
            }
            case 'B':
                out.push_back({PathOp::Cubic, {v[0], v[1], v[2], v[3], v[4], v[5]}});
                cx = v[4];
                cy = v[5];
                break;
            case 'A':
                append_arc(out, cx, cy, v);
                cx = v[5];
                cy = v[6];
                break;
            default: break;
        }
    }
    return out;
}

DrawState resolve_draw_state(const doc::OfdDoc& d, const XmlElement& element, const std::optional<std::string>& inherited) {
    DrawState s;
    if (inherited) apply_param(d, *inherited, 0, s);
    if (auto own = pkg::attr(element, "DrawParam")) apply_param(d, *own, 0, s);
    apply_own(d, element, s);
    return s;
}

std::optional<Rgba> resolve_color(const doc::OfdDoc& d, const XmlElement* e, int depth) {
    if (!e) return std::nullopt;
    double alpha = 1;
    if (auto a = trimmed_number(*e, "Alpha")) alpha = std::clamp(*a / 255.0, 0.0, 1.0);
    if (std::isnan(alpha)) alpha = 1;
    const XmlElement* shd = pkg::child_element(*e, "AxialShd");
    if (!shd) shd = pkg::child_element(*e, "RadialShd");
    if (shd) {
        if (depth >= kMaxShadingDepth) return std::nullopt;
        double r = 0, g = 0, b = 0;
        size_t n = 0;
        for (const auto& seg : shd->children) {
            if (seg->name != "Segment") continue;
            if (auto c = resolve_color(d, pkg::child_element(*seg, "Color"), depth + 1)) {
                r += c->r;
                g += c->g;
                b += c->b;
                ++n;
            }
        }
        if (n == 0) return std::nullopt;
        double k = static_cast<double>(n);
        return Rgba{r / k, g / k, b / k, alpha};
    }
    if (pkg::child_element(*e, "Pattern")) return Rgba{0.5, 0.5, 0.5, alpha};
    std::string type = "RGB";
    unsigned bits = 8;
    const XmlElement* palette = nullptr;
    if (auto cs = pkg::attr(*e, "ColorSpace")) {
        if (const doc::OfdResource* r = doc::find_resource(d, *cs); r && r->element) {
            if (auto t = pkg::attr(*r->element, "Type")) {
                type = util::trim_ws_copy(*t);
                for (auto& ch : type) if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
            }
            if (auto b = pkg::attr(*r->element, "BitsPerComponent")) {
                if (auto v = parse_unsigned(util::trim_ws(*b)); v && *v <= UINT32_MAX) {
                    bits = static_cast<unsigned>(std::clamp<uint64_t>(*v, 1, 16));
                }
            }
            palette = pkg::child_element(*r->element, "Palette");
        }
    }
    std::optional<std::string> text = pkg::attr(*e, "Value");
    if (!text) {
        if (auto idx = pkg::attr(*e, "Index"); idx && palette) {
            if (auto v = parse_unsigned(util::trim_ws(*idx))) {
                uint64_t at = 0;
                for (const auto& cv : palette->children) {
                    if (cv->name != "CV") continue;
                    if (at++ == *v) {
                        text = cv->text;
                        break;
                    }
                }
            }
        }
    }
    std::vector<double> c = text ? color_components(*text, bits) : std::vector<double>{};
    auto at = [&](size_t i) { return i < c.size() ? c[i] : 0.0; };
    if (type == "GRAY") return Rgba{at(0), at(0), at(0), alpha};
    if (type == "CMYK") {
        double k = 1 - at(3);
        return Rgba{(1 - at(0)) * k, (1 - at(1)) * k, (1 - at(2)) * k, alpha};
    }
    return Rgba{at(0), at(1), at(2), alpha};
}

}  // namespace telka_desktop_lib::store::ofd::render
