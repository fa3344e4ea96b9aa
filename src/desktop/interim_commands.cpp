/*
 * Answers two start-up queries directly from the store, without the command dispatcher. Each known
 * name is answered before the function returns, and failures of the database are passed on as
 * rejections.
 */
#include "desktop/interim_commands.hpp"

#include "lib/start.hpp"
#include "store/migrations.hpp"

namespace telka_desktop_lib::desktop {

Dispatcher interim_dispatcher(std::shared_ptr<AppState> state) {
    return [state](Call&& call) {
        if (call.name == "store_fatal") {
            call.resolve(lib::store_fatal_json(store::fatal_state()).dump());
            return true;
        }
        if (call.name == "store_health") {
            // The guard g must stay in scope until schema_version has finished with the connection
            // it hands out.
            auto g = state->db->conn();
            if (!g.ok()) {
                call.reject(g.error());
                return true;
            }
            auto v = store::schema_version(g->get());
            if (!v.ok()) {
                call.reject(v.error());
                return true;
            }
            nlohmann::ordered_json out;
            // A database without a path is reported as an empty dbPath, not as an error.
            out["dbPath"] = state->db->path() ? state->db->path()->string() : std::string();
            out["schemaVersion"] = *v;
            call.resolve(out.dump());
            return true;
        }
        // The call has not been answered here, as false requires.
        return false;
    };
}

}  // namespace telka_desktop_lib::desktop
