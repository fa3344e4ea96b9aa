/*
 * Checks how the recovery code is handed out, restored and matched against stored values, with a
 * test credential store in place of a real one. Asking for the code creates the master key on
 * first use and later reads it back. Restoring goes the other way: the text is normalised, tried
 * against sealed samples taken from the database, and only then written to the credential store.
 * Tests steer failures through the shared cred object, and gtest builds a new fixture for each of
 * them.
 */
#include <gtest/gtest.h>

#include "support/temp_home.hpp"
#include "support/memory_cred.hpp"
#include "support/settings_tables.hpp"
#include "store/security/crypto.hpp"
#include "store/database/mod.hpp"
#include "store/security/recovery_code.hpp"
#include "store/records/setting.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;
namespace rc = telka_desktop_lib::store::recovery_code;
namespace crypto = telka_desktop_lib::store::crypto;

namespace {
class RecoveryTest : public ::testing::Test {
protected:
    vorla_test::TempHome home;
    vorla_test::CredScope cred;
};
// Well formed, so when it is refused the cause lies past the format check: a failed write or a
// sample it cannot open.
const std::string kCode(64, 'a');
}  // namespace

TEST_F(RecoveryTest, CodeIsCreatedOnceAndStable) {
    EXPECT_FALSE(rc::master_present());
    auto a = rc::recovery_code();
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->size(), 64u);
    EXPECT_TRUE(rc::master_present());
    EXPECT_EQ(*rc::recovery_code(), *a);
    // Two requests but one write: the second call reads the stored key back.
    EXPECT_EQ(cred.cred->stores, 1);
}

TEST_F(RecoveryTest, NoStoreNoCode) {
    cred.cred->unavailable = true;
    EXPECT_EQ(rc::recovery_code().error(), rc::kMsgNoStore);
    EXPECT_FALSE(rc::master_present());
}

TEST_F(RecoveryTest, RestoreAcceptsCaseAndBlanksRefusesBadFormats) {
    std::string upper = "  " + std::string(32, 'A') + std::string(32, 'b') + " \n";
    ASSERT_TRUE(rc::restore(upper, {}).ok());
    EXPECT_EQ(cred.cred->secret(), std::string(32, 'a') + std::string(32, 'b'));
    // The blank and dash cases are 31 + 1 + 32 = 64 characters long, so a length check alone would
    // let them through.
    for (std::string bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(31, 'a') + " " + std::string(32, 'a'),
                            std::string(31, 'a') + "-" + std::string(32, 'a'), std::string("")}) {
        auto r = rc::restore(bad, {});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), rc::kMsgBadFormat);
    }
    EXPECT_EQ(cred.cred->secret(), std::string(32, 'a') + std::string(32, 'b'));
    // With no samples there is nothing to match, so the code gets as far as the write.
    cred.cred->refuse_writes = true;
    EXPECT_EQ(rc::restore(kCode, {}).error(), rc::kMsgSaveFailed);
}

TEST_F(RecoveryTest, RestoreMustOpenAStoredValueAndThenMakesItReadable) {
    auto path = home.root() / "r.db";
    store::AppDb db(path, vorla_test::open_db(path));
    // Machine A: a key, a sealed setting, its code.
    auto code_a = *rc::recovery_code();
    {
        auto g = db.conn();
        ASSERT_TRUE(store::setting::set(**g, "llm.apiKey", "sk-from-a", true).ok());
    }
    // The credential store is cleared (another machine, same installation files).
    cred.cred->entries.clear();
    {
        auto g = db.conn();
        EXPECT_FALSE(store::setting::get(**g, "llm.apiKey")->has_value());
    }
    auto samples = rc::stored_vsf2_samples(&db);
    ASSERT_EQ(samples.size(), 1u);
    // A wrong code is refused and nothing changes.
    auto wrong = rc::restore(kCode, samples);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error(), rc::kMsgNoMatch);
    // The store was emptied above, so a refused code must leave it empty.
    EXPECT_FALSE(cred.cred->secret().has_value());
    // The right one opens the field again.
    ASSERT_TRUE(rc::restore(code_a, samples).ok());
    auto g = db.conn();
    EXPECT_EQ(*store::setting::get(**g, "llm.apiKey"), "sk-from-a");
}

TEST_F(RecoveryTest, SamplesComeFromAStagedRestoreToo) {
    auto path = home.root() / "live.db";
    store::AppDb db(path, vorla_test::open_db(path));
    {
        // The live database holds no sealed value, so the single sample can only come from this
        // neighbouring ".restore" file.
        auto staged = vorla_test::open_db(home.root() / "live.db.restore");
        ASSERT_TRUE(store::setting::set(staged, "llm.apiKey", "sk-old", true).ok());
    }
    auto samples = rc::stored_vsf2_samples(&db);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_TRUE(rc::stored_vsf2_samples(nullptr).empty());
}
