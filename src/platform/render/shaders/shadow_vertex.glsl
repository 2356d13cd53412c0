#version 300 es
precision highp float;
// The soft disc on the ground under a rigged model: the flat shader's blob, its quad made here from
// the model's own instance (corner by vertex id), so that thousands cost one draw and no bytes more.
layout(location = 0) in vec4 iRow0;   // the world matrix's first three rows: its feet are the translation
layout(location = 1) in vec4 iRow1;
layout(location = 2) in vec4 iRow2;
layout(location = 3) in vec4 iPose;   // clip, time, dissolve, shadow radius (0: none)
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec2 uFog;
out vec2 vUv;
out vec4 vColor;
out vec4 vColor2;
flat out vec4 vParams;
flat out vec4 vRect;
out float vFog;
const vec2 kCorners[6] = vec2[6](vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, -1), vec2(1, 1), vec2(-1, 1));
void main() {
    float radius = iPose.w;
    vec2 c = kCorners[gl_VertexID] * radius;
    vec3 p = vec3(iRow0.w, iRow1.w, iRow2.w) + vec3(c.x, 0.02, c.y);
    vUv = c;
    vColor = vec4(0.05, 0.08, 0.15, clamp(0.4 * (1.0 - iPose.z), 0.0, 1.0));
    vColor2 = vec4(0.0);
    vParams = vec4(6.0, 1.0, 0.0, 0.0);   // the blob, whole
    vRect = vec4(radius, radius, 0.0, 0.0);
    vFog = smoothstep(uFog.x, uFog.y, length(p - uCamPos));
    // A model without a shadow: its quad lies outside the view and is not drawn.
    gl_Position = radius > 0.0 ? uViewProj * vec4(p, 1.0) : vec4(2.0, 2.0, 2.0, 1.0);
}
