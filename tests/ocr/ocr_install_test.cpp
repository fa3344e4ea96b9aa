// The local component: status, the verified install from a 127.0.0.1 source,
// and the engine's refusals before any model runs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <thread>

#include "commands/ocr.hpp"
#include "store/localocr/engine.hpp"
#include "store/localocr/install.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"

namespace {

using namespace telka_desktop_lib;
namespace install = store::localocr::install;
namespace fs = std::filesystem;
using nlohmann::json;

// A file the fake server hands out. The expected table is built from the same bytes, so an install
// succeeds until a test overrides a reply.
struct Served {
    std::string name, bytes;
};

// Sizes are 70003, 11 and 7 bytes, so a full install counts 70021. The order matters: a.bin is
// fetched before b.bin, which lets the failure test expect a.bin to be in place when b.bin fails.
std::vector<Served> served_files() {
    return {{"a.bin", std::string(70000, 'a') + "end"}, {"b.bin", "second file"}, {"c.txt", "licence"}};
}

// Name, hash and size for each file in the order given. The tests index the rows by position, so
// table_[1] and files_[1] must both stay b.bin.
install::ComponentTable table_of(const std::vector<Served>& files) {
    install::ComponentTable t;
    for (const auto& f : files) t.push_back({f.name, install::sha256_bytes(f.bytes), f.bytes.size()});
    return t;
}

// One call of the progress callback, kept so a test can check the first and last reports and how
// many there were.
struct ProgressEvent {
    uint64_t done, total;
    std::string file;
};

// Each test installs a small made-up table into its own folder from a server on this machine. The
// override maps change single replies between runs while the table keeps the true hashes and
// sizes.
class OcrInstall : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter gives every test a new folder name, and clearing it first means the install
        // starts from no files at all.
        dir_ = env_.root() / ("component-" + std::to_string(++serial_));
        fs::remove_all(dir_);
        files_ = served_files();
        table_ = table_of(files_);
        // The handler reads the maps on every request, so an override set or cleared between two
        // runs takes effect without registering it again.
        srv_.set_default("*", [this](const test_support::Request& r) {
            for (const auto& f : files_)
                if (r.path == "/ocr/v1/" + f.name) {
                    std::string body = f.bytes;
                    if (auto it = body_override_.find(f.name); it != body_override_.end()) body = it->second;
                    // A status override wins over a body override, since it returns before the
                    // body is sent.
                    if (status_override_.count(f.name)) return test_support::Reply::text(status_override_[f.name], "no");
                    return test_support::Reply::text(200, body, "application/octet-stream");
                }
            return test_support::Reply::text(404, "missing");
        });
    }
    // Runs the real install over HTTP. The source address ends in a slash and the file name
    // follows it, which gives the paths the handler compares, such as /ocr/v1/a.bin. With no
    // vector passed, progress is dropped.
    Result<install::OcrEngineStatus> run(std::vector<ProgressEvent>* events = nullptr) {
        auto fetch = commands::component_source(srv_.origin() + "/ocr/v1/");
        return install::install_component(dir_, table_, fetch, [events](uint64_t d, uint64_t t, const std::string& f) {
            if (events) events->push_back({d, t, f});
        });
    }
    // Looks for a leftover partial download. With the error code overload a folder that cannot be
    // opened gives an empty walk and the answer false, not an exception.
    bool any_part() {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir_, ec))
            if (e.path().extension() == ".part") return true;
        return false;
    }

    // The shared environment: the model call log stays bound to the first one started.
    vorla_test::CommandEnv& env_ = vorla_test::CommandEnv::shared();
    static inline int serial_ = 0;
    test_support::FakeModelServer srv_;
    fs::path dir_;
    std::vector<Served> files_;
    install::ComponentTable table_;
    std::map<std::string, std::string> body_override_;
    std::map<std::string, int> status_override_;
};

}  // namespace

TEST_F(OcrInstall, FreshStatusThenInstallThenNothingToCopy) {
    // A private data folder: the shared one may hold an installed component.
    vorla_test::CommandEnv fresh;
    auto st = fresh.call("ocr_engine_status", "{}");
    ASSERT_TRUE(st.ok) << st.body;
    auto s = json::parse(st.body);
    EXPECT_EQ(s["installed"], false);
    EXPECT_EQ(s["supported"], true);
    // With nothing installed, all of the component's bytes are still missing.
    EXPECT_EQ(s["missingBytes"], s["totalBytes"]);
    EXPECT_EQ(s["totalBytes"].get<uint64_t>(), install::table_bytes(install::engine_files()));
    EXPECT_EQ(s["version"], "v1");

    std::vector<ProgressEvent> ev;
    auto r = run(&ev);
    ASSERT_TRUE(r.ok()) << r.error();
    uint64_t total = install::table_bytes(table_);
    // Expected are an opening report of 0 out of 70021 that names a.bin, and a closing one of
    // 70021 with an empty file name.
    ASSERT_GE(ev.size(), 4u);
    EXPECT_EQ(ev.front().done, 0u);
    EXPECT_EQ(ev.front().total, total);
    EXPECT_EQ(ev.front().file, "a.bin");
    EXPECT_EQ(ev.back().done, total);
    EXPECT_EQ(ev.back().file, "");
    EXPECT_TRUE(r->installed);
    EXPECT_EQ(r->missingBytes, 0u);
    for (const auto& row : table_) EXPECT_EQ(*install::sha256_file(dir_ / row.name), row.sha256);
    EXPECT_FALSE(any_part());

    // With every file intact the second run sends no request, so the journal keeps its length, and
    // the only progress report is 0 of 0.
    size_t before = srv_.journal().size();
    ev.clear();
    ASSERT_TRUE(run(&ev).ok());
    EXPECT_EQ(srv_.journal().size(), before);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].done, 0u);
    EXPECT_EQ(ev[0].total, 0u);

    // A changed byte of the same length shows installed and is copied again.
    { std::ofstream(dir_ / "b.bin", std::ios::binary) << "SECOND file"; }
    // The status goes by size and not by content: "SECOND file" has the same 11 bytes as "second
    // file". The install does compare hashes, so it fetches b.bin alone and its total is 11.
    EXPECT_TRUE(install::status_of(dir_, table_).installed);
    ev.clear();
    ASSERT_TRUE(run(&ev).ok());
    EXPECT_EQ(ev.front().total, files_[1].bytes.size());
    EXPECT_EQ(*install::sha256_file(dir_ / "b.bin"), table_[1].sha256);
    // A file removed by hand raises missingBytes by its size.
    fs::remove(dir_ / "c.txt");
    // Only c.txt is gone, so 7 bytes are missing.
    EXPECT_EQ(install::status_of(dir_, table_).missingBytes, files_[2].bytes.size());
}

// Each step spoils b.bin in a different way and expects the message for that check. The runs share
// one folder, so a.bin stays from the first run.
TEST_F(OcrInstall, FailuresGiveTheirTextsAndLeaveNoPart) {
    status_override_["b.bin"] = 404;
    auto r = run();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "下载 b.bin 失败：服务器返回 404 Not Found");
    // A failure on a later file does not undo the ones already finished.
    EXPECT_TRUE(install::file_present(dir_, table_[0]));
    EXPECT_FALSE(any_part());
    status_override_.clear();

    // Twelve bytes against the 11 in the table: too long is reported as a size that differs from
    // the release, not as an incomplete download.
    body_override_["b.bin"] = files_[1].bytes + "x";
    r = run();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "下载 b.bin 失败：文件大小与发布版本不一致");
    EXPECT_FALSE(any_part());

    // Ten bytes, a short body, gives the message with both counts and asks for a retry.
    body_override_["b.bin"] = files_[1].bytes.substr(1);
    r = run();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "下载 b.bin 不完整（10 / 11 字节），请重试");
    EXPECT_FALSE(any_part());

    // The length is right, so only the hash can reject this body. The file must not appear under
    // its final name either.
    body_override_["b.bin"] = "SECOND file";
    r = run();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "下载的 b.bin 校验失败，可能被网络篡改或缓存了旧文件，请重试");
    EXPECT_FALSE(any_part());
    EXPECT_FALSE(fs::exists(dir_ / "b.bin"));
}

TEST_F(OcrInstall, SecondInstallWhileOneRunsIsBusy) {
    std::atomic<bool> entered{false}, release{false};
    // This source holds the first install inside its fetch until release is set. The entered flag
    // shows that the install has got that far before the second one starts.
    install::Fetch slow = [&](const std::string&, const std::function<bool(std::string_view)>& on_chunk) {
        entered = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        on_chunk("x");
        return install::FetchResult{};
    };
    // A placeholder value, because the thread assigns the real result. It may be read only after
    // join.
    Result<install::OcrEngineStatus> first = err("");
    std::thread t([&] { first = install::install_component(dir_, table_, slow, {}); });
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The second call uses the working server, so its refusal comes from the running install and
    // not from a bad source.
    auto second = install::install_component(dir_, table_, commands::component_source(srv_.origin() + "/ocr/v1/"), {});
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), install::kInstallBusy);
    release = true;
    t.join();
    // The table wants 70003 bytes for a.bin and the source delivered one, so the first install
    // fails too, and its partial file must be gone.
    EXPECT_FALSE(first.ok());  // one byte for a larger file
    EXPECT_FALSE(any_part());
}

// A code without a known phrase keeps its number and gets a fixed text in place of the phrase.
TEST(OcrInstallStatus, ReasonPhrases) {
    EXPECT_EQ(commands::status_with_reason(404), "404 Not Found");
    EXPECT_EQ(commands::status_with_reason(599), "599 <unknown status code>");
}
