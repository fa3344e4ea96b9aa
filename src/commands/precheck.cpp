// The checks before a bid is handed in: the export verdict, the hand-set
// score estimates, the self-check report and the re-check of a Word file.
#include "commands/private_conn.hpp"
#include "ipc/dispatch.hpp"
#include "misc/pathguard.hpp"
#include "store/anonbid/export_precheck.hpp"
#include "store/reading/extract.hpp"
#include "store/recheck/recheck.hpp"
#include "store/precheck/score.hpp"
#include "store/precheck/selfcheck.hpp"

namespace telka_desktop_lib::ipc {

void register_precheck_handlers(Registry& reg) {
    reg.add("bid_export_precheck", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(auto guard, db->conn());
        return reply(store::anonbid::export_precheck(*guard, project, doc_type));
    });
    reg.add("bid_precheck", [](Ctx& c) -> Reply {
        namespace precheck = store::precheck;
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        return reply(commands::on_pool_with_private_conn<precheck::SelfCheckReport>(
            *db, [&](store::Conn& conn) { return precheck::run_self_check(conn, project, doc_type); }));
    });
    reg.add("bid_recheck_word", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        VORLA_TRY(auto guarded, misc::pathguard::guard_read_file(path, {"docx"}, "检查 Word"));
        Result<std::string> text = err("");
        try {
            text = run_blocking([&]() -> Result<std::string> {
                VORLA_TRY(auto doc, store::extract::extract_document(guarded));
                std::string joined;
                for (std::size_t i = 0; i < doc.pages.size(); ++i) {
                    if (i) joined += "\n";
                    joined += doc.pages[i].text;
                }
                return joined;
            });
        } catch (const std::exception& e) {
            return err(std::string("读取 Word 任务异常: ") + e.what());
        }
        if (!text.ok()) return err(text.error());
        // The checks read the whole knowledge base and history: a private
        // connection on the blocking pool keeps the shared one free meanwhile.
        return reply(commands::on_pool_with_private_conn<store::recheck::WordRecheck>(
            *db, [&](store::Conn& conn) { return store::recheck::check_word_text(conn, project, *text); }));
    });
    reg.add("bid_precheck_score", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(int64_t scoring, c.arg<int64_t>("scoringId"));
        VORLA_TRY(auto score, c.opt<double>("score"));
        VORLA_TRY(auto guard, db->conn());
        VORLA_CHECK(store::precheck::set_manual_score(*guard, project, scoring, score));
        return reply_null();
    });
}

}  // namespace telka_desktop_lib::ipc
