// Screens of the company's records for one demand: certificates whose names
// resemble it, performance records inside a window and above an amount, and
// staff who hold every demanded role with valid certificates.
#include <algorithm>

#include "store/qualmatch/qualmatch.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::qualmatch {

namespace {

bool contains_any(std::string_view text, const std::vector<const char*>& words) {
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return text.find(w) != std::string_view::npos; });
}

const util::Regex& re_entry_expiry() {
    static const util::Regex re = util::Regex::compile(R"(有效期至\s*(\d{4}-\d{2}-\d{2}))").value();
    return re;
}
const util::Regex& re_safety_entry() {
    static const util::Regex re = util::Regex::compile(R"(安([ABC])\d?[（(]|([ABC])\s*(?:类|证))").value();
    return re;
}
const util::Regex& re_builder_a() {
    static const util::Regex re = util::Regex::compile("(一|二|壹|贰)级(?:及以上)?(?:注册)?建造师").value();
    return re;
}
const util::Regex& re_builder_b() {
    static const util::Regex re = util::Regex::compile("建造师(?:证)?[（(](一|二|壹|贰)级").value();
    return re;
}


}  // namespace

const std::vector<PersonnelRole>& personnel_roles() {
    static const std::vector<PersonnelRole> v = {
        {"建造师", {"建造师"}},
        {"造价工程师", {"造价工程师", "造价师"}},
        {"监理工程师", {"监理工程师"}},
        {"建筑师", {"建筑师"}},
        {"结构工程师", {"结构工程师"}},
        {"安全工程师", {"安全工程师"}},
        {"高级工程师", {"高级工程师"}},
        {"中级工程师", {"中级工程师", "高级工程师"}},
        {"高级职称", {"高级"}},
        {"中级职称", {"中级", "高级"}},
        {"安全生产考核", {"安全生产考核", "安考证", "B证", "C证"}},
        {"安全员", {"安全员"}},
    };
    return v;
}

std::vector<std::pair<const company::Cert*, float>> cert_candidates(const std::vector<company::Cert>& certs,
                                                                    const std::vector<std::string>& terms,
                                                                    const std::optional<std::string>& klass) {
    std::vector<std::pair<const company::Cert*, float>> out;
    if (terms.empty()) return out;
    for (const auto& cert : certs) {
        auto own = company::term_set(cert.name);
        std::size_t shared = 0;
        for (const auto& t : own)
            if (std::find(terms.begin(), terms.end(), t) != terms.end()) ++shared;
        float score = static_cast<float>(shared) / static_cast<float>(terms.size());
        if (score < 0.5f) continue;
        if (klass) {
            auto found = qualification_class(cert.name);
            if (found && *found != *klass) continue;
        }
        out.emplace_back(&cert, score);
    }
    return out;
}

std::vector<const company::Performance*> window_performances(const std::vector<company::Performance>& records,
                                                             const std::optional<std::string>& window_start,
                                                             std::optional<double> min_yuan,
                                                             std::uint32_t& undated) {
    std::vector<const company::Performance*> out;
    for (const auto& r : records) {
        if (window_start) {
            if (!r.perf_date || r.perf_date->empty()) {
                ++undated;
                continue;
            }
            if (*r.perf_date < *window_start) continue;
        }
        if (min_yuan) {
            if (!r.amount) continue;
            bool yuan = util::lower_ascii(util::trim_ws(r.amount_unit)) == "yuan";
            double v = yuan ? *r.amount : *r.amount * 10000.0;
            if (v < *min_yuan) continue;
        }
        out.push_back(&r);
    }
    return out;
}

bool safety_class_matches(const util::Regex& pattern, std::string_view letter, std::string_view entry) {
    auto m = pattern.find(entry);
    if (!m) return false;
    std::string_view found = m->has(1) ? m->str(entry, 1) : m->str(entry, 2);
    return found == letter;
}

StaffScreenResult screen_staff(const std::vector<company::Staff>& staff, const StaffScreen& demand) {
    StaffScreenResult out;
    for (const auto& s : staff) {
        std::string text = s.title + " " + s.cert_info;
        std::string who(util::trim_ws(s.name));
        if (who.empty()) who = std::string(util::trim_ws(text));
        bool all_roles = std::all_of(demand.roles.begin(), demand.roles.end(),
                                     [&](const PersonnelRole* r) { return contains_any(text, r->keywords); });
        if (!all_roles) continue;
        std::vector<std::string> entries = {s.title};
        for (auto& p : cert_info_entries(s.cert_info)) entries.push_back(std::move(p));

        bool skip = false, expired = false;
        for (const auto* role : demand.roles) {
            std::vector<const std::string*> mine;
            for (const auto& e : entries)
                if (contains_any(e, role->keywords)) mine.push_back(&e);
            if (std::string_view(role->label) == "安全生产考核" && demand.safety_class) {
                std::erase_if(mine, [&](const std::string* e) {
                    return !safety_class_matches(re_safety_entry(), *demand.safety_class, *e);
                });
                if (mine.empty()) {
                    skip = true;
                    break;
                }
            }
            bool covered = std::any_of(mine.begin(), mine.end(), [&](const std::string* e) {
                auto m = re_entry_expiry().find(*e);
                return !m || !(std::string(m->str(*e, 1)) < demand.check_date);
            });
            if (!covered) expired = true;
        }
        if (skip) continue;
        if (expired) {
            out.expired.push_back(who);
            continue;
        }
        if (demand.specialty) {
            auto builder = std::find_if(entries.begin(), entries.end(),
                                        [](const std::string& e) { return e.find("建造师") != std::string::npos; });
            if (builder != entries.end()) {
                auto found = qualification_class(*builder);
                if (found && *found != *demand.specialty) {
                    out.specialty_notes.push_back(std::string(util::trim_ws(s.name)) + "（" + *found + "）");
                    continue;
                }
            }
        }
        if (demand.grade) {
            auto g = grade_by_patterns(re_builder_a(), re_builder_b(), text);
            if (!g) {
                out.grade_unknown.push_back(who);
                continue;
            }
            if (*g > *demand.grade) continue;
        }
        out.evidence.push_back(std::string(util::trim_ws(text)));
    }
    return out;
}

std::vector<std::string> cert_info_entries(std::string_view text) {
    std::string unified = util::replace_all(text, "；", ";");
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = unified.find(';', start);
        out.push_back(unified.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

}  // namespace telka_desktop_lib::store::qualmatch
