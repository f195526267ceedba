/*
 * Finds each key's sample by a linear search over all roots, which therefore need no sorting.
 */
#include "instruments/keymap.h"

#include <cstdlib>

namespace instruments {

Keymap keymapFor(std::span<const std::uint8_t> roots) {
    Keymap keymap{};
    for (std::size_t key = 0; key < keymap.size(); ++key) {
        const auto distance = [&](std::size_t sample) { return std::abs(static_cast<int>(key) - roots[sample]); };
        std::size_t best = 0;
        for (std::size_t sample = 1; sample < roots.size(); ++sample) {
            const bool nearer = distance(sample) < distance(best);
            const bool upperOfTwo = distance(sample) == distance(best) && roots[sample] > roots[best];
            // With roots 48 and 60, key 54 lies 6 from both and goes to 60. Equal roots pass
            // neither test, so the earlier sample stays.
            if (nearer || upperOfTwo) best = sample;
        }
        keymap[key] = static_cast<std::uint8_t>(best);
    }
    return keymap;
}

}  // namespace instruments
