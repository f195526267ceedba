// How both fuzz targets read an input: the first byte chooses the settings
// (0xFF idiot mode, else that byte modulo 101 as the percentage), the rest
// is the file. The console is silent.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/renderers.h"
#include "driver/command_line.h"
#include "krivelan.h"

inline Settings fuzzSettings(std::uint8_t first) {
    static bool started = false;
    if (!started) {
        console::initConsole(console::silentRenderer(), 80, 25);
        started = true;
    }
    Settings settings;
    settings.idiotMode = first == 0xFF;
    setTriggerLevels(settings, first % 101);
    return settings;
}
