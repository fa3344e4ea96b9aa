// The similarity search of the duplicate-text check: a prefix-filtered
// self-join inside the bid and an inverted index over the outside texts.
// Thresholds are compared in whole numbers on the per-cent value, so a pair at
// exactly the threshold is never lost to floating-point rounding.
#include <algorithm>
#include <limits>

#include "json/json_write.hpp"
#include "store/bid/bid.hpp"
#include "store/dedup/dedup.hpp"

namespace telka_desktop_lib::store::dedup {

VORLA_JSON_DEFINE_WRITE(DedupPair, "DedupPair", json::req("indexA", &DedupPair::index_a),
                        json::req("indexB", &DedupPair::index_b), json::req("similarity", &DedupPair::similarity),
                        json::req("textA", &DedupPair::text_a), json::req("textB", &DedupPair::text_b),
                        json::req("anchorA", &DedupPair::anchor_a), json::req("anchorB", &DedupPair::anchor_b))

VORLA_JSON_DEFINE_WRITE(ExternalDup, "ExternalDup", json::req("index", &ExternalDup::index),
                        json::req("similarity", &ExternalDup::similarity), json::req("text", &ExternalDup::text),
                        json::req("anchor", &ExternalDup::anchor), json::req("sourceKind", &ExternalDup::source_kind),
                        json::req("sourceLabel", &ExternalDup::source_label),
                        json::req("sourceText", &ExternalDup::source_text))

VORLA_JSON_DEFINE_WRITE(DupReport, "DupReport", json::req("paragraphs", &DupReport::paragraphs),
                        json::req("pairsCount", &DupReport::pairs_count), json::req("threshold", &DupReport::threshold),
                        json::req("hasBid", &DupReport::has_bid), json::req("pairs", &DupReport::pairs),
                        json::req("external", &DupReport::external),
                        json::req("externalCount", &DupReport::external_count),
                        json::req("externalScanned", &DupReport::external_scanned),
                        json::req("externalTruncated", &DupReport::external_truncated),
                        json::req("rivalCount", &DupReport::rival_count),
                        json::req("practiceCount", &DupReport::practice_count))

std::int64_t clamp_threshold(std::int64_t percent) { return std::clamp<std::int64_t>(percent, 50, 95); }

// Adding half the divisor before dividing rounds halves up: 1 of 8 is (200 + 8) / 16 = 13, for
// 12.5 per cent. Two empty sets give 0.
std::int64_t percent_of(std::uint64_t common, std::uint64_t uni) {
    if (uni == 0) return 0;
    return static_cast<std::int64_t>((common * 200 + uni) / (2 * uni));
}

namespace {

bool reaches(std::uint64_t common, std::uint64_t uni, std::int64_t k) {
    // Tests the unrounded ratio, so the shown figure can equal the threshold for a pair that
    // fails: 149 of 200 is shown as 75, but 14900 < 15000.
    return uni > 0 && common * 100 >= static_cast<std::uint64_t>(k) * uni;
}

// Counts the common entries of two lists; both must be ascending and free of repeats.
std::uint64_t merge_count(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::uint64_t n = 0;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
            ++n, ++i, ++j;
        } else if (a[i] < b[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return n;
}

}  // namespace

// Finds the pairs without comparing every set with every other. Shingles are renumbered by rarity,
// and two sets are compared in full just when they share a token within their short prefixes. The
// result is exact, because every candidate is counted and tested. Pairs come out grouped by their
// later set, so callers that need an order must sort.
std::vector<SetPair> similar_pairs(const std::vector<ShingleSet>& sets, std::int64_t percent) {
    const std::int64_t k = clamp_threshold(percent);
    // Token order: rare shingles first, ties by the shingle itself. Sorting one
    // flat list beats hash maps by far on bids of a few hundred thousand characters.
    std::vector<Shingle> all;
    for (const auto& s : sets) all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    std::vector<Shingle> distinct;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;  // (document frequency, distinct position)
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i;
        while (j < all.size() && all[j] == all[i]) ++j;
        // Each set holds a shingle once, so the run length j - i is the number of sets containing
        // it.
        order.emplace_back(static_cast<std::uint32_t>(j - i), static_cast<std::uint32_t>(distinct.size()));
        distinct.push_back(all[i]);
        i = j;
    }
    all.clear();
    all.shrink_to_fit();
    // Distinct positions follow the shingle order, so sorting the pairs breaks ties right.
    std::sort(order.begin(), order.end());
    std::vector<std::uint32_t> token_of(distinct.size());
    // Gives rarer shingles lower tokens. With A, B, C found in 3, 1 and 2 sets, order becomes B,
    // C, A, and token_of is 2, 0, 1.
    for (std::uint32_t t = 0; t < order.size(); ++t) token_of[order[t].second] = t;

    std::vector<std::vector<std::uint32_t>> toks(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) {
        toks[i].reserve(sets[i].size());
        for (Shingle x : sets[i]) {
            auto at = std::lower_bound(distinct.begin(), distinct.end(), x) - distinct.begin();
            toks[i].push_back(token_of[static_cast<std::size_t>(at)]);
        }
        // Ascending tokens put the rarest first, which keeps the posting lists met by the prefix
        // short, and merge_count relies on this order.
        std::sort(toks[i].begin(), toks[i].end());
    }

    // Posting lists as chains in two flat arrays: head per token, (set, next) per entry.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    // head[t] is the newest entry for token t, and each entry links to the one before it; kNone
    // ends the chain.
    std::vector<std::uint32_t> head(order.size(), kNone);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    // mark[r] == s means r has already been examined for s. Storing s itself saves clearing the
    // array for each set.
    std::vector<std::uint32_t> mark(sets.size(), kNone);
    std::vector<SetPair> out;
    for (std::uint32_t s = 0; s < toks.size(); ++s) {
        const auto& ts = toks[s];
        const std::uint64_t n = ts.size();
        if (n == 0) continue;
        // A pair reaching k per cent shares at least k per cent of either set, rounded up. So the
        // rarest shared token lies among the first n - ceil(n * k / 100) + 1 tokens of both. With
        // n = 20 and k = 75 that is 20 - 15 + 1 = 6. A shorter prefix would lose pairs.
        std::uint64_t p = n - (n * static_cast<std::uint64_t>(k) + 99) / 100 + 1;
        p = std::min(p, n);
        for (std::uint64_t i = 0; i < p; ++i) {
            for (std::uint32_t e = head[ts[i]]; e != kNone; e = entries[e].second) {
                const std::uint32_t r = entries[e].first;
                if (mark[r] == s) continue;
                mark[r] = s;
                const std::uint64_t m = toks[r].size();
                // The shared count is at most the smaller size and the union at least the larger,
                // so sizes alone can rule a pair out: 14 against 20 at 75 per cent gives 1400 <
                // 1500.
                if (std::min(n, m) * 100 < static_cast<std::uint64_t>(k) * std::max(n, m)) continue;
                std::uint64_t common = merge_count(toks[r], ts);
                std::uint64_t uni = n + m - common;
                if (reaches(common, uni, k)) out.push_back({r, s, common, uni});
            }
        }
        // Entered after the search, so a set never meets itself and each pair has its earlier set
        // first.
        for (std::uint64_t i = 0; i < p; ++i) {
            entries.emplace_back(s, head[ts[i]]);
            head[ts[i]] = static_cast<std::uint32_t>(entries.size() - 1);
        }
    }
    return out;
}

// Sorts (shingle, item) pairs and cuts them into runs by shingle. Items 0 = {A, B} and 1 = {B}
// give keys A, B, offsets 0, 1, 3 and item_nos 0, 0, 1.
ShingleIndex build_index(std::vector<DupItem> items) {
    ShingleIndex idx;
    std::vector<std::pair<Shingle, std::uint32_t>> pairs;
    std::size_t total = 0;
    for (const auto& it : items) total += it.set.size();
    pairs.reserve(total);
    for (std::uint32_t i = 0; i < items.size(); ++i)
        for (Shingle x : items[i].set) pairs.emplace_back(x, i);
    std::sort(pairs.begin(), pairs.end());
    idx.item_nos.reserve(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i == 0 || pairs[i].first != pairs[i - 1].first) {
            idx.keys.push_back(pairs[i].first);
            idx.offsets.push_back(static_cast<std::uint32_t>(idx.item_nos.size()));
        }
        idx.item_nos.push_back(pairs[i].second);
    }
    // The closing offset lets the last key's range end at offsets[i + 1] like the others; with no
    // items it is the sole entry.
    idx.offsets.push_back(static_cast<std::uint32_t>(idx.item_nos.size()));
    // Moved last, because the pairs were read from these sets. Positions stay the same, so the
    // item numbers remain right.
    idx.items = std::move(items);
    return idx;
}

std::vector<std::pair<std::uint32_t, double>> query_index(const ShingleIndex& index, const ShingleSet& query,
                                                          std::int64_t percent) {
    std::vector<std::pair<std::uint32_t, double>> out;
    if (query.empty() || index.items.empty()) return out;
    const std::int64_t k = clamp_threshold(percent);
    // One zeroed counter per item, kept between calls: a fresh vector per query
    // would clear every item's slot for every paragraph of a long bid.
    thread_local std::vector<std::uint32_t> counts;
    thread_local std::vector<std::uint32_t> touched;
    // Grows when needed and never shrinks, so indexes of different sizes can share it, provided
    // each call leaves its counters at zero.
    if (counts.size() < index.items.size()) counts.resize(index.items.size(), 0);
    touched.clear();
    // Both sides are sorted: walk the keys forward instead of searching afresh.
    auto from = index.keys.begin();
    for (Shingle x : query) {
        from = std::lower_bound(from, index.keys.end(), x);
        if (from == index.keys.end()) break;
        if (*from != x) continue;
        const auto at = static_cast<std::size_t>(from - index.keys.begin());
        for (std::uint32_t e = index.offsets[at]; e < index.offsets[at + 1]; ++e) {
            const std::uint32_t item = index.item_nos[e];
            // Each posting is one shared shingle, so the counter ends as the size of the
            // intersection. The first hit records the item, and untouched items cost nothing.
            if (counts[item]++ == 0) touched.push_back(item);
        }
    }
    // Items were touched in shingle order; sorting gives the promised order by item number.
    std::sort(touched.begin(), touched.end());
    for (std::uint32_t item : touched) {
        std::uint64_t common = counts[item];
        // Union is both sizes less the shared part: 40 and 38 with 34 shared give 44, and 3400 >=
        // 75 * 44 = 3300 passes.
        std::uint64_t uni = index.items[item].set.size() + query.size() - common;
        if (reaches(common, uni, k)) out.emplace_back(item, static_cast<double>(common) / static_cast<double>(uni));
        // Reset for items below the threshold too, or the next query would start from stale
        // counts.
        counts[item] = 0;
    }
    return out;
}

namespace {

// The per-cent figure from whole counts: the fraction of query_index can sit a
// hair off a half and round the wrong way.
std::int64_t exact_percent(const ShingleSet& q, const DupItem& item) {
    std::uint64_t common = 0;
    std::size_t i = 0, j = 0;
    while (i < q.size() && j < item.set.size()) {
        if (q[i] == item.set[j]) {
            ++common, ++i, ++j;
        } else if (q[i] < item.set[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return percent_of(common, q.size() + item.set.size() - common);
}

}  // namespace

namespace {

// One outside match before its texts are drawn: paragraph, item and figure.
struct MatchRef {
    std::uint32_t para = 0, item = 0;
    std::int64_t similarity = 0;
};

// The slice [offset, offset + limit) of n entries.
std::pair<std::size_t, std::size_t> page_bounds(std::size_t n, const ListPage& page) {
    // An offset past the end gives an empty slice. With n = 120, offset 100 and limit 50 the slice
    // is 100 to 120.
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(page.offset, n));
    const std::size_t to = page.limit ? static_cast<std::size_t>(std::min<std::uint64_t>(from + *page.limit, n)) : n;
    return {from, to};
}

// Each paragraph against the gathered outside texts; a rival's match is
// excused when the tender itself holds the wording. The counts cover every
// match; snippets are made only for the page the report carries.
void match_external(const std::vector<std::string>& paras, const std::vector<ShingleSet>& sets, Gathered g,
                    DupReport& rep, const ListPage& page) {
    ShingleIndex tender = build_index(std::move(g.tender));
    ShingleIndex outside = build_index(std::move(g.items));
    std::vector<MatchRef> refs;
    for (std::size_t i = 0; i < paras.size(); ++i) {
        // Sets emptied as too short cannot match, but their positions remain, so i still names the
        // right paragraph.
        if (sets[i].empty()) continue;
        // Looked up at the first rival match and reused for the paragraph's other rival matches,
        // so the tender is searched at most once per paragraph.
        std::optional<bool> echoes_tender;
        for (const auto& [item_no, fraction] : query_index(outside, sets[i], rep.threshold)) {
            (void)fraction;
            const DupItem& item = outside.items[item_no];
            if (item.kind == "rival") {
                // Wording every bidder copies from the tender is no collusion.
                if (!echoes_tender) echoes_tender = !query_index(tender, sets[i], rep.threshold).empty();
                // Skipped before counting, so an excused match appears in neither the counts nor
                // the list.
                if (*echoes_tender) continue;
            }
            // Counts matches, not paragraphs: one paragraph that matches two rival items adds two.
            if (item.kind == "rival") ++rep.rival_count;
            if (item.kind == "practice") ++rep.practice_count;
            refs.push_back({static_cast<std::uint32_t>(i), item_no, exact_percent(sets[i], item)});
        }
    }
    // Refs were added by paragraph and then item number; a stable sort keeps that order among
    // equal figures, so pages do not shift between identical scans.
    std::stable_sort(refs.begin(), refs.end(),
                     [](const MatchRef& x, const MatchRef& y) { return x.similarity > y.similarity; });
    rep.external_count = refs.size();
    const auto [from, to] = page_bounds(refs.size(), page);
    for (std::size_t k = from; k < to; ++k) {
        const MatchRef& m = refs[k];
        const DupItem& item = outside.items[m.item];
        ExternalDup d;
        // Paragraph numbers in reports start at 1.
        d.index = m.para + 1;
        d.similarity = m.similarity;
        d.text = snippet(paras[m.para]);
        d.anchor = anchor_of(paras[m.para]);
        d.source_kind = item.kind;
        d.source_label = item.label;
        d.source_text = snippet(item.text);
        rep.external.push_back(std::move(d));
    }
}

std::vector<ShingleSet> paragraph_sets(const std::vector<std::string>& paras) {
    std::vector<ShingleSet> sets(paras.size());
    for (std::size_t i = 0; i < paras.size(); ++i) {
        sets[i] = shingles(paras[i]);
        // Emptied rather than removed, because sets and paragraphs are matched by position.
        if (sets[i].size() < kMinShingles) sets[i].clear();
    }
    return sets;
}

// Numbers run on across all documents in the order given, so paragraphs of different documents are
// compared with each other as well.
std::vector<std::string> project_paragraphs(const std::vector<bid::BidDocument>& docs) {
    std::vector<std::string> paras;
    for (const auto& d : docs) {
        auto ps = paragraphs(d.content);
        std::move(ps.begin(), ps.end(), std::back_inserter(paras));
    }
    return paras;
}

}  // namespace

Result<DupReport> scan_paragraphs(Conn& c, std::int64_t project_id, std::vector<std::string> paras,
                                  std::int64_t threshold, bool external, const ReportPages& pages) {
    DupReport rep;
    rep.threshold = clamp_threshold(threshold);
    rep.paragraphs = paras.size();
    // True when at least one line was long enough to be kept, so a bid with nothing but short
    // lines reads as having none.
    rep.has_bid = !paras.empty();

    std::vector<ShingleSet> sets = paragraph_sets(paras);

    // Ordered on the bare records, so that only the page sent gets its snippets.
    std::vector<SetPair> found = similar_pairs(sets, rep.threshold);
    // Sorts by the rounded figure that is shown, then by position. No two pairs share both
    // positions, so the order is fully determined and pages neither overlap nor leave gaps.
    std::sort(found.begin(), found.end(), [](const SetPair& x, const SetPair& y) {
        const std::int64_t sx = percent_of(x.common, x.uni), sy = percent_of(y.common, y.uni);
        if (sx != sy) return sx > sy;
        if (x.a != y.a) return x.a < y.a;
        return x.b < y.b;
    });
    rep.pairs_count = found.size();
    const auto [from, to] = page_bounds(found.size(), pages.pairs);
    rep.pairs.reserve(to - from);
    for (std::size_t k = from; k < to; ++k) {
        const SetPair& sp = found[k];
        DedupPair p;
        p.index_a = sp.a + 1;
        p.index_b = sp.b + 1;
        p.similarity = percent_of(sp.common, sp.uni);
        p.text_a = snippet(paras[sp.a]);
        p.text_b = snippet(paras[sp.b]);
        p.anchor_a = anchor_of(paras[sp.a]);
        p.anchor_b = anchor_of(paras[sp.b]);
        rep.pairs.push_back(std::move(p));
    }
    found.clear();
    found.shrink_to_fit();

    // The external fields then keep their zero defaults, which do not mean that outside texts were
    // searched.
    if (!external || paras.empty()) return rep;

    VORLA_TRY(Gathered g, gather_external(c, project_id));
    rep.external_scanned = g.items.size();
    rep.external_truncated = g.truncated;
    match_external(paras, sets, std::move(g), rep, pages.external);
    return rep;
}

Result<DupReport> check_project(Conn& c, std::int64_t project_id, std::int64_t threshold, bool external,
                                const ReportPages& pages) {
    VORLA_TRY(auto docs, bid::list_by_project(c, project_id));
    return scan_paragraphs(c, project_id, project_paragraphs(docs), threshold, external, pages);
}

Result<std::uint64_t> pair_count(Conn& c, std::int64_t project_id, std::int64_t threshold) {
    VORLA_TRY(auto docs, bid::list_by_project(c, project_id));
    // Uses the same sets and clamped threshold as scan_paragraphs, so the number agrees with
    // pairs_count.
    return static_cast<std::uint64_t>(
        similar_pairs(paragraph_sets(project_paragraphs(docs)), clamp_threshold(threshold)).size());
}

Result<std::uint64_t> rival_paragraph_count(Conn& c, std::int64_t project_id, std::int64_t threshold) {
    VORLA_TRY(Gathered g, gather_rivals(c, project_id));
    // Without rival items the count must be 0, so the bid is not read or split at all.
    if (g.items.empty()) return std::uint64_t{0};
    VORLA_TRY(auto docs, bid::list_by_project(c, project_id));
    auto paras = project_paragraphs(docs);
    DupReport rep;
    rep.threshold = clamp_threshold(threshold);
    // Goes through the same matching and tender excuse as the full report. A limit of 0 leaves the
    // list empty, so no snippets are made, while rival_count still covers every match.
    match_external(paras, paragraph_sets(paras), std::move(g), rep, ListPage{0, 0});
    return rep.rival_count;
}

}  // namespace telka_desktop_lib::store::dedup
