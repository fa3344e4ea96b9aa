/*
 * Does the arithmetic before and after two model runs and keeps no state between calls. For
 * detection, an image is sized, resized and turned into a tensor, and the resulting map becomes
 * boxes in reading order. For recognition, a crop is resized to a width fitted to its shape,
 * turned into a tensor, and the output is decoded against the dictionary. The recognised items
 * then become text, either rebuilt from their positions or simply joined. Box ordering and line
 * rebuilding share one row-grouping rule, which relies on its input being sorted by vertical
 * centre.
 */
#include "store/localocr/post.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "util/utf8.hpp"

namespace telka_desktop_lib::store::localocr::post {

namespace {

// Triangle-kernel weights of one axis: for each output coordinate the first
// source index and the normalised weights.
struct AxisWeights {
    std::vector<uint32_t> first;
    std::vector<std::vector<float>> w;
};

AxisWeights axis_weights(uint32_t s, uint32_t t) {
    AxisWeights a;
    a.first.resize(t);
    a.w.resize(t);
    double scale = static_cast<double>(s) / static_cast<double>(t);
    double support = std::max(scale, 1.0);
    for (uint32_t o = 0; o < t; ++o) {
        double centre = (o + 0.5) * scale;
        int64_t lo = static_cast<int64_t>(std::floor(centre - support));
        int64_t hi = static_cast<int64_t>(std::ceil(centre + support));
        // Near the edges the window is cut to existing samples, so its raw weights may no longer
        // add up to a full triangle.
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, static_cast<int64_t>(s) - 1);
        std::vector<float> ws;
        double sum = 0;
        for (int64_t i = lo; i <= hi; ++i) {
            // centre is measured from the image edge, while sample i has its middle at i + 0.5;
            // subtracting 0.5 puts both on the same scale.
            double wt = std::max(0.0, 1.0 - std::fabs(static_cast<double>(i) - (centre - 0.5)) / support);
            ws.push_back(static_cast<float>(wt));
            sum += wt;
        }
        if (sum <= 0) {
            // Cannot happen for a non-empty source; keep the nearest sample.
            int64_t n = std::clamp<int64_t>(static_cast<int64_t>(centre), 0, static_cast<int64_t>(s) - 1);
            a.first[o] = static_cast<uint32_t>(n);
            a.w[o] = {1.0f};
            continue;
        }
        // Dividing by the sum makes the weights add up to 1, which keeps brightness unchanged
        // where the window was cut.
        for (auto& x : ws) x = static_cast<float>(x / sum);
        a.first[o] = static_cast<uint32_t>(lo);
        a.w[o] = std::move(ws);
    }
    return a;
}

// Compares before subtracting because the unsigned difference would wrap for an inverted box.
int64_t box_height(uint32_t y1, uint32_t y2) { return y2 > y1 ? static_cast<int64_t>(y2 - y1) : 0; }

// Greedy row grouping shared by box order and line assembly: `get` gives the
// (y1, y2) of element i; answers the rows as index lists in opening order.
template <class GetY>
std::vector<std::vector<size_t>> group_rows(const std::vector<size_t>& order, GetY get) {
    // Elements are compared with the newest row alone, so order must already run from top to
    // bottom by centre.
    std::vector<std::vector<size_t>> rows;
    int64_t top = 0, bottom = 0;
    for (size_t idx : order) {
        auto [y1, y2] = get(idx);
        if (rows.empty()) {
            rows.push_back({idx});
            top = y1;
            bottom = y2;
            continue;
        }
        // An element joins when the overlap is at least half of the smaller height. Against a row
        // spanning 10 to 30, a box from 18 to 40 overlaps by 12, and 24 is not below 20, so it
        // joins and the row grows to 10..40. A box from 25 to 45 overlaps by 5 and opens a new
        // row.
        int64_t overlap = std::max<int64_t>(0, std::min<int64_t>(bottom, y2) - std::max<int64_t>(top, y1));
        int64_t m = std::min(std::max<int64_t>(bottom - top, 0), box_height(y1, y2));
        // With a height of zero the overlap is zero as well; raising m to 1 makes such a box open
        // its own row instead of joining.
        if (m == 0) m = 1;
        if (2 * overlap < m) {
            rows.push_back({idx});
            top = y1;
            bottom = y2;
        } else {
            rows.back().push_back(idx);
            top = std::min<int64_t>(top, y1);
            bottom = std::max<int64_t>(bottom, y2);
        }
    }
    return rows;
}

}  // namespace

// Shrinks large images but does not enlarge small ones beyond the rounding to 32. For 3600 × 1000
// the ratio is 0.5, and the sides 1800 and 500 become 1792 and 512. They are rounded separately,
// so the aspect ratio can shift a little.
Size detection_size(uint32_t w, uint32_t h) {
    float longer = static_cast<float>(std::max({w, h, 1u}));
    float ratio = std::min(1800.0f / longer, 1.0f);
    auto side = [&](uint32_t v) {
        float r = std::round(static_cast<float>(v) * ratio / 32.0f);
        // A side that rounds to zero becomes 32, so the model input is not empty.
        return 32u * std::max<uint32_t>(1, static_cast<uint32_t>(r));
    };
    return {side(w), side(h)};
}

// Keeps the crop's aspect ratio at height 48: 100 × 20 gives 240. A very narrow 5 × 60 crop would
// give 4 and is raised to 8. Clamping happens before the cast so that the value fits the integer
// type.
uint32_t recognition_width(uint32_t crop_w, uint32_t crop_h) {
    double t = std::ceil(static_cast<double>(crop_w) * 48.0 / static_cast<double>(std::max<uint32_t>(crop_h, 1)));
    return static_cast<uint32_t>(std::clamp(t, 8.0, 3200.0));
}

RgbImage resize(const RgbImage& img, uint32_t w, uint32_t h) {
    RgbImage out;
    out.width = w;
    out.height = h;
    out.rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    // An empty source or target yields a black image of the requested size, because the weights
    // below need at least one sample.
    if (img.width == 0 || img.height == 0 || w == 0 || h == 0) return out;
    auto ax = axis_weights(img.width, w);
    auto ay = axis_weights(img.height, h);
    // Pass 1: along rows, floats kept.
    std::vector<float> mid(static_cast<size_t>(w) * img.height * 3);
    // The intermediate image has the new width but still the old height. It stays in floats so
    // that rounding happens once, at the end.
    for (uint32_t y = 0; y < img.height; ++y) {
        const uint8_t* row = img.rgb.data() + static_cast<size_t>(y) * img.width * 3;
        float* dst = mid.data() + static_cast<size_t>(y) * w * 3;
        for (uint32_t x = 0; x < w; ++x) {
            float acc[3] = {0, 0, 0};
            const auto& ws = ax.w[x];
            for (size_t k = 0; k < ws.size(); ++k) {
                const uint8_t* p = row + static_cast<size_t>(ax.first[x] + k) * 3;
                acc[0] += ws[k] * p[0];
                acc[1] += ws[k] * p[1];
                acc[2] += ws[k] * p[2];
            }
            dst[x * 3] = acc[0];
            dst[x * 3 + 1] = acc[1];
            dst[x * 3 + 2] = acc[2];
        }
    }
    // Pass 2: along columns, clamped and rounded.
    for (uint32_t y = 0; y < h; ++y) {
        const auto& ws = ay.w[y];
        uint8_t* dst = out.rgb.data() + static_cast<size_t>(y) * w * 3;
        for (uint32_t x = 0; x < w; ++x) {
            float acc[3] = {0, 0, 0};
            for (size_t k = 0; k < ws.size(); ++k) {
                // Rows of mid are w pixels wide, so stepping k moves down one source row in the
                // same column.
                const float* p = mid.data() + (static_cast<size_t>(ay.first[y] + k) * w + x) * 3;
                acc[0] += ws[k] * p[0];
                acc[1] += ws[k] * p[1];
                acc[2] += ws[k] * p[2];
            }
            for (int c = 0; c < 3; ++c) dst[x * 3 + c] = static_cast<uint8_t>(std::clamp(std::round(acc[c]), 0.0f, 255.0f));
        }
    }
    return out;
}

RgbImage crop(const RgbImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    RgbImage out;
    out.width = w;
    out.height = h;
    out.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (uint32_t r = 0; r < h; ++r) {
        // The source offset uses the full image width as its stride. Nothing is checked here: x +
        // w and y + h must lie within the image.
        const uint8_t* src = img.rgb.data() + (static_cast<size_t>(y + r) * img.width + x) * 3;
        std::copy(src, src + static_cast<size_t>(w) * 3, out.rgb.data() + static_cast<size_t>(r) * w * 3);
    }
    return out;
}

// Turns interleaved pixels into three planes: red of pixel i lands at i, green at plane + i and
// blue at 2 * plane + i. Each channel has its own mean and deviation, so a red value of 255
// becomes (1 - 0.485) / 0.229, about 2.25.
std::vector<float> detection_tensor(const RgbImage& img) {
    static constexpr float kMean[3] = {0.485f, 0.456f, 0.406f};
    static constexpr float kStd[3] = {0.229f, 0.224f, 0.225f};
    size_t plane = static_cast<size_t>(img.width) * img.height;
    std::vector<float> t(plane * 3);
    for (size_t i = 0; i < plane; ++i)
        for (int c = 0; c < 3; ++c) t[c * plane + i] = (img.rgb[i * 3 + c] / 255.0f - kMean[c]) / kStd[c];
    return t;
}

// Uses the same plane layout as detection_tensor, but one scaling for all channels: 0 becomes -1
// and 255 becomes 1.
std::vector<float> recognition_tensor(const RgbImage& img) {
    size_t plane = static_cast<size_t>(img.width) * img.height;
    std::vector<float> t(plane * 3);
    for (size_t i = 0; i < plane; ++i)
        for (int c = 0; c < 3; ++c) t[c * plane + i] = (img.rgb[i * 3 + c] / 255.0f - 0.5f) * 2.0f;
    return t;
}

// Collects connected regions of map cells above 0.3, filters them, then enlarges and scales each
// to image pixels. A map shorter than hm × wm gives no boxes, and surplus values are ignored.
std::vector<Box> detection_boxes(const float* map, size_t count, uint32_t hm, uint32_t wm, uint32_t W, uint32_t H) {
    std::vector<Box> out;
    if (hm == 0 || wm == 0 || W == 0 || H == 0) return out;
    size_t n = static_cast<size_t>(hm) * wm;
    if (count < n) return out;
    std::vector<uint8_t> seen(n, 0);
    std::vector<size_t> stack;
    for (size_t start = 0; start < n; ++start) {
        // Written as a negated comparison so that a NaN cell counts as background.
        if (seen[start] || !(map[start] > 0.3f)) continue;
        uint32_t minc = UINT32_MAX, maxc = 0, minr = UINT32_MAX, maxr = 0;
        double sum = 0;
        size_t pixels = 0;
        seen[start] = 1;
        stack.assign(1, start);
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            uint32_t r = static_cast<uint32_t>(i / wm), c = static_cast<uint32_t>(i % wm);
            minc = std::min(minc, c);
            maxc = std::max(maxc, c);
            minr = std::min(minr, r);
            maxr = std::max(maxr, r);
            sum += map[i];
            ++pixels;
            auto push = [&](size_t j) {
                if (!seen[j] && map[j] > 0.3f) {
                    // Marked when pushed, not when popped, so a cell reached from two neighbours
                    // is stacked and counted once.
                    seen[j] = 1;
                    stack.push_back(j);
                }
            };
            // Neighbours are the four sides, not the diagonals. The column tests stop a region
            // from running over a row's end into the next row.
            if (c > 0) push(i - 1);
            if (c + 1 < wm) push(i + 1);
            if (r > 0) push(i - wm);
            if (r + 1 < hm) push(i + wm);
        }
        double score = sum / static_cast<double>(pixels);
        double w = maxc - minc + 1.0, h = maxr - minr + 1.0;
        // Drops regions whose mean value is below 0.5 or whose shorter side is under 3 map cells.
        if (score < 0.5 || std::min(w, h) < 3) continue;
        // The margin added on all sides grows with area over perimeter. A region of 100 × 20 cells
        // gets 2000 * 1.6 / 240, about 13.3 cells. If it starts at column 50 and sx is 2, x1 is
        // (50 - 13.3) * 2, cut to 73, and x2 is (150 + 13.3) * 2, cut to 326.
        double d = w * h * 1.6 / (2 * (w + h));
        double sx = static_cast<double>(W) / wm, sy = static_cast<double>(H) / hm;
        double x1 = std::clamp((minc - d) * sx, 0.0, W - 1.0);
        double y1 = std::clamp((minr - d) * sy, 0.0, H - 1.0);
        double x2 = std::clamp((maxc + 1 + d) * sx, 0.0, W - 1.0);
        double y2 = std::clamp((maxr + 1 + d) * sy, 0.0, H - 1.0);
        // Clamping can collapse a box, as in an image one pixel wide where both x values become 0;
        // such a box is left out.
        if (!(x2 > x1 && y2 > y1)) continue;
        out.push_back({static_cast<uint32_t>(x1), static_cast<uint32_t>(y1), static_cast<uint32_t>(x2),
                       static_cast<uint32_t>(y2)});
    }
    return out;
}

std::vector<Box> reading_order(std::vector<Box> boxes) {
    std::vector<size_t> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // The sum of both edges is twice the centre, which orders the same way without a division.
        // 64 bits keep it from overflowing.
        uint64_t ca = uint64_t(boxes[a].y1) + boxes[a].y2, cb = uint64_t(boxes[b].y1) + boxes[b].y2;
        if (ca != cb) return ca < cb;
        return boxes[a].x1 < boxes[b].x1;
    });
    auto rows = group_rows(order, [&](size_t i) { return std::pair<int64_t, int64_t>(boxes[i].y1, boxes[i].y2); });
    std::vector<Box> out;
    out.reserve(boxes.size());
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [&](size_t a, size_t b) { return boxes[a].x1 < boxes[b].x1; });
        for (size_t i : row) out.push_back(boxes[i]);
    }
    return out;
}

// Takes the best class of each step, merges repeats and drops blanks. Best classes 5, 5, 0, 5 emit
// dict[4] twice, because the blank separates the last 5 from the first two. Ties go to the lower
// class, and data must hold steps × classes values.
Decoded ctc_decode(const float* data, size_t steps, size_t classes, const std::vector<std::string>& dict) {
    Decoded d;
    double sum = 0;
    size_t counter = 0;
    size_t prev = SIZE_MAX;
    for (size_t s = 0; s < steps; ++s) {
        const float* row = data + s * classes;
        size_t k = 0;
        float p = classes ? row[0] : 0;
        for (size_t c = 1; c < classes; ++c)
            if (row[c] > p) {
                p = row[c];
                k = c;
            }
        // Class k maps to entry k - 1 because class 0 is the blank. A class beyond the dictionary
        // adds neither text nor score.
        if (k != 0 && k != prev && k - 1 < dict.size()) {
            d.text += dict[k - 1];
            sum += p;
            ++counter;
        }
        // Updated on blanks too, which is what allows the same character twice in a row.
        prev = k;
    }
    // The mean covers the emitted characters alone: 0.9 and 0.7 give 0.8, however many blank steps
    // lie between them.
    d.score = counter ? static_cast<float>(sum / static_cast<double>(counter)) : 0.0f;
    return d;
}

std::vector<std::string> parse_dictionary(std::string_view text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empty lines are kept as entries, since dropping one would shift the class number of
        // every entry after it. A final newline adds no extra entry.
        out.emplace_back(line);
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    out.emplace_back(" ");
    return out;
}

// Leaves out blank items and those scoring under 0.5, groups the rest into rows, and writes one
// line per row from left to right.
std::string assemble_lines(const std::vector<OcrItem>& items) {
    std::vector<size_t> order;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].score >= 0.5f && !util::is_blank(items[i].text)) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        uint64_t ca = uint64_t(items[a].y1) + items[a].y2, cb = uint64_t(items[b].y1) + items[b].y2;
        if (ca != cb) return ca < cb;
        return items[a].x1 < items[b].x1;
    });
    auto lines = group_rows(order, [&](size_t i) { return std::pair<int64_t, int64_t>(items[i].y1, items[i].y2); });
    std::string out;
    for (size_t li = 0; li < lines.size(); ++li) {
        auto& line = lines[li];
        std::stable_sort(line.begin(), line.end(), [&](size_t a, size_t b) { return items[a].x1 < items[b].x1; });
        if (li) out += '\n';
        for (size_t k = 0; k < line.size(); ++k) {
            const auto& it = items[line[k]];
            if (k) {
                const auto& prev = items[line[k - 1]];
                int64_t hgt = box_height(it.y1, it.y2);
                if (hgt == 0) hgt = 1;
                // A gap wider than the current item's height becomes a space. With height 20 and
                // the previous item ending at 100, an item starting at 121 gets one and an item
                // starting at 120 does not.
                if (static_cast<int64_t>(it.x1) > static_cast<int64_t>(prev.x2) + hgt) out += ' ';
            }
            out += util::trim_ws(it.text);
        }
    }
    return out;
}

// Unlike assemble_lines, this keeps low scores, blank items and surrounding spaces.
std::string join_items(const std::vector<OcrItem>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += '\n';
        out += items[i].text;
    }
    return out;
}

std::string shape_text(const std::vector<int64_t>& shape) {
    std::string s = "[";
    for (size_t i = 0; i < shape.size(); ++i) s += (i ? ", " : "") + std::to_string(shape[i]);
    return s + "]";
}

}  // namespace telka_desktop_lib::store::localocr::post
