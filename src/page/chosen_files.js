// What the page shows of the chosen files before a run: each one's name and
// size, and the amounts of the progress line in KB for small totals.
const LISTED = 200;

export function sizeText(bytes) {
  return bytes < 1024 ? `${bytes} bytes` : `${Math.round(bytes / 1024)} KB`;
}

// Both amounts in the unit of the total, so that they read together.
export function amountsText(done, total) {
  const [unit, scale] = total >= 1e6 ? ["MB", 1e6] : ["KB", 1e3];
  return `${(done / scale).toFixed(1)} of ${(total / scale).toFixed(1)} ${unit}`;
}

export function listChosen(list, files) {
  const shown = files.slice(0, LISTED).map(({file, path}) => {
    const item = list.ownerDocument.createElement("li");
    item.textContent = `${path} (${sizeText(file.size)})`;
    return item;
  });
  if (files.length > LISTED) {
    const more = list.ownerDocument.createElement("li");
    more.textContent = `and ${files.length - LISTED} more`;
    shown.push(more);
  }
  list.replaceChildren(...shown);
  list.hidden = files.length === 0;
}
