// Fuzz target: the path guard over any text taken as a path. It only inspects
// (canonical form, protected roots, extensions), never writes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.hpp"
#include "misc/pathguard.hpp"
#include "util/utf8.hpp"

namespace pg = telka_desktop_lib::misc::pathguard;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::filesystem::path p(text);
    const pg::Extensions exts{"pdf", "docx"};
    (void)pg::check_extension(p, exts, "文件");
    (void)pg::is_sensitive_path(p);
    std::string shown = pg::display_path(p);
    (void)shown;
    auto r = pg::guard_read_file(p, exts, "文件");
    if (!r.ok()) VORLA_FUZZ_EXPECT(!r.error().empty(), "a refusal without a message");
    auto w = pg::guard_write_target(p, exts, "文件");
    if (!w.ok()) VORLA_FUZZ_EXPECT(!w.error().empty(), "a refusal without a message");
    return 0;
}
