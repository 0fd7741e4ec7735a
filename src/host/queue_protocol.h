// The queue channel's wire format, shared by the library's server and the
// rxqueue filter.
//
// A request is a 9-byte header (operation byte, name length and data
// length as little-endian 32-bit words), then the queue name, then the
// data. Adds get no reply (the first failure is kept for the next SYNC);
// SYNC, PULL, COUNT and CLEAR get a reply: the return code as a 32-bit
// word (the RXQUEUE_ codes), then for PULL the line's length and bytes and
// for COUNT the count.
#pragma once
#include <cstdint>

constexpr char QUEUE_CHANNEL_VARIABLE[] = "NREXX_QUEUE";    // the channel's address for children
constexpr char QUEUE_CHANNEL_SWITCH[] = "NREXX_QUEUE_CHANNEL";  // "off": no channel is opened

enum QueueRequest : uint8_t {
    QUEUE_ADD_FIFO = 'F',
    QUEUE_ADD_LIFO = 'L',
    QUEUE_SYNC = 'S',
    QUEUE_PULL = 'P',
    QUEUE_COUNT = 'Q',
    QUEUE_CLEAR = 'C',
};

constexpr uint32_t QUEUE_HEADER_BYTES = 9;
constexpr uint32_t QUEUE_NAME_MAX = 250;
constexpr uint32_t QUEUE_LINE_MAX = 64u * 1024 * 1024;  // longest line one request carries

inline void putWord(uint8_t *p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

inline uint32_t getWord(const uint8_t *p) {
    return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
