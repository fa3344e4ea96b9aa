/*
 * Stores and lists a company's certificates, performance records and finance records, and holds
 * the text helpers that go with them. Writes go through a small chain in which the insert and
 * update helpers both call `run_write`, which prepares, binds and runs one statement and puts a
 * phrase before any database error. Lists map rows by column name into plain structs, and the
 * macros at the end define how those structs are written as JSON. The term splitter near the end
 * is what the company data block uses to match records against queries.
 */
#include <chrono>
#include <cstdio>
#include <functional>
#include <cmath>
#include <set>

#include <unicode/utf8.h>

#include "json/json_write.hpp"
#include "store/records/company.hpp"
#include "store/database/rows.hpp"
#include "util/han.hpp"
#include "util/time.hpp"
#include "util/utf8.hpp"
#include "util/uuid.hpp"

namespace telka_desktop_lib::store::company {


namespace {

template <class T, class Map>
Result<std::vector<T>> collect(Stmt& st, Map map) {
    return collect_rows<T>(st, map);
}

// Callers pass exactly one of `i` and `s`, and both go to parameter 1, so the SQL must hold a
// single placeholder. Columns are read by name, which keeps `SELECT *` independent of the column
// order in the table.
Result<std::vector<Cert>> list_by(Conn& c, const char* sql, std::optional<std::int64_t> i, std::optional<std::string> s) {
    VORLA_TRY(Stmt st, c.prepare(sql));
    if (i) st.bind(1, *i);
    if (s) st.bind(1, *s);
    return collect<Cert>(st, [](const Stmt& r) -> Result<Cert> {
        Cert x;
        VORLA_TRY(x.id, rows::i64(r, "id"));
        VORLA_TRY(x.company_id, rows::i64(r, "company_id"));
        VORLA_TRY(x.name, rows::text(r, "name"));
        VORLA_TRY(x.cert_no, rows::text(r, "cert_no"));
        VORLA_TRY(x.issuer, rows::text(r, "issuer"));
        VORLA_TRY(x.issue_date, rows::opt_text(r, "issue_date"));
        VORLA_TRY(x.expire_date, rows::opt_text(r, "expire_date"));
        VORLA_TRY(x.image_path, rows::text(r, "image_path"));
        VORLA_TRY(x.created_at, rows::text(r, "created_at"));
        return x;
    });
}

// Runs one write; `phrase` goes in front of the database's text.
Status run_write(Conn& c, std::string_view sql, const std::string& phrase, const std::function<void(Stmt&)>& bind) {
    auto st = c.prepare(sql);
    if (!st.ok()) return err(phrase + st.error());
    // The callback runs before this function returns and is not kept, so the lambdas below can
    // capture their arguments by reference.
    bind(*st);
    if (auto r = st->run(); !r.ok()) return err(phrase + r.error());
    return {};
}

// Turns an update that matched no row into the `missing` error. SQLite counts a matched row as
// changed even when the new values equal the old ones, so saving a form without edits still
// succeeds.
Status run_update(Conn& c, std::string_view sql, const std::string& phrase, const char* missing,
                  const std::function<void(Stmt&)>& bind) {
    VORLA_CHECK(run_write(c, sql, phrase, bind));
    // Must be read before another write on this connection, which would replace the count.
    if (c.changes() == 0) return err(missing);
    return {};
}

Result<std::int64_t> run_insert(Conn& c, std::string_view sql, const std::string& phrase,
                                const std::function<void(Stmt&)>& bind) {
    VORLA_CHECK(run_write(c, sql, phrase, bind));
    // The row id belongs to the connection's latest insert, so no other insert may come between
    // the write and this call.
    return c.last_insert_rowid();
}

}  // namespace

// ---- certificates -------------------------------------------------------------

Result<std::vector<Cert>> list_certs(Conn& c, std::int64_t company_id) {
    // `expire_date IS NULL` is 0 for dated rows and 1 for undated ones, so the certificates that
    // expire first lead and those without a date come last. An empty string is not NULL and sorts
    // ahead of the real dates. The id makes the order stable for equal dates, and the company data
    // block uses this order to break ties in its ranking.
    return list_by(c, "SELECT * FROM cert WHERE company_id=? ORDER BY expire_date IS NULL, expire_date, id", company_id,
                   std::nullopt);
}

Result<std::int64_t> insert_cert(Conn& c, std::int64_t company_id, const CertInput& in) {
    return run_insert(c,
                      "INSERT INTO cert (company_id,name,cert_no,issuer,issue_date,expire_date,image_path,created_at,"
                      "uuid) VALUES (?,?,?,?,?,?,?,?,?)",
                      "新建证书失败: ", [&](Stmt& st) {
                          // The values follow the column list in the SQL one for one, so a new
                          // column has to be added in both places at the same position. The
                          // creation time and the uuid are made here and not taken from the input.
                          st.bind_all(company_id, in.name, in.cert_no, in.issuer, in.issue_date, in.expire_date,
                                      in.image_path, util::now_rfc3339(), util::uuid_v7());
                      });
}

Status update_cert(Conn& c, std::int64_t id, const CertInput& in) {
    // Leaves `company_id`, `created_at` and `uuid` alone, so an edit neither moves a certificate
    // to another company nor changes its identity.
    return run_update(c, "UPDATE cert SET name=?,cert_no=?,issuer=?,issue_date=?,expire_date=?,image_path=? WHERE id=?",
                      "更新证书失败: ", "证书不存在", [&](Stmt& st) {
                          st.bind_all(in.name, in.cert_no, in.issuer, in.issue_date, in.expire_date, in.image_path, id);
                      });
}

Status delete_cert(Conn& c, std::int64_t id) {
    // Uses `run_write` directly, so deleting an id that does not exist succeeds, unlike updating
    // one.
    return run_write(c, "DELETE FROM cert WHERE id=?", "删除证书失败: ", [&](Stmt& st) { st.bind(1, id); });
}

// Adds days to a `YYYY-MM-DD` date and returns the same form, so `2024-01-30` plus 5 gives
// `2024-02-04`.
std::string cutoff_date(const std::string& today, std::int64_t days) {
    using namespace std::chrono;
    // A negative span counts as zero, which makes the cut-off today itself.
    if (days < 0) days = 0;
    int y = 0;
    unsigned m = 0, d = 0;
    // Text that does not hold three numbers in this form is handed back unchanged.
    if (std::sscanf(today.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return today;
    sys_days base{year{y} / month{m} / day{d}};
    const sys_days last{year{9999} / December / 31};
    // Far-off cut-offs stop at the last date the text form can carry.
    std::int64_t room = (last - base).count();
    // `days` is compared with the room left before anything is added, so a huge value cannot
    // overflow the date arithmetic. From `9999-12-30` the room is 1, and a request for 5 days
    // stops at `9999-12-31`.
    sys_days cut = days >= room ? last : base + std::chrono::days{days};
    year_month_day ymd{cut};
    char buf[16];
    // Zero padding gives each field a fixed width, so comparing two such dates as text gives their
    // calendar order. The SQL in `expiring_certs` depends on this.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return buf;
}

// Has no lower bound and no company filter, so it returns certificates of every company, including
// those that have already expired. The cut-off day itself counts: on `2024-03-01` with 30 days, a
// certificate that expires on `2024-03-31` is listed. Undated certificates are left out, and the
// test for an empty string is needed because '' would otherwise compare below any date.
Result<std::vector<Cert>> expiring_certs(Conn& c, std::int64_t days) {
    std::string cut = cutoff_date(util::local_date_today(), days);
    return list_by(c,
                   "SELECT * FROM cert WHERE expire_date IS NOT NULL AND expire_date != '' AND expire_date <= ?"
                   " ORDER BY expire_date, id",
                   std::nullopt, cut);
}

// ---- performance ----------------------------------------------------------------

std::string normalize_amount_unit(std::string_view unit) {
    std::string t = util::lower_ascii(util::trim_ws_copy(unit));
    // Whatever is not "yuan" after trimming and lowering becomes "wan": " Yuan " gives "yuan",
    // while an empty or unknown unit gives "wan". The company data block makes the same choice
    // when it prints 元 or 万元.
    return t == "yuan" ? "yuan" : "wan";
}

Result<std::vector<Performance>> list_performances(Conn& c, std::int64_t company_id) {
    // Newest first. SQLite treats NULL as smaller than any text, so in descending order undated
    // records come last; the higher id wins between equal dates.
    VORLA_TRY(Stmt st, c.prepare("SELECT * FROM performance WHERE company_id=? ORDER BY perf_date DESC, id DESC"));
    st.bind(1, company_id);
    return collect<Performance>(st, [](const Stmt& r) -> Result<Performance> {
        Performance x;
        VORLA_TRY(x.id, rows::i64(r, "id"));
        VORLA_TRY(x.company_id, rows::i64(r, "company_id"));
        VORLA_TRY(x.name, rows::text(r, "name"));
        // The amount may be absent, which is not the same as zero: the company data block prints
        // no amount for a missing one but does print a stored 0.
        VORLA_TRY(x.amount, rows::opt_real(r, "amount"));
        VORLA_TRY(x.amount_unit, rows::text(r, "amount_unit"));
        VORLA_TRY(x.perf_date, rows::opt_text(r, "perf_date"));
        VORLA_TRY(x.category, rows::text(r, "category"));
        VORLA_TRY(x.proof_path, rows::text(r, "proof_path"));
        VORLA_TRY(x.remark, rows::text(r, "remark"));
        VORLA_TRY(x.created_at, rows::text(r, "created_at"));
        return x;
    });
}

Result<std::int64_t> insert_performance(Conn& c, std::int64_t company_id, const PerformanceInput& in) {
    return run_insert(c,
                      "INSERT INTO performance (company_id,name,amount,amount_unit,perf_date,category,proof_path,"
                      "remark,created_at,uuid) VALUES (?,?,?,?,?,?,?,?,?,?)",
                      "新建业绩失败: ", [&](Stmt& st) {
                          // The unit is normalized on insert and again on update, so neither path
                          // can store a spelling other than the two that readers expect.
                          st.bind_all(company_id, in.name, in.amount, normalize_amount_unit(in.amount_unit),
                                      in.perf_date, in.category, in.proof_path, in.remark, util::now_rfc3339(),
                                      util::uuid_v7());
                      });
}

Status update_performance(Conn& c, std::int64_t id, const PerformanceInput& in) {
    // `missing` is returned when no row has this id; the owner, creation time and uuid are not
    // part of the update.
    return run_update(c,
                      "UPDATE performance SET name=?,amount=?,amount_unit=?,perf_date=?,category=?,proof_path=?,"
                      "remark=? WHERE id=?",
                      "更新业绩失败: ", "业绩不存在", [&](Stmt& st) {
                          st.bind_all(in.name, in.amount, normalize_amount_unit(in.amount_unit), in.perf_date,
                                      in.category, in.proof_path, in.remark, id);
                      });
}

Status delete_performance(Conn& c, std::int64_t id) {
    return run_write(c, "DELETE FROM performance WHERE id=?", "删除业绩失败: ", [&](Stmt& st) { st.bind(1, id); });
}

// ---- finance --------------------------------------------------------------------

Result<std::vector<Finance>> list_finances(Conn& c, std::int64_t company_id) {
    // `year` is text, so the order is that of strings. Four-digit years sort correctly, but a
    // longer label is compared character by character.
    VORLA_TRY(Stmt st, c.prepare("SELECT * FROM finance WHERE company_id=? ORDER BY year DESC, id DESC"));
    st.bind(1, company_id);
    return collect<Finance>(st, [](const Stmt& r) -> Result<Finance> {
        Finance x;
        VORLA_TRY(x.id, rows::i64(r, "id"));
        VORLA_TRY(x.company_id, rows::i64(r, "company_id"));
        VORLA_TRY(x.year, rows::text(r, "year"));
        VORLA_TRY(x.report_type, rows::text(r, "report_type"));
        VORLA_TRY(x.file_path, rows::text(r, "file_path"));
        VORLA_TRY(x.summary_json, rows::text(r, "summary_json"));
        VORLA_TRY(x.created_at, rows::text(r, "created_at"));
        return x;
    });
}

Result<std::int64_t> insert_finance(Conn& c, std::int64_t company_id, const FinanceInput& in) {
    return run_insert(c,
                      "INSERT INTO finance (company_id,year,report_type,file_path,summary_json,created_at,uuid)"
                      " VALUES (?,?,?,?,?,?,?)",
                      "新建财务记录失败: ", [&](Stmt& st) {
                          // `report_type` is stored as given, without the kind of normalization
                          // the amount unit gets, which is why `report_type_label` copes with
                          // codes it does not know.
                          st.bind_all(company_id, in.year, in.report_type, in.file_path, in.summary_json,
                                      util::now_rfc3339(), util::uuid_v7());
                      });
}

Status update_finance(Conn& c, std::int64_t id, const FinanceInput& in) {
    return run_update(c, "UPDATE finance SET year=?,report_type=?,file_path=?,summary_json=? WHERE id=?",
                      "更新财务记录失败: ", "财务记录不存在", [&](Stmt& st) {
                          st.bind_all(in.year, in.report_type, in.file_path, in.summary_json, id);
                      });
}

Status delete_finance(Conn& c, std::int64_t id) {
    return run_write(c, "DELETE FROM finance WHERE id=?", "删除财务记录失败: ", [&](Stmt& st) { st.bind(1, id); });
}

// Maps a stored code to its display name after trimming it. The match is exact and case-sensitive:
// "tax" gives 纳税证明, an empty code gives the general 财务资料, and an unknown code such as "Audit"
// comes back as it stands, so free text typed as a type still shows.
std::string report_type_label(std::string_view code) {
    std::string t = util::trim_ws_copy(code);
    static const std::pair<const char*, const char*> kLabels[] = {
        {"", "财务资料"},         {"audit", "审计报告"}, {"balance", "资产负债表"}, {"profit", "利润表"},
        {"cashflow", "现金流量表"}, {"tax", "纳税证明"},   {"social", "社保缴纳证明"}};
    for (const auto& [k, v] : kLabels)
        if (t == k) return v;
    return t;
}

// Splits text into terms for matching: overlapping pairs of neighbouring ideographs, and
// lower-cased runs of ASCII letters and digits. "ISO9001认证证书 A" yields "iso9001", "认证", "证证" and
// "证书", while the lone "A" is dropped. Pairs stand in for word segmentation, so two texts match
// when they share any two adjacent ideographs.
std::vector<std::string> term_set(std::string_view text) {
    std::set<std::string> terms;
    std::vector<std::string> run;  // current ideograph run, one character each
    std::string word;
    auto close_run = [&] {
        // Writing the bound as `i + 1 < run.size()` keeps it correct for an empty run, where
        // `size() - 1` would wrap around. A run of one ideograph gives no term.
        for (std::size_t i = 0; i + 1 < run.size(); ++i) terms.insert(run[i] + run[i + 1]);
        run.clear();
    };
    auto close_word = [&] {
        // Single letters and digits are dropped because they would match almost anything.
        if (word.size() >= 2) terms.insert(word);
        word.clear();
    };
    std::string s(text);
    // The added space is a separator, so the last run or word is closed inside the loop and needs
    // no extra step after it.
    s += ' ';
    int32_t i = 0, n = static_cast<int32_t>(s.size());
    while (i < n) {
        int32_t start = i;
        UChar32 cp;
        // Moves `i` past one whole UTF-8 character. Ill-formed bytes give a negative `cp`, which
        // falls in none of the letter or digit ranges below.
        U8_NEXT(s.data(), i, n, cp);
        if (util::is_han(static_cast<char32_t>(cp))) {
            // Keeps the character's own bytes, from `start` up to the advanced `i`, usually three
            // for an ideograph, so that joining two entries gives valid UTF-8.
            run.push_back(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
            close_word();
            continue;
        }
        // Anything but an ideograph ends the run, so pairs never bridge a gap: "第3章" gives no term
        // at all, as each ideograph stands alone and "3" is too short.
        close_run();
        if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) word += static_cast<char>(cp);
        else if (cp >= 'A' && cp <= 'Z') word += static_cast<char>(cp - 'A' + 'a');
        else close_word();
    }
    // The set makes the terms sorted and unique. The company data block relies on the uniqueness
    // when it counts how many entries contain a term.
    return {terms.begin(), terms.end()};
}

// ---- JSON forms -------------------------------------------------------------------

VORLA_JSON_DEFINE_WRITE(Cert, "Cert",
                        json::req("id", &Cert::id),
                        json::req("companyId", &Cert::company_id),
                        json::req("name", &Cert::name),
                        json::req("certNo", &Cert::cert_no),
                        json::req("issuer", &Cert::issuer),
                        json::req("issueDate", &Cert::issue_date),
                        json::req("expireDate", &Cert::expire_date),
                        json::req("imagePath", &Cert::image_path),
                        json::req("createdAt", &Cert::created_at))

VORLA_JSON_DEFINE_WRITE(Staff, "Staff",
                        json::req("id", &Staff::id),
                        json::req("companyId", &Staff::company_id),
                        json::req("name", &Staff::name),
                        json::req("title", &Staff::title),
                        json::req("idCard", &Staff::id_card),
                        json::req("socialSecurity", &Staff::social_security),
                        json::req("certInfo", &Staff::cert_info),
                        json::req("contractInfo", &Staff::contract_info),
                        json::req("createdAt", &Staff::created_at),
                        json::req("idCardLocked", &Staff::id_card_locked))

VORLA_JSON_DEFINE_WRITE(StaffAttachment, "StaffAttachment",
                        json::req("id", &StaffAttachment::id),
                        json::req("staffId", &StaffAttachment::staff_id),
                        json::req("kind", &StaffAttachment::kind),
                        json::req("filePath", &StaffAttachment::file_path),
                        json::req("createdAt", &StaffAttachment::created_at))

VORLA_JSON_DEFINE_WRITE(Performance, "Performance",
                        json::req("id", &Performance::id),
                        json::req("companyId", &Performance::company_id),
                        json::req("name", &Performance::name),
                        json::req("amount", &Performance::amount),
                        json::req("amountUnit", &Performance::amount_unit),
                        json::req("perfDate", &Performance::perf_date),
                        json::req("category", &Performance::category),
                        json::req("proofPath", &Performance::proof_path),
                        json::req("remark", &Performance::remark),
                        json::req("createdAt", &Performance::created_at))

VORLA_JSON_DEFINE_WRITE(Finance, "Finance",
                        json::req("id", &Finance::id),
                        json::req("companyId", &Finance::company_id),
                        json::req("year", &Finance::year),
                        json::req("reportType", &Finance::report_type),
                        json::req("filePath", &Finance::file_path),
                        json::req("summaryJson", &Finance::summary_json),
                        json::req("createdAt", &Finance::created_at))

}  // namespace telka_desktop_lib::store::company
