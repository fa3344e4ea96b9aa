#include <cstdlib>
#include <future>

#include "boot/start.hpp"
#include "kb_env.hpp"
#include "store/kb/vectors.hpp"

namespace kbtest {

namespace {

Env* g_env = nullptr;

class GlobalEnv : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("VORLA_CREDENTIAL_STORE", "none", 1);
        g_env = new Env;
        g_env->home = std::make_unique<vorla_test::TempHome>();
        g_env->state = tdl::lib::start_backend({tdl::kIdentifier, false});
        g_env->dispatcher = std::make_unique<tdl::ipc::Dispatcher>(g_env->state, tdl::ipc::make_registry());
    }
    void TearDown() override {
        delete g_env;
        g_env = nullptr;
    }
};

[[maybe_unused]] auto* const g_registered = ::testing::AddGlobalTestEnvironment(new GlobalEnv);

}  // namespace

Env& env() { return *g_env; }

Answer call(const std::string& name, const nlohmann::json& args, std::vector<std::string>* progress) {
    std::promise<Answer> p;
    auto f = p.get_future();
    tdl::ipc::Call c;
    c.name = name;
    c.args = tdl::ipc::Args::from_json(args);
    auto mu = std::make_shared<std::mutex>();
    c.page = std::make_shared<tdl::ipc::CallbackPage>([progress, mu](uint32_t, std::string json) -> tdl::Status {
        std::lock_guard lk(*mu);
        if (progress) progress->push_back(std::move(json));
        return {};
    });
    c.responder = tdl::ipc::Responder([&p](bool ok, std::string body) { p.set_value({ok, std::move(body)}); });
    if (!env().dispatcher->dispatch(std::move(c))) return {false, "not dispatched"};
    return f.get();
}

void reset_kb() {
    auto g = env().state->db->conn();
    EXPECT_TRUE(g.ok());
    EXPECT_TRUE(g->get().exec("DELETE FROM kb_chunk; DELETE FROM kb_doc;").ok());
    std::error_code ec;
    std::filesystem::remove_all(env().home->data_dir() / "knowledge", ec);
    tdl::store::kb::clear_matrix_cache();
}

void set_embedding(const std::string& base_url, const std::string& model) {
    nlohmann::json input{{"provider", "custom"}, {"baseUrl", base_url}, {"model", "fake-chat"},
                         {"embedModel", model}, {"proxyMode", "off"}};
    auto r = call("byok_set_config", {{"input", input}});
    ASSERT_TRUE(r.ok) << r.body;
}

std::filesystem::path scratch() {
    auto p = env().home->root() / "in";
    std::filesystem::create_directories(p);
    return p;
}

}  // namespace kbtest
