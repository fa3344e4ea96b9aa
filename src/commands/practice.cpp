// Commands of the practice library: thin readers of the arguments over the
// store operations.
#include "ipc/dispatch.hpp"
#include "store/practice/practice.hpp"

namespace telka_desktop_lib::ipc {

namespace {
namespace practice = store::practice;

template <class F>
void add_practice_by_id(Registry& reg, const char* name, const char* key, F op) {
    reg.add(name, [key, op](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>(key));
        VORLA_TRY(auto g, db->conn());
        return op(g.get(), id);
    });
}
}  // namespace

void register_practice_handlers(Registry& reg) {
    reg.add("practice_list", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto g, db->conn());
        return reply(practice::list_docs(g.get()));
    });
    add_practice_by_id(reg, "practice_sections", "docId",
                       [](store::Conn& c, int64_t id) { return reply(practice::list_sections(c, id)); });
    add_practice_by_id(reg, "practice_section_text", "sectionId",
                       [](store::Conn& c, int64_t id) { return reply(practice::section_text(c, id)); });
    add_practice_by_id(reg, "practice_delete", "docId",
                       [](store::Conn& c, int64_t id) { return reply(practice::delete_doc(c, id)); });
    reg.add("practice_update", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto doc, c.arg<practice::PracticeDoc>("doc"));
        VORLA_TRY(auto g, db->conn());
        return reply(practice::update_doc(g.get(), doc));
    });
    reg.add("practice_set_category", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("sectionId"));
        VORLA_TRY(std::string category, c.arg<std::string>("category"));
        VORLA_TRY(auto g, db->conn());
        return reply(practice::set_category(g.get(), id, category));
    });
    reg.add("practice_categories", [](Ctx&) -> Reply {
        std::vector<std::vector<std::string>> out;
        for (const auto& cat : practice::categories()) out.push_back({cat.code, cat.label});
        out.push_back({"other", "其他（不参考）"});
        return reply(out);
    });
    reg.add("practice_kinds", [](Ctx&) -> Reply {
        std::vector<std::string> out(practice::kinds().begin(), practice::kinds().end());
        return reply(out);
    });
}

}  // namespace telka_desktop_lib::ipc
