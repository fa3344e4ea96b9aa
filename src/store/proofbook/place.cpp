// Automatic insertion: which materials go into a bid body, and where. Staff
// papers are taken only for people of the saved team and the legal
// representative; each block goes at the end of the section of
// the first heading whose text holds one of its keywords.
#include <algorithm>
#include <map>

#include "store/bid/asset.hpp"
#include "store/proofbook/proofbook.hpp"
#include "store/records/company.hpp"
#include "store/records/team.hpp"
#include "util/markup.hpp"
#include "util/regex.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::proofbook {

namespace {


// The person part of a staff title: up to the first blank or "（".
std::string person_of(std::string_view title) {
    std::size_t cut = std::min(title.find(' '), title.find("（"));
    return std::string(util::trim_ws(title.substr(0, cut == std::string_view::npos ? title.size() : cut)));
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

Result<AutoSelection> auto_select(Conn& c, std::int64_t project_id, std::string_view body_text) {
    VORLA_TRY(auto company, company::project_company(c, project_id));
    std::string legal = company ? std::string(util::trim_ws(company->legal_person)) : std::string();
    auto view = team::team_view(c, project_id);
    std::vector<std::string> team_names;
    if (view.saved)
        for (const auto& slot : view.slots) {
            if (!slot.staff_id) continue;
            for (const auto& s : view.staff)
                if (s.id == *slot.staff_id) team_names.emplace_back(util::trim_ws(s.name));
        }
    VORLA_TRY(auto list, proof_candidates(c, project_id));
    AutoSelection out;
    for (auto& cand : list) {
        if (!cand.available) continue;
        if (cand.kind == "cert" && util::contains(cand.note, "已到期")) {
            out.warnings.push_back(cand.title + "：" + cand.note);
            continue;
        }
        if (cand.kind == "staff") {
            std::string name = person_of(cand.title);
            if (util::utf8_length(name) < 2 || ends_with(cand.title, "毕业证")) continue;
            bool is_legal = !legal.empty() && legal == name;
            bool in_team = std::find(team_names.begin(), team_names.end(), name) != team_names.end();
            if (!in_team && !is_legal) {
                // A name in the body may be part of another word (高强 in 高强螺栓):
                // never a reason on its own to put someone's papers into a bid.
                if (util::contains(body_text, name))
                    out.warnings.push_back(cand.title + "：正文提到此人，但不在已保存的项目班子里，未自动插入");
                continue;
            }
            if (is_legal) cand.note = "legal";
        }
        out.candidates.push_back(std::move(cand));
    }
    return out;
}

std::vector<HeadingSpan> heading_spans(std::string_view html) {
    static const util::Regex re = util::Regex::compile("(?s)<h([1-6])[^>]*>(.*?)</h[1-6]>").value();
    static const util::Regex tags = util::Regex::compile("<[^>]+>").value();
    std::vector<HeadingSpan> out;
    for (const auto& m : re.find_all(html)) {
        HeadingSpan h;
        h.start = m.start();
        h.end = m.end();
        h.level = m.str(html, 1)[0] - '0';
        h.text = std::string(util::trim_ws(tags.remove_all(m.str(html, 2))));
        out.push_back(std::move(h));
    }
    return out;
}

std::vector<std::string> heading_keywords(const ProofCandidate& cand) {
    std::vector<std::string> k;
    const std::string& t = cand.title;
    if (cand.kind == "license") {
        k = {"营业执照"};
    } else if (cand.kind == "cert") {
        if (util::contains(t, "安全生产许可")) k = {"安全生产许可证"};
        else if (util::contains(t, "资质") || util::contains(t, "总承包") || util::contains(t, "专业承包")) k = {"资质"};
        else if (util::contains(t, "开户")) k = {"开户许可证", "基本账户", "投标保证金"};
        else if (util::contains(t, "纳税人")) k = {"纳税", "税收"};
        else if (util::contains(t, "ISO") || util::contains(t, "认证") || util::contains(t, "体系")) k = {"认证", "体系"};
    } else if (cand.kind == "perf") {
        k = {"类似项目业绩", "类似工程业绩", "业绩"};
    } else if (cand.kind == "finance") {
        if (util::contains(t, "税")) k = {"税收", "纳税"};
        else if (util::contains(t, "社保")) k = {"社会保障", "社保"};
        else k = {"审计报告", "财务"};
    } else if (cand.kind == "staff") {
        if (util::contains(t, "项目经理") || util::contains(t, "项目负责人")) k = {"项目经理", "项目负责人"};
        else if (util::contains(t, "安全员")) k = {"专职安全", "安全生产管理人员", "安全员"};
        else if (util::contains(t, "法定代表人") || cand.note == "legal") k = {"法定代表人"};
        else k = {"项目管理机构", "主要人员"};
    }
    k.emplace_back("资格证明文件");
    k.emplace_back("其他资料");
    return k;
}

Result<ProofPlacement> place_proof_blocks(Conn& c, std::string_view html, const std::vector<ProofCandidate>& chosen,
                                          const RenderedProofs& rendered) {
    auto heads = heading_spans(html);
    ProofPlacement out;
    std::map<std::size_t, std::string> under;  // heading index -> its blocks
    std::string appendix;
    std::size_t n = std::min(chosen.size(), rendered.items.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [title, images] = rendered.items[i];
        if (images.empty()) continue;
        std::string t = util::escape_attr(title);
        std::string block = "<h4>" + t + "</h4>";
        for (const auto& img : images) {
            VORLA_TRY(auto hash, asset::put(c, img.bytes, img.mime));
            block += "<img src=\"asset:" + hash + "\" alt=\"" + t + "\" data-seal=\"proof\">";
            ++out.images;
        }
        std::optional<std::size_t> found;
        for (const auto& kw : heading_keywords(chosen[i])) {
            for (std::size_t j = 0; j < heads.size() && !found; ++j)
                if (util::contains(heads[j].text, kw)) found = j;
            if (found) break;
        }
        if (found) {
            out.placed.push_back(title + " → " + heads[*found].text);
            under[*found] += block;
        } else {
            out.appended.push_back(title);
            appendix += block;
        }
    }
    // Insertion points: the end of each heading's section.
    struct Insert {
        std::size_t at, heading;
    };
    std::vector<Insert> inserts;
    for (const auto& [j, blocks] : under) {
        std::size_t at = html.size();
        for (std::size_t k = j + 1; k < heads.size(); ++k)
            if (heads[k].level <= heads[j].level) {
                at = heads[k].start;
                break;
            }
        inserts.push_back({at, j});
    }
    // From the largest point down; at one point the earlier heading goes in first,
    // so a deeper heading's blocks end up before it.
    std::stable_sort(inserts.begin(), inserts.end(), [](const Insert& a, const Insert& b) {
        if (a.at != b.at) return a.at > b.at;
        return a.heading < b.heading;
    });
    std::string content(html);
    for (const auto& ins : inserts) content.insert(ins.at, under[ins.heading]);
    if (!appendix.empty()) content += "<h3>其他证明材料</h3>" + appendix;
    out.content = std::move(content);
    return out;
}

}  // namespace telka_desktop_lib::store::proofbook
