#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "store/typeset/docx_in.hpp"
#include "typeset/docx_fixture.hpp"
#include "typeset/model_dump.hpp"

namespace {

namespace di = telka_desktop_lib::store::typeset::docx_in;
namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(VORLA_SOURCE_DIR) / "tests/typeset/fixtures";

bool python_docx_available() {
    return std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") == 0;
}

// The python-docx document read into the model equals the checked-in dump
// (set VORLA_UPDATE_GOLDEN=1 to rewrite it after an intended change).
TEST(ModelGolden, PythonDocxDocument) {
    if (!python_docx_available()) GTEST_SKIP() << "python3-docx missing";
    char tmpl[] = "/tmp/ts-golden-XXXXXX";
    fs::path dir = ::mkdtemp(tmpl);
    fs::path docx = dir / "sample.docx";
    std::string cmd = "/usr/bin/python3 " + (kFixtures / "pydocx_sample.py").string() + " " + docx.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto m = di::read_docx(ts_fixture::read_all(docx));
    fs::remove_all(dir);
    ASSERT_TRUE(m.ok()) << m.error();
    std::string got = ts_dump::model(*m);
    fs::path golden = kFixtures / "pydocx_sample.model.json";
    if (std::getenv("VORLA_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << got;
    EXPECT_EQ(got, ts_fixture::read_all(golden));
    // The parts that matter, stated outright as well.
    size_t labels = 0, headings = 0, tables = 0;
    for (const auto& b : m->body) {
        if (auto* p = std::get_if<di::DocParagraph>(&b.v)) {
            labels += p->label.has_value();
            headings += p->props.outline_level.has_value();
        }
        tables += std::holds_alternative<di::DocTable>(b.v);
    }
    EXPECT_EQ(headings, 2u);
    EXPECT_EQ(tables, 1u);
    EXPECT_GE(labels, 3u);
}

}  // namespace
