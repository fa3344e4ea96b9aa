#include "store/formtpl/columns.hpp"

#include <algorithm>

#include "misc/html_to_text.hpp"
#include "store/records/factsrc.hpp"
#include "util/han.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

namespace {


std::vector<std::string> normalized(const std::vector<std::string>& row) {
    std::vector<std::string> out;
    out.reserve(row.size());
    for (const auto& c : row) out.push_back(normalize_header_cell(c));
    return out;
}

bool any_index(const std::vector<std::string>& row) {
    return std::any_of(row.begin(), row.end(), [](const std::string& c) { return column_kind(c) == ColumnKind::Index; });
}

// ---- the HTML side -------------------------------------------------------------

struct HtmlCell {
    std::string text;  // visible letters, white space removed
    size_t inner_start = 0, inner_end = 0;
    bool th = false;
};
using HtmlRow = std::vector<HtmlCell>;

struct CellEdit {
    size_t start = 0, end = 0;
    std::string html;
};

bool cell_tag_end(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '>'; }

// The rows of one table text; none when a row or a cell is left open.
std::optional<std::vector<HtmlRow>> parse_rows(std::string_view table) {
    std::vector<HtmlRow> rows;
    size_t pos = 0;
    for (;;) {
        size_t tr = table.find("<tr", pos);
        if (tr == std::string_view::npos) break;
        size_t tr_end = table.find("</tr>", tr);
        if (tr_end == std::string_view::npos) return std::nullopt;
        HtmlRow row;
        size_t p = tr + 3;
        for (;;) {
            size_t t = table.find("<t", p);
            if (t == std::string_view::npos || t >= tr_end) break;
            if (t + 3 > table.size()) break;
            char kind = table[t + 2];
            if ((kind != 'd' && kind != 'h') || t + 3 >= table.size() || !cell_tag_end(table[t + 3])) {
                p = t + 2;
                continue;
            }
            size_t gt = table.find('>', t);
            if (gt == std::string_view::npos || gt >= tr_end) return std::nullopt;
            std::string_view closing = kind == 'd' ? "</td>" : "</th>";
            size_t close = table.find(closing, gt + 1);
            if (close == std::string_view::npos || close > tr_end) return std::nullopt;
            HtmlCell cell;
            cell.inner_start = gt + 1;
            cell.inner_end = close;
            cell.th = kind == 'h';
            cell.text = misc::html_to_text(table.substr(cell.inner_start, close - cell.inner_start));
            row.push_back(std::move(cell));
            p = close + closing.size();
        }
        rows.push_back(std::move(row));
        pos = tr_end + 5;
    }
    return rows;
}

std::vector<std::string> texts_of(const HtmlRow& row) {
    std::vector<std::string> out;
    out.reserve(row.size());
    for (const auto& c : row) out.push_back(c.text);
    return out;
}

// One table text brought up to date; the text itself when it is no
// deviation table or cannot be read.
std::string fill_one_table(std::string_view table, const std::vector<DeviationCells>& records,
                           const std::vector<std::string>& clause_keys) {
    auto parsed = parse_rows(table);
    if (!parsed) return std::string(table);
    const auto& rows = *parsed;

    size_t lead = 0;
    while (lead < rows.size() && !rows[lead].empty() &&
           std::all_of(rows[lead].begin(), rows[lead].end(), [](const HtmlCell& c) { return c.th; }))
        ++lead;
    std::vector<std::string> merged;
    if (lead == 0) {
        std::vector<std::vector<std::string>> all;
        for (const auto& r : rows) all.push_back(texts_of(r));
        TableHeader h = detect_header(all);
        lead = h.rows.size();
        merged = std::move(h.merged);
    } else if (lead == 1) {
        merged = texts_of(rows[0]);
    } else if (lead == 2) {
        std::string label;
        for (size_t c = 0; c < rows[0].size(); ++c) {
            const std::string& top = rows[0][c].text;
            if (!top.empty()) label = top;
            if (c < rows[1].size() && !rows[1][c].text.empty()) merged.push_back(label + rows[1][c].text);
            else merged.push_back(top);
        }
    }
    auto cols = map_columns(merged);
    if (!cols) return std::string(table);

    std::vector<bool> used(records.size(), false);
    std::vector<CellEdit> edits;
    for (size_t r = lead; r < rows.size(); ++r) {
        const HtmlRow& row = rows[r];
        if (row.size() != cols->ncols || row[cols->requirement_col].text.empty()) continue;
        const std::string& requirement = row[cols->requirement_col].text;
        for (size_t k = 0; k < records.size(); ++k) {
            if (used[k] || clause_keys[k] != requirement) continue;
            used[k] = true;
            auto placed = place_deviation_cells(*cols, records[k]);
            std::vector<size_t> targets{cols->response_col, cols->deviation_col};
            if (cols->has_page) targets.push_back(cols->page_col);
            for (size_t col : targets) {
                const HtmlCell& cell = row[col];
                if (util::remove_white_space(placed[col]) == cell.text) continue;
                std::string_view inner = table.substr(cell.inner_start, cell.inner_end - cell.inner_start);
                std::string rep = util::escape_text(placed[col]);
                if (util::trim_ws(inner).substr(0, 2) == "<p") rep = "<p>" + rep + "</p>";
                edits.push_back({cell.inner_start, cell.inner_end, std::move(rep)});
            }
            break;
        }
    }
    std::sort(edits.begin(), edits.end(), [](const CellEdit& a, const CellEdit& b) { return a.start > b.start; });
    std::string out(table);
    for (const auto& e : edits) out.replace(e.start, e.end - e.start, e.html);
    return out;
}

}  // namespace

std::string normalize_header_cell(std::string_view text) {
    std::string_view s = util::trim_ws(text);
    std::string out;
    char32_t last = 0;
    size_t i = 0;
    while (i < s.size()) {
        size_t st = i;
        char32_t cp = util::utf8_next(s, i);
        if (!util::is_white_space(cp)) {
            out.append(s, st, i - st);
            last = cp;
            continue;
        }
        // A run of white space: dropped between two ideographs (letter spacing).
        size_t run_end = i;
        char32_t next = 0;
        for (size_t j = i; j < s.size();) {
            char32_t c = util::utf8_next(s, j);
            if (!util::is_white_space(c)) {
                next = c;
                break;
            }
            run_end = j;
        }
        if (util::is_han(last) && util::is_han(next)) {
            i = run_end;
            continue;
        }
        out.append(s, st, run_end - st);
        i = run_end;
    }
    return out;
}

ColumnKind column_kind(std::string_view t) {
    if (util::contains_any(t, {"序号", "项号", "编号", "项次"})) return ColumnKind::Index;
    if (util::contains(t, "偏离")) return ColumnKind::Deviation;
    if (util::contains_any(t, {"页码", "证明", "所在页"})) return ColumnKind::PageRef;
    if (util::contains_any(t, {"响应", "承诺", "应答", "所投", "投标", "投报"})) return ColumnKind::Response;
    if (util::contains_any(t, {"需求", "要求"})) return ColumnKind::Requirement;
    if (util::contains_any(t, {"条款", "招标", "采购", "磋商", "参数", "指标"})) return ColumnKind::Requirement;
    if (util::contains_any(t, {"备注", "说明"})) return ColumnKind::Remark;
    return ColumnKind::Other;
}

std::optional<DeviationColumns> map_columns(const std::vector<std::string>& header) {
    std::optional<size_t> req, resp, dev, index, page, remark;
    for (size_t c = 0; c < header.size(); ++c) {
        switch (column_kind(header[c])) {
            case ColumnKind::Index: if (!index) index = c; break;
            case ColumnKind::Requirement: req = c; break;
            case ColumnKind::Response: resp = c; break;
            case ColumnKind::Deviation: if (!dev) dev = c; break;
            case ColumnKind::PageRef: if (!page) page = c; break;
            case ColumnKind::Remark: if (!remark) remark = c; break;
            case ColumnKind::Other: break;
        }
    }
    if (!req || !resp || !dev) return std::nullopt;
    DeviationColumns cols;
    cols.ncols = header.size();
    cols.requirement_col = *req;
    cols.response_col = *resp;
    cols.deviation_col = *dev;
    if (index) cols.has_index = true, cols.index_col = *index;
    if (page) cols.has_page = true, cols.page_col = *page;
    else if (remark) cols.has_page = true, cols.page_col = *remark;
    return cols;
}

TableHeader detect_header(const std::vector<std::vector<std::string>>& rows) {
    TableHeader h;
    if (rows.empty()) return h;
    std::vector<std::string> first = normalized(rows[0]);
    if (rows.size() == 1 || any_index(first)) {
        h.merged = first;
        h.rows.push_back(std::move(first));
        return h;
    }
    std::vector<std::string> second = normalized(rows[1]);
    if (!any_index(second)) {
        h.merged = first;
        h.rows.push_back(std::move(first));
        return h;
    }
    const size_t n = std::max(first.size(), second.size());
    first.resize(n);
    second.resize(n);
    h.merged.assign(n, {});
    size_t i = 0;
    while (i < n) {
        if (i + 1 < n && !first[i].empty()) {
            size_t w = i + 1;
            while (w < n && first[w].empty() && !second[w].empty()) ++w;
            if (w > i + 1) {  // first[i] spans columns i..w-1
                for (size_t k = i; k < w; ++k) h.merged[k] = first[i] + second[k];
                i = w;
                continue;
            }
        }
        first[i] += second[i];
        second[i].clear();
        h.merged[i] = first[i];
        ++i;
    }
    h.rows.push_back(std::move(first));
    h.rows.push_back(std::move(second));
    return h;
}

std::vector<std::string> place_deviation_cells(const DeviationColumns& cols, const DeviationCells& cells) {
    std::vector<std::string> out(cols.ncols);
    auto put = [&](size_t col, const std::string& v) {
        if (col < out.size()) out[col] = v;
    };
    if (cols.has_index) put(cols.index_col, cells[0]);
    put(cols.requirement_col, cells[1]);
    put(cols.response_col, cells[2]);
    put(cols.deviation_col, cells[3]);
    if (cols.has_page) put(cols.page_col, cells[4]);
    else if (!cells[4].empty()) put(cols.deviation_col, cells[3] + "（" + cells[4] + "）");
    return out;
}

std::string fill_deviation_tables(std::string_view html, const std::vector<DeviationCells>& records) {
    if (records.empty() || !util::contains(html, "<table")) return std::string(html);
    std::vector<std::string> clause_keys;
    clause_keys.reserve(records.size());
    for (const auto& r : records) clause_keys.push_back(util::remove_white_space(r[1]));
    std::string out;
    out.reserve(html.size() + 256);
    size_t pos = 0;
    for (;;) {
        size_t start = html.find("<table", pos);
        if (start == std::string_view::npos) {
            out.append(html.substr(pos));
            break;
        }
        out.append(html.substr(pos, start - pos));
        size_t close = html.find("</table>", start);
        if (close == std::string_view::npos) {
            out.append(html.substr(start));
            break;
        }
        size_t end = close + std::string_view("</table>").size();
        std::string_view table = html.substr(start, end - start);
        if (table.find("<table", 1) != std::string_view::npos) out.append(table);  // nested: left alone
        else out += fill_one_table(table, records, clause_keys);
        pos = end;
    }
    return out;
}

}  // namespace telka_desktop_lib::store::formtpl
