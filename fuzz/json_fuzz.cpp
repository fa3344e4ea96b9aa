// Fuzz target: the strict JSON reader. Whatever it accepts must survive a
// write-read round trip unchanged, and must read as nlohmann reads the same text
// whenever both accept it (the reader is stricter: depth, byte-order mark).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_support.hpp"
#include "json/json_read.hpp"
#include "json/json_write.hpp"

namespace ij = telka_desktop_lib::ipc::json;

namespace {

// Numbers compare by value: the two readers may pick different integer kinds.
bool same_json(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number()) {
        if (a.is_number_float() || b.is_number_float()) {
            double x = a.get<double>(), y = b.get<double>();
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        if (a.is_number_unsigned() || b.is_number_unsigned()) {
            if (a.get<int64_t>() < 0 && a.is_number_integer() && !a.is_number_unsigned()) return false;
            if (b.get<int64_t>() < 0 && b.is_number_integer() && !b.is_number_unsigned()) return false;
            return a.get<uint64_t>() == b.get<uint64_t>();
        }
        return a.get<int64_t>() == b.get<int64_t>();
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!same_json(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto jt = b.find(it.key());
            if (jt == b.end() || !same_json(*it, *jt)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ij::Reader r(text);
    auto first = r.parse_any();
    if (!first.ok() || !r.finish().ok()) return 0;

    ij::Writer w;
    w.value(first.value());
    const std::string written = w.text();
    ij::Reader r2(written);
    auto again = r2.parse_any();
    VORLA_FUZZ_EXPECT(again.ok() && r2.finish().ok(), "written text does not read back");
    VORLA_FUZZ_EXPECT(same_json(first.value(), again.value()), "round trip changed the value");

    auto theirs = nlohmann::json::parse(text, nullptr, false);
    if (!theirs.is_discarded())
        VORLA_FUZZ_EXPECT(same_json(first.value(), theirs), "reads differently from nlohmann");
    return 0;
}
