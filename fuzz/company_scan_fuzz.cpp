// Fuzz target: a company's paperwork folder: the walk, the ZIP archives in it
// unpacked into the scan's cache, the proposal for every file, and the import
// of the proposed files into a company's records on a real database.
// Input: an entry list (entries.hpp) whose names are the folder's files
// ("人员/张三/身份证.jpg"); a name with a part ending in ".zip" puts the rest
// into that archive ("业绩.zip/合同.pdf"; archive member names are taken as
// they stand, "../" included), and an entry named "….zip" whose content starts
// with "PK" is that archive's raw bytes. Any other input is one archive.
// Nothing is written outside the folder, the cache and the company's folder,
// and every file the scan lists lies inside the folder or the cache.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "folder_input.hpp"
#include "fuzz_store.hpp"
#include "fuzz_support.hpp"
#include "store/folderscan/company_scan.hpp"
#include "store/records/company.hpp"
#include "util/utf8.hpp"

namespace fs = std::filesystem;
namespace tdl = telka_desktop_lib;
namespace scan = tdl::store::folderscan;

namespace {

scan::PickTarget pick_target(std::string_view t) {
    if (t == "license") return scan::PickTarget::License;
    if (t == "cert") return scan::PickTarget::Cert;
    if (t == "perf") return scan::PickTarget::Perf;
    if (t == "finance") return scan::PickTarget::Finance;
    if (t == "staff") return scan::PickTarget::Staff;
    return scan::PickTarget::Unknown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& s = vorla_fuzz::fuzz_store("company-data");
    const fs::path home = vorla_fuzz::private_home();
    const fs::path work = home / "company-scan";
    const fs::path dir = work / "公司资料", cache = work / "cache", target = work / "company-files";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(dir);
    if (!vorla_fuzz::make_folder(dir, vorla_fuzz::as_text(data, size))) return 0;

    auto scanned = scan::scan_folder_with_cache(dir, cache);
    if (!scanned.ok()) {
        VORLA_FUZZ_EXPECT(!scanned.error().empty(), "a scan failed without a message");
        return 0;
    }
    for (const auto& f : scanned->files)
        VORLA_FUZZ_EXPECT(vorla_fuzz::inside(f.abs, dir) || vorla_fuzz::inside(f.abs, cache), "a scanned file outside the folder and cache");
    auto items = scan::classify_company_files(scanned->files);
    VORLA_FUZZ_EXPECT(items.size() == scanned->files.size(), "a file without a proposal");

    auto found = tdl::store::company::default_company(*s.conn);
    VORLA_FUZZ_EXPECT(found.ok(), "the companies cannot be read");
    int64_t company = *found ? (*found)->id : 0;
    if (!company) {
        tdl::store::company::CompanyInput in;
        in.name = "某某建设集团有限公司";
        auto id = tdl::store::company::create_company(*s.conn, in);
        VORLA_FUZZ_EXPECT(id.ok(), "the company cannot be made");
        company = *id;
    }
    std::vector<scan::CompanyPick> picks;
    for (const auto& it : items)
        if (it.checked) picks.push_back({it.rel, pick_target(it.target), it.title, it.role, it.report_type, it.person, it.year});
    auto imported = scan::import_company_files(*s.conn, company, scanned->files, picks, target);
    if (!imported.ok()) VORLA_FUZZ_EXPECT(!imported.error().empty(), "an import failed without a message");
    auto left = vorla_fuzz::strays(home, {work / "公司资料", cache, target, s.data_dir});
    for (const auto& p : left) std::fprintf(stderr, "written outside: %s\n", p.c_str());
    VORLA_FUZZ_EXPECT(left.empty(), "the scan or the import wrote outside its folders");
    return 0;
}
