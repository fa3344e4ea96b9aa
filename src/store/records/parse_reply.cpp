// Reading the model's extraction answer into items: the JSON object is found
// inside whatever the model wrapped around it, values are taken loosely, pages
// are range-checked, quotes are looked up in the very text the model saw and
// the page is taken from where the quote really stands.
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "store/records/parse.hpp"
#include "store/records/parse_raw.hpp"
#include "store/rules/patterns.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/text_steps.hpp"
#include "util/iter.hpp"

namespace telka_desktop_lib::store::parse {

namespace ts = textsteps;
namespace json = ipc::json;

// ---- source quotes ------------------------------------------------------------

std::u32string halfwidth(std::string_view text) {
    std::u32string out;
    iter::HalfwidthChars hc(text);
    while (auto c = iter::next_halfwidth_char(hc)) out.push_back(*c);
    return out;
}

AnchoredText anchor_text(std::string_view chunk_text, std::uint32_t max_page) {
    AnchoredText a;
    std::optional<std::uint32_t> page;
    auto append = [&](std::string_view part) {
        const auto base = static_cast<std::uint32_t>(part.data() - chunk_text.data());
        iter::HalfwidthChars hc(part);
        while (auto c = iter::next_halfwidth_char(hc)) {
            a.chars.push_back(*c);
            a.pages.push_back(page);
            a.bytes.emplace_back(base + static_cast<std::uint32_t>(hc.last_start()), base + static_cast<std::uint32_t>(hc.last_end()));
        }
    };
    std::size_t prev = 0;
    for (const auto& m : patterns::parse::anchor_mark().find_all(chunk_text)) {
        // The chunk's own marks stand on lines of their own and name its pages; the
        // same letters inside a page's text ("详见[第0页]") are that page's text.
        bool own_line = (m.start() == 0 || chunk_text[m.start() - 1] == '\n') &&
                        (m.end() == chunk_text.size() || chunk_text[m.end()] == '\n');
        auto named = rules::match_as_u32(m.str(chunk_text, 1));
        if (!own_line || (named && (*named == 0 || (max_page != 0 && *named > max_page)))) continue;
        append(chunk_text.substr(prev, m.start() - prev));
        page = named;
        prev = m.end();
    }
    append(chunk_text.substr(prev));
    return a;
}

std::string verbatim_at(std::string_view chunk_text, const AnchoredText& a, std::size_t at, std::size_t length) {
    if (at >= a.chars.size() || length == 0) return {};
    std::size_t last = std::min(at + length, a.chars.size()) - 1;
    while (last > at && a.pages[last] != a.pages[at]) --last;  // the part on the quote's first page
    std::string_view span = chunk_text.substr(a.bytes[at].first, a.bytes[last].second - a.bytes[at].first);
    // Up to a Word heading line inside it: a heading mark is no part of a quote.
    for (std::size_t nl = span.find('\n'); nl != std::string_view::npos; nl = span.find('\n', nl + 1))
        if (structure::heading_mark(util::trim_ws(span.substr(nl + 1))) > 0) {
            span = span.substr(0, nl);
            break;
        }
    return std::string(span);
}

QuotePieces::QuotePieces(std::string_view quote) {
    std::string q = util::replace_all(quote, "...", "…");
    std::size_t start = 0;
    while (true) {
        std::size_t at = q.find("…", start);
        parts_.push_back(q.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + std::string_view("…").size();
    }
}

std::optional<std::u32string> QuotePieces::next() {
    while (i_ < parts_.size()) {
        std::u32string p = halfwidth(parts_[i_++]);
        if (!p.empty()) return p;
    }
    return std::nullopt;
}

std::vector<std::size_t> find_quote_positions(const std::u32string& text, std::string_view quote) {
    std::vector<std::u32string> pieces;
    QuotePieces qp(quote);
    while (auto p = next_quote_piece(qp)) pieces.push_back(std::move(*p));
    if (pieces.empty()) return {};
    std::size_t total = 0;
    for (const auto& p : pieces) total += p.size();
    if (total <= 5) return {};
    std::vector<std::size_t> out;
    if (pieces.size() == 1) {
        for (std::size_t at = text.find(pieces[0]); at != std::u32string::npos; at = text.find(pieces[0], at + 1))
            out.push_back(at);
        return out;
    }
    for (const auto& p : pieces)
        if (p.size() < 4) return {};
    std::size_t first = text.find(pieces[0]);
    if (first == std::u32string::npos) return {};
    std::size_t pos = first + pieces[0].size();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        std::size_t at = text.find(pieces[i], pos);
        if (at == std::u32string::npos) return {};
        pos = at + pieces[i].size();
    }
    return {first};
}

// ---- raw records ---------------------------------------------------------------

Result<std::vector<RawItem>> parse_raw_items(json::Reader& r) {
    std::vector<RawItem> out;
    VORLA_CHECK(json::read_value(r, out));
    return out;
}

namespace {

std::string value_text(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number() || v.is_boolean()) {
        json::Writer w;
        w.value(v);
        return w.text();
    }
    return {};
}

std::optional<std::int64_t> clamp_page(double d) {
    if (std::isnan(d)) return std::nullopt;
    d = std::trunc(d);
    if (d >= 9.223372036854775807e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.223372036854775808e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

std::optional<std::int64_t> value_page(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) return clamp_page(v.get<double>());
    if (v.is_string()) {
        auto nums = find_numbers(v.get_ref<const std::string&>());
        if (nums.empty()) return std::nullopt;
        return clamp_page(nums[0]);
    }
    return std::nullopt;
}

std::string extras_of(const RawItem& it) {
    if (!it.score && !it.weight) return {};
    json::Writer w;
    w.begin_object();
    if (it.score) {
        w.key("score");
        w.value(*it.score);
    }
    if (it.weight) {
        w.key("weight");
        w.value(*it.weight);
    }
    w.end_object();
    return std::move(w).take();
}

const std::vector<RawItem>& member_of(const SixRaw& s, std::string_view key) {
    if (key == "basic") return s.basic;
    if (key == "qualification") return s.qualification;
    if (key == "scoring") return s.scoring;
    if (key == "invalid") return s.invalid;
    if (key == "docReq") return s.doc_req;
    return s.materials;
}

bool moves_to_invalid(std::string_view content) {
    for (std::string_view w : {"响应无效", "投标无效", "无效投标", "无效响应", "否决投标", "作无效处理", "不予通过"})
        if (ts::contains(content, w)) return true;
    return false;
}

bool is_note_title(std::string_view title) {
    std::string t = util::trim_ws_copy(title);
    while (true) {
        if (!t.empty() && t.back() == ':') t.pop_back();
        else if (t.size() >= 3 && t.compare(t.size() - 3, 3, "：") == 0) t.resize(t.size() - 3);
        else break;
    }
    for (std::string_view w : {"注", "备注", "说明", "注意事项", "其他说明", "特别说明"})
        if (t == w) return true;
    return false;
}

}  // namespace

Result<ParsedReply> parse_reply(std::string_view reply, std::uint32_t max_page, std::string_view chunk_text) {
    std::size_t open = reply.find('{');
    std::size_t close = reply.rfind('}');
    if (open == std::string_view::npos || close == std::string_view::npos || close <= open)
        return err("LLM 响应中未找到 JSON 对象");
    auto six = json::read_text<SixRaw>(reply.substr(open, close - open + 1));
    if (!six.ok()) return err("解析六类 JSON 失败: " + six.error());

    ParsedReply out;
    std::uint64_t out_of_range = 0;
    std::int64_t largest = 0;
    for (const auto& cat : categories()) {
        for (const auto& raw : member_of(*six, cat.key)) {
            ExtractedItem it;
            it.category = cat.key;
            // Word heading marks the model copied from the text ("# ▲1.…") are no part of an item.
            it.title = structure::strip_heading_marks(value_text(raw.title));
            it.content = structure::strip_heading_marks(value_text(raw.content));
            if (util::is_blank(it.title) && util::is_blank(it.content)) continue;
            it.extra_json = extras_of(raw);
            it.source_page = value_page(raw.source_page);
            if (it.source_page && (*it.source_page < 1 || (max_page != 0 && *it.source_page > max_page))) {
                ++out_of_range;
                largest = std::max(largest, *it.source_page);
                it.source_page.reset();
            }
            it.source_quote = util::trim_ws_copy(structure::strip_heading_marks(value_text(raw.source_quote)));
            out.items.push_back(std::move(it));
        }
    }

    AnchoredText anchored = anchor_text(chunk_text, max_page);
    for (auto& it : out.items) {
        std::vector<std::size_t> pos;
        if (!it.source_quote.empty()) {
            pos = find_quote_positions(anchored.chars, it.source_quote);
            if (pos.empty()) {
                it.source_quote.clear();
                ++out.dropped;
            }
        }
        if (it.source_quote.empty()) {
            pos = find_quote_positions(anchored.chars, it.content);
            if (pos.empty()) continue;
            it.source_quote = util::trim_ws_copy(it.content);
        }
        // The quote as the page has it (the model may change blanks and full-width forms): its first piece.
        {
            QuotePieces qp(it.source_quote);
            if (auto first = next_quote_piece(qp)) {
                std::string exact = util::trim_ws_copy(verbatim_at(chunk_text, anchored, pos[0], first->size()));
                if (!exact.empty()) it.source_quote = std::move(exact);
            }
        }
        ++out.verified;
        std::vector<std::uint32_t> pages;
        for (auto p : pos)
            if (anchored.pages[p]) pages.push_back(*anchored.pages[p]);
        if (pages.empty()) continue;
        bool keep = false;
        if (it.source_page)
            for (auto p : pages)
                if (static_cast<std::int64_t>(p) == *it.source_page) keep = true;
        if (!keep) {
            it.source_page = pages[0];
            ++out.paged;
        }
    }

    std::uint64_t moved = 0;
    for (auto& it : out.items) {
        if (it.category != "scoring") continue;
        std::string score = util::trim_ws_copy(extra_score(it.extra_json));
        if (!score.empty() && score != "-") continue;
        if (moves_to_invalid(it.content)) {
            it.category = "invalid";
            ++moved;
        } else if (is_note_title(it.title)) {
            it.category = "docReq";
            ++moved;
        }
    }
    if (moved > 0)
        out.notes.push_back("评分表里有 " + std::to_string(moved) +
                            " 条没有分值的行不是评分点（「不满足即无效」的实质性要求、备注说明），已分别改归「无效标与废标项」「投标文件要求」，请到对应分类核对。");
    // The model's veto / ★ items pass the rule layer's filter: denied wording, another sheet's
    // invalidity, a contents line, a bare head or a sentence about the marks is no item.
    std::uint64_t unsound = 0;
    std::erase_if(out.items, [&](const ExtractedItem& it) {
        if (it.category != "invalid") return false;
        bool bad = !rules::clause_rejection(util::is_blank(it.content) ? it.title : it.content).empty();
        unsound += bad;
        return bad;
    });
    if (unsound > 0)
        out.notes.push_back("模型给出的「无效标与废标项」有 " + std::to_string(unsound) +
                            " 条不是废标条款（否定措辞如「不做废标」、评分表或单项的无效、目录行、残缺的标题、只讲 ★ / ▲ 记号含义或计分的说明、只讲扣分或不影响有效性的评分说明、采购人评审成交的程序或项目废标重新招标的经过），已剔除。");
    if (out_of_range > 0)
        out.notes.push_back("模型给出的原文位置有 " + std::to_string(out_of_range) + " 处超出实际范围（本文件有效范围 1~" +
                            std::to_string(max_page) + "，出现过 " + std::to_string(largest) +
                            "），这些条目已去掉溯源位置、内容照常保留，请人工核对原文出处。");
    return out;
}

}  // namespace telka_desktop_lib::store::parse
