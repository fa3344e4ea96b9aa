#include "store/records/chunk.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "json/json_write.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/text_steps.hpp"

namespace telka_desktop_lib::store::chunk {

namespace ts = textsteps;
namespace json = ipc::json;
using parse::ExtractedItem;

ChunkSizing chunk_sizing(std::uint32_t input_budget) {
    ChunkSizing s;
    s.size = std::min<std::uint64_t>(input_budget / 2, 10'000);
    s.overlap = std::min<std::uint64_t>(std::max<std::uint64_t>(s.size / 12, 200), 800);
    return s;
}

// ---- planning ------------------------------------------------------------------

namespace {

struct Planner {
    std::uint64_t overlap;
    std::vector<TextChunk> chunks;
    std::string buffer;
    std::uint64_t buffer_chars = 0;
    std::vector<std::uint32_t> pages;
    std::uint64_t chunk_chars = 0;
    std::string carry;

    void push_chunk() {
        std::string text = std::move(buffer);
        buffer.clear();
        buffer_chars = 0;
        if (util::is_blank(text)) {
            pages.clear();
            chunk_chars = 0;
            return;
        }
        carry = ts::last_chars(text, overlap);
        TextChunk c;
        c.text = std::move(text);
        c.pages = std::move(pages);
        c.chars = chunk_chars;
        c.index = static_cast<std::uint32_t>(chunks.size() + 1);
        chunks.push_back(std::move(c));
        pages.clear();
        chunk_chars = 0;
    }
};

bool has_keyed_section(std::string_view page_text) {
    std::string joined;
    auto lines = rules::collect_split(page_text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) joined += '\n';
        joined.append(lines[i]);
    }
    for (const auto& s : rules::find_sections(joined, 0))
        if (!s.key.empty()) return true;
    return false;
}

}  // namespace

ChunkPlan build_coverage(const extract::ExtractedDoc& doc, std::uint64_t size, std::uint64_t overlap) {
    ChunkPlan plan;
    Coverage& cov = plan.coverage;
    cov.anchor_kind = util::lower_ascii(doc.kind) == "docx" ? "segment" : "page";
    const char* unit = cov.anchor_kind == "segment" ? "段" : "页";
    for (const auto& p : doc.pages) {
        std::string_view t = util::trim_ws(p.text);
        if (!t.empty()) ++cov.total_units;
        cov.total_chars += ts::chars(t);
    }
    const std::uint64_t threshold = size * 6 / 10;
    Planner pl{overlap, {}, {}, 0, {}, 0, {}};
    for (const auto& p : doc.pages) {
        std::string_view t = util::trim_ws(p.text);
        if (t.empty()) continue;
        std::string block = "\n[第" + std::to_string(p.page) + unit + "]\n";
        block += t;
        std::uint64_t page_chars = ts::chars(t);
        std::uint64_t block_chars = ts::chars(block);
        if (!pl.buffer.empty() && pl.buffer_chars + block_chars > size) {
            pl.push_chunk();
            if (pl.chunks.size() >= kMaxChunks) break;
        }
        if (pl.buffer.empty() && !pl.carry.empty()) {
            pl.buffer = pl.carry + "\n";
            pl.buffer_chars = ts::chars(pl.buffer);
        }
        pl.buffer += block;
        pl.buffer_chars += block_chars;
        pl.pages.push_back(p.page);
        pl.chunk_chars += page_chars;
        cov.covered_chars += page_chars;
        ++cov.covered_units;
        if (pl.buffer_chars >= threshold && has_keyed_section(t)) {
            pl.push_chunk();
            if (pl.chunks.size() > kMaxChunks - 1) break;
        }
    }
    if (!util::is_blank(pl.buffer) && pl.chunks.size() < kMaxChunks) pl.push_chunk();
    for (auto& c : pl.chunks) c.total = static_cast<std::uint32_t>(pl.chunks.size());
    plan.chunks = std::move(pl.chunks);
    cov.chunks = static_cast<std::uint32_t>(plan.chunks.size());
    cov.failed_chunks = 0;
    cov.ocr_pages = static_cast<std::uint32_t>(doc.ocr_recovered.size());
    cov.unreadable_pages = static_cast<std::uint32_t>(doc.ocr_pages.size());
    cov.garbled_pages = static_cast<std::uint32_t>(extract::unusable_layer_pages(doc).size());
    cov.truncated = cov.covered_units < cov.total_units;
    coverage_advice(cov);
    return plan;
}

std::string scan_page_notes(const Coverage& c, std::string_view unit) {
    std::string u(unit), out;
    if (c.ocr_pages > 0)
        out += "其中 " + std::to_string(c.ocr_pages) + " " + u + "的文字是 AI 看图识别出来的，可能有错字 —— 由这些" + u +
               "抽出的条目已自动标为「存疑」，请对照原图核对。";
    const std::string rest = "其中的评分点 / 资格项 / 废标项**不在**本次结果里，可在下方「扫描页」处用 AI 识别后重新解析。";
    if (c.unreadable_pages > 0 && c.garbled_pages == 0)
        out += "另有 " + std::to_string(c.unreadable_pages) + " " + u + "没有文字层且未识别，" + rest;
    else if (c.unreadable_pages > 0)
        out += "另有 " + std::to_string(c.unreadable_pages) + " " + u + "没有读出文字（其中 " +
               std::to_string(c.garbled_pages) + " " + u + "的文字层乱码、无法使用）且未识别，" + rest;
    return out;
}

void coverage_advice(Coverage& c) {
    const char* unit = c.anchor_kind == "segment" ? "段" : "页";
    std::string note;
    if (c.truncated) {
        std::uint64_t percent =
            c.total_chars == 0 ? 100 : std::min<std::uint64_t>(c.covered_chars * 100 / c.total_chars, 100);
        note = "⚠ 本次解析只覆盖了 " + std::to_string(c.covered_units) + "/" + std::to_string(c.total_units) + " " +
               unit + "（约 " + std::to_string(c.covered_chars) + " 字 / 共 " + std::to_string(c.total_chars) + " 字，" +
               std::to_string(percent) + "%）。";
        if (c.failed_chunks > 0)
            note += "其中 " + std::to_string(c.failed_chunks) +
                    " 块抽取失败（已重试），这些页的评分点、废标项**没有**进入结果。";
        note += "评标办法、技术规格、废标条款常在文件中后部，请到「解析结果」左栏核对未覆盖的部分，必要时重新解析或按章节拆分文件后分别解析。";
    } else {
        note = "本次解析覆盖了全文 " + std::to_string(c.total_units) + " " + unit + "（" + std::to_string(c.total_chars) +
               " 字），分 " + std::to_string(c.chunks) + " 块送模型抽取。";
    }
    note += scan_page_notes(c, unit);
    c.note = std::move(note);
}

std::string serialize_coverage(const Coverage& c) {
    json::Writer w;
    w.begin_object();
    w.key("totalUnits"), w.value(static_cast<std::uint64_t>(c.total_units));
    w.key("coveredUnits"), w.value(static_cast<std::uint64_t>(c.covered_units));
    w.key("totalChars"), w.value(c.total_chars);
    w.key("coveredChars"), w.value(c.covered_chars);
    w.key("chunks"), w.value(static_cast<std::uint64_t>(c.chunks));
    w.key("failedChunks"), w.value(static_cast<std::uint64_t>(c.failed_chunks));
    w.key("truncated"), w.value(c.truncated);
    w.key("anchorKind"), w.value(c.anchor_kind);
    w.key("ocrPages"), w.value(static_cast<std::uint64_t>(c.ocr_pages));
    w.key("unreadablePages"), w.value(static_cast<std::uint64_t>(c.unreadable_pages));
    w.key("note"), w.value(c.note);
    w.end_object();
    return std::move(w).take();
}

ParseEstimate plan_parse_cost(const std::vector<TextChunk>& chunks, std::uint64_t total_chars) {
    ParseEstimate e;
    const std::uint64_t n = chunks.size();
    for (const auto& c : chunks) e.sent_chars += ts::chars(c.text);
    e.total_chars = total_chars;
    e.chunks = static_cast<std::uint32_t>(n);
    e.est_tokens = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(e.sent_chars + 900 * n, std::numeric_limits<std::uint32_t>::max()));
    e.est_secs_min = static_cast<std::uint32_t>(3 * n);
    e.est_secs_max = static_cast<std::uint32_t>(15 * n);
    e.needs_confirm = n > 5;
    char lo[32], hi[32];
    std::snprintf(lo, sizeof lo, "%.1f", e.est_secs_min / 60.0);
    std::snprintf(hi, sizeof hi, "%.1f", e.est_secs_max / 60.0);
    e.note = "这份文件约 " + std::to_string(total_chars) + " 字，将分 " + std::to_string(n) + " 块送模型抽取（即调用 " +
             std::to_string(n) + " 次），预计耗时 " + lo + "~" + hi + " 分钟、消耗约 " + std::to_string(e.est_tokens) +
             " 输入 token。";
    return e;
}

std::string serialize_estimate(const ParseEstimate& e) {
    json::Writer w;
    w.begin_object();
    w.key("totalChars"), w.value(e.total_chars);
    w.key("sentChars"), w.value(e.sent_chars);
    w.key("chunks"), w.value(static_cast<std::uint64_t>(e.chunks));
    w.key("estTokens"), w.value(static_cast<std::uint64_t>(e.est_tokens));
    w.key("estSecsMin"), w.value(static_cast<std::uint64_t>(e.est_secs_min));
    w.key("estSecsMax"), w.value(static_cast<std::uint64_t>(e.est_secs_max));
    w.key("needsConfirm"), w.value(e.needs_confirm);
    w.key("note"), w.value(e.note);
    w.end_object();
    return std::move(w).take();
}

// ---- merging and de-duplication ------------------------------------------------------

namespace {

bool is_ascii_punct(char32_t c) { return c >= 0x21 && c <= 0x7E && !std::isalnum(static_cast<int>(c)); }

std::string content_key(const ExtractedItem& it) {
    if (it.category != "docReq" && it.category != "qualification" && it.category != "invalid" &&
        it.category != "scoring")
        return {};
    std::string t = patterns::chunk::clause_number().remove_first(util::trim_ws(it.content));
    static const std::u32string kMarks = U"，。、；：（）【】“”‘’《》";
    std::string rest;
    std::size_t n = 0;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t at = i;
        char32_t c = util::utf8_next(t, i);
        if (util::is_white_space(c) || is_ascii_punct(c) || kMarks.find(c) != std::u32string::npos) continue;
        rest.append(t, at, i - at);
        ++n;
    }
    if (n < 16) return {};
    return it.category + '\x01' + rest;
}

std::string primary_key(const ExtractedItem& it) {
    std::string tk = parse::match_key(it.title);
    if (!tk.empty()) return it.category + '\x01' + tk;
    // A separator of its own keeps a content-made key apart from any title key.
    return it.category + '\x02' + "#" + util::take_chars(parse::match_key(it.content), 40);
}

bool merge_into(ExtractedItem& k, const ExtractedItem& d) {
    bool changed = false;
    if (!ts::contains(k.extra_json, "\"rule\":\"w14-") && ts::chars(d.content) > ts::chars(k.content)) {
        k.content = d.content;
        changed = true;
    }
    if (d.source_page && (!k.source_page || *d.source_page < *k.source_page)) {
        k.source_page = d.source_page;
        changed = true;
    }
    if (k.extra_json.empty() && !d.extra_json.empty()) {
        k.extra_json = d.extra_json;
        changed = true;
    }
    if (k.source_quote.empty() && !d.source_quote.empty()) {
        k.source_quote = d.source_quote;
        changed = true;
    }
    return changed;
}

}  // namespace

std::string comparable_title(std::string_view title) {
    std::string t = patterns::chunk::bracket_note().remove_all(title);
    t = util::trim_ws_copy(t);
    t = patterns::chunk::clause_number().remove_first(t);
    std::string out;
    for (std::size_t i = 0; i < t.size();) {
        std::size_t at = i;
        char32_t c = util::utf8_next(t, i);
        if (util::is_white_space(c) || is_ascii_punct(c)) continue;
        out.append(t, at, i - at);
    }
    return out;
}

DedupResult dedup_items(const std::vector<std::vector<ExtractedItem>>& lists) {
    DedupResult r;
    std::unordered_map<std::string, std::size_t> by_title;
    std::unordered_map<std::string, std::vector<std::size_t>> by_content;
    for (const auto& list : lists) {
        for (const auto& it : list) {
            std::string pk = primary_key(it);
            auto t = by_title.find(pk);
            std::optional<std::size_t> target;
            if (t != by_title.end()) target = t->second;
            std::string ck = content_key(it);
            if (!target && !ck.empty()) {
                auto c = by_content.find(ck);
                if (c != by_content.end()) {
                    bool title_test = it.category == "docReq" || it.category == "scoring";
                    if (!title_test) {
                        target = c->second.front();
                    } else {
                        std::string mine = comparable_title(it.title);
                        for (std::size_t pos : c->second) {
                            std::string theirs = comparable_title(r.items[pos].title);
                            if (!mine.empty() && !theirs.empty() && (ts::contains(mine, theirs) || ts::contains(theirs, mine))) {
                                target = pos;
                                break;
                            }
                        }
                    }
                }
            }
            if (target) {
                ++r.merged;
                if (merge_into(r.items[*target], it)) ++r.enriched;
                continue;
            }
            std::size_t pos = r.items.size();
            r.items.push_back(it);
            by_title.emplace(std::move(pk), pos);
            if (!ck.empty()) by_content[ck].push_back(pos);
        }
    }
    r.kept = r.items.size();
    return r;
}

ChunkMerge merge_chunk_outputs(const std::vector<ChunkOutput>& outputs, Coverage& coverage) {
    ChunkMerge m;
    std::vector<std::vector<ExtractedItem>> lists;
    for (const auto& o : outputs) {
        if (const auto* failure = std::get_if<std::string>(&o.result)) {
            ++coverage.failed_chunks;
            coverage.covered_units = coverage.covered_units > o.units ? coverage.covered_units - o.units : 0;
            coverage.covered_chars = coverage.covered_chars > o.chars ? coverage.covered_chars - o.chars : 0;
            m.warnings.push_back("第 " + std::to_string(o.index) + "/" + std::to_string(o.total) + " 块（原文 " + o.label +
                                 "）抽取失败：" + *failure + "。该部分的评分点/废标项**没有**进入结果，其余部分照常。");
            continue;
        }
        lists.push_back(std::get<std::vector<ExtractedItem>>(o.result));
    }
    m.dedup = dedup_items(lists);
    return m;
}

}  // namespace telka_desktop_lib::store::chunk
