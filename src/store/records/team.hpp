// The project team (项目班子): one staff member of the bidder company per role,
// kept in the setting "bid.team.{id}", proposed from the tender text and staff
// titles while nothing is saved, and given to generation prompts as one block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_read.hpp"
#include "store/database/sqlite.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::team {

struct TeamSlot {
    std::string role;
    std::optional<std::int64_t> staff_id;
};
VORLA_JSON_DECLARE(TeamSlot)

struct TeamStaff {
    std::int64_t id = 0;
    std::string name, title, cert_info;
};

struct TeamView {
    std::vector<TeamSlot> slots;
    std::vector<std::string> mentioned;
    std::vector<TeamStaff> staff;
    bool saved = false;

    std::string to_json() const;
};

struct TeamRole {
    const char* name;
    std::vector<std::string_view> mention_aliases;
    std::vector<std::string_view> title_keywords;
};
const std::vector<TeamRole>& team_roles();

std::string setting_key(std::int64_t project_id);
// [{"role":…,"staffId":…|null}…]
std::string slots_to_json(const std::vector<TeamSlot>& slots);
Result<std::vector<TeamSlot>> parse_slots(std::string_view text);

// None of these fail: a read failure degrades to nothing saved or an empty list.
std::optional<std::vector<TeamSlot>> load_slots(Conn& c, std::int64_t project_id);
std::vector<TeamStaff> load_with_staff(Conn& c, std::int64_t project_id);
TeamView team_view(Conn& c, std::int64_t project_id);
std::string prompt_block(Conn& c, std::int64_t project_id);

// Whether a role or post names the bidder's authorised agent (授权代表, 被授权人,
// 委托代理人 …), the person the power of attorney names.
bool names_authorised_agent(std::string_view role);
// The project's authorised agent: the staff member the saved team puts in such
// a role, else the one staff member of the bidder whose post is such a role;
// none when there is neither (or two staff members hold that post).
std::optional<TeamStaff> authorised_agent(Conn& c, std::int64_t project_id);
// The staff member the saved team puts in `role` ("项目负责人"); none while the
// team is not saved or leaves the role empty (a proposal designates nobody).
std::optional<TeamStaff> designated(Conn& c, std::int64_t project_id, std::string_view role);

}  // namespace telka_desktop_lib::store::team
