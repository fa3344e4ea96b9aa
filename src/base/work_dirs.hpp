// Private work folders under the system temp folder that say whether their
// owner still runs, so that a start-up after a crash or a kill can sweep what
// the dead process left (converter profiles, copies of bids, page files).
//
// Each folder is made 0700 and holds an exclusive lock on itself for as long
// as the process that made it (or a converter child forked from it) is alive.
// The lock needs no clean-up: the kernel drops it with the last process.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::lib {

namespace fs = std::filesystem;

// Makes temp/<prefix><uuid>, locked by this process. The failure text is
// "创建临时目录失败: " + the system's error.
Result<fs::path> make_owned_temp_dir(const std::string& prefix);

// Removes a folder made above (whole) and lets go of its lock. Folders not
// made above are only removed.
void remove_owned_temp_dir(const fs::path& dir);

// RAII form of the two calls above.
class OwnedTempDir {
public:
    explicit OwnedTempDir(fs::path dir) : dir_(std::move(dir)) {}
    OwnedTempDir(const OwnedTempDir&) = delete;
    OwnedTempDir& operator=(const OwnedTempDir&) = delete;
    ~OwnedTempDir() { remove_owned_temp_dir(dir_); }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
};

// Calls `fn` with the name of every entry of `dir` ("." and ".." left out), in
// the order the system gives them; nothing when it cannot be read. For sweeps
// of the shared temp folder at every start: it can hold thousands of other
// programs' entries, and a directory_iterator makes a path of each (about 3,000
// instructions an entry); a sweep makes paths of the names it wants only.
void each_name_in(const fs::path& dir, const std::function<void(std::string_view)>& fn);

// The prefixes of the work folders the program makes in the temp folder.
const std::vector<std::string>& work_dir_prefixes();

// Every entry name of `dir`, read once by each_name_in: start-up hands the
// shared temp folder's names to each of its sweeps instead of each reading it.
std::vector<std::string> names_in(const fs::path& dir);

// Removes, from `temp` (the system temp folder when empty), every work folder
// whose owner is gone: a locked kind whose lock can be taken, or an unlocked
// one (made before folders carried locks) untouched for over an hour. Answers
// how many were removed. Never fails: an entry it cannot judge stays.
// `listed`: the folder's names when already read (names_in).
std::size_t sweep_stale_work_dirs(const fs::path& temp = {}, const std::vector<std::string>* listed = nullptr);

}  // namespace telka_desktop_lib::lib
