// Fuzz target for the OFD reader: the input is taken as an OFD file and goes
// through the document model, every page, the attachment list and the seal
// check; the same bytes also go through the DER and seal-structure readers.
// Build with -fsanitize=fuzzer,address and link the reading library.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "store/reading/ofd_attach.hpp"
#include "store/reading/ofd_page.hpp"
#include "store/reading/ofd_sign.hpp"

namespace ofd = telka_desktop_lib::store::ofd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)ofd::gm::parse_der(bytes);
    (void)ofd::sign::parse_ses_signature(bytes);
    (void)ofd::sign::cert_common_name(bytes);
    (void)ofd::sign::cert_key(bytes);
    (void)ofd::pkg::parse_xml(bytes);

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
        (void)ofd::attach::list_attachment_infos(*d);
        (void)ofd::sign::check_signatures(*d);
    }
    return 0;
}
