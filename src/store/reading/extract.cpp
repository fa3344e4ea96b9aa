#include "store/reading/extract.hpp"

#include <malloc.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "base/limits.hpp"
#include "json/json_write.hpp"
#include "store/reading/docx.hpp"
#include "store/reading/legacy_doc.hpp"
#include "store/reading/ofd_reader.hpp"
#include "store/reading/page_spill.hpp"
#include "store/reading/page_workers.hpp"
#include "store/reading/pdf_fallback.hpp"
#include "store/reading/pdf_font_plan.hpp"
#include "store/reading/pdf_forms.hpp"
#include "store/reading/pdf_view.hpp"
#include "store/reading/pdfium.hpp"
#include "store/reading/pdfium_bounded.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::extract {

namespace {

constexpr const char* kCancelled = job::kCancelledMarker;

// The time cap of one reading step; its message names the step.
struct ReadDeadline {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int secs = kReadSeconds;
    std::chrono::steady_clock::time_point end() const { return start + std::chrono::seconds(secs); }
    Status check(const char* label) const {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(secs)) return err(time_cap_text(label));
        return {};
    }
};

std::string too_many_pages(uint64_t n) {
    return "该 PDF 声明 " + std::to_string(n) + " 页，超过 " + std::to_string(kMaxPages) +
           " 页上限，已拒绝解析（正常招标文件不会到这个量级）";
}

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0 || (n == 1 && c < 0xC2)) return false;
        for (int k = 1; k <= n; ++k) {
            if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += static_cast<size_t>(n) + 1;
    }
    return true;
}

// The share rule for glyphs without a Unicode mapping: such characters read as
// plausible ASCII (or nothing at all), so a page made of them has no usable text
// layer even though the garble test cannot see it.
struct UnmappedCount {
    uint32_t n = 0, bad = 0;
    void add(const reading::PageChar& c) {
        if (util::is_white_space(c.cp) || c.cp == 0) return;
        ++n;
        if (c.unmapped) ++bad;
    }
    bool too_many() const { return n >= 20 && static_cast<float>(bad) / static_cast<float>(n) > 0.3f; }
};

// The ruling lines of a page for the layout rebuild (empty past the cap).
std::vector<layout::RuleSegment> page_rules(reading::Page& page, uint32_t page_no, std::vector<std::string>& warnings) {
    RulingLines rl;
    page.each_path([&](const reading::PathBox& p) {
        rl.add_box(p.box.left, p.box.right, p.box.bottom, p.box.top, p.segments);
        if (rl.segments.size() > kMaxRulingSegments) {
            warnings.push_back("第 " + std::to_string(page_no) + " 页线段过多，按线切表跳过本页");
            rl.segments.clear();
            return false;
        }
        return true;
    });
    return std::move(rl.segments);
}

}  // namespace

// One page: its text, whether it is unreadable, and its rebuilt layout. One walk
// over the characters serves both the unmapped-glyph rule and the layout input.
PageOutcome read_page_content(reading::Page& pg, uint32_t page_no, const layout::LayoutOptions& sw) {
    PageOutcome out;
    out.raw.page = page_no;
    out.raw.text = pg.text();
    // A page the reader gave up on (too complex to read within its budget) is an OCR page like one without a
    // text layer; only a layer that was read and found unusable marks the page garbled.
    auto unreadable = [&](std::string why, bool garbled) {
        out.warnings.push_back(std::move(why));
        out.raw.text.clear();
        out.raw.garbled = garbled;
        return out;
    };
    if (auto note = pg.unreadable_note(); !note.empty())
        return unreadable("第 " + std::to_string(page_no) + " 页" + note, false);
    const std::string garbled_text =
        "第 " + std::to_string(page_no) + " 页文本疑似乱码（多半是 Identity-H 缺 ToUnicode），按无文字层处理";
    if (looks_garbled(out.raw.text)) return unreadable(garbled_text, true);
    const bool check_map = pg.char_parts() & reading::kCharUnmapped;
    if (!check_map && !sw.enabled) return out;
    UnmappedCount um;
    // The character buffer is kept per thread: pages reuse its capacity.
    thread_local layout::PageChars pc;
    pc.chars.clear();
    pc.rules.clear();
    bool over = false;
    unsigned parts = (check_map ? reading::kCharUnmapped : 0u) | (sw.enabled ? reading::kCharBox : 0u);
    pg.each_char(parts, [&](const reading::PageChar& c) {
        if (check_map) um.add(c);
        if (!sw.enabled || over) return check_map;
        if (pc.chars.size() >= kMaxLayoutChars) {
            over = true;
            pc.chars.clear();
            return check_map;
        }
        // An engine's own spaces and line breaks stand nowhere on the page; the rebuild spaces words by their gaps.
        if (reading::is_scalar_value(c.cp) && c.has_box && !c.generated) pc.chars.push_back({c.cp, c.box.left, c.box.right, c.box.bottom, c.box.top});
        return true;
    });
    if (check_map && um.too_many()) return unreadable(garbled_text, true);
    if (!sw.enabled) return out;
    if (over) {
        pc.chars.shrink_to_fit();  // a page past the cap leaves no large buffer behind
        out.warnings.push_back("第 " + std::to_string(page_no) + " 页字符数超过版面重建上限（" +
                               std::to_string(kMaxLayoutChars) + "），本页退回原始文本流");
        return out;
    }
    // Character boxes are in unturned page space, so is the height the rebuild needs.
    auto size = pg.size();
    pc.page_height = size.rotation % 2 ? size.width : size.height;
    pc.page_width = size.rotation % 2 ? size.height : size.width;
    if (sw.tables && !pc.chars.empty()) pc.rules = page_rules(pg, page_no, out.warnings);
    auto pl = layout::rebuild_page(pc, sw);
    if (pl.has_lines()) {
        out.layout = std::move(pl);
        // The page text is written from the layout; the raw text only said the page has text.
        if (!util::trim_ws(out.raw.text).empty()) {
            out.raw.text = std::string();
            out.raw.text_in_layout = true;
        }
    }
    return out;
}

namespace {
}  // namespace

std::string time_cap_text(const char* label) {
    return std::string(label) + "耗时超过 " + std::to_string(kReadSeconds) + " 秒上限，已中止（文件可能已损坏或被刻意构造）";
}

void page_progress(const Job& job, uint32_t i, uint32_t n) {
    uint32_t pct = n == 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(std::min(i, n)) * 35 / n);
    job::emit_progress(job, job::StepProgress::make("extract", i, n,
                                                    "正在抽取原文：第 " + std::to_string(i) + "/" + std::to_string(n) + " 页",
                                                    pct));
}

uint64_t page_char_count(std::string_view text) { return layout::count_scalars(util::trim_ws(text)); }

std::string file_extension(const fs::path& path) {
    std::string name = path.filename().string();
    if (name.empty() || name == "..") return "";
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    std::string ext = name.substr(dot + 1);
    for (auto& c : ext) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool looks_garbled(std::string_view text) {
    uint32_t n = 0, u = 0;
    // The common ideographs and ASCII first: nearly every character of a tender is one of them.
    static const uint32_t ranges[][2] = {
        {0x4E00, 0x9FFF}, {0x20, 0x7E},     {0x3000, 0x303F}, {0xFF00, 0xFFEF}, {0xA0, 0xFF},
        {0x2000, 0x206F}, {0x2100, 0x214F}, {0x2150, 0x218F}, {0x2190, 0x21FF}, {0x2460, 0x24FF},
        {0x2500, 0x257F}, {0x25A0, 0x25FF}, {0x2600, 0x26FF}, {0x3400, 0x4DBF}, {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F}};
    for (size_t i = 0; i < text.size();) {
        char32_t c = util::utf8_next(text, i);
        if (util::is_white_space(c)) continue;
        ++n;
        bool usual = false;
        for (const auto& r : ranges) {
            if (c >= r[0] && c <= r[1]) { usual = true; break; }
        }
        if (!usual) ++u;
    }
    return n >= 20 && static_cast<float>(u) / static_cast<float>(n) > 0.3f;
}

uint32_t max_page(const ExtractedDoc& doc) {
    uint32_t m = 0;
    for (const auto& p : doc.pages) m = std::max(m, p.page);
    return m;
}

void RulingLines::add_box(float left, float right, float bottom, float top, int segment_count) {
    float w = right - left, t = top - bottom;
    if (w >= 4 && t <= 2.5f) {
        segments.push_back({(bottom + top) / 2, left, right, true, t});
    } else if (w <= 2.5f && t >= 4) {
        segments.push_back({(left + right) / 2, bottom, top, false, w});
    } else if (w >= 4 && t >= 4 && segment_count < 6) {
        segments.push_back({top, left, right, true});
        segments.push_back({bottom, left, right, true});
        segments.push_back({left, bottom, top, false});
        segments.push_back({right, bottom, top, false});
    } else if (w > 0 && t > 0 && std::min(w, t) <= 1 && std::max(w, t) < 4) {
        // Word closes the gaps where its per-cell border bars meet with small
        // pieces like these; they join the rules they touch.
        if (w >= t) segments.push_back({(bottom + top) / 2, left, right, true, t, true});
        if (t >= w) segments.push_back({(left + right) / 2, bottom, top, false, w, true});
    }
}

VORLA_JSON_DEFINE_WRITE(ExtractedPage, "ExtractedPage",
                        json::req("page", &ExtractedPage::page),
                        json::req("text", &ExtractedPage::text),
                        json::req("charCount", &ExtractedPage::char_count))

VORLA_JSON_DEFINE_WRITE(ExtractedDoc, "ExtractedDoc",
                        json::req("kind", &ExtractedDoc::kind),
                        json::req("pageCount", &ExtractedDoc::page_count),
                        json::req("charCount", &ExtractedDoc::char_count),
                        json::req("pages", &ExtractedDoc::pages),
                        json::req("ocrPages", &ExtractedDoc::ocr_pages),
                        json::req("ocrRecoveredPages", &ExtractedDoc::ocr_recovered),
                        json::req("layout", &ExtractedDoc::layout),
                        json::req("garbledPages", &ExtractedDoc::garbled_pages))

std::vector<uint32_t> unusable_layer_pages(const ExtractedDoc& doc) {
    std::vector<uint32_t> out;
    for (uint32_t p : doc.garbled_pages)
        if (std::find(doc.ocr_pages.begin(), doc.ocr_pages.end(), p) != doc.ocr_pages.end()) out.push_back(p);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// ---- page assembly ----

namespace {

// Page assembly over pages given one at a time (see `PageFetch`).
Result<ExtractedDoc> assemble(const std::string& kind, uint32_t page_count, const std::vector<PageMeta>& metas,
                              const layout::LayoutOptions& sw, const PageFetch& fetch, const PageSink* sink) {
    ExtractedDoc doc;
    doc.kind = kind;
    doc.page_count = page_count;
    for (const auto& m : metas) {
        if (m.ocr) doc.ocr_pages.push_back(m.page);
        if (m.ocr && m.garbled) doc.garbled_pages.push_back(m.page);
    }
    if (!sink) doc.pages.reserve(metas.size());
    size_t nL = 0;
    for (const auto& m : metas) {
        if (m.has_layout) {
            ++nL;
            if (m.multi_column) ++doc.layout.multi_column_pages;
        }
    }
    doc.layout.enabled = sw.enabled && nL > 0;

    std::unordered_set<std::string> hf_keys;
    if (sw.enabled && sw.header_footer && nL >= 3) {
        std::unordered_map<std::string, size_t> counts;
        for (const auto& m : metas) {
            if (!m.has_layout) continue;
            for (const auto& k : m.hf_keys) ++counts[k];
        }
        size_t t = nL - nL / 2;
        if (t < 3) t = 2;
        for (const auto& [k, v] : counts) if (v >= t) hf_keys.insert(k);
    }

    uint64_t tables_total = 0;
    std::string raw_text;
    for (size_t i = 0; i < metas.size(); ++i) {
        ExtractedPage page;
        page.page = metas[i].page;
        const layout::PageLayout* L = nullptr;
        raw_text.clear();
        if (!fetch(i, raw_text, L)) return err("读回第 " + std::to_string(i + 1) + " 页的抽取结果失败");
        if (!L) {
            page.text = std::move(raw_text);
        } else {
            std::unordered_set<uint64_t> removed;
            if (!hf_keys.empty()) {
                for (const auto& c : layout::furniture_candidates(*L)) {
                    if (!hf_keys.count(c.key)) continue;
                    if (!removed.insert(c.line->index).second) continue;
                    ++doc.layout.dropped_count;
                    std::string txt = util::trim_ws_copy(layout::join_cells(*c.line));
                    auto& samples = doc.layout.dropped_header_footer;
                    if (!txt.empty() && samples.size() < 20 &&
                        std::find(samples.begin(), samples.end(), txt) == samples.end()) {
                        samples.push_back(txt);
                    }
                }
            }
            uint64_t page_tables = L->ruling_tables;
            std::string text, wraps;
            bool measured = false;
            for (const auto& block : L->blocks) {
                std::vector<const layout::TextLine*> lines;
                for (const auto& l : block) if (!removed.count(l.index)) lines.push_back(&l);
                if (lines.empty()) continue;
                std::vector<layout::TableBlock> groups;
                if (sw.tables) groups = layout::group_table_rows(lines, L->median_char_height);
                std::string btext, bwraps;
                uint64_t btables = 0;
                size_t gi = 0;
                auto piece = [&](const std::string& s, layout::LineEnd end = layout::LineEnd::Short) {
                    if (!btext.empty()) btext.push_back('\n');
                    btext += s;
                    const char mark = end == layout::LineEnd::Margin ? '1' : end == layout::LineEnd::Short ? '0' : '?';
                    measured = measured || end != layout::LineEnd::Unknown;
                    bwraps.append(static_cast<size_t>(std::count(s.begin(), s.end(), '\n')) + 1, mark);
                };
                for (size_t k = 0; k < lines.size();) {
                    if (gi < groups.size() && groups[gi].start == k) {
                        const auto& g = groups[gi];
                        std::vector<std::vector<std::string>> rows;
                        for (size_t r = g.start; r < g.end; ++r) {
                            std::vector<std::string> cols(g.columns.size());
                            for (const auto& seg : lines[r]->segments) {
                                size_t best = 0;
                                float bd = std::fabs(g.columns[0] - seg.x0);
                                for (size_t c = 1; c < g.columns.size(); ++c) {
                                    float d = std::fabs(g.columns[c] - seg.x0);
                                    if (d < bd) { bd = d; best = c; }
                                }
                                // Escaped once, when the table is written.
                                if (!cols[best].empty()) cols[best] += " ";
                                cols[best] += seg.text;
                            }
                            rows.push_back(std::move(cols));
                        }
                        piece(layout::markdown_table(rows));
                        ++btables;
                        k = g.end;
                        ++gi;
                        continue;
                    }
                    piece(layout::join_spaced(*lines[k]), lines[k]->end);
                    ++k;
                }
                if (util::trim_ws(btext).empty()) continue;
                if (!text.empty()) text.push_back('\n');
                text += btext;
                wraps += bwraps;
                page_tables += btables;
            }
            page.text = std::move(text);
            if (measured) page.wraps = std::move(wraps);
            tables_total += page_tables;
        }
        page.char_count = page_char_count(page.text);
        doc.char_count += page.char_count;
        if (sink) VORLA_CHECK(sink->put(std::move(page)));
        else doc.pages.push_back(std::move(page));
    }
    doc.layout.tables = static_cast<uint32_t>(std::min<uint64_t>(tables_total, UINT32_MAX));
    if (doc.layout.dropped_count > 0) {
        std::string samples;
        for (const auto& s : doc.layout.dropped_header_footer) {
            if (!samples.empty()) samples += "、";
            samples += s;
        }
        spdlog::info("版面重建：剔除页眉页脚 {} 处（样例 {}），多栏页 {} 页，表格 {} 张。             要关掉可设环境变量 VORLA_PDF_LAYOUT=off",
                     doc.layout.dropped_count, samples, doc.layout.multi_column_pages, doc.layout.tables);
    }
    return doc;
}

std::vector<PageMeta> metas_of(const std::vector<RawPage>& raw, const std::vector<std::optional<layout::PageLayout>>& layouts,
                               const layout::LayoutOptions& sw) {
    std::vector<PageMeta> metas;
    metas.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const layout::PageLayout* L = (i < layouts.size() && layouts[i]) ? &*layouts[i] : nullptr;
        metas.push_back(page_meta(raw[i], L, sw));
    }
    return metas;
}

}  // namespace

PageMeta page_meta(const RawPage& raw, const layout::PageLayout* layout, const layout::LayoutOptions& sw) {
    PageMeta m;
    m.page = raw.page;
    m.ocr = raw.garbled || (!raw.text_in_layout && util::trim_ws(raw.text).empty());
    m.garbled = raw.garbled;
    m.has_layout = layout != nullptr;
    m.multi_column = layout && layout->multi_column;
    if (layout && sw.enabled && sw.header_footer) {
        for (const auto& c : layout::furniture_candidates(*layout)) {
            if (!c.counts) continue;  // a line out of place repeats nothing by itself
            if (std::find(m.hf_keys.begin(), m.hf_keys.end(), c.key) == m.hf_keys.end()) m.hf_keys.push_back(c.key);
        }
    }
    return m;
}

Result<ExtractedDoc> assemble_pages_from(const std::string& kind, uint32_t page_count, const std::vector<PageMeta>& metas,
                                         const layout::LayoutOptions& sw, const PageFetch& fetch, const PageSink* sink) {
    return assemble(kind, page_count, metas, sw, fetch, sink);
}

ExtractedDoc assemble_pages(const std::string& kind, uint32_t page_count, const std::vector<RawPage>& raw,
                            const std::vector<std::optional<layout::PageLayout>>& layouts,
                            const layout::LayoutOptions& sw) {
    auto metas = metas_of(raw, layouts, sw);
    auto doc = assemble(kind, page_count, metas, sw, [&](size_t i, std::string& text, const layout::PageLayout*& L) {
        L = (i < layouts.size() && layouts[i]) ? &*layouts[i] : nullptr;
        if (!L) text = raw[i].text;
        return true;
    }, nullptr);
    return std::move(doc).value();
}

ExtractedDoc assemble_pages(const std::string& kind, uint32_t page_count, std::vector<RawPage>&& raw,
                            std::vector<std::optional<layout::PageLayout>>&& layouts, const layout::LayoutOptions& sw) {
    auto metas = metas_of(raw, layouts, sw);
    size_t done = 0;
    auto doc = assemble(kind, page_count, metas, sw, [&](size_t i, std::string& text, const layout::PageLayout*& L) {
        // Each page's text and layout are released once the next page is asked for.
        for (; done < i; ++done) {
            raw[done].text = std::string();
            if (done < layouts.size()) layouts[done].reset();
        }
        L = (i < layouts.size() && layouts[i]) ? &*layouts[i] : nullptr;
        if (!L) text = std::move(raw[i].text);
        return true;
    }, nullptr);
    raw = {};
    layouts = {};
    return std::move(doc).value();
}

// ---- reading through an engine ----

Result<ExtractedDoc> read_pdf(const reading::Engine& engine, const fs::path& path, const Job& job,
                              const layout::LayoutOptions& sw, const PageSink* sink, ForkedRead* info) {
    ReadDeadline dl;
    // What the copies call besides the engine is opened here, never first in a copy.
    PlanPages plan;
    if (&engine == &pdfium::engine()) {
        (void)pdfium::ensure_bound();
        pdf_forms::warm_up_for(path);
        // A file of many embedded font sets is read group by group (its lead looks through QPDF).
        if (pdf_font_plan::worth_planning_file(path)) {
            pdf_forms::warm_up();
            plan = [path](uint32_t pages) { return pdf_font_plan::plan_file(path, pages); };
        }
    } else {
        pdf_fallback::warm_up();
    }
    // The document is opened, and its pages read, only in bounded copies: its
    // cross-reference table and page tree (40 million /Kids entries took 15 GB to
    // open), the look for nested forms and every page are hostile input.
    auto open = [&]() -> Result<std::unique_ptr<reading::Document>> {
        auto opened = engine.open(path);
        if (!opened.ok()) return err("PDF 解析失败: " + opened.error());
        opened.value()->watch(job.cancel.get(), dl.end());
        return opened;
    };
    // Pages wait for assembly in a temporary file: memory stays flat in the page count.
    std::optional<PageSpill> spill;
    uint32_t n = 0;
    auto on_count = [&](uint32_t pages) -> Status {
        if (pages > kMaxPages) return err(too_many_pages(pages));
        n = pages;
        spill.emplace(pages);
        return {};
    };
    VORLA_CHECK(read_pages_bounded(open, kMaxPages, sw, job, dl.end(), on_count,
                                   [&](PageOutcome&& po) { spill->put(std::move(po), sw); }, info, plan));
    return assemble_spilled("pdf", n, *spill, sw, sink);
}

Result<ExtractedDoc> read_pdf_with_pdfium(const fs::path& path, const Job& job, const layout::LayoutOptions& sw,
                                          const PageSink* sink, ForkedRead* info) {
    if (!valid_utf8(path.native())) return err("PDF 路径含无法处理的字符");
    auto doc = read_pdf(pdfium::engine(), path, job, sw, sink, info);
    // PDFium's per-document memory was freed in this thread's malloc arena, where
    // the answer, written on other threads, cannot reuse it: hand it back now.
    ::malloc_trim(0);
    return doc;
}

// The fall-back reader's character positions are estimates: its pages keep the
// reader's own line text, without the layout rebuild.
Result<ExtractedDoc> read_pdf_fallback(const fs::path& path, const Job& job, const PageSink* sink) {
    if (job.cancelled()) return err(kCancelled);
    return read_pdf(pdf_fallback::engine(), path, job, layout::LayoutOptions::all_off(), sink);
}

// ---- dispatcher ----

namespace {

// A document read whole handed to the sink page by page (kinds read in one piece).
Result<ExtractedDoc> to_sink(Result<ExtractedDoc> r, const PageSink* sink) {
    if (!sink || !r.ok()) return r;
    auto pages = std::move(r.value().pages);
    r.value().pages = {};
    for (auto& p : pages) {
        VORLA_CHECK(sink->put(std::move(p)));
        p = ExtractedPage{};  // each page's text is let go once the sink has it
    }
    return r;
}

}  // namespace

Result<ExtractedDoc> extract_document_cancellable(const fs::path& path, const Job& job, const PageSink* sink) {
    std::string ext = file_extension(path);
    if (ext == "xls" || ext == "xlsx" || ext == "csv") {
        return err("表格文件（." + ext + "）本版本仅作附件保存，不参与要点抽取；请上传 PDF / OFD / DOCX 版招标文件");
    }
    if (ext != "pdf" && ext != "ofd" && ext != "docx" && ext != "doc") {
        return err("暂不支持的文件类型: ." + ext + "（支持 PDF / OFD / DOCX / DOC）");
    }
    VORLA_CHECK(limits::check_file_size(path, "该文件"));
    if (ext == "docx") return to_sink(read_docx(path, job), sink);
    if (ext == "doc") return to_sink(read_legacy_doc(path, job), sink);
    if (job.cancelled()) return err(kCancelled);
    auto sw = layout::options_from_env();
    if (ext == "ofd") {
        return to_sink(read_ofd(path, job, sw), sink);
    }
    if (&reading::pdf_engine() == &pdf_fallback::engine()) return read_pdf_fallback(path, job, sink);
    ForkedRead info;
    auto r = read_pdf_with_pdfium(path, job, sw, sink, &info);
    if (r.ok()) return r;
    if (job::is_cancelled_error(r.error())) return r;
    // The open itself met the copy's bounds (a page tree of tens of millions of
    // entries): the fall-back reader's QPDF would parse the same tree.
    if (!info.opened && pdf_view::is_aborted(r.error())) return r;
    spdlog::warn("pdfium 读取 PDF 失败（{}），改用备用读取器再试一次", r.error());
    if (sink && sink->restart) sink->restart();
    auto fb = read_pdf_fallback(path, job, sink);
    if (fb.ok()) return fb;
    if (job::is_cancelled_error(fb.error())) return fb;
    return r;
}

Result<ExtractedDoc> extract_document(const fs::path& path) {
    Job fresh;
    fresh.cancel = std::make_shared<std::atomic<bool>>(false);
    return extract_document_cancellable(path, fresh);
}

}  // namespace telka_desktop_lib::store::extract
