// The back end's start-up, shared by the desktop program and vorla-cli: the
// identifier, the crash hook, the staged restore, the database (or the blocked
// state on an empty in-memory database), the call-log pruning and the sink.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ipc/app_state.hpp"

namespace telka_desktop_lib::lib {

struct StartOptions {
    // The configured identifier; one ending in ".dev" selects the development data folder.
    std::string configured_identifier = kIdentifier;
    bool install_crash_hook = true;
};

// Runs the start-up steps once and answers the shared state. Never fails: a
// database that cannot be opened gives the blocked state.
std::shared_ptr<AppState> start_backend(const StartOptions& opts = {});

// Process-wide allocator setting, called first thing in main: page renders
// allocate and free bitmaps of many megabytes in a row, and without slack at
// the top of the heap every one of them is faulted in afresh (a 60-page scan
// rendered three times slower).
void tune_allocator();

// The record start-up builds for a failure message.
store::StoreFatal make_store_fatal(const std::string& message);

}  // namespace telka_desktop_lib::lib
