/*
 * Checks the masking of identity numbers, first on plain strings and then where text is logged:
 * the app log, UI error reports and a log file. The table settles what counts as a number; the
 * later tests send a known number through the logging calls and look at what comes out.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/logs.hpp"
#include "commands/app_log.hpp"
#include "commands/dispatcher.hpp"
#include "util/id_mask.hpp"
#include "support/temp_home.hpp"

namespace {

namespace fs = std::filesystem;
using telka_desktop_lib::util::mask_id_numbers;
namespace commands = telka_desktop_lib::commands;

TEST(IdMask, MasksIdentityNumbersOnly) {
    struct Case {
        const char* in;
        const char* want;
    };
    // The first four and last four characters stay around eight asterisks whatever the length: the
    // 15-digit 110101900307123 keeps 1101 and 7123. A final X or x counts as part of the number
    // and keeps its case.
    const Case cases[] = {
        {"110101199003071234", "1101********1234"},
        {"身份证:11010119900307123X。", "身份证:1101********123X。"},
        {"a 11010119900307123x b", "a 1101********123x b"},
        {"旧证 110101900307123", "旧证 1101********7123"},
        // Longer or shorter digit runs, and runs glued to letters, are other things.
        {"ts 1234567890123456789", "ts 1234567890123456789"},
        {"n 12345678901234", "n 12345678901234"},
        {"ab110101199003071234", "ab110101199003071234"},
        {"1101011990030712X4", "1101011990030712X4"},
        {"两个 110101199003071234,220101199003071234", "两个 1101********1234,2201********1234"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_id_numbers(c.in), c.want) << c.in;
}

TEST(IdMask, AppLogAndCrashReportsNeverCarryTheNumber) {
    std::vector<std::string> logged;
    // The text arrives as a view, so the hook stores a copy of it.
    commands::set_app_log_hook([&](commands::LogLevel, std::string_view, std::string_view text) { logged.emplace_back(text); });
    commands::app_log(commands::LogLevel::Warn, "t", "保存人员失败 idCard=110101199003071234");
    commands::ui_error_report("无法保存 110101199003071234", "at f (110101199003071234)", "", "#/company/profile");
    // The hook refers to the local vector, so it is removed before the first ASSERT, which can
    // leave the test early.
    commands::set_app_log_hook(nullptr);
    ASSERT_EQ(logged.size(), 2u);
    for (const auto& l : logged) {
        EXPECT_EQ(l.find("110101199003071234"), std::string::npos) << l;
        EXPECT_NE(l.find("1101********1234"), std::string::npos) << l;
    }
    EXPECT_EQ(commands::ui_error_text("x 110101199003071234", "", "", "").find("199003071"), std::string::npos);
}

TEST(IdMask, LogFilesGetTheMaskedLine) {
    fs::path dir = vorla_test::make_temp_dir("vorla-idmask");
    fs::create_directories(dir);
    telka_desktop_lib::lib::append_log_line_in(dir, "boot.log", "人员 张三 110101199003071234");
    std::ifstream in(dir / "boot.log");
    std::stringstream ss;
    ss << in.rdbuf();
    // The exact match also requires a single newline at the end and nothing written before the
    // text.
    EXPECT_EQ(ss.str(), "人员 张三 1101********1234\n");
    fs::remove_all(dir);
}

}  // namespace
