// Fuzz target: tender forms and deviation tables read from outside text: the
// refresh of deviation tables in bid HTML (text outside tables and the whole
// text without records stay byte for byte), and form rendering with field
// filling (valid UTF-8 stays valid, never a crash).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "store/formtpl/form.hpp"
#include "util/utf8.hpp"

namespace lib = telka_desktop_lib;
namespace formtpl = lib::store::formtpl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<formtpl::DeviationCells> records = {{"1", "质保期2年", "质保3年", "正偏离", "P.3"},
                                                    {"2", "交货期", "30天 <含>", "无偏离", ""}};
    VORLA_FUZZ_EXPECT(formtpl::fill_deviation_tables(in, std::vector<formtpl::DeviationCells>{}) == in, "no records changed the text");
    std::string filled = formtpl::fill_deviation_tables(in, records);
    if (in.find("<table") == std::string_view::npos) VORLA_FUZZ_EXPECT(filled == in, "text without tables changed");
    size_t first = in.find("<table");
    if (first != std::string_view::npos)
        VORLA_FUZZ_EXPECT(filled.compare(0, first, in.substr(0, first)) == 0, "text before the first table changed");

    std::vector<std::string> lines;
    for (size_t at = 0; at <= in.size() && lines.size() < 2000;) {
        size_t nl = in.find('\n', at);
        lines.emplace_back(in.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at));
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    lib::store::company::CompanyProfile co;
    co.name = "甲公司";
    co.legal_person = "张三";
    formtpl::FormContext ctx;
    ctx.project_name = "项目";
    ctx.project_code = "ZB-1";
    ctx.company = co;
    ctx.purchaser = "某医院";
    ctx.agency = "某招标公司";
    ctx.agent = formtpl::FormPerson{"李四", "销售经理"};
    std::vector<lib::store::deviation::Deviation> devs(2);
    devs[0].tender_clause = "质保期2年";
    devs[1].tender_clause = "交货期";
    devs[1].material_page = 4;
    std::string html = formtpl::render_form(ctx, "商务偏离表", lines, devs);
    std::vector<formtpl::FormBlank> blanks;
    std::string letter = formtpl::render_form(ctx, "法定代表人授权委托书", lines, {}, &blanks);
    VORLA_FUZZ_EXPECT(!formtpl::chapter_note("授权委托书", blanks, ctx).empty(), "no chapter note");
    if (lib::util::utf8_valid(in)) {
        VORLA_FUZZ_EXPECT(lib::util::utf8_valid(html), "rendered form is not UTF-8");
        VORLA_FUZZ_EXPECT(lib::util::utf8_valid(letter), "filled letter is not UTF-8");
        VORLA_FUZZ_EXPECT(lib::util::utf8_valid(filled), "filled tables are not UTF-8");
    }
    return 0;
}
