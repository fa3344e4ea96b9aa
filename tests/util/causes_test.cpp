#include <gtest/gtest.h>
#include <curl/curl.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "base/causes.hpp"
#include "store/database/sqlite.hpp"
#include "support/temp_home.hpp"

using namespace telka_desktop_lib;

namespace {

bool has_latin_word(const std::string& s) {
    // The Chinese causes keep only the address, "TLS", "http(s)://": no English sentence from the library.
    for (const char* w : {"Failed", "Couldn't", "connect to", "timed out", "resolve", "server", "database", "SSL"})
        if (s.find(w) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(Causes, TransferFailuresReadInChinese) {
    struct Case { CURLcode rc; const char* url; const char* want; };
    const Case cases[] = {
        {CURLE_COULDNT_CONNECT, "http://127.0.0.1:9/v1/chat/completions",
         "连接失败：127.0.0.1:9 拒绝了连接或无法到达，请确认服务已启动、地址和端口填写正确"},
        {CURLE_OPERATION_TIMEDOUT, "https://api.example.cn/v1",
         "请求超时：api.example.cn 在限定时间内没有应答，请检查网络或稍后重试"},
        {CURLE_COULDNT_RESOLVE_HOST, "https://no-such-host.invalid:8443?key=abc",
         "找不到服务器：无法解析主机名 no-such-host.invalid:8443，请检查服务地址的拼写和本机网络"},
        {CURLE_PEER_FAILED_VERIFICATION, "https://user:secret@llm.example.cn/v1",
         "安全连接失败：与 llm.example.cn 的 TLS 握手或证书校验没有通过，请确认地址是 https 服务且证书有效"},
        {CURLE_SSL_CONNECT_ERROR, "https://llm.example.cn#x",
         "安全连接失败：与 llm.example.cn 的 TLS 握手或证书校验没有通过，请确认地址是 https 服务且证书有效"},
        {CURLE_RECV_ERROR, "http://10.0.0.2:8000/v1", "连接中断：10.0.0.2:8000 没有完整应答，请稍后重试"},
        {CURLE_URL_MALFORMAT, "ht!tp:/bad", "地址无效：请填写以 http:// 或 https:// 开头的完整服务地址"},
        {CURLE_COULDNT_RESOLVE_PROXY, "http://a.cn", "找不到代理服务器：代理主机名无法解析，请检查代理设置"},
        {CURLE_WRITE_ERROR, "", "网络错误：与 服务 的通信失败，请检查网络或稍后重试"},
    };
    for (const auto& c : cases) {
        std::string got = lib::transfer_cause(c.rc, c.url);
        EXPECT_EQ(got, c.want) << c.rc;
        EXPECT_EQ(got.find("secret"), std::string::npos);
        EXPECT_FALSE(has_latin_word(got)) << got;
    }
    // A hostile address is cut, not copied whole into the message.
    EXPECT_LT(lib::transfer_cause(CURLE_COULDNT_CONNECT, "http://" + std::string(5000, 'a')).size(), 400u);
}

// Through a proxy: a connection that cannot be made is the proxy's, and the
// other causes name the proxy beside the service; the proxy's user information
// is never shown.
TEST(Causes, TransferFailuresThroughAProxyNameIt) {
    struct Case { CURLcode rc; const char* want; };
    const Case cases[] = {
        {CURLE_COULDNT_CONNECT, "连接代理失败：代理 127.0.0.1:3128 拒绝了连接或无法到达（要访问的是 api.example.cn），"
                                "请确认代理已启动，或在设置中改正代理地址、关闭代理"},
        {CURLE_COULDNT_RESOLVE_PROXY, "找不到代理服务器：无法解析代理主机名 127.0.0.1:3128，请检查代理设置"},
        {CURLE_PROXY, "代理拒绝了连接：代理 127.0.0.1:3128 没有替本程序连上 api.example.cn，请检查代理设置"},
        {CURLE_OPERATION_TIMEDOUT,
         "请求超时：api.example.cn 在限定时间内没有应答，请检查网络或稍后重试（经代理 127.0.0.1:3128）"},
    };
    for (const auto& c : cases) {
        std::string got = lib::transfer_cause(c.rc, "https://api.example.cn/v1", "http://bob:secret@127.0.0.1:3128");
        EXPECT_EQ(got, c.want) << c.rc;
        EXPECT_EQ(got.find("secret"), std::string::npos);
    }
    EXPECT_EQ(lib::transfer_cause(CURLE_COULDNT_CONNECT, "http://127.0.0.1:9/v1", ""),
              lib::transfer_cause(CURLE_COULDNT_CONNECT, "http://127.0.0.1:9/v1"));
}

TEST(Causes, DatabaseFailuresTheUserCanActOn) {
    struct Case { int rc; const char* want; };
    const Case cases[] = {
        {SQLITE_NOTADB, "文件不是本程序可读的数据库（可能已损坏，或被别的文件替换）"},
        {SQLITE_CORRUPT, "数据库文件已损坏"},
        {SQLITE_CORRUPT_INDEX, "数据库文件已损坏"},
        {SQLITE_FULL, "磁盘已满，数据库写不进去"},
        {SQLITE_CANTOPEN_ISDIR, "无法打开数据库文件（文件夹不存在或没有读写权限）"},
        {SQLITE_CONSTRAINT_UNIQUE, ""},
        {SQLITE_BUSY, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lib::database_cause(c.rc), c.want) << c.rc;
}

TEST(Causes, AFileThatIsNotADatabaseSaysSoInChinese) {
    vorla_test::TempHome home;
    auto path = home.root() / "notes.db";
    std::ofstream(path) << std::string(4096, 'x');
    auto c = store::Conn::open(path.string());
    ASSERT_TRUE(c.ok()) << c.error();
    auto s = c->exec("PRAGMA journal_mode=WAL;");
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "文件不是本程序可读的数据库（可能已损坏，或被别的文件替换）");
    auto q = c->prepare("SELECT 1 FROM sqlite_master");
    ASSERT_FALSE(q.ok());
    EXPECT_EQ(q.error(), "文件不是本程序可读的数据库（可能已损坏，或被别的文件替换）");
}
