#version 300 es
precision highp float;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uSky;
uniform vec3 uFogColor;
uniform vec3 uLightDir;
uniform vec2 uViewport;
out vec4 fragColor;
void main() {
    vec2 ndc = gl_FragCoord.xy / uViewport * 2.0 - 1.0;
    vec4 p = uInvViewProj * vec4(ndc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uCamPos);
    vec3 c = mix(uFogColor, uSky, smoothstep(-0.05, 0.55, dir.y));
    c += vec3(1.0, 0.95, 0.8) * pow(max(dot(dir, -uLightDir), 0.0), 48.0) * 0.3;
    fragColor = vec4(c, 1.0);
}
