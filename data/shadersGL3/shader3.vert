#version 150
// Block 3. Everything that depends on the controls alone is worked out here,
// once per corner, and handed to the fragment program as flat values: the
// software renderer would otherwise repeat it for every pixel.
uniform mat4 modelViewProjectionMatrix;
uniform sampler2D block1Output;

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
uniform int finalMixType;

uniform int matrixMixType;

uniform vec3 bgRGBIntoFgRed;
uniform vec3 bgRGBIntoFgGreen;
uniform vec3 bgRGBIntoFgBlue;

in vec4 position;
in vec2 texcoord;
// xy: the texture coordinate (v = 0 is the picture's top); zw: the same
// point in frame pixels about the centre, y down.
out vec4 coords;

flat out vec4 b1Geo0, b1Geo1, b1Geo2, b1Taps, b1Filter, b1Band0, b1Band1, b1Band2, b1Band3, b1Band4;
flat out vec4 b2Geo0, b2Geo1, b2Geo2, b2Taps, b2Filter, b2Band0, b2Band1, b2Band2, b2Band3, b2Band4;
flat out vec4 mxRed, mxGreen, mxBlue, mxWeights, finalKey0, finalKey1, finalMix;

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

// The processing size; before the first upload it falls back to the size
// of the picture being drawn.
vec2 frameSize(vec2 dim, sampler2D fallback) {
    if (dim.x >= 1.0 && dim.y >= 1.0 && dim.x <= 65536.0 && dim.y <= 65536.0) return dim;
    return max(vec2(textureSize(fallback, 0)), vec2(1.0));
}

float safeZoom(float z) {
    z = finiteOr(z, 1.0);
    if (abs(z) < 1.0e-3) z = (z < 0.0) ? -1.0e-3 : 1.0e-3;
    return z;
}

// The geometry as the fragment program applies it to a point c centred on
// the frame: per axis g2.xy is 1 (as is), -1 (flipped) or 0 (mirrored: the
// left or top half reflected onto the other); the kaleidoscope's slice
// width (0 when off: fewer than 2 slices) and its inverse in g1.zw, the
// cosine and sine of the slice angle in g2.zw; then one affine map to frame
// units: rows g0.xy and g0.zw, offset g1.xy. The map is the shear matrix
// (x stretch, x shear, y shear, y stretch), the zoom, the rotation (about
// the centre, or about the frame's top-left corner when the rotate mode is
// on) and the displacement in pixels (positive moves the picture right and
// down). The sampling point turns the other way, so the picture turns by
// +angle.
void geometry(vec2 dim, vec2 centre, vec2 displace, float zoom, float angle, vec4 shear, int rotateMode,
              float kAmount, float kSlice, int hMirror, int vMirror, int hFlip, int vFlip, out vec4 g0,
              out vec4 g1, out vec4 g2) {
    vec4 m = clamp(finite4(shear), -1.0e4, 1.0e4) / safeZoom(zoom);
    float a = mod(finite1(angle), TAU);
    vec2 r0 = vec2(cos(a), sin(a));
    vec2 r1 = vec2(-r0.y, r0.x);
    vec4 l = vec4(r0.x * m.x + r0.y * m.z, r0.x * m.y + r0.y * m.w, r1.x * m.x + r1.y * m.z,
                  r1.x * m.y + r1.y * m.w);
    vec2 pivot = (rotateMode != 0) ? -centre : vec2(0.0);
    vec2 d = vec2(bounded(displace.x, 1.0e6), bounded(displace.y, 1.0e6));
    vec2 offset = pivot - vec2(dot(r0, pivot), dot(r1, pivot)) - d + centre;
    float n = min(abs(finite1(kAmount)), 1024.0);
    float slice = mod(finite1(kSlice), TAU);
    g0 = vec4(l.xy / dim.x, l.zw / dim.y);
    g1 = vec4(offset / dim, (n >= 2.0) ? vec2(TAU / floor(n), floor(n) / TAU) : vec2(0.0));
    g2 = vec4((hMirror != 0) ? 0.0 : (hFlip != 0) ? -1.0 : 1.0, (vMirror != 0) ? 0.0 : (vFlip != 0) ? -1.0 : 1.0,
              cos(slice), sin(slice));
}

// Blur and sharpen: tap offsets along the two diagonals at each radius
// (texture units) and the amounts; boost as gain and offset about mid grey.
void filters(vec2 texel, float blurAmount, float blurRadius, float sharpenAmount, float sharpenRadius,
             float boost, out vec4 taps, out vec4 amounts) {
    taps = vec4(texel * (0.70710678 * clamp(abs(finite1(blurRadius)), 0.0, 128.0)),
                texel * (0.70710678 * clamp(abs(finite1(sharpenRadius)), 0.0, 128.0)));
    float gain = 1.0 + bounded(boost, 16.0);
    amounts = vec4(bounded(blurAmount, 16.0), bounded(sharpenAmount, 16.0), gain, 0.5 - 0.5 * gain);
}

// Posterize levels and inverse; levels below 1 (or an infinite inverse) act
// as one level.
vec2 posterize(float levels, float inverse) {
    float l = finite1(levels);
    float inv = finite1(inverse);
    if (l < 1.0 || inv <= 0.0) return vec2(1.0);
    return vec2(min(l, 65536.0), inv);
}

// Key colour and threshold; the soft edge as a slope and bias (a hard edge
// when soft is 0); mix amount as the weights of one formula for every mix
// type: (alpha a + b (beta + gamma a)) / (1 - delta b).
void keyAndMix(vec3 keyColour, float threshold, float soft, float amount, int type, out vec4 key0,
               out vec4 key1, out vec4 weights) {
    float t = bounded(threshold, 16.0);
    float s = min(abs(finite1(soft)), 16.0);
    float m = bounded(amount, 1.0e4);
    key0 = vec4(clamp(finite3(keyColour), -4.0, 4.0), t);
    key1 = vec4((s > 1.0e-4) ? 1.0 / s : 1.0e30, (s > 1.0e-4) ? 0.0 : 1.0, (m != 0.0 || t > 0.0) ? 1.0 : 0.0, 0.0);
    if (type == 1) weights = vec4(1.0, m, 0.0, 0.0);
    else if (type == 2) weights = vec4(1.0, -m, 0.0, 0.0);
    else if (type == 3) weights = vec4(1.0 - m, 0.0, m, 0.0);
    else if (type == 4) weights = vec4(1.0, 0.0, 0.0, m);
    else weights = vec4(1.0 - m, m, 0.0, 0.0);
}

// The two temporal filters: amount a pulls towards the previous frame,
// resonance r pushes the change since then back in; together that is
// current + (a - r)(previous - current).
vec4 temporalFilters(float amount1, float resonance1, float amount2, float resonance2) {
    return vec4(bounded(amount1, 16.0) - bounded(resonance1, 16.0), bounded(amount2, 16.0) - bounded(resonance2, 16.0),
                0.0, 0.0);
}

// The source's own pixels: capture = (p + crib) x scaler for p in frame
// pixels; fit.xy scales and fit.zw offsets a point in frame units, texel is
// one processing pixel in the source's texture units. False when the input
// is not open (no picture).
bool fitToSource(vec2 dim, vec2 sourceDim, vec2 crib, float scaler, out vec4 fit, out vec2 texel) {
    bool picture = sourceDim.x >= 1.0 && sourceDim.y >= 1.0 && sourceDim.x <= 65536.0 && sourceDim.y <= 65536.0;
    vec2 size = picture ? sourceDim : vec2(1.0);
    float s = bounded(scaler, 1.0e4);
    fit = vec4(dim * s / size, vec2(bounded(crib.x, 1.0e6), bounded(crib.y, 1.0e6)) * s / size);
    texel = vec2(s) / size;
    return picture;
}

vec3 hsb2rgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// A colorize band's colour, read as hue, saturation, brightness (switch
// off) or as red, green, blue (switch on).
vec3 bandColour(vec3 band, int rgb) {
    vec3 b = finite3(band);
    if (rgb != 0) return clamp(b, 0.0, 1.0);
    return hsb2rgb(vec3(fract(clamp(b.x, -1.0e4, 1.0e4)), clamp(b.yz, 0.0, 1.0)));
}

void main() {
    gl_Position = modelViewProjectionMatrix * position;
    vec2 dim = frameSize(processingDim, block1Output);
    vec2 centre = (center.x > 0.0 && center.y > 0.0 && center.x <= 65536.0 && center.y <= 65536.0) ? center
                                                                                                    : 0.5 * dim;
    coords = vec4(texcoord, texcoord * dim - centre);

    geometry(dim, centre, block1XYDisplace, block1ZDisplace, block1Rotate, block1ShearMatrix, block1RotateMode,
             block1KaleidoscopeAmount, block1KaleidoscopeSlice, block1HMirror, block1VMirror, block1HFlip, block1VFlip,
             b1Geo0, b1Geo1, b1Geo2);
    filters(1.0 / dim, block1BlurAmount, block1BlurRadius, block1SharpenAmount, block1SharpenRadius,
            block1FiltersBoost, b1Taps, b1Filter);
    b1Band0 = vec4(bandColour(block1ColorizeBand1, block1ColorizeHSB_RGB), 0.0);
    b1Band1 = vec4(bandColour(block1ColorizeBand2, block1ColorizeHSB_RGB), 0.0);
    b1Band2 = vec4(bandColour(block1ColorizeBand3, block1ColorizeHSB_RGB), 0.0);
    b1Band3 = vec4(bandColour(block1ColorizeBand4, block1ColorizeHSB_RGB), 0.0);
    b1Band4 = vec4(bandColour(block1ColorizeBand5, block1ColorizeHSB_RGB), 0.0);

    geometry(dim, centre, block2XYDisplace, block2ZDisplace, block2Rotate, block2ShearMatrix, block2RotateMode,
             block2KaleidoscopeAmount, block2KaleidoscopeSlice, block2HMirror, block2VMirror, block2HFlip, block2VFlip,
             b2Geo0, b2Geo1, b2Geo2);
    filters(1.0 / dim, block2BlurAmount, block2BlurRadius, block2SharpenAmount, block2SharpenRadius,
            block2FiltersBoost, b2Taps, b2Filter);
    b2Band0 = vec4(bandColour(block2ColorizeBand1, block2ColorizeHSB_RGB), 0.0);
    b2Band1 = vec4(bandColour(block2ColorizeBand2, block2ColorizeHSB_RGB), 0.0);
    b2Band2 = vec4(bandColour(block2ColorizeBand3, block2ColorizeHSB_RGB), 0.0);
    b2Band3 = vec4(bandColour(block2ColorizeBand4, block2ColorizeHSB_RGB), 0.0);
    b2Band4 = vec4(bandColour(block2ColorizeBand5, block2ColorizeHSB_RGB), 0.0);

    // The matrix mixer's rows of gains, and every mix type as one formula:
    // (fg weights.xyz + weights.w w) x product / (1 - red.w w), where w is
    // the background weighted by each row and the product (multiplicative
    // only, green.w) multiplies mix(1, bg, gain) along the row. All gains 0
    // leave the foreground alone.
    vec3 r = clamp(finite3(bgRGBIntoFgRed), -1.0e4, 1.0e4);
    vec3 g = clamp(finite3(bgRGBIntoFgGreen), -1.0e4, 1.0e4);
    vec3 b = clamp(finite3(bgRGBIntoFgBlue), -1.0e4, 1.0e4);
    bool matrixOn = r != vec3(0.0) || g != vec3(0.0) || b != vec3(0.0);
    vec3 rowSum = vec3(r.x + r.y + r.z, g.x + g.y + g.z, b.x + b.y + b.z);
    int type = matrixMixType;
    bool known = type >= 1 && type <= 4;
    mxRed = vec4(r, (type == 4) ? 1.0 : 0.0);
    mxGreen = vec4(g, (type == 3) ? 1.0 : 0.0);
    mxBlue = vec4(b, 0.0);
    mxWeights = vec4(known ? vec3(1.0) : 1.0 - rowSum, (type == 2) ? -1.0 : (type == 3 || type == 4) ? 0.0 : 1.0);

    keyAndMix(finalKeyValue, finalKeyThreshold, finalKeySoft, finalMixAmount, finalMixType, finalKey0, finalKey1,
              finalMix);
    // With the matrix mixer on, the final key and mix always apply.
    finalKey1.z = (matrixOn || finalKey1.z > 0.5) ? 1.0 : 0.0;
}
