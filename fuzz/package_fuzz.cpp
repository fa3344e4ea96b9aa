// Fuzz target: reading packages (the archive checks, manifest.json, data.json,
// sealed entries and attachments) through inspect, the project import and the
// company-asset import, on a real migrated database in a private folder.
// Input: a package file, or an entry list (entries.hpp) whose " [sealed]"
// entries are sealed with the target's passphrase.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "entries.hpp"
#include "fuzz_store.hpp"
#include "fuzz_support.hpp"
#include "store/pkg/crypto.hpp"
#include "store/pkg/import.hpp"

namespace tdl = telka_desktop_lib;
namespace imp = tdl::store::pkg::import;

namespace {

constexpr std::string_view kPassphrase = "fuzz-passphrase-1";

std::optional<std::string> seal(const std::string& plain) {
    auto s = tdl::store::pkg::crypto::seal_entry(plain, kPassphrase);
    return s.ok() ? std::optional<std::string>(std::move(*s)) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto path = vorla_fuzz::archive_input("fuzz.vpkg", data, size, seal);
    if (path.empty()) return 0;
    auto& s = vorla_fuzz::fuzz_store();
    for (std::string_view pass : {std::string_view(), kPassphrase}) {
        auto r = imp::inspect(*s.conn, path, pass);
        if (!r.ok()) VORLA_FUZZ_EXPECT(!r.error().empty(), "inspect refused without a message");
    }
    auto policy = size % 3 == 0   ? imp::ImportConflictPolicy::UseTheirs
                  : size % 3 == 1 ? imp::ImportConflictPolicy::Duplicate
                                  : imp::ImportConflictPolicy::KeepMine;
    auto p = imp::import_project(*s.conn, s.data_dir, path, policy, kPassphrase);
    if (!p.ok()) VORLA_FUZZ_EXPECT(!p.error().empty(), "a project import refused without a message");
    auto a = imp::import_assets(*s.conn, s.data_dir, path, kPassphrase);
    if (!a.ok()) VORLA_FUZZ_EXPECT(!a.error().empty(), "an asset import refused without a message");
    return 0;
}
