/*
 * Captures video through GStreamer. Devices are found with a device monitor and sorted by path,
 * and one mode is picked from the caps a device offers. A pipeline of source, caps filter,
 * optional JPEG decoder, converter and app sink is then built around that mode. The sink's
 * streaming thread copies each picture into the session's FrameMailbox, while the main thread
 * polls the bus for errors. Every public entry point calls ensureInitialized before any other
 * GStreamer call, and chooseCaptureMode runs the same mode choice on a caps string.
 */
#include "kit/video/GstCapture.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace kit {
namespace {

// How long opening waits for the pipeline to start before giving up on the
// wait (a slow camera still counts as opened; its pictures come later).
constexpr GstClockTime kStartWait = 3 * GST_SECOND;

// Error and end-of-stream messages become text; any other type gives an empty string. The parsed
// GError and debug string are freed here, but the message itself stays the caller's to unref.
std::string takeErrorText(GstMessage* message) {
    GError* err = nullptr;
    gchar* debug = nullptr;
    std::string text;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        gst_message_parse_error(message, &err, &debug);
        text = (err != nullptr && err->message != nullptr) ? err->message : "streaming error";
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        text = "the stream ended";
    }
    if (err != nullptr) g_error_free(err);
    g_free(debug);
    return text;
}

// The first error waiting on a bus, or an empty string.
std::string popError(GstBus* bus) {
    // Does not wait: messages queued ahead of the first error or end-of-stream are discarded, so
    // an empty result means neither was waiting.
    GstMessage* message = gst_bus_pop_filtered(bus, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    if (message == nullptr) return {};
    std::string text = takeErrorText(message);
    gst_message_unref(message);
    return text;
}

// Natural order for device paths, so /dev/video2 comes before /dev/video10.
bool naturalLess(const std::string& a, const std::string& b) {
    // Walks both strings together; where both sides hold a digit run, the runs are compared as
    // numbers, and everything else is compared byte by byte.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i] >= '0' && a[i] <= '9';
        const bool db = b[j] >= '0' && b[j] <= '9';
        if (da && db) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && a[ei] >= '0' && a[ei] <= '9') ++ei;
            while (ej < b.size() && b[ej] >= '0' && b[ej] <= '9') ++ej;
            // Leading zeros are skipped but the last digit is kept, so "007" and "7" compare as
            // equal numbers and "0" still has a digit.
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // With zeros gone, the longer run is the larger number: "10" against "2" is settled by
            // length 2 against 1, with no integer conversion to overflow.
            if (ei - si != ej - sj) return ei - si < ej - sj;
            const int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0) return c < 0;
            i = ei;
            j = ej;
        } else {
            const auto ca = static_cast<unsigned char>(a[i]);
            const auto cb = static_cast<unsigned char>(b[j]);
            if (ca != cb) return ca < cb;
            ++i;
            ++j;
        }
    }
    // All compared parts are equal: the string with fewer characters left comes first, so "video"
    // sorts before "video1".
    return (a.size() - i) < (b.size() - j);
}

struct DeviceEntry {
    GstDevice* device = nullptr;  // owned reference
    std::string name;
    std::string sortKey;
};

// Owns every reference in entries and drops them when the list goes out of scope, so device
// pointers are valid only while it lives. Copying is disabled so no reference is dropped twice.
class DeviceList {
public:
    DeviceList() = default;
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;
    ~DeviceList() {
        for (auto& e : entries)
            if (e.device != nullptr) gst_object_unref(e.device);
    }
    std::vector<DeviceEntry> entries;
};

// The first path found among the listed property names, then a newline and the display name. A
// device with no path gets a key starting with the newline, which sorts ahead of any path that
// starts with a printable character.
std::string deviceSortKey(GstDevice* device, const std::string& name) {
    std::string key;
    if (GstStructure* props = gst_device_get_properties(device)) {
        for (const char* field : {"api.v4l2.path", "device.path", "object.path"}) {
            if (const gchar* value = gst_structure_get_string(props, field)) {
                key = value;
                break;
            }
        }
        gst_structure_free(props);
    }
    return key + '\n' + name;
}

void enumerateDevices(DeviceList& list) {
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    if (monitor == nullptr) return;
    gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
    // If the monitor will not start, the list stays empty; the monitor is still released below.
    if (gst_device_monitor_start(monitor)) {
        GList* devices = gst_device_monitor_get_devices(monitor);
        for (GList* it = devices; it != nullptr; it = it->next) {
            auto* device = GST_DEVICE(it->data);
            DeviceEntry entry;
            entry.device = device;  // takes the list's reference
            gchar* name = gst_device_get_display_name(device);
            entry.name = name != nullptr ? name : "";
            g_free(name);
            entry.sortKey = deviceSortKey(device, entry.name);
            list.entries.push_back(std::move(entry));
        }
        g_list_free(devices);
        gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
    // Ties keep the monitor's order. listDevices and open each enumerate afresh, so an id means
    // the same device as long as the monitor reports the same set in the same order.
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const DeviceEntry& a, const DeviceEntry& b) { return naturalLess(a.sortKey, b.sortKey); });
}

// ---- choosing the device's mode -----------------------------------------

struct Mode {
    GstStructure* caps = nullptr;  // owned; the filter right after the source
    bool jpeg = false;
    int width = 0;
    int height = 0;
};

// True only when the field holds a single int; a range or list that is still unfixed reads as
// false.
bool fixedInt(const GstStructure* s, const char* field, int& out) {
    return gst_structure_get_int(s, field, &out) != 0;
}

// The mode of `caps` nearest to the request: size first, then frame rate,
// then raw pictures before MJPEG (no decoding).
Mode chooseMode(const GstCaps* caps, const CaptureRequest& request, bool rgba) {
    // Modes are scored by the sum of width and height differences, then by frame-rate difference.
    // Starting at the largest values lets the first usable mode win.
    Mode best;
    long long bestSize = std::numeric_limits<long long>::max();
    double bestRate = std::numeric_limits<double>::max();
    const guint count = gst_caps_get_size(caps);
    for (guint i = 0; i < count; ++i) {
        // Only modes in system memory, or with no features or any features, are considered,
        // because pictures are later mapped for reading on the CPU.
        GstCapsFeatures* features = gst_caps_get_features(caps, i);
        if (features != nullptr && !gst_caps_features_is_any(features) &&
            !gst_caps_features_contains(features, GST_CAPS_FEATURE_MEMORY_SYSTEM_MEMORY))
            continue;
        const GstStructure* original = gst_caps_get_structure(caps, i);
        const bool raw = gst_structure_has_name(original, "video/x-raw");
        const bool jpeg = gst_structure_has_name(original, "image/jpeg");
        if (!raw && !jpeg) continue;

        GstStructure* s = gst_structure_copy(original);
        // A structure with no size is given the requested one, so it can still compete.
        if (!gst_structure_has_field(s, "width")) gst_structure_set(s, "width", G_TYPE_INT, request.width, nullptr);
        if (!gst_structure_has_field(s, "height")) gst_structure_set(s, "height", G_TYPE_INT, request.height, nullptr);
        gst_structure_fixate_field_nearest_int(s, "width", request.width);
        gst_structure_fixate_field_nearest_int(s, "height", request.height);
        double rate = 0.0;
        if (gst_structure_has_field(s, "framerate")) {
            // With no requested rate, 30 per second is the target, but rateDistance is then 0 for
            // every mode, so the rate never decides.
            gst_structure_fixate_field_nearest_fraction(s, "framerate", request.frameRate > 0 ? request.frameRate : 30, 1);
            int num = 0, den = 1;
            if (gst_structure_get_fraction(s, "framerate", &num, &den) && den != 0) rate = static_cast<double>(num) / den;
        }
        // Fixation prefers the sink's own format when the mode offers it, so the converter has
        // less to do.
        if (raw && gst_structure_has_field(s, "format")) gst_structure_fixate_field_string(s, "format", rgba ? "RGBA" : "RGB");
        int w = 0, h = 0;
        // A size that is not a single positive int after fixation rules the mode out.
        if (!fixedInt(s, "width", w) || !fixedInt(s, "height", h) || w <= 0 || h <= 0) {
            gst_structure_free(s);
            continue;
        }
        const char* format = raw ? gst_structure_get_string(s, "format") : nullptr;
        // A raw format that stayed a list or range cannot go into the filter, so the mode is
        // dropped.
        if (raw && gst_structure_has_field(s, "format") && format == nullptr) {
            gst_structure_free(s);
            continue;
        }
        // Example: asking for 1280 x 720, a 1280 x 800 mode scores 80 and a 1024 x 768 mode scores
        // 256 + 48 = 304, so the first wins.
        const long long sizeDistance = std::llabs(static_cast<long long>(w) - request.width) + std::llabs(static_cast<long long>(h) - request.height);
        const double rateDistance = request.frameRate > 0 ? std::fabs(rate - request.frameRate) : 0.0;
        // At equal size and rate a raw mode replaces a JPEG one but never the reverse, and an
        // equal raw mode never replaces an earlier raw one.
        const bool better = sizeDistance < bestSize ||
                            (sizeDistance == bestSize && rateDistance < bestRate) ||
                            (sizeDistance == bestSize && rateDistance == bestRate && best.jpeg && raw);
        if (!better) {
            gst_structure_free(s);
            continue;
        }
        // Keep only what pins the mode down; the device fills in the rest.
        GstStructure* filter = gst_structure_new(raw ? "video/x-raw" : "image/jpeg", "width", G_TYPE_INT, w, "height", G_TYPE_INT, h, nullptr);
        int num = 0, den = 1;
        if (gst_structure_get_fraction(s, "framerate", &num, &den)) gst_structure_set(filter, "framerate", GST_TYPE_FRACTION, num, den, nullptr);
        if (format != nullptr) gst_structure_set(filter, "format", G_TYPE_STRING, format, nullptr);
        gst_structure_free(s);
        // The previous best filter is freed, so when the loop ends best.caps is the only structure
        // left owned. It is null if no mode qualified, and the caller must free it otherwise.
        if (best.caps != nullptr) gst_structure_free(best.caps);
        best.caps = filter;
        best.jpeg = jpeg;
        best.width = w;
        best.height = h;
        bestSize = sizeDistance;
        bestRate = rateDistance;
    }
    return best;
}

// ---- an open pipeline --------------------------------------------------------

class GstSession : public CaptureSession {
public:
    GstSession() = default;
    GstSession(const GstSession&) = delete;
    GstSession& operator=(const GstSession&) = delete;
    ~GstSession() override {
        if (pipeline_ != nullptr) {
            // Joins the streaming threads, so no callback runs after this.
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            gst_object_unref(pipeline_);
        }
        // The bus and caps are released only after the pipeline has stopped, so the streaming
        // thread can no longer touch lastCaps_.
        if (bus_ != nullptr) gst_object_unref(bus_);
        if (lastCaps_ != nullptr) gst_caps_unref(lastCaps_);
    }

    // Relaxed loads suffice because no other data is read through these values. They start as the
    // chosen mode's size and follow the caps the stream negotiates.
    int width() const override { return width_.load(std::memory_order_relaxed); }
    int height() const override { return height_.load(std::memory_order_relaxed); }
    // Returns at most one error per call; an empty string means no error or end of stream was
    // queued.
    std::string poll() override { return bus_ != nullptr ? popError(bus_) : std::string(); }
    FrameMailbox& mailbox() override { return mailbox_; }

    GstElement* pipeline_ = nullptr;
    GstBus* bus_ = nullptr;
    std::atomic<int> width_{0};
    std::atomic<int> height_{0};

    // Runs on a streaming thread and always reports success, so a picture that cannot be copied
    // does not stop the stream.
    static GstFlowReturn onNewSample(GstAppSink* sink, gpointer self) {
        static_cast<GstSession*>(self)->take(sink);
        return GST_FLOW_OK;
    }

private:
    // Streaming thread: copy the picture into the mailbox, keeping its row
    // layout (the upload handles padded rows).
    void take(GstAppSink* sink) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (sample == nullptr) return;
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        // Video info is parsed again only when the caps object changes, which is a cheap pointer
        // check per picture. lastCaps_ holds its own reference, so a new caps object can never
        // reuse the compared address.
        if (caps != nullptr && caps != lastCaps_) {
            GstVideoInfo info;
            if (gst_video_info_from_caps(&info, caps)) {
                info_ = info;
                haveInfo_ = true;
                gst_caps_replace(&lastCaps_, caps);
                width_.store(GST_VIDEO_INFO_WIDTH(&info_), std::memory_order_relaxed);
                height_.store(GST_VIDEO_INFO_HEIGHT(&info_), std::memory_order_relaxed);
            }
        }
        GstVideoFrame frame;
        if (buffer != nullptr && haveInfo_ && gst_video_frame_map(&frame, &info_, buffer, GST_MAP_READ)) {
            const int w = GST_VIDEO_FRAME_WIDTH(&frame);
            const int h = GST_VIDEO_FRAME_HEIGHT(&frame);
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            // The pixel stride of plane 0 gives the channel count. The sink accepts only RGB or
            // RGBA, so any other value is skipped rather than copied.
            const int channels = GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, 0);
            const auto* src = static_cast<const unsigned char*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
            if (w > 0 && h > 0 && stride > 0 && (channels == 3 || channels == 4)) {
                VideoFrame& out = mailbox_.beginWrite(w, h, stride, channels);
                // The whole padded plane is copied in one go, stride times height bytes, which is
                // exactly what beginWrite sized the buffer to.
                std::memcpy(out.bytes.data(), src, static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
                mailbox_.publish();
            }
            gst_video_frame_unmap(&frame);
        }
        gst_sample_unref(sample);
    }

    FrameMailbox mailbox_;
    GstCaps* lastCaps_ = nullptr;  // streaming thread only
    GstVideoInfo info_{};
    bool haveInfo_ = false;
};

// On failure, error is set and null is returned. open makes several elements in a row, so error
// ends up naming the last one that is missing.
GstElement* makeElement(const char* factory, std::string& error) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element == nullptr) error = "the GStreamer element \"" + std::string(factory) + "\" is not installed";
    return element;
}

}  // namespace

// Runs the same choice as open on a caps string. A failed init, an unparsable string or no usable
// mode each return a default CaptureMode.
CaptureMode chooseCaptureMode(const std::string& modes, const CaptureRequest& request, bool rgba) {
    CaptureMode result;
    std::string error;
    if (!GstCaptureBackend::ensureInitialized(error)) return result;
    GstCaps* caps = gst_caps_from_string(modes.c_str());
    if (caps == nullptr) return result;
    Mode mode = chooseMode(caps, request, rgba);
    gst_caps_unref(caps);
    if (mode.caps == nullptr) return result;
    gchar* text = gst_structure_to_string(mode.caps);
    result.caps = text != nullptr ? text : "";
    g_free(text);
    gst_structure_free(mode.caps);
    result.jpeg = mode.jpeg;
    result.width = mode.width;
    result.height = mode.height;
    return result;
}

// Initialisation runs once per process; its result, success or failure text, is cached and given
// to every later caller.
bool GstCaptureBackend::ensureInitialized(std::string& error) {
    static std::once_flag once;
    static bool ok = false;
    static std::string failure;
    std::call_once(once, [] {
        GError* err = nullptr;
        ok = gst_init_check(nullptr, nullptr, &err) != 0;
        if (!ok) failure = (err != nullptr && err->message != nullptr) ? err->message : "GStreamer could not start";
        if (err != nullptr) g_error_free(err);
    });
    if (!ok) error = failure;
    return ok;
}

GstCaptureBackend::GstCaptureBackend() = default;
GstCaptureBackend::GstCaptureBackend(Options options) : options_(std::move(options)) {}

std::vector<ofVideoDevice> GstCaptureBackend::listDevices() {
    std::vector<ofVideoDevice> result;
    std::string error;
    if (!ensureInitialized(error)) return result;
    // With a source description set, there is exactly one device, id 0, whatever cameras are
    // attached.
    if (!options_.sourceDescription.empty()) {
        result.push_back({0, "test source"});
        return result;
    }
    DeviceList list;
    enumerateDevices(list);
    for (std::size_t i = 0; i < list.entries.size(); ++i) result.push_back({static_cast<int>(i), list.entries[i].name});
    return result;
}

std::unique_ptr<CaptureSession> GstCaptureBackend::open(const CaptureRequest& request, std::string& error) {
    if (!ensureInitialized(error)) return nullptr;

    // The source and the modes it offers.
    GstElement* source = nullptr;
    GstCaps* modes = nullptr;
    if (!options_.sourceDescription.empty()) {
        if (request.deviceId != 0) {
            error = "no capture device has id " + std::to_string(request.deviceId) + " (1 found)";
            return nullptr;
        }
        GError* err = nullptr;
        // TRUE ghosts the bin's unlinked pads, so it has a src pad to query here and to link
        // later.
        source = gst_parse_bin_from_description(options_.sourceDescription.c_str(), TRUE, &err);
        // A description can parse with an error set and still return a bin; both cases are
        // refused.
        if (source == nullptr || err != nullptr) {
            error = "bad source description: " + std::string(err != nullptr && err->message != nullptr ? err->message : "?");
            if (err != nullptr) g_error_free(err);
            if (source != nullptr) gst_object_unref(source);
            return nullptr;
        }
        // Sinks the floating reference, so the error paths can unref it and gst_bin_add later
        // takes a reference of its own.
        gst_object_ref_sink(source);
        GstPad* pad = gst_element_get_static_pad(source, "src");
        if (pad != nullptr) {
            modes = gst_pad_query_caps(pad, nullptr);
            gst_object_unref(pad);
        }
    } else {
        DeviceList list;
        enumerateDevices(list);
        const auto count = static_cast<int>(list.entries.size());
        if (request.deviceId < 0 || request.deviceId >= count) {
            error = "no capture device has id " + std::to_string(request.deviceId) + " (" + std::to_string(count) + " found)";
            return nullptr;
        }
        GstDevice* device = list.entries[static_cast<std::size_t>(request.deviceId)].device;
        // The element and caps are taken while list still holds the device; list releases its
        // references when open returns.
        source = gst_device_create_element(device, nullptr);
        if (source == nullptr) {
            error = "GStreamer cannot make a source for \"" + list.entries[static_cast<std::size_t>(request.deviceId)].name + "\"";
            return nullptr;
        }
        gst_object_ref_sink(source);
        modes = gst_device_get_caps(device);
    }
    if (modes == nullptr) {
        gst_object_unref(source);
        error = "the device reports no video modes";
        return nullptr;
    }
    Mode mode = chooseMode(modes, request, options_.rgba);
    gst_caps_unref(modes);
    if (mode.caps == nullptr) {
        gst_object_unref(source);
        error = "the device offers no raw or MJPEG video";
        return nullptr;
    }
    // A source that offers any size (a range rather than the fixed modes of
    // a camera) would try pictures far beyond what can be shown, or carried.
    if (request.maxSide > 0 && (mode.width > request.maxSide || mode.height > request.maxSide)) {
        gst_structure_free(mode.caps);
        gst_object_unref(source);
        error = "its nearest mode, " + std::to_string(mode.width) + " x " + std::to_string(mode.height) +
                ", is larger than the largest picture this GL can show (" + std::to_string(request.maxSide) + ")";
        return nullptr;
    }
    GstCaps* modeCaps = gst_caps_new_full(mode.caps, nullptr);  // takes mode.caps

    // source ! mode [! jpegdec] ! videoconvert ! appsink(RGB or RGBA)
    auto session = std::make_unique<GstSession>();
    session->pipeline_ = gst_pipeline_new(nullptr);
    GstElement* filter = makeElement("capsfilter", error);
    GstElement* decoder = mode.jpeg ? makeElement("jpegdec", error) : nullptr;
    GstElement* convert = makeElement("videoconvert", error);
    GstElement* sink = makeElement("appsink", error);
    // Missing elements are noted first, so every element that was made still goes into the
    // pipeline and is freed with it.
    const bool complete = filter != nullptr && convert != nullptr && sink != nullptr && (!mode.jpeg || decoder != nullptr);
    // The bin takes the floating references; what could not be made is null.
    gst_bin_add(GST_BIN(session->pipeline_), source);
    gst_object_unref(source);  // the bin holds it now
    for (GstElement* e : {filter, decoder, convert, sink})
        if (e != nullptr) gst_bin_add(GST_BIN(session->pipeline_), e);
    // The bus is taken before the completeness check, so the session's destructor frees it on
    // every early return.
    session->bus_ = gst_element_get_bus(session->pipeline_);
    // error already names a missing element; dropping the session stops and frees the pipeline
    // with everything added to it.
    if (!complete) {
        gst_caps_unref(modeCaps);
        return nullptr;
    }
    g_object_set(filter, "caps", modeCaps, nullptr);
    // Converting a large YUV picture on one core can take most of a frame;
    // two keep 1080p and above at the camera's rate without crowding the render.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(convert), "n-threads") != nullptr)
        g_object_set(convert, "n-threads", 2u, nullptr);
    gst_caps_unref(modeCaps);

    // The sink asks only for RGB or RGBA, leaving videoconvert to turn the mode's format into it.
    GstCaps* outCaps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, options_.rgba ? "RGBA" : "RGB", nullptr);
    gst_app_sink_set_caps(GST_APP_SINK(sink), outCaps);
    gst_caps_unref(outCaps);
    // Never queue: one picture waits at most, older ones are dropped.
    gst_app_sink_set_max_buffers(GST_APP_SINK(sink), 1);
    gst_app_sink_set_drop(GST_APP_SINK(sink), TRUE);
    // Callbacks replace signals, so new_sample runs directly on the streaming thread.
    gst_app_sink_set_emit_signals(GST_APP_SINK(sink), FALSE);
    // With sync off, pictures are handed over as they arrive rather than on the clock, and no last
    // sample is kept referenced.
    g_object_set(sink, "sync", FALSE, "enable-last-sample", FALSE, nullptr);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &GstSession::onNewSample;
    // The raw session pointer stays valid for every callback, because the destructor stops the
    // pipeline before any member is destroyed. The destroy function is null because the sink owns
    // nothing here.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, session.get(), nullptr);

    const bool linked = decoder != nullptr ? gst_element_link_many(source, filter, decoder, convert, sink, nullptr)
                                           : gst_element_link_many(source, filter, convert, sink, nullptr);
    if (!linked) {
        error = "cannot build the capture pipeline";
        return nullptr;
    }
    // The chosen mode's size is reported until the first picture's caps replace it.
    session->width_.store(mode.width);
    session->height_.store(mode.height);

    GstStateChangeReturn ret = gst_element_set_state(session->pipeline_, GST_STATE_PLAYING);
    // Waits up to kStartWait; a timeout returns ASYNC rather than FAILURE, so a slow camera still
    // opens.
    if (ret != GST_STATE_CHANGE_FAILURE) ret = gst_element_get_state(session->pipeline_, nullptr, nullptr, kStartWait);
    // An error on the bus during start fails the open even when the state change itself succeeded.
    std::string failure = popError(session->bus_);
    if (ret == GST_STATE_CHANGE_FAILURE || !failure.empty()) {
        error = failure.empty() ? "the device would not start" : failure;
        return nullptr;  // the session's destructor stops and frees the pipeline
    }
    return session;
}

}  // namespace kit
