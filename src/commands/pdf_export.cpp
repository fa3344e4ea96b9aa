// bid_export_pdf and bid_export_ofd: the guarded Word build, the conversion on
// the blocking pool in a private temporary folder, the log entry and the summary.
#include "commands/pdf_export.hpp"
#include "commands/word_appendix.hpp"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>

#include "commands/word_export_guard.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "misc/pathguard.hpp"
#include "store/database/mod.hpp"
#include "store/pdfconv/pdfconv.hpp"
#include "store/reading/pdf_raster.hpp"
#include "store/records/op_log.hpp"

namespace telka_desktop_lib::commands {

namespace fs = std::filesystem;
namespace pdfconv = store::pdfconv;

Result<pdfconv::ConversionReport> pdf_export_conversion(const fs::path& docx, const fs::path& target,
                                                        const fs::path& intermediate, bool raster, bool showcase) {
    VORLA_TRY(pdfconv::ConversionReport r, pdfconv::docx_to_pdf(docx, intermediate));
    if (showcase && r.builtin) {
        // A showcase goes out because of its watermark; without it the file
        // would be an ordinary copy of the bid.
        for (const auto& n : r.notes)
            if (n.find("水印") != std::string::npos)
                return err("内置排版没能画出展示版水印（" + n +
                           "），已停止导出，以免外发不带水印的文件；请改用普通导出，或装上 " + pdfconv::kSofficeName +
                           " 后再导出展示版");
    }
    fs::path finished = intermediate;
    if (raster) {
        fs::path image_pdf = intermediate;
        image_pdf.replace_extension(".raster.pdf");
        VORLA_CHECK(store::pdf_raster::rasterize_pdf(intermediate, image_pdf));
        std::error_code ec;
        auto size = fs::file_size(image_pdf, ec);
        if (!ec) r.bytes = size;
        finished = image_pdf;
    }
    VORLA_CHECK(pdfconv::place_file(finished, target));
    return r;
}

}  // namespace telka_desktop_lib::commands

namespace telka_desktop_lib::ipc {

namespace {

namespace pdfconv = store::pdfconv;
namespace fs = std::filesystem;

struct PdfShowcase {
    std::string watermark;
    bool raster = false;
};
VORLA_JSON_RECORD(PdfShowcase, "PdfShowcase", json::req("watermark", &PdfShowcase::watermark),
                  json::def("raster", &PdfShowcase::raster))

const std::string kLayoutNote = std::string(pdfconv::kNoOffice) +
                                "，这份文件的分页由本软件内置排版生成：与用 Word 打开同一份 docx "
                                "相比，个别页的分页可能略有出入，递交前请核对页码。装上 " +
                                pdfconv::kSofficeName + " 后再导出，页码即与 Word 完全一致。";

// The differences between the two exports.
struct ExportKind {
    const char* label;
    const char* extension;
    const char* dir_prefix;
    const char* note_prefix;
    const char* pages_key;
    const char* action;
};
constexpr ExportKind kPdfExport{"投标文件 PDF 导出", "pdf", "vorla-pdf-", "", "pdfPages", "pdf.export"};
constexpr ExportKind kOfdExport{"投标文件 OFD 导出", "ofd", "vorla-ofd-", "OFD 转换：", "ofdPages", "ofd.export"};

void write_pages_match(json::Writer& w, const std::optional<bool>& m) {
    if (m) w.value(*m);
    else w.null();
}

// The guarded build, the conversion in a private folder, the log entry and the answer.
struct ExportArgs {
    const store::AppDb* db = nullptr;
    int64_t project_id = 0;
    std::string doc_type;
    std::string save_path;
};

Result<ExportArgs> read_export_args(Ctx& c) {
    ExportArgs a;
    VORLA_TRY(a.db, c.db());
    VORLA_TRY(a.project_id, c.arg<int64_t>("projectId"));
    VORLA_TRY(a.doc_type, c.arg<std::string>("docType"));
    VORLA_TRY(a.save_path, c.arg<std::string>("savePath"));
    return a;
}

Reply export_bid(const ExportArgs& a, const ExportKind& kind, const commands::ExportMode& mode, bool raster) {
    const store::AppDb* db = a.db;
    int64_t project_id = a.project_id;
    const std::string& doc_type = a.doc_type;
    const std::string& save_path = a.save_path;
    VORLA_CHECK(misc::pathguard::guard_write_target(save_path, {kind.extension}, kind.label));
    // The office program starts while the .docx is built.
    pdfconv::OfficeWarmStart warm;
    VORLA_TRY(auto guarded, run_blocking([&] { return commands::guarded_export_docx(*db, project_id, doc_type, mode); }));
    auto work = pdfconv::make_private_dir(kind.dir_prefix);
    if (!work.ok()) return err(work.error());
    fs::path dir = *work;
    Result<pdfconv::ConversionReport> converted = err("");
    {
        pdfconv::DirRemover remover(dir);
        {
            std::ofstream f(dir / "bid.docx", std::ios::binary);
            f.write(guarded.bytes.data(), static_cast<std::streamsize>(guarded.bytes.size()));
            f.close();
            if (!f) return err(std::string("写入临时文件失败: ") + std::strerror(errno));
        }
        bool is_pdf = &kind == &kPdfExport;
        bool showcase = mode.kind == commands::ExportMode::Kind::Showcase;
        try {
            converted = run_blocking([&]() -> Result<pdfconv::ConversionReport> {
                if (is_pdf)
                    return commands::pdf_export_conversion(dir / "bid.docx", save_path, dir / "bid.pdf", raster,
                                                           showcase);
                return pdfconv::docx_to_ofd(dir / "bid.docx", save_path);
            });
        } catch (const std::exception& e) {
            return err(std::string("转换任务异常: ") + e.what());
        }
    }
    if (!converted.ok()) return converted.take_err();
    const pdfconv::ConversionReport& r = *converted;
    std::vector<std::string> dropped = guarded.notes;
    for (const auto& n : r.notes) dropped.push_back(kind.note_prefix + n);
    // The self-check appendix is saved beside the file; its failure becomes a note.
    std::optional<std::string> selfcheck_path;
    if (auto app = commands::export_selfcheck_appendix(*db, project_id, doc_type, save_path, guarded.selfcheckTable);
        !app.ok())
        dropped.push_back("自查附表（事实来源对照表）未能另存：" + app.error());
    else
        selfcheck_path = *app;

    if (auto g = db->conn(); g.ok()) {
        json::Writer d;
        d.begin_object();
        d.key("converter");
        d.value(r.converter);
        d.key("bytes");
        d.value(r.bytes);
        d.key("wordPages");
        d.value(r.word_pages);
        d.key(kind.pages_key);
        d.value(r.pages);
        d.key("pagesMatch");
        write_pages_match(d, r.pages_match);
        d.key("watermark");
        d.value(guarded.watermarked);
        d.key("dropped");
        d.value(static_cast<uint64_t>(guarded.notes.size()));
        d.end_object();
        std::string target = guarded.docTypeLabel + " v" + std::to_string(guarded.version) + " · " +
                             store::op_log::file_label(save_path);
        (void)store::op_log::write(**g, kind.action, target, std::move(d).take(), project_id);
    }

    json::Writer w;
    w.begin_object();
    w.key("dropped");
    w.begin_array();
    for (const auto& n : dropped) w.value(n);
    w.end_array();
    w.key("converter");
    w.value(r.converter);
    w.key("bytes");
    w.value(r.bytes);
    w.key("wordPages");
    w.value(r.word_pages);
    w.key(kind.pages_key);
    w.value(r.pages);
    w.key("pagesMatch");
    write_pages_match(w, r.pages_match);
    w.key("elapsedMs");
    w.value(r.elapsed_ms);
    w.key("watermarked");
    w.value(guarded.watermarked);
    if (selfcheck_path) {
        w.key("selfcheckPath");
        w.value(*selfcheck_path);
    }
    if (r.builtin) {
        w.key("layoutNote");
        w.value(kLayoutNote);
    }
    w.end_object();
    return std::move(w).take();
}

}  // namespace

void register_pdf_export_handlers(Registry& reg) {
    reg.add("bid_export_pdf", [](Ctx& c) -> Reply {
        VORLA_TRY(auto args, read_export_args(c));
        VORLA_TRY(auto showcase, c.opt<PdfShowcase>("showcase"));
        VORLA_TRY(auto draft, c.opt<bool>("draft"));
        commands::ExportMode mode;
        if (showcase) {
            mode.kind = commands::ExportMode::Kind::Showcase;
            mode.watermark = showcase->watermark;
        } else if (draft.value_or(false)) {
            mode.kind = commands::ExportMode::Kind::Draft;
        }
        return export_bid(args, kPdfExport, mode, showcase && showcase->raster);
    });
    reg.add("bid_export_ofd", [](Ctx& c) -> Reply {
        VORLA_TRY(auto args, read_export_args(c));
        return export_bid(args, kOfdExport, commands::ExportMode{}, false);
    });
}

}  // namespace telka_desktop_lib::ipc
