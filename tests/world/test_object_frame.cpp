/*
 * Checks the object frame and its matrix helpers against hand-worked numbers: a new frame's axes,
 * the up and side that SetForward picks for each heading including straight down, rotations that
 * leave the translation row alone, and Assign reading that row instead of the position. Axes are
 * read only after UpdateAxes, and a frame rebuilt with SetMatrix then UpdateAxes must give back
 * the forward and position set on the first. The helper tests cover inversion, facing and
 * billboard matrices, transforms, damping, bounds and a key sort, each with a degenerate input
 * whose result must stay finite.
 */
#include "world/ObjectFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

// Each component must match within 1e-5, which is loose enough for float rounding in the frame's
// normalising and rotating.
void ExpectVector(const CVector& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// True only if none of the 16 elements is NaN or infinite, so a degenerate case with a zero-length
// normalise would fail this check.
bool Finite(const CMatrix& m)
{
    for (const auto& row : m.m)
        for (float e : row)
            if (!std::isfinite(e)) return false;
    return true;
}

// A view frame keeps its eye point in the position and the view translation
// in the row, like the view camera.
class CViewFrame : public CObjectFrame
{
public:
    // Routes the position through SetViewPosition, so the matrix row holds the view translation
    // and not the point itself.
    void SetPosition(const CVector& p) override { SetViewPosition(p); }
};

} // namespace

// The expected side is always up x forward, and here (0,0,1) x (0,1,0) = (-1,0,0); the 1 in
// m[3][3] keeps the matrix affine.
TEST(ObjectFrame, NewFrameFacesPlusYWithZUp)
{
    CObjectFrame f;
    f.UpdateAxes();
    ExpectVector(f.m_vForward, 0, 1, 0);
    ExpectVector(f.m_vUp, 0, 0, 1);
    ExpectVector(f.m_vSide, -1, 0, 0);
    ExpectVector(f.m_vPosition, 0, 0, 0);
    EXPECT_EQ(f.m_Matrix.m[3][3], 1.0f);
}

TEST(ObjectFrame, SetForwardKeepsAnOrthonormalFrame)
{
    struct SCase
    {
        // In every row the side is up x forward; for example, forward (0,0,1) with up (0,1,0)
        // gives (1,0,0).
        CVector forward, up, side;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        // Straight down has no heading of its own; it must still give a frame.
        {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        // A hair off straight down still has its own heading: z x f.
        {{1e-7f, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const SCase& c : cases)
    {
        CObjectFrame f;
        // The position is set before the forward, so the final check shows that SetForward left
        // the translation row as it was.
        f.SetPosition({5, 6, 7});
        f.SetForward(c.forward);
        ExpectVector(f.m_vUp, c.up.x, c.up.y, c.up.z);
        ExpectVector(f.m_vSide, c.side.x, c.side.y, c.side.z);
        EXPECT_TRUE(Finite(f.m_Matrix));
        // The matrix carries the axes and the position back.
        CObjectFrame g;
        // A second frame built from the matrix alone shows that the axes and position live in the
        // matrix, not only in the member vectors.
        g.SetMatrix(f.m_Matrix, true);
        g.UpdateAxes();
        ExpectVector(g.m_vForward, c.forward.x, c.forward.y, c.forward.z);
        ExpectVector(g.m_vPosition, 5, 6, 7);
    }
}

TEST(ObjectFrame, RotateZTurnsTheHeadingAndKeepsThePosition)
{
    CObjectFrame f;
    f.SetPosition({1, 2, 3});
    f.RotateZ(std::numbers::pi_v<float> / 2);
    f.UpdateAxes();
    // A quarter turn about Z moves forward from +Y onto the X axis; only |x| is checked, so the
    // sign of the turn doesn't matter.
    EXPECT_NEAR(std::fabs(f.m_vForward.x), 1.0f, 1e-5f);
    EXPECT_NEAR(f.m_vForward.y, 0.0f, 1e-5f);
    EXPECT_EQ(f.m_Matrix.m[3][0], 1.0f);
    EXPECT_EQ(f.m_Matrix.m[3][2], 3.0f);
    f.RotateX(0.3f);
    EXPECT_EQ(f.m_Matrix.m[3][1], 2.0f);
    EXPECT_EQ(f.m_Matrix.m[0][3], 0.0f);
}

TEST(ObjectFrame, AssignTakesTheTranslationRowNotThePosition)
{
    CViewFrame view;
    view.RotateZ(0.5f);
    view.SetPosition({10, 20, 30});
    // The guard that this row differs from (10,20,30) ensures the test can tell the translation
    // row from the position.
    ASSERT_NE(view.m_Matrix.m[3][0], 10.0f);
    CObjectFrame f;
    // Assign copies the source's translation row into m_vPosition.
    f.Assign(view);
    ExpectVector(f.m_vPosition, view.m_Matrix.m[3][0], view.m_Matrix.m[3][1], view.m_Matrix.m[3][2]);
    // The view translation puts the eye at the origin.
    CVector eye{10, 20, 30};
    CVector v;
    // Transforming the eye by the view matrix must land on the origin, which is what makes the row
    // a view translation.
    VectorTransformCoord(&v, &view.m_Matrix, &eye);
    ExpectVector(v, 0, 0, 0);
}

TEST(ObjectFrameHelpers, InvertMatrixIsTheInverseAndSingularGivesIdentity)
{
    // m is 2 on the diagonal plus two off-diagonal entries, so only its 3x3 part is inverted and
    // checked as m x inv = I.
    CMatrix m(2.0f);
    m.m[0][1] = 1.0f;
    m.m[2][0] = 0.5f;
    CMatrix inv(0.0f);
    // This marker in the translation row is checked afterwards, showing that InvertMatrix writes
    // only the 3x3 part.
    inv.m[3][0] = 9.0f;
    InvertMatrix(m, inv);
    CMatrix product;
    MatrixMultiply3x3(&product, &m, &inv);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-5f);
    EXPECT_EQ(inv.m[3][0], 9.0f); // untouched

    // An all-zero matrix has no inverse; the result must still be finite with an identity 3x3
    // part.
    CMatrix singular; // all zero
    InvertMatrix(singular, inv);
    EXPECT_TRUE(Finite(inv));
    EXPECT_EQ(inv.m[0][0], 1.0f);
    EXPECT_EQ(inv.m[0][1], 0.0f);
}

TEST(ObjectFrameHelpers, FacingAndBillboardMatricesAreOrthonormal)
{
    struct SCase
    {
        CVector p, q, up;
    } cases[] = {
        {{0, 0, 0}, {0, -10, 0}, {0, 0, 1}},
        {{5, 5, 5}, {1, 2, 3}, {0, 0, -1}},
        {{0, 0, 10}, {0, 0, 0}, {0, 0, -1}}, // up along the direction
    };
    for (const SCase& c : cases)
    {
        CMatrix m(1.0f);
        BuildFacingMatrix(c.p, c.q, m, c.up);
        ASSERT_TRUE(Finite(m));
        // Rows 0 to 2 must each be unit length, and row 3 must be the point p.
        for (int r = 0; r < 3; ++r)
        {
            CVector row{m.m[r][0], m.m[r][1], m.m[r][2]};
            EXPECT_NEAR(row.Length(), 1.0f, 1e-5f);
        }
        ExpectVector(CVector{m.m[3][0], m.m[3][1], m.m[3][2]}, c.p.x, c.p.y, c.p.z);
        EXPECT_EQ(m.m[3][3], 1.0f);
    }
    // No direction at all (a sprite at the eye): the side and direction rows
    // are zero, the up row is up, nothing is NaN.
    CMatrix z(1.0f);
    // Here p equals q, so the direction is zero; up (0,0,2) comes back normalised to (0,0,1).
    BuildFacingMatrix({3, 3, 3}, {3, 3, 3}, z, {0, 0, 2});
    ASSERT_TRUE(Finite(z));
    ExpectVector(CVector{z.m[0][0], z.m[0][1], z.m[0][2]}, 0, 0, 0);
    ExpectVector(CVector{z.m[1][0], z.m[1][1], z.m[1][2]}, 0, 0, 1);
    ExpectVector(CVector{z.m[2][0], z.m[2][1], z.m[2][2]}, 0, 0, 0);
    CMatrix b(1.0f);
    BuildBillboardMatrix({0, 10, 0}, {0, 0, 0}, b);
    // Row 2 is p minus q normalised: (0,10,0)/10 = (0,1,0).
    ExpectVector(CVector{b.m[2][0], b.m[2][1], b.m[2][2]}, 0, 1, 0);
    ExpectVector(CVector{b.m[1][0], b.m[1][1], b.m[1][2]}, 0, 0, -1);
}

TEST(ObjectFrameHelpers, SmallHelpers)
{
    CVector out;
    TransformNormal(&out, MakeDefaultObjectMatrix(), CVector{1, 2, 3});
    // The default object matrix negates x and swaps y and z: (1,2,3) becomes (-1,3,2).
    ExpectVector(out, -1, 3, 2);

    MakePerpendicular(&out, CVector{0, 0, 1});
    // The perpendicular of +Z is +X, and the perpendicular of +X is +Z.
    ExpectVector(out, 1, 0, 0);
    MakePerpendicular(&out, CVector{1, 0, 0});
    ExpectVector(out, 0, 0, 1);

    float value = 8.0f;
    // A zero first argument leaves 8 unchanged, and 1 with factor 2 halves 8 to 4. A fourth
    // argument of 4 makes the divisor (1+1) x 2 = 4, taking 4 to 1, and a zero factor leaves 1
    // alone.
    DampValue(&value, 0.0f, 2.0f, 0.0f);
    EXPECT_EQ(value, 8.0f);
    DampValue(&value, 1.0f, 2.0f, 0.0f);
    EXPECT_NEAR(value, 4.0f, 1e-5f);
    DampValue(&value, 1.0f, 2.0f, 4.0f); // factor (1 + 1) x 2
    EXPECT_NEAR(value, 1.0f, 1e-5f);
    DampValue(&value, 1.0f, 0.0f, 0.0f); // a zero factor would divide by zero
    EXPECT_NEAR(value, 1.0f, 1e-5f);

    // Both bounds start at the origin, so each axis only widens; z keeps its lower bound of 0
    // because no point has negative z.
    CVector lo{0, 0, 0}, hi{0, 0, 0};
    ExpandBounds({-1, 2, 0}, lo, hi);
    ExpandBounds({3, -4, 5}, lo, hi);
    ExpectVector(lo, -1, -4, 0);
    ExpectVector(hi, 3, 2, 5);
}

TEST(ObjectFrameHelpers, SortByKeyReadsEveryOtherFloat)
{
    // Pairs of (key, spare).
    const float keys[] = {5, 99, 1, -7, 3, 0, 1, 42, 9, 0};
    int index[5];
    EXPECT_EQ(SortByKey(keys, 5, index), 5);
    const int expected[] = {1, 3, 2, 0, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(index[i], expected[i]) << i;
    // A count of zero sorts nothing and returns zero.
    EXPECT_EQ(SortByKey(keys, 0, index), 0);
}
