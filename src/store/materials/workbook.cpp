#include "store/materials/workbook.hpp"

#include <freexl.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>

#include <spdlog/spdlog.h>

#include "base/bounded_child.hpp"
#include "store/materials/xls_container.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::materials {

namespace fs = std::filesystem;

namespace {

// ---- dates --------------------------------------------------------------------

void civil_from_days(std::int64_t z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t yy = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

// ---- cell grid ----------------------------------------------------------------

// What is left of the workbook's totals while its sheets are read.
struct Budget {
    std::size_t text_left = kMaxWorkbookTextBytes;
    std::size_t cells_left = kMaxWorkbookCells;
    bool cut = false;  // something was left out on the sheet being read

    bool take_text(std::size_t n) {
        if (n > text_left) return cut = true, false;
        text_left -= n;
        return true;
    }
};

struct Grid {
    explicit Grid(Budget& b) : budget(b) {}
    Budget& budget;
    std::map<std::pair<std::size_t, std::size_t>, Cell> cells;
    std::size_t max_row = 0, max_col = 0;
    bool any = false;

    void put(std::size_t r, std::size_t c, Cell cell) {
        if (r >= kMaxSheetRows || c >= kMaxSheetCols) return;
        if (cell.kind == CellKind::Empty) return;
        if (cells.size() >= std::min(kMaxSheetCells, budget.cells_left)) {
            budget.cut = true;
            return;
        }
        if (!cell.text.empty() && !budget.take_text(cell.text.size())) return;
        max_row = std::max(max_row, r);
        max_col = std::max(max_col, c);
        any = true;
        cells[{r, c}] = std::move(cell);
    }
    std::vector<std::vector<Cell>> rows() {
        std::vector<std::vector<Cell>> out;
        if (!any) return out;
        const std::size_t width = max_col + 1;
        // The used range counts whole against the workbook's cells.
        const std::size_t allowed = std::min(kMaxSheetCells, budget.cells_left);
        if ((max_row + 1) * width > allowed) {
            budget.cut = true;
            if (allowed < width) return out;
            max_row = allowed / width - 1;
        }
        budget.cells_left -= (max_row + 1) * width;
        out.assign(max_row + 1, std::vector<Cell>(width));
        for (auto& [pos, cell] : cells)
            if (pos.first <= max_row) out[pos.first][pos.second] = std::move(cell);
        cells.clear();
        return out;
    }
};

// ---- xlsx -----------------------------------------------------------------------

struct ZipCloser {
    void operator()(zip_t* z) const { zip_close(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

Result<std::string> read_part(zip_t* z, const std::string& name) {
    zip_int64_t idx = zip_name_locate(z, name.c_str(), 0);
    if (idx < 0) return err("缺少部件 " + name);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(idx), 0, &st) != 0) return err("读不了部件 " + name);
    if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartBytes) return err("部件过大 " + name);
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(idx), 0);
    if (!f) return err("打不开部件 " + name);
    std::string out;
    char buf[1 << 16];
    while (true) {
        zip_int64_t n = zip_fread(f, buf, sizeof buf);
        if (n < 0) {
            zip_fclose(f);
            return err("读部件失败 " + name);
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > kMaxPartBytes) {
            zip_fclose(f);
            return err("部件过大 " + name);
        }
    }
    zip_fclose(f);
    return out;
}

Result<pugi::xml_document> parse_xml(const std::string& text) {
    pugi::xml_document doc;
    // Entities beyond the predefined ones are not expanded by pugixml, so a
    // package cannot blow up through them.
    auto r = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) return err(std::string("XML 解析失败: ") + r.description());
    return doc;
}

// Element names without their namespace prefix.
std::string_view local(const char* name) {
    std::string_view s(name);
    auto p = s.find(':');
    return p == std::string_view::npos ? s : s.substr(p + 1);
}

pugi::xml_node child(pugi::xml_node n, std::string_view name) {
    for (auto c : n.children())
        if (local(c.name()) == name) return c;
    return {};
}

std::string_view attr_local(pugi::xml_node n, std::string_view name, bool any_prefix = false) {
    for (auto a : n.attributes()) {
        std::string_view an(a.name());
        if (an == name || (any_prefix && local(a.name()) == name)) return a.value();
    }
    return {};
}

// Text of <t> elements, leaving out phonetic runs. Runs sit one level deep;
// deeper nesting is not followed, so a crafted part cannot exhaust the stack.
void collect_text(pugi::xml_node n, std::string& out, int depth = 0) {
    for (auto c : n.children()) {
        auto name = local(c.name());
        if (name == "t") out += c.child_value();
        else if (name == "r" && depth < 2) collect_text(c, out, depth + 1);
    }
}

std::string join_path(const std::string& base_dir, std::string_view target) {
    if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
    std::vector<std::string> parts;
    std::string all = base_dir + std::string(target);
    size_t start = 0;
    while (start <= all.size()) {
        size_t p = all.find('/', start);
        std::string seg = all.substr(start, p == std::string::npos ? std::string::npos : p - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        if (p == std::string::npos) break;
        start = p + 1;
    }
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

bool parse_ref(std::string_view ref, std::size_t& row, std::size_t& col) {
    size_t i = 0;
    std::size_t c = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        c = c * 26 + static_cast<std::size_t>(ref[i] - 'A' + 1);
        if (c > 100000) return false;
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    std::size_t r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9') return false;
        r = r * 10 + static_cast<std::size_t>(ref[i] - '0');
        if (r > 10000000) return false;
    }
    if (r == 0) return false;
    row = r - 1;
    col = c - 1;
    return true;
}

struct Styles {
    std::vector<int> xf_date;  // per cell style: 0 none, 1 date, 2 time, 3 date and time
};

int builtin_date_kind(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return 1;
    if (id == 22) return 3;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47) || id == 32 || id == 33) return 2;
    return 0;
}

Styles read_styles(zip_t* z, const std::string& path) {
    Styles s;
    auto text = read_part(z, path);
    if (!text) return s;
    auto doc = parse_xml(*text);
    if (!doc) return s;
    auto sheet = child(*doc, "styleSheet");
    std::map<int, int> custom;
    for (auto f : child(sheet, "numFmts").children()) {
        if (local(f.name()) != "numFmt") continue;
        int id = f.attribute("numFmtId").as_int(-1);
        bool d = false, t = false;
        if (is_date_format(f.attribute("formatCode").value(), d, t)) custom[id] = (d ? 1 : 0) | (t ? 2 : 0);
        else custom[id] = 0;
    }
    for (auto xf : child(sheet, "cellXfs").children()) {
        if (local(xf.name()) != "xf") continue;
        int id = xf.attribute("numFmtId").as_int(0);
        auto it = custom.find(id);
        s.xf_date.push_back(it != custom.end() ? it->second : builtin_date_kind(id));
    }
    return s;
}

Cell number_cell(double v, int date_kind) {
    Cell c;
    if (date_kind && std::isfinite(v) && v >= 0 && v < 2958466) {
        c.kind = CellKind::Other;
        bool date = date_kind & 1, time = date_kind & 2;
        if (date && !time && v != std::floor(v)) time = true;
        c.text = serial_date_text(v, date, time);
        return c;
    }
    c.kind = CellKind::Float;
    c.f = v;
    return c;
}

std::vector<std::vector<Cell>> read_xlsx_sheet(zip_t* z, const std::string& path,
                                               const std::vector<std::string>& shared, const Styles& styles,
                                               Budget& budget) {
    auto text = read_part(z, path);
    if (!text) return {};
    auto doc = parse_xml(*text);
    std::string().swap(*text);  // pugixml keeps its own copy: the part's bytes go now
    if (!doc) return {};
    auto data = child(child(*doc, "worksheet"), "sheetData");
    Grid g(budget);
    std::size_t next_row = 0;
    for (auto row : data.children()) {
        if (local(row.name()) != "row") continue;
        std::size_t r = next_row;
        if (auto ra = row.attribute("r"); ra) {
            long long v = ra.as_llong(0);
            if (v >= 1 && v <= 10000000) r = static_cast<std::size_t>(v - 1);
        }
        next_row = r + 1;
        if (r >= kMaxSheetRows) break;
        std::size_t next_col = 0;
        for (auto c : row.children()) {
            if (local(c.name()) != "c") continue;
            std::size_t rr = r, cc = next_col;
            if (auto ref = c.attribute("r"); ref) {
                std::size_t pr = 0, pc = 0;
                if (parse_ref(ref.value(), pr, pc)) {
                    rr = pr;
                    cc = pc;
                }
            }
            next_col = cc + 1;
            std::string_view t = c.attribute("t").value();
            pugi::xml_node v = child(c, "v");
            Cell cell;
            if (t == "s") {
                long long i = std::atoll(v.child_value());
                if (v && i >= 0 && static_cast<std::size_t>(i) < shared.size()) {
                    const std::string& s = shared[static_cast<std::size_t>(i)];
                    // Not copied at all when it cannot be kept.
                    if (s.size() > budget.text_left) {
                        budget.cut = true;
                        continue;
                    }
                    cell.kind = CellKind::Text;
                    cell.text = s;
                }
            } else if (t == "inlineStr") {
                cell.kind = CellKind::Text;
                collect_text(child(c, "is"), cell.text);
            } else if (t == "str") {
                cell.kind = CellKind::Text;
                cell.text = v.child_value();
            } else if (t == "b") {
                if (v) {
                    cell.kind = CellKind::Bool;
                    cell.b = std::string_view(v.child_value()) == "1";
                }
            } else if (t == "e") {
                if (v) {
                    cell.kind = CellKind::Other;
                    cell.text = v.child_value();
                }
            } else if (v) {
                char* end = nullptr;
                const char* s = v.child_value();
                double d = std::strtod(s, &end);
                if (end != s) {
                    int xf = c.attribute("s").as_int(0);
                    int kind = xf >= 0 && static_cast<std::size_t>(xf) < styles.xf_date.size() ? styles.xf_date[xf] : 0;
                    cell = number_cell(d, kind);
                }
            }
            if (cell.kind == CellKind::Text && cell.text.empty()) continue;
            g.put(rr, cc, std::move(cell));
        }
    }
    return g.rows();
}

bool zip_magic(const fs::path& path, bool& is_zip, bool& is_cfb) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    unsigned char m[8] = {0};
    in.read(reinterpret_cast<char*>(m), 8);
    is_zip = m[0] == 'P' && m[1] == 'K';
    is_cfb = m[0] == 0xD0 && m[1] == 0xCF && m[2] == 0x11 && m[3] == 0xE0;
    return true;
}

Result<std::vector<Sheet>> read_xlsx(const fs::path& path) {
    int zerr = 0;
    ZipPtr z(zip_open(path.c_str(), ZIP_RDONLY, &zerr));
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        std::string msg = zip_error_strerror(&e);
        zip_error_fini(&e);
        return err(msg);
    }
    std::string wb_path = "xl/workbook.xml";
    if (auto rels = read_part(z.get(), "_rels/.rels")) {
        if (auto doc = parse_xml(*rels)) {
            for (auto r : child(*doc, "Relationships").children()) {
                std::string_view type = r.attribute("Type").value();
                if (type.size() >= 15 && type.substr(type.size() - 15) == "/officeDocument") {
                    wb_path = join_path("", r.attribute("Target").value());
                    break;
                }
            }
        }
    }
    const std::string base = wb_path.find('/') == std::string::npos ? "" : wb_path.substr(0, wb_path.rfind('/') + 1);
    const std::string rels_path = base + "_rels/" + wb_path.substr(base.size()) + ".rels";
    VORLA_TRY(auto wb_text, read_part(z.get(), wb_path));
    VORLA_TRY(auto wb, parse_xml(wb_text));

    std::map<std::string, std::string> targets;
    std::string shared_path = base + "sharedStrings.xml", styles_path = base + "styles.xml";
    if (auto rels = read_part(z.get(), rels_path)) {
        if (auto doc = parse_xml(*rels)) {
            for (auto r : child(*doc, "Relationships").children()) {
                std::string id = r.attribute("Id").value();
                std::string target = join_path(base, r.attribute("Target").value());
                std::string_view type = r.attribute("Type").value();
                targets[id] = target;
                if (type.find("/sharedStrings") != std::string_view::npos) shared_path = target;
                if (type.find("/styles") != std::string_view::npos) styles_path = target;
            }
        }
    }
    std::vector<std::string> shared;
    if (auto text = read_part(z.get(), shared_path)) {
        if (auto doc = parse_xml(*text)) {
            for (auto si : child(*doc, "sst").children()) {
                if (local(si.name()) != "si") continue;
                std::string s;
                collect_text(si, s);
                shared.push_back(std::move(s));
            }
        }
    }
    const Styles styles = read_styles(z.get(), styles_path);

    std::vector<Sheet> out;
    Budget budget;
    for (auto s : child(child(wb, "workbook"), "sheets").children()) {
        if (local(s.name()) != "sheet") continue;
        if (out.size() >= kMaxSheets) break;
        Sheet sheet;
        sheet.name = s.attribute("name").value();
        std::string rid(attr_local(s, "id", true));
        auto t = targets.find(rid);
        budget.cut = false;
        if (t != targets.end()) sheet.rows = read_xlsx_sheet(z.get(), t->second, shared, styles, budget);
        sheet.cut = budget.cut;
        out.push_back(std::move(sheet));
    }
    return out;
}

// ---- xls ------------------------------------------------------------------------

Result<std::vector<Sheet>> read_xls_here(const fs::path& path) {
    const void* h = nullptr;
    int rc = freexl_open(path.c_str(), &h);
    std::unique_ptr<const void, void (*)(const void*)> guard(h, [](const void* p) {
        if (p) freexl_close(p);
    });
    if (rc != FREEXL_OK) return err("无法读取 .xls 文件（错误码 " + std::to_string(rc) + "）");
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return err("无法读取 .xls 的工作表");
    std::vector<Sheet> out;
    Budget budget;
    for (unsigned int i = 0; i < count && out.size() < kMaxSheets && i <= 0xFFFF; ++i) {
        Sheet sheet;
        budget.cut = false;
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) == FREEXL_OK && name)
            sheet.name = name;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(h, static_cast<unsigned short>(i)) == FREEXL_OK &&
            freexl_worksheet_dimensions(h, &rows, &cols) == FREEXL_OK) {
            Grid g(budget);
            for (unsigned int r = 0; r < rows && r < kMaxSheetRows; ++r) {
                for (unsigned short c = 0; c < cols && c < kMaxSheetCols; ++c) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) continue;
                    Cell cell;
                    switch (v.type) {
                        case FREEXL_CELL_INT:
                            cell.kind = CellKind::Int;
                            cell.i = v.value.int_value;
                            break;
                        case FREEXL_CELL_DOUBLE:
                            cell.kind = CellKind::Float;
                            cell.f = v.value.double_value;
                            break;
                        case FREEXL_CELL_TEXT:
                        case FREEXL_CELL_SST_TEXT:
                            if (v.value.text_value && *v.value.text_value) {
                                cell.kind = CellKind::Text;
                                cell.text = util::utf8_lossy(v.value.text_value);
                            }
                            break;
                        case FREEXL_CELL_DATE:
                        case FREEXL_CELL_DATETIME:
                        case FREEXL_CELL_TIME:
                            if (v.value.text_value) {
                                cell.kind = CellKind::Other;
                                cell.text = v.value.text_value;
                            }
                            break;
                        default:
                            break;
                    }
                    g.put(r, c, std::move(cell));
                }
            }
            sheet.rows = g.rows();
        }
        sheet.cut = budget.cut;
        out.push_back(std::move(sheet));
    }
    return out;
}

// The sheets as bytes, for the reply of the reading process: per sheet its
// name, row count, width, then per cell its kind and value.
void put_u64(std::string& o, uint64_t v) { o.append(reinterpret_cast<const char*>(&v), sizeof v); }
void put_text(std::string& o, const std::string& t) {
    put_u64(o, t.size());
    o += t;
}

std::string encode_sheets(const std::vector<Sheet>& sheets) {
    std::string o;
    put_u64(o, sheets.size());
    for (const auto& sh : sheets) {
        put_text(o, sh.name);
        o.push_back(sh.cut ? 1 : 0);
        put_u64(o, sh.rows.size());
        put_u64(o, sh.rows.empty() ? 0 : sh.rows.front().size());
        for (const auto& row : sh.rows) {
            for (const auto& c : row) {
                o.push_back(static_cast<char>(c.kind));
                put_u64(o, static_cast<uint64_t>(c.i));
                o.append(reinterpret_cast<const char*>(&c.f), sizeof c.f);
                o.push_back(c.b ? 1 : 0);
                put_text(o, c.text);
            }
        }
    }
    return o;
}

struct Bytes {
    std::string_view s;
    size_t at = 0;
    bool ok = true;
    uint64_t u64() {
        uint64_t v = 0;
        if (s.size() - at < sizeof v) return ok = false, 0;
        std::memcpy(&v, s.data() + at, sizeof v);
        at += sizeof v;
        return v;
    }
    std::string text() {
        uint64_t n = u64();
        if (!ok || s.size() - at < n) return ok = false, std::string();
        std::string t(s.substr(at, n));
        at += n;
        return t;
    }
};

Result<std::vector<Sheet>> decode_sheets(std::string_view bytes) {
    Bytes b{bytes};
    uint64_t count = b.u64();
    std::vector<Sheet> out;
    for (uint64_t k = 0; b.ok && k < count && k < kMaxSheets; ++k) {
        Sheet sh;
        sh.name = b.text();
        if (b.ok && b.s.size() - b.at >= 1) sh.cut = b.s[b.at++] != 0;
        else b.ok = false;
        uint64_t rows = b.u64(), cols = b.u64();
        if (rows > kMaxSheetRows || cols > kMaxSheetCols) b.ok = false;
        for (uint64_t r = 0; b.ok && r < rows; ++r) {
            std::vector<Cell> row(cols);
            for (auto& c : row) {
                if (b.s.size() - b.at < 1) {
                    b.ok = false;
                    break;
                }
                auto kind = static_cast<unsigned char>(b.s[b.at++]);
                if (kind > static_cast<unsigned char>(CellKind::Other)) {
                    b.ok = false;
                    break;
                }
                c.kind = static_cast<CellKind>(kind);
                c.i = static_cast<std::int64_t>(b.u64());
                uint64_t f = b.u64();
                std::memcpy(&c.f, &f, sizeof f);
                if (b.s.size() - b.at < 1) {
                    b.ok = false;
                    break;
                }
                c.b = b.s[b.at++] != 0;
                c.text = b.text();
            }
            sh.rows.push_back(std::move(row));
        }
        out.push_back(std::move(sh));
    }
    if (!b.ok || b.at != bytes.size()) return err("无法读取 .xls 文件（读取进程的结果不完整）");
    return out;
}

// libfreexl has crashed, overrun its buffers and asked for gigabytes on
// damaged files, so legacy workbooks are read in a copy of this process with
// its own memory limit and deadline: a failure there ends the copy, and the
// reading answers with a message.
Result<std::vector<Sheet>> read_xls(const fs::path& path) {
    // The container is looked over first: a kind of damage FreeXL reads past
    // its buffers for is refused before FreeXL is handed the file.
    VORLA_CHECK(check_xls_container(path));
    bounded_child::Limits lim;
    lim.memory_budget = 1ULL << 30;
    lim.time = std::chrono::seconds(kXlsReadSeconds);
    lim.max_reply = 512ULL << 20;
    auto o = bounded_child::run(lim, [&](std::string& reply) {
        auto sheets = read_xls_here(path);
        reply = sheets.ok() ? encode_sheets(sheets.value()) : sheets.error();
        return sheets.ok();
    });
    if (o.end == bounded_child::End::Done) return decode_sheets(o.reply);
    if (o.end == bounded_child::End::Refused) return err(o.reply);
    return err("无法读取 .xls 文件（" + bounded_child::describe(o, lim) + "，文件可能已损坏或被刻意构造）");
}

}  // namespace

bool is_date_format(const std::string& code, bool& has_date, bool& has_time) {
    bool d = false, y = false, m = false, h = false, sec = false, elapsed = false, quoted = false;
    for (size_t i = 0; i < code.size(); ++i) {
        char ch = code[i];
        if (ch == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;  // the next character is literal or padding
            continue;
        }
        if (ch == '[') {
            // Elapsed-time codes ([h], [mm], [ss]) are times; colours and conditions are not.
            size_t close = code.find(']', i);
            if (close == std::string::npos) break;
            std::string inner = code.substr(i + 1, close - i - 1);
            for (auto& x : inner) x = static_cast<char>(std::tolower(static_cast<unsigned char>(x)));
            if (!inner.empty() && inner.find_first_not_of("hms") == std::string::npos) elapsed = true;
            i = close;
            continue;
        }
        switch (std::tolower(static_cast<unsigned char>(ch))) {
            case 'd': d = true; break;
            case 'y': y = true; break;
            case 'm': m = true; break;
            case 'h': h = true; break;
            case 's': sec = true; break;
            default: break;
        }
    }
    has_time = h || sec || elapsed;
    // Beside hours or seconds an "m" is minutes unless a day or year is there too.
    has_date = d || y || (m && !has_time);
    return has_date || has_time;
}

std::string serial_date_text(double serial, bool date_part, bool time_part) {
    double whole = std::floor(serial);
    double frac = serial - whole;
    auto secs = static_cast<std::int64_t>(std::llround(frac * 86400.0));
    auto days = static_cast<std::int64_t>(whole);
    if (secs >= 86400) {
        secs -= 86400;
        ++days;
    }
    char buf[64];
    std::string out;
    if (date_part) {
        // The 1900 system counts a 29 February 1900 that never was.
        std::int64_t unix_days = days >= 61 ? days - 25569 : days - 25568;
        int y = 0;
        unsigned m = 0, d = 0;
        if (days == 60) {
            y = 1900;
            m = 2;
            d = 29;
        } else {
            civil_from_days(unix_days, y, m, d);
        }
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
        out = buf;
    }
    if (time_part) {
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(secs / 3600),
                      static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
        out += (out.empty() ? "" : " ") + std::string(buf);
    }
    return out;
}

Result<std::vector<Sheet>> read_workbook(const fs::path& path) {
    bool is_zip = false, is_cfb = false;
    if (!zip_magic(path, is_zip, is_cfb)) return err("无法打开文件");
    if (!is_zip && !is_cfb) return err("不是 Excel 工作簿（.xlsx / .xlsm / .xls）");
    auto book = is_zip ? read_xlsx(path) : read_xls(path);
    if (book.ok()) {
        for (const auto& sh : *book) {
            if (!sh.cut) continue;
            spdlog::warn("工作簿《{}》超出读取上限（共 {} 个单元格、{} MB 文字），自工作表「{}」起其余单元格未读",
                         path.filename().string(), kMaxWorkbookCells, kMaxWorkbookTextBytes >> 20, sh.name);
            break;
        }
    }
    return book;
}

}  // namespace telka_desktop_lib::store::materials
