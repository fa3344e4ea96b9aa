// Stream data of an outside PDF decoded through QPDF within a byte budget, for
// the readers that walk content themselves (the look for nested forms, the
// fall-back reader). QPDF allocates a predictor's row buffers from the stream's
// decode parameters before it decodes a byte: a 676-byte Flate stream declaring
// /Columns 2147483647 /Colors 255 /BitsPerComponent 16 took it 1 GB and 2 s. Such
// parameters are refused here first.
#pragma once

#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <string>

namespace telka_desktop_lib::store::pdf_streams {

// The largest predictor row of the stream's filters in bytes (0 when none of its
// filters uses a predictor); UINT64_MAX for parameters no decoder accepts (a
// predictor or sample size that does not exist, a row count past 2^32 columns).
uint64_t predictor_row_bytes(QPDFObjectHandle stream);

// Appends the decoded data of `stream` to `out`, spending `left` bytes. Throws
// std::runtime_error when the data would pass `left` (what was decoded up to
// there stays in `out`) or when a predictor row could not fit in it; answers
// false when QPDF cannot decode the data.
bool decode_within(QPDFObjectHandle stream, uint64_t& left, std::string& out);

// The message of the refusal above, to tell it from a spent budget.
inline constexpr const char* kRowTooLarge = "predictor row exceeds the budget";

}  // namespace telka_desktop_lib::store::pdf_streams
