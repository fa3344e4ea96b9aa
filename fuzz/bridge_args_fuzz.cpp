// Fuzz target: a call from the page as the command layer decodes it: the
// argument text (the window's message carries it as it stands, as vorla-cli's
// argument does) read into its members, then every key of the command's row
// read as the kinds handlers ask for (numbers, texts, flags, lists, records
// left raw), and the answer envelope that carries a refusal back to the page.
// Input: a byte picking the command from the table, then the argument text.
// A malformed text or a value of the wrong kind is a message, never an
// exception, and the envelope is JSON whatever bytes the message quotes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "ipc/command_table.hpp"
#include "ipc/dispatch.hpp"

namespace ipc = telka_desktop_lib::ipc;

namespace {

void check_envelope(bool ok, const std::string& body) {
    const std::string env = ipc::answer_envelope(ok, body);
    VORLA_FUZZ_EXPECT(!nlohmann::json::parse(env, nullptr, false).is_discarded(), "an answer envelope that is not JSON");
}

template <class T>
void read_as(ipc::Ctx& c, std::string_view key, bool optional) {
    if (optional) {
        auto v = c.opt<T>(key);
        if (!v.ok()) {
            VORLA_FUZZ_EXPECT(!v.error().empty(), "an argument refused without a message");
            check_envelope(false, v.error());
        }
    } else {
        auto v = c.arg<T>(key);
        if (!v.ok()) {
            VORLA_FUZZ_EXPECT(!v.error().empty(), "an argument refused without a message");
            check_envelope(false, v.error());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto table = ipc::command_table();
    const auto& spec = table[data[0] % table.size()];
    const auto text = vorla_fuzz::as_text(data + 1, size - 1);
    auto args = ipc::Args::from_json_text(text);
    if (!args.ok()) {
        VORLA_FUZZ_EXPECT(!args.error().empty(), "malformed arguments refused without a message");
        check_envelope(false, args.error());
        return 0;
    }
    ipc::Call call;
    call.name = std::string(spec.name);
    call.args = std::move(*args);
    ipc::Ctx c(spec, nullptr, call);
    for (const auto& k : ipc::arg_keys(spec)) {
        read_as<int64_t>(c, k.key, k.optional);
        read_as<uint32_t>(c, k.key, k.optional);
        read_as<double>(c, k.key, k.optional);
        read_as<bool>(c, k.key, k.optional);
        read_as<std::string>(c, k.key, k.optional);
        read_as<std::vector<std::string>>(c, k.key, k.optional);
        read_as<std::vector<int64_t>>(c, k.key, k.optional);
        read_as<nlohmann::json>(c, k.key, k.optional);
    }
    // A state the call did not register is refused by name, never dereferenced.
    if (spec.db) {
        auto db = c.db();
        VORLA_FUZZ_EXPECT(!db.ok() && !db.error().empty(), "a missing database read as present");
    }
    return 0;
}
