#include "store/records/team.hpp"

#include <algorithm>

#include "json/json_write.hpp"
#include "store/records/company.hpp"
#include "store/records/setting.hpp"
#include "store/rules/tender_lines.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::team {

namespace json = ipc::json;

VORLA_JSON_DEFINE(TeamSlot, "TeamSlot", json::req("role", &TeamSlot::role), json::def("staffId", &TeamSlot::staff_id))

namespace {
constexpr const char* kPlaceholder = "（此处需补充企业实际资料）";
}

const std::vector<TeamRole>& team_roles() {
    static const std::vector<TeamRole> rows = {
        {"项目负责人", {"项目负责人", "项目经理"}, {"项目负责人", "项目经理"}},
        {"技术负责人", {"技术负责人", "项目总工", "总工程师"}, {"技术负责人", "总工"}},
        {"生产经理", {"生产经理", "执行经理"}, {"生产经理", "执行经理"}},
        {"质量负责人", {"质量负责人", "质量管理负责人"}, {"质量负责人", "质量员", "质检员"}},
        {"安全负责人", {"安全负责人", "安全管理负责人"}, {"安全负责人", "安全总监", "安全员"}},
        {"造价负责人", {"造价负责人", "商务经理", "预算负责人"}, {"造价", "预算", "商务经理"}},
        {"施工员", {"施工员"}, {"施工员"}},
        {"资料员", {"资料员"}, {"资料员"}},
        {"材料员", {"材料员"}, {"材料员"}},
        {"机械员", {"机械员"}, {"机械员"}},
    };
    return rows;
}

std::string setting_key(std::int64_t project_id) { return "bid.team." + std::to_string(project_id); }

std::string slots_to_json(const std::vector<TeamSlot>& slots) { return json::to_text(slots); }

Result<std::vector<TeamSlot>> parse_slots(std::string_view text) { return json::read_text<std::vector<TeamSlot>>(text); }

std::optional<std::vector<TeamSlot>> load_slots(Conn& c, std::int64_t project_id) {
    auto text = setting::get(c, setting_key(project_id));
    if (!text.ok() || !*text) return std::nullopt;
    auto slots = parse_slots(**text);
    if (!slots.ok()) return std::nullopt;
    return std::move(slots).value();
}

std::vector<TeamStaff> load_with_staff(Conn& c, std::int64_t project_id) {
    std::vector<TeamStaff> out;
    auto company = company::project_company(c, project_id);
    if (!company.ok() || !*company) return out;
    auto st = c.prepare("SELECT id, name, title, cert_info FROM staff WHERE company_id=? ORDER BY id");
    if (!st.ok()) return out;
    st->bind(1, (*company)->id);
    for (;;) {
        auto row = st->step();
        if (!row.ok()) return {};
        if (!*row) break;
        TeamStaff s;
        s.id = st->i64_opt(0).value_or(0);
        s.name = st->text_opt(1).value_or("");
        s.title = st->text_opt(2).value_or("");
        s.cert_info = st->text_opt(3).value_or("");
        out.push_back(std::move(s));
    }
    return out;
}

TeamView team_view(Conn& c, std::int64_t project_id) {
    TeamView v;
    v.staff = load_with_staff(c, project_id);
    std::string text;
    if (auto lines = clauses::load_tender_lines(c, project_id); lines.ok())
        for (std::size_t i = 0; i < lines->size(); ++i) text += (i ? "\n" : "") + (*lines)[i].text;
    for (const auto& r : team_roles())
        if (std::any_of(r.mention_aliases.begin(), r.mention_aliases.end(),
                        [&](std::string_view a) { return text.find(a) != std::string::npos; }))
            v.mentioned.emplace_back(r.name);
    if (auto saved = load_slots(c, project_id)) {
        v.slots = std::move(*saved);
        v.saved = true;
        return v;
    }
    std::vector<std::string> roles = {"项目负责人", "技术负责人"};
    for (const auto& m : v.mentioned)
        if (std::find(roles.begin(), roles.end(), m) == roles.end()) roles.push_back(m);
    std::vector<std::int64_t> used;
    for (const auto& role : roles) {
        TeamSlot slot{role, std::nullopt};
        const TeamRole* entry = nullptr;
        for (const auto& r : team_roles())
            if (role == r.name) entry = &r;
        if (entry)
            for (auto kw : entry->title_keywords) {
                for (const auto& s : v.staff)
                    if (std::find(used.begin(), used.end(), s.id) == used.end() && s.title.find(kw) != std::string::npos) {
                        slot.staff_id = s.id;
                        used.push_back(s.id);
                        break;
                    }
                if (slot.staff_id) break;
            }
        v.slots.push_back(std::move(slot));
    }
    return v;
}

std::string TeamView::to_json() const {
    json::Writer w;
    w.begin_object();
    w.key("slots");
    w.begin_array();
    for (const auto& s : slots) {
        w.begin_object();
        w.key("role"), w.value(s.role);
        w.key("staffId");
        if (s.staff_id) w.value(*s.staff_id);
        else w.null();
        w.end_object();
    }
    w.end_array();
    w.key("mentioned");
    w.begin_array();
    for (const auto& m : mentioned) w.value(m);
    w.end_array();
    w.key("staff");
    w.begin_array();
    for (const auto& s : staff) {
        w.begin_object();
        w.key("id"), w.value(s.id);
        w.key("name"), w.value(s.name);
        w.key("title"), w.value(s.title);
        w.key("certInfo"), w.value(s.cert_info);
        w.end_object();
    }
    w.end_array();
    w.key("saved"), w.value(saved);
    w.end_object();
    return std::move(w).take();
}

std::string prompt_block(Conn& c, std::int64_t project_id) {
    auto saved = load_slots(c, project_id);
    if (!saved || saved->empty()) return {};
    auto staff = load_with_staff(c, project_id);
    bool names = setting::send_staff_names(c);
    std::string out = "【本项目拟派人员（投标人已指派，全书按此写：岗位与人一一对应，不得换人、不得另编人名）】\n";
    for (const auto& slot : *saved) {
        const TeamStaff* who = nullptr;
        if (slot.staff_id)
            for (const auto& s : staff)
                if (s.id == *slot.staff_id) who = &s;
        if (!who) {
            out += "- " + slot.role + "：未指派 —— 写到这个岗位时，姓名与证书一律写「" + kPlaceholder + "」\n";
            continue;
        }
        std::string name = util::trim_ws_copy(who->name);
        out += "- " + slot.role + "：" + (names && !name.empty() ? name : "（姓名写「" + std::string(kPlaceholder) + "」）");
        std::vector<std::string> extras;
        std::string title = util::trim_ws_copy(who->title);
        if (!title.empty() && title != slot.role) extras.push_back("人员库岗位 " + title);
        std::string cert = util::trim_ws_copy(who->cert_info);
        // A certificate number names the person as surely as the name does.
        if (!cert.empty() && names) extras.push_back("持证 " + cert);
        if (!extras.empty()) {
            out += "（";
            for (std::size_t i = 0; i < extras.size(); ++i) out += (i ? "｜" : "") + extras[i];
            out += "）";
        }
        out += "\n";
    }
    out += "证书栏里没写的等级、编号、有效期同样写占位，不许补全。";
    return out;
}

bool names_authorised_agent(std::string_view role) {
    return util::contains_any(role, {"授权代表", "被授权人", "委托代理人", "授权委托人", "被委托人", "投标代表"});
}

std::optional<TeamStaff> designated(Conn& c, std::int64_t project_id, std::string_view role) {
    auto slots = load_slots(c, project_id);
    if (!slots) return std::nullopt;
    for (const auto& slot : *slots) {
        if (!slot.staff_id || slot.role != role) continue;
        for (auto& s : load_with_staff(c, project_id))
            if (s.id == *slot.staff_id) return s;
    }
    return std::nullopt;
}

std::optional<TeamStaff> authorised_agent(Conn& c, std::int64_t project_id) {
    const std::vector<TeamStaff> staff = load_with_staff(c, project_id);
    if (auto slots = load_slots(c, project_id))
        for (const auto& slot : *slots) {
            if (!slot.staff_id || !names_authorised_agent(slot.role)) continue;
            for (const auto& s : staff)
                if (s.id == *slot.staff_id) return s;
        }
    // Without such a role in the team, the one staff member whose post is it.
    const TeamStaff* only = nullptr;
    for (const auto& s : staff) {
        if (!names_authorised_agent(s.title)) continue;
        if (only) return std::nullopt;
        only = &s;
    }
    if (only) return *only;
    return std::nullopt;
}

}  // namespace telka_desktop_lib::store::team
