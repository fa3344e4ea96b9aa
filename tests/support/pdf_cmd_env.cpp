#include "support/pdf_cmd_env.hpp"

#include <stdexcept>

#include "store/database/migrations.hpp"
#include "store/records/tender.hpp"

namespace vorla_test {

namespace tdl = telka_desktop_lib;

PdfCmdEnv::PdfCmdEnv() {
    auto dir = tdl::store::app_data_dir();
    if (!dir.ok()) throw std::runtime_error(dir.error());
    auto path = *dir / "vorla.db";
    auto conn = tdl::store::open_and_migrate_at(path);
    if (!conn.ok()) throw std::runtime_error(conn.error());
    state_ = std::make_shared<tdl::AppState>();
    state_->db = std::make_shared<tdl::store::AppDb>(path, std::move(*conn));
    disp_ = std::make_unique<tdl::ipc::Dispatcher>(state_, tdl::ipc::make_registry());
}

int64_t PdfCmdEnv::add_file(const std::filesystem::path& src) {
    auto g = state_->db->conn();
    if (!g.ok()) throw std::runtime_error(g.error());
    tdl::store::tender::ProjectInput in;
    in.name = "测试项目 " + src.filename().string();
    auto pid = tdl::store::tender::create_project(g->get(), in, std::nullopt);
    if (!pid.ok()) throw std::runtime_error(pid.error());
    auto f = tdl::store::tender::save_file(g->get(), *pid, "tender", src);
    if (!f.ok()) throw std::runtime_error(f.error());
    return f->file.id;
}

tdl::ipc::Outcome PdfCmdEnv::call(const std::string& name, const nlohmann::json& args) {
    auto a = tdl::ipc::Args::from_json_text(args.dump());
    if (!a.ok()) throw std::runtime_error(a.error());
    return tdl::ipc::call_and_wait(*disp_, name, std::move(*a));
}

}  // namespace vorla_test
