#include "support/exported_text.hpp"

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>

#include "support/shell.hpp"
#include "support/tender_key.hpp"

namespace vorla_test {

namespace {

std::string unescape_xml(std::string s) {
    for (auto [from, to] : {std::pair<const char*, const char*>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"},
                            {"&amp;", "&"}})
        for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += std::strlen(to))
            s.replace(at, std::strlen(from), to);
    return s;
}

// Each place of `needle` in `hay`, quoted with some text either side.
void quote_each(const std::string& hay, const std::string& needle, std::vector<std::string>& out) {
    for (std::size_t at = 0; (at = hay.find(needle, at)) != std::string::npos; at += needle.size())
        out.push_back(hay.substr(at >= 30 ? at - 30 : 0, needle.size() + 60));
}

}  // namespace

std::vector<ExportParagraph> docx_paragraphs(const std::filesystem::path& docx) {
    auto [rc, xml] = run_capture("unzip -p " + shell_quote(docx.string()) + " word/document.xml 2>/dev/null");
    std::vector<ExportParagraph> out;
    if (rc != 0) return out;
    static const std::regex piece(R"(<w:tbl[ >]|</w:tbl>|<w:p[ >][\s\S]*?</w:p>)"),
        run(R"(<w:t(?: [^>]*)?>([^<]*)</w:t>|<w:tab/>)");
    int tables = 0;
    for (std::sregex_iterator p(xml.begin(), xml.end(), piece), end; p != end; ++p) {
        const std::string body = p->str();
        if (body.starts_with("<w:tbl")) ++tables;
        else if (body.starts_with("</w:tbl")) --tables;
        if (!body.starts_with("<w:p")) continue;
        std::string text;
        for (std::sregex_iterator r(body.begin(), body.end(), run); r != end; ++r) text += (*r)[1].matched ? (*r)[1].str() : "\t";
        out.push_back({unescape_xml(text), tables > 0});
    }
    return out;
}

std::vector<std::string> pdf_lines(const std::filesystem::path& pdf, bool layout) {
    auto [rc, text] = run_capture(std::string("pdftotext -enc UTF-8 ") + (layout ? "-layout " : "") + shell_quote(pdf.string()) +
                                  " - 2>/dev/null");
    std::vector<std::string> out;
    if (rc != 0) return out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

namespace {

// The underscores at `at` are a blank of their own, left for the bidder, with the hint that
// names it ("测试科技有限公司______（职务）", the post beside the company's name): a detail the
// bid holds no value for, not what is left of the value's own blank.
bool own_blank_after(const std::string& line, std::size_t at) {
    std::size_t end = at;
    while (end < line.size() && line[end] == '_') ++end;
    for (const char* open : {"（", "("}) {
        if (line.compare(end, std::strlen(open), open) != 0) continue;
        std::string words = line.substr(end, 40);
        words = words.substr(0, std::min(words.find("）"), words.find(")")));
        for (const char* w : {"职务", "职位", "性别", "年龄", "身份证", "电话", "日期"})
            if (words.find(w) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

ExportFindings inspect_export(const std::vector<std::string>& lines, const std::vector<std::string>& values,
                              const std::string& legal, bool paragraphs) {
    ExportFindings f;
    // A heading level's mark: "#" … "######" opening a line, or a mark and its blank within one.
    static const std::regex mark(R"(^\s*#{1,6}(\s|$|[^#0-9]))");
    for (const auto& l : lines)
        if (std::regex_search(l, mark) || l.find("# ") != std::string::npos) f.marks.push_back(l);
    // Paragraphs run on into each other (a value at the end of one and the rest of the blank opening the next
    // is one blank the page broke); a PDF's lines only within themselves, since a page's last line and the
    // next page's running header stand side by side only when joined.
    std::vector<std::string> texts;
    for (const auto& l : lines)
        if (paragraphs && !texts.empty()) texts.back() += key_compact(l);
        else texts.push_back(key_compact(l));
    for (const auto& line : texts) {
        for (const auto& v : values) {
            const std::string c = key_compact(v);
            if (c.empty()) continue;
            for (std::size_t at = 0; (at = line.find(c, at)) != std::string::npos; at += c.size())
                if ((at > 0 && line[at - 1] == '_') ||
                    (at + c.size() < line.size() && line[at + c.size()] == '_' && !own_blank_after(line, at + c.size())))
                    f.underscores.push_back(line.substr(at >= 30 ? at - 30 : 0, c.size() + 60));
        }
    }
    // A value twice in a row: the form held it beside its label and it was written again.
    for (const auto& line : texts)
        for (const auto& v : values)
            if (const std::string c = key_compact(v); c.size() >= 6) quote_each(line, c + c, f.twice);
    // Words asking about parties related to the bidder ("下列单位的负责人：", "关联企业情况（…为同一人…）"),
    // and a value of the bidder's after them on the line, or as the whole next line (a table's next cell).
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = key_compact(lines[i]);
        std::size_t end = std::string::npos;
        for (const char* w : {"下列单位", "以下单位", "关联企业", "同一人", "控股"}) {
            const std::string c = key_compact(w);
            if (std::size_t at = line.rfind(c); at != std::string::npos)
                end = end == std::string::npos ? at + c.size() : std::max(end, at + c.size());
        }
        if (end == std::string::npos) continue;
        const std::string next = i + 1 < lines.size() ? key_compact(lines[i + 1]) : std::string();
        for (const auto& v : values) {
            const std::string c = key_compact(v);
            if (c.empty()) continue;
            if (line.find(c, end) != std::string::npos || next == c) f.others.push_back(lines[i] + " | " + lines[i + 1 < lines.size() ? i + 1 : i]);
        }
    }
    std::string all;
    for (const auto& l : lines) all += key_compact(l);
    for (const char* shape : {"在职职工", "授权", "委托", "被授权人姓名：", "被授权人：", "代理人：", "授权代表：", "受托人："}) {
        std::string c = key_compact(shape) + key_compact(legal);
        // "授权" and "委托" name the agent only when what follows says so ("授权张三为我方代理人").
        if (std::strcmp(shape, "授权") == 0 || std::strcmp(shape, "委托") == 0) c += "为";
        quote_each(all, c, f.agent);
    }
    return f;
}

}  // namespace vorla_test
