#include "model_service/profile.hpp"

#include <limits>

#include <nlohmann/json.hpp>

#include "json/json_write.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::model_service::profile {

using ojson = nlohmann::ordered_json;

namespace {

// Pasted texts never nest deeply; deeper input is refused with a position.
constexpr int kMaxDepth = 128;

ProfileParseError invalid(std::string detail) {
    ProfileParseError e;
    e.kind = ProfileParseError::Kind::InvalidJson;
    e.detail = std::move(detail);
    return e;
}

ProfileParseError of_kind(ProfileParseError::Kind k) {
    ProfileParseError e;
    e.kind = k;
    return e;
}

std::string describe(const ojson& v) {
    switch (v.type()) {
        case ojson::value_t::null: return "null";
        case ojson::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case ojson::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case ojson::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case ojson::value_t::number_float: return "floating point `" + v.dump() + "`";
        case ojson::value_t::string: return "string " + v.dump(-1, ' ', false, ojson::error_handler_t::replace);
        case ojson::value_t::array: return "sequence";
        case ojson::value_t::object: return "map";
        default: return "value";
    }
}

ProfileParseError wrong_type(const ojson& v, const char* expected) {
    return invalid("invalid type: " + describe(v) + ", expected " + expected);
}

// Finds where nesting passes the limit; returns line/column (1-based) or nothing.
std::optional<std::pair<std::size_t, std::size_t>> too_deep(std::string_view s) {
    int depth = 0;
    bool in_str = false;
    std::size_t line = 1, col = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\n') { ++line; col = 0; } else { ++col; }
        if (in_str) {
            if (c == '\\') { ++i; ++col; }
            else if (c == '"') in_str = false;
            continue;
        }
        if (c == '"') in_str = true;
        else if (c == '[' || c == '{') { if (++depth > kMaxDepth) return std::make_pair(line, col); }
        else if (c == ']' || c == '}') --depth;
    }
    return std::nullopt;
}

// A field read rule: one member with its accepted spellings.
struct FieldReader {
    const char* first;
    std::vector<const char*> spellings;
    bool seen = false;
};

// Reads a string member; a second spelling of the same member is a failure.
std::optional<ProfileParseError> take_string(FieldReader& f, const ojson& v, std::string& out) {
    if (f.seen) return invalid(std::string("duplicate field `") + f.first + "`");
    f.seen = true;
    if (!v.is_string()) return wrong_type(v, "a string");
    out = v.get<std::string>();
    return std::nullopt;
}

std::optional<ProfileParseError> read_hints(const ojson& v, std::optional<Hints>& out) {
    out.reset();
    if (v.is_null()) return std::nullopt;
    Hints h;
    if (v.is_array()) {
        if (v.size() > 1) return invalid("invalid length " + std::to_string(v.size()) + ", expected struct Hints with 1 element");
        if (!v.empty()) {
            if (!v[0].is_string()) return wrong_type(v[0], "a string");
            h.tool_id = v[0].get<std::string>();
        }
        out = h;
        return std::nullopt;
    }
    if (!v.is_object()) return wrong_type(v, "struct Hints");
    FieldReader tool{"toolId", {"toolId", "tool_id"}};
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        if (k == "toolId" || k == "tool_id") {
            if (auto e = take_string(tool, it.value(), h.tool_id)) return e;
        }
    }
    out = h;
    return std::nullopt;
}

// One profile object: MissingData when not an object, InvalidJson for member errors.
std::variant<AiProfile, ProfileParseError> read_profile(const ojson& v) {
    if (!v.is_object()) return of_kind(ProfileParseError::Kind::MissingData);
    AiProfile p;
    FieldReader name{"name", {}}, provider{"provider", {}}, base{"baseURL", {}}, key{"apiKey", {}},
        model{"model", {}}, tool{"toolId", {}}, auth{"authType", {}}, hints{"hints", {}};
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        const ojson& val = it.value();
        std::optional<ProfileParseError> e;
        if (k == "name") e = take_string(name, val, p.name);
        else if (k == "provider") e = take_string(provider, val, p.provider);
        else if (k == "baseURL" || k == "baseUrl" || k == "base_url") e = take_string(base, val, p.base_url);
        else if (k == "apiKey" || k == "api_key") e = take_string(key, val, p.api_key);
        else if (k == "model") e = take_string(model, val, p.model);
        else if (k == "toolId" || k == "tool_id") e = take_string(tool, val, p.tool_id);
        else if (k == "authType" || k == "auth_type") e = take_string(auth, val, p.auth_type);
        else if (k == "hints") {
            if (hints.seen) return invalid("duplicate field `hints`");
            hints.seen = true;
            e = read_hints(val, p.hints);
        }
        if (e) return *e;
    }
    return p;
}

}  // namespace

std::string ProfileParseError::code() const {
    switch (kind) {
        case Kind::Empty: return "empty";
        case Kind::InvalidJson: return "invalid_json";
        case Kind::NotAiProfile: return "not_ai_profile";
        case Kind::UnsupportedVersion: return "unsupported_version";
        case Kind::MissingData: return "missing_data";
        case Kind::EmptyBundle: return "empty_bundle";
    }
    return "empty";
}

void vorla_json_write(ipc::json::Writer& w, const ProfileParseError& e) {
    using Kind = ProfileParseError::Kind;
    w.begin_object();
    w.key("code");
    w.value(e.code());
    switch (e.kind) {
        case Kind::InvalidJson:
            w.key("detail");
            w.value(e.detail);
            break;
        case Kind::NotAiProfile:
            w.key("found");
            w.value(e.found_kind);
            break;
        case Kind::UnsupportedVersion:
            w.key("found");
            w.value(uint64_t{e.found_version});
            w.key("supported");
            w.value(uint64_t{kSupportedVersion});
            break;
        case Kind::EmptyBundle:
            w.key("skipped");
            w.value(e.skipped);
            break;
        default: break;
    }
    w.end_object();
}

std::string ProfileParseError::to_json() const { return ipc::json::to_text(*this); }

ImportedProfile normalise(const AiProfile& p, std::string_view fallback_model) {
    ImportedProfile r;
    r.name = util::trim_ws_copy(p.name);
    r.raw_provider = util::trim_ws_copy(p.provider);
    r.base_url = util::trim_ws_copy(p.base_url);
    r.api_key = util::trim_ws_copy(p.api_key);
    std::string prov = util::lower_ascii(util::trim_ws(p.provider));
    std::string model = util::lower_ascii(util::trim_ws(p.model));
    std::string_view hint_src = p.tool_id;
    if (p.hints && !util::is_blank(p.hints->tool_id)) hint_src = p.hints->tool_id;
    std::string hint = util::lower_ascii(util::trim_ws(hint_src));
    bool anthropic = prov.find("anthropic") != std::string::npos || prov.find("claude") != std::string::npos ||
                     model.starts_with("claude-") || hint.find("claude") != std::string::npos ||
                     hint.find("anthropic") != std::string::npos;
    r.protocol = anthropic ? ProfileProtocol::Anthropic : ProfileProtocol::OpenAiCompatible;
    std::string own = util::trim_ws_copy(p.model);
    if (!own.empty()) {
        r.model = own;
        r.model_fallback = false;
    } else {
        r.model = util::trim_ws_copy(fallback_model);
        r.model_fallback = true;
    }
    return r;
}

namespace {

ParseResult parse_text_checked(std::string_view raw, std::string_view fallback_model) {
    std::string_view t = util::trim_ws(raw);
    if (t.empty()) return of_kind(ProfileParseError::Kind::Empty);
    // The JSON reader would skip a byte-order mark; a pasted profile must not carry one.
    if (t.starts_with("\xEF\xBB\xBF")) return invalid("expected value at line 1 column 1");
    if (!util::utf8_valid(t)) return invalid("invalid UTF-8 in the profile text");
    if (auto pos = too_deep(t))
        return invalid("recursion limit exceeded at line " + std::to_string(pos->first) + " column " +
                       std::to_string(pos->second));
    // The shared reader's own texts ("… at line L column C"), members in text order.
    ipc::json::Reader reader(t);
    auto parsed = reader.parse_any_as<ojson>();
    if (!parsed.ok()) return invalid(parsed.error());
    if (auto end = reader.finish(); !end.ok()) return invalid(end.error());
    ojson root = std::move(parsed).value();
    if (!root.is_object()) return invalid("顶层必须是 JSON 对象");

    // Envelope.
    std::string kind;
    std::uint32_t version = 1;
    const ojson* data = nullptr;
    bool kind_seen = false, v_seen = false, data_seen = false;
    for (auto it = root.begin(); it != root.end(); ++it) {
        const std::string& k = it.key();
        const ojson& val = it.value();
        if (k == "kind") {
            if (kind_seen) return invalid("duplicate field `kind`");
            kind_seen = true;
            if (!val.is_string()) return wrong_type(val, "a string");
            kind = val.get<std::string>();
        } else if (k == "v") {
            if (v_seen) return invalid("duplicate field `v`");
            v_seen = true;
            if (val.is_number_unsigned()) {
                auto x = val.get<std::uint64_t>();
                if (x > std::numeric_limits<std::uint32_t>::max())
                    return invalid("invalid value: integer `" + std::to_string(x) + "`, expected u32");
                version = static_cast<std::uint32_t>(x);
            } else if (val.is_number_integer()) {
                return invalid("invalid value: integer `" + std::to_string(val.get<std::int64_t>()) + "`, expected u32");
            } else {
                return wrong_type(val, "u32");
            }
        } else if (k == "data") {
            if (data_seen) return invalid("duplicate field `data`");
            data_seen = true;
            if (!val.is_null()) data = &val;
        }
    }
    if (version > kSupportedVersion) {
        ProfileParseError e = of_kind(ProfileParseError::Kind::UnsupportedVersion);
        e.found_version = version;
        return e;
    }
    bool bundle;
    if (kind == "ai.profile") bundle = false;
    else if (kind == "ai.profile.bundle") bundle = true;
    else {
        ProfileParseError e = of_kind(ProfileParseError::Kind::NotAiProfile);
        e.found_kind = kind;
        return e;
    }
    if (!data) return of_kind(ProfileParseError::Kind::MissingData);

    ProfileImport out;
    out.bundle = bundle;
    if (!bundle) {
        auto p = read_profile(*data);
        if (auto* e = std::get_if<ProfileParseError>(&p)) return *e;
        out.profiles.push_back(normalise(std::get<AiProfile>(p), fallback_model));
        return out;
    }

    // Bundle data: an object with "profiles" / "api_profiles", or an array by position.
    const ojson* list = nullptr;
    if (data->is_array()) {
        if (data->size() > 1)
            return invalid("invalid length " + std::to_string(data->size()) + ", expected struct BundleData with 1 element");
        if (!data->empty()) list = &(*data)[0];
    } else if (data->is_object()) {
        bool seen = false;
        for (auto it = data->begin(); it != data->end(); ++it) {
            if (it.key() == "profiles" || it.key() == "api_profiles") {
                if (seen) return invalid("duplicate field `profiles`");
                seen = true;
                list = &it.value();
            }
        }
    } else {
        return wrong_type(*data, "struct BundleData");
    }
    if (list && !list->is_array()) return wrong_type(*list, "a sequence");
    if (list) {
        for (const ojson& entry : *list) {
            if (!entry.is_object()) continue;
            auto p = read_profile(entry);
            if (auto* e = std::get_if<ProfileParseError>(&p)) return *e;
            const AiProfile& prof = std::get<AiProfile>(p);
            if (util::lower_ascii(util::trim_ws(prof.auth_type)) == "oauth") {
                ++out.skipped;
                continue;
            }
            out.profiles.push_back(normalise(prof, fallback_model));
        }
    }
    if (out.profiles.empty()) {
        ProfileParseError e = of_kind(ProfileParseError::Kind::EmptyBundle);
        e.skipped = out.skipped;
        return e;
    }
    return out;
}

}  // namespace

ParseResult parse_text(std::string_view raw, std::string_view fallback_model) {
    // Whatever the text holds (numbers beyond double, odd escapes), the answer is a coded failure.
    try {
        return parse_text_checked(raw, fallback_model);
    } catch (const std::exception& e) {
        return invalid(util::utf8_lossy(e.what()));
    } catch (...) {
        return invalid("unreadable profile text");
    }
}

std::string export_text(std::string_view name, ProfileProtocol protocol, std::string_view base_url,
                        std::string_view api_key, std::string_view model) {
    auto q = [](std::string_view s) {
        return ojson(std::string(s)).dump(-1, ' ', false, ojson::error_handler_t::replace);
    };
    std::string out;
    out += "{\n";
    out += "  \"data\": {\n";
    out += "    \"apiKey\": " + q(api_key) + ",\n";
    out += "    \"baseURL\": " + q(base_url) + ",\n";
    out += "    \"model\": " + q(model) + ",\n";
    out += "    \"name\": " + q(name) + ",\n";
    out += std::string("    \"provider\": ") + (protocol == ProfileProtocol::Anthropic ? "\"anthropic\"" : "\"openai\"") + "\n";
    out += "  },\n";
    out += "  \"kind\": \"ai.profile\",\n";
    out += "  \"v\": 1\n";
    out += "}";
    return out;
}

}  // namespace telka_desktop_lib::model_service::profile
