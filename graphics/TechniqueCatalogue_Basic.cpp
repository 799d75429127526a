// Techniques of models and plain geometry: opaque, alpha-blended and
// additive textures, specular maps, vertex and material colour.

#include "graphics/TechniqueBuilder.h"

using namespace tech;
using B = CTechniqueBuilder;

namespace
{
// ---- 0 SHADER_NORMAL
bool Normal(B& b)
{
    // Stage 0 multiplies the texture by the current colour, which at the first stage is the lit
    // vertex diffuse, so a texel of 0.8 under light of 0.5 draws at 0.4. The braced list after
    // each pass names, stage by stage, which of the draw's textures the manager binds, so {0} puts
    // the first texture on stage 0.
    return b.Pass([](B& b) { b.Col(0, MODULATE, TEX, CUR); }, {0});
}

// ---- 1 SHADER_SPECMAP: model texture (0) with a specular map (1)
bool SpecMapStages(B& b)
{
    // The variant refuses itself unless the device offers two stages, two textures, the temporary
    // register and a specular argument. BuildTechnique then throws away what it recorded and tries
    // the next variant in the list.
    if (!(b.Stages(2) && b.Tex(2) && b.Temp() && b.Spec())) return false;
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, MODULATE, TEX, CUR);
                   b.Alpha(0, SELECTARG1, CUR);
                   // Stage 0's lit texture goes to the temporary register rather than to current,
                   // so that stage 1 can still read it alongside its own texture.
                   b.Result(0, TMP);
                   b.Tci(1, 0);
                   // The specular map, the specular colour and the lit texture held in TMP are
                   // combined in one multiply-add. Post-blend specular is then switched off so
                   // that the highlight is not added a second time.
                   b.ColMulAdd(1, TEX, SPC, TMP);
                   b.Alpha(1, SELECTARG1, CUR);
                   b.Specular(false);
               },
               {0, 1}) &&
           b.Close(
               [](B& b)
               {
                   // The closing block puts back the first stage's output, the second stage's
                   // disable and specular, as SetDefaultStates has them, because the next
                   // technique's recording assumes those values.
                   b.Result(0, CUR);
                   b.Off(1);
                   b.Specular(true);
               });
}
bool SpecMapShader(B& b)
{
    // This variant is taken only when the specular-map pixel program exists on this device.
    // Otherwise the three-pass fallback is tried next.
    if (!b.PS(PS_SPECMAP)) return false;
    b.UsePixelShader(PS_SPECMAP, true);
    return b.Pass(
               [](B& b)
               {
                   b.SetPS(PS_SPECMAP);
                   b.Tci(1, 0);
                   b.Specular(true);
               },
               {0, 1}, true) &&
           b.Close(
               [](B& b)
               {
                   // The pixel program and stages 1 and 2 are dropped again, so that the next
                   // fixed-function draw does not run through the program.
                   b.NoPS();
                   b.Off(1);
                   b.Off(2);
               });
}
bool SpecMapThreePasses(B& b)
{
    // Black with the post-blend specular of vertex colour 2; the frame
    // multiplied by the specular map; the lit texture added.
    return b.Pass(
               [](B& b)
               {
                   b.SSrc(C2);
                   // Diffuse minus itself is black, so the frame receives only the post-blend
                   // specular from vertex colour 2. For example, a highlight of 0.5 leaves 0.5 in
                   // the frame.
                   b.Col(0, SUBTRACT, DIF, DIF);
                   b.Alpha(0, SELECTARG2);
               },
               {}) &&
           b.Pass(
               [](B& b)
               {
                   b.SSrc(MAT);
                   b.Specular(false);
                   b.ZWrite(false);
                   // The frame is multiplied by the specular map's texel, so 0.5 times a map value
                   // of 0.6 leaves 0.3. Depth writes stop because pass one has already laid down
                   // depth.
                   b.Blend(DESTCOLOR, ZERO);
                   b.Col(0, SELECTARG1, TEX);
               },
               {1}) &&
           b.Pass(
               [](B& b)
               {
                   b.Blend(ONE, ONE);
                   // Passes apply on top of one another, so MODULATE here reuses the texture
                   // argument from the previous pass and the diffuse argument from pass one.
                   // Additive blending therefore adds texture times diffuse on top of the masked
                   // highlight.
                   b.Col(0, MODULATE);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.ZWrite(true);
                   // Only the destination factor needs resetting, because the last pass already
                   // left the source factor at ONE, the default.
                   b.Rs(D3DRS_DESTBLEND, ZERO);
                   b.Specular(true);
               });
}

// ---- 2 SHADER_ALPHA_SI, 3 SHADER_ALPHA_SI_ADD
bool AlphaSI(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   // Colour and alpha come from the texture alone, ignoring lighting and vertex
                   // colour.
                   b.Col(0, SELECTARG1, TEX);
                   b.Alpha(0, SELECTARG1, TEX);
                   b.Blend(SRCALPHA, INVSRCALPHA);
               },
               {0}) &&
           b.Close([](B& b) { b.Blend(ONE, ZERO); });
}
bool AlphaSIAdd(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, SELECTARG1, TEX);
                   b.Alpha(0, SELECTARG1, TEX);
                   // Depth writes are off, so additive surfaces that overlap all add up instead of
                   // hiding one another.
                   b.ZWrite(false);
                   b.Blend(SRCALPHA, ONE);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.ZWrite(true);
                   b.Blend(ONE, ZERO);
               });
}

// ---- 4 SHADER_SPECMAP_ALPHA
bool SpecMapAlphaA(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, MODULATE, TEX, CUR);
                   b.Alpha(0, MODULATE, TEX, CUR);
                   b.Result(0, TMP);
                   b.Tci(1, 0);
                   b.ColMulAdd(1, TEX, SPC, TMP);
                   // Alpha is taken from the temporary register, meaning texture alpha times
                   // diffuse alpha.
                   b.Alpha(1, SELECTARG2, KEEP, TMP);
                   b.Specular(false);
               },
               {0, 1}, true) &&
           b.Close(
               [](B& b)
               {
                   b.Specular(true);
                   b.Result(0, CUR);
                   b.Off(1);
                   b.Blend(ONE, ZERO);
               });
}
bool SpecMapAlphaB(B& b)
{
    if (!(b.Stages(3) && b.Tex(2) && b.Temp() && b.Spec())) return false;
    return b.Pass(
               [](B& b)
               {
                   // The no-cull setting draws both faces of the alpha-blended model. Stage 2 adds
                   // the lit texture held in TMP to stage 1's product of the specular map and the
                   // specular colour.
                   b.Cull(CULL_NONE);
                   b.Col(0, MODULATE, TEX, CUR);
                   b.Result(0, TMP);
                   b.Tci(1, 0);
                   b.Col(1, MODULATE, TEX, SPC);
                   b.Tci(2, 0);
                   b.Col(2, ADD, TMP, CUR);
                   b.Blend(SRCALPHA, INVSRCALPHA);
               },
               {0, 1}) &&
           b.Close(
               [](B& b)
               {
                   b.Blend(ONE, ZERO);
                   b.Result(0, CUR);
                   b.Off(1);
                   b.Off(2);
                   b.Cull(CULL_CCW);
               });
}
bool SpecMapAlphaC(B& b)
{
    // A failed earlier variant leaves its recorded states on the device, and the build order
    // resets nothing between variants, so this variant's recording starts from the defaults.
    SetDefaultStates();
    return b.Pass(
               [](B& b)
               {
                   b.Cull(CULL_NONE);
                   b.Specular(false);
                   b.Col(0, MODULATE, TEX, CUR);
                   b.Blend(SRCALPHA, INVSRCALPHA);
               },
               {0}) &&
           b.Pass(
               [](B& b)
               {
                   // Culling comes back for the additive pass, which adds the second texture times
                   // specular. Post-blend specular stays off from the first pass.
                   b.Cull(CULL_CCW);
                   b.Blend(ONE, ONE);
                   b.Col(0, MODULATE, TEX, SPC);
               },
               {1}) &&
           b.Close(
               [](B& b)
               {
                   b.Specular(true);
                   b.Blend(ONE, ZERO);
               });
}

// ---- 6 SHADER_ALPHA_NORMAL_NOCULL
bool AlphaNormalNoCull(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, MODULATE, TEX, CUR);
                   b.Alpha(0, SELECTARG1, TEX);
                   b.Blend(SRCALPHA, INVSRCALPHA);
                   b.Cull(CULL_NONE);
                   b.ATest(true);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.Cull(CULL_CCW);
                   b.Blend(ONE, ZERO);
                   b.ATest(false);
               });
}

// ---- 7 SHADER_SHADOW
bool Shadow(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.ZWrite(false);
                   b.Clamp(0);
                   b.ClampB(0);
                   // Alpha is texture alpha times the factor's alpha, and blending ZERO against
                   // INVSRCALPHA only darkens the frame. An alpha of 0.6 keeps 0.4 of the colour
                   // below, and alpha testing skips texels at or below the reference.
                   b.Alpha(0, MODULATE, TEX, TF);
                   b.Blend(ZERO, INVSRCALPHA);
                   b.ATest(true);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.ATest(false);
                   b.WrapB(0);
                   b.Wrap(0);
                   b.Blend(ONE, ZERO);
                   b.ZWrite(true);
               });
}

// ---- 8 SHADER_OBJ_DETAILS
bool ObjDetails(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, MODULATE, TEX, CUR);
                   b.Alpha(0, MODULATE, TEX, CUR);
                   b.Blend(SRCALPHA, INVSRCALPHA);
                   b.Cull(CULL_NONE);
                   b.ZWrite(false);
                   // The shadow and detail textures are clamped on stage 0. The closing block sets
                   // wrapping again, which is the default addressing.
                   b.Clamp(0);
                   b.NormalizeNormals(true);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.Wrap(0);
                   b.ZWrite(true);
                   b.Blend(ONE, ZERO);
                   b.Cull(CULL_CCW);
               });
}

// ---- 10 SHADER_ALPHA_COLOR_NOCULL
bool AlphaColorNoCull(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, MODULATE, TEX);
                   b.Alpha(0, MODULATE);
                   b.Blend(SRCALPHA, INVSRCALPHA);
                   b.Cull(CULL_NONE);
                   // Diffuse is taken from the first vertex colour while this draw runs, and the
                   // closing block returns it to the material source that SetDefaultStates uses.
                   b.DSrc(C1);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.Blend(ONE, ZERO);
                   b.Cull(CULL_CCW);
                   b.DSrc(MAT);
               });
}

// ---- 14 SHADER_ONLYCOLOR, 20 SHADER_ONLYMATERIAL
bool OnlyColor(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   // With lighting off, the vertex colour passes through unchanged, and colour and
                   // alpha both select it directly.
                   b.Light(false);
                   b.Blend(SRCALPHA, INVSRCALPHA);
                   b.Col(0, SELECTARG2, KEEP, CUR);
                   b.Alpha(0, SELECTARG2, KEEP, CUR);
               },
               {}) &&
           b.Close(
               [](B& b)
               {
                   b.Blend(ONE, ZERO);
                   b.Light(true);
               });
}
bool OnlyMaterial(B& b)
{
    return b.Pass(
        [](B& b)
        {
            // Lighting stays on here, so the selected current colour is the material lit by the
            // scene.
            b.Col(0, SELECTARG2, KEEP, CUR);
            b.Alpha(0, SELECTARG2, KEEP, CUR);
        },
        {});
}

// ---- 15 SHADER_FACTOR_NOLIGHT, 29 SHADER_FACTOR_ALPHA
bool FactorNoLight(B& b)
{
    // The closing block ends with the default blend (ONE/ZERO), not with
    // blending left on. Nothing differs today: every draw with it (the
    // renderer's FillQuad) is followed by a technique that sets its own
    // blend. Left on, a later technique that sets none (SHADER_NORMAL) would
    // draw opaque models blended by their textures' alpha, see-through.
    return b.Pass(
               [](B& b)
               {
                   // No texture is bound, and colour and alpha both come from the texture factor
                   // set by the caller.
                   b.Col(0, SELECTARG1, TF);
                   b.Alpha(0, SELECTARG1, TF);
                   b.Blend(SRCALPHA, INVSRCALPHA);
               },
               {}) &&
           b.Close([](B& b) { b.Blend(ONE, ZERO); });
}
bool FactorAlpha(B& b)
{
    // This shares FactorNoLight's recording. Because it is registered as silent, a failure leaves
    // its variant at -1 without logging or failing Init.
    return FactorNoLight(b);
}

// ---- 18 SHADER_TEXFACTOR_NOLIGHT
bool TexFactorNoLight(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, MODULATE, TEX, TF);
                   b.Alpha(0, MODULATE, TEX, TF);
                   b.Blend(SRCALPHA, INVSRCALPHA);
                   // With the default reference of 1 and GREATER, texels whose alpha after
                   // multiplication by the factor falls to 0 or 1/255 are not drawn.
                   b.ATest(true);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.Blend(ONE, ZERO);
                   b.ATest(false);
               });
}

// ---- 21 SHADER_SPECALPHA_LIGHT
bool SpecAlphaLightA(B& b)
{
    // This variant needs a second stage and a specular argument. Otherwise the fallback draws with
    // diffuse alone.
    if (!(b.Stages(2) && b.Spec())) return false;
    return b.Pass(
               [](B& b)
               {
                   b.Blend(SRCALPHA, ONE);
                   b.Col(0, MODULATE, TEX, CUR);
                   b.Alpha(0, MODULATE, TEX, CUR);
                   // Stage 1 scales the current result by the specular colour. Additive blending
                   // weighted by alpha then adds it to the frame.
                   b.Col(1, MODULATE, SPC, CUR);
                   b.Alpha(1, SELECTARG2, DIF, CUR);
                   b.Specular(false);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.Off(1);
                   b.Specular(true);
                   b.Blend(ONE, ZERO);
               });
}
bool SpecAlphaLightB(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Blend(SRCALPHA, ONE);
                   // Diffuse times itself darkens it, so 0.5 becomes 0.25. Alpha multiplies
                   // whatever arguments remain from earlier stages.
                   b.Col(0, MODULATE, DIF, DIF);
                   b.Alpha(0, MODULATE);
               },
               {0}) &&
           b.Close([](B& b) { b.Blend(ONE, ZERO); });
}

// ---- 22 SHADER_ALPHA_LIGHT
bool AlphaLight(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, MODULATE, TEX, DIF);
                   b.Alpha(0, MODULATE, TEX, DIF);
                   b.Blend(SRCALPHA, INVSRCALPHA);
                   b.ATest(true);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.Blend(ONE, ZERO);
                   b.ATest(false);
               });
}

// ---- 39 SHADER_TEX_DIFFUSE_ALPHA
bool TexDiffuseAlpha(B& b)
{
    return b.Pass(
        [](B& b)
        {
            b.Col(0, SELECTARG1, TEX);
            // Colour comes from the texture and alpha from the vertex diffuse. Nothing is changed
            // that needs a closing block.
            b.Alpha(0, SELECTARG1, CUR);
        },
        {0});
}

// ---- 47 SHADER_DETAIL_BLEND
bool DetailBlend(B& b)
{
    // The closing block switches alpha testing off again, the default every
    // other closing block returns to, not on as this technique's own recipe
    // has it. Left on (reference 1, GREATER), the opaque draws after water
    // of surface kind 2 would drop every texel of alpha 0 or 1/255: the
    // colour-mask models' unpainted base, whose alpha 0 is only the mask,
    // would show holes, as would any opaque texture whose alpha carries a
    // specular or paint mask.
    return b.Pass(
               [](B& b)
               {
                   b.ATest(false);
                   b.Col(0, SELECTARG1, TEX);
                   b.Alpha(0, SELECTARG1, TEX);
                   b.Result(0, TMP);
                   // MODULATE2X doubles the product, so a detail texel of 0.5 leaves the base
                   // unchanged and 0.75 brightens it 1.5 times. Stage 1 carries the base texture's
                   // alpha forward from TMP.
                   b.Col(1, MODULATE2X, TEX, TMP);
                   b.Alpha(1, SELECTARG1, TMP);
                   b.Wrap(1);
                   // Stage 2 mixes the plain base in TMP with the detailed colour according to the
                   // current alpha, which is the base texture's alpha. That alpha therefore
                   // decides how strongly the detail shows.
                   b.Col(2, BLENDCURRENTALPHA, TMP, CUR);
                   b.Alpha(2, SELECTARG1, CUR);
                   b.Blend(ONE, ZERO);
                   b.Cull(CULL_NONE);
               },
               {0, 1}) &&
           b.Close(
               [](B& b)
               {
                   b.Result(0, CUR);
                   b.Off(1);
                   b.Off(2);
                   b.ATest(false);
                   b.Cull(CULL_CCW);
               });
}

// ---- 52 SHADER_DEPTH_ONLY
bool DepthOnly(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, SELECTARG1, CUR);
                   b.Alpha(0, SELECTARG1, CUR);
                   // The blend gives src×0 + dst×1, which leaves the frame's colour as it was.
                   // Only depth is written, since depth writes stay at their default of on.
                   b.Blend(ZERO, ONE);
                   b.Specular(false);
               },
               {0, 1}, true) &&
           b.Close(
               [](B& b)
               {
                   b.Specular(true);
                   b.Blend(ONE, ZERO);
               });
}

// ---- 56 SHADER_TEX_FACTOR_ALPHA
bool TexFactorAlpha(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, SELECTARG1, TEX);
                   // Colour comes from the texture and alpha from the factor, so the factor fades
                   // the whole texture evenly.
                   b.Alpha(0, SELECTARG1, TF);
                   b.Blend(SRCALPHA, INVSRCALPHA);
                   b.ZWrite(false);
               },
               {0}) &&
           b.Close(
               [](B& b)
               {
                   b.Blend(ONE, ZERO);
                   b.ZWrite(true);
               });
}

// ---- 59 SHADER_DIFFUSE2X_OPAQUE, 60 SHADER_DIFFUSE_OPAQUE
bool Diffuse2xOpaque(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   // Diffuse plus itself doubles the vertex colour with saturation, so 0.3 becomes
                   // 0.6 and 0.7 becomes 1.0. Blending is switched off altogether and switched
                   // back on when the technique closes.
                   b.Col(0, ADD, DIF, DIF);
                   b.Alpha(0, SELECTARG1, DIF);
                   b.ABlend(false);
               },
               {}) &&
           b.Close([](B& b) { b.ABlend(true); });
}
bool DiffuseOpaque(B& b)
{
    return b.Pass(
               [](B& b)
               {
                   b.Col(0, SELECTARG1, DIF);
                   b.Alpha(0, SELECTARG1, DIF);
                   b.ABlend(false);
               },
               {}) &&
           b.Close([](B& b) { b.ABlend(true); });
}
} // namespace

// Each entry lists its variants in the order in which BuildTechnique tries them, up to four,
// keeping the first whose recording and Finish succeed. If every variant of a required entry
// fails, its message is logged and Init fails, while a silent entry is skipped without a log.
void AddBasicTechniques(STechniqueRecipe table[kTechniqueCount])
{
    SetRecipe(table, SHADER_NORMAL, TECHNIQUE_REQUIRED, {Normal});
    // The preferred stage-based recording comes first, then the pixel-program variant, and last
    // the three passes that need neither.
    SetRecipe(table, SHADER_SPECMAP, TECHNIQUE_REQUIRED, {SpecMapStages, SpecMapShader, SpecMapThreePasses});
    SetRecipe(table, SHADER_ALPHA_SI, TECHNIQUE_REQUIRED, {AlphaSI});
    SetRecipe(table, SHADER_ALPHA_SI_ADD, TECHNIQUE_REQUIRED, {AlphaSIAdd});
    // Variant C needs the fewest stages and resets the device itself before recording.
    SetRecipe(table, SHADER_SPECMAP_ALPHA, TECHNIQUE_REQUIRED, {SpecMapAlphaA, SpecMapAlphaB, SpecMapAlphaC});
    SetRecipe(table, SHADER_ALPHA_NORMAL_NOCULL, TECHNIQUE_REQUIRED, {AlphaNormalNoCull});
    SetRecipe(table, SHADER_SHADOW, TECHNIQUE_REQUIRED, {Shadow});
    SetRecipe(table, SHADER_OBJ_DETAILS, TECHNIQUE_REQUIRED, {ObjDetails});
    SetRecipe(table, SHADER_ALPHA_COLOR_NOCULL, TECHNIQUE_REQUIRED, {AlphaColorNoCull});
    SetRecipe(table, SHADER_ONLYCOLOR, TECHNIQUE_REQUIRED, {OnlyColor});
    SetRecipe(table, SHADER_FACTOR_NOLIGHT, TECHNIQUE_REQUIRED, {FactorNoLight});
    SetRecipe(table, SHADER_TEXFACTOR_NOLIGHT, TECHNIQUE_REQUIRED, {TexFactorNoLight});
    SetRecipe(table, SHADER_ONLYMATERIAL, TECHNIQUE_REQUIRED, {OnlyMaterial});
    SetRecipe(table, SHADER_SPECALPHA_LIGHT, TECHNIQUE_REQUIRED, {SpecAlphaLightA, SpecAlphaLightB});
    SetRecipe(table, SHADER_ALPHA_LIGHT, TECHNIQUE_REQUIRED, {AlphaLight});
    SetRecipe(table, SHADER_FACTOR_ALPHA, TECHNIQUE_SILENT, {FactorAlpha});
    SetRecipe(table, SHADER_TEX_DIFFUSE_ALPHA, TECHNIQUE_SILENT, {TexDiffuseAlpha});
    SetRecipe(table, SHADER_DETAIL_BLEND, TECHNIQUE_SILENT, {DetailBlend});
    SetRecipe(table, SHADER_DEPTH_ONLY, TECHNIQUE_SILENT, {DepthOnly});
    SetRecipe(table, SHADER_TEX_FACTOR_ALPHA, TECHNIQUE_SILENT, {TexFactorAlpha});
    SetRecipe(table, SHADER_DIFFUSE2X_OPAQUE, TECHNIQUE_SILENT, {Diffuse2xOpaque});
    SetRecipe(table, SHADER_DIFFUSE_OPAQUE, TECHNIQUE_SILENT, {DiffuseOpaque});
}
