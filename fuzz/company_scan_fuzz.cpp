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

#include "entries.hpp"
#include "fuzz_store.hpp"
#include "fuzz_support.hpp"
#include "store/folderscan/company_scan.hpp"
#include "store/records/company.hpp"
#include "util/utf8.hpp"

namespace fs = std::filesystem;
namespace tdl = telka_desktop_lib;
namespace scan = tdl::store::folderscan;

namespace {

bool ends_with_zip(std::string_view s) {
    if (s.size() < 4) return false;
    std::string tail(s.substr(s.size() - 4));
    for (auto& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".zip";
}

// A folder-side path made only of plain parts; empty for anything else.
fs::path plain_rel(std::string_view name) {
    fs::path out;
    size_t at = 0;
    while (at <= name.size()) {
        size_t slash = name.find('/', at);
        if (slash == std::string_view::npos) slash = name.size();
        std::string_view part = name.substr(at, slash - at);
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos ||
            part.size() > 200)
            return {};
        out /= std::string(part);
        at = slash + 1;
    }
    return out;
}

bool write_bytes(const fs::path& p, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Writes the folder; false when the input makes none.
bool make_folder(const fs::path& dir, std::string_view in) {
    if (!vorla_fuzz::is_entry_list(in)) return write_bytes(dir / "资料.zip", in);
    std::map<fs::path, std::vector<vorla_fuzz::Entry>> archives;
    for (auto& e : vorla_fuzz::split_entries(in, 96)) {
        size_t cut = std::string::npos;
        for (size_t at = e.name.find('/'); at != std::string::npos; at = e.name.find('/', at + 1))
            if (ends_with_zip(std::string_view(e.name).substr(0, at))) {
                cut = at;
                break;
            }
        if (cut != std::string::npos) {
            fs::path rel = plain_rel(std::string_view(e.name).substr(0, cut));
            if (rel.empty()) continue;
            archives[rel].push_back({e.name.substr(cut + 1), std::move(e.content), false});
            continue;
        }
        fs::path rel = plain_rel(e.name);
        if (rel.empty() || (ends_with_zip(e.name) && !e.content.starts_with("PK") && !e.content.empty())) continue;
        if (!write_bytes(dir / rel, e.content)) return false;
    }
    for (const auto& [rel, entries] : archives) {
        std::error_code ec;
        fs::create_directories((dir / rel).parent_path(), ec);
        if (fs::exists(dir / rel, ec)) continue;  // a raw archive of that name came first
        if (!vorla_fuzz::write_zip(dir / rel, entries)) return false;
    }
    return true;
}

bool inside(const fs::path& p, const fs::path& root) {
    std::error_code ec;
    auto c = fs::weakly_canonical(p, ec);
    if (ec) return false;
    auto r = fs::weakly_canonical(root, ec);
    auto rel = c.lexically_relative(r);
    return !rel.empty() && *rel.begin() != "..";
}

scan::PickTarget pick_target(std::string_view t) {
    if (t == "license") return scan::PickTarget::License;
    if (t == "cert") return scan::PickTarget::Cert;
    if (t == "perf") return scan::PickTarget::Perf;
    if (t == "finance") return scan::PickTarget::Finance;
    if (t == "staff") return scan::PickTarget::Staff;
    return scan::PickTarget::Unknown;
}

// Every entry under the private home, outside the folders this input may write.
std::vector<fs::path> strays(const fs::path& home, const std::vector<fs::path>& allowed) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec)) {
        const auto& p = it->path();
        bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& a) {
            auto rel = p.lexically_relative(a);
            return !rel.empty() && *rel.begin() != "..";
        });
        bool ancestor = std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& a) {
            auto rel = a.lexically_relative(p);
            return !rel.empty() && *rel.begin() != "..";
        });
        if (!ok && !ancestor) out.push_back(p);
    }
    return out;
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
    if (!make_folder(dir, vorla_fuzz::as_text(data, size))) return 0;

    auto scanned = scan::scan_folder_with_cache(dir, cache);
    if (!scanned.ok()) {
        VORLA_FUZZ_EXPECT(!scanned.error().empty(), "a scan failed without a message");
        return 0;
    }
    for (const auto& f : scanned->files)
        VORLA_FUZZ_EXPECT(inside(f.abs, dir) || inside(f.abs, cache), "a scanned file outside the folder and cache");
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
    auto left = strays(home, {work / "公司资料", cache, target, s.data_dir});
    for (const auto& p : left) std::fprintf(stderr, "written outside: %s\n", p.c_str());
    VORLA_FUZZ_EXPECT(left.empty(), "the scan or the import wrote outside its folders");
    return 0;
}
