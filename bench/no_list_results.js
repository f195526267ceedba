// The benchmark's stand-in for the page's results list (site/results.js):
// it lists nothing, so that a run's time and memory without the list can be
// set beside those with it. The benchmark serves it in the site's place
// under /no-list/ (web_bench.py's WithoutListHandler).
export function createResults() {
  return {clear() {}, add() {}, finish() {}};
}
