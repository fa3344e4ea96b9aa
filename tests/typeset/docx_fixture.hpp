// .docx packages built in memory for the typesetter tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/word_maker.hpp"

namespace ts_fixture {

namespace fs = std::filesystem;

using Parts = std::vector<std::pair<std::string, std::string>>;

inline std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string zip_bytes(const Parts& parts) {
    fs::path dir = fs::temp_directory_path() / ("ts-fixture-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    static int n = 0;
    fs::path p = dir / ("d" + std::to_string(++n) + ".docx");
    vorla_test::write_zip(p, parts);
    std::string b = read_all(p);
    fs::remove(p);
    return b;
}

inline std::string doc_xml(const std::string& body) { return vorla_test::word_document(body); }

// A package with a document body and optional other parts.
inline std::string docx(const std::string& body, Parts extra = {}) {
    Parts parts{{"word/document.xml", doc_xml(body)}};
    for (auto& e : extra) parts.push_back(std::move(e));
    return zip_bytes(parts);
}

inline std::string p(const std::string& text, const std::string& ppr = "", const std::string& rpr = "") {
    return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + ppr + "</w:pPr>") + "<w:r>" +
           (rpr.empty() ? "" : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

inline std::string styles(const std::string& inner) {
    return "<?xml version=\"1.0\"?><w:styles xmlns:w=\"w\">" + inner + "</w:styles>";
}

inline std::string numbering(const std::string& inner) {
    return "<?xml version=\"1.0\"?><w:numbering xmlns:w=\"w\">" + inner + "</w:numbering>";
}

inline std::string rels(const std::string& inner) {
    return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           inner + "</Relationships>";
}

inline std::string rel(const std::string& id, const std::string& target, bool external = false) {
    return "<Relationship Id=\"" + id + "\" Type=\"t\" Target=\"" + target + "\"" +
           (external ? " TargetMode=\"External\"" : "") + "/>";
}

// A complex field: begin, instruction, separate, cached result, end.
inline std::string field_runs(const std::string& instr, const std::string& cached) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" + instr +
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + cached +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// A small valid PNG (1x1, red).
inline std::string tiny_png() {
    static const unsigned char b[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                                      0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02,
                                      0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44,
                                      0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01,
                                      0x00, 0x18, 0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44,
                                      0xAE, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

inline std::string drawing(const std::string& rid, long cx, long cy, bool anchor = false) {
    std::string wrap = anchor ? "wp:anchor" : "wp:inline";
    return "<w:r><w:drawing><" + wrap + "><wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
           "\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"" + rid +
           "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></" + wrap + "></w:drawing></w:r>";
}

}  // namespace ts_fixture
