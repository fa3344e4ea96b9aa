// The compact scoring points of a project.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/scoring.hpp"
#include "store/database/mod.hpp"
#include "store/records/tender.hpp"
#include "support/command_env.hpp"
#include "support/pdf_maker.hpp"

namespace {

using namespace telka_desktop_lib;

TEST(ScoringItems, EveryScoringPointInIdOrderWithItsScoreText) {
    vorla_test::CommandEnv env;
    std::vector<vorla_test::PdfPage> pages(1);
    pages[0].texts.push_back({72, 700, 12, "评分办法", true});
    auto src = env.root() / "s.pdf";
    vorla_test::write_file(src, vorla_test::make_pdf(pages));
    auto file_id = env.add_tender_file(src);
    std::int64_t project = 0;
    {
        auto g = env.db().conn();
        project = store::tender::get_file(g->get(), file_id)->project_id;
        auto empty = commands::scoring_items(g->get(), project);
        ASSERT_TRUE(empty.ok());
        EXPECT_TRUE(empty->empty());
    }
    struct Row {
        const char* category;
        const char* title;
        const char* score;
    };
    for (const auto& r : std::vector<Row>{{"scoring", "技术方案", "8-12分"}, {"basic", "项目名称", ""},
                                          {"scoring", "业绩", "按比例计分"}, {"scoring", "报价", ""}}) {
        nlohmann::json in{{"projectId", project}, {"fileId", file_id}, {"category", r.category},
                          {"title", r.title}, {"content", "说明"}, {"score", r.score}};
        auto o = env.call("tender_upsert_parse_item", nlohmann::json{{"input", in}});
        ASSERT_TRUE(o.ok) << o.body;
    }
    auto g = env.db().conn();
    auto items = commands::scoring_items(g->get(), project);
    ASSERT_TRUE(items.ok()) << items.error();
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[0].title, "技术方案");
    EXPECT_EQ((*items)[0].score, "8~12分");
    EXPECT_EQ((*items)[1].score, "待人工核（原文：按比例计分）");
    EXPECT_EQ((*items)[2].score, "待人工核");
    EXPECT_LT((*items)[0].id, (*items)[1].id);
    EXPECT_LT((*items)[1].id, (*items)[2].id);
}

}  // namespace
