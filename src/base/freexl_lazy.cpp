// The FreeXL entry points this program calls, opened on the first call:
// used only for legacy .xls workbooks, so a start no longer maps and binds it.
// Each name is a jump stub (base/lazy_stubs.hpp): FreeXL's own results reach the
// callers unchanged. When libfreexl.so.1 cannot be opened, the call throws
// std::runtime_error naming it.
//
// Calling another FreeXL function means adding it here (the link fails with an
// undefined reference until then).
#include "base/lazy_stubs.hpp"

#define VORLA_FREEXL_FUNCTIONS(X) \
    X(0, freexl_close) \
    X(1, freexl_get_cell_value) \
    X(2, freexl_get_info) \
    X(3, freexl_get_worksheet_name) \
    X(4, freexl_open) \
    X(5, freexl_select_active_worksheet) \
    X(6, freexl_worksheet_dimensions) \
    /* end */

VORLA_LAZY_JUMP_STUBS("libfreexl.so.1", VORLA_FREEXL_FUNCTIONS);
