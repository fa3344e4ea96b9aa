#include "store/reading/pdf_streams.hpp"

#include <qpdf/Pipeline.hh>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace telka_desktop_lib::store::pdf_streams {

namespace {

// Decoded stream data within what is left of a budget.
class LeftSink : public Pipeline {
public:
    LeftSink(std::string& out, uint64_t& left) : Pipeline("within", nullptr), out_(out), left_(left) {}
    void write(unsigned char const* data, size_t len) override {
        if (len > left_) throw std::runtime_error("stream data exceeds its budget");
        left_ -= len;
        out_.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}

private:
    std::string& out_;
    uint64_t& left_;
};

// An integer parameter of a decode dictionary (none: `parms` is not one), or
// `d` when absent; -1 for a value that is not an integer.
int64_t parm(QPDFObjectHandle parms, const char* key, int64_t d) {
    if (!parms.isDictionary()) return d;
    auto v = parms.getKey(key);
    if (v.isNull()) return d;
    return v.isInteger() ? v.getIntValue() : -1;
}

bool predicting_filter(QPDFObjectHandle f) {
    return f.isName() && (f.getName() == "/FlateDecode" || f.getName() == "/Fl" || f.getName() == "/LZWDecode" ||
                          f.getName() == "/LZW");
}

}  // namespace

uint64_t predictor_row_bytes(QPDFObjectHandle stream) {
    if (!stream.isStream()) return 0;
    auto dict = stream.getDict();
    std::vector<QPDFObjectHandle> filters, parms;
    auto f = dict.getKey("/Filter");
    auto p = dict.getKey("/DecodeParms");
    // A filter without parameters of its own gets the filter itself, which is no dictionary.
    if (f.isArray()) {
        for (int i = 0; i < f.getArrayNItems(); ++i) {
            filters.push_back(f.getArrayItem(i));
            parms.push_back(p.isArray() && i < p.getArrayNItems() ? p.getArrayItem(i) : filters.back());
        }
    } else {
        filters.push_back(f);
        parms.push_back(p.isArray() ? (p.getArrayNItems() > 0 ? p.getArrayItem(0) : f) : p);
    }
    uint64_t widest = 0;
    for (size_t i = 0; i < filters.size(); ++i) {
        if (!predicting_filter(filters[i])) continue;
        const int64_t predictor = parm(parms[i], "/Predictor", 1);
        if (predictor == 1) continue;
        const int64_t columns = parm(parms[i], "/Columns", 1);
        const int64_t colors = parm(parms[i], "/Colors", 1);
        const int64_t bits = parm(parms[i], "/BitsPerComponent", 8);
        const bool known_predictor = predictor == 2 || (predictor >= 10 && predictor <= 15);
        const bool known_bits = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
        if (!known_predictor || !known_bits || columns < 1 || colors < 1 || columns > UINT32_MAX || colors > UINT32_MAX) {
            return UINT64_MAX;
        }
        // Each factor below 2^32: the product of the three fits 128 bits.
        const unsigned __int128 row_bits =
            static_cast<unsigned __int128>(columns) * static_cast<unsigned __int128>(colors) * static_cast<unsigned>(bits);
        const unsigned __int128 row = (row_bits + 7) / 8;
        widest = std::max<uint64_t>(widest, row > UINT64_MAX - 1 ? UINT64_MAX - 1 : static_cast<uint64_t>(row));
    }
    return widest;
}

bool decode_within(QPDFObjectHandle stream, uint64_t& left, std::string& out) {
    if (!stream.isStream()) return false;
    // QPDF keeps two rows of a PNG predictor (one of a TIFF one) besides the data.
    const uint64_t row = predictor_row_bytes(stream);
    if (row > 0 && (row == UINT64_MAX || row > left / 2)) throw std::runtime_error(kRowTooLarge);
    LeftSink sink(out, left);
    return stream.pipeStreamData(&sink, nullptr, 0, qpdf_dl_generalized, true, false);
}

}  // namespace telka_desktop_lib::store::pdf_streams
