// The Chinese causes of the transport and database failures a user meets most: a model
// server that refuses the connection, times out, has a name that does not resolve or fails
// the TLS handshake, and a data file that is not a database. The library's own English text
// (curl's error buffer, SQLite's message) goes to the log; the user reads only these.
// Codes are passed as plain integers so that this header needs neither curl.h nor sqlite3.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <string_view>

namespace telka_desktop_lib::lib {

// The cause of a failed libcurl transfer (`CURLcode` value) to the service at `url`; the
// address shown is the URL's host and port only (no user information, path or query).
// `proxy`: the address of the proxy the transfer went through, if any; a connection that
// could not be made is then the proxy's, and every other cause names the proxy beside it.
std::string transfer_cause(int curl_code, std::string_view url, std::string_view proxy = {});

// The cause of a SQLite failure (`rc`, plain or extended result code) when it is one the
// user can act on; empty for every other code, whose message is kept as SQLite gives it.
std::string_view database_cause(int sqlite_code);

// The cause of a failed write of `need` bytes into `dir` when the disk it is on
// is full (the error said so, or the disk has less room left than the write
// needs: a full tmpfs or network disk may answer "Input/output error"), naming
// the room left; empty otherwise.
std::string disk_full_cause(const std::filesystem::path& dir, std::uint64_t need, std::error_code error);

// Why nothing can be written in the folder `dir` when the disk it is on is
// mounted read-only or the folder refuses this user's writes; empty when it
// can be written (or is missing).
std::string unwritable_folder_cause(const std::filesystem::path& dir);

}  // namespace telka_desktop_lib::lib
