// The page answers written from records keep the text the front end has always
// received: the same keys in the same order and the same number text as a JSON
// document built member by member.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/pdf.hpp"
#include "json/json_write.hpp"

using namespace telka_desktop_lib;
namespace pc = telka_desktop_lib::store::pdf_commands;

// Page sizes from 1e-4 to 1e15 points (beyond that only the exponent is spelled
// differently, "1e20" for "1e+20").
TEST(PdfAnswers, RecordsWriteLikeDocuments) {
    const float sizes[] = {595.28f, 841.89f, 612.0f, 0.0f, 1.0f, 0.1f, 72.5f, 14400.0f, 3.4e-3f, 1234567.0f, 1.5e-4f, 9.9e14f};
    std::vector<pc::OutlinePage> pages;
    nlohmann::ordered_json doc = nlohmann::ordered_json::array();
    for (size_t i = 0; i + 1 < std::size(sizes); ++i) {
        std::string text = "第" + std::to_string(i) + "页 \"quoted\"\n\\";
        pages.push_back({sizes[i], sizes[i + 1], text});
        nlohmann::ordered_json o;
        o["widthPt"] = sizes[i];
        o["heightPt"] = sizes[i + 1];
        o["text"] = text;
        doc.push_back(std::move(o));
    }
    EXPECT_EQ(ipc::json::to_text(pages), doc.dump());

    std::vector<pc::CompanyPage> company{{1, true, false}, {2, false, true}};
    nlohmann::ordered_json cdoc = nlohmann::ordered_json::array();
    for (const auto& c : company) {
        nlohmann::ordered_json o;
        o["page"] = static_cast<size_t>(c.page);
        o["hasText"] = c.hasText;
        o["mentionsLicense"] = c.mentionsLicense;
        cdoc.push_back(std::move(o));
    }
    EXPECT_EQ(ipc::json::to_text(company), cdoc.dump());

}
