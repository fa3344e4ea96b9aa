// Writes seed drawings for the dwg fuzz target into the folder given: R2004
// family containers (stored and compressed pages, GBK and UTF-16 text, an
// extra section, a page-map gap) from the drawing tests' container maker, as
// no tool on a build machine writes DWG. Usage: fuzz_dwg_seeds FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dwg_maker.hpp"

namespace {

vorla_test::DwgBytes objects_with(const std::vector<std::string>& texts, bool utf16) {
    vorla_test::DwgBytes out;
    for (size_t i = 0; i < 64; ++i) out.push_back(static_cast<uint8_t>(i * 37));
    for (const auto& t : texts) {
        auto b = utf16 ? vorla_test::utf16le_bytes(t) : vorla_test::gbk_bytes(t);
        out.insert(out.end(), b.begin(), b.end());
        for (int k = 0; k < 9; ++k) out.push_back(static_cast<uint8_t>(k * 11 + 3));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_dwg_seeds FOLDER\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::vector<std::string> texts = {"某某市第一中学教学楼改造工程", "建筑面积 12000 平方米", "框架结构 地上五层",
                                            "设计说明：外墙保温采用岩棉板"};
    int n = 0;
    for (const char* version : {"AC1018", "AC1024", "AC1032"}) {
        for (bool compressed : {true, false}) {
            vorla_test::DwgSpec spec;
            spec.version = version;
            bool utf16 = std::string(version) != "AC1018";
            spec.objects = objects_with(texts, utf16);
            spec.compressed = compressed;
            spec.page_size = 0x200;
            spec.extra_section_first = (n % 2) == 0;
            spec.gap_entry = (n % 3) == 0;
            auto bytes = vorla_test::make_dwg(spec);
            auto path = dir / ("seed-" + std::string(version) + (compressed ? "-packed" : "-stored") + ".dwg");
            FILE* f = std::fopen(path.c_str(), "wb");
            if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            ++n;
        }
    }
    return 0;
}
