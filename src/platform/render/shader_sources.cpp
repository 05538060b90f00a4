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
out vec2 vUv;
out vec4 vMul;  // rgb: what multiplies the texture; a: opacity
out vec4 vAdd;  // rgb: what is added after; a: the glass rim
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vUv = aUv * uUvScale;
  gl_Position = uViewProj * w;
  vec4 base = uColor * aColor;
  if (uFlags.x > 0.5) {
    vMul = base;
    vAdd = vec4(0.0);
    return;
  }
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  vec3 toLight = -uLightDir;
  vec3 v = normalize(uCameraPos - w.xyz);
  // Double-sided surfaces (leaves) are lit on the side that faces the viewer.
  if (uFlags.z > 0.5 && dot(n, v) < 0.0) n = -n;
  float ndl = max(dot(n, toLight), 0.0);
  // Sky light from above, bounce from the ground below.
  vec3 diffuse = uAmbient * (0.8 + 0.2 * n.y) + uLightColor * ndl;
  vec3 shine = uEmission;
  if (uHighlight.x > 0.0 && ndl > 0.0) {
    vec3 h = normalize(v + toLight);
    // Schlick's stand-in for pow(x, n): one division instead of a log and an exp.
    float x = max(dot(n, h), 0.0);
    shine += uLightColor * (uHighlight.x * x / (uHighlight.y - uHighlight.y * x + x));
  }
  float fog = uFog.z > 0.5 ? clamp((length(w.xyz - uCameraPos) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0) : 0.0;
  // Glass shows more of itself at grazing angles.
  float rim = 1.0 - max(dot(n, v), 0.0);
  vMul = vec4(base.rgb * diffuse * (1.0 - fog), base.a);
  vAdd = vec4(shine * (1.0 - fog) + uFogColor * fog, uFlags.y > 0.5 ? rim * rim * rim * 0.6 : 0.0);
}
)";

const char* const kMeshFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vMul;
in vec4 vAdd;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
#ifdef TEXTURED
  vec4 t = texture(uTex, vUv);
  float a = t.a * vMul.a;
  oColor = vec4(t.rgb * vMul.rgb + vAdd.rgb, a + (1.0 - a) * vAdd.a);
#else
  oColor = vec4(vMul.rgb + vAdd.rgb, vMul.a + (1.0 - vMul.a) * vAdd.a);
#endif
}
)";

// The sky is a dome around the camera whose colours (the gradient and the
// sun's glow) are worked out at its vertices: its pixels cost what a flat
// fill costs. The sun's disc is a small quad of its own.
const char* const kSkyVertex = R"(#version 300 es
layout(location = 0) in vec3 aDir;
uniform mat4 uSkyViewProj;  // projection with the view's turn only
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uSun;
out vec3 vColor;
void main() {
  vec3 dir = normalize(aDir);
  float t = dir.y;
  vec3 c = t > 0.0 ? mix(uHorizon, uTop, sqrt(t)) : mix(uHorizon, uGround, clamp(-t * 6.0, 0.0, 1.0));
  float s = max(dot(dir, uSunDir), 0.0) * uSun;
  float s2 = s * s;
  float s4 = s2 * s2;
  float s8 = s4 * s4;
  vColor = c + uSunColor * (s8 * s8 * s8 * 0.22);
  gl_Position = (uSkyViewProj * vec4(dir, 1.0)).xyww;  // on the far plane
}
)";

const char* const kSkyFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

const char* const kSunVertex = R"(#version 300 es
uniform mat4 uSkyViewProj;
uniform vec3 uSunDir;
uniform vec3 uSunRight;
uniform vec3 uSunUp;
out vec2 vCorner;
void main() {
  vec2 corner = vec2(float(gl_VertexID == 1 || gl_VertexID == 2), float(gl_VertexID >= 2)) * 2.0 - 1.0;
  vCorner = corner;
  vec3 dir = uSunDir + (uSunRight * corner.x + uSunUp * corner.y) * 0.035;
  gl_Position = (uSkyViewProj * vec4(dir, 1.0)).xyww;
}
)";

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

const char* const kShadowFragment = R"(#version 300 es
precision mediump float;
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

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
