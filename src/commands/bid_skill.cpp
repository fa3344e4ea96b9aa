// Commands of the project brief and the writing skill of a project.
#include "commands/field_caps.hpp"
#include "ipc/dispatch.hpp"
#include "json/json_write.hpp"
#include "store/bid/brief.hpp"
#include "store/database/mod.hpp"
#include "store/records/setting.hpp"
#include "store/skills/skills.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands {

namespace skills = store::skills;

// The bid_skill_get answer: catalogue, choice, recommendation, effective skill
// and the nature found.
std::string skill_view_json(store::Conn& c, std::int64_t project_id) {
    const auto& catalogue = skills::all_skills();
    auto nature = skills::project_nature(c, project_id);
    auto rec = skills::recommend_skill(catalogue, nature.tender_text, nature.kind, nature.nature);
    std::string choice = skills::skill_choice(c, project_id);
    std::optional<std::string> effective;
    if (choice.empty()) {
        if (rec) effective = rec->id;
    } else if (choice != "none" && skills::find_skill(choice)) {
        effective = choice;
    }
    ipc::json::Writer w;
    w.begin_object();
    w.key("skills");
    w.begin_array();
    for (const auto& s : catalogue) w.raw(skills::skill_json(s));
    w.end_array();
    w.key("choice"), w.value(choice);
    w.key("recommended");
    if (rec) {
        w.begin_object();
        w.key("id"), w.value(rec->id);
        w.key("reason"), w.value(rec->reason);
        w.end_object();
    } else {
        w.null();
    }
    w.key("effective");
    if (effective) w.value(*effective);
    else w.null();
    w.key("nature"), w.value(nature.nature);
    w.key("natureReason"), w.value(nature.nature_reason);
    w.end_object();
    return std::move(w).take();
}

Status save_skill_choice(store::Conn& c, std::int64_t project_id, std::string_view value) {
    std::string v = util::trim_ws_copy(value);
    if (!v.empty() && v != "none" && !skills::find_skill(v)) return err("没有这个写作技能：" + v);
    return store::setting::set(c, skills::setting_key(project_id), v, false);
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_bid_skill_handlers(Registry& reg) {
    reg.add("bid_brief_get", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        return reply(store::brief::load(g.get(), project_id));
    });
    reg.add("bid_brief_save", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string text, c.arg<std::string>("text"));
        VORLA_TRY(auto g, db->conn());
        return reply(store::brief::save(g.get(), project_id, text));
    });
    reg.add("bid_skill_get", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        return commands::skill_view_json(g.get(), project_id);
    });
    reg.add("bid_skill_save", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(std::string value, c.arg<std::string>("value"));
        VORLA_CHECK(commands::caps::check_field("写作技能", value, commands::caps::FieldKind::Name));
        VORLA_TRY(auto g, db->conn());
        return reply(commands::save_skill_choice(g.get(), project_id, value));
    });
}

}  // namespace telka_desktop_lib::ipc
