// Fuzz target for the OFD reader: the input is taken as an OFD file and goes
// through the document model, every page (measured and drawn small), the
// attachment list and the seal check; the same bytes also go through the DER,
// seal-structure and outline-text readers.
// Build with -fsanitize=fuzzer,address and link the reading library.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "store/reading/ofd_attach.hpp"
#include "store/reading/ofd_page.hpp"
#include "store/reading/ofd_render.hpp"
#include "store/reading/ofd_sign.hpp"

namespace ofd = telka_desktop_lib::store::ofd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)ofd::gm::parse_der(bytes);
    (void)ofd::sign::parse_ses_signature(bytes);
    (void)ofd::sign::cert_common_name(bytes);
    (void)ofd::sign::cert_key(bytes);
    (void)ofd::pkg::parse_xml(bytes);
    (void)ofd::render::parse_abbreviated_path(bytes);

    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vorla-ofd-fuzz-" + std::to_string(::getpid()) + ".ofd");
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    auto d = ofd::doc::load_document(path, 50);
    if (d.ok()) {
        for (const auto& p : d->pages) (void)ofd::page::load_page(*d, p);
        ofd::render::RenderLimits lim;
        lim.max_pixels = 200000;
        lim.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        for (uint32_t i = 0; i < d->pages.size() && i < 4; ++i) {
            (void)ofd::render::render_page(*d, d->pages[i], i + 1, 0.3, lim);
        }
        (void)ofd::attach::list_attachment_infos(*d);
        (void)ofd::sign::check_signatures(*d);
    }
    return 0;
}
