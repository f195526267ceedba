// Names a browser does not keep when it saves one file as a download:
// Chromium drops a leading dot, and saves nothing under a name too long for
// the download folder with room for its ".crdownload" while the file comes in.
// The ZIP archive and the save into a folder keep every name, so the page
// says so beside that file's button.
export const LONGEST_DOWNLOAD_NAME = 255 - ".crdownload".length;

export function downloadNote(name) {
  if (name.startsWith(".")) return "saved alone, it loses its leading dot: Save all keeps it";
  if (new TextEncoder().encode(name).length > LONGEST_DOWNLOAD_NAME) {
    return "too long a name to save alone: Save all keeps it";
  }
  return "";
}
