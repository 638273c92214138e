// The known name a misspelt one was most likely meant to be, for "did you mean" hints.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vz::vzpack {

// Edits between two names, letter case ignored: insertions, deletions, substitutions and swaps
// of neighbouring letters ("widht" is one edit from "width").
std::size_t editDistance(std::string_view a, std::string_view b);

// The nearest of `known` (the first of equals), when it is near enough to be a likely slip: at
// most two edits, and fewer than half the letters of `name`. Otherwise nothing.
std::optional<std::string> nearestName(std::string_view name, const std::vector<std::string>& known);

} // namespace vz::vzpack
