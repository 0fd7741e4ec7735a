// Names in the API support module's tables: compared without regard to the
// case of the ASCII letters, hashed the same way, so a table can be searched
// with the caller's text without building an upper-case copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 32) : c; }

inline bool sameNameFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    return true;
}

struct FoldedHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const {
        uint64_t h = 1469598103934665603ull;   // FNV-1a over the folded bytes
        for (char c : s) { h ^= (uint8_t)asciiUpper(c); h *= 1099511628211ull; }
        return (size_t)h;
    }
};

struct FoldedEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return sameNameFolded(a, b); }
};

// A usable name: present and not empty.
inline bool nameGiven(const char *s) { return s && *s; }
