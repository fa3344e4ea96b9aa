/*
 * Extracts contract facts from recognised page text by keyword and line, and writes them into the
 * blanks of a performance record. A caller runs contract_fields on a page, folds pages together in
 * reading order with merge_contract_fields and can stop once contract_complete holds.
 * fill_performance then reloads the record and updates it only when something changes. The planned
 * dates travel inside the remark as the text of contract_note, which contract_plan_dates can read
 * back.
 */
#include "store/writing/ocrfill_contract.hpp"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "store/localocr/fields.hpp"
#include "store/records/company.hpp"
#include "store/writing/ocrfill.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ocrfill {

namespace {

constexpr std::string_view kAmountKeys[] = {"签约合同价", "合同总价", "合同价款为", "合同金额"};
constexpr std::string_view kSignKeys[] = {"签订", "签约日期"};
constexpr std::string_view kStartKeys[] = {"开工日期", "开始施工"};
constexpr std::string_view kEndKeys[] = {"竣工日期", "竣工完成"};

bool has(std::string_view s, std::string_view what) { return s.find(what) != std::string_view::npos; }

template <size_t N>
bool has_any(std::string_view s, const std::string_view (&keys)[N]) {
    for (auto k : keys)
        if (has(s, k)) return true;
    return false;
}

// Group 1 is a number behind a currency mark and needs four digits; group 2 is a bare number and
// needs five, so "5000元" matches only with a mark such as "￥5000元". The pattern is compiled once,
// on first use.
const util::Regex& amount_pattern() {
    static const util::Regex re =
        *util::Regex::compile("(?:￥|¥|人民币)\\s*[:：]?\\s*(\\d{4,}(?:\\.\\d{1,2})?)\\s*元|(\\d{5,}(?:\\.\\d{1,2})?)\\s*元");
    return re;
}

// The matched number as a double; fullwidth digits count as their ASCII forms.
std::optional<double> read_number(std::string_view digits) {
    // Fullwidth digits are rewritten first because strtod reads only ASCII: "１２000" becomes
    // "12000". Any other non-ASCII character, or text left over after the number, gives no value.
    std::string ascii;
    size_t i = 0;
    while (i < digits.size()) {
        char32_t c = util::utf8_next(digits, i);
        if (c >= U'０' && c <= U'９')
            ascii.push_back(static_cast<char>('0' + (c - U'０')));
        else if (c < 0x80)
            ascii.push_back(static_cast<char>(c));
        else
            return std::nullopt;
    }
    char* end = nullptr;
    double v = std::strtod(ascii.c_str(), &end);
    if (ascii.empty() || end != ascii.c_str() + ascii.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> amount_in(std::string_view line) {
    // Only the text before "不含税" counts, so "含税价120000元，不含税价110000元" gives 120000.
    if (size_t cut = line.find("不含税"); cut != std::string_view::npos) line = line.substr(0, cut);
    auto m = amount_pattern().find(line);
    if (!m) return std::nullopt;
    return read_number(m->str(line, m->has(1) ? 1 : 2));
}

std::string first_date(std::string_view text) {
    auto ds = localocr::fields::find_dates(text);
    return ds.empty() ? std::string() : ds.front();
}

// The pieces are views into `s`, which must outlive them. Empty lines are kept, and empty text
// gives one empty line.
std::vector<std::string_view> split_lines(std::string_view s) {
    std::vector<std::string_view> out;
    size_t from = 0;
    for (;;) {
        size_t nl = s.find('\n', from);
        if (nl == std::string_view::npos) {
            out.push_back(s.substr(from));
            return out;
        }
        out.push_back(s.substr(from, nl - from));
        from = nl + 1;
    }
}

}  // namespace

ContractFields contract_fields(std::string_view page_text) {
    // Underscores are removed so that a filled-in form line such as "__2024年__3月" reads as
    // connected text, and the misspelling "峻工" is mapped to the form the keys use. All of this
    // must be done before the split, since `lines` points into `text`.
    std::string text = util::replace_all(page_text, "_", "");
    text = util::replace_all(text, "＿", "");
    text = util::replace_all(text, "峻工", "竣工");
    auto lines = split_lines(text);
    ContractFields f;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!f.amount && has_any(line, kAmountKeys) && !has(line, "违约")) {
            for (size_t k = i; k < lines.size() && k < i + 4; ++k) {
                if (auto a = amount_in(lines[k])) {
                    f.amount = a;
                    break;
                }
            }
        }
        // A key line without a date leaves the field empty, so a later line can still fill it.
        if (f.signDate.empty() && has_any(line, kSignKeys)) f.signDate = first_date(line);
        if (f.startDate.empty() && has_any(line, kStartKeys)) {
            std::string_view part = line;
            // One line may hold both dates; cutting at "竣工" keeps the completion date from being
            // read as the start.
            if (size_t cut = part.find("竣工"); cut != std::string_view::npos) part = part.substr(0, cut);
            f.startDate = first_date(part);
        }
        if (f.endDate.empty() && has_any(line, kEndKeys)) {
            std::string_view part;
            // In a range the completion date follows the last "至". Otherwise the text after "竣工"
            // is used, and since both end keys contain that word, the find in the else branch
            // cannot miss.
            if (size_t to = line.rfind("至"); to != std::string_view::npos)
                part = line.substr(to + std::string_view("至").size());
            else
                part = line.substr(line.find("竣工") + std::string_view("竣工").size());
            f.endDate = first_date(part);
        }
    }
    return f;
}

void merge_contract_fields(ContractFields& gathered, const ContractFields& later) {
    if (!gathered.amount) gathered.amount = later.amount;
    if (gathered.signDate.empty()) gathered.signDate = later.signDate;
    if (gathered.startDate.empty()) gathered.startDate = later.startDate;
    if (gathered.endDate.empty()) gathered.endDate = later.endDate;
}

bool contract_complete(const ContractFields& f) {
    return f.amount && !f.signDate.empty() && !f.startDate.empty() && !f.endDate.empty();
}

std::string contract_note(std::string_view start, std::string_view end) {
    auto shown = [](std::string_view d) { return d.empty() ? std::string("—") : std::string(d); };
    // The marker and the two labels must stay in step with contract_plan_dates. A "—" is not a
    // date, so a missing side reads back as absent.
    return std::string(kContractNoteMarker) + "计划开工" + shown(start) + "、计划竣工" + shown(end) +
           "（本机识别，请核对原件）";
}

Result<bool> fill_performance(Conn& c, std::int64_t company_id, std::int64_t performance_id,
                              const ContractFields& fields) {
    VORLA_TRY(auto list, company::list_performances(c, company_id));
    const company::Performance* found = nullptr;
    for (const auto& p : list)
        if (p.id == performance_id) found = &p;
    // The search runs over this company's records only, so another company's id ends here without
    // a write.
    if (!found) return false;
    const auto& p = *found;

    std::optional<std::string> stored_date;
    if (p.perf_date && !util::is_blank(*p.perf_date)) stored_date = p.perf_date;
    // Starts from the stored values, so whatever is not filled below is written back as it was.
    company::PerformanceInput in{p.name, p.amount, p.amount_unit, stored_date, p.category, p.proof_path, p.remark};
    if (!p.amount && fields.amount) {
        // Yuan become units of ten thousand with two decimals: 1234567.89 / 100 rounds to 12346,
        // which gives 123.46. Amount and unit change together, and a stored amount keeps its own
        // unit.
        in.amount = std::round(*fields.amount / 100.0) / 100.0;
        in.amount_unit = "wan";
    }
    if (!stored_date && !fields.signDate.empty()) in.perf_date = fields.signDate;
    // A remark that already has the marker is left alone, so a repeated fill does not add a second
    // note.
    if (!has(p.remark, kContractNoteMarker) && (!fields.startDate.empty() || !fields.endDate.empty())) {
        std::string note = contract_note(fields.startDate, fields.endDate);
        std::string kept = util::trim_ws_copy(p.remark);
        in.remark = kept.empty() ? note : kept + "；" + note;
    }
    // Compares with stored_date rather than p.perf_date, so a blank stored date alone does not
    // count as a change.
    if (in.amount == p.amount && in.perf_date == stored_date && in.remark == p.remark) return false;
    VORLA_CHECK(company::update_performance(c, p.id, in));
    return true;
}

}  // namespace telka_desktop_lib::store::ocrfill
