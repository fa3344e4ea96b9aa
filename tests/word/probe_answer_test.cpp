// The converter probe as answered: absent names are null, every key always present.
#include <gtest/gtest.h>

#include "json/json_write.hpp"
#include "store/reading/doc_convert.hpp"

namespace {

namespace pconv = telka_desktop_lib::store::pdfconv;

}  // namespace

TEST(ProbeAnswer, EmptyAndFoundConverter) {
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(pconv::ConverterProbe{}),
              R"({"available":false,"progId":null,"name":null,"candidates":[],"hint":"","ofdProgId":null,)"
              R"("ofdAvailable":false,"ofdHint":"","builtin":false})");
    pconv::ConverterProbe p;
    p.available = true;
    p.prog_id = "soffice";
    p.name = "LibreOffice";
    p.candidates = {{"soffice", "LibreOffice", true, true, "7.4", "", 12}, {"wps", "WPS", false, false, "", "未安装", 0}};
    p.hint = "已找到";
    p.ofd_hint = "无";
    EXPECT_EQ(telka_desktop_lib::ipc::json::to_text(p),
              R"({"available":true,"progId":"soffice","name":"LibreOffice","candidates":[)"
              R"({"progId":"soffice","name":"LibreOffice","progIdResolved":true,"instantiable":true,"version":"7.4","error":"","elapsedMs":12},)"
              R"({"progId":"wps","name":"WPS","progIdResolved":false,"instantiable":false,"version":"","error":"未安装","elapsedMs":0}],)"
              R"("hint":"已找到","ofdProgId":null,"ofdAvailable":false,"ofdHint":"无","builtin":false})");
}
