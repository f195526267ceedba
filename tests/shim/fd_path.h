// What the preload shims share: the path of an open file descriptor.
#pragma once

#include <limits.h>
#include <stdio.h>
#include <unistd.h>

// The path that fd was opened by, as the system shows it under
// /proc/self/fd; false when there is none.
inline bool descriptorPath(int fd, char (&path)[PATH_MAX]) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    return true;
}
