/*
 * Decides which attached scans of a company are worth recognising and writes recognised
 * certificate and licence fields into blank stored ones. plan_items walks the records, keeps those
 * with gaps and an existing file, and drops files whose key is in the remembered list.
 * remember_scanned adds a file's key to that list, which lives in one setting as JSON text. The
 * fill functions reload the stored record first and skip the update when nothing differs.
 */
#include "store/writing/ocrfill_plan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "json/json_read.hpp"
#include "json/json_write.hpp"
#include "store/records/company.hpp"
#include "store/records/setting.hpp"
#include "store/writing/ocrfill.hpp"
#include "store/writing/ocrfill_staff.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::ocrfill {

namespace {

bool existing_file(const std::string& path) {
    struct stat st {};
    return !util::is_blank(path) && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool blank_opt(const std::optional<std::string>& s) { return !s || util::is_blank(*s); }

// A blank stored date reads as absent when deciding whether anything changed.
bool same_date(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // An absent date and a blank string are equal here, while a blank and a real date differ.
    if (blank_opt(a) || blank_opt(b)) return blank_opt(a) && blank_opt(b);
    return *a == *b;
}

// A stored value that is not blank comes back untouched, not even trimmed; only a blank one gives
// way to the reading.
std::string keep_or(const std::string& stored, const std::string& read) {
    return util::is_blank(stored) ? util::trim_ws_copy(read) : stored;
}

}  // namespace

const std::string& OcrFillItem::path() const {
    // The visitor needs a `path` member in each alternative, so a new one must have it too. The
    // reference points into the item and lives no longer than it.
    return std::visit([](const auto& x) -> const std::string& { return x.path; }, v);
}

std::string OcrFillItem::label() const {
    if (std::holds_alternative<License>(v)) return "营业执照";
    if (std::holds_alternative<Performance>(v)) return "业绩合同";
    if (std::holds_alternative<Cert>(v)) return "证书";
    return std::get<Staff>(v).kind;
}

std::uint32_t OcrFillItem::page_limit() const { return std::holds_alternative<Performance>(v) ? 16 : 1; }

Result<std::vector<OcrFillItem>> plan_items(Conn& c, std::int64_t company_id) {
    std::vector<OcrFillItem> items;
    VORLA_TRY(auto company, company::get_company(c, company_id));
    // Only these three blanks call for a licence scan. A missing legal person or business scope
    // does not, though fill_license fills those as well once a scan is read.
    if (company && (util::is_blank(company->credit_code) || util::is_blank(company->reg_capital) ||
                    util::is_blank(company->address)) &&
        existing_file(company->license_image))
        items.push_back({OcrFillItem::License{company->license_image}});

    VORLA_TRY(auto perfs, company::list_performances(c, company_id));
    for (const auto& p : perfs) {
        // A record with amount and date but no marker in its remark is still planned, because the
        // planned dates have not been noted yet.
        bool done = p.amount && !blank_opt(p.perf_date) && p.remark.find(kContractNoteMarker) != std::string::npos;
        if (!done && existing_file(p.proof_path)) items.push_back({OcrFillItem::Performance{p.id, p.proof_path}});
    }

    VORLA_TRY(auto certs, company::list_certs(c, company_id));
    for (const auto& ce : certs) {
        // Number and expiry date decide; a missing issuer or issue date alone does not bring the
        // certificate into the plan.
        bool done = !util::is_blank(ce.cert_no) && !blank_opt(ce.expire_date);
        if (!done && existing_file(ce.image_path)) items.push_back({OcrFillItem::Cert{ce.id, ce.image_path}});
    }

    VORLA_TRY(auto staff, company::list_staff(c, company_id));
    for (const auto& s : staff) {
        VORLA_TRY(auto atts, company::list_staff_attachments(c, s.id));
        // One attachment per kind and member is planned. A kind is marked taken only after its
        // file was found, so when the first "职称证" file is missing, the second one still gets its
        // turn.
        std::set<std::string> taken;
        for (const auto& a : atts) {
            std::string kind = util::trim_ws_copy(a.kind);
            if (!is_fill_kind(kind) || taken.count(kind) || has_complete_entry(s.cert_info, kind) ||
                !existing_file(a.file_path))
                continue;
            items.push_back({OcrFillItem::Staff{s.id, kind, a.file_path}});
            taken.insert(kind);
        }
    }

    auto scanned = load_scanned(c);
    std::set<std::string> known(scanned.begin(), scanned.end());
    // Files recognised before are dropped even if their record still has blanks. The key holds
    // size and modification time, so a replaced file is normally planned again, and an item
    // without a key stays in the plan.
    std::erase_if(items, [&](const OcrFillItem& it) {
        auto key = scan_key(it.path());
        return key && known.count(*key);
    });
    return items;
}

std::optional<std::string> scan_key(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || st.st_mtime < 0) return std::nullopt;
    // A 1024-byte file gives for example "/a/b.pdf|1024|1700000000".
    return path + "|" + std::to_string(static_cast<unsigned long long>(st.st_size)) + "|" +
           std::to_string(static_cast<long long>(st.st_mtime));
}

// A missing, unreadable or malformed setting counts as an empty list, so the plan goes on and
// merely offers files again.
std::vector<std::string> load_scanned(Conn& c) {
    auto v = setting::get(c, kScannedKey);
    if (!v.ok() || !*v || util::is_blank(**v)) return {};
    auto list = ipc::json::read_text<std::vector<std::string>>(**v);
    if (!list.ok()) return {};
    return std::move(*list);
}

Status remember_scanned(Conn& c, const std::string& path) {
    auto key = scan_key(path);
    // Without a key the file cannot be recognised later, so nothing is stored.
    if (!key) return {};
    auto list = load_scanned(c);
    if (std::find(list.begin(), list.end(), *key) != list.end()) return {};
    list.push_back(*key);
    // New keys go to the end, so cutting from the front drops the oldest: 2001 entries lose one.
    if (list.size() > kScannedCap) list.erase(list.begin(), list.begin() + static_cast<long>(list.size() - kScannedCap));
    return setting::set(c, kScannedKey, ipc::json::to_text(list), false);
}

Result<bool> fill_cert(Conn& c, std::int64_t company_id, std::int64_t cert_id, const localocr::fields::CertFields& f) {
    VORLA_TRY(auto certs, company::list_certs(c, company_id));
    auto it = std::find_if(certs.begin(), certs.end(), [&](const company::Cert& x) { return x.id == cert_id; });
    if (it == certs.end()) return false;
    // The stored date wins, then the trimmed reading. Two blanks give an absent date rather than
    // an empty string.
    auto date = [](const std::optional<std::string>& stored, const std::string& read) -> std::optional<std::string> {
        if (!blank_opt(stored)) return stored;
        std::string t = util::trim_ws_copy(read);
        if (!t.empty()) return t;
        return std::nullopt;
    };
    // Name and image path are passed through unchanged, because the update takes them along with
    // the filled fields.
    company::CertInput in{it->name, keep_or(it->cert_no, f.certNo), keep_or(it->issuer, f.issuer),
                          date(it->issue_date, f.issueDate), date(it->expire_date, f.expireDate), it->image_path};
    // same_date keeps a blank stored date, which `date` turns into an absent one, from causing a
    // write by itself.
    if (in.cert_no == it->cert_no && in.issuer == it->issuer && same_date(in.issue_date, it->issue_date) &&
        same_date(in.expire_date, it->expire_date))
        return false;
    VORLA_CHECK(company::update_cert(c, it->id, in));
    return true;
}

Result<bool> fill_license(Conn& c, std::int64_t company_id, const localocr::fields::LicenseFields& f) {
    VORLA_TRY(auto company, company::get_company(c, company_id));
    if (!company) return false;
    const auto& p = *company;
    company::CompanyInput in;
    // Name and licence image come from the stored profile; no recognised value replaces them.
    in.name = p.name;
    in.license_image = p.license_image;
    in.credit_code = keep_or(p.credit_code, f.creditCode);
    in.legal_person = keep_or(p.legal_person, f.legalPerson);
    in.reg_capital = keep_or(p.reg_capital, f.regCapital);
    in.address = keep_or(p.address, f.address);
    in.business_scope = keep_or(p.business_scope, f.businessScope);
    if (!blank_opt(p.established_at))
        in.established_at = p.established_at;
    else if (!f.establishedAt.empty())
        in.established_at = f.establishedAt;
    // Returning here avoids saving a profile that the scan added nothing to.
    if (in.credit_code == p.credit_code && in.legal_person == p.legal_person && in.reg_capital == p.reg_capital &&
        in.address == p.address && in.business_scope == p.business_scope && same_date(in.established_at, p.established_at))
        return false;
    VORLA_TRY(auto id, company::save_profile(c, p.id, in));
    (void)id;
    return true;
}

}  // namespace telka_desktop_lib::store::ocrfill
