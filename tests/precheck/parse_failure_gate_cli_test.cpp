// The export gate after a parse that failed, through vorla-cli on a fresh data folder: its advice follows the
// failure's cause as the parse recorded it. A model service that could not be reached (nothing listens on its
// port; a server that takes the connection and closes it without a word) sends the writer to the service's
// address and network, as the parse's own message does; a service that answered with an error, or with a reply
// that cannot be used, sends the writer to another model. The tender is a Word file python-docx writes.
#include <gtest/gtest.h>

#include <fstream>

#include "support/cli_fixture.hpp"
#include "support/shell.hpp"

namespace parse_failure_gate_cli_test {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::Reply;

constexpr const char* kTender = R"PY(
import sys, docx
d = docx.Document()
for t in ["竞争性谈判公告", "项目名称：河西区公园绿地养护服务", "项目编号：HX-2027-017",
          "采购人：河西区园林绿化中心", "一、采购需求", "绿地养护面积约8万平方米，服务期一年。",
          "★供应商须具有独立承担民事责任的能力，否则响应无效。"]:
    d.add_paragraph(t)
d.save(sys.argv[1])
)PY";

const std::string kParseAddress =
    "请检查「系统设置 · AI 模型」里的接口地址，并确认模型服务已启动、本机网络能连上它，再重新解析。";
const std::string kParseModel = "多为模型不可用或指令跟随不佳，可换一个模型";
const std::string kGateAddress =
    "请检查「系统设置 · AI 模型」里的接口地址，确认模型服务已启动、本机网络能连上它后，到「解析结果」重新解析该文件";
const std::string kGateModel = "请换用可用的模型后到「解析结果」重新解析该文件";

class ParseFailureGateCli : public vorla_test::CliFixture {
protected:
    void SetUp() override {
        if (vorla_test::run_capture("/usr/bin/python3 -c 'import docx' 2>&1").first != 0)
            GTEST_SKIP() << "python-docx is not installed";
        CliFixture::SetUp();
        if (HasFatalFailure()) return;
        tender_ = env_.root() / "谈判文件.docx";
        std::ofstream(env_.root() / "make.py") << kTender;
        auto [rc, out] = vorla_test::run_capture("/usr/bin/python3 " +
                                                 vorla_test::shell_quote((env_.root() / "make.py").string()) + " " +
                                                 vorla_test::shell_quote(tender_.string()) + " 2>&1");
        ASSERT_EQ(rc, 0) << out;
    }

    void use_base_url(const std::string& base) {
        json input = test_support::fake_model_config(srv_);
        input["baseUrl"] = base;
        ok("byok_set_config", {{"input", input}});
    }

    fs::path tender_;
};

TEST_F(ParseFailureGateCli, TheGateAdviceFollowsTheCauseTheParseRecorded) {
    struct Row {
        std::string name;
        std::string base;  // empty: the fixture's server
        std::function<Reply(const test_support::Request&)> reply;
        std::string parse_advice, gate_advice;
    };
    const std::string nothing_listens = "http://127.0.0.1:" + std::to_string(test_support::closed_loopback_port()) + "/v1";
    const std::vector<Row> rows{
        {"nothing listens on the port", nothing_listens, nullptr, kParseAddress, kGateAddress},
        {"connection closed without a reply", "",
         [](const test_support::Request&) { return Reply::fault_reply(Reply::Fault::CloseWithoutReply); },
         kParseAddress, kGateAddress},
        {"answered 400 with an error", "",
         [](const test_support::Request&) {
             return Reply::json(400, json{{"error", {{"message", "model fake-chat does not exist"}}}});
         },
         kParseModel, kGateModel},
        {"answered with no JSON", "",
         [](const test_support::Request&) {
             return Reply::json(200, test_support::openai_chat_body("抱歉，我无法处理这个请求。"));
         },
         kParseModel, kGateModel},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        use_base_url(row.base.empty() ? srv_.base_url() : row.base);
        if (row.reply) srv_.set_default("chat/completions", row.reply);
        auto pid = ok("tender_create_project", {{"input", vorla_test::project_input("公园养护 " + row.name)}});
        auto saved = ok("tender_save_file", {{"projectId", pid}, {"fileKind", "tender"}, {"srcPath", tender_.string()}});
        const auto fid = saved["file"]["id"].get<std::int64_t>();
        auto r = env_.cli("tender_parse_file", json{{"fileId", fid}, {"confirmScanned", true}, {"confirmCost", true},
                                                    {"onProgress", "__CHANNEL__:1"}}
                                                   .dump());
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.err.find(row.parse_advice), std::string::npos) << r.err;
        const std::string recorded = env_.one("SELECT parse_error FROM tender_file WHERE id=" + std::to_string(fid));
        EXPECT_NE(recorded.find(row.parse_advice), std::string::npos) << recorded;

        const std::string reason = "主招标文件「谈判文件.docx」尚未解析成功（上次解析失败：全部 1 块都抽取失败，"
                                   "未产生任何结果），★ 条款与废标项无从核对：" +
                                   row.gate_advice;
        auto v = ok("bid_export_precheck", {{"projectId", pid}, {"docType", "business"}});
        EXPECT_EQ(v["tenderUnread"], json::array({reason}));
        EXPECT_TRUE(v["blocking"].get<bool>());
        const fs::path target = env_.root() / "商务标.docx";
        auto formal = env_.cli("bid_export_word", json{{"projectId", pid}, {"docType", "business"},
                                                       {"savePath", target.string()}, {"draft", false}}
                                                      .dump());
        EXPECT_NE(formal.code, 0);
        EXPECT_NE(formal.err.find(reason), std::string::npos) << formal.err;
        EXPECT_FALSE(fs::exists(target));
    }
}

}  // namespace parse_failure_gate_cli_test
