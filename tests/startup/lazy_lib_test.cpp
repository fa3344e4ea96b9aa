// Libraries opened on first use: found symbols, a missing library or symbol
// named in the error, and the command-line tool starting without the HTTP and
// keyring stacks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/lazy_lib.hpp"
#include "store/reading/ofd_pdf_join.hpp"
#include "support/pdf_maker.hpp"

namespace tdl = telka_desktop_lib;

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

TEST(LazyLib, ResolvedFunctionIsTheLibrarysOwn) {
    tdl::lib::LazyLib lib("libz.so.1");
    using Version = const char* (*)();
    auto fn = tdl::lib::lazy_fn<Version>(lib, "zlibVersion");
    ASSERT_NE(fn, nullptr);
    std::string v = fn();
    EXPECT_FALSE(v.empty());
    EXPECT_EQ(v[0], '1');  // zlib 1.x
}

// The tool's own start must not bind the HTTP, keyring and drawing libraries:
// they are opened by the commands that use them. The loaded list (ldd) also
// catches one brought in by another library.
TEST(LazyLib, CliStartsWithoutHttpKeyringAndDrawingLibraries) {
    int st = 0;
    std::string needed = vorla_test::run_cmd("readelf -d '" + std::string(VORLA_CLI_PATH) + "' 2>&1", &st);
    ASSERT_EQ(st, 0) << needed;
    ASSERT_NE(needed.find("libsqlite3"), std::string::npos) << needed;
    std::string loaded = vorla_test::run_cmd("ldd '" + std::string(VORLA_CLI_PATH) + "' 2>&1", &st);
    ASSERT_EQ(st, 0) << loaded;
    ASSERT_NE(loaded.find("libsqlite3"), std::string::npos) << loaded;
    for (const char* lib : {"libcurl", "libsecret", "libgio", "libgobject", "libcairo", "libpixman", "libX11", "libxcb",
                            "libqpdf", "libgnutls"}) {
        EXPECT_EQ(needed.find(lib), std::string::npos) << lib << " is linked at start:\n" << needed;
        EXPECT_EQ(loaded.find(lib), std::string::npos) << lib << " is loaded at start:\n" << loaded;
    }
}

bool qpdf_loaded() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    return all.str().find("libqpdf") != std::string::npos;
}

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

}  // namespace lazy_lib_test
