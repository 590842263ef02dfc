#version 150
// Block 1. Everything that depends on the controls alone is worked out here,
// once per corner, and handed to the fragment program as flat values: the
// software renderer would otherwise repeat it for every pixel.
uniform mat4 modelViewProjectionMatrix;
uniform sampler2D tex0;

uniform vec2 processingDim;

uniform vec2 ch1Dim;
uniform float ch1Scaler = 1.0;
uniform vec2 ch1Crib;
uniform vec2 ch1XYDisplace;
uniform float ch1ZDisplace = 1.0;
uniform float ch1Rotate;
uniform vec3 ch1HSBAttenuate = vec3(1.0);
uniform float ch1Posterize = 16.0;
uniform float ch1PosterizeInvert = 0.0625;
uniform float ch1KaleidoscopeAmount;
uniform float ch1KaleidoscopeSlice;
uniform float ch1BlurAmount;
uniform float ch1BlurRadius = 1.0;
uniform float ch1SharpenAmount;
uniform float ch1SharpenRadius = 1.0;
uniform float ch1FiltersBoost;
uniform int ch1HMirror;
uniform int ch1VMirror;
uniform int ch1HFlip;
uniform int ch1VFlip;

uniform vec2 ch2Dim;
uniform float ch2Scaler = 1.0;
uniform vec2 ch2Crib;
uniform vec2 ch2XYDisplace;
uniform float ch2ZDisplace = 1.0;
uniform float ch2Rotate;
uniform vec3 ch2HSBAttenuate = vec3(1.0);
uniform float ch2Posterize = 16.0;
uniform float ch2PosterizeInvert = 0.0625;
uniform float ch2KaleidoscopeAmount;
uniform float ch2KaleidoscopeSlice;
uniform float ch2BlurAmount;
uniform float ch2BlurRadius = 1.0;
uniform float ch2SharpenAmount;
uniform float ch2SharpenRadius = 1.0;
uniform float ch2FiltersBoost;
uniform int ch2HMirror;
uniform int ch2VMirror;
uniform int ch2HFlip;
uniform int ch2VFlip;
uniform float ch2MixAmount;
uniform vec3 ch2KeyValue;
uniform float ch2KeyThreshold;
uniform float ch2KeySoft;
uniform int ch2MixType;

uniform float fb1MixAmount;
uniform vec3 fb1KeyValue;
uniform float fb1KeyThreshold;
uniform float fb1KeySoft;
uniform int fb1MixType;
uniform int fb1KeyOutlineSwitch;
uniform float fb1KeyOutlineThick;
uniform vec4 fb1KeyOutlineColor;
uniform vec2 fb1XYDisplace;
uniform float fb1ZDisplace = 1.0;
uniform float fb1Rotate;
uniform vec4 fb1ShearMatrix = vec4(1.0, 0.0, 0.0, 1.0);
uniform float fb1KaleidoscopeAmount;
uniform float fb1KaleidoscopeSlice;
uniform int fb1HMirror;
uniform int fb1VMirror;
uniform int fb1HFlip;
uniform int fb1VFlip;
uniform int fb1RotateMode;
uniform vec3 fb1HSBOffset;
uniform vec3 fb1HSBAttenuate = vec3(1.0);
uniform vec3 fb1HSBPowmap = vec3(1.0);
uniform float fb1HueShaper;
uniform float fb1Posterize = 16.0;
uniform float fb1PosterizeInvert = 0.0625;
uniform float fb1BlurAmount;
uniform float fb1BlurRadius = 1.0;
uniform float fb1SharpenAmount;
uniform float fb1SharpenRadius = 1.0;
uniform float fb1TemporalFilter1Amount;
uniform float fb1TemporalFilter1Resonance;
uniform float fb1TemporalFilter2Amount;
uniform float fb1TemporalFilter2Resonance;
uniform float fb1FiltersBoost;

in vec4 position;
in vec2 texcoord;
// xy: the texture coordinate (v = 0 is the picture's top); zw: the same
// point in frame pixels about the centre, y down.
out vec4 coords;

// Per layer: the geometry (geoA, geoB, geoC.xy: see geometry()), the blur
// and sharpen radii (geoC.zw), their amounts and the boost (filter.xyz).
// The channels: their fit to their own pixels, the HSB attenuation and
// posterize levels (colour.w, negative when the input has no picture) and
// inverse (filter.w). The feedback: HSB offset and hue shaper (colour0),
// attenuation and levels (colour1), power map and inverse (colour2), the
// temporal filters (filter.w, extra.y). The keys: colour and threshold
// (key), weights (mix), edge slope and whether on (keyEdges.xy for channel
// 2, .zw for the feedback). The outline colour and strength, its width
// (extra.x), and one over the processing size (extra.zw).
flat out vec4 ch1GeoA, ch1GeoB, ch1GeoC, ch1Filter, ch1Fit, ch1Colour;
flat out vec4 ch2GeoA, ch2GeoB, ch2GeoC, ch2Filter, ch2Fit, ch2Colour;
flat out vec4 fbGeoA, fbGeoB, fbGeoC, fbFilter, fbColour0, fbColour1, fbColour2;
flat out vec4 ch2Key, ch2Mix, fbKey, fbMix, fbOutline, keyEdges, fbExtra;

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
// the frame. g0 and g1.xy: one affine map to frame units (rows g0.xy and
// g0.zw, offset g1.xy) made of the shear matrix (x stretch, x shear, y
// shear, y stretch), the zoom, the rotation (about the centre, or about the
// frame's top-left corner when the rotate mode is on) and the displacement
// in pixels (positive moves the picture right and down); the sampling point
// turns the other way, so the picture turns by +angle. g1.z: the
// kaleidoscope's slice width (0 when off: fewer than 2 slices); g1.w: per
// axis 1 (as is), -1 (flipped) or 0 (mirrored: the left or top half
// reflected onto the other), packed as (x + 1) + 3 (y + 1). turn: the
// cosine and sine of the slice angle.
void geometry(vec2 dim, vec2 centre, vec2 displace, float zoom, float angle, vec4 shear, int rotateMode,
              float kAmount, float kSlice, int hMirror, int vMirror, int hFlip, int vFlip, out vec4 g0,
              out vec4 g1, out vec2 turn) {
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
    float x = (hMirror != 0) ? 0.0 : (hFlip != 0) ? -1.0 : 1.0;
    float y = (vMirror != 0) ? 0.0 : (vFlip != 0) ? -1.0 : 1.0;
    g0 = vec4(l.xy / dim.x, l.zw / dim.y);
    g1 = vec4(offset / dim, (n >= 2.0) ? TAU / floor(n) : 0.0, (x + 1.0) + 3.0 * (y + 1.0));
    turn = vec2(cos(slice), sin(slice));
}

// Blur and sharpen share one smooth local average: blur mixes towards it and
// sharpen pushes away from it, so the picture moves towards it by blur -
// sharpen (amounts.x). Its radius (radii.x, in processing pixels) is the
// blur radius, the sharpen radius, or their mean weighted by the amounts
// when both are on. Boost: a saturation gain (amounts.z; 0 turns the picture
// grey).
void filters(float blurAmount, float blurRadius, float sharpenAmount, float sharpenRadius, float boost,
             out vec2 radii, out vec3 amounts) {
    float b = bounded(blurAmount, 16.0);
    float s = bounded(sharpenAmount, 16.0);
    float rb = clamp(abs(finite1(blurRadius)), 0.0, 128.0);
    float rs = clamp(abs(finite1(sharpenRadius)), 0.0, 128.0);
    float w = abs(b) + abs(s);
    radii = vec2((w > 0.0) ? (abs(b) * rb + abs(s) * rs) / w : rb, 0.0);
    amounts = vec3(b - s, 0.0, max(1.0 + bounded(boost, 16.0), 0.0));
}

// Posterize: the level count rounded to a whole number, at least 2 (black
// and white). The panel's counts are rarely whole (3.9999998 is meant as 4).
// The inverse stands in when the count is not a finite number.
float posterizeLevels(float levels, float inverse) {
    float l = (abs(levels) <= 1.0e30) ? levels : 1.0 / max(abs(finite1(inverse)), 1.0e-4);
    return clamp(floor(l + 0.5), 2.0, 256.0);
}

// Key colour and threshold; the soft edge's slope (1e30: a hard edge when
// soft is 0) and whether the layer is on; mix amount as the weights of one
// formula for every mix type: (alpha a + b (beta + gamma a)) / (1 - delta b).
void keyAndMix(vec3 keyColour, float threshold, float soft, float amount, int type, out vec4 key0,
               out vec2 edge, out vec4 weights) {
    float t = bounded(threshold, 16.0);
    float s = min(abs(finite1(soft)), 16.0);
    float m = bounded(amount, 1.0e4);
    key0 = vec4(clamp(finite3(keyColour), -4.0, 4.0), t);
    edge = vec2((s > 1.0e-4) ? 1.0 / s : 1.0e30, (m != 0.0 || t > 0.0) ? 1.0 : 0.0);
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
// pixels; fit.xy scales and fit.zw offsets a point in frame units. False
// when the input is not open (no picture).
bool fitToSource(vec2 dim, vec2 sourceDim, vec2 crib, float scaler, out vec4 fit) {
    bool picture = sourceDim.x >= 1.0 && sourceDim.y >= 1.0 && sourceDim.x <= 65536.0 && sourceDim.y <= 65536.0;
    vec2 size = picture ? sourceDim : vec2(1.0);
    float s = bounded(scaler, 1.0e4);
    fit = vec4(dim * s / size, vec2(bounded(crib.x, 1.0e6), bounded(crib.y, 1.0e6)) * s / size);
    return picture;
}

void main() {
    gl_Position = modelViewProjectionMatrix * position;
    vec2 dim = frameSize(processingDim, tex0);
    vec2 centre = 0.5 * dim;
    coords = vec4(texcoord, texcoord * dim - centre);

    vec2 turn, radii, edge;
    vec3 amounts;
    geometry(dim, centre, ch1XYDisplace, ch1ZDisplace, ch1Rotate, vec4(1.0, 0.0, 0.0, 1.0), 0,
             ch1KaleidoscopeAmount, ch1KaleidoscopeSlice, ch1HMirror, ch1VMirror,
             ch1HFlip, ch1VFlip, ch1GeoA, ch1GeoB, turn);
    bool ch1Picture = fitToSource(dim, ch1Dim, ch1Crib, ch1Scaler, ch1Fit);
    filters(ch1BlurAmount, ch1BlurRadius, ch1SharpenAmount, ch1SharpenRadius, ch1FiltersBoost, radii, amounts);
    float ch1Levels = posterizeLevels(ch1Posterize, ch1PosterizeInvert);
    ch1GeoC = vec4(turn, radii);
    ch1Filter = vec4(amounts, 0.0);
    ch1Colour = vec4(clamp(finite3(ch1HSBAttenuate), -1.0e4, 1.0e4), ch1Picture ? ch1Levels : -ch1Levels);

    geometry(dim, centre, ch2XYDisplace, ch2ZDisplace, ch2Rotate, vec4(1.0, 0.0, 0.0, 1.0), 0,
             ch2KaleidoscopeAmount, ch2KaleidoscopeSlice, ch2HMirror, ch2VMirror,
             ch2HFlip, ch2VFlip, ch2GeoA, ch2GeoB, turn);
    bool ch2Picture = fitToSource(dim, ch2Dim, ch2Crib, ch2Scaler, ch2Fit);
    filters(ch2BlurAmount, ch2BlurRadius, ch2SharpenAmount, ch2SharpenRadius, ch2FiltersBoost, radii, amounts);
    float ch2Levels = posterizeLevels(ch2Posterize, ch2PosterizeInvert);
    ch2GeoC = vec4(turn, radii);
    ch2Filter = vec4(amounts, 0.0);
    ch2Colour = vec4(clamp(finite3(ch2HSBAttenuate), -1.0e4, 1.0e4), ch2Picture ? ch2Levels : -ch2Levels);
    keyAndMix(ch2KeyValue, ch2KeyThreshold, ch2KeySoft, ch2MixAmount, ch2MixType, ch2Key, edge, ch2Mix);
    keyEdges.xy = edge;

    geometry(dim, centre, fb1XYDisplace, fb1ZDisplace, fb1Rotate, fb1ShearMatrix, fb1RotateMode,
             fb1KaleidoscopeAmount, fb1KaleidoscopeSlice, fb1HMirror, fb1VMirror, fb1HFlip, fb1VFlip, fbGeoA, fbGeoB,
             turn);
    filters(fb1BlurAmount, fb1BlurRadius, fb1SharpenAmount, fb1SharpenRadius, fb1FiltersBoost, radii, amounts);
    float fbLevels = posterizeLevels(fb1Posterize, fb1PosterizeInvert);
    vec4 temporal = temporalFilters(fb1TemporalFilter1Amount, fb1TemporalFilter1Resonance, fb1TemporalFilter2Amount,
                                    fb1TemporalFilter2Resonance);
    fbGeoC = vec4(turn, radii);
    fbFilter = vec4(amounts, temporal.x);
    fbColour0 = vec4(clamp(finite3(fb1HSBOffset), -1.0e4, 1.0e4), bounded(fb1HueShaper, 1.0e4) / TAU);
    fbColour1 = vec4(clamp(finite3(fb1HSBAttenuate), -1.0e4, 1.0e4), fbLevels);
    fbColour2 = vec4(clamp(finite3(fb1HSBPowmap), 0.0, 64.0), 0.0);
    keyAndMix(fb1KeyValue, fb1KeyThreshold, fb1KeySoft, fb1MixAmount, fb1MixType, fbKey, edge, fbMix);
    keyEdges.zw = edge;
    // The key's edge: its width, and the outline colour with its alpha as
    // the strength (0 when the outline or the feedback layer is off).
    fbExtra = vec4(min(abs(finite1(fb1KeyOutlineThick)), 2.0), temporal.y, 1.0 / dim);
    vec4 outline = clamp(finite4(fb1KeyOutlineColor), 0.0, 1.0);
    fbOutline = vec4(outline.rgb, (fb1KeyOutlineSwitch != 0) ? outline.a * edge.y : 0.0);
}
