// Bid documents, saves with the version check, automatic snapshots and their
// pruning, pins, whole and chapter restore, chapter clean-up and reorder.
#include <set>

#include "bid_fixture.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/snapshot.hpp"
#include "store/bid/titles.hpp"
#include "support/temp_home.hpp"

namespace bid_test {

using StoreCmds = BidEnv;

// Asking again for the same project and type has to hand back the stored row. The first answer
// shows what a new row looks like: version 1, empty outline and body, and equal created and
// updated times.
TEST_F(StoreCmds, GetOrCreateTwiceGivesOneFreshDocument) {
    auto a = ok("bid_get_or_create", {{"projectId", project_}, {"docType", "technical"}});
    auto b = ok("bid_get_or_create", {{"projectId", project_}, {"docType", "technical"}});
    EXPECT_EQ(a["id"], b["id"]);
    EXPECT_EQ(a["version"], 1);
    EXPECT_EQ(a["outlineJson"], "");
    EXPECT_EQ(a["content"], "");
    EXPECT_EQ(a["createdAt"], a["updatedAt"]);
    EXPECT_EQ(a["docType"], "technical");
    // Keys in their fixed order.
    std::vector<std::string> keys;
    for (auto& [k, v] : a.items()) keys.push_back(k);
    auto raw = env_->call("bid_get", json{{"id", a["id"]}});
    // Key order is checked on the raw reply text. rfind with position 0 can match at the very
    // start alone, so this is a prefix test: "id" has to come first.
    EXPECT_EQ(raw.body.rfind("{\"id\":", 0), 0u);
    EXPECT_LT(raw.body.find("\"projectId\""), raw.body.find("\"docType\""));
    EXPECT_LT(raw.body.find("\"createdAt\""), raw.body.find("\"updatedAt\""));
    // A type outside the four is kept as given; a new uuid is version 7.
    auto odd = ok("bid_get_or_create", {{"projectId", project_}, {"docType", "appendix"}});
    EXPECT_EQ(odd["docType"], "appendix");
    auto uuid = one("SELECT uuid FROM bid_document WHERE id=" + std::to_string(a["id"].get<int64_t>()));
    ASSERT_EQ(uuid.size(), 36u);
    // In the 8-4-4-4-12 layout the hyphens sit at 8, 13, 18 and 23, so index 14 is the first digit
    // of the third group, which carries the UUID version. The comparison with lower(uuid) below
    // pins the stored text to lower case.
    EXPECT_EQ(uuid[14], '7');
    EXPECT_EQ(uuid, one("SELECT lower(uuid) FROM bid_document WHERE id=" + std::to_string(a["id"].get<int64_t>())));
}

TEST_F(StoreCmds, AMissingProjectIsSaidSoByEveryCommandThatOpensItsDocument) {
    const json args{{"projectId", project_ + 99}, {"docType", "technical"}};
    for (const char* name : {"bid_get_or_create", "bid_preview_docx", "bid_precheck"}) {
        auto r = env_->call(name, args);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_EQ(r.body, "项目不存在或已删除") << name;
    }
    // A refused open must not leave a document row behind for a project that does not exist.
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_document WHERE project_id=" + std::to_string(project_ + 99)), "0");
}

TEST_F(StoreCmds, ListOrdersByTypeText) {
    // The creation order differs from the expected order, so neither insertion order nor id order
    // could pass here. The result is plain text order: b, p, q, t.
    for (auto t : {"technical", "qualification", "business", "price"}) doc(t);
    auto list = ok("bid_list", {{"projectId", project_}});
    std::vector<std::string> types;
    for (auto& d : list) types.push_back(d["docType"]);
    EXPECT_EQ(types, (std::vector<std::string>{"business", "price", "qualification", "technical"}));
    // An unknown project gives an empty list, not an error, unlike the commands that open a
    // document.
    EXPECT_EQ(ok("bid_list", {{"projectId", project_ + 99}}).size(), 0u);
}

TEST_F(StoreCmds, MissingDocumentsAnswerTheirTexts) {
    // Reading appends the database's own message to the text, while the two saves answer the bare
    // sentence. The texts are compared whole, so a change of wording on either path fails here.
    EXPECT_EQ(fail("bid_get", {{"id", 4242}}), "标书不存在: Query returned no rows");
    EXPECT_EQ(fail("bid_save_outline", {{"id", 4242}, {"outlineJson", "[]"}}), "标书不存在");
    EXPECT_EQ(fail("bid_save_content", {{"id", 4242}, {"content", "<p>x</p>"}}), "标书不存在");
    // With an expected version, an update that matches no row can mean a stale version or a
    // missing document. The missing document has to be reported as such and not as a conflict.
    EXPECT_EQ(fail("bid_save_content", {{"id", 4242}, {"content", "<p>x</p>"}, {"expectedVersion", 1}}),
              "标书不存在");
}

TEST_F(StoreCmds, SaveOutlineKeepsVersionAndStoresVerbatim) {
    auto id = doc();
    // The outline is stored without being parsed, so text that is not JSON survives unchanged.
    // Since the version stays at 1, a caller who read the document before the outline was saved
    // can still save its body with expected version 1.
    ok("bid_save_outline", {{"id", id}, {"outlineJson", "not json {"}});
    auto d = ok("bid_get", {{"id", id}});
    EXPECT_EQ(d["outlineJson"], "not json {");
    EXPECT_EQ(d["version"], 1);
}

TEST_F(StoreCmds, ExpectedVersionSaveAndConflict) {
    auto id = doc();
    EXPECT_EQ(save(id, "<p>一</p>", 1, "manual"), 2);
    // The snapshot carries the new version and the new body, not the state being replaced. A fresh
    // document is version 1 without a snapshot, so the first save gives a single row with version
    // 2.
    auto snap = rows("SELECT version, reason, content FROM bid_snapshot WHERE document_id=" + std::to_string(id));
    ASSERT_EQ(snap.size(), 1u);
    EXPECT_EQ(snap[0], (std::vector<std::string>{"2", "manual", "<p>一</p>"}));
    // The sqlite3 program sees the same row on the file.
    EXPECT_EQ(sqlite3_cli("SELECT version||'|'||reason FROM bid_snapshot WHERE document_id=" + std::to_string(id)),
              "2|manual\n");
    // The message names both the version the caller started from and the current one. The checks
    // that follow make sure the refusal wrote nothing: body, version and snapshot count are as the
    // first save left them.
    EXPECT_EQ(fail("bid_save_content", {{"id", id}, {"content", "<p>旧</p>"}, {"expectedVersion", 1}}),
              "该文档已在别处被修改（你基于第 1 版，当前已是第 2 版），请刷新后再保存，以免覆盖对方的改动");
    auto d = ok("bid_get", {{"id", id}});
    EXPECT_EQ(d["content"], "<p>一</p>");
    EXPECT_EQ(d["version"], 2);
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_snapshot WHERE document_id=" + std::to_string(id)), "1");
    // Without an expected version the last writer wins; the default reason is manual.
    auto r = ok("bid_save_content", {{"id", id}, {"content", "<p>二</p>"}});
    EXPECT_EQ(r, 3);
    EXPECT_EQ(one("SELECT reason FROM bid_snapshot WHERE version=3 AND document_id=" + std::to_string(id)), "manual");
    EXPECT_EQ(save(id, "<p>三</p>", std::nullopt, "auto"), 4);
    EXPECT_EQ(one("SELECT reason FROM bid_snapshot WHERE version=4 AND document_id=" + std::to_string(id)), "auto");
}

TEST_F(StoreCmds, AFailedSnapshotLeavesTheBodySavedAndNothingOpen) {
    auto id = doc();
    // The trigger makes the snapshot insert fail while the update of the document still works.
    // RAISE(ABORT) undoes the failing statement but leaves the surrounding transaction open, so
    // the save itself still has to commit and report version 2.
    exec("CREATE TRIGGER no_snapshots BEFORE INSERT ON bid_snapshot BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    EXPECT_EQ(save(id, "<p>一</p>", 1, "manual"), 2);
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_snapshot WHERE document_id=" + std::to_string(id)), "0");
    // Committed: another process reads the new body, and the next save starts cleanly.
    EXPECT_EQ(sqlite3_cli("SELECT version||'|'||content FROM bid_document WHERE id=" + std::to_string(id)), "2|<p>一</p>\n");
    exec("DROP TRIGGER no_snapshots");
    // Expecting version 2 proves that the earlier save moved the version on even though it has no
    // snapshot. The history then holds version 3 alone, with a gap where 2 would be.
    EXPECT_EQ(save(id, "<p>二</p>", 2, "auto"), 3);
    EXPECT_EQ(sqlite3_cli("SELECT version||'|'||reason FROM bid_snapshot WHERE document_id=" + std::to_string(id)), "3|auto\n");
}

TEST_F(StoreCmds, ASaveInsideACallersTransactionIsUndoneWithIt) {
    auto id = doc();
    {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        // SQLite does not nest BEGIN, so the save has to notice that a transaction is already open
        // and leave its end to the caller. Had it committed by itself, the ROLLBACK below could
        // not bring back version 1 and remove the snapshot.
        ASSERT_TRUE(g->get().exec("BEGIN").ok());
        auto v = telka_desktop_lib::store::bid::save_content(g->get(), id, "<p>草</p>", 1, "manual");
        ASSERT_TRUE(v.ok()) << v.error();
        EXPECT_EQ(*v, 2);
        ASSERT_TRUE(g->get().exec("ROLLBACK").ok());
    }
    EXPECT_EQ(one("SELECT version FROM bid_document WHERE id=" + std::to_string(id)), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_snapshot WHERE document_id=" + std::to_string(id)), "0");
    // A conflict inside the caller's transaction leaves it usable.
    {
        auto g = env_->db().conn();
        ASSERT_TRUE(g.ok());
        ASSERT_TRUE(g->get().exec("BEGIN").ok());
        // The document is at version 1 again after the rollback, so expecting 7 is a conflict. The
        // failed save must not roll back the caller's transaction: the next save, based on version
        // 1, still has to succeed and the COMMIT has to find something open.
        auto v = telka_desktop_lib::store::bid::save_content(g->get(), id, "<p>旧</p>", 7, "manual");
        EXPECT_FALSE(v.ok());
        auto w = telka_desktop_lib::store::bid::save_content(g->get(), id, "<p>新</p>", 1, "manual");
        ASSERT_TRUE(w.ok()) << w.error();
        ASSERT_TRUE(g->get().exec("COMMIT").ok());
    }
    EXPECT_EQ(sqlite3_cli("SELECT version||'|'||content FROM bid_document WHERE id=" + std::to_string(id)), "2|<p>新</p>\n");
}

TEST_F(StoreCmds, ThirtyTwoSavesOnOneDayKeepNewestThirtyAndTheHighestOlder) {
    auto id = doc();
    for (int i = 0; i < 32; ++i) save(id, "<p>第" + std::to_string(i) + "稿</p>");
    auto vs = rows("SELECT version FROM bid_snapshot WHERE document_id=" + std::to_string(id) + " ORDER BY version");
    std::vector<int> got;
    for (auto& r : vs) got.push_back(std::stoi(r[0]));
    std::vector<int> want;
    // Saving starts from version 1, so 32 saves write versions 2 to 33. The newest 30 are 4 to 33;
    // of the older rows 2 and 3, which share a day, the higher one stays. That leaves 3 to 33, or
    // 31 rows.
    for (int v = 3; v <= 33; ++v) want.push_back(v);
    EXPECT_EQ(got, want);
}

// The pruning rule written a second way, without window functions: a row stays
// when it is among the newest 30, pinned, or the highest version of its day
// among the rows beyond the newest 30.
TEST_F(StoreCmds, PruneAgreesWithAHandWrittenOracle) {
    // One history to prune. The number of versions is what the document stands at before the
    // triggering save; that save brings it to one more. A pin kind of 1 is a user's pin and 2 an
    // automatic one, and both protect a row.
    struct Case {
        int versions;
        std::vector<std::pair<int, const char*>> days;  // first version of each day, in order
        std::vector<std::pair<int, int>> pins;          // version, kind
    };
    // The first case traced: 41 rows exist, so the newest 30 are versions 12 to 41. Beyond them, 5
    // is the highest of the first day and 11 the highest of the second, since 12 is already among
    // the newest. Pins add 2 and 7, giving 34 rows. The 10-version case stays under the limit and
    // loses nothing.
    std::vector<Case> cases = {
        {40, {{1, "2026-01-01"}, {6, "2026-01-02"}, {13, "2026-01-05"}}, {{2, 1}, {7, 2}}},
        {31, {{1, "2026-03-01"}}, {}},
        {60, {{1, "2025-12-30"}, {20, "2025-12-31"}, {25, "2026-01-01"}, {50, "2026-01-02"}}, {{21, 2}, {1, 1}}},
        {10, {{1, "2026-02-02"}}, {}},
    };
    for (const auto& cs : cases) {
        // A project of its own for each case gives a new document, so rows from an earlier case
        // cannot count towards the newest 30. The name is built from the version and pin counts,
        // which differ between the cases.
        int64_t pid = new_project("剪枝" + std::to_string(cs.versions) + "-" + std::to_string(cs.pins.size()));
        auto id = ok("bid_get_or_create", {{"projectId", pid}, {"docType", "technical"}})["id"].get<int64_t>();
        std::string sid = std::to_string(id);
        // The days are listed in ascending order and the last match wins. In the first case
        // version 7 passes 1 and 6 but not 13, so it falls on 2026-01-02.
        auto day_of = [&](int v) {
            std::string d;
            for (auto& [first, day] : cs.days)
                if (v >= first) d = day;
            return d;
        };
        // The loop runs one past the document's version, so the row for the coming save is already
        // there. The oracle can then be worked out over the full set before the save prunes it.
        // Because ids are compared afterwards, the save must keep that row's id and not add a
        // second row for the same version.
        for (int v = 1; v <= cs.versions + 1; ++v) {
            int pinned = 0;
            for (auto& [pv, kind] : cs.pins)
                if (pv == v) pinned = kind;
            exec("INSERT INTO bid_snapshot (document_id,version,content,reason,created_at,pinned) VALUES (" + sid +
                 "," + std::to_string(v) + ",'<p>v</p>','auto','" + day_of(v) + "T08:00:00+00:00'," +
                 std::to_string(pinned) + ")");
        }
        exec("UPDATE bid_document SET version=" + std::to_string(cs.versions) + " WHERE id=" + sid);
        // A row's rank is the number of rows with its version or a higher one, so rank 30 or less
        // means it is among the newest 30. The inner rank test, above 30, keeps newest rows from
        // competing for their day: they may not push out the best older row. The day is the first
        // ten characters of the timestamp.
        auto oracle = rows(
            "SELECT a.id FROM bid_snapshot a WHERE a.document_id=" + sid +
            " AND ((SELECT COUNT(*) FROM bid_snapshot r WHERE r.document_id=a.document_id AND r.version>=a.version)"
            " <= 30 OR a.pinned<>0 OR NOT EXISTS (SELECT 1 FROM bid_snapshot b WHERE b.document_id=a.document_id"
            " AND substr(b.created_at,1,10)=substr(a.created_at,1,10) AND b.version>a.version AND (SELECT COUNT(*)"
            " FROM bid_snapshot r2 WHERE r2.document_id=b.document_id AND r2.version>=b.version) > 30)) ORDER BY a.id");
        EXPECT_EQ(save(id, "<p>新</p>"), cs.versions + 1);
        auto kept = rows("SELECT id FROM bid_snapshot WHERE document_id=" + sid + " ORDER BY id");
        EXPECT_EQ(kept, oracle) << "case with " << cs.versions << " versions";
        // Guards against a comparison that passes because nothing was pruned. Cases above 30
        // versions must end with fewer rows than were inserted; the 10-version case may keep its
        // 11 rows, hence the extra one in its bound.
        EXPECT_LT(kept.size(), static_cast<size_t>(cs.versions + 1) + (cs.versions <= 30 ? 1 : 0));
    }
}

TEST_F(StoreCmds, NamedPinTrimsCutsAndRefusesBlank) {
    auto id = doc();
    save(id, "<h1>第一章</h1><p>正文</p>");
    // U+3000 is the full-width space common in Chinese input. It counts as blank just like ASCII
    // spaces, so a label made of nothing else is refused.
    EXPECT_EQ(fail("bid_snapshot_pin", {{"documentId", id}, {"label", "  \u3000 "}}),
              "请给这个版本起个名字，比如「投标定稿」");
    // Pinning answers the current version, 2, and marks the snapshot that the save already wrote.
    // It neither adds a version nor a second row.
    EXPECT_EQ(ok("bid_snapshot_pin", {{"documentId", id}, {"label", "  投标定稿 \t"}}), 2);
    EXPECT_EQ(one("SELECT label||'|'||pinned FROM bid_snapshot WHERE document_id=" + std::to_string(id)),
              "投标定稿|1");
    std::string fifty;
    for (int i = 0; i < 50; ++i) fifty += (i % 2 ? "甲" : "a");
    ok("bid_snapshot_pin", {{"documentId", id}, {"label", fifty}});
    auto label = one("SELECT label FROM bid_snapshot WHERE document_id=" + std::to_string(id));
    // The label is cut at 40 characters, not bytes. In the alternating text those are 20 letters
    // of one byte and 20 Chinese characters of three bytes, 80 bytes in total, so a cut by bytes
    // would give a different string. The second name also replaces the first on the same snapshot.
    EXPECT_EQ(label, fifty.substr(0, 20 * 1 + 20 * 3));
}

TEST_F(StoreCmds, ImageOnlyOrEmptyBodyPinsToNull) {
    auto id = doc();
    EXPECT_TRUE(ok("bid_snapshot_pin", {{"documentId", id}, {"label", "空"}}).is_null());
    // Written by SQL so that no save runs and no snapshot appears beside it. An image and a space
    // hold no text, so the pin treats this body like an empty one: it answers null, not an error,
    // and stores nothing.
    exec("UPDATE bid_document SET content='<p><img src=\"asset:" + std::string(64, 'a') + "\"> </p>' WHERE id=" +
         std::to_string(id));
    EXPECT_TRUE(ok("bid_snapshot_pin", {{"documentId", id}, {"label", "图"}}).is_null());
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_snapshot WHERE document_id=" + std::to_string(id)), "0");
    EXPECT_EQ(fail("bid_snapshot_pin", {{"documentId", 999}, {"label", "x"}}),
              "读取标书失败: Query returned no rows");
}

TEST_F(StoreCmds, AutomaticPinsKeepTheNewestTwenty) {
    auto id = doc();
    auto g = env_->db().conn();
    ASSERT_TRUE(g.ok());
    // One round more than the limit of twenty. Each round saves first, so each pin lands on a
    // version of its own, 2 to 22; pinning one version repeatedly would never reach the limit.
    for (int i = 0; i < 21; ++i) {
        auto v = telka_desktop_lib::store::bid::save_content(g->get(), id, "<p>稿" + std::to_string(i) + "</p>",
                                                             std::nullopt, "auto");
        ASSERT_TRUE(v.ok());
        auto p = telka_desktop_lib::store::snapshot::pin_current(g->get(), id, "重新生成「甲」前", 2);
        ASSERT_TRUE(p.ok()) << p.error();
        EXPECT_EQ(**p, *v);
    }
    auto lowest = telka_desktop_lib::store::snapshot::list(g->get(), id);
    ASSERT_TRUE(lowest.ok());
    int auto_pins = 0;
    for (auto& s : *lowest) auto_pins += s.pinned == 2;
    EXPECT_EQ(auto_pins, 20);
    // The list runs from newest to oldest, so the last entry is version 2, the pin that went over
    // the limit. It loses its pinned mark but keeps its label, and the row itself stays because 21
    // rows are within the newest 30.
    EXPECT_EQ(lowest->back().version, 2);
    EXPECT_EQ(lowest->back().pinned, 0);
    EXPECT_EQ(lowest->back().label, "重新生成「甲」前");
    // A user pin over an automatic one takes its place; an automatic pin never
    // overwrites a name.
    ASSERT_TRUE(telka_desktop_lib::store::snapshot::pin_current(g->get(), id, "定稿", 1).ok());
    ASSERT_TRUE(telka_desktop_lib::store::snapshot::pin_current(g->get(), id, "自动", 2).ok());
    auto top = telka_desktop_lib::store::snapshot::list(g->get(), id);
    EXPECT_EQ(top->front().label, "定稿");
    EXPECT_EQ(top->front().pinned, 1);
}

TEST_F(StoreCmds, ListUnpinViewAndRestore) {
    auto id = doc();
    EXPECT_EQ(ok("bid_snapshot_list", {{"documentId", id}}).size(), 0u);
    for (int v = 2; v <= 9; ++v) save(id, "<p>版本" + std::to_string(v) + "</p>");
    auto list = ok("bid_snapshot_list", {{"documentId", id}});
    // Eight saves give versions 2 to 9. Creating the document writes no snapshot, so there is no
    // entry for version 1.
    ASSERT_EQ(list.size(), 8u);
    EXPECT_EQ(list[0]["version"], 9);
    // The body takes 14 bytes in UTF-8. Its two Chinese characters take three bytes each but count
    // once, which removes 4 and leaves 10.
    EXPECT_EQ(list[0]["bytes"], std::string("<p>版本9</p>").size() - 4);  // characters, not bytes
    int64_t snap3 = 0;
    for (auto& s : list)
        if (s["version"] == 3) snap3 = s["id"];
    EXPECT_EQ(ok("bid_snapshot_content", {{"snapshotId", snap3}}), "<p>版本3</p>");
    // Restoring moves forward: the body of version 3 is saved again as version 10, and versions 4
    // to 9 stay in the history.
    EXPECT_EQ(ok("bid_snapshot_restore", {{"id", id}, {"snapshotId", snap3}}), 10);
    EXPECT_EQ(ok("bid_get", {{"id", id}})["content"], "<p>版本3</p>");
    EXPECT_EQ(one("SELECT reason FROM bid_snapshot WHERE version=10 AND document_id=" + std::to_string(id)), "restore");
    // Pin, then unpin: the label goes with it.
    ok("bid_snapshot_pin", {{"documentId", id}, {"label", "定稿"}});
    auto top = ok("bid_snapshot_list", {{"documentId", id}})[0];
    EXPECT_EQ(top["pinned"], 1);
    EXPECT_TRUE(ok("bid_snapshot_unpin", {{"snapshotId", top["id"]}}).is_null());
    top = ok("bid_snapshot_list", {{"documentId", id}})[0];
    EXPECT_EQ(top["pinned"], 0);
    EXPECT_EQ(top["label"], "");
    // Unpinning an unknown snapshot is quietly accepted, while reading its content fails. Callers
    // can repeat an unpin without handling an error.
    EXPECT_TRUE(ok("bid_snapshot_unpin", {{"snapshotId", 99999}}).is_null());
    EXPECT_EQ(fail("bid_snapshot_content", {{"snapshotId", 99999}}), "该版本不存在: Query returned no rows");
}

TEST_F(StoreCmds, AnotherDocumentsSnapshotIsNotThere) {
    auto a = doc("technical");
    auto b = doc("business");
    save(a, "<h1>A</h1><p>甲</p>");
    save(b, "<h1>B</h1><p>乙</p>");
    auto snap_b = ok("bid_snapshot_list", {{"documentId", b}})[0]["id"];
    const std::string missing = "该版本不存在: Query returned no rows";
    // The snapshot id is real but belongs to the other document. The lookup has to match document
    // and snapshot together, and a mismatch gives the same answer as an id that does not exist.
    EXPECT_EQ(fail("bid_snapshot_restore", {{"id", a}, {"snapshotId", snap_b}}), missing);
    EXPECT_EQ(fail("bid_snapshot_chapters", {{"documentId", a}, {"snapshotId", snap_b}}), missing);
    EXPECT_EQ(fail("bid_snapshot_restore_chapter",
                   {{"documentId", a}, {"snapshotId", snap_b}, {"title", "B"}, {"expectedVersion", 2}}),
              missing);
    EXPECT_EQ(ok("bid_get", {{"id", a}})["version"], 2);
}

TEST_F(StoreCmds, ChapterComparisonAndChapterRestore) {
    auto id = doc();
    save(id, "<h1>A</h1><p>甲</p><h1>B</h1><p>乙</p><h1>C</h1><p>丙</p>");
    auto old_snap = ok("bid_snapshot_list", {{"documentId", id}})[0]["id"];
    // Drops chapter B and changes nothing but whitespace in the others. That lets the comparison
    // show a removed chapter beside two that still count as the same.
    int64_t v = save(id, "<h1>A</h1><p>甲</p>\n<h1>C</h1><p> 丙 </p>");
    auto diff = ok("bid_snapshot_chapters", {{"documentId", id}, {"snapshotId", old_snap}});
    ASSERT_EQ(diff.size(), 3u);
    // The counts cover heading and text without tags: "A" and "甲" make 2. The line break that now
    // follows chapter A is not counted.
    EXPECT_EQ(diff[0], (json{{"title", "A"}, {"status", "same"}, {"beforeChars", 2}, {"afterChars", 2}}));
    EXPECT_EQ(diff[1], (json{{"title", "B"}, {"status", "removed"}, {"beforeChars", 2}, {"afterChars", 0}}));
    EXPECT_EQ(diff[2]["status"], "same");
    EXPECT_EQ(fail("bid_snapshot_restore_chapter",
                   {{"documentId", id}, {"snapshotId", old_snap}, {"title", "Z"}, {"expectedVersion", v}}),
              "旧版本里没有「Z」这一章");
    EXPECT_EQ(ok("bid_get", {{"id", id}})["version"], v);
    // The chapter exists, but the caller's version is one behind, so the version check has to
    // refuse before the current body is replaced.
    EXPECT_EQ(fail("bid_snapshot_restore_chapter",
                   {{"documentId", id}, {"snapshotId", old_snap}, {"title", "B"}, {"expectedVersion", v - 1}})
                  .find("已在别处被修改") != std::string::npos,
              true);
    EXPECT_EQ(ok("bid_snapshot_restore_chapter",
                 {{"documentId", id}, {"snapshotId", old_snap}, {"title", "B"}, {"expectedVersion", v}}),
              v + 1);
    // B returns to its old place between A and C, not to the end. Around it the current body stays
    // as it is, including the line break after A and the spaces in C, which come from the newer
    // version.
    EXPECT_EQ(ok("bid_get", {{"id", id}})["content"], "<h1>A</h1><p>甲</p>\n<h1>B</h1><p>乙</p><h1>C</h1><p> 丙 </p>");
    // Before the change, the body at version v is pinned automatically, so the state without the
    // chapter can be recovered. The pin marks the row that the save of v wrote; the restored body
    // becomes v + 1.
    auto pin = rows("SELECT pinned, label FROM bid_snapshot WHERE document_id=" + std::to_string(id) +
                    " AND version=" + std::to_string(v));
    ASSERT_EQ(pin.size(), 1u);
    EXPECT_EQ(pin[0], (std::vector<std::string>{"2", "按章恢复「B」前"}));
    EXPECT_EQ(one("SELECT reason FROM bid_snapshot WHERE document_id=" + std::to_string(id) +
                  " AND version=" + std::to_string(v + 1)),
              "restore");
}

TEST(ChapterSplit, CasesOfTheSplitAndTheComparison) {
    namespace snap = telka_desktop_lib::store::snapshot;
    auto titles = [](std::string_view html) {
        std::vector<std::string> t;
        for (auto& c : snap::split_chapters(html)) t.push_back(c.title);
        return t;
    };
    // An empty body still gives one part, the one for text before the first chapter. A body that
    // opens directly with a heading has no such part, as the later cases show.
    EXPECT_EQ(titles(""), (std::vector<std::string>{"（章前内容）"}));
    EXPECT_EQ(titles("<p>前言</p><h1>第一章</h1><p>一</p><h1 class=\"x\">第二章</h1><p>二</p>"),
              (std::vector<std::string>{"（章前内容）", "第一章", "第二章"}));
    // A line break inside the opening tag keeps it from being seen as an h1. With no h1 found, the
    // split falls back to h2, and the first heading ends up in the part before the chapters.
    EXPECT_EQ(titles("<h1\n>甲</h1><h2>乙</h2>"), (std::vector<std::string>{"（章前内容）", "乙"}));
    // Once an h1 is present, h2 headings do not cut; they stay inside the chapter above them.
    EXPECT_EQ(titles("<h1>一</h1><h2>二</h2><h1>三</h1>"), (std::vector<std::string>{"一", "三"}));
    // A heading without its closing tag still starts a chapter, but with an empty title.
    EXPECT_EQ(titles("<h1>无结束<p>x</p>"), (std::vector<std::string>{""}));
    EXPECT_EQ(titles("<H1>大写</H1>"), (std::vector<std::string>{"（章前内容）"}));

    auto statuses = [](std::string_view old_body, std::string_view cur) {
        std::vector<std::string> t;
        for (auto& d : snap::compare_chapters(old_body, cur)) t.push_back(d.title + ":" + d.status);
        return t;
    };
    EXPECT_EQ(statuses("<p>甲</p>", "<p>甲 </p>"), (std::vector<std::string>{"（章前内容）:same"}));
    EXPECT_EQ(statuses("<p>甲</p>", "<p>乙</p>"), (std::vector<std::string>{"（章前内容）:changed"}));
    // Chapters that are gone are listed at their place in the old body, ahead of the ones that
    // followed them there.
    EXPECT_EQ(statuses("<h1>B</h1><h1>A</h1>", "<h1>A</h1>"), (std::vector<std::string>{"B:removed", "A:same"}));
    // Equal titles are paired by occurrence: first with first, second with second. The third X has
    // no partner in the old body and counts as added.
    EXPECT_EQ(statuses("<h1>X</h1>1<h1>X</h1>2", "<h1>X</h1>1<h1>X</h1>3<h1>X</h1>4"),
              (std::vector<std::string>{"X:same", "X:changed", "X:added"}));
    // A restore of C from [A, C] into [A] appends it.
    EXPECT_EQ(*snap::body_with_chapter("<h1>A</h1>a<h1>C</h1>c", "<h1>A</h1>a2", "C"), "<h1>A</h1>a2<h1>C</h1>c");
    // Asking for a chapter that the old body lacks gives no value, so the caller can tell it apart
    // from a body that happens to be unchanged.
    EXPECT_FALSE(snap::body_with_chapter("<h1>A</h1>", "<h1>A</h1>", "B").has_value());
}

// Bodies as LibreOffice writes them (XHTML export): split and rejoin give the
// body back byte for byte.
TEST(ChapterSplit, LibreOfficeXhtmlRejoinsByteForByte) {
    auto dir = vorla_test::make_temp_dir("vorla-bid-lo");
    std::filesystem::create_directories(dir);
    auto src = dir / "body.html";
    {
        // The stream closes at the end of this block, which flushes the file before LibreOffice
        // opens it.
        std::ofstream f(src);
        f << "<html><body><p>前言说明</p><h1>第一章 总体方案</h1><p>内容一</p><h2>1.1 小节</h2><p>内容二</p>"
             "<h1>第二章 质量保证</h1><table><tr><td>表格</td></tr></table><h1>第三章 附件</h1><p>尾</p></body></html>";
    }
    // The exit code is that of the closing ls, so a missing or failed soffice shows up as an
    // absent body.xhtml. That is why the skip below also looks for the file.
    auto [rc, out] = vorla_test::run_capture("cd " + vorla_test::shell_quote(dir.string()) +
                                             " && soffice --headless --convert-to 'xhtml:XHTML Writer File:UTF8' "
                                             "body.html >/dev/null 2>&1; ls");
    auto xhtml = dir / "body.xhtml";
    if (rc != 0 || !std::filesystem::exists(xhtml)) GTEST_SKIP() << "LibreOffice is not installed";
    std::string body = read_file_bytes(xhtml);
    namespace snap = telka_desktop_lib::store::snapshot;
    auto chs = snap::split_chapters(body);
    std::string joined;
    // Joining the parts must bring back the input exactly, including the markup before the first
    // heading and after the last one. A split that trimmed or normalised anything would damage a
    // body when a single chapter is put back.
    for (auto& c : chs) joined += c.html;
    EXPECT_EQ(joined, body);
    EXPECT_GE(chs.size(), 2u);
    std::filesystem::remove_all(dir);
}

TEST_F(StoreCmds, RemoveOrphansAndReorder) {
    auto id = doc();
    ok("bid_save_outline", {{"id", id}, {"outlineJson", R"([{"title":"第一章"},{"title":"第二章"}])"}});
    // The h3 belongs to the orphan chapter above it and has to go with it. The heading with a
    // space inside still matches the outline's "第二章", because whitespace is ignored in the match,
    // and it keeps its own spelling.
    std::string body = "<p>前</p><h2>第一章</h2><p>一</p><h2>旧章节</h2><p>旧</p><h3>x</h3><h2>第 二章</h2><p>二</p>";
    int64_t v = save(id, body);
    EXPECT_EQ(ok("bid_remove_orphan_chapters", {{"projectId", project_}, {"docType", "technical"}}),
              json::array({"旧章节"}));
    auto d = ok("bid_get", {{"id", id}});
    EXPECT_EQ(d["content"], "<p>前</p><h2>第一章</h2><p>一</p><h2>第 二章</h2><p>二</p>");
    EXPECT_EQ(d["version"], v + 1);
    EXPECT_EQ(one("SELECT reason FROM bid_snapshot WHERE document_id=" + std::to_string(id) + " ORDER BY version DESC"),
              "cleanup");
    // With nothing left to remove and the order already right, both commands answer an empty list.
    // The version check after them shows that such a run does not save, so it adds no version and
    // no snapshot.
    EXPECT_EQ(ok("bid_remove_orphan_chapters", {{"projectId", project_}, {"docType", "technical"}}), json::array());
    EXPECT_EQ(ok("bid_reorder_chapters", {{"projectId", project_}, {"docType", "technical"}}), json::array());
    EXPECT_EQ(ok("bid_get", {{"id", id}})["version"], v + 1);

    save(id, "<h2>第二章</h2><p>二</p><h2>附件</h2><p>附</p><h2>第一章</h2><p>一</p>");
    // The chapter missing from the outline is not reported as moved. It is kept and goes behind
    // the listed chapters, and the rearranged parts are joined with line breaks.
    EXPECT_EQ(ok("bid_reorder_chapters", {{"projectId", project_}, {"docType", "technical"}}),
              json::array({"第一章", "第二章"}));
    d = ok("bid_get", {{"id", id}});
    EXPECT_EQ(d["content"], "<h2>第一章</h2><p>一</p>\n<h2>第二章</h2><p>二</p>\n<h2>附件</h2><p>附</p>");
    EXPECT_EQ(one("SELECT reason FROM bid_snapshot WHERE document_id=" + std::to_string(id) + " ORDER BY version DESC"),
              "reorder");
    // No outline: nothing to do.
    ok("bid_save_outline", {{"id", id}, {"outlineJson", "oops"}});
    // An outline that cannot be parsed counts as no outline. Otherwise no chapter would match it,
    // and the clean-up would take the whole body for orphans.
    EXPECT_EQ(ok("bid_remove_orphan_chapters", {{"projectId", project_}, {"docType", "technical"}}), json::array());
    EXPECT_EQ(ok("bid_reorder_chapters", {{"projectId", project_}, {"docType", "technical"}}), json::array());
}

}  // namespace bid_test

namespace bid_test {

// The checks' chapter list and the history's split read headings differently on
// purpose: the first wants a closed h1/h2 with text, the second cuts at every
// "<h1>" or "<h1 " of the chosen level.
TEST(BodyChapters, DifferFromTheHistorySplit) {
    namespace precheck = telka_desktop_lib::store::precheck;
    namespace snap = telka_desktop_lib::store::snapshot;
    std::string outline = R"([{"title":"甲"},{"title":"乙"}])";
    std::string body = "<p>前</p><h1\n>甲</h1><h2 class=\"x\"> 乙 </h2><h1>无结束<h2></h2><h3>丙</h3><H1>丁</H1>";
    std::vector<std::string> titles;
    for (auto& c : precheck::body_chapters(outline, body)) titles.push_back(c.title + (c.orphan ? "*" : ""));
    // The heading with a line break in its tag is accepted here and the spaces around "乙" are
    // trimmed. The unclosed h1, the empty h2, the h3 and the upper-case H1 are passed over. No
    // title carries a star, so both were found in the outline.
    EXPECT_EQ(titles, (std::vector<std::string>{"甲", "乙"}));
    std::vector<std::string> split;
    for (auto& c : snap::split_chapters(body)) split.push_back(c.title);
    // For the history split the first heading it can see is the unclosed h1. What stands before
    // it, both real headings included, becomes the opening part, and the chapter itself has an
    // empty title.
    EXPECT_EQ(split, (std::vector<std::string>{"（章前内容）", ""}));
    EXPECT_TRUE(precheck::body_chapters("", body).empty());
    // An orphan title that occurs twice in the body is reported once.
    EXPECT_EQ(precheck::orphan_chapters(outline, "<h1>X</h1><h1>X</h1>"), (std::vector<std::string>{"X"}));
    // The outline asks for C before A, yet the answer is A, C: the list says which outline
    // chapters are affected, not the order they will take. B is not in the outline and is not
    // named.
    EXPECT_EQ(precheck::reorder_plan(R"([{"title":"C"},{"title":"A"}])", "<h1>A</h1><h1>B</h1><h1>C</h1>"),
              (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(precheck::reorder_plan(R"([{"title":"A"}])", "<h1>A</h1><h1>A</h1>").empty());
}

}  // namespace bid_test
