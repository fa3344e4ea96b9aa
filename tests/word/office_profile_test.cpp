// The converter profile kept between runs: kept once per installed suite,
// copied whole (lock files left out) into later runs, never half-made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/reading/doc_convert.hpp"
#include "support/scoped_env.hpp"

namespace {

namespace fs = std::filesystem;
namespace pconv = telka_desktop_lib::store::pdfconv;

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Sandbox {
    fs::path root = fs::temp_directory_path() / ("vorla-profile-test-" + std::to_string(::getpid()));
    Sandbox() {
        fs::remove_all(root);
        fs::create_directories(root / "bin");
        write(root / "bin" / "soffice", "#!/bin/sh\nexit 0\n");
        fs::permissions(root / "bin" / "soffice", fs::perms::owner_all);
    }
    ~Sandbox() { fs::remove_all(root); }
};

}  // namespace

TEST(OfficeProfile, KeptOnceAndSeededIntoLaterRuns) {
    Sandbox box;
    vorla_test::ScopedEnv path("PATH", (box.root / "bin").string());
    vorla_test::ScopedEnv cache("XDG_CACHE_HOME", (box.root / "cache").string());
    auto kept = pconv::kept_office_profile_dir();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->parent_path().parent_path(), box.root / "cache");

    // Nothing kept yet: a run starts without a profile.
    pconv::seed_office_profile(box.root / "run0");
    EXPECT_FALSE(fs::exists(box.root / "run0" / "profile"));

    write(box.root / "run1" / "profile" / "user" / "registrymodifications.xcu", "first");
    write(box.root / "run1" / "profile" / ".lock", "held");
    pconv::keep_office_profile(box.root / "run1");
    EXPECT_EQ(read(*kept / "user" / "registrymodifications.xcu"), "first");
    EXPECT_FALSE(fs::exists(*kept / ".lock"));

    // A later run does not replace what is kept, and no temporary copy stays.
    write(box.root / "run2" / "profile" / "user" / "registrymodifications.xcu", "second");
    pconv::keep_office_profile(box.root / "run2");
    EXPECT_EQ(read(*kept / "user" / "registrymodifications.xcu"), "first");
    int entries = 0;
    for (auto& e : fs::directory_iterator(kept->parent_path())) entries += e.is_directory() ? 1 : 0;
    EXPECT_EQ(entries, 1);

    pconv::seed_office_profile(box.root / "run3");
    EXPECT_EQ(read(box.root / "run3" / "profile" / "user" / "registrymodifications.xcu"), "first");
}

TEST(OfficeProfile, AnotherSuiteOrNoSuiteUsesNoKeptProfile) {
    Sandbox box;
    vorla_test::ScopedEnv path("PATH", (box.root / "bin").string());
    vorla_test::ScopedEnv cache("XDG_CACHE_HOME", (box.root / "cache").string());
    write(box.root / "run1" / "profile" / "user" / "registrymodifications.xcu", "old suite");
    pconv::keep_office_profile(box.root / "run1");
    auto old_dir = pconv::kept_office_profile_dir();
    ASSERT_TRUE(old_dir && fs::exists(*old_dir));

    // An upgraded suite (another program file) starts from its own fresh profile.
    write(box.root / "bin" / "soffice", "#!/bin/sh\n# upgraded\nexit 0\n");
    auto new_dir = pconv::kept_office_profile_dir();
    ASSERT_TRUE(new_dir);
    EXPECT_NE(*new_dir, *old_dir);
    pconv::seed_office_profile(box.root / "run2");
    EXPECT_FALSE(fs::exists(box.root / "run2" / "profile"));

    // A run whose suite made no profile keeps nothing.
    fs::create_directories(box.root / "run3");
    pconv::keep_office_profile(box.root / "run3");
    EXPECT_FALSE(fs::exists(*new_dir));

    vorla_test::ScopedEnv no_path("PATH", (box.root / "nowhere").string());
    EXPECT_FALSE(pconv::kept_office_profile_dir());
}
