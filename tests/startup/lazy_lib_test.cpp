// Libraries opened on first use: found symbols, a missing library or symbol
// named in the error, the command-line tool starting without the HTTP, keyring,
// drawing, TIFF and archive stacks, and each lazily opened library working on
// its first call with its failures reaching the caller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "app_update/install.hpp"
#include "base/lazy_lib.hpp"
#include "base/lazy_stubs.hpp"
#include "base/limits.hpp"
#include "store/localocr/install.hpp"
#include "store/pkg/crypto.hpp"
#include "store/pkg/import.hpp"
#include "store/reading/ofd_pdf_join.hpp"
#include "store/word/image.hpp"
#include "support/pdf_maker.hpp"
#include "support/temp_home.hpp"
#include "util/utf8.hpp"

namespace tdl = telka_desktop_lib;

// Jump stubs into a library that does not exist: every call throws, naming it.
extern "C" int vorla_missing_test_fn(int);
#define VORLA_MISSING_TEST_FUNCTIONS(X) X(0, vorla_missing_test_fn)
VORLA_LAZY_JUMP_STUBS("libvorla-missing-test.so.9", VORLA_MISSING_TEST_FUNCTIONS);

namespace lazy_lib_test {

struct SymbolCase {
    const char* soname;
    const char* symbol;
    bool lib_ok;
    bool found;
    const char* error_names;  // a text the error must contain ("" = no error)
};

TEST(LazyLib, ResolvesOrNamesWhatIsMissing) {
    const SymbolCase cases[] = {
        {"libz.so.1", "zlibVersion", true, true, ""},
        {"libz.so.1", "no_such_function_here", true, false, "no_such_function_here"},
        {"libvorla-missing-test.so.9", "anything", false, false, "libvorla-missing-test.so.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.soname) + " " + c.symbol);
        tdl::lib::LazyLib lib(c.soname);
        EXPECT_EQ(lib.available(), c.lib_ok);
        void* p = lib.symbol(c.symbol);
        EXPECT_EQ(p != nullptr, c.found);
        if (*c.error_names) {
            EXPECT_NE(lib.error().find(c.error_names), std::string::npos) << lib.error();
        } else {
            EXPECT_TRUE(lib.error().empty()) << lib.error();
        }
    }
}

TEST(LazyLib, StubOfAMissingLibraryThrowsNamingIt) {
    for (int i = 0; i < 2; ++i) {
        try {
            (void)vorla_missing_test_fn(i);
            ADD_FAILURE() << "no throw";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("libvorla-missing-test.so.9"), std::string::npos) << e.what();
        }
    }
}

TEST(LazyLib, ResolvedFunctionIsTheLibrarysOwn) {
    tdl::lib::LazyLib lib("libz.so.1");
    using Version = const char* (*)();
    auto fn = tdl::lib::lazy_fn<Version>(lib, "zlibVersion");
    ASSERT_NE(fn, nullptr);
    std::string v = fn();
    EXPECT_FALSE(v.empty());
    EXPECT_EQ(v[0], '1');  // zlib 1.x
}

// The tool's own start must not bind the HTTP, keyring, drawing, TIFF, archive,
// OpenSSL, zip, ICU, JPEG, JBIG2, WebP, .xls, Argon2, PCRE2, fontconfig and
// pugixml libraries: they are opened by the commands that use them (spdlog, fmt
// and, from its static archive, SQLite are compiled in). The loaded list (ldd)
// also catches one brought in by another library.
TEST(LazyLib, CliStartsWithoutHttpKeyringAndDrawingLibraries) {
    int st = 0;
    std::string needed = vorla_test::run_cmd("readelf -d '" + std::string(VORLA_CLI_PATH) + "' 2>&1", &st);
    ASSERT_EQ(st, 0) << needed;
    ASSERT_NE(needed.find("libstdc++"), std::string::npos) << needed;
    std::string loaded = vorla_test::run_cmd("ldd '" + std::string(VORLA_CLI_PATH) + "' 2>&1", &st);
    ASSERT_EQ(st, 0) << loaded;
    ASSERT_NE(loaded.find("libstdc++"), std::string::npos) << loaded;
    for (const char* lib : {"libcurl", "libsecret", "libgio", "libgobject", "libcairo", "libpixman", "libX11", "libxcb",
                            "libqpdf", "libgnutls", "libtiff", "libLerc", "libjbig.", "libdeflate", "libarchive",
                            "libxml2", "libacl", "libnettle", "libcrypto", "libzip", "libbz2", "libspdlog",
                            "libfmt", "libsqlite3", "libicuuc", "libicudata", "libjbig2dec", "libjpeg", "libfreexl",
                            "libwebp", "libargon2", "libpcre2", "libfontconfig", "libexpat", "libpugixml"}) {
        EXPECT_EQ(needed.find(lib), std::string::npos) << lib << " is linked at start:\n" << needed;
        EXPECT_EQ(loaded.find(lib), std::string::npos) << lib << " is loaded at start:\n" << loaded;
    }
}

bool loaded(const char* lib) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str().find(lib) != std::string::npos;
}

bool qpdf_loaded() { return loaded("libqpdf"); }

bool append(void* out, const unsigned char* data, size_t size) {
    static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), size);
    return true;
}

// Joins good and broken parts in turn: 0 when each answered as it should and
// libqpdf was loaded by the first call, not before.
int join_through_stubs() {
    if (qpdf_loaded()) return 3;
    vorla_test::PdfPage page;
    page.texts.push_back({72, 720, 12, "stub check", false});
    const std::string good = vorla_test::make_pdf({page, page});
    const std::string broken = "%PDF-1.4\nnot a pdf at all";
    const struct {
        std::vector<std::string_view> parts;
        bool ok;
    } cases[] = {{{good, good}, true}, {{good, broken}, false}, {{broken}, false}, {{good, good}, true}};
    for (const auto& c : cases) {
        std::string out;
        auto st = telka_desktop_lib::store::ofd::render::join_chunk_pdfs(c.parts, &append, &out);
        if (st.ok() != c.ok) return 4;
        if (c.ok && out.rfind("%PDF", 0) != 0) return 5;
        if (!c.ok && st.error().empty()) return 6;
    }
    return qpdf_loaded() ? 0 : 7;
}

// qpdf reached through the stubs that open it, in a fresh process: not loaded
// before the first call; joining PDFs works (the first calls look each function
// up, later ones go straight through), and qpdf's own exception for a broken
// part passes through the stubs to the caller's handler, again and again.
TEST(LazyLibDeathTest, QpdfOpensOnFirstUseAndItsExceptionsPassThrough) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(join_through_stubs()), testing::ExitedWithCode(0), "");
}

// A baseline TIFF: little-endian, uncompressed 8-bit RGB in one strip.
std::string tiff_rgb(uint16_t w, uint16_t h) {
    std::string out;
    auto u16 = [&](uint32_t v) { out.push_back(char(v & 0xFF)), out.push_back(char(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    const uint32_t entries = 9, bits_at = 8 + 2 + entries * 12 + 4, pixels_at = bits_at + 6;
    out += "II";
    u16(42);
    u32(8);
    u16(entries);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        u16(tag), u16(type), u32(count);
        if (type == 3 && count == 1) u16(value), u16(0);
        else u32(value);
    };
    entry(256, 3, 1, w);                      // width
    entry(257, 3, 1, h);                      // length
    entry(258, 3, 3, bits_at);                // bits per sample: 8, 8, 8
    entry(259, 3, 1, 1);                      // no compression
    entry(262, 3, 1, 2);                      // RGB
    entry(273, 4, 1, pixels_at);              // the strip
    entry(277, 3, 1, 3);                      // samples per pixel
    entry(278, 3, 1, h);                      // rows per strip
    entry(279, 4, 1, uint32_t(w) * h * 3);    // strip bytes
    u32(0);
    u16(8), u16(8), u16(8);
    for (uint32_t i = 0; i < uint32_t(w) * h; ++i) out += std::string("\xC0\x20\x10", 3);
    return out;
}

// 0 when libtiff was not loaded before the first picture, a TIFF decoded to its
// size through the forwarders, a broken one failed as a value, and the library
// was loaded by then.
int tiff_through_forwarders() {
    if (loaded("libtiff")) return 3;
    namespace word = telka_desktop_lib::store::word;
    const struct {
        std::string bytes;
        bool ok;
        uint32_t w, h;
    } cases[] = {{tiff_rgb(7, 5), true, 7, 5}, {std::string("II*\0\xff\xff\xff\x7f", 8), false, 0, 0},
                 {tiff_rgb(3, 2), true, 3, 2}};
    for (const auto& c : cases) {
        auto r = word::normalize_image(c.bytes);
        if (r.ok() != c.ok) return 4;
        if (c.ok && (r->width != c.w || r->height != c.h || r->mime != "image/jpeg")) return 5;
        if (!c.ok && r.error().find("TIFF") == std::string::npos) return 6;
    }
    return loaded("libtiff") ? 0 : 7;
}

// 0 when libarchive was not loaded before the first package, a package made by
// tar unpacked through the forwarders, a broken one refused with libarchive's
// own message, and the library was loaded by then.
int archive_through_forwarders() {
    if (loaded("libarchive")) return 3;
    auto dir = vorla_test::make_temp_dir("vorla-lazy-tar");
    auto made = vorla_test::run_program({"/bin/sh", "-c", "cd '" + dir.string() +
                                                              "' && mkdir -p in/vorla-0.2.9/bin && echo run > "
                                                              "in/vorla-0.2.9/bin/vorla && tar -czf a.tgz -C in vorla-0.2.9"});
    if (made.code != 0) return 4;
    std::filesystem::create_directories(dir / "out");
    auto st = telka_desktop_lib::app_update::extract_package(vorla_test::read_file(dir / "a.tgz"), dir / "out",
                                                             "vorla-0.2.9");
    if (!st.ok() || vorla_test::read_file(dir / "out" / "bin" / "vorla") != "run\n") return 5;
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directories(dir / "out");
    auto bad = telka_desktop_lib::app_update::extract_package(std::string(2000, '\0'), dir / "out", "vorla-0.2.9");
    if (bad.ok() || bad.error().rfind("更新包", 0) != 0 || bad.error().size() <= std::string("更新包无法打开：").size())
        return 6;
    std::filesystem::remove_all(dir);
    return loaded("libarchive") ? 0 : 7;
}

// libtiff and libarchive reached through the forwarders that open them, each in
// a fresh process: not loaded before, working on the first call, failures
// answered as values.
TEST(LazyLibDeathTest, TiffAndArchiveOpenOnFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(tiff_through_forwarders()), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(archive_through_forwarders()), testing::ExitedWithCode(0), "");
}

// 0 when libcrypto was not loaded before the first digest, a digest and a
// sealing round trip went through the stubs, OpenSSL's refusal of a wrong
// passphrase came back as a failure, and the library was loaded by then.
int crypto_through_stubs() {
    if (loaded("libcrypto")) return 3;
    namespace install = telka_desktop_lib::store::localocr::install;
    namespace pc = telka_desktop_lib::store::pkg::crypto;
    const struct {
        std::string_view in, hex;
    } digests[] = {{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                   {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}};
    for (const auto& d : digests)
        if (install::sha256_bytes(d.in) != d.hex) return 4;
    auto sealed = pc::seal_text("投标报价 1,234 元", "correct horse 12");
    if (!sealed.ok()) return 5;
    auto back = pc::open_text(*sealed, "correct horse 12");
    if (!back.ok() || *back != "投标报价 1,234 元") return 6;
    if (pc::open_text(*sealed, "wrong horse 123").ok()) return 7;
    return loaded("libcrypto") ? 0 : 8;
}

// 0 when libzip was not loaded before the first package, an entry was read from
// a zip made by Python, a file that is no zip was refused with libzip's own
// text, and the library was loaded by then.
int zip_through_stubs() {
    if (loaded("libzip")) return 3;
    namespace imp = telka_desktop_lib::store::pkg::import;
    auto dir = vorla_test::make_temp_dir("vorla-lazy-zip");
    auto made = vorla_test::run_program(
        {"/usr/bin/python3", "-c",
         "import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED); "
         "z.writestr('data/a.txt','第一章 总则\\n'*50); z.close()",
         (dir / "a.zip").string()});
    if (made.code != 0) return 4;
    auto pkg = imp::open_package(dir / "a.zip");
    if (!pkg.ok()) return 5;
    telka_desktop_lib::store::limits::UnpackBudget budget{1 << 20};
    auto text = imp::read_entry(*pkg, "data/a.txt", 1 << 20, budget);
    std::string want;
    for (int i = 0; i < 50; ++i) want += "第一章 总则\n";
    if (!text.ok() || *text != want) return 6;
    {
        std::ofstream(dir / "b.zip") << std::string(300, 'x');
    }
    auto bad = imp::open_package(dir / "b.zip");
    if (bad.ok() || bad.error().rfind("非法 zip 包: ", 0) != 0 || bad.error().size() <= std::string("非法 zip 包: ").size())
        return 7;
    std::filesystem::remove_all(dir);
    return loaded("libzip") ? 0 : 8;
}

// ICU through its stubs (the test program itself links ICU, so only the tool's
// start shows it unloaded): a GBK text decoded, and an invalid sequence stopped
// by ICU's own stop callback, handed over by the stub's address, so the text
// falls back to the lossy reading.
TEST(LazyLib, IcuConvertersGoThroughTheStubs) {
    const struct {
        std::string in, out;
    } cases[] = {{"\xC4\xE3\xBA\xC3", "你好"}, {"\xB1\xEA\xCA\xE9 A1", "标书 A1"}, {"\x81\x20", "\xEF\xBF\xBD "}};
    for (const auto& c : cases) EXPECT_EQ(tdl::util::outside_text(c.in), c.out);
}

// libcrypto and libzip reached through their jump stubs, each in a fresh
// process: not loaded before, results and failures as the library gives them.
TEST(LazyLibDeathTest, CryptoAndZipOpenOnFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(crypto_through_stubs()), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::exit(zip_through_stubs()), testing::ExitedWithCode(0), "");
}

}  // namespace lazy_lib_test
