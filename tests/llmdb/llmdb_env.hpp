// One started back end for the whole program: the call-log sink can be
// installed once per process, so every test here shares one data folder and
// empties the tables it reads.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ipc/app_state.hpp"
#include "store/records/call_sink.hpp"
#include "boot/start.hpp"
#include "support/temp_home.hpp"

namespace llmdb {

struct Env {
    std::unique_ptr<vorla_test::TempHome> home;
    std::shared_ptr<telka_desktop_lib::AppState> state;
};

Env& env();

// Waits until the sink wrote what it was handed.
inline void flush_log() {
    if (auto s = telka_desktop_lib::lib::call_sink()) s->flush();
}

}  // namespace llmdb
