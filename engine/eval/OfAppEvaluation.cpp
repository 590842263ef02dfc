/*
 * Forwards the app's phase advance to its evaluator, reading the shared control state.
 */
#include "engine/ofApp.h"

void ofApp::advanceLfoPhases() { evaluation.advanceLfoPhases(*gui); }
