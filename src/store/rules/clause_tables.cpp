#include "store/rules/clause_tables.hpp"

#include <algorithm>
#include <array>

#include "store/rules/patterns.hpp"
#include "store/rules/text_steps.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::rules::cltable {

namespace sx = structure;
namespace ts = textsteps;

namespace {

bool fewer_chars_than(std::string_view s, std::size_t n) { return !ts::more_chars_than(s, n - 1); }

std::string compact(std::string_view s) { return util::remove_white_space(s); }

// A tab-separated paragraph's parts, trimmed, the empty ones left out.
std::vector<std::string> tab_parts(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t tab = text.find('\t', from);
        std::string part = util::trim_ws_copy(text.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (!part.empty()) out.push_back(std::move(part));
        if (tab == std::string_view::npos) break;
        from = tab + 1;
    }
    return out;
}

// A cell that only numbers its row or the sheet's clause ("3", "27.8", "27.9.2", "（4）", "五、").
bool number_cell(std::string_view cell) {
    cell = util::trim_ws(cell);
    if (cell.empty() || ts::more_chars_than(cell, 8)) return false;
    if (std::all_of(cell.begin(), cell.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) return true;
    auto num = sx::read_numbering(std::string(cell) + "、");
    return num.scheme != sx::Scheme::None && num.title_at >= cell.size();
}

// A leading bracketed number the layout spread over blanks ("（ 12 ） 招标文件…" → "（12）招标文件…").
std::string tight_number(std::string_view text) {
    text = util::trim_ws(text);
    for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"（", "）"}, {"(", ")"}, {"（", ")"}, {"(", "）"}}) {
        if (!text.starts_with(open)) continue;
        std::string_view rest = util::trim_ws(text.substr(open.size()));
        std::size_t d = 0;
        while (d < rest.size() && rest[d] >= '0' && rest[d] <= '9') ++d;
        if (d == 0 || d > 2) return std::string(text);
        std::string_view after = util::trim_ws(rest.substr(d));
        if (!after.starts_with(close)) return std::string(text);
        return std::string(open) + std::string(rest.substr(0, d)) + std::string(close) +
               std::string(util::trim_ws(after.substr(close.size())));
    }
    return std::string(text);
}

// The value of the last item a text numbers: its own number, and one more for each item after it that
// goes on in its form ("（11）…；（12）…" → 12); 0 when it starts with no number.
int last_value(std::string_view text) {
    auto num = sx::read_numbering(text);
    if (num.scheme == sx::Scheme::None || num.scheme == sx::Scheme::Chapter || num.scheme == sx::Scheme::Attachment) return 0;
    auto il = sx::inline_list(text);
    if (il && il->head_end == 0) return num.value() + static_cast<int>(il->items.size()) - 1;
    return num.value();
}

// Whether a text ends a sentence or a head ("。", "；", "：").
bool ends_sentence(std::string_view t) {
    t = util::trim_ws(t);
    for (std::string_view e : {"。", "；", ";", "：", ":", "！", "？"})
        if (t.ends_with(e)) return true;
    return false;
}

bool same_cells(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size() || a.empty()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (compact(a[k]) != compact(b[k])) return false;
    return true;
}

// Whether a row marks its case as not applying ("不适用", "/", "无", "—").
bool not_applying(std::string_view text) {
    std::string c = compact(text);
    for (std::string_view mark : {"。", "；", ";", "."})
        if (c.ends_with(mark)) c.resize(c.size() - mark.size());
    static constexpr std::array<std::string_view, 12> kNone = {"不适用", "/", "／", "无", "—", "——", "-", "--", "不涉及", "本项目不适用",
                                                               "此项不适用", "N/A"};
    return c.empty() || std::find(kNone.begin(), kNone.end(), c) != kNone.end() ||
           (c.ends_with("不适用") && !ts::more_chars_than(c, 6));
}

// The column a header gives to whether a row applies ("是否适用", "适用情况"), or npos.
std::size_t applies_column(const std::vector<std::string>& header) {
    for (std::size_t k = 0; k < header.size(); ++k)
        if (util::contains_any(compact(header[k]), {"适用", "是否"})) return k;
    return std::string::npos;
}

// A cell that says its row does not apply: "否", "×", "不适用" in the column for it, or a case that ends so
// ("须提供样品（本项目不适用）").
bool marked_off(std::string_view cell) {
    const std::string c = compact(cell);
    return not_applying(c) || c == "否" || c == "×" || c == "✗" || c == "N" || c.ends_with("不适用）") || c.ends_with("不适用)");
}

// The column a header names as the case, or npos: the cases themselves ("否决情形", "无效情况"), else the
// condition a row states ("审查标准", "要求", "条件"), else its matter ("内容", "事项") when nothing else
// does ("审查内容 | 审查标准" gives the standard; the matter reviewed is a row's label).
std::size_t case_column(const std::vector<std::string>& header) {
    static const std::vector<std::vector<std::string_view>> kRanks = {
        {"情形", "情况"},
        {"标准", "要求", "条件", "描述"},
        {"内容", "事项"},
    };
    for (const auto& words : kRanks)
        for (std::size_t k = header.size(); k-- > 0;) {
            const std::string c = compact(header[k]);
            if (util::contains_any(c, {"序号", "编号", "类别", "类型", "分类", "条款号", "适用", "是否"})) continue;
            for (std::string_view w : words)
                if (ts::contains(c, w)) return k;
        }
    return std::string::npos;
}

}  // namespace

// The column heads of the table row `b` stands in: its first row of column names, up to sixty rows back.
std::vector<std::string> column_heads(const sx::TenderStructure& st, std::size_t b) {
    std::vector<std::string> heads;
    for (std::size_t k = b; k-- > 0 && k + 60 > b;) {
        if (!st.blocks[k].table_row) break;
        if (auto cells = cells_of(st, k); names_columns(cells)) heads = std::move(cells);
    }
    return heads;
}

std::vector<std::string> cells_of(const sx::TenderStructure& st, std::size_t b) {
    const auto& blk = st.blocks[b];
    if (blk.contents || blk.first >= st.lines.size()) return {};
    if (blk.table_row) return sx::row_cells(st.lines[blk.first].text);
    if (blk.end != blk.first + 1 || blk.text.find('\t') == std::string::npos) return {};
    auto parts = tab_parts(st.lines[blk.first].text);
    if (parts.size() < 2) return {};
    return parts;
}

std::size_t rows_end(const sx::TenderStructure& st, std::size_t first) {
    const std::vector<std::string> heads = cells_of(st, first);
    std::size_t end = first;
    while (end < st.blocks.size() && end - first < 200) {
        if (is_row(st, end)) {
            ++end;
            continue;
        }
        // Up to two short lines (a running header, a page number) and then the table's first row again: the
        // next page of a PDF, or a text export's page break. A page number alone before more rows is passed too.
        if (end == first) break;
        std::size_t k = end;
        while (k < st.blocks.size() && k - end < 2 && !is_row(st, k) && !ts::more_chars_than(st.blocks[k].text, 40)) ++k;
        if (k == end || k >= st.blocks.size() || !is_row(st, k)) break;
        const bool page_line = k == end + 1 && patterns::rules::page_number_line().test(util::trim_ws(st.blocks[end].text));
        if (!page_line && !same_cells(cells_of(st, k), heads)) break;
        end = k;
    }
    return end;
}

bool names_columns(const std::vector<std::string>& cells) {
    for (const auto& c : cells)
        if (!fewer_chars_than(c, 7) || ts::contains(c, "的") || ts::contains(c, "，") || ts::contains(c, "。")) return false;
    return !cells.empty();
}

std::vector<RowCase> row_cases(const sx::TenderStructure& st, std::size_t first, std::size_t end) {
    std::vector<RowCase> out;
    auto numbered = [&](std::size_t b) {
        auto cells = cells_of(st, b);
        return !cells.empty() && number_cell(cells.front());
    };
    std::vector<std::string> header;
    const std::vector<std::string> outer = first > 0 && st.blocks[first].table_row ? column_heads(st, first) : std::vector<std::string>{};
    std::size_t column = std::string::npos, applies = std::string::npos;
    for (std::size_t b = first; b < end; ++b) {
        auto cells = cells_of(st, b);
        // A line between pages, the column heads repeated (the list's own, or those of the table it stands in).
        if (cells.empty() || same_cells(cells, header) || same_cells(cells, outer)) continue;
        if (b == first && !numbered(b) && ((b + 1 < end && numbered(b + 1)) || names_columns(cells))) {
            header = cells;
            column = case_column(cells);
            applies = applies_column(cells);
            continue;
        }
        // A row marked as not applying, in its column for that or in any cell of its own.
        if (applies != std::string::npos && cells.size() == header.size() && marked_off(cells[applies])) continue;
        if (std::any_of(cells.begin(), cells.end(), [](const std::string& c) {
                const std::string k = compact(c);
                return k == "不适用" || k == "不涉及" || k == "本项目不适用";
            }))
            continue;
        // A numbered case the page broke: its words go on in a row of the next page with no number of its own.
        if (!out.empty() && st.blocks[b].page != st.blocks[out.back().block].page && numbered(out.back().block) && !numbered(b) &&
            (header.empty() || cells.size() < header.size())) {
            std::string more;
            for (const auto& c : cells) more += c;
            out.back().text += more;
            continue;
        }
        RowCase rc;
        rc.block = b;
        std::size_t one = std::string::npos;  // the one cell the condition is
        if (column != std::string::npos && cells.size() == header.size()) {
            one = column;
        } else {
            std::vector<std::size_t> keep;
            for (std::size_t k = 0; k < cells.size(); ++k)
                if (!(k == 0 && number_cell(cells[k]))) keep.push_back(k);
            // A category beside a longer condition ("资格 | 未提供营业执照的").
            const bool longer = std::any_of(keep.begin(), keep.end(), [&](std::size_t k) { return ts::more_chars_than(cells[k], 8); });
            if (longer && keep.size() > 1)
                std::erase_if(keep, [&](std::size_t k) {
                    return !ts::more_chars_than(cells[k], 4) && !ts::contains(cells[k], "的") && !not_applying(cells[k]);
                });
            if (keep.size() == 1) one = keep.front();
            for (std::size_t k : keep) rc.text += (rc.text.empty() ? "" : " ") + cells[k];
        }
        if (one != std::string::npos) {
            rc.text = cells[one];
            rc.quote = cells[one];
        } else {
            rc.quote = sx::block_quote(st, b);
        }
        if (marked_off(rc.text)) continue;
        out.push_back(std::move(rc));
    }
    return out;
}

std::size_t numbered_rows_end(const sx::TenderStructure& st, std::size_t first) {
    std::vector<std::string> heads = column_heads(st, first);
    int want = 1;
    std::size_t k = first;
    for (; k < st.blocks.size() && k - first < 200; ++k) {
        auto cells = cells_of(st, k);
        if (cells.empty() || !st.blocks[k].table_row) break;
        if (k == first && names_columns(cells) && !number_cell(cells.front())) {
            heads = cells;
            continue;
        }
        if (same_cells(cells, heads)) continue;
        auto num = sx::read_numbering(cells.front() + "、");
        if (cells.size() < 2 || !number_cell(cells.front()) || num.values.size() != 1 || num.value() != want) break;
        ++want;
    }
    return want > 2 ? k : first;
}

std::optional<CellList> cell_list(const sx::TenderStructure& st, std::size_t b) {
    const auto first_cells = cells_of(st, b);
    if (first_cells.empty() || !st.blocks[b].table_row) return std::nullopt;
    const std::string& content = first_cells.back();
    CellList cl;
    std::string items;  // the items' text, in the rows' order
    struct Piece {
        std::size_t at, block;
        std::string quote;
    };
    std::vector<Piece> pieces;
    std::string_view c = util::trim_ws(content);
    if (c.ends_with("：") || c.ends_with(":")) {
        cl.head = std::string(c);
    } else {
        std::size_t head_end = 0;
        if (auto il = sx::inline_list(c); il && il->head_end > 0) {
            head_end = il->head_end;
        } else {
            // One item only before the page breaks the cell: the head's colon, then a first number.
            for (std::string_view colon : {"：", ":"})
                if (std::size_t at = c.find(colon); at != std::string_view::npos && !head_end) {
                    auto num = sx::read_numbering(c.substr(at + colon.size()));
                    if (num.value() == 1 && num.scheme != sx::Scheme::Chapter && num.scheme != sx::Scheme::Attachment &&
                        num.scheme != sx::Scheme::None)
                        head_end = at + colon.size();
                }
        }
        if (head_end == 0) return std::nullopt;
        std::string_view head = util::trim_ws(c.substr(0, head_end));
        if (!head.ends_with("：") && !head.ends_with(":")) return std::nullopt;
        cl.head = std::string(head);
        items = std::string(util::trim_ws(c.substr(head_end)));
        pieces.push_back({0, b, content});
    }
    cl.rows.push_back(b);
    // Whether the head's row has a clause number of the sheet's own: a row under it with one starts the next clause.
    bool numbered = first_cells.size() > 1 && number_cell(first_cells.front());
    int last = items.empty() ? 0 : last_value(items);
    std::vector<std::string> heads = column_heads(st, b);  // which a page the table runs onto repeats
    std::uint32_t page = st.blocks[b].page;  // the page of the last row that held the list's words
    std::size_t between = 0;  // lines of a new page kept between the rows (a running header the reading did not know)
    for (std::size_t k = b + 1; k < st.blocks.size() && k - b < 80; ++k) {
        const auto& blk = st.blocks[k];
        auto cells = cells_of(st, k);
        const bool new_page = blk.page != page;
        if (!blk.table_row && new_page && ++between <= 2 && !ts::more_chars_than(blk.text, 40) && k + 1 < st.blocks.size()) {
            cl.rows.push_back(k);
            continue;
        }
        if (cells.empty() || !blk.table_row) break;
        if (same_cells(cells, heads) || (new_page && heads.empty() && names_columns(cells) && k + 1 < st.blocks.size() &&
                                         st.blocks[k + 1].page == blk.page)) {
            if (heads.empty()) heads = cells;
            cl.rows.push_back(k);
            continue;
        }
        std::size_t from = 0;
        if (cells.size() > 1 && number_cell(cells.front())) {
            if (numbered) break;
            numbered = true;
            from = 1;
        }
        std::string text;
        for (std::size_t i = from; i < cells.size(); ++i) text += (text.empty() ? "" : " ") + cells[i];
        text = tight_number(text);
        auto num = sx::read_numbering(text);
        const bool counts = num.scheme != sx::Scheme::None && num.scheme != sx::Scheme::Chapter && num.scheme != sx::Scheme::Attachment;
        // A row on a new page that starts with no number goes on with the item the page broke off mid-sentence;
        // after an item that ended, it is the sheet's next matter (another head, a note).
        const bool goes_on_words = !counts && new_page && !items.empty() && !ends_sentence(items) &&
                                   !util::trim_ws(text).ends_with("：") && !util::trim_ws(text).ends_with(":");
        if ((!counts || num.value() != last + 1) && !goes_on_words) break;
        if (counts) last = last_value(text);
        pieces.push_back({items.size(), k, cells.back()});
        items += text;
        cl.rows.push_back(k);
        page = blk.page;
        between = 0;
        // The words that went on may number more items after them ("…的；（11）…；（12）…").
        if (goes_on_words)
            if (auto il = sx::inline_list(cl.head + items); il && il->head_end <= cl.head.size()) last = static_cast<int>(il->items.size());
    }
    // Lines passed over after the last row are no part of the list.
    while (!cl.rows.empty() && !st.blocks[cl.rows.back()].table_row) cl.rows.pop_back();
    const std::string full = cl.head + items;
    auto il = sx::inline_list(full);
    if (!il || il->items.size() < 2 || il->head_end > cl.head.size()) return std::nullopt;
    for (const auto& [from, to] : il->items) {
        if (from < cl.head.size()) continue;
        const std::size_t at = from - cl.head.size();
        const Piece* piece = &pieces.front();
        for (const auto& p : pieces)
            if (p.at <= at) piece = &p;
        cl.items.push_back({piece->block, std::string(util::trim_ws(std::string_view(full).substr(from, to - from))), piece->quote});
    }
    if (cl.items.size() < 2) return std::nullopt;
    return cl;
}

}  // namespace telka_desktop_lib::store::rules::cltable
