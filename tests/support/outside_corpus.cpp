#include "support/outside_corpus.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "store/formtpl/parts.hpp"
#include "store/reading/extract.hpp"
#include "store/rules/structure.hpp"
#include "store/rules/tender_lines.hpp"
#include "support/command_env.hpp"
#include "support/exported_text.hpp"
#include "support/fake_model_server.hpp"
#include "support/lo_tender.hpp"
#include "support/shell.hpp"
#include "support/tender_key.hpp"

namespace vorla_test {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::vector<std::string> strings(const json& j) {
    std::vector<std::string> out;
    if (j.is_array())
        for (const auto& s : j) out.push_back(s.get<std::string>());
    return out;
}

std::string compact(const std::string& s) { return key_compact(s); }
bool holds(const std::string& hay, const std::string& needle) { return compact(hay).find(compact(needle)) != std::string::npos; }

// The company, its people and the values the blanks ask for.
const std::map<std::string, std::string> kBidder = {
    {"company", "测试科技有限公司"}, {"legal", "张三"},         {"agent", "李四"},
    {"agentPost", "销售经理"},       {"address", "杭州市西湖区文三路100号"}, {"creditCode", "91330100MA2XXXXX1X"}};

// A chapter's text as a reader sees it: tags dropped, blanks removed.
std::string plain(const std::string& html) {
    std::string out;
    bool tag = false;
    for (char c : html) {
        if (c == '<') tag = true;
        else if (c == '>') tag = false;
        else if (!tag) out += c;
    }
    for (auto [from, to] : {std::pair<const char*, const char*>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", " "}})
        for (std::size_t at; (at = out.find(from)) != std::string::npos;) out.replace(at, std::strlen(from), to);
    return compact(out);
}

// The structure the product reads in the file: its tree and its format chapter's forms.
void dump_structure(const fs::path& file, std::ostream& out) {
    namespace st = telka_desktop_lib::store::structure;
    auto doc = telka_desktop_lib::store::extract::extract_document(file);
    if (!doc.ok()) return;
    auto lines = telka_desktop_lib::store::clauses::tender_lines_of(*doc);
    auto tree = st::read_structure(lines);
    out << "\n== structure\n";
    for (std::size_t i = 1; i < tree.nodes.size(); ++i) {
        const auto& n = tree.nodes[i];
        out << std::string(static_cast<std::size_t>(n.depth) * 2, ' ') << "[" << st::scheme_name(n.num.scheme) << " "
            << n.num.label << "] k" << static_cast<int>(n.kind) << " p" << tree.blocks[n.block].page << " " << n.title.substr(0, 90)
            << "\n";
    }
    if (tree.format) {
        out << "\n== format chapter: " << tree.nodes[static_cast<std::size_t>(tree.format->node)].title << "\n";
        for (const auto& f : tree.format->forms) out << "  [" << f.group << "] " << f.title << "\n";
        out << "\n== format chapter's paragraphs\n";
        for (std::size_t b = tree.format->first; b < tree.format->end && b < tree.blocks.size(); ++b) {
            const auto& blk = tree.blocks[b];
            out << "  " << b << (blk.table_row ? " |" : " .") << static_cast<int>(blk.mark_level) << " p" << blk.page << " "
                << blk.text.substr(0, 80) << "\n";
        }
    }
    for (const auto& p : telka_desktop_lib::store::formtpl::response_parts(lines))
        out << "-- part [" << p.section << "] " << p.title << " (" << static_cast<int>(p.kind) << ", " << p.lines.size() << " lines)\n";
}

}  // namespace

std::string OutsideTender::fact(const std::string& key) const {
    for (const auto& [k, v] : facts)
        if (k == key) return v;
    return "";
}

std::vector<std::string> outside_sets() {
    std::vector<std::pair<std::pair<int, std::string>, std::string>> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::path(VORLA_TESTS_DIR) / "support" / "tender_sets", ec)) {
        const std::string name = e.path().filename().string();
        if (!e.is_directory() || name == "shared") continue;
        int rank = 1 << 20;  // other folders after the numbered sets, by name
        if (name == "outside") rank = 0;
        else if (name == "heldout") rank = 1;
        else if (name.starts_with("heldout") && name.size() > 7 && name.find_first_not_of("0123456789", 7) == std::string::npos)
            rank = std::stoi(name.substr(7));
        found.push_back({{rank, name}, name});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

OutsideCorpus make_outside_corpus(const fs::path& dir, const std::string& set) {
    OutsideCorpus c;
    c.dir = dir;
    if (!fs::exists("/usr/bin/python3") || run_capture("/usr/bin/python3 -c 'import docx' 2>&1").first != 0) {
        c.error = "python-docx is not installed";
        return c;
    }
    if (run_capture("command -v soffice >/dev/null 2>&1").first != 0) {
        c.error = "LibreOffice is not installed";
        return c;
    }
    const std::string support = std::string(VORLA_TESTS_DIR) + "/support/";
    auto [rc, out] = run_capture("/usr/bin/python3 " + shell_quote(support + "outside_tenders.py") + " " +
                                 shell_quote(support + "tender_sets/" + set) + " " + shell_quote(dir.string()) + " 2>&1");
    if (rc != 0) {
        c.error = "the generator failed: " + out;
        return c;
    }
    std::ifstream in(dir / "key.json");
    json keys = json::parse(in);
    for (const auto& k : keys) {
        OutsideTender t;
        t.name = k["name"], t.file = k["file"], t.shape = k["shape"], t.header = k["header"];
        t.parts = strings(k.value("parts", json::array()));
        for (const char* f : {"projectName", "projectCode", "purchaser", "agency", "bidDeadline", "openTime", "budgetYuan",
                              "priceCapYuan", "depositYuan"})
            t.facts.emplace_back(f, k["facts"][f].get<std::string>());
        for (const auto& l : k["veto"]) t.veto.push_back({l["head"], strings(l["items"])});
        t.not_veto = strings(k["not_veto"]);
        t.star = strings(k["star"]);
        for (const auto& f : k["forms"]) t.forms.push_back({f["title"], f.value("price", false)});
        t.also = strings(k["also"]);
        t.not_forms = strings(k["not_forms"]);
        for (const auto& b : k["blanks"]) {
            OutsideBlankForm bf;
            bf.form = b["form"];
            bf.beyond = strings(b["beyond"]);
            for (const auto& x : b["blanks"]) bf.blanks.push_back({x[0], x[1], x.size() > 2 ? x[2].get<std::string>() : ""});
            t.blanks.push_back(std::move(bf));
        }
        c.tenders.push_back(std::move(t));
    }
    return c;
}

OutsideRoad::OutsideRoad(CommandEnv& env, test_support::FakeModelServer& srv, std::string cli)
    : env_(env), srv_(srv), cli_(std::move(cli)) {}

namespace {

struct Cli {
    CommandEnv& env;
    const std::string& path;
    std::vector<std::string>& notes;
    json operator()(const std::string& command, const json& args) {
        auto r = env.run_cli(path, command, args.dump(), {});
        if (r.code != 0) {
            notes.push_back(command + " failed: " + r.err.substr(0, 300));
            return json();
        }
        return r.out.empty() ? json() : json::parse(r.out);
    }
};

// The keys give amounts in whole yuan (cents dropped, as the sets' docstrings say); the product keeps
// a stated amount's cents ("1234.5元" is 1234.50). A value whose yuan are the key's is the key's amount.
bool same_whole_yuan(const std::string& key, const std::string& got, const std::string& want) {
    if (!key.ends_with("Yuan")) return false;
    const auto dot = got.find('.');
    if (dot == std::string::npos || dot == 0 || got.substr(0, dot) != want) return false;
    return got.find_first_not_of("0123456789", dot + 1) == std::string::npos;
}

// The first entry of the lists that names the form.
std::string entry_for(const json& suggestion, const std::string& form, std::string* doc_type) {
    for (const char* list : {"business", "price", "qualification"})
        for (const auto& e : suggestion[list])
            if (holds(e.get<std::string>(), form)) {
                *doc_type = std::string(list) == "price" ? "price" : "business";
                return e;
            }
    return "";
}

}  // namespace

OutsideRow OutsideRoad::grade(const OutsideTender& t, const fs::path& file) {
    OutsideRow row;
    row.name = t.name;
    row.shape = t.shape;
    Cli cli{env_, cli_, row.notes};
    if (!company_id_) {
        json company{{"name", kBidder.at("company")}, {"creditCode", kBidder.at("creditCode")}, {"legalPerson", kBidder.at("legal")},
                     {"regCapital", ""}, {"address", kBidder.at("address")}, {"businessScope", ""}, {"licenseImage", ""}};
        company_id_ = cli("company_create", {{"input", company}}).get<long long>();
        cli("company_set_default", {{"id", company_id_}});
        agent_id_ = cli("staff_create", {{"companyId", company_id_},
                                         {"input", {{"name", kBidder.at("agent")}, {"title", kBidder.at("agentPost")},
                                                    {"idCard", "330106199001011234"}, {"socialSecurity", ""}, {"certInfo", ""},
                                                    {"contractInfo", ""}}}})
                        .get<long long>();
    }
    json input{{"code", ""},  {"name", "外来招标 " + std::to_string(++n_)}, {"category", ""}, {"deadline", nullptr},
               {"owner", ""}, {"stage", ""}, {"status", ""}, {"budget", nullptr}, {"remark", ""}};
    auto project = cli("tender_create_project", {{"input", input}});
    if (!project.is_number()) return row;
    cli("tender_set_company", {{"id", project}, {"companyId", company_id_}});
    cli("bid_team_save", {{"projectId", project}, {"slots", json::array({{{"role", "授权代表"}, {"staffId", agent_id_}}})}});
    auto saved = cli("tender_save_file", {{"projectId", project}, {"fileKind", "tender"}, {"srcPath", file.string()}});
    if (!saved.is_object()) return row;
    auto file_id = saved["file"]["id"];
    if (cli("tender_parse_file", {{"fileId", file_id}, {"confirmScanned", true}, {"confirmCost", true},
                                  {"onProgress", "__CHANNEL__:1"}})
            .is_null()) {
        row.error = "parse failed";
        return row;
    }
    // The package's further files go to the project as tender files too, the way a bid writer adds
    // the forms or the contract that came beside the main file.
    for (const auto& part : t.parts) {
        auto more = cli("tender_save_file", {{"projectId", project}, {"fileKind", "tender"}, {"srcPath", (file.parent_path() / part).string()}});
        if (!more.is_object() || cli("tender_parse_file", {{"fileId", more["file"]["id"]}, {"confirmScanned", true}, {"confirmCost", true},
                                                           {"onProgress", "__CHANNEL__:1"}})
                                     .is_null())
            row.notes.push_back("the package's file " + part + " was not taken in");
    }

    // Key facts, as stored with the file.
    std::map<std::string, std::string> facts;
    for (const auto& f : cli("tender_list_files", {{"projectId", project}})) {
        if (f["id"] != file_id) continue;  // the main file's facts, the ones applied to the project
        std::string text = f["factsJson"];
        if (text.empty()) continue;
        json kf = json::parse(text);  // named: a range over a temporary's member dangles
        for (const auto& k : kf["facts"]) facts[k["key"]] = k["value"];
    }
    for (const auto& [key, want] : t.facts) {
        auto got = facts.find(key);
        if (want.empty()) {
            ++row.not_stated;
            if (got != facts.end()) ++row.proposed, row.notes.push_back(key + " proposed though not stated: «" + got->second + "»");
            continue;
        }
        ++row.stated;
        if (got == facts.end()) ++row.facts_missing, row.notes.push_back(key + " missing (" + want + ")");
        else if (got->second == want || same_whole_yuan(key, got->second, want)) ++row.facts_right;
        else ++row.facts_wrong, row.notes.push_back(key + " WRONG «" + got->second + "» for " + want);
    }

    // Veto and ★ items.
    std::vector<std::pair<std::string, std::string>> items;  // markKind, content
    for (const auto& r : cli("tender_list_parse_results", {{"projectId", project}})) {
        if (r["category"] != "invalid") continue;
        auto extra = json::parse(r["extraJson"].get<std::string>(), nullptr, false);
        std::string kind = extra.is_object() ? extra.value("markKind", "") : "";
        items.emplace_back(kind, r["content"].get<std::string>());
    }
    for (const auto& list : t.veto)
        for (const auto& item : list.items) {
            ++row.veto_of;
            bool kept = false;
            for (const auto& [kind, text] : items) kept = kept || (holds(text, item) && holds(text, list.head));
            row.veto += kept;
            if (!kept) row.notes.push_back("veto item lost: " + item);
        }
    for (const auto& s : t.star) {
        ++row.star_of;
        bool kept = false;
        for (const auto& [kind, text] : items) kept = kept || (kind == "star" && holds(text, s));
        row.star += kept;
        if (!kept) row.notes.push_back("★ item lost: " + s);
    }
    for (const auto& [kind, text] : items) {
        bool bad = false;
        for (const auto& no : t.not_veto) bad = bad || holds(text, no);
        if (bad) ++row.bad, row.notes.push_back("stored though no veto: " + text.substr(0, 120));
    }

    // The facts go to the project, as the writer applies them; then the outline.
    cli("tender_apply_facts", {{"fileId", file_id}, {"fields", {"code", "name"}}});
    auto s = cli("bid_outline_suggest", {{"projectId", project}});
    if (!s.is_object()) return row;
    std::vector<std::string> listed;
    for (const char* list : {"business", "qualification", "technical", "price"})
        for (const auto& e : s[list]) listed.push_back(e);
    for (const auto& f : t.forms) {
        ++row.forms_of;
        row.price_of += f.price;
        bool found = false, in_price = false;
        for (const auto& e : listed) found = found || holds(e, f.title);
        for (const auto& e : s["price"]) in_price = in_price || holds(e.get<std::string>(), f.title);
        row.forms += f.price ? in_price : found;
        row.price += f.price && in_price;
        if (f.price && !in_price) row.notes.push_back(std::string(found ? "price form outside the price list: " : "form not listed: ") + f.title);
        else if (!found) row.notes.push_back("form not listed: " + f.title);
    }
    for (const auto& e : s["business"]) {
        bool named = false;
        for (const auto& f : t.forms) named = named || holds(e.get<std::string>(), f.title);
        for (const auto& a : t.also) named = named || holds(e.get<std::string>(), a);
        if (!named) ++row.junk, row.notes.push_back("junk business entry: " + e.get<std::string>());
    }
    for (const auto& e : listed)
        for (const auto& no : t.not_forms)
            if (holds(e, no)) ++row.not_forms, row.notes.push_back("listed though no form: " + e);

    // The documents written chapter by chapter, as the suggestion gives them.
    // The qualification volume too: a tender that asks for its qualification forms apart ("资格证明文件") has its
    // 授权委托书 and 身份证明书 there, and the writer writes that document as well.
    std::map<std::string, std::string> written;  // chapter title → its HTML, for the chapters written from a form
    for (const char* type : {"business", "price", "qualification"}) {
        if (s[type].empty()) continue;
        auto doc = cli("bid_get_or_create", {{"projectId", project}, {"docType", type}});
        json outline = json::array();
        for (const auto& e : s[type]) outline.push_back({{"title", e}});
        cli("bid_save_outline", {{"id", doc["id"]}, {"outlineJson", outline.dump()}});
        for (std::size_t i = 0; i < s[type].size(); ++i) {
            auto out = cli("bid_gen_section", {{"projectId", project}, {"docType", type}, {"sectionIndex", i},
                                               {"onProgress", "__CHANNEL__:1"}});
            if (out.is_object() && out["llmCalls"] == 0 && out["sectionHtml"].is_string())
                written[s[type][i]] = out["sectionHtml"];
        }
    }
    if (const char* dump = std::getenv("VORLA_OUTSIDE_DUMP")) {
        std::ofstream out(fs::path(dump) / (t.name + ".txt"));
        out << s.dump(1) << "\n";
        for (const auto& [chapter, html] : written) out << "\n== " << chapter << "\n" << html << "\n";
        dump_structure(file, out);
    }
    std::map<std::string, std::string> values = kBidder;
    for (const char* k : {"projectName", "projectCode", "purchaser", "agency"}) values[k] = t.fact(k);
    for (const auto& bf : t.blanks) {
        row.blanks += static_cast<int>(bf.blanks.size());
        std::string type;
        std::string chapter = entry_for(s, bf.form, &type);
        auto it = chapter.empty() ? written.end() : written.find(chapter);
        if (it == written.end()) {
            row.notes.push_back("form not written from the tender: " + bf.form + (chapter.empty() ? " (not listed)" : ""));
            continue;
        }
        ++row.forms_written;
        const std::string text = plain(it->second);
        bool ended = true;
        for (const auto& b : bf.beyond)
            if (text.find(compact(b)) != std::string::npos) ended = false, row.notes.push_back(bf.form + " runs on into " + b);
        row.forms_ended += ended;
        for (const auto& b : bf.blanks) {
            std::vector<std::string> wants;
            if (b.want == "addressee") wants = {values["purchaser"], values["agency"]};
            else wants = {values[b.want]};
            auto filled = [&](const std::string& v) {
                return !v.empty() && text.find(compact(b.before) + compact(v) + compact(b.after)) != std::string::npos;
            };
            bool right = false;
            for (const auto& v : wants) right = right || filled(v);
            if (right) {
                ++row.blanks_right;
                continue;
            }
            std::string other;
            for (const auto& [k, v] : values)
                if (k != b.want && !(b.want == "addressee" && (k == "purchaser" || k == "agency")) && v.size() > 3 &&
                    !b.before.empty() && text.find(compact(b.before) + compact(v)) != std::string::npos)
                    other = k;
            if (!other.empty()) ++row.blanks_wrong;
            row.notes.push_back(bf.form + ": blank after «" + b.before + "» (" + b.want + ") " +
                                (other.empty() ? "left" : "WRONG: holds the " + other));
        }
    }

    // The running header stays out of the text; the business bid exports.
    if (!t.header.empty()) {
        auto text = cli("tender_extract_text", {{"fileId", file_id}});
        if (text.is_object())
            for (const auto& page : text["doc"]["pages"]) {
                std::istringstream lines(page["text"].get<std::string>());
                for (std::string line; std::getline(lines, line);) row.header += compact(line) == compact(t.header);
            }
        if (row.header) row.notes.push_back("running header left on " + std::to_string(row.header) + " lines");
    }
    if (s["business"].empty()) row.notes.push_back("not exported: the suggestion lists no business chapter");
    if (!s["business"].empty()) {
        auto pdf = env_.root() / (t.name + "-business.pdf");
        auto docx = env_.root() / (t.name + "-business.docx");
        cli("bid_export_pdf", {{"projectId", project}, {"docType", "business"}, {"savePath", pdf.string()}, {"draft", true}});
        cli("bid_export_word", {{"projectId", project}, {"docType", "business"}, {"savePath", docx.string()}, {"draft", true}});
        row.exported = fs::exists(pdf) && fs::file_size(pdf) > 0 && fs::exists(docx) && fs::file_size(docx) > 0;
        if (const char* dump = std::getenv("VORLA_OUTSIDE_DUMP"); dump && row.exported) {
            std::error_code ec;  // the exported files beside the dump, to read as the buyer gets them
            fs::copy_file(pdf, fs::path(dump) / pdf.filename(), fs::copy_options::overwrite_existing, ec);
            fs::copy_file(docx, fs::path(dump) / docx.filename(), fs::copy_options::overwrite_existing, ec);
        }
        // The files as the buyer reads them: no heading mark, no underscores beside a value, the right agent.
        std::vector<std::string> word;
        for (const auto& p : docx_paragraphs(docx)) word.push_back(p.text);
        std::vector<std::string> filled = {kBidder.at("company"), kBidder.at("legal"), kBidder.at("agent"),
                                           kBidder.at("address"), kBidder.at("creditCode")};
        for (const char* k : {"projectName", "projectCode"})
            if (compact(t.fact(k)).size() >= 6) filled.push_back(t.fact(k));
        for (const auto& [what, lines] : {std::pair{"Word", word}, std::pair{"PDF", pdf_lines(pdf)}}) {
            auto f = inspect_export(lines, filled, kBidder.at("legal"), std::string_view(what) == "Word");
            row.export_faults += static_cast<int>(f.count());
            for (const auto& m : f.marks) row.notes.push_back(std::string(what) + " export keeps a heading mark: " + m);
            for (const auto& u : f.underscores) row.notes.push_back(std::string(what) + " export, underscores beside a value: " + u);
            for (const auto& a : f.agent) row.notes.push_back(std::string(what) + " export names the legal representative as agent: " + a);
            for (const auto& t : f.twice) row.notes.push_back(std::string(what) + " export writes a value twice: " + t);
            for (const auto& o : f.others) row.notes.push_back(std::string(what) + " export gives the bidder's value for related parties: " + o);
        }
    }
    return row;
}

std::string outside_table(const std::vector<OutsideRow>& rows, bool notes) {
    std::ostringstream o;
    o << "\n| tender | facts right | wrong | not stated, proposed | veto kept | ★ kept | bad stored | forms listed | price forms"
         " | junk | complaint listed | blanks right | blanks wrong | forms ending at end | header lines | exported | export faults |\n"
         "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n";
    OutsideRow t;
    int exported = 0;
    auto frac = [](int a, int b) { return std::to_string(a) + "/" + std::to_string(b); };
    for (const auto& r : rows) {
        o << "| " << r.name << (r.error.empty() ? "" : " (" + r.error + ")") << " | " << frac(r.facts_right, r.stated) << " | "
          << r.facts_wrong << " | " << frac(r.proposed, r.not_stated) << " | " << frac(r.veto, r.veto_of) << " | "
          << frac(r.star, r.star_of) << " | " << r.bad << " | " << frac(r.forms, r.forms_of) << " | " << frac(r.price, r.price_of)
          << " | " << r.junk << " | " << r.not_forms << " | " << frac(r.blanks_right, r.blanks) << " | " << r.blanks_wrong << " | "
          << frac(r.forms_ended, r.forms_written) << " | " << r.header << " | " << (r.exported ? "yes" : "no") << " | "
          << r.export_faults << " |\n";
        t.facts_right += r.facts_right, t.stated += r.stated, t.facts_wrong += r.facts_wrong, t.proposed += r.proposed;
        t.not_stated += r.not_stated, t.veto += r.veto, t.veto_of += r.veto_of, t.star += r.star, t.star_of += r.star_of;
        t.bad += r.bad, t.forms += r.forms, t.forms_of += r.forms_of, t.price += r.price, t.price_of += r.price_of;
        t.junk += r.junk, t.not_forms += r.not_forms, t.blanks_right += r.blanks_right, t.blanks += r.blanks;
        t.blanks_wrong += r.blanks_wrong, t.forms_ended += r.forms_ended, t.forms_written += r.forms_written;
        t.header += r.header, exported += r.exported, t.export_faults += r.export_faults;
    }
    o << "| **total** | " << frac(t.facts_right, t.stated) << " | " << t.facts_wrong << " | " << frac(t.proposed, t.not_stated)
      << " | " << frac(t.veto, t.veto_of) << " | " << frac(t.star, t.star_of) << " | " << t.bad << " | "
      << frac(t.forms, t.forms_of) << " | " << frac(t.price, t.price_of) << " | " << t.junk << " | " << t.not_forms << " | "
      << frac(t.blanks_right, t.blanks) << " | " << t.blanks_wrong << " | " << frac(t.forms_ended, t.forms_written) << " | "
      << t.header << " | " << exported << "/" << rows.size() << " | " << t.export_faults << " |\n";
    if (notes)
        for (const auto& r : rows) {
            if (r.notes.empty()) continue;
            o << "\n" << r.name << " — " << r.shape << "\n";
            for (const auto& n : r.notes) o << "  - " << n << "\n";
        }
    return o.str();
}

}  // namespace vorla_test
