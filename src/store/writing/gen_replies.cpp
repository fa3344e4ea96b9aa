/*
 * Cuts the JSON object out of a model's reply, walks its members and turns the question, target
 * and answer arrays into raw records. A caller takes the span from json_span, opens a Reader on it
 * and gives read_members a callback, which can pass that same reader to one of the array parsers.
 * Reader position is the shared state, so whoever takes a value must consume exactly that value.
 */
#include "store/writing/gen_replies.hpp"

#include "json/json_read.hpp"

#include <set>

namespace telka_desktop_lib::store {

namespace replies {

std::optional<std::string_view> json_span(std::string_view reply) {
    // Text around the object is cut off, so `ok {"a":1} done` gives `{"a":1}`. For `} {` the last
    // "}" lies before the first "{" and there is no span.
    std::size_t open = reply.find('{');
    if (open == std::string_view::npos) return std::nullopt;
    std::size_t close = reply.rfind('}');
    if (close == std::string_view::npos || close < open) return std::nullopt;
    return reply.substr(open, close - open + 1);
}

Status read_members(ipc::json::Reader& r, const std::function<Result<bool>(const std::string& key)>& member) {
    if (r.peek() != '{') return r.invalid_type("a map");
    VORLA_CHECK(r.object_begin());
    std::set<std::string> taken;
    std::string key;
    for (bool first = true;; first = false) {
        VORLA_TRY(bool more, r.object_next_key(first, key));
        if (!more) break;
        // Only taken keys are remembered, so an unknown key may repeat while a known one may not.
        if (taken.count(key)) return r.fail_after_key("duplicate field `" + key + "`");
        VORLA_TRY(bool took, member(key));
        if (took)
            taken.insert(key);
        else
            VORLA_CHECK(r.skip_value());
    }
    r.object_end();
    // Requiring the end here makes a span such as `{} {}` fail instead of being half read.
    return r.finish();
}

}  // namespace replies

namespace fillq {
VORLA_JSON_RECORD(RawQ, "RawQ", json::def("id", &RawQ::id), json::def("ids", &RawQ::ids),
                  json::def("question", &RawQ::question), json::def("kind", &RawQ::kind),
                  json::def("suggestion", &RawQ::suggestion), json::def("hint", &RawQ::hint))

Result<std::vector<RawQ>> parse_raw_questions(ipc::json::Reader& r) {
    std::vector<RawQ> out;
    VORLA_CHECK(ipc::json::read_value(r, out));
    return out;
}
}  // namespace fillq

namespace revise {
VORLA_JSON_RECORD(RawTarget, "RawTarget", json::def("idx", &RawTarget::idx), json::def("reason", &RawTarget::reason),
                  json::def("how", &RawTarget::how))

Result<std::vector<RawTarget>> parse_raw_targets(ipc::json::Reader& r) {
    std::vector<RawTarget> out;
    VORLA_CHECK(ipc::json::read_value(r, out));
    return out;
}
}  // namespace revise

namespace fillfact {
VORLA_JSON_RECORD(RawA, "RawA", json::def("id", &RawA::id), json::def("value", &RawA::value),
                  json::def("quote", &RawA::quote))

Result<std::vector<RawA>> parse_raw_answers(ipc::json::Reader& r) {
    std::vector<RawA> out;
    VORLA_CHECK(ipc::json::read_value(r, out));
    return out;
}
}  // namespace fillfact

}  // namespace telka_desktop_lib::store
