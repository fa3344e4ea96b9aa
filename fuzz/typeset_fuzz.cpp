// Fuzz target: the built-in typesetter over any .docx (or an entry list,
// entries.hpp): read, laid out page by page with the installed fonts and
// written as an OFD file in a private folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "entries.hpp"
#include "fuzz_support.hpp"
#include "store/typeset/typeset.hpp"

namespace tdl = telka_desktop_lib;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes;
    auto in = vorla_fuzz::as_text(data, size);
    if (vorla_fuzz::is_entry_list(in)) {
        auto path = vorla_fuzz::archive_input("typeset-in.docx", data, size);
        if (path.empty() || !vorla_fuzz::read_file(path, bytes)) return 0;
    } else {
        bytes.assign(in);
    }
    auto out = vorla_fuzz::private_home() / "typeset-out.ofd";
    auto r = tdl::store::typeset::typeset_docx(bytes, out);
    if (!r.ok()) VORLA_FUZZ_EXPECT(!r.error().empty(), "typesetting refused without a message");
    return 0;
}
