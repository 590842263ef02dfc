#version 150
// Block 3: blocks 1 and 2 of this frame, each through its geometry, filters
// and colorize, combined by the RGB matrix mixer (block 1 the foreground)
// and the final key and mix. The geometry drawn (tex0) only carries the
// frame's texture coordinates. The vertex program turns the controls into
// the flat values used here; every uniform of the program is listed below.
uniform sampler2D tex0;

uniform sampler2D block1Output;

uniform sampler2D block2Output;

uniform vec2 processingDim;

uniform vec2 center;

uniform vec2 block1XYDisplace;
uniform float block1ZDisplace = 1.0;
uniform float block1Rotate;
uniform vec4 block1ShearMatrix = vec4(1.0, 0.0, 0.0, 1.0);
uniform float block1KaleidoscopeAmount;
uniform float block1KaleidoscopeSlice;
uniform int block1HMirror;
uniform int block1VMirror;
uniform int block1HFlip;
uniform int block1VFlip;
uniform int block1RotateMode;
uniform int block1GeoOverflow;
uniform int block1ColorizeSwitch;
uniform int block1ColorizeHSB_RGB;
uniform vec3 block1ColorizeBand1;
uniform vec3 block1ColorizeBand2;
uniform vec3 block1ColorizeBand3;
uniform vec3 block1ColorizeBand4;
uniform vec3 block1ColorizeBand5;
uniform float block1BlurAmount;
uniform float block1BlurRadius = 1.0;
uniform float block1SharpenAmount;
uniform float block1SharpenRadius = 1.0;
uniform float block1FiltersBoost;

uniform vec2 block2XYDisplace;
uniform float block2ZDisplace = 1.0;
uniform float block2Rotate;
uniform vec4 block2ShearMatrix = vec4(1.0, 0.0, 0.0, 1.0);
uniform float block2KaleidoscopeAmount;
uniform float block2KaleidoscopeSlice;
uniform int block2HMirror;
uniform int block2VMirror;
uniform int block2HFlip;
uniform int block2VFlip;
uniform int block2RotateMode;
uniform int block2GeoOverflow;
uniform int block2ColorizeSwitch;
uniform int block2ColorizeHSB_RGB;
uniform vec3 block2ColorizeBand1;
uniform vec3 block2ColorizeBand2;
uniform vec3 block2ColorizeBand3;
uniform vec3 block2ColorizeBand4;
uniform vec3 block2ColorizeBand5;
uniform float block2BlurAmount;
uniform float block2BlurRadius = 1.0;
uniform float block2SharpenAmount;
uniform float block2SharpenRadius = 1.0;
uniform float block2FiltersBoost;

uniform float finalMixAmount;
uniform vec3 finalKeyValue;
uniform float finalKeyThreshold;
uniform float finalKeySoft;
uniform int finalKeyOrder;
uniform int finalMixType;
uniform int finalMixOverflow;

uniform int matrixMixType;
uniform int matrixMixOverflow;

uniform vec3 bgRGBIntoFgRed;
uniform vec3 bgRGBIntoFgGreen;
uniform vec3 bgRGBIntoFgBlue;

in vec4 coords;
flat in vec4 b1Geo0, b1Geo1, b1Geo2, b1Taps, b1Filter, b1Band0, b1Band1, b1Band2, b1Band3, b1Band4;
flat in vec4 b2Geo0, b2Geo1, b2Geo2, b2Taps, b2Filter, b2Band0, b2Band1, b2Band2, b2Band3, b2Band4;
flat in vec4 mxRed, mxGreen, mxBlue, mxWeights, finalKey0, finalKey1, finalMix;
out vec4 outputColor;

const float TAU = 6.28318530718;

// Uniforms can hold anything a preset or a mutation leaves behind; the
// vertex program has bounded them. Only the written colour is checked here.
vec3 finite3(vec3 v) {
    return vec3((abs(v.x) <= 1.0e30) ? v.x : 0.0, (abs(v.y) <= 1.0e30) ? v.y : 0.0, (abs(v.z) <= 1.0e30) ? v.z : 0.0);
}

// The software renderer runs both sides of every branch, even on uniforms,
// so everything below is written as straight-line maths and selects: the
// cost of a program is the sum of all it contains.

// Hue in 0..1 from whichever of red, green and blue is largest.
vec3 rgb2hsb(vec3 c) {
    float most = max(c.r, max(c.g, c.b));
    float d = most - min(c.r, min(c.g, c.b));
    vec3 h = vec3(c.g - c.b, c.b - c.r, c.r - c.g) / (6.0 * d + 1.0e-10) + vec3(0.0, 1.0 / 3.0, 2.0 / 3.0);
    return vec3(fract((most == c.r) ? h.x : (most == c.g) ? h.y : h.z), d / (most + 1.0e-10), most);
}

// Any hue (the circle wraps); saturation and brightness in 0..1.
vec3 hsb2rgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// ---- geometry ------------------------------------------------------------
// Per-pixel trigonometry is slow on the software renderer: the kaleidoscope
// uses short polynomials instead (angle error below 1e-5 radians).

// atan(y, x) in -pi..pi.
float angleOf(vec2 c) {
    vec2 a = abs(c);
    float t = min(a.x, a.y) / max(max(a.x, a.y), 1.0e-30);
    float t2 = t * t;
    float r = t * (0.99997726 + t2 * (-0.33262347 + t2 * (0.19354346 + t2 * (-0.11643287 + t2 * (0.05265332 +
                                                                                           t2 * -0.01172120)))));
    r = (a.y > a.x) ? 1.57079633 - r : r;
    r = (c.x < 0.0) ? 3.14159265 - r : r;
    return (c.y < 0.0) ? -r : r;
}

// (cos a, sin a) for a in 0..pi/2.
vec2 turnOf(float a) {
    float a2 = a * a;
    float s = a * (1.0 + a2 * (-1.0 / 6.0 + a2 * (1.0 / 120.0 + a2 * (-1.0 / 5040.0 + a2 * (1.0 / 362880.0)))));
    float c = 1.0 + a2 * (-0.5 + a2 * (1.0 / 24.0 + a2 * (-1.0 / 720.0 + a2 * (1.0 / 40320.0))));
    return vec2(c, s);
}

// For an output pixel, where in the source to read. c is the pixel centred
// on the frame, y down; g0..g2 come from the vertex program. g2.xy per axis:
// 1 as is, -1 flipped, 0 mirrored (the left or top half reflected onto the
// other). The kaleidoscope: slice width g1.z (0 when off) and its inverse
// g1.w, the cosine and sine of the slice angle in g2.zw. Then one affine
// map to frame units
// (rows g0.xy, g0.zw, offset g1.xy) holding shear, zoom, rotation and
// displacement. Coordinates that leave the frame: overflow 0 clamps to the
// edge pixels, 1 wraps around (toroid), 2 reflects back (mirror).
vec2 geometry(vec2 c, vec4 g0, vec4 g1, vec4 g2, int overflowMode) {
    vec2 m = abs(c);
    c = abs(g2.xy) * (c * g2.xy + m) - m;
    // Kaleidoscope: the angle folded into one slice and mirrored within it.
    float r = length(c);
    float a = angleOf(vec2(g2.z * c.x + g2.w * c.y, g2.z * c.y - g2.w * c.x));
    a -= g1.z * floor(a * g1.w);
    vec2 k = r * turnOf(min(a, g1.z - a));
    c = (g1.z > 0.0 && r >= 1.0e-4) ? vec2(g2.z * k.x - g2.w * k.y, g2.w * k.x + g2.z * k.y) : c;
    vec2 uv = vec2(dot(g0.xy, c), dot(g0.zw, c)) + g1.xy;
    return (overflowMode == 1) ? fract(uv) : (overflowMode == 2) ? 1.0 - abs(2.0 * fract(0.5 * uv) - 1.0)
                                                                 : clamp(uv, 0.0, 1.0);
}

// ---- filters ---------------------------------------------------------------
// Two taps for each filter at its radius, on opposite sides of the pixel:
// blur mixes towards their mean, sharpen adds amount x (pixel - their mean).
// Blur reads along one diagonal and sharpen along the other, and the
// diagonals swap from one pixel to the next, so the filters act evenly in
// every direction and repeated passes (feedback) do not smear one way.
// taps: the offsets at each radius (texture units); amounts: blur, sharpen,
// and the boost as a contrast gain and offset about mid grey.
vec3 filtered(sampler2D t, vec2 uv, vec4 taps, vec4 amounts) {
    float turn = 1.0 - 4.0 * fract((gl_FragCoord.x + gl_FragCoord.y) * 0.5);
    vec2 ob = taps.xy * vec2(1.0, turn);
    vec2 os = taps.zw * vec2(-turn, 1.0);
    vec3 c0 = texture(t, uv).rgb;
    vec3 blur = 0.5 * (texture(t, uv + ob).rgb + texture(t, uv - ob).rgb);
    vec3 sharpen = 0.5 * (texture(t, uv + os).rgb + texture(t, uv - os).rgb);
    vec3 c = c0 + amounts.x * (blur - c0) + amounts.y * (c0 - sharpen);
    return clamp(c * amounts.z + amounts.w, 0.0, 1.0);
}

// ---- colour ----------------------------------------------------------------

// floor(x * levels) * inverse when on.
vec3 posterize(vec3 x, float levels, float inverse, int on) {
    return (on != 0) ? clamp(floor(x * levels) * inverse, 0.0, 1.0) : x;
}

vec3 hsbInverts(vec3 hsb, int hueInvert, int saturationInvert, int brightInvert) {
    return vec3((hueInvert != 0) ? fract(hsb.x + 0.5) : hsb.x, (saturationInvert != 0) ? 1.0 - hsb.y : hsb.y,
                (brightInvert != 0) ? 1.0 - hsb.z : hsb.z);
}

// Channel and block-2 input colour: HSB attenuate (colour.xyz), posterize
// (levels colour.w), the HSB inverts, then RGB invert and solarize.
vec3 adjustColour(vec3 c, vec4 colour, float inverse, int posterizeOn, int hueInvert, int saturationInvert,
                  int brightInvert, int rgbInvert, int solarize) {
    vec3 hsb = rgb2hsb(c) * colour.xyz;
    hsb = posterize(vec3(fract(hsb.x), clamp(hsb.yz, 0.0, 1.0)), colour.w, inverse, posterizeOn);
    c = hsb2rgb(hsbInverts(hsb, hueInvert, saturationInvert, brightInvert));
    c = (rgbInvert != 0) ? 1.0 - c : c;
    return (solarize != 0) ? mix(c, 1.0 - c, step(vec3(0.5), c)) : c;
}

// sin(2 pi h) for h in 0..1 to within 0.1%.
float sineTurn(float h) {
    float t = h - 0.5;
    float p = 8.0 * t * (1.0 - 2.0 * abs(t));
    return -p * (0.775 + 0.225 * abs(p));
}

// Feedback colour: HSB offset (c0.xyz), attenuate (c1.xyz), power map
// (c2.xyz), hue shaper (c0.w = shaper / 2 pi), posterize (levels c1.w,
// inverse c2.w) and the HSB inverts.
vec3 feedbackColour(vec3 c, vec4 c0, vec4 c1, vec4 c2, int posterizeOn, int hueInvert, int saturationInvert,
                    int brightInvert) {
    vec3 hsb = (rgb2hsb(c) + c0.xyz) * c1.xyz;
    hsb = pow(max(vec3(fract(hsb.x), clamp(hsb.yz, 0.0, 1.0)), vec3(1.0e-6)), c2.xyz);
    hsb.x = fract(hsb.x + c0.w * sineTurn(hsb.x));
    return hsb2rgb(hsbInverts(posterize(hsb, c1.w, c2.w, posterizeOn), hueInvert, saturationInvert, brightInvert));
}

// ---- key and mix -------------------------------------------------------------

// Results outside 0..1: 0 clamp, 1 wrap (fractional part), 2 foldover (reflect).
vec3 overflowColour(vec3 x, int mode) {
    x = clamp(x, -1.0e4, 1.0e4);
    vec3 wrapped = mix(x, fract(x), vec3(lessThan(x, vec3(0.0))) + vec3(greaterThan(x, vec3(1.0))));
    return (mode == 1) ? wrapped : (mode == 2) ? 1.0 - abs(2.0 * fract(0.5 * x) - 1.0) : clamp(x, 0.0, 1.0);
}

// Divisors kept at least 1/256 away from 0.
vec3 safeDivisor(vec3 d) {
    vec3 safe = mix(vec3(1.0 / 256.0), vec3(-1.0 / 256.0), vec3(lessThan(d, vec3(0.0))));
    return mix(d, safe, vec3(lessThan(abs(d), vec3(1.0 / 256.0))));
}

// a and b mixed by amount m, every type as one formula with the weights w
// from the vertex program: (w.x a + b (w.y + w.z a)) / (1 - w.w b), which is
// linear fade a + m (b - a), additive a + m b, difference |a - m b|,
// multiplicative a mix(1, b, m) or dodge a / (1 - m b). Then the key: a
// pixel is keyed out where its RGB distance to the key colour (key0.xyz) is
// below the threshold (key0.w), soft widening the edge into a ramp (slope
// key1.x, bias key1.y). Key order 0 cuts a's pixels out and b fills them,
// order 1 cuts b's out of the mix and a fills them. key1.z: the layer is on.
vec3 keyAndMix(vec3 a, vec3 b, vec4 key0, vec4 key1, vec4 w, int order, int type, int overflowMode,
               out float keyDistance) {
    vec3 mixed = (w.x * a + b * (w.y + w.z * a)) / safeDivisor(1.0 - w.w * b);
    mixed = overflowColour((type == 2) ? abs(mixed) : mixed, overflowMode);
    bool second = order == 1;
    keyDistance = distance(second ? b : a, key0.xyz);
    float x = clamp((keyDistance - key0.w) * key1.x + key1.y, 0.0, 1.0);
    vec3 keyed = mix(second ? a : b, mixed, x * x * (3.0 - 2.0 * x));
    return (key1.z > 0.5) ? keyed : a;
}

// Brightness split into five bands, each mapped to its colour (RGB, from
// the vertex program), blending between neighbouring bands.
vec3 colorize(vec3 c, vec4 b0, vec4 b1, vec4 b2, vec4 b3, vec4 b4) {
    float t = clamp(max(c.r, max(c.g, c.b)), 0.0, 1.0) * 4.0;
    vec4 w = max(vec4(0.0), 1.0 - abs(t - vec4(0.0, 1.0, 2.0, 3.0)));
    return w.x * b0.rgb + w.y * b1.rgb + w.z * b2.rgb + w.w * b3.rgb + max(t - 3.0, 0.0) * b4.rgb;
}

// Each of the foreground's red, green and blue receives the background's RGB
// weighted by its row of gains, combined by the mix type and overflow (the
// weights from the vertex program).
vec3 matrixMixer(vec3 fg, vec3 bg, vec4 red, vec4 green, vec4 blue, vec4 weights, int type, int overflowMode) {
    vec3 w = vec3(dot(red.xyz, bg), dot(green.xyz, bg), dot(blue.xyz, bg));
    vec3 bm = green.w * (bg - 1.0);
    vec3 pr = 1.0 + red.xyz * bm, pg = 1.0 + green.xyz * bm, pb = 1.0 + blue.xyz * bm;
    vec3 product = vec3(pr.x * pr.y * pr.z, pg.x * pg.y * pg.z, pb.x * pb.y * pb.z);
    vec3 result = (fg * weights.xyz + weights.w * w) * product / safeDivisor(1.0 - red.w * w);
    return overflowColour((type == 2) ? abs(result) : result, overflowMode);
}

void main() {
    vec2 b1Uv = geometry(coords.zw, b1Geo0, b1Geo1, b1Geo2, block1GeoOverflow);
    vec3 block1 = filtered(block1Output, b1Uv, b1Taps, b1Filter);
    block1 = (block1ColorizeSwitch != 0) ? colorize(block1, b1Band0, b1Band1, b1Band2, b1Band3, b1Band4)
                                   : block1;
    vec2 b2Uv = geometry(coords.zw, b2Geo0, b2Geo1, b2Geo2, block2GeoOverflow);
    vec3 block2 = filtered(block2Output, b2Uv, b2Taps, b2Filter);
    block2 = (block2ColorizeSwitch != 0) ? colorize(block2, b2Band0, b2Band1, b2Band2, b2Band3, b2Band4)
                                   : block2;

    vec3 result = matrixMixer(block1, block2, mxRed, mxGreen, mxBlue, mxWeights, matrixMixType, matrixMixOverflow);
    float keyDistance;
    result = keyAndMix(result, block2, finalKey0, finalKey1, finalMix, finalKeyOrder, finalMixType, finalMixOverflow,
                       keyDistance);
    outputColor = vec4(clamp(finite3(result), 0.0, 1.0), 1.0);
}
