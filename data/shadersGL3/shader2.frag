#version 150
// Block 2: the selected input (block 1, or a capture input) fitted and
// adjusted, keyed and mixed with the second feedback loop (the delayed frame
// of block 2 drawn as the geometry, tex0).
uniform sampler2D tex0;
uniform vec2 processingDim;

uniform sampler2D block2InputTex;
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

in vec2 texCoordVarying;
out vec4 outputColor;

const float TAU = 6.28318530718;

// Uniforms can hold anything a preset or a mutation leaves behind. NaN and
// infinities become 0 (or the fallback), huge values are bounded.
float finiteOr(float x, float fallback) {
    return (abs(x) <= 1.0e30) ? x : fallback;
}
float finite1(float x) { return finiteOr(x, 0.0); }
vec2 finite2(vec2 v) { return vec2(finite1(v.x), finite1(v.y)); }
vec3 finite3(vec3 v) { return vec3(finite1(v.x), finite1(v.y), finite1(v.z)); }
vec4 finite4(vec4 v) { return vec4(finite1(v.x), finite1(v.y), finite1(v.z), finite1(v.w)); }
float bounded(float x, float limit) { return clamp(finite1(x), -limit, limit); }

vec3 rgb2hsb(vec3 c) {
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 hsb2rgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// The processing size; before the first upload it falls back to the size
// of the picture being drawn.
vec2 frameSize(vec2 dim, sampler2D fallback) {
    if (dim.x >= 1.0 && dim.y >= 1.0 && dim.x <= 65536.0 && dim.y <= 65536.0) return dim;
    return max(vec2(textureSize(fallback, 0)), vec2(1.0));
}

// ---- geometry ------------------------------------------------------------
// All geometry works on the sampling point: for an output pixel it finds
// where in the source to read. c is centred on the frame, y down.

vec2 flipAndMirror(vec2 c, int hMirror, int vMirror, int hFlip, int vFlip) {
    if (hFlip != 0) c.x = -c.x;
    if (vFlip != 0) c.y = -c.y;
    // Mirror: the left (top) half is reflected onto the right (bottom) half.
    if (hMirror != 0) c.x = -abs(c.x);
    if (vMirror != 0) c.y = -abs(c.y);
    return c;
}

// |amount| mirrored slices about the centre (0 and 1 are off), turned by slice.
vec2 kaleidoscope(vec2 c, float amount, float slice) {
    float n = min(abs(finite1(amount)), 1024.0);
    float r = length(c);
    if (n < 2.0 || r < 1.0e-4) return c;
    float s = mod(finite1(slice), TAU);
    float segment = TAU / floor(n);
    float a = mod(atan(c.y, c.x) - s, segment);
    a = min(a, segment - a) + s;
    return r * vec2(cos(a), sin(a));
}

vec2 rotated(vec2 c, float angle) {
    float a = mod(finite1(angle), TAU);
    float cs = cos(a), sn = sin(a);
    // The sampling point turns the other way, so the picture turns by +angle.
    return vec2(cs * c.x + sn * c.y, -sn * c.x + cs * c.y);
}

float safeZoom(float z) {
    z = finiteOr(z, 1.0);
    if (abs(z) < 1.0e-3) z = (z < 0.0) ? -1.0e-3 : 1.0e-3;
    return z;
}

// Coordinates that leave the frame: 0 clamp to the edge pixels, 1 toroid
// (wrap around), 2 mirror (reflect back). uv is in frame units.
vec2 overflow(vec2 uv, int mode) {
    uv = clamp(uv, vec2(-1.0e5), vec2(1.0e5));
    if (mode == 1) return fract(uv);
    if (mode == 2) return 1.0 - abs(mod(uv, 2.0) - 1.0);
    return clamp(uv, 0.0, 1.0);
}

// Channel and block-2 input geometry: flips, mirrors, kaleidoscope, zoom and
// rotation about the centre, then displacement in pixels (positive moves the
// picture right and down). Returns the sampling point in frame units.
vec2 inputGeometry(vec2 p, vec2 dim, vec2 displace, float zoom, float angle, float kAmount, float kSlice,
                   int hMirror, int vMirror, int hFlip, int vFlip, int overflowMode) {
    vec2 c = flipAndMirror(p - 0.5 * dim, hMirror, vMirror, hFlip, vFlip);
    c = kaleidoscope(c, kAmount, kSlice);
    c = rotated(c / safeZoom(zoom), angle);
    c -= vec2(bounded(displace.x, 1.0e6), bounded(displace.y, 1.0e6));
    return overflow((c + 0.5 * dim) / dim, overflowMode);
}

// Feedback and block geometry: as above with the shear matrix (x stretch,
// x shear, y shear, y stretch) applied to the centred point, and a rotate
// mode: off turns about the centre, on about the frame's top-left corner.
vec2 frameGeometry(vec2 p, vec2 dim, vec2 centre, vec2 displace, float zoom, float angle, vec4 shear,
                   float kAmount, float kSlice, int hMirror, int vMirror, int hFlip, int vFlip, int rotateMode,
                   int overflowMode) {
    vec2 c = flipAndMirror(p - centre, hMirror, vMirror, hFlip, vFlip);
    c = kaleidoscope(c, kAmount, kSlice);
    vec4 m = vec4(bounded(shear.x, 1.0e4), bounded(shear.y, 1.0e4), bounded(shear.z, 1.0e4),
                  bounded(shear.w, 1.0e4));
    c = vec2(m.x * c.x + m.y * c.y, m.z * c.x + m.w * c.y);
    c /= safeZoom(zoom);
    vec2 pivot = (rotateMode != 0) ? -centre : vec2(0.0);
    c = pivot + rotated(c - pivot, angle);
    c -= vec2(bounded(displace.x, 1.0e6), bounded(displace.y, 1.0e6));
    return overflow((c + centre) / dim, overflowMode);
}

// ---- filters ---------------------------------------------------------------
// Two taps for each filter at its radius, on opposite sides of the pixel:
// blur mixes towards their mean, sharpen adds amount x (pixel - their mean).
// Blur reads along one diagonal and sharpen along the other, and the
// diagonals swap from one pixel to the next, so the filters act evenly in
// every direction and repeated passes (feedback) do not smear one way.
// Radii are in processing pixels; texel converts them to texture units.
// Boost is a contrast gain about mid grey (0 leaves it alone).
vec3 filteredSample(sampler2D t, vec2 uv, vec2 texel, float blurAmount, float blurRadius, float sharpenAmount,
                    float sharpenRadius, float boost) {
    vec3 c0 = texture(t, uv).rgb;
    float turn = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0) * 2.0 - 1.0;
    vec2 diagonal = vec2(0.70710678, 0.70710678 * turn);
    vec2 ob = texel * diagonal * clamp(abs(finite1(blurRadius)), 0.0, 128.0);
    vec2 os = texel * vec2(-diagonal.y, diagonal.x) * clamp(abs(finite1(sharpenRadius)), 0.0, 128.0);
    vec3 blurMean = 0.5 * (texture(t, uv + ob).rgb + texture(t, uv - ob).rgb);
    vec3 sharpenMean = 0.5 * (texture(t, uv + os).rgb + texture(t, uv - os).rgb);
    vec3 c = mix(c0, blurMean, bounded(blurAmount, 16.0)) + bounded(sharpenAmount, 16.0) * (c0 - sharpenMean);
    c = (c - 0.5) * (1.0 + bounded(boost, 16.0)) + 0.5;
    return clamp(c, 0.0, 1.0);
}

// ---- colour ----------------------------------------------------------------

// floor(x * levels) * inverse; levels below 1 (or an infinite inverse) act as
// one level.
vec3 posterize(vec3 x, float levels, float inverse) {
    float l = finite1(levels);
    float inv = finite1(inverse);
    if (l < 1.0 || inv <= 0.0) {
        l = 1.0;
        inv = 1.0;
    }
    l = min(l, 65536.0);
    return clamp(floor(x * l) * inv, 0.0, 1.0);
}

vec3 hsbInverts(vec3 hsb, int hueInvert, int saturationInvert, int brightInvert) {
    if (hueInvert != 0) hsb.x = fract(hsb.x + 0.5);
    if (saturationInvert != 0) hsb.y = 1.0 - hsb.y;
    if (brightInvert != 0) hsb.z = 1.0 - hsb.z;
    return hsb;
}

// Channel and block-2 input colour: HSB attenuate, posterize, the HSB
// inverts, then RGB invert and solarize.
vec3 adjustColour(vec3 c, vec3 attenuate, float levels, float inverse, int posterizeOn, int hueInvert,
                  int saturationInvert, int brightInvert, int rgbInvert, int solarize) {
    vec3 att = finite3(attenuate);
    if (att != vec3(1.0) || posterizeOn != 0 || hueInvert != 0 || saturationInvert != 0 || brightInvert != 0) {
        vec3 hsb = rgb2hsb(c) * clamp(att, -1.0e4, 1.0e4);
        hsb = vec3(fract(hsb.x), clamp(hsb.yz, 0.0, 1.0));
        if (posterizeOn != 0) hsb = posterize(hsb, levels, inverse);
        hsb = hsbInverts(hsb, hueInvert, saturationInvert, brightInvert);
        c = hsb2rgb(vec3(fract(hsb.x), clamp(hsb.yz, 0.0, 1.0)));
    }
    if (rgbInvert != 0) c = 1.0 - c;
    if (solarize != 0) c = mix(c, 1.0 - c, step(vec3(0.5), c));
    return clamp(c, 0.0, 1.0);
}

// Feedback colour: HSB offset, attenuate, power map, hue shaper, posterize
// and the HSB inverts.
vec3 feedbackColour(vec3 c, vec3 offset, vec3 attenuate, vec3 powmap, float hueShaper, float levels,
                    float inverse, int posterizeOn, int hueInvert, int saturationInvert, int brightInvert) {
    vec3 off = clamp(finite3(offset), -1.0e4, 1.0e4);
    vec3 att = clamp(finite3(attenuate), -1.0e4, 1.0e4);
    vec3 pw = clamp(finite3(powmap), 0.0, 64.0);
    float shaper = bounded(hueShaper, 1.0e4);
    if (off == vec3(0.0) && att == vec3(1.0) && pw == vec3(1.0) && shaper == 0.0 && posterizeOn == 0 &&
        hueInvert == 0 && saturationInvert == 0 && brightInvert == 0)
        return c;
    vec3 hsb = rgb2hsb(c) + off;
    hsb *= att;
    hsb = vec3(fract(hsb.x), clamp(hsb.yz, 0.0, 1.0));
    hsb = pow(max(hsb, vec3(1.0e-6)), pw);
    hsb.x = fract(hsb.x + shaper * sin(hsb.x * TAU) / TAU);
    hsb.yz = clamp(hsb.yz, 0.0, 1.0);
    if (posterizeOn != 0) hsb = posterize(hsb, levels, inverse);
    hsb = hsbInverts(hsb, hueInvert, saturationInvert, brightInvert);
    return clamp(hsb2rgb(vec3(fract(hsb.x), clamp(hsb.yz, 0.0, 1.0))), 0.0, 1.0);
}

// ---- key and mix -------------------------------------------------------------

// Results outside 0..1: 0 clamp, 1 wrap (fractional part), 2 foldover (reflect).
vec3 overflowColour(vec3 x, int mode) {
    x = clamp(finite3(x), -1.0e4, 1.0e4);
    if (mode == 1) return mix(x, fract(x), vec3(lessThan(x, vec3(0.0))) + vec3(greaterThan(x, vec3(1.0))));
    if (mode == 2) return 1.0 - abs(mod(x, 2.0) - 1.0);
    return clamp(x, 0.0, 1.0);
}

// 0 linear fade, 1 additive, 2 difference, 3 multiplicative, 4 dodge.
vec3 mixLayers(vec3 a, vec3 b, float m, int type) {
    if (type == 1) return a + m * b;
    if (type == 2) return abs(a - m * b);
    if (type == 3) return a * mix(vec3(1.0), b, m);
    if (type == 4) {
        vec3 d = 1.0 - m * b;
        d = mix(d, sign(d + 1.0e-9) * 1.0 / 256.0, vec3(lessThan(abs(d), vec3(1.0 / 256.0))));
        return a / d;
    }
    return a + m * (b - a);
}

// 1 where the layer is kept, 0 where its colour lies within threshold of the
// key colour (RGB distance, up to the square root of 3), soft widening the
// edge into a ramp.
float keyAlpha(vec3 layer, vec3 keyColour, float threshold, float soft) {
    float d = distance(layer, clamp(finite3(keyColour), -4.0, 4.0));
    float t = bounded(threshold, 16.0);
    float s = min(abs(finite1(soft)), 16.0);
    if (s > 1.0e-4) return smoothstep(t, t + s, d);
    return (d >= t) ? 1.0 : 0.0;
}

// a and b mixed by amount; then key order 0 cuts a's pixels near the key
// colour out and b fills them, order 1 cuts b's out of the mix and a fills them.
vec3 keyAndMix(vec3 a, vec3 b, vec3 keyColour, float threshold, float soft, int order, float amount, int type,
               int overflowMode) {
    vec3 mixed = overflowColour(mixLayers(a, b, bounded(amount, 1.0e4), type), overflowMode);
    if (order == 1) return mix(a, mixed, keyAlpha(b, keyColour, threshold, soft));
    return mix(b, mixed, keyAlpha(a, keyColour, threshold, soft));
}

bool layerNeeded(float amount, float threshold) {
    return bounded(amount, 1.0e4) != 0.0 || bounded(threshold, 16.0) > 0.0;
}

// The source texture's own pixels: capture = (p + crib) x scaler, for a
// point given in frame units. texel is one processing pixel in texture units.
vec2 fitToSource(vec2 uvFrame, vec2 dim, vec2 sourceDim, vec2 crib, float scaler, out vec2 texel) {
    float s = bounded(scaler, 1.0e4);
    texel = vec2(s) / sourceDim;
    return (uvFrame * dim + vec2(bounded(crib.x, 1.0e6), bounded(crib.y, 1.0e6))) * s / sourceDim;
}

bool hasPicture(vec2 sourceDim) {
    return sourceDim.x >= 1.0 && sourceDim.y >= 1.0 && sourceDim.x <= 65536.0 && sourceDim.y <= 65536.0;
}

vec4 finalColour(vec3 c) {
    return vec4(clamp(finite3(c), 0.0, 1.0), 1.0);
}

// block2Input: fitted to the frame, then geometry, filters and colour.
vec3 block2InputLayer(vec2 p, vec2 dim) {
    if (!hasPicture(block2InputDim)) return vec3(0.0);
    vec2 uv = inputGeometry(p, dim, block2InputXYDisplace, block2InputZDisplace, block2InputRotate, block2InputKaleidoscopeAmount,
                            block2InputKaleidoscopeSlice, block2InputHMirror, block2InputVMirror, block2InputHFlip, block2InputVFlip, block2InputGeoOverflow);
    vec2 texel;
    vec2 src = fitToSource(uv, dim, block2InputDim, block2InputCrib, block2InputScaler, texel);
    vec3 c = filteredSample(block2InputTex, src, texel, block2InputBlurAmount, block2InputBlurRadius, block2InputSharpenAmount, block2InputSharpenRadius,
                            block2InputFiltersBoost);
    return adjustColour(c, block2InputHSBAttenuate, block2InputPosterize, block2InputPosterizeInvert, block2InputPosterizeSwitch, block2InputHueInvert,
                        block2InputSaturationInvert, block2InputBrightInvert, block2InputRGBInvert, block2InputSolarize);
}

// One temporal filter: amount pulls towards the previous frame (1 is all of
// it), resonance pushes the change since then back in.
vec3 temporalFilter(vec3 current, vec3 previous, float amount, float resonance) {
    float a = bounded(amount, 16.0);
    float r = bounded(resonance, 16.0);
    return clamp(mix(current, previous, a) + r * (current - previous), 0.0, 1.0);
}

// The feedback layer: the delayed frame (tex0) through the fb2 geometry,
// filters and colour, then the two temporal filters against the previous
// frame: the first at the same pixel, the second where the geometry reads,
// so its trails follow the feedback's motion.
vec3 fb2Layer(vec2 p, vec2 dim) {
    vec2 uv = frameGeometry(p, dim, 0.5 * dim, fb2XYDisplace, fb2ZDisplace, fb2Rotate, fb2ShearMatrix,
                            fb2KaleidoscopeAmount, fb2KaleidoscopeSlice, fb2HMirror, fb2VMirror, fb2HFlip,
                            fb2VFlip, fb2RotateMode, fb2GeoOverflow);
    vec3 c = filteredSample(tex0, uv, 1.0 / dim, fb2BlurAmount, fb2BlurRadius, fb2SharpenAmount, fb2SharpenRadius,
                            fb2FiltersBoost);
    c = feedbackColour(c, fb2HSBOffset, fb2HSBAttenuate, fb2HSBPowmap, fb2HueShaper, fb2Posterize,
                       fb2PosterizeInvert, fb2PosterizeSwitch, fb2HueInvert, fb2SaturationInvert, fb2BrightInvert);
    if (bounded(fb2TemporalFilter1Amount, 16.0) != 0.0 || bounded(fb2TemporalFilter1Resonance, 16.0) != 0.0)
        c = temporalFilter(c, texture(fb2TemporalFilter, texCoordVarying).rgb, fb2TemporalFilter1Amount,
                           fb2TemporalFilter1Resonance);
    if (bounded(fb2TemporalFilter2Amount, 16.0) != 0.0 || bounded(fb2TemporalFilter2Resonance, 16.0) != 0.0)
        c = temporalFilter(c, texture(fb2TemporalFilter, uv).rgb, fb2TemporalFilter2Amount, fb2TemporalFilter2Resonance);
    return c;
}

void main() {
    vec2 dim = frameSize(processingDim, tex0);
    vec2 p = texCoordVarying * dim;

    vec3 result = block2InputLayer(p, dim);
    if (layerNeeded(fb2MixAmount, fb2KeyThreshold))
        result = keyAndMix(result, fb2Layer(p, dim), fb2KeyValue, fb2KeyThreshold, fb2KeySoft, fb2KeyOrder,
                           fb2MixAmount, fb2MixType, fb2MixOverflow);
    outputColor = finalColour(result);
}
