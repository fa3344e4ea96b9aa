// The PDF and OFD export pipelines: which route makes the file, and the
// built-in typesetter's routes.
#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "store/ofd/fontembed.hpp"
#include "store/ofd/from_pdf.hpp"
#include "store/pdfconv/pdfconv.hpp"
#include "store/reading/ofd_to_pdf.hpp"
#include "store/typeset/typeset.hpp"

namespace telka_desktop_lib::store::pdfconv {

namespace {

// A .docx is a few megabytes; more than this is not a bid document.
constexpr std::uint64_t kMaxDocxBytes = 1ull << 30;

Result<std::string> read_docx_bytes(const fs::path& docx) {
    std::ifstream f(docx, std::ios::binary);
    if (!f) return err("读取待排版的 Word 失败: " + std::string(std::strerror(errno)));
    std::error_code ec;
    auto size = fs::file_size(docx, ec);
    if (ec) return err("读取待排版的 Word 失败: " + ec.message());
    if (size > kMaxDocxBytes) return err("读取待排版的 Word 失败: 文件超过 1 GiB");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uint64_t>(f.gcount()) != size) return err("读取待排版的 Word 失败: 读取不完整");
    return bytes;
}

std::string list_form(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + items[i] + "\"";
    return out + "]";
}

void log_typeset(const char* what, const typeset::TypesetReport& t) {
    spdlog::info("{}{} 页（{} 遍）、缺字 {}、不支持 {}", what, t.pages, t.passes, t.missing_glyphs, list_form(t.notes));
}

// The built-in PDF: typeset to an OFD, that OFD to a PDF, both in the work folder.
Result<ConversionReport> builtin_pdf(const fs::path& docx, const fs::path& target) {
    auto start = std::chrono::steady_clock::now();
    VORLA_TRY(std::string bytes, read_docx_bytes(docx));
    auto work = make_private_dir("vorla-typeset-");
    if (!work.ok()) return err("内置排版失败：" + work.error());
    DirRemover remover(*work);
    fs::path ofd = *work / "out.ofd";
    fs::path pdf = *work / "out.pdf";
    auto typeset = conv_services().typeset(bytes, ofd);
    if (!typeset.ok()) return err("内置排版失败：" + typeset.error());
    if (auto conv = ofd::to_pdf::ofd_to_pdf(ofd, pdf); !conv.ok()) return err("内置排版失败：" + conv.error());
    std::error_code ec;
    auto size = fs::file_size(pdf, ec);
    if (ec) return err("排版后找不到 PDF: " + ec.message());
    if (size == 0) return err("内置排版生成了空 PDF，请重试");
    log_typeset("内置排版出 PDF：", *typeset);
    ConversionReport r;
    r.converter = kBuiltinName;
    r.notes = typeset::typeset_notes(*typeset);
    r.bytes = size;
    r.pages = static_cast<std::int64_t>(pdf_page_count(pdf));
    r.elapsed_ms = elapsed_ms_since(start);
    r.builtin = true;
    VORLA_CHECK(place_file(pdf, target));
    return r;
}

// Route A: the office program saves OFD; its fonts are embedded afterwards.
Result<ConversionReport> office_ofd(const fs::path& docx, const fs::path& target) {
    auto start = std::chrono::steady_clock::now();
    std::uint64_t limit = script_timeout();
    VORLA_TRY(fs::path work, make_private_dir("vorla-pdfconv-"));
    DirRemover remover(work);
    fs::path ofd = work / "bid.ofd";
    VORLA_TRY(OfficeJobOutcome job, conv_services().office_job("ofd", docx, ofd, limit));
    ConversionReport r;
    auto pass = ofd::fontembed::embed_fonts_in_ofd(ofd);
    if (pass.ok()) {
        std::vector<std::string> shown;
        for (const auto& o : *pass) shown.push_back(o.label + (o.embedded ? "：已嵌入 " : "：未嵌入 ") + o.detail);
        spdlog::info("OFD 补嵌字体：{}", list_form(shown));
        r.notes = ofd::fontembed::unembedded_notes(*pass);
    } else {
        spdlog::warn("OFD 补嵌字体失败：{}", pass.error());
        r.notes = {font_pass_failure_note(pass.error())};
    }
    VORLA_TRY(OfdCheck check, check_ofd_output(ofd, job.name));
    r.converter = job.name;
    r.prog_id = job.prog_id;
    r.bytes = check.bytes;
    r.word_pages = job.word_pages;
    r.pages = static_cast<std::int64_t>(check.pages);
    r.pages_match = pages_agree(r.word_pages, r.pages);
    r.elapsed_ms = elapsed_ms_since(start);
    VORLA_CHECK(place_file(ofd, target));
    return r;
}

// Route B: the office program's PDF, then the built-in PDF→OFD conversion.
Result<ConversionReport> office_pdf_then_ofd(const fs::path& docx, const fs::path& target) {
    auto start = std::chrono::steady_clock::now();
    VORLA_TRY(fs::path work, make_private_dir("vorla-pdfconv-"));
    DirRemover remover(work);
    fs::path pdf = work / "bid.pdf";
    fs::path ofd = work / "bid.ofd";
    VORLA_TRY(ConversionReport from, convert_to_pdf(docx, pdf));
    VORLA_TRY(auto conv, ofd::from_pdf::pdf_to_ofd(pdf, ofd));
    std::string label = from.converter + kViaBuiltinPdfToOfd;
    VORLA_TRY(OfdCheck check, check_ofd_output(ofd, label));
    spdlog::info("OFD 内置转换：{} 页、{} 段 {} 字、路径 {}、图片 {}，未转换 {}", conv.page_count, conv.text_run_count,
                 conv.text_char_count, conv.path_count, conv.image_count, list_form(conv.notes));
    ConversionReport r;
    r.converter = label;
    r.prog_id = from.prog_id;
    r.notes = conv.notes;
    r.bytes = check.bytes;
    r.word_pages = from.word_pages;
    r.pages = static_cast<std::int64_t>(check.pages);
    r.pages_match = pages_agree(r.word_pages, r.pages);
    r.elapsed_ms = elapsed_ms_since(start);
    VORLA_CHECK(place_file(ofd, target));
    return r;
}

// Route C: the built-in typesetter writes the OFD itself.
Result<ConversionReport> builtin_ofd(const fs::path& docx, const fs::path& target) {
    auto start = std::chrono::steady_clock::now();
    VORLA_TRY(std::string bytes, read_docx_bytes(docx));
    VORLA_TRY(fs::path work, make_private_dir("vorla-typeset-"));
    DirRemover remover(work);
    fs::path ofd = work / "out.ofd";
    auto typeset = conv_services().typeset(bytes, ofd);
    if (!typeset.ok()) return err("内置排版失败：" + typeset.error());
    VORLA_TRY(OfdCheck check, check_ofd_output(ofd, kBuiltinName));
    log_typeset("内置排版出 OFD：", *typeset);
    ConversionReport r;
    r.converter = kBuiltinName;
    r.notes = typeset::typeset_notes(*typeset);
    r.bytes = check.bytes;
    r.pages = static_cast<std::int64_t>(check.pages);
    r.builtin = true;
    r.elapsed_ms = elapsed_ms_since(start);
    VORLA_CHECK(place_file(ofd, target));
    return r;
}

}  // namespace

Result<ConversionReport> docx_to_pdf(const fs::path& docx, const fs::path& target) {
    ConverterProbe probe = conv_services().probe();
    // A failing office program is the answer: its pages are the ones the user sees.
    if (probe.available) return convert_to_pdf(docx, target);
    return builtin_pdf(docx, target);
}

Result<ConversionReport> docx_to_ofd(const fs::path& docx, const fs::path& target) {
    ConverterProbe probe = conv_services().probe();
    if (probe.ofd_prog_id) return office_ofd(docx, target);
    if (probe.available && conv_services().pdf_engine_ready()) return office_pdf_then_ofd(docx, target);
    return builtin_ofd(docx, target);
}

}  // namespace telka_desktop_lib::store::pdfconv
