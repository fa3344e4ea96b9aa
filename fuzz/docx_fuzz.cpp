// Fuzz target: the Word (.docx) readers. The input is taken as a .docx file
// (or an entry list, entries.hpp) and read by the text reader of tender files
// (with a time cap) and by the typesetter's reader into its document model.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "entries.hpp"
#include "fuzz_support.hpp"
#include "store/reading/docx.hpp"
#include "store/typeset/docx_in.hpp"

namespace tdl = telka_desktop_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto path = vorla_fuzz::archive_input("fuzz.docx", data, size);
    if (path.empty()) return 0;
    tdl::store::job::JobHandle<tdl::store::job::StepProgress> job;
    job.cancel = std::make_shared<std::atomic<bool>>(false);
    auto text = tdl::store::extract::read_docx(path, job);
    if (!text.ok()) VORLA_FUZZ_EXPECT(!text.error().empty(), "a Word file refused without a message");

    std::string bytes;
    if (!vorla_fuzz::read_file(path, bytes)) return 0;
    auto model = tdl::store::typeset::docx_in::read_docx(std::move(bytes));
    if (!model.ok()) VORLA_FUZZ_EXPECT(!model.error().empty(), "the typesetter refused without a message");
    return 0;
}
