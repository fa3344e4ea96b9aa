// The libzip entry points this program calls, opened on the first call: only
// the Word, OFD and package readers and writers need it, and it links
// libcrypto and libbz2 into every start's symbol binding. Each name is a jump
// stub (base/lazy_stubs.hpp): libzip's own results and error texts reach the
// callers unchanged. When libzip cannot be opened, the call throws
// std::runtime_error naming it.
//
// Calling another libzip function means adding it here (the link fails with an
// undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_ZIP_FUNCTIONS(X) \
    X(0, zip_close) \
    X(1, zip_discard) \
    X(2, zip_error_fini) \
    X(3, zip_error_init) \
    X(4, zip_error_init_with_code) \
    X(5, zip_error_strerror) \
    X(6, zip_fclose) \
    X(7, zip_fdopen) \
    X(8, zip_file_add) \
    X(9, zip_file_get_error) \
    X(10, zip_file_get_external_attributes) \
    X(11, zip_file_set_mtime) \
    X(12, zip_file_strerror) \
    X(13, zip_fopen) \
    X(14, zip_fopen_index) \
    X(15, zip_fread) \
    X(16, zip_get_error) \
    X(17, zip_get_name) \
    X(18, zip_get_num_entries) \
    X(19, zip_name_locate) \
    X(20, zip_open) \
    X(21, zip_open_from_source) \
    X(22, zip_set_file_compression) \
    X(23, zip_source_buffer) \
    X(24, zip_source_buffer_create) \
    X(25, zip_source_close) \
    X(26, zip_source_free) \
    X(27, zip_source_keep) \
    X(28, zip_source_open) \
    X(29, zip_source_read) \
    X(30, zip_source_stat) \
    X(31, zip_stat) \
    X(32, zip_stat_index) \
    X(33, zip_stat_init) \
    X(34, zip_strerror) \
    X(35, zip_file_replace) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libzip.so.4", VORLA_ZIP_FUNCTIONS);
