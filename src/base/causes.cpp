/*
 * Turns failure codes from libcurl, SQLite and the file system into Chinese sentences for the
 * user. Transfer failures are worded for a direct connection first; when a proxy address is known,
 * a few codes get wording that blames the proxy and the rest have its name appended. The disk
 * checks ask the system about the folder at the time of the call, so they describe its state after
 * the failure. An empty answer from the database and disk functions means they have no cause to
 * offer.
 */
#include "base/causes.hpp"

#include <curl/curl.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>

namespace telka_desktop_lib::lib {
namespace {

// "host:port" of a URL: after the scheme, up to the path, query or fragment, without the
// user information before "@"; at most 120 bytes, so a hostile URL cannot flood a message.
std::string authority_of(std::string_view url) {
    if (auto s = url.find("://"); s != std::string_view::npos) url.remove_prefix(s + 3);
    url = url.substr(0, url.find_first_of("/?#"));
    // The last "@" counts, so a password that contains one is dropped whole.
    if (auto at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
    if (url.size() > 120) url = url.substr(0, 120);
    return std::string(url);
}

}  // namespace

namespace {
std::string direct_cause(int curl_code, const std::string& at);
}  // namespace

std::string transfer_cause(int curl_code, std::string_view url, std::string_view proxy) {
    const std::string where = authority_of(url);
    const std::string at = where.empty() ? "服务" : where;
    const std::string via = proxy.empty() ? std::string() : authority_of(proxy);
    // Also taken when a proxy was given but no host can be read from it.
    if (via.empty()) return direct_cause(curl_code, at);
    switch (static_cast<CURLcode>(curl_code)) {
        case CURLE_COULDNT_CONNECT:
            return "连接代理失败：代理 " + via + " 拒绝了连接或无法到达（要访问的是 " + at +
                   "），请确认代理已启动，或在设置中改正代理地址、关闭代理";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "找不到代理服务器：无法解析代理主机名 " + via + "，请检查代理设置";
        case CURLE_PROXY:
            return "代理拒绝了连接：代理 " + via + " 没有替本程序连上 " + at + "，请检查代理设置";
        default:
            return direct_cause(curl_code, at) + "（经代理 " + via + "）";
    }
}

namespace {

std::string direct_cause(int curl_code, const std::string& at) {
    switch (static_cast<CURLcode>(curl_code)) {
        case CURLE_COULDNT_CONNECT:
            return "连接失败：" + at + " 拒绝了连接或无法到达，请确认服务已启动、地址和端口填写正确";
        case CURLE_OPERATION_TIMEDOUT:
            return "请求超时：" + at + " 在限定时间内没有应答，请检查网络或稍后重试";
        case CURLE_COULDNT_RESOLVE_HOST:
            return "找不到服务器：无法解析主机名 " + at + "，请检查服务地址的拼写和本机网络";
        // Reached when the caller gave no usable proxy address, hence no name in the text.
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "找不到代理服务器：代理主机名无法解析，请检查代理设置";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return "安全连接失败：与 " + at + " 的 TLS 握手或证书校验没有通过，请确认地址是 https 服务且证书有效";
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            return "连接中断：" + at + " 没有完整应答，请稍后重试";
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return "地址无效：请填写以 http:// 或 https:// 开头的完整服务地址";
        case CURLE_PROXY:
            return "代理拒绝了连接：请检查代理设置";
        default:
            return "网络错误：与 " + at + " 的通信失败，请检查网络或稍后重试";
    }
}

}  // namespace

std::string_view database_cause(int sqlite_code) {
    // The low byte of an extended code is its primary code: 526 (`SQLITE_CANTOPEN_ISDIR`) & 0xff
    // is 14, `SQLITE_CANTOPEN`.
    switch (sqlite_code & 0xff) {
        case SQLITE_NOTADB: return "文件不是本程序可读的数据库（可能已损坏，或被别的文件替换）";
        case SQLITE_CORRUPT: return "数据库文件已损坏";
        case SQLITE_FULL: return "磁盘已满，数据库写不进去";
        case SQLITE_CANTOPEN: return "无法打开数据库文件（文件夹不存在或没有读写权限）";
        default: return {};
    }
}

std::string unwritable_folder_cause(const std::filesystem::path& dir) {
    struct statvfs vfs {};
    if (::statvfs(dir.c_str(), &vfs) != 0) return {};
    // Tested before `access`, which would fail on such a mount too and give the less exact
    // permission message.
    if (vfs.f_flag & ST_RDONLY) return dir.string() + " 所在的磁盘是只读挂载的，写不进任何文件";
    if (::access(dir.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        return dir.string() + " 没有写入权限";
    return {};
}

std::string disk_full_cause(const std::filesystem::path& dir, std::uint64_t need, std::error_code error) {
    struct statvfs vfs {};
    const bool measured = ::statvfs(dir.c_str(), &vfs) == 0;
    // `f_bavail` leaves out blocks reserved for root, and is counted in units of `f_frsize`.
    const std::uint64_t left = measured ? std::uint64_t{vfs.f_bavail} * vfs.f_frsize : 0;
    const bool said = error == std::errc::no_space_on_device || error == std::errc::file_too_large;
    // A reported error is enough even when the disk could not be measured. Otherwise 64 KiB of
    // slack is added: for a need of 1,000,000 bytes, 1,050,000 left is below 1,065,536 and counts
    // as full.
    if (!said && !(measured && left < need + (std::uint64_t{1} << 16))) return {};
    auto mb = [](std::uint64_t b) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(b) / (1 << 20));
        return std::string(buf);
    };
    return "磁盘已满：" + dir.string() + " 所在磁盘" + (measured ? "只剩 " + mb(left) : std::string("没有空间")) +
           "，这次要写入 " + mb(need) + "。请清理磁盘后重试";
}

}  // namespace telka_desktop_lib::lib
