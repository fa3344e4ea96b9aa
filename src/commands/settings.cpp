// Command handlers of the settings, the operation log and the recovery code.

#include <nlohmann/json.hpp>

#include "commands/field_caps.hpp"
#include "ipc/dispatch.hpp"
#include "store/records/op_log.hpp"
#include "store/security/recovery_code.hpp"
#include "store/records/setting.hpp"

namespace telka_desktop_lib::ipc {

// Each handler unpacks its arguments first and leaves at the first one that fails, so the store is
// reached only with a full set.
void register_settings_handlers(Registry& reg) {
    reg.add("setting_get", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string key, c.arg<std::string>("key"));
        return reply(store::setting::command_get(*db, key));
    });
    reg.add("setting_set", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string key, c.arg<std::string>("key"));
        VORLA_TRY(std::string value, c.arg<std::string>("value"));
        // The check gets the key along with the value and comes before the write, so a refused
        // value leaves the old one in place.
        VORLA_CHECK(commands::caps::check_setting(key, value));
        return reply(store::setting::command_set(*db, key, value));
    });
    reg.add("op_log_list", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        // Both arguments may be absent; they are passed on as empty optionals, and command_list
        // decides what that means.
        VORLA_TRY(auto project_id, c.opt<int64_t>("projectId"));
        VORLA_TRY(auto limit, c.opt<int64_t>("limit"));
        return reply(store::op_log::command_list(*db, project_id, limit));
    });
    // These commands do not ask for the database through c.db(), which would end them when it is
    // missing; they must work while the store cannot be opened.
    reg.add("crypto_master_present", [](Ctx&) -> Reply { return reply(store::recovery_code::master_present()); });
    reg.add("crypto_recovery_code", [](Ctx&) -> Reply { return reply(store::recovery_code::recovery_code()); });
    reg.add("crypto_restore_recovery_code", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string code, c.arg<std::string>("code"));
        // The stored sealed values the code must open; the database is optional
        // here (a blocked store simply offers none).
        const store::AppDb* db = c.app() ? c.app()->db.get() : nullptr;
        return reply(store::recovery_code::restore(code, store::recovery_code::stored_vsf2_samples(db)));
    });
}

}  // namespace telka_desktop_lib::ipc
