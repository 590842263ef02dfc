#version 150
// Block 1. What depends on the controls alone and costs more than a few
// selects is worked out here, once per corner, and handed to the fragment
// program as flat values: the software renderer would otherwise repeat it
// for every pixel.
uniform mat4 modelViewProjectionMatrix;
uniform sampler2D tex0;

uniform vec2 processingDim;

uniform vec2 ch1Dim;
uniform float ch1Scaler = 1.0;
uniform vec2 ch1Crib;
uniform vec2 ch1XYDisplace;
uniform float ch1ZDisplace = 1.0;
uniform float ch1Rotate;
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

// Per layer: the geometry (geoA, geoB, geoC.xy: see geometry()), the radius
// of the blur and sharpen average (geoC.z) and the posterize levels (geoC.w;
// for a channel, negative when its input has no picture). The filters'
// weight and boost gain (see filters()): channel 1 in amounts.xy, channel 2
// in amounts.zw, the feedback in fbFilter.xy with the temporal filters'
// weights in fbFilter.zw. The channels' fit to their own pixels (fit), and
// one over the processing size (texel). OpenGL 3.2 promises 64 output
// components: the colour, key and outline controls, a few selects each, are
// read by the fragment program itself.
flat out vec4 ch1GeoA, ch1GeoB, ch1GeoC, ch1Fit;
flat out vec4 ch2GeoA, ch2GeoB, ch2GeoC, ch2Fit;
flat out vec4 fbGeoA, fbGeoB, fbGeoC, fbFilter;
flat out vec4 amounts;
flat out vec2 texel;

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
// sharpen (the weight, y). Its radius (x, in processing pixels) is the blur
// radius, the sharpen radius, or their mean weighted by the amounts when both
// are on. Boost: a saturation gain (z; 0 turns the picture grey).
vec3 filters(float blurAmount, float blurRadius, float sharpenAmount, float sharpenRadius, float boost) {
    float b = bounded(blurAmount, 16.0);
    float s = bounded(sharpenAmount, 16.0);
    float rb = clamp(abs(finite1(blurRadius)), 0.0, 128.0);
    float rs = clamp(abs(finite1(sharpenRadius)), 0.0, 128.0);
    float w = abs(b) + abs(s);
    return vec3((w > 0.0) ? (abs(b) * rb + abs(s) * rs) / w : rb, b - s, max(1.0 + bounded(boost, 16.0), 0.0));
}

// Posterize: the level count rounded to a whole number, at least 2 (black
// and white). The panel's counts are rarely whole (3.9999998 is meant as 4).
// The inverse stands in when the count is not a finite number.
float posterizeLevels(float levels, float inverse) {
    float l = (abs(levels) <= 1.0e30) ? levels : 1.0 / max(abs(finite1(inverse)), 1.0e-4);
    return clamp(floor(l + 0.5), 2.0, 256.0);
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
    texel = 1.0 / dim;

    vec2 turn;
    geometry(dim, centre, ch1XYDisplace, ch1ZDisplace, ch1Rotate, vec4(1.0, 0.0, 0.0, 1.0), 0,
             ch1KaleidoscopeAmount, ch1KaleidoscopeSlice, ch1HMirror, ch1VMirror,
             ch1HFlip, ch1VFlip, ch1GeoA, ch1GeoB, turn);
    bool ch1Picture = fitToSource(dim, ch1Dim, ch1Crib, ch1Scaler, ch1Fit);
    vec3 ch1Filters = filters(ch1BlurAmount, ch1BlurRadius, ch1SharpenAmount, ch1SharpenRadius, ch1FiltersBoost);
    float ch1Levels = posterizeLevels(ch1Posterize, ch1PosterizeInvert);
    ch1GeoC = vec4(turn, ch1Filters.x, ch1Picture ? ch1Levels : -ch1Levels);

    geometry(dim, centre, ch2XYDisplace, ch2ZDisplace, ch2Rotate, vec4(1.0, 0.0, 0.0, 1.0), 0,
             ch2KaleidoscopeAmount, ch2KaleidoscopeSlice, ch2HMirror, ch2VMirror,
             ch2HFlip, ch2VFlip, ch2GeoA, ch2GeoB, turn);
    bool ch2Picture = fitToSource(dim, ch2Dim, ch2Crib, ch2Scaler, ch2Fit);
    vec3 ch2Filters = filters(ch2BlurAmount, ch2BlurRadius, ch2SharpenAmount, ch2SharpenRadius, ch2FiltersBoost);
    float ch2Levels = posterizeLevels(ch2Posterize, ch2PosterizeInvert);
    ch2GeoC = vec4(turn, ch2Filters.x, ch2Picture ? ch2Levels : -ch2Levels);
    amounts = vec4(ch1Filters.yz, ch2Filters.yz);

    geometry(dim, centre, fb1XYDisplace, fb1ZDisplace, fb1Rotate, fb1ShearMatrix, fb1RotateMode,
             fb1KaleidoscopeAmount, fb1KaleidoscopeSlice, fb1HMirror, fb1VMirror, fb1HFlip, fb1VFlip, fbGeoA, fbGeoB,
             turn);
    vec3 fbFilters = filters(fb1BlurAmount, fb1BlurRadius, fb1SharpenAmount, fb1SharpenRadius, fb1FiltersBoost);
    fbGeoC = vec4(turn, fbFilters.x, posterizeLevels(fb1Posterize, fb1PosterizeInvert));
    // The temporal filters: amount pulls towards the previous frame,
    // resonance pushes the change since then back in, together current +
    // (amount - resonance)(previous - current).
    fbFilter = vec4(fbFilters.yz, bounded(fb1TemporalFilter1Amount, 16.0) - bounded(fb1TemporalFilter1Resonance, 16.0),
                    bounded(fb1TemporalFilter2Amount, 16.0) - bounded(fb1TemporalFilter2Resonance, 16.0));
}
