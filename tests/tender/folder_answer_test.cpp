// The folder intake answers as the front end receives them, whole.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "store/records/tender.hpp"
#include "support/command_env.hpp"

namespace {

using nlohmann::json;

// Stores one project and answers its id, which the drawing and import commands take as projectId.
// The handle g is local, so it is released on return, before the caller sends its next command.
int64_t folder_answer_project(vorla_test::CommandEnv& env) {
    auto g = env.db().conn();
    EXPECT_TRUE(g.ok());
    telka_desktop_lib::store::tender::ProjectInput in;
    in.name = "文件夹导入";
    auto pid = telka_desktop_lib::store::tender::create_project(g->get(), in, std::nullopt);
    EXPECT_TRUE(pid.ok()) << pid.error();
    return *pid;
}

}  // namespace

// Answers are compared as raw text, so the order of the keys counts, and so does null against a
// missing key.
TEST(FolderAnswers, ScanImportAndDrawingTextWholeText) {
    vorla_test::CommandEnv env;
    auto dir = env.root() / "folder-answer";
    std::filesystem::create_directories(dir / "图纸");
    // These temporary streams close at the end of their statements, so 10 and 6 bytes are on disk
    // before the scan reports the sizes.
    std::ofstream(dir / "招标文件.pdf", std::ios::binary) << "%PDF-1.4 x";
    std::ofstream(dir / "图纸" / "总图.dxf", std::ios::binary) << "0\nEOF\n";

    auto scan = env.call("tender_folder_scan", json{{"dir", dir.string()}});
    ASSERT_TRUE(scan.ok) << scan.body;
    EXPECT_EQ(scan.body, R"({"items":[{"rel":"图纸/总图.dxf","kind":"drawing","size":6},)"
                         R"({"rel":"招标文件.pdf","kind":"tender","size":10}],"note":""})");

    int64_t pid = folder_answer_project(env);
    auto none = env.call("tender_drawing_text_read", json{{"projectId", pid}, {"dir", dir.string()}, {"rels", json::array()}});
    ASSERT_TRUE(none.ok) << none.body;
    EXPECT_EQ(none.body, R"({"files":0,"lines":0,"useful":0,"failed":[]})");
    auto drawing = env.call("tender_drawing_text_read",
                            json{{"projectId", pid}, {"dir", dir.string()}, {"rels", json::array({"图纸/总图.dxf"})}});
    ASSERT_TRUE(drawing.ok) << drawing.body;
    // A drawing holding nothing but its EOF mark counts as failed and leaves files at 0, yet the
    // command itself still succeeds.
    EXPECT_EQ(drawing.body, R"({"files":0,"lines":0,"useful":0,"failed":["图纸/总图.dxf：没读出文字"]})");

    auto imp = env.call("tender_folder_import",
                        json{{"projectId", pid}, {"dir", dir.string()}, {"rels", json::array({"招标文件.pdf"})}});
    ASSERT_TRUE(imp.ok) << imp.body;
    EXPECT_EQ(imp.body, R"({"saved":1,"deduped":0,"drawings":0,"mainFileId":1,"failed":[]})");
    // mainFileId tells of this call alone: it is null here although the project got file 1 just
    // above.
    auto empty = env.call("tender_folder_import", json{{"projectId", pid}, {"dir", dir.string()}, {"rels", json::array()}});
    ASSERT_TRUE(empty.ok) << empty.body;
    EXPECT_EQ(empty.body, R"({"saved":0,"deduped":0,"drawings":0,"mainFileId":null,"failed":[]})");
}
