// The last resort for an editor body that could not be saved: the unsaved HTML goes
// into a private file under the data folder's rescue/, so that nothing typed is lost
// even when the document itself refuses the save (for example after a change elsewhere).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "util/result.hpp"

namespace telka_desktop_lib::store::rescue {

// Large enough for any real body with its inline pictures, small enough to bound a bad call.
inline constexpr std::size_t kMaxRescueBytes = 64u << 20;
// Older rescue files beyond this count are removed, newest kept.
inline constexpr std::size_t kKeepFiles = 50;

// Writes `html` to <data_dir>/rescue/doc-<docId>-<YYYYMMDD-HHMMSS>[-n].html, readable by the
// owner only, and answers the file's full path. The folder is created owner-only when missing.
Result<std::filesystem::path> write_rescue(const std::filesystem::path& data_dir, std::int64_t doc_id,
                                           std::string_view html, std::time_t now);

}  // namespace telka_desktop_lib::store::rescue
