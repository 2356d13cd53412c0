#version 300 es
precision highp float;
// A soft disc on the ground a shadow instance: the flat shader's blob, its quad made here from the
// instance (corner by vertex id), so that thousands cost one draw and 20 bytes each.
layout(location = 0) in vec4 iDisc;   // centre on the ground, radius
layout(location = 1) in float iStrength;   // darkness at the centre, 0..1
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
    vec2 c = kCorners[gl_VertexID] * iDisc.w;
    vec3 p = iDisc.xyz + vec3(c.x, 0.02, c.y);
    vUv = c;
    vColor = vec4(0.05, 0.08, 0.15, clamp(iStrength, 0.0, 1.0));
    vColor2 = vec4(0.0);
    vParams = vec4(6.0, 1.0, 0.0, 0.0);   // the blob, whole
    vRect = vec4(iDisc.w, iDisc.w, 0.0, 0.0);
    vFog = smoothstep(uFog.x, uFog.y, length(p - uCamPos));
    gl_Position = uViewProj * vec4(p, 1.0);
}
