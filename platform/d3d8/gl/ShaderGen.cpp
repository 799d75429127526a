/*
 * Generates GLSL 330 source for vertex and fragment programs that emulate a Direct3D 8 pipeline,
 * chosen by an SProgramKey that SProgramKeyHash hashes for caching. BuildVertexSource picks by
 * key.vs between a fixed-function vertex program (transform, skinning, clip planes, lighting, fog,
 * point size, texture coordinates) and the engine's own vertex programs. BuildFragmentSource picks
 * by key.ps between a texture-stage combiner and engine pixel programs, then appends the shared
 * fog, alpha test and output. Whatever the key leaves open is read from ivec4 uniforms, which
 * BakeInputs turns into constants for baked keys. Both headers declare the same interpolants, so
 * either vertex kind matches either fragment kind.
 */
#include "platform/d3d8/gl/ShaderGen.h"

#include "platform/d3d8/D3D8Types.h"

#include <string>
#include <utility>

namespace plat::d3d::gl
{

// Reads every byte of the key, so a field added to SProgramKey joins the hash with no change here,
// and every byte must be set when a key is built.
std::size_t SProgramKeyHash::operator()(const SProgramKey& k) const
{
    // FNV-1a over the key bytes: the key is small and built without padding.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&k);
    // 64-bit FNV-1a offset basis; the multiply below uses the FNV prime and wraps modulo 2^64.
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < sizeof(k); ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    // Where size_t is 32 bits, only the low half of the hash is kept.
    return std::size_t(h);
}

namespace
{

// Declarations shared by both vertex program kinds: the attributes, the uniforms, and outputs
// whose names match the inputs of kFragmentHeader. In ToGl, with uViewport.z = 640 and w = 1, x
// moves by 1/640 clip units; clip space spans 2 units over 640 pixels, so that is half a pixel.
// The z term maps Direct3D's 0..w depth onto GL's -w..w.
const char* kCommonVertexHeader = R"(#version 330 core
in vec4 aPos;
in vec4 aWeights;
in vec3 aNormal;
in float aPSize;
in vec4 aDiffuse;
in vec4 aSpecular;
in vec4 aTex0; in vec4 aTex1; in vec4 aTex2; in vec4 aTex3;
in vec4 aTex4; in vec4 aTex5; in vec4 aTex6; in vec4 aTex7;
uniform mat4 uWorld[4];
uniform mat4 uNormalMat[4];
uniform mat4 uView;
uniform mat4 uProj;
uniform mat4 uWorldViewProj;
uniform mat4 uWorldView;
uniform mat4 uTexMat[8];
uniform vec4 uViewport;
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec4 uAmbient;
uniform vec4 uLightDiffuse[16], uLightSpecular[16], uLightAmbient[16];
uniform vec4 uLightPos[16], uLightDir[16], uLightAtt[16], uLightSpot[16];
uniform int uLightCount;
uniform vec4 uFog;
uniform vec4 uPoint;
uniform vec4 uPointScale;
uniform vec4 uClip[6];
uniform vec4 uVsC[96];
uniform ivec4 uFogMode;
uniform ivec4 uDrawMode;
uniform ivec4 uVertexMode;
uniform ivec4 uMatSource;
out vec4 vDiffuse;
out vec4 vSpecular;
out vec4 vTex0, vTex1, vTex2, vTex3, vTex4, vTex5, vTex6, vTex7;
out float vFog;
vec4 ToGl(vec4 c)
{
    // Direct3D clip space (z 0..w, pixel centres on integers) into GL clip
    // space rendered upside down, so that framebuffer rows run top first
    // like Direct3D memory.
    return vec4(c.x + c.w / uViewport.z, -c.y + c.w / uViewport.w, 2.0 * c.z - c.w, c.w);
}
)";

// Name of the vertex attribute for a coordinate set: set 3 gives "aTex3". The header declares only
// aTex0 to aTex7, so set must stay within 0..7.
std::string TexInput(int set)
{
    return "aTex" + std::to_string(set);
}

} // namespace

// True when the fixed vertex program must compute the camera-space position and normal
// unconditionally. Pre-transformed keys and engine vertex keys never need it. Vertex blending,
// scaled points, or any used stage that generates coordinates from position or normal do. When
// false, BuildFixedVertex instead chooses between one combined product and camera space at run
// time through uDrawMode.w.
bool NeedsEyeSpace(const SProgramKey& k)
{
    if (k.rhw || k.vs) return false;
    if (k.blend || (k.points && k.pointScale)) return true;
    for (const SStageKey& t : k.stages)
        if (t.used && t.coordGen) return true;
    return false;
}

// Whether a stage operation samples its stage's texture, so that a stage with no bound texture can
// pass the current value on. args[0], args[1] and args[2] are arg0, arg1 and arg2. The two
// texture-alpha blends read texture alpha whatever their arguments are. Each select operation
// looks only at the argument it selects, the three-argument operations look at all three, and the
// rest look at arg1 and arg2.
bool ReadsTexture(std::uint8_t op, const std::uint8_t args[3])
{
    // Masking with D3DTA_SELECTMASK strips modifier flags, so a complemented or alpha-replicated
    // texture argument still counts as reading the texture.
    auto texture = [&](int i) { return (args[i] & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    switch (op)
    {
    case D3DTOP_BLENDTEXTUREALPHA:
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return true;
    case D3DTOP_SELECTARG1:
    case D3DTOP_PREMODULATE:
        return texture(1);
    case D3DTOP_SELECTARG2:
        return texture(2);
    case D3DTOP_MULTIPLYADD:
    case D3DTOP_LERP:
        return texture(0) || texture(1) || texture(2);
    default:
        return texture(1) || texture(2);
    }
}

namespace
{

// Emits main() in a fixed order: position, normal and clip distances first, then colours, fog,
// point size and texture coordinates. The later parts read eyePos, N and worldPos as the earlier
// parts left them. On the pre-transformed path, eyePos carries only (0, 0, w, 1), so fog by depth
// reads w.
std::string BuildFixedVertex(const SProgramKey& k)
{
    std::string s = kCommonVertexHeader;
    s += "void main()\n{\n";
    // Defaults that keep lighting, fog and coordinate generation defined on paths that do not set
    // these values. For example, the single-product branch leaves N at zero and eyePos at the
    // origin.
    s += "    vec4 eyePos = vec4(0.0, 0.0, 0.0, 1.0);\n    vec3 N = vec3(0.0, 0.0, 0.0);\n";
    s += "    vec4 worldPos = vec4(aPos.xyz, 1.0);\n";
    if (k.rhw)
    {
        // aPos holds screen x and y in pixels, z, and rhw. Pixels map to normalised coordinates,
        // which are then multiplied by w so that the GL divide restores them with
        // perspective-correct interpolation. With viewport x = 0, width 640 and aPos.x = 320,
        // ndc.x is 0. At aPos.y equal to the viewport top, ndc.y is 1. An rhw of 0 is taken as w =
        // 1.
        s += "    float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;\n"
             "    vec2 ndc = vec2((aPos.x - uViewport.x) / uViewport.z * 2.0 - 1.0,\n"
             "                    1.0 - (aPos.y - uViewport.y) / uViewport.w * 2.0);\n"
             "    gl_Position = ToGl(vec4(ndc * w, aPos.z * w, w));\n"
             "    eyePos = vec4(0.0, 0.0, w, 1.0);\n";
    }
    else
    {
        if (!NeedsEyeSpace(k))
        {
            // Unless lighting, fog by distance or a clip plane reads the
            // camera-space position, one product; with them, the camera-space
            // position through world x view made once (as below).
            s += "    if (uDrawMode.w != 0)\n    {\n"
                 "        worldPos = uWorld[0] * vec4(aPos.xyz, 1.0);\n"
                 "        N = mat3(uNormalMat[0]) * aNormal;\n"
                 "        eyePos = uWorldView * vec4(aPos.xyz, 1.0);\n"
                 "        gl_Position = ToGl(uProj * eyePos);\n    }\n    else\n"
                 "        gl_Position = ToGl(uWorldViewProj * vec4(aPos.xyz, 1.0));\n";
        }
        else if (k.blend == 0)
        {
            // No blending, but camera space is still needed: matrix 0 alone gives world position
            // and normal, and eyePos is set below.
            s += "    worldPos = uWorld[0] * vec4(aPos.xyz, 1.0);\n";
            s += "    N = mat3(uNormalMat[0]) * aNormal;\n";
        }
        else
        {
            // k.blend weights come from the vertex and the last weight is 1 minus their sum, so
            // k.blend + 1 matrices are mixed. With blend 2 and weights 0.3 and 0.5, wt is 0.3, 0.5
            // and 0.2. wt[4] holds blend values up to 3.
            s += "    float wt[4];\n    float last = 1.0;\n";
            for (int i = 0; i < k.blend; ++i)
                s += "    wt[" + std::to_string(i) + "] = aWeights[" + std::to_string(i) + "]; last -= wt[" +
                     std::to_string(i) + "];\n";
            s += "    wt[" + std::to_string(int(k.blend)) + "] = last;\n";
            s += "    worldPos = vec4(0.0);\n";
            for (int i = 0; i <= k.blend; ++i)
            {
                const std::string n = std::to_string(i);
                s += "    worldPos += wt[" + n + "] * (uWorld[" + n + "] * vec4(aPos.xyz, 1.0));\n";
                s += "    N += wt[" + n + "] * (mat3(uNormalMat[" + n + "]) * aNormal);\n";
            }
        }
        // Blended vertices have no single world matrix, so they reach the camera through uView
        // applied to the mixed world position.
        if (NeedsEyeSpace(k))
        {
            // One world's vertices reach the camera through world x view
            // made once on the CPU: through world space, thousands of units
            // from the map's origin, each vertex was rounded to a thousandth
            // of a unit its own way (a drawing made of offsets from its
            // middle shifted against itself when cut differently).
            s += k.blend == 0 ? "    eyePos = uWorldView * vec4(aPos.xyz, 1.0);\n" : "    eyePos = uView * worldPos;\n";
            s += "    gl_Position = ToGl(uProj * eyePos);\n";
        }
        // Normalising is a run-time choice. A zero-length normal is left as it is, because
        // normalize of a zero vector is undefined.
        s += "    if (uVertexMode.y != 0)\n    {\n        if (dot(N, N) > 0.0) N = normalize(N);\n    }\n";
        // Only the planes the caller enabled clip: the others read as
        // inside, so that a plane left in the uniforms cuts nothing (the
        // software rasteriser clips by every distance written).
        // The first plane, the one callers switch on and off, is an input;
        // a program for further planes is keyed by them.
        int planes = 1;
        // planes reaches the highest enabled plane above the first. With clipMask having bits 1
        // and 3 set, planes is 4: distances 0 to 3 are written, plane 2 as 1.0. Plane 0 is always
        // written and is enabled at run time by bit 256 of uVertexMode.z.
        for (int i = 1; i < 6; ++i)
            if (k.clipMask & (1 << i)) planes = i + 1;
        for (int i = 0; i < planes; ++i)
        {
            const std::string n = std::to_string(i), plane = "dot(worldPos, uClip[" + n + "])";
            if (i == 0)
                s += "    gl_ClipDistance[0] = 1.0;\n    if ((uVertexMode.z & 256) != 0) gl_ClipDistance[0] = " + plane +
                     ";\n";
            else
                s += "    gl_ClipDistance[" + n + "] = " + ((k.clipMask & (1 << i)) ? plane : "1.0") + ";\n";
        }
    }
    // Colours and lighting.
    // A vertex without colours reads white diffuse and black specular.
    s += "    vec4 inDiffuse = aDiffuse;\n    vec4 inSpecular = aSpecular;\n";
    // Only transformed vertices are lit, and uVertexMode.w switches lighting on at run time.
    if (!k.rhw)
    {
        s += "    if (uVertexMode.w != 0)\n    {\n";
        // The source is a vertex colour only where the vertex has one.
        auto src = [&](const char* which, const char* material) -> std::string
        {
            // Each uMatSource component selects its colour source: 1 takes the vertex diffuse, 2
            // the vertex specular, and any other value the material colour.
            return std::string("uMatSource.") + which + " == 1 ? aDiffuse : (uMatSource." + which +
                   " == 2 ? aSpecular : " + material + ")";
        };
        s += "    vec4 cD = " + src("x", "uMatDiffuse") + ";\n";
        s += "    vec4 cA = " + src("y", "uMatAmbient") + ";\n";
        s += "    vec4 cS = " + src("z", "uMatSpecular") + ";\n";
        s += "    vec4 cE = " + src("w", "uMatEmissive") + ";\n";
        s += "    vec3 sumA = vec3(0.0), sumD = vec3(0.0), sumS = vec3(0.0);\n";
        {
            // uVertexMode.x chooses a local viewer, where the view vector runs from the vertex to
            // the eye. Otherwise the vector is fixed along -z.
            s += "    vec3 V = uVertexMode.x != 0 ? normalize(-eyePos.xyz) : vec3(0.0, 0.0, -1.0);\n";
            s += "    for (int i = 0; i < uLightCount; ++i)\n    {\n";
            // uLightPos[i].w selects the light type: 3 is directional, with no attenuation; 2 is
            // spot; any other value is point. Beyond the range in uLightAtt.w a light adds
            // nothing. Otherwise it is attenuated by 1/(a0 + a1 d + a2 d²), with the divisor
            // floored at 1e-6. For spots, rho above uLightSpot.x gives full light and rho at or
            // below .y gives none; between them the falloff uses power .z. With x = 0.9, y = 0.7,
            // z = 1 and rho = 0.8, spot is 0.5. Specular uses the Blinn halfway vector.
            s += R"(        vec3 L;
        float att = 1.0;
        if (uLightPos[i].w == 3.0)
            L = -uLightDir[i].xyz;
        else
        {
            vec3 d = uLightPos[i].xyz - eyePos.xyz;
            float dist = length(d);
            L = dist > 0.0 ? d / dist : vec3(0.0, 0.0, -1.0);
            if (dist > uLightAtt[i].w)
                att = 0.0;
            else
                att = 1.0 / max(uLightAtt[i].x + uLightAtt[i].y * dist + uLightAtt[i].z * dist * dist, 1e-6);
            if (uLightPos[i].w == 2.0)
            {
                float rho = dot(-L, uLightDir[i].xyz);
                float spot;
                if (rho > uLightSpot[i].x)
                    spot = 1.0;
                else if (rho <= uLightSpot[i].y)
                    spot = 0.0;
                else
                    spot = pow((rho - uLightSpot[i].y) / max(uLightSpot[i].x - uLightSpot[i].y, 1e-6), uLightSpot[i].z);
                att *= spot;
            }
        }
        sumA += uLightAmbient[i].rgb * att;
        float NdotL = dot(N, L);
        if (NdotL > 0.0)
        {
            sumD += uLightDiffuse[i].rgb * NdotL * att;
            vec3 H = normalize(L + V);
            float NdotH = dot(N, H);
            if (NdotH > 0.0)
                sumS += uLightSpecular[i].rgb * pow(NdotH, uMatPower) * att;
        }
    }
)";
        }
        // Diffuse is emissive + ambient source × (global ambient + lights' ambient) + diffuse
        // source × summed diffuse, with alpha from the diffuse source. Specular alpha comes from
        // the specular source, which vertex fog mode 3 reads later.
        s += "    vDiffuse = clamp(vec4(cE.rgb + cA.rgb * (uAmbient.rgb + sumA) + cD.rgb * sumD, cD.a), 0.0, "
             "1.0);\n";
        s += "    vSpecular = clamp(vec4(cS.rgb * sumS, cS.a), 0.0, 1.0);\n";
        // With lighting off, the vertex colours pass through unchanged.
        s += "    }\n    else\n    {\n        vDiffuse = inDiffuse;\n        vSpecular = inSpecular;\n    }\n";
    }
    else
    {
        s += "    vDiffuse = inDiffuse;\n    vSpecular = inSpecular;\n";
    }
    // Fog.
    s += R"(    vFog = 1.0;
    if (uFogMode.x == 1)
    {
        float fd = uFogMode.z != 0 ? length(eyePos.xyz) : abs(eyePos.z);
        float fx = uFog.z * fd;
        if (uFogMode.y == 3)
            vFog = clamp((uFog.y - fd) / max(uFog.y - uFog.x, 1e-6), 0.0, 1.0);
        else
            vFog = clamp(exp(-(uFogMode.y == 1 ? fx : fx * fx)), 0.0, 1.0);
    }
    else if (uFogMode.x == 2)
        vFog = abs(eyePos.z);
    else if (uFogMode.x == 3)
        vFog = inSpecular.a;
)";
    // Points.
    if (k.points)
    {
        // The point size comes from the per-vertex attribute when the key says the vertex has one,
        // otherwise from uPoint.x.
        s += std::string("    float ps = ") + (k.pointSizeAttr ? "aPSize" : "uPoint.x") + ";\n";
        // Scaled size is viewport height × size × sqrt(1/(A + B d + C d²)). With height 480, size
        // 0.1, A = B = 0, C = 1 and d = 2, it is 24 pixels. uPoint.y and .z then clamp it, and
        // pre-transformed points are never scaled.
        if (k.pointScale && !k.rhw)
            s += "    float de = length(eyePos.xyz);\n"
                 "    ps = uViewport.w * ps * sqrt(1.0 / max(uPointScale.x + uPointScale.y * de + "
                 "uPointScale.z * de * de, 1e-6));\n";
        // A point whose size comes to 0 is not drawn: its vertex is moved
        // outside the clip volume (depth clamping spares only z).
        s += "    ps = clamp(ps, uPoint.y, uPoint.z);\n"
             "    if (!(ps > 0.0)) gl_Position = vec4(2.0, 2.0, 0.0, 1.0);\n"
             "    gl_PointSize = max(ps, 1.0);\n";
    }
    // Texture coordinates, per stage.
    for (int st = 0; st < 8; ++st)
    {
        const SStageKey& t = k.stages[st];
        const std::string n = std::to_string(st);
        // Unused stages still write their output, so every interpolant the fragment header
        // declares is defined.
        if (!t.used)
        {
            s += "    vTex" + n + " = vec4(0.0);\n";
            continue;
        }
        // With a texture transform Direct3D appends 1 after the last given
        // component, so a 2-D set picks up the translation from the third
        // row; without one the coordinate is padded as (.., 0, 1).
        std::string plain, transformed;
        // coordGen 0 reads a coordinate set, 1 the camera-space normal, 2 the camera-space
        // position, and 3 the reflection of the view direction about the normal. A coordSize
        // outside 1..3 passes the attribute's four components unchanged to both forms.
        if (t.coordGen == 0)
        {
            const std::string a = TexInput(t.coordSet);
            static const char* const kTransformed[] = {".x, 1.0, 0.0, 0.0", ".xy, 1.0, 0.0", ".xyz, 1.0"};
            static const char* const kPlain[] = {".x, 0.0, 0.0, 1.0", ".xy, 0.0, 1.0", ".xyz, 1.0"};
            if (t.coordSize >= 1 && t.coordSize <= 3)
            {
                plain = "vec4(" + a + kPlain[t.coordSize - 1] + ")";
                transformed = "vec4(" + a + kTransformed[t.coordSize - 1] + ")";
            }
            else
                plain = transformed = a;
        }
        else if (t.coordGen == 1)
            plain = transformed = "vec4(N, 1.0)";
        else if (t.coordGen == 2)
            plain = transformed = "vec4(eyePos.xyz, 1.0)";
        else
            plain = transformed = "vec4(reflect(normalize(eyePos.xyz), N), 1.0)";
        // Pre-transformed vertices never use the texture matrix. Otherwise bit st of uVertexMode.z
        // enables the transform per stage at run time: stage 2 tests 4 and stage 3 tests 8.
        if (k.rhw)
            s += "    vTex" + n + " = " + plain + ";\n";
        else
            s += "    if ((uVertexMode.z & " + std::to_string(1 << st) + ") != 0)\n        vTex" + n + " = uTexMat[" +
                 n + "] * " + transformed + ";\n    else\n        vTex" + n + " = " + plain + ";\n";
    }
    s += "}\n";
    return s;
}

// Engine vertex programs driven wholly by the constants uVsC. A vs of 1 selects the water program
// and any other nonzero value selects the other. Both take clip position as the dot products of p
// with rows 3 to 6, a row-major 4x4 transform, before ToGl.
std::string BuildEngineVertex(const SProgramKey& k)
{
    std::string s = kCommonVertexHeader;
    s += "void main()\n{\n";
    if (k.vs == 1) // water
    {
        // Water height is the weights dotted with uVsC[11].xyz. vTex1 is a projection through rows
        // 0 to 2, scaled and offset by rows 9 and 8, then divided by its third component. Stages 0
        // and 2 both read coordinate set 0, and vFog is exp2 of height times uVsC[10].w.
        s += R"(    vec4 p = vec4(aPos.xy, dot(aWeights.xyz, uVsC[11].xyz), 1.0);
    gl_Position = ToGl(vec4(dot(p, uVsC[3]), dot(p, uVsC[4]), dot(p, uVsC[5]), dot(p, uVsC[6])));
    vec3 q = vec3(dot(p, uVsC[0]), dot(p, uVsC[1]), dot(p, uVsC[2]));
    q.x *= uVsC[9].x;
    q.y *= uVsC[9].y;
    q.z += uVsC[9].z;
    vTex1 = vec4(q.x / q.z + uVsC[8].x, q.y / q.z + uVsC[8].y, 0.0, 1.0);
    vTex0 = vec4(aTex0.xy, 0.0, 1.0);
    vTex2 = vec4(aTex0.xy, 0.0, 1.0);
    vTex3 = vec4(0.0); vTex4 = vec4(0.0); vTex5 = vec4(0.0); vTex6 = vec4(0.0); vTex7 = vec4(0.0);
    vec3 e = uVsC[13].xyz - p.xyz;
    e.z -= uVsC[11].w;
    // Bounded below: a vertex at the eye reference itself would divide 0 by
    // 0, and the NaN would reach the clamped colours (undefined in GLSL).
    // The reference lies above the eye, off any water, so no picture differs.
    float s = e.z / max(length(e), 1e-6);
    vDiffuse = clamp(vec4(aDiffuse.rgb, uVsC[13].w * s + uVsC[8].w), 0.0, 1.0);
    vSpecular = clamp(vec4(aDiffuse.rgb, aDiffuse.a * (uVsC[14].w - s * uVsC[14].x)), 0.0, 1.0);
    vFog = clamp(exp2(p.z * uVsC[10].w), 0.0, 1.0);
)";
    }
    else // map hide colour
    {
        s += R"(    vec4 p = vec4(aPos.xyz, 1.0);
    gl_Position = ToGl(vec4(dot(p, uVsC[3]), dot(p, uVsC[4]), dot(p, uVsC[5]), dot(p, uVsC[6])));
    vDiffuse = aDiffuse;
    vSpecular = vec4(0.0);
    vTex0 = vTex1 = vTex2 = vTex3 = vTex4 = vTex5 = vTex6 = vTex7 = vec4(0.0);
    vFog = 1.0;
)";
    }
    s += "}\n";
    return s;
}

// Declarations shared by all fragment programs. The components of uDrawMode read here are: x, the
// alpha-test pass mask; y, adding specular; z, one bit per stage with a bound texture.
const char* kFragmentHeader = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vSpecular;
in vec4 vTex0, vTex1, vTex2, vTex3, vTex4, vTex5, vTex6, vTex7;
in float vFog;
uniform sampler2D uSampler0, uSampler1, uSampler2, uSampler3, uSampler4, uSampler5, uSampler6, uSampler7;
uniform vec4 uTFactor;
uniform vec4 uBumpMat[8];
uniform vec4 uBumpLum[8];
uniform vec4 uFogColor;
uniform vec4 uFog;
uniform float uAlphaRef;
uniform vec4 uPsC[8];
uniform ivec4 uFogMode;
uniform ivec4 uDrawMode;
out vec4 oColor;
)";

// Maps a Direct3D argument to a GLSL expression over the variables BuildStagesFragment declares,
// or over the stage's texture variable. An unknown selector reads the current colour. Alpha
// replication is applied before complement, so a complemented, replicated texture argument on
// stage 0 becomes (vec4(1.0) - vec4(t0.a)).
std::string Arg(std::uint8_t a, const std::string& tex)
{
    std::string base;
    switch (a & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE:
        base = "dif";
        break;
    case D3DTA_CURRENT:
        base = "cur";
        break;
    case D3DTA_TEXTURE:
        base = tex;
        break;
    case D3DTA_TFACTOR:
        base = "uTFactor";
        break;
    case D3DTA_SPECULAR:
        base = "spc";
        break;
    case D3DTA_TEMP:
        base = "tmp";
        break;
    default:
        base = "cur";
        break;
    }
    if (a & D3DTA_ALPHAREPLICATE) base = "vec4(" + base + ".a)";
    if (a & D3DTA_COMPLEMENT) base = "(vec4(1.0) - " + base + ")";
    return base;
}

// The expression of one stage operation on vec4 arguments; the caller takes
// .rgb or .a of it.
std::string Op(std::uint8_t op, const std::string& a0, const std::string& a1, const std::string& a2,
               const std::string& tex)
{
    // a0, a1 and a2 are arg0, arg1 and arg2. Each blend uses mix(a2, a1, alpha), which equals
    // a1·alpha + a2·(1 − alpha). The dot product maps both arguments to signed range and scales by
    // 4, so with both arguments (1, 0.5, 0.5) the result is 4 × 0.25 = 1, replicated. Unknown
    // operations yield cur.
    switch (op)
    {
    case D3DTOP_SELECTARG1:
        return a1;
    case D3DTOP_SELECTARG2:
        return a2;
    case D3DTOP_MODULATE:
        return "(" + a1 + " * " + a2 + ")";
    case D3DTOP_MODULATE2X:
        return "(2.0 * " + a1 + " * " + a2 + ")";
    case D3DTOP_MODULATE4X:
        return "(4.0 * " + a1 + " * " + a2 + ")";
    case D3DTOP_ADD:
        return "(" + a1 + " + " + a2 + ")";
    case D3DTOP_ADDSIGNED:
        return "(" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_ADDSIGNED2X:
        return "(2.0 * (" + a1 + " + " + a2 + " - vec4(0.5)))";
    case D3DTOP_SUBTRACT:
        return "(" + a1 + " - " + a2 + ")";
    case D3DTOP_ADDSMOOTH:
        return "(" + a1 + " + " + a2 + " - " + a1 + " * " + a2 + ")";
    case D3DTOP_BLENDDIFFUSEALPHA:
        return "mix(" + a2 + ", " + a1 + ", dif.a)";
    case D3DTOP_BLENDTEXTUREALPHA:
        return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case D3DTOP_BLENDFACTORALPHA:
        return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM:
        return "(" + a1 + " + " + a2 + " * (1.0 - " + tex + ".a))";
    case D3DTOP_BLENDCURRENTALPHA:
        return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case D3DTOP_PREMODULATE:
        return a1;
    case D3DTOP_MODULATEALPHA_ADDCOLOR:
        return "(" + a1 + " + " + a1 + ".a * " + a2 + ")";
    case D3DTOP_MODULATECOLOR_ADDALPHA:
        return "(" + a1 + " * " + a2 + " + " + a1 + ".a)";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR:
        return "((1.0 - " + a1 + ".a) * " + a2 + " + " + a1 + ")";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA:
        return "((vec4(1.0) - " + a1 + ") * " + a2 + " + " + a1 + ".a)";
    case D3DTOP_DOTPRODUCT3:
        return "vec4(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)))";
    case D3DTOP_MULTIPLYADD:
        return "(" + a0 + " + " + a1 + " * " + a2 + ")";
    case D3DTOP_LERP:
        return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default:
        return "cur";
    }
}


// With projection and a count of 2 or more, xy is divided by the last given component: a count of
// 3 gives vTex0.xy / vTex0.z, and 4 divides by .w.
std::string Coord(const SProgramKey& k, const SStageKey& t, int st)
{
    if (k.pointSprite) return "gl_PointCoord"; // sprites map the whole texture over the point
    const std::string v = "vTex" + std::to_string(st);
    if (!t.projected || t.ttffCount < 2) return v + ".xy";
    static const char* kComp = "xyzw";
    return v + ".xy / " + v + "." + kComp[t.ttffCount - 1];
}

// Lines indented by the given prefix.
std::string Indent(const std::string& lines, const char* by)
{
    // Prefixes every line; the input must end in '\n', as each caller's does.
    std::string out;
    for (std::size_t at = 0; at < lines.size();)
    {
        const std::size_t end = lines.find('\n', at);
        out += by + lines.substr(at, end - at + 1);
        at = end + 1;
    }
    return out;
}

// Runs the stages in order and stops at the first with a zero colour operation. Each stage writes
// r, which is then copied to cur or tmp. cur starts as the diffuse colour. Whether a stage's
// texture is bound is read from uDrawMode.z at run time. A bump stage sets bumpOffset, and
// optionally bumpLum, which only the next stage applies, because prevBump and prevLum are cleared
// after one use. main is left open for BuildFragmentSource.
std::string BuildStagesFragment(const SProgramKey& k)
{
    std::string s = kFragmentHeader;
    s += "void main()\n{\n";
    s += "    vec4 dif = vDiffuse;\n    vec4 spc = vSpecular;\n    vec4 cur = dif;\n    vec4 tmp = "
         "vec4(0.0);\n";
    s += "    vec2 bumpOffset = vec2(0.0);\n    float bumpLum = 1.0;\n    vec4 r;\n";
    bool prevBump = false, prevLum = false;
    for (int st = 0; st < 8; ++st)
    {
        const SStageKey& t = k.stages[st];
        if (!t.colorOp) break;
        const std::string n = std::to_string(st);
        const std::string tex = "t" + n;
        // Whether the stage has a texture is an input: a stage without one
        // reads opaque white.
        const std::string bound = "(uDrawMode.z & " + std::to_string(1 << st) + ") != 0";
        // A stage with an unbound texture keeps this opaque white unless the branch below samples.
        s += "    vec4 " + tex + " = vec4(1.0);\n";
        s += "    if (" + bound + ")\n    {\n";
        s += "        " + tex + " = texture(uSampler" + n + ", " + Coord(k, t, st) +
             (prevBump ? " + bumpOffset" : "") + ");\n";
        if (prevLum) s += "        " + tex + ".rgb *= bumpLum;\n";
        s += "    }\n";
        prevBump = prevLum = false;
        const bool bumpStage = t.colorOp == D3DTOP_BUMPENVMAP || t.colorOp == D3DTOP_BUMPENVMAPLUMINANCE;
        if (bumpStage)
        {
            // The stage perturbs the next stage's coordinates; its colour
            // passes the current colour on.
            s += "    bumpOffset = vec2(uBumpMat[" + n + "].x * " + tex + ".x + uBumpMat[" + n + "].z * " +
                 tex + ".y, uBumpMat[" + n + "].y * " + tex + ".x + uBumpMat[" + n + "].w * " + tex +
                 ".y);\n";
            if (t.colorOp == D3DTOP_BUMPENVMAPLUMINANCE)
            {
                s += "    bumpLum = clamp(" + tex + ".z * uBumpLum[" + n + "].x + uBumpLum[" + n +
                     "].y, 0.0, 1.0);\n";
                prevLum = true;
            }
            prevBump = true;
        }
        // The stage's result with and without a texture: an operation on the
        // texture of a stage that has none passes the current value on, as
        // Direct3D does.
        auto result = [&](bool hasTexture)
        {
            std::string r;
            // Passing through applies only without a texture; with one, the operation is always
            // emitted.
            const bool colorPass = !hasTexture && ReadsTexture(t.colorOp, t.colorArg);
            const bool alphaPass = !hasTexture && ReadsTexture(t.alphaOp, t.alphaArg);
            if (bumpStage || colorPass)
                r += "r.rgb = cur.rgb;\n";
            else
            {
                const std::string e = Op(t.colorOp, Arg(t.colorArg[0], tex), Arg(t.colorArg[1], tex),
                                         Arg(t.colorArg[2], tex), tex);
                // The operation is computed on whole vec4 values; only .rgb is kept and clamped to
                // 0..1.
                r += "r.rgb = clamp((" + e + ").rgb, 0.0, 1.0);\n";
            }
            // A bump stage passes alpha through whatever its ALPHAOP says.
            if (t.colorOp == D3DTOP_DOTPRODUCT3 && !colorPass)
                r += "r.a = r.r;\n"; // the dot product goes to alpha too
            else if (bumpStage || alphaPass || t.alphaOp == 0 || t.alphaOp == D3DTOP_DISABLE ||
                     t.alphaOp == D3DTOP_BUMPENVMAP || t.alphaOp == D3DTOP_BUMPENVMAPLUMINANCE)
                r += "r.a = cur.a;\n";
            else
            {
                // The alpha operation uses its own arguments, and only .a is kept.
                const std::string e = Op(t.alphaOp, Arg(t.alphaArg[0], tex), Arg(t.alphaArg[1], tex),
                                         Arg(t.alphaArg[2], tex), tex);
                r += "r.a = clamp((" + e + ").a, 0.0, 1.0);\n";
            }
            return r;
        };
        // Without a texture only the lines that read it change, and none of
        // them reads an earlier one: a stage without one runs them after
        // its own.
        const std::string with = result(true), without = result(false);
        // The with-texture lines always run. The block below re-runs only the parts that differ
        // when no texture is bound.
        s += Indent(with, "    ");
        if (with != without)
        {
            // The first line of each version sets r.rgb and the rest set r.a. When colour differs,
            // the alpha part is re-emitted too, since the dot-product alpha reads r.r. For colour
            // MODULATE(texture, diffuse) with alpha SELECTARG1(diffuse), the fix holds "r.rgb =
            // cur.rgb;" followed by the unchanged alpha line.
            const std::size_t split = with.find('\n') + 1, splitWithout = without.find('\n') + 1;
            const bool colorDiffers = with.compare(0, split, without, 0, splitWithout) != 0;
            std::string fix = colorDiffers ? without.substr(0, splitWithout) : std::string();
            if (colorDiffers || with.compare(split, std::string::npos, without, splitWithout) != 0)
                fix += without.substr(splitWithout);
            s += "    if (!(" + bound + "))\n    {\n" + Indent(fix, "        ") + "    }\n";
        }
        // A stage that targets tmp leaves cur as it was for the next stage.
        s += t.resultTemp ? "    tmp = r;\n" : "    cur = r;\n";
    }
    s += "    vec4 color = cur;\n";
    // uDrawMode.y adds the specular colour after the last stage, clamped to 0..1.
    s += "    if (uDrawMode.y != 0) color.rgb = clamp(color.rgb + spc.rgb, 0.0, 1.0);\n";
    return s;
}

// Fixed engine pixel programs. The mask variants tint base texture t0 by uPsC[0], weighted by m =
// t0.a × uPsC[0].a, toward neutral grey, then apply an overlay. With m = 0, tint is 0.5 and
// 2·tint·b equals b, leaving the base unchanged. main is left open for BuildFragmentSource.
std::string BuildEngineFragment(const SProgramKey& k)
{
    std::string s = kFragmentHeader;
    s += "void main()\n{\n    vec4 dif = vDiffuse;\n    vec4 spc = vSpecular;\n    vec4 color;\n";
    s += "    vec4 t0 = texture(uSampler0, vTex0.xy);\n";
    // A ps of 0 selects the stage combiner, so engine program values start at 1 and map to enum
    // index ps − 1.
    const int ps = k.ps - 1;
    if (ps == int(EEnginePixelShader::SpecMapMask) || ps == int(EEnginePixelShader::MapMask) ||
        ps == int(EEnginePixelShader::SpecMapMask11))
    {
        // Mask programs sample both textures at set 0.
        s += "    vec4 t1 = texture(uSampler1, vTex" +
             std::string(ps == int(EEnginePixelShader::SpecMapMask11) ? "1" : "0") + ".xy);\n";
        s += "    vec4 c1 = vec4(0.5);\n    vec4 b = t0;\n    float m = b.a * uPsC[0].a;\n"
             "    vec4 tint = m * uPsC[0] + (1.0 - m) * c1;\n";
        // SpecMapMask11 picks screen or multiply for all components by tint.a; the other masks
        // choose per component by the base value above 0.5.
        if (ps == int(EEnginePixelShader::SpecMapMask11))
            s += "    vec4 o = tint.a > 0.5 ? vec4(1.0) - 2.0 * (vec4(1.0) - tint) * (vec4(1.0) - b) : 2.0 * "
                 "tint * b;\n";
        else
            s += "    vec4 o = mix(2.0 * tint * b, vec4(1.0) - 2.0 * (vec4(1.0) - tint) * (vec4(1.0) - b),\n"
                 "                 vec4(greaterThan(b, vec4(0.5))));\n";
        s += "    o = clamp(o, 0.0, 1.0);\n";
        if (ps == int(EEnginePixelShader::SpecMapMask))
            s += "    color = vec4(clamp(o.rgb * dif.rgb + 4.0 * spc.rgb * t1.rgb, 0.0, 1.0), 1.0);\n";
        else if (ps == int(EEnginePixelShader::MapMask))
            s += "    color = clamp(dif * o + spc, 0.0, 1.0);\n";
        else
            s += "    color = clamp(dif * o + t1 * spc, 0.0, 1.0);\n";
    }
    else
    {
        s += "    vec4 t1 = texture(uSampler1, vTex1.xy);\n";
        switch (EEnginePixelShader(ps))
        {
        case EEnginePixelShader::SpecMap:
            s += "    color = clamp(dif * t0 + 4.0 * spc * t1, 0.0, 1.0);\n";
            break;
        case EEnginePixelShader::SkyLayer:
            s += "    color = vec4(t0.rgb, uPsC[0].a * t1.a * t0.a * dif.a);\n";
            break;
        case EEnginePixelShader::SpecBump:
            // SpecBump raises the clamped signed dot product to the fourth power through two
            // squarings: 0.5 becomes 0.0625.
            s += "    float d = clamp(dot(2.0 * t0.rgb - 1.0, 2.0 * spc.rgb - 1.0), 0.0, 1.0);\n"
                 "    d = d * d;\n    d = d * d;\n    color = vec4(vec3(d), dif.a * t0.a);\n";
            break;
        default:
            s += "    color = vec4(dif.rgb * t0.rgb, t0.a);\n";
            break;
        }
    }
    return s;
}

} // namespace

// Renders a key as text and omits zero fields, so a key with only ps 2 and rhw 1 reads "ps=2
// rhw=1". A stage is listed if its colour operation, its used flag or its ttff count is nonzero.
std::string DescribeKey(const SProgramKey& k)
{
    std::string s;
    auto field = [&](const char* name, int v)
    {
        // The space goes only between fields. Stage entries always start with one, even when no
        // field was written.
        if (v) s += std::string(s.empty() ? "" : " ") + name + "=" + std::to_string(v);
    };
    field("vs", k.vs);
    field("ps", k.ps);
    field("rhw", k.rhw);
    field("blend", k.blend);
    field("psize", k.pointSizeAttr);
    field("points", k.points);
    field("pointScale", k.pointScale);
    field("sprite", k.pointSprite);
    field("clip", k.clipMask);
    field("baked", k.baked);
    for (int st = 0; st < 8; ++st)
    {
        const SStageKey& t = k.stages[st];
        if (!t.colorOp && !t.used && !t.ttffCount) continue;
        s += " [" + std::to_string(st) + ": " + std::to_string(t.colorOp) + "(" + std::to_string(t.colorArg[0]) +
             "," + std::to_string(t.colorArg[1]) + "," + std::to_string(t.colorArg[2]) + ") " +
             std::to_string(t.alphaOp) + "(" + std::to_string(t.alphaArg[0]) + "," +
             std::to_string(t.alphaArg[1]) + "," + std::to_string(t.alphaArg[2]) + ")";
        if (t.resultTemp) s += " temp";
        s += " set=" + std::to_string(t.coordSet) +
             " gen=" + std::to_string(t.coordGen) + " size=" + std::to_string(t.coordSize) +
             " ttff=" + std::to_string(t.ttffCount) + (t.projected ? " projected" : "") +
             (t.used ? "" : " unused") + "]";
    }
    return s;
}

namespace
{

// A baked key's inputs become constants of the same names.
std::string BakeInputs(std::string s, const SProgramKey& key)
{
    // Unbaked keys keep every input as a uniform.
    if (!key.baked) return s;
    const SProgramInputs& in = key.inputs;
    const std::pair<const char*, const std::int32_t*> inputs[] = {
        {"uFogMode", in.fog}, {"uDrawMode", in.draw}, {"uVertexMode", in.vertex}, {"uMatSource", in.material}};
    for (const auto& [name, v] : inputs)
    {
        const std::string uniform = std::string("uniform ivec4 ") + name + ";";
        // Replaces the exact declaration text, and only its first occurrence. A source that lacks
        // it skips that input: the fragment header declares neither uVertexMode nor uMatSource.
        // With fog inputs {1, 3, 0, 0}, the declaration becomes const ivec4 uFogMode = ivec4(1, 3,
        // 0, 0);, so branches on it can fold at compile time.
        const std::size_t at = s.find(uniform);
        if (at == std::string::npos) continue;
        s.replace(at, uniform.size(),
                  std::string("const ivec4 ") + name + " = ivec4(" + std::to_string(v[0]) + ", " +
                      std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " + std::to_string(v[3]) + ");");
    }
    return s;
}

} // namespace

std::string BuildVertexSource(const SProgramKey& key)
{
    // A nonzero vs selects an engine vertex program; zero selects the fixed-function one.
    return BakeInputs(key.vs ? BuildEngineVertex(key) : BuildFixedVertex(key), key);
}

std::string BuildFragmentSource(const SProgramKey& key)
{
    // vFog means whatever uFogMode.x made of it in the vertex program: 1 gives a vertex fog
    // factor, 2 the eye depth, and 3 the specular alpha. Table fog takes uFog.x and .y as start
    // and end and .z as density. With start 10, end 110 and depth 60, linear fog gives 0.5. Alpha
    // is rounded to 8 bits before the test: 0.5 becomes 128, and a reference of 128 selects bit 2
    // of the mask.
    std::string s = key.ps ? BuildEngineFragment(key) : BuildStagesFragment(key);
    // Table fog: pre-transformed vertices and projections without
    // perspective fog by the depth value, perspective ones by the eye
    // distance (w). Direct3D compares the 8-bit alpha with the 8-bit
    // reference; the input holds the results that pass (less 1, equal 2,
    // greater 4), all of them without a test.
    s += R"(    if (uFogMode.x != 0)
    {
        float fd = uFogMode.w != 0 ? gl_FragCoord.z : vFog;
        float fx = uFog.z * fd;
        float f = uFogMode.y == 3 ? (uFog.y - fd) / max(uFog.y - uFog.x, 1e-6) : exp(-(uFogMode.y == 1 ? fx : fx * fx));
        color.rgb = mix(uFogColor.rgb, color.rgb, clamp(uFogMode.x == 2 ? f : vFog, 0.0, 1.0));
    }
)";
    // A program that cannot discard lets the rasteriser test depth and
    // stencil before it runs: a baked program without the alpha test has
    // no discard at all.
    if (!key.baked || key.inputs.draw[0] != 7)
        s += R"(    float a = floor(color.a * 255.0 + 0.5);
    if ((uDrawMode.x & (a < uAlphaRef ? 1 : (a == uAlphaRef ? 2 : 4))) == 0) discard;
)";
    s += "    oColor = color;\n}\n";
    // Baking runs on the finished source, so the constants also cover the appended fog and
    // alpha-test lines.
    return BakeInputs(std::move(s), key);
}

} // namespace plat::d3d::gl
