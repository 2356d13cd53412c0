#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aBone;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iPose;   // first texel of the clip's two nearest frames, blend, dissolve
uniform mat4 uViewProj;
uniform sampler2D uBones;   // three texels a bone: the rows of its affine matrix
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vParams;
const int kBoneTextureWidth = 1023;   // a multiple of three: no bone straddles two rows
ivec2 texelAt(int texel) { return ivec2(texel % kBoneTextureWidth, texel / kBoneTextureWidth); }
void main() {
    int bone = int(aBone + 0.5) * 3;
    ivec2 a = texelAt(int(iPose.x + 0.5) + bone);
    ivec2 b = texelAt(int(iPose.y + 0.5) + bone);
    vec4 r0 = mix(texelFetch(uBones, a, 0), texelFetch(uBones, b, 0), iPose.z);
    vec4 r1 = mix(texelFetch(uBones, a + ivec2(1, 0), 0), texelFetch(uBones, b + ivec2(1, 0), 0), iPose.z);
    vec4 r2 = mix(texelFetch(uBones, a + ivec2(2, 0), 0), texelFetch(uBones, b + ivec2(2, 0), 0), iPose.z);
    mat4 pose = mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0), vec4(r0.z, r1.z, r2.z, 0.0),
                     vec4(r0.w, r1.w, r2.w, 1.0));
    mat4 m = mat4(iM0, iM1, iM2, iM3) * pose;
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    // Exact for rotation times scale: divide by the squared scale of each axis.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vUv = vec2(0.0);
    vColor = aColor;
    // dissolve, unlit, fog, noise seed (from where the model stands, so each one dissolves its own way)
    vParams = vec4(iPose.w, 0.0, 1.0, mod(abs(iM3.x * 3.7 + iM3.z * 1.3), 50.0));
    gl_Position = uViewProj * w;
}
