#include <gtest/gtest.h>

#include "store/reading/pdf_raster.hpp"
#include "store/reading/pdfium.hpp"
#include "support/pdf_maker.hpp"

using namespace telka_desktop_lib::store;
namespace fs = std::filesystem;

TEST(PdfiumBind, MissingExportsAndSearchOrder) {
    auto libm = pdfium::bind_library("libm.so.6");
    ASSERT_FALSE(libm.ok());
    EXPECT_EQ(libm.error(), "缺少导出函数 FPDF_InitLibrary");
    EXPECT_FALSE(pdfium::bind_library("/nonexistent/libpdfium.so").ok());
    auto good = pdfium::bind_library((vorla_test::build_resources_dir() / "libpdfium.so").string());
    ASSERT_TRUE(good.ok()) << good.error();
    EXPECT_NE(good.value().FPDFText_HasUnicodeMapError, nullptr);

    pdfium::set_resource_dir("/first/choice");
    pdfium::set_resource_dir("/ignored/later");
    auto dirs = pdfium::candidate_dirs();
    auto exe = fs::read_symlink("/proc/self/exe");
    ASSERT_EQ(dirs.size(), 6u);
    EXPECT_EQ(dirs[0], fs::path("/first/choice"));
    EXPECT_EQ(dirs[1], exe.parent_path());
    EXPECT_EQ(dirs[2], exe.parent_path() / ".." / "Frameworks");
    EXPECT_EQ(dirs[3], exe.parent_path() / ".." / "Resources");
    EXPECT_EQ(dirs[4], exe.parent_path() / ".." / "lib" / "test_pdf");
    EXPECT_EQ(dirs[5], exe.parent_path().parent_path());
    EXPECT_EQ(pdfium::library_file_name(), "libpdfium.so");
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
