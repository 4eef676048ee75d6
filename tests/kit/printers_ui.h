#pragma once

// How a failing test of the window prints the window's own values (see kit/printers.h). Only the
// window's test program includes it (its build includes this header first).

#include "ui/tone.h"

#include <ostream>

inline void PrintTo(const Tone &tone, std::ostream *out) {
    static constexpr const char *texts[] = {"primary", "secondary"};
    static constexpr const char *colors[] = {"blue", "orange", "purple", "red", "green", "dimmed"};
    if (const auto *text = std::get_if<Tone::Text>(&tone.value))
        *out << texts[static_cast<int>(*text)];
    else
        *out << "named(" << colors[static_cast<int>(std::get<NamedColor>(tone.value))] << ')';
}
