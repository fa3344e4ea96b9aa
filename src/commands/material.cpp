// Commands of the material library: thin readers of the arguments over the
// store operations.
#include "commands/field_caps.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "store/material/material.hpp"
#include "store/records/company_paths.hpp"

namespace telka_desktop_lib::ipc {

namespace {
namespace material = store::material;
}  // namespace

void register_material_handlers(Registry& reg) {
    reg.add("material_list", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto category, c.opt<std::string>("category"));
        VORLA_TRY(auto g, db->conn());
        std::optional<std::string_view> cat;
        if (category) cat = *category;
        return reply(material::list_materials(g.get(), cat));
    });
    reg.add("material_create", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto input, c.arg<material::MaterialInput>("input"));
        VORLA_TRY(auto company, c.opt<int64_t>("companyId"));
        VORLA_CHECK(commands::caps::check_input(input));
        VORLA_CHECK(store::company::check_record_path(input.file_path, store::company::material_file_kind()));
        VORLA_TRY(auto g, db->conn());
        return reply(material::create_material(g.get(), input, company));
    });
    reg.add("material_update", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto input, c.arg<material::MaterialInput>("input"));
        VORLA_CHECK(commands::caps::check_input(input));
        VORLA_CHECK(store::company::check_record_path(input.file_path, store::company::material_file_kind()));
        VORLA_TRY(auto g, db->conn());
        return reply(material::update_material(g.get(), id, input));
    });
    reg.add("material_delete", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto g, db->conn());
        return reply(material::delete_material(g.get(), id));
    });
    reg.add("material_set_company", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto company, c.opt<int64_t>("companyId"));
        VORLA_TRY(auto g, db->conn());
        return reply(material::set_company(g.get(), id, company));
    });
    // No database here: the copy works while the database is blocked, and it
    // runs on the blocking pool since a file may be hundreds of megabytes.
    reg.add("material_save_file", [](Ctx& c) -> Reply {
        VORLA_TRY(std::string src, c.arg<std::string>("srcPath"));
        VORLA_TRY(auto stored, run_blocking([src]() -> Result<std::filesystem::path> {
            try {
                return material::save_file(src);
            } catch (const std::exception& e) {
                return err(material::copy_error_message(e.what()));
            }
        }));
        return reply_text(stored.string());
    });
}

}  // namespace telka_desktop_lib::ipc
