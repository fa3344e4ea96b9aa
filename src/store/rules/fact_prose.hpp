// Key facts a tender states without a label: in the notice's prose ("某某医院就
// 某某项目进行询价采购", "受X（采购人）委托，Y对Z进行公开招标", "投标人应于…前将投标
// 文件递交至…"), in its heading ("某某项目招标公告"), on its cover (the title over
// "招标文件", the buyer under it), or by reference to another fact ("最高限价：同
// 采购预算"). Private to the rule layer; the facts scan calls it after its labels.
#pragma once

#include <vector>

#include "store/rules/rules.hpp"

namespace telka_desktop_lib::store::rules::factprose {

// Adds to `facts` the keys it lacks that the prose or the cover of `doc` states
// (a labelled value always wins); each quote is text of its page.
void add_prose_facts(const extract::ExtractedDoc& doc, std::vector<Fact>& facts);

// Adds the purchaser the forms address ("致：某某集团有限责任公司") where `facts` name neither a purchaser nor an
// agency: a buyer buying for itself on its own terms ("我集团对…进行公开比选") may name itself nowhere else but on
// its cover. Every addressee must be that one organisation (an agency addressed gives none; a panel, a trading
// centre or a placeholder is no addressee), and the document must name it once more outside those lines.
void add_addressed_buyer(const extract::ExtractedDoc& doc, std::vector<Fact>& facts);

}  // namespace telka_desktop_lib::store::rules::factprose
