// Word documents for the front end: the .docx bytes of a tender file for the
// preview pane (a legacy .doc converted first) and the local converter probe.
#include <exception>

#include "commands/pdf.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "store/reading/doc_convert.hpp"
#include "store/reading/legacy_doc.hpp"

namespace telka_desktop_lib::ipc {

void register_word_handlers(Registry& reg) {
    reg.add("tender_source_docx", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("fileId"));
        VORLA_TRY(auto path, store::pdf_commands::stored_copy_path(*db, id));
        VORLA_TRY(auto bytes, run_blocking([&]() -> Result<std::vector<uint8_t>> {
            try {
                return store::extract::docx_bytes_for_view(path);
            } catch (const std::exception& e) {
                return err(std::string("读取原文件失败: ") + e.what());
            }
        }));
        return c.bytes(bytes);
    });
    reg.add("pdf_converter_probe", [](Ctx& c) -> Reply {
        VORLA_TRY(auto refresh, c.opt<bool>("refresh"));
        VORLA_TRY(auto probe, run_blocking([&]() -> Result<store::pdfconv::ConverterProbe> {
            try {
                return store::pdfconv::probe_converters(refresh.value_or(false));
            } catch (const std::exception& e) {
                return err(std::string("检测任务异常: ") + e.what());
            }
        }));
        return reply(probe);
    });
}

}  // namespace telka_desktop_lib::ipc
