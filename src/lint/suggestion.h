// The known word an unknown one most likely meant, by edit distance.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The number of single-byte insertions, deletions, substitutions and swaps
// of two adjacent bytes that turn a into b, with ASCII case ignored (so
// "CFLAGS" and "Cflags" are at distance 0, "Requries" and "Requires" at 1).
std::size_t edit_distance(std::string_view a, std::string_view b);

// The candidate closest to word, the first one on a tie; nothing when even
// the closest is too far: more than 2 edits, or at least half its length.
std::optional<std::string> closest_word(std::string_view word,
                                        const std::vector<std::string_view>& candidates);
