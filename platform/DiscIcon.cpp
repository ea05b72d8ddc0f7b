#include "DiscIcon.h"

#include <QImage>

#include <array>
#include <cstdlib>

namespace {

constexpr int Size = 32;

// The sixteen standard colours used here.
constexpr QRgb Transparent = 0x00000000;
constexpr QRgb Black = 0xff000000;
constexpr QRgb Grey = 0xff808080;
constexpr QRgb Silver = 0xffc0c0c0;
constexpr QRgb White = 0xffffffff;
constexpr QRgb Red = 0xffff0000;

// Glyphs three pixels wide and five high, one string per row, '#' lit.
struct Glyph {
    char letter;
    std::array<const char *, 5> rows;
};

constexpr std::array<Glyph, 12> Font{{
    {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'a', {"...", "##.", "..#", "#.#", "###"}},
    {'n', {"...", "##.", "#.#", "#.#", "#.#"}},
    {'t', {".#.", "###", ".#.", ".#.", ".##"}},
    {'r', {"...", "#.#", "##.", "#..", "#.."}},
    {'e', {"...", ".#.", "###", "#..", ".##"}},
    {'l', {"#..", "#..", "#..", "#..", ".##"}},
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}},
    {'u', {"...", "#.#", "#.#", "#.#", ".##"}},
    {'d', {"..#", "..#", ".##", "#.#", ".##"}},
    {'i', {".#.", "...", "##.", ".#.", "###"}},
    {'o', {"...", ".#.", "#.#", "#.#", ".#."}},
}};

constexpr int GlyphWidth = 3;
constexpr int GlyphSpacing = 1;

// The disc's colour at a pixel, from its distance to the centre. Distances are
// measured in half pixels, squared, so everything stays in whole numbers.
QRgb DiscPixel(int x, int y)
{
    const int dx = 2 * x + 1 - Size;
    const int dy = 2 * y + 1 - Size;
    const int r2 = dx * dx + dy * dy;
    const auto within = [r2](int halfPixels) { return r2 <= halfPixels * halfPixels; };

    if (!within(32))
        return Transparent;
    if (!within(30))
        return Grey; // the rim
    if (within(5))
        return Transparent; // the hole
    if (within(7))
        return Black; // the hole's edge
    if (!within(13) && within(15))
        return Grey; // the clamping ring
    if (!within(22) && within(24))
        return Grey; // a groove ring
    // Light catching the surface along the upper-left to lower-right diagonal.
    if (std::abs(dx - dy) <= 4 && !within(15))
        return White;
    return Silver;
}

const Glyph *GlyphOf(char letter)
{
    for (const Glyph &glyph : Font) {
        if (glyph.letter == letter)
            return &glyph;
    }
    return nullptr;
}

// Writes the word centred across the picture with its top row at `top`.
void Letter(QImage &image, const char *word, int top)
{
    const int length = int(qstrlen(word));
    const int width = length * GlyphWidth + (length - 1) * GlyphSpacing;
    int left = (Size - width) / 2;
    for (const char *c = word; *c; ++c, left += GlyphWidth + GlyphSpacing) {
        const Glyph *glyph = GlyphOf(*c);
        for (int row = 0; glyph && row < 5; ++row) {
            for (int column = 0; column < GlyphWidth; ++column) {
                if (glyph->rows[row][column] == '#')
                    image.setPixel(left + column, top + row, Red);
            }
        }
    }
}

} // namespace

QPixmap DiscIcon::Picture(bool lettered)
{
    QImage image(Size, Size, QImage::Format_ARGB32);
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x)
            image.setPixel(x, y, DiscPixel(x, y));
    }
    if (lettered) {
        Letter(image, "Vantrel", 3);
        Letter(image, "Audio", 24);
    }
    return QPixmap::fromImage(image);
}

QIcon DiscIcon::Icon(bool lettered)
{
    return QIcon(Picture(lettered));
}
