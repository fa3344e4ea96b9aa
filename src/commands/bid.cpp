// Commands of the bid document store: documents, snapshots, chapter history,
// chapter clean-up and the image store.
#include <memory>

#include <spdlog/spdlog.h>

#include "commands/field_caps.hpp"
#include "ipc/dispatch.hpp"
#include "store/bid/asset.hpp"
#include "store/bid/bid.hpp"
#include "store/bid/image.hpp"
#include "store/bid/snapshot.hpp"
#include "misc/pathguard.hpp"

namespace telka_desktop_lib::ipc {

namespace {
namespace bid = store::bid;
namespace snapshot = store::snapshot;
namespace asset = store::asset;

Reply picked_reply(store::AppDb* db, const store::word::NormalizedImage& img) {
    VORLA_TRY(auto g, db->conn());
    VORLA_TRY(std::string hash, asset::put(g.get(), img.bytes, img.mime));
    asset::PickedImage p{"asset:" + hash, hash, img.mime, img.width, img.height,
                         static_cast<std::int64_t>(img.bytes.size())};
    return reply(p);
}
}  // namespace

void register_bid_handlers(Registry& reg) {
    reg.add("bid_get_or_create", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project_id, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(auto doc, bid::get_or_create(g.get(), project_id, doc_type));
        if (auto r = asset::externalize_doc(g.get(), doc.id); !r)
            spdlog::warn("正文 {} 图片外置失败，保持内嵌形态：{}", doc.id, r.error());
        return reply(doc);
    });
    reg.add("bid_get", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(auto g, db->conn());
        return reply(bid::get(g.get(), id));
    });
    reg.add("bid_list", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project_id, c.arg<int64_t>("projectId"));
        VORLA_TRY(auto g, db->conn());
        return reply(bid::list_by_project(g.get(), project_id));
    });
    reg.add("bid_save_outline", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(std::string outline, c.arg<std::string>("outlineJson"));
        VORLA_TRY(auto g, db->conn());
        return reply(bid::save_outline(g.get(), id, outline));
    });
    reg.add("bid_save_content", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(std::string content, c.arg<std::string>("content"));
        VORLA_TRY(auto expected, c.opt<int64_t>("expectedVersion"));
        VORLA_TRY(auto reason, c.opt<std::string>("reason"));
        VORLA_TRY(auto g, db->conn());
        return reply(bid::save_content(g.get(), id, content, expected, reason.value_or(bid::kReasonManual)));
    });

    reg.add("bid_snapshot_pin", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t doc_id, c.arg<int64_t>("documentId"));
        VORLA_TRY(std::string label, c.arg<std::string>("label"));
        if (snapshot::make_label(label).empty()) return err("请给这个版本起个名字，比如「投标定稿」");
        VORLA_CHECK(commands::caps::check_field("版本名称", label, commands::caps::FieldKind::Name));
        VORLA_TRY(auto g, db->conn());
        return reply(snapshot::pin_current(g.get(), doc_id, label, snapshot::kPinNamed));
    });
    reg.add("bid_snapshot_list", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t doc_id, c.arg<int64_t>("documentId"));
        VORLA_TRY(auto g, db->conn());
        return reply(snapshot::list(g.get(), doc_id));
    });
    reg.add("bid_snapshot_content", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t snap_id, c.arg<int64_t>("snapshotId"));
        VORLA_TRY(auto g, db->conn());
        VORLA_TRY(std::string body, snapshot::content(g.get(), snap_id));
        VORLA_TRY(std::string shown, asset::inline_html(g.get(), body));
        return reply_text(shown);
    });
    reg.add("bid_snapshot_restore", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t id, c.arg<int64_t>("id"));
        VORLA_TRY(int64_t snap_id, c.arg<int64_t>("snapshotId"));
        VORLA_TRY(auto g, db->conn());
        return reply(snapshot::restore(g.get(), id, snap_id));
    });
    reg.add("bid_snapshot_unpin", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t snap_id, c.arg<int64_t>("snapshotId"));
        VORLA_TRY(auto g, db->conn());
        return reply(snapshot::unpin(g.get(), snap_id));
    });
    reg.add("bid_snapshot_chapters", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t doc_id, c.arg<int64_t>("documentId"));
        VORLA_TRY(int64_t snap_id, c.arg<int64_t>("snapshotId"));
        VORLA_TRY(auto g, db->conn());
        return reply(snapshot::chapters(g.get(), doc_id, snap_id));
    });
    reg.add("bid_snapshot_restore_chapter", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t doc_id, c.arg<int64_t>("documentId"));
        VORLA_TRY(int64_t snap_id, c.arg<int64_t>("snapshotId"));
        VORLA_TRY(std::string title, c.arg<std::string>("title"));
        VORLA_TRY(int64_t expected, c.arg<int64_t>("expectedVersion"));
        VORLA_TRY(auto g, db->conn());
        return reply(snapshot::restore_chapter(g.get(), doc_id, snap_id, title, expected));
    });
    reg.add("bid_remove_orphan_chapters", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project_id, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(auto g, db->conn());
        return reply(snapshot::remove_orphan_chapters(g.get(), project_id, doc_type));
    });
    reg.add("bid_reorder_chapters", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(int64_t project_id, c.arg<int64_t>("projectId"));
        VORLA_TRY(std::string doc_type, c.arg<std::string>("docType"));
        VORLA_TRY(auto g, db->conn());
        return reply(snapshot::reorder_chapters(g.get(), project_id, doc_type));
    });

    // Statistics, compaction and the clean-up walk every body and image row:
    // they run on the blocking pool so the window's thread stays free.
    reg.add("bid_asset_stats", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        return c.answer_from_blocking_pool([db]() -> Reply {
            VORLA_TRY(auto g, db->conn());
            return reply(asset::stats(g.get()));
        });
    });
    reg.add("bid_asset_compact", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        return c.answer_from_blocking_pool([db]() -> Reply {
            VORLA_TRY(auto g, db->conn());
            return reply(asset::compact_all(g.get()));
        });
    });
    reg.add("bid_asset_sweep", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        return c.answer_from_blocking_pool([db]() -> Reply {
            VORLA_TRY(auto g, db->conn());
            return reply(asset::sweep(g.get()));
        });
    });
    // Decoding and scaling a picture takes a moment: it runs on the blocking
    // pool, and the lock is taken only to store the result.
    reg.add("bid_pick_image", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string path, c.arg<std::string>("path"));
        return c.answer_from_blocking_pool([db, path]() -> Reply {
            VORLA_TRY(auto canonical, misc::pathguard::guard_read_file(path, {"png", "jpg", "jpeg", "webp", "bmp"},
                                                                        "插入图片"));
            VORLA_TRY(auto img, store::word::load_image_file(canonical));
            return picked_reply(db, img);
        });
    });
    reg.add("bid_put_pasted_image", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string text, c.arg<std::string>("base64"));
        auto shared = std::make_shared<std::string>(std::move(text));
        return c.answer_from_blocking_pool([db, shared]() -> Reply {
            VORLA_TRY(std::string bytes, asset::decode_pasted(*shared));
            shared->clear();
            VORLA_TRY(auto img, store::word::normalize_image(bytes));
            return picked_reply(db, img);
        });
    });
    reg.add("bid_asset_data_uri", [](Ctx& c) -> Reply {
        VORLA_TRY(auto* db, c.db());
        VORLA_TRY(std::string hash, c.arg<std::string>("hash"));
        VORLA_TRY(auto g, db->conn());
        return reply(asset::data_uri(g.get(), hash));
    });
}

}  // namespace telka_desktop_lib::ipc
