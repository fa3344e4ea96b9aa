// Commands of the practice library: thin readers of the arguments over the
// store operations.
#include "commands/field_caps.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "misc/pathguard.hpp"
#include "store/kb/text.hpp"
#include "store/practice/practice_sample.hpp"
#include "store/practice/practice_split.hpp"
#include "store/reading/extract.hpp"
#include "util/utf8.hpp"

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
        VORLA_CHECK(commands::caps::check_input(doc));
        VORLA_TRY(auto g, db->conn());
        return reply(practice::update_doc(g.get(), doc));
    });
    reg.add("practice_set_category", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("sectionId"));
        VORLA_TRY(std::string category, c.arg<std::string>("category"));
        VORLA_CHECK(commands::caps::check_section_category(category));
        VORLA_TRY(auto g, db->conn());
        return reply(practice::set_category(g.get(), id, category));
    });
    reg.add("practice_import", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string path, c.arg<std::string>("filePath"));
        VORLA_TRY(auto company, c.opt<int64_t>("companyId"));
        VORLA_TRY(auto canon, misc::pathguard::guard_read_file(path, {"pdf", "ofd", "docx", "doc", "txt", "md"},
                                                               "做法库导入"));
        std::string title = "未命名标书";
        std::string name = canon.filename().string();
        if (!name.empty() && util::utf8_valid(name)) {
            auto dot = name.rfind('.');
            title = dot == std::string::npos ? name : name.substr(0, dot);
        }
        // Reading, extraction and chapter splitting run on the blocking pool
        // without any lock held; only the insert takes the shared connection.
        auto prepared = run_blocking([canon]() -> Result<practice::PreparedImport> {
            try {
                std::string ext = util::lower_ascii(canon.extension().string());
                std::string text;
                if (ext == ".md" || ext == ".txt") {
                    VORLA_TRY(text, store::kb::read_text_file(canon));
                } else {
                    VORLA_TRY(auto doc, store::extract::extract_document(canon));
                    for (size_t i = 0; i < doc.pages.size(); ++i) {
                        if (i) text += '\n';
                        text += doc.pages[i].text;
                    }
                }
                if (util::is_blank(text))
                    return err("没有读出文字：这可能是扫描件（整页图片）。请用 Word 原件或文字版 PDF");
                return practice::prepare_import(text);
            } catch (const std::exception& e) {
                return err(std::string("读取文件异常：") + e.what());
            }
        });
        if (!prepared) return err(prepared.error());
        VORLA_TRY(auto g, db->conn());
        return reply(practice::save_import(g.get(), title, canon.string(), company, *prepared));
    });
    reg.add("practice_categories", [](Ctx&) -> Reply {
        std::vector<std::vector<std::string>> out;
        for (const auto& cat : practice::categories()) out.push_back({cat.code, cat.label});
        out.push_back({"other", "其他（不参考）"});
        return reply(out);
    });
    reg.add("practice_candidates", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string category, c.arg<std::string>("category"));
        VORLA_TRY(auto g, db->conn());
        return reply(practice::candidates(g.get(), project, category));
    });
    reg.add("practice_chapter_samples", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(auto chapters, c.arg<std::vector<std::string>>("chapters"));
        VORLA_TRY(auto g, db->conn());
        return reply(practice::chapter_samples(g.get(), project, chapters));
    });
    reg.add("practice_choose", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string category, c.arg<std::string>("category"));
        VORLA_TRY(auto choice, c.opt<int64_t>("choice"));
        VORLA_TRY(auto g, db->conn());
        return reply(practice::choose(g.get(), project, category, choice));
    });
    reg.add("practice_kinds", [](Ctx&) -> Reply {
        std::vector<std::string> out(practice::kinds().begin(), practice::kinds().end());
        return reply(out);
    });
}

}  // namespace telka_desktop_lib::ipc
