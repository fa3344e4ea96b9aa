// Fuzz target: legacy .doc files before any converter sees them: the header
// sniff (Word 97-2003 compound file, RTF, HTML, MHTML, XML), the check for a
// ".doc" that is really a .docx package, and the clean-up of a converted
// .docx's relationships to outside the package. Input: the .doc bytes, or an
// entry list (entries.hpp) written as a package. After the clean-up the
// package still opens and no relationship a reader would fetch is left.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "entries.hpp"
#include "fuzz_support.hpp"
#include "store/reading/doc_convert.hpp"
#include "store/reading/docx.hpp"

namespace fs = std::filesystem;
namespace tdl = telka_desktop_lib;
namespace pdfconv = tdl::store::pdfconv;

namespace {

// Every Relationship element of every .rels part that is external and no
// web or mail hyperlink, each start looked at on its own, wherever it stands.
size_t fetched_links(const fs::path& docx) {
    int code = 0;
    zip_t* z = zip_open(docx.c_str(), ZIP_RDONLY, &code);
    if (!z) return 0;
    size_t found = 0;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        zip_stat_t st;
        if (!name || !std::string_view(name).ends_with(".rels") ||
            zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.size > (1u << 20))
            continue;
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (!f) continue;
        std::string text(static_cast<size_t>(st.size), '\0');
        bool whole = zip_fread(f, text.data(), st.size) == static_cast<zip_int64_t>(st.size);
        zip_fclose(f);
        if (!whole) continue;
        for (size_t at = text.find("<Relationship "); at != std::string::npos;
             at = text.find("<Relationship ", at + 1)) {
            size_t close = text.find('>', at);
            if (close == std::string::npos) break;  // no XML reader takes an element without its end
            std::string_view rel = std::string_view(text).substr(at, close - at);
            if (rel.find("TargetMode=\"External\"") == std::string_view::npos) continue;
            bool web = rel.find("/relationships/hyperlink\"") != std::string_view::npos &&
                       (rel.find("Target=\"http://") != std::string_view::npos ||
                        rel.find("Target=\"https://") != std::string_view::npos ||
                        rel.find("Target=\"mailto:") != std::string_view::npos);
            if (!web) ++found;
        }
    }
    zip_discard(z);
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto doc = vorla_fuzz::archive_input("fuzz.doc", data, size);
    if (doc.empty()) return 0;
    auto sniff = pdfconv::sniff_doc_header(doc);
    if (!sniff.ok()) VORLA_FUZZ_EXPECT(!sniff.error().empty(), "a .doc refused without a message");
    const bool package = tdl::store::extract::is_docx_package(doc);
    auto checked = pdfconv::check_docx(doc);
    VORLA_FUZZ_EXPECT(checked.ok() == package, "the package check and the .docx check disagree");
    if (!package) return 0;
    const fs::path copy = vorla_fuzz::private_home() / "converted.docx";
    std::error_code ec;
    fs::copy_file(doc, copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return 0;
    auto dropped = pdfconv::drop_outside_links(copy);
    if (!dropped.ok()) {
        VORLA_FUZZ_EXPECT(!dropped.error().empty(), "a clean-up failed without a message");
        return 0;
    }
    VORLA_FUZZ_EXPECT(pdfconv::check_docx(copy).ok(), "the clean-up broke the package");
    VORLA_FUZZ_EXPECT(fetched_links(copy) == 0, "an outside link left after the clean-up");
    return 0;
}
