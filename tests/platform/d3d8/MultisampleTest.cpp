// Multisampled back buffers: a flat triangle's diagonal edge over a
// contrasting background, read back by every road that reads a back buffer
// (a lock, CopyRects, the front buffer after Present), before and after a
// Reset; and what the layer answers for types the driver cannot give.

#include "D3D8Fixture.h"

#include "graphics/PngWriter.h"
#include "platform/Window.h"

#include <string>

namespace d3dtest
{

namespace
{

// DrawAndRead counts any pixel that is neither of these two colours as a shade, the sign of an
// edge pixel blended from several samples.
constexpr std::uint32_t kBackground = 0xFF000000u, kTriangle = 0xFFFFFFFFu;

// Every surface takes its size from the window's client area. Each test makes its device through
// Create. TearDown releases whatever device is left, so a test that releases m_dev itself must
// also set it to null.
class CMultisample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static registers the class only once per process, although SetUp runs
        // before every test; the later tests reuse the first result.
        static const bool registered =
            plat::RegisterClass(plat::WindowClass{0, plat::DefWindowProc, "MultisampleTest", nullptr});
        ASSERT_TRUE(registered);
        // The buffer sizes are read from the client rectangle below, not taken from these 48 x 40,
        // so the back buffer matches whatever client area the window gets.
        m_pWindow = plat::CreateWindow("MultisampleTest", "", plat::WS_OVERLAPPED, 0, 0, 48, 40);
        ASSERT_NE(m_pWindow, nullptr);
        plat::Rect client{};
        ASSERT_TRUE(plat::GetClientRect(m_pWindow, &client));
        m_nWidth = std::uint32_t(client.right - client.left);
        m_nHeight = std::uint32_t(client.bottom - client.top);
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
    }
    void TearDown() override
    {
        if (m_dev)
        {
            // Expecting a count of 0 checks that the test left no other reference on the device,
            // such as a surface it forgot to release.
            EXPECT_EQ(m_dev->Release(), 0u);
        }
        if (m_d3d) m_d3d->Release();
        if (m_pWindow) plat::DestroyWindow(m_pWindow);
    }

    // The lockable-back-buffer flag is what ReadLocked needs to lock the back buffer. multiSample
    // goes straight into MultiSampleType, so D3DMULTISAMPLE_NONE gives a plain back buffer.
    SPresentParameters Params(std::uint32_t multiSample) const
    {
        SPresentParameters p{};
        p.BackBufferWidth = m_nWidth;
        p.BackBufferHeight = m_nHeight;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.BackBufferCount = 1;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        p.EnableAutoDepthStencil = 1;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        p.MultiSampleType = multiSample;
        return p;
    }

    // Overwrites m_dev, so a test that creates a second device must first release the previous one
    // and set m_dev to null.
    HResult Create(std::uint32_t multiSample)
    {
        SPresentParameters p = Params(multiSample);
        return m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_pWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                   &m_dev);
    }

    // Returns the type the back buffer actually got, which can differ from the type asked for;
    // TypesBeyondTheDriverFallBackToItsMost asks for 16 and uses this to learn the driver's most.
    std::uint32_t BackBufferType()
    {
        Surface* back = nullptr;
        EXPECT_EQ(m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        SSurfaceDesc desc{};
        back->GetDesc(&desc);
        back->Release();
        return desc.MultiSampleType;
    }

    // The triangle's long edge runs from the top right to the bottom left
    // corner, slanted, so that it crosses pixels at every fraction. Drawn
    // with the depth test on, so that the depth surface takes part.
    void DrawEdge()
    {
        // Clearing the depth to 1.0 lets the triangle, at depth 0.5, pass the depth test
        // everywhere it lies.
        ASSERT_EQ(m_dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
        m_dev->SetRenderState(D3DRS_LIGHTING, 0);
        m_dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        m_dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        m_dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        // For a 48 x 40 client area the long edge would run from (45.9, 0.7) to (1.3, 38.4). The
        // fractional offsets keep the corners off pixel boundaries.
        const float w = float(m_nWidth), h = float(m_nHeight);
        const SRhwVertex v[3] = {
            {1.3f, 0.7f, 0.5f, 1.0f, kTriangle, 0, 0, 0},
            {w - 2.1f, 0.7f, 0.5f, 1.0f, kTriangle, 0, 0, 0},
            {1.3f, h - 1.6f, 0.5f, 1.0f, kTriangle, 0, 0, 0},
        };
        // The buffer lives only for this one draw. The stream is unbound before the release so
        // that the device keeps no binding to the released buffer.
        VertexBuffer* vb = nullptr;
        ASSERT_EQ(m_dev->CreateVertexBuffer(sizeof v, D3DUSAGE_WRITEONLY, kRhwFvf, D3DPOOL_MANAGED, &vb),
                  D3D_OK);
        std::uint8_t* p = nullptr;
        // An offset of 0 with a size of 0 locks the whole buffer.
        ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
        m_dev->SetVertexShader(kRhwFvf);
        m_dev->SetStreamSource(0, vb, sizeof(SRhwVertex));
        EXPECT_EQ(m_dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        m_dev->SetStreamSource(0, nullptr, 0);
        vb->Release();
    }

    // The rows of a surface of the window's size; X8 pixels read as opaque.
    std::vector<std::uint32_t> Rows(Surface* surface, bool opaque)
    {
        // The output packs rows at m_nWidth pixels, while the source rows lie lr.Pitch bytes
        // apart, and Pitch may exceed width x 4. That is why each row is copied on its own.
        std::vector<std::uint32_t> out(std::size_t(m_nWidth) * m_nHeight);
        SLockedRect lr{};
        EXPECT_EQ(surface->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (std::uint32_t y = 0; y < m_nHeight; ++y)
            std::memcpy(&out[std::size_t(y) * m_nWidth],
                        static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch, m_nWidth * 4);
        surface->UnlockRect();
        // The X byte of an X8R8G8B8 pixel carries no meaning. Forcing it to 0xFF lets the lock and
        // copy reads compare equal to the A8R8G8B8 front-buffer read, which passes opaque as
        // false.
        if (opaque)
            for (auto& px : out)
                px |= 0xFF000000u;
        return out;
    }

    std::vector<std::uint32_t> ReadLocked()
    {
        Surface* back = nullptr;
        EXPECT_EQ(m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        std::vector<std::uint32_t> out = Rows(back, true);
        back->Release();
        return out;
    }

    // CopyRects with null rectangle and point lists copies the whole back buffer into a
    // single-sampled image surface, which is then locked like any other.
    std::vector<std::uint32_t> ReadCopied()
    {
        Surface* back = nullptr;
        Surface* image = nullptr;
        EXPECT_EQ(m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        EXPECT_EQ(m_dev->CreateImageSurface(m_nWidth, m_nHeight, D3DFMT_X8R8G8B8, &image), D3D_OK);
        EXPECT_EQ(m_dev->CopyRects(back, nullptr, 0, image, nullptr), D3D_OK);
        back->Release();
        std::vector<std::uint32_t> out = Rows(image, true);
        image->Release();
        return out;
    }

    // The image surface is A8R8G8B8, the format GetFrontBuffer fills, so its alpha is read as
    // stored. It only holds the frame once Present has run.
    std::vector<std::uint32_t> ReadFront()
    {
        Surface* image = nullptr;
        EXPECT_EQ(m_dev->CreateImageSurface(m_nWidth, m_nHeight, D3DFMT_A8R8G8B8, &image), D3D_OK);
        EXPECT_EQ(m_dev->GetFrontBuffer(image), D3D_OK);
        std::vector<std::uint32_t> out = Rows(image, false);
        image->Release();
        return out;
    }

    // Draws the edge and reads it every way; all must agree. Returns the
    // number of pixels that are neither of the two colours, and how many
    // the triangle covers fully.
    void DrawAndRead(const std::string& picture, int* shades, int* covered)
    {
        // Both back-buffer reads come before Present, because with the discard swap effect the
        // back buffer's content is undefined after Present.
        DrawEdge();
        const std::vector<std::uint32_t> locked = ReadLocked();
        EXPECT_EQ(ReadCopied(), locked);
        ASSERT_EQ(m_dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(ReadFront(), locked);
        // Writes the locked picture under the caller's name so the edge can be looked at.
        // ResetRebuildsTheTargets passes one name for every case, so each case overwrites the last
        // picture.
        gfxtest::WritePng((gfxtest::PictureDirectory() / picture).c_str(), locked, m_nWidth, m_nHeight);
        *shades = *covered = 0;
        // Each pixel counts as exactly one of covered, background or shade. A half-covered edge
        // pixel resolves to a grey between the two colours and so counts as a shade.
        for (std::uint32_t px : locked)
        {
            if (px == kTriangle)
                ++*covered;
            else if (px != kBackground)
                ++*shades;
        }
    }

    plat::Window* m_pWindow = nullptr;
    Direct3D* m_d3d = nullptr;
    Device* m_dev = nullptr;
    std::uint32_t m_nWidth = 0, m_nHeight = 0;
};

TEST_F(CMultisample, DiagonalEdgeIsShadedOnlyWithSamples)
{
    // Without at least 4 samples the shaded cases below could not pass, so the test stops here
    // once, with the reason.
    ASSERT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 4), D3D_OK)
        << "the driver gives fewer than 4 samples";
    // Each case builds a fresh device. four_switched_off has 4-sample buffers but turns
    // D3DRS_MULTISAMPLEANTIALIAS off, and it is expected to give hard edges just like none.
    struct SCase
    {
        const char* name;
        std::uint32_t type;
        bool antialias; // D3DRS_MULTISAMPLEANTIALIAS
        bool shaded;
    } const cases[] = {
        {"none", D3DMULTISAMPLE_NONE, true, false},
        {"four", 4, true, true},
        {"four_switched_off", 4, false, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Create(c.type), D3D_OK);
        EXPECT_EQ(BackBufferType(), c.type);
        // Set in every case, even where the case asks for true, so that the case's flag alone
        // decides the state.
        m_dev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, c.antialias);
        int shades = 0, covered = 0;
        DrawAndRead(std::string("multisample_") + c.name + ".png", &shades, &covered);
        // The edge crosses every row; with samples most of its pixels are
        // partly covered.
        EXPECT_GT(covered, int(m_nWidth * m_nHeight / 4));
        // Take a 40-row client area: the shade floor is 20. The edge crosses every row and can
        // leave a shade in each one.
        if (c.shaded)
            EXPECT_GE(shades, int(m_nHeight / 2));
        else
            EXPECT_EQ(shades, 0);
        // Released here rather than in TearDown, because the next case's Create overwrites m_dev;
        // setting it to null stops TearDown releasing it again.
        EXPECT_EQ(m_dev->Release(), 0u);
        m_dev = nullptr;
    }
}

TEST_F(CMultisample, ResetRebuildsTheTargets)
{
    ASSERT_EQ(Create(D3DMULTISAMPLE_NONE), D3D_OK);
    struct SCase
    {
        std::uint32_t type;
        bool shaded;
    } const cases[] = {{4, true}, {4, true}, {D3DMULTISAMPLE_NONE, false}, {2, true}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.type);
        SPresentParameters p = Params(c.type);
        ASSERT_EQ(m_dev->Reset(&p), D3D_OK);
        EXPECT_EQ(BackBufferType(), c.type);
        int shades = 0, covered = 0;
        DrawAndRead("multisample_reset.png", &shades, &covered);
        EXPECT_GT(covered, 0);
        // Comparing the bool checks both ways: a multisampled type must shade, and none must not.
        EXPECT_EQ(shades > 0, c.shaded);
    }
    // Type 1 is refused, as in the check loop of TypesBeyondTheDriverFallBackToItsMost.
    SPresentParameters unknown = Params(1);
    EXPECT_EQ(m_dev->Reset(&unknown), D3DERR_INVALIDCALL);
}

// The layer takes every type while the driver multisamples at all; a device
// asked for more than the driver gives gets the most there is, and a target
// and its depth surface must match.
TEST_F(CMultisample, TypesBeyondTheDriverFallBackToItsMost)
{
    // Asking for 16 succeeds even on a driver that gives fewer samples. BackBufferType then
    // reports the type actually given, which must be at least 4.
    ASSERT_EQ(Create(16), D3D_OK);
    const std::uint32_t most = BackBufferType();
    ASSERT_GE(most, 4u);
    for (std::uint32_t type = 0; type <= 17; ++type)
    {
        // For types 0 to 17: 0 and 2 to 16 are accepted, 1 and 17 refused. With a 4-sample driver,
        // type 16 still answers D3D_OK, because the device falls back to 4.
        const HResult expected = type == 1 || type > 16 ? D3DERR_INVALIDCALL : D3D_OK;
        EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, type), expected)
            << type;
    }
    int shades = 0, covered = 0;
    DrawAndRead("multisample_most.png", &shades, &covered);
    EXPECT_GE(shades, int(m_nHeight / 2));

    Surface* single = nullptr;
    ASSERT_EQ(
        m_dev->CreateDepthStencilSurface(m_nWidth, m_nHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &single),
        D3D_OK);
    // A null target keeps the current multisampled back buffer, which cannot be paired with a
    // single-sampled depth surface, so the pair is refused.
    EXPECT_EQ(m_dev->SetRenderTarget(nullptr, single), D3DERR_INVALIDCALL);
    single->Release();
    Surface* target = nullptr;
    Surface* depth = nullptr;
    // The target is created lockable so it can be read below. Both surfaces use 2 samples, so they
    // match each other even though the back buffer has more.
    ASSERT_EQ(m_dev->CreateRenderTarget(m_nWidth, m_nHeight, D3DFMT_X8R8G8B8, 2, true, &target), D3D_OK);
    ASSERT_EQ(m_dev->CreateDepthStencilSurface(m_nWidth, m_nHeight, D3DFMT_D24S8, 2, &depth), D3D_OK);
    EXPECT_EQ(m_dev->SetRenderTarget(target, depth), D3D_OK);
    DrawEdge();
    SLockedRect lr{};
    ASSERT_EQ(target->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    int targetShades = 0;
    // DrawAndRead only reads the back buffer, so the shades of this target are counted here by
    // hand, with the X byte forced opaque as in Rows.
    for (std::uint32_t y = 0; y < m_nHeight; ++y)
        for (std::uint32_t x = 0; x < m_nWidth; ++x)
        {
            std::uint32_t px;
            std::memcpy(&px, static_cast<const std::uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
            px |= 0xFF000000u;
            targetShades += px != kTriangle && px != kBackground;
        }
    target->UnlockRect();
    EXPECT_GE(targetShades, int(m_nHeight / 2));
    Surface* back = nullptr;
    m_dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    // Puts the back buffer back with no depth surface before target and depth are released, so
    // TearDown's release of the device can reach 0.
    EXPECT_EQ(m_dev->SetRenderTarget(back, nullptr), D3D_OK);
    back->Release();
    target->Release();
    depth->Release();
    Surface* tooMany = nullptr;
    // A type of 17 is past the largest type, so even an 8 x 8 target is refused.
    EXPECT_EQ(m_dev->CreateRenderTarget(8, 8, D3DFMT_X8R8G8B8, 17, false, &tooMany), D3DERR_INVALIDCALL);
}

} // namespace

} // namespace d3dtest
