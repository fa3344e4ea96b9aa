// Commands of the deviation table: the row form, batch verdicts, and filling
// the lists from the tender's parse results.
#include "commands/field_caps.hpp"
#include "commands/parse_report.hpp"
#include "ipc/dispatch.hpp"
#include "json/json_write.hpp"
#include "store/database/mod.hpp"
#include "store/deviation/deviation.hpp"

namespace telka_desktop_lib::store::deviation {
using DI = DeviationInput;
VORLA_JSON_RECORD(DeviationInput, "DeviationInput", json::req("deviationType", &DI::deviation_type),
                  json::req("tenderClause", &DI::tender_clause), json::req("bidResponse", &DI::bid_response),
                  json::req("result", &DI::result), json::req("materialPage", &DI::material_page),
                  json::req("isStar", &DI::is_star))
}  // namespace telka_desktop_lib::store::deviation

namespace telka_desktop_lib::commands {

struct DeviationImportResult {
    std::int64_t inserted = 0;
    std::int64_t removed = 0;
    std::vector<std::string> uncovered;
    // Some of those pages have a text layer that cannot be used (not a scan).
    bool unusable_layer = false;
    std::vector<std::string> notes;
};
VORLA_JSON_DECLARE_WRITE(DeviationImportResult)
VORLA_JSON_DEFINE_WRITE(DeviationImportResult, "DeviationImportResult",
                        json::req("inserted", &DeviationImportResult::inserted),
                        json::req("removed", &DeviationImportResult::removed),
                        json::req("uncovered", &DeviationImportResult::uncovered),
                        json::req("unusableLayer", &DeviationImportResult::unusable_layer),
                        json::req("notes", &DeviationImportResult::notes))

std::vector<std::string> deviation_section_notes(store::Conn& c, std::int64_t project_id, std::string_view type) {
    return store::deviation::section_notes(c, project_id, type);
}

namespace {

DeviationImportResult import_answer(store::Conn& c, std::int64_t project_id, std::string_view type,
                                    std::int64_t inserted, std::int64_t removed) {
    DeviationImportResult r;
    r.inserted = inserted;
    r.removed = removed;
    r.uncovered = ocr_page_notes(c, project_id, &r.unusable_layer);
    r.notes = deviation_section_notes(c, project_id, type);
    return r;
}

}  // namespace

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

void register_deviation_handlers(Registry& reg) {
    namespace dev = store::deviation;
    reg.add("deviation_list", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto dtype, c.opt<std::string>("dtype"));
        VORLA_TRY(auto g, db->conn());
        std::optional<std::string_view> type;
        if (dtype) type = *dtype;
        return dev::list_json(g.get(), project_id, type, c.body_out());
    });
    reg.add("deviation_create", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto in, c.arg<dev::DeviationInput>("input"));
        VORLA_CHECK(commands::caps::check_input(in));
        VORLA_TRY(auto g, db->conn());
        return reply(dev::create(g.get(), project_id, in));
    });
    reg.add("deviation_update", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t id, c.arg<std::int64_t>("id"));
        VORLA_TRY(auto in, c.arg<dev::DeviationInput>("input"));
        VORLA_CHECK(commands::caps::check_input(in));
        VORLA_TRY(auto g, db->conn());
        return reply(dev::update(g.get(), id, in));
    });
    reg.add("deviation_delete", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t id, c.arg<std::int64_t>("id"));
        VORLA_TRY(auto g, db->conn());
        return reply(dev::remove(g.get(), id));
    });
    reg.add("deviation_batch_set", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto ids, c.arg<std::vector<std::int64_t>>("ids"));
        VORLA_TRY(auto result, c.arg<std::string>("result"));
        VORLA_TRY(auto g, db->conn());
        return reply(dev::batch_set(g.get(), ids, result));
    });
    reg.add("deviation_import_from_parse", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto dtype, c.arg<std::string>("dtype"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(std::int64_t added, dev::import_from_parse(g.get(), project_id, dtype));
        return reply(commands::import_answer(g.get(), project_id, dtype, added, 0));
    });
    reg.add("deviation_rebuild", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::int64_t project_id, c.arg<std::int64_t>("projectId"));
        VORLA_TRY(auto dtype, c.arg<std::string>("dtype"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto counts, dev::rebuild(g.get(), project_id, dtype));
        return reply(commands::import_answer(g.get(), project_id, dtype, counts.first, counts.second));
    });
}

}  // namespace telka_desktop_lib::ipc
