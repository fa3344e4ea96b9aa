#include "support/pdf_maker.hpp"

#include <unicode/ucnv.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vorla_test {

namespace {

std::vector<uint32_t> cps(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        uint32_t v = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k <= n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(v);
        i += n + 1;
    }
    return out;
}

std::string hex4(uint32_t v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04X", v);
    return b;
}

std::string gbk_bytes(uint32_t cp) {
    UErrorCode st = U_ZERO_ERROR;
    UChar u[2];
    int32_t ul = 0;
    if (cp < 0x10000) { u[0] = static_cast<UChar>(cp); ul = 1; }
    char out[8];
    UConverter* c = ucnv_open("GBK", &st);
    int32_t len = ucnv_fromUChars(c, out, sizeof out, u, ul, &st);
    ucnv_close(c);
    return std::string(out, static_cast<size_t>(len > 0 ? len : 0));
}

std::string pdf_escape(const std::string& bytes) {
    std::string o;
    for (unsigned char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') { o.push_back('\\'); o.push_back(static_cast<char>(c)); }
        else if (c < 32 || c > 126) { char b[8]; std::snprintf(b, sizeof b, "\\%03o", c); o += b; }
        else o.push_back(static_cast<char>(c));
    }
    return o;
}

}  // namespace

std::string make_pdf(const std::vector<PdfPage>& pages, CjkMode mode) {
    // CJK characters get codes in order of first use (Identity modes).
    std::map<uint32_t, uint32_t> cid;
    for (const auto& p : pages)
        for (const auto& t : p.texts)
            if (t.cjk)
                for (uint32_t c : cps(t.utf8)) cid.emplace(c, 0);
    uint32_t next = 1;
    for (auto& [c, id] : cid) id = next++;

    std::vector<std::string> objs;  // object i+1
    auto add = [&](std::string s) { objs.push_back(std::move(s)); return objs.size(); };
    auto stream = [](const std::string& dict_extra, const std::string& data) {
        return "<< " + dict_extra + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    size_t pages_id = add("");  // filled at the end
    size_t f1 = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    std::string enc = "/Identity-H", reg = "(Adobe) /Ordering (Identity) /Supplement 0", sub = "/CIDFontType2";
    if (mode == CjkMode::Ucs2) { enc = "/UniGB-UCS2-H"; reg = "(Adobe) /Ordering (GB1) /Supplement 4"; sub = "/CIDFontType0"; }
    if (mode == CjkMode::Gbk) { enc = "/GBK-EUC-H"; reg = "(Adobe) /Ordering (GB1) /Supplement 4"; sub = "/CIDFontType0"; }
    size_t fdesc = add("<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] "
                       "/ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>");
    size_t cidfont = add("<< /Type /Font /Subtype " + sub + " /BaseFont /STSong-Light /CIDSystemInfo << /Registry " + reg +
                         " >> /FontDescriptor " + std::to_string(fdesc) + " 0 R /DW 1000 >>");
    std::string tu_ref;
    if (mode == CjkMode::IdentityToUnicode && !cid.empty()) {
        std::string cm = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapName /Adobe-Identity-UCS def\n"
                         "/CMapType 2 def\n1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<std::pair<uint32_t, uint32_t>> v(cid.begin(), cid.end());
        for (size_t i = 0; i < v.size(); i += 100) {
            size_t n = std::min<size_t>(100, v.size() - i);
            cm += std::to_string(n) + " beginbfchar\n";
            for (size_t k = i; k < i + n; ++k) cm += "<" + hex4(v[k].second) + "> <" + hex4(v[k].first) + ">\n";
            cm += "endbfchar\n";
        }
        cm += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend";
        tu_ref = " /ToUnicode " + std::to_string(add(stream("", cm))) + " 0 R";
    }
    size_t f2 = add("<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding " + enc + " /DescendantFonts [" +
                    std::to_string(cidfont) + " 0 R]" + tu_ref + " >>");
    std::string img_data(64 * 64, '\x80');
    for (size_t i = 0; i < img_data.size(); i += 3) img_data[i] = '\x20';
    size_t img = add(stream("/Type /XObject /Subtype /Image /Width 64 /Height 64 /ColorSpace /DeviceGray /BitsPerComponent 8",
                            img_data));
    std::vector<size_t> kids;
    for (const auto& p : pages) {
        std::ostringstream c;
        c.setf(std::ios::fixed);
        c.precision(2);
        for (const auto& r : p.rects) c << r.x << " " << r.y << " " << r.w << " " << r.h << " re f\n";
        for (const auto& l : p.lines) c << "0.8 w " << l.x << " " << l.y << " m " << (l.x + l.w) << " " << (l.y + l.h) << " l S\n";
        if (p.image) c << "q " << (p.width - 100) << " 0 0 " << (p.height - 100) << " 50 50 cm /Im1 Do Q\n";
        for (const auto& t : p.texts) {
            c << "BT /" << (t.cjk ? "F2" : "F1") << " " << t.size << " Tf " << t.x << " " << t.y << " Td ";
            if (t.cjk) {
                std::string codes;
                for (uint32_t ch : cps(t.utf8)) {
                    if (mode == CjkMode::Ucs2) { codes += hex4(ch); }
                    else if (mode == CjkMode::Gbk) {
                        for (unsigned char b : gbk_bytes(ch)) { char x[4]; std::snprintf(x, sizeof x, "%02X", b); codes += x; }
                    } else codes += hex4(cid[ch]);
                }
                c << "<" << codes << "> Tj ET\n";
            } else {
                c << "(" << pdf_escape(t.utf8) << ") Tj ET\n";
            }
        }
        size_t content = add(stream("", c.str()));
        std::ostringstream pg;
        pg << "<< /Type /Page /Parent 1 0 R /MediaBox [0 0 " << p.width << " " << p.height << "] /Contents " << content
           << " 0 R /Resources << /Font << /F1 " << f1 << " 0 R /F2 " << f2 << " 0 R >> /XObject << /Im1 " << img
           << " 0 R >> >> >>";
        kids.push_back(add(pg.str()));
    }
    std::string k;
    for (size_t id : kids) k += std::to_string(id) + " 0 R ";
    objs[pages_id - 1] = "<< /Type /Pages /Kids [" + k + "] /Count " + std::to_string(kids.size()) + " >>";
    size_t cat = add("<< /Type /Catalog /Pages 1 0 R >>");
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offs;
    for (size_t i = 0; i < objs.size(); ++i) {
        offs.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offs) { char b[32]; std::snprintf(b, sizeof b, "%010zu 00000 n \n", o); out += b; }
    out += "trailer\n<< /Size " + std::to_string(objs.size() + 1) + " /Root " + std::to_string(cat) + " 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

void add_ruled_table(PdfPage& page, double x, double top, double w, double h,
                     const std::vector<std::vector<std::string>>& cells, bool cjk) {
    size_t rows = cells.size(), cols = rows ? cells[0].size() : 0;
    for (size_t r = 0; r <= rows; ++r) page.rects.push_back({x, top - r * h - 0.4, cols * w, 0.8});
    for (size_t c = 0; c <= cols; ++c) page.rects.push_back({x + c * w - 0.4, top - rows * h, 0.8, rows * h});
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < cols; ++c)
            if (!cells[r][c].empty()) page.texts.push_back({x + c * w + 4, top - (r + 1) * h + h / 2 - 4, 10, cells[r][c], cjk});
}

std::string run_cmd(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) { if (status) *status = -1; return out; }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = ::pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

std::filesystem::path build_resources_dir() {
    auto exe = std::filesystem::read_symlink("/proc/self/exe");
    return exe.parent_path() / "resources";
}

}  // namespace vorla_test
