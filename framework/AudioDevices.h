#pragma once
// The system's audio devices behind AudioDevice, a file each: the sound
// server's stream (PulseDevice.cpp), SDL's output (SdlDevice.cpp), and the
// one the game opens, the first of them that answers (SystemDevice.cpp).
#include <memory>

#include "framework/AudioOutput.h"

namespace fw {

std::unique_ptr<AudioDevice> makePulseDevice();
std::unique_ptr<AudioDevice> makeSdlDevice();
std::unique_ptr<AudioDevice> makeSystemDevice();

}  // namespace fw
