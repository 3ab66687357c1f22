#pragma once

// Shared rules about text that several parts of the program, the Access reader
// and the Access writer need alike: plain C++, no Qt. This file: UTF-8 encoding.

#include <string>

namespace ondiva::text {

// Writes the UTF-8 form of c (one to four bytes) at out; returns the end.
constexpr char* encodeUtf8(char* out, char32_t c)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// Decodes the character at p (before end); returns its length in bytes, or 0
// when p does not start a well-formed UTF-8 sequence (overlong, surrogate, out
// of range, cut short).
constexpr int decodeUtf8(const char* p, const char* end, char32_t& out)
{
    const auto b0 = static_cast<unsigned char>(p[0]);
    const auto left = end - p;
    const auto at = [p](int k) { return static_cast<unsigned char>(p[k]); };
    const auto continues = [&at](int k) { return (at(k) & 0xC0) == 0x80; };
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    if (b0 >= 0xC2 && b0 <= 0xDF && left >= 2 && continues(1)) {
        out = (char32_t(b0 & 0x1F) << 6) | (at(1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF && left >= 3 && continues(1) && continues(2)) {
        out = (char32_t(b0 & 0x0F) << 12) | (char32_t(at(1) & 0x3F) << 6) | (at(2) & 0x3F);
        return out >= 0x800 && (out < 0xD800 || out > 0xDFFF) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4 && left >= 4 && continues(1) && continues(2) && continues(3)) {
        out = (char32_t(b0 & 0x07) << 18) | (char32_t(at(1) & 0x3F) << 12) | (char32_t(at(2) & 0x3F) << 6) |
              (at(3) & 0x3F);
        return out >= 0x10000 && out <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

inline void appendUtf8(std::string& out, char32_t c)
{
    char buffer[4];
    out.append(buffer, size_t(encodeUtf8(buffer, c) - buffer));
}

} // namespace ondiva::text
