// A migrated business database with one tender project, and a dispatcher over it,
// for the reading commands.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ipc/dispatch.hpp"
#include "ipc/app_state.hpp"
#include "support/temp_home.hpp"

namespace vorla_test {

class PdfCmdEnv {
public:
    PdfCmdEnv();
    // Saves a file into a (new) project and answers its tender_file id.
    int64_t add_file(const std::filesystem::path& src);
    telka_desktop_lib::ipc::Outcome call(const std::string& name, const nlohmann::json& args);
    telka_desktop_lib::store::AppDb& db() { return *state_->db; }
    const std::filesystem::path& root() const { return home_.root(); }

private:
    TempHome home_;
    std::shared_ptr<telka_desktop_lib::AppState> state_;
    std::unique_ptr<telka_desktop_lib::ipc::Dispatcher> disp_;
};

}  // namespace vorla_test
