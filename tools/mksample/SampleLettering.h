// Captions painted into the sample's pictures in the game's own fonts: the
// glyphs of a font rasterised as the game's font files are (DejaVu Sans,
// SampleLoading.cpp), copied from the font's page with its coverage as
// alpha, so a picture's caption reads like the texts the game draws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CFont;

class CLettering
{
public:
    // The face at that point size (bold or not), painted `scale` times as
    // large (a font page holds every glyph only up to about 24 points, so
    // titles are painted enlarged, smoothly).
    CLettering(int points, bool bold, int scale = 1);
    ~CLettering();
    CLettering(const CLettering&) = delete;
    CLettering& operator=(const CLettering&) = delete;

    // Width and height in pixels of a UTF-8 text.
    int Width(const char* utf8) const;
    int Height() const;
    // Paints the text with its top left at (x, y) on a picture `width`
    // pixels wide, blended over what is there; a shadow (non-zero) is
    // painted one pixel right and down first.
    void Paint(std::vector<std::uint32_t>& pixels, int width, int x, int y, const char* utf8,
               std::uint32_t colour, std::uint32_t shadow = 0) const;
    // Centred in the box (x, y, w, h).
    void PaintCentred(std::vector<std::uint32_t>& pixels, int width, int x, int y, int w, int h,
                      const char* utf8, std::uint32_t colour, std::uint32_t shadow = 0) const;

private:
    std::unique_ptr<CFont> m_pFont;
    int m_nScale;
};
