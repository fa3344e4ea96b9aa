// The proof-material candidates of a project: one per scan the bidder's
// records can supply, checked on disk, recommended when the qualification
// report asks for it.
#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "json/json_write.hpp"
#include "store/proofbook/proofbook.hpp"
#include "store/qualmatch/qualmatch.hpp"
#include "store/records/company.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::proofbook {

namespace {

int kind_rank(std::string_view kind) {
    static constexpr std::string_view order[] = {"license", "cert", "perf", "finance", "staff"};
    for (int i = 0; i < 5; ++i)
        if (kind == order[i]) return i;
    return 5;
}

}  // namespace

ProofCandidate make_candidate(std::string key, std::string kind, std::string title, std::string_view path,
                              bool recommended, std::string note) {
    ProofCandidate c;
    c.key = std::move(key);
    c.kind = std::move(kind);
    c.title = std::move(title);
    c.path = std::string(util::trim_ws(path));
    if (c.path.empty()) {
        c.note = "没有上传扫描件";
    } else {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(c.path), ec)) {
            c.note = "扫描件文件找不到了";
        } else {
            c.available = true;
            c.note = std::move(note);
        }
    }
    c.recommended = c.available && recommended;
    return c;
}

Result<std::vector<ProofCandidate>> proof_candidates(Conn& c, std::int64_t project_id) {
    VORLA_TRY(auto company, company::project_company(c, project_id));
    if (!company) return std::vector<ProofCandidate>{};
    VORLA_TRY(auto report, qualmatch::qualification_report(c, project_id));
    std::set<std::string> wanted;
    for (const auto& row : report.rows) wanted.insert(row.proof_keys.begin(), row.proof_keys.end());
    auto asked = [&](const std::string& key) { return wanted.count(key) > 0; };

    std::vector<ProofCandidate> out;
    out.push_back(make_candidate("license:" + std::to_string(company->id), "license", "营业执照",
                                 company->license_image, true, ""));
    VORLA_TRY(auto certs, company::list_certs(c, company->id));
    for (const auto& cert : certs) {
        std::string key = "cert:" + std::to_string(cert.id);
        std::string note;
        if (cert.expire_date && !cert.expire_date->empty() && *cert.expire_date < report.check_date)
            note = "有效期至 " + *cert.expire_date + "，投标截止前已到期";
        out.push_back(make_candidate(key, "cert", cert.name, cert.image_path, asked(key), note));
    }
    VORLA_TRY(auto perfs, company::list_performances(c, company->id));
    for (const auto& p : perfs) {
        std::string key = "perf:" + std::to_string(p.id);
        out.push_back(make_candidate(key, "perf", p.name, p.proof_path, asked(key), ""));
    }
    VORLA_TRY(auto finances, company::list_finances(c, company->id));
    for (const auto& f : finances) {
        std::string key = "finance:" + std::to_string(f.id);
        std::string title = std::string(util::trim_ws(f.year)) + " " + company::report_type_label(f.report_type);
        out.push_back(make_candidate(key, "finance", title, f.file_path, asked(key), ""));
    }
    VORLA_TRY(auto staff, company::list_staff(c, company->id));
    for (const auto& s : staff) {
        VORLA_TRY(auto attachments, company::list_staff_attachments(c, s.id));
        std::string_view job = util::trim_ws(s.title);
        std::string person = job.empty() ? s.name : s.name + "（" + std::string(job) + "）";
        for (const auto& a : attachments)
            out.push_back(make_candidate("staff:" + std::to_string(a.id), "staff", person + " " + a.kind, a.file_path,
                                         true, ""));
    }
    return out;
}

void sort_for_display(std::vector<ProofCandidate>& list) {
    std::stable_sort(list.begin(), list.end(), [](const ProofCandidate& a, const ProofCandidate& b) {
        int ka = kind_rank(a.kind), kb = kind_rank(b.kind);
        if (ka != kb) return ka < kb;
        if (a.recommended != b.recommended) return a.recommended;
        return a.available && !b.available;
    });
}

VORLA_JSON_DEFINE_WRITE(ProofCandidate, "ProofCandidate",
                        json::req("key", &ProofCandidate::key),
                        json::req("kind", &ProofCandidate::kind),
                        json::req("title", &ProofCandidate::title),
                        json::req("available", &ProofCandidate::available),
                        json::req("recommended", &ProofCandidate::recommended),
                        json::req("note", &ProofCandidate::note))

}  // namespace telka_desktop_lib::store::proofbook
