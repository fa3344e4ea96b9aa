/*
 * Answers placeholders from stored records instead of leaving them open. One loader fills a
 * `FillSources` from the project's team and company; after that three matchers look at an item's
 * `before` text in a fixed order: table row, registration facts, team post. The first matcher that
 * returns a question ends the search, and an item without an answer passes on unchanged. A team
 * post that is recognised but has no usable data still gives a question, with a hint in place of
 * the suggestion. A separate last step adds persons' names to role suggestions the questions
 * already carry.
 */
#include "store/writing/fillsrc.hpp"

#include <algorithm>
#include <cstdio>

#include "store/records/company.hpp"
#include "store/records/team.hpp"
#include "store/writing/ocrfill.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::fillsrc {

using fillq::FillItem;
using fillq::FillQuestion;

namespace fillsrc_detail {

// Compared with the whole header. "证书编号" is also in `kPersonCertColumns`: the company's
// certificates are tried first, and if none fits the row, `from_team` can still read the column as
// a person's certificate.
constexpr const char* kCertColumns[] = {"编号", "证书编号", "有效期", "有效期至"};
// `from_table` sorts these by substring: "金额" is the amount, "签订" the date, and whatever is left
// the contract plan. A header added here with neither word is answered with the plan.
constexpr const char* kPerfColumns[] = {"金额", "合同金额", "签订时间", "签订日期", "开竣工时间", "开竣工日期", "开、竣工日期"};
constexpr const char* kNameColumns[] = {"姓名", "人员", "姓名/说明"};
constexpr const char* kPersonCertColumns[] = {"持证情况", "证书编号", "执业资格", "资格证书", "注册执业资格证书"};
constexpr const char* kFactEndings[] = {"：", ":", "为", "是"};
// Cut from the end of the text before post aliases are compared, so a new entry must not be the
// tail of an alias, or that alias stops matching there.
constexpr const char* kPostEndings[] = {"：", ":", "为", "是", "由", "暂", "现", "人员", "岗位", "姓名", "驻区"};

// Names no post, so all gaps of an unsaved team share one hint and `suggest_values` counts them as
// one group.
constexpr const char* kTeamUnsaved =
    "项目班子还没保存：到「项目班子」核对每个岗位的人选并保存，再打开集中填写会自动带出姓名";

template <std::size_t N>
bool one_of(const char* const (&set)[N], std::string_view s) {
    return std::any_of(std::begin(set), std::end(set), [&](const char* x) { return s == x; });
}

// A byte comparison is enough for UTF-8, as a valid suffix starts at a character boundary.
bool ends_with(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Steps back over continuation bytes (10xxxxxx) to the start of the last character, so a
// multi-byte space is removed whole. The result is a view into the caller's text.
std::string_view drop_trailing_ws(std::string_view s) {
    while (!s.empty()) {
        std::size_t i = s.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
        std::size_t at = i;
        if (!util::is_white_space(util::utf8_next(s, at))) break;
        s = s.substr(0, i);
    }
    return s;
}

// Keeps empty pieces and returns at least one, even for empty text; `table_row` relies on that.
// `sep` must not be empty, or the search would stop advancing and the loop would not end.
std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t at = s.find(sep, start);
        out.emplace_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + sep.size();
    }
    return out;
}

std::string two_decimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Turns blank text into an absent value, which `from_table` reads as "no answer" rather than
// suggesting an empty string.
std::optional<std::string> non_empty_trimmed(const std::optional<std::string>& v) {
    if (!v) return std::nullopt;
    std::string t = util::trim_ws_copy(*v);
    if (t.empty()) return std::nullopt;
    return t;
}

// Team answers get the kind "company" too, so `role_source_label`, which looks for "role", leaves
// them alone.
FillQuestion make_question(const FillItem& it, std::string question, std::string suggestion, std::string hint,
                           std::string source) {
    FillQuestion q;
    q.question = std::move(question);
    q.kind = "company";
    q.ids = {it.id};
    q.suggestion = std::move(suggestion);
    q.hint = std::move(hint);
    q.token = it.token;
    q.source = std::move(source);
    return q;
}

// Step 2: a certificate or contract named in the same table row.
std::optional<FillQuestion> from_table(const FillSources& src, const FillItem& it, const TableRow& row) {
    // A row can have more cells than the header line; such a cell has no header to tell what is
    // asked.
    if (row.column >= row.headers.size()) return std::nullopt;
    const std::string& header = row.headers[row.column];
    // Keys are the cells left of the placeholder. Cells of up to 3 characters, such as a row
    // number, are left out because `record_matches` accepts substrings and they would fit
    // unrelated names.
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < row.column; ++i) {
        std::string k = strip_whitespace(row.cells[i]);
        if (util::utf8_length(k) > 3) keys.push_back(std::move(k));
    }
    if (one_of(kCertColumns, header)) {
        for (const auto& cert : src.certificates) {
            // The first matching record decides. If it lacks the value the table step gives up,
            // without trying a later record that also matches.
            if (!record_matches(keys, cert.name)) continue;
            bool number = header.find("编号") != std::string::npos;
            std::optional<std::string> value;
            if (number) {
                if (!cert.cert_no.empty()) value = cert.cert_no;
            } else {
                value = cert.expire_date;
            }
            if (!value) return std::nullopt;
            return make_question(it, cert.name + "的" + (number ? "证书编号" : "有效期"), *value, "", "企业库 · 证书");
        }
        return std::nullopt;
    }
    if (one_of(kPerfColumns, header)) {
        for (const auto& perf : src.performances) {
            if (!record_matches(keys, perf.name)) continue;
            std::string label;
            std::optional<std::string> value;
            // The order counts for a header holding several of these words: the amount is tested
            // first, then the signing date.
            if (header.find("金额") != std::string::npos) {
                label = "合同金额";
                value = perf.amount;
            } else if (header.find("签订") != std::string::npos) {
                label = "签订时间";
                value = perf.date;
            } else {
                label = "开竣工时间";
                value = perf.plan;
            }
            if (!value) return std::nullopt;
            return make_question(it, perf.name + "的" + label, *value, "", "企业库 · 业绩");
        }
    }
    return std::nullopt;
}

// Step 3: the bidder's registration facts asked in prose.
std::optional<FillQuestion> from_company(const FillSources& src, const FillItem& it) {
    std::string_view t = drop_trailing_ws(it.before);
    // Endings can be stacked: "注册资本为：" loses "：", then "为", and leaves "注册资本" for the label test.
    // The loop repeats until a full pass removes nothing.
    for (bool again = true; again;) {
        again = false;
        for (const char* e : kFactEndings)
            if (ends_with(t, e)) {
                t.remove_suffix(std::string_view(e).size());
                again = true;
            }
    }
    t = drop_trailing_ws(t);
    // "注册资本" and "注册资金" read the same field, but the question repeats the wording found in the
    // text. In a table a label matches only inside the placeholder's own cell, since a label in
    // the cell before is followed by "|".
    static const std::pair<const char*, std::string FillSources::*> labels[] = {
        {"统一社会信用代码", &FillSources::credit_code},
        {"注册资本", &FillSources::reg_capital},
        {"注册资金", &FillSources::reg_capital},
        {"法定代表人", &FillSources::legal_person}};
    for (const auto& [label, field] : labels) {
        if (!ends_with(t, label)) continue;
        const std::string& value = src.*field;
        // An empty fact counts as unanswered, so the item goes on to the team step.
        if (value.empty()) return std::nullopt;
        return make_question(it, std::string("投标人的") + label, value, "", "企业库 · 企业信息");
    }
    return std::nullopt;
}

struct TeamAnswer {
    FillQuestion question;
    bool team_question = false;  // a gap of the team (hint set, no suggestion)
};

// Step 4: a person of the project team, by name or by certificate.
std::optional<TeamAnswer> from_team(const FillSources& src, const FillItem& it, const std::optional<TableRow>& row) {
    // Without a saved team the built-in roles still let a post be recognised, so the user can be
    // told to save the team. `posts` below refers to this vector, which must therefore live as
    // long as it does.
    std::vector<TeamCandidate> defaults;
    if (!src.team)
        for (const auto& r : team::team_roles()) {
            TeamCandidate tc;
            tc.title = r.name;
            for (auto a : r.mention_aliases) tc.aliases.emplace_back(a);
            defaults.push_back(std::move(tc));
        }
    const std::vector<TeamCandidate>& posts = src.team ? *src.team : defaults;
    // In a table just the text of the placeholder's own cell is looked at here; the cells to its
    // left are used further down.
    std::string_view text = row ? std::string_view(row->cells.back()) : std::string_view(it.before);
    // Restarts after each cut so that white space between endings goes too: "项目经理 姓名：" loses "：",
    // "姓名" and the space, leaving "项目经理" to compare.
    for (bool again = true; again;) {
        again = false;
        text = drop_trailing_ws(text);
        for (const char* e : kPostEndings)
            if (ends_with(text, e)) {
                text.remove_suffix(std::string_view(e).size());
                again = true;
                break;
            }
    }
    const TeamCandidate* post = nullptr;
    bool want_cert = false;
    // A post named right before the placeholder asks for the person's name, so `want_cert` stays
    // false. The first post in list order wins. Empty aliases are skipped because any text ends
    // with an empty string.
    for (const auto& p : posts) {
        if (std::any_of(p.aliases.begin(), p.aliases.end(),
                        [&](const std::string& a) { return !a.empty() && ends_with(text, a); })) {
            post = &p;
            break;
        }
    }
    // Second way, for tables: the header says what is wanted, name or certificate, and a cell to
    // the left says whose. The cell must equal an alias once its trailing colons are cut; ending
    // with one is not enough.
    if (!post) {
        if (!row || row->column >= row->headers.size()) return std::nullopt;
        const std::string& header = row->headers[row->column];
        if (one_of(kNameColumns, header))
            want_cert = false;
        else if (one_of(kPersonCertColumns, header))
            want_cert = true;
        else
            return std::nullopt;
        // Posts form the outer loop, so when several cells name posts, the order of the list
        // decides and not the position in the row.
        for (const auto& p : posts) {
            for (std::size_t i = 0; i < row->column && !post; ++i) {
                std::string_view cell = row->cells[i];
                for (bool more = true; more;) {
                    more = false;
                    if (ends_with(cell, "：")) cell.remove_suffix(std::string_view("：").size()), more = true;
                    if (ends_with(cell, ":")) cell.remove_suffix(1), more = true;
                }
                if (std::find(p.aliases.begin(), p.aliases.end(), cell) != p.aliases.end()) post = &p;
            }
            if (post) break;
        }
        if (!post) return std::nullopt;
    }
    std::string question = post->title + (want_cert ? "的持证情况" : "的姓名");
    if (!src.team) return TeamAnswer{make_question(it, question, "", kTeamUnsaved, ""), true};
    // `person` is set by the loader only for an assigned staff member found in the view whose name
    // is not blank.
    if (!post->person)
        return TeamAnswer{make_question(it, question, "",
                                        "项目班子里「" + post->title +
                                            "」还没指派：到「项目班子」选好人保存，再打开集中填写，这类空格会全部自动带出",
                                        ""),
                          true};
    if (!want_cert) return TeamAnswer{make_question(it, question, *post->person, "", "项目班子 · " + post->title), false};
    // The key is the post title, the same `slot.role` the loader stores under. A blank entry
    // counts as missing and leads to the hint below.
    auto cert = src.post_certs.find(post->title);
    if (cert != src.post_certs.end() && !util::is_blank(cert->second))
        return TeamAnswer{make_question(it, question, cert->second, "", "人员库 · " + *post->person), false};
    return TeamAnswer{make_question(it, question, "",
                                    "项目班子 · 人员库里" + *post->person +
                                        "的证书栏是空的：到「人员」补上证书名称与编号，再打开集中填写会自动带出",
                                    ""),
                      true};
}

}  // namespace fillsrc_detail

using namespace fillsrc_detail;

// Names and table cells both pass through here before they are compared, so spacing and the width
// of parentheses cannot keep them apart. `utf8_next` moves `i`, hence the loop header has no step.
std::string strip_whitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = util::utf8_next(text, i);
        if (util::is_white_space(cp)) continue;
        if (cp == U'(')
            cp = U'（';
        else if (cp == U')')
            cp = U'）';
        util::utf8_append(out, cp);
    }
    return out;
}

// Containment in either direction lets a short form match a full name. Keys must not be empty,
// since an empty key is found in any name; `from_table` ensures this with its length test.
bool record_matches(const std::vector<std::string>& keys, std::string_view name) {
    std::string n = strip_whitespace(name);
    if (util::utf8_length(n) < 4) return false;
    return std::any_of(keys.begin(), keys.end(), [&](const std::string& k) {
        return k.find(n) != std::string::npos || n.find(k) != std::string::npos;
    });
}

// "表头：名称 | 有效期；本行：甲 | " gives two headers and the cells "甲" and "", so `column` is 1 and the
// header is "有效期". The text stops at the placeholder, which makes the last cell its own.
std::optional<TableRow> table_row(std::string_view before) {
    constexpr std::string_view head = "表头：";
    constexpr std::string_view marker = "；本行：";
    if (!before.starts_with(head)) return std::nullopt;
    std::string_view rest = before.substr(head.size());
    std::size_t at = rest.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    TableRow row;
    for (auto& h : split(rest.substr(0, at), " | ")) row.headers.push_back(util::trim_ws_copy(h));
    for (auto& c : split(rest.substr(at + marker.size()), " | ")) row.cells.push_back(util::trim_ws_copy(c));
    // Cannot wrap below zero, because `split` yields at least one cell.
    row.column = row.cells.size() - 1;
    return row;
}

FillSources team_role_candidates(Conn& c, std::int64_t project_id) {
    FillSources out;
    team::TeamView view = team::team_view(c, project_id);
    // `team` stays absent for an unsaved team. That differs from a saved team with open posts, and
    // `from_team` gives a different hint for each.
    if (view.saved) {
        std::vector<TeamCandidate> team;
        for (const auto& slot : view.slots) {
            TeamCandidate tc;
            tc.title = slot.role;
            for (const auto& r : team::team_roles())
                if (slot.role == r.name) {
                    for (auto a : r.mention_aliases) tc.aliases.emplace_back(a);
                    break;
                }
            // A role outside the built-in list is recognised by its own name.
            if (tc.aliases.empty()) tc.aliases.push_back(slot.role);
            const team::TeamStaff* staff = nullptr;
            if (slot.staff_id)
                for (const auto& s : view.staff)
                    if (s.id == *slot.staff_id) {
                        staff = &s;
                        break;
                    }
            if (staff) {
                std::string name = util::trim_ws_copy(staff->name);
                if (!name.empty()) tc.person = std::move(name);
                out.post_certs.insert_or_assign(slot.role, util::trim_ws_copy(staff->cert_info));
            }
            team.push_back(std::move(tc));
        }
        out.team = std::move(team);
    }
    // Independent of the team: if the company cannot be read or none is set, its fields stay empty
    // and the team data is still returned.
    auto company = company::project_company(c, project_id);
    if (company.ok() && *company) {
        const auto& p = **company;
        out.credit_code = util::trim_ws_copy(p.credit_code);
        out.reg_capital = util::trim_ws_copy(p.reg_capital);
        out.legal_person = util::trim_ws_copy(p.legal_person);
        if (auto perfs = company::list_performances(c, p.id); perfs.ok())
            for (const auto& perf : *perfs) {
                PerfSource ps;
                ps.name = perf.name;
                // Any unit other than "yuan" is written as 万元: 128.5 becomes "128.50万元".
                if (perf.amount) ps.amount = two_decimals(*perf.amount) + (perf.amount_unit == "yuan" ? "元" : "万元");
                ps.date = non_empty_trimmed(perf.perf_date);
                auto [start, end] = ocrfill::contract_plan_dates(perf.remark);
                // The plan needs both dates; with one missing it stays absent and the column is
                // not answered from this record.
                if (start && end)
                    ps.plan = util::replace_all(*start, "-", ".") + "～" + util::replace_all(*end, "-", ".") + "（合同计划）";
                out.performances.push_back(std::move(ps));
            }
        if (auto certs = company::list_certs(c, p.id); certs.ok())
            for (const auto& cert : *certs)
                out.certificates.push_back({cert.name, util::trim_ws_copy(cert.cert_no), non_empty_trimmed(cert.expire_date)});
    }
    return out;
}

// Each question pushed to `answered` needs its entry in `team_gap`, as the two are read by the
// same index. An item is moved to `remaining` only after the matchers have finished reading it.
std::pair<std::vector<FillQuestion>, std::vector<FillItem>> suggest_values(const FillSources& sources,
                                                                          std::vector<FillItem> items) {
    std::vector<FillQuestion> answered;
    std::vector<bool> team_gap;
    std::vector<FillItem> remaining;
    for (auto& it : items) {
        // Commitments are passed on before any matching, so a record value is not offered for
        // them.
        if (fillq::is_commitment(it.token)) {
            remaining.push_back(std::move(it));
            continue;
        }
        auto row = table_row(it.before);
        if (row) {
            if (auto q = from_table(sources, it, *row)) {
                answered.push_back(std::move(*q));
                team_gap.push_back(false);
                continue;
            }
        }
        if (auto q = from_company(sources, it)) {
            answered.push_back(std::move(*q));
            team_gap.push_back(false);
            continue;
        }
        if (auto a = from_team(sources, it, row)) {
            answered.push_back(std::move(a->question));
            team_gap.push_back(a->team_question);
            continue;
        }
        remaining.push_back(std::move(it));
    }
    // Gaps are grouped by identical hint text. Counting is finished before any hint changes,
    // because the hint is the key: three equal hints each get "（本次共 3 处）", a single one stays as
    // it is.
    std::map<std::string, std::size_t> counts;
    for (std::size_t i = 0; i < answered.size(); ++i)
        if (team_gap[i]) ++counts[answered[i].hint];
    for (std::size_t i = 0; i < answered.size(); ++i) {
        if (!team_gap[i]) continue;
        std::size_t n = counts[answered[i].hint];
        if (n >= 2) answered[i].hint = answered[i].hint + "（本次共 " + std::to_string(n) + " 处）";
    }
    return {std::move(answered), std::move(remaining)};
}

// `pos` moves before the lookup, so the caller's loop ends even when nothing matches. The piece
// must equal a title or alias, and the first such post decides, even if it has no person.
std::optional<std::string> team_candidate_next(const std::vector<std::string>& pieces,
                                               const std::vector<TeamCandidate>& team, std::size_t& pos) {
    if (pos >= pieces.size()) return std::nullopt;
    const std::string& piece = pieces[pos++];
    for (const auto& tc : team) {
        if (tc.title != piece && std::find(tc.aliases.begin(), tc.aliases.end(), piece) == tc.aliases.end()) continue;
        if (tc.person) return piece + " " + *tc.person;
        return piece;
    }
    return piece;
}

void role_source_label(const FillSources& sources, std::vector<FillQuestion>& questions) {
    if (!sources.team) return;
    for (auto& q : questions) {
        // A question that already has a source is skipped, so a second run does not add names
        // again.
        if (q.kind != "role" || !q.source.empty() || q.suggestion.empty()) continue;
        auto pieces = split(q.suggestion, "、");
        std::string joined;
        std::size_t pos = 0, n = 0;
        while (auto named = team_candidate_next(pieces, *sources.team, pos)) joined += (n++ ? "、" : "") + *named;
        // Joining unchanged pieces rebuilds the suggestion exactly, empty pieces included. A
        // difference therefore means at least one person was added, and only then is the source
        // set.
        if (joined != q.suggestion) {
            q.suggestion = std::move(joined);
            q.source = "AI 建议岗位 · 项目班子";
        }
    }
}

}  // namespace telka_desktop_lib::store::fillsrc
