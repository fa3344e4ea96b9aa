/*
 * Turns the files of a scanned company folder into import proposals, by looking for fixed Chinese
 * keywords in the folder and file names. `classify_company_files` first collects the PDFs of the
 * whole list through `pdf_names`, then passes that list along with each file to
 * `classify_company_file`. There the rules run in a fixed order and the first one that fits sets
 * target, title and year, so moving a rule changes results for names that hold words of two
 * categories. A last step unticks page images that a PDF already covers. The word lists are
 * constants, and nothing here opens the files themselves.
 */
#include "store/folderscan/company_scan.hpp"

#include <algorithm>

#include "json/json_write.hpp"
#include "util/han.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::folderscan {

namespace json = ipc::json;

VORLA_JSON_DEFINE_WRITE(CompanyScanItem, "CompanyScanItem", json::req("rel", &CompanyScanItem::rel),
                        json::req("abs", &CompanyScanItem::abs), json::req("target", &CompanyScanItem::target),
                        json::req("title", &CompanyScanItem::title), json::req("person", &CompanyScanItem::person),
                        json::req("role", &CompanyScanItem::role), json::req("year", &CompanyScanItem::year),
                        json::req("reportType", &CompanyScanItem::report_type),
                        json::req("checked", &CompanyScanItem::checked), json::req("note", &CompanyScanItem::note))

namespace {

// Longer posts come before the shorter ones they contain.
const std::vector<std::string_view> kRoleWords{
    "项目生产经理", "项目技术负责人", "技术负责人", "质量负责人", "安全负责人", "造价负责人", "机电负责人",
    "项目经理",     "生产经理",       "机电经理",   "安全总监",   "项目总工",   "安全员",     "施工员",
    "资料员",       "造价员",         "质量员",     "材料员",     "机械员",     "劳务员",     "标准员",
    "预算员",       "测量员",         "被授权人",   "法定代表人"};

// Words around a person's name in file and folder names that are not the name.
const std::vector<std::string_view> kNonNameWords{
    "一级注册建造师", "二级注册建造师", "注册建造师", "一级建造师", "二级建造师", "建造师", "安全生产考核合格证",
    "粤建安",         "毕业证书",       "毕业证",     "学历证",     "学位证",     "身份证", "社保证明",
    "社保",           "高级工程师",     "助理工程师", "工程师",     "中级职称",   "高级职称", "初级职称",
    "职称",           "高工",           "一级造价",   "二级造价",   "造价工程师", "造价",   "岗位证",
    "上岗证",         "副本",           "业绩",       "合同",       "证书",       "证明",   "人员配置",
    "项目人员",       "人员"};

const std::vector<std::string_view> kStaffDocWords{"身份证", "毕业", "社保", "建造师", "粤建安", "职称", "高工"};
const std::vector<std::string_view> kTaxWords{"完税", "税收", "纳税证明"};
const std::vector<std::string_view> kSocialWords{"社保缴纳", "社保证明", "参保证明"};
const std::vector<std::string_view> kCertWords{"资质", "总承包", "专业承包", "许可证", "认证",
                                               "纳税人", "资格证", "等级证", "ISO", "信用"};
const std::vector<std::string_view> kPerfFileWords{"合同", "竣工", "验收", "中标通知"};
// Compared with `ScannedFile::ext` as it stands: lower case, without the dot.
const std::vector<std::string_view> kAcceptedExt{"jpg", "png", "bmp", "jpeg", "webp", "pdf"};

struct KindRow {
    std::vector<std::string_view> words;
    const char* kind;
};
// The first row with a matching word wins, so order matters. "造价工程师证.jpg" holds both 造价 and 工程师
// and becomes 造价师证 only because the 造价 row stands above the 职称证 row.
const std::vector<KindRow> kStaffKinds{
    {{"身份证"}, "身份证"},
    {{"毕业", "学历", "学位"}, "毕业证"},
    {{"社保"}, "社保证明"},
    {{"建造师"}, "注册建造师证"},
    {{"粤建安", "安全生产考核", "B证", "C证", "A证", "C1", "C2", "C3", "安全员证"}, "安全生产考核合格证"},
    {{"造价"}, "造价师证"},
    {{"职称", "高工", "工程师"}, "职称证"},
    {{"资料员", "施工员", "质量员", "材料员", "机械员", "劳务员", "标准员"}, "岗位证书"},
    {{"岗位"}, "岗位证书"},
    {{"业绩", "合同", "竣工", "验收"}, "个人业绩证明"},
};


bool has_any(std::string_view text, const std::vector<std::string_view>& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return util::contains(text, w); });
}

// The repeated group ends at `$`, so stacked markers go in one removal: "证书_副本2(1)" becomes "证书".
// An underscore takes at most two digits with it, which keeps the year in "审计报告_2023".
const util::Regex& copy_suffix_re() {
    static const util::Regex re =
        util::Regex::compile(R"((?:[_\s]*\(\d+\)|[_\s-]*副本\d*|_\d{1,2})+$)").value();
    return re;
}

// Group 1 is what `find_year` reads. No word boundary is asked for, so a date such as "20230415"
// yields 2023.
const util::Regex& year_re() {
    static const util::Regex re = util::Regex::compile(R"((20\d{2}))").value();
    return re;
}

// Gives at least one element, even for an empty path; `classify_company_file` relies on that when
// it calls `back()`.
std::vector<std::string> split_slash(std::string_view rel) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t p = rel.find('/', start);
        out.emplace_back(rel.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos) break;
        start = p + 1;
    }
    return out;
}

// Removes the prefix as often as it repeats at the start. The check for an empty prefix keeps the
// loop from running forever.
std::string strip_leading(std::string s, std::string_view prefix) {
    while (!prefix.empty() && s.compare(0, prefix.size(), prefix) == 0) s.erase(0, prefix.size());
    return s;
}

}  // namespace

std::string clean_name(std::string_view text) {
    std::string_view s = text;
    if (auto dot = s.rfind('.'); dot != std::string_view::npos) s = s.substr(0, dot);
    // Trimmed before the match because the pattern is anchored at the end, and again afterwards
    // because removing "_2" from "合同 _2" leaves a space behind.
    std::string t = util::trim_ws_copy(s);
    t = copy_suffix_re().remove_first(t);
    return util::trim_ws_copy(t);
}

std::optional<std::string> guess_person(std::string_view text) {
    std::string s(text);
    // Each word becomes "|" instead of vanishing, so the characters on either side of it can't
    // join into a false name. "项目经理张三身份证" turns into "|张三|" and gives 张三. If 技术负责人 were replaced
    // before 项目技术负责人, the leftover 项目 would pass as a two-character name.
    for (auto w : kRoleWords) s = util::replace_all(s, w, "|");
    for (auto w : kNonNameWords) s = util::replace_all(s, w, "|");
    std::string piece;
    size_t chars = 0;
    // Closes the current run of ideographs: 2 to 4 make a name, any other length is dropped and
    // counting starts afresh.
    auto flush = [&]() -> std::optional<std::string> {
        if (chars >= 2 && chars <= 4) return piece;
        piece.clear();
        chars = 0;
        return std::nullopt;
    };
    size_t i = 0;
    while (i < s.size()) {
        size_t at = i;
        char32_t cp = util::utf8_next(s, i);
        if (util::is_han(cp)) {
            piece.append(s, at, i - at);
            ++chars;
        } else if (auto name = flush()) {
            return name;
        }
    }
    // A name at the very end has no separator after it to close its run.
    return flush();
}

std::string find_year(std::string_view text) {
    auto m = year_re().find(text);
    if (!m) return {};
    return std::string(m->str(text, 1));
}

std::vector<std::pair<std::string, std::string>> pdf_names(const std::vector<ScannedFile>& files) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& f : files) {
        if (f.ext != "pdf") continue;
        size_t slash = f.rel.rfind('/');
        // A PDF at the top level gets an empty folder, equal to the empty parent computed for a
        // top-level image folder.
        std::string folder = slash == std::string::npos ? std::string() : f.rel.substr(0, slash);
        std::string name = slash == std::string::npos ? f.rel : f.rel.substr(slash + 1);
        out.emplace_back(std::move(folder), clean_name(name));
    }
    return out;
}

std::string staff_doc_kind(std::string_view file_name) {
    for (const auto& row : kStaffKinds)
        if (has_any(file_name, row.words)) return row.kind;
    return "其他证件";
}

CompanyScanItem classify_company_file(const ScannedFile& f,
                                      const std::vector<std::pair<std::string, std::string>>& pdfs) {
    std::vector<std::string> segs = split_slash(f.rel);
    // A copy, since `pop_back` destroys the element it comes from.
    const std::string file_name = segs.back();
    segs.pop_back();  // folder segments, outermost first
    CompanyScanItem it;
    it.rel = f.rel;
    it.abs = f.abs;
    it.title = clean_name(file_name);

    // A lambda, so that each rule can return early and the PDF comparison after it still runs.
    auto classify = [&]() {
        if (std::find(kAcceptedExt.begin(), kAcceptedExt.end(), f.ext) == kAcceptedExt.end()) {
            it.note = kNoteNotImage;
            return;
        }
        bool staff_folder = std::any_of(segs.begin(), segs.end(), [](const std::string& s) {
            return util::contains(s, "人员") || has_any(s, kRoleWords);
        });
        // 社保缴纳 names the company's own payment proof. Without the exception, 社保 would make it a
        // staff document; now "社保缴纳证明.pdf" outside a staff folder reaches the social rule.
        bool staff_doc = has_any(file_name, kStaffDocWords) && !util::contains(file_name, "社保缴纳");
        if (staff_folder || staff_doc) {
            std::optional<std::string> person;
            // The innermost folder is asked first, then outward, and the file's title last. With
            // no name found, the file falls through to the company rules below.
            for (auto s = segs.rbegin(); s != segs.rend() && !person; ++s) person = guess_person(*s);
            if (!person) person = guess_person(it.title);
            if (person) {
                it.target = "staff";
                it.person = *person;
                // The role comes from folder names only. The `break` leaves just the word loop;
                // the outer loop stops because `role` is now filled. "人员/项目经理张三/身份证.jpg" gives
                // person 张三, role 项目经理 and title 身份证.
                for (auto s = segs.rbegin(); s != segs.rend() && it.role.empty(); ++s)
                    for (auto w : kRoleWords)
                        if (util::contains(*s, w)) {
                            it.role = std::string(w);
                            break;
                        }
                // Replaces the title only now, because the name search above may still need the
                // cleaned file name.
                it.title = staff_doc_kind(file_name);
                it.checked = true;
                if (it.role.empty()) it.note = kNoteNoRole;
                return;
            }
        }
        if (util::contains(file_name, "审计报告")) {
            it.target = "finance";
            it.report_type = "audit";
            it.year = find_year(file_name);
            // With no year the text starts with 年度, which is stripped to leave "审计报告"; with 2023
            // it stays "2023年度审计报告".
            it.title = strip_leading(it.year + "年度审计报告", "年度");
            it.checked = true;
            return;
        }
        // Names with 纳税人 are left for the certificate rule, whose list contains that word.
        if (has_any(file_name, kTaxWords) && !util::contains(file_name, "纳税人")) {
            it.target = "finance";
            it.report_type = "tax";
            it.year = find_year(file_name);
            it.checked = true;
            return;
        }
        if (has_any(file_name, kSocialWords)) {
            it.target = "finance";
            it.report_type = "social";
            it.year = find_year(file_name);
            it.checked = true;
            return;
        }
        if (util::contains(file_name, "营业执照")) {
            it.target = "license";
            it.checked = true;
            return;
        }
        if (has_any(file_name, kCertWords)) {
            it.target = "cert";
            it.checked = true;
            return;
        }
        bool perf_folder =
            std::any_of(segs.begin(), segs.end(), [](const std::string& s) { return util::contains(s, "业绩"); });
        // A 业绩 folder counts only once the rules above have passed on the file name, so a 营业执照
        // kept there is still a licence.
        if (perf_folder || has_any(file_name, kPerfFileWords)) {
            it.target = "perf";
            it.checked = true;
            size_t k = 0;
            // Drops a leading number: "01-施工合同-办公楼" becomes "施工合同-办公楼", then "办公楼". Bytes of
            // Chinese characters never equal these ASCII marks, so no character is cut in half.
            while (k < it.title.size() &&
                   (it.title[k] == '-' || it.title[k] == '.' || (it.title[k] >= '0' && it.title[k] <= '9')))
                ++k;
            it.title = strip_leading(strip_leading(it.title.substr(k), "施工合同-"), "合同-");
            return;
        }
        it.note = kNoteUnknown;
    };
    classify();

    // A folder of page images named like a PDF beside it: the PDF is the document.
    if (f.ext != "pdf" && !segs.empty()) {
        const std::string& folder = segs.back();
        std::string parent;
        // Joined with "/" to match the folder part stored by `pdf_names`. For "资质/安许/1.jpg" the
        // parent is "资质" and the folder "安许", which pairs with "资质/安许.pdf". Only the tick and the
        // note change; the target stays.
        for (size_t k = 0; k + 1 < segs.size(); ++k) parent += (k ? "/" : "") + segs[k];
        for (const auto& [dir, name] : pdfs)
            if (dir == parent && name == folder) {
                it.checked = false;
                it.note = "同目录已有「" + folder + ".pdf」，图片版默认不导入";
                break;
            }
    }
    return it;
}

std::vector<CompanyScanItem> classify_company_files(const std::vector<ScannedFile>& files) {
    // Built from the full list beforehand, as a PDF may come after its page images in scan order.
    const auto pdfs = pdf_names(files);
    std::vector<CompanyScanItem> out;
    out.reserve(files.size());
    for (const auto& f : files) out.push_back(classify_company_file(f, pdfs));
    return out;
}

}  // namespace telka_desktop_lib::store::folderscan
