/*
 * Counts rows in six tables and gathers the results into one DashboardStats. The full compute
 * turns the warning setting into a day count, the day count into date texts, and binds those texts
 * as query limits. Dates are compared as text, which matches calendar order only while they keep
 * the "YYYY-MM-DD" form. A count that fails shows as 0, so one bad query does not stop the others.
 */
#include "store/records/dashboard.hpp"

#include <charconv>
#include <ctime>

#include "store/records/setting.hpp"
#include "util/time.hpp"

namespace telka_desktop_lib::store::dashboard {

namespace {

// Bytes of a multi-byte UTF-8 character are 0x80 or above, so none of them can match here.
bool is_ws(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The bound count, or 0 when any step fails.
template <class... A>
int64_t count(Conn& c, const char* sql, const A&... params) {
    auto st = c.prepare(sql);
    if (!st.ok()) return 0;
    st->bind_all(params...);
    auto row = st->step();
    if (!row.ok() || !*row) return 0;
    auto v = st->i64(0);
    return v.ok() ? *v : 0;
}

bool is_day(const std::string& s) { return s.size() == 10 && s[4] == '-' && s[7] == '-'; }

// Projects whose deadline day lies in [from, to]. The day tests alone walk every
// dated project; for two day texts they imply deadline >= from and
// deadline < `to` with its last byte raised, which the deadline index answers.
int64_t count_near_deadline(Conn& c, const std::string& from, const std::string& to) {
    // Numbered parameters let ?1 serve both the day test and the index range while `from` is bound
    // once.
    constexpr const char* kDays = "substr(deadline,1,10) >= ?1 AND substr(deadline,1,10) <= ?2";
    if (!is_day(from) || !is_day(to))
        return count(c, (std::string("SELECT COUNT(*) FROM tender_project WHERE deadline IS NOT NULL AND "
                                     "deadline != '' AND ") + kDays).c_str(),
                     from, to);
    // For `to` = "2024-05-09" this gives "2024-05-0:", since ':' follows '9' in ASCII. A deadline
    // of "2024-05-09 17:00" sorts below it and stays in range.
    std::string past = to;
    past.back() = static_cast<char>(past.back() + 1);
    return count(c, (std::string("SELECT COUNT(*) FROM tender_project WHERE deadline >= ?1 AND deadline < ?3 AND ") +
                     kDays).c_str(),
                 from, to, past);
}

}  // namespace

// Works on the text in order: trim, take off one sign, check digits, convert, clamp. So " +7 "
// gives 7, "-5" gives 1, "99" gives 30 and "3.5" gives 3.
int64_t warn_days_from(const std::optional<std::string>& setting) {
    if (!setting) return 3;
    std::string_view s = *setting;
    // Trim Unicode white space that matters here: ASCII blanks and the ideographic space.
    auto trim = [](std::string_view v) {
        for (;;) {
            if (!v.empty() && is_ws(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
            else if (v.substr(0, 3) == "\xE3\x80\x80") v.remove_prefix(3);
            else break;
        }
        for (;;) {
            // The size test must come before the subtraction, which would wrap round on a text
            // shorter than three bytes.
            if (!v.empty() && is_ws(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
            else if (v.size() >= 3 && v.substr(v.size() - 3) == "\xE3\x80\x80") v.remove_suffix(3);
            else break;
        }
        return v;
    };
    s = trim(s);
    bool neg = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        neg = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return 3;
    for (char ch : s)
        if (ch < '0' || ch > '9') return 3;
    int64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Only digits are left here, so overflow means a huge number; the sign decides which end of
    // the range it is clamped to.
    if (r.ec == std::errc::result_out_of_range) return neg ? 1 : 30;
    if (r.ec != std::errc()) return 3;
    if (neg) v = -v;
    return v < 1 ? 1 : v > 30 ? 30 : v;
}

// Needs a full "YYYY-MM-DD", because the parts are cut at fixed positions and std::stoi throws on
// text without a number.
std::string add_days(const std::string& today, int days) {
    std::tm tm{};
    tm.tm_year = std::stoi(today.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(today.substr(5, 2)) - 1;
    // The day may run past the month's end: mktime carries it over, so "2024-01-30" plus 3 is
    // January 33 and comes out as "2024-02-02".
    tm.tm_mday = std::stoi(today.substr(8, 2)) + days;
    tm.tm_hour = 12;  // noon: no daylight-saving edge can move the date
    tm.tm_isdst = -1;
    std::mktime(&tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

Result<DashboardStats> compute(const AppDb& db, const std::string& today) {
    // The guard stays in scope to the end because every query below goes through the connection it
    // gives.
    VORLA_TRY(auto guard, db.conn());
    Conn& c = guard.get();
    DashboardStats d;
    std::optional<std::string> setting;
    // A failed read leaves the setting absent, which gives the default of 3 days.
    if (auto v = setting::get(c, "param.deadlineWarnDays"); v.ok()) setting = *v;
    d.deadlineWarnDays = warn_days_from(setting);
    std::string warn_end = add_days(today, int(d.deadlineWarnDays));
    std::string cert_horizon = add_days(today, 30);
    std::string month = today.substr(0, 7);

    // Both ends count: from 2024-05-09 with 3 days, deadlines on the 9th to the 12th are included.
    d.nearDeadline = count_near_deadline(c, today, warn_end);
    // updated_at is stored as UTC text: compare its local month with the local month.
    d.monthBids = count(c,
                        "SELECT COUNT(*) FROM bid_document WHERE "
                        "substr(COALESCE(datetime(updated_at,'localtime'),updated_at),1,7)=?",
                        month);
    d.expiringCerts = count(
        c, "SELECT COUNT(*) FROM cert WHERE expire_date IS NOT NULL AND expire_date != '' AND expire_date <= ?",
        cert_horizon);
    d.totalProjects = count(c, "SELECT COUNT(*) FROM tender_project");
    // A NULL status makes NOT IN yield NULL, so such a project is not counted as active.
    d.activeProjects = count(c, "SELECT COUNT(*) FROM tender_project WHERE status NOT IN ('已中标','已流标')");
    d.parsedFiles = count(c, "SELECT COUNT(*) FROM tender_file WHERE file_kind='tender' AND status='parsed'");
    d.totalFiles = count(c, "SELECT COUNT(*) FROM tender_file WHERE file_kind='tender'");
    // Rows marked 'doubt' are counted here and again in pendingDoubt, so the two figures must not
    // be added.
    d.pendingConfirm = count(c, "SELECT COUNT(*) FROM parse_result WHERE confirm_status IN ('ai','doubt')");
    d.pendingDoubt = count(c, "SELECT COUNT(*) FROM parse_result WHERE confirm_status='doubt'");
    d.starNegatives = count(c, "SELECT COUNT(*) FROM deviation WHERE is_star=1 AND result='negative'");
    return d;
}

Result<DashboardStats> compute(const AppDb& db) { return compute(db, util::local_date_today()); }

}  // namespace telka_desktop_lib::store::dashboard
