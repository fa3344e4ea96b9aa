// The libarchive entry points this program calls, opened on the first call:
// only the self-update unpacks a package, and libarchive with libxml2, ACL,
// Nettle and its compressors is the largest share of every start's symbol
// binding. Each function forwards to the library's own. When the library
// cannot be opened, archive_read_new answers null (the caller's "cannot read
// the package"), the other calls never see a handle and answer failure.
#include "base/lazy_lib.hpp"

// Hidden: a library loaded beside the program that links libarchive itself
// must keep reaching the library, not these forwarders.
#pragma GCC visibility push(hidden)
#include <archive.h>
#include <archive_entry.h>

namespace {

telka_desktop_lib::lib::LazyLib& archive_lib() {
    static telka_desktop_lib::lib::LazyLib lib("libarchive.so.13");
    return lib;
}

}  // namespace

#define VORLA_ARCHIVE_REAL(fn) \
    static const auto real = telka_desktop_lib::lib::lazy_fn<decltype(&::fn)>(archive_lib(), #fn)

extern "C" {

struct archive*(archive_read_new)(void) {
    VORLA_ARCHIVE_REAL(archive_read_new);
    return real ? real() : nullptr;
}

int(archive_read_free)(struct archive* a) {
    VORLA_ARCHIVE_REAL(archive_read_free);
    return real ? real(a) : ARCHIVE_FATAL;
}

int(archive_read_support_filter_gzip)(struct archive* a) {
    VORLA_ARCHIVE_REAL(archive_read_support_filter_gzip);
    return real ? real(a) : ARCHIVE_FATAL;
}

int(archive_read_support_format_tar)(struct archive* a) {
    VORLA_ARCHIVE_REAL(archive_read_support_format_tar);
    return real ? real(a) : ARCHIVE_FATAL;
}

int(archive_read_open_memory)(struct archive* a, const void* buff, size_t size) {
    VORLA_ARCHIVE_REAL(archive_read_open_memory);
    return real ? real(a, buff, size) : ARCHIVE_FATAL;
}

int(archive_read_next_header)(struct archive* a, struct archive_entry** entry) {
    VORLA_ARCHIVE_REAL(archive_read_next_header);
    return real ? real(a, entry) : ARCHIVE_FATAL;
}

la_ssize_t(archive_read_data)(struct archive* a, void* buff, size_t size) {
    VORLA_ARCHIVE_REAL(archive_read_data);
    return real ? real(a, buff, size) : ARCHIVE_FATAL;
}

const char*(archive_error_string)(struct archive* a) {
    VORLA_ARCHIVE_REAL(archive_error_string);
    static const std::string unavailable = archive_lib().error();
    return real ? real(a) : unavailable.c_str();
}

const char*(archive_entry_pathname)(struct archive_entry* e) {
    VORLA_ARCHIVE_REAL(archive_entry_pathname);
    return real ? real(e) : nullptr;
}

const char*(archive_entry_hardlink)(struct archive_entry* e) {
    VORLA_ARCHIVE_REAL(archive_entry_hardlink);
    return real ? real(e) : nullptr;
}

__LA_MODE_T(archive_entry_filetype)(struct archive_entry* e) {
    VORLA_ARCHIVE_REAL(archive_entry_filetype);
    return real ? real(e) : 0;
}

__LA_MODE_T(archive_entry_perm)(struct archive_entry* e) {
    VORLA_ARCHIVE_REAL(archive_entry_perm);
    return real ? real(e) : 0;
}

}  // extern "C"

#pragma GCC visibility pop
