// The reader worker of a conversion: it only reads the picked files, piece
// by piece as reading.js asks, each piece into the buffer the request brings.
import {fillFromFile} from "./reading.js";

onmessage = async ({data: {id, file, offset, length, buffer}}) => {
  const filled = await fillFromFile(file, offset, new Uint8Array(buffer, 0, length));
  postMessage({id, buffer, filled}, [buffer]);
};

// A request it cannot answer stops the reader as an uncaught error does, which
// the conversion's worker hears of (connectReader), so no read waits for ever.
addEventListener("unhandledrejection", (event) => {
  throw event.reason;
});
