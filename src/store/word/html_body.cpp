#include "store/word/html_body.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

#include "store/word/image.hpp"
#include "store/word/markup.hpp"
#include "store/word/picture_cache.hpp"
#include "util/base64.hpp"
#include "util/parallel.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::word {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}
std::string lower_ascii(std::string_view s) { return util::lower_ascii(s); }

std::string_view local_name(std::string_view n) {
    auto c = n.rfind(':');
    return c == std::string_view::npos ? n : n.substr(c + 1);
}

// ---- A strict XML pull tokenizer over the repaired text -------------------

struct Event {
    enum Kind { Start, End, Empty, Text, Other, Done, Error } kind = Done;
    std::string_view name;  // as written
    std::string_view tag;   // the whole tag text
    std::string_view text;  // raw text
    std::string error;
    std::size_t offset = 0;
};

class Pull {
public:
    explicit Pull(std::string_view s) : s_(s) {}
    Event next() {
        Event e;
        if (i_ >= s_.size()) {
            if (!open_.empty()) return fail("元素 " + std::string(open_.back()) + " 没有结束标签");
            e.kind = Event::Done;
            return e;
        }
        if (s_[i_] != '<') {
            std::size_t j = s_.find('<', i_);
            if (j == std::string_view::npos) j = s_.size();
            e.kind = Event::Text;
            e.text = s_.substr(i_, j - i_);
            i_ = j;
            return e;
        }
        if (s_.substr(i_, 4) == "<!--") {
            std::size_t j = s_.find("-->", i_ + 4);
            if (j == std::string_view::npos) return fail("注释没有结束");
            i_ = j + 3;
            e.kind = Event::Other;
            return e;
        }
        if (s_.substr(i_, 9) == "<![CDATA[") {
            std::size_t j = s_.find("]]>", i_ + 9);
            if (j == std::string_view::npos) return fail("CDATA 没有结束");
            e.kind = Event::Text;
            e.text = {};
            i_ = j + 3;
            return e;
        }
        if (i_ + 1 < s_.size() && (s_[i_ + 1] == '?' || s_[i_ + 1] == '!')) {
            auto len = find_tag_end(s_.substr(i_));
            if (!len) return fail("声明没有结束");
            i_ += *len;
            e.kind = Event::Other;
            return e;
        }
        auto len = find_tag_end(s_.substr(i_));
        if (!len) return fail("标签没有结束");
        std::string_view tag = s_.substr(i_, *len);
        bool end = tag.size() > 1 && tag[1] == '/';
        std::size_t k = end ? 2 : 1;
        std::size_t n0 = k;
        while (k < tag.size() && name_char(tag[k])) ++k;
        std::string_view name = tag.substr(n0, k - n0);
        if (name.empty()) return fail("标签名缺失");
        if (end) {
            while (k < tag.size() - 1 && is_space(tag[k])) ++k;
            if (k != tag.size() - 1) return fail("结束标签格式错误");
            if (open_.empty() || open_.back() != name)
                return fail("结束标签 </" + std::string(name) + "> 与开始标签不匹配");
            open_.pop_back();
            e.kind = Event::End;
        } else {
            bool empty = tag.size() >= 2 && tag[tag.size() - 2] == '/';
            if (!attrs_ok(tag.substr(k, tag.size() - k - (empty ? 2 : 1)))) return fail("属性格式错误");
            if (empty) {
                e.kind = Event::Empty;
            } else {
                if (open_.size() >= 1000) return fail("嵌套过深");
                open_.push_back(name);
                e.kind = Event::Start;
            }
        }
        e.name = name;
        e.tag = tag;
        i_ += *len;
        return e;
    }
    std::size_t offset() const { return i_; }

private:
    Event fail(std::string msg) {
        Event e;
        e.kind = Event::Error;
        e.error = std::move(msg);
        e.offset = i_;
        return e;
    }
    static bool attrs_ok(std::string_view a) {
        std::size_t i = 0;
        while (true) {
            while (i < a.size() && is_space(a[i])) ++i;
            if (i >= a.size()) return true;
            std::size_t n0 = i;
            while (i < a.size() && name_char(a[i])) ++i;
            if (i == n0) return false;
            while (i < a.size() && is_space(a[i])) ++i;
            if (i >= a.size() || a[i] != '=') return false;
            ++i;
            while (i < a.size() && is_space(a[i])) ++i;
            if (i >= a.size() || (a[i] != '"' && a[i] != '\'')) return false;
            char q = a[i++];
            std::size_t close = a.find(q, i);
            if (close == std::string_view::npos) return false;
            if (a.substr(i, close - i).find('<') != std::string_view::npos) return false;
            i = close + 1;
            if (i < a.size() && !is_space(a[i])) return false;
        }
    }
    std::string_view s_;
    std::size_t i_ = 0;
    std::vector<std::string_view> open_;
};

// ---- Images --------------------------------------------------------------------

std::string drawing_run(const std::string& rel, std::int64_t cx, std::int64_t cy, unsigned id) {
    std::string n = std::to_string(id);
    std::string ext = "cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"";
    return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent " + ext +
           "/><wp:docPr id=\"" + n + "\" name=\"图片 " + n +
           "\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"" +
           n + "\" name=\"image" + n +
           "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + rel +
           "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext " +
           ext + "/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
                 "</a:graphic></wp:inline></w:drawing></w:r>";
}

std::int32_t twips_of(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    auto t = static_cast<std::int32_t>(v);  // toward zero
    return t < 2 ? 1 : t;
}

std::optional<std::uint32_t> read_u32(std::string_view raw) {
    std::string_view t = util::trim_ws(raw);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<unsigned>(c - '0');
        if (n > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

}  // namespace

// ---- Attribute helpers ------------------------------------------------------------

std::optional<std::string> decode_xml_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, amp - i));
        std::size_t semi = s.find(';', amp);
        if (semi == std::string_view::npos) return std::nullopt;
        std::string_view ref = s.substr(amp + 1, semi - amp - 1);
        if (ref == "amp") out.push_back('&');
        else if (ref == "lt") out.push_back('<');
        else if (ref == "gt") out.push_back('>');
        else if (ref == "quot") out.push_back('"');
        else if (ref == "apos") out.push_back('\'');
        else if (ref.size() >= 2 && ref[0] == '#') {
            bool hex = ref[1] == 'x';
            std::string_view digits = ref.substr(hex ? 2 : 1);
            if (digits.empty() || digits.size() > 8) return std::nullopt;
            std::uint32_t cp = 0;
            for (char c : digits) {
                int d = c >= '0' && c <= '9'                 ? c - '0'
                        : hex && c >= 'a' && c <= 'f'       ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                                            : -1;
                if (d < 0) return std::nullopt;
                cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
                if (cp > 0x10FFFF) return std::nullopt;
            }
            bool legal = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
            if (!legal) return std::nullopt;
            util::utf8_append(out, static_cast<char32_t>(cp));
        } else {
            return std::nullopt;
        }
        i = semi + 1;
    }
    return out;
}

std::optional<std::string> attr_value(std::string_view tag, std::string_view name) {
    std::size_t i = 1;
    while (i < tag.size() && name_char(tag[i])) ++i;  // the element name
    while (i < tag.size()) {
        while (i < tag.size() && (is_space(tag[i]) || tag[i] == '/' || tag[i] == '>')) ++i;
        std::size_t n0 = i;
        while (i < tag.size() && name_char(tag[i])) ++i;
        if (i == n0) {
            ++i;
            continue;
        }
        std::string_view an = tag.substr(n0, i - n0);
        std::size_t j = i;
        while (j < tag.size() && is_space(tag[j])) ++j;
        if (j >= tag.size() || tag[j] != '=') continue;  // no value: passed over
        ++j;
        while (j < tag.size() && is_space(tag[j])) ++j;
        if (j >= tag.size() || (tag[j] != '"' && tag[j] != '\'')) {
            i = j;
            continue;
        }
        char q = tag[j];
        std::size_t close = tag.find(q, j + 1);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view raw = tag.substr(j + 1, close - j - 1);
        i = close + 1;
        if (local_name(an) == name) {
            auto d = decode_xml_text(raw);
            return d ? *d : std::string(raw);
        }
    }
    return std::nullopt;
}

unsigned span_attr(std::string_view tag, std::string_view name) {
    auto v = attr_value(tag, name);
    if (!v) return 1;
    std::string_view t = util::trim_ws(*v);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return 1;
    std::uint64_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return 1;
        if (n > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) return 1;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n == 0) return 1;
    return n > 32 ? 32 : static_cast<unsigned>(n);
}

ParaAlign align_keyword(std::string_view s) {
    std::string t = lower_ascii(util::trim_ws(s));
    if (t == "left" || t == "start") return ParaAlign::Left;
    if (t == "center") return ParaAlign::Center;
    if (t == "right" || t == "end") return ParaAlign::Right;
    if (t == "justify") return ParaAlign::Justify;
    return ParaAlign::Unset;
}

ParaAlign text_align_of(std::string_view style) {
    std::string s = lower_ascii(style);
    auto at = s.find("text-align");
    if (at == std::string::npos) return ParaAlign::Unset;
    std::size_t i = at + 10;
    while (i < s.size() && is_space(s[i])) ++i;
    if (i >= s.size() || s[i] != ':') return ParaAlign::Unset;
    ++i;
    auto end = s.find(';', i);
    return align_keyword(std::string_view(s).substr(i, end == std::string::npos ? std::string::npos : end - i));
}

CellVAlign vertical_align_of(std::string_view text) {
    std::string s = lower_ascii(text);
    std::string value = s;
    auto at = s.find("vertical-align");
    if (at != std::string::npos) {
        std::size_t i = at + 14;
        while (i < s.size() && is_space(s[i])) ++i;
        if (i >= s.size() || s[i] != ':') return CellVAlign::Unset;
        ++i;
        auto end = s.find(';', i);
        value = s.substr(i, end == std::string::npos ? std::string::npos : end - i);
    }
    std::string v(util::trim_ws(value));
    if (v == "top") return CellVAlign::Top;
    if (v == "middle" || v == "center") return CellVAlign::Middle;
    if (v == "bottom") return CellVAlign::Bottom;
    return CellVAlign::Unset;
}

// ---- The conversion ------------------------------------------------------------------

namespace {

// One picture of the body decoded and normalised, or why it is left out.
struct PreparedImage {
    std::optional<std::string> reason;
    NormalizedImage img;
};

// A picture of more than `defer_pixels` is left for later (none answered).
std::optional<PreparedImage> prepare_image(std::string_view tag, const PictureCache* cache,
                                           std::uint64_t defer_pixels = std::numeric_limits<std::uint64_t>::max()) {
    auto src = attr_value(tag, "src");
    const std::string not_inline = "图片不是内嵌数据（外部路径或网络地址）";
    if (!src || src->size() < 5 || src->compare(0, 5, "data:") != 0) return PreparedImage{not_inline, {}};
    auto comma = src->find(',');
    if (comma == std::string::npos) return PreparedImage{not_inline, {}};
    std::string_view header = std::string_view(*src).substr(5, comma - 5);
    while (!header.empty() && is_space(header.back())) header.remove_suffix(1);
    if (header.size() < 6 || header.substr(header.size() - 6) != "base64") return PreparedImage{not_inline, {}};
    auto bytes = util::base64_decode_html_spaced(std::string_view(*src).substr(comma + 1));
    if (!bytes.ok()) return PreparedImage{not_inline, {}};
    if (bytes->size() > kMaxImageBytes) return PreparedImage{std::string("单张超过 16 MB"), {}};
    auto size = probe_size(*bytes);
    if (!size) {
        auto n = normalize_image(*bytes);
        return PreparedImage{"图片解码失败（" + (n.ok() ? std::string("无法读取尺寸") : n.error()) + "）", {}};
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(size->width) * size->height;
    if (pixels > kMaxPixels)
        return PreparedImage{"像素数 " + std::to_string(size->width) + "×" + std::to_string(size->height) + " 超出上限", {}};
    if (pixels > defer_pixels) return std::nullopt;
    auto img = normalize_image_cached(*bytes, cache);
    if (!img.ok()) return PreparedImage{"图片解码失败（" + img.error() + "）", {}};
    return PreparedImage{std::nullopt, std::move(*img)};
}

struct Converter {
    const DocLayout& layout;
    PackageSink& sink;
    // Pictures decoded ahead of the walk, by the address of their tag.
    std::unordered_map<const char*, PreparedImage>* prepared = nullptr;
    const PictureCache* cache = nullptr;
    PageBox box;
    BodyConversion out;

    bool has_block = false;
    BlockInfo block;
    std::vector<InlineRun> runs;
    ParaAlign block_align = ParaAlign::Unset;
    RunStyle style;
    std::vector<bool> lists;
    std::vector<unsigned> list_nums;  // numbering id per open list (ordered lists)
    unsigned next_num = 104;
    bool seen_top_ol = false;

    bool in_cell = false;
    std::vector<InlineRun> cell_runs;
    ParaAlign cell_para_align = ParaAlign::Unset;
    TableCell cell;
    TableRow row;
    std::vector<TableRow> rows;
    // A table inside a cell: its rows become paragraphs of the outer cell.
    int nested = 0;
    int nested_cells = 0;

    bool has_link = false;
    std::string link_href, link_text;
    std::optional<std::size_t> items_at_last_image;
    unsigned image_id = 0;

    std::size_t rules = 0, undecoded = 0, loose = 0, links_as_text = 0, code = 0;
    std::vector<std::string> drop_reasons;

    Converter(const DocLayout& l, PackageSink& s) : layout(l), sink(s), box(page_box(l)) {}

    void emit() {
        if (!has_block) return;
        out.items.push_back({false, body_paragraph(block, runs, layout, block_align, sink)});
        has_block = false;
        runs.clear();
    }
    void open_block(BlockKind k, ParaAlign a) {
        has_block = true;
        block = BlockInfo{};
        block.kind = k;
        block_align = a;
        runs.clear();
    }
    void add_run(InlineRun r) {
        if (in_cell) cell_runs.push_back(std::move(r));
        else if (has_block) runs.push_back(std::move(r));
    }
    void text_run(std::string t) {
        InlineRun r;
        r.text = std::move(t);
        r.style = style;
        if (in_cell || has_block) {
            add_run(std::move(r));
            return;
        }
        if (util::is_blank(r.text)) return;
        ++loose;
        open_block(BlockKind::LooseText, ParaAlign::Unset);
        runs.push_back(std::move(r));
    }
    void finish_cell_paragraph() {
        if (cell_runs.empty()) return;
        cell.paragraphs.push_back({std::move(cell_runs), cell_para_align});
        cell_runs.clear();
    }

    void on_start(std::string_view name, std::string_view tag) {
        std::string n(local_name(name));
        if (n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '5') {
            if (in_cell) return;
            if (has_block && !runs.empty()) emit();
            open_block(BlockKind::Heading, text_align_of(attr_value(tag, "style").value_or("")));
            block.level = static_cast<unsigned>(n[1] - '0');
        } else if (n == "p") {
            if (in_cell) {
                cell_para_align = text_align_of(attr_value(tag, "style").value_or(""));
            } else if (has_block && block.kind == BlockKind::ListItem) {
                if (!runs.empty()) runs.push_back(InlineRun{InlineRun::Kind::Break, {}, {}, {}});
            } else {
                if (has_block && !runs.empty()) emit();
                open_block(BlockKind::Paragraph, text_align_of(attr_value(tag, "style").value_or("")));
            }
        } else if (n == "li") {
            if (in_cell) return;
            if (has_block && !runs.empty()) emit();
            open_block(BlockKind::ListItem, ParaAlign::Unset);
            block.ordered = !lists.empty() && lists.back();
            block.level = lists.empty() ? 0 : static_cast<unsigned>(lists.size() - 1);
            block.num_id = list_nums.empty() ? 0 : list_nums.back();
        } else if (n == "ol" || n == "ul") {
            if (has_block && block.kind == BlockKind::ListItem && !runs.empty()) {
                out.items.push_back({false, body_paragraph(block, runs, layout, block_align, sink)});
                runs.clear();
            }
            bool ordered = n == "ol";
            unsigned num = 0;
            bool inside_ol = std::find(lists.begin(), lists.end(), true) != lists.end();
            if (ordered && inside_ol) {
                num = list_nums.back() ? list_nums.back() : 102;
                for (auto it = list_nums.rbegin(); it != list_nums.rend(); ++it)
                    if (*it) {
                        num = *it;
                        break;
                    }
            } else if (ordered) {
                // Every separate numbered list counts from 1.
                if (!seen_top_ol) {
                    num = 102;
                    seen_top_ol = true;
                } else {
                    num = next_num++;
                    out.restart_nums.push_back(num);
                }
            }
            lists.push_back(ordered);
            list_nums.push_back(num);
        } else if (n == "table") {
            if (in_cell) {
                finish_cell_paragraph();
                ++nested;
                return;
            }
            rows.clear();
        } else if (n == "tr") {
            if (nested) {
                finish_cell_paragraph();
                nested_cells = 0;
                return;
            }
            row.clear();
        } else if (n == "td" || n == "th") {
            if (nested) {
                if (nested_cells++ > 0) cell_runs.push_back(InlineRun{InlineRun::Kind::Text, "\u3000", {}, {}});
                return;
            }
            in_cell = true;
            cell = TableCell{};
            cell.header = n == "th";
            cell_runs.clear();
            cell.colspan = span_attr(tag, "colspan");
            cell.rowspan = span_attr(tag, "rowspan");
            auto st = attr_value(tag, "style").value_or("");
            cell.align = text_align_of(st);
            if (cell.align == ParaAlign::Unset) cell.align = align_keyword(attr_value(tag, "align").value_or(""));
            cell.valign = vertical_align_of(st);
            if (cell.valign == CellVAlign::Unset) cell.valign = vertical_align_of(attr_value(tag, "valign").value_or(""));
        } else if (n == "b" || n == "strong") {
            style.bold = true;
        } else if (n == "i" || n == "em") {
            style.italic = true;
        } else if (n == "u" || n == "ins") {
            style.underline = true;
        } else if (n == "s" || n == "strike" || n == "del") {
            style.strike = true;
        } else if (n == "mark") {
            style.highlight = true;
        } else if (n == "code") {
            ++code;
        } else if (n == "a") {
            has_link = false;
            link_text.clear();
            auto href = attr_value(tag, "href");
            std::string_view t = href ? util::trim_ws(*href) : std::string_view();
            std::string low = lower_ascii(t.substr(0, 8));
            if (!t.empty() && t.size() <= 2048 &&
                (low.rfind("http://", 0) == 0 || low.rfind("https://", 0) == 0 || low.rfind("mailto:", 0) == 0)) {
                has_link = true;
                link_href = *href;
            } else {
                ++links_as_text;
            }
        }
    }

    void on_end(std::string_view name) {
        std::string n(local_name(name));
        if ((n.size() == 2 && n[0] == 'h' && n[1] >= '1' && n[1] <= '5') || n == "li") {
            if (!in_cell) emit();
        } else if (n == "ol" || n == "ul") {
            if (has_block && block.kind == BlockKind::ListItem) {
                if (!runs.empty()) emit();
                has_block = false;
                runs.clear();
            }
            if (!lists.empty()) {
                lists.pop_back();
                list_nums.pop_back();
            }
        } else if (n == "p") {
            if (in_cell) {
                finish_cell_paragraph();
                cell_para_align = ParaAlign::Unset;
            } else if (!(has_block && block.kind == BlockKind::ListItem)) {
                emit();
            }
        } else if (n == "tr") {
            if (nested) {
                finish_cell_paragraph();
                return;
            }
            rows.push_back(std::move(row));
            row.clear();
        } else if (n == "td" || n == "th") {
            if (nested) return;
            finish_cell_paragraph();
            row.push_back(std::move(cell));
            cell = TableCell{};
            cell_para_align = ParaAlign::Unset;
            in_cell = false;
        } else if (n == "table") {
            if (nested) {
                finish_cell_paragraph();
                --nested;
                return;
            }
            if (!rows.empty()) out.items.push_back({true, body_table(rows, layout, sink)});
        } else if (n == "b" || n == "strong") {
            style.bold = false;
        } else if (n == "i" || n == "em") {
            style.italic = false;
        } else if (n == "u" || n == "ins") {
            style.underline = false;
        } else if (n == "s" || n == "strike" || n == "del") {
            style.strike = false;
        } else if (n == "mark") {
            style.highlight = false;
        } else if (n == "a") {
            if (!has_link) return;
            has_link = false;
            if (link_text.empty()) return;
            InlineRun r{InlineRun::Kind::Link, link_text, link_href, style};
            if (in_cell || has_block) {
                add_run(std::move(r));
            } else {
                ++loose;
                open_block(BlockKind::LooseText, ParaAlign::Unset);
                runs.push_back(std::move(r));
            }
        } else if (has_block && block.kind == BlockKind::LooseText) {
            emit();
        }
    }

    void keep_with_next(std::string& p) {
        if (p.rfind("<w:p><w:pPr>", 0) == 0) {
            std::size_t at = 12;
            if (p.compare(at, 12, "<w:pStyle w:") == 0) at = p.find("/>", at) + 2;
            p.insert(at, "<w:keepNext/>");
        } else if (p.rfind("<w:p>", 0) == 0) {
            p.insert(5, "<w:pPr><w:keepNext/></w:pPr>");
        } else if (p.rfind("<w:p/>", 0) == 0) {
            p = "<w:p><w:pPr><w:keepNext/></w:pPr></w:p>";
        }
    }

    // Places one picture or answers why it was left out.
    std::optional<std::string> embed_image(std::string_view tag) {
        PreparedImage own;
        PreparedImage* prep = nullptr;
        if (prepared)
            if (auto it = prepared->find(tag.data()); it != prepared->end()) prep = &it->second;
        if (!prep) {
            own = *prepare_image(tag, cache);
            prep = &own;
        }
        if (prep->reason) return prep->reason;
        NormalizedImage* img = &prep->img;
        const double w = img->width, h = img->height;
        const double W = box.width, H = box.height;
        const double P = std::max(1.0, H - 2000.0);
        auto seal = attr_value(tag, "data-seal");
        double bw = w, bh = h, factor = 1;
        if (seal && *seal == "page") {
            factor = std::min(W / (bw * 15), H / (bh * 15));
        } else if (seal && *seal == "proof") {
            factor = std::min(W / (bw * 15), P / (bh * 15));
        } else {
            if (auto v = attr_value(tag, "width"))
                if (auto n = read_u32(*v); n && *n >= 1 && *n <= img->width) {
                    bw = *n;
                    bh = std::max(1.0, std::floor(*n * h / w));
                }
            factor = std::min(W / (bw * 15), 1.0);
        }
        std::int64_t tw = twips_of(bw * 15 * factor), th = twips_of(bh * 15 * factor);
        emit();
        if (seal && *seal == "proof" && !out.items.empty() && out.items.size() != items_at_last_image.value_or(SIZE_MAX) &&
            !out.items.back().table)
            keep_with_next(out.items.back().xml);
        std::string rel = sink.add_media(std::move(img->bytes), img->mime == "image/png" ? "png" : "jpeg");
        std::string para = "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" + drawing_run(rel, tw * 635, th * 635, ++image_id) +
                           "</w:p>";
        bool page = seal && *seal == "page";
        if (page) out.items.push_back({false, page_break_paragraph()});
        out.items.push_back({false, std::move(para)});
        if (page) out.items.push_back({false, page_break_paragraph()});
        items_at_last_image = out.items.size();
        has_block = false;
        runs.clear();
        return std::nullopt;
    }

    void on_empty(std::string_view name, std::string_view tag) {
        std::string n(local_name(name));
        if (n == "img") {
            if (in_cell) {
                drop_reasons.push_back("表格单元格内的图片");
                return;
            }
            if (auto reason = embed_image(tag)) drop_reasons.push_back(*reason);
        } else if (n == "br") {
            add_run(InlineRun{InlineRun::Kind::Break, {}, {}, {}});
        } else if (n == "hr") {
            if (attr_value(tag, "data-page-break")) {
                emit();
                out.items.push_back({false, page_break_paragraph()});
            } else {
                ++rules;
            }
        }
    }

    void on_text(std::string_view raw) {
        std::string t;
        if (auto d = decode_xml_text(raw)) {
            t = std::move(*d);
        } else {
            ++undecoded;
            t = std::string(raw);
        }
        if (t.empty()) return;
        if (has_link) {
            link_text += t;
            return;
        }
        text_run(std::move(t));
    }
};

}  // namespace

BodyConversion html_to_body(std::string_view html, const DocLayout& layout, PackageSink& sink) {
    Converter c(layout, sink);
    auto repaired = repair_markup(html);
    // Decoding and scaling pictures is most of an export's work and each is
    // independent: do them side by side before the walk places them in order.
    std::vector<std::string_view> img_tags;
    for (Pull scan(repaired.text);;) {
        Event e = scan.next();
        if (e.kind == Event::Done || e.kind == Event::Error) break;
        if (e.kind == Event::Empty && local_name(e.name) == "img") img_tags.push_back(e.tag);
    }
    std::unordered_map<const char*, PreparedImage> prepared;
    const auto cache = picture_cache();
    c.cache = cache.get();
    if (img_tags.size() > 1) {
        // Very large pictures wait for the walk, one at a time, to bound memory.
        constexpr std::uint64_t kSideBySidePixels = 10'000'000;
        // At most eight in flight (each holds about 20 MB of pixels at 10 MP),
        // never more than the machine has cores.
        constexpr unsigned kPictureThreads = 8;
        std::vector<std::optional<PreparedImage>> done(img_tags.size());
        util::parallel_for(img_tags.size(), kPictureThreads,
                           [&](std::size_t i) { done[i] = prepare_image(img_tags[i], cache.get(), kSideBySidePixels); });
        for (std::size_t i = 0; i < img_tags.size(); ++i)
            if (done[i]) prepared.emplace(img_tags[i].data(), std::move(*done[i]));
        c.prepared = &prepared;
    }
    std::vector<std::string> notes;
    if (repaired.mismatches > 0)
        notes.push_back("正文有 " + std::to_string(repaired.mismatches) +
                        " 处标签不配对（多见于 AI 生成的表格、列表），已自动补齐后导出，文字未丢；请抽查表格与列表的排版");
    Pull pull(repaired.text);
    while (true) {
        Event e = pull.next();
        if (e.kind == Event::Done) break;
        if (e.kind == Event::Error) {
            notes.push_back("正文第 " + std::to_string(e.offset) + " 字节起解析中止（" + e.error + "），其后内容未导出");
            break;
        }
        switch (e.kind) {
            case Event::Start: c.on_start(e.name, e.tag); break;
            case Event::End: c.on_end(e.name); break;
            case Event::Empty: c.on_empty(e.name, e.tag); break;
            case Event::Text: c.on_text(e.text); break;
            default: break;
        }
    }
    c.emit();
    if (cache && !img_tags.empty()) cache->trim();
    std::vector<std::pair<std::string, std::size_t>> reasons;
    for (const auto& r : c.drop_reasons) {
        auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto& p) { return p.first == r; });
        if (it == reasons.end()) reasons.emplace_back(r, 1);
        else ++it->second;
    }
    for (const auto& [r, n] : reasons) notes.push_back(std::to_string(n) + " 张图片未导出：" + r);
    if (c.rules) notes.push_back(std::to_string(c.rules) + " 条分隔线未导出");
    if (c.undecoded) notes.push_back(std::to_string(c.undecoded) + " 处 HTML 实体未解码，已按原文导出");
    if (c.loose) notes.push_back(std::to_string(c.loose) + " 处未识别块已按普通段落导出");
    if (c.links_as_text)
        notes.push_back(std::to_string(c.links_as_text) +
                        " 个链接已按纯文本导出（无地址或协议不被允许，仅支持 http/https/mailto）");
    if (c.code) notes.push_back(std::to_string(c.code) + " 处代码片段已按普通文字导出（未保留等宽格式）");
    BodyConversion out = std::move(c.out);
    out.notes = std::move(notes);
    return out;
}

}  // namespace telka_desktop_lib::store::word
