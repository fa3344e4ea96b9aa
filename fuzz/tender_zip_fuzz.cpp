// Fuzz target: a tender ZIP's entries unpacked for import: the listing, then
// every entry it calls supported unpacked into a staging folder. Input: the
// archive's bytes, or an entry list (entries.hpp) written as an archive first,
// so that names ("../", absolute, backslashes, GBK bytes, duplicates) and
// contents reach the unpacker behind libzip's checksums. Every unpacked path
// lies inside the staging folder, is a regular file of its entry's listed
// size at most, and nothing else is written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "entries.hpp"
#include "folder_input.hpp"
#include "fuzz_support.hpp"
#include "store/records/folderscan.hpp"

namespace fs = std::filesystem;
namespace scan = telka_desktop_lib::store::folderscan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path home = vorla_fuzz::private_home();
    const fs::path work = vorla_fuzz::fresh_work("tender-zip");
    const fs::path archive = work / "招标文件.zip", staging = work / "staging";
    std::error_code ec;
    fs::create_directories(staging);
    const auto in = vorla_fuzz::as_text(data, size);
    if (vorla_fuzz::is_entry_list(in)) {
        if (!vorla_fuzz::write_zip(archive, vorla_fuzz::split_entries(in))) return 0;
    } else if (!vorla_fuzz::write_bytes(archive, in)) {
        return 0;
    }

    auto listed = scan::list_zip_entries(archive);
    if (!listed.ok()) {
        VORLA_FUZZ_EXPECT(!listed.error().empty(), "an archive refused without a message");
        return 0;
    }
    std::vector<uint64_t> chosen;
    std::vector<uint64_t> sizes;
    for (const auto& e : *listed) {
        VORLA_FUZZ_EXPECT(e.supported == e.note.empty(), "an entry's verdict and note disagree");
        if (!e.supported) continue;
        VORLA_FUZZ_EXPECT(!e.name.empty() && e.name.find('/') == std::string::npos &&
                              e.name.find('\\') == std::string::npos && e.name != "." && e.name != "..",
                          "a supported entry with an unsafe name");
        chosen.push_back(e.index);
        sizes.push_back(e.size);
    }
    auto out = scan::extract_zip_entries(archive, chosen, staging);
    if (!out.ok()) {
        VORLA_FUZZ_EXPECT(!out.error().empty(), "an unpacking failed without a message");
    } else {
        VORLA_FUZZ_EXPECT(out->size() == chosen.size(), "an entry unpacked to no path");
        for (size_t i = 0; i < out->size(); ++i) {
            const auto& p = (*out)[i];
            VORLA_FUZZ_EXPECT(vorla_fuzz::inside(p, staging), "an entry unpacked outside the staging folder");
            VORLA_FUZZ_EXPECT(fs::is_regular_file(fs::symlink_status(p, ec)), "an unpacked entry is no plain file");
            VORLA_FUZZ_EXPECT(fs::file_size(p, ec) <= sizes[i], "an entry unpacked past its listed size");
        }
    }
    auto left = vorla_fuzz::strays(home, {archive, staging});
    for (const auto& p : left) std::fprintf(stderr, "written outside: %s\n", p.c_str());
    VORLA_FUZZ_EXPECT(left.empty(), "the unpacking wrote outside its folder");
    return 0;
}
