/*
 * Turns a .docx package into text blocks keyed by paragraph number. read_docx opens the archive,
 * demands the main part, takes styles and numbering if they can be read, and hands the texts to
 * docx_paragraphs, whose entries docx_blocks then groups. The entries come from Walker, which goes
 * through the XML events once with a stack of open paragraphs and one of open tables, as both can
 * nest. A paragraph inside a table cell leaves an empty entry, so an entry's position remains its
 * paragraph number when the blocks are formed.
 */
#include "store/reading/docx.hpp"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>

#include "store/reading/xml_events.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::extract {

namespace {

constexpr const char* kDocumentPart = "word/document.xml";
// How many XML events pass between two looks at the clock.
constexpr uint32_t kDeadlineStride = 4096;
// Tables open inside one another at most this deep. Each level's rendering
// carries every inner one (its pipes escaped once more), so text and time grow
// with the square and the cube of the depth; real documents nest a few levels.
constexpr size_t kMaxTableDepth = 32;

struct ZipCloser {
    zip_t* z = nullptr;
    ~ZipCloser() { if (z) zip_discard(z); }
};

struct ZipEntry {
    zip_file_t* f = nullptr;
    ~ZipEntry() { if (f) zip_fclose(f); }
};

// zip_fread hands out decompressed bytes, so kDocxPartCap applies to what the part expands to and
// not to its size in the archive. A negative count is a failure; zero is the end of the data.
Result<std::vector<uint8_t>> read_entry_capped(zip_file_t* f, std::string_view label) {
    limits::ReadFn rd = [f](uint8_t* buf, size_t n, std::string& error) -> int64_t {
        zip_int64_t got = zip_fread(f, buf, n);
        if (got < 0) error = zip_error_strerror(zip_file_get_error(f));
        return got;
    };
    return limits::read_capped(rd, limits::kDocxPartCap, label);
}

std::string zip_code_text(int code) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    std::string s = zip_error_strerror(&e);
    zip_error_fini(&e);
    return s;
}

uint64_t scalars(std::string_view s) { return util::utf8_length(s); }

struct OpenParagraph {
    std::string text;
    std::string style;
    bool listed = false;
    std::string num_id;
    uint32_t ilvl = 0;
};

// start is the length of the entry list when the table opened, the slot its rendering goes to.
// span belongs to the cell now open and is kept per table, so a nested table cannot disturb it.
struct OpenTable {
    std::vector<std::vector<std::string>> rows;
    size_t start = 0;
    uint32_t span = 1;
};

void append_to_cell(std::string& cell, std::string_view text) {
    if (!cell.empty()) cell.push_back(' ');
    cell.append(text);
}

// Rows shorter than the widest are padded with empty cells, and the first row is followed by the
// rule that makes it the header: rows {a, b} and {c} give "| a | b |", "| --- | --- |" and "| c |
// |", each on its own line, without a final newline.
std::string render_table(std::vector<std::vector<std::string>> rows) {
    size_t cols = 0;
    for (const auto& r : rows) cols = std::max(cols, r.size());
    std::string out;
    for (size_t ri = 0; ri < rows.size(); ++ri) {
        out += "| ";
        for (size_t c = 0; c < cols; ++c) {
            std::string cell;
            if (c < rows[ri].size()) {
                for (char ch : rows[ri][c]) {
                    if (ch == '|') cell += "\\|";
                    else if (ch == '\t' || ch == '\n' || ch == '\r') cell.push_back(' ');
                    else cell.push_back(ch);
                }
            }
            if (c) out += " | ";
            out += util::trim_ws(cell);
        }
        out += " |\n";
        if (ri == 0) {
            out += "| ";
            for (size_t c = 0; c < cols; ++c) out += c ? " | ---" : "---";
            out += " |\n";
        }
    }
    if (!out.empty()) out.pop_back();
    return out;
}

std::optional<uint64_t> parse_u64(std::string_view s) {
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // Stops before v * 10 + 9 could pass UINT64_MAX, so an overlong number gives nothing
        // instead of a wrapped value.
        if (v > (UINT64_MAX - 9) / 10) return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    return v;
}

// Text, style and numbering go to the innermost open paragraph, rows and cells to the innermost
// table. The styles and numbering are held by reference and must outlive the Walker; run gives its
// entries away, so one Walker serves one document.
class Walker {
public:
    Walker(const std::unordered_map<std::string, int>& styles, const Numbering& numbering)
        : styles_(styles), counters_(numbering) {}

    // Malformed XML ends the walk just as the end of input does: the entries finished by then are
    // returned and paragraphs still open are dropped. Passing the deadline or the table depth
    // limit fails the whole call instead.
    Result<std::vector<std::string>> run(std::string_view doc, const limits::Deadline* deadline) {
        xml::EventReader r(doc);
        uint32_t stride = 0;
        for (;;) {
            if (deadline && ++stride >= kDeadlineStride) {
                stride = 0;
                VORLA_CHECK(deadline->check());
            }
            auto ev = r.next();
            if (ev == xml::EventKind::Done || ev == xml::EventKind::Malformed) break;
            if (ev == xml::EventKind::Text) {
                // Text counts only inside a t element, which leaves out white space between tags
                // and the content of other elements such as field codes.
                if (capture_ && fallback_ == 0 && !paras_.empty()) paras_.back().text += r.text();
                continue;
            }
            std::string_view n = r.local_name();
            // Fallback repeats, for older readers, what the Choice beside it already holds, so its
            // text would come out twice. A counter is used because these elements can nest.
            if (n == "Fallback") {
                if (ev == xml::EventKind::Start) ++fallback_;
                else if (fallback_ > 0) --fallback_;
                continue;
            }
            if (fallback_ > 0) continue;
            if (ev == xml::EventKind::Start) {
                if (n == "tbl" && tables_.size() >= kMaxTableDepth)
                    return err("DOCX 表格嵌套超过 " + std::to_string(kMaxTableDepth) + " 层，疑似恶意构造，已拒绝解析");
                start(n, r);
            } else {
                end(n);
                // Closing a table is where the work is (its rendering is built and
                // copied into the cell around it): the clock is read at each one.
                if (n == "tbl" && deadline) VORLA_CHECK(deadline->check());
            }
        }
        return std::move(entries_);
    }

private:
    void start(std::string_view n, const xml::EventReader& r) {
        OpenParagraph* p = paras_.empty() ? nullptr : &paras_.back();
        OpenTable* t = tables_.empty() ? nullptr : &tables_.back();
        if (n == "p") {
            // Pushed on top of any paragraph already open, as a text box inside a paragraph has
            // paragraphs of its own. The inner one closes first, so its entry comes earlier.
            paras_.emplace_back();
        } else if (n == "t") {
            capture_ = true;
        } else if (n == "tab") {
            if (p) p->text.push_back('\t');
        } else if (n == "br" || n == "cr") {
            if (p) p->text.push_back('\n');
        } else if (n == "pStyle") {
            if (p) p->style = r.attr("val");
        } else if (n == "numPr") {
            if (p && !p->listed) {
                p->listed = true;
                p->num_id.clear();
                p->ilvl = 0;
            }
        } else if (n == "numId") {
            if (p && p->listed) p->num_id = r.attr("val");
        } else if (n == "ilvl") {
            if (p && p->listed) {
                auto v = parse_u64(r.attr("val"));
                p->ilvl = (v && *v <= UINT32_MAX) ? static_cast<uint32_t>(*v) : 0;
            }
        } else if (n == "tbl") {
            tables_.push_back(OpenTable{{}, entries_.size(), 1});
        } else if (n == "tr") {
            if (t) t->rows.emplace_back();
        } else if (n == "tc") {
            if (t) {
                t->span = 1;
                if (!t->rows.empty()) t->rows.back().emplace_back();
            }
        } else if (n == "gridSpan") {
            if (t) {
                auto v = parse_u64(r.attr("val"));
                t->span = (!v || *v == 0) ? 1 : static_cast<uint32_t>(std::min<uint64_t>(*v, kMaxGridSpan));
            }
        }
    }

    void end(std::string_view n) {
        if (n == "p") {
            close_paragraph();
        } else if (n == "t") {
            capture_ = false;
        } else if (n == "tbl") {
            close_table();
        } else if (n == "tc") {
            if (!tables_.empty()) {
                OpenTable& t = tables_.back();
                if (t.span > 1 && !t.rows.empty()) {
                    // A merged cell gets span - 1 empty cells after it, so later cells stay under
                    // their own columns: a span of 3 adds two. Done at the end tag because the
                    // text must first go into the cell itself, the last one of the row.
                    for (uint32_t k = 1; k < t.span; ++k) t.rows.back().emplace_back();
                }
                t.span = 1;
            }
        }
    }

    // Builds the line from heading marks, list prefix and trimmed text, in that order. trimmed
    // points into p.text, so p must live until the line is complete.
    void close_paragraph() {
        if (paras_.empty()) return;
        OpenParagraph p = std::move(paras_.back());
        paras_.pop_back();
        std::string_view trimmed = util::trim_ws(p.text);
        std::optional<int> level;
        if (!p.style.empty()) {
            auto s = styles_.find(p.style);
            // The table holds just the styles that resolved to a level, so an id missing from it,
            // or a document whose styles part was not read, is judged by its own spelling:
            // "Heading1" gives 1.
            level = s != styles_.end() ? std::optional<int>(s->second) : heading_level(p.style);
        }
        std::optional<std::string> prefix;
        // Called even when the paragraph has no text, since this call also advances the counter
        // and later items depend on it.
        if (p.listed) prefix = counters_.prefix(p.num_id, p.ilvl);
        // A paragraph of a table cell is part of the cell's text: a heading style
        // there ("大写：" styled 标题 3 under "小写：") is no level of the document,
        // and its mark would stand in the middle of the row.
        const bool in_cell = !tables_.empty() && !tables_.back().rows.empty() && !tables_.back().rows.back().empty();
        std::string line;
        if (!trimmed.empty()) {
            if (level && !in_cell) line.append(static_cast<size_t>(std::min(*level, 6)), '#').push_back(' ');
            if (prefix) line.append(*prefix).push_back(' ');
            line.append(trimmed);
        }
        if (in_cell) {
            // The empty entry keeps the count of paragraphs right. The table's first one is later
            // filled by close_table.
            entries_.emplace_back();
            if (!line.empty()) append_to_cell(tables_.back().rows.back().back(), line);
            return;
        }
        entries_.push_back(std::move(line));
    }

    void close_table() {
        if (tables_.empty()) return;
        OpenTable t = std::move(tables_.back());
        tables_.pop_back();
        std::vector<std::vector<std::string>> rows;
        for (auto& r : t.rows) {
            if (!r.empty()) rows.push_back(std::move(r));
        }
        if (rows.empty()) return;
        std::string rendering = render_table(std::move(rows));
        // The finished table is off the stack by now, so this asks about the table around it. A
        // cell is one line, hence the line breaks become spaces.
        if (!tables_.empty() && !tables_.back().rows.empty() && !tables_.back().rows.back().empty()) {
            for (char& c : rendering) {
                if (c == '\n') c = ' ';
            }
            append_to_cell(tables_.back().rows.back().back(), rendering);
            return;
        }
        // Fills the placeholder of the table's first paragraph: opened at 5 entries and holding
        // four paragraphs, the table lands in entry 5 and entries 6 to 8 stay empty. A table that
        // recorded no paragraph has no placeholder and is appended.
        if (t.start < entries_.size()) entries_[t.start] = std::move(rendering);
        else entries_.push_back(std::move(rendering));
    }

    const std::unordered_map<std::string, int>& styles_;
    ListCounters counters_;
    std::vector<OpenParagraph> paras_;
    std::vector<OpenTable> tables_;
    std::vector<std::string> entries_;
    uint32_t fallback_ = 0;
    bool capture_ = false;
};

}  // namespace

Result<std::vector<std::string>> docx_paragraphs(std::string_view document_xml,
                                                 const std::optional<std::string>& styles_xml,
                                                 const std::optional<std::string>& numbering_xml,
                                                 const limits::Deadline* deadline) {
    std::unordered_map<std::string, int> styles;
    if (styles_xml) styles = parse_styles(*styles_xml);
    Numbering numbering;
    if (numbering_xml) numbering = parse_numbering(*numbering_xml);
    Walker w(styles, numbering);
    return w.run(document_xml, deadline);
}

// Entries are never split: a block closes after the entry that takes it to kDocxBlockChars or past
// it, so a block can be longer. Entries of 1500 and 1499 characters make 1501 + 1500 = 3001 with
// their line ends and close a block.
ExtractedDoc docx_blocks(const std::vector<std::string>& entries) {
    ExtractedDoc doc;
    doc.kind = "docx";
    ExtractedPage block;
    block.page = 1;
    uint64_t a = 0, total = 0, consumed = 0;
    std::string wraps;  // one mark per line of the block's text, kept when a line break was typed
    bool typed = false;
    for (const auto& e : entries) {
        ++consumed;
        if (e.empty()) continue;
        uint64_t n = scalars(e);
        block.text += e;
        block.text.push_back('\n');
        // A line break typed inside a paragraph (Shift+Enter) ends a line that
        // the paragraph goes on from: 'b'; every other line '?' (not measured).
        // A table's rendering has its rows on lines of their own, none typed.
        const bool table = e.starts_with("| ");
        for (char c : e)
            if (c == '\n') wraps.push_back(table ? '?' : 'b'), typed = typed || !table;
        wraps.push_back('?');
        a += n + 1;
        total += n;
        if (a >= kDocxBlockChars) {
            block.char_count = a;
            if (typed) block.wraps = std::move(wraps);
            wraps.clear(), typed = false;
            doc.pages.push_back(std::move(block));
            block = ExtractedPage{};
            // Empty entries were counted too, so this is a paragraph number: a block closed by
            // entry 12 is followed by one numbered 13, even if entry 13 is empty.
            block.page = static_cast<uint32_t>(std::min<uint64_t>(consumed + 1, UINT32_MAX));
            a = 0;
        }
    }
    if (!util::is_blank(block.text)) {
        block.char_count = a;
        if (typed) block.wraps = std::move(wraps);
        doc.pages.push_back(std::move(block));
    }
    if (doc.pages.empty()) doc.pages.push_back(ExtractedPage{1, "", 0, ""});
    doc.page_count = static_cast<uint32_t>(doc.pages.size());
    doc.char_count = total;
    return doc;
}

// A part that gives nothing does not stop read_docx: without styles, headings are recognised by
// style id alone, and without numbering no list prefixes are made.
std::optional<std::string> read_optional_part(zip* archive, const char* part_name) {
    ZipEntry e{zip_fopen(archive, part_name, 0)};
    if (!e.f) return std::nullopt;
    auto bytes = read_entry_capped(e.f, part_name);
    if (!bytes.ok()) {
        spdlog::warn("DOCX 的 {} 读取失败（{}），本次不还原标题层级/自动编号", part_name, bytes.error());
        return std::nullopt;
    }
    std::string text(bytes.value().begin(), bytes.value().end());
    if (!util::utf8_valid(text)) return std::nullopt;
    return text;
}

bool is_docx_package(const fs::path& path) {
    int code = 0;
    ZipCloser z{zip_open(path.c_str(), ZIP_RDONLY, &code)};
    if (!z.z) return false;
    ZipEntry e{zip_fopen(z.z, kDocumentPart, 0)};
    return e.f != nullptr;
}

Result<ExtractedDoc> read_docx(const fs::path& path, const job::JobHandle<job::StepProgress>& job) {
    VORLA_CHECK(job::check_cancelled(job));
    // Started before the file is opened, so the time spent reading and unpacking counts against
    // the same limit as the walk.
    auto deadline = limits::Deadline::starting_now(std::chrono::seconds(limits::kWordParseSeconds));
    job::emit_progress(job, job::StepProgress::make("extract", 0, 0, "正在读取 Word 文档…", 5));

    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err(std::string("打开 DOCX 失败: ") + std::strerror(errno));
    int code = 0;
    // On success the archive takes over fd and closes it; on failure fd still belongs to this
    // function, hence the close below.
    ZipCloser z{zip_fdopen(fd, ZIP_RDONLY, &code)};
    if (!z.z) {
        ::close(fd);
        return err("解压 DOCX 失败: " + zip_code_text(code));
    }
    std::string document;
    {
        ZipEntry e{zip_fopen(z.z, kDocumentPart, 0)};
        if (!e.f) return err(std::string("DOCX 缺 word/document.xml: ") + zip_strerror(z.z));
        VORLA_TRY(auto bytes, read_entry_capped(e.f, "DOCX 的 word/document.xml"));
        document.assign(bytes.begin(), bytes.end());
    }
    if (!util::utf8_valid(document)) {
        // Name the first bad byte, as a decoder would.
        size_t i = 0, bad = 0;
        while (i < document.size()) {
            size_t from = i;
            // utf8_next gives U+FFFD for bytes it cannot decode, but the text may also hold a
            // properly encoded U+FFFD, so the bytes just consumed are checked again before they
            // are named.
            if (util::utf8_next(document, i) == 0xFFFD && !util::utf8_valid(document.substr(from, i - from))) {
                bad = from;
                break;
            }
        }
        return err("document.xml 不是 UTF-8 文本: invalid utf-8 sequence at byte " + std::to_string(bad));
    }
    auto styles = read_optional_part(z.z, "word/styles.xml");
    auto numbering = read_optional_part(z.z, "word/numbering.xml");
    VORLA_CHECK(job::check_cancelled(job));

    VORLA_TRY(auto entries, docx_paragraphs(document, styles, numbering, &deadline));
    // A walk of fewer than 4096 events without tables does not look at the clock, so it is read
    // once more here.
    VORLA_CHECK(deadline.check());
    ExtractedDoc doc = docx_blocks(entries);
    job::emit_progress(job, job::StepProgress::make(
                                "extract", doc.page_count, doc.page_count,
                                "原文读取完成，共 " + std::to_string(entries.size()) + " 段（按每 " +
                                    std::to_string(kDocxBlockChars) + " 字切成 " + std::to_string(doc.page_count) +
                                    " 个段落块定位）",
                                35));
    return doc;
}

}  // namespace telka_desktop_lib::store::extract
