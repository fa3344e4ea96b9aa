// ZIP archives of tender material: opening with an entry cap, entry-name
// decoding (UTF-8 or GBK), safe file names, listing with per-entry verdicts and
// the streaming unpack of chosen entries into a staging folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

struct zip;

namespace telka_desktop_lib::store::folderscan {

namespace fs = std::filesystem;

inline constexpr std::uint64_t kMaxZipEntries = 5000;
inline constexpr std::uint64_t kMaxEntryBytes = 314'572'800;      // 300 MiB
inline constexpr std::uint64_t kMaxImportBytes = 1'073'741'824;   // 1 GiB

inline constexpr const char* kNoteEncrypted = "压缩包加了密码，请解压后上传";
inline constexpr const char* kNoteMethod = "压缩方式不支持，请解压后上传";
inline constexpr const char* kNoteNotTender = "不是招标文件格式";
inline constexpr const char* kNoteTooLarge = "超过单文件上限 300.0 MB";
// Entries that are no file: a symbolic link (made by zip -y and the like; its
// content is the place it points to) and a device, pipe or socket.
inline constexpr const char* kNoteLink = "是符号链接，不是文件";
inline constexpr const char* kNoteSpecial = "不是普通文件";

// An opened archive; closes itself.
class ZipArchive {
public:
    ZipArchive() = default;
    explicit ZipArchive(zip* z, fs::path path = {}) : z_(z), path_(std::move(path)) {}
    ZipArchive(ZipArchive&& o) noexcept
        : z_(o.z_), path_(std::move(o.path_)), raw_names_(std::move(o.raw_names_)), names_read_(o.names_read_) {
        o.z_ = nullptr;
    }
    ZipArchive& operator=(ZipArchive&& o) noexcept;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    zip* raw() const { return z_; }
    std::uint64_t entry_count() const;
    // The stored name bytes of entry `index`, read from the central directory
    // (the library hands out names as C strings, with the zero bytes of a UTF-16
    // name turned into spaces); empty when the directory cannot be read.
    std::string full_raw_name(std::uint64_t index) const;

private:
    zip* z_ = nullptr;
    fs::path path_;
    mutable std::vector<std::string> raw_names_;
    mutable bool names_read_ = false;
};

// One entry as listed.
struct ZipEntryInfo {
    std::uint64_t index = 0;
    std::string name;       // safe file name, the name the file gets when imported
    std::uint64_t size = 0; // declared uncompressed size
    bool supported = false;
    std::string note;       // empty when supported
};

// Header facts of one entry, names decoded.
struct EntryHeader {
    std::string raw_name;      // bytes as stored
    std::string name;          // decoded text
    std::uint64_t size = 0;
    std::uint64_t comp_size = 0;
    std::uint16_t comp_method = 0;
    bool encrypted = false;
    bool is_dir = false;
    // From the Unix file type an archive made on Unix records: a symbolic link,
    // or another kind that is neither file nor folder.
    bool is_link = false;
    bool is_special = false;
};

Result<ZipArchive> open_zip(const fs::path& archive);

// Raw name bytes to text: UTF-8 when valid and either pure ASCII or holding a
// character at U+0800 or above; otherwise BOM-sniffed UTF-8/UTF-16, else GBK.
// Malformed sequences become U+FFFD. Never fails.
std::string decode_entry_name(std::string_view raw);

// The text after the last '/' or '\', with " * : < > ? | and control characters
// replaced by '_'. May be empty. Never fails.
std::string safe_entry_file_name(std::string_view path);

// Reads the header of entry `index`. A name flagged UTF-8 in the archive that
// is valid UTF-8 is taken as it stands; any other name goes through
// decode_entry_name.
Result<EntryHeader> read_entry_header(const ZipArchive& za, std::uint64_t index);

// kNoteLink or kNoteSpecial for an entry that is no file, else empty.
std::string_view not_a_file_note(const EntryHeader& h);

// The verdict note of a listed entry (empty = supported).
std::string entry_note(const EntryHeader& h, std::string_view safe_name);

Result<std::vector<ZipEntryInfo>> list_zip_entries(const fs::path& archive);

// Unpacks the chosen entries into {staging}/{index}/{name}; answers the paths
// in the order of `indices`. The first failure ends the call; what was already
// unpacked stays for the caller to remove.
Result<std::vector<fs::path>> extract_zip_entries(const fs::path& archive,
                                                  const std::vector<std::uint64_t>& indices,
                                                  const fs::path& staging);

}  // namespace telka_desktop_lib::store::folderscan
