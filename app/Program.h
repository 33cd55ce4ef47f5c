#pragma once

namespace talvor {

// The whole run: port argument, start-up sequence, command loop, exit chain.
// Never returns.
[[noreturn]] void RunProgram(int argc, char** argv);

}  // namespace talvor
