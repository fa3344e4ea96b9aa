#include "store/rules/fact_notice.hpp"

#include <algorithm>

#include "store/rules/fact_shapes.hpp"
#include "store/rules/text_steps.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::rules::factnotice {

namespace ts = textsteps;
namespace fs = factshape;

namespace {

// How far into the document, and back from its end, a notice's table is looked for (as its prose).
constexpr std::size_t kReach = 64 * 1024;

// The keys a row's item names (a row of "投标截止及开标时间" moves both); none for any other item (the
// qualification, a form's wording).
std::vector<const char*> row_keys(std::string_view item) {
    std::string c = util::remove_white_space(item);
    if (auto times = fs::timetable_keys(c); !times.empty()) return times;
    if (ts::contains(c, "单价") || ts::contains(c, "形式")) return {};
    if (ts::contains(c, "地点") && util::contains_any(c, {"递交", "提交", "投标", "响应", "开标", "开启"})) return {"submitPlace"};
    if (util::contains_any(c, {"最高限价", "控制价", "最高投标限价"})) return {"priceCapYuan"};
    // The budget, also by the purchase's estimate ("预估采购金额", "项目预计总金额"), as the budget's labels read it.
    if (ts::contains(c, "预算") || (util::contains_any(c, {"预估", "预计", "估算"}) && util::contains_any(c, {"采购", "项目"}) &&
                                    util::contains_any(c, {"金额", "总额", "采购额"})))
        return {"budgetYuan"};
    if (ts::contains(c, "保证金") && !util::contains_any(c, {"截止", "时间", "账户", "账号", "退还"})) return {"depositYuan"};
    return {};
}

struct Row {
    const char* key;
    std::string value;  // empty: the new wording does not read
    std::string raw;
    std::uint32_t page;
};

void rows_on(std::string_view text, std::uint32_t page, std::vector<Row>& out) {
    auto lines = collect_split(text);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
        auto head = fs::table_cells(lines[i]);
        if (head.size() < 3 || !fs::separator_row(fs::table_cells(lines[i + 1]))) continue;
        std::size_t old_col = head.size(), new_col = head.size();
        for (std::size_t c = 0; c < head.size(); ++c) {
            std::string h = util::remove_white_space(head[c]);
            if (old_col == head.size() && fs::earlier_value_column(h)) old_col = c;
            else if (old_col < c && new_col == head.size() && fs::current_value_column(h)) new_col = c;
        }
        if (old_col == 0 || new_col == head.size()) continue;
        for (std::size_t r = i + 2; r < lines.size(); ++r) {
            auto cells = fs::table_cells(lines[r]);
            if (cells.size() != head.size()) break;
            // The item: the nearest cell before the old column that is no row number.
            std::vector<const char*> keys;
            for (std::size_t c = old_col; c-- > 0 && keys.empty();)
                if (cells[c].find_first_not_of("0123456789.、 ") != std::string_view::npos) keys = row_keys(cells[c]);
            for (const char* key : keys) {
                const BasicField* field = basic_field(key);
                std::string_view cell = cells[new_col];
                auto v = normalize_fact_value(field->kind, field->kind == ValueKind::DateTime ? fs::join_date_digits(cell) : std::string(cell));
                if (v && field->kind == ValueKind::DateTime && v->find('T') == std::string::npos) v.reset();
                if (v && !basic_value_plausible(key, *v)) v.reset();
                out.push_back({key, v.value_or(""), std::string(cell), page});
            }
        }
    }
}

}  // namespace

void apply_change_tables(const extract::ExtractedDoc& doc, std::vector<Fact>& facts) {
    std::size_t total = 0;
    for (const auto& p : doc.pages) total += p.text.size();
    std::vector<Row> rows;
    std::size_t offset = 0;
    for (const auto& p : doc.pages) {
        const std::size_t start = offset;
        offset += p.text.size();
        if (start >= kReach && offset + kReach <= total) continue;
        if (p.text.find("| ---") == std::string::npos && p.text.find("|---") == std::string::npos) continue;
        rows_on(p.text, p.page, rows);
    }
    for (const auto& r : rows) {
        auto at = std::find_if(facts.begin(), facts.end(), [&](const Fact& f) { return f.key == r.key; });
        if (r.value.empty()) {
            if (at != facts.end()) facts.erase(at);
            continue;
        }
        Fact f = fs::make_fact(*basic_field(r.key), r.value, r.raw, r.page);
        if (at != facts.end()) *at = std::move(f);
        else facts.push_back(std::move(f));
    }
}

}  // namespace telka_desktop_lib::store::rules::factnotice
