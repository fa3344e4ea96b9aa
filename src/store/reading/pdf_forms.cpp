#include "store/reading/pdf_forms.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <array>
#include <cstring>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/bounded_child.hpp"
#include "base/limits.hpp"
#include "store/reading/pdf_content.hpp"
#include "store/reading/pdf_streams.hpp"
#include "store/reading/pdfium_bounded.hpp"
#include "store/reading/mapped_file.hpp"

namespace telka_desktop_lib::store::pdf_forms {

namespace {

// A one-page PDF drawing one form, for warm_up().
std::string tiny_form_pdf() {
    const char* bodies[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R /Resources << /XObject << /X 5 0 R >> >> >>",
        "<< /Length 5 >>\nstream\n/X Do\nendstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 1 >>\nstream\nn\nendstream",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offs;
    for (size_t i = 0; i < std::size(bodies); ++i) {
        offs.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offs) {
        std::string n = std::to_string(o);
        out += std::string(10 - n.size(), '0') + n + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + std::to_string(offs.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}


constexpr uint64_t kOver = kMaxFormsPerPage + 1;

uint64_t add_sat(uint64_t a, uint64_t b) { return std::min(kOver, a + b); }
uint64_t mul_sat(uint64_t a, uint64_t b) { return (a != 0 && b > kOver / a) ? kOver : std::min(kOver, a * b); }

uint64_t id_of(QPDFObjectHandle h) {
    auto og = h.getObjGen();
    return (static_cast<uint64_t>(static_cast<uint32_t>(og.getObj())) << 20) ^ static_cast<uint64_t>(og.getGen());
}

bool is_form(QPDFObjectHandle s) { return s.isStream() && s.getDict().getKey("/Subtype").isNameAndEquals("/Form"); }

// What a page draws, counted from its content streams: every drawing of a form
// counts, with all it draws. Content can also be drawn from a tiling pattern's
// cell, a Type3 glyph's procedure, a soft mask's group (drawn again for every
// object painted while the mask is set) and an annotation's appearance, and
// each of these may draw forms in turn: the look follows all of them, or a
// bomb entered there would reach PDFium.
class Scan {
public:
    // Drawings made by `content` with resources `res`.
    uint64_t expand(const std::string& content, QPDFObjectHandle res, int depth) {
        // Per object painted: a soft mask's cost; per fill / stroke: the current
        // pattern's; per glyph shown: the Type3 font's.
        struct State {
            uint64_t mask = 0, fill = 0, stroke = 0, glyph = 0;
        };
        std::vector<State> stack(1);
        pdf_content::Lexer lx(content);
        std::string op;
        std::vector<pdf_content::Operand> operands;
        uint64_t total = 0;
        auto last_name = [&]() -> const std::string* {
            if (operands.empty() || operands.back().kind != pdf_content::Operand::Name) return nullptr;
            return &operands.back().text;
        };
        auto first_name = [&]() -> const std::string* {
            if (operands.empty() || operands.front().kind != pdf_content::Operand::Name) return nullptr;
            return &operands.front().text;
        };
        auto painted = [&](uint64_t extra) {
            total = add_sat(total, add_sat(stack.back().mask, extra));
        };
        while (total < kOver && lx.next(op, operands)) {
            State& st = stack.back();
            if (op == "q") {
                if (stack.size() < 256) stack.push_back(st);
            } else if (op == "Q") {
                if (stack.size() > 1) stack.pop_back();
            } else if (op == "Do") {
                const std::string* n = last_name();
                uint64_t drawn = 0;
                if (n) {
                    auto s = entry(res, "/XObject", *n);
                    if (is_form(s)) drawn = add_sat(1, form(s, res, depth + 1));
                }
                painted(drawn);
            } else if (op == "gs") {
                const std::string* n = last_name();
                if (n) st.mask = mask_cost(entry(res, "/ExtGState", *n), res, depth);
            } else if (op == "scn" || op == "SCN") {
                const std::string* n = last_name();
                uint64_t c = n ? pattern_cost(entry(res, "/Pattern", *n), res, depth) : 0;
                (op == "scn" ? st.fill : st.stroke) = c;
            } else if (op == "cs" || op == "sc" || op == "g" || op == "rg" || op == "k") {
                st.fill = 0;
            } else if (op == "CS" || op == "SC" || op == "G" || op == "RG" || op == "K") {
                st.stroke = 0;
            } else if (op == "Tf") {
                const std::string* n = first_name();
                st.glyph = n ? type3_cost(entry(res, "/Font", *n), res, depth) : 0;
            } else if (op == "f" || op == "F" || op == "f*") {
                painted(st.fill);
            } else if (op == "S" || op == "s") {
                painted(st.stroke);
            } else if (op == "B" || op == "B*" || op == "b" || op == "b*") {
                painted(add_sat(st.fill, st.stroke));
            } else if (op == "sh" || op == "BI") {
                painted(0);
            } else if (op == "Tj" || op == "'" || op == "\"" || op == "TJ") {
                uint64_t glyphs = 0;
                for (const auto& o : operands) {
                    if (o.kind == pdf_content::Operand::String) glyphs += o.text.size();
                    if (o.kind == pdf_content::Operand::Array)
                        for (const auto& item : o.items)
                            if (item.kind == pdf_content::Operand::String) glyphs += item.text.size();
                }
                painted(add_sat(mul_sat(glyphs, st.glyph), st.fill));
            }
        }
        return total;
    }

    // Drawings made by an annotation's appearance: the costliest of its streams
    // (one appearance is drawn at a time).
    uint64_t appearance(QPDFObjectHandle annot, int depth) {
        if (!annot.isDictionary()) return 0;
        auto ap = annot.getKey("/AP");
        if (!ap.isDictionary()) return 0;
        uint64_t most = 0;
        for (const char* kind : {"/N", "/R", "/D"}) {
            auto v = ap.getKey(kind);
            std::vector<QPDFObjectHandle> streams;
            if (v.isStream()) {
                streams.push_back(v);
            } else if (v.isDictionary()) {
                for (const auto& k : v.getKeys())
                    if (auto s = v.getKey(k); s.isStream()) streams.push_back(s);
            }
            for (auto& s : streams) {
                most = std::max(most, add_sat(1, form(s, QPDFObjectHandle(), depth + 1)));
                if (most >= kOver) return most;
            }
        }
        return most;
    }

    bool too_deep = false;
    uint64_t left = kMaxScanBytes;

private:
    static QPDFObjectHandle entry(QPDFObjectHandle res, const char* kind, const std::string& name) {
        if (!res.isDictionary()) return QPDFObjectHandle();
        auto d = res.getKey(kind);
        if (!d.isDictionary()) return QPDFObjectHandle();
        return d.getKey("/" + name);
    }

    // A graphics state whose soft mask is a group: the group's own drawings,
    // made again for every object painted under it.
    uint64_t mask_cost(QPDFObjectHandle gs, QPDFObjectHandle res, int depth) {
        if (!gs.isDictionary()) return 0;
        auto sm = gs.getKey("/SMask");
        if (!sm.isDictionary()) return 0;
        auto g = sm.getKey("/G");
        return g.isStream() ? add_sat(1, form(g, res, depth + 1)) : 0;
    }

    // A tiling pattern (a stream; a shading pattern is a dictionary and draws no content).
    uint64_t pattern_cost(QPDFObjectHandle p, QPDFObjectHandle res, int depth) {
        return p.isStream() ? add_sat(1, form(p, res, depth + 1)) : 0;
    }

    // A Type3 font: what its costliest glyph procedure draws, per glyph shown.
    uint64_t type3_cost(QPDFObjectHandle font, QPDFObjectHandle res, int depth) {
        if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3")) return 0;
        const uint64_t key = id_of(font);
        if (key != 0) {
            if (auto it = type3_memo_.find(key); it != type3_memo_.end()) return it->second;
        }
        auto procs = font.getKey("/CharProcs");
        auto own = font.getKey("/Resources");
        QPDFObjectHandle font_res = own.isDictionary() ? own : res;
        uint64_t most = 0;
        if (procs.isDictionary()) {
            for (const auto& k : procs.getKeys()) {
                auto s = procs.getKey(k);
                if (!s.isStream()) continue;
                most = std::max(most, form(s, font_res, depth + 1));
                if (most >= kOver || too_deep) break;
            }
        }
        if (key != 0) type3_memo_[key] = most;
        return most;
    }

    // What a content stream of its own draws: a form, a pattern's cell, a glyph
    // procedure or a mask group, with its own resources or else `outer_res`.
    uint64_t form(QPDFObjectHandle s, QPDFObjectHandle outer_res, int depth) {
        if (depth > kMaxFormDepth) {
            too_deep = true;
            return kOver;
        }
        auto own = s.getDict().getKey("/Resources");
        QPDFObjectHandle res = own.isDictionary() ? own : outer_res;
        // A stream without resources of its own names the drawing page's: its
        // count depends on them, so it is remembered per pair.
        const uint64_t key = id_of(s);
        const uint64_t res_key = own.isDictionary() ? 0 : (res.isDictionary() ? id_of(res) : 1);
        const bool memo_ok = key != 0 && (own.isDictionary() || res_key != 0);
        if (memo_ok) {
            if (auto it = memo_.find({key, res_key}); it != memo_.end()) return it->second;
        }
        // A stream that draws itself: PDFium stops the cycle, so it adds nothing.
        if (std::find(active_.begin(), active_.end(), key) != active_.end()) return 0;
        std::string data;
        try {
            pdf_streams::decode_within(s, left, data);
        } catch (const std::exception&) {
            // Undecodable or past the budget: what was decoded is counted.
        }
        active_.push_back(key);
        uint64_t n = expand(data, res, depth);
        active_.pop_back();
        if (memo_ok) memo_[{key, res_key}] = n;
        return n;
    }

    std::map<std::pair<uint64_t, uint64_t>, uint64_t> memo_;
    std::map<uint64_t, uint64_t> type3_memo_;
    std::vector<uint64_t> active_;
};

// Whether a page's resources or annotations can draw anything the look counts.
bool may_draw_nested(QPDFObjectHandle res, QPDFObjectHandle page) {
    auto annots = page.getKey("/Annots");
    if (annots.isArray()) {
        for (int i = 0; i < annots.getArrayNItems(); ++i) {
            auto a = annots.getArrayItem(i);
            if (a.isDictionary() && a.hasKey("/AP")) return true;
        }
    }
    if (!res.isDictionary()) return false;
    auto any_of = [&](const char* kind, auto&& pred) {
        auto d = res.getKey(kind);
        if (!d.isDictionary()) return false;
        for (const auto& k : d.getKeys())
            if (pred(d.getKey(k))) return true;
        return false;
    };
    return any_of("/XObject", [](QPDFObjectHandle h) { return is_form(h); }) ||
           any_of("/Pattern", [](QPDFObjectHandle h) { return h.isStream(); }) ||
           any_of("/Font", [](QPDFObjectHandle h) {
               return h.isDictionary() && h.getKey("/Subtype").isNameAndEquals("/Type3");
           }) ||
           any_of("/ExtGState", [](QPDFObjectHandle h) {
               return h.isDictionary() && h.getKey("/SMask").isDictionary();
           });
}

Status check_loaded(QPDF& q) {
    Scan scan;
    auto pages = QPDFPageDocumentHelper(q).getAllPages();
    for (size_t i = 0; i < pages.size(); ++i) {
        auto& page = pages[i];
        auto res = page.getAttribute("/Resources", false);
        // Most tenders (Word exports, scans) draw no form at all: nothing is decoded for them.
        if (!may_draw_nested(res, page.getObjectHandle())) continue;
        std::string data;
        auto content = page.getObjectHandle().getKey("/Contents");
        try {
            if (content.isArray()) {
                for (int k = 0; k < content.getArrayNItems(); ++k) {
                    auto s = content.getArrayItem(k);
                    if (s.isStream()) pdf_streams::decode_within(s, scan.left, data);
                    data.push_back('\n');
                }
            } else if (content.isStream()) {
                pdf_streams::decode_within(content, scan.left, data);
            }
        } catch (const std::exception&) {
        }
        uint64_t n = scan.expand(data, res, 0);
        auto annots = page.getObjectHandle().getKey("/Annots");
        if (annots.isArray()) {
            for (int k = 0; k < annots.getArrayNItems() && n < kOver && !scan.too_deep; ++k)
                n = add_sat(n, scan.appearance(annots.getArrayItem(k), 0));
        }
        if (scan.too_deep) {
            return err("PDF 第 " + std::to_string(i + 1) + " 页的表单对象嵌套超过 " + std::to_string(kMaxFormDepth) +
                       " 层，疑似恶意构造，已拒绝读取");
        }
        if (n >= kOver) {
            return err("PDF 第 " + std::to_string(i + 1) + " 页的表单对象层层嵌套（展开超过 " +
                       std::to_string(kMaxFormsPerPage) + " 次），疑似恶意构造，已拒绝读取");
        }
    }
    return {};
}

}  // namespace

namespace {

bool pdf_space(unsigned char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
// Bytes that end a name: white space and the delimiters ()<>[]{}/%.
constexpr auto kNameEnds = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("()<>[]{}/%\0\t\n\f\r ", 16)) t[c] = true;
    return t;
}();
int hex_digit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<unsigned char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The first bytes of a name, enough to tell "Form" and "Subtype" (16).
struct ShortName {
    char c[16];
    size_t n = 0;
    bool is(std::string_view s) const { return std::string_view(c, n) == s; }
};

// The name starting after the '/' at `at`, its #xx escapes decoded as PDF
// readers decode them (an escape without two hex digits stays as it is), cut
// at 16 bytes; `at` moves past it.
ShortName name_at(std::string_view b, size_t& at) {
    ShortName out;
    while (at < b.size() && !kNameEnds[static_cast<unsigned char>(b[at])]) {
        char c = b[at++];
        if (c == '#' && at + 1 < b.size() && hex_digit(static_cast<unsigned char>(b[at])) >= 0 &&
            hex_digit(static_cast<unsigned char>(b[at + 1])) >= 0) {
            c = static_cast<char>(hex_digit(static_cast<unsigned char>(b[at])) * 16 +
                                  hex_digit(static_cast<unsigned char>(b[at + 1])));
            at += 2;
        }
        if (out.n < sizeof out.c) out.c[out.n++] = c;
    }
    return out;
}

}  // namespace

// A form XObject is a stream, and a stream's dictionary is never compressed
// (object streams hold no streams): a file whose bytes name "Form" nowhere,
// escaped or not, and give every /Subtype a name as its value (not a reference
// or string, which could say Form from inside a compressed object) draws no
// form, and needs no look. A tiling pattern is a stream too (its /PatternType
// shows); a Type3 font is looked for by name as well. Word and scanner exports
// are such files; the look through QPDF cost about a tenth of reading a 60-page one.
bool may_draw_forms(std::string_view bytes) {
    for (size_t at = 0; (at = bytes.find('/', at)) != std::string_view::npos;) {
        ++at;
        const ShortName name = name_at(bytes, at);
        // Content of its own is drawn by forms, and by tiling patterns and Type3
        // fonts, which can nest one another without naming a form.
        if (name.is("Form") || name.is("PatternType") || name.is("Type3")) return true;
        if (!name.is("Subtype")) continue;
        size_t v = at;
        while (v < bytes.size() && pdf_space(static_cast<unsigned char>(bytes[v]))) ++v;
        if (v >= bytes.size() || bytes[v] != '/') return true;
    }
    return false;
}

Status check_bytes(std::string_view bytes) {
    if (!may_draw_forms(bytes)) return {};
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("scan.pdf", bytes.data(), bytes.size());
        return check_loaded(q);
    } catch (const std::exception&) {
        return {};
    }
}

void warm_up() {
    static std::once_flag once;
    std::call_once(once, [] { (void)check_bytes(tiny_form_pdf()); });
}

namespace {

// Verdicts of the look, per file as its path, size and time say it: "" passed,
// else the refusal. The page display opens the same file for every page it
// shows, and a reading copy inherits what its parent found before the fork.
struct Verdicts {
    std::mutex mu;
    std::map<std::string, std::string> seen;

    static std::optional<std::string> key_of(const std::filesystem::path& path) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        if (ec) return std::nullopt;
        const auto when = std::filesystem::last_write_time(path, ec);
        if (ec) return std::nullopt;
        return path.string() + '\n' + std::to_string(size) + '\n' + std::to_string(when.time_since_epoch().count());
    }
    std::optional<Status> find(const std::string& key) {
        std::lock_guard<std::mutex> g(mu);
        auto it = seen.find(key);
        if (it == seen.end()) return std::nullopt;
        return it->second.empty() ? Status{} : Status(err(it->second));
    }
    void keep(const std::string& key, const Status& verdict) {
        std::lock_guard<std::mutex> g(mu);
        if (seen.size() >= 256) seen.clear();
        seen[key] = verdict.ok() ? std::string() : verdict.error();
    }
};

Verdicts& verdicts() {
    static Verdicts v;
    return v;
}

}  // namespace

void warm_up_for(const std::filesystem::path& path) {
    const auto key = Verdicts::key_of(path);
    if (key && verdicts().find(*key)) return;
    reading::MappedFile file(path);
    // A file that cannot be mapped here is looked at in the copy all the same.
    if (!file.ok() || may_draw_forms(file.bytes())) return warm_up();
    // No form anywhere: the look passes, and the copy that reads the file next
    // (forked after this) needs not scan its bytes again.
    if (key) verdicts().keep(*key, Status{});
}

namespace {

Status check_file_here(const std::filesystem::path& path) {
    reading::MappedFile file(path);
    // A file that cannot be mapped passes: PDFium then says what it says.
    return file.ok() ? check_bytes(file.bytes()) : Status{};
}

// The look reads the page tree through QPDF, which keeps a warning for every
// bad entry: a page tree of 8 million broken entries (16 MB) took it 13 GB. In
// the program it therefore looks from a bounded copy; a copy looks itself. The
// caller holds PDFIUM_LOCK, so no other thread is inside PDFium at the fork.
Status check_file_bounded(const std::filesystem::path& path) {
    warm_up();
    bounded_child::Limits lim;
    lim.memory_budget = limits::kReaderMemoryBudget;
    lim.time = std::chrono::seconds(60);
    lim.max_reply = 1 << 20;
    auto o = bounded_child::run(lim, [&](std::string& reply) {
        Status s = check_file_here(path);
        if (!s.ok()) reply = s.error();
        return s.ok();
    });
    if (o.end == bounded_child::End::Done) return {};
    if (o.end == bounded_child::End::Refused) return err(o.reply);
    return err(pdfium::aborted_text(bounded_child::describe(o, lim)));
}

}  // namespace

Status check_file(const std::filesystem::path& path) {
    // A file is looked at once per process while its size and time stay the
    // same (the look costs about a sixth of a whole extraction of a 300-page tender).
    const auto key = Verdicts::key_of(path);
    if (key) {
        if (auto known = verdicts().find(*key)) return *known;
    }
    Status verdict = bounded_child::in_copy() ? check_file_here(path) : check_file_bounded(path);
    if (key) verdicts().keep(*key, verdict);
    return verdict;
}

}  // namespace telka_desktop_lib::store::pdf_forms
