// Speech output for the platform's pages through the speech-dispatcher
// client program, when the machine has it. Builds on platform/process.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::app {

// tts_available, tts_speak and tts_stop; all run on the main thread.
std::span<const shell::CommandSpec> speech_commands();

}  // namespace kovel::app
