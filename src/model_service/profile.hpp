// The model-profile text: a small JSON document that carries a chat-model
// service configuration between installations and from other AI tools. The
// reader turns a pasted text into imported profiles or one coded failure; the
// writer produces the single-profile form in a fixed pretty layout. Both are
// pure: no I/O, no logging, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json_read.hpp"

namespace telka_desktop_lib::model_service::profile {

// The wire protocol a profile speaks.
enum class ProfileProtocol { OpenAiCompatible, Anthropic };

constexpr std::uint32_t kSupportedVersion = 1;

struct Hints {
    std::string tool_id;
};

// One profile object as written.
struct AiProfile {
    std::string name;
    std::string provider;
    std::string base_url;
    std::string api_key;
    std::string model;
    std::string tool_id;
    std::string auth_type;
    std::optional<Hints> hints;
};

// One profile as the reader hands it on.
struct ImportedProfile {
    std::string name;
    std::string raw_provider;
    std::string base_url;
    std::string api_key;
    std::string model;
    ProfileProtocol protocol = ProfileProtocol::OpenAiCompatible;
    bool model_fallback = false;
};

struct ProfileImport {
    std::vector<ImportedProfile> profiles;
    std::uint64_t skipped = 0;
    bool bundle = false;
};

struct ProfileParseError {
    enum class Kind { Empty, InvalidJson, NotAiProfile, UnsupportedVersion, MissingData, EmptyBundle };
    Kind kind = Kind::Empty;
    std::string detail;          // InvalidJson
    std::string found_kind;      // NotAiProfile
    std::uint32_t found_version = 0;  // UnsupportedVersion
    std::uint64_t skipped = 0;   // EmptyBundle

    // "empty", "invalid_json", ...
    std::string code() const;
    // The failure object: "code" first, then the members of the code.
    std::string to_json() const;
};
VORLA_JSON_DECLARE_WRITE(ProfileParseError)

using ParseResult = std::variant<ProfileImport, ProfileParseError>;

ParseResult parse_text(std::string_view text, std::string_view fallback_model);

// Normalises one profile (trimming, protocol detection, model fall-back).
ImportedProfile normalise(const AiProfile& p, std::string_view fallback_model);

// The single-profile text with version 1, members in byte order, two-space indent.
std::string export_text(std::string_view name, ProfileProtocol protocol, std::string_view base_url,
                        std::string_view api_key, std::string_view model);

}  // namespace telka_desktop_lib::model_service::profile
