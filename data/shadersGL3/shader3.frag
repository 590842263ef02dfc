#version 150
// Block 3: blocks 1 and 2 of this frame, each through its geometry, filters
// and colorize, combined by the RGB matrix mixer (block 1 the foreground)
// and the final key and mix. The geometry drawn (tex0) only carries the
// frame's texture coordinates.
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

// A band's colour, read as hue, saturation, brightness (switch off) or as
// red, green, blue (switch on).
vec3 bandColour(vec3 band, int rgb) {
    vec3 b = finite3(band);
    if (rgb != 0) return clamp(b, 0.0, 1.0);
    return hsb2rgb(vec3(fract(clamp(b.x, -1.0e4, 1.0e4)), clamp(b.yz, 0.0, 1.0)));
}

// Brightness split into five bands, each mapped to its colour, blending
// between neighbouring bands.
vec3 colorize(vec3 c, int rgb, vec3 b1, vec3 b2, vec3 b3, vec3 b4, vec3 b5) {
    float t = clamp(max(c.r, max(c.g, c.b)), 0.0, 1.0) * 4.0;
    float i = min(floor(t), 3.0);
    float f = t - i;
    vec3 lo = (i < 1.0) ? b1 : (i < 2.0) ? b2 : (i < 3.0) ? b3 : b4;
    vec3 hi = (i < 1.0) ? b2 : (i < 2.0) ? b3 : (i < 3.0) ? b4 : b5;
    return mix(bandColour(lo, rgb), bandColour(hi, rgb), f);
}

// Each of the foreground's red, green and blue receives the background's RGB
// weighted by its row of gains, combined by the mix type and overflow. All
// gains 0 leave the foreground alone.
vec3 matrixMixer(vec3 fg, vec3 bg, vec3 gr, vec3 gg, vec3 gb, int type, int overflowMode) {
    vec3 r = clamp(finite3(gr), -1.0e4, 1.0e4);
    vec3 g = clamp(finite3(gg), -1.0e4, 1.0e4);
    vec3 b = clamp(finite3(gb), -1.0e4, 1.0e4);
    if (r == vec3(0.0) && g == vec3(0.0) && b == vec3(0.0)) return fg;
    vec3 weighted = vec3(dot(r, bg), dot(g, bg), dot(b, bg));
    vec3 result;
    if (type == 1) {
        result = fg + weighted;
    } else if (type == 2) {
        result = abs(fg - weighted);
    } else if (type == 3) {
        vec3 fr = mix(vec3(1.0), bg, r), fgn = mix(vec3(1.0), bg, g), fb = mix(vec3(1.0), bg, b);
        result = fg * vec3(fr.x * fr.y * fr.z, fgn.x * fgn.y * fgn.z, fb.x * fb.y * fb.z);
    } else if (type == 4) {
        vec3 d = 1.0 - weighted;
        d = mix(d, sign(d + 1.0e-9) * 1.0 / 256.0, vec3(lessThan(abs(d), vec3(1.0 / 256.0))));
        result = fg / d;
    } else {
        result = fg + weighted - fg * vec3(r.x + r.y + r.z, g.x + g.y + g.z, b.x + b.y + b.z);
    }
    return overflowColour(result, overflowMode);
}

// block1: geometry about the centre, filters, then colorize.
vec3 block1Layer(vec2 p, vec2 dim, vec2 centre) {
    vec2 uv = frameGeometry(p, dim, centre, block1XYDisplace, block1ZDisplace, block1Rotate, block1ShearMatrix,
                            block1KaleidoscopeAmount, block1KaleidoscopeSlice, block1HMirror, block1VMirror, block1HFlip,
                            block1VFlip, block1RotateMode, block1GeoOverflow);
    vec3 c = filteredSample(block1Output, uv, 1.0 / dim, block1BlurAmount, block1BlurRadius, block1SharpenAmount, block1SharpenRadius,
                            block1FiltersBoost);
    if (block1ColorizeSwitch != 0)
        c = colorize(c, block1ColorizeHSB_RGB, block1ColorizeBand1, block1ColorizeBand2, block1ColorizeBand3, block1ColorizeBand4,
                     block1ColorizeBand5);
    return c;
}

// block2: geometry about the centre, filters, then colorize.
vec3 block2Layer(vec2 p, vec2 dim, vec2 centre) {
    vec2 uv = frameGeometry(p, dim, centre, block2XYDisplace, block2ZDisplace, block2Rotate, block2ShearMatrix,
                            block2KaleidoscopeAmount, block2KaleidoscopeSlice, block2HMirror, block2VMirror, block2HFlip,
                            block2VFlip, block2RotateMode, block2GeoOverflow);
    vec3 c = filteredSample(block2Output, uv, 1.0 / dim, block2BlurAmount, block2BlurRadius, block2SharpenAmount, block2SharpenRadius,
                            block2FiltersBoost);
    if (block2ColorizeSwitch != 0)
        c = colorize(c, block2ColorizeHSB_RGB, block2ColorizeBand1, block2ColorizeBand2, block2ColorizeBand3, block2ColorizeBand4,
                     block2ColorizeBand5);
    return c;
}

void main() {
    vec2 dim = frameSize(processingDim, block1Output);
    vec2 centre = (center.x > 0.0 && center.y > 0.0 && center.x <= 65536.0 && center.y <= 65536.0) ? center
                                                                                                    : 0.5 * dim;
    vec2 p = texCoordVarying * dim;

    vec3 result = block1Layer(p, dim, centre);
    bool matrixOn = finite3(bgRGBIntoFgRed) != vec3(0.0) || finite3(bgRGBIntoFgGreen) != vec3(0.0) ||
                    finite3(bgRGBIntoFgBlue) != vec3(0.0);
    if (matrixOn || layerNeeded(finalMixAmount, finalKeyThreshold)) {
        vec3 block2 = block2Layer(p, dim, centre);
        result = matrixMixer(result, block2, bgRGBIntoFgRed, bgRGBIntoFgGreen, bgRGBIntoFgBlue, matrixMixType,
                             matrixMixOverflow);
        result = keyAndMix(result, block2, finalKeyValue, finalKeyThreshold, finalKeySoft, finalKeyOrder,
                           finalMixAmount, finalMixType, finalMixOverflow);
    }
    outputColor = finalColour(result);
}
