// A started back end with one project, a bidder company and the model service
// pointed at a fake server on 127.0.0.1, for the long-form generation tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "store/database/mod.hpp"
#include "store/reading/extracted_doc.hpp"
#include "store/records/company.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"
#include "support/fake_model_server.hpp"

namespace longgen_test {

using nlohmann::json;
namespace store = telka_desktop_lib::store;

class LongGenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        json input{{"provider", "custom"}, {"baseUrl", srv_.base_url()}, {"model", "fake-chat"},
                   {"apiKey", "sk-test"}, {"proxyMode", "off"}};
        auto r = env_.call("byok_set_config", json{{"input", input}});
        ASSERT_TRUE(r.ok) << r.body;
        auto g = env_.db().conn();
        ASSERT_TRUE(g.ok());
        auto& c = g->get();
        store::company::CompanyInput co;
        co.name = "岚溪建设有限公司";
        auto company = store::company::create_company(c, co);
        ASSERT_TRUE(company.ok()) << company.error();
        store::tender::ProjectInput p;
        p.name = "某小学改造工程";
        auto project = store::tender::create_project(c, p, *company);
        ASSERT_TRUE(project.ok()) << project.error();
        project_ = *project;
    }

    void add_tender_text(const std::string& text) {
        auto g = env_.db().conn();
        auto& c = g->get();
        ASSERT_TRUE(c.exec("INSERT INTO tender_file (project_id, file_name, file_kind, sha256) VALUES (" +
                           std::to_string(project_) + ", 'zb.pdf', 'tender', 'h-1')")
                        .ok());
        std::int64_t id = c.last_insert_rowid();
        store::extract::ExtractedDoc doc;
        doc.kind = "pdf";
        doc.pages.push_back({1, text, 0});
        doc.page_count = 1;
        ASSERT_TRUE(store::tender::save_text_cache(c, id, "h-1", doc).ok());
    }

    json args(json extra = json::object()) const {
        json a{{"projectId", project_}, {"docType", "technical"}};
        for (auto& [k, v] : extra.items()) a[k] = v;
        return a;
    }

    telka_desktop_lib::ipc::Outcome call(const char* name, json extra = json::object()) {
        return env_.call(name, args(std::move(extra)));
    }

    json ok(const char* name, json extra = json::object()) {
        auto r = call(name, std::move(extra));
        EXPECT_TRUE(r.ok) << name << ": " << r.body;
        return r.ok ? json::parse(r.body) : json();
    }

    // Polls bid_long_get until the job has left the registry.
    json wait_idle(std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto until = std::chrono::steady_clock::now() + limit;
        json st;
        while (std::chrono::steady_clock::now() < until) {
            st = ok("bid_long_get");
            if (!st.is_null() && !st["running"].get<bool>()) return st;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        ADD_FAILURE() << "job still running";
        return st;
    }

    // One column of the rows of a query, as text.
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        auto g = env_.db().conn();
        auto st = g->get().prepare(sql);
        EXPECT_TRUE(st.ok()) << sql;
        if (!st.ok()) return out;
        for (;;) {
            auto row = st->step();
            if (!row.ok() || !*row) break;
            if (st->is_null(0)) {
                out.push_back("NULL");
            } else if (auto t = st->text(0); t.ok()) {
                out.push_back(*t);
            } else {
                auto i = st->i64(0);
                out.push_back(i.ok() ? std::to_string(*i) : "?");
            }
        }
        return out;
    }

    std::int64_t doc_id() {
        auto v = column("SELECT id FROM bid_document WHERE project_id=" + std::to_string(project_) +
                        " AND doc_type='technical'");
        return v.empty() ? 0 : std::stoll(v[0]);
    }

    static json leaf(const std::string& t) { return json{{"title", t}, {"weight", 1}}; }
    static json node(const std::string& t, json children, double weight = 1) {
        return json{{"title", t}, {"weight", weight}, {"children", std::move(children)}};
    }

    // A plan of `chapters` chapters with two sections of `leaves` leaves each.
    json grid_plan(int chapters, int leaves) {
        json out = json::array();
        for (int c = 0; c < chapters; ++c) {
            json secs = json::array();
            for (int s = 0; s < 2; ++s) {
                json ls = json::array();
                for (int l = 0; l < leaves; ++l)
                    ls.push_back(leaf("小节" + std::to_string(c) + "-" + std::to_string(s) + "-" + std::to_string(l)));
                secs.push_back(node("部分" + std::to_string(c) + "-" + std::to_string(s), ls));
            }
            out.push_back(node("章" + std::to_string(c), secs));
        }
        return out;
    }

    void save(const json& chapters, int total = 100, int cpp = 800) {
        auto r = call("bid_long_save", {{"totalPages", total}, {"charsPerPage", cpp}, {"chapters", chapters}});
        ASSERT_TRUE(r.ok) << r.body;
    }

    test_support::FakeModelServer srv_;
    vorla_test::CommandEnv env_;
    std::int64_t project_ = 0;
};

// The system message of a recorded chat request ("" when none).
inline std::string system_of(const test_support::Request& rq) {
    auto j = rq.json();
    if (!j.is_object() || !j.contains("messages")) return {};
    for (const auto& m : j["messages"])
        if (m.value("role", "") == "system") return m.value("content", "");
    return {};
}

inline bool wants_stream(const test_support::Request& rq) {
    auto j = rq.json();
    return j.is_object() && j.value("stream", false);
}

// A chat answer in the form the request asked for (streamed or whole).
inline test_support::Reply chat_answer(const test_support::Request& rq, const std::string& content,
                                       const std::string& finish = "stop") {
    if (wants_stream(rq)) return test_support::Reply::sse(test_support::openai_stream_chunks({content}, finish));
    return test_support::Reply::json(200, test_support::openai_chat_body(content, finish));
}

}  // namespace longgen_test
