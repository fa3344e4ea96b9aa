// The master key in a real Secret Service: gnome-keyring under its own D-Bus
// session (dbus-run-session), so the developer's own keyring is never touched.
// The parent test drives a script; the child phases run in this same program.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_home.hpp"
#include "support/settings_tables.hpp"
#include "support/shell.hpp"
#include "store/security/crypto.hpp"
#include "util/base64.hpp"
#include "store/security/recovery_code.hpp"
#include "store/records/setting.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;
namespace crypto = telka_desktop_lib::store::crypto;

namespace {
// Empty means an ordinary test run; the parent's script sets it for each child.
std::string phase() {
    const char* p = std::getenv("VORLA_KEYRING_PHASE");
    return p ? p : "";
}
// Call it only in a child phase: the variable is unset otherwise, and a path must not be built
// from a null pointer.
fs::path work_dir() { return fs::path(std::getenv("VORLA_KEYRING_DIR")); }
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
std::string magic_of(const std::string& sealed) { return util::base64_decode(sealed).value_or("????").substr(0, 4); }
}  // namespace

// Child phases: run only inside the parent's D-Bus session.
TEST(KeyringChild, Phase) {
    if (phase().empty()) GTEST_SKIP() << "runs only under KeyringSession";
    auto db_path = work_dir() / "k.db";
    // The phases are separate processes. This database, the files beside it and the keyring are
    // all that pass from one to the next.
    auto conn = vorla_test::open_db(db_path);
    if (phase() == "seal") {
        // The session's keyring starts without a key, and the sealing below must be what creates
        // it.
        EXPECT_FALSE(store::recovery_code::master_present());
        auto r = store::setting::set_reporting(conn, "llm.apiKey", "sk-keyring", true);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_FALSE(r->seal_fell_back);
        auto v = conn.query_text("SELECT value FROM setting WHERE key='llm.apiKey'");
        EXPECT_EQ(magic_of(**v), "VSF2");
        EXPECT_EQ(*store::setting::get(conn, "llm.apiKey"), "sk-keyring");
        EXPECT_TRUE(store::recovery_code::master_present());
        auto code = store::recovery_code::recovery_code();
        ASSERT_TRUE(code.ok());
        // The temporary stream is closed at the end of the statement. The unlocked phase and the
        // parent both compare against this file.
        std::ofstream(work_dir() / "code.txt") << *code;
    } else if (phase() == "locked") {
        // A locked keyring is no missing entry: fall back, never create a new key.
        EXPECT_FALSE(store::recovery_code::master_present());
        auto r = store::setting::set_reporting(conn, "llm.embedApiKey", "sk-while-locked", true);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r->seal_fell_back);
        auto v = conn.query_text("SELECT value FROM setting WHERE key='llm.embedApiKey'");
        EXPECT_EQ(magic_of(**v), "VSF1");
        // A VSF2 value whose key cannot be reached reads as absent, not as an error. The VSF1
        // value on the next line needs no key and still opens.
        EXPECT_FALSE(store::setting::get(conn, "llm.apiKey")->has_value());
        EXPECT_EQ(*store::setting::get(conn, "llm.embedApiKey"), "sk-while-locked");
    } else if (phase() == "unlocked") {
        // The key from before the lock is still there and opens the first value.
        EXPECT_EQ(*store::setting::get(conn, "llm.apiKey"), "sk-keyring");
        EXPECT_EQ(*store::recovery_code::recovery_code(), slurp(work_dir() / "code.txt"));
    }
}

TEST(KeyringSession, MasterKeyLivesInGnomeKeyring) {
    // A child must not start another session inside its own.
    if (!phase().empty()) GTEST_SKIP();
    for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool", "gdbus"})
        if (vorla_test::run_capture(std::string("command -v ") + tool + " >/dev/null").first != 0)
            GTEST_SKIP() << tool << " missing";
    vorla_test::TempHome home;
    auto dir = home.root();
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    // readlink adds no closing zero, which is why one byte of the buffer was held back.
    self[n] = 0;
    // The same program is started again, limited to the child test. The script puts the phase
    // variable in front of this command, so it holds for that one start only.
    std::string child = "env -u VORLA_CREDENTIAL_STORE -u DISPLAY -u WAYLAND_DISPLAY VORLA_KEYRING_DIR=" +
                        vorla_test::shell_quote(dir.string()) + " " + vorla_test::shell_quote(self) +
                        " --gtest_filter=KeyringChild.Phase --gtest_brief=1";
    // The order matters: seal creates the key, secret-tool reads it from outside the program, then
    // the collection is locked for the second phase and a replacing daemon unlocks it for the
    // third. Each step prints its name and exit status, such as seal=0, which the parent looks
    // for. The wait makes up to 40 tries with a quarter second between them, about ten seconds;
    // without it the last phase could meet a daemon that is not ready yet.
    std::string script =
        "set -u\n"
        "eval \"$(printf pw | gnome-keyring-daemon --unlock --components=secrets)\" >/dev/null\n"
        "VORLA_KEYRING_PHASE=seal " + child + " > seal.log 2>&1; echo \"seal=$?\"\n"
        "secret-tool lookup service vorla-store-field-key username field-aead-v1 > key.txt; echo \"lookup=$?\"\n"
        "gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets "
        "--method org.freedesktop.Secret.Service.Lock \"['/org/freedesktop/secrets/collection/login']\" >/dev/null\n"
        "VORLA_KEYRING_PHASE=locked " + child + " > locked.log 2>&1; echo \"locked=$?\"\n"
        "printf pw | gnome-keyring-daemon --replace --unlock --components=secrets >/dev/null\n"
        // Wait until the replacing daemon serves the unlocked collection.
        "for i in $(seq 1 40); do gdbus call --session --dest org.freedesktop.secrets "
        "--object-path /org/freedesktop/secrets/collection/login --method org.freedesktop.DBus.Properties.Get "
        "org.freedesktop.Secret.Collection Locked 2>/dev/null | grep -q false && break; sleep 0.25; done\n"
        "VORLA_KEYRING_PHASE=unlocked " + child + " > unlocked.log 2>&1; echo \"unlocked=$?\"\n";
    std::ofstream(dir / "run.sh") << script;
    // The session bus ends with the script, and the timeout stops a hanging keyring from blocking
    // the test run. The child logs land in this folder and are printed when a phase fails.
    auto [rc, out] = vorla_test::run_capture("cd " + vorla_test::shell_quote(dir.string()) +
                                     " && env -u DISPLAY -u WAYLAND_DISPLAY timeout 120 dbus-run-session -- bash run.sh 2>/dev/null");
    EXPECT_NE(out.find("seal=0"), std::string::npos) << out << slurp(dir / "seal.log");
    EXPECT_NE(out.find("lookup=0"), std::string::npos) << out;
    EXPECT_NE(out.find("locked=0"), std::string::npos) << out << slurp(dir / "locked.log");
    EXPECT_NE(out.find("unlocked=0"), std::string::npos) << out << slurp(dir / "unlocked.log");
    std::string key = slurp(dir / "key.txt");
    // Exactly 64 characters, so the stored secret has no line break after it.
    EXPECT_EQ(key.size(), 64u) << key;
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    // The recovery code shown to the user is the stored master key itself, digit for digit.
    EXPECT_EQ(key, slurp(dir / "code.txt"));
}
