#include "store/reading/layout.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <nlohmann/json.hpp>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::layout {

// ---- text helpers ----

size_t count_scalars(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) if ((c & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

// IEEE total order on 32-bit floats, as an integer key.
int32_t total_key(float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    i ^= static_cast<int32_t>(static_cast<uint32_t>(i >> 31) >> 1);
    return i;
}
bool total_less(float a, float b) { return total_key(a) < total_key(b); }

// Page text mostly arrives in reading order already: one pass over it costs far
// less than the sort's copying, and a sorted range is what the sort would leave.
template <class It, class Less>
void stable_sort_unless_sorted(It first, It last, Less less) {
    if (!std::is_sorted(first, last, less)) std::stable_sort(first, last, less);
}

bool printable(uint32_t cp) { return cp >= 32 && !(cp >= 127 && cp <= 159); }

// Values equal in the total order are the same bits, so the middle element
// needs no full sort.
float median_of(std::vector<float> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](float x) { return !(x > 0); }), v.end());
    if (v.empty()) return 10.0f;
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end(), [](float a, float b) { return total_less(a, b); });
    return *mid;
}

float centre(const TextLine& l) { return (l.bottom + l.top) / 2; }

void sort_lines_by_centre(std::vector<TextLine>& lines) {
    stable_sort_unless_sorted(lines.begin(), lines.end(),
                              [](const TextLine& a, const TextLine& b) { return total_less(centre(b), centre(a)); });
}

}  // namespace

bool PageLayout::has_lines() const {
    for (const auto& b : blocks) if (!b.empty()) return true;
    return false;
}

// ---- switches ----

LayoutOptions options_from_value(const char* value) {
    LayoutOptions o;
    if (!value) return o;
    std::string v = util::trim_ws_copy(value);
    for (auto& c : v) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (v.empty()) return o;
    if (v == "0" || v == "no" || v == "off" || v == "false") return LayoutOptions::all_off();
    size_t start = 0;
    while (start <= v.size()) {
        size_t comma = v.find(',', start);
        std::string piece = util::trim_ws_copy(std::string_view(v).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (piece.empty() || piece == "1" || piece == "on" || piece == "true") {
        } else if (piece == "no-hf" || piece == "no-header-footer") {
            o.header_footer = false;
        } else if (piece == "no-tables") {
            o.tables = false;
        } else if (piece == "no-columns") {
            o.columns = false;
        } else {
            spdlog::warn("VORLA_PDF_LAYOUT 里有认不出的开关「{}」，已忽略", piece);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return o;
}

LayoutOptions options_from_env() { return options_from_value(std::getenv("VORLA_PDF_LAYOUT")); }

// ---- lines ----

namespace {

// CJK characters and their full-width punctuation: set on a square, and parted
// from Latin text by a space of their own in Word, WPS and LibreOffice.
bool wide_glyph(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) ||
           (cp >= 0x20000 && cp <= 0x3FFFF);
}

// The spacing of a line's own glyphs: the lower median gap between neighbours of
// one kind (CJK beside CJK, Latin beside Latin) that no white space and no
// segment break part; 0 for fewer than two such gaps, or when glyphs overlap. A
// letter-spaced or justified run spreads every glyph by about this much, so only
// a gap wider than it by a word space parts words. Gaps between CJK and Latin text
// are left out: the writing programs widen those by a space of their own, and in
// a short line ("2026 年 1 月") they are most of the gaps.
float run_spacing(const std::vector<LayoutChar>& group, float split) {
    std::vector<float> gaps;
    const LayoutChar* prev = nullptr;
    for (const auto& c : group) {
        if (util::is_white_space(c.ch)) {
            prev = nullptr;
            continue;
        }
        if (prev && wide_glyph(prev->ch) == wide_glyph(c.ch)) {
            float g = c.left - prev->right;
            if (g <= split) gaps.push_back(g);
        }
        prev = &c;
    }
    if (gaps.size() < 2) return 0;
    auto mid = gaps.begin() + static_cast<std::ptrdiff_t>((gaps.size() - 1) / 2);
    std::nth_element(gaps.begin(), mid, gaps.end(), [](float a, float b) { return total_less(a, b); });
    return std::max(*mid, 0.0f);
}

// A word gap between two glyphs: past the line's spacing by 12 % of the smaller
// glyph's height (about an em for CJK boxes, a little more for Latin ones): the
// space Word, WPS and LibreOffice leave between words and between CJK and Latin
// text, and far more than kerning. A justified or letter-spaced run spreads its
// glyphs by less than 0.6 em; a line spread wider than that (a title set out
// letter by letter, the blanks of "年    月    日") is spaced out, and every gap
// of it beside a CJK glyph parts its glyphs, as the page shows them. Latin
// letters and digits spread as widely still read as one word or number.
bool word_gap(float gap, float spacing, const LayoutChar& a, const LayoutChar& b) {
    float em = std::min(a.top - a.bottom, b.top - b.bottom);
    if (!(em > 0)) return false;
    bool spread = spacing <= 0.6f * em || (!wide_glyph(a.ch) && !wide_glyph(b.ch));
    return gap - (spread ? spacing : 0.0f) > 0.12f * em;
}

// Marks that close a phrase and never start a line: a line breaks after them, never before.
bool closing_mark(uint32_t cp) {
    switch (cp) {
        case 0xFF0C: case 0x3002: case 0x3001: case 0xFF1B: case 0xFF1A: case 0xFF1F: case 0xFF01: case 0xFF09:
        case 0x3011: case 0x300D: case 0x300F: case 0x300B: case 0x3009: case 0x201D: case 0x2019: case 0xFF0E:
        case ',': case '.': case ';': case ':': case '?': case '!': case ')': case ']':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<TextLine> line_segments(std::vector<LayoutChar> group, float w) {
    if (group.empty()) return std::nullopt;
    stable_sort_unless_sorted(group.begin(), group.end(),
                              [](const LayoutChar& a, const LayoutChar& b) { return total_less(a.left, b.left); });
    TextLine line;
    line.bottom = group[0].bottom;
    line.top = group[0].top;
    for (const auto& c : group) {
        line.bottom = std::min(line.bottom, c.bottom);
        line.top = std::max(line.top, c.top);
    }
    const float gap = std::max(1.5f * w, 8.0f);
    const float spacing = run_spacing(group, gap);
    TextSegment seg{"", group[0].left, group[0].right};
    bool pending = false, any = false;
    float r = -std::numeric_limits<float>::infinity();
    const LayoutChar* prev = nullptr;
    std::vector<TextSegment> segs;
    // The segment's first word as it grows: a run of Latin letters and digits, or a CJK glyph, each with the
    // closing marks that may not start a line after it.
    bool in_lead = true, lead_wide = false;
    float lead_right = 0;
    for (const auto& c : group) {
        if (util::is_white_space(c.ch)) {
            pending = true;
            in_lead = false;
            continue;
        }
        bool parted = false;
        if (!any) {
            seg.x0 = c.left;
        } else if (c.left - r > gap) {
            seg.lead = lead_right - seg.x0;
            segs.push_back(std::move(seg));
            seg = TextSegment{"", c.left, c.right};
            if (w > 0) seg.blanks_before = static_cast<uint8_t>(std::clamp((c.left - r) / w + 0.5f, 0.0f, 40.0f));
            pending = false;
        } else if ((pending || word_gap(c.left - r, spacing, *prev, c)) && !seg.text.empty() && seg.text.back() != ' ') {
            seg.text.push_back(' ');
            parted = true;
        }
        if (seg.text.empty()) {
            in_lead = true;
            lead_wide = wide_glyph(c.ch);
            lead_right = c.right;
        } else if (in_lead) {
            bool goes_on = !parted && (closing_mark(c.ch) || (!lead_wide && !wide_glyph(c.ch)));
            if (goes_on) lead_right = std::max(lead_right, c.right);
            else in_lead = false;
        }
        util::utf8_append(seg.text, c.ch);
        seg.x1 = std::max(seg.x1, c.right);
        r = std::max(r, c.right);
        prev = &c;
        pending = false;
        any = true;
    }
    seg.lead = lead_right - seg.x0;
    segs.push_back(std::move(seg));
    for (auto& s : segs) {
        s.text = util::trim_ws_copy(s.text);
        if (!s.text.empty()) line.segments.push_back(std::move(s));
    }
    if (line.segments.empty()) return std::nullopt;
    return line;
}

std::vector<TextLine> build_lines(const std::vector<LayoutChar>& chars, float h, float w) {
    std::vector<LayoutChar> cs;
    cs.reserve(chars.size());
    for (const auto& c : chars) if (printable(c.ch)) cs.push_back(c);
    std::vector<TextLine> out;
    if (cs.empty()) return out;
    auto cc = [](const LayoutChar& c) { return (c.bottom + c.top) / 2; };
    stable_sort_unless_sorted(cs.begin(), cs.end(),
                              [&](const LayoutChar& a, const LayoutChar& b) { return total_less(cc(b), cc(a)); });
    const float tol = std::max(0.55f * h, 0.5f);
    std::vector<LayoutChar> group;
    float ref = cc(cs[0]);
    for (const auto& c : cs) {
        if (!group.empty() && !(std::fabs(ref - cc(c)) <= tol)) {
            if (auto l = line_segments(std::move(group), w)) out.push_back(std::move(*l));
            group.clear();
            ref = cc(c);
        }
        if (group.empty()) ref = cc(c);
        group.push_back(c);
    }
    if (!group.empty()) {
        if (auto l = line_segments(std::move(group), w)) out.push_back(std::move(*l));
    }
    return out;
}

// ---- Markdown ----

std::string escape_table_cell(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c == '|') s += "\\|";
        else if (c == '\n' || c == '\r') s.push_back(' ');
        else s.push_back(c);
    }
    return util::trim_ws_copy(s);
}

std::string markdown_table(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (size_t r = 0; r < rows.size(); ++r) {
        out += "| ";
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (c) out += " | ";
            out += escape_table_cell(rows[r][c]);
        }
        out += " |\n";
        if (r == 0) {
            out += "| ";
            for (size_t c = 0; c < rows[0].size(); ++c) {
                if (c) out += " | ";
                out += "---";
            }
            out += " |\n";
        }
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string join_cells(const TextLine& line) {
    std::string out;
    for (size_t i = 0; i < line.segments.size(); ++i) {
        if (i) out.push_back(' ');
        out += line.segments[i].text;
    }
    return out;
}

std::string join_spaced(const TextLine& line) {
    // A gap of three widths or more is wider than any word or column spacing a line of prose
    // keeps: the page leaves it to be written in.
    constexpr uint8_t kBlank = 3;
    std::string out;
    for (size_t i = 0; i < line.segments.size(); ++i) {
        const auto& s = line.segments[i];
        if (i) out.append(s.blanks_before >= kBlank ? s.blanks_before : 1, ' ');
        out += s.text;
    }
    return out;
}

// ---- text-aligned table rows ----

bool has_short_column(const std::vector<const TextLine*>& run, const std::vector<float>& columns) {
    size_t len[2] = {0, 0}, cnt[2] = {0, 0};
    for (const auto* l : run) {
        for (const auto& s : l->segments) {
            int col = (columns.size() > 1 && std::fabs(columns[1] - s.x0) < std::fabs(columns[0] - s.x0)) ? 1 : 0;
            len[col] += count_scalars(s.text);
            cnt[col] += 1;
        }
    }
    if (cnt[0] > 0) return len[0] / cnt[0] < 13 || (cnt[1] > 0 && len[1] / cnt[1] < 13);
    return cnt[1] > 0 && len[1] / cnt[1] < 13;
}

std::vector<TableBlock> group_table_rows(const std::vector<const TextLine*>& lines, float h) {
    std::vector<TableBlock> out;
    const float gap = std::max(2.5f * h, 1.0f);
    size_t i = 0, n = lines.size();
    while (i < n) {
        if (lines[i]->segments.size() < 2) { ++i; continue; }
        size_t j = i + 1;
        while (j < n && lines[j]->segments.size() >= 2 && lines[j - 1]->bottom - lines[j]->top <= gap) ++j;
        if (j - i >= 2) {
            size_t maxcells = 0, nsegs = 0, total = 0;
            std::vector<float> xs;
            for (size_t k = i; k < j; ++k) {
                maxcells = std::max(maxcells, lines[k]->segments.size());
                for (const auto& s : lines[k]->segments) {
                    xs.push_back(s.x0);
                    ++nsegs;
                    total += count_scalars(s.text);
                }
            }
            std::stable_sort(xs.begin(), xs.end(), [](float a, float b) { return total_less(a, b); });
            std::vector<float> cols;
            float first = 0, sum = 0;
            size_t m = 0;
            for (float x : xs) {
                if (m > 0 && x - first <= 8) { sum += x; ++m; continue; }
                if (m > 0) cols.push_back(sum / static_cast<float>(m));
                first = x; sum = x; m = 1;
            }
            if (m > 0) cols.push_back(sum / static_cast<float>(m));
            bool ok = cols.size() >= 2 && cols.size() <= 12 && maxcells == cols.size() && nsegs > 0 &&
                      total / nsegs <= 40;
            if (ok && cols.size() == 2) {
                std::vector<const TextLine*> run(lines.begin() + static_cast<long>(i), lines.begin() + static_cast<long>(j));
                ok = has_short_column(run, cols);
            }
            if (ok) out.push_back(TableBlock{cols, i, j});
        }
        i = j;
    }
    return out;
}

// ---- columns ----

std::optional<SplitLine> split_line_at(const std::vector<TextSegment>& segs, float g) {
    SplitLine s;
    for (const auto& seg : segs) {
        if (seg.x0 < g && g < seg.x1) return std::nullopt;
    }
    for (const auto& seg : segs) {
        if (seg.x1 <= g) s.left.push_back(seg);
        else if (seg.x0 >= g) s.right.push_back(seg);
    }
    return s;
}

namespace {

std::optional<float> find_gutter(const std::vector<TextLine>& lines, float h, float w) {
    std::vector<const TextLine*> refs;
    for (const auto& l : lines) refs.push_back(&l);
    size_t rows = 0;
    for (const auto& b : group_table_rows(refs, h)) rows += b.end - b.start;
    if (10 * rows >= 6 * lines.size()) return std::nullopt;
    float minX = std::numeric_limits<float>::infinity(), maxX = -std::numeric_limits<float>::infinity();
    for (const auto& l : lines)
        for (const auto& s : l.segments) { minX = std::min(minX, s.x0); maxX = std::max(maxX, s.x1); }
    if (!std::isfinite(minX) || !std::isfinite(maxX)) return std::nullopt;
    float W = maxX - minX;
    if (!(W > 0)) return std::nullopt;
    double nd = std::ceil(static_cast<double>(W));
    // One bin per point; characters far off any real page give no column split
    // rather than a histogram sized by a hostile coordinate.
    if (nd > 4000000.0) return std::nullopt;
    uint64_t N = static_cast<uint64_t>(nd);
    // Coverage counted through a difference array: linear in bins plus segments.
    std::vector<int64_t> diff(N + 2, 0);
    for (const auto& l : lines) {
        for (const auto& s : l.segments) {
            double sd = std::floor(static_cast<double>(s.x0 - minX));
            uint64_t st = sd < 0 ? 0 : static_cast<uint64_t>(std::min(sd, 1e18));
            if (st > N) continue;
            double ed = std::ceil(static_cast<double>(s.x1 - minX));
            uint64_t e = ed < 0 ? 0 : std::min<uint64_t>(static_cast<uint64_t>(std::min(ed, 1e18)), N);
            if (e < st) continue;
            diff[st] += 1;
            diff[e + 1] -= 1;
        }
    }
    std::vector<uint32_t> bins(N + 1, 0);
    int64_t run = 0;
    for (uint64_t b = 0; b <= N; ++b) {
        run += diff[b];
        bins[b] = static_cast<uint32_t>(std::max<int64_t>(run, 0));
    }
    uint32_t T = static_cast<uint32_t>(std::max(0.3f * static_cast<float>(lines.size()), 1.0f));
    float G = std::max(1.6f * w, 18.0f);
    float lo = minX + 0.2f * W, hi = minX + 0.8f * W;
    std::vector<float> gutters;
    uint64_t b = 0;
    while (b <= N) {
        if (bins[b] > T) { ++b; continue; }
        uint64_t s = b;
        while (b <= N && bins[b] <= T) ++b;
        uint64_t e = b;  // first closed bin, or N + 1
        float c = minX + static_cast<float>(s + e) / 2.0f;
        if (static_cast<float>(e - s) >= G && c >= lo && c <= hi) gutters.push_back(c);
    }
    if (gutters.size() != 1) return std::nullopt;
    float g = gutters[0];
    struct Piece { float x0, x1, bottom, top; };
    std::vector<Piece> L, R;
    for (const auto& l : lines) {
        auto sp = split_line_at(l.segments, g);
        if (!sp) continue;
        auto piece = [&](const std::vector<TextSegment>& ss) {
            Piece p{ss[0].x0, ss[0].x1, l.bottom, l.top};
            for (const auto& s : ss) { p.x0 = std::min(p.x0, s.x0); p.x1 = std::max(p.x1, s.x1); }
            return p;
        };
        if (!sp->left.empty()) L.push_back(piece(sp->left));
        if (!sp->right.empty()) R.push_back(piece(sp->right));
    }
    if (L.size() < 4 || R.size() < 4) return std::nullopt;
    auto extent = [](const std::vector<Piece>& ps, float& b, float& t) {
        b = ps[0].bottom; t = ps[0].top;
        for (const auto& p : ps) { b = std::min(b, p.bottom); t = std::max(t, p.top); }
    };
    float Lb, Lt, Rb, Rt;
    extent(L, Lb, Lt);
    extent(R, Rb, Rt);
    float m = std::min(Lt - Lb, Rt - Rb);
    if (!(m > 0)) return std::nullopt;
    if (!(std::max(0.0f, std::min(Lt, Rt) - std::max(Lb, Rb)) / m >= 0.5f)) return std::nullopt;
    auto fill = [](const std::vector<Piece>& ps) {
        float a = ps[0].x0, z = ps[0].x1;
        for (const auto& p : ps) { a = std::min(a, p.x0); z = std::max(z, p.x1); }
        float width = z - a;
        if (!(width > 0)) return 0.0f;
        float sum = 0;
        for (const auto& p : ps) sum += (p.x1 - p.x0) / width;
        return sum / static_cast<float>(ps.size());
    };
    if (!(std::max(fill(L), fill(R)) >= 0.55f)) return std::nullopt;
    return g;
}

// A page whose lines part at the gutter only in short runs (at most three rows between lines that span
// it), each row with text on both sides, has no columns: it is a form whose blanks line up
// ("根据贵方          项目招标的", "签字代表          （全名、职务）"), each row read across.
bool only_short_runs(std::vector<TextLine> lines, float g) {
    constexpr size_t kShortRun = 3;
    sort_lines_by_centre(lines);
    size_t run = 0;
    for (const auto& l : lines) {
        auto sp = split_line_at(l.segments, g);
        if (!sp) {
            run = 0;
            continue;
        }
        if (sp->left.empty() || sp->right.empty() || ++run > kShortRun) return false;
    }
    return true;
}

std::vector<std::vector<TextLine>> assemble_columns(std::vector<TextLine> lines, float g) {
    sort_lines_by_centre(lines);
    std::vector<std::vector<TextLine>> blocks;
    std::vector<TextLine> left, right;
    auto flush = [&] {
        if (!left.empty()) blocks.push_back(std::move(left));
        if (!right.empty()) blocks.push_back(std::move(right));
        left.clear();
        right.clear();
    };
    for (auto& l : lines) {
        auto sp = split_line_at(l.segments, g);
        if (!sp) {
            flush();
            blocks.push_back({std::move(l)});
            continue;
        }
        if (!sp->left.empty()) left.push_back(TextLine{std::move(sp->left), l.index, l.bottom, l.top});
        if (!sp->right.empty()) right.push_back(TextLine{std::move(sp->right), l.index, l.bottom, l.top});
    }
    flush();
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [](const auto& b) { return b.empty(); }), blocks.end());
    return blocks;
}

}  // namespace

// ---- line ends ----

namespace {

bool ruled_table_line(const TextLine& l) {
    return l.segments.size() == 1 && l.segments[0].text.starts_with("| ") && l.segments[0].text.find('\n') != std::string::npos;
}

// The right edge of a line's last glyph. Blank spaces after it count for nothing: a form line whose
// underlined blank runs to the margin ("投标人：____（盖单位公章）____") ends there as the writer set it.
float line_right(const TextLine& l) {
    float r = -std::numeric_limits<float>::infinity();
    for (const auto& s : l.segments) r = std::max(r, s.x1);
    return r;
}

float median_gap(std::vector<float> v) {
    if (v.empty()) return 0;
    auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end(), [](float a, float b) { return total_less(a, b); });
    return *mid;
}

// The right margin of some lines: the farthest right edge that two of them reach, past which hardly any
// line goes (one standing out is a page number or a glyph set into the margin; several are lines set centred
// or ragged, which have no margin).
std::optional<float> shared_right_edge(const std::vector<const TextLine*>& lines, float em) {
    std::vector<float> rights;
    for (const auto* l : lines)
        if (!ruled_table_line(*l) && !l->segments.empty()) rights.push_back(line_right(*l));
    std::sort(rights.begin(), rights.end(), [](float a, float b) { return total_less(b, a); });
    for (size_t i = 0; i + 1 < rights.size(); ++i)
        if (rights[i] - rights[i + 1] <= 0.5f * em) {
            size_t past = 0;
            while (past < i && rights[past] > rights[i] + 0.5f * em) ++past;
            if (past > std::max<size_t>(1, rights.size() / 10)) return std::nullopt;
            return rights[i];
        }
    return std::nullopt;
}

}  // namespace

// A line reaches its block's right margin when the next line's first word would not have fitted in the room
// left after its last glyph: the layout broke it there. The margin is the right edge the block's lines share
// (a column's own edge on a two-column page), else the page's. A line that starts far from the block's left
// edge (a date or a signature set right, a centred short line) is never a broken one; nor is a line followed
// by a gap wider than a line's leading, unless it stands in the page's lower part, where the page (or the
// column) ends under it and its text may go on overleaf. A page where no two lines share a right edge is not
// measured: its lines keep LineEnd::Unknown.
void mark_line_ends(PageLayout& page) {
    const float em = page.median_char_height > 0 ? page.median_char_height : 10.0f;
    std::vector<const TextLine*> all;
    for (const auto& b : page.blocks)
        for (const auto& l : b) all.push_back(&l);
    std::optional<float> page_edge = shared_right_edge(all, em);
    if (page.page_width > 0 && !page.multi_column) {
        // The text area is set as far from the page's right side as from its left, unless a line stands past
        // that: on a page of few lines (a form, a short notice) two lines that end alike short of it share no
        // margin.
        float left = std::numeric_limits<float>::infinity(), widest = -std::numeric_limits<float>::infinity();
        for (const auto* l : all)
            if (!ruled_table_line(*l) && !l->segments.empty()) {
                left = std::min(left, l->segments.front().x0);
                widest = std::max(widest, line_right(*l));
            }
        const float mirror = page.page_width - left;
        if (std::isfinite(left) && mirror > left && widest <= mirror + 0.5f * em &&
            (!page_edge || mirror > *page_edge + 0.5f * em))
            page_edge = mirror;
    }
    for (auto& block : page.blocks) {
        std::vector<const TextLine*> own;
        float widest = -std::numeric_limits<float>::infinity(), left = std::numeric_limits<float>::infinity();
        for (const auto& l : block) {
            if (ruled_table_line(l) || l.segments.empty()) continue;
            own.push_back(&l);
            widest = std::max(widest, line_right(l));
            left = std::min(left, l.segments.front().x0);
        }
        std::optional<float> edge = page.multi_column ? shared_right_edge(own, em) : page_edge;
        if (!edge && page_edge && widest <= *page_edge + 0.5f * em) edge = page_edge;
        // A block narrower than a column of text (a table's cells set out as columns: dates, labels) has
        // lines of one width that are no broken lines: it is not measured.
        if (!edge || *edge - left < 15.0f * em) continue;
        const float width = *edge - left;
        // The leading of the block's lines: the median gap between a line and the next one, so that a document
        // set with wide line spacing still has its broken lines follow one another.
        std::vector<float> gaps;
        for (size_t k = 0; k + 1 < block.size(); ++k) {
            float g = block[k].bottom - block[k + 1].top;
            if (g > -0.5f * em && g < 4.0f * em) gaps.push_back(g);
        }
        const float leading = std::min(std::max(1.6f * em, 1.5f * median_gap(gaps)), 4.0f * em);
        for (size_t k = 0; k < block.size(); ++k) {
            TextLine& l = block[k];
            if (ruled_table_line(l) || l.segments.empty()) {
                l.end = LineEnd::Short;
                continue;
            }
            const TextLine* next = k + 1 < block.size() ? &block[k + 1] : nullptr;
            if (next && (ruled_table_line(*next) || next->segments.empty() || l.bottom - next->top > leading ||
                         next->top > l.top))
                next = nullptr;
            float room;  // how far short of the margin a broken line may end
            if (next) room = std::clamp(next->segments.front().lead + 0.3f * em, 0.5f * em, 15.0f * em);
            else if (page.page_height > 0 && l.bottom < 0.3f * page.page_height) room = 1.0f * em;
            else room = -1;
            const bool from_left = l.segments.front().x0 <= left + std::max(4.0f * em, 0.15f * width);
            l.end = room >= 0 && from_left && line_right(l) >= *edge - room ? LineEnd::Margin : LineEnd::Short;
        }
    }
}

namespace {

bool finite_box(const LayoutChar& c) {
    return std::isfinite(c.left) && std::isfinite(c.right) && std::isfinite(c.bottom) && std::isfinite(c.top);
}
bool finite_rule(const RuleSegment& r) {
    return std::isfinite(r.pos) && std::isfinite(r.from) && std::isfinite(r.to) && std::isfinite(r.thickness);
}

}  // namespace

PageLayout rebuild_page(const PageChars& in, const LayoutOptions& opts) {
    // A glyph or rule a file placed at no finite position (a degenerate
    // matrix, NaN in the content) cannot be placed on the page: left out, so
    // that no measure below meets a NaN.
    const bool all_finite = std::all_of(in.chars.begin(), in.chars.end(), finite_box) &&
                            std::all_of(in.rules.begin(), in.rules.end(), finite_rule) &&
                            std::isfinite(in.page_height) && std::isfinite(in.page_width);
    PageChars cleaned;
    if (!all_finite) {
        cleaned.page_height = std::isfinite(in.page_height) ? in.page_height : 0;
        cleaned.page_width = std::isfinite(in.page_width) ? in.page_width : 0;
        std::copy_if(in.chars.begin(), in.chars.end(), std::back_inserter(cleaned.chars), finite_box);
        std::copy_if(in.rules.begin(), in.rules.end(), std::back_inserter(cleaned.rules), finite_rule);
    }
    const PageChars& page = all_finite ? in : cleaned;
    PageLayout out;
    std::vector<float> hs, ws;
    hs.reserve(page.chars.size());
    ws.reserve(page.chars.size());
    for (const auto& c : page.chars) { hs.push_back(c.top - c.bottom); ws.push_back(c.right - c.left); }
    float h = median_of(std::move(hs)), w = median_of(std::move(ws));
    RulingResult rt;
    if (opts.tables) rt = detect_ruling_tables(page.chars, page.rules, h, w);
    std::vector<LayoutChar> rest;
    if (rt.used.empty()) {
        rest = page.chars;
    } else {
        rest.reserve(page.chars.size());
        for (size_t i = 0; i < page.chars.size(); ++i) if (!rt.used.count(i)) rest.push_back(page.chars[i]);
    }
    auto lines = build_lines(rest, h, w);
    for (const auto& t : rt.tables) {
        TextLine l;
        l.segments.push_back(TextSegment{markdown_table(t.rows), t.left, t.right});
        l.bottom = t.bottom;
        l.top = t.top;
        lines.push_back(std::move(l));
    }
    if (!rt.tables.empty()) sort_lines_by_centre(lines);
    std::optional<float> g;
    if (opts.columns && lines.size() > 3) g = find_gutter(lines, h, w);
    if (g && only_short_runs(lines, *g)) g.reset();
    if (g) {
        out.blocks = assemble_columns(std::move(lines), *g);
        out.multi_column = true;
    } else {
        out.blocks.push_back(std::move(lines));
    }
    uint64_t idx = 0;
    for (auto& b : out.blocks)
        for (auto& l : b) l.index = idx++;
    out.page_height = page.page_height;
    out.page_width = page.page_width;
    out.median_char_height = h;
    out.ruling_tables = static_cast<uint32_t>(rt.tables.size());
    mark_line_ends(out);
    return out;
}

// ---- ruled tables ----

std::vector<RuleSegment> merge_rules(const std::vector<RuleSegment>& rules, bool horizontal) {
    std::vector<RuleSegment> rs;
    for (const auto& r : rules) if (r.horizontal == horizontal) rs.push_back(r);
    std::stable_sort(rs.begin(), rs.end(), [](const RuleSegment& a, const RuleSegment& b) {
        if (total_key(a.pos) != total_key(b.pos)) return total_less(a.pos, b.pos);
        return total_less(a.from, b.from);
    });
    std::vector<RuleSegment> merged;
    for (const auto& r : rs) {
        bool taken = false;
        for (size_t k = merged.size(); k-- > 0;) {
            auto& m = merged[k];
            if (std::fabs(r.pos - m.pos) <= 2 && r.from <= m.to + 2) {
                m.to = std::max(m.to, r.to);
                m.thickness = std::max(m.thickness, r.thickness);
                m.joint = m.joint && r.joint;
                taken = true;
                break;
            }
        }
        if (!taken) merged.push_back(r);
    }
    return merged;
}

std::vector<float> cluster_positions(std::vector<float> values) {
    std::stable_sort(values.begin(), values.end(), [](float a, float b) { return total_less(a, b); });
    std::vector<float> out;
    float first = 0;
    double sum = 0;
    size_t m = 0;
    for (float v : values) {
        if (m > 0 && v - first <= 2) { sum += v; ++m; continue; }
        if (m > 0) out.push_back(static_cast<float>(sum / static_cast<double>(m)));
        first = v; sum = v; m = 1;
    }
    if (m > 0) out.push_back(static_cast<float>(sum / static_cast<double>(m)));
    return out;
}

namespace {

struct RowBounds {
    float upper, lower;
    std::vector<float> bounds;
};

std::vector<RowBounds> row_cell_bounds(const std::vector<float>& row_lines, const std::vector<RuleSegment>& vrules,
                                       const std::vector<float>& col_lines, float left, float right) {
    std::vector<RowBounds> rows;
    for (size_t i = 0; i + 1 < row_lines.size(); ++i) {
        float upper = row_lines[i], lower = row_lines[i + 1];
        if (!(upper - lower > 2)) continue;
        float mid = (upper + lower) / 2;
        RowBounds rb{upper, lower, {}};
        for (float x : col_lines) {
            for (const auto& v : vrules) {
                if (std::fabs(v.pos - x) <= 2 && v.from - 2 <= mid && mid <= v.to + 2) {
                    rb.bounds.push_back(x);
                    break;
                }
            }
        }
        if (rb.bounds.empty() || std::fabs(rb.bounds.front() - left) > 2) rb.bounds.insert(rb.bounds.begin(), left);
        if (std::fabs(rb.bounds.back() - right) > 2) rb.bounds.push_back(right);
        rows.push_back(std::move(rb));
    }
    return rows;
}

// How far a rule's end may stop short of the rule it meets. Rules drawn as thin
// filled bars (Word's cell borders) stop short by up to a few points, more for
// thicker borders; stroked lines and box sides keep the plain 2 points.
float rule_end_tolerance(const RuleSegment& r) {
    if (r.thickness <= 0 || r.thickness > 2.5f) return 2;
    return 2 + std::min(2.0f, 4 * r.thickness);
}

bool ascii_alnum_byte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether a cell's line was broken inside a word or number by the cell's width
// ("…/col/col1229858" over "704/index.html"), so that it runs on into the next
// line with no blank: the line ends where the cell's text ends (its right side
// less the padding its text keeps on the left), closer than the width of the
// next line's first glyph, and no white space stands after its last glyph. A
// line broken at a space, a line the writer ended short ("Model A" over
// "Model B") and a cell whose text is centred or right-aligned keep the blank.
bool wrapped_in_token(const TextLine& prev, const TextLine& next, const std::vector<LayoutChar>& chars, float cell_left,
                      float cell_right, float indent, float em) {
    const float pad = indent - cell_left;
    if (!(pad >= 0 && pad <= 1.5f * em)) return false;
    const float x0 = next.segments.front().x0, x1 = prev.segments.back().x1;
    auto in_band = [](const LayoutChar& c, const TextLine& l) {
        float cy = (c.bottom + c.top) / 2;
        return cy >= l.bottom && cy <= l.top;
    };
    float first = 0;
    for (const auto& c : chars) {
        if (in_band(c, prev) && util::is_white_space(c.ch) && c.left >= x1 - 0.5f) return false;
        if (in_band(c, next) && !util::is_white_space(c.ch) && c.left == x0) first = c.right - c.left;
    }
    return first > 0 && (cell_right - pad) - x1 < first + 0.5f;
}

}  // namespace

RulingResult detect_ruling_tables(const std::vector<LayoutChar>& chars, const std::vector<RuleSegment>& rules,
                                  float h, float w) {
    RulingResult res;
    if (rules.empty() || rules.size() > 4000) return res;
    auto H = merge_rules(rules, true);
    auto V = merge_rules(rules, false);
    // Joint pieces that lengthened no rule are dropped.
    auto drop_joints = [](std::vector<RuleSegment>& v) {
        v.erase(std::remove_if(v.begin(), v.end(), [](const RuleSegment& r) { return r.joint; }), v.end());
    };
    drop_joints(H);
    drop_joints(V);
    size_t nH = H.size(), nV = V.size();
    std::vector<size_t> parent(nH + nV);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](size_t x) {
        while (parent[x] != x) { parent[x] = parent[parent[x]]; x = parent[x]; }
        return x;
    };
    for (size_t a = 0; a < nH; ++a) {
        for (size_t b = 0; b < nV; ++b) {
            const auto& ha = H[a];
            const auto& vb = V[b];
            float th = rule_end_tolerance(ha), tv = rule_end_tolerance(vb);
            if (vb.pos >= ha.from - th && vb.pos <= ha.to + th && ha.pos >= vb.from - tv && ha.pos <= vb.to + tv) {
                size_t ra = find(a), rb = find(nH + b);
                if (ra != rb) parent[ra] = rb;
            }
        }
    }
    std::vector<size_t> roots;
    std::unordered_map<size_t, std::pair<std::vector<size_t>, std::vector<size_t>>> comps;
    for (size_t i = 0; i < nH + nV; ++i) {
        size_t r = find(i);
        auto [it, fresh] = comps.try_emplace(r);
        if (fresh) roots.push_back(r);
        if (i < nH) it->second.first.push_back(i);
        else it->second.second.push_back(i - nH);
    }
    std::sort(roots.begin(), roots.end());
    for (size_t root : roots) {
        const auto& [hs, vs] = comps[root];
        std::vector<float> hp, vp;
        for (size_t i : hs) hp.push_back(H[i].pos);
        for (size_t i : vs) vp.push_back(V[i].pos);
        auto row_lines = cluster_positions(hp);
        std::reverse(row_lines.begin(), row_lines.end());
        auto col_lines = cluster_positions(vp);
        if (row_lines.size() < 3 || col_lines.size() < 3) continue;
        float left = col_lines.front(), right = col_lines.back(), top = row_lines.front(), bottom = row_lines.back();
        std::vector<RuleSegment> vrules;
        for (size_t i : vs) vrules.push_back(V[i]);
        auto rows = row_cell_bounds(row_lines, vrules, col_lines, left, right);
        size_t ncols = col_lines.size() - 1;
        std::vector<std::vector<std::vector<LayoutChar>>> grid(rows.size(), std::vector<std::vector<LayoutChar>>(ncols));
        // Each cell's sides, as the rules of its row draw them (a merged cell spans columns).
        std::vector<std::vector<std::pair<float, float>>> sides(rows.size(), std::vector<std::pair<float, float>>(ncols));
        std::vector<size_t> noted;
        for (size_t ci = 0; ci < chars.size(); ++ci) {
            const auto& c = chars[ci];
            if (!printable(c.ch) || res.used.count(ci)) continue;
            float cx = (c.left + c.right) / 2, cy = (c.bottom + c.top) / 2;
            if (!(cx >= left && cx <= right && cy >= bottom && cy <= top)) continue;
            size_t r = rows.size();
            for (size_t k = 0; k < rows.size(); ++k) {
                if (rows[k].lower <= cy && cy <= rows[k].upper) { r = k; break; }
            }
            if (r == rows.size() || rows[r].bounds.size() < 2) continue;
            const auto& bd = rows[r].bounds;
            size_t cell = bd.size();
            for (size_t k = 0; k + 1 < bd.size(); ++k) {
                if (bd[k] <= cx && cx <= bd[k + 1]) { cell = k; break; }
            }
            if (cell == bd.size()) continue;
            size_t col = 0;
            for (size_t k = 0; k < col_lines.size(); ++k) {
                if (std::fabs(col_lines[k] - bd[cell]) <= 2) { col = k; break; }
            }
            col = std::min(col, col_lines.size() - 2);
            grid[r][col].push_back(c);
            sides[r][col] = {bd[cell], bd[cell + 1]};
            noted.push_back(ci);
        }
        std::vector<std::vector<std::string>> texts(rows.size(), std::vector<std::string>(ncols));
        for (size_t r = 0; r < rows.size(); ++r) {
            for (size_t c = 0; c < ncols; ++c) {
                std::string cell;
                const auto lines = build_lines(grid[r][c], h, w);
                float indent = std::numeric_limits<float>::infinity();
                for (const auto& l : lines) indent = std::min(indent, l.segments.front().x0);
                const TextLine* prev = nullptr;
                for (const auto& l : lines) {
                    std::string t = util::trim_ws_copy(join_cells(l));
                    if (t.empty()) continue;
                    // Two words or the two halves of one wrapped by the cell's width.
                    if (!cell.empty() && ascii_alnum_byte(cell.back()) && ascii_alnum_byte(t.front()) &&
                        !wrapped_in_token(*prev, l, grid[r][c], sides[r][c].first, sides[r][c].second, indent, h))
                        cell.push_back(' ');
                    cell += t;
                    prev = &l;
                }
                texts[r][c] = std::move(cell);
            }
        }
        // Prune empty columns, then empty rows. A column the grid draws as a cell of its own in most
        // rows, a text line or more wide, stays though no row fills it: the value column of a form
        // the bidder fills ("投标人名称 |  | 成立时间 |  "); only the slivers between double rules and
        // the spare columns of merged cells go.
        auto drawn = [&](size_t c) {
            if (col_lines[c + 1] - col_lines[c] < 2 * h) return false;
            size_t own = 0;
            for (const auto& rb : rows) {
                bool l = false, r = false;
                for (float x : rb.bounds) l = l || std::fabs(x - col_lines[c]) <= 2, r = r || std::fabs(x - col_lines[c + 1]) <= 2;
                own += l && r;
            }
            return own > 0 && 2 * own >= rows.size();
        };
        std::vector<size_t> keep_cols;
        for (size_t c = 0; c < ncols; ++c) {
            bool filled = false;
            for (size_t r = 0; r < rows.size() && !filled; ++r) filled = !texts[r][c].empty();
            if (filled || drawn(c)) keep_cols.push_back(c);
        }
        std::vector<std::vector<std::string>> pruned;
        size_t nonempty = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            std::vector<std::string> row;
            bool any = false;
            for (size_t c : keep_cols) {
                if (!texts[r][c].empty()) any = true;
                row.push_back(texts[r][c]);
            }
            if (!any) continue;
            for (const auto& t : row) if (!t.empty()) ++nonempty;
            pruned.push_back(std::move(row));
        }
        if (pruned.size() >= 2 && keep_cols.size() >= 2 && nonempty >= 2) {
            res.tables.push_back(RulingTable{std::move(pruned), left, right, bottom, top});
            for (size_t ci : noted) res.used.insert(ci);
        }
    }
    return res;
}

// ---- headers and footers ----

std::optional<std::string> header_footer_key(std::string_view text, char kind) {
    std::string s;
    bool prev_digit = false;
    for (size_t i = 0; i < text.size();) {
        char32_t c = util::utf8_next(text, i);
        bool digit = (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19);
        if (util::is_white_space(c)) {
            if (!s.empty() && s.back() != ' ') s.push_back(' ');
        } else if (digit) {
            if (!prev_digit) s.push_back('#');
        } else {
            util::utf8_append(s, c);
        }
        prev_digit = digit;
    }
    s = util::trim_ws_copy(s);
    if (s.empty() || count_scalars(s) > 40) return std::nullopt;
    std::string key(1, kind);
    key.push_back('\x01');
    key += s;
    return key;
}

namespace {
// Every line of the page, highest centre first.
std::vector<const TextLine*> lines_top_first(const PageLayout& page) {
    std::vector<const TextLine*> lines;
    for (const auto& b : page.blocks)
        for (const auto& l : b) lines.push_back(&l);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const TextLine* a, const TextLine* b) { return total_less(centre(*b), centre(*a)); });
    return lines;
}
}  // namespace

std::vector<HeaderFooterCandidate> header_footer_candidates(const PageLayout& page) {
    std::vector<HeaderFooterCandidate> out;
    const float H = page.page_height;
    if (!(H > 0)) return out;
    std::vector<const TextLine*> lines = lines_top_first(page);
    const size_t n = lines.size();
    std::optional<float> sep;
    if (n >= 6) {
        std::vector<float> d;
        for (size_t i = 0; i + 1 < n; ++i) {
            float diff = centre(*lines[i]) - centre(*lines[i + 1]);
            if (diff > 0) d.push_back(diff);
        }
        if (!d.empty()) {
            std::stable_sort(d.begin(), d.end(), [](float a, float b) { return total_less(a, b); });
            sep = 1.25f * d[d.size() / 4];
        }
    }
    auto add = [&](const TextLine* l, char kind) {
        if (auto k = header_footer_key(join_cells(*l), kind)) out.push_back(HeaderFooterCandidate{l, *k});
    };
    auto apart = [&](size_t upper, size_t lower) { return centre(*lines[upper]) - centre(*lines[lower]) >= *sep; };
    // The page's outer line is furniture when it is set apart from the body, and so are the outer two when they
    // stand together as one block set apart from it (a header or footer of two lines). Below a header set apart
    // on its own, the next line is the body's first one: a title, a table's caption. A page of a few lines and a
    // table has no line pitch to tell that by: there only the outer line is a candidate.
    const bool top = n > 0 && lines[0]->bottom >= 0.9f * H, bottom = n > 0 && lines[n - 1]->top <= 0.1f * H;
    if (!sep) {
        if (top) add(lines[0], 'H');
        if (bottom) add(lines[n - 1], 'F');
        return out;
    }
    if (top && apart(0, 1)) {
        add(lines[0], 'H');
    } else if (top && lines[1]->bottom >= 0.9f * H && apart(1, 2)) {
        add(lines[0], 'H');
        add(lines[1], 'H');
    }
    if (bottom && apart(n - 2, n - 1)) {
        add(lines[n - 1], 'F');
    } else if (bottom && lines[n - 2]->top <= 0.1f * H && apart(n - 3, n - 2)) {
        add(lines[n - 1], 'F');
        add(lines[n - 2], 'F');
    }
    return out;
}

namespace {
// A header's exact text as its key ("h"): digits are not folded, so numbered body lines that start pages never
// share one.
std::optional<std::string> exact_header_key(const TextLine& l) {
    std::string text = util::trim_ws_copy(join_cells(l));
    if (text.empty() || count_scalars(text) > 40) return std::nullopt;
    return std::string("h\x01") + text;
}
}  // namespace

std::vector<HeaderFooterCandidate> furniture_candidates(const PageLayout& page) {
    std::vector<HeaderFooterCandidate> out = header_footer_candidates(page);
    const float H = page.page_height;
    if (!(H > 0)) return out;
    // One running header is found by the position and gap rules on some pages and only as a top line on others
    // (set close above a title, or on a page of a table, which has no line pitch): every header is keyed by its
    // exact text too, so that all its pages add up under one key.
    for (size_t i = 0, regular = out.size(); i < regular; ++i)
        if (out[i].key[0] == 'H')
            if (auto k = exact_header_key(*out[i].line)) out.push_back(HeaderFooterCandidate{out[i].line, *k});
    std::vector<const TextLine*> lines = lines_top_first(page);
    const size_t n = lines.size();
    auto found = [&](const TextLine* l) {
        for (const auto& c : out)
            if (c.line == l) return true;
        return false;
    };
    // A page of one or two lines has no body to tell furniture from.
    if (n < 3) return out;
    // A header keeps to the top tenth (the first body line of many pages lies just below it); a footer may
    // have moved up a little. Their folded keys count for nothing: such a line goes under them only where the
    // regular candidates made them repeated.
    for (size_t i = 0; i < 2; ++i) {
        const TextLine* l = lines[i];
        if (!(l->bottom >= 0.9f * H) || found(l)) continue;
        if (auto k = exact_header_key(*l)) out.push_back(HeaderFooterCandidate{l, *k});
        if (auto k = header_footer_key(join_cells(*l), 'H')) out.push_back(HeaderFooterCandidate{l, *k, false});
    }
    for (size_t k = 0; k < 2; ++k) {
        const TextLine* l = lines[n - 1 - k];
        if (!(l->top <= 0.15f * H) || found(l)) continue;
        if (auto key = header_footer_key(join_cells(*l), 'F')) out.push_back(HeaderFooterCandidate{l, *key, false});
    }
    return out;
}

// ---- report ----

VORLA_JSON_DEFINE_WRITE(LayoutReport, "LayoutReport",
                        json::req("enabled", &LayoutReport::enabled),
                        json::req("multiColumnPages", &LayoutReport::multi_column_pages),
                        json::req("tables", &LayoutReport::tables),
                        json::req("droppedHeaderFooter", &LayoutReport::dropped_header_footer),
                        json::req("droppedCount", &LayoutReport::dropped_count))

std::string write_layout_report(const LayoutReport& r) { return ipc::json::to_text(r); }

LayoutReport read_layout_report(std::string_view text) {
    LayoutReport r;
    auto j = ipc::json::parse_or_discarded(text);
    if (!j.is_object()) return r;
    auto u32 = [&](const char* k) -> uint32_t {
        auto it = j.find(k);
        return (it != j.end() && it->is_number_unsigned()) ? it->get<uint32_t>() : 0;
    };
    if (auto it = j.find("enabled"); it != j.end() && it->is_boolean()) r.enabled = it->get<bool>();
    r.multi_column_pages = u32("multiColumnPages");
    r.tables = u32("tables");
    r.dropped_count = u32("droppedCount");
    if (auto it = j.find("droppedHeaderFooter"); it != j.end() && it->is_array()) {
        for (const auto& s : *it) if (s.is_string() && r.dropped_header_footer.size() < 20) r.dropped_header_footer.push_back(s.get<std::string>());
    }
    return r;
}

}  // namespace telka_desktop_lib::store::layout
