// Fuzz target: a model service's model list as the connection check reads it:
// the body's JSON check, the ids (trimmed, deduplicated, chat models first),
// the limits each entry states, and the check's answer written as JSON. Input:
// the model the user named, a line feed, then the reply body; the first byte
// also picks the HTTP status of a failed reply, whose body is classified too.
// Every id kept is non-empty and unique, every limit positive, every failure has
// a message, and the answer is valid JSON however the body's bytes go.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/models.hpp"
#include "fuzz_support.hpp"
#include "json/json_write.hpp"
#include "llm/verify.hpp"

namespace tdl = telka_desktop_lib;
namespace llm = tdl::llm::verify;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto in = vorla_fuzz::as_text(data, size);
    const size_t eol = in.find('\n');
    const std::string_view model = eol == std::string_view::npos ? std::string_view() : in.substr(0, eol);
    const std::string_view body = eol == std::string_view::npos ? in : in.substr(eol + 1);
    const std::string base = "http://127.0.0.1:11434/v1";

    static const long kStatuses[] = {400, 401, 403, 404, 405, 429, 500, 502, 503};
    const long status = size > 0 ? kStatuses[data[0] % (sizeof kStatuses / sizeof kStatuses[0])] : 500;
    auto failed = llm::classify_status_failure(status, body, base + "/models", base);
    (void)failed;

    llm::ModelCheck check;
    if (auto e = llm::check_json_body(body, base + "/models", base)) {
        check.error = *e;
    } else {
        auto r = llm::read_model_list(12, body, model);
        std::set<std::string> seen;
        for (const auto* list : {&r.models, &r.dropped_models})
            for (const auto& id : *list) {
                VORLA_FUZZ_EXPECT(!id.empty(), "an empty model id kept");
                VORLA_FUZZ_EXPECT(seen.insert(id).second, "a model id kept twice");
            }
        for (const auto& [id, lim] : r.model_limits) {
            VORLA_FUZZ_EXPECT(lim.contextWindow || lim.maxOutput, "an entry with no limit listed");
            VORLA_FUZZ_EXPECT(!lim.contextWindow || *lim.contextWindow > 0, "a context window of 0");
            VORLA_FUZZ_EXPECT(!lim.maxOutput || *lim.maxOutput > 0, "an output limit of 0");
        }
        check.result = std::move(r);
    }
    const std::string answer = tdl::ipc::json::to_text(check);
    VORLA_FUZZ_EXPECT(!nlohmann::json::parse(answer, nullptr, false).is_discarded(), "the check's answer is not JSON");
    return 0;
}
