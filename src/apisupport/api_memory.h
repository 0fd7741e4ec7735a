// Memory of the API support module. Every block the module takes comes from
// apiSupportAllocate (malloc underneath, so blocks handed to callers are
// freed with free or RexxFreeMemory). The containers of the module's tables
// use ApiAllocator, which reports exhaustion as std::bad_alloc; every entry
// point catches it and answers its call's out-of-memory code, so exhaustion
// never leaves the module as an exception.
#pragma once
#include <cstddef>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>
#include "apisupport/names.h"

// A block of n bytes (at least one), or null.
void *apiSupportAllocate(size_t n);
void apiSupportFree(void *p);

template <typename T>
struct ApiAllocator {
    using value_type = T;
    ApiAllocator() = default;
    template <typename U>
    ApiAllocator(const ApiAllocator<U> &) {}
    T *allocate(size_t n) {
        if (n > (size_t)-1 / sizeof(T)) throw std::bad_alloc();
        void *p = apiSupportAllocate(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return (T *)p;
    }
    void deallocate(T *p, size_t) { apiSupportFree(p); }
    template <typename U>
    bool operator==(const ApiAllocator<U> &) const { return true; }
};

using ApiString = std::basic_string<char, std::char_traits<char>, ApiAllocator<char>>;
template <typename T>
using ApiVector = std::vector<T, ApiAllocator<T>>;
template <typename T>
using ApiDeque = std::deque<T, ApiAllocator<T>>;
// A table keyed by names compared without regard to case.
template <typename V>
using ApiNameMap = std::unordered_map<ApiString, V, FoldedHash, FoldedEqual, ApiAllocator<std::pair<const ApiString, V>>>;

inline ApiString upperCopy(std::string_view s) {
    ApiString out(s.data(), s.size());
    for (char &c : out) c = asciiUpper(c);
    return out;
}

// Build a T in the module's memory for a table that lives until the process
// ends; std::bad_alloc when there is none.
template <typename T>
T *apiSupportNew() {
    void *p = apiSupportAllocate(sizeof(T));
    if (!p) throw std::bad_alloc();
    return new (p) T;
}
