// An independent implementation (Python: cryptography, argon2 low level) opens
// what the program seals, and the program opens what it seals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "store/pkg/crypto.hpp"
#include "store/pkg/import.hpp"
#include "store/pkg/package.hpp"
#include "store/pkg/sha256.hpp"
#include "support/shell.hpp"
#include "support/temp_home.hpp"

namespace fs = std::filesystem;
namespace tdl = telka_desktop_lib;

namespace interop_tests {

std::pair<int, std::string> py(const std::string& args) {
    return vorla_test::run_capture("/usr/bin/python3 " +
                                   vorla_test::shell_quote(std::string(VORLA_SOURCE_DIR) + "/tests/pkg/interop.py") +
                                   " " + args + " 2>&1");
}
std::string q(const fs::path& p) { return vorla_test::shell_quote(p.string()); }
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace interop_tests

using namespace interop_tests;

TEST(PkgInterop, PythonOpensOursAndWeOpenPythons) {
    vorla_test::TempHome home;
    const fs::path dir = home.root();
    // A sealed package with two attachments.
    tdl::store::pkg::Manifest m;
    m.pkg_type = "project";
    m.encryption = "passphrase";
    tdl::store::pkg::AttachmentMap att;
    att["b.png"].bytes = "second";
    att["a.jpg"].bytes = "first";
    const fs::path pkg = dir / "s.vorlaproj";
    ASSERT_TRUE(tdl::store::pkg::export_::write_package(pkg, m, "{\"d\":1}", att, "collab-pass").ok());
    auto [c1, listing] = py("open-pkg " + q(pkg) + " collab-pass");
    ASSERT_EQ(c1, 0) << listing;
    EXPECT_NE(listing.find("data.json " + tdl::store::pkg::sha256_hex("{\"d\":1}")), std::string::npos) << listing;
    EXPECT_LT(listing.find("assets/a.jpg " + tdl::store::pkg::sha256_hex("first")),
              listing.find("assets/b.png " + tdl::store::pkg::sha256_hex("second")));

    auto text = tdl::store::pkg::crypto::seal_text("身份证 110101", "collab-pass");
    auto [c2, opened] = py("open-text " + text.value() + " collab-pass");
    EXPECT_EQ(opened, "身份证 110101\n");

    std::string plain(4194304 * 2 + 77, '\0');
    std::mt19937 rng(3);
    for (auto& ch : plain) ch = static_cast<char>(rng());
    std::ofstream(dir / "plain.bin", std::ios::binary) << plain;
    ASSERT_TRUE(tdl::store::pkg::crypto::seal_backup_stream(dir / "plain.bin", dir / "ours.vbk", "backup-pass").ok());
    auto [c3, o3] = py("open-backup " + q(dir / "ours.vbk") + " backup-pass " + q(dir / "py-plain.bin"));
    ASSERT_EQ(c3, 0) << o3;
    EXPECT_EQ(read_file(dir / "py-plain.bin"), plain);

    // The other way round.
    auto [c4, o4] = py("seal-backup " + q(dir / "plain.bin") + " backup-pass " + q(dir / "py.vbk"));
    ASSERT_EQ(c4, 0) << o4;
    ASSERT_TRUE(tdl::store::pkg::crypto::open_backup_stream(dir / "py.vbk", dir / "back.bin", "backup-pass").ok());
    EXPECT_EQ(read_file(dir / "back.bin"), plain);
    auto [c5, sealed_text] = py("seal-text 'VPK1 文本' collab-pass");
    ASSERT_EQ(c5, 0) << sealed_text;
    sealed_text.pop_back();
    EXPECT_EQ(tdl::store::pkg::crypto::open_text(sealed_text, "collab-pass").value(), "VPK1 文本");
    std::ofstream(dir / "entry.in", std::ios::binary) << "entry bytes";
    auto [c6, o6] = py("seal-entry " + q(dir / "entry.in") + " collab-pass " + q(dir / "entry.vpb"));
    ASSERT_EQ(c6, 0) << o6;
    auto e = tdl::store::pkg::import::unseal_entry(read_file(dir / "entry.vpb"), "collab-pass", "x");
    ASSERT_TRUE(e.ok()) << e.error();
    EXPECT_EQ(*e, "entry bytes");
}
