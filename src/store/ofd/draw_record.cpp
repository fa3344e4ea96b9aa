#include "store/ofd/draw_record.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "util/byte_record.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::draw_record {

namespace {

enum Kind : uint8_t { kBeginPage = 1, kPath, kText, kImage, kLink, kNote, kEnd };

// A length past this is not from a copy of this program.
constexpr uint32_t kMaxRecord = 1u << 30;

using util::put;
using util::put_str;

void put_rgb(std::string& out, const write::Rgb& c) {
    put<uint8_t>(out, c.r);
    put<uint8_t>(out, c.g);
    put<uint8_t>(out, c.b);
}

// Starts a record: its length is filled in by `close_record`.
size_t open_record(std::string& out, Kind k) {
    const size_t at = out.size();
    put<uint32_t>(out, 0);
    put<uint8_t>(out, k);
    return at;
}

void close_record(std::string& out, size_t at) {
    const uint32_t len = static_cast<uint32_t>(out.size() - at - 4);
    std::memcpy(out.data() + at, &len, 4);
}

struct Reader : util::ByteReader {
    write::Rgb rgb() {
        write::Rgb c;
        c.r = get<uint8_t>();
        c.g = get<uint8_t>();
        c.b = get<uint8_t>();
        return c;
    }
};

write::PathDraw read_path(Reader& r) {
    write::PathDraw p;
    if (r.get<uint8_t>()) {
        write::Rgb c = r.rgb();
        p.stroke = std::make_pair(c, r.get<double>());
    }
    if (r.get<uint8_t>()) {
        std::array<double, 4> c{};
        for (double& v : c) v = r.get<double>();
        p.clip = c;
    }
    const uint32_t n = r.count(1);
    p.elements.reserve(n);
    for (uint32_t k = 0; k < n && r.ok; ++k) {
        switch (r.get<uint8_t>()) {
            case 0: {
                const double x = r.get<double>();
                p.elements.push_back(write::MoveTo{x, r.get<double>()});
                break;
            }
            case 1: {
                const double x = r.get<double>();
                p.elements.push_back(write::LineTo{x, r.get<double>()});
                break;
            }
            case 2: {
                write::CubicTo c{};
                c.x1 = r.get<double>();
                c.y1 = r.get<double>();
                c.x2 = r.get<double>();
                c.y2 = r.get<double>();
                c.x3 = r.get<double>();
                c.y3 = r.get<double>();
                p.elements.push_back(c);
                break;
            }
            case 3:
                p.elements.push_back(write::Close{});
                break;
            default:
                r.ok = false;
        }
    }
    const uint32_t dashes = r.count(sizeof(double));
    for (uint32_t k = 0; k < dashes && r.ok; ++k) p.dash.push_back(r.get<double>());
    p.fill = r.get<uint8_t>() != 0;
    p.fill_color = r.rgb();
    p.even_odd = r.get<uint8_t>() != 0;
    p.alpha = r.get<uint8_t>();
    p.cap = r.get<uint8_t>();
    p.join = r.get<uint8_t>();
    return p;
}

write::TextRun read_text(Reader& r) {
    write::TextRun t;
    if (r.get<uint8_t>()) t.stroke = r.get<double>();
    t.family = r.str();
    t.bold = r.get<uint8_t>() != 0;
    t.italic = r.get<uint8_t>() != 0;
    const uint32_t n = r.count(2 * sizeof(double));
    t.positions.reserve(n);
    for (uint32_t k = 0; k < n && r.ok; ++k) {
        const double x = r.get<double>();
        t.positions.emplace_back(x, r.get<double>());
    }
    const uint32_t m = r.count(sizeof(char32_t));
    t.chars.reserve(m);
    for (uint32_t k = 0; k < m && r.ok; ++k) t.chars.push_back(r.get<char32_t>());
    t.size = r.get<double>();
    t.angle = r.get<double>();
    t.fill = r.get<uint8_t>() != 0;
    t.color = r.rgb();
    t.alpha = r.get<uint8_t>();
    return t;
}

write::LinkRegion read_link(Reader& r) {
    write::LinkRegion l;
    l.x0 = r.get<double>();
    l.y0 = r.get<double>();
    l.x1 = r.get<double>();
    l.y1 = r.get<double>();
    if (r.get<uint8_t>() == 0) {
        l.target = write::UriTarget{r.str()};
    } else {
        write::PageTarget t;
        t.page_index = static_cast<size_t>(r.get<uint64_t>());
        t.left = r.get<double>();
        t.top = r.get<double>();
        l.target = t;
    }
    return l;
}

}  // namespace

void Recorder::begin_page(double width, double height) {
    const size_t at = open_record(bytes, kBeginPage);
    put<double>(bytes, width);
    put<double>(bytes, height);
    close_record(bytes, at);
}

void Recorder::path(const write::PathDraw& p) {
    const size_t at = open_record(bytes, kPath);
    put<uint8_t>(bytes, p.stroke ? 1 : 0);
    if (p.stroke) {
        put_rgb(bytes, p.stroke->first);
        put<double>(bytes, p.stroke->second);
    }
    put<uint8_t>(bytes, p.clip ? 1 : 0);
    if (p.clip)
        for (double v : *p.clip) put<double>(bytes, v);
    put<uint32_t>(bytes, static_cast<uint32_t>(p.elements.size()));
    for (const auto& e : p.elements) {
        put<uint8_t>(bytes, static_cast<uint8_t>(e.index()));
        if (const auto* m = std::get_if<write::MoveTo>(&e)) {
            put<double>(bytes, m->x);
            put<double>(bytes, m->y);
        } else if (const auto* l = std::get_if<write::LineTo>(&e)) {
            put<double>(bytes, l->x);
            put<double>(bytes, l->y);
        } else if (const auto* c = std::get_if<write::CubicTo>(&e)) {
            for (double v : {c->x1, c->y1, c->x2, c->y2, c->x3, c->y3}) put<double>(bytes, v);
        }
    }
    put<uint32_t>(bytes, static_cast<uint32_t>(p.dash.size()));
    for (double v : p.dash) put<double>(bytes, v);
    put<uint8_t>(bytes, p.fill ? 1 : 0);
    put_rgb(bytes, p.fill_color);
    put<uint8_t>(bytes, p.even_odd ? 1 : 0);
    put<uint8_t>(bytes, p.alpha);
    put<uint8_t>(bytes, p.cap);
    put<uint8_t>(bytes, p.join);
    close_record(bytes, at);
}

void Recorder::text(const write::TextRun& t) {
    const size_t at = open_record(bytes, kText);
    put<uint8_t>(bytes, t.stroke ? 1 : 0);
    if (t.stroke) put<double>(bytes, *t.stroke);
    put_str(bytes, t.family);
    put<uint8_t>(bytes, t.bold ? 1 : 0);
    put<uint8_t>(bytes, t.italic ? 1 : 0);
    put<uint32_t>(bytes, static_cast<uint32_t>(t.positions.size()));
    for (const auto& [x, y] : t.positions) {
        put<double>(bytes, x);
        put<double>(bytes, y);
    }
    put<uint32_t>(bytes, static_cast<uint32_t>(t.chars.size()));
    for (char32_t c : t.chars) put<char32_t>(bytes, c);
    put<double>(bytes, t.size);
    put<double>(bytes, t.angle);
    put<uint8_t>(bytes, t.fill ? 1 : 0);
    put_rgb(bytes, t.color);
    put<uint8_t>(bytes, t.alpha);
    close_record(bytes, at);
}

void Recorder::image(const write::ImageDraw& d) {
    const size_t at = open_record(bytes, kImage);
    put_str(bytes, d.bytes);
    put_str(bytes, d.ext);
    for (double v : d.matrix) put<double>(bytes, v);
    put<uint8_t>(bytes, d.alpha);
    close_record(bytes, at);
}

void Recorder::link(const write::LinkRegion& l) {
    const size_t at = open_record(bytes, kLink);
    for (double v : {l.x0, l.y0, l.x1, l.y1}) put<double>(bytes, v);
    if (const auto* u = std::get_if<write::UriTarget>(&l.target)) {
        put<uint8_t>(bytes, 0);
        put_str(bytes, u->uri);
    } else {
        const auto& p = std::get<write::PageTarget>(l.target);
        put<uint8_t>(bytes, 1);
        put<uint64_t>(bytes, p.page_index);
        put<double>(bytes, p.left);
        put<double>(bytes, p.top);
    }
    close_record(bytes, at);
}

void Recorder::note(const std::string& text) {
    const size_t at = open_record(bytes, kNote);
    put_str(bytes, text);
    close_record(bytes, at);
}

void Recorder::end() { close_record(bytes, open_record(bytes, kEnd)); }

bool play(std::string_view bytes, size_t& at, write::OfdWriter& w, Played& out) {
    while (bytes.size() - at >= 4) {
        uint32_t len = 0;
        std::memcpy(&len, bytes.data() + at, 4);
        if (len == 0 || len > kMaxRecord) return false;
        if (bytes.size() - at - 4 < len) return true;  // the rest comes later
        Reader r;
        r.d = bytes.substr(at + 4, len);
        const auto kind = r.get<uint8_t>();
        if (out.ended) return false;  // nothing follows the end
        switch (kind) {
            case kBeginPage: {
                const double width = r.get<double>();
                const double height = r.get<double>();
                if (r.ok) {
                    write::begin_page(w, width, height);
                    ++out.pages;
                }
                break;
            }
            case kPath: {
                auto p = read_path(r);
                if (r.ok && w.current) {
                    write::add_path(w, p);
                    ++out.paths;
                }
                break;
            }
            case kText: {
                auto t = read_text(r);
                if (r.ok && w.current) {
                    write::add_text(w, t);
                    ++out.runs;
                    for (char32_t c : t.chars)
                        if (!util::is_white_space(c)) ++out.chars;
                }
                break;
            }
            case kImage: {
                write::ImageDraw d;
                d.bytes = r.str();
                d.ext = r.str();
                for (double& v : d.matrix) v = r.get<double>();
                d.alpha = r.get<uint8_t>();
                if (r.ok && w.current) {
                    write::add_image(w, d);
                    ++out.images;
                }
                break;
            }
            case kLink: {
                auto l = read_link(r);
                if (r.ok && w.current) {
                    w.current->links.push_back(std::move(l));
                    ++out.links;
                }
                break;
            }
            case kNote: {
                auto n = r.str();
                if (r.ok) out.notes.push_back(std::move(n));
                break;
            }
            case kEnd:
                out.ended = true;
                break;
            default:
                return false;
        }
        // A record whose fields do not fill it exactly, or a drawing before any page.
        if (!r.ok || r.i != r.d.size() || (kind != kBeginPage && kind != kNote && kind != kEnd && !w.current))
            return false;
        at += 4 + len;
    }
    return true;
}

}  // namespace telka_desktop_lib::store::ofd::draw_record
