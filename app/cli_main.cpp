// vorla-cli: runs the back end's start-up on the data folder and answers one
// named command, for maintainers and tests.
#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/start.hpp"
#include "store/pdfium.hpp"
#include "store/migrations.hpp"

using namespace telka_desktop_lib;

namespace {

// Built-in: the schema version of the business database and the blocked-state
// record, as one JSON object.
int store_check(AppState& state) {
    nlohmann::ordered_json out;
    out["schemaVersion"] = nullptr;
    if (auto g = state.db->conn(); g.ok()) {
        auto v = store::schema_version(g->get());
        if (!v.ok()) {
            std::fprintf(stderr, "%s\n", v.error().c_str());
            return 1;
        }
        out["schemaVersion"] = *v;
    }
    out["storeFatal"] = lib::store_fatal_json(store::fatal_state());
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vorla-cli COMMAND 'JSON-ARGS'\n       vorla-cli store-check\n");
        return 2;
    }
    // PDFium is searched first in the resource folder beside the program.
    if (auto res = store::pdfium::bundled_resource_dir()) store::pdfium::set_resource_dir(*res);
    auto state = lib::start_backend();
    if (std::strcmp(argv[1], "store-check") == 0) return store_check(*state);
    std::fprintf(stderr, "unknown command: %s\n", argv[1]);
    return 1;
}
