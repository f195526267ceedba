// Registers the service worker that keeps the page for use without the
// network. When a new build's worker takes over from the one that served
// this page, the page loads again from the new build's files, unless a run
// has begun meanwhile.
// A page opened from the disk (the one-file edition) has no service worker.
if ("serviceWorker" in navigator && location.protocol !== "file:") {
  const servedByCache = Boolean(navigator.serviceWorker.controller);
  navigator.serviceWorker.addEventListener("controllerchange", () => {
    if (servedByCache && !document.body.dataset.state) location.reload();
  });
  // A browser that keeps no service workers (private windows may not) still
  // has the page as it is online.
  navigator.serviceWorker.register("service_worker.js").catch(() => {});
}
