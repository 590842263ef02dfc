#include "engine/ofApp.h"

#include <GL/glew.h>

#include <limits>
#include <string>

#include "app/ProcessingSizeInForce.h"
#include "engine/DelayRings.h"
#include "kit/core/log.h"
#include "kit/core/saturating.h"
#include "kit/gl/GlContext.h"
#include "kit/gl/Program.h"
#include "kit/gl/RendererMemory.h"

bool fullScreenKeyRequest = false;

ofApp::ofApp() = default;
// The worker goes first, before any member is destroyed: a build in flight
// draws with this engine's textures and its passes' shared vertex programs,
// and the members that hold them (the filters' copies, the pass programs)
// come after it in the class and so would be destroyed before it. stop()
// lets the build in flight finish, so nothing is deleted under its draw.
ofApp::~ofApp() { programWorker.stop(); }

void ofApp::setup() {
    ofSetFrameRate(30);
    ofBackground(0, 255);
    ofHideCursor();
    // The start-up size takes the room check of every later size: under a
    // tight memory limit, framebuffers that fit only just would leave too
    // little for what start-up still does (the programs' compiles, the
    // capture threads). Refused, or failed (a framebuffer or the geometry
    // texture), no size is in force and nothing draws.
    const glm::ivec2 startUpSize(static_cast<int>(processingWidth), static_cast<int>(processingHeight));
    if (processingSizeRefused(startUpSize.x, startUpSize.y))
        sizeRefusedAtStartUp = startUpSize;
    else if (const char* failed = allocateProcessingSize(startUpSize.x, startUpSize.y))
        kit::consoleLine(notAllocatedAt(failed, startUpSize.x, startUpSize.y) + kNoSizeInForce);
    // The coarse copies' programs, made before a filter needs them: the
    // renderer's compiler takes most of a second, which no frame can hide.
    if (block3GeometryTexture.isAllocated())
        kit::gl::MipCopy::prepareFor(block3GeometryTexture.getTextureId(), startUpSize.x, startUpSize.y);
    const glm::ivec2 inForce = sizeInForce();
    processingSizeInForce = {inForce.x, inForce.y, false};
    setupOverlays();
    fillResolutionPresets();
    shader1.load("shadersGL3/shader1");
    shader2.load("shadersGL3/shader2");
    shader3.load("shadersGL3/shader3");
    kit::gl::allowParallelCompile();
    programWorker.start();
}

void ofApp::updateVariantKeys() {
    macroTargets.collect(*gui);
    for (int p = 0; p < kProgramCount; ++p) variantKeys[p] = variantKey(p, *gui, macroTargets, evaluation);
}

void ofApp::update() {
    if (fullScreenKeyRequest) {
        ofToggleFullscreen();
        fullScreenKeyRequest = false;
    }
    if (gui->fullScreenToggleRequest) ofToggleFullscreen();
    advanceLfoPhases();
    if (gui->appWindowReshapeRequest) {
        ofSetWindowShape(gui->appWidth, gui->appHeight);
        ofSetWindowPosition(gui->appXPosition, gui->appYPosition);
    }
    updateInputChangeRequests();
    if (gui->processingSizeChangeRequest) applyProcessingSizeRequest();
    sizeRefusedAtStartUp = {0, 0};
    updateGrabbers();
}

void ofApp::applyProcessingSizeRequest() {
    const int xRes = gui->processingXRes;
    const int yRes = gui->processingYRes;
    // The first update asks for the start-up size again: refused in setup a
    // moment ago, with its line, it is refused again without another.
    if (glm::ivec2(xRes, yRes) == sizeRefusedAtStartUp) {
        keepSizeInForce();
        return;
    }
    if (processingSizeRefused(xRes, yRes)) {
        keepSizeInForce();
        return;
    }
    kit::consoleLine("B E G I N changing Processing Resolution");
    const UnitTextures held = processingSizeTexturesOnUnits();
    const bool hadSizeInForce = sizeInForce().x > 0;
    const float oldWidth = processingWidth;
    const float oldHeight = processingHeight;
    processingWidth = static_cast<float>(xRes);
    processingHeight = static_cast<float>(yRes);
    kit::consoleLine("reallocating the framebuffers");
    if (const char* failed = allocateProcessingSize(xRes, yRes)) {
        // Memory the check could not see (another program took it, or the
        // renderer keeps its own books): the picture goes on at the size it
        // had, and the inputs' fit and the ranges were never changed. With
        // no size in force before, or when that size fails too, none is in
        // force now and nothing draws.
        processingWidth = oldWidth;
        processingHeight = oldHeight;
        const int oldW = static_cast<int>(oldWidth);
        const int oldH = static_cast<int>(oldHeight);
        const std::string old = std::to_string(oldW) + " x " + std::to_string(oldH);
        const bool back = hadSizeInForce && allocateProcessingSize(oldW, oldH) == nullptr;
        if (back) bindAgainOnUnits(held);
        giveBackReleasedMemory();
        kit::consoleLine(notAllocatedAt(failed, xRes, yRes) +
                         (back ? "; back to " + old : (hadSizeInForce ? ", nor again at " + old : "") + kNoSizeInForce));
        keepSizeInForce();
        return;
    }
    refitInputsToProcessingSize();
    kit::consoleLine("F I N I S H E D changing processing resolution");
    bindAgainOnUnits(held);
    evaluation.rewriteSizeRanges(processingWidth, processingHeight);
    giveBackReleasedMemory();
    processingSizeInForce = {xRes, yRes, false};
}

void ofApp::keepSizeInForce() {
    const glm::ivec2 inForce = sizeInForce();
    processingSizeInForce = {inForce.x, inForce.y, true};
}

glm::ivec2 ofApp::sizeInForce() const {
    if (!block1Fbo.isAllocated() || !block3GeometryTexture.isAllocated()) return {0, 0};
    return {static_cast<int>(block1Fbo.getWidth()), static_cast<int>(block1Fbo.getHeight())};
}

namespace {
// Every picture the engine keeps at the processing size.
constexpr std::uint64_t kProcessingSizeImages = 3 + 2 * kDelayRingSize + 1;
}  // namespace

// The pictures, and the coarse copies that every filter keeps allocated, at
// rest too, at the size of the picture it reads (filterCopiesBytes): the
// input filters' at an open input's size where that is the larger. The
// check knows the inputs open as it runs: none at start-up (they open at
// the first update, whose request for the start-up size needs no room),
// and for a later size the inputs as the same update's input requests left
// them. An input opened later at a larger size grows its filters' copies
// unchecked, as it grows its own picture. Saturating: a size past any
// memory compares as too large instead of wrapping to a small number.
std::uint64_t ofApp::processingSizeBytes(int width, int height, std::span<const glm::ivec2> inputSizes) {
    if (width <= 0 || height <= 0) return 0;
    const std::uint64_t imageBytes = kit::saturatingMul(std::uint64_t(width) * std::uint64_t(height), 4);
    return kit::saturatingAdd(kit::saturatingMul(imageBytes, kProcessingSizeImages),
                              filterCopiesBytes(width, height, inputSizes));
}

std::array<glm::ivec2, 2> ofApp::openInputSizes() const {
    std::array<glm::ivec2, 2> sizes{};
    const ofVideoGrabber* grabbers[] = {&input1Grabber, &input2Grabber};
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (grabbers[i]->isInitialized())
            sizes[i] = {static_cast<int>(grabbers[i]->getWidth()), static_cast<int>(grabbers[i]->getHeight())};
    return sizes;
}

std::uint64_t ofApp::allocatedProcessingSizeBytes() const {
    std::uint64_t bytes = 0;
    const auto add = [&bytes](const ofTexture& texture) {
        if (texture.isAllocated())
            bytes += std::uint64_t(texture.getWidth()) * std::uint64_t(texture.getHeight()) * 4;
    };
    for (const ofFbo* fbo : {&block1Fbo, &block2Fbo, &block3Fbo}) add(fbo->getTexture());
    for (const DelayRing* ring : {&fb1DelayRing, &fb2DelayRing})
        for (const ofFbo& fbo : *ring) add(fbo.getTexture());
    add(block3GeometryTexture);
    for (const kit::gl::MipCopy& copy : filterCopies) bytes += copy.allocatedBytes();
    return bytes;
}

bool ofApp::processingSizeRefused(int width, int height) const {
    const std::string asked = "processing resolution " + std::to_string(width) + " x " + std::to_string(height) + " refused: ";
    const glm::ivec2 inForce = sizeInForce();
    const std::string keeping = inForce.x > 0 ? "; keeping " + std::to_string(inForce.x) + " x " + std::to_string(inForce.y)
                                              : std::string("; no size is in force");
    // A size the framebuffers cannot take would leave the engine with no
    // picture at all: keep the one it has.
    const int limit = kit::gl::maxTextureSize();
    if (width <= 0 || height <= 0 || (limit > 0 && (width > limit || height > limit))) {
        kit::consoleLine(asked + "width and height must be from 1 to " + std::to_string(limit > 0 ? limit : 16384) + keeping);
        return true;
    }
    // The size in force asked again keeps its framebuffers (they are only
    // cleared), so it takes no room beyond what it has. The margin, a share
    // of the room, would otherwise refuse under a tight limit the very size
    // that start-up allocated.
    if (inForce.x > 0 && inForce == glm::ivec2(width, height)) return false;
    // Where textures live in system memory, a size past what it holds does
    // not fail: the process grows until the system's out-of-memory killer
    // ends it. The old framebuffers are released before the new ones are
    // allocated, so they count as room.
    const std::uint64_t needed = processingSizeBytes(width, height, openInputSizes());
    const kit::gl::TextureRoom room = kit::gl::textureRoom(kit::gl::rendererMemory(), allocatedProcessingSizeBytes());
    if (kit::gl::fitsWithMargin(needed, room)) return false;
    kit::consoleLine(asked + "its framebuffers need " + kit::gl::megabytes(needed) + " MB and the renderer has " +
                     kit::gl::megabytes(room.availableBytes) + " MB of " + room.where +
                     " available, of which a quarter, and at least 256 MB, is kept free" + keeping);
    return true;
}

void ofApp::draw() {
    if (++framesSinceAllocationRetry >= kFramesBetweenAllocationRetries) tryFailedAllocationsAgain();
    evaluation.evaluate(*gui);
    updateVariantKeys();
    renderPass1();
    renderPass2();
    renderPass3();
    drawOutputLayout();
    storeFramesInRings();
    kit::gl::reportErrors("the output window's draw");
}

void ofApp::keyPressed(int key) {
    if (key == 'f') fullScreenKeyRequest = !fullScreenKeyRequest;
}
