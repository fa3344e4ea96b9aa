#include <gtest/gtest.h>

#include "support/temp_home.hpp"
#include "support/settings_tables.hpp"
#include "store/database/mod.hpp"
#include "store/records/op_log.hpp"
#include "support/json_doc.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;
namespace op_log = telka_desktop_lib::store::op_log;

TEST(OpLog, WriteAndList) {
    vorla_test::TempHome home;
    auto path = home.root() / "o.db";
    store::AppDb db(path, vorla_test::open_db(path));
    EXPECT_EQ(test_support::as_doc(op_log::command_list(db, std::nullopt, std::nullopt))->dump(), "[]");
    {
        auto g = db.conn();
        auto& gc = **g;
        ASSERT_TRUE(op_log::write(gc, "kb.add", "a.pdf", R"({"chunks":3,"status":"ok"})", std::nullopt).ok());
        for (int i = 0; i < 60; ++i)
            ASSERT_TRUE(op_log::write(gc, "word.export", "标书 v" + std::to_string(i), "{}", 7).ok());
        ASSERT_TRUE(op_log::write(gc, "tender.parse", "解析文件 #3", "{}", 8).ok());
        // Order is by id, whatever the stored time says.
        ASSERT_TRUE(gc.exec("UPDATE op_log SET created_at='2000-01-01T00:00:00+00:00' WHERE action='tender.parse'").ok());
    }
    auto all = test_support::as_doc(op_log::command_list(db, std::nullopt, std::nullopt));
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all->size(), 50u);
    EXPECT_EQ((*all)[0]["action"], "tender.parse");
    EXPECT_EQ((*all)[0]["id"], 62);
    auto first_keys = std::vector<std::string>();
    for (auto it = (*all)[0].begin(); it != (*all)[0].end(); ++it) first_keys.push_back(it.key());
    EXPECT_EQ(first_keys, (std::vector<std::string>{"id", "action", "target", "detailJson", "projectId", "createdAt"}));

    auto p7 = test_support::as_doc(op_log::command_list(db, 7, 1000));
    EXPECT_EQ(p7->size(), 60u);
    for (auto& e : *p7) EXPECT_EQ(e["projectId"], 7);
    auto none = test_support::as_doc(op_log::command_list(db, std::nullopt, 0));
    EXPECT_EQ(none->dump(), "[]");
    auto big = test_support::as_doc(op_log::command_list(db, std::nullopt, 1000));
    EXPECT_EQ(big->size(), 62u);
    EXPECT_TRUE(big->back()["projectId"].is_null());
    EXPECT_EQ(big->back()["detailJson"], R"({"chunks":3,"status":"ok"})");
    // Out-of-range limits are clamped instead of asking for every row or failing.
    EXPECT_EQ(test_support::as_doc(op_log::command_list(db, std::nullopt, -1))->size(), 0u);
    EXPECT_EQ(test_support::as_doc(op_log::command_list(db, std::nullopt, INT64_MAX))->size(), 62u);
}

TEST(OpLog, WriteFailureIsReportedNotThrown) {
    vorla_test::TempHome home;
    auto c = vorla_test::open_db(home.root() / "o.db");
    ASSERT_TRUE(c.exec("DROP TABLE op_log").ok());
    auto r = op_log::write(c, "x", "y", "{}", std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("写操作日志失败: ", 0), 0u);
    store::AppDb db(home.root() / "o.db", std::move(c));
    auto l = test_support::as_doc(op_log::command_list(db, std::nullopt, std::nullopt));
    ASSERT_FALSE(l.ok());
    EXPECT_EQ(l.error().find("写操作日志失败"), std::string::npos);
}

TEST(OpLog, FileLabel) {
    struct Case { const char* in; const char* want; };
    for (auto c : {Case{R"(C:\Users\me\标书.docx)", "标书.docx"}, Case{"/home/me/out.pdf", "out.pdf"},
                   Case{"/home/me/", "（未命名文件）"}, Case{"", "（未命名文件）"}, Case{" \u3000 ", "（未命名文件）"},
                   Case{"  a.pdf  ", "a.pdf"}, Case{R"(C:\a/b\c.ofd)", "c.ofd"}, Case{R"(x/y\)", "（未命名文件）"}})
        EXPECT_EQ(op_log::file_label(c.in), c.want) << c.in;
}
