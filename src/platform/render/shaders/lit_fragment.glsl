#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
flat in vec4 vParams;   // dissolve, unlit, fog, noise seed
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec3 uCamPos;
uniform vec2 uFog;
out vec4 fragColor;
float hash(vec3 p) {
    p = fract(p * 0.3183099 + 0.1);
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash(i), hash(i + vec3(1, 0, 0)), f.x), mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x), mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}
void main() {
    vec4 base = vColor * texture(uTex, vUv);
    vec3 glow = vec3(0.0);
    float dissolve = vParams.x;
    if (dissolve > 0.001) {
        if (dissolve >= 0.999) discard;
        float n = noise(vWorld * 4.0 + vParams.w) * 0.7 + noise(vWorld * 13.0) * 0.3;
        if (n < dissolve) discard;
        float edge = 1.0 - smoothstep(0.0, 0.06, n - dissolve);
        glow = vec3(1.0, 0.6, 0.2) * edge * 1.4;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 color;
    if (vParams.y > 0.5) {
        color = base.rgb;
    } else {
        vec3 L = -uLightDir;
        float d = dot(n, L);
        float wrap = clamp((d + 0.3) / 1.3, 0.0, 1.0);
        vec3 ambient = uAmbient * mix(0.72, 1.12, 0.5 + 0.5 * n.y);
        vec3 V = normalize(uCamPos - vWorld);
        float rim = pow(1.0 - clamp(dot(n, V), 0.0, 1.0), 3.0) * 0.14;
        float specular = pow(max(dot(n, normalize(L + V)), 0.0), 28.0) * 0.10 * step(0.0, d);
        color = base.rgb * (ambient + uLightColor * wrap * 0.78) + (rim + specular) * uLightColor;
    }
    color += glow;
    if (vParams.z > 0.5) color = mix(color, uFogColor, smoothstep(uFog.x, uFog.y, length(vWorld - uCamPos)));
    fragColor = vec4(color, base.a);
}
