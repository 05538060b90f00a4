/*
 * Holds the GLSL ES 3.00 source text of the renderer's programs as constant strings, nearly all in
 * pairs of a vertex and a fragment stage. The vertex stages do the costly work (light, fog, sky,
 * water) and hand the results over as varyings, which the fragment stages mostly just combine, so
 * the names and types on both sides must agree. TERRAIN, SHADOWED, TEXTURED and CLOUDS select
 * variants; a mesh program's two stages need the same SHADOWED and TEXTURED setting. Each text
 * starts with its version directive, which GLSL wants first, so defines have to go in after that
 * line. Sun, weather, sprite, solid and text colours leave already multiplied by their alpha.
 */
#include "platform/render/shader_sources.h"

namespace marksman::platform::shaders {

// Light, highlight, glass rim and fog are worked out per vertex: the
// game's meshes are low-poly and lit by one sun, so it looks the same, and
// the pixels (what a software renderer pays for) only blend colours: the
// lit colour is carried as a product and a sum, `colour * mul + add`, with
// the fog folded into both.
const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
// Per instance: the world matrix and the matrix for normals.
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
uniform mat4 uViewProj;
uniform vec2 uUvScale;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform vec3 uFog;        // start, end, on
uniform vec3 uFogColor;
uniform vec2 uHighlight;  // strength, shininess
uniform vec3 uEmission;
uniform vec3 uFlags;      // unlit, transparent, double-sided
uniform float uGlow;      // what lamps and glowing signs are multiplied by (more at dusk), >= 1
#ifdef TERRAIN
// The ground: a second colour mixed in by large patches of the world's
// noise, and the fine texture faded to its mean with distance. The patches
// are read from the noise once for each vertex where the ground stands
// (ground_patches.h): the share of the second colour, what the colour is
// multiplied by, and the bend of the texture's grid.
layout(location = 11) in vec4 aPatch;
uniform vec3 uGroundTint;      // the second ground colour over the first
uniform float uGroundVariation;
uniform vec2 uDetail;          // metres where the fine texture starts to fade, and where it is gone
uniform vec3 uDetailMean;      // the fine texture's mean colour
#endif
#ifdef SHADOWED
// The sun's shadow maps (the range's and the finer one around the eye, side
// by side in one texture): where this vertex lies in each, moved off the
// surface along its normal by about a texel of each so a surface does not shade itself.
uniform mat4 uShadowLookup;
uniform mat4 uShadowLookupNear;
uniform vec2 uShadowOffset;  // metres: the range's map, the finer one
out vec3 vShadow;
// xyz: where in the finer map; w: how far from its middle (0..0.5 inside it,
// the larger of the two axes), worked out per vertex: between vertices it
// only overestimates, so a pixel never reads the finer map past its edge.
out vec4 vShadowNear;
out vec3 vSun;     // the sun's share of the lit colour, where the map says the sun reaches
out vec4 vDetail;  // rgb: the fine texture's faded share; a: what the texel is multiplied by
#endif
out vec2 vUv;
out vec4 vMul;  // rgb: what multiplies the texture; a: opacity
out vec4 vAdd;  // rgb: what is added after; a: the glass rim
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vUv = aUv * uUvScale;
  gl_Position = uViewProj * w;
  vec4 base = uColor * aColor;
#ifdef TERRAIN
  base.rgb *= mix(vec3(1.0), uGroundTint, aPatch.x * uGroundVariation) * aPatch.y;
  vUv += aPatch.zw;
#endif
  if (uFlags.x > 0.5) {
    // Brighter by the glow, as far as its brightest channel allows: a lamp keeps its hue.
    float peak = max(max(base.r, base.g), max(base.b, 0.001));
    vMul = vec4(base.rgb * min(uGlow, 1.0 / peak), base.a);
    vAdd = vec4(0.0);
#ifdef SHADOWED
    vShadow = vec3(0.25, 0.5, 0.0);
    vShadowNear = vec4(0.0, 0.0, 0.0, 1.0);
    vSun = vec3(0.0);
    vDetail = vec4(0.0, 0.0, 0.0, 1.0);
#endif
    return;
  }
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  vec3 toLight = -uLightDir;
  vec3 v = normalize(uCameraPos - w.xyz);
  // Double-sided surfaces (leaves) are lit on the side that faces the viewer.
  if (uFlags.z > 0.5 && dot(n, v) < 0.0) n = -n;
  float ndl = max(dot(n, toLight), 0.0);
  // Sky light from above, bounce from the ground below.
#ifdef SHADOWED
  vec3 diffuse = uAmbient * (0.8 + 0.2 * n.y);
  vShadow = (uShadowLookup * vec4(w.xyz + n * uShadowOffset.x, 1.0)).xyz;
  vShadowNear.xyz = (uShadowLookupNear * vec4(w.xyz + n * uShadowOffset.y, 1.0)).xyz;
  vShadowNear.w = max(abs(vShadowNear.x - 0.75) * 2.0, abs(vShadowNear.y - 0.5));
#else
  vec3 diffuse = uAmbient * (0.8 + 0.2 * n.y) + uLightColor * ndl;
#endif
  vec3 shine = uEmission * uGlow;
  if (uHighlight.x > 0.0 && ndl > 0.0) {
    vec3 h = normalize(v + toLight);
    // Schlick's stand-in for pow(x, n): one division instead of a log and an exp.
    float x = max(dot(n, h), 0.0);
    shine += uLightColor * (uHighlight.x * x / (uHighlight.y - uHighlight.y * x + x));
  }
  float distance = length(w.xyz - uCameraPos);
  float fog = uFog.z > 0.5 ? clamp((distance - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 0.0;
  // Glass shows more of itself at grazing angles.
  float rim = 1.0 - max(dot(n, v), 0.0);
  vMul = vec4(base.rgb * diffuse * (1.0 - fog), base.a);
  vAdd = vec4(shine * (1.0 - fog) + uFogColor * fog, uFlags.y > 0.5 ? rim * rim * rim * 0.6 : 0.0);
#ifdef SHADOWED
  vSun = base.rgb * uLightColor * (ndl * (1.0 - fog));
  vDetail = vec4(0.0, 0.0, 0.0, 1.0);
#if defined(TERRAIN) && defined(TEXTURED)
  // (texel * k + mean * (1 - k)) * light: the texture's share fades with distance.
  float k = 1.0 - clamp((distance - uDetail.x) / max(uDetail.y - uDetail.x, 0.001), 0.0, 1.0);
  vDetail = vec4(uDetailMean * (1.0 - k), k);
#endif
#elif defined(TERRAIN) && defined(TEXTURED)
  // texel * (mul * k) + mul * (1 - k) * mean: the texture's share fades, the pixels pay the same.
  float k = 1.0 - clamp((distance - uDetail.x) / max(uDetail.y - uDetail.x, 0.001), 0.0, 1.0);
  vAdd.rgb += vMul.rgb * (1.0 - k) * uDetailMean;
  vMul.rgb *= k;
#endif
}
)";

// Under SHADOWED, vMul holds only the ambient light and vSun the sun's share, since the map's
// answer is known only here; for the same reason the ground's mean colour comes separately in
// vDetail instead of folded into vAdd. In SunReaches, k picks the map: 1 reads the finer one
// twice, 0 the range's twice. With uShadowNear (0.45, 10) and vShadowNear.w 0.40, k is 0.5 and
// each map gives half. Unlit vertices send w = 1 and a zero vSun, so their shadow result changes
// nothing. The shadow sampler needs a depth texture with comparison on; otherwise its lookups are
// undefined.
const char* const kMeshFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vMul;
in vec4 vAdd;
uniform sampler2D uTex;
out vec4 oColor;
#ifdef SHADOWED
in vec3 vShadow;
in vec4 vShadowNear;
in vec3 vSun;
in vec4 vDetail;
uniform highp sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;  // half a texel of either map, in texture units
uniform float uShadowFloor; // how much of the sun a full shadow still lets through (bounce), 0..1
// x: how far from its middle the finer map is read (its half-size less its
// border), < 0: none; y: one over the width of the band inside that edge
// over which it gives way to the range's map.
uniform vec2 uShadowNear;
// The finer map where the pixel lies well inside it, the range's past its
// edge; each kept on its own half of the texture (past its edge the range's
// reads its clear border: lit). Two filtered lookups a texel apart across
// and half a texel along: each compares and blends a 2x2 block, so the edge
// is a soft ramp about two texels wide and does not crawl, for half the
// lookups of a full 3x3 tent (which a software renderer pays for on every
// ground pixel). In the band at the finer map's edge the same two lookups
// are one from each map, weighted by how far across the band the pixel
// lies: the shadows' softness changes over a few metres, not along a line.
float SunReaches() {
  vec3 p = vec3(clamp(vShadow.x, uShadowTexel.x, 0.5 - uShadowTexel.x), vShadow.yz);
  vec3 q = vShadowNear.xyz;
  float k = clamp((uShadowNear.x - vShadowNear.w) * uShadowNear.y, 0.0, 1.0);
  bool band = k > 0.0 && k < 1.0;
  vec3 o = band ? vec3(0.0) : vec3(uShadowTexel.x, uShadowTexel.y * 0.5, 0.0);
  float w = band ? k : 0.5;
  float s = texture(uShadowMap, (k > 0.0 ? q : p) - o) * w + texture(uShadowMap, (k < 1.0 ? p : q) + o) * (1.0 - w);
  return uShadowFloor + (1.0 - uShadowFloor) * s;
}
#endif
void main() {
#ifdef SHADOWED
  vec3 mul = vMul.rgb + vSun * SunReaches();
#else
  vec3 mul = vMul.rgb;
#endif
#ifdef TEXTURED
  vec4 t = texture(uTex, vUv);
  float a = t.a * vMul.a;
#ifdef SHADOWED
  oColor = vec4((t.rgb * vDetail.a + vDetail.rgb) * mul + vAdd.rgb, a + (1.0 - a) * vAdd.a);
#else
  oColor = vec4(t.rgb * mul + vAdd.rgb, a + (1.0 - a) * vAdd.a);
#endif
#else
  oColor = vec4(mul + vAdd.rgb, vMul.a + (1.0 - vMul.a) * vAdd.a);
#endif
}
)";

// The casters drawn into the sun's shadow map: depth only.
const char* const kShadowDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 4) in mat4 iModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (iModel * vec4(aPos, 1.0)); }
)";

// The body is empty because depth is written from the rasterised position without any help from
// the shader, yet OpenGL ES links a program only when it has a fragment stage. No colour output is
// declared, so the target needs nothing but depth. Nothing is discarded and no texture is read, so
// a caster throws the shadow of its full triangles, holes in its texture included. Adding a
// discard or a written depth here would also stop the GPU from settling the depth test before the
// shader runs.
const char* const kShadowDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// The sky is a dome around the camera whose colours (the gradient, the
// sun's glow, at dusk the warm band under a low sun, and the clouds) are
// worked out at its vertices: its pixels cost what a flat fill costs. With
// clouds (the CLOUDS variant) it is drawn as a denser dome, and each vertex
// cuts the cover from the world's noise; soft clouds need no more than
// that. The sun's disc is a small quad of its own.
const char* const kSkyVertex = R"(#version 300 es
layout(location = 0) in vec3 aDir;
uniform mat4 uSkyViewProj;  // projection with the view's turn only
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSun;
uniform float uDusk;
#ifdef CLOUDS
uniform float uTime;
uniform sampler2D uNoise;
uniform vec4 uCloud;       // colour, cover 0..1
uniform vec3 uCloudShade;  // the colour of a cloud's thick, shaded middle
#endif
out vec3 vColor;
void main() {
  vec3 dir = normalize(aDir);
  float t = dir.y;
  vec3 c = t > 0.0 ? mix(uHorizon, uTop, sqrt(t)) : mix(uHorizon, uGround, clamp(-t * 6.0, 0.0, 1.0));
  float s = max(dot(dir, uSunDir), 0.0) * uSun;
  float s2 = s * s;
  float s4 = s2 * s2;
  float s8 = s4 * s4;
  // A high sun's glow is tight; a low dusk sun's spreads wide and warm.
  float glow = mix(s8 * s8 * s8 * 0.22, s8 * 0.5 + s4 * 0.12, uDusk);
  // At dusk the horizon under the sun burns orange, fading round the sky.
  vec2 flatDir = normalize(dir.xz + vec2(1e-5));
  vec2 flatSun = normalize(uSunDir.xz + vec2(1e-5));
  float toward = max(dot(flatDir, flatSun), 0.0);
  float band = (1.0 - min(abs(t) * 3.0, 1.0));
  c += vec3(1.0, 0.45, 0.18) * (uDusk * 0.35 * band * band * toward * toward) * uSun;
  c += uSunColor * glow;
#ifdef CLOUDS
  // A flat layer overhead seen through the dome: far clouds crowd to the
  // horizon, where they fade. A coarse mip level keeps them soft between vertices.
  vec2 uv = dir.xz / (max(t, 0.0) + 0.12) * 0.16 + vec2(uTime * 0.0016, uTime * 0.0007);
  vec4 nz = textureLod(uNoise, uv, 2.0);
  float n = nz.r * 0.72 + nz.b * 0.28;
  float edge = 1.0 - uCloud.a;
  float a = smoothstep(edge - 0.1, edge + 0.1, n) * smoothstep(0.0, 0.22, t);
  vec3 cloud = mix(uCloud.rgb, uCloudShade, smoothstep(edge + 0.1, edge + 0.6, n)) + uSunColor * (glow * 0.6);
  c = mix(c, cloud, a * 0.95);
#endif
  vColor = c;
  gl_Position = (uSkyViewProj * vec4(dir, 1.0)).xyww;  // on the far plane
}
)";

// Serves both the plain and the CLOUDS build of the vertex stage, as either passes on nothing but
// vColor. The dome lies at depth 1, exactly the usual cleared depth, so it needs a depth test that
// lets equal values pass; a strict less-than would draw no sky at all. The glow in vColor depends
// strongly on uDusk: where the direction's dot with the sun is 0.9 and uSun is 1, it is about
// 0.017 by day and 0.29 at full dusk. Sums above 1 are clamped when written to a fixed-point
// target.
const char* const kSkyFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

// Needs no vertex buffer: the corner comes from gl_VertexID, which runs round the quad as (-1,-1),
// (1,-1), (1,1), (-1,1). That is the order of a triangle fan; a strip over the same four would
// leave part of the square out. uSunRight and uSunUp must be unit vectors at right angles to
// uSunDir and each other, or the disc is skewed. With uSunSize 0.05 the half-width is 0.05 at
// distance 1, about 2.9 degrees. Taking w for z puts the quad on the far plane like the dome, so
// geometry already in the depth buffer hides it.
const char* const kSunVertex = R"(#version 300 es
uniform mat4 uSkyViewProj;
uniform vec3 uSunDir;
uniform vec3 uSunRight;
uniform vec3 uSunUp;
uniform float uSunSize;  // the disc's half-width, as a share of the distance to it
out vec2 vCorner;
void main() {
  vec2 corner = vec2(float(gl_VertexID == 1 || gl_VertexID == 2), float(gl_VertexID >= 2)) * 2.0 - 1.0;
  vCorner = corner;
  vec3 dir = uSunDir + (uSunRight * corner.x + uSunUp * corner.y) * uSunSize;
  gl_Position = (uSkyViewProj * vec4(dir, 1.0)).xyww;
}
)";

// Alpha is written as 0 while the colour is already scaled by a, so with the blend factors one and
// one-minus-source-alpha the sun is added to the sky behind it and the target's alpha stays as it
// was. A blend that multiplies by source alpha would show nothing. The factor 2 lets the disc
// outshine uSunColor: where a is 1, a channel of 0.5 adds a full 1.0 and saturates a fixed-point
// target. As the disc adds to what is there, the dome has to be drawn first.
const char* const kSunFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
uniform vec3 uSunColor;
out vec4 oColor;
void main() {
  float a = smoothstep(1.0, 0.55, length(vCorner));
  oColor = vec4(uSunColor * (2.0 * a), 0.0);
}
)";

// A blob's darkness fades linearly from its middle to its rim between the
// vertices, and with the fog: the pixels only multiply, so a shadow costs
// the screen no more than the blend of the pixels it covers.
const char* const kShadowVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in float aDark;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uFog;    // start, end, on
uniform float uShade; // the share of the light that is the sun's, 0..1
out vec3 vColor;
void main() {
  float fog = uFog.z > 0.5 ? clamp((length(aPos - uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 0.0;
  vColor = vec3(1.0 - aDark * uShade * (1.0 - fog));
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// What comes out is a factor for the colour already on the screen, not a colour to paint, so the
// blend has to multiply source and target; under ordinary blending each blob would be a pale
// opaque patch. A factor of 1 leaves the ground unchanged, which is what the rim (aDark 0) and
// full fog give. For example, aDark 0.8, uShade 0.5 and fog 0.25 give 1 - 0.8 * 0.5 * 0.75 = 0.7.
// Where two such blobs overlap the factors multiply to 0.49, darker than either alone. Alpha 1
// keeps the target's alpha through the same multiplication.
const char* const kShadowFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

// Open water: a grid around the camera, denser near it. Long, low swells
// move its vertices. What water shows is worked out at the vertices, for
// the swell's slope and for it tilted a little each way: its own dark body
// looking down, the sky reflected at the reflected angle (darker overhead,
// the bright horizon only at grazing angles). Each pixel then bends that
// by two scrolling lookups of the ripples' slopes, which change the colour
// by a few percent, and adds the sun's glitter where a ripple's face turns
// towards it. The ripples' texture is mipmapped, so far off they average
// out into a calm mirror instead of shimmering, and the glitter widens
// there into a path under the sun.
const char* const kWaterVertex = R"(#version 300 es
layout(location = 0) in vec2 aGrid;  // metres from the grid's centre
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uCentre;     // the grid's centre on the water, metres
uniform float uTime;
uniform vec3 uWaterColor;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uSunDir;     // towards the sun
uniform vec2 uSunFlat;    // the sun's way along the ground, unit length
uniform float uDuskBand;  // how strongly the horizon burns under the sun, 0..0.35
uniform vec3 uFog;        // start, end, on
uniform vec4 uShoreMap;   // the shore map's corner x, z (metres), 1 / its side (1 / metres), 1 when there is one
out vec3 vBase;
out vec3 vAlongX;
out vec3 vAlongZ;
out vec3 vHalf;
out vec2 vSwell;
out vec4 vUv;
out vec2 vShoreUv;
out vec3 vFade;  // fog, how far off (0 near, 1 from 220 m on), how strongly the ripples tilt
vec3 v;
// What the water shows for a surface of slope `s` (rise per metre along x and z).
vec3 Seen(vec2 s) {
  vec3 n = normalize(vec3(-s.x, 1.0, -s.y));
  vec3 r = reflect(-v, n);
  vec3 body = uWaterColor * (uAmbient + uLightColor * (max(dot(n, uSunDir), 0.0) * 0.6));
  float up = max(r.y, 0.0);
  // The sky as the sky program draws it, seen in the water.
  vec3 sky = mix(uSkyHorizon, uSkyTop, sqrt(up));
  float toward = max(dot(normalize(r.xz + vec2(1e-5)), uSunFlat), 0.0);
  float band = 1.0 - min(up * 3.0, 1.0);
  sky += vec3(1.0, 0.45, 0.18) * (uDuskBand * band * band * toward * toward);
  float f = 1.0 - max(dot(n, v), 0.0);
  float f2 = f * f;
  return mix(body, sky, 0.04 + 0.96 * f2 * f2 * f);
}
void main() {
  vec2 xz = uCentre.xz + aGrid;
  float d = length(uCameraPos.xz - xz);
  // Swells fade with distance, where the grid is too coarse to carry them.
  float near = exp(-d * 0.012);
  vec2 d1 = vec2(0.8, 0.6);
  vec2 d2 = vec2(-0.45, 0.89);
  float p1 = dot(xz, d1) * 0.45 + uTime * 1.2;
  float p2 = dot(xz, d2) * 0.8 + uTime * 1.7;
  float h = (0.12 * sin(p1) + 0.06 * sin(p2)) * near;
  vSwell = (d1 * (0.054 * cos(p1)) + d2 * (0.048 * cos(p2))) * near;
  vec3 w = vec3(xz.x, uCentre.y + h, xz.y);
  gl_Position = uViewProj * vec4(w, 1.0);
  v = normalize(uCameraPos - w);
  // The ripples' tilts are small: the colour follows them in a straight line.
  const float kTilt = 0.05;
  vBase = Seen(vSwell);
  vAlongX = (Seen(vSwell + vec2(kTilt, 0.0)) - vBase) / kTilt;
  vAlongZ = (Seen(vSwell + vec2(0.0, kTilt)) - vBase) / kTilt;
  vHalf = normalize(v + uSunDir);
  float fog = uFog.z > 0.5 ? clamp((length(w - uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 0.0;
  // Looking down, the ripples tilt the light and the sky seen in them; at
  // grazing angles the same tilt would swing the reflection from the bright
  // horizon to the dark zenith, so they are calmer there.
  vFade = vec3(fog, clamp(length(w - uCameraPos) / 220.0, 0.0, 1.0), 0.4 + 1.6 * v.y);
  vShoreUv = uShoreMap.w > 0.5 ? (xz - uShoreMap.xy) * uShoreMap.z : vec2(-1.0);
  // Two layers of ripples, one tile 7.3 m and one 2.9 m across, drifting
  // different ways at about 0.4 m a second, as a breeze's ripples run:
  // where they cross, the pattern keeps changing.
  vUv = vec4(xz * 0.137 + vec2(uTime * 0.05, uTime * 0.032),
             mat2(0.8, -0.6, 0.6, 0.8) * xz * 0.345 + vec2(-uTime * 0.05, uTime * 0.125));
}
)";

// Each ripple lookup is centred on 0.5, so the two layers add up to at most 0.08 + 0.05 = 0.13 of
// slope per axis before vFade.z scales it. vAlongX and vAlongZ are colour per unit of slope and
// turn that into a change of vBase. nh is held at 0 or above because its even powers would
// otherwise light faces turned away from the sun. One inversesqrt normalises both the tilted
// normal and vHalf, which interpolation shortens. At nh 0.999 the broad glitter is still about
// 0.88 and the sharp one 0.13. Wall shade comes after the glitter and dims it too; fog goes last
// to cover everything.
const char* const kWaterFragment = R"(#version 300 es
precision mediump float;
in vec3 vBase;
in vec3 vAlongX;
in vec3 vAlongZ;
in vec3 vHalf;
in vec2 vSwell;
in highp vec4 vUv;  // ripple tiles run to hundreds across the grid
in highp vec2 vShoreUv;
in vec3 vFade;
uniform sampler2D uRipples;  // slopes along x and z in r and g, 0.5 flat
uniform sampler2D uShore;    // how far from the walls, 0 at a wall, 1 at 8 m or more
uniform vec3 uSunColor;      // the glitter's colour; zero with no sun
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
  vec2 ripple = ((texture(uRipples, vUv.xy).rg - 0.5) * 0.16 + (texture(uRipples, vUv.zw).rg - 0.5) * 0.1) * vFade.z;
  vec3 c = vBase + vAlongX * ripple.x + vAlongZ * ripple.y;
  // The glitter: the sun seen in the ripples' faces, sharp near, where the
  // ripples are resolved, a broader and dimmer path far off, where they are not.
  vec2 s = vSwell + ripple;
  float nh = max((vHalf.y - s.x * vHalf.x - s.y * vHalf.z) * inversesqrt((1.0 + dot(s, s)) * dot(vHalf, vHalf)), 0.0);
  float p = nh * nh;
  p *= p;
  p *= p;
  p *= p;
  p *= p;
  p *= p;
  float broad = p * p;  // nh^128
  p = broad * broad;
  p *= p;
  p *= p;
  float sharp = p * p;  // nh^2048: about the sun's own width
  c += uSunColor * mix(sharp * 2.5, broad * 0.35, vFade.y);
  // The water lies darker along the walls, in their shade; open water (no
  // map, or off it) has no walls.
  bool onMap = all(greaterThan(vShoreUv, vec2(0.0))) && all(lessThan(vShoreUv, vec2(1.0)));
  float fromWall = onMap ? texture(uShore, vShoreUv).r : 1.0;
  c *= 0.55 + 0.45 * smoothstep(0.06, 0.85, fromWall);
  oColor = vec4(mix(c, uFogColor, vFade.x), 1.0);
}
)";

// Weather particles: one quad per instance, facing the camera (flakes,
// motes) or stretched along the fall (rain). A particle that would cover
// many pixels (close to the lens, or through the scope) fades out and is
// dropped before it costs the screen a blend.
const char* const kWeatherVertex = R"(#version 300 es
layout(location = 0) in vec4 iParticle;  // centre (metres), half-size (metres)
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uStreak;       // a rain streak's length and way (metres); zero for round flakes
uniform vec4 uColor;
uniform float uPixelsPerMetre;
uniform vec3 uFog;          // start, end, on
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec2 corner = vec2(float(gl_VertexID == 1 || gl_VertexID == 3), float(gl_VertexID >= 2)) * 2.0 - 1.0;
  vCorner = corner;
  vec3 c = iParticle.xyz;
  float size = iParticle.w;
  vec3 toEye = uCameraPos - c;
  float d = max(length(toEye), 0.05);
  vec3 across = uRight * size;
  vec3 along = uUp * size;
  if (dot(uStreak, uStreak) > 0.0) {
    along = uStreak * 0.5;
    across = normalize(cross(uStreak, toEye)) * size;
  }
  float pixels = size * uPixelsPerMetre / d;
  float fog = uFog.z > 0.5 ? clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 0.0;
  // Sub-pixel flakes would flicker: they fade instead of shrinking away.
  vColor = vec4(uColor.rgb, uColor.a * (1.0 - fog) * clamp(pixels * 1.5, 0.0, 1.0) * (1.0 - smoothstep(10.0, 18.0, pixels)));
  vec3 p = c + across * corner.x + along * corner.y;
  gl_Position = pixels > 18.0 ? vec4(2.0, 2.0, 2.0, 1.0) : uViewProj * vec4(p, 1.0);
}
)";

// Opacity falls as 1 minus the squared distance from the middle: 0.75 halfway out, 0 at the rim,
// and the clamp keeps the quad's corners, where the sum reaches 2, from going negative. A rain
// streak uses the same corners stretched, so it thins towards its ends. The output suits a blend
// of one and one-minus-source-alpha. vColor.a has already faded to 0 when the half-size reaches 18
// pixels (0.02 m at 900 pixels per metre, 1 m away), so the vertex stage can throw larger quads
// off the screen without a visible pop. Its corner order, unlike the sun's, is that of a triangle
// strip.
const char* const kWeatherFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
out vec4 oColor;
void main() {
  float a = vColor.a * clamp(1.0 - dot(vCorner, vCorner), 0.0, 1.0);
  oColor = vec4(vColor.rgb * a, a);
}
)";

// Positions count from the lower left with y upwards: on a 1280 by 720 uScreen, (640, 180) becomes
// (0, -0.5) in clip space. Only the ratio to uScreen matters, so positions and uScreen must share
// one unit, neither side of uScreen may be 0, and a larger target simply scales the layout. Every
// vertex gets the same depth, so what lies on top has to come from the order of drawing, not from
// the depth test. The sprite, solid and text fragments all link against these outputs, so a change
// of name or type here must be made in all three.
const char* const kOverlayVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aParams;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
void main() {
  vUv = aUv;
  vColor = aColor;
  vParams = aParams;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A program per overlay mode, so none pays for another's work on every
// pixel (a software renderer runs both sides of a branch, and a texture
// lookup costs it far more than the blend).
const char* const kSpriteFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uSprites;
out vec4 oColor;
void main() {
  oColor = texture(uSprites, vUv) * vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

const char* const kSolidFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
out vec4 oColor;
void main() {
  oColor = vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

const char* const kTextFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;   // mode, edge, softness (0..1 each)
uniform sampler2D uFont;
out vec4 oColor;
void main() {
  float d = texture(uFont, vUv).r;
  float w = max(fwidth(d) * 0.75, 0.002) + vParams.z;
  float a = smoothstep(vParams.y - w, vParams.y + w, d) * vColor.a;
  oColor = vec4(vColor.rgb * a, a);
}
)";

}  // namespace marksman::platform::shaders
