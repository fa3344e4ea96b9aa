// The libjpeg entry points this program calls, opened on the first call:
// used only for JPEG pictures of PDF, OFD and Word files, so a start no longer maps and binds it.
// Each name is a jump stub (base/lazy_stubs.hpp): libjpeg's own results reach the
// callers unchanged. When libjpeg.so.62 cannot be opened, the call throws
// std::runtime_error naming it.
//
// Calling another libjpeg function means adding it here (the link fails with an
// undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_JPEG_FUNCTIONS(X) \
    X(0, jpeg_CreateCompress) \
    X(1, jpeg_CreateDecompress) \
    X(2, jpeg_destroy_compress) \
    X(3, jpeg_destroy_decompress) \
    X(4, jpeg_finish_compress) \
    X(5, jpeg_finish_decompress) \
    X(6, jpeg_mem_dest) \
    X(7, jpeg_mem_src) \
    X(8, jpeg_read_header) \
    X(9, jpeg_read_scanlines) \
    X(10, jpeg_set_defaults) \
    X(11, jpeg_set_quality) \
    X(12, jpeg_start_compress) \
    X(13, jpeg_start_decompress) \
    X(14, jpeg_std_error) \
    X(15, jpeg_write_scanlines) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libjpeg.so.62", VORLA_JPEG_FUNCTIONS);
