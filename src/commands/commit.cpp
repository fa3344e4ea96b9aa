// Commands of the business commitments and the project team: cleaning what the
// editor sends before it is stored per project, and reading it back.
#include "commands/field_caps.hpp"
#include "ipc/dispatch.hpp"
#include "store/database/mod.hpp"
#include "store/records/commit.hpp"
#include "store/records/setting.hpp"
#include "store/records/team.hpp"
#include "util/utf8.hpp"

#include <set>

namespace telka_desktop_lib::commands {

namespace commit = store::commit;
namespace team = store::team;

// Known keys only, values trimmed and cut to 200 characters, blank values
// dropped; label and hint come back from the catalogue when read.
std::vector<commit::CommitItem> sanitize_commit_items(const std::vector<commit::CommitItem>& items) {
    std::vector<commit::CommitItem> out;
    for (const auto& it : items) {
        if (!commit::field_by_key(it.key)) continue;
        commit::CommitItem x;
        x.key = it.key;
        x.value = util::take_chars(util::trim_ws(it.value), 200);
        if (x.value.empty()) continue;
        out.push_back(std::move(x));
    }
    return out;
}

// Roles trimmed; a blank role, or one already taken, drops the slot (the first
// slot of a role wins with its staff member).
std::vector<team::TeamSlot> dedup_team_slots(const std::vector<team::TeamSlot>& slots) {
    std::vector<team::TeamSlot> out;
    std::set<std::string> taken;
    for (const auto& s : slots) {
        std::string role(util::trim_ws(s.role));
        if (role.empty() || !taken.insert(role).second) continue;
        out.push_back({std::move(role), s.staff_id});
    }
    return out;
}

Result<commit::Commitments> save_commitments(store::Conn& c, std::int64_t project_id, const commit::Commitments& in) {
    commit::Commitments clean;
    clean.items = sanitize_commit_items(in.items);
    clean.extra = util::take_chars(util::trim_ws(in.extra), 2000);
    VORLA_CHECK(store::setting::set(c, commit::setting_key(project_id), clean.to_json(), false));
    return commit::load(c, project_id);
}

Status save_team_slots(store::Conn& c, std::int64_t project_id, const std::vector<team::TeamSlot>& slots) {
    return store::setting::set(c, team::setting_key(project_id), team::slots_to_json(dedup_team_slots(slots)), false);
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_commit_handlers(Registry& reg) {
    namespace cmd = commands;
    reg.add("bid_commit_get", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto loaded, store::commit::load(g.get(), project_id));
        return loaded.to_json();
    });
    reg.add("bid_commit_save", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto in, c.arg<store::commit::Commitments>("commitments"));
        VORLA_CHECK(commands::caps::check_input(in));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto saved, cmd::save_commitments(g.get(), project_id, in));
        return saved.to_json();
    });
    reg.add("bid_team_get", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        return store::team::team_view(g.get(), project_id).to_json();
    });
    reg.add("bid_team_save", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto slots, c.arg<std::vector<store::team::TeamSlot>>("slots"));
        VORLA_CHECK(commands::caps::check_input(slots));
        VORLA_TRY(auto g, db->conn());
        return reply(cmd::save_team_slots(g.get(), project_id, slots));
    });
}

}  // namespace telka_desktop_lib::ipc
