/*
 * Paints UTF-8 captions into ARGB pixel vectors from a CFont's glyph page. Paint converts the text
 * to CP1251 and then to wide characters, looks up each glyph and reads its coverage from the page.
 * It enlarges the glyph bilinearly when the scale is above 1 and blends it over the picture with
 * straight alpha. Width and Height scale the font's metrics, and PaintCentred uses them to place
 * the text before calling Paint.
 */
#include "tools/mksample/SampleLettering.h"

#include "graphics/Font.h"
#include "platform/CodePage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Source over destination, straight alpha.
std::uint32_t Blend(std::uint32_t under, std::uint32_t colour, std::uint32_t coverage)
{
    // Coverage scales the colour's alpha, with rounding: alpha 255 and coverage 128 give (32640 +
    // 127) / 255 = 128.
    const std::uint32_t a = ((colour >> 24) * coverage + 127) / 255;
    if (a == 0) return under;
    const std::uint32_t ua = under >> 24;
    const std::uint32_t outA = a + ua * (255 - a) / 255;
    auto channel = [&](int shift)
    {
        const std::uint32_t c = (colour >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        // Each channel is divided by the combined alpha, so the result stays unpremultiplied.
        return (c * a + u * ua * (255 - a) / 255) / std::max<std::uint32_t>(outA, 1);
    };
    return outA << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
}
} // namespace

CLettering::CLettering(int points, bool bold, int scale)
    : m_pFont(std::make_unique<CFont>()), m_nScale(std::max(1, scale))
{
    m_pFont->Init("DejaVu Sans", points, bold ? 1 : 0, 0, 1, 1.0f, 0);
}

CLettering::~CLettering() = default;

int CLettering::Width(const char* utf8) const
{
    return m_pFont->TextWidth(plat::Utf8ToCp1251(utf8).c_str()) * m_nScale;
}

int CLettering::Height() const
{
    return m_pFont->GetHeight(1.0f) * m_nScale;
}

void CLettering::Paint(std::vector<std::uint32_t>& pixels, int width, int x, int y, const char* utf8,
                       std::uint32_t colour, std::uint32_t shadow) const
{
    // The shadow is offset by the scale rather than by one pixel, so it grows with enlarged text.
    if (shadow) Paint(pixels, width, x + m_nScale, y + m_nScale, utf8, shadow);
    // The picture's height comes from the vector's size, so the vector must hold whole rows of
    // `width`.
    const int height = int(pixels.size()) / width;
    const std::wstring text = FontTextToWide(plat::Utf8ToCp1251(utf8).c_str());
    const CFont& f = *m_pFont;
    const int k = m_nScale;
    // The glyph's coverage at (i, j) of its cell, 0 outside it. Below the
    // baseline only ink that hangs from the glyph counts (a descender): a
    // neighbour's accent reaching into the cell's bottom rows is left out.
    std::vector<char> keep;
    auto prepare = [&f, &keep](const SGlyph& g)
    {
        keep.assign(std::size_t(std::max(0, g.height)), 1);
        auto inked = [&](int j)
        {
            for (int i = 0; i < g.advance; ++i)
            {
                const int sx = g.left + i, sy = g.top + j;
                // The bits from bit 12 up hold the texel's coverage, read as 0..15.
                if (sx >= 0 && sy >= 0 && sx < f.m_nPageWidth && sy < f.m_nPageHeight &&
                    (f.m_Page[std::size_t(sy * f.m_nPageWidth + sx)] >> 12) != 0)
                    return true;
            }
            return false;
        };
        // Below the ascent, a row is kept only while every row above it is kept and has ink within
        // the advance, so the first empty row cuts off everything beneath it.
        for (int j = std::max(1, f.m_Metrics.tmAscent); j < g.height; ++j)
            keep[std::size_t(j)] = keep[std::size_t(j - 1)] && inked(j - 1);
    };
    auto coverage = [&f, &keep](const SGlyph& g, int i, int j) -> float
    {
        if (i < 0 || j < 0 || i >= g.advance || j >= g.height || !keep[std::size_t(j)]) return 0.0f;
        const int sx = g.left + i, sy = g.top + j;
        if (sx < 0 || sy < 0 || sx >= f.m_nPageWidth || sy >= f.m_nPageHeight) return 0.0f;
        return float(f.m_Page[std::size_t(sy * f.m_nPageWidth + sx)] >> 12) / 15.0f;
    };
    int pen = x;
    for (const wchar_t c : text)
    {
        const SGlyph* g = f.FindGlyph(std::int32_t(c));
        if (!g) continue;
        prepare(*g);
        for (int j = 0; j < g->height * k; ++j)
            for (int i = 0; i < g->advance * k; ++i)
            {
                const int dx = pen + i, dy = y + j;
                if (dx < 0 || dy < 0 || dx >= width || dy >= height) continue;
                // Bilinear between the glyph's texels when enlarged.
                const float u = (float(i) + 0.5f) / float(k) - 0.5f, v = (float(j) + 0.5f) / float(k) - 0.5f;
                const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
                const float fu = u - float(u0), fv = v - float(v0);
                const float a = (coverage(*g, u0, v0) * (1 - fu) + coverage(*g, u0 + 1, v0) * fu) * (1 - fv) +
                                (coverage(*g, u0, v0 + 1) * (1 - fu) + coverage(*g, u0 + 1, v0 + 1) * fu) * fv;
                const auto level = std::uint32_t(a * 255.0f + 0.5f);
                if (level == 0) continue;
                std::uint32_t& p = pixels[std::size_t(dy * width + dx)];
                p = Blend(p, colour, level);
            }
        // The pen moves by the glyph's right minus left minus one, scaled, not by its advance.
        pen += (g->right - g->left - 1) * k;
    }
}

void CLettering::PaintCentred(std::vector<std::uint32_t>& pixels, int width, int x, int y, int w, int h,
                              const char* utf8, std::uint32_t colour, std::uint32_t shadow) const
{
    // Text wider than the box gets a negative offset; Paint clips whatever falls outside the
    // picture.
    Paint(pixels, width, x + (w - Width(utf8)) / 2, y + (h - Height()) / 2, utf8, colour, shadow);
}
