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

uniform vec3 bgRGBIntoFgRed;
uniform vec3 bgRGBIntoFgGreen;
uniform vec3 bgRGBIntoFgBlue;

in vec4 position;
in vec2 texcoord;
// xy: the texture coordinate (v = 0 is the picture's top); zw: the same
// point in frame pixels about the centre, y down.
out vec4 coords;

// Per block: the geometry (geoA, geoB.xyzw, geoC.xy: see geometry()), the
// blur and sharpen average's radius (geoC.z), the filters' weight and the
// boost (filter.x and filter.z: see filters()),
// and the five colorize bands as 8-bit RGB packed one to a float
// (filter.w, then bands.xyzw). The matrix mixer's rows of gains (xyz), one
// over the processing size (red.w, green.w) and whether any gain is set
// (blue.w). The final key and mix are worked out in the fragment program.
flat out vec4 b1GeoA, b1GeoB, b1GeoC, b1Filter, b1Bands;
flat out vec4 b2GeoA, b2GeoB, b2GeoC, b2Filter, b2Bands;
flat out vec4 mxRed, mxGreen, mxBlue;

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

vec3 hsb2rgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

// A colorize band's colour, read as hue, saturation, brightness (switch
// off) or as red, green, blue (switch on).
// A band as RGB in 0..1, rounded to 8 bits and packed as r 65536 + g 256 + b
// (exact in a float's 24-bit mantissa).
float bandColour(vec3 band, int rgb) {
    vec3 b = finite3(band);
    vec3 c = (rgb != 0) ? clamp(b, 0.0, 1.0) : hsb2rgb(vec3(fract(clamp(b.x, -1.0e4, 1.0e4)), clamp(b.yz, 0.0, 1.0)));
    vec3 q = floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5);
    return q.r * 65536.0 + q.g * 256.0 + q.b;
}

void main() {
    gl_Position = modelViewProjectionMatrix * position;
    vec2 dim = frameSize(processingDim, block1Output);
    vec2 centre = (center.x > 0.0 && center.y > 0.0 && center.x <= 65536.0 && center.y <= 65536.0) ? center
                                                                                                    : 0.5 * dim;
    coords = vec4(texcoord, texcoord * dim - centre);

    vec2 turn;
    geometry(dim, centre, block1XYDisplace, block1ZDisplace, block1Rotate, block1ShearMatrix, block1RotateMode,
             block1KaleidoscopeAmount, block1KaleidoscopeSlice, block1HMirror, block1VMirror, block1HFlip, block1VFlip,
             b1GeoA, b1GeoB, turn);
    vec3 f = filters(block1BlurAmount, block1BlurRadius, block1SharpenAmount, block1SharpenRadius, block1FiltersBoost);
    b1GeoC = vec4(turn, f.x, 0.0);
    b1Filter = vec4(f.y, 0.0, f.z, bandColour(block1ColorizeBand1, block1ColorizeHSB_RGB));
    b1Bands = vec4(bandColour(block1ColorizeBand2, block1ColorizeHSB_RGB),
                   bandColour(block1ColorizeBand3, block1ColorizeHSB_RGB),
                   bandColour(block1ColorizeBand4, block1ColorizeHSB_RGB),
                   bandColour(block1ColorizeBand5, block1ColorizeHSB_RGB));

    geometry(dim, centre, block2XYDisplace, block2ZDisplace, block2Rotate, block2ShearMatrix, block2RotateMode,
             block2KaleidoscopeAmount, block2KaleidoscopeSlice, block2HMirror, block2VMirror, block2HFlip, block2VFlip,
             b2GeoA, b2GeoB, turn);
    f = filters(block2BlurAmount, block2BlurRadius, block2SharpenAmount, block2SharpenRadius, block2FiltersBoost);
    b2GeoC = vec4(turn, f.x, 0.0);
    b2Filter = vec4(f.y, 0.0, f.z, bandColour(block2ColorizeBand1, block2ColorizeHSB_RGB));
    b2Bands = vec4(bandColour(block2ColorizeBand2, block2ColorizeHSB_RGB),
                   bandColour(block2ColorizeBand3, block2ColorizeHSB_RGB),
                   bandColour(block2ColorizeBand4, block2ColorizeHSB_RGB),
                   bandColour(block2ColorizeBand5, block2ColorizeHSB_RGB));

    vec3 r = clamp(finite3(bgRGBIntoFgRed), -1.0e4, 1.0e4);
    vec3 g = clamp(finite3(bgRGBIntoFgGreen), -1.0e4, 1.0e4);
    vec3 b = clamp(finite3(bgRGBIntoFgBlue), -1.0e4, 1.0e4);
    bool matrixOn = r != vec3(0.0) || g != vec3(0.0) || b != vec3(0.0);
    mxRed = vec4(r, 1.0 / dim.x);
    mxGreen = vec4(g, 1.0 / dim.y);
    mxBlue = vec4(b, matrixOn ? 1.0 : 0.0);
}
