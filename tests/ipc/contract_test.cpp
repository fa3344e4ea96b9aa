// The command table against the checked-in contract (tests/ipc/data), and the
// table as `vorla-cli commands` prints it against the front end's copy.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/command_table.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::ipc;

namespace contract_test {

struct ContractRow {
    std::string name;
    int subsystem = 0;
    std::string exec;
    std::vector<std::string> keys;  // "key" or "key?"
    int line = 0;
};

std::vector<ContractRow> read_contract(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<ContractRow> rows;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        ContractRow r;
        r.line = n;
        words >> r.name >> r.subsystem >> r.exec;
        for (std::string k; words >> k;) r.keys.push_back(k);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<std::string> table_keys(const CommandSpec& c) {
    std::vector<std::string> out;
    for (const auto& k : arg_keys(c)) out.push_back(std::string(k.key) + (k.optional ? "?" : ""));
    return out;
}

std::string contract_path() { return std::string(VORLA_TESTS_DIR) + "/ipc/data/command_contract.txt"; }
std::string ui_copy_path() { return std::string(VORLA_TESTS_DIR) + "/../ui/src/api/command-table.json"; }

}  // namespace contract_test

using contract_test::ContractRow;

TEST(CommandContract, EveryRowMatchesTheContract) {
    auto rows = contract_test::read_contract(contract_test::contract_path());
    ASSERT_EQ(rows.size(), kCommandCount);
    std::map<std::string, const ContractRow*> by_name;
    for (const auto& r : rows) EXPECT_TRUE(by_name.emplace(r.name, &r).second) << "line " << r.line << ": " << r.name;

    for (const auto& c : command_table()) {
        std::string name(c.name);
        auto it = by_name.find(name);
        if (it == by_name.end()) {
            ADD_FAILURE() << "the table has " << name << ", the contract does not";
            continue;
        }
        const ContractRow& want = *it->second;
        EXPECT_EQ(number(c.subsystem), want.subsystem) << name;
        EXPECT_EQ(to_string(c.exec), want.exec) << name;
        EXPECT_EQ(contract_test::table_keys(c), want.keys) << name << " (contract line " << want.line << ")";
        by_name.erase(it);
    }
    for (const auto& [name, row] : by_name) ADD_FAILURE() << "the contract has " << name << ", the table does not";
}

TEST(CommandContract, SubsystemsHaveNamesAndNumbers) {
    for (int n = 1; n <= kSubsystemCount; ++n) {
        auto s = static_cast<Subsystem>(n);
        EXPECT_EQ(number(s), n);
        EXPECT_STRNE(to_string(s), "") << n;
        EXPECT_STRNE(title(s), "") << n;
    }
    EXPECT_STREQ(to_string(Subsystem::BidStore), "BidStore");
    EXPECT_STREQ(title(Subsystem::Reading), "Document reading");
    EXPECT_EQ(find_command("tender_extract_text")->subsystem, Subsystem::Reading);
    EXPECT_EQ(find_command("install_app_update")->subsystem, Subsystem::Shell);
}

TEST(CommandContract, CliPrintsTheTableWithoutADataFolder) {
    vorla_test::TempHome home;
    std::vector<std::string> env = {"HOME=" + home.home().string(), "XDG_DATA_HOME=" + home.data_home().string()};
    auto r = vorla_test::run_program({VORLA_CLI_PATH, "commands"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Nothing was started: no data folder appeared.
    EXPECT_FALSE(std::filesystem::exists(home.data_dir())) << home.data_dir();

    auto j = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_array()) << r.out.substr(0, 200);
    auto table = command_table();
    ASSERT_EQ(j.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        const auto& c = table[i];
        const auto& row = j[i];
        std::string name(c.name);
        EXPECT_EQ(row["name"], name);
        EXPECT_EQ(row["subsystem"]["number"], number(c.subsystem)) << name;
        EXPECT_EQ(row["subsystem"]["name"], to_string(c.subsystem)) << name;
        EXPECT_EQ(row["exec"], to_string(c.exec)) << name;
        EXPECT_EQ(row["db"], c.db) << name;
        EXPECT_EQ(row["state"], to_string(c.state)) << name;
        EXPECT_EQ(row["progress"], to_string(c.progress)) << name;
        EXPECT_EQ(row["result"], to_string(c.result)) << name;
        auto keys = arg_keys(c);
        ASSERT_EQ(row["keys"].size(), keys.size()) << name;
        for (size_t k = 0; k < keys.size(); ++k) {
            EXPECT_EQ(row["keys"][k]["key"], std::string(keys[k].key)) << name;
            EXPECT_EQ(row["keys"][k]["optional"], keys[k].optional) << name;
        }
    }
    int seen = 0;
    for (const auto& row : j)
        if (row["name"] == "bid_put_pasted_image") {
            ++seen;
            EXPECT_EQ(row["keys"], nlohmann::json::parse(R"([{"key":"base64","optional":false}])"));
        }
    EXPECT_EQ(seen, 1);
}

// The front end checks its calls against a checked-in copy of the table; it must
// be exactly what the CLI prints (regenerate with scripts/command-table.sh).
TEST(CommandContract, FrontEndCopyEqualsTheCliOutput) {
    vorla_test::TempHome home;
    std::vector<std::string> env = {"HOME=" + home.home().string(), "XDG_DATA_HOME=" + home.data_home().string()};
    auto r = vorla_test::run_program({VORLA_CLI_PATH, "commands"}, env);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string copy = vorla_test::read_file(contract_test::ui_copy_path());
    EXPECT_TRUE(copy == r.out) << contract_test::ui_copy_path()
                               << " is out of date: run scripts/command-table.sh and commit the result";
}
