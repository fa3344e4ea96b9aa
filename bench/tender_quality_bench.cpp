// How right the reading of real tenders is: the twelve published tenders of
// shared/fixtures/tenders (t01–t07, n01–n05), each read by the product's own
// readers, held against our key to them (tests/support/tender_key*). A tender
// that comes as a package (the key names a folder of further files) is read
// file by file, as a project's tender files are (formtpl::files_forms, each file
// under its name: a file named as a form is that form). Per tender and in total:
//   veto     items of the key's veto / invalid-bid lists kept by the clause scan (head and item both in its text)
//   bad      stored veto / ★ items that are no veto: a sentence the key names as none, a negated or another
//            sheet's invalidity, a contents line or a bare head
//   quotes   stored quotes that stand word for word on their page
//   forms    the key's response forms named in the suggested outline (business, qualification, technical or
//            price list; a price form in the price list only)
//   price    the key's price forms among them
//   by list  where the found forms stand: business / qualification / technical / price
//   junk     business outline entries that name none of the key's forms
//   header   lines of the running header left in the text
//   marks    Word heading marks ("# ") left in stored clauses, quotes, the outline and the forms' lines
//   chapter  forms the structure found under the format chapter
// The table is printed once; the counters carry the totals. With
// VORLA_STRUCTURE_DUMP=<dir> each tender's structure tree (<name>.tree.txt), its
// paragraphs (<name>.blocks.txt) and lines (<name>.lines.txt) are written there too; VORLA_TENDERS=t01,n02 measures those only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/bid/outline.hpp"
#include "store/reading/extract.hpp"
#include "store/reading/pdfium.hpp"
#include "store/rules/rules.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/tender_lines.hpp"
#include "support/pdf_maker.hpp"
#include "support/tender_key.hpp"
#include "util/utf8.hpp"

using namespace telka_desktop_lib;
namespace fs = std::filesystem;
namespace st = store::structure;

namespace {

struct Row {
    std::string file;
    bool read = false;
    int veto = 0, veto_of = 0, bad = 0, quotes = 0, quotes_ok = 0;
    int forms = 0, forms_of = 0, price = 0, price_of = 0, junk = 0, header = 0, marks = 0, chapter = 0;
    int in_list[4] = {0, 0, 0, 0};  // found forms by the outline list that names them
};

// The files of a tender: the one the key names, then those of its package's folder (by name).
std::vector<fs::path> tender_files(const vorla_test::TenderKey& key, const fs::path& dir) {
    std::vector<fs::path> files{dir / key.file};
    if (key.attachments.empty()) return files;
    std::vector<fs::path> more;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / key.attachments, ec))
        if (e.is_regular_file()) more.push_back(e.path());
    std::sort(more.begin(), more.end());
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

bool has_mark(std::string_view s) {
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t nl = s.find('\n', start);
        std::string_view line = util::trim_ws(s.substr(start, nl == std::string_view::npos ? s.size() - start : nl - start));
        if (st::heading_mark(line) > 0) return true;
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return false;
}

bool contains_compact(const std::string& hay, const std::string& needle) {
    return vorla_test::key_compact(hay).find(vorla_test::key_compact(needle)) != std::string::npos;
}

void dump(const fs::path& dir, const std::string& name, const st::TenderStructure& s,
          const std::vector<store::rules::InvalidClause>& clauses, const store::outline::Suggestion& sug,
          const std::vector<store::formtpl::ResponsePart>& parts) {
    std::ofstream out(dir / (name + ".tree.txt"));
    auto list = [&](const char* what, const std::vector<std::string>& titles) {
        out << "== " << what << ":";
        for (const auto& t : titles) out << " " << t << ";";
        out << "\n";
    };
    list("business", sug.business);
    list("qualification", sug.qualification);
    list("technical", sug.technical);
    list("price", sug.price);
    for (const auto& p : parts) {
        out << "-- form [" << p.section << "] " << p.title << " (" << static_cast<int>(p.kind) << ", " << p.lines.size()
            << " lines)\n";
        for (const auto& l : p.lines) out << "     " << util::take_chars(l, 80) << "\n";
    }
    for (const auto& c : clauses)
        out << "clause p" << c.page << " [" << c.mark << "] " << util::take_chars(c.text, 120) << "\n";
    for (std::size_t i = 1; i < s.nodes.size(); ++i) {
        const auto& n = s.nodes[i];
        out << std::string(static_cast<std::size_t>(n.depth) * 2, ' ') << "[" << st::scheme_name(n.num.scheme) << " "
            << n.num.label << "] p" << s.blocks[n.block].page << " " << util::take_chars(n.title, 60) << "\n";
    }
    // Every paragraph as the structure reads it: page, kind (t: table row with its cell count, c: contents, f:
    // furniture lines in it), number, owner node, text.
    std::ofstream bl(dir / (name + ".blocks.txt"));
    for (std::size_t b = 0; b < s.blocks.size(); ++b) {
        const auto& k = s.blocks[b];
        bl << b << " p" << k.page << " " << (k.table_row ? "t" + std::to_string(k.cells) : std::string("-"))
           << (k.contents ? "c" : "") << " [" << st::scheme_name(k.num.scheme) << " " << k.num.label << "] n" << k.node
           << " o" << k.owner << " " << util::take_chars(k.text, 160) << "\n";
    }
    std::ofstream ln(dir / (name + ".lines.txt"));
    for (std::size_t i = 0; i < s.lines.size(); ++i)
        ln << i << " p" << s.lines[i].page << (s.lines[i].furniture ? " F " : " ") << s.lines[i].text << "\n";
    if (s.format) {
        out << "\n== format chapter: " << s.nodes[static_cast<std::size_t>(s.format->node)].title << "\n";
        for (const auto& f : s.format->forms) out << "  [" << f.group << "] " << f.title << "\n";
    }
}

Row measure(const vorla_test::TenderKey& key, const fs::path& dir) {
    Row r;
    r.file = key.file + (key.attachments.empty() ? "" : " +files");
    auto doc = store::extract::extract_document(dir / key.file);
    if (!doc.ok() || !key.readable) return r;
    r.read = true;
    // The package's further files go with the main one, as a project's tender files do.
    std::vector<store::extract::ExtractedDoc> docs;
    docs.push_back(std::move(*doc));
    // (A file that cannot be read keeps its place as an empty text, so each text keeps its file's name.)
    for (const auto& f : tender_files(key, dir))
        if (f != dir / key.file) {
            auto more = store::extract::extract_document(f);
            docs.push_back(more.ok() ? std::move(*more) : store::extract::ExtractedDoc{});
        }
    std::vector<store::rules::InvalidClause> clauses;
    std::vector<store::clauses::TenderLine> lines;
    std::vector<store::formtpl::FileLines> texts;  // file by file, named, as a project's forms are read
    const auto files = tender_files(key, dir);
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const auto& d = docs[i];
        auto stage = store::rules::run_rule_stage(d);
        clauses.insert(clauses.end(), stage.clauses.begin(), stage.clauses.end());
        auto more = store::clauses::tender_lines_of(d);
        lines.insert(lines.end(), more.begin(), more.end());
        texts.push_back({i < files.size() ? files[i].filename().string() : "", "main", std::move(more)});
    }
    for (const auto& list : key.veto_lists)
        for (const auto& item : list.items) {
            ++r.veto_of;
            for (const auto& c : clauses)
                if (contains_compact(c.text, item) && contains_compact(c.text, list.head)) {
                    ++r.veto;
                    break;
                }
        }
    for (const auto& c : clauses) {
        bool bad = store::rules::is_contents_line(c.text) || c.text.ends_with("：") || c.text.ends_with(":");
        for (const auto& no : key.not_veto) bad = bad || contains_compact(c.text, no);
        r.bad += bad;
        r.marks += has_mark(c.text) || has_mark(c.quote);
        ++r.quotes;
        auto verbatim = [&] {
            for (const auto& d : docs)
                for (const auto& p : d.pages)
                    if (p.page == c.page && p.text.find(c.quote) != std::string::npos) return true;
            return false;
        };
        r.quotes_ok += verbatim();
    }
    auto parts = store::formtpl::files_forms(texts);
    auto sug = store::outline::suggest(lines, parts, {});
    const std::vector<std::string>* lists[4] = {&sug.business, &sug.qualification, &sug.technical, &sug.price};
    // A price form counts in the price list only.
    for (const auto& f : key.forms) {
        ++r.forms_of;
        r.price_of += f.price;
        for (int l = f.price ? 3 : 0; l < 4; ++l) {
            bool found = false;
            for (const auto& e : *lists[l]) found = found || vorla_test::names_form(e, f);
            if (!found) continue;
            ++r.forms;
            r.price += f.price;
            ++r.in_list[l];
            break;
        }
    }
    for (const auto& e : sug.business) {
        bool named = false;
        for (const auto& f : key.forms) named = named || vorla_test::names_form(e, f);
        r.junk += !named;
        r.marks += has_mark(e);
    }
    for (const auto& part : parts) {
        r.marks += has_mark(part.title);
        for (const auto& l : part.lines) r.marks += has_mark(l);
    }
    if (!key.header.empty())
        for (const auto& p : docs.front().pages)
            for (std::string_view l : store::rules::collect_split(p.text))
                r.header += vorla_test::key_compact(std::string(l)) == key.header;
    auto tree = st::read_structure(docs.front());
    if (tree.format) r.chapter = static_cast<int>(tree.format->forms.size());
    if (const char* d = std::getenv("VORLA_STRUCTURE_DUMP")) dump(d, fs::path(key.file).stem().string(), tree, clauses, sug, parts);
    return r;
}

void print(const std::vector<Row>& rows) {
    std::printf("\n| tender | veto kept | bad stored | quotes verbatim | forms | by list b/q/t/p | price forms | junk | header lines | marks | chapter forms |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    Row t;
    t.file = "total";
    for (const auto& r : rows) {
        if (!r.read) {
            std::printf("| %s | text unusable or not read | | | | | | | | | |\n", r.file.c_str());
            continue;
        }
        std::printf("| %s | %d/%d | %d | %d/%d | %d/%d | %d/%d/%d/%d | %d/%d | %d | %d | %d | %d |\n", r.file.c_str(), r.veto,
                    r.veto_of, r.bad, r.quotes_ok, r.quotes, r.forms, r.forms_of, r.in_list[0], r.in_list[1], r.in_list[2],
                    r.in_list[3], r.price, r.price_of, r.junk, r.header, r.marks, r.chapter);
        for (int l = 0; l < 4; ++l) t.in_list[l] += r.in_list[l];
        t.veto += r.veto, t.veto_of += r.veto_of, t.bad += r.bad, t.quotes_ok += r.quotes_ok, t.quotes += r.quotes;
        t.forms += r.forms, t.forms_of += r.forms_of, t.price += r.price, t.price_of += r.price_of, t.junk += r.junk;
        t.header += r.header, t.marks += r.marks, t.chapter += r.chapter;
    }
    std::printf("| **total** | %d/%d (%.1f %%) | %d | %d/%d | %d/%d (%.1f %%) | %d/%d/%d/%d | %d/%d | %d | %d | %d | %d |\n\n",
                t.veto, t.veto_of, t.veto_of ? 100.0 * t.veto / t.veto_of : 0.0, t.bad, t.quotes_ok, t.quotes, t.forms,
                t.forms_of, t.forms_of ? 100.0 * t.forms / t.forms_of : 0.0, t.in_list[0], t.in_list[1], t.in_list[2],
                t.in_list[3], t.price, t.price_of, t.junk, t.header, t.marks, t.chapter);
}

void BM_TenderQuality(benchmark::State& state) {
    fs::path dir = vorla_test::shared_tenders_dir();
    if (dir.empty()) {
        state.SkipWithError("the shared tenders are not there (set VORLA_SHARED_TENDERS)");
        return;
    }
    store::pdfium::set_resource_dir(vorla_test::build_resources_dir());
    store::pdfium::ensure_bound();
    std::vector<Row> rows;
    for (auto _ : state) {
        rows.clear();
        for (const auto& key : vorla_test::all_tender_keys()) {
            // VORLA_TENDERS=t01,n02 measures those only.
            if (const char* only = std::getenv("VORLA_TENDERS");
                only && *only && std::string(only).find(fs::path(key.file).stem().string()) == std::string::npos)
                continue;
            rows.push_back(measure(key, dir));
        }
    }
    print(rows);
    int veto = 0, of = 0, bad = 0, marks = 0;
    for (const auto& r : rows) veto += r.veto, of += r.veto_of, bad += r.bad, marks += r.marks;
    state.counters["veto_share"] = of ? double(veto) / of : 0;
    state.counters["bad_stored"] = bad;
    state.counters["marks_left"] = marks;
}
BENCHMARK(BM_TenderQuality)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
