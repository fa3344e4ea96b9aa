// The fixed vocabulary of qualification matching. Patterns are compiled once.
#include <algorithm>
#include <charconv>

#include "store/qualmatch/qualmatch.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::qualmatch {

namespace {

const util::Regex& grade_pattern() {
    static const util::Regex re = util::Regex::compile("(特|甲|乙|丙|一|二|三|壹|贰|叁)级").value();
    return re;
}

std::size_t count_occurrences(std::string_view text, std::string_view word) {
    std::size_t n = 0, at = 0;
    while ((at = text.find(word, at)) != std::string_view::npos) {
        ++n;
        at += word.size();
    }
    return n;
}

std::optional<std::uint32_t> numeral_value(std::string_view s) {
    static const std::pair<std::string_view, std::uint32_t> table[] = {
        {"一", 1}, {"二", 2}, {"两", 2}, {"三", 3}, {"四", 4}, {"五", 5},
        {"六", 6}, {"七", 7}, {"八", 8}, {"九", 9}, {"十", 10}};
    for (auto [k, v] : table)
        if (s == k) return v;
    return std::nullopt;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

const std::vector<const char*>& qual_classes() {
    static const std::vector<const char*> v = {
        "建筑工程", "市政公用", "公路",     "铁路",     "水利水电", "港口与航道",   "电力工程", "机电工程",
        "矿山工程", "冶金工程", "石油化工", "通信工程", "民航",     "建筑装修装饰", "建筑幕墙", "钢结构",
        "地基基础", "消防设施", "防水防腐保温", "古建筑", "环保工程", "特种工程"};
    return v;
}

const std::vector<ProjectClass>& project_classes() {
    static const std::vector<ProjectClass> v = {
        {"加固改造", {"加固", "改造", "修缮", "翻新", "改建", "整治", "维修", "提升工程"}},
        {"装饰装修", {"装修", "装饰", "幕墙"}},
        {"市政道路桥梁", {"市政", "道路", "桥梁", "隧道", "管网", "雨污"}},
        {"园林绿化", {"园林", "绿化", "景观"}},
        {"水利", {"水利", "河道", "堤防", "水库", "泵站"}},
        {"电力", {"电力", "变电", "输电", "光伏", "配电"}},
        {"机电安装", {"机电", "消防", "智能化", "电梯", "暖通", "安装工程"}},
        {"房屋建筑", {"住宅", "厂房", "仓库", "办公楼", "教学楼", "宿舍", "房屋建筑", "楼"}},
    };
    return v;
}

std::optional<std::uint8_t> grade_rank(std::string_view t) {
    if (t == "特") return 0;
    if (t == "甲" || t == "一" || t == "壹") return 1;
    if (t == "乙" || t == "二" || t == "贰") return 2;
    if (t == "丙" || t == "三" || t == "叁") return 3;
    return std::nullopt;
}

std::optional<std::uint8_t> grade_in_text(std::string_view text) {
    auto m = grade_pattern().find(text);
    if (!m) return std::nullopt;
    return grade_rank(m->str(text, 1));
}

std::optional<std::uint8_t> grade_by_patterns(const util::Regex& a, const util::Regex& b, std::string_view text) {
    auto m = a.find(text);
    if (!m) m = b.find(text);
    if (!m) return std::nullopt;
    return grade_rank(m->str(text, 1));
}

std::optional<std::uint32_t> captured_number(std::string_view pattern, std::string_view text) {
    auto re = util::Regex::compile(pattern);
    if (!re.ok()) return std::nullopt;
    auto m = re->find(text);
    if (!m) return std::nullopt;
    std::string_view g = m->str(text, 1);
    std::string_view digits = g;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), is_ascii_digit)) {
        std::uint32_t v = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        if (ec == std::errc() && p == digits.data() + digits.size()) return v;
        return std::nullopt;
    }
    return numeral_value(g);
}

std::string requirement_core(std::string_view text) {
    static constexpr std::string_view fillers[] = {
        "建设行政主管部门", "行政主管部门", "主管部门", "颁发", "投标人", "供应商", "申请人", "必须", "具备",
        "具有", "持有", "取得", "拥有", "有效的", "有效", "及以上", "以上", "资质", "证书", "等级", "要求",
        "条件", "须", "应", "需", "的"};
    std::string t = grade_pattern().remove_all(text);
    for (auto w : fillers) t = util::replace_all(t, w, "");
    return t;
}

std::optional<std::string> qualification_class(std::string_view text) {
    for (const char* name : qual_classes())
        if (text.find(name) != std::string_view::npos) return std::string(name);
    return std::nullopt;
}

std::vector<std::pair<std::string, std::uint32_t>> project_class_hits(std::string_view text) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (const auto& row : project_classes()) {
        std::uint32_t n = 0;
        for (const char* k : row.keywords) n += static_cast<std::uint32_t>(count_occurrences(text, k));
        if (n > 0) out.emplace_back(row.name, n);
    }
    return out;
}

std::string shift_year(std::string_view date, std::int32_t years) {
    std::int64_t year = 0;
    if (date.size() >= 4) {
        // The four bytes must end at a character boundary to be read at all.
        bool boundary = date.size() == 4 || (static_cast<unsigned char>(date[4]) & 0xC0) != 0x80;
        std::string_view head = date.substr(0, 4);
        if (boundary) {
            bool neg = false;
            std::string_view digits = head;
            if (digits.front() == '+' || digits.front() == '-') {
                neg = digits.front() == '-';
                digits.remove_prefix(1);
            }
            if (!digits.empty() && std::all_of(digits.begin(), digits.end(), is_ascii_digit)) {
                for (char ch : digits) year = year * 10 + (ch - '0');
                if (neg) year = -year;
            }
        }
    }
    std::int64_t shifted = year - years;
    std::string num = std::to_string(shifted < 0 ? -shifted : shifted);
    std::size_t width = shifted < 0 ? 3 : 4;
    if (num.size() < width) num.insert(0, width - num.size(), '0');
    if (shifted < 0) num.insert(0, "-");
    // The rest starts at the first character boundary at or after byte 4.
    std::size_t rest = std::min<std::size_t>(4, date.size());
    while (rest < date.size() && (static_cast<unsigned char>(date[rest]) & 0xC0) == 0x80) ++rest;
    return num + std::string(date.substr(rest));
}

std::optional<std::string> deadline_date(const std::optional<std::string>& deadline) {
    if (!deadline || deadline->size() < 10) return std::nullopt;
    const std::string& d = *deadline;
    for (std::size_t i = 0; i < 10; ++i) {
        bool ok = (i == 4 || i == 7) ? d[i] == '-' : is_ascii_digit(d[i]);
        if (!ok) return std::nullopt;
    }
    return d.substr(0, 10);
}

std::string check_date(const std::optional<std::string>& deadline, std::string_view today) {
    if (auto d = deadline_date(deadline)) return *d;
    return std::string(today);
}

std::string check_date(const std::optional<std::string>& deadline) {
    return check_date(deadline, util::local_date_today());
}

}  // namespace telka_desktop_lib::store::qualmatch
