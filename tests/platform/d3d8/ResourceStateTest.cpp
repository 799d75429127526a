// Textures in the compressed and bump formats, locks, render-target
// switching and read-back, state blocks, device loss and reset.
#include "D3D8Fixture.h"

#include "platform/d3d8/Format.h"

#include <thread>

namespace d3dtest
{

namespace
{

// With lighting off, stage 0 passes the texture's colour and alpha through unchanged, so a white
// quad shows the bound texture as it is.
void ShowTexture(Device* d)
{
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// A 16 x 16 render-target texture cleared to colour and, when given, part
// of it to partColour; the device's targets are put back after. Null when
// it could not be made or drawn into (the failure already reported).
Texture* ClearedTarget(Device* d, std::uint32_t colour, const SRect* part = nullptr,
                       std::uint32_t partColour = 0)
{
    Texture* t = nullptr;
    EXPECT_EQ(d->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t),
              D3D_OK);
    if (!t) return nullptr;
    Surface* level = nullptr;
    t->GetSurfaceLevel(0, &level);
    // The current target and depth are fetched so they can be restored. Each Get adds a reference,
    // which is dropped once SetRenderTarget has put them back.
    Surface *oldRt = nullptr, *oldDepth = nullptr;
    d->GetRenderTarget(&oldRt);
    d->GetDepthStencilSurface(&oldDepth);
    // No depth surface is bound, since the clears below touch only the target.
    const bool drawn = d->SetRenderTarget(level, nullptr) == D3D_OK;
    EXPECT_TRUE(drawn);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
    // The part is cleared after the whole texture so that it overwrites that area.
    if (part) d->Clear(1, part, D3DCLEAR_TARGET, partColour, 1.0f, 0);
    EXPECT_EQ(d->SetRenderTarget(oldRt, oldDepth), D3D_OK);
    oldRt->Release();
    oldDepth->Release();
    level->Release();
    // When the texture could not be drawn into, it is released here, so the caller only ever gets
    // a usable texture or null.
    if (drawn) return t;
    t->Release();
    return nullptr;
}

} // namespace

TEST_F(CDeviceTest, TextureFormatsSampleTheirColours)
{
    struct SCase
    {
        Format format;
        std::uint32_t colour, expected;
        // The largest difference per channel that Near accepts; the block-compressed formats get 8
        // for their rounding.
        int tolerance;
    };
    // Expected values show what each format keeps. X8R8G8B8 drops alpha 0x12 and reads back 0xFF.
    // R5G6B5 keeps green 0x80 as 6-bit 32, which expands to 0x82, so the result is 0xFF8200. The
    // A4R4G4B4 channels 0x88, 0x44 and 0xCC repeat their nibble, so they come back exact.
    const SCase cases[] = {
        {D3DFMT_X8R8G8B8, 0x12345678, 0xFF345678, 0}, {D3DFMT_R5G6B5, 0xFFFF8000, 0xFFFF8200, 4},
        {D3DFMT_A1R5G5B5, 0xFF00FF00, 0xFF00FF00, 0}, {D3DFMT_A4R4G4B4, 0xFF8844CC, 0xFF8844CC, 0},
        {D3DFMT_R8G8B8, 0xFF102030, 0xFF102030, 0},   {D3DFMT_DXT3, 0xFF4080C0, 0xFF4080C0, 8},
        {D3DFMT_DXT5, 0xFFC08040, 0xFFC08040, 8},     {D3DFMT_DXT1, 0xFF00FFFF, 0xFF00FFFF, 8},
    };
    ShowTexture(m_dev);
    for (const SCase& c : cases)
    {
        // Clearing to 0 before each case keeps one format's pixels from passing for the last
        // one's.
        m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_dev->SetTexture(0, SolidTexture(c.colour, c.format, 8));
        DrawRhwQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
        EXPECT_TRUE(Near(Pixel(5, 5), c.expected, c.tolerance)) << "format " << c.format;
    }
}

TEST_F(CDeviceTest, BumpMapPerturbsTheNextStage)
{
    // Stage 0: a V8U8 map with du = +0.5 everywhere; scaled by the matrix
    // it moves stage 1's lookup half the texture to the right.
    Texture* bump = nullptr;
    ASSERT_EQ(m_dev->CreateTexture(4, 4, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED, &bump), D3D_OK);
    m_keep.push_back(bump);
    SLockedRect lr;
    ASSERT_EQ(bump->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // In the signed V8U8 range, 64 stands for about 0.5.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            auto* p = static_cast<std::int8_t*>(lr.pBits) + y * lr.Pitch + x * 2;
            p[0] = 64; // du
            p[1] = 0;  // dv
        }
    bump->UnlockRect(0);
    // The column is i % 4, so columns 0 and 1 are red and columns 2 and 3 are blue.
    std::vector<std::uint32_t> halves(16);
    for (int i = 0; i < 16; ++i)
        halves[i] = (i % 4) < 2 ? 0xFFFF0000 : 0xFF0000FF;
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_dev->SetRenderState(D3DRS_LIGHTING, 0);
    m_dev->SetTexture(0, bump);
    m_dev->SetTexture(1, TextureFrom(halves, 4, 4));
    m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
    // With ones on the diagonal, du and dv pass into stage 1's coordinates unscaled.
    m_dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, U(1.0f));
    m_dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, U(1.0f));
    m_dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 1 reads coordinate set 0, the quad's own, and receives stage 0's offset. A pixel near
    // the left edge, at u just above 0, reads at about u = 0.5, the first blue column of the
    // 4-wide texture.
    m_dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // Clamping stops the shifted lookup near the right edge from wrapping back around to the red
    // columns.
    m_dev->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    std::uint32_t passes = 0;
    // Only the result is checked; the pass count is not.
    EXPECT_EQ(m_dev->ValidateDevice(&passes), D3D_OK);
    DrawRhwQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(4, 16), 0xFF0000FF, 2)); // left edge now reads the right half
    // A bump stage cannot be the last one.
    m_dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    EXPECT_NE(m_dev->ValidateDevice(&passes), D3D_OK);
}

TEST_F(CDeviceTest, LocksCheckRectanglesAndKeepData)
{
    Texture* t = nullptr;
    ASSERT_EQ(m_dev->CreateTexture(16, 16, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &t), D3D_OK);
    // A level count of 0 asks for the full chain: 16, 8, 4, 2 and 1 make 5 levels.
    EXPECT_EQ(t->GetLevelCount(), 5u);
    SLockedRect lr;
    const plat::Rect misaligned{2, 0, 8, 4};
    // x = 2 is not a multiple of the 4-pixel DXT block, so the rectangle is refused.
    EXPECT_EQ(t->LockRect(0, &lr, &misaligned, 0), D3DERR_INVALIDCALL);
    const plat::Rect outside{0, 0, 32, 4};
    // A right edge of 32 lies past the 16-pixel width.
    EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
    const plat::Rect sub{4, 4, 8, 8};
    ASSERT_EQ(t->LockRect(0, &lr, &sub, 0), D3D_OK);
    EXPECT_EQ(lr.Pitch, 64);                                        // four blocks of 16 bytes per block row
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    // A second unlock finds nothing locked.
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
    t->Release();

    Texture* def = nullptr;
    ASSERT_EQ(m_dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &def), D3D_OK);
    EXPECT_EQ(def->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL); // default pool: not lockable
    def->Release();

    VertexBuffer* vb = nullptr;
    ASSERT_EQ(m_dev->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &vb),
              D3D_OK);
    std::uint8_t* p = nullptr;
    // Offset 60 plus 8 bytes reaches 68, past the 64-byte buffer, while 32 + 32 ends exactly at 64
    // and is accepted.
    EXPECT_EQ(vb->Lock(60, 8, &p, D3DLOCK_NOOVERWRITE), D3DERR_INVALIDCALL); // past the end
    EXPECT_EQ(vb->Lock(32, 32, &p, D3DLOCK_NOOVERWRITE), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    // Offset 0 and size 0 lock the whole buffer, and discard is allowed on this dynamic buffer.
    EXPECT_EQ(vb->Lock(0, 0, &p, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    vb->Release();
}

TEST_F(CDeviceTest, DrawsPastBufferEndsAreRefused)
{
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    // The buffer holds 3 vertices, and the 6-byte index buffer holds three 16-bit indices.
    ASSERT_EQ(m_dev->CreateVertexBuffer(sizeof(SRhwVertex) * 3, 0, kRhwFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(m_dev->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    m_dev->SetVertexShader(kRhwFvf);
    m_dev->SetStreamSource(0, vb, sizeof(SRhwVertex));
    m_dev->SetIndices(ib, 0);
    // Start vertex 1 plus 3 vertices needs 4, one past the buffer.
    EXPECT_EQ(m_dev->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    // Start index 3 plus 3 indices needs 6 indices where only 3 exist.
    EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 1), D3DERR_INVALIDCALL);
    // The draw declares 4 vertices from index 0, one more than the buffer holds; the next call
    // fits exactly.
    EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
    m_dev->SetStreamSource(0, nullptr, 0);
    m_dev->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
}

TEST_F(CDeviceTest, RenderTargetTextureIsDrawnThenSampled)
{
    const SRect top{0, 0, 16, 8};
    Texture* rt = ClearedTarget(m_dev, 0xFF00FF00, &top, 0xFFFF0000); // top half red
    ASSERT_NE(rt, nullptr);
    Surface* backBuffer = nullptr;
    // ClearedTarget restored the targets, so this is the back buffer, with one reference added.
    m_dev->GetRenderTarget(&backBuffer);
    ShowTexture(m_dev);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_dev->SetTexture(0, rt);
    DrawRhwQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
    EXPECT_TRUE(Near(Pixel(16, 4), 0xFFFF0000, 0)); // rows keep their order
    EXPECT_TRUE(Near(Pixel(16, 28), 0xFF00FF00, 0));
    // Copying the back buffer into an image surface reads the same pixels.
    Surface* image = nullptr;
    ASSERT_EQ(m_dev->CreateImageSurface(kSize, kSize, D3DFMT_X8R8G8B8, &image), D3D_OK);
    ASSERT_EQ(m_dev->CopyRects(backBuffer, nullptr, 0, image, nullptr), D3D_OK);
    SLockedRect lr;
    image->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    // The same texel as Pixel(16, 4), read through the copy instead.
    EXPECT_EQ(static_cast<std::uint32_t*>(lr.pBits)[4 * kSize + 16], 0xFFFF0000u);
    image->UnlockRect();
    // The texture is unbound before the references are released.
    m_dev->SetTexture(0, nullptr);
    image->Release();
    backBuffer->Release();
    rt->Release();
}

// Rectangles copied between render-target textures land where they are
// sent and nowhere else, as does an image copied into one.
TEST_F(CDeviceTest, CopyRectsIntoATargetTexture)
{
    const SRect right{8, 0, 16, 16};
    Texture* from = ClearedTarget(m_dev, 0xFFFF0000, &right, 0x8000FF00); // red | half-transparent green
    Texture* to = ClearedTarget(m_dev, 0x000000FF);
    for (Texture* t : {from, to})
        if (t) m_keep.push_back(t);
    ASSERT_TRUE(from && to);
    Surface *src = nullptr, *dst = nullptr, *image = nullptr;
    from->GetSurfaceLevel(0, &src);
    to->GetSurfaceLevel(0, &dst);
    // Rect (0, 0, 4, 4) is in the red half and lands at (12, 12) to (16, 16). Rect (8, 2, 12, 6)
    // is in the green half and lands at (0, 10) to (4, 14). This matches the expected lambda
    // below.
    const Rect rects[2] = {{0, 0, 4, 4}, {8, 2, 12, 6}};
    const Point points[2] = {{12, 12}, {0, 10}};
    EXPECT_EQ(m_dev->CopyRects(src, rects, 2, dst, points), D3D_OK);
    // An image in memory copied into the target texture.
    ASSERT_EQ(m_dev->CreateImageSurface(16, 16, D3DFMT_A8R8G8B8, &image), D3D_OK);
    SLockedRect lr;
    ASSERT_EQ(image->LockRect(&lr, nullptr, 0), D3D_OK);
    for (int i = 0; i < 16 * 16; ++i)
        static_cast<std::uint32_t*>(lr.pBits)[i] = 0xFFFFFF00;
    image->UnlockRect();
    // The 2 x 2 yellow corner lands at (14, 0) to (16, 2).
    const Rect corner{0, 0, 2, 2};
    const Point origin{14, 0};
    EXPECT_EQ(m_dev->CopyRects(image, &corner, 1, dst, &origin), D3D_OK);
    // Read back through an image.
    ASSERT_EQ(m_dev->CopyRects(dst, nullptr, 0, image, nullptr), D3D_OK);
    ASSERT_EQ(image->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* texels = static_cast<const std::uint32_t*>(lr.pBits);
    auto expected = [](int x, int y) -> std::uint32_t
    {
        if (x >= 12 && y >= 12) return 0xFFFF0000u;
        if (x < 4 && y >= 10 && y < 14) return 0x8000FF00u;
        if (x >= 14 && y < 2) return 0xFFFFFF00u;
        return 0x000000FFu;
    };
    int wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            wrong += texels[y * lr.Pitch / 4 + x] != expected(x, y);
    EXPECT_EQ(wrong, 0);
    image->UnlockRect();
    // A rectangle reaching past the destination copies nothing.
    const Point past{14, 14};
    // Starting at (14, 14), the 4 x 4 rectangle would end at 18, past the 16-texel target.
    EXPECT_EQ(m_dev->CopyRects(src, rects, 1, dst, &past), D3DERR_INVALIDCALL);
    image->Release();
    src->Release();
    dst->Release();
}

TEST_F(CDeviceTest, StateBlocksRecordWithoutApplyingAndApplyLater)
{
    ASSERT_EQ(m_dev->BeginStateBlock(), D3D_OK);
    // Recording cannot nest.
    EXPECT_EQ(m_dev->BeginStateBlock(), D3DERR_INVALIDCALL);
    m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_dev->SetTexture(0, SolidTexture(0xFF00FF00));
    std::uint32_t token = 0;
    ASSERT_EQ(m_dev->EndStateBlock(&token), D3D_OK);
    std::uint32_t v = 0;
    m_dev->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, D3DBLEND_ONE); // recording left the device alone
    m_dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    // Stage 1's colour operation is still at its disabled default.
    EXPECT_EQ(v, D3DTOP_DISABLE);
    ASSERT_EQ(m_dev->ApplyStateBlock(token), D3D_OK);
    m_dev->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, D3DBLEND_SRCALPHA);
    m_dev->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, D3DTOP_ADD);
    Texture* bound = nullptr;
    // GetTexture adds a reference, so the bound texture is released after the check.
    m_dev->GetTexture(0, &bound);
    EXPECT_NE(bound, nullptr);
    if (bound) bound->Release();
    // A captured block restores what it captured.
    std::uint32_t all = 0;
    // The capture takes the current state, including SRCBLEND set to SRCALPHA by the applied
    // block, so applying it undoes the ZERO set next.
    ASSERT_EQ(m_dev->CreateStateBlock(D3DSBT_ALL, &all), D3D_OK);
    m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    m_dev->ApplyStateBlock(all);
    m_dev->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, D3DBLEND_SRCALPHA);
    EXPECT_EQ(m_dev->DeleteStateBlock(token), D3D_OK);
    // A deleted token no longer names a block.
    EXPECT_EQ(m_dev->ApplyStateBlock(token), D3DERR_INVALIDCALL);
    m_dev->SetTexture(0, nullptr);
    EXPECT_EQ(m_dev->DeleteStateBlock(all), D3D_OK);
}

TEST_F(CDeviceTest, LostDeviceResetsOnlyAfterDefaultPoolIsReleased)
{
    Texture* def = nullptr;
    ASSERT_EQ(m_dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &def), D3D_OK);
    Texture* managed = SolidTexture(0xFF0000FF);
    m_dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // Lost and not yet resettable: Present and Reset both answer DEVICELOST until the device
    // reports DEVICENOTRESET.
    m_dev->SimulateDeviceLoss(false);
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    SPresentParameters p = m_params;
    EXPECT_EQ(m_dev->Reset(&p), D3DERR_DEVICELOST);
    m_dev->SimulateDeviceLoss(true);
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_dev->Reset(&p), D3DERR_INVALIDCALL); // the default-pool texture still lives
    def->Release();
    // The reset also changes the size, so the back buffer must come back at 16 x 16.
    p.BackBufferWidth = p.BackBufferHeight = 16;
    ASSERT_EQ(m_dev->Reset(&p), D3D_OK);
    EXPECT_EQ(m_dev->TestCooperativeLevel(), D3D_OK);
    std::uint32_t v = 0;
    m_dev->GetRenderState(D3DRS_SRCBLEND, &v);
    EXPECT_EQ(v, D3DBLEND_ONE); // states are back to their defaults
    Surface* bb = nullptr;
    // Back buffer type 0 is D3DBACKBUFFER_TYPE_MONO.
    m_dev->GetBackBuffer(0, 0, &bb);
    SSurfaceDesc d;
    bb->GetDesc(&d);
    EXPECT_EQ(d.Width, 16u);
    bb->Release();
    // Managed textures survive and still draw.
    ShowTexture(m_dev);
    m_dev->SetTexture(0, managed);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    DrawRhwQuad(0, 0, 16, 16, 0xFFFFFFFF);
    // Frame is indexed with a row width of 16, because the back buffer now has that size.
    EXPECT_TRUE(Near(Frame()[5 * 16 + 5], 0xFF0000FF, 0));
    m_dev->SetTexture(0, nullptr);
}

TEST_F(CDeviceTest, LoaderThreadFillsTextureWithoutTouchingGl)
{
    Texture* t = nullptr;
    // The texture is created, locked and filled on a second thread.
    std::thread loader(
        [&]
        {
            // Create and fill on another thread, as the resource loaders do.
            if (m_dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t) != D3D_OK) return;
            SLockedRect lr;
            t->LockRect(0, &lr, nullptr, 0);
            for (int i = 0; i < 16; ++i)
                static_cast<std::uint32_t*>(lr.pBits)[i] = 0xFFFFFF00;
            t->UnlockRect(0);
        });
    // The join finishes the creation and fill before the main thread binds the texture and draws
    // with it.
    loader.join();
    ASSERT_NE(t, nullptr);
    m_keep.push_back(t);
    ShowTexture(m_dev);
    m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    m_dev->SetTexture(0, t);
    DrawRhwQuad(0, 0, kSize, kSize, 0xFFFFFFFF);
    // A pixel inside the quad shows the loader's yellow, so the data filled on the other thread
    // reached the draw.
    EXPECT_TRUE(Near(Pixel(3, 3), 0xFFFFFF00, 0));
    m_dev->SetTexture(0, nullptr);
}

} // namespace d3dtest
