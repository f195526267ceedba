// The pages of the results list (results.js): the list shows PAGE_SIZE
// entries at a time, and a run longer than that gets "Files 1–100 of N"
// with Previous page and Next page buttons before the list. The pager knows
// which page is shown and holds the views of its entries, which viewOf
// makes when their page is shown; a page left lets go of them, after
// leave() is called.
//
//   const pager = createPager(list, {viewOf(index) -> {item, ...}, leave()});
//   pager.added(count);     // the list now has count entries: a new one on the page shown is shown
//   pager.remade(index);    // the entry at index is made again, where it is shown
//   pager.viewAt(index);    // the view of the entry at index, undefined off the page shown
//   pager.views();          // the views of the page shown
//   pager.showRange();      // says which files the page shows, once entries are added
//   pager.announce();       // from now on the range is read out as it changes
//   pager.clear();          // no entries, and the range no longer read out
export const PAGE_SIZE = 100;

const count = (number) => number.toLocaleString("en");

// A button of the list's, which results.js makes its own with too.
export function button(text, className, onClick) {
  const made = document.createElement("button");
  made.type = "button";
  made.className = className;
  made.textContent = text;
  made.addEventListener("click", onClick);
  return made;
}

// The page controls, put before the list once the run is longer than a
// page; turn(by) is called with the number of files to move by.
function pagesOf(list, turn) {
  const nav = document.createElement("nav");
  nav.className = "pages";
  nav.setAttribute("aria-label", "Pages of the converted files");
  const range = document.createElement("p");
  range.className = "range";
  range.setAttribute("aria-live", "off");
  const previous = button("Previous page", "previous", () => turn(-PAGE_SIZE));
  const next = button("Next page", "next", () => turn(PAGE_SIZE));
  for (const control of [previous, next]) control.setAttribute("aria-controls", list.id);
  nav.append(previous, range, next);
  return {nav, range, previous, next};
}

export function createPager(list, {viewOf, leave}) {
  let total = 0;   // the entries of the list
  let first = 0;   // the index of the page's first entry
  let shown = [];  // the page's views, each with its item, the list's element
  const pages = pagesOf(list, turn);

  function showRange() {
    const last = Math.min(first + PAGE_SIZE, total);
    if (total <= PAGE_SIZE) pages.nav.remove();
    else if (!pages.nav.isConnected) list.before(pages.nav);
    pages.range.textContent = `Files ${count(first + 1)}–${count(last)} of ${count(total)}`;
    pages.previous.disabled = first === 0;
    pages.next.disabled = last === total;
  }

  // Lets the page's entries go and makes those of the page from index start.
  function showPage(start) {
    leave();
    first = start;
    list.start = first + 1;
    shown = [];
    for (let index = first; index < Math.min(first + PAGE_SIZE, total); ++index) shown.push(viewOf(index));
    list.replaceChildren(...shown.map((view) => view.item));
    showRange();
  }

  // A button that the page change disables hands the focus to the other one.
  function turn(by) {
    showPage(first + by);
    const [pressed, other] = by < 0 ? [pages.previous, pages.next] : [pages.next, pages.previous];
    if (pressed.disabled) other.focus();
  }

  return {
    added(entries) {
      total = entries;
      if (total - 1 >= first + PAGE_SIZE) return;
      shown.push(viewOf(total - 1));
      list.append(shown.at(-1).item);
    },
    remade(index) {
      const old = shown[index - first];
      if (!old) return;
      shown[index - first] = viewOf(index);
      old.item.replaceWith(shown[index - first].item);
    },
    viewAt: (index) => shown[index - first],
    views: () => shown,
    showRange,
    announce: () => pages.range.setAttribute("aria-live", "polite"),
    clear() {
      total = 0;
      first = 0;
      shown = [];
      list.replaceChildren();
      list.removeAttribute("start");
      pages.range.setAttribute("aria-live", "off");
      showRange();
    },
  };
}
