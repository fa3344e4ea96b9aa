// The fact check against the bidding company's records.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "json/json_write.hpp"
#include "store/bid/bid.hpp"
#include "store/database/sqlite.hpp"
#include "store/factcheck/factcheck.hpp"
#include "store/records/company.hpp"
#include "store/records/tender.hpp"
#include "util/han.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::factcheck {

// "verified" is a flag on an item but a count in the report below, under the same JSON name.
VORLA_JSON_DEFINE_WRITE(FactCheckItem, "FactCheckItem", json::req("kind", &FactCheckItem::kind),
                        json::req("claim", &FactCheckItem::claim), json::req("value", &FactCheckItem::value),
                        json::req("verified", &FactCheckItem::verified), json::req("matched", &FactCheckItem::matched))

VORLA_JSON_DEFINE_WRITE(FactCheckReport, "FactCheckReport", json::req("total", &FactCheckReport::total),
                        json::req("verified", &FactCheckReport::verified),
                        json::req("suspect", &FactCheckReport::suspect), json::req("hasBid", &FactCheckReport::has_bid),
                        json::req("hasCompanyAssets", &FactCheckReport::has_company_assets),
                        json::req("items", &FactCheckReport::items))

namespace {

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return out;
}

std::int64_t to_yuan(double v) {
    if (std::isnan(v)) return 0;
    double r = std::round(v);
    // Casting a double outside the int64 range is undefined, so such values saturate. The literal
    // rounds up to 2^63 as a double, which is why the test is >= and not >.
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::string shortest(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}


std::vector<std::string> alnum_runs(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : s) {
        if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
            // Splits at whatever is not an ASCII letter or digit: "GB/T 19001" gives "GB", "T" and
            // "19001".
            cur.push_back(ch);
        } else if (!cur.empty()) {
            out.push_back(std::move(cur));
            cur.clear();
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

// A certificate key bears out a claimed qualification key: one holds the
// other, or nearly all of the claim's ideograph pairs stand in the certificate.
bool cert_matches(const std::string& claim, const std::string& cert) {
    // An empty certificate key would be contained in every claim, so the caller must leave empty
    // keys out, as check_text does.
    if (util::contains(claim, cert) || util::contains(cert, claim)) return true;
    for (const auto& run : alnum_runs(claim))
        if (!util::contains(cert, run)) return false;
    std::vector<std::string> ideo;
    for (std::size_t i = 0; i < claim.size();) {
        const std::size_t from = i;
        char32_t c = util::utf8_next(claim, i);
        if (util::is_han(c)) ideo.emplace_back(claim.substr(from, i - from));
    }
    // With fewer than four ideographs there are too few pairs to judge by, so just the containment
    // test above can accept such a claim.
    if (ideo.size() < 4) return false;
    std::size_t pairs = ideo.size() - 1, hits = 0;
    for (std::size_t i = 0; i + 1 < ideo.size(); ++i)
        if (util::contains(cert, ideo[i] + ideo[i + 1])) ++hits;
    // At least 80 percent of the pairs must be found, in whole numbers. Six ideographs make five
    // pairs and need four hits; four make three pairs and need all three, as 2 * 5 is less than 3
    // * 4.
    return hits * 5 >= pairs * 4;
}

// yuan is the value compared; line is the text shown to the user when it matches.
struct AmountEntry {
    std::int64_t yuan;
    std::string line;
};

}  // namespace

// Stores a normalized form for comparison beside the trimmed original for display. Blank values
// and unreadable dates are dropped before a key is created, so keys() names just those fields that
// have something to compare with.
void KnownValues::add(const std::string& key, std::string_view raw, bool name_like) {
    const std::string value(util::trim_ws(raw));
    if (value.empty()) return;
    std::string norm;
    if (name_like) {
        norm = name_key(value);
    } else if (key == "validity" || key == "perfDate") {
        auto d = norm_date(value);
        if (!d) return;
        norm = *d;
    } else {
        norm = ascii_upper(value);
    }
    if (norm.empty()) return;
    auto it = std::find_if(by_key_.begin(), by_key_.end(), [&](const auto& e) { return e.first == key; });
    if (it == by_key_.end()) it = by_key_.insert(by_key_.end(), {key, {}});
    it->second.emplace_back(std::move(norm), value);
}

// The pointer refers into by_key_, so a later add may invalidate it.
const std::vector<std::pair<std::string, std::string>>* KnownValues::find(const std::string& key) const {
    auto it = std::find_if(by_key_.begin(), by_key_.end(), [&](const auto& e) { return e.first == key; });
    return it == by_key_.end() ? nullptr : &it->second;
}

std::set<std::string> KnownValues::keys() const {
    std::set<std::string> out;
    for (const auto& e : by_key_) out.insert(e.first);
    return out;
}

bool KnownValues::has_assets() const {
    // Credit code and legal person come from the company record itself, so they do not show that
    // any assets were entered.
    return std::any_of(by_key_.begin(), by_key_.end(),
                       [](const auto& e) { return e.first != "creditCode" && e.first != "legalPerson"; });
}

// Gathers the company's records first, then turns claims found in the text into items that start
// unverified and are marked when a record bears them out. Without a company there is nothing to
// compare with, so amounts, qualifications and certificate numbers found in the text stay suspect.
Result<FactCheckReport> check_text(Conn& c, std::int64_t project_id, std::string_view text) {
    FactCheckReport rep;
    rep.has_bid = !util::trim_ws(text).empty();

    KnownValues known;
    std::vector<AmountEntry> perf_amounts, capital_amounts;
    std::vector<std::string> cert_keys, cert_numbers;
    VORLA_TRY(auto company, company::project_company(c, project_id));
    if (company) {
        known.add("creditCode", company->credit_code, false);
        known.add("legalPerson", company->legal_person, false);
        VORLA_TRY(auto perfs, company::list_performances(c, company->id));
        for (const auto& p : perfs) {
            if (p.amount) {
                const bool yuan = company::normalize_amount_unit(p.amount_unit) == "yuan";
                // Units other than yuan are taken as ten thousand yuan: 350.5 becomes 3505000.
                perf_amounts.push_back({to_yuan(*p.amount * (yuan ? 1.0 : 10000.0)),
                                        "业绩：" + p.name + " " + shortest(*p.amount) + " " + (yuan ? "元" : "万元")});
            }
            known.add("project", p.name, true);
            if (p.perf_date) known.add("perfDate", *p.perf_date, false);
        }
        // The registered capital is free text, so it goes through the same amount finder as the
        // bid and may yield several amounts or none.
        for (const auto& a : find_amounts(company->reg_capital))
            capital_amounts.push_back({a.yuan, "注册资本：" + company->reg_capital});
        VORLA_TRY(auto certs, company::list_certs(c, company->id));
        for (const auto& ct : certs) {
            if (auto k = name_key(ct.name); !k.empty()) cert_keys.push_back(std::move(k));
            if (auto no = ascii_upper(util::trim_ws(ct.cert_no)); !no.empty()) cert_numbers.push_back(std::move(no));
            known.add("issuer", ct.issuer, true);
            if (ct.expire_date) known.add("validity", *ct.expire_date, false);
        }
        VORLA_TRY(auto staff, company::list_staff(c, company->id));
        for (const auto& s : staff) known.add("staff", s.name, false);
    }
    std::string project_code;
    // A failed project lookup is tolerated; the code stays empty and no number is skipped for its
    // sake.
    if (auto p = tender::get_project(c, project_id); p.ok()) project_code = ascii_upper(util::trim_ws(p.value().code));

    // Amounts: one item per kind and value.
    std::set<std::pair<int, std::int64_t>> seen_amounts;
    for (auto& a : find_amounts(text)) {
        if (a.kind == AmountKind::UncheckedAmount) continue;
        // The kind is part of the key, so the same sum claimed as a contract and as capital gives
        // two items.
        if (!seen_amounts.insert({static_cast<int>(a.kind), a.yuan}).second) continue;
        const auto& entries = a.kind == AmountKind::PerformanceAmount ? perf_amounts : capital_amounts;
        FactCheckItem item{"amount", std::move(a.claim), std::to_string(a.yuan), std::nullopt, false};
        for (const auto& e : entries) {
            // The tolerance is one percent of the recorded amount, with a floor of one yuan. A
            // record of 3505000 allows 35050 either way, so a claim of 3500000 matches.
            const double tol = std::max(std::fabs(static_cast<double>(e.yuan)) * 0.01, 1.0);
            if (std::fabs(static_cast<double>(e.yuan) - static_cast<double>(a.yuan)) <= tol) {
                item.matched = e.line;
                item.verified = true;
                break;
            }
        }
        rep.items.push_back(std::move(item));
    }
    for (auto& q : find_qualifications(text)) {
        FactCheckItem item{"qualification", std::move(q.claim), q.key, std::nullopt, false};
        for (const auto& k : cert_keys)
            if (cert_matches(q.key, k)) {
                item.matched = "证书：" + k;
                item.verified = true;
                break;
            }
        rep.items.push_back(std::move(item));
    }
    for (auto& cn : find_cert_numbers(text)) {
        if (!project_code.empty() && cn.number == project_code) continue;  // the tender's own number
        FactCheckItem item{"certNo", std::move(cn.claim), cn.number, std::nullopt, false};
        if (std::find(cert_numbers.begin(), cert_numbers.end(), cn.number) != cert_numbers.end()) {
            item.matched = "证书编号：" + cn.number;
            item.verified = true;
        }
        rep.items.push_back(std::move(item));
    }
    // Claims are sought just for fields with a known value, so a field the company left empty
    // yields no suspect item. A key passed to known.add must have a row in fact_fields, because
    // row is dereferenced below.
    for (auto& f : find_field_claims(text, known.keys())) {
        const auto row = std::find_if(fact_fields().begin(), fact_fields().end(),
                                      [&](const FactCheckField& r) { return f.key == r.key; });
        FactCheckItem item{f.key, std::move(f.claim), f.value, std::nullopt, false};
        if (const auto* entries = known.find(f.key)) {
            for (const auto& [norm, stored] : *entries) {
                // Names match when either holds the other, which lets a shortened name through;
                // other fields must be equal in normalized form.
                const bool hit = row->name_like ? (util::contains(norm, f.value) || util::contains(f.value, norm)) : norm == f.value;
                if (hit) {
                    item.matched = std::string(row->display) + "：" + stored;
                    item.verified = true;
                    break;
                }
            }
        }
        rep.items.push_back(std::move(item));
    }

    // Suspect items move to the front. The stable sort keeps the order in which they were added
    // within both halves.
    std::stable_sort(rep.items.begin(), rep.items.end(),
                     [](const FactCheckItem& a, const FactCheckItem& b) { return !a.verified && b.verified; });
    rep.total = rep.items.size();
    rep.verified = static_cast<std::uint64_t>(
        std::count_if(rep.items.begin(), rep.items.end(), [](const FactCheckItem& i) { return i.verified; }));
    rep.suspect = rep.total - rep.verified;
    // Amounts and certificates are kept outside known, so they have to be asked about separately.
    rep.has_company_assets = known.has_assets() || !perf_amounts.empty() || !capital_amounts.empty() ||
                             !cert_keys.empty() || !cert_numbers.empty();
    return rep;
}

Result<FactCheckReport> check_project(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto docs, bid::list_by_project(c, project_id));
    std::string text;
    for (const auto& d : docs) {
        text += d.content;
        // The line break keeps the end of one document from running into the start of the next and
        // forming a false claim. With no documents the text is empty and has_bid is false.
        text += '\n';
    }
    return check_text(c, project_id, text);
}

}  // namespace telka_desktop_lib::store::factcheck
