// An OFD file opened as a read-only package of named parts: the ZIP directory
// under entry-count and duplicate-name checks, parts unpacked under the part
// cap, the ratio tests and the package's unpack budget, and XML parts parsed
// into small shared element trees (with a per-package cache and a depth cap).
// A package belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/limits.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ofd::pkg {

namespace fs = std::filesystem;

inline constexpr uint64_t kMaxPackageEntries = 50000;
inline constexpr uint64_t kMaxPartBytes = limits::kOfdPartCap;
inline constexpr uint64_t kPackageUnpackLimit = limits::kOfdPackageBudget;
inline constexpr size_t kMaxXmlDepth = 256;
// A part's trees (the parser's and ours) may take this much, estimated from
// its text before parsing: the text twice (ours and the parser's copy) and the
// costs per element and per attribute, as measured (a page of 200,000 text
// objects, 24 MB of text, took the conversion to 289 MB; the estimate says 259).
// About 200,000 text objects fit on one page.
inline constexpr uint64_t kXmlTreeBudget = uint64_t{256} << 20;
inline constexpr uint64_t kXmlBytesPerElement = 250;
inline constexpr uint64_t kXmlBytesPerAttribute = 110;

struct XmlElement;
using XmlPtr = std::shared_ptr<const XmlElement>;

// One element of a parsed XML part; names are local names (no prefix).
struct XmlElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<XmlPtr> children;
    std::string text;  // character data directly inside, untrimmed
};

struct ZipCloser {
    void operator()(void* z) const;
};

class OfdPackage {
public:
    std::unordered_map<std::string, uint64_t> by_name;  // normalised name -> entry index
    std::unordered_map<std::string, std::string> by_lower;  // lower-cased -> normalised
    std::unique_ptr<void, ZipCloser> archive;
    limits::UnpackBudget budget;
    std::unordered_map<std::string, XmlPtr> xml_cache;
};

Result<OfdPackage> open_package(const fs::path& path);

// An entry by part name: exact first, then without regard to case.
std::optional<uint64_t> find_entry(const OfdPackage& p, std::string_view name);
// The unpacked bytes of a part; nullopt when absent.
Result<std::optional<std::string>> read_part(OfdPackage& p, std::string_view name);
// read_part + parse_xml, not cached; parse failures as "{name}: {message}".
Result<XmlPtr> parse_part(OfdPackage& p, std::string_view name);  // null when absent
// As parse_part on the normalised name, through the package's cache.
Result<XmlPtr> load_xml(OfdPackage& p, std::string_view name);  // null when absent

std::string normalize_path(std::string_view text);
std::string resolve_ref(std::string_view base_part, std::string_view ref);
std::string resolve_in_dir(std::string_view dir, std::string_view ref);

// A malformed attribute is left out (and added to `skipped_attributes`); the
// rest of its tag and of the part are still read.
Result<XmlPtr> parse_xml(std::string_view bytes, size_t* skipped_attributes = nullptr);

const XmlElement* child_element(const XmlElement& e, std::string_view name);
XmlPtr child_ptr(const XmlElement& e, std::string_view name);
std::optional<std::string> child_text(const XmlElement& e, std::string_view name);
std::optional<std::string> attr(const XmlElement& e, std::string_view name);

std::vector<double> parse_numbers(std::string_view text);
std::vector<double> parse_deltas(std::optional<std::string_view> text, size_t limit);
// One decimal number (optional sign, fraction, exponent), whole text; nullopt otherwise.
std::optional<double> parse_number(std::string_view text);

// Raw entry-name bytes to text (UTF-8, marked UTF-8/UTF-16, else GBK).
std::string decode_entry_name(std::string_view raw);
// Full Unicode lower-casing.
std::string unicode_lower(std::string_view s);

}  // namespace telka_desktop_lib::store::ofd::pkg
