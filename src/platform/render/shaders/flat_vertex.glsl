#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aColor2;
layout(location = 4) in vec4 aParams;
layout(location = 5) in vec4 aRect;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec2 uFog;
uniform float uFogOn;
out vec2 vUv;
out vec4 vColor;
out vec4 vColor2;
flat out vec4 vParams;
flat out vec4 vRect;
out float vFog;
void main() {
    vUv = aUv;
    vColor = aColor;
    vColor2 = aColor2;
    vParams = aParams;
    vRect = aRect;
    vFog = uFogOn * smoothstep(uFog.x, uFog.y, length(aPos - uCamPos));
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
