// SPDX-License-Identifier: MIT
// Draws the program's bitmaps, icon and cursor with integer pixel operations only, so that the
// same pixels come out on every machine.
//   quorvane-make-res OUTDIR          writes them as PNG files into OUTDIR
//   quorvane-make-res --check DIR     compares them, pixel by pixel, with the files in DIR
#include <QDir>
#include <QImage>
#include <QString>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/Version.h"

namespace {

constexpr QRgb PANEL = qRgb(72, 177, 190);
constexpr QRgb INK = qRgb(0, 0, 0);

// Mixes c toward target by num/den, truncating.
QRgb Mix(QRgb c, QRgb target, int num, int den) {
    auto channel = [&](int a, int b) { return a + (b - a) * num / den; };
    return qRgb(channel(qRed(c), qRed(target)), channel(qGreen(c), qGreen(target)),
                channel(qBlue(c), qBlue(target)));
}

// A flat panel whose edge band is lit from the top left: each ring of the band is a shade of
// the panel, strongest at the outside, and the top-right and bottom-left corners are split on
// their diagonal as a raised frame is.
QImage Panel(int width, int height, int bevel) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(PANEL);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int left = x, top = y, right = width - 1 - x, bottom = height - 1 - y;
            const int nearest = std::min(std::min(left, top), std::min(right, bottom));
            if (nearest >= bevel) continue;
            // Lit when the nearest edge is the top or the left one; ties on a corner's diagonal
            // go to the lit side at the top right and to the dark side at the bottom left.
            const bool lit = (top == nearest && top <= right) || (left == nearest && left < bottom);
            const int strength = bevel - nearest;  // 1..bevel
            image.setPixel(x, y,
                           lit ? Mix(PANEL, qRgb(255, 255, 255), strength * 3, bevel * 4)
                               : Mix(PANEL, qRgb(0, 0, 0), strength * 3, bevel * 5));
        }
    }
    return image;
}

// Capitals, digits and the few signs the title and its version need, 5 x 7, one string per row.
struct Glyph {
    char c;
    std::array<const char*, 7> rows;
};
constexpr Glyph GLYPHS[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

const Glyph* FindGlyph(char c) {
    for (const Glyph& g : GLYPHS) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

constexpr int GLYPH_W = 5, GLYPH_H = 7;

int TextWidth(std::string_view text, int scale) {
    return static_cast<int>(text.size()) * (GLYPH_W + 1) * scale - scale;
}

// Draws text with its baseline (the row under the glyphs) at baseline.
void DrawText(QImage& image, std::string_view text, int left, int baseline, int scale) {
    int x = left;
    for (char c : text) {
        const Glyph* g = FindGlyph(c);
        if (g == nullptr) {
            std::fprintf(stderr, "no glyph for '%c'\n", c);
            std::exit(1);
        }
        for (int row = 0; row < GLYPH_H; ++row) {
            for (int col = 0; col < GLYPH_W; ++col) {
                if (g->rows[row][col] != '#') continue;
                for (int dy = 0; dy < scale; ++dy) {
                    for (int dx = 0; dx < scale; ++dx) {
                        image.setPixel(x + col * scale + dx,
                                       baseline - (GLYPH_H - row) * scale + dy, INK);
                    }
                }
            }
        }
        x += (GLYPH_W + 1) * scale;
    }
}

QImage MainBackground() {
    QImage image = Panel(627, 436, 10);
    const std::string title = std::string("ZAQ ETHERNET INTERFACE UTILITY   V") + quorvane::VERSION_SHORT;
    constexpr int scale = 2;
    DrawText(image, title, (image.width() - TextWidth(title, scale)) / 2, image.height() - 47,
             scale);
    return image;
}

// The sizes of the desktop's hicolor theme, each a whole multiple of the 16-pixel grid.
constexpr int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

// The program icon: a circuit board with a network jack, a status light and a serial connector,
// laid out on a 16 x 16 grid and scaled up by whole pixels.
QImage Icon(int size) {
    const int s = size / 16;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    auto box = [&](int x, int y, int w, int h, QRgb c) {
        for (int py = y * s; py < (y + h) * s; ++py) {
            for (int px = x * s; px < (x + w) * s; ++px) image.setPixel(px, py, c);
        }
    };
    const QRgb edge = qRgb(20, 60, 66), board = PANEL, metal = qRgb(200, 204, 208),
               hole = qRgb(30, 30, 30), light = qRgb(80, 230, 90), pin = qRgb(230, 190, 60);
    box(1, 2, 14, 12, edge);
    box(2, 3, 12, 10, board);
    box(3, 1, 6, 5, metal);  // network jack, standing over the top edge
    box(4, 2, 4, 3, hole);
    box(11, 4, 2, 2, light);
    box(3, 10, 10, 3, metal);  // serial connector along the bottom
    for (int i = 0; i < 4; ++i) box(4 + 2 * i, 11, 1, 1, pin);
    box(10, 7, 3, 2, edge);  // a chip
    return image;
}

// The pointing hand, black outline and white fill; its hot spot is the tip of the finger,
// pixel (5, 0).
QImage HandCursor() {
    static const char* const ROWS[] = {
        ".....##.........", "....#oo#........", "....#oo#........", "....#oo#........",
        "....#oo#........", "....#oo###......", "....#oo#oo###...", "....#oo#oo#oo##.",
        ".##.#oo#oo#oo#o#", "#oo##oo#oo#oo#o#", "#ooo#oooooooooo#", ".#ooooooooooooo#",
        "..#oooooooooooo#", "..#oooooooooooo#", "...#ooooooooooo#", "...#oooooooooo#.",
        "....#ooooooooo#.", "....#ooooooooo#.", "....###########.",
    };
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    int y = 0;
    for (const char* row : ROWS) {
        for (int x = 0; row[x] != '\0'; ++x) {
            if (row[x] == '#') image.setPixel(x, y, qRgb(0, 0, 0));
            if (row[x] == 'o') image.setPixel(x, y, qRgb(255, 255, 255));
        }
        ++y;
    }
    return image;
}

struct Product {
    QString name;
    QImage image;
};

std::vector<Product> Products() {
    std::vector<Product> products = {
        {"bitmap164.png", MainBackground()},
        {"bitmap161.png", Panel(381, 276, 10)},
        {"bitmap162.png", Panel(348, 315, 8)},
        {"cursor158.png", HandCursor()},
    };
    for (int size : ICON_SIZES)
        products.push_back({QString("icon128-%1.png").arg(size), Icon(size)});
    return products;
}

bool Save(const Product& product, const QDir& dir) {
    const QString path = dir.filePath(product.name);
    if (!product.image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool Matches(const Product& product, const QDir& dir) {
    const QString path = dir.filePath(product.name);
    const QImage stored(path);
    if (stored.isNull()) {
        std::fprintf(stderr, "%s: missing or unreadable\n", qPrintable(path));
        return false;
    }
    const QImage::Format format = product.image.format();
    if (stored.size() != product.image.size() || stored.convertToFormat(format) != product.image) {
        std::fprintf(stderr, "%s: differs from what the tool draws; run it again\n",
                     qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s OUTDIR | --check DIR\n", argv[0]);
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[argc - 1]));
    if (!check && !dir.mkpath(".")) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (const Product& product : Products()) {
        ok = (check ? Matches(product, dir) : Save(product, dir)) && ok;
    }
    return ok ? 0 : 1;
}
