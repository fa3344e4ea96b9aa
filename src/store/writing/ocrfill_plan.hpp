// The company fill's plan: which attached scans still have blanks to fill,
// the remembered list of recognised files, and the certificate and licence fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/database/sqlite.hpp"
#include "store/localocr/fields.hpp"
#include "util/result.hpp"

namespace telka_desktop_lib::store::ocrfill {

inline constexpr std::string_view kScannedKey = "ocr.fill.scanned";
inline constexpr size_t kScannedCap = 2000;

struct OcrFillItem {
    struct License {
        std::string path;
    };
    struct Performance {
        std::int64_t id = 0;
        std::string path;
    };
    struct Cert {
        std::int64_t id = 0;
        std::string path;
    };
    struct Staff {
        std::int64_t id = 0;
        std::string kind;
        std::string path;
    };
    std::variant<License, Performance, Cert, Staff> v;

    const std::string& path() const;
    // The progress label: "营业执照", "业绩合同", "证书" or the attachment kind.
    std::string label() const;
    // Pages read from a PDF: 16 for a contract, else 1.
    std::uint32_t page_limit() const;
};

// Planned in order: licence, performance records, certificates, staff attachments.
Result<std::vector<OcrFillItem>> plan_items(Conn& c, std::int64_t company_id);

// "{path}|{size}|{mtime}"; none when the metadata cannot be read or the time lies before 1970.
std::optional<std::string> scan_key(const std::string& path);
std::vector<std::string> load_scanned(Conn& c);
Status remember_scanned(Conn& c, const std::string& path);

Result<bool> fill_cert(Conn& c, std::int64_t company_id, std::int64_t cert_id, const localocr::fields::CertFields& f);
Result<bool> fill_license(Conn& c, std::int64_t company_id, const localocr::fields::LicenseFields& f);

}  // namespace telka_desktop_lib::store::ocrfill
