#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "commands/app_log.hpp"
#include "ipc/dispatch.hpp"
#include "jobs/pools.hpp"
#include "store/database/sqlite.hpp"
#include "support/command_env.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::ipc;

namespace {

// The dispatcher itself is under test here: each test builds its own over a
// state whose database holds only `_schema_migrations`, in a private home.
class IpcFixture : public ::testing::Test {
protected:
    std::shared_ptr<AppState> make_state(int schema_version = 26) {
        auto dir = store::app_data_dir();
        EXPECT_TRUE(dir.ok());
        auto path = *dir / "vorla.db";
        auto conn = store::open_business_file(path);
        EXPECT_TRUE(conn.ok()) << conn.error();
        EXPECT_TRUE(conn->exec("CREATE TABLE IF NOT EXISTS _schema_migrations(version INTEGER PRIMARY KEY, "
                               "applied_at TEXT)")
                        .ok());
        std::string sql = "BEGIN; DELETE FROM _schema_migrations;";
        for (int v = 1; v <= schema_version; ++v)
            sql += "INSERT INTO _schema_migrations VALUES(" + std::to_string(v) + ", '');";
        EXPECT_TRUE(conn->exec(sql + "COMMIT;").ok());
        auto st = std::make_shared<AppState>();
        st->db = std::make_shared<store::AppDb>(path, std::move(*conn));
        return st;
    }

    vorla_test::CommandEnv env_{{.start = false}};
};

Args args(const std::string& json) {
    auto a = Args::from_json_text(json);
    EXPECT_TRUE(a.ok()) << a.error();
    return a.ok() ? std::move(*a) : Args{};
}

}  // namespace

TEST(CommandTable, MatchesTheCountsAndLists) {
    auto t = command_table();
    ASSERT_EQ(t.size(), 234u);
    std::set<std::string_view> names;
    std::map<int, int> per_subsystem;
    std::map<size_t, int> per_length;
    int async = 0, no_db = 0, with_progress = 0;
    for (const auto& c : t) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        per_subsystem[number(c.subsystem)]++;
        per_length[c.name.size()]++;
        if (c.exec == Exec::Async) ++async;
        if (!c.db) ++no_db;
        auto keys = arg_keys(c);
        bool has_progress = !keys.empty() && keys.back().key == "onProgress";
        EXPECT_EQ(has_progress, c.progress != Payload::None) << c.name;
        if (has_progress) {
            ++with_progress;
            EXPECT_EQ(c.exec, Exec::Async) << c.name;
        }
        for (size_t i = 0; i + 1 < keys.size(); ++i) EXPECT_NE(keys[i].key, "onProgress") << c.name;
        EXPECT_EQ(find_command(c.name), &c);
    }
    EXPECT_EQ(async, 62);  // kb_fts_health and kb_fts_rebuild read the whole index off the main thread
    EXPECT_EQ(no_db, 35);
    EXPECT_EQ(with_progress, 10);
    std::map<int, int> want{{1, 6},  {2, 8},  {3, 14}, {4, 14}, {5, 50}, {6, 8},  {7, 12},
                            {8, 11}, {9, 27}, {10, 13}, {11, 8}, {12, 7}, {13, 16}, {14, 6},
                            {15, 9}, {16, 3}, {17, 2}, {18, 4}, {19, 12}, {20, 4}};
    EXPECT_EQ(per_subsystem, want);
    int most = 0;
    for (auto [len, n] : per_length) most = std::max(most, n);
    EXPECT_EQ(most, 27);
    EXPECT_EQ(per_length.begin()->first, 7u);
    EXPECT_EQ(per_length.rbegin()->first, 28u);

    const auto* p = find_command("tender_parse_file");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->state, State::ParseJobs);
    EXPECT_EQ(p->keys, "fileId confirmScanned? confirmCost? onProgress");
    EXPECT_EQ(p->progress, Payload::Step);
    EXPECT_EQ(find_command("ocr_engine_install")->progress, Payload::EngineDownload);
    EXPECT_EQ(find_command("tender_parse_cancel")->db, false);
    EXPECT_EQ(find_command("bid_long_get")->state, State::GenJobs);
    EXPECT_EQ(find_command("download_app_update")->state, State::UpdateState);
    EXPECT_EQ(find_command("bid_save_content")->result, ResultKind::I64);
    EXPECT_EQ(find_command("setting_get")->result, ResultKind::TextOrNull);
}

TEST(CommandTable, NamesMatchWholeAndExactly) {
    EXPECT_NE(find_command("store_health"), nullptr);
    for (const char* n : {"Store_health", "store_health ", " store_health", "store_healt", "", "STORE_HEALTH"})
        EXPECT_EQ(find_command(n), nullptr) << n;
}

TEST_F(IpcFixture, UnknownAndUnhandledNamesAreNotFound) {
    Dispatcher d(make_state(), make_registry());
    auto o = call_and_wait(d, "Store_health", args("{}"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body, "Command Store_health not found");
    o = call_and_wait(d, "store_health ", args("{}"));
    EXPECT_EQ(o.body, "Command store_health  not found");
    // A command of the table without a handler answers the same way.
    Dispatcher empty(make_state(), Registry{});
    o = call_and_wait(empty, "store_health", args("{}"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body, "Command store_health not found");
    Call c;
    c.name = "store_health";
    bool answered = false;
    c.responder = Responder([&](bool, std::string) { answered = true; });
    EXPECT_FALSE(empty.dispatch(std::move(c)));
    EXPECT_FALSE(answered);
}

TEST_F(IpcFixture, ArgumentRefusalTexts) {
    Dispatcher d(make_state(), make_registry());
    struct Case {
        std::string json;
        std::string want;
    };
    for (auto [json, want] : std::vector<Case>{
             {"{}", "invalid args `message` for command `ui_error_report`: command ui_error_report missing "
                    "required key message"},
             {R"({"message":null})", "invalid args `message` for command `ui_error_report`: invalid type: null, "
                                     "expected a string"},
             {R"({"message":"m","stack":1})", "invalid args `stack` for command `ui_error_report`: invalid type: "
                                              "integer `1`, expected a string"},
             {R"({"message":"m","stack":"s","componentStack":"c"})",
              "invalid args `route` for command `ui_error_report`: command ui_error_report missing required key "
              "route"},
         }) {
        auto o = call_and_wait(d, "ui_error_report", args(json));
        EXPECT_FALSE(o.ok) << json;
        EXPECT_EQ(o.body, want) << json;
    }
    auto o = call_and_wait(d, "ui_error_report", Args::bytes_body());
    EXPECT_EQ(o.body, "invalid args `message` for command `ui_error_report`: command ui_error_report expected a "
                      "value for key message but the IPC call used a bytes payload");
}

TEST_F(IpcFixture, UiErrorReportCutsByCharactersAndEscapes) {
    std::vector<std::string> logged;
    std::mutex mu;
    commands::set_app_log_hook([&](commands::LogLevel lvl, std::string_view target, std::string_view text) {
        std::lock_guard lk(mu);
        EXPECT_EQ(lvl, commands::LogLevel::Error);
        EXPECT_EQ(target, "telka_desktop_lib::commands");
        logged.emplace_back(text);
    });
    Dispatcher d(make_state(), make_registry());
    std::string route;
    for (int i = 0; i < 250; ++i) route += "页";
    std::string message(1000, 'm');
    nlohmann::json a = {{"message", message}, {"stack", "at x\nFAKE LOG LINE"}, {"componentStack", ""},
                        {"route", route}, {"unused", 1}};
    auto o = call_and_wait(d, "ui_error_report", Args::from_json(a));
    commands::set_app_log_hook(nullptr);
    ASSERT_TRUE(o.ok) << o.body;
    EXPECT_EQ(o.body, "null");
    ASSERT_EQ(logged.size(), 1u);
    std::string want_route;
    for (int i = 0; i < 200; ++i) want_route += "页";
    EXPECT_EQ(logged[0], "[界面崩溃] v0.2.8 页面=" + want_route + " 错误=" + message +
                             "\n调用栈：\nat x\\nFAKE LOG LINE\n组件栈：\n");
}

TEST_F(IpcFixture, StoreHealthAndDiagnostics) {
    Dispatcher d(make_state(25), make_registry());
    auto o = call_and_wait(d, "store_health", args("{}"));
    ASSERT_TRUE(o.ok) << o.body;
    auto dbp = store::db_path();
    EXPECT_EQ(o.body, R"({"schemaVersion":25,"tables":["_schema_migrations"],"dbPath":)" +
                          json::string_to_json_body(dbp->string()) + "}");
    o = call_and_wait(d, "store_fatal", args("{}"));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.body, "null");
    o = call_and_wait(d, "diagnostics_info", args("{\"x\":1}"));
    ASSERT_TRUE(o.ok);
    auto logs = *store::app_data_dir() / "logs";
    // A test program does not run from a per-user install: it cannot update itself.
    EXPECT_EQ(o.body, "{\"logDir\":" + json::string_to_json_body(logs.string()) +
                          ",\"version\":\"0.2.8\",\"updaterBuiltIn\":false}");
    EXPECT_TRUE(std::filesystem::is_directory(logs));

    Dispatcher zero(make_state(0), make_registry());
    o = call_and_wait(zero, "store_health", args("{}"));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.body.rfind("{\"schemaVersion\":0,", 0), 0u) << o.body;
}

TEST_F(IpcFixture, BlockedStateRefusesStoreHealthButAnswersStoreFatal) {
    // The blocked state is process-wide and set once: check it in a child process.
    auto state = make_state();
    EXPECT_EXIT(
        {
            store::set_fatal_state({"迁移失败", "/x/vorla.db", "/x", {"vorla.db.premigrate-v3-20250101000000"}});
            Dispatcher d(state, make_registry());
            auto f = call_and_wait(d, "store_fatal", args("{}"));
            auto h = call_and_wait(d, "store_health", args("{}"));
            bool ok = f.ok &&
                      f.body == R"({"message":"迁移失败","dbPath":"/x/vorla.db","dataDir":"/x","backups":["vorla.db.premigrate-v3-20250101000000"]})" &&
                      !h.ok && h.body == std::string(store::kBlockedPrefix) + "迁移失败";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Every registered handler reads its keys as its table row says: called with
// no arguments it refuses with the first required key; with a byte body, with
// the first key.
TEST_F(IpcFixture, RegisteredHandlersFollowTheirRows) {
    Dispatcher d(make_state(), make_registry());
    std::vector<std::string_view> missing = d.registry().missing();
    for (const auto& c : command_table()) {
        if (!d.registry().has(c.name)) continue;
        auto keys = arg_keys(c);
        const ArgKey* first_required = nullptr;
        for (const auto& k : keys)
            if (!k.optional) {
                first_required = &k;
                break;
            }
        if (first_required) {
            auto o = call_and_wait(d, std::string(c.name), args("{}"));
            EXPECT_FALSE(o.ok) << c.name;
            EXPECT_EQ(o.body, invalid_args_text(first_required->key, c.name,
                                                missing_key_text(c.name, first_required->key)))
                << c.name;
        }
        if (!keys.empty()) {
            auto o = call_and_wait(d, std::string(c.name), Args::bytes_body());
            EXPECT_EQ(o.body, invalid_args_text(keys[0].key, c.name, bytes_payload_text(c.name, keys[0].key)))
                << c.name;
        }
    }
    std::string list;
    for (auto n : missing) list += std::string(n) + " ";
    std::printf("commands without a handler (%zu of %zu): %s\n", missing.size(), command_table().size(),
                list.c_str());
}

TEST_F(IpcFixture, HandlerSlipsAreReported) {
    Registry reg;
    reg.add("stats_export_csv", [](Ctx& c) -> Reply {
        VORLA_TRY(auto p, c.arg<std::string>("savePath"));
        VORLA_TRY(auto g, c.arg<std::string>("granularity"));
        return reply_text(p + g);
    });
    reg.add("tender_list_projects", [](Ctx& c) -> Reply {
        VORLA_TRY(auto f, c.arg<std::string>("filter"));
        return reply_text(f);
    });
    reg.add("diagnostics_info", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        (void)db;
        return reply_null();
    });
    Dispatcher d(make_state(), std::move(reg));
    auto o = call_and_wait(d, "stats_export_csv", args(R"({"granularity":"week","savePath":"x.csv"})"));
    EXPECT_EQ(o.body, "command stats_export_csv reads `granularity` out of order");
    o = call_and_wait(d, "tender_list_projects", args("{}"));
    EXPECT_EQ(o.body, "command tender_list_projects reads `filter` as required against its table row");
    o = call_and_wait(d, "diagnostics_info", args("{}"));
    EXPECT_EQ(o.body, "command diagnostics_info does not take the shared state `db`");
}

TEST_F(IpcFixture, AsynchronousCommandsAnswerFromAWorker) {
    Registry reg;
    std::atomic<bool> ran_on_caller{true};
    auto caller = std::this_thread::get_id();
    reg.add("tender_zip_list", [&](Ctx& c) -> Reply {
        ran_on_caller = std::this_thread::get_id() == caller;
        VORLA_TRY(auto p, c.arg<std::string>("srcPath"));
        auto heavy = run_blocking([&] { return p + "!"; });
        return reply_text(heavy);
    });
    reg.add("store_fatal", [&](Ctx&) -> Reply { return err("失败：原样"); });
    Dispatcher d(make_state(), std::move(reg));
    auto o = call_and_wait(d, "tender_zip_list", args(R"({"srcPath":"a.zip"})"));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.body, "\"a.zip!\"");
    EXPECT_FALSE(ran_on_caller.load());
    o = call_and_wait(d, "tender_zip_list", args(R"({"srcPath":5})"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body, "invalid args `srcPath` for command `tender_zip_list`: invalid type: integer `5`, expected a string");
    o = call_and_wait(d, "store_fatal", args("{}"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body, "失败：原样");
}

TEST_F(IpcFixture, ThousandProgressMessagesArriveInOrder) {
    Registry reg;
    reg.add("tender_parse_file", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(auto* jobs, c.parse_jobs());
        (void)db;
        (void)jobs;
        VORLA_TRY(int64_t file, c.arg<int64_t>("fileId"));
        VORLA_TRY(auto scanned, c.opt<bool>("confirmScanned"));
        VORLA_TRY(auto cost, c.opt<bool>("confirmCost"));
        VORLA_TRY(auto ch, c.channel());
        store::job::JobHandle<store::job::StepProgress> h{nullptr, progress_sink<store::job::StepProgress>(ch)};
        for (uint32_t i = 1; i <= 1000; ++i)
            store::job::emit_progress(h, store::job::StepProgress::make("parse", i, 1000, "第" + std::to_string(i) + "块",
                                                                        i / 10));
        return reply(file + (scanned.value_or(false) ? 1 : 0) + (cost ? 10 : 0));
    });
    Dispatcher d(make_state(), std::move(reg));
    std::mutex mu;
    std::vector<std::pair<uint32_t, std::string>> got;
    auto page = std::make_shared<CallbackPage>([&](uint32_t ch, std::string json) -> Status {
        std::lock_guard lk(mu);
        got.emplace_back(ch, std::move(json));
        return {};
    });
    auto o = call_and_wait(d, "tender_parse_file",
                           args(R"({"fileId":7,"confirmScanned":true,"confirmCost":null,"onProgress":"__CHANNEL__:42"})"),
                           page);
    ASSERT_TRUE(o.ok) << o.body;
    EXPECT_EQ(o.body, "8");
    ASSERT_EQ(got.size(), 1000u);
    for (uint32_t i = 1; i <= 1000; ++i) {
        EXPECT_EQ(got[i - 1].first, 42u);
        EXPECT_EQ(got[i - 1].second, "{\"phase\":\"parse\",\"current\":" + std::to_string(i) +
                                         ",\"total\":1000,\"message\":\"第" + std::to_string(i) +
                                         "块\",\"percent\":" + std::to_string(i / 10) + "}");
    }
    for (const char* bad : {"abc", "__CHANNEL__:", "__CHANNEL__:x1", "__channel__:1", "__CHANNEL__:-1"}) {
        auto r = call_and_wait(d, "tender_parse_file",
                               args(std::string(R"({"fileId":1,"onProgress":")") + bad + "\"}"), page);
        EXPECT_EQ(r.body, invalid_channel_text(bad));
        EXPECT_EQ(r.body, std::string("invalid channel value `") + bad +
                              "`, expected a string in the `__CHANNEL__:ID` format");
    }
    auto r = call_and_wait(d, "tender_parse_file", args(R"({"fileId":1,"onProgress":3})"), page);
    EXPECT_EQ(r.body, "invalid args `onProgress` for command `tender_parse_file`: invalid type: integer `3`, "
                      "expected a string");
}

TEST(Progress, PayloadTexts) {
    EXPECT_EQ(progress_json(store::job::StepProgress::make("parse", 3, 10, "", 30)),
              R"({"phase":"parse","current":3,"total":10,"message":"","percent":30})");
    EXPECT_EQ(progress_json(UpdateDownloadProgress::downloading(1024, std::nullopt)),
              R"({"phase":"downloading","downloaded":1024,"total":null})");
    EXPECT_EQ(progress_json(UpdateDownloadProgress::downloading(1024, 4096)),
              R"({"phase":"downloading","downloaded":1024,"total":4096})");
    EXPECT_EQ(progress_json(UpdateDownloadProgress::finished()), R"({"phase":"ready"})");
    EXPECT_EQ(progress_json(PageProgress{2, 3, 7}), R"({"current":2,"total":3,"page":7})");
    store::job::GenProgress g = store::job::GenProgress::make("streaming", 1, 4, "第一章", "", 25);
    g.delta = "他说\"好\"\n";
    g.chars = 12;
    EXPECT_EQ(progress_json(g),
              R"({"phase":"streaming","sectionIndex":1,"sectionTotal":4,"sectionTitle":"第一章","delta":"他说\"好\"\n","chars":12,"message":"","percent":25})");
    auto kb = store::job::KbDocProgress::make("embed", "bge-m3", "向量化", 50);
    kb.docIndex = 1;
    kb.docTotal = 2;
    kb.docName = "a.pdf";
    kb.chunkDone = 3;
    kb.chunkTotal = 9;
    EXPECT_EQ(progress_json(kb),
              R"({"phase":"embed","docIndex":1,"docTotal":2,"docName":"a.pdf","chunkDone":3,"chunkTotal":9,"model":"bge-m3","message":"向量化","percent":50})");
    EXPECT_EQ(progress_json(EngineDownloadProgress{10, 20, "det.onnx"}),
              R"({"doneBytes":10,"totalBytes":20,"file":"det.onnx"})");
    // A closed channel fails the send; sinks ignore it.
    Channel closed;
    EXPECT_FALSE(send_page_progress(closed, PageProgress{}).ok());
    auto sink = progress_sink<store::job::StepProgress>(Channel(std::make_shared<CallbackPage>(
        [](uint32_t, std::string) -> Status { return err("page gone"); }), 1));
    (*sink)(store::job::StepProgress{});  // does not throw or stop
}

TEST_F(IpcFixture, SynchronousCommandCanAnswerFromTheBlockingPool) {
    Registry reg;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> answered_on_caller{true};
    auto caller = std::this_thread::get_id();
    reg.add("dashboard_stats", [&](Ctx& c) -> Reply {
        return c.answer_from_blocking_pool([&, gate]() -> Reply {
            gate.wait();
            answered_on_caller = std::this_thread::get_id() == caller;
            return reply_text("late");
        });
    });
    reg.add("stats_query", [](Ctx& c) -> Reply {
        VORLA_TRY(auto g, c.arg<std::string>("granularity"));
        return c.answer_from_blocking_pool([g]() -> Reply { return err("查询失败: " + g); });
    });
    Dispatcher d(make_state(), std::move(reg));

    // The dispatching thread is free before the answer exists.
    std::promise<std::pair<bool, std::string>> got;
    Call call;
    call.name = "dashboard_stats";
    call.responder = Responder([&](bool ok, std::string body) { got.set_value({ok, std::move(body)}); });
    auto answer = got.get_future();
    ASSERT_TRUE(d.dispatch(std::move(call)));
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release.set_value();
    auto [ok, body] = answer.get();
    EXPECT_TRUE(ok);
    EXPECT_EQ(body, "\"late\"");
    EXPECT_FALSE(answered_on_caller.load());

    // Failures of the deferred work and refusals of the arguments keep their texts.
    auto o = call_and_wait(d, "stats_query", args(R"({"granularity":"week"})"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.body, "查询失败: week");
    o = call_and_wait(d, "stats_query", args(R"({"granularity":1})"));
    EXPECT_EQ(o.body, "invalid args `granularity` for command `stats_query`: invalid type: integer `1`, expected a string");

    // A caller that only waits for the answer lends its own thread to the deferred work.
    answered_on_caller = false;
    o = call_and_wait(d, "dashboard_stats", args("{}"));
    EXPECT_TRUE(o.ok) << o.body;
    EXPECT_EQ(o.body, "\"late\"");
    EXPECT_TRUE(answered_on_caller.load());
}

TEST(ByteListJson, EveryValueWrittenAsItsNumber) {
    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"", "[]"},
        {std::string(1, '\0'), "[0]"},
        {std::string("\x09\x0a\x63\x64\xc7\xff", 6), "[9,10,99,100,199,255]"},
        {"%PDF", "[37,80,68,70]"},
    };
    for (const auto& c : cases) EXPECT_EQ(byte_list_json(c.bytes), c.text);
    // All 256 values read back through the JSON reader unchanged.
    std::string all;
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<char>(v));
    auto back = nlohmann::json::parse(byte_list_json(all)).get<std::vector<int>>();
    ASSERT_EQ(back.size(), 256u);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(back[v], v);
}
