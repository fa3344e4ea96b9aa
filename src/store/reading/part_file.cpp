/*
 * Creates a new file beside a target under the first free name; O_EXCL makes the check and the
 * creation one step.
 */
#include "store/reading/part_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace telka_desktop_lib::store::part_file {

namespace fs = std::filesystem;

Result<std::pair<fs::path, int>> open_part(const fs::path& target, std::string_view ext) {
    fs::path base = target;
    for (int k = 0; k < 1000; ++k) {
        fs::path part = base;
        std::string suffix = k == 0 ? std::string(ext) : std::to_string(k) + "." + std::string(ext);
        if (part.has_extension()) part.replace_extension(suffix);
        else part += "." + suffix;
        int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return std::make_pair(part, fd);
        // Only a taken name leads to the next number; another error, such as a missing directory,
        // would recur.
        if (errno != EEXIST) return err(std::strerror(errno));
    }
    return err(std::strerror(EEXIST));
}


}  // namespace telka_desktop_lib::store::part_file
