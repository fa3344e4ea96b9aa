#include <cstdlib>

#include "llmdb_env.hpp"

namespace llmdb {

namespace {
Env* g_env = nullptr;

class GlobalEnv : public ::testing::Environment {
public:
    void SetUp() override {
        // Sealing never touches a developer's own keyring during tests.
        ::setenv("VORLA_CREDENTIAL_STORE", "none", 1);
        g_env = new Env;
        g_env->home = std::make_unique<vorla_test::TempHome>();
        g_env->state = telka_desktop_lib::lib::start_backend({telka_desktop_lib::kIdentifier, false});
    }
    void TearDown() override {
        delete g_env;
        g_env = nullptr;
    }
};

[[maybe_unused]] auto* const g_registered = ::testing::AddGlobalTestEnvironment(new GlobalEnv);
}  // namespace

Env& env() { return *g_env; }

}  // namespace llmdb
