// The typesetter's side of the comparison beside LibreOffice:
//   compare_tool fontconfig OUT.conf              the fontconfig file LibreOffice runs with
//   compare_tool bid CHAPTERS ROWS SEED OUT.docx  a bid written by our Word export
//   compare_tool pdf IN.docx OUT.pdf              the built-in typesetter's PDF of a .docx
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "store/doclayout/layout.hpp"
#include "store/reading/ofd_to_pdf.hpp"
#include "store/typeset/ts_font.hpp"
#include "store/typeset/typeset.hpp"
#include "store/word/docx.hpp"

namespace {

namespace fs = std::filesystem;
namespace wd = telka_desktop_lib::store::word;
namespace ts = telka_desktop_lib::store::typeset;

const char* kCn[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};

// Paragraph texts of differing lengths, CJK with some Latin and numbers.
std::string filler(unsigned seed, int k) {
    static const char* parts[] = {
        "本项目严格按照招标文件和国家现行规范组织施工，",
        "项目经理部设置质量、安全、进度三条管理线，",
        "确保工程质量达到合格标准，工期满足 180 日历天要求，",
        "Quality Plan ISO 9001:2015 全面执行，",
        "对关键工序实行旁站监理与三检制度，",
        "材料进场前按批次抽检并留存影像资料。",
        "施工现场设置围挡、洗车台与降尘喷淋设施，",
        "夜间施工办理许可并控制噪声在 55 dB 以内。"};
    std::string s;
    unsigned n = 2 + (seed * 7 + static_cast<unsigned>(k) * 3) % 9;
    for (unsigned i = 0; i < n; ++i) s += parts[(seed + i * 5 + static_cast<unsigned>(k)) % 8];
    return s;
}

std::string bid_html(int chapters, int rows, unsigned seed) {
    std::string html;
    for (int c = 0; c < chapters; ++c) {
        html += std::string("<h1>") + kCn[c % 10] + "、第" + std::to_string(c + 1) + "章 施工组织设计</h1>";
        for (int s = 1; s <= 2 + static_cast<int>(seed % 2); ++s) {
            html += "<h2>（" + std::string(kCn[s - 1]) + "）分项说明 " + std::to_string(c + 1) + "-" +
                    std::to_string(s) + "</h2>";
            html += "<h3>" + std::to_string(c + 1) + "." + std::to_string(s) + " 技术措施</h3>";
            for (int k = 0; k < 3 + static_cast<int>((seed + static_cast<unsigned>(s)) % 4); ++k)
                html += "<p>" + filler(seed + static_cast<unsigned>(c), k) + "</p>";
            if ((seed + static_cast<unsigned>(s)) % 2 == 0)
                html += "<ul><li>施工准备阶段完成图纸会审</li><li>主体施工阶段实行样板引路</li></ul>";
            else
                html += "<ol><li>编制专项方案</li><li>组织专家论证</li><li>实施并验收</li></ol>";
        }
        if (rows > 0) {
            html += "<table><thead><tr><th>序号</th><th>工作内容</th><th>责任人</th></tr></thead><tbody>";
            for (int r = 1; r <= rows; ++r)
                html += "<tr><td>" + std::to_string(r) + "</td><td>工序检查与验收记录第 " + std::to_string(r) +
                        " 项</td><td>张工</td></tr>";
            html += "</tbody></table>";
        }
    }
    return html;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

int make_bid(int chapters, int rows, unsigned seed, const std::string& out) {
    wd::ExportMeta meta{"某市政道路改造工程", "ZB-2026-0" + std::to_string(seed), "技术标", "某建设有限公司", false};
    auto r = wd::build_docx(meta, bid_html(chapters, rows, seed), std::nullopt, false,
                            telka_desktop_lib::doclayout::default_layout());
    if (!r) {
        std::cerr << r.error() << "\n";
        return 1;
    }
    std::ofstream(out, std::ios::binary) << r->bytes;
    return 0;
}

int to_pdf(const std::string& in, const std::string& out) {
    fs::path ofd = out + ".ofd";
    auto r = ts::typeset_docx(read_file(in), ofd);
    if (!r) {
        std::cerr << r.error() << "\n";
        return 1;
    }
    auto p = telka_desktop_lib::store::ofd::to_pdf::ofd_to_pdf(ofd, out);
    fs::remove(ofd);
    if (!p) {
        std::cerr << p.error() << "\n";
        return 1;
    }
    std::cout << "{\"pages\":" << r->pages << ",\"passes\":" << r->passes << "}\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cmd = argc > 1 ? argv[1] : "";
    if (cmd == "fontconfig" && argc == 3) {
        // The typesetter's own alias table, over the system's configuration.
        std::string xml = ts::font::fontconfig_alias_xml();
        auto at = xml.find("<fontconfig>");
        if (at != std::string::npos)
            xml.insert(at + 12, "\n<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>");
        std::ofstream(argv[2], std::ios::binary) << xml;
        return 0;
    }
    if (cmd == "bid" && argc == 6)
        return make_bid(std::atoi(argv[2]), std::atoi(argv[3]), static_cast<unsigned>(std::atoi(argv[4])), argv[5]);
    if (cmd == "pdf" && argc == 4) return to_pdf(argv[2], argv[3]);
    std::cerr << "usage: compare_tool fontconfig OUT | bid CHAPTERS ROWS SEED OUT | pdf IN OUT\n";
    return 2;
}
