// The back end's shared state, built once by start-up and handed to every
// command handler.
#pragma once

#include <memory>

#include "app_update/state.hpp"
#include "jobs/job.hpp"
#include "store/database/mod.hpp"

namespace telka_desktop_lib {

struct AppState {
    std::shared_ptr<store::AppDb> db;
    store::job::ParseJobs parse_jobs;
    store::job::GenJobs gen_jobs;
    store::job::KbJobs kb_jobs;
    app_update::imp::UpdateState update;
};

}  // namespace telka_desktop_lib
