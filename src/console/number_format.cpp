// Number texts for the report line, and the 40-bit binary arithmetic whose
// roundings decide the numbers that lie exactly halfway between two texts.
//
// All arithmetic is exact integer work on the significands; each operation
// rounds its exact result once, to nearest with halves away from zero, which
// needs only the first bit dropped (any bits behind it can only push further
// from the lower neighbour).
#include "console/number_format.h"

#include <algorithm>
#include <bit>

namespace console {
namespace {

constexpr int SIGNIFICAND_BITS = 40;
constexpr std::uint64_t SIGNIFICAND_LIMIT = std::uint64_t{1} << SIGNIFICAND_BITS;
constexpr std::uint64_t LOW_HALF_MASK = (std::uint64_t{1} << 20) - 1;

// value x 2^exponent rounded to a 40-bit significand.
Real40 rounded(bool negative, std::uint64_t value, int exponent) {
    if (value == 0) return {};
    const int length = static_cast<int>(std::bit_width(value));
    if (length <= SIGNIFICAND_BITS) {
        const int shift = SIGNIFICAND_BITS - length;
        return {negative, value << shift, exponent - shift};
    }
    const int shift = length - SIGNIFICAND_BITS;
    std::uint64_t mantissa = (value >> shift) + ((value >> (shift - 1)) & 1u);
    exponent += shift;
    if (mantissa == SIGNIFICAND_LIMIT) {
        mantissa >>= 1;
        ++exponent;
    }
    return {negative, mantissa, exponent};
}

bool isZero(Real40 value) { return value.mantissa == 0; }

// Compares magnitudes; both significands are normalised, so the exponent
// decides first.
bool lessThan(Real40 a, Real40 b) {
    if (isZero(a) || isZero(b)) return !isZero(b);
    return a.exponent != b.exponent ? a.exponent < b.exponent : a.mantissa < b.mantissa;
}

// A value below 16 split into its integer part, at most 9, and the rest. A
// product of ten and a rest just below 1 can round up to 10; taking 9 then
// leaves a rest of 1, whose digits come out as nines and round up in turn.
struct DigitStep {
    int digit;
    Real40 rest;
};

DigitStep takeDigit(Real40 value) {
    const int fractionBits = -value.exponent;
    if (isZero(value) || fractionBits > SIGNIFICAND_BITS) return {0, value};
    const auto digit = static_cast<int>(std::min<std::uint64_t>(value.mantissa >> fractionBits, 9));
    const std::uint64_t rest = value.mantissa - (static_cast<std::uint64_t>(digit) << fractionBits);
    return {digit, rounded(false, rest, value.exponent)};
}

// Appends to a NumberText, keeping its last byte free; nothing is ever cut in
// practice, since the widest text of an int64 quotient is far shorter.
void append(NumberText& text, char byte) {
    if (text.length + 1 < sizeof(text.bytes)) text.bytes[text.length++] = byte;
}

NumberText rightAligned(std::string_view text, int width) {
    NumberText result;
    for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad) append(result, ' ');
    for (char byte : text) append(result, byte);
    return result;
}

// The magnitude's decimal digits, rounded half up after `decimals` places;
// the first integerDigits of them stand before the point.
struct Digits {
    char bytes[40] = {};
    int count = 0;
    int integerDigits = 1;
};
// A NumberText holds 31 characters: digits beyond that, which no quotient of
// 64-bit integers has, are not generated.
constexpr int MAX_DIGITS = 31;

Digits decimalDigits(Real40 magnitude, int decimals) {
    const Real40 ten = real40FromInteger(10);
    Digits digits;
    // Brought below 10 by the power of ten that takes it there, as one
    // rounded division.
    Real40 power = real40FromInteger(1);
    Real40 scaled = magnitude;
    while (!lessThan(scaled, ten)) {
        power = real40Multiply(power, ten);
        scaled = real40Divide(magnitude, power);
        ++digits.integerDigits;
    }
    const int shown = std::min(digits.integerDigits + decimals, MAX_DIGITS);
    DigitStep step = takeDigit(scaled);
    for (int i = 0; i < shown; ++i) {
        digits.bytes[digits.count++] = static_cast<char>('0' + step.digit);
        step = takeDigit(real40Multiply(step.rest, ten));
    }
    if (step.digit < 5) return digits;
    int position = digits.count - 1;
    while (position >= 0 && digits.bytes[position] == '9') digits.bytes[position--] = '0';
    if (position >= 0) {
        ++digits.bytes[position];
        return digits;
    }
    // All nines: one more digit in front, 99.96 becoming 100.0.
    std::copy_backward(digits.bytes, digits.bytes + digits.count, digits.bytes + digits.count + 1);
    digits.bytes[0] = '1';
    ++digits.count;
    ++digits.integerDigits;
    return digits;
}

}  // namespace

Real40 real40FromInteger(std::int64_t value) {
    const bool negative = value < 0;
    // Negated as unsigned, so that the most negative value has a magnitude too.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return rounded(negative, magnitude, 0);
}

// Long division, bit by bit: 41 quotient bits beyond the integer bit are
// enough to round the 40-bit result.
Real40 real40Divide(Real40 dividend, Real40 divisor) {
    // A zero divisor gives zero: the console has no failure to report.
    if (isZero(dividend) || isZero(divisor)) return {};
    std::uint64_t quotient = dividend.mantissa / divisor.mantissa;
    std::uint64_t remainder = dividend.mantissa % divisor.mantissa;
    for (int bit = 0; bit <= SIGNIFICAND_BITS; ++bit) {
        remainder <<= 1;
        quotient <<= 1;
        if (remainder >= divisor.mantissa) {
            remainder -= divisor.mantissa;
            quotient |= 1u;
        }
    }
    return rounded(dividend.negative != divisor.negative, quotient,
                   dividend.exponent - divisor.exponent - SIGNIFICAND_BITS - 1);
}

// The 80-bit product is taken in two halves of b. Its lowest 20 bits lie far
// behind the first bit that rounding drops, so they are left out.
Real40 real40Multiply(Real40 a, Real40 b) {
    if (isZero(a) || isZero(b)) return {};
    const std::uint64_t highProduct = a.mantissa * (b.mantissa >> 20);
    const std::uint64_t lowProduct = a.mantissa * (b.mantissa & LOW_HALF_MASK);
    return rounded(a.negative != b.negative, highProduct + (lowProduct >> 20), a.exponent + b.exponent + 20);
}

NumberText formatInteger(std::int64_t value, int width) {
    const bool negative = value < 0;
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char text[24];
    std::size_t start = sizeof(text);
    do {
        text[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative) text[--start] = '-';
    return rightAligned({text + start, sizeof(text) - start}, width);
}

NumberText formatReal(Real40 value, int width, int decimals) {
    // The report line uses 0 and 1 decimals; more would not fit a NumberText.
    decimals = std::clamp(decimals, 0, 9);
    const Digits digits = decimalDigits({false, value.mantissa, value.exponent}, decimals);
    NumberText text;
    if (value.negative && !isZero(value)) append(text, '-');
    for (int i = 0; i < digits.count; ++i) {
        if (i == digits.integerDigits) append(text, '.');
        append(text, digits.bytes[i]);
    }
    return rightAligned(text.view(), width);
}

}  // namespace console
