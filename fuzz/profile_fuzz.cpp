// Fuzz target: the model-profile reader. Every text answers a profile list or a
// coded failure, never an exception, and a failure's answer is valid JSON.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "model_service/profile.hpp"
#include "util/utf8.hpp"

namespace prof = telka_desktop_lib::model_service::profile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    prof::ParseResult r = prof::parse_text(text, "fallback-model");
    if (auto* e = std::get_if<prof::ProfileParseError>(&r)) {
        std::string j = e->to_json();
        VORLA_FUZZ_EXPECT(telka_desktop_lib::util::utf8_valid(j), "failure answer is not UTF-8");
        VORLA_FUZZ_EXPECT(!nlohmann::json::parse(j, nullptr, false).is_discarded(), "failure answer is not JSON");
    }
    return 0;
}
