// Commands of the Knowledge page: thin readers of the arguments over the
// knowledge store and the bodies in kb_jobs.cpp.
#include <nlohmann/json.hpp>

#include "commands/field_caps.hpp"
#include "commands/kb.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "store/kb/kb.hpp"

namespace telka_desktop_lib::ipc {

namespace {

namespace kb = store::kb;

}  // namespace

void register_kb_handlers(Registry& reg) {
    reg.add("kb_list_docs", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto g, db->conn());
        return reply(kb::list_docs(g.get()));
    });

    reg.add("kb_set_doc_company", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto company, c.opt<int64_t>("companyId"));
        VORLA_TRY(auto g, db->conn());
        return reply(kb::set_doc_company(g.get(), id, company));
    });

    reg.add("kb_delete_doc", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto g, db->conn());
        return reply(kb::delete_doc(g.get(), id));
    });

    reg.add("kb_cite_chunks", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto ids, c.arg<std::vector<int64_t>>("ids"));
        VORLA_TRY(auto g, db->conn());
        return reply(kb::chunks_by_ids(g.get(), ids));
    });

    reg.add("kb_add_document", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string path, c.arg<std::string>("filePath"));
        VORLA_TRY(auto company, c.opt<int64_t>("companyId"));
        VORLA_TRY(auto confirm, c.opt<bool>("confirmCost"));
        return run_blocking([db, path, company, confirm]() -> Reply {
            VORLA_TRY(auto doc, commands::kb_add_document(*db, path, company, confirm.value_or(false)));
            return reply(doc);
        });
    });

    reg.add("kb_revectorize", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto* jobs, c.kb_jobs());
        VORLA_TRY(auto doc_id, c.opt<int64_t>("docId"));
        VORLA_TRY(Channel ch, c.channel());
        return run_blocking([db, jobs, doc_id, ch]() -> Reply {
            auto sink = progress_sink<store::job::KbDocProgress>(ch);
            VORLA_TRY(auto out, commands::kb_revectorize(*db, *jobs, doc_id, *sink));
            return reply(out);
        });
    });

    reg.add("kb_revectorize_cancel", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* jobs, c.kb_jobs());
        VORLA_TRY(auto doc_id, c.opt<int64_t>("docId"));
        return reply(jobs->cancel(doc_id.value_or(0)));
    });

    reg.add("kb_search", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string query, c.arg<std::string>("query"));
        VORLA_TRY(auto top_k, c.opt<uint64_t>("topK"));
        VORLA_CHECK(commands::caps::check_search_query(query));
        return run_blocking([db, query, top_k]() -> Reply {
            VORLA_TRY(auto r, commands::kb_search(*db, query, top_k));
            return reply(r);
        });
    });

    reg.add("kb_index_status", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        return reply(commands::kb_index_status(*db));
    });

    // Both read the whole index: a private connection on the blocking pool.
    reg.add("kb_fts_health", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        return run_blocking([db]() -> Reply { return reply(commands::kb_fts_health(*db)); });
    });

    reg.add("kb_fts_rebuild", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        return run_blocking([db]() -> Reply { return reply(commands::kb_fts_rebuild(*db)); });
    });
}

}  // namespace telka_desktop_lib::ipc
