#include "commands/field_caps.hpp"

#include "commands/llm_config.hpp"
#include "store/material/material.hpp"
#include "store/practice/practice.hpp"
#include "store/records/commit.hpp"
#include "store/records/company.hpp"
#include "store/deviation/deviation.hpp"
#include "store/records/dict.hpp"
#include "store/records/parse.hpp"
#include "store/records/team.hpp"
#include "store/records/tender.hpp"
#include "util/utf8.hpp"

namespace telka_desktop_lib::commands::caps {

namespace {

constexpr FieldKind kCapName = FieldKind::Name;
constexpr FieldKind kCapRemark = FieldKind::Remark;
constexpr FieldKind kCapText = FieldKind::Text;

std::string_view cap_or_empty(const std::optional<std::string>& v) { return v ? std::string_view(*v) : std::string_view(); }

}  // namespace

std::size_t max_chars(FieldKind kind) {
    switch (kind) {
        case FieldKind::Name: return kNameChars;
        case FieldKind::Remark: return kRemarkChars;
        case FieldKind::Text: return kTextChars;
    }
    return kTextChars;
}

Status check_field(std::string_view label, std::string_view value, FieldKind kind) {
    const std::size_t cap = max_chars(kind);
    // Bytes bound characters from above: most values never need counting.
    if (value.size() <= cap) return {};
    const std::size_t n = util::utf8_length(value);
    if (n <= cap) return {};
    return err("「" + std::string(label) + "」过长：最多 " + std::to_string(cap) + " 个字符，现有 " +
               std::to_string(n) + " 个");
}

Status check_fields(std::initializer_list<Field> fields) {
    for (const Field& f : fields) VORLA_CHECK(check_field(f.label, f.value, f.kind));
    return {};
}

Status check_each(std::string_view label, const std::vector<std::string>& values, FieldKind kind) {
    for (const auto& v : values) VORLA_CHECK(check_field(label, v, kind));
    return {};
}

// Short texts are names, paths and notes are remarks, the texts a user writes
// at length are free text.

Status check_input(const store::tender::ProjectInput& in) {
    return check_fields({{"项目名称", in.name, kCapName},
                         {"项目编号", in.code, kCapName},
                         {"项目类别", in.category, kCapName},
                         {"招标人", in.owner, kCapName},
                         {"阶段", in.stage, kCapName},
                         {"状态", in.status, kCapName},
                         {"截止时间", cap_or_empty(in.deadline), kCapName},
                         {"备注", in.remark, kCapRemark}});
}

Status check_input(const store::company::CompanyInput& in) {
    return check_fields({{"企业名称", in.name, kCapName},
                         {"统一社会信用代码", in.credit_code, kCapName},
                         {"法定代表人", in.legal_person, kCapName},
                         {"注册资本", in.reg_capital, kCapName},
                         {"成立日期", cap_or_empty(in.established_at), kCapName},
                         {"地址", in.address, kCapRemark},
                         {"营业执照图片", in.license_image, kCapRemark},
                         {"经营范围", in.business_scope, kCapText}});
}

Status check_input(const store::company::CertInput& in) {
    return check_fields({{"证书名称", in.name, kCapName},
                         {"证书编号", in.cert_no, kCapName},
                         {"发证机构", in.issuer, kCapName},
                         {"发证日期", cap_or_empty(in.issue_date), kCapName},
                         {"有效期至", cap_or_empty(in.expire_date), kCapName},
                         {"证书扫描件", in.image_path, kCapRemark}});
}

Status check_input(const store::company::StaffInput& in) {
    return check_fields({{"姓名", in.name, kCapName},
                         {"职称 / 岗位", in.title, kCapName},
                         {"身份证号", in.id_card, kCapName},
                         {"社保", in.social_security, kCapRemark},
                         {"合同", in.contract_info, kCapRemark},
                         {"证书", in.cert_info, kCapText}});
}

Status check_input(const store::company::PerformanceInput& in) {
    return check_fields({{"项目名称", in.name, kCapName},
                         {"金额单位", in.amount_unit, kCapName},
                         {"时间", cap_or_empty(in.perf_date), kCapName},
                         {"类型", in.category, kCapName},
                         {"证明件", in.proof_path, kCapRemark},
                         {"备注", in.remark, kCapRemark}});
}

Status check_input(const store::company::FinanceInput& in) {
    return check_fields({{"年度", in.year, kCapName},
                         {"报表类型", in.report_type, kCapName},
                         {"报表文件", in.file_path, kCapRemark},
                         {"关键指标 / 备注", in.summary_json, kCapText}});
}

Status check_input(const store::deviation::DeviationInput& in) {
    return check_fields({{"招标要求", in.tender_clause, kCapText}, {"投标响应", in.bid_response, kCapText}});
}

Status check_input(const store::dict::DictInput& in) {
    return check_fields({{"分类", in.dict_type, kCapName}, {"键", in.dict_key, kCapName}, {"值", in.dict_value, kCapRemark}});
}

Status check_input(const store::material::MaterialInput& in) {
    return check_fields({{"分类", in.category, kCapName},
                         {"标题", in.title, kCapName},
                         {"附件文件", in.file_path, kCapRemark},
                         {"标签", in.tags, kCapRemark},
                         {"内容", in.content, kCapText}});
}

Status check_input(const store::practice::PracticeDoc& in) {
    VORLA_CHECK(check_fields({{"名称", in.name, kCapName}, {"工程类型", in.project_kind, kCapName}}));
    return check_each("敏感词", in.sensitive, kCapName);
}

Status check_input(const store::parse::ParseItemInput& in) {
    // A title the analysis wrote may run past a name's length; the user edits it
    // as it was made.
    return check_fields({{"分类", in.category, kCapName},
                         {"权重", in.weight, kCapName},
                         {"分值", in.score, kCapName},
                         {"标题", in.title, kCapRemark},
                         {"内容", in.content, kCapText},
                         {"原文摘录", in.source_quote, kCapText}});
}

Status check_input(const commands::LlmConfigInput& in) {
    return check_fields({{"服务商", in.provider, kCapName},
                         {"模型", in.model, kCapName},
                         {"向量模型", in.embedModel, kCapName},
                         {"视觉模型", in.visionModel, kCapName},
                         {"代理模式", in.proxyMode, kCapName},
                         {"上下文窗口来源", in.contextWindowSource, kCapName},
                         {"最大输出来源", in.maxOutputSource, kCapName},
                         {"接口地址", in.baseUrl, kCapRemark},
                         {"向量接口地址", in.embedBaseUrl, kCapRemark},
                         {"API Key", cap_or_empty(in.apiKey), kCapRemark},
                         {"向量 API Key", cap_or_empty(in.embedApiKey), kCapRemark},
                         {"代理地址", cap_or_empty(in.proxyUrl), kCapRemark}});
}

Status check_setting(std::string_view key, std::string_view value) {
    return check_fields({{"设置项", key, kCapName}, {"设置值", value, kCapText}});
}

Status check_section_category(std::string_view category) { return check_field("章节类型", category, kCapName); }

Status check_search_query(std::string_view query) { return check_field("检索内容", query, kCapText); }

Status check_input(const store::commit::Commitments& in) {
    for (const auto& item : in.items)
        VORLA_CHECK(check_fields({{"承诺项", item.key, kCapName},
                                  {"承诺项名称", item.label, kCapName},
                                  {"填写提示", item.hint, kCapRemark},
                                  {"承诺内容", item.value, kCapRemark}}));
    return check_field("其他承诺", in.extra, kCapText);
}

Status check_input(const std::vector<store::team::TeamSlot>& slots) {
    for (const auto& slot : slots) VORLA_CHECK(check_field("岗位", slot.role, kCapName));
    return {};
}

}  // namespace telka_desktop_lib::commands::caps
