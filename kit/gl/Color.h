#pragma once
// An 8-bit RGBA colour. Every channel is kept in 0..255: values from outside
// that range are clamped on the way in, so no caller can wrap a channel.
// HSB uses the kit's 0..255 scale for all three parts (hue 255 is a full turn).
#include <algorithm>
#include <cmath>

class ofColor {
public:
    ofColor() = default;
    ofColor(int red, int green, int blue, int alpha = 255) { set(red, green, blue, alpha); }
    explicit ofColor(int gray, int alpha = 255) { set(gray, gray, gray, alpha); }

    void set(int red, int green, int blue, int alpha = 255) {
        r = clampChannel(red);
        g = clampChannel(green);
        b = clampChannel(blue);
        a = clampChannel(alpha);
    }

    // Hue wraps around the 0..255 circle; saturation and brightness are clamped.
    void setHsb(float hue, float saturation, float brightness, float alpha = 255.0f) {
        float h = std::isfinite(hue) ? std::fmod(hue, 255.0f) : 0.0f;
        if (h < 0.0f) h += 255.0f;
        const float s = clampUnit(saturation);
        const float v = clampUnit(brightness) * 255.0f;
        const int al = clampChannel(alpha);
        if (s <= 0.0f) {
            set(toChannel(v), toChannel(v), toChannel(v), al);
            return;
        }
        const float sector = h / 255.0f * 6.0f;
        const int i = std::min(5, static_cast<int>(sector));
        const float f = sector - static_cast<float>(i);
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - s * f);
        const float t = v * (1.0f - s * (1.0f - f));
        switch (i) {
            case 0: set(toChannel(v), toChannel(t), toChannel(p), al); break;
            case 1: set(toChannel(q), toChannel(v), toChannel(p), al); break;
            case 2: set(toChannel(p), toChannel(v), toChannel(t), al); break;
            case 3: set(toChannel(p), toChannel(q), toChannel(v), al); break;
            case 4: set(toChannel(t), toChannel(p), toChannel(v), al); break;
            default: set(toChannel(v), toChannel(p), toChannel(q), al); break;
        }
    }

    static ofColor fromHsb(float hue, float saturation, float brightness, float alpha = 255.0f) {
        ofColor c;
        c.setHsb(hue, saturation, brightness, alpha);
        return c;
    }

    bool operator==(const ofColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const ofColor& o) const { return !(*this == o); }

    int r = 255, g = 255, b = 255, a = 255;

private:
    static int clampChannel(int v) { return std::clamp(v, 0, 255); }
    static int clampChannel(float v) {
        if (!(v > 0.0f)) return 0;  // NaN lands at 0 too
        if (v >= 255.0f) return 255;
        return static_cast<int>(v);
    }
    static float clampUnit(float v) {
        if (!(v > 0.0f)) return 0.0f;
        return v >= 255.0f ? 1.0f : v / 255.0f;
    }
    static int toChannel(float v) { return clampChannel(v + 0.5f); }
};
