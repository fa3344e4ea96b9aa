#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "util/time.hpp"
#include "util/uuid.hpp"

using namespace telka_desktop_lib::util;
using namespace std::chrono;

TEST(Time, Rfc3339FractionDigitsFollowTheValue) {
    struct Case { long long ns; const char* want; };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00+00:00"},
        {1'500'000'000, "1970-01-01T00:00:01.500+00:00"},
        {1'000'001'000, "1970-01-01T00:00:01.000001+00:00"},
        {1'000'000'001, "1970-01-01T00:00:01.000000001+00:00"},
        {1'735'689'600'000'000'000, "2025-01-01T00:00:00+00:00"},
    };
    for (const auto& c : cases) {
        system_clock::time_point tp{duration_cast<system_clock::duration>(nanoseconds(c.ns))};
        EXPECT_EQ(rfc3339_utc(tp), c.want);
    }
}

TEST(Time, StampsHaveTheirFixedShapes) {
    EXPECT_TRUE(std::regex_match(utc_stamp_now(), std::regex("[0-9]{14}")));
    EXPECT_TRUE(std::regex_match(local_timestamp(),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}")));
}

TEST(Uuid, Version7LayoutAndOrder) {
    std::regex shape("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::string a = uuid_v7();
    EXPECT_TRUE(std::regex_match(a, shape)) << a;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::string hex = a.substr(0, 8) + a.substr(9, 4);
    long long got = std::stoll(hex, nullptr, 16);
    EXPECT_LE(std::llabs(got - ms), 5000);
    EXPECT_NE(uuid_v7(), a);
}
