// The key facts of small tenders LibreOffice writes (struct_fixture.hpp), read as a buyer's file is: each case
// as Word and as PDF, every stored quote checked to stand on its page, then the case's own checks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "support/page_doc.hpp"
#include "support/pdf_maker.hpp"
#include "support/struct_fixture.hpp"
#include "support/temp_home.hpp"

namespace vorla_test {

// The words a case of key facts is written in: a paragraph, one that starts a new page, a ruled table; and the
// value a key should have ("": no fact of that key). A test says `using namespace vorla_test::fact_case;`.
namespace fact_case {
inline FixturePara p(const std::string& t) { return {t, 0, false}; }
inline FixturePara page(const std::string& t) { return {t, 0, true}; }
inline FixturePara table(std::vector<std::vector<std::string>> rows) { return {"", 0, false, std::move(rows)}; }
struct Want {
    const char* key;
    const char* value;
};
struct Case {
    FixtureCase doc;
    std::vector<Want> want;
};
}  // namespace fact_case

// The fact of `key`, or none.
inline const telka_desktop_lib::store::rules::Fact* fact_named(const telka_desktop_lib::store::rules::KeyFacts& kf,
                                                               std::string_view key) {
    for (const auto& f : kf.facts)
        if (f.key == key) return &f;
    return nullptr;
}

// The value of `key`'s fact, "" when there is none.
inline std::string fact_value(const telka_desktop_lib::store::rules::KeyFacts& kf, std::string_view key) {
    const auto* f = fact_named(kf, key);
    return f ? f->value : "";
}

// What a case's checks are handed: its index, "docx" or "pdf", its facts, "name (kind)" to name it in a failure,
// and the document's text to show beside one.
using FactCheck = std::function<void(std::size_t, const std::string& kind, const telka_desktop_lib::store::rules::KeyFacts&,
                                     const std::string& where, const std::string& text)>;

// Writes, converts and reads every case in a fresh folder named after `tag`, scans its key facts, and fails the
// test when a reading fails or a stored quote does not stand on its page; removes the folder after.
inline void check_fixture_facts(const std::vector<FixtureCase>& cases, const std::string& tag, const FactCheck& check) {
    namespace pdfium = telka_desktop_lib::store::pdfium;
    pdfium::set_resource_dir(build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    auto dir = make_temp_dir(tag);
    std::string failed = read_fixture_tenders(
        cases, dir, [&](std::size_t i, const std::string& kind, const telka_desktop_lib::store::extract::ExtractedDoc& doc) {
            const std::string where = cases[i].name + " (" + kind + ")";
            auto kf = telka_desktop_lib::store::rules::scan_key_facts(doc);
            for (const auto& f : kf.facts)
                EXPECT_TRUE(quote_on_page(doc, f.anchor, f.raw)) << where << " " << f.key << ": «" << f.raw << "»";
            std::string text;
            for (const auto& pg : doc.pages) text += pg.text + "\n";
            check(i, kind, kf, where, text);
        });
    EXPECT_EQ(failed, "");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace vorla_test
