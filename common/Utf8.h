#pragma once
// Character-wise access to UTF-8 texts: the helpers that cut, count and
// replace characters work on characters, never on the bytes inside one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::utf8 {

// The characters of a text, each as its own UTF-8 byte sequence. A byte that
// does not start a valid sequence counts as one character.
std::vector<std::string> Characters(std::string_view text);

// The number of characters.
std::size_t Length(std::string_view text);

// The first n characters (all of them when there are fewer).
std::string Left(std::string_view text, std::size_t n);

// The byte offset of character index i (the text's size when i is past the end).
std::size_t ByteOffset(std::string_view text, std::size_t i);

}  // namespace quarnel::utf8
