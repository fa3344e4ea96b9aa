// Fuzz target: a tender's material brought in as a folder: the walk with its
// caps, the ZIP archives in it unpacked into the content-addressed cache, the
// kind proposed for every file, the drawing index, and the import of every
// proposed file into a project on a real database. Input: a folder as
// folder_input.hpp writes it (any other input is one archive). Every file the
// scan lists lies inside the folder or the cache, every file gets a kind, and
// nothing is written outside the folder, the cache and the data folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/app_dir.hpp"
#include "folder_input.hpp"
#include "fuzz_store.hpp"
#include "fuzz_support.hpp"
#include "store/records/folder_intake.hpp"
#include "store/records/tender.hpp"

namespace fs = std::filesystem;
namespace tdl = telka_desktop_lib;
namespace scan = tdl::store::folderscan;

namespace {

int64_t project_of(tdl::store::Conn& c) {
    static int64_t id = 0;
    static const tdl::store::Conn* made_in = nullptr;
    if (id != 0 && made_in == &c) return id;
    tdl::store::tender::ProjectInput in;
    in.code = "ZB-FUZZ-1";
    in.name = "城南泵站改造工程";
    auto made = tdl::store::tender::create_project(c, in, std::nullopt);
    VORLA_FUZZ_EXPECT(made.ok(), "the project cannot be made");
    id = *made;
    made_in = &c;
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& s = vorla_fuzz::fuzz_store("tender-data");
    const fs::path home = vorla_fuzz::private_home();
    const fs::path work = vorla_fuzz::fresh_work("tender-intake");
    const fs::path dir = work / "招标资料", cache = work / "cache";
    fs::create_directories(dir);
    if (!vorla_fuzz::make_folder(dir, vorla_fuzz::as_text(data, size), "招标文件.zip")) return 0;

    auto scanned = scan::scan_folder_with_cache(dir, cache);
    if (!scanned.ok()) {
        VORLA_FUZZ_EXPECT(!scanned.error().empty(), "a scan failed without a message");
        return 0;
    }
    std::set<std::string> chosen;
    std::vector<std::string> rels;
    for (const auto& f : scanned->files) {
        VORLA_FUZZ_EXPECT(vorla_fuzz::inside(f.abs, dir) || vorla_fuzz::inside(f.abs, cache),
                          "a scanned file outside the folder and cache");
        const std::string kind = scan::classify_tender_item(f);
        VORLA_FUZZ_EXPECT(!kind.empty(), "a file without a kind");
        if (kind != "skip") chosen.insert(f.rel);
        rels.push_back(f.rel);
    }
    const std::string index = scan::drawing_index(rels);
    VORLA_FUZZ_EXPECT(index.size() <= scan::kMaxIndexChars * 4, "a drawing index past its cap");

    auto imported = scan::import_tender_files(*s.conn, project_of(*s.conn), scanned->files, chosen);
    if (!imported.ok()) VORLA_FUZZ_EXPECT(!imported.error().empty(), "an import failed without a message");
    std::vector<fs::path> allowed{dir, cache, s.data_dir};
    if (auto app = tdl::store::app_data_dir(); app.ok()) allowed.push_back(*app);
    auto left = vorla_fuzz::strays(home, allowed);
    for (const auto& p : left) std::fprintf(stderr, "written outside: %s\n", p.c_str());
    VORLA_FUZZ_EXPECT(left.empty(), "the scan or the import wrote outside its folders");
    return 0;
}
