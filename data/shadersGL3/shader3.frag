#version 150
// Block 3: blocks 1 and 2 of this frame, each through its geometry, filters
// and colorize, combined by the RGB matrix mixer (block 1 the foreground)
// and the final key and mix. The geometry drawn (tex0) only carries the
// frame's texture coordinates. The vertex program turns the controls into
// the flat values used here; every uniform of the program is listed below.
uniform sampler2D tex0;

uniform sampler2D block1Output;
uniform sampler2D block1Average;

uniform sampler2D block2Output;
uniform sampler2D block2Average;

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
flat in vec4 b1GeoA, b1GeoB, b1GeoC, b1Filter, b1Bands;
flat in vec4 b2GeoA, b2GeoB, b2GeoC, b2Filter, b2Bands;
flat in vec4 mxRed, mxGreen, mxBlue;
out vec4 outputColor;

const float TAU = 6.28318530718;

// Stages a variant leaves out: the engine compiles it with NO_<stage>
// defined for each stage whose controls are all at neutral (the stage table
// in engine/variants/StageTable.cpp). Without any, this is the full program.
#ifdef NO_BLOCK1_GEOMETRY
#define BLOCK1_GEOMETRY false
#else
#define BLOCK1_GEOMETRY true
#endif
#ifdef NO_BLOCK1_KALEIDOSCOPE
#define BLOCK1_KALEIDOSCOPE false
#else
#define BLOCK1_KALEIDOSCOPE true
#endif
#ifdef NO_BLOCK2_GEOMETRY
#define BLOCK2_GEOMETRY false
#else
#define BLOCK2_GEOMETRY true
#endif
#ifdef NO_BLOCK2_KALEIDOSCOPE
#define BLOCK2_KALEIDOSCOPE false
#else
#define BLOCK2_KALEIDOSCOPE true
#endif

// Uniforms can hold anything a preset or a mutation leaves behind; the
// vertex program has bounded what it hands over, the key controls are
// bounded where they are read, and the written colour is checked last.
float finite1(float x) { return (abs(x) <= 1.0e30) ? x : 0.0; }
vec3 finite3(vec3 v) {
    return vec3((abs(v.x) <= 1.0e30) ? v.x : 0.0, (abs(v.y) <= 1.0e30) ? v.y : 0.0, (abs(v.z) <= 1.0e30) ? v.z : 0.0);
}

// The software renderer runs both sides of every branch, even on uniforms,
// so everything below is written as straight-line maths and selects: the
// cost of a program is the sum of all it contains.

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
// on the frame, y down; g0, g1 and turn come from the vertex program. g1.w
// holds per axis 1 (as is), -1 (flipped) or 0 (mirrored: the left or top
// half reflected onto the other) as (x + 1) + 3 (y + 1). The kaleidoscope:
// slice width g1.z (0 when off), the cosine and sine of the slice angle in
// turn. Then one affine map to frame units (rows g0.xy, g0.zw, offset g1.xy)
// holding shear, zoom, rotation and displacement. Coordinates that leave the
// frame: overflow 0 clamps to the edge pixels, 1 wraps around (toroid), 2
// reflects back (mirror). A variant without the kaleidoscope passes false,
// and the compiler drops its maths.
vec2 geometry(vec2 c, vec4 g0, vec4 g1, vec2 turn, int overflowMode, bool kaleidoscope) {
    float row = floor(g1.w * (1.0 / 3.0) + (1.0 / 6.0));
    vec2 f = vec2(g1.w - 3.0 * row, row) - 1.0;
    vec2 m = abs(c);
    c = abs(f) * (c * f + m) - m;
    // Kaleidoscope: the angle folded into one slice and mirrored within it.
    float r = length(c);
    float a = angleOf(vec2(turn.x * c.x + turn.y * c.y, turn.x * c.y - turn.y * c.x));
    a -= g1.z * floor(a / max(g1.z, 1.0e-30));
    vec2 k = r * turnOf(min(a, g1.z - a));
    c = (kaleidoscope && g1.z > 0.0 && r >= 1.0e-4) ? vec2(turn.x * k.x - turn.y * k.y, turn.y * k.x + turn.x * k.y)
                                                    : c;
    vec2 uv = vec2(dot(g0.xy, c), dot(g0.zw, c)) + g1.xy;
    return (overflowMode == 1) ? fract(uv) : (overflowMode == 2) ? 1.0 - abs(2.0 * fract(0.5 * uv) - 1.0)
                                                                 : clamp(uv, 0.0, 1.0);
}

// ---- filters ---------------------------------------------------------------
// Boost: the saturation times the gain, each component's distance below the
// brightest one scaled. Brightness and hue stay, so a dim feedback loop
// builds up with boost on as it does without.
vec3 saturationGain(vec3 c, float gain) {
    float most = max(c.r, max(c.g, c.b));
    return max(most - (most - c) * gain, 0.0);
}

// The radius of the blur and sharpen average in the filtered picture's own
// pixels (source: its pixels per processing pixel), as the vertex program
// works it out: the blur radius, the sharpen radius, or their mean weighted
// by the amounts when both are on. It is worked out again here from the
// uniforms alone, so that the engine makes the average at the spread the
// values the program holds ask for (engine/FilterCopies.cpp).
float filterRadius(float blurAmount, float blurRadius, float sharpenAmount, float sharpenRadius, float source) {
    float b = abs(clamp(finite1(blurAmount), -16.0, 16.0));
    float s = abs(clamp(finite1(sharpenAmount), -16.0, 16.0));
    float rb = clamp(abs(finite1(blurRadius)), 0.0, 128.0);
    float rs = clamp(abs(finite1(sharpenRadius)), 0.0, 128.0);
    float r = (b + s > 0.0) ? (b * rb + s * rs) / (b + s) : rb;
    return r * min(abs(finite1(source)), 1.0e4);
}

// The smooth local average about uv, of `radius` pixels of the filtered
// picture t: one read of the average that the engine makes from a coarse
// copy of t while the filter is on (kit/gl/MipCopy.h), at the spread this
// radius asks for (engine/FilterCopies.cpp). At every radius a line blurs
// into one hump, a dot into one soft spot and an edge into one ramp, never
// into offset copies, for the same single read whatever the radius. The
// average covers the picture as t does, so it is read where t is. The
// spread stops growing at the coarsest level (a radius of about 13
// pixels); radii under one pixel lean towards the pixel itself, by the
// square of the radius.
vec3 localAverage(sampler2D average, vec2 uv, float radius, vec3 c0) {
    return mix(c0, texture(average, uv).rgb, min(radius * radius, 1.0));
}

// Boost's saturation gain on the filtered colour.
vec3 boosted(vec3 c, float gain) {
    return saturationGain(clamp(c, 0.0, 1.0), gain);
}

// Blur and sharpen: the picture moved towards the local average of `radius`
// (pixels of t) by `weight` (blur - sharpen), then boost's saturation gain.
// With blur and sharpen at rest or cancelling the weight is 0: a variant leaves the
// average's read out (NO_..._AVERAGE) and takes boosted(texture(t, uv).rgb).
vec3 filtered(sampler2D t, sampler2D average, vec2 uv, float radius, float weight, float gain) {
    vec3 c0 = texture(t, uv).rgb;
    vec3 c = c0 + weight * (localAverage(average, uv, radius, c0) - c0);
    return boosted(c, gain);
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

// a and b mixed by amount m, every type as one formula with the weights w:
// (w.x a + b (w.y + w.z a)) / (1 - w.w b), which is linear fade
// a + m (b - a), additive a + m b, difference |a - m b|, multiplicative
// a mix(1, b, m) or dodge a / (1 - m b). Then the key: a pixel is keyed out
// where its RGB distance to the key colour (key0.xyz) is below the threshold
// (key0.w), soft widening the edge into a ramp of slope edge.x (a hard edge
// when it is 1e30 or more). Key order 0 cuts a's pixels out and b fills
// them, order 1 cuts b's out of the mix and a fills them. edge.y: the layer
// is on.
vec3 keyAndMix(vec3 a, vec3 b, vec4 key0, vec2 edge, vec4 w, int order, int type, int overflowMode,
               out float keyDistance) {
    vec3 mixed = (w.x * a + b * (w.y + w.z * a)) / safeDivisor(1.0 - w.w * b);
    mixed = overflowColour((type == 2) ? abs(mixed) : mixed, overflowMode);
    bool second = order == 1;
    keyDistance = distance(second ? b : a, key0.xyz);
    float x = clamp((keyDistance - key0.w) * edge.x + ((edge.x >= 1.0e29) ? 1.0 : 0.0), 0.0, 1.0);
    vec3 keyed = mix(second ? a : b, mixed, x * x * (3.0 - 2.0 * x));
    return (edge.y > 0.5) ? keyed : a;
}

// The key colour and threshold, the edge's slope (1e30: hard) and whether
// the layer is on, and the mix weights for keyAndMix. A handful of selects
// per pixel; the vertex program's outputs are kept for what costs more.
void keyControls(vec3 keyColour, float threshold, float soft, float amount, int type, out vec4 key0,
                 out vec2 edge, out vec4 weights) {
    float t = clamp(finite1(threshold), -16.0, 16.0);
    float s = min(abs(finite1(soft)), 16.0);
    float m = clamp(finite1(amount), -1.0e4, 1.0e4);
    key0 = vec4(clamp(finite3(keyColour), -4.0, 4.0), t);
    edge = vec2((s > 1.0e-4) ? 1.0 / max(s, 1.0e-4) : 1.0e30, (m != 0.0 || t > 0.0) ? 1.0 : 0.0);
    weights = (type == 1) ? vec4(1.0, m, 0.0, 0.0)
            : (type == 2) ? vec4(1.0, -m, 0.0, 0.0)
            : (type == 3) ? vec4(1.0 - m, 0.0, m, 0.0)
            : (type == 4) ? vec4(1.0, 0.0, 0.0, m)
                          : vec4(1.0 - m, m, 0.0, 0.0);
}

// A band colour packed by the vertex program as 8-bit r 65536 + g 256 + b.
vec3 unpackBand(float p) {
    float r = floor(p * (1.0 / 65536.0));
    float gb = p - r * 65536.0;
    float g = floor(gb * (1.0 / 256.0));
    return vec3(r, g, gb - g * 256.0) * (1.0 / 255.0);
}

// Brightness split into five bands, each mapped to its colour (packed by
// the vertex program: band 1 in first, bands 2 to 5 in rest), blending
// between the two neighbouring bands.
vec3 colorize(vec3 c, float first, vec4 rest) {
    float t = clamp(max(c.r, max(c.g, c.b)), 0.0, 1.0) * 4.0;
    float i = min(floor(t), 3.0);
    float lower = (i < 0.5) ? first : (i < 1.5) ? rest.x : (i < 2.5) ? rest.y : rest.z;
    float upper = (i < 0.5) ? rest.x : (i < 1.5) ? rest.y : (i < 2.5) ? rest.z : rest.w;
    return mix(unpackBand(lower), unpackBand(upper), t - i);
}

// Each of the foreground's red, green and blue receives the background's RGB
// weighted by its row of gains (from the vertex program), combined by the
// mix type and overflow as one formula: (fg weights.xyz + weights.w w) x
// product / (1 - dodge w), where w is the background weighted by each row
// and the product (multiplicative only) multiplies mix(1, bg, gain) along
// the row.
vec3 matrixMixer(vec3 fg, vec3 bg, vec3 red, vec3 green, vec3 blue, int type, int overflowMode) {
    vec3 rowSum = vec3(red.x + red.y + red.z, green.x + green.y + green.z, blue.x + blue.y + blue.z);
    bool known = type >= 1 && type <= 4;
    vec4 weights = vec4(known ? vec3(1.0) : 1.0 - rowSum, (type == 2) ? -1.0 : (type == 3 || type == 4) ? 0.0 : 1.0);
    float multiply = (type == 3) ? 1.0 : 0.0;
    float dodge = (type == 4) ? 1.0 : 0.0;
    vec3 w = vec3(dot(red, bg), dot(green, bg), dot(blue, bg));
    vec3 bm = multiply * (bg - 1.0);
    vec3 pr = 1.0 + red * bm, pg = 1.0 + green * bm, pb = 1.0 + blue * bm;
    vec3 product = vec3(pr.x * pr.y * pr.z, pg.x * pg.y * pg.z, pb.x * pb.y * pb.z);
    vec3 result = (fg * weights.xyz + weights.w * w) * product / safeDivisor(1.0 - dodge * w);
    return overflowColour((type == 2) ? abs(result) : result, overflowMode);
}

void main() {
    vec2 texel = vec2(mxRed.w, mxGreen.w);
    vec2 b1Uv = BLOCK1_GEOMETRY
                    ? geometry(coords.zw, b1GeoA, b1GeoB, b1GeoC.xy, block1GeoOverflow, BLOCK1_KALEIDOSCOPE)
                    : coords.xy;
#ifndef NO_BLOCK1_FILTERS
#ifndef NO_BLOCK1_AVERAGE
    float b1Radius = filterRadius(block1BlurAmount, block1BlurRadius, block1SharpenAmount, block1SharpenRadius, 1.0);
    vec3 block1 = filtered(block1Output, block1Average, b1Uv, b1Radius, b1Filter.x, b1Filter.z);
#else
    vec3 block1 = boosted(texture(block1Output, b1Uv).rgb, b1Filter.z);
#endif
#else
    vec3 block1 = texture(block1Output, b1Uv).rgb;
#endif
#ifndef NO_BLOCK1_COLORIZE
    block1 = (block1ColorizeSwitch != 0) ? colorize(block1, b1Filter.w, b1Bands) : block1;
#endif

    // Block 2 matters only to the matrix mixer and the final mix.
#ifndef NO_BLOCK2
    vec2 b2Uv = BLOCK2_GEOMETRY
                    ? geometry(coords.zw, b2GeoA, b2GeoB, b2GeoC.xy, block2GeoOverflow, BLOCK2_KALEIDOSCOPE)
                    : coords.xy;
#ifndef NO_BLOCK2_FILTERS
#ifndef NO_BLOCK2_AVERAGE
    float b2Radius = filterRadius(block2BlurAmount, block2BlurRadius, block2SharpenAmount, block2SharpenRadius, 1.0);
    vec3 block2 = filtered(block2Output, block2Average, b2Uv, b2Radius, b2Filter.x, b2Filter.z);
#else
    vec3 block2 = boosted(texture(block2Output, b2Uv).rgb, b2Filter.z);
#endif
#else
    vec3 block2 = texture(block2Output, b2Uv).rgb;
#endif
#ifndef NO_BLOCK2_COLORIZE
    block2 = (block2ColorizeSwitch != 0) ? colorize(block2, b2Filter.w, b2Bands) : block2;
#endif

#ifndef NO_MATRIX
    vec3 result = matrixMixer(block1, block2, mxRed.xyz, mxGreen.xyz, mxBlue.xyz, matrixMixType, matrixMixOverflow);
#else
    vec3 result = block1;
#endif
#ifndef NO_FINAL_MIX
    vec4 key0, weights;
    vec2 edge;
    keyControls(finalKeyValue, finalKeyThreshold, finalKeySoft, finalMixAmount, finalMixType, key0, edge, weights);
    // With the matrix mixer on, the final key and mix always apply.
    edge.y = max(edge.y, mxBlue.w);
    float keyDistance;
    result = keyAndMix(result, block2, key0, edge, weights, finalKeyOrder, finalMixType, finalMixOverflow,
                       keyDistance);
#endif
#else
    vec3 result = block1;
#endif
    outputColor = vec4(clamp(finite3(result), 0.0, 1.0), 1.0);
}
