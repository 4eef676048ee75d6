#pragma once

// The colours the window and the icon paint with. Views name a colour (`NamedColor`); the theme
// of the current appearance turns the name into pixels, so one view serves light and dark alike.

#include <QColor>

class QPalette;

/// The standard colours the rows speak in. `dimmed` is the secondary text colour at half its opacity.
enum class NamedColor { blue, orange, purple, red, green, dimmed };

enum class Appearance { light, dark };

struct Theme {
    Appearance appearance = Appearance::light;

    static Theme light() { return {Appearance::light}; }
    static Theme dark() { return {Appearance::dark}; }
    /// Dark when the palette's window colour is dark, else light.
    static Theme matching(const QPalette &palette);

    QColor color(NamedColor name) const;
    /// Primary text.
    QColor label() const;
    /// Secondary text: captions and status sentences.
    QColor secondaryLabel() const;
    QColor windowBackground() const;
    /// The faint light of a row under the pointer, drawn over the window's background.
    QColor rowHighlight() const;
    /// `color` as a text's colour: as it is where it reads at 4.5:1 on the window and on a lit
    /// row, else moved towards the primary text (darker in light, lighter in dark) until it does.
    QColor textColor(const QColor &color) const;
    /// `color` as it shows on the window's background: an opaque colour.
    QColor onWindow(const QColor &color) const;

    /// `top` drawn over the opaque `bottom`: an opaque colour.
    static QColor flatten(const QColor &top, const QColor &bottom);
    /// How far apart two opaque colours are for reading, as WCAG 2 defines it: from 1 (the same)
    /// to 21 (black and white). Text wants at least 4.5 (`readable`).
    static double contrast(const QColor &a, const QColor &b);
    static constexpr double readable = 4.5;

    bool operator==(const Theme &) const = default;
};
