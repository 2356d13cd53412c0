#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vColor2;
flat in vec4 vParams;
flat in vec4 vRect;
in float vFog;
uniform sampler2D uTex;
uniform sampler2D uAtlas;
uniform vec3 uFogColor;
out vec4 fragColor;
float coverage(float d) {
    float w = max(fwidth(d), 1e-4);
    return clamp(0.5 - d / w, 0.0, 1.0);
}
void main() {
    int mode = int(vParams.x + 0.5);
    vec4 c = vColor;
    float cover = 1.0;
    vec2 p = vUv;
    vec2 h = max(vRect.xy, vec2(1e-4));
    if (mode != 4 && vParams.y < 0.999 && p.x + h.x > vParams.y * 2.0 * h.x) discard;
    if (mode == 0) {
        float r = min(vRect.z, min(h.x, h.y));
        vec2 q = abs(p) - h + r;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        cover = vRect.w > 0.0 ? 1.0 - smoothstep(-vRect.w, vRect.w, d) : coverage(d);
    } else if (mode == 1) {
        cover = coverage((length(p / h) - 1.0) * min(h.x, h.y));
    } else if (mode == 2) {
        cover = coverage((abs(p.x) / h.x + abs(p.y) / h.y - 1.0) * min(h.x, h.y) * 0.7071);
        float facet = p.y < 0.0 ? (p.x < 0.0 ? 0.45 : 0.2) : (p.x < 0.0 ? 0.0 : -0.15);
        c.rgb = facet >= 0.0 ? mix(c.rgb, vec3(1.0), facet) : c.rgb * (1.0 + facet);
    } else if (mode == 3) {
        float r = min(h.x, h.y);
        float t = vParams.z * r;
        cover = coverage(abs(length(p) - (r - t * 0.5)) - t * 0.5);
    } else if (mode == 4) {
        float v = texture(uAtlas, vUv).r;
        float w = max(fwidth(v) * 0.7, 0.004);
        float inside = smoothstep(0.5 - w, 0.5 + w, v);
        float ow = vParams.w;
        if (ow > 0.0) {
            cover = smoothstep(0.5 - ow - w, 0.5 - ow + w, v);
            c = mix(vColor2, vColor, inside);
        } else {
            cover = inside;
        }
    } else if (mode == 5) {
        c *= texture(uTex, p / h * 0.5 + 0.5);
    } else if (mode == 6) {
        float k = clamp(1.0 - length(p / h), 0.0, 1.0);
        cover = k * k * (3.0 - 2.0 * k);
    }
    float a = c.a * cover;
    if (a < 0.003) discard;
    fragColor = vec4(mix(c.rgb, uFogColor, vFog), a);
}
