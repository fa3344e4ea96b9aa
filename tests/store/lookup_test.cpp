// Look-ups by uuid, counts and the strict row collectors on a migrated database.
#include <gtest/gtest.h>

#include "store/database/lookup.hpp"
#include "store/database/migrations.hpp"
#include "store/database/rows.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib;
using namespace telka_desktop_lib::store;
using vorla_test::TempHome;

namespace {

Conn fresh(const TempHome& home) {
    auto c = open_and_migrate_at(home.root() / "lookup.db");
    EXPECT_TRUE(c.ok()) << c.error();
    return std::move(c).value();
}

}  // namespace

TEST(Lookup, UuidLookupsFindRowsOrAnswerNoRow) {
    TempHome home;
    Conn c = fresh(home);
    ASSERT_TRUE(c.exec("INSERT INTO company_profile(name, uuid) VALUES ('c1', 'u-c1');"
                       "INSERT INTO company_profile(name, uuid) VALUES ('c2', 'u-c2');"
                       "INSERT INTO tender_project(name, uuid) VALUES ('项目甲', 'u-p1');"
                       "INSERT INTO kb_doc(name, uuid) VALUES ('d', 'u-d1');")
                    .ok());
    struct Case {
        Result<std::optional<int64_t>> (*fn)(Conn&, std::string_view);
        const char* uuid;
        std::optional<int64_t> want;
    };
    for (const Case& k : {Case{find_company_id_by_uuid, "u-c2", 2}, Case{find_company_id_by_uuid, "u-p1", {}},
                          Case{find_project_id_by_uuid, "u-p1", 1}, Case{find_project_id_by_uuid, "", {}},
                          Case{find_kb_doc_id_by_uuid, "u-d1", 1}, Case{find_kb_doc_id_by_uuid, "nope", {}}}) {
        auto r = k.fn(c, k.uuid);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, k.want) << k.uuid;
    }
    auto name = project_name_by_id(c, 1);
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(*name, std::optional<std::string>("项目甲"));
    EXPECT_FALSE(project_name_by_id(c, 99)->has_value());
}

TEST(Lookup, CompanyReferenceCounts) {
    TempHome home;
    Conn c = fresh(home);
    ASSERT_TRUE(c.exec("INSERT INTO company_profile(name) VALUES ('c');"
                       "INSERT INTO tender_project(name, company_id) VALUES ('p', 1);"
                       "INSERT INTO tender_project(name, company_id) VALUES ('q', 1);"
                       "INSERT INTO material(title, company_id) VALUES ('m', 1);")
                    .ok());
    EXPECT_EQ(*query_count_i64(c, kCountProjectsOfCompany, 1), 2);
    EXPECT_EQ(*query_count_i64(c, kCountKbDocsOfCompany, 1), 0);
    EXPECT_EQ(*query_count_i64(c, kCountMaterialsOfCompany, 1), 1);
    for (auto sql : {kCountProjectsOfCompany, kCountKbDocsOfCompany, kCountMaterialsOfCompany})
        EXPECT_EQ(*query_count_i64(c, sql, 2), 0);
}

TEST(Lookup, ErrorsAreNotNoRow) {
    auto c = Conn::open(":memory:");
    ASSERT_TRUE(c.ok());
    auto r = find_project_id_by_uuid(*c, "x");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "no such table: tender_project");
}

TEST(Rows, CollectorsReadStrictlyAndFailWhole) {
    auto c = Conn::open(":memory:");
    ASSERT_TRUE(c.ok());
    struct Case {
        const char* sql;
        const char* error;  // nullptr: success
        size_t rows;
    };
    for (const Case& k : {
             Case{"SELECT column1 FROM (VALUES ('a'), ('b')) WHERE 0", nullptr, 0},
             Case{"SELECT column1 FROM (VALUES ('a'), ('b'), ('c'))", nullptr, 3},
             Case{"SELECT column1 AS ref_key FROM (VALUES ('a'), (7), ('c'))",
                  "Invalid column type Integer at index: 0, name: ref_key", 0},
             Case{"SELECT column1 AS v FROM (VALUES ('a'), (NULL))", "Invalid column type Null at index: 0, name: v", 0},
             Case{"SELECT CAST(x'41ff' AS TEXT) AS t", "Conversion error from type Text at index: 0, invalid utf-8", 0},
             // Well-formed only: an overlong "/", a surrogate, a code point past U+10FFFF.
             Case{"SELECT CAST(x'c0af' AS TEXT) AS t", "Conversion error from type Text at index: 0, invalid utf-8", 0},
             Case{"SELECT CAST(x'eda080' AS TEXT) AS t", "Conversion error from type Text at index: 0, invalid utf-8", 0},
             Case{"SELECT CAST(x'f4908080' AS TEXT) AS t", "Conversion error from type Text at index: 0, invalid utf-8", 0},
             Case{"SELECT column1 FROM (VALUES ('招标'), ('ｅｆ（）'), ('😀'), ('\u007f'))", nullptr, 4},
         }) {
        auto st = c->prepare(k.sql);
        ASSERT_TRUE(st.ok()) << k.sql;
        auto rows = collect_text_rows(*st);
        if (k.error) {
            ASSERT_FALSE(rows.ok()) << k.sql;
            EXPECT_EQ(rows.error(), k.error);
        } else {
            ASSERT_TRUE(rows.ok()) << rows.error();
            EXPECT_EQ(rows->size(), k.rows);
        }
    }
    auto st = c->prepare("SELECT column1 FROM (VALUES (1), (2.5))");
    auto ints = collect_i64_rows(*st);
    ASSERT_FALSE(ints.ok());
    EXPECT_EQ(ints.error(), "Invalid column type Real at index: 0, name: column1");
}
