#include "support/seed.hpp"

#include <stdexcept>

namespace vorla_test {

namespace {

nlohmann::json answer(CommandEnv& env, const char* command, const nlohmann::json& args) {
    auto o = env.call(command, args);
    if (!o.ok) throw std::runtime_error(std::string(command) + " refused: " + o.body);
    return nlohmann::json::parse(o.body);
}

nlohmann::json merged(nlohmann::json base, const nlohmann::json& extra) {
    for (const auto& [k, v] : extra.items()) base[k] = v;
    return base;
}

}  // namespace

nlohmann::json project_input(const std::string& name, const std::string& code, const nlohmann::json& extra) {
    return merged({{"code", code}, {"name", name}, {"category", ""}, {"deadline", nullptr}, {"owner", ""},
                   {"stage", ""}, {"status", ""}, {"budget", nullptr}, {"remark", ""}},
                  extra);
}

nlohmann::json company_input(const std::string& name, const std::string& credit_code, const nlohmann::json& extra) {
    return merged({{"name", name}, {"creditCode", credit_code}, {"legalPerson", ""}, {"regCapital", ""},
                   {"address", ""}, {"establishedAt", nullptr}, {"businessScope", ""}, {"licenseImage", ""}},
                  extra);
}

int64_t create_project(CommandEnv& env, const std::string& name, const std::string& code,
                       const nlohmann::json& extra) {
    return answer(env, "tender_create_project", {{"input", project_input(name, code, extra)}}).get<int64_t>();
}

int64_t create_company(CommandEnv& env, const std::string& name, const std::string& credit_code,
                       const nlohmann::json& extra) {
    return answer(env, "company_create", {{"input", company_input(name, credit_code, extra)}}).get<int64_t>();
}

void set_bidder(CommandEnv& env, int64_t project, int64_t company) {
    answer(env, "tender_set_company", {{"id", project}, {"companyId", company}});
}

int64_t create_bid(CommandEnv& env, int64_t project, const std::string& doc_type, const std::string& html) {
    int64_t id = answer(env, "bid_get_or_create", {{"projectId", project}, {"docType", doc_type}}).at("id").get<int64_t>();
    if (!html.empty()) answer(env, "bid_save_content", {{"id", id}, {"content", html}});
    return id;
}

}  // namespace vorla_test
