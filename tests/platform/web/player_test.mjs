// What the player sounds of a sample's loop: a forward loop as it stands, a
// ping-pong loop unfolded into its forward and its backward pass:
//   node --test tests/platform/web/player_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import {playedValues} from "../../../src/page/player.js";

test("a ping-pong loop plays forward, then backward, its last and first frames twice in a row", () => {
  const values = Int16Array.of(10, 11, 12, 13, 14, 15);
  const played = (loopType, loopStart, loopLength) => {
    const {values: sounded, loop} = playedValues({values, loopType, loopStart, loopLength});
    return [sounded.constructor, [...sounded], loop];
  };
  assert.deepEqual(played("none", 0, 0), [Int16Array, [10, 11, 12, 13, 14, 15], null]);
  assert.deepEqual(played("forward", 1, 3), [Int16Array, [10, 11, 12, 13, 14, 15], {from: 1, to: 4}]);
  // Frames 1 to 3 to and fro; what lies behind the loop never sounds.
  assert.deepEqual(played("ping-pong", 1, 3), [Int16Array, [10, 11, 12, 13, 13, 12, 11], {from: 1, to: 7}]);
  assert.deepEqual(played("ping-pong", 0, 6),
                   [Int16Array, [10, 11, 12, 13, 14, 15, 15, 14, 13, 12, 11, 10], {from: 0, to: 12}]);
  const bytes = playedValues({values: Int8Array.of(-1, 2), loopType: "ping-pong", loopStart: 0, loopLength: 2});
  assert.deepEqual([bytes.values.constructor, [...bytes.values]], [Int8Array, [-1, 2, 2, -1]]);
  // Unfolded once for each sample.
  const sample = {values, loopType: "ping-pong", loopStart: 2, loopLength: 2};
  assert.equal(playedValues(sample).values, playedValues(sample).values);
});
