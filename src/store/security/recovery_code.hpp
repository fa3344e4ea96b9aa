// The recovery code: the master key of sealed fields as 64 hexadecimal digits,
// shown on one machine and typed in on another (commands crypto_master_present,
// crypto_recovery_code, crypto_restore_recovery_code). The code is never logged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace telka_desktop_lib::store {
class AppDb;
}

namespace telka_desktop_lib::store::recovery_code {

inline constexpr const char* kMsgNoStore =
    "系统凭据库不可用，无法生成恢复码（本机将继续使用旧的加密方式，功能不受影响）";
inline constexpr const char* kMsgBadFormat = "恢复码格式不对：应是 64 位十六进制字符";
inline constexpr const char* kMsgSaveFailed = "写入系统凭据库失败：请确认当前账户允许保存凭据（企业策略可能禁用了它）";
inline constexpr const char* kMsgNoMatch =
    "这个恢复码解不开本机数据里已加密保存的字段（恢复码与这份数据不对应），系统凭据库未作更改";

// Whether the credential store holds a well-formed master key.
bool master_present();
// The master key as the code, created first when there is none.
Result<std::string> recovery_code();
// Stores a code as the master key. When `sealed_samples` holds "VSF2" values,
// the code must open at least one of them; otherwise nothing is changed.
Status restore(std::string_view code, const std::vector<std::string>& sealed_samples);

// "VSF2" values stored in the database (settings and staff identity cards) and
// in a restore staged for the next start; a blocked or missing database gives
// none. At most `max` values.
std::vector<std::string> stored_vsf2_samples(const AppDb* db, size_t max = 20);

}  // namespace telka_desktop_lib::store::recovery_code
