// The filler's records: what each meaning is filled with, a table's rows,
// and the chapter's note made from the blanks seen.
#include "store/formtpl/blanks.hpp"

#include <algorithm>

#include "store/formtpl/blank_words.hpp"
#include "store/formtpl/blanks_pieces.hpp"
#include "util/markup.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::formtpl {

using namespace blank_words;
using namespace line_pieces;

namespace {

// A cell asking only a name and drawing its blank ("姓名：__________", "姓名：").
bool name_cell(std::string_view cell) {
    std::string bare = util::remove_white_space(cell);
    while (!bare.empty() && bare.back() == '_') bare.pop_back();
    while (bare.ends_with("＿")) bare.resize(bare.size() - std::string_view("＿").size());
    return bare == "姓名：" || bare == "姓名:";
}

// A cell holding only a hint that names a blank ("（项目名称）", "【投标人名称】").
bool hint_cell(std::string_view cell) {
    const std::string bare = util::remove_white_space(cell);
    const std::vector<Piece> ps = tokenize(bare);
    return ps.size() == 1 && ps[0].kind == Kind::Note && !hint_meanings(bare).empty();
}

}  // namespace

FormFiller::FormFiller(const FormContext& ctx, std::string_view form_title) : ctx_(ctx) {
    const std::string t = util::remove_white_space(form_title);
    other_party_form_ = util::contains_any(without_notes(t), kOtherParties) && !has_bidder_word(t);
    take_kind(t);
    past_work_form_ = util::contains_any(t, {"业绩", "类似项目", "经历", "简历", "履历"});
}

void FormFiller::take_kind(std::string_view title) {
    const std::string t = util::remove_white_space(title);
    // A form certifying the head by the post he holds ("院长身份证明") makes that post his title within it.
    form_head_ = certified_post(t);
    legal_certificate_ = ((util::contains_any(t, kLegalWords) || names_unit_head(t)) && util::contains_any(t, {"证明", "身份"}) &&
                          !util::contains_any(t, {"授权", "委托"})) ||
                         !form_head_.empty();
    delegation_form_ = util::contains_any(t, {"授权", "委托"}) && !other_party_form_;
}

FormFiller::Resolved FormFiller::resolve(BlankMeaning m) const {
    auto company = [&](std::string company::CompanyProfile::*field) -> Resolved {
        if (!ctx_.company) return {std::string(kMissingCompanyValue), O::Placeholder, m};
        auto v = util::trim_ws((*ctx_.company).*field);
        if (v.empty()) return {std::string(kMissingCompanyValue), O::Placeholder, m};
        return {std::string(v), O::Filled, m};
    };
    auto fact = [&](std::string_view v, M as) -> Resolved {
        auto t = util::trim_ws(v);
        if (t.empty()) return {"", O::NoFact, as};
        return {std::string(t), O::Filled, as};
    };
    auto agent_is_legal = [&] {
        if (!ctx_.agent || !ctx_.company) return false;
        auto legal = util::trim_ws(ctx_.company->legal_person);
        return !legal.empty() && util::remove_white_space(ctx_.agent->name) == util::remove_white_space(legal);
    };
    switch (m) {
        case M::CompanyName: return company(&company::CompanyProfile::name);
        case M::CreditCode: return company(&company::CompanyProfile::credit_code);
        case M::Address: return company(&company::CompanyProfile::address);
        case M::LegalRep: return company(&company::CompanyProfile::legal_person);
        case M::ProjectName: return fact(ctx_.project_name, m);
        case M::ProjectCode: return fact(ctx_.project_code, m);
        case M::Purchaser: return fact(ctx_.purchaser, m);
        case M::Agency: return fact(ctx_.agency, m);
        case M::Addressee:
            if (!util::is_blank(ctx_.purchaser)) return fact(ctx_.purchaser, M::Purchaser);
            if (!util::is_blank(ctx_.agency)) return fact(ctx_.agency, M::Agency);
            return {"", O::NoFact, m};
        case M::Agent:
        case M::AgentPost: {
            if (!ctx_.agent || util::is_blank(ctx_.agent->name)) return {"", O::NoAgent, m};
            if (agent_is_legal()) return {"", O::AgentIsLegal, m};
            auto v = util::trim_ws(m == M::Agent ? ctx_.agent->name : ctx_.agent->title);
            if (v.empty()) return {"", O::NotHeld, m};
            return {std::string(v), O::Filled, m};
        }
        case M::AgentId: return {"", O::Sealed, m};
        case M::ProjectLeader: {
            // A past project's leader (a performance record, a résumé) is not this project's.
            if (past_work_form_ || !ctx_.project_leader || util::is_blank(ctx_.project_leader->name)) return {"", O::NotHeld, m};
            return {std::string(util::trim_ws(ctx_.project_leader->name)), O::Filled, m};
        }
        case M::OtherParty: return {"", O::OtherParty, m};
        case M::Signature:
        case M::Date:
        case M::Price: return {"", O::Bidder, m};
        default: return {"", O::NotHeld, m};
    }
}

std::optional<std::string> FormFiller::label_value(std::string_view label) const {
    const M m = label_meaning(label);
    if (m == M::Other) return std::nullopt;
    auto r = resolve(m);
    if (r.outcome != O::Filled && r.outcome != O::Placeholder) return std::nullopt;
    return r.value;
}

void FormFiller::record(std::string before, std::string hint, std::string label, const Resolved& r) {
    FormBlank b;
    b.before = std::move(before);
    b.hint = std::move(hint);
    b.label = label.empty() ? meaning_name(r.meaning) : std::move(label);
    b.meaning = r.meaning;
    b.outcome = r.outcome;
    if (r.outcome == O::Filled || r.outcome == O::Placeholder) b.value = r.value;
    blanks_.push_back(std::move(b));
}
std::string FormFiller::table_row(const std::vector<std::string>& cells) {
    std::vector<std::string> out = cells;
    M before = M::Other;  // what the label cell before asked for ("项目名称 | | 编号 | ")
    bool leader_row = false;  // a cell named the project's leader ("项目经理 | 姓名：____"): the row's name is his
    bool buyer_row = false;  // a cell named the buyer side ("出租方 | | 地址 | "): the row's details are its
    for (std::size_t i = 0; i < cells.size();) {
        if (blank_cell(cells[i])) {
            ++i;
            continue;
        }
        // A label cell beside an empty cell, or one drawn with underscores or spaces, fills that
        // cell; a label that draws its own blank is filled in place.
        if (i + 1 < cells.size() && blank_cell(cells[i + 1]) && !draws_blank(cells[i])) {
            const std::string label(drop_colons(util::trim_ws(cells[i])));
            const M named = label_meaning(label);
            M m = for_the_bidder(named, label, other_party_form_ || other_party_table_ || other_block_);
            if (buyer_row && for_the_bidder(m, label, true) == M::OtherParty) m = M::Other;
            buyer_row = named == M::Purchaser || named == M::Agency || (buyer_row && !has_bidder_word(label));
            if (m == M::Other && numbers_the_project(label, before)) m = M::ProjectCode;
            m = principal_of(label, m, delegation_form_ && !other_party_table_);
            m = past_work_cell(m);
            // The legal representative's certificate asks his name in a cell as on a line ("姓名 | ").
            const std::string key = util::remove_white_space(label);
            if (m == M::Other && asks_certified_head(key)) m = M::LegalRep;
            // "受托人姓名 | " over "职务 | ": the post of the person the row above named.
            if (m == M::Other && is_post_key(key) && is_person(table_person_)) m = post_of(table_person_);
            if (is_person(m)) table_person_ = m;
            before = m;
            auto r = resolve(m);
            if ((r.outcome == O::Filled || r.outcome == O::Placeholder) && m != M::Other) {
                out[i + 1] = r.value;
                record(label, "", util::remove_white_space(without_notes(label)), r);
                i += 2;
                continue;
            }
            // A contact detail no record holds ("联系电话 | "): the cell stays and the note names it.
            if (m == M::Other && asks_contact(label)) record(label, "", util::remove_white_space(without_notes(label)), r);
            // "法定代表人（签字）：" | "": the empty cell is the label's blank; the label draws none of its own.
            if (ends_with_colon(util::trim_ws(cells[i]))) {
                if (m != M::Other)
                    record(label, "", util::remove_white_space(without_notes(label)), r);
                i += 2;
                continue;
            }
        }
        // "项目名称：" beside a cell holding its hint ("（项目名称）"): the hint's cell takes the value.
        if (i + 1 < cells.size() && ends_with_colon(util::trim_ws(cells[i])) && hint_cell(cells[i + 1])) {
            ++i;
            continue;
        }
        // "1 | 项目经理 | 姓名：____" (a works tender's appendix to its bid form): the name the row asks
        // is the leader's the team designates.
        if (leader_row && name_cell(cells[i])) {
            const auto r = resolve(M::ProjectLeader);
            record(cells[i], "", "项目负责人", r);
            if (r.outcome == O::Filled) {
                out[i] = "姓名：" + r.value;
                ++i;
                continue;
            }
        }
        const std::string key = util::remove_white_space(drop_colons(util::trim_ws(cells[i])));
        if (for_the_bidder(label_meaning(key), key, other_party_form_ || other_party_table_) == M::ProjectLeader)
            leader_row = true;
        out[i] = cell(cells[i]);
        ++i;
    }
    std::string html = "<tr>";
    for (const auto& c : out) html += form_cell_html(c);
    return html + "</tr>";
}

std::string FormFiller::table_rows(const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty()) return {};
    // A table that names another party ("分包人名称", "制造商名称") asks for its details, not the bidder's.
    other_party_table_ = false;
    table_person_ = M::Other;
    for (const auto& row : rows)
        for (const auto& c : row)
            other_party_table_ = other_party_table_ || names_other_party(without_notes(util::remove_white_space(c)));
    std::string html = table_rows_filled(rows);
    other_party_table_ = false;
    return html;
}

std::string FormFiller::table_rows_filled(const std::vector<std::vector<std::string>>& rows) {
    std::string html = table_row(rows[0]);
    if (rows.size() < 2) return html;
    // A header row naming the bidder's columns: its first data row takes them.
    const auto& head = rows[0];
    std::size_t named = 0;
    for (const auto& c : head) named += !c.empty();
    std::vector<std::string> first = rows[1];
    std::vector<bool> given(first.size(), false);
    if (named >= 3 && named == head.size()) {
        for (std::size_t c = 0; c < head.size() && c < first.size(); ++c) {
            if (!blank_cell(first[c])) continue;
            const M m = past_work_cell(for_the_bidder(label_meaning(head[c]), head[c], other_party_table_ || other_party_form_));
            if (m == M::Price) {
                record(head[c], "", util::remove_white_space(without_notes(head[c])), resolve(m));
                continue;
            }
            if (m != M::CompanyName && m != M::CreditCode && m != M::Address && m != M::LegalRep &&
                m != M::ProjectName && m != M::ProjectCode)
                continue;
            auto r = resolve(m);
            record(head[c], "", util::remove_white_space(without_notes(head[c])), r);
            first[c] = r.value;
            given[c] = true;
        }
    }
    if (std::find(given.begin(), given.end(), true) == given.end()) {
        html += table_row(rows[1]);
    } else {
        std::vector<std::string> rest;
        html += "<tr>";
        for (std::size_t c = 0; c < first.size(); ++c) {
            if (given[c]) html += form_cell_html(first[c]);
            else html += form_cell_html(first[c].empty() ? first[c] : cell(first[c]));
        }
        html += "</tr>";
    }
    for (std::size_t r = 2; r < rows.size(); ++r) html += table_row(rows[r]);
    return html;
}
std::string chapter_note(std::string_view form_title, const std::vector<FormBlank>& blanks, const FormContext& ctx) {
    std::vector<std::string> filled, placeholder, no_fact, not_held, other_party;
    bool no_agent = false, agent_is_legal = false, sealed = false, price = false, bidder = false;
    auto add = [](std::vector<std::string>& list, const std::string& name) {
        if (!name.empty() && std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
    };
    for (const auto& b : blanks) {
        const std::string named = meaning_name(b.meaning);
        switch (b.outcome) {
            case O::Filled: add(filled, named.empty() ? b.label : named); break;
            case O::Placeholder: add(placeholder, named); break;
            case O::NoFact: add(no_fact, named); break;
            case O::NoAgent: no_agent = true; break;
            case O::AgentIsLegal: agent_is_legal = true; break;
            case O::Sealed: sealed = true; break;
            case O::Bidder:
                bidder = true;
                price = price || b.meaning == M::Price;
                break;
            case O::NotHeld: add(not_held, named.empty() ? b.label : named); break;
            case O::OtherParty: add(other_party, b.label.empty() ? std::string("____") : b.label); break;
        }
    }
    std::string note = "本章按招标文件「" + std::string(form_title) + "」的格式原样套用，";
    if (filled.empty()) note += "没有能从项目信息、企业信息库或项目班子填入的空。";
    else note += "已填入" + util::join(filled, "、") + "。";
    if (!placeholder.empty())
        note += "企业信息库里缺" + util::join(placeholder, "、") + "，已写「" + std::string(kMissingCompanyValue) + "」。";
    const std::string legal = ctx.company ? util::trim_ws_copy(ctx.company->legal_person) : std::string();
    if (no_agent)
        note += "授权代表没有填：项目班子里没有指派授权代表（岗位「授权代表」或「被授权人」）" +
                (legal.empty() ? std::string() : "，法定代表人" + legal + "不能做自己的代理人") +
                "；请在「项目班子」里指派后重新生成本章。";
    if (agent_is_legal)
        note += "授权代表没有填：项目班子指派的授权代表" + (ctx.agent ? ctx.agent->name : std::string()) +
                "就是法定代表人，不能自己授权自己；请改派其他在职人员后重新生成本章。";
    if (!no_fact.empty()) note += util::join(no_fact, "、") + "没有填：项目信息和招标文件的解析结果里都没有。";
    if (sealed) note += "被授权人身份证号码没有填：人员库里的身份证号加密保存，不写进标书正文。";
    if (!not_held.empty()) note += "留空待填：" + util::join(not_held, "、") + "（项目、企业信息库和项目班子里没有）。";
    if (!other_party.empty())
        note += "分包人、联合体成员、制造商等其他单位的信息没有填（" + util::join(other_party, "、") + "），请由该单位填写。";
    if (bidder || price) note += std::string("签字、盖章、日期") + (price ? "、金额" : "") + "请在打印稿上填写。";
    return note;
}
}  // namespace telka_desktop_lib::store::formtpl
