// The PCRE2 entry points this program calls, opened on the first call:
// used only for the rules' and searches' regular expressions, so a start no longer maps and binds it.
// Each name is a jump stub (base/lazy_stubs.hpp): PCRE2's own results reach the
// callers unchanged. When libpcre2-8.so.0 cannot be opened, the call throws
// std::runtime_error naming it.
//
// Calling another PCRE2 function means adding it here (the link fails with an
// undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_PCRE2_FUNCTIONS(X) \
    X(0, pcre2_code_free_8) \
    X(1, pcre2_compile_8) \
    X(2, pcre2_compile_context_create_8) \
    X(3, pcre2_compile_context_free_8) \
    X(4, pcre2_get_error_message_8) \
    X(5, pcre2_get_ovector_pointer_8) \
    X(6, pcre2_jit_compile_8) \
    X(7, pcre2_jit_stack_assign_8) \
    X(8, pcre2_jit_stack_create_8) \
    X(9, pcre2_jit_stack_free_8) \
    X(10, pcre2_match_8) \
    X(11, pcre2_match_context_create_8) \
    X(12, pcre2_match_context_free_8) \
    X(13, pcre2_match_data_create_8) \
    X(14, pcre2_match_data_free_8) \
    X(15, pcre2_pattern_info_8) \
    X(16, pcre2_set_depth_limit_8) \
    X(17, pcre2_set_match_limit_8) \
    X(18, pcre2_set_newline_8) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libpcre2-8.so.0", VORLA_PCRE2_FUNCTIONS);
