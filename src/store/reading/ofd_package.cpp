#include "store/reading/ofd_package.hpp"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <limits>
#include <pugixml.hpp>
#include <spdlog/spdlog.h>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ofd::pkg {

void ZipCloser::operator()(void* z) const {
    if (z) zip_discard(static_cast<zip_t*>(z));
}

namespace {

zip_t* za(const OfdPackage& p) { return static_cast<zip_t*>(p.archive.get()); }

// Malformed UTF-8 becomes U+FFFD.
std::string lossy_utf8(std::string_view s) {
    if (util::utf8_valid(s)) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) util::utf8_append(out, util::utf8_next(s, i));
    return out;
}

std::string icu_decode(const char* charset, std::string_view raw) {
    if (raw.empty()) return {};
    icu::UnicodeString u(raw.data(), static_cast<int32_t>(raw.size()), charset);
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string local_name(const char* full) {
    std::string_view n(full);
    auto c = n.find(':');
    return lossy_utf8(c == std::string_view::npos ? n : n.substr(c + 1));
}

// The declared encoding of an XML text, lower-cased ("" when none).
std::string declared_encoding(std::string_view bytes) {
    std::string_view head = bytes.substr(0, std::min<size_t>(bytes.size(), 256));
    if (head.rfind("<?xml", 0) != 0) return "";
    auto end = head.find("?>");
    if (end == std::string_view::npos) return "";
    head = head.substr(0, end);
    auto k = head.find("encoding");
    if (k == std::string_view::npos) return "";
    auto q = head.find_first_of("\"'", k);
    if (q == std::string_view::npos) return "";
    auto q2 = head.find(head[q], q + 1);
    if (q2 == std::string_view::npos) return "";
    return util::lower_ascii(head.substr(q + 1, q2 - q - 1));
}

// The deepest nesting of start tags in the raw text (empty-element tags open no
// level), stopping as soon as it passes `limit`. Comments, CDATA, processing
// instructions and declarations are skipped; quoted attribute values may hold '>'.
// The elements and attributes a part's text holds, counted from its start tags.
struct XmlShape {
    uint64_t elements = 0;
    uint64_t attributes = 0;
};

size_t start_tag_depth(std::string_view b, size_t limit, std::vector<std::string_view>* open = nullptr,
                       XmlShape* shape = nullptr) {
    size_t depth = 0, deepest = 0, i = 0;
    auto skip_past = [&](std::string_view end) {
        auto k = b.find(end, i);
        i = k == std::string_view::npos ? b.size() : k + end.size();
    };
    while (i < b.size()) {
        auto lt = b.find('<', i);
        if (lt == std::string_view::npos) break;
        i = lt + 1;
        if (i >= b.size()) break;
        if (b.compare(i, 3, "!--") == 0) { skip_past("-->"); continue; }
        if (b.compare(i, 8, "![CDATA[") == 0) { skip_past("]]>"); continue; }
        if (b[i] == '?' || b[i] == '!') { skip_past(">"); continue; }
        if (b[i] == '/') {
            if (depth > 0) --depth;
            if (open && !open->empty()) open->pop_back();
            skip_past(">");
            continue;
        }
        char quote = 0;
        size_t k = i;
        uint64_t attributes = 0;
        for (; k < b.size(); ++k) {
            char c = b[k];
            if (quote) { if (c == quote) quote = 0; }
            else if (c == '"' || c == '\'') quote = c;
            else if (c == '=') ++attributes;
            else if (c == '>') break;
        }
        if (shape) {
            ++shape->elements;
            shape->attributes += attributes;
        }
        bool empty = k < b.size() && k > i && b[k - 1] == '/';
        size_t name_start = i;
        i = k < b.size() ? k + 1 : b.size();
        if (!empty) {
            if (open) {
                size_t e = name_start;
                while (e < k && b[e] != ' ' && b[e] != '\t' && b[e] != '\r' && b[e] != '\n' && b[e] != '>') ++e;
                open->push_back(b.substr(name_start, e - name_start));
            }
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        }
    }
    return deepest;
}

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool name_start_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool name_char(unsigned char c) { return name_start_char(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The text with every malformed attribute of every start tag left out (a name
// without '=', a value without quotes, a value whose quote never closes inside
// the tag, a name that is no XML name); `dropped` counts them. Attributes written
// without a blank between them are kept, separated. Everything outside start
// tags is copied unchanged.
std::string drop_malformed_attributes(std::string_view b, size_t& dropped) {
    std::string out;
    out.reserve(b.size());
    size_t i = 0;
    auto copy_past = [&](std::string_view end) {
        auto k = b.find(end, i);
        size_t stop = k == std::string_view::npos ? b.size() : k + end.size();
        out.append(b.substr(i, stop - i));
        i = stop;
    };
    while (i < b.size()) {
        auto lt = b.find('<', i);
        if (lt == std::string_view::npos) {
            out.append(b.substr(i));
            break;
        }
        out.append(b.substr(i, lt - i));
        i = lt;
        if (b.compare(i, 4, "<!--") == 0) { copy_past("-->"); continue; }
        if (b.compare(i, 9, "<![CDATA[") == 0) { copy_past("]]>"); continue; }
        if (i + 1 < b.size() && (b[i + 1] == '?' || b[i + 1] == '!' || b[i + 1] == '/')) { copy_past(">"); continue; }
        // A start tag: its name, then attributes up to '>' or '/>'.
        size_t k = i + 1;
        while (k < b.size() && !xml_space(b[k]) && b[k] != '>' && b[k] != '/') ++k;
        out.append(b.substr(i, k - i));
        i = k;
        while (i < b.size()) {
            size_t ws = i;
            while (i < b.size() && xml_space(b[i])) ++i;
            if (i >= b.size()) break;
            if (b[i] == '>' || (b[i] == '/' && i + 1 < b.size() && b[i + 1] == '>')) {
                out.append(b.substr(ws, i - ws));
                break;
            }
            if (b[i] == '<') break;  // a tag that never closed: the reader reports it
            // A quoted value where the tag should hold the next attribute's name
            // is one malformed attribute, its text included.
            auto value_end = [&](size_t open) -> std::optional<size_t> {
                size_t close = b.find(b[open], open + 1);
                if (close == std::string_view::npos) return std::nullopt;
                size_t lt2 = b.find('<', open + 1);
                if (lt2 < close) return std::nullopt;
                return close + 1;
            };
            auto rest_of_tag = [&](size_t from) {
                size_t gt = b.find('>', from);
                return gt == std::string_view::npos ? b.size() : (gt > from && b[gt - 1] == '/' ? gt - 1 : gt);
            };
            size_t a = i;
            if (b[i] == '"' || b[i] == '\'') {
                ++dropped;
                auto e = value_end(i);
                i = e ? *e : rest_of_tag(i + 1);
                continue;
            }
            while (i < b.size() && !xml_space(b[i]) && b[i] != '=' && b[i] != '>' && b[i] != '<' && b[i] != '"' &&
                   b[i] != '\'' && !(b[i] == '/' && i + 1 < b.size() && b[i + 1] == '>')) {
                ++i;
            }
            std::string_view name = b.substr(a, i - a);
            size_t j = i;
            while (j < b.size() && xml_space(b[j])) ++j;
            bool good = !name.empty() && name_start_char(static_cast<unsigned char>(name[0]));
            for (char c : name) good = good && name_char(static_cast<unsigned char>(c));
            if (j < b.size() && b[j] == '=') {
                ++j;
                while (j < b.size() && xml_space(b[j])) ++j;
                if (j < b.size() && (b[j] == '"' || b[j] == '\'')) {
                    auto e = value_end(j);
                    if (!e) {
                        // The quote runs past the tag: the rest of the tag is lost.
                        ++dropped;
                        i = rest_of_tag(j + 1);
                        continue;
                    }
                    if (good) {
                        out.push_back(' ');
                        out.append(b.substr(a, *e - a));
                    } else {
                        ++dropped;
                    }
                    i = *e;
                    continue;
                }
                // Unquoted value: dropped with its name.
                while (j < b.size() && !xml_space(b[j]) && b[j] != '>' && b[j] != '<' &&
                       !(b[j] == '/' && j + 1 < b.size() && b[j + 1] == '>')) {
                    ++j;
                }
                ++dropped;
                i = j;
                continue;
            }
            // A name without a value (or a stray character).
            ++dropped;
            i = std::max(i, a + 1);
        }
    }
    return out;
}

bool is_split(char32_t c) { return c == U',' || util::is_white_space(c); }

std::vector<std::string_view> split_tokens(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0, start = 0;
    while (i < text.size()) {
        size_t at = i;
        char32_t c = util::utf8_next(text, i);
        if (is_split(c)) {
            if (at > start) out.push_back(text.substr(start, at - start));
            start = i;
        }
    }
    if (text.size() > start) out.push_back(text.substr(start));
    return out;
}

}  // namespace

std::string unicode_lower(std::string_view s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string decode_entry_name(std::string_view raw) {
    if (util::utf8_valid(raw)) return std::string(raw);
    auto b = [&](size_t i) { return static_cast<unsigned char>(raw[i]); };
    if (raw.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return lossy_utf8(raw.substr(3));
    if (raw.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) return icu_decode("UTF-16LE", raw.substr(2));
    if (raw.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) return icu_decode("UTF-16BE", raw.substr(2));
    return icu_decode("GBK", raw);
}

std::string normalize_path(std::string_view text) {
    std::vector<std::string_view> segs;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '/' || text[i] == '\\') {
            std::string_view seg = text.substr(start, i - start);
            start = i + 1;
            if (seg.empty() || seg == ".") continue;
            if (seg == "..") {
                if (!segs.empty()) segs.pop_back();
                continue;
            }
            segs.push_back(seg);
        }
    }
    std::string out;
    for (auto s : segs) {
        if (!out.empty()) out.push_back('/');
        out += s;
    }
    return out;
}

namespace {
std::string clean_ref(std::string_view ref) {
    std::string r(util::trim_ws(ref));
    for (auto& c : r) if (c == '\\') c = '/';
    return r;
}
}  // namespace

std::string resolve_ref(std::string_view base_part, std::string_view ref) {
    std::string r = clean_ref(ref);
    if (!r.empty() && r[0] == '/') return normalize_path(r);
    auto slash = base_part.rfind('/');
    std::string prefix = slash == std::string_view::npos ? std::string() : std::string(base_part.substr(0, slash + 1));
    return normalize_path(prefix + r);
}

std::string resolve_in_dir(std::string_view dir, std::string_view ref) {
    std::string r = clean_ref(ref);
    if (!r.empty() && r[0] == '/') return normalize_path(r);
    if (!dir.empty()) return normalize_path(std::string(dir) + "/" + r);
    return normalize_path(r);
}

Result<OfdPackage> open_package(const fs::path& path) {
    int fd_err = 0;
    zip_error_t zerr;
    zip_error_init(&zerr);
    // Open the file ourselves first so a missing or unreadable file reports its own cause.
    FILE* probe = std::fopen(path.c_str(), "rb");
    if (!probe) return err("打开 OFD 失败: " + std::string(std::strerror(errno)));
    std::fclose(probe);
    std::error_code ec;
    uint64_t size = fs::file_size(path, ec);
    if (ec) size = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &fd_err);
    if (!z) return err("不是有效的 OFD 文件（OFD 应为 ZIP 包，可能已损坏）");
    OfdPackage p;
    p.archive.reset(z);
    zip_int64_t n = zip_get_num_entries(z, 0);
    if (n < 0) return err("不是有效的 OFD 文件（OFD 应为 ZIP 包，可能已损坏）");
    if (static_cast<uint64_t>(n) > kMaxPackageEntries) {
        return err("OFD 包内条目数 " + std::to_string(n) + " 超过上限 " + std::to_string(kMaxPackageEntries) +
                   "，已拒绝解析");
    }
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* guessed = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!guessed || !raw) return err("读取 OFD 目录失败: " + std::string(zip_strerror(z)));
        std::string_view g(guessed);
        if (!g.empty() && (g.back() == '/' || g.back() == '\\')) continue;
        std::string name = normalize_path(decode_entry_name(raw));
        if (name.empty()) continue;
        std::string lower = unicode_lower(name);
        if (p.by_name.count(name) || p.by_lower.count(lower)) {
            return err("OFD 包内存在重复条目（规范化或大小写后重名）：" + name + "，已拒绝解析");
        }
        p.by_lower.emplace(std::move(lower), name);
        p.by_name.emplace(std::move(name), static_cast<uint64_t>(i));
    }
    p.budget = limits::UnpackBudget{kPackageUnpackLimit, 0, size};
    if (!find_entry(p, "OFD.xml")) return err("不是有效的 OFD 文件：缺少 OFD.xml");
    return p;
}

std::optional<uint64_t> find_entry(const OfdPackage& p, std::string_view name) {
    std::string n = normalize_path(name);
    if (auto it = p.by_name.find(n); it != p.by_name.end()) return it->second;
    if (auto it = p.by_lower.find(unicode_lower(n)); it != p.by_lower.end()) {
        if (auto jt = p.by_name.find(it->second); jt != p.by_name.end()) return jt->second;
    }
    return std::nullopt;
}

Result<std::optional<std::string>> read_part(OfdPackage& p, std::string_view name) {
    auto idx = find_entry(p, name);
    if (!idx) return std::optional<std::string>{};
    zip_t* z = za(p);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, *idx, 0, &st) != 0) {
        return err("解压 OFD 条目 " + std::string(name) + " 失败: " + zip_strerror(z));
    }
    zip_file_t* f = zip_fopen_index(z, *idx, 0);
    if (!f) return err("解压 OFD 条目 " + std::string(name) + " 失败: " + zip_strerror(z));
    limits::ReadFn rd = [f](uint8_t* buf, size_t n, std::string& e) -> int64_t {
        zip_int64_t got = zip_fread(f, buf, n);
        if (got < 0) e = zip_file_strerror(f);
        return got;
    };
    // Read into its string once (a part of 100 MB was held twice while copied).
    const uint64_t declared = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    auto bytes = limits::read_capped_text(rd, kMaxPartBytes, name, declared);
    zip_fclose(f);
    if (!bytes.ok()) return bytes.take_err();
    uint64_t comp = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    VORLA_CHECK(limits::check_entry_ratio(name, bytes->size(), comp));
    VORLA_CHECK(p.budget.add(bytes->size()));
    return std::optional<std::string>(std::move(bytes).value());
}

Result<XmlPtr> parse_part(OfdPackage& p, std::string_view name) {
    VORLA_TRY(auto bytes, read_part(p, name));
    if (!bytes) return XmlPtr{};
    size_t skipped = 0;
    auto root = parse_xml(*bytes, &skipped);
    if (skipped > 0) spdlog::warn("OFD 部件 {} 中有 {} 个格式错误的属性，已跳过", name, skipped);
    if (!root.ok()) return err(std::string(name) + ": " + root.error());
    return root;
}

Result<XmlPtr> load_xml(OfdPackage& p, std::string_view name) {
    std::string n = normalize_path(name);
    if (auto it = p.xml_cache.find(n); it != p.xml_cache.end()) return it->second;
    VORLA_TRY(auto root, parse_part(p, n));
    if (root) p.xml_cache.emplace(n, root);
    return root;
}

Result<XmlPtr> parse_xml(std::string_view bytes, size_t* skipped_attributes) {
    std::string converted;
    pugi::xml_encoding enc = pugi::encoding_auto;
    std::string declared = declared_encoding(bytes);
    if (declared == "gbk" || declared == "gb2312" || declared == "gb18030") {
        converted = icu_decode(declared == "gb18030" ? "GB18030" : "GBK", bytes);
        bytes = converted;
        enc = pugi::encoding_utf8;
    }
    // Checked on the raw text before the tree is built, so a crafted part
    // cannot make the parser build a deep tree at all.
    XmlShape shape;
    if (start_tag_depth(bytes, kMaxXmlDepth, nullptr, &shape) > kMaxXmlDepth) {
        return err("XML 嵌套超过 " + std::to_string(kMaxXmlDepth) + " 层，疑似恶意构造");
    }
    // The same count tells what the trees would take before either is built:
    // the parser's copy of the text with its records, and our elements with
    // their attributes (a page of 800,000 text objects, 97 MB of text, took the
    // conversion to 1.1 GB).
    const uint64_t tree =
        2 * uint64_t{bytes.size()} + shape.elements * kXmlBytesPerElement + shape.attributes * kXmlBytesPerAttribute;
    if (tree > kXmlTreeBudget) {
        return err("XML 元素过多（" + std::to_string(shape.elements) + " 个元素、" + std::to_string(shape.attributes) +
                   " 个属性，读入约需 " + limits::format_bytes(tree) + "，上限 " + limits::format_bytes(kXmlTreeBudget) +
                   "），已拒绝读取（文件可能被刻意构造）");
    }
    pugi::xml_document doc;
    unsigned opts = pugi::parse_default | pugi::parse_ws_pcdata;
    auto res = doc.load_buffer(bytes.data(), bytes.size(), opts, enc);
    std::string repaired;
    if (!res && (res.status == pugi::status_bad_attribute || res.status == pugi::status_bad_start_element)) {
        // One bad attribute costs only itself: it is left out and the rest is read.
        size_t dropped = 0;
        repaired = drop_malformed_attributes(bytes, dropped);
        if (repaired != bytes) {
            if (skipped_attributes) *skipped_attributes += dropped;
            bytes = repaired;
            res = doc.load_buffer(bytes.data(), bytes.size(), opts, enc);
        }
    }
    if (!res && res.status == pugi::status_end_element_mismatch) {
        // Elements left open at the end of the input close there: a truncated
        // part still yields its tree. A real mismatch fails again below.
        std::vector<std::string_view> open;
        start_tag_depth(bytes, SIZE_MAX, &open);
        if (!open.empty()) {
            std::string closed(bytes);
            for (auto it = open.rbegin(); it != open.rend(); ++it) closed += "</" + std::string(*it) + ">";
            pugi::xml_document again;
            if (again.load_buffer(closed.data(), closed.size(), opts, enc)) {
                doc.reset(again);
                res = pugi::xml_parse_result();
                res.status = pugi::status_ok;
            }
        }
    }
    if (!res) return err("XML 解析失败（位置 " + std::to_string(res.offset) + "）: " + res.description());
    pugi::xml_node top;
    for (auto c : doc.children()) {
        if (c.type() == pugi::node_element) { top = c; break; }
    }
    if (!top) return err("XML 没有根元素");

    // Built without recursion.
    struct Frame {
        pugi::xml_node src;
        std::shared_ptr<XmlElement> dst;
        pugi::xml_node next;
    };
    auto make = [](pugi::xml_node n) {
        auto e = std::make_shared<XmlElement>();
        e->name = local_name(n.name());
        for (auto a : n.attributes()) {
            std::string_view an(a.name());
            if (an == "xmlns" || an.rfind("xmlns:", 0) == 0) continue;
            std::string ln = local_name(a.name());
            if (ln.empty()) continue;
            e->attributes.emplace_back(std::move(ln), lossy_utf8(a.value()));
        }
        return e;
    };
    auto root = make(top);
    std::vector<Frame> stack;
    stack.push_back({top, root, top.first_child()});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (!f.next) {
            stack.pop_back();
            continue;
        }
        pugi::xml_node c = f.next;
        f.next = c.next_sibling();
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
            f.dst->text += lossy_utf8(c.value());
            continue;
        }
        if (c.type() != pugi::node_element) continue;
        bool leaf = !c.first_child();
        auto e = make(c);
        f.dst->children.push_back(e);
        if (!leaf) stack.push_back({c, e, c.first_child()});
    }
    return XmlPtr(root);
}

const XmlElement* child_element(const XmlElement& e, std::string_view name) {
    for (const auto& c : e.children) if (c->name == name) return c.get();
    return nullptr;
}

XmlPtr child_ptr(const XmlElement& e, std::string_view name) {
    for (const auto& c : e.children) if (c->name == name) return c;
    return nullptr;
}

std::optional<std::string> child_text(const XmlElement& e, std::string_view name) {
    const XmlElement* c = child_element(e, name);
    if (!c) return std::nullopt;
    return std::string(util::trim_ws(c->text));
}

std::optional<std::string> attr(const XmlElement& e, std::string_view name) {
    for (const auto& [k, v] : e.attributes) if (k == name) return v;
    return std::nullopt;
}

std::optional<double> parse_number(std::string_view t) {
    size_t i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    size_t digits = 0, start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t k = i + 1;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        size_t ed = 0;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++ed;
        if (ed == 0) return std::nullopt;
        i = k;
    }
    if (i != t.size()) return std::nullopt;
    double v = 0;
    auto r = std::from_chars(t.data() + start, t.data() + t.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) return std::nullopt;
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        // from_chars does not take a bare leading '.'; give it the zero.
        std::string z = "0" + std::string(t.substr(start));
        r = std::from_chars(z.data(), z.data() + z.size(), v, std::chars_format::general);
        if (r.ec != std::errc() || r.ptr != z.data() + z.size()) return std::nullopt;
    }
    if (neg) v = -v;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::vector<double> parse_numbers(std::string_view text) {
    std::vector<double> out;
    for (auto tok : split_tokens(text)) {
        if (auto v = parse_number(tok)) out.push_back(*v);
    }
    return out;
}

std::vector<double> parse_deltas(std::optional<std::string_view> text, size_t limit) {
    std::vector<double> out;
    if (!text || limit == 0) return out;
    auto toks = split_tokens(*text);
    size_t i = 0;
    while (i < toks.size() && out.size() < limit) {
        if (toks[i] == "g" && i + 2 < toks.size()) {
            auto cnt = parse_number(toks[i + 1]);
            auto val = parse_number(toks[i + 2]);
            i += 3;
            if (!cnt || !val) continue;
            double c = std::trunc(*cnt);
            size_t count = c <= 0 ? 0 : c >= 1e18 ? SIZE_MAX : static_cast<size_t>(c);
            size_t take = std::min(count, limit - out.size());
            out.insert(out.end(), take, *val);
            continue;
        }
        if (auto v = parse_number(toks[i])) out.push_back(*v);
        ++i;
    }
    return out;
}

}  // namespace telka_desktop_lib::store::ofd::pkg
