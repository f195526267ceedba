/*
 * Checks the texts that integers and Real40 quotients are formatted to, and the rounding of Real40
 * itself. Fixed tables pin chosen values, exact halves among them; long sweeps compare the same
 * formatting path with a reference computed in integers alone, so that both cannot share a
 * rounding error. The sweeps leave out exact halves, because there the result depends on the
 * binary steps.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/number_format.h"

using console::formatInteger;
using console::formatReal;
using console::real40Divide;
using console::real40FromInteger;
using console::real40Multiply;

namespace {

std::string quotientText(std::int64_t dividend, std::int64_t divisor, int width, int decimals) {
    return std::string(
        formatReal(real40Divide(real40FromInteger(dividend), real40FromInteger(divisor)), width, decimals).view());
}

// Divides before it multiplies by 100, so the share is already rounded once when the product is
// formed; the order is part of what is tested.
std::string percentText(std::int64_t amplitude, std::int64_t fullScale) {
    const console::Real40 share = real40Divide(real40FromInteger(amplitude), real40FromInteger(fullScale));
    return std::string(formatReal(real40Multiply(share, real40FromInteger(100)), 4, 1).view());
}

std::string padded(std::string text, std::size_t width) {
    // The comparison comes first because the unsigned subtraction would wrap for a text longer
    // than the width; such a text is returned whole.
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// The exact value of dividend / divisor rounded half up to `decimals` places,
// from integers alone; for values that are not exact decimal halves.
std::string exactlyRounded(std::uint64_t dividend, std::uint64_t divisor, int decimals, std::size_t width) {
    std::uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // Adding half a unit before the truncating division rounds half up, with everything doubled to
    // stay in integers. For 11025 / 1000 at one decimal, (2 * 11025 * 10 + 1000) / 2000 is 110,
    // which becomes "11.0".
    const std::uint64_t units = (2 * dividend * scale + divisor) / (2 * divisor);
    std::string text = std::to_string(units / scale);
    if (decimals > 0) {
        const std::string fraction = std::to_string(units % scale);
        text += '.';
        // Puts back the leading zeros that to_string drops: at two decimals, 5 hundredths must
        // read "05".
        text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += fraction;
    }
    return padded(text, width);
}

}  // namespace

TEST(NumberFormat, ReportLineTable) {
    struct Row {
        const char* what;
        std::int64_t dividend;
        std::int64_t divisor;
        int decimals;
        const char* text;
    };
    // The width of 4 is a minimum, so "100.0" stays whole. Halves do not all go up: 1.5 KB gives 2
    // but 10.5 KB gives 10, and 0.05 gives 0.1 but 9.95 gives 9.9. These rows hold that behaviour
    // fixed.
    const Row rows[] = {
        {"8000 Hz", 8000, 1000, 1, " 8.0"},         {"11025 Hz", 11025, 1000, 1, "11.0"},
        {"22050 Hz", 22050, 1000, 1, "22.0"},       {"44100 Hz", 44100, 1000, 1, "44.1"},
        {"48000 Hz", 48000, 1000, 1, "48.0"},       {"50 Hz", 50, 1000, 1, " 0.1"},
        {"950 Hz", 950, 1000, 1, " 1.0"},           {"9950 Hz", 9950, 1000, 1, " 9.9"},
        {"99999 Hz", 99999, 1000, 1, "100.0"},      {"1000000 Hz", 1000000, 1000, 1, "1000.0"},
        {"88244 bytes", 88244, 1024, 0, "  86"},    {"1536 bytes", 1536, 1024, 0, "   2"},
        {"10752 bytes", 10752, 1024, 0, "  10"},    {"10240000 bytes", 10240000, 1024, 0, "10000"},
        {"0 Hz", 0, 1000, 1, " 0.0"},               {"0 bytes", 0, 1024, 0, "   0"},
        {"-44100 Hz", -44100, 1000, 1, "-44.1"},    {"-50 Hz", -50, 1000, 1, "-0.1"},
        {"-8000 Hz", -8000, 1000, 1, "-8.0"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(quotientText(row.dividend, row.divisor, 4, row.decimals), row.text) << row.what;
    }
    EXPECT_EQ(percentText(6, 127), " 4.7");
    EXPECT_EQ(percentText(32766, 32767), "100.0");
    EXPECT_EQ(percentText(0, 127), " 0.0");
}

TEST(NumberFormat, IntegersArePaddedAndNeverCut) {
    struct Row {
        std::int64_t value;
        int width;
        const char* text;
    };
    // INT64_MIN is here because its magnitude does not fit in an int64_t, so a plain negation
    // would overflow.
    const Row rows[] = {
        {16, 5, "   16"},   {8, 5, "    8"},     {0, 5, "    0"},       {1234, 5, " 1234"},
        {99999, 5, "99999"}, {100000, 5, "100000"}, {-5, 5, "   -5"},     {-12345, 5, "-12345"},
        {7, 0, "7"},        {INT64_MIN, 5, "-9223372036854775808"}, {INT64_MAX, 1, "9223372036854775807"},
    };
    for (const Row& row : rows) EXPECT_EQ(formatInteger(row.value, row.width).view(), row.text) << row.value;
}

// Away from exact decimal halves the binary arithmetic must not show: every
// text equals the exact quotient rounded half up.
TEST(NumberFormat, QuotientsOffExactHalvesAreExactlyRounded) {
    // The step of 7 shares no factor with 100, so the rates pass through every remainder of 100; a
    // remainder of 50 is the exact half that is skipped.
    for (std::uint64_t rate = 1; rate <= 2000000; rate += 7) {
        if (rate % 100 == 50) continue;
        ASSERT_EQ(quotientText(static_cast<std::int64_t>(rate), 1000, 4, 1), exactlyRounded(rate, 1000, 1, 4))
            << rate << " Hz";
    }
    // Just beside the halves, where a wrongly rounded step shows first.
    for (std::uint64_t base = 0; base <= 2000000; base += 100) {
        for (std::uint64_t rate : {base + 49, base + 51}) {
            ASSERT_EQ(quotientText(static_cast<std::int64_t>(rate), 1000, 4, 1), exactlyRounded(rate, 1000, 1, 4))
                << rate << " Hz";
        }
    }
    // The counter must be 64 bits wide: a 32-bit one could never exceed the limit of 2^32, and the
    // loop would not end.
    for (std::uint64_t size = 0; size <= (std::uint64_t{1} << 32); size += 65521 * 3 + 1) {
        if (size % 1024 == 512) continue;
        ASSERT_EQ(quotientText(static_cast<std::int64_t>(size), 1024, 4, 0), exactlyRounded(size, 1024, 0, 4))
            << size << " bytes";
    }
    for (std::uint64_t kilobytes = 0; kilobytes <= 20000000; kilobytes += 997) {
        // With 1024 bytes to the kilobyte the half is at 512, so 511 must round down, while 513
        // and 1023 must round up.
        for (std::uint64_t size : {kilobytes * 1024 + 511, kilobytes * 1024 + 513, kilobytes * 1024 + 1023}) {
            ASSERT_EQ(quotientText(static_cast<std::int64_t>(size), 1024, 4, 0), exactlyRounded(size, 1024, 0, 4))
                << size << " bytes";
        }
    }
    // No half needs skipping here: it would take 2000 * amplitude equal to an odd multiple of
    // fullScale, and both full scales are odd, so that product is odd too.
    for (std::uint64_t fullScale : {std::uint64_t{127}, std::uint64_t{32767}}) {
        for (std::uint64_t amplitude = 0; amplitude < fullScale; ++amplitude) {
            ASSERT_EQ(percentText(static_cast<std::int64_t>(amplitude), static_cast<std::int64_t>(fullScale)),
                      exactlyRounded(amplitude * 100, fullScale, 1, 4))
                << amplitude << " of " << fullScale;
        }
    }
}

// Each operation rounds to nearest with halves away from zero: 2^40 + 1 needs
// 41 bits and lies halfway between 2^40 and 2^40 + 2.
TEST(NumberFormat, Real40RoundsHalvesAwayFromZero) {
    const std::int64_t two40 = std::int64_t{1} << 40;
    struct Row {
        std::int64_t value;
        std::int64_t held;
    };
    // Above 2^41 the values that 40 bits can hold lie 4 apart, so 2^41 + 1 falls back to 2^41 and
    // 2^41 + 2, the halfway case, goes up to 2^41 + 4. 2^40 - 1 fills exactly 40 bits and stays as
    // it is.
    const Row rows[] = {
        {two40 + 1, two40 + 2}, {two40 + 3, two40 + 4}, {-(two40 + 1), -(two40 + 2)},
        {2 * two40 + 1, 2 * two40}, {2 * two40 + 2, 2 * two40 + 4}, {two40 - 1, two40 - 1},
    };
    const console::Real40 one = real40FromInteger(1);
    for (const Row& row : rows) {
        const console::Real40 held = real40FromInteger(row.value);
        // Every held value fits in 40 bits, so this conversion rounds nothing and can serve as the
        // expectation for the one above.
        const console::Real40 expected = real40FromInteger(row.held);
        EXPECT_EQ(held.negative, expected.negative) << row.value;
        EXPECT_EQ(held.mantissa, expected.mantissa) << row.value;
        EXPECT_EQ(held.exponent, expected.exponent) << row.value;
    }
    // 1/7 is held below itself, 2/3 above (the first bit dropped is a 1).
    const console::Real40 seventh = real40Divide(one, real40FromInteger(7));
    const console::Real40 twoThirds = real40Divide(real40FromInteger(2), real40FromInteger(3));
    // The value is mantissa * 2^exponent, with the exponent chosen so that the mantissa fills 40
    // bits: 2^42 / 7 lies between 2^39 and 2^40, hence -42.
    EXPECT_EQ(seventh.mantissa, 0x9249249249u);
    EXPECT_EQ(seventh.exponent, -42);
    EXPECT_EQ(twoThirds.mantissa, 0xAAAAAAAAABu);
    EXPECT_EQ(twoThirds.exponent, -40);
}
