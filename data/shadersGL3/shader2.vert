#version 150
// Block 2. Everything that depends on the controls alone is worked out here,
// once per corner, and handed to the fragment program as flat values: the
// software renderer would otherwise repeat it for every pixel.
uniform mat4 modelViewProjectionMatrix;
uniform sampler2D tex0;

uniform vec2 processingDim;

uniform vec2 block2InputDim;
uniform float block2InputScaler = 1.0;
uniform vec2 block2InputCrib;
uniform vec2 block2InputXYDisplace;
uniform float block2InputZDisplace = 1.0;
uniform float block2InputRotate;
uniform vec3 block2InputHSBAttenuate = vec3(1.0);
uniform float block2InputPosterize = 16.0;
uniform float block2InputPosterizeInvert = 0.0625;
uniform float block2InputKaleidoscopeAmount;
uniform float block2InputKaleidoscopeSlice;
uniform float block2InputBlurAmount;
uniform float block2InputBlurRadius = 1.0;
uniform float block2InputSharpenAmount;
uniform float block2InputSharpenRadius = 1.0;
uniform float block2InputFiltersBoost;
uniform int block2InputHMirror;
uniform int block2InputVMirror;
uniform int block2InputHFlip;
uniform int block2InputVFlip;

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
uniform vec3 fb2HSBOffset;
uniform vec3 fb2HSBAttenuate = vec3(1.0);
uniform vec3 fb2HSBPowmap = vec3(1.0);
uniform float fb2HueShaper;
uniform float fb2Posterize = 16.0;
uniform float fb2PosterizeInvert = 0.0625;
uniform float fb2BlurAmount;
uniform float fb2BlurRadius = 1.0;
uniform float fb2SharpenAmount;
uniform float fb2SharpenRadius = 1.0;
uniform float fb2TemporalFilter1Amount;
uniform float fb2TemporalFilter1Resonance;
uniform float fb2TemporalFilter2Amount;
uniform float fb2TemporalFilter2Resonance;
uniform float fb2FiltersBoost;

in vec4 position;
in vec2 texcoord;
// xy: the texture coordinate (v = 0 is the picture's top); zw: the same
// point in frame pixels about the centre, y down.
out vec4 coords;

// Per layer: the geometry (geoA, geoB, geoC.xy: see geometry()), the blur
// and sharpen average's radius (geoC.z), the filters' weight and the boost
// (filter.x and filter.z: see filters()). The input: its fit to its own
// pixels, the HSB attenuation and posterize levels (colour.w, negative when
// the input has no picture). The feedback: HSB offset and hue shaper
// (colour0), attenuation and levels (colour1), power map (colour2), the
// temporal filters (filter.w, extra.x), and one over the processing size
// (extra.yz).
// The key and mix are worked out in the fragment program.
flat out vec4 inGeoA, inGeoB, inGeoC, inFilter, inFit, inColour;
flat out vec4 fbGeoA, fbGeoB, fbGeoC, fbFilter, fbColour0, fbColour1, fbColour2, fbExtra;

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

    vec2 turn;
    geometry(dim, centre, block2InputXYDisplace, block2InputZDisplace, block2InputRotate, vec4(1.0, 0.0, 0.0, 1.0), 0,
             block2InputKaleidoscopeAmount, block2InputKaleidoscopeSlice, block2InputHMirror, block2InputVMirror,
             block2InputHFlip, block2InputVFlip, inGeoA, inGeoB, turn);
    bool inPicture = fitToSource(dim, block2InputDim, block2InputCrib, block2InputScaler, inFit);
    vec3 inFilters = filters(block2InputBlurAmount, block2InputBlurRadius, block2InputSharpenAmount,
                             block2InputSharpenRadius, block2InputFiltersBoost);
    float inLevels = posterizeLevels(block2InputPosterize, block2InputPosterizeInvert);
    inGeoC = vec4(turn, inFilters.x, 0.0);
    inFilter = vec4(inFilters.y, 0.0, inFilters.z, 0.0);
    inColour = vec4(clamp(finite3(block2InputHSBAttenuate), -1.0e4, 1.0e4), inPicture ? inLevels : -inLevels);

    geometry(dim, centre, fb2XYDisplace, fb2ZDisplace, fb2Rotate, fb2ShearMatrix, fb2RotateMode,
             fb2KaleidoscopeAmount, fb2KaleidoscopeSlice, fb2HMirror, fb2VMirror, fb2HFlip, fb2VFlip, fbGeoA, fbGeoB,
             turn);
    vec3 fbFilters = filters(fb2BlurAmount, fb2BlurRadius, fb2SharpenAmount, fb2SharpenRadius, fb2FiltersBoost);
    float fbLevels = posterizeLevels(fb2Posterize, fb2PosterizeInvert);
    vec4 temporal = temporalFilters(fb2TemporalFilter1Amount, fb2TemporalFilter1Resonance, fb2TemporalFilter2Amount,
                                    fb2TemporalFilter2Resonance);
    fbGeoC = vec4(turn, fbFilters.x, 0.0);
    fbFilter = vec4(fbFilters.y, 0.0, fbFilters.z, temporal.x);
    fbColour0 = vec4(clamp(finite3(fb2HSBOffset), -1.0e4, 1.0e4), bounded(fb2HueShaper, 1.0e4) / TAU);
    fbColour1 = vec4(clamp(finite3(fb2HSBAttenuate), -1.0e4, 1.0e4), fbLevels);
    fbColour2 = vec4(clamp(finite3(fb2HSBPowmap), 0.0, 64.0), 0.0);
    fbExtra = vec4(temporal.y, 1.0 / dim, 0.0);
}
