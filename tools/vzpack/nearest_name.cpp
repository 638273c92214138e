/*
 * Measures how far apart two names are with a rolling edit-distance table, and picks the closest
 * of a list of candidates. The search keeps the smallest distance over the whole list and judges
 * afterwards whether that winner is near enough to return. Neither function keeps state between
 * calls.
 */
#include "tools/vzpack/nearest_name.h"

#include <algorithm>
#include <numeric>

namespace vz::vzpack {
namespace {

// Folds only A to Z; other bytes, such as those of UTF-8 sequences, compare exactly.
char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::size_t editDistance(std::string_view a, std::string_view b) {
    // Three rows of the distance table: the one before the previous is needed for swaps.
    const std::size_t width = b.size() + 1;
    std::vector<std::size_t> before(width), previous(width), row(width);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = folded(a[i - 1]) == folded(b[j - 1]);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
                folded(a[i - 2]) == folded(b[j - 1])) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
        }
        // The swaps turn row i into `previous` and row i - 1 into `before`; `row` then holds stale
        // values, which the next pass overwrites.
        before.swap(previous);
        previous.swap(row);
    }
    return previous[b.size()];
}

std::optional<std::string> nearestName(std::string_view name, const std::vector<std::string>& known) {
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : known) {
        const std::size_t d = editDistance(name, candidate);
        if (!best || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    // "widht" (5 letters) at distance 1 passes, since 2 < 5; a two-letter name at distance 1
    // fails, since 2 >= 2.
    if (!best || bestDistance > 2 || bestDistance * 2 >= name.size()) {
        return std::nullopt;
    }
    return best;
}

} // namespace vz::vzpack
