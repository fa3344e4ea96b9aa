// One started back end for the whole knowledge-base test program, a dispatcher
// over it, and helpers that empty the knowledge tables and set the model service.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/app_state.hpp"
#include "ipc/dispatch.hpp"
#include "support/temp_home.hpp"

namespace kbtest {

namespace tdl = telka_desktop_lib;

struct Env {
    std::unique_ptr<vorla_test::TempHome> home;
    std::shared_ptr<tdl::AppState> state;
    std::unique_ptr<tdl::ipc::Dispatcher> dispatcher;
};

Env& env();

struct Answer {
    bool ok = false;
    std::string body;
    nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(body); }
};

// Calls one command and waits; progress messages go to `progress` when given.
Answer call(const std::string& name, const nlohmann::json& args, std::vector<std::string>* progress = nullptr);

// Empties kb_doc / kb_chunk and the knowledge folder; drops the cached matrix.
void reset_kb();
// The embedding service: a base URL and model, or none ("" model).
void set_embedding(const std::string& base_url, const std::string& model);

// A scratch folder for input files of one test.
std::filesystem::path scratch();

}  // namespace kbtest
