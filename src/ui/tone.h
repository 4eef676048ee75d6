#pragma once

// The colour a text or a symbol is drawn in, by name: the theme of the moment turns it into
// pixels, so one widget serves light and dark alike.

#include "ui/theme.h"

#include <QColor>

#include <variant>

struct Tone {
    /// The text colours: primary for titles, secondary for captions and sentences.
    enum class Text { primary, secondary };

    std::variant<Text, NamedColor> value = Text::primary;

    static Tone primary() { return {Text::primary}; }
    static Tone secondary() { return {Text::secondary}; }
    static Tone named(NamedColor color) { return {color}; }

    QColor resolve(const Theme &theme) const;

    bool operator==(const Tone &) const = default;
};
