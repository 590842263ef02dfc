#version 150
// Block 2: the selected input (block 1, or a capture input) fitted and
// adjusted, keyed and mixed with the second feedback loop (the delayed frame
// of block 2 drawn as the geometry, tex0). The vertex program turns the
// controls into the flat values used here; every uniform of the program is
// listed below.
uniform sampler2D tex0;

uniform vec2 processingDim;

uniform sampler2D block2InputTex;
uniform sampler2D block2InputAverage;
uniform vec2 block2InputDim;
uniform float block2InputScaler = 1.0;
uniform vec2 block2InputCrib;
uniform vec2 block2InputXYDisplace;
uniform float block2InputZDisplace = 1.0;
uniform float block2InputRotate;
uniform vec3 block2InputHSBAttenuate = vec3(1.0);
uniform float block2InputPosterize = 16.0;
uniform float block2InputPosterizeInvert = 0.0625;
uniform int block2InputPosterizeSwitch;
uniform float block2InputKaleidoscopeAmount;
uniform float block2InputKaleidoscopeSlice;
uniform float block2InputBlurAmount;
uniform float block2InputBlurRadius = 1.0;
uniform float block2InputSharpenAmount;
uniform float block2InputSharpenRadius = 1.0;
uniform float block2InputFiltersBoost;
uniform int block2InputGeoOverflow;
uniform int block2InputHMirror;
uniform int block2InputVMirror;
uniform int block2InputHFlip;
uniform int block2InputVFlip;
uniform int block2InputHueInvert;
uniform int block2InputSaturationInvert;
uniform int block2InputBrightInvert;
uniform int block2InputRGBInvert;
uniform int block2InputSolarize;

uniform float fb2MixAmount;
uniform vec3 fb2KeyValue;
uniform float fb2KeyThreshold;
uniform float fb2KeySoft;
uniform int fb2KeyOrder;
uniform int fb2MixType;
uniform int fb2MixOverflow;
uniform sampler2D fb2TemporalFilter;
uniform sampler2D fb2Average;
uniform vec2 fb2XYDisplace;
uniform float fb2ZDisplace = 1.0;
uniform float fb2Rotate;
uniform vec4 fb2ShearMatrix = vec4(1.0, 0.0, 0.0, 1.0);
uniform float fb2KaleidoscopeAmount;
uniform float fb2KaleidoscopeSlice;
uniform int fb2HMirror;
uniform int fb2VMirror;
uniform int fb2HFlip;
uniform int fb2VFlip;
uniform int fb2RotateMode;
uniform int fb2GeoOverflow;
uniform vec3 fb2HSBOffset;
uniform vec3 fb2HSBAttenuate = vec3(1.0);
uniform vec3 fb2HSBPowmap = vec3(1.0);
uniform float fb2HueShaper;
uniform float fb2Posterize = 16.0;
uniform float fb2PosterizeInvert = 0.0625;
uniform int fb2PosterizeSwitch;
uniform int fb2HueInvert;
uniform int fb2SaturationInvert;
uniform int fb2BrightInvert;
uniform float fb2BlurAmount;
uniform float fb2BlurRadius = 1.0;
uniform float fb2SharpenAmount;
uniform float fb2SharpenRadius = 1.0;
uniform float fb2TemporalFilter1Amount;
uniform float fb2TemporalFilter1Resonance;
uniform float fb2TemporalFilter2Amount;
uniform float fb2TemporalFilter2Resonance;
uniform float fb2FiltersBoost;

in vec4 coords;
flat in vec4 inGeoA, inGeoB, inGeoC, inFilter, inFit, inColour;
flat in vec4 fbGeoA, fbGeoB, fbGeoC, fbFilter, fbColour0, fbColour1, fbColour2, fbExtra;
out vec4 outputColor;

const float TAU = 6.28318530718;

// Stages a variant leaves out: the engine compiles it with NO_<stage>
// defined for each stage whose controls are all at neutral (the stage table
// in engine/variants/StageTable.cpp). Without any, this is the full program.
#ifdef NO_INPUT_GEOMETRY
#define INPUT_GEOMETRY false
#else
#define INPUT_GEOMETRY true
#endif
#ifdef NO_INPUT_KALEIDOSCOPE
#define INPUT_KALEIDOSCOPE false
#else
#define INPUT_KALEIDOSCOPE true
#endif
#ifdef NO_FB2_GEOMETRY
#define FB2_GEOMETRY false
#else
#define FB2_GEOMETRY true
#endif
#ifdef NO_FB2_KALEIDOSCOPE
#define FB2_KALEIDOSCOPE false
#else
#define FB2_KALEIDOSCOPE true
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

// ---- colour ----------------------------------------------------------------

// Each component (in 0..1) to one of n levels spread evenly from 0 to 1, by
// bins of width 1 / n. A value on a level stays on it and 0 and 1 keep their
// place, so posterizing twice changes nothing and a feedback loop holds its
// levels instead of losing one on every trip.
vec3 posterize(vec3 x, float n, int on) {
    return (on != 0) ? min(floor(x * n), n - 1.0) / (n - 1.0) : x;
}

vec3 hsbInverts(vec3 hsb, int hueInvert, int saturationInvert, int brightInvert) {
    return vec3((hueInvert != 0) ? fract(hsb.x + 0.5) : hsb.x, (saturationInvert != 0) ? 1.0 - hsb.y : hsb.y,
                (brightInvert != 0) ? 1.0 - hsb.z : hsb.z);
}

// Channel and block-2 input colour: HSB attenuate (colour.xyz), posterize
// (levels colour.w), the HSB inverts, then RGB invert and solarize.
vec3 adjustColour(vec3 c, vec4 colour, int posterizeOn, int hueInvert, int saturationInvert,
                  int brightInvert, int rgbInvert, int solarize) {
    vec3 hsb = rgb2hsb(c) * colour.xyz;
    hsb = posterize(vec3(fract(hsb.x), clamp(hsb.yz, 0.0, 1.0)), colour.w, posterizeOn);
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
// (c2.xyz), hue shaper (c0.w = shaper / 2 pi), posterize (levels c1.w) and
// the HSB inverts.
vec3 feedbackColour(vec3 c, vec4 c0, vec4 c1, vec4 c2, int posterizeOn, int hueInvert, int saturationInvert,
                    int brightInvert) {
    vec3 hsb = (rgb2hsb(c) + c0.xyz) * c1.xyz;
    hsb = pow(max(vec3(fract(hsb.x), clamp(hsb.yz, 0.0, 1.0)), vec3(1.0e-6)), c2.xyz);
    hsb.x = fract(hsb.x + c0.w * sineTurn(hsb.x));
    return hsb2rgb(hsbInverts(posterize(hsb, c1.w, posterizeOn), hueInvert, saturationInvert, brightInvert));
}

// ---- temporal filters ------------------------------------------------------
// Each mixes the previous frame of the block (read at `at`) into the
// feedback: weight = amount - resonance, where amount pulls towards the past
// and resonance pushes the change since then back in, giving trails and
// ringing. They differ in where they read. Filter 1 reads where the pixel
// stands, so its trails stay in place while the feedback moves on. Filter 2
// reads one step further along the feedback's motion: the pixel reflected
// away from the point the geometry reads (2 p - geometry point), so its
// echoes run ahead of the motion, outwards in a zoom and onwards in a turn.
// Both show at the default delay of 1, where the geometry reads that same
// previous frame: a filter reading where the geometry reads would change
// nothing there.
vec3 temporalFilter(vec3 feedback, sampler2D previous, vec2 at, float weight) {
    return clamp(feedback + weight * (texture(previous, at).rgb - feedback), 0.0, 1.0);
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

void main() {
    // The block-2 input: geometry, fitted to its own pixels, filters, colour.
    vec2 texel = fbExtra.yz;
    vec2 inUv = INPUT_GEOMETRY
                    ? geometry(coords.zw, inGeoA, inGeoB, inGeoC.xy, block2InputGeoOverflow, INPUT_KALEIDOSCOPE)
                    : coords.xy;
    inUv = inUv * inFit.xy + inFit.zw;
#ifndef NO_INPUT_FILTERS
#ifndef NO_INPUT_AVERAGE
    float inRadius = filterRadius(block2InputBlurAmount, block2InputBlurRadius, block2InputSharpenAmount,
                                  block2InputSharpenRadius, block2InputScaler);
    vec3 source =
        filtered(block2InputTex, block2InputAverage, inUv, inRadius, inFilter.x, inFilter.z);
#else
    vec3 source = boosted(texture(block2InputTex, inUv).rgb, inFilter.z);
#endif
#else
    vec3 source = texture(block2InputTex, inUv).rgb;
#endif
#ifndef NO_INPUT_COLOUR
    source = adjustColour(source, vec4(inColour.xyz, abs(inColour.w)), block2InputPosterizeSwitch,
                          block2InputHueInvert, block2InputSaturationInvert, block2InputBrightInvert,
                          block2InputRGBInvert, block2InputSolarize);
#endif
    source *= (inColour.w > 0.0) ? 1.0 : 0.0;

    // The feedback layer: the delayed frame through the fb2 geometry, filters
    // and colour, then the two temporal filters against the previous frame.
#ifndef NO_FB2
    vec2 fbUv =
        FB2_GEOMETRY ? geometry(coords.zw, fbGeoA, fbGeoB, fbGeoC.xy, fb2GeoOverflow, FB2_KALEIDOSCOPE) : coords.xy;
#ifndef NO_FB2_FILTERS
#ifndef NO_FB2_AVERAGE
    float fbRadius = filterRadius(fb2BlurAmount, fb2BlurRadius, fb2SharpenAmount, fb2SharpenRadius, 1.0);
    vec3 feedback = filtered(tex0, fb2Average, fbUv, fbRadius, fbFilter.x, fbFilter.z);
#else
    vec3 feedback = boosted(texture(tex0, fbUv).rgb, fbFilter.z);
#endif
#else
    vec3 feedback = texture(tex0, fbUv).rgb;
#endif
#ifndef NO_FB2_COLOUR
    feedback = feedbackColour(feedback, fbColour0, fbColour1, fbColour2, fb2PosterizeSwitch, fb2HueInvert,
                              fb2SaturationInvert, fb2BrightInvert);
#endif
#ifndef NO_FB2_TEMPORAL1
    feedback = temporalFilter(feedback, fb2TemporalFilter, coords.xy, fbFilter.w);
#endif
#ifndef NO_FB2_TEMPORAL2
    feedback = temporalFilter(feedback, fb2TemporalFilter, clamp(2.0 * coords.xy - fbUv, 0.0, 1.0), fbExtra.x);
#endif

    vec4 key0, weights;
    vec2 edge;
    keyControls(fb2KeyValue, fb2KeyThreshold, fb2KeySoft, fb2MixAmount, fb2MixType, key0, edge, weights);
    float keyDistance;
    vec3 result = keyAndMix(source, feedback, key0, edge, weights, fb2KeyOrder, fb2MixType, fb2MixOverflow,
                            keyDistance);
#else
    vec3 result = source;
#endif
    outputColor = vec4(clamp(finite3(result), 0.0, 1.0), 1.0);
}
