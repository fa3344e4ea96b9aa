// Fuzz target: the look at a PDF's form XObjects before PDFium opens it (the
// drawings of forms inside forms counted from the content streams, through
// QPDF), over any bytes taken as a PDF, in the process as the bounded copy
// runs it. A refusal names its page; bytes that cannot hold a form pass
// without a look.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "store/reading/pdf_forms.hpp"

namespace forms = telka_desktop_lib::store::pdf_forms;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes = vorla_fuzz::as_text(data, size);
    bool may = forms::may_draw_forms(bytes);
    auto st = forms::check_bytes(bytes);
    if (!may) VORLA_FUZZ_EXPECT(st.ok(), "bytes that cannot hold a form refused");
    if (!st.ok()) VORLA_FUZZ_EXPECT(!st.error().empty(), "a PDF refused without a message");
    return 0;
}
