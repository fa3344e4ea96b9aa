// A page's drawing calls to the OFD writer, written down as bytes and played
// into a writer later. PDF to OFD converts page ranges in forked copies side by
// side: each copy writes down what it would have handed the writer, and the
// parent plays the copies' records into the one writer in page order, so that
// identifiers, shared fonts and shared pictures come out as a conversion on
// one thread makes them. Numbers go over as their bytes (nothing is rounded).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/ofd/write.hpp"

namespace telka_desktop_lib::store::ofd::draw_record {

// What a copy writes down, in order.
struct Recorder {
    std::string bytes;
    void begin_page(double width, double height);
    void path(const write::PathDraw& p);
    void text(const write::TextRun& t);
    void image(const write::ImageDraw& d);
    void link(const write::LinkRegion& l);
    void note(const std::string& text);
    // The copy's range is complete (the last record of a copy that went well).
    void end();
};

// What the records played so far added, counted as the conversion counts.
struct Played {
    uint64_t pages = 0, runs = 0, chars = 0, paths = 0, images = 0, links = 0;
    std::vector<std::string> notes;
    bool ended = false;  // the end record was played
};

// Plays the complete records of bytes[at, end) into `w` and moves `at` past
// them; a record cut short is left for more bytes. False for a record that
// cannot be read (the copy's stream is then not to be trusted).
bool play(std::string_view bytes, size_t& at, write::OfdWriter& w, Played& out);

}  // namespace telka_desktop_lib::store::ofd::draw_record
