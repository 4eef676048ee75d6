/*
 * Resolves a tone against a theme: through the named-colour table, or primary or secondary text.
 */
#include "ui/tone.h"

QColor Tone::resolve(const Theme &theme) const {
    if (const NamedColor *named = std::get_if<NamedColor>(&value)) return theme.color(*named);
    return std::get<Text>(value) == Text::primary ? theme.label() : theme.secondaryLabel();
}
