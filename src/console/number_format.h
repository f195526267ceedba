// Numbers as the report line shows them, padded on the left to a field
// width and never cut. Quotients are formed in a binary floating-point
// arithmetic with a 40-bit significand, which decides the exact decimal
// halves (22050 Hz shows as 22.0 kHz, a 10.5 KB file as 10 KB).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace console {

// A short formatted number; no allocation.
struct NumberText {
    char bytes[32] = {};
    std::size_t length = 0;
    std::string_view view() const { return {bytes, length}; }
};

// A value m x 2^exponent with a 40-bit significand (zero when m is 0).
struct Real40 {
    bool negative = false;
    std::uint64_t mantissa = 0;
    int exponent = 0;
};

Real40 real40FromInteger(std::int64_t value);
Real40 real40Divide(Real40 dividend, Real40 divisor);
Real40 real40Multiply(Real40 a, Real40 b);

NumberText formatInteger(std::int64_t value, int width);
NumberText formatReal(Real40 value, int width, int decimals);

}  // namespace console
