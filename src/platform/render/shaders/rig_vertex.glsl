#version 300 es
precision highp float;
precision highp int;
precision highp sampler2D;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aBone;
layout(location = 4) in vec4 iRow0;   // the world matrix's first three rows
layout(location = 5) in vec4 iRow1;
layout(location = 6) in vec4 iRow2;
layout(location = 7) in vec4 iPose;   // clip header texel, clip time, dissolve, shadow radius
uniform mat4 uViewProj;
uniform sampler2D uBones;   // three texels a bone: the rows of its affine matrix
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vParams;
const int kBoneTextureWidth = 1023;   // a multiple of three: no bone straddles two rows
ivec2 texelAt(int texel) { return ivec2(texel % kBoneTextureWidth, texel / kBoneTextureWidth); }
// The clip's two frames nearest its time and how far between them, as the renderer's sampleClip:
// the header holds the frame count, frames a second, whether it loops and texels a frame.
struct Sample {
    int frame0, frame1;
    float blend;
};
Sample sampleClip(vec4 header, float time) {
    int n = int(header.x + 0.5);
    Sample s = Sample(0, 0, 0.0);
    if (n <= 1) return s;
    float at = max(time, 0.0) * header.y;
    if (header.z > 0.5) {
        at -= floor(at / float(n)) * float(n);
        s.frame0 = min(int(at), n - 1);
        s.frame1 = (s.frame0 + 1) % n;
    } else {
        at = min(at, float(n - 1));
        s.frame0 = min(int(at), n - 1);
        s.frame1 = min(s.frame0 + 1, n - 1);
    }
    s.blend = clamp(at - float(s.frame0), 0.0, 1.0);
    return s;
}
void main() {
    int header = int(iPose.x + 0.5);
    vec4 clip = texelFetch(uBones, texelAt(header), 0);
    Sample s = sampleClip(clip, iPose.y);
    int stride = int(clip.w + 0.5);
    int bone = header + 3 + int(aBone + 0.5) * 3;
    ivec2 a = texelAt(bone + s.frame0 * stride);
    ivec2 b = texelAt(bone + s.frame1 * stride);
    vec4 r0 = mix(texelFetch(uBones, a, 0), texelFetch(uBones, b, 0), s.blend);
    vec4 r1 = mix(texelFetch(uBones, a + ivec2(1, 0), 0), texelFetch(uBones, b + ivec2(1, 0), 0), s.blend);
    vec4 r2 = mix(texelFetch(uBones, a + ivec2(2, 0), 0), texelFetch(uBones, b + ivec2(2, 0), 0), s.blend);
    mat4 pose = mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0), vec4(r0.z, r1.z, r2.z, 0.0),
                     vec4(r0.w, r1.w, r2.w, 1.0));
    mat4 world = mat4(vec4(iRow0.x, iRow1.x, iRow2.x, 0.0), vec4(iRow0.y, iRow1.y, iRow2.y, 0.0),
                      vec4(iRow0.z, iRow1.z, iRow2.z, 0.0), vec4(iRow0.w, iRow1.w, iRow2.w, 1.0));
    mat4 m = world * pose;
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    // Exact for rotation times scale: divide by the squared scale of each axis.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vUv = vec2(0.0);
    vColor = aColor;
    // dissolve, unlit, fog, noise seed (from where the model stands, so each one dissolves its own way)
    vParams = vec4(iPose.z, 0.0, 1.0, mod(abs(iRow0.w * 3.7 + iRow2.w * 1.3), 50.0));
    gl_Position = uViewProj * w;
}
