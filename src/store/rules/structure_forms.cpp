// The format chapter's forms: which nodes of the tree are forms and which their groups, forms a list names
// that the tree holds elsewhere, forms without numbers split apart, and the chapter itself. structure.cpp
// builds the tree they read.
#include <algorithm>
#include <set>
#include <unordered_map>

#include "store/rules/structure.hpp"
#include "store/rules/structure_detail.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::store::structure {

using namespace detail;

namespace {

bool has_attachments(const TenderStructure& st, const Node& n) {
    for (int c : n.children)
        if (st.nodes[static_cast<std::size_t>(c)].num.scheme == Scheme::Attachment) return true;
    return false;
}

// A group of forms: a part, a numbered heading over a list of forms ("二、资格后审表式："), a heading over
// attachments, a numbered heading that names a part of the response over its forms ("一、商务文件格式" /
// "1. 投标函" …; never a form's own "1.投标函格式" over the numbered lines of its body).
bool is_group(const TenderStructure& st, const Node& n) {
    // A part over numbered lines none of which names a form ("资格审查资料" / "1.营业执照副本复印件" …) is a form
    // itself, the lines its list of enclosures.
    if (n.kind == NodeKind::Part) {
        // A volume's name over nothing but words of its own ("资质证明文件" / "（提供资质证书复印件。）") is a form.
        if (n.children.empty() && volume_title(compact(n.title))) {
            const int id = st.blocks[n.block].node;
            for (std::size_t k = n.title_end; k < n.end && k < st.blocks.size(); ++k)
                if (!st.blocks[k].contents && st.blocks[k].owner == id) return false;
            return true;
        }
        std::size_t numbered = 0, named = 0;
        for (int c : n.children) {
            const Node& k = st.nodes[static_cast<std::size_t>(c)];
            if (k.kind == NodeKind::Head) continue;
            ++numbered;
            named += k.kind != NodeKind::Numbered || names_form(k.title);
        }
        return numbered == 0 || named > 0 || !volume_title(compact(n.title));
    }
    // An attachment over its numbered parts, with no words of its own before them ("附件1 商务文件" / "附件1-1 投标函").
    if (n.num.scheme == Scheme::Attachment)
        return !n.children.empty() && st.nodes[static_cast<std::size_t>(n.children.front())].block <= n.title_end &&
               std::all_of(n.children.begin(), n.children.end(), [&](int c) {
                   const Node& k = st.nodes[static_cast<std::size_t>(c)];
                   return k.num.scheme == Scheme::Attachment && k.num.values.size() > n.num.values.size();
               });
    // Over attachments, with no words of its own before them (a form's own text before "附件一" makes it a form).
    if (has_attachments(st, n) && !n.children.empty() &&
        st.nodes[static_cast<std::size_t>(n.children.front())].block <= n.title_end)
        return true;
    if (n.kind != NodeKind::Numbered) return false;
    // Its children are headings, not a form's own words over a run ("二、法定代表人身份证明：" / "姓名：").
    bool headed = std::any_of(n.children.begin(), n.children.end(), [&](int c) {
        return st.nodes[static_cast<std::size_t>(c)].kind != NodeKind::Head;
    });
    if (!headed) return false;
    // A part or section of the format chapter over forms ("第一部分 商务文件" / "1. 投标函" …): its numbered
    // children are names, not a form's sentences. A numbered heading naming a volume ("一、商务文件" /
    // "（一）投标函" …) is one when its children are forms' names, never a form's list of enclosures
    // ("六、资格证明文件" / "（一）营业执照副本复印件").
    std::string_view t = util::trim_ws(n.title);
    const bool part = n.num.scheme == Scheme::Chapter || n.num.scheme == Scheme::Section;
    if (part || volume_title(compact(t))) {
        std::size_t named = 0, numbered = 0;
        // A form headed without a number under it ("一、资格文件" / "投标声明书（格式）") counts as a named child.
        for (int c : n.children) {
            const Node& k = st.nodes[static_cast<std::size_t>(c)];
            if (k.kind != NodeKind::Numbered && k.kind != NodeKind::Named) continue;
            ++numbered;
            named += k.kind == NodeKind::Named ||
                     (heading_like(st.blocks[k.block], 30) && !ends_with_any(util::trim_ws(k.title), {"：", ":"}) &&
                      (part || form_word_end(compact(k.title))));
        }
        if (numbered > 0 && named * 2 > numbered) return true;
    }
    if (ends_with_any(t, {"：", ":"})) return true;
    std::string c = compact(t);
    return ends_with_any(c, {"文件格式", "表式", "部分"}) && chars(c) <= 20;
}

}  // namespace

namespace detail {

std::string form_title(std::string_view title) {
    std::string t = util::trim_ws_copy(title);
    while (ends_with_any(t, {"：", ":"})) t.resize(t.size() - (t.ends_with(":") ? 1 : std::string_view("：").size()));
    return util::trim_ws_copy(t);
}

}  // namespace detail

namespace {

// A numbered entry in a run of forms that holds tables of its own under it ("第九节 资格审查资料" /
// "（一）投标人基本情况表" … among "第一节 投标函" … "第八节 项目管理机构"): one form of the bid, its
// tables its body. Price forms, the format's own groups ("资格后审资料表格式", "商务报价表式：") and
// parts stay groups: their forms are the bid's entries.
bool composite_form(const TenderStructure& st, const Node& n, std::size_t forms_beside, std::size_t groups_beside) {
    if (n.kind != NodeKind::Numbered || n.num.scheme == Scheme::Attachment || n.num.scheme == Scheme::Chapter) return false;
    if (forms_beside < 2 || forms_beside <= groups_beside) return false;
    const std::string c = compact(n.title);
    if (ends_with_any(c, {"：", ":"}) || util::contains_any(c, {"格式", "表式", "报价", "价格", "商务", "技术", "部分"})) return false;
    for (int k : n.children) {
        const std::string t = compact(st.nodes[static_cast<std::size_t>(k)].title);
        if (util::contains_any(t, {"报价", "价格", "开标一览表", "质疑", "投诉"})) return false;
    }
    return true;
}

// A line ending in a colon over a run of forms' names: the last field of the response's cover ("日期：" / "一、投标函"
// …), or a sentence that introduces the forms ("投标文件由下列内容组成：" / "1.投标函" …). Its run is the forms
// (or their list), never a form's own words over numbered sentences ("（采购人）：" / "1.我方…").
bool heads_forms(const TenderStructure& st, const Node& n) {
    if (n.kind != NodeKind::Head) return false;
    std::size_t numbered = 0, named = 0;
    for (int c : n.children) {
        const Node& k = st.nodes[static_cast<std::size_t>(c)];
        if (k.kind != NodeKind::Numbered) continue;
        ++numbered;
        named += heading_like(st.blocks[k.block], 30) && names_form(k.title);
    }
    return named > 0 && named * 2 > numbered;
}

std::string listed_key(std::string_view text);

// The entries of the format chapter's own contents list when they are its forms ("目录" / "1.评审索引表" …
// "7.资格审查部分" … "10.其他部分" / "11.其他材料": forms among them, few volumes), by their keys; empty otherwise.
// An entry so listed is one form of the bid though it reads like a volume over the forms numbered under it
// ("10.其他部分" / "10.1廉洁诚信承诺书" …): the list says at which level the bid's entries stand. A list of
// volumes ("一、商务文件" / "二、技术文件") says nothing of the kind.
std::set<std::string> listed_entries(const TenderStructure& st, const Node& chapter) {
    std::vector<std::string> keys;
    std::size_t forms = 0, volumes = 0;
    for (std::size_t k = chapter.block; k < chapter.end && k < st.blocks.size(); ++k) {
        const Block& b = st.blocks[k];
        if (!b.contents || b.num.scheme == Scheme::None || b.num.values.size() != 1) continue;
        std::string key = listed_key(b.text);
        if (key.empty()) continue;
        forms += names_form(key);
        volumes += volume_title(key);
        keys.push_back(std::move(key));
    }
    if (keys.size() < 3 || forms < 2 || volumes * 2 >= keys.size()) return {};
    return {keys.begin(), keys.end()};
}

// A numbered line that is a sentence, not a name: it closes with a stop, or runs on past a comma, and what stands
// before its first stop names no form ("3.未提供格式的由投标人自行拟定。", "2.投标文件分为报价文件、商务文件…，分别
// 上传。"; never "5.投标函。" or "8.资格证明文件（复印件加盖公章）").
bool instruction_sentence(std::string_view title) {
    const std::string c = compact(title);
    std::size_t stop = std::string::npos;
    for (std::string_view s : {"。", "；", ";", "，", ","}) stop = std::min(stop, c.find(s));
    if (stop == std::string::npos) return false;
    auto names = [](std::string_view t) { return names_form(t) || ends_with_any(t, {"文件", "材料", "资料"}); };
    const std::string head = c.substr(0, stop);
    if (names(head) && chars(head) <= 20) return false;
    // "参加本次采购活动前三年内，在经营活动中没有重大违法记录的证明材料": a name with a comma in it.
    if (!ends_with_any(c, {"。", "；", ";"})) return chars(c) > 24 && !names(c);
    return true;
}

// A heading over the chapter's instructions, not over a form: "一、投标文件的组成" (the volumes' parts and where
// each is uploaded), "二、编制说明", "填写要求", "注意事项".
bool names_instructions(std::string_view title) {
    std::string c = compact(title);
    while (ends_with_any(c, {"：", ":"})) c.resize(c.size() - (c.ends_with(":") ? 1 : std::string_view("：").size()));
    for (std::string_view w : {"编制说明", "编写说明", "填写说明", "填报说明", "格式说明", "编制要求", "编写要求", "填写要求", "注意事项",
                               "制作说明", "制作要求"})
        if (c == w) return true;
    return chars(c) <= 12 && util::contains_any(c, {"投标文件", "响应文件", "应答文件", "磋商文件", "报价文件"}) &&
           ends_with_any(c, {"的组成", "的构成", "组成", "构成", "组成部分"});
}

void collect_forms(const TenderStructure& st, int node, const std::string& group, std::vector<Form>& out, int depth,
                   const std::set<std::string>& listed) {
    if (depth > 6) return;
    const auto& children = st.nodes[static_cast<std::size_t>(node)].children;
    std::vector<bool> grouped(children.size(), false);
    std::size_t forms_beside = 0, groups_beside = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Node& n = st.nodes[static_cast<std::size_t>(children[i])];
        grouped[i] = is_group(st, n);
        if (n.kind != NodeKind::Head) ++(grouped[i] ? groups_beside : forms_beside);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        const int c = children[i];
        const Node& n = st.nodes[static_cast<std::size_t>(c)];
        if (heads_forms(st, n)) {
            // The head names no group: its forms stand in the group around it.
            collect_forms(st, c, group, out, depth + 1, listed);
            continue;
        }
        const bool entry = n.kind == NodeKind::Numbered && n.num.scheme != Scheme::Chapter &&
                           listed.count(listed_key(n.num.label + n.title)) > 0;
        const bool composite = grouped[i] && (entry || composite_form(st, n, forms_beside, groups_beside));
        if (grouped[i] && !composite) {
            collect_forms(st, c, form_title(n.title), out, depth + 1, listed);
            continue;
        }
        if (n.kind == NodeKind::Head) continue;  // a form's own words ("（采购人）：") before its first heading
        if (n.num.scheme == Scheme::Bullet) continue;  // a bulleted line is an item of a list, never a form
        if (n.kind == NodeKind::Numbered && (instruction_sentence(n.title) || names_instructions(n.title))) {
            // A numbered sentence ("1.投标人应按照本章规定的格式和顺序编制投标文件。"): after a form, that form's
            // own words; before the forms, the chapter's instructions, which the volumes after the last of them
            // may read as its children ("3.未提供格式的…。" / "一、报价文件" …).
            if (!out.empty() && out.back().group == group && out.back().end <= n.block)
                out.back().end = std::max(out.back().end, n.end);
            else
                collect_forms(st, c, group, out, depth + 1, listed);
            continue;
        }
        Form f;
        f.title = form_title(n.title);
        f.group = group;
        f.node = c;
        f.first = n.block;
        f.end = n.end;
        // Attachments and named forms under a form's own words are forms of their own ("一、资格声明" / "致：…" /
        // "附件一 投标函", "一、开标一览表" / … / "投标报价明细表"): the form ends at the first.
        // An entry of the chapter's own contents list holds what it heads, unless the list names that too
        // ("11.其他材料" / "转账保证金退款申请书（如有）").
        std::vector<Form> annexes;
        for (int a : composite ? std::vector<int>{} : n.children) {
            const Node& an = st.nodes[static_cast<std::size_t>(a)];
            if (an.num.scheme != Scheme::Attachment && an.kind != NodeKind::Named) continue;
            if (entry && !listed.count(listed_key(an.num.label + an.title))) continue;
            f.end = std::min(f.end, an.block);
            annexes.push_back(Form{form_title(an.title), group, a, an.block, an.end});
        }
        out.push_back(std::move(f));
        for (auto& a : annexes) out.push_back(std::move(a));
    }
}

// A complaint template's name: "质疑函范本", "投诉书（格式）", "质疑函".
bool complaint_template(std::string_view c) {
    if (!util::contains_any(c, {"质疑函", "投诉书"}) || chars(c) > 20) return false;
    return ends_with_any(c, {"范本", "格式", "模板", "样本", "样式", "说明", "函", "书", "）", ")"});
}

std::string form_key(std::string_view title) {
    std::string c = compact(title);
    for (std::string_view e : {"格式", "（格式）", "(格式)"})
        if (c.ends_with(e) && c.size() > e.size()) c.resize(c.size() - e.size());
    return c;
}

// Whether block k stands inside a schedule of the form that is not signed yet ("投标一览表附表2" / "按次维护报价项1
// 目录单价表" / rows / "按次维护报价项2目录单价表" / rows / "投标人：（盖单位公章）"): a table's name there is the
// schedule's next table, not a form after the form.
bool in_schedule(const TenderStructure& st, const Form& f, std::size_t k) {
    const std::string own = form_key(f.title);
    if (own.empty()) return false;
    for (std::size_t j = k; j-- > f.first && j < st.blocks.size();) {
        const Block& p = st.blocks[j];
        if (p.table_row) continue;
        if (signs_line(p)) return false;
        const std::string c = compact(p.text);
        if (c.size() > own.size() && c.starts_with(own) && (std::string_view(c).substr(own.size()).starts_with("附表") ||
                                                              std::string_view(c).substr(own.size()).starts_with("附录")))
            return true;
    }
    return false;
}

// Forms that begin without a number inside the range of a numbered one: a
// PDF page that starts with a form's name ("附件一" / "…身份证明书", then on the
// next page "法定代表人授权委托书"), a Word heading paragraph naming a form, or
// "附件：" alone over a form's name ("附件：" / "联合协议"). The form before ends there.
void split_unnumbered_forms(const TenderStructure& st, std::vector<Form>& forms, bool paged) {
    std::vector<Form> out;
    for (auto& f : forms) {
        const Node* n = f.node >= 0 ? &st.nodes[static_cast<std::size_t>(f.node)] : nullptr;
        std::size_t from = n ? n->title_end : f.first + 1;
        std::string own = form_key(f.title);
        Form cur = f;
        for (std::size_t k = from; k < f.end && k < st.blocks.size(); ++k) {
            const Block& b = st.blocks[k];
            if (b.num.scheme != Scheme::None || b.contents || b.table_row || b.node >= 0) continue;
            std::string title;
            std::string c = compact(b.text);
            const bool named = heading_like(b, 30) && !c.ends_with("：") && !c.ends_with(":") && !column_heads(b.text);
            const bool page_top = paged && k > 0 && st.blocks[k - 1].page != b.page;
            if ((c == "附件：" || c == "附件:" || c == "附件") && k + 1 < f.end && heading_like(st.blocks[k + 1], 30) &&
                st.blocks[k + 1].num.scheme == Scheme::None) {
                title = util::trim_ws_copy(st.blocks[k + 1].text);
            } else if (named && complaint_template(c) && !util::contains_any(own, {"质疑", "投诉"})) {
                // A complaint template after the bid's forms ("质疑函范本", "投诉书格式"), wherever it stands.
                title = util::trim_ws_copy(b.text);
            } else if (named && (heads_named_form(c) || names_appendix(c)) &&
                       (page_top || b.mark_level > 0 || (k > 0 && st.blocks[k - 1].table_row && !in_schedule(st, cur, k)))) {
                // A form's name at the top of a page, as a Word heading, or right under the table that ends the form before.
                title = util::trim_ws_copy(b.text);
            } else if (named && names_appendix(c) && chars(c) <= 20 &&
                       !util::contains_any(c, {"见", "按", "详", "参照", "填写", "附后"})) {
                // A schedule of the form before, headed on a line of its own ("开标一览表附表", "附：投标函附录"); a
                // line that points to one ("报价详见开标一览表附表") is the form's own.
                title = util::trim_ws_copy(b.text);
            } else if (named && c.ends_with("封面") && !util::contains(own, "封面") && chars(c) <= 20) {
                // A volume's cover ("封面" / "投标文件内容：商务标") belongs to no form: the form before ends there.
                if (!cur.title.empty()) {
                    cur.end = k;
                    out.push_back(cur);
                }
                cur = Form{"", f.group, -1, k, f.end};
                continue;
            }
            // A page headed by the end of the form's own name goes on with it (a title page "资格后审申请表", then "申请表").
            if (title.empty() || own.ends_with(form_key(title)) || (!cur.title.empty() && form_key(cur.title).ends_with(form_key(title))))
                continue;
            cur.end = k;
            if (!cur.title.empty()) out.push_back(cur);
            cur = Form{title, f.group, -1, k, f.end};
        }
        if (!cur.title.empty()) out.push_back(std::move(cur));
    }
    forms = std::move(out);
}

// The name a listed form and its heading share: no number, no closing punctuation,
// no trailing note in brackets, no 格式 ("2.强制性资格条件—企业资质要求表（附表 1）" and
// "附表 1 强制性资格条件—企业资质要求表" share one).
std::string listed_key(std::string_view text) {
    Numbering n = read_numbering(text);
    std::string c = compact(text.substr(std::min(n.title_at, text.size())));
    for (bool again = true; again && !c.empty();) {
        again = false;
        for (std::string_view e : {"：", ":", "。", "；", ";", "，", ",", "格式", "如有"})
            if (c.ends_with(e) && c.size() > e.size()) {
                c.resize(c.size() - e.size());
                again = true;
            }
        if (c.ends_with("）") || c.ends_with(")")) {
            std::size_t wide = c.rfind("（"), narrow = c.rfind("(");
            std::size_t open = wide == std::string::npos ? narrow
                               : narrow == std::string::npos ? wide
                                                             : std::max(wide, narrow);
            if (open != std::string::npos && open > 0) {
                c.resize(open);
                again = true;
            }
        }
    }
    return chars(c) >= 2 ? c : std::string();
}

// Where a volume or part of the format chapter begins: its cover, its contents, a part heading.
bool volume_start(const TenderStructure& st, std::size_t k) {
    const Block& b = st.blocks[k];
    if (restart_cue(b)) return true;
    return b.node >= 0 && st.nodes[static_cast<std::size_t>(b.node)].kind == NodeKind::Part;
}

// A format chapter, or a volume of it, that first lists its forms and then gives
// them: t01's "二、资格后审资料表格式" / "1.资格后审申请表" … "4.无限制投标情形承诺书（附表 3）"
// before the title page "资格后审申请表" and "附表 1" … "附表 3"; a volume's description
// "（1）…证明材料 a.… b.… （2）… （4）联合协议" before the same headings again;
// "一、投标函 二、报价表 三、资格证明" over "一、投标函" and its body. The listed entries
// are no forms: each is the form headed again after the list, from that heading to
// the next form's; an entry without a body that is not headed again goes.
void relocate_listed_forms(const TenderStructure& st, std::vector<Form>& forms, std::size_t chapter_end) {
    auto heading_end = [&](const Form& f) {
        return f.node >= 0 ? st.nodes[static_cast<std::size_t>(f.node)].title_end : f.first + 1;
    };
    auto bodiless = [&](const Form& f) { return heading_end(f) >= f.end; };
    if (forms.size() < 2) return;
    // Each block's key once: a heading's by its title (perhaps on the next line: "附表 3" / "无限制投标情形承诺书"),
    // none for a heading's title line, a table row, a contents line or a paragraph of prose; "" ends a volume.
    const std::size_t from0 = forms.front().first, to = std::min(chapter_end, st.blocks.size());
    std::vector<std::string> keys(to > from0 ? to - from0 : 0);
    std::vector<bool> ends(keys.size(), false);
    for (std::size_t k = from0; k < to; ++k) {
        const Block& b = st.blocks[k];
        ends[k - from0] = volume_start(st, k);
        if (b.contents || b.table_row || b.cells > 1 || longer_than(b.text, 80)) continue;
        // An item of a list written as one sentence ("2.2.1投标函；" in a letter listing what the bid holds)
        // heads no form: a form's heading never ends in a semicolon.
        if (ends_with_any(util::trim_ws(b.text), {"；", ";"})) continue;
        if (b.node >= 0) {
            const Node& n = st.nodes[static_cast<std::size_t>(b.node)];
            keys[k - from0] = listed_key(n.num.label + n.title);
            continue;
        }
        const Node& own = st.nodes[static_cast<std::size_t>(std::max(b.owner, 0))];
        if (b.owner > 0 && own.block < k && k < own.title_end) continue;
        keys[k - from0] = listed_key(b.text);
    }
    // The first block at or after `from`, before the volume ends, headed like `key`.
    auto headed_again = [&](const std::string& key, std::size_t from) -> std::size_t {
        for (std::size_t k = std::max(from, from0); k < to; ++k) {
            if (ends[k - from0]) break;
            if (keys[k - from0] == key) return k;
        }
        return std::string::npos;
    };
    // The first heading at or after `from`, before the volume ends, numbered as the entry is: a short line of its
    // own, never a numbered sentence of a form's body.
    auto numbered_again = [&](const Form& entry, std::size_t from) -> std::size_t {
        if (entry.node < 0) return std::string::npos;
        const Numbering& num = st.nodes[static_cast<std::size_t>(entry.node)].num;
        if (num.scheme == Scheme::None || num.values.empty()) return std::string::npos;
        for (std::size_t k = std::max(from, from0); k < to; ++k) {
            if (ends[k - from0]) break;
            const Block& b = st.blocks[k];
            if (b.node < 0 || keys[k - from0].empty() || !heading_like(b, 30) || util::contains_any(b.text, {"。", "；", "，"}))
                continue;
            const Node& n = st.nodes[static_cast<std::size_t>(b.node)];
            if (n.kind == NodeKind::Numbered && n.num.scheme == num.scheme && n.num.values == num.values) return k;
        }
        return std::string::npos;
    };
    for (std::size_t i = 0; i + 1 < forms.size(); ++i) {
        // The longest run from i whose entries are headed again, in order, after its last entry.
        std::size_t best_j = i;
        std::vector<std::size_t> best_at;
        for (std::size_t j = i + 1; j < forms.size() && j <= i + 40; ++j) {
            if (!bodiless(forms[j - 1]) && (forms[j - 1].end - heading_end(forms[j - 1])) > 12) break;  // a form, not an entry
            std::vector<std::size_t> at;
            std::size_t from = heading_end(forms[j]);
            for (std::size_t k = i; k <= j; ++k) {
                std::string key = listed_key(forms[k].title);
                std::size_t r = key.empty() ? std::string::npos : headed_again(key, from);
                if (r == std::string::npos) break;
                at.push_back(r);
                from = r + 1;
            }
            if (at.size() == j - i + 1) {
                best_j = j;
                best_at = std::move(at);
            }
        }
        std::vector<std::size_t> again(forms.size(), std::string::npos);  // per listed form: where it is headed again
        std::vector<bool> by_number(forms.size(), false);                  // headed again under its number, reworded
        if (best_j > i) {
            for (std::size_t k = i; k <= best_j; ++k) again[k] = best_at[k - i];
        } else {
            // Entries without bodies over the first one's heading again: "一、投标函 二、报价表 三、资格证明" / "一、投标函".
            std::size_t j = i;
            while (j + 1 < forms.size() && bodiless(forms[j]) && forms[j + 1].group == forms[i].group) ++j;
            if (j == i) continue;
            std::string first_key = listed_key(forms[i].title);
            if (first_key.empty() || headed_again(first_key, heading_end(forms[j])) != heading_end(forms[j])) continue;
            std::size_t from = heading_end(forms[j]);
            for (std::size_t k = i; k <= j; ++k) {
                std::string key = listed_key(forms[k].title);
                std::size_t r = key.empty() ? std::string::npos : headed_again(key, from);
                // The list and the forms after it share their numbers, not always their wording ("二、法定代表人身份
                // 证明书" / "二、法定代表人身份证明"): an entry not headed again by its name is by its number.
                if (r == std::string::npos && (r = numbered_again(forms[k], from)) != std::string::npos) by_number[k] = true;
                if (r != std::string::npos) {
                    again[k] = r;
                    from = r + 1;
                }
            }
            best_j = j;
        }
        // The forms after the run that are these headings are the entries' forms; the others end where one begins.
        std::vector<std::size_t> starts;
        for (std::size_t k = i; k <= best_j; ++k)
            if (again[k] != std::string::npos) starts.push_back(again[k]);
        const std::size_t run_end = forms[best_j].end;
        std::vector<Form> out(forms.begin(), forms.begin() + static_cast<std::ptrdiff_t>(i));
        std::vector<Form> rest;
        for (std::size_t k = best_j + 1; k < forms.size(); ++k) {
            Form g = forms[k];
            if (std::find(starts.begin(), starts.end(), g.first) != starts.end()) continue;
            bool cut = false;
            for (std::size_t s : starts)
                if (s > g.first && s < g.end) g.end = s, cut = true;
            if (cut && bodiless(g)) continue;  // one more entry of the list, not given after it
            rest.push_back(std::move(g));
        }
        for (std::size_t k = i; k <= best_j; ++k) {
            if (again[k] == std::string::npos) {
                Form f = forms[k];
                for (std::size_t s : starts)
                    if (s > f.first && s < f.end) f.end = s;
                if (!bodiless(f)) out.push_back(std::move(f));
                continue;
            }
            const std::size_t at = again[k];
            Form f = forms[k];
            auto listed = std::find_if(forms.begin() + static_cast<std::ptrdiff_t>(best_j + 1), forms.end(),
                                       [&](const Form& g) { return g.first == at; });
            if (listed != forms.end()) {
                f = *listed;
            } else {
                f.node = st.blocks[at].node;
                f.first = at;
                if (by_number[k] && f.node >= 0) f.title = form_title(st.nodes[static_cast<std::size_t>(f.node)].title);
                f.end = at < run_end ? run_end : chapter_end;
                for (std::size_t s : starts)
                    if (s > at) f.end = std::min(f.end, s);
                for (const auto& g : rest) {
                    if (g.first > at) f.end = std::min(f.end, g.first);
                    if (g.first <= at && at < g.end) f.end = std::min(f.end, g.end);
                }
                if (f.node >= 0) f.end = std::min(f.end, std::max(st.nodes[static_cast<std::size_t>(f.node)].end, at + 1));
            }
            out.push_back(std::move(f));
        }
        for (auto& g : rest)
            if (g.first < g.end) out.push_back(std::move(g));
        // Given right after the list under the same numbers, the forms read as the children of the list's last
        // entry ("九、资格审查资料" over "一、投标函" … "九、资格审查资料"): that entry is a form among them, never
        // their volume. A group that holds a form of its own name is such an entry; its forms stand where the
        // list stood.
        for (std::size_t k = i; k < out.size(); ++k) {
            const std::string g = listed_key(out[k].group);
            if (g.empty()) continue;
            const bool entry = std::any_of(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), [&](const Form& e) {
                return e.group == out[k].group && listed_key(e.title) == g;
            });
            if (!entry) continue;
            const std::string misread = out[k].group;
            for (std::size_t m = i; m < out.size(); ++m)
                if (out[m].group == misread) out[m].group = forms[i].group;
        }
        forms = std::move(out);
        i += starts.empty() ? 0 : starts.size() - 1;
    }
}

// Attachments the tender appends after the bid's forms that no contents list of the chapter names ("附件1" /
// "政府采购活动现场确认声明书", "附件2" / "中标通知书接收函" after the volumes' lists （1）…（19） and their forms):
// sheets sent at another time, never entries of the bid. They go when the contents lists name the forms before
// them (three at least, two of three) and none after them, so a chapter with a partial list or none keeps its
// attachments; a complaint template stays, its kind says what it is.
void drop_unlisted_annexes(const TenderStructure& st, const Node& chapter, std::vector<Form>& forms) {
    std::vector<std::string> listed;
    for (std::size_t k = chapter.block; k < chapter.end && k < st.blocks.size(); ++k)
        if (st.blocks[k].contents)
            if (std::string key = listed_key(st.blocks[k].text); !key.empty()) listed.push_back(std::move(key));
    if (listed.size() < 3) return;
    auto named = [&](const Form& f) {
        const std::string key = listed_key(f.title);
        if (key.empty()) return false;
        return std::any_of(listed.begin(), listed.end(), [&](const std::string& l) {
            const std::string& shorter = l.size() < key.size() ? l : key;
            const std::string& longer = l.size() < key.size() ? key : l;
            return l == key || (chars(shorter) >= 4 && longer.find(shorter) != std::string::npos);
        });
    };
    auto annex = [&](const Form& f) {
        return f.node >= 0 && st.nodes[static_cast<std::size_t>(f.node)].num.scheme == Scheme::Attachment &&
               !complaint_template(compact(f.title));
    };
    std::size_t last_named = 0, named_count = 0, others = 0;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const bool listed_here = named(forms[i]);
        if (listed_here) last_named = i + 1;  // an attachment listed too: those before it are the bid's
        if (annex(forms[i])) continue;
        ++others;
        named_count += listed_here;
    }
    if (named_count < 3 || named_count * 3 < others * 2) return;
    std::vector<Form> kept;
    for (std::size_t i = 0; i < forms.size(); ++i)
        if (i < last_named || !annex(forms[i]) || named(forms[i])) kept.push_back(std::move(forms[i]));
    forms = std::move(kept);
}

}  // namespace

namespace detail {

std::optional<FormatChapter> find_format(const TenderStructure& st, bool paged) {
    int best = -1;
    for (std::size_t i = 1; i < st.nodes.size(); ++i) {
        const Node& n = st.nodes[i];
        if (n.kind == NodeKind::Head || n.kind == NodeKind::Part || n.depth > 2 || !names_bid_format(n.title)) continue;
        if (best < 0) {
            best = static_cast<int>(i);
            continue;
        }
        const Node& b = st.nodes[static_cast<std::size_t>(best)];
        // The highest level wins; on one level, the first that holds forms.
        if (n.depth < b.depth || (n.depth == b.depth && b.children.empty() && !n.children.empty()))
            best = static_cast<int>(i);
    }
    if (best < 0) return std::nullopt;
    FormatChapter fc;
    fc.node = best;
    const Node& n = st.nodes[static_cast<std::size_t>(best)];
    fc.first = n.block;
    fc.end = n.end;
    collect_forms(st, best, "", fc.forms, 0, listed_entries(st, n));
    relocate_listed_forms(st, fc.forms, fc.end);
    split_unnumbered_forms(st, fc.forms, paged);
    drop_unlisted_annexes(st, n, fc.forms);
    return fc;
}

}  // namespace detail

}  // namespace telka_desktop_lib::store::structure
