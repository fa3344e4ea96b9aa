// The image store: reference form, inline and back, statistics, compaction,
// clean-up, inserting and pasting, and image normalisation.
#include "bid_fixture.hpp"
#include "store/bid/asset.hpp"
#include "store/bid/image.hpp"
#include "util/base64.hpp"
#include "support/temp_home.hpp"

namespace bid_test {

namespace asset = telka_desktop_lib::store::asset;
namespace word = telka_desktop_lib::store::word;

// Makes real image files with ImageMagick and takes expected hashes and base64 from command-line
// tools, so the store's own hashing is checked against an independent result.
class AssetCmds : public BidEnv {
protected:
    void SetUp() override {
        BidEnv::SetUp();
        im_ = imagemagick();
        dir_ = env_->root() / "img";
        std::filesystem::create_directories(dir_);
    }
    // An image made by ImageMagick; empty when it is not installed.
    std::filesystem::path make(const std::string& name, const std::string& args) {
        if (im_.empty()) return {};
        auto p = dir_ / name;
        // Only the path is quoted here. args reaches the shell as it stands, so a caller must
        // quote parentheses itself, as in xc:'rgba(255,0,0,0.5)'.
        auto [rc, out] = vorla_test::run_capture(im_ + " " + args + " " + vorla_test::shell_quote(p.string()) +
                                                 " 2>&1");
        EXPECT_EQ(rc, 0) << out;
        return p;
    }
    // The tool prints the digest first and the file name after it, so the first 64 characters are
    // the lower-case hex hash.
    std::string sha256sum(const std::filesystem::path& p) {
        auto [rc, out] = vorla_test::run_capture("sha256sum " + vorla_test::shell_quote(p.string()));
        EXPECT_EQ(rc, 0);
        return out.substr(0, 64);
    }
    // Wrapped at 76 characters, which is 57 bytes a line, so any larger file gives base64 with
    // line breaks inside it.
    std::string b64_lines(const std::filesystem::path& p) {
        auto [rc, out] = vorla_test::run_capture("base64 -w 76 " + vorla_test::shell_quote(p.string()));
        EXPECT_EQ(rc, 0);
        return out;
    }
    std::string im_;
    std::filesystem::path dir_;
};

TEST(AssetScan, SrcSpansFollowTheScanRules) {
    // A span is a pair of offsets with the end exclusive, and it covers the value without its
    // quotes.
    auto vals = [](std::string_view html) {
        std::vector<std::string> v;
        for (auto [b, e] : asset::img_src_spans(html)) v.emplace_back(html.substr(b, e - b));
        return v;
    };
    // The tag name plays no part, either quote will do, and a line break before src or spaces
    // around the equals sign are accepted.
    EXPECT_EQ(vals("<img src=\"a\"><source src='b'><iframe\nsrc = \"c\">"),
              (std::vector<std::string>{"a", "b", "c"}));
    // Nothing matches here: the name is case-sensitive, data-src is another attribute, and a value
    // without quotes is passed over.
    EXPECT_EQ(vals("<img SRC=\"a\" data-src=\"b\" src=c>"), (std::vector<std::string>{}));
    // No tag has to surround the attribute, and it may stand at the very start of the text.
    EXPECT_EQ(vals("src=\"x\""), (std::vector<std::string>{"x"}));
    // A value with no closing quote runs on to the next quote, which here is the one opening the
    // third src. The scan resumes after it, so z is not found.
    EXPECT_EQ(vals("<img src=\"a\"><img src=\"open><img src=\"z\">"), (std::vector<std::string>{"a", "open><img src="}));
    // With no later quote at all the value gives no span, and the spans before it are kept.
    EXPECT_EQ(vals("<img src='a'><img src=\"unterminated"), (std::vector<std::string>{"a"}));
    // A vertical tab does not count as space between the name and the equals sign.
    EXPECT_EQ(vals("<img src\v=\"a\">"), (std::vector<std::string>{}));
    std::string h(64, 'b');
    // The repeated hash appears once in the set; capitals and a hash of the wrong length are not
    // taken as references.
    EXPECT_EQ(asset::hashes_in_html("<img src=\"asset:" + h + "\"><img src=\"asset:" + std::string(64, 'B') +
                                    "\"><img src=\"asset:" + h + "\"><img src=\"asset:abc\">"),
              (std::set<std::string>{h}));
}

TEST(AssetScan, MimeCleaning) {
    EXPECT_EQ(asset::clean_mime("IMAGE/PNG"), "image/png");
    EXPECT_EQ(asset::clean_mime("image/svg+xml"), "image/svg+xml");
    // A type with a quote in it is refused whole, not cut off at the quote.
    EXPECT_FALSE(asset::clean_mime("image/png\"onerror=x").has_value());
    EXPECT_FALSE(asset::clean_mime("image/").has_value());
    EXPECT_FALSE(asset::clean_mime("text/html").has_value());
    EXPECT_FALSE(asset::clean_mime("image/" + std::string(41, 'a')).has_value());
}

TEST_F(AssetCmds, InlinePngIsStoredByItsSha256AndNoSnapshotHoldsBase64) {
    auto png = make("red.png", "-size 40x30 xc:red");
    if (png.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    auto id = doc();
    std::string b64 = b64_lines(png);
    ASSERT_NE(b64.find('\n'), b64.size() - 1);  // broken over several lines
    std::string html = "<p>图</p><img alt=\"x\" src=\"data:image/png;base64," + b64 + "\"><p>尾</p>";
    save(id, html, 1);
    std::string hash = sha256sum(png);
    auto d = ok("bid_get", {{"id", id}});
    // Only the src value changes; the alt text and the paragraphs around the image come back byte
    // for byte.
    EXPECT_EQ(d["content"], "<p>图</p><img alt=\"x\" src=\"asset:" + hash + "\"><p>尾</p>");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_snapshot WHERE content LIKE '%base64,%'"), "0");
    // Hash and length both match the file on disk, so an inline image is stored as it came, unlike
    // a pasted one, which is converted.
    EXPECT_EQ(one("SELECT mime||'|'||width||'|'||height||'|'||byte_len FROM bid_asset WHERE hash='" + hash + "'"),
              "image/png|40|30|" + std::to_string(std::filesystem::file_size(png)));
    // The view turns it back into a data URI; the editor's look-up gives the same.
    auto snap = ok("bid_snapshot_list", {{"documentId", id}})[0]["id"];
    auto shown = ok("bid_snapshot_content", {{"snapshotId", snap}}).get<std::string>();
    std::string bytes = read_file_bytes(png);
    std::string uri = "data:image/png;base64," + telka_desktop_lib::util::base64_encode(bytes);
    EXPECT_EQ(shown, "<p>图</p><img alt=\"x\" src=\"" + uri + "\"><p>尾</p>");
    EXPECT_EQ(ok("bid_asset_data_uri", {{"hash", hash}}), uri);
    // A hash in capitals and a well-formed hash with no row both answer null rather than an error.
    EXPECT_TRUE(ok("bid_asset_data_uri", {{"hash", std::string(64, 'A')}}).is_null());
    EXPECT_TRUE(ok("bid_asset_data_uri", {{"hash", std::string(64, 'c')}}).is_null());
}

TEST_F(AssetCmds, DataUrisThatStayInline) {
    auto id = doc();
    std::string svg = "<img src=\"data:image/svg+xml,<svg></svg>\">";
    std::string bad = "<img src=\"data:image/png;base64,@@@@\">";
    std::string untyped =
        "<img src=\"data:image/X_Y;base64," + telka_desktop_lib::util::base64_encode("plain") + "\">";
    // Three ways to stay inline: a URI that is not base64, base64 that does not decode, and a
    // payload that decodes to the word "plain", where no image type can be recognised.
    save(id, svg + bad + untyped);
    auto d = ok("bid_get", {{"id", id}});
    EXPECT_EQ(d["content"], svg + bad + untyped);
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_asset"), "0");
    // The inline body was saved but left without a snapshot.
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_snapshot WHERE document_id=" + std::to_string(id)), "0");
}

TEST_F(AssetCmds, BadMimeTakesTheSniffedType) {
    auto png = make("blue.png", "-size 8x8 xc:blue");
    if (png.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    auto id = doc();
    std::string b64 = telka_desktop_lib::util::base64_encode(read_file_bytes(png));
    // The doubled backslash puts a backslash and the letter n into the type, not a line break.
    // Such a type is unusable, so the stored one comes from the image bytes.
    save(id, "<img src=\"data:image/p\\ng;base64," + b64 + "\">");
    EXPECT_EQ(one("SELECT mime FROM bid_asset WHERE hash='" + sha256sum(png) + "'"), "image/png");
}

TEST_F(AssetCmds, StatsCompactAndSweep) {
    auto png = make("g.png", "-size 10x10 xc:green");
    auto gif = make("y.gif", "-size 12x12 xc:yellow");
    auto white = make("w.png", "-size 6x6 xc:white");
    // One check covers all three files, since make returns an empty path for each of them or for
    // none.
    if (png.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    auto stats0 = ok("bid_asset_stats", json::object());
    EXPECT_EQ(stats0, (json{{"total", 0}, {"totalBytes", 0}, {"orphan", 0}, {"orphanBytes", 0}, {"inlineDocs", 0}}));
    EXPECT_EQ(ok("bid_asset_sweep", json::object()), (json{{"removed", 0}, {"freedBytes", 0}}));
    auto id = doc();
    std::string png_hash = sha256sum(png), gif_hash = sha256sum(gif), white_hash = sha256sum(white);
    std::string png_b64 = telka_desktop_lib::util::base64_encode(read_file_bytes(png));
    std::string white_b64 = telka_desktop_lib::util::base64_encode(read_file_bytes(white));
    // An image that only a snapshot still uses.
    save(id, "<img src=\"data:image/png;base64," + png_b64 + "\">");
    // This save takes the image out of the body, leaving the snapshot of the first save as its
    // only user.
    save(id, "<p>图已删</p>");
    // Rows stored in an earlier run: an orphan, and one that a body still holds inline.
    auto gif_len = std::filesystem::file_size(gif);
    auto white_len = std::filesystem::file_size(white);
    // The old date puts both rows past the age at which the clean-up spares an image. The blob is
    // a single byte while byte_len holds the file's real size, so the byte totals below can only
    // come from that column.
    for (auto [h, len] : {std::pair{gif_hash, gif_len}, std::pair{white_hash, white_len}})
        exec("INSERT INTO bid_asset (hash,mime,bytes,width,height,byte_len,created_at) VALUES ('" + h +
             "','image/png',x'00',1,1," + std::to_string(len) + ",'2020-01-01T00:00:00+00:00')");
    auto other = doc("business");
    // Written straight to the table, because a save would turn the inline image into a reference
    // at once.
    exec("UPDATE bid_document SET content='<img src=\"data:image/png;base64," + white_b64 + "\">' WHERE id=" +
         std::to_string(other));
    auto st = ok("bid_asset_stats", json::object());
    // The three rows are png, gif and white. White counts as an orphan although a body shows it,
    // because an inline copy is not a reference.
    EXPECT_EQ(st["total"], 3);
    EXPECT_EQ(st["orphan"], 2);
    EXPECT_EQ(st["orphanBytes"], gif_len + white_len);
    EXPECT_EQ(st["inlineDocs"], 1);
    // The clean-up compacts first, so the inline copy keeps its row.
    auto sw = ok("bid_asset_sweep", json::object());
    // Only the gif goes. Without the compaction first, white would still be an orphan here and be
    // removed too.
    EXPECT_EQ(sw, (json{{"removed", 1}, {"freedBytes", gif_len}}));
    EXPECT_EQ(ok("bid_get", {{"id", other}})["content"], "<img src=\"asset:" + white_hash + "\">");
    // A reference held by a snapshot alone is enough to keep a row.
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_asset WHERE hash='" + png_hash + "'"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_asset WHERE hash='" + gif_hash + "'"), "0");
    // The clean-up has already converted the one inline body, so nothing is left to change.
    EXPECT_EQ(ok("bid_asset_compact", json::object()), 0);
    EXPECT_EQ(ok("bid_asset_stats", json::object())["inlineDocs"], 0);
    // Once the last snapshot with the png is gone it is an orphan, yet the
    // clean-up spares it: it was stored in this run and is young.
    exec("DELETE FROM bid_snapshot");
    EXPECT_EQ(ok("bid_asset_stats", json::object())["orphan"], 1);
    EXPECT_EQ(ok("bid_asset_sweep", json::object())["removed"], 0);
}

TEST_F(AssetCmds, CompactCountsOnlyChangedDocuments) {
    auto png = make("c.png", "-size 5x5 xc:red");
    if (png.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    auto a = doc("business");
    auto b = doc("price");
    std::string b64 = telka_desktop_lib::util::base64_encode(read_file_bytes(png));
    exec("UPDATE bid_document SET content='<img src=\"data:image/png;base64," + b64 + "\">' WHERE id=" +
         std::to_string(a));
    // This payload cannot be decoded, so the document is looked at but neither changed nor
    // counted.
    exec("UPDATE bid_document SET content='<img src=\"data:image/png;base64,!!!!\">' WHERE id=" + std::to_string(b));
    auto v = ok("bid_get", {{"id", a}})["version"];
    EXPECT_EQ(ok("bid_asset_compact", json::object()), 1);
    auto d = ok("bid_get", {{"id", a}});
    EXPECT_EQ(d["content"], "<img src=\"asset:" + sha256sum(png) + "\">");
    // Compaction rewrites the body without raising the version.
    EXPECT_EQ(d["version"], v);
    EXPECT_EQ(ok("bid_get", {{"id", b}})["content"], "<img src=\"data:image/png;base64,!!!!\">");
    // Opening a document converts it too, but answers the body as it was read.
    auto c = doc("qualification");
    exec("UPDATE bid_document SET content='<img src=\"data:image/png;base64," + b64 + "\">' WHERE id=" +
         std::to_string(c));
    // The project already has a document of this type, so the call opens c instead of creating
    // one.
    auto opened = ok("bid_get_or_create", {{"projectId", project_}, {"docType", "qualification"}});
    EXPECT_NE(opened["content"].get<std::string>().find("base64,"), std::string::npos);
    EXPECT_EQ(ok("bid_get", {{"id", c}})["content"], "<img src=\"asset:" + sha256sum(png) + "\">");
}

TEST_F(AssetCmds, PasteLengthCheckAndDecoding) {
    std::string at_limit(asset::kMaxPastedChars, 'A');
    // The limit counts base64 characters, not bytes: 22369684 characters without padding decode to
    // 16777263 bytes, slightly more than 16 MiB.
    EXPECT_EQ(asset::kMaxPastedChars, 22369684u);
    auto r = env_->call("bid_put_pasted_image", json{{"base64", at_limit}});
    // A text of exactly the limit may still fail later, as its zero bytes are no picture; only the
    // length message is ruled out.
    EXPECT_NE(r.body, "图片超过 16 MB，请先压缩后再粘贴");
    EXPECT_EQ(fail("bid_put_pasted_image", {{"base64", at_limit + "A"}}), "图片超过 16 MB，请先压缩后再粘贴");
    // Pasting takes bare base64; with the data URI prefix the text does not decode.
    EXPECT_EQ(fail("bid_put_pasted_image", {{"base64", "data:image/png;base64,AAAA"}}), "剪贴板里的图片数据无法解析");
    // QUJD decodes to "ABC", so this gets past the decoding and fails at recognising the format.
    // rfind from position 0 tests for a prefix, as the rest of the message may vary.
    EXPECT_EQ(fail("bid_put_pasted_image", {{"base64", "QUJD"}}).rfind("无法识别图片格式: ", 0), 0u);
    auto png = make("p.png", "-size 20x10 xc:white");
    // A plain return, not a skip: the checks above need no ImageMagick and have already run.
    if (png.empty()) return;
    auto b64 = telka_desktop_lib::util::base64_encode(read_file_bytes(png));
    // White space around the text is tolerated, and the opaque PNG is stored as a JPEG of the same
    // size.
    auto a = ok("bid_put_pasted_image", {{"base64", "  " + b64 + "\n"}});
    EXPECT_EQ(a["mime"], "image/jpeg");
    EXPECT_EQ(a["width"], 20);
    EXPECT_EQ(a["height"], 10);
    EXPECT_EQ(a["assetRef"], "asset:" + a["hash"].get<std::string>());
    auto created = one("SELECT created_at FROM bid_asset WHERE hash='" + a["hash"].get<std::string>() + "'");
    // Pasting the same picture again finds the same hash and leaves the first row, with its
    // creation time, in place.
    auto again = ok("bid_put_pasted_image", {{"base64", b64}});
    EXPECT_EQ(again["hash"], a["hash"]);
    EXPECT_EQ(one("SELECT created_at FROM bid_asset WHERE hash='" + a["hash"].get<std::string>() + "'"), created);
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_asset"), "1");
}

TEST_F(AssetCmds, PickNormalisesSizesAndFormats) {
    auto big = make("a4.png", "-size 3508x2480 gradient:red-blue -depth 8");
    if (big.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    auto a = ok("bid_pick_image", {{"path", big.string()}});
    EXPECT_EQ(a["mime"], "image/jpeg");
    // The width comes down to 1754, half of 3508, and the height follows in proportion from 2480
    // to 1240.
    EXPECT_EQ(a["width"], 1754);
    EXPECT_EQ(a["height"], 1240);
    // Reads the blob itself: FFD8FF is how a JPEG begins, so the bytes were really converted and
    // not just labelled.
    auto stored = one("SELECT hex(substr(bytes,1,3))||'|'||width||'x'||height FROM bid_asset WHERE hash='" +
                      a["hash"].get<std::string>() + "'");
    EXPECT_EQ(stored, "FFD8FF|1754x1240");

    auto rgba = make("alpha.png", "-size 30x20 xc:'rgba(255,0,0,0.5)'");
    auto b = ok("bid_pick_image", {{"path", rgba.string()}});
    // JPEG has no alpha channel, so a picture with transparency stays PNG.
    EXPECT_EQ(b["mime"], "image/png");
    EXPECT_EQ(b["width"], 30);

    auto huge = make("huge.png", "-size 8001x5000 xc:white");
    // 8001 × 5000 is 40005000 pixels, refused outright instead of being scaled down.
    EXPECT_EQ(fail("bid_pick_image", {{"path", huge.string()}}), "图片像素数 8001×5000 过大，请先压缩后再插入");

    // The file is a BMP, whatever the variable is called.
    auto tiff = make("t.bmp", "-size 16x16 xc:navy");
    EXPECT_EQ(ok("bid_pick_image", {{"path", tiff.string()}})["mime"], "image/jpeg");

    auto webp = dir_ / "x.webp";
    {
        std::ofstream f(webp, std::ios::binary);
        // The length 16 is given because the text holds zero bytes, at which a plain C string
        // would end.
        f << std::string("RIFF\x10\0\0\0WEBPVP8 ", 16);
    }
    // A WebP is decoded; one whose header is cut short fails at its size.
    EXPECT_EQ(fail("bid_pick_image", {{"path", webp.string()}}).rfind("读取图片尺寸失败: ", 0), 0u);
    auto real_webp = make("y.webp", "-size 24x16 xc:teal");
    auto w = ok("bid_pick_image", {{"path", real_webp.string()}});
    EXPECT_EQ(w["mime"], "image/jpeg");
    EXPECT_EQ(w["width"], 24);
    auto txt = dir_ / "x.txt";
    { std::ofstream(txt) << "x"; }
    EXPECT_NE(fail("bid_pick_image", {{"path", txt.string()}}).find("插入图片只接受"), std::string::npos);
    // Over 16 MiB on disk: refused by the file's size before it is read.
    auto fat = dir_ / "fat.png";
    {
        std::ofstream f(fat, std::ios::binary);
        f << read_file_bytes(rgba);
        // Seeking to 16 MiB and writing one byte makes the file 16777217 bytes long, one over the
        // limit, behind a valid PNG start.
        f.seekp(16 * 1024 * 1024);
        f << 'x';
    }
    EXPECT_EQ(fail("bid_pick_image", {{"path", fat.string()}}), "图片超过 16 MB，请先压缩后再插入");
    // The four rows are the scaled page, the transparent PNG, the BMP and the real WebP; the
    // refused files left none.
    EXPECT_EQ(one("SELECT COUNT(*) FROM bid_asset"), "4");
}

TEST(ImageNormalise, TiffAndLanczos) {
    auto im = imagemagick();
    if (im.empty()) GTEST_SKIP() << "ImageMagick is not installed";
    auto dir = vorla_test::make_temp_dir("vorla-bid-img");
    std::filesystem::create_directories(dir);
    auto tif = dir / "x.tif";
    vorla_test::run_capture(im + " -size 2000x100 xc:gray " + vorla_test::shell_quote(tif.string()));
    auto r = word::normalize_image(read_file_bytes(tif));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->mime, "image/jpeg");
    EXPECT_EQ(r->width, 1754u);
    // 100 × 1754 / 2000 is 87.7, rounded to 88.
    EXPECT_EQ(r->height, 88u);
    struct Size {
        const char* args;
        uint32_t w, h;
        const char* mime;
    } sizes[] = {
        {"-size 4000x1 xc:gray", 1754, 1, "image/jpeg"},
        {"-size 1754x100 xc:gray", 1754, 100, "image/jpeg"},
        {"-size 1755x10 xc:gray", 1754, 10, "image/jpeg"},
        {"-size 20x10 xc:'graya(50%,0.5)'", 20, 10, "image/png"},
    };
    int k = 0;
    // The sizes sit at the edges: 4000x1 would scale to a height of 0.4 but keeps one row, 1754 is
    // left alone, and 1755 is already scaled.
    for (const auto& sz : sizes) {
        auto png = dir / ("s" + std::to_string(k++) + ".png");
        vorla_test::run_capture(im + " " + sz.args + " " + vorla_test::shell_quote(png.string()));
        auto n = word::normalize_image(read_file_bytes(png));
        ASSERT_TRUE(n.ok()) << sz.args << ": " << n.error();
        EXPECT_EQ(n->width, sz.w) << sz.args;
        EXPECT_EQ(n->height, sz.h) << sz.args;
        EXPECT_EQ(n->mime, sz.mime) << sz.args;
    }
    std::filesystem::remove_all(dir);
    // These bytes are no picture either, yet the size message comes back, so the length is checked
    // before the format.
    EXPECT_EQ(word::normalize_image(std::string(16 * 1024 * 1024 + 1, 'x')).error(),
              "图片超过 16 MB，请先压缩后再插入");
    EXPECT_EQ(word::normalize_image("not an image").error().rfind("无法识别图片格式: ", 0), 0u);
    // A flat image stays flat through the filter; a step keeps its two sides.
    std::vector<uint8_t> flat(100 * 10 * 3, 77);
    // Shrinks 100x10 with three channels to 33x3. The filter weights must add up to one at every
    // pixel, borders included, or 77 would drift.
    auto out = word::resample_lanczos3(flat.data(), 100, 10, 3, 33, 3);
    for (auto v : out) EXPECT_EQ(v, 77);
    std::vector<uint8_t> step(100, 0);
    for (int i = 50; i < 100; ++i) step[i] = 200;
    // Each result pixel stands for ten source pixels. Even a three-lobe filter widened to 30
    // source pixels a side does not reach the step at 50 from either end, so both ends must be
    // exact.
    auto s = word::resample_lanczos3(step.data(), 100, 1, 1, 10, 1);
    EXPECT_EQ(s.front(), 0);
    EXPECT_EQ(s.back(), 200);
}

}  // namespace bid_test
