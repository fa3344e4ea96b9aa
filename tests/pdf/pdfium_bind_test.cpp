#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "store/reading/pdf_raster.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
namespace fs = std::filesystem;

namespace {

// The first resource folder set wins, then the folders beside the program: 0
// when the search order is that, else the order found on stderr.
int search_order_in_this_process() {
    pdfium::set_resource_dir("/first/choice");
    pdfium::set_resource_dir("/ignored/later");
    auto dirs = pdfium::candidate_dirs();
    auto exe = fs::read_symlink("/proc/self/exe");
    const std::vector<fs::path> want{"/first/choice",
                                     exe.parent_path(),
                                     exe.parent_path() / ".." / "Frameworks",
                                     exe.parent_path() / ".." / "Resources",
                                     exe.parent_path() / ".." / "lib" / "test_pdf",
                                     exe.parent_path().parent_path()};
    if (dirs != want) {
        for (const auto& d : dirs) std::fprintf(stderr, "%s\n", d.c_str());
        return 1;
    }
    return pdfium::library_file_name() == "libpdfium.so" ? 0 : 2;
}

}  // namespace

TEST(PdfiumBind, MissingExportsAndSearchOrder) {
    auto libm = pdfium::bind_library("libm.so.6");
    ASSERT_FALSE(libm.ok());
    EXPECT_EQ(libm.error(), "缺少导出函数 FPDF_InitLibrary");
    EXPECT_FALSE(pdfium::bind_library("/nonexistent/libpdfium.so").ok());
    auto good = pdfium::bind_library((vorla_test::build_resources_dir() / "libpdfium.so").string());
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_NE(good.value().FPDFText_HasUnicodeMapError, nullptr);

    // The resource folder is set once per process, and other tests of this
    // program set it too: the order is checked in a fresh process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(search_order_in_this_process()), testing::ExitedWithCode(0), "");
}

TEST(PdfiumBind, RasterOfDocumentWithoutPages) {
    vorla_test::TempHome th;
    pdfium::set_resource_dir(vorla_test::build_resources_dir());
    ASSERT_EQ(pdfium::ensure_bound(), pdfium::PdfiumStatus::Bound);
    fs::path empty = th.root() / "empty.pdf";
    vorla_test::write_file(empty, vorla_test::make_pdf({}));
    auto r = pdf_raster::rasterize_pdf(empty, th.root() / "out.pdf");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "PDF 没有任何页面");
    EXPECT_FALSE(fs::exists(th.root() / "out.pdf"));
}
